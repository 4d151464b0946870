// Taking large photos in: the kernel's photo loading (CqlkQuiltorKernel::LoadImages of one photo,
// as the load page and the windowless flow call it without high definition: the file read and
// decoded near its working size, the shot made and the photo refused if pixels are missing) beside
// the decodes it is built on, alone: the whole decode (the JPEG loader's ReadImage of the same open
// file, as high definition and the print read a photo) and the decode to the working size (the
// loader's scaled decode at the smallest of 3/8, 5/8 and 6/8 at least twice the working size, then
// the shrink to it, as the image sequence reads a photo loaded at its working size). Each
// decodes into a new image of its own and lets it go outside the timed part (the kernel when its
// project is emptied before the next load), so that the kernel's time over the decode to the
// working size is what taking a photo in adds to its decode: the probe of the file's first bytes,
// the cache, the shot and its camera. The photos are photo-like JPEG files (smooth gradients with
// fine noise, 4:2:0, quality 90) of 12 and 24 megapixels, written once to a temporary folder; the
// argument is the megapixels. Beside them, the file window's preview opening a photo (see
// BM_PreviewOpen). Run on one core (`taskset -c N`) to compare with RESULTS.md.
//
// Counters: "readsPerFile" the bytes the calling thread read during one load over the file's size
// (about 1 when the photo is read once), "fileMB" the file's size, "decodedMB" the decoded image the
// read makes (the memory a decode holds at once). At the end the times over the whole decode's
// (processor time) are printed for each size.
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
#include "app/kernel/CqlkQuiltorKernel.h"
#include "bench/BenchFolder.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbCacheManager.h"
#include "database/CtbDatabase.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "tests/support/ThreadReads.h"
#include "ui/CtxImageBrowser.h"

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

void BM_PhotoDecode(benchmark::State& state) {
  const std::string& path = ThePhotos().paths.at(int(state.range(0)));
  JPGLoader loader;
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("the photo cannot be opened");
      break;
    }
    const CtbLoadedImage loaded = loader.ReadImage(file);
    std::fclose(file);
    std::unique_ptr<CtbImage> image(loaded.image);
    benchmark::DoNotOptimize(image.get());
    state.PauseTiming();
    if (!image || loaded.pixelsMissing) state.SkipWithError("the photo does not decode whole");
    if (image) state.counters["decodedMB"] = double(image->GetMemorySize()) / 1e6;
    image.reset();
    state.ResumeTiming();
  }
}

void BM_PhotoDecodeToWorkingSize(benchmark::State& state) {
  const std::string& path = ThePhotos().paths.at(int(state.range(0)));
  JPGLoader loader;
  const CtbLeastSize workingSize = [](int width, int height, int& leastWidth, int& leastHeight) {
    CqlkQuiltorKernel::WorkingSize(width, height, leastWidth, leastHeight);
  };
  for (auto _ : state) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("the photo cannot be opened");
      break;
    }
    const CtbLoadedImage loaded = loader.ReadReduced(file, workingSize);
    std::fclose(file);
    std::unique_ptr<CtbImage> decoded(loaded.image);
    if (!decoded || loaded.pixelsMissing) {
      state.SkipWithError("the photo does not decode whole");
      break;
    }
    int width = 0, height = 0;
    workingSize(loaded.fileWidth, loaded.fileHeight, width, height);
    std::unique_ptr<CtbImage> working(decoded->Resample(width, height));
    benchmark::DoNotOptimize(working.get());
    state.PauseTiming();
    state.counters["decodedMB"] = double(decoded->GetMemorySize()) / 1e6;
    decoded.reset();
    working.reset();
    state.ResumeTiming();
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

// The file window's preview of a photo: its image sequence opened on the file, the whole photo
// (second argument 0) or at the 180 x 143 preview box fitted to the photo (1), decoded at a reduced
// scale and shrunk to it. "heldMB" is what the image cache holds of the photo while it is open.
void BM_PreviewOpen(benchmark::State& state) {
  const std::string& path = ThePhotos().paths.at(int(state.range(0)));
  const bool atBox = state.range(1) != 0;
  const CtbLeastSize boxSize = [](int width, int height, int& boxWidth, int& boxHeight) {
    CtbRect fitted(0, 0, 180, 143);
    CtxImageBrowser::FitRectKeepingAspect(CtbRect(0, 0, width, height), fitted);
    boxWidth = fitted.Width();
    boxHeight = fitted.Height();
  };
  CtbCacheManager& cache = CtbCacheManager::Global();
  for (auto _ : state) {
    CtbImageSequence sequence;
    const int64_t before = cache.GetTotal();
    const int opened = atBox ? sequence.OpenNumberedAt(CtbString(path), 0, 0, 1, 0, boxSize)
                             : sequence.OpenNumbered(CtbString(path), 0, 0, 1, 0);
    CtbImage* frame = opened == 0 ? sequence.GetImage(0) : nullptr;
    benchmark::DoNotOptimize(frame);
    state.PauseTiming();
    if (!frame) state.SkipWithError("the photo does not open");
    state.counters["heldMB"] = double(cache.GetTotal() - before) / 1e6;
    sequence.Close();
    state.ResumeTiming();
  }
}

// The console's report, keeping each benchmark's processor time per size (the mean of its
// repetitions when they are aggregated): other work on the machine stretches the real time of one
// but not the other, and neither waits for anything but the processor.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Iteration)
        times[name].push_back(run.GetAdjustedCPUTime());
      else if (run.aggregate_name == "mean")
        means[name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Mean(const std::string& name) const {
    if (auto mean = means.find(name); mean != means.end()) return mean->second;
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return -1.0;
    double sum = 0;
    for (double t : it->second) sum += t;
    return sum / double(it->second.size());
  }

 private:
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, double> means;
};

BENCHMARK(BM_PhotoDecode)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PhotoDecodeToWorkingSize)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KernelPhotoLoading)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreviewOpen)->ArgsProduct({{12, 24}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ThePhotos();
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int megapixels : {12, 24}) {
    const std::string arg = "/" + std::to_string(megapixels);
    const double kernel = reporter.Mean("BM_KernelPhotoLoading" + arg), decode = reporter.Mean("BM_PhotoDecode" + arg);
    const double working = reporter.Mean("BM_PhotoDecodeToWorkingSize" + arg);
    if (working > 0 && decode > 0)
      std::printf("%d MP: the decode to the working size / the whole decode: %.2f\n", megapixels, working / decode);
    if (kernel > 0 && decode > 0)
      std::printf("%d MP: the kernel's photo loading / the whole decode: %.2f\n", megapixels, kernel / decode);
    if (kernel > 0 && working > 0)
      std::printf("%d MP: the kernel's photo loading / the decode to the working size: %.2f\n", megapixels,
                  kernel / working);
  }
  benchmark::Shutdown();
  return 0;
}
