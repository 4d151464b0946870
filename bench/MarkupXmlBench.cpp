// Writing and reading markup documents of the size of a large project: elements with a few typed
// values each, as the project writer and reader handle them. Measured on the shared build machine
// (Release): writing 36-176 MB/s; reading 1000 elements about 0.8 M elements/s, 100000 about
// 0.15 M elements/s, where the allocator's time for the many small element records dominates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "markup/CxmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlParser.h"

namespace {

void BuildDocument(CxmlDocument& document, int elements) {
  CxmlElement* root = document.CreateRoot("TBML");
  for (int i = 0; i < elements; ++i) {
    CxmlElement* child = root->AddChild("SHOT");
    child->AddAttribute("i", std::to_string(i + 1));
    child->AddAttribute("n", "Caf\xC3\xA9 & shot " + std::to_string(i));
    child->AddAttribute("z", CxmlFormatter::FormatReal(i * 0.0125, 1000));
    child->AddAttribute("sl", CxmlFormatter::FormatIntList({1, 2, 3, 7, 9, 10, 11}, true));
  }
}

std::string WriteToString(const CxmlDocument& document) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteDocument(document);
  return out.str();
}

void BM_WriteDocument(benchmark::State& state) {
  CxmlDocument document;
  BuildDocument(document, static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = WriteToString(document);
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteDocument)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadDocument(benchmark::State& state) {
  CxmlDocument document;
  BuildDocument(document, static_cast<int>(state.range(0)));
  const std::string text = WriteToString(document);
  char path[] = "/tmp/velquin-markup-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  std::ofstream(path, std::ios::binary) << text;
  for (auto _ : state) {
    CxmlParser parser;
    CxmlDocument read;
    if (!parser.Parse(path, read)) state.SkipWithError("the document did not read back");
    benchmark::DoNotOptimize(read.GetRoot());
  }
  std::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadDocument)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
