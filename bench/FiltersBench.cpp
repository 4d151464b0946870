// Speed of the filters every automatic stitch runs per shot: the grey pyramid of a 12-MP colour
// photo (measured against the plain colour-to-grey conversion it starts with) and Deriche smoothing
// of a 12-MP grey image. Each benchmark reports megapixels per second of the full-size image; the
// pyramid's cost relative to the conversion is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geometry/DericheGreyFilter.h"
#include "image/CtbImage.h"
#include "image/CtbImageFilterer.h"
#include "image/CtbPyramid.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;  // 12 megapixels
constexpr int kPyramidLevels = 5;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

double g_conversionSeconds = 0;
double g_pyramidSeconds = 0;

const CtbImageT<CtbColor>& ColourPhoto() {
  static const auto* photo = [] {
    auto* image = new CtbImageT<CtbColor>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      CtbColor* row = image->Row(y);
      for (int x = 0; x < kWidth; ++x)
        row[x] = CtbColor(uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t((x * y) >> 5));
    }
    return image;
  }();
  return *photo;
}

const CtbImageT<CtbGrayT<unsigned char>>& GreyPhoto() {
  static const auto* grey = new CtbImageT<CtbGrayT<unsigned char>>(ColourPhoto());
  return *grey;
}

void ReportRate(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ColourToGrey(benchmark::State& state) {
  const auto& photo = ColourPhoto();
  for (auto _ : state) {
    CtbImageT<CtbGrayT<unsigned char>> grey(photo);
    benchmark::DoNotOptimize(grey.GetBits());
  }
  ReportRate(state);
}

void BM_GreyPyramidOfColourPhoto(benchmark::State& state) {
  const auto& photo = ColourPhoto();
  for (auto _ : state) {
    CtbPyramid pyramid(const_cast<CtbImageT<CtbColor>*>(&photo), kPyramidLevels, false);
    benchmark::DoNotOptimize(pyramid.GetLevel(kPyramidLevels - 1)->GetBits());
  }
  ReportRate(state);
}

void BM_DericheSmoothGrey(benchmark::State& state) {
  const auto& grey = GreyPhoto();
  CtbImageT<CtbGrayT<float>> smoothed(kWidth, kHeight);
  SmoothGreyImage(grey, smoothed, 0.7);  // the destination's pages are in memory before timing
  for (auto _ : state) {
    SmoothGreyImage(grey, smoothed, 0.7);
    benchmark::DoNotOptimize(smoothed.GetBits());
  }
  ReportRate(state);
}

// Blur returns a new 36 MB image each time; on some systems its fresh pages cost more than the
// filtering itself (the sharpening below works on small bands and does not pay that).
void BM_ColourBlur(benchmark::State& state) {
  const auto& photo = ColourPhoto();
  CtbImageFilterer_Impl<CtbColor> filterer;
  for (auto _ : state) {
    std::unique_ptr<CtbImageT<CtbColor>> blurred(filterer.Blur(photo, 0.5f));
    benchmark::DoNotOptimize(blurred->GetBits());
  }
  ReportRate(state);
}

void BM_ColourSharpenInBands(benchmark::State& state) {
  std::unique_ptr<CtbImageT<CtbColor>> image(ColourPhoto().Clone());
  CtbImageFilterer_Impl<CtbColor> filterer;
  for (auto _ : state) benchmark::DoNotOptimize(filterer.FilterInBands(*image, 0.8f, 0.9f));
  ReportRate(state);
}

BENCHMARK(BM_ColourToGrey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GreyPyramidOfColourPhoto)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DericheSmoothGrey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ColourBlur)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ColourSharpenInBands)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Collects the conversion and pyramid times as the runs finish, to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double seconds = run.GetAdjustedRealTime() * 1e-3;  // reported in milliseconds
      const std::string name = run.benchmark_name();
      if (name.rfind("BM_ColourToGrey", 0) == 0) g_conversionSeconds = seconds;
      if (name.rfind("BM_GreyPyramidOfColourPhoto", 0) == 0) g_pyramidSeconds = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_conversionSeconds > 0 && g_pyramidSeconds > 0) {
    std::printf("grey pyramid (%d levels) / colour-to-grey conversion: %.2f (limit 3.00)\n",
                kPyramidLevels, g_pyramidSeconds / g_conversionSeconds);
  }
  benchmark::Shutdown();
  return 0;
}
