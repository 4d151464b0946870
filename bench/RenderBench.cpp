// Rendering 8 views of 2 megapixels (1632 x 1224, about 64 degrees wide, every 45 degrees around the
// horizon) into a 20-megapixel sphere panorama (6324 x 3162), on one core and on all cores, reported
// as output megapixels per second. "Floor" is the least a render can do: one bilinear lookup per
// output pixel from one view, at a source position that moves linearly, with no weights; each render
// also reports its time as a multiple of the floor's ("x_floor"). One render on all cores has
// deformation switched on with no marker, which costs what a render without deformation costs.
//
// Measured on the development machine (8 cores, Release): see the commit that last changed this file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/CtbThreadPool.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr int kViewWidth = 1632, kViewHeight = 1224;
constexpr int kOutputWidth = 6324, kOutputHeight = 3162;

class BenchComputation : public CqlStitchingComputationManual,
                         public CtbComputationProgressNone,
                         public testsupport::FakeImageSource {};

struct Views {
  BenchComputation computation;
  CtbMosaic mosaic;
  const CtbImageT<CtbColor>* first = nullptr;
  Views() {
    const testsupport::SyntheticWorld world(3, 8192);
    for (int i = 0; i < 8; ++i) {
      testsupport::SceneCamera view;
      view.WithSize(kViewWidth, kViewHeight).WithTurn(45.0 * i, i % 2 ? 4 : -4, 0);
      view.focal = 1300;
      auto image = world.RenderColour(view);
      if (i == 0) first = image.get();
      computation.SetShotImage(i + 1, std::move(image));
      mosaic.AddShot(kViewWidth, kViewHeight, i + 1, 0, 1, nullptr, 1.0f, 1, testsupport::CameraParametersOf(view));
    }
  }
};

Views& TheViews() {
  static Views* views = new Views;
  return *views;
}

// One bilinear lookup per output pixel from one view.
double FloorSeconds() {
  static const double seconds = [] {
    const auto& view = *TheViews().first;
    const auto start = std::chrono::steady_clock::now();
    unsigned sum = 0;
    const double sx = double(kViewWidth - 1) / kOutputWidth, sy = double(kViewHeight - 1) / kOutputHeight;
    for (int x = 0; x < kOutputWidth; ++x)
      for (int y = 0; y < kOutputHeight; ++y) {
        const CtbColor p = view.GetPixelBilinear(x * sx + 0.25, y * sy + 0.25);
        sum += p.red + p.green + p.blue;
      }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }();
  return seconds;
}

void Floor(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(FloorSeconds());
  state.counters["MP/s"] = double(kOutputWidth) * kOutputHeight * 1e-6 / FloorSeconds();
}

void RenderSphere(benchmark::State& state) {
  Views& views = TheViews();
  const double floor = FloorSeconds();
  CtbThreadPool::Instance().SetThreadCount(int(state.range(0)));
  CqlRenderingData request;
  request.projection = CqlRenderingData::kSphere;
  request.width = kOutputWidth;
  request.height = kOutputHeight;
  request.CreateOutputImage(true);
  // Range 1: deformation switched on with no marker (meshes over the shots' borders alone).
  if (state.range(1) != 0 && !views.computation.PrepareDeformationByProjection(views.mosaic, request, {}))
    state.SkipWithError("no deformation");
  double seconds = 0;
  int iterations = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!views.computation.RenderAndFilter(views.mosaic, request, nullptr)) state.SkipWithError("render failed");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    ++iterations;
  }
  CtbThreadPool::Instance().SetThreadCount(0);
  const double perRender = seconds / iterations;
  state.counters["threads"] = double(state.range(0));
  state.counters["deform"] = double(state.range(1));
  state.counters["MP/s"] = double(kOutputWidth) * kOutputHeight * 1e-6 / perRender;
  state.counters["x_floor"] = perRender / floor;
}

BENCHMARK(Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Ranges: threads; deformation on without markers (1) or off (0).
BENCHMARK(RenderSphere)
    ->Args({1, 0})
    ->Args({int64_t(CtbThreadPool::DefaultThreadCount()), 0})
    ->Args({int64_t(CtbThreadPool::DefaultThreadCount()), 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
