// The robust fitting and correlation matching that pair registration runs for every pair of
// shots, on two 640 x 480 views of the synthetic world turned 18 degrees apart:
//   - a homography fit to 300 corner pairs (a third of them wrong) with one sample per pair, as
//     registration draws them, with classification;
//   - the rotating-camera fit of the automatic stitching (10 samples, threshold 5) to 40 pairs;
//   - correlation matching of 200 points, with the search of the coarsest level (radius 15) and of
//     the finer ones (radius 5);
//   - the correlation score of the final homography at 200 points.
// Items are pairs, points or scored points.
#include <benchmark/benchmark.h>

#include <memory>

#include "geometry/CtbImageLMSCam.h"
#include "geometry/CtbImageLMSHomog.h"
#include "geometry/ImageMatching.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;

struct Scene {
  SceneCamera first, second;
  CtbMatrix33 truth;
  std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> a, b;
  PointMap points;
  Scene() {
    second.pan = 18;
    second.tilt = 3;
    truth = testsupport::GroundTruthHomography(first, second);
    const testsupport::SyntheticWorld world(5);
    a = world.RenderGrey(first);
    b = world.RenderGrey(second);
    const testsupport::CornerPairs pairs = testsupport::MakeCornerPairs(first, second, 200, 0, 8, 0, 30);
    points = pairs.first;
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

void HomographyFit(benchmark::State& state) {
  const SceneCamera& first = TheScene().first;
  const SceneCamera& second = TheScene().second;
  const testsupport::CornerPairs pairs = testsupport::MakeCornerPairs(first, second, 300, 0.33, 3, 0.3);
  for (auto _ : state) {
    CtbImageLMSHomog fitter(300, 9, 2);
    PointMap kept = pairs.second;
    benchmark::DoNotOptimize(fitter.Fit(pairs.first, kept, true));
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(HomographyFit)->Unit(benchmark::kMillisecond);

void CameraFit(benchmark::State& state) {
  const SceneCamera& first = TheScene().first;
  const testsupport::CornerPairs pairs = testsupport::MakeCornerPairs(first, TheScene().second, 40, 0.33, 3, 0.3);
  const CtbDisto1Camera reference(CtbVect3<double>(0, 0, 0), CtbMatrix33(), first.focal, 1, first.cx, first.cy, 0);
  for (auto _ : state) {
    CtbImageLMSCam fitter(10, 5, reference);
    PointMap kept = pairs.second;
    benchmark::DoNotOptimize(fitter.Fit(pairs.first, kept, true));
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(CameraFit)->Unit(benchmark::kMicrosecond);

void Matching(benchmark::State& state) {
  const Scene& scene = TheScene();
  const CtbCorrelationParameters params{int32_t(state.range(0)), 5, 0.7f};
  PointMap matches;
  for (auto _ : state) {
    CtbMatchStatistics stats;
    MatchPointsByCorrelation(stats, scene.points, scene.truth, scene.a.get(), scene.b.get(), params, matches);
    benchmark::DoNotOptimize(stats);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(scene.points.size()));
}
BENCHMARK(Matching)->Arg(15)->Arg(5)->Unit(benchmark::kMillisecond);

void ScoreOfHomography(benchmark::State& state) {
  const Scene& scene = TheScene();
  for (auto _ : state) {
    double sum = 0;
    for (const auto& [id, p] : scene.points) sum += CorrelationScoreAtPoint(scene.truth, scene.a.get(), scene.b.get(), p, 5);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(scene.points.size()));
}
BENCHMARK(ScoreOfHomography)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
