// Speed of the corner analysis that automatic stitching runs for every shot of a 12-MP camera: the
// shot's grey copy is smoothed, reduced to a 5-level pyramid, and its corners are detected on level
// 3 (500 x 375 pixels) at two densities (targets 200 and 300) and fitted as wedges (half-size 5,
// border analysis only). For comparison, the detection that shot preparation runs on the half-size
// copy of such a shot (2000 x 1500, target 400, sub-pixel positions).
//
// The photo is drawn: overlapping rectangles of many sizes and greys over a gradient, with a fine
// texture, so that corners exist at every scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "geometry/DericheGreyFilter.h"
#include "geometry/HarrisCorners.h"
#include "geometry/WedgeCorner.h"
#include "image/CtbImage.h"
#include "image/CtbPyramid.h"
#include "mth/CrtRandom.h"

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;  // 12 megapixels
constexpr int kPyramidLevels = 5;  // the level count automatic stitching takes for 12 MP
constexpr int kCornerLevel = kPyramidLevels - 2;
constexpr double kSmoothingAlpha = 0.7;
constexpr int kWedgeHalfSize = 5;

const Grey8& GreyPhoto() {
  static const Grey8* photo = [] {
    auto* image = new Grey8(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = image->Row(y);
      for (int x = 0; x < kWidth; ++x) row[x] = uint8_t(60 + x / 40 + y / 60 + ((x * 13 + y * 7) % 11));
    }
    CrtSrand(7);
    for (int i = 0; i < 3000; ++i) {
      const int w = 20 + CrtRand() % 400, h = 20 + CrtRand() % 300;
      const int left = CrtRand() % (kWidth - w), top = CrtRand() % (kHeight - h);
      const uint8_t value = uint8_t(CrtRand() % 256);
      for (int y = top; y < top + h; ++y) {
        auto* row = image->Row(y);
        for (int x = left; x < left + w; ++x) row[x] = value;
      }
    }
    return image;
  }();
  return *photo;
}

// The shot as automatic stitching prepares it: smoothed, rounded back to 8 bits, and reduced.
CtbPyramid* SmoothedPyramid(const Grey8& photo) {
  CtbImageT<CtbGrayT<float>> smoothed(photo.GetWidth(), photo.GetHeight());
  SmoothGreyImage(photo, smoothed, kSmoothingAlpha);
  return new CtbPyramid(new Grey8(smoothed), kPyramidLevels, true);
}

const Grey8& CornerLevel() {
  static const CtbPyramid* pyramid = SmoothedPyramid(GreyPhoto());
  return *pyramid->GetLevel(kCornerLevel);
}

const Grey8& HalfSizePhoto() {
  static const Grey8* half = GreyPhoto().Resample(kWidth / 2, kHeight / 2);
  return *half;
}

void BM_HarrisCornerSetsAtStitchLevel(benchmark::State& state) {
  const Grey8& level = CornerLevel();
  size_t found = 0;
  for (auto _ : state) {
    CornerMap points, finePoints;
    int nextId = 0;
    DetectHarrisCornerSets(level, 200, 300, 10, 100, 300, points, finePoints, nextId, true);
    found = points.size() + finePoints.size();
  }
  state.counters["corners"] = double(found);
}

void BM_WedgeFitsOfStitchCorners(benchmark::State& state) {
  const Grey8& level = CornerLevel();
  CornerMap points, finePoints;
  int nextId = 0;
  DetectHarrisCornerSets(level, 200, 300, 10, 100, 300, points, finePoints, nextId, true);
  for (auto _ : state) {
    WedgeCorner wedge;
    for (const auto& [id, corner] : points) {
      wedge.Fit(level, corner.x, corner.y, kWedgeHalfSize, 0);
      benchmark::DoNotOptimize(wedge.orientation);
    }
  }
  state.counters["wedges"] = double(points.size());
}

// Everything from the full-size grey copy: smoothing, pyramid, both corner sets and the wedges.
void BM_ShotCornerAnalysisFrom12MP(benchmark::State& state) {
  const Grey8& photo = GreyPhoto();
  for (auto _ : state) {
    std::unique_ptr<CtbPyramid> pyramid(SmoothedPyramid(photo));
    const Grey8& level = *pyramid->GetLevel(kCornerLevel);
    CornerMap points, finePoints;
    int nextId = 0;
    DetectHarrisCornerSets(level, 200, 300, 10, 100, 300, points, finePoints, nextId, true);
    WedgeCorner wedge;
    for (const auto& [id, corner] : points) wedge.Fit(level, corner.x, corner.y, kWedgeHalfSize, 0);
    benchmark::DoNotOptimize(wedge.orientation);
  }
}

void BM_HarrisCornersOfHalfSizeShot(benchmark::State& state) {
  const Grey8& half = HalfSizePhoto();
  size_t found = 0;
  for (auto _ : state) {
    CornerMap corners;
    int nextId = 0, radius = 0;
    DetectHarrisCorners(half, 400, 20, 200, 1000, radius, corners, nextId, false, false);
    found = corners.size();
  }
  state.counters["corners"] = double(found);
}

BENCHMARK(BM_HarrisCornerSetsAtStitchLevel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WedgeFitsOfStitchCorners)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ShotCornerAnalysisFrom12MP)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HarrisCornersOfHalfSizeShot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
