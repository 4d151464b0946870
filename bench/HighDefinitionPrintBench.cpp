// The windowless stitch (the wizard_flow_tool program) with high definition on, rendered at print
// resolution (the photographs' own) and written as a JPEG: the whole command, from its start to its
// exit, as a user runs it, on three sets of photos cut from Debian's Dune.jpg as a camera turning on
// its tripod sees them (neighbours overlapping by 30 %), written once as JPEG files (quality 92)
// before the clock starts:
// - four 24 MP photos (6000 x 4000), 30 degrees across (a focal length of 11,196 pixels);
// - two 45 MP photos (8256 x 5504), 40 degrees across (11,342 pixels), whose full turn at their own
//   resolution is larger than an image may be;
// - six telephoto photos of 2000 x 1500, 12 degrees across (9,514 pixels): a small print from a
//   long lens.
//
// Counters, a run:
// - the time: the command's wall time;
// - "peakMB": the command's peak resident memory (its maximum resident set, as the kernel reports
//   it for the finished process), in MB of 2^20 bytes;
// - "width", "height": the panorama written, in pixels (the command's output line);
// - "bytesPerPixel": the peak resident memory over the pixels of the panorama written.
// A run whose command fails stops the benchmark with its status and its last line of errors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommandRun.h"
#include "bench/BenchFolder.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/support/PhotoRow.h"

extern char** environ;

namespace {

struct Photos {
  bench::TemporaryFolder temporary{"velquin-hd-print"};
  std::vector<std::string> paths;
  Photos(int count, int width, int height, double fieldDegrees) {
    if (temporary.path.empty()) return;
    testsupport::TripodViewSettings settings;
    settings.count = count;
    settings.width = width;
    settings.height = height;
    settings.fieldDegrees = fieldDegrees;
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views =
        testsupport::CutTripodViews(std::string(testsupport::kWallpaperFolder) + "/Dune.jpg", settings);
    CtbJPGSaver saver(92);
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = (temporary.path / ("view-" + std::to_string(k + 1) + ".jpg")).string();
      if (!saver.Save(views[k].get(), path)) {
        paths.clear();
        return;
      }
      paths.push_back(path);
    }
  }
};

// Runs the command on the photos, once an iteration.
void PrintPhotos(benchmark::State& state, const Photos& photos, size_t count) {
  if (photos.paths.size() != count) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  bench::TemporaryFolder work("velquin-hd-print-run");
  const std::string panorama = (work.path / "panorama.jpg").string();
  std::vector<std::string> arguments = {VELQUIN_WIZARD_FLOW_TOOL, "--hd", "--resolution", "print", "--out", panorama};
  arguments.insert(arguments.end(), photos.paths.begin(), photos.paths.end());
  for (auto _ : state) {
    const bench::CommandRun run = bench::RunCommand(arguments, work.path);
    if (run.status != 0) {
      state.SkipWithError(bench::FailureOf(run).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    state.counters["peakMB"] = run.peakBytes / (1 << 20);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string word, path;
      int width = 0, height = 0;
      if (fields >> word >> path >> width >> height && word == "output") {
        state.counters["width"] = width;
        state.counters["height"] = height;
        if (width > 0 && height > 0) state.counters["bytesPerPixel"] = run.peakBytes / (double(width) * height);
      }
    }
  }
}

void BM_HighDefinitionPrintOfFour24MpPhotos(benchmark::State& state) {
  static const Photos photos(4, 6000, 4000, 30);
  PrintPhotos(state, photos, 4);
}
BENCHMARK(BM_HighDefinitionPrintOfFour24MpPhotos)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_HighDefinitionPrintOfTwo45MpPhotos(benchmark::State& state) {
  static const Photos photos(2, 8256, 5504, 40);
  PrintPhotos(state, photos, 2);
}
BENCHMARK(BM_HighDefinitionPrintOfTwo45MpPhotos)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_HighDefinitionPrintOfSixTelephotoPhotos(benchmark::State& state) {
  static const Photos photos(6, 2000, 1500, 12);
  PrintPhotos(state, photos, 6);
}
BENCHMARK(BM_HighDefinitionPrintOfSixTelephotoPhotos)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
