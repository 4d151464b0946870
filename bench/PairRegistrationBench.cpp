// Registration of one pair of 6-MP shots (3000 x 2000, 4 pyramid levels), two views of the
// synthetic world turned 20 degrees apart, as the automatic stitch runs it:
//   - PairRegistration: both passes of RegisterPair (mode 2 from the rough homography with
//     {15, 5, 0.8} on the primary corners, then mode 1 with {5, 5, 0.8} on the secondary corners,
//     keeping the matches), the hot loop of linking a pair;
//   - ShotPreparation: grey copy, smoothing, pyramid, corner sets, wedges and corner mask of one shot;
//   - WedgeVote: the rough homography from the wedge vote and the corner-mask check.
// The views are rendered once, outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/support/PairRegistrationChain.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::ChainShot;
using testsupport::SceneCamera;

const double kFocal = 3300;

struct Scene {
  SceneCamera first, second;
  std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> imageA, imageB;
  ChainShot a, b;
  int levels = 0;
  CtbMatrix33 candidate;
  bool candidateFound = false;

  Scene() {
    for (SceneCamera* c : {&first, &second}) {
      c->width = 3000;
      c->height = 2000;
      c->cx = 1500;
      c->cy = 1000;
      c->focal = kFocal;
    }
    second.pan = 20;
    second.tilt = 3;
    second.roll = 1;
    const testsupport::SyntheticWorld world(5, 16384);
    imageA = world.RenderGrey(first);
    imageB = world.RenderGrey(second);
    levels = testsupport::StitchLevelCount(first.width, first.height);
    int nextId = 0;
    a = testsupport::PrepareChainShot(*imageA, levels, nextId);
    b = testsupport::PrepareChainShot(*imageB, levels, nextId);
    candidateFound = testsupport::FindCandidateByWedges(
        a, b, testsupport::ChainCamera(kFocal, CtbVect2<double>(1500, 1000), levels - 1), candidate);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void PairRegistration(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.candidateFound) {
    state.SkipWithError("the wedge vote found no candidate");
    return;
  }
  const double s = double(1 << (scene.levels - 1));
  const CtbCorrelationParameters coarse{15, 5, 0.8f}, fine{5, 5, 0.8f};
  double score = 0;
  CtbMatrix33 h;
  for (auto _ : state) {
    CtbImageAlgoMCM_Impl algo;
    h = scene.candidate;
    PointMap matches;
    score = algo.RegisterPair(h, *scene.a.pyramid, *scene.b.pyramid, scene.a.primary, matches, &coarse,
                              testsupport::AcceptMatchCount, 0.4, 2, false, scene.levels);
    ScaleHomographyUp(h, 1 / s);
    score = algo.RegisterPair(h, *scene.a.pyramid, *scene.b.pyramid, scene.a.secondary, matches, &fine,
                              testsupport::AcceptMatchCount, 0.4, 1, true, scene.levels);
    benchmark::DoNotOptimize(h);
  }
  state.counters["score"] = score;
  // How far the result is from the truth, in level-0 pixels (root mean square over the overlap).
  state.counters["gap_px"] = testsupport::HomographyRmsGap(h, scene.first, scene.second, 16);
}
BENCHMARK(PairRegistration)->Unit(benchmark::kMillisecond);

void ShotPreparation(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    int nextId = 0;
    ChainShot shot = testsupport::PrepareChainShot(*scene.imageA, scene.levels, nextId);
    benchmark::DoNotOptimize(shot.primary.size());
  }
}
BENCHMARK(ShotPreparation)->Unit(benchmark::kMillisecond);

void WedgeVote(benchmark::State& state) {
  Scene& scene = TheScene();
  const CtbDisto1Camera camera =
      testsupport::ChainCamera(kFocal, CtbVect2<double>(1500, 1000), scene.levels - 1);
  int candidates = 0;
  for (auto _ : state) {
    CtbMatrix33 h;
    benchmark::DoNotOptimize(testsupport::FindCandidateByWedges(scene.a, scene.b, camera, h, &candidates));
  }
  state.counters["candidates"] = candidates;
}
BENCHMARK(WedgeVote)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
