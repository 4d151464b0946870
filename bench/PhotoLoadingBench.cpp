// Taking large photos in: the kernel's photo loading (CqlkQuiltorKernel::LoadImages of one photo,
// as the load page and the windowless flow call it: the file read and decoded, the shot made and
// the photo refused if pixels are missing) beside the JPEG decoder's own time for the same file
// (plat::JpegDecoder decoding every row into one kept buffer, and reading the end of the image).
// The photos are photo-like JPEG files (smooth gradients with fine noise, 4:2:0, quality 90) of 12
// and 24 megapixels, written once to a temporary folder; the argument is the megapixels. Run on
// one core (`taskset -c N`) to compare with the figures in RESULTS.md.
//
// Counters: "readsPerFile" the bytes the calling thread read during one load over the file's size
// (about 1 when the photo is read once), "fileMB" the file's size. At the end the kernel's time
// over the decoder's is printed for each size: what taking a photo in adds to one decode (the
// image's allocation, the cache, the shot); a second decode of the file would add most of another.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevRegistry.h"
#include "app/kernel/CqlkKernel.h"
#include "bench/BenchFolder.h"
#include "core/CtbBuiltInMessages.h"
#include "database/CtbDatabase.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatJpegDecoder.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "tests/support/ThreadReads.h"

namespace {

// The photo of `megapixels` (12: 4000 x 3000, 24: 6000 x 4000).
std::string WritePhoto(const std::filesystem::path& folder, int megapixels) {
  const int width = megapixels == 24 ? 6000 : 4000, height = megapixels == 24 ? 4000 : 3000;
  CtbImageT<CtbColor> image(width, height, true);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 28) - 8;
      CtbColor& p = image.Row(y)[x];
      p.red = static_cast<uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
      p.green = static_cast<uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
      p.blue = static_cast<uint8_t>(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
    }
  const std::string path = (folder / ("photo-" + std::to_string(megapixels) + "mp.jpg")).string();
  return CtbJPGSaver(90).Save(&image, path) ? path : std::string();
}

struct Photos {
  bench::TemporaryFolder temporary{"velquin-photo-loading"};
  std::filesystem::path folder = temporary.path;
  std::map<int, std::string> paths;
  Photos() {
    if (folder.empty()) return;
    for (int megapixels : {12, 24}) paths[megapixels] = WritePhoto(folder, megapixels);
  }
};

const Photos& ThePhotos() {
  static Photos photos;
  return photos;
}

void BM_DecoderAlone(benchmark::State& state) {
  const std::string& path = ThePhotos().paths.at(int(state.range(0)));
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("the photo cannot be opened");
      break;
    }
    try {
      plat::JpegDecoder decoder;
      decoder.ReadFile(file);
      decoder.ReadHeader();
      // Blue-green-red, as the loader decodes colour photos.
      decoder.Info().out_color_space = JCS_EXT_BGR;
      decoder.Start();
      const jpeg_decompress_struct& info = decoder.Info();
      const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
      pixels.resize(rowBytes * info.output_height);
      while (decoder.RowsDelivered() < info.output_height)
        decoder.NextRow(pixels.data() + rowBytes * decoder.RowsDelivered());
      decoder.Finish();
      benchmark::DoNotOptimize(pixels.data());
      if (decoder.DataDamaged()) state.SkipWithError("the photo is damaged");
    } catch (const jpg_exception&) {
      state.SkipWithError("the photo does not decode");
    }
    std::fclose(file);
  }
}

void BM_KernelPhotoLoading(benchmark::State& state) {
  const std::string& path = ThePhotos().paths.at(int(state.range(0)));
  setenv("VELQUIN_CONFIG_DIR", ThePhotos().folder.c_str(), 1);
  RegisterDefaultMessages();
  plat::RegistryStore store((ThePhotos().folder / "registry").string());
  SetWizardRegistryStore(&store);
  plat::RecentDocuments::SetDefaultPath((ThePhotos().folder / "recently-used.xbel").string());
  {
    CtbPreferencesKernel preferences;
    CqlkKernel kernel(preferences);
    kernel.SetReduceWorkingSize(true);
    int64_t read = 0;
    for (auto _ : state) {
      state.PauseTiming();
      kernel.NewProject();
      const int64_t before = testsupport::BytesReadByThisThread();
      state.ResumeTiming();
      kernel.LoadImages({CtbString(path)}, 0, false);
      state.PauseTiming();
      read += testsupport::BytesReadByThisThread() - before;
      if (kernel.GetDatabase()->GetShotIterator().Count() != 1) state.SkipWithError("the photo was not taken in");
      state.ResumeTiming();
    }
    const double size = double(std::filesystem::file_size(path));
    state.counters["readsPerFile"] = double(read) / size / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["fileMB"] = size / 1e6;
    kernel.NewProject();
  }
  plat::RecentDocuments::SetDefaultPath(std::string());
  SetWizardRegistryStore(nullptr);
}

// The console's report, keeping each benchmark's mean real time per size.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times[run.run_name.function_name + "/" + run.run_name.args].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  double Mean(const std::string& name) const {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return -1.0;
    double sum = 0;
    for (double t : it->second) sum += t;
    return sum / double(it->second.size());
  }

 private:
  std::map<std::string, std::vector<double>> times;
};

BENCHMARK(BM_DecoderAlone)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KernelPhotoLoading)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ThePhotos();
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int megapixels : {12, 24}) {
    const std::string arg = "/" + std::to_string(megapixels);
    const double kernel = reporter.Mean("BM_KernelPhotoLoading" + arg), decoder = reporter.Mean("BM_DecoderAlone" + arg);
    if (kernel > 0 && decoder > 0)
      std::printf("%d MP: the kernel's photo loading / the decoder alone: %.2f\n", megapixels, kernel / decoder);
  }
  benchmark::Shutdown();
  return 0;
}
