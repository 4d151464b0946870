// The turn search of the automatic stitch (two shots compared by their pixels over the overlap), for
// views of the synthetic world, 50 degrees wide:
//   - TurnSearch_Prepare/W: one shot of W x 3W/4 made ready (its band-passed pyramid);
//   - TurnSearch_Pair/W/1: the search of two such views that share a third of themselves (the whole
//     search: the coarse grid and the refinement of its peaks);
//   - TurnSearch_Pair/W/0: two views half a turn apart (the coarse grid alone: nothing there
//     resembles enough to be refined), what most pairs of a set cost.
// One thread; the views are rendered outside the timing. Counters: "score" the best correlation
// found, "coarse" the best of the coarsest grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "stitch/CqlTurnSearch.h"
#include "tests/support/SyntheticScene.h"

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

testsupport::SceneCamera View(int width, double pan) {
  testsupport::SceneCamera camera;
  camera.WithSize(width, width * 3 / 4).WithTurn(pan, 0.5, 0.3);
  camera.focal = width / (2 * std::tan(25 * 3.14159265358979323846 / 180));
  return camera;
}

void TurnSearch_Prepare(benchmark::State& state) {
  const int width = int(state.range(0));
  const testsupport::SyntheticWorld world(3);
  const auto image = world.RenderGrey(View(width, 0));
  for (auto _ : state) {
    CqlTurnSearchShot shot(*image, width, image->GetHeight());
    benchmark::DoNotOptimize(shot.Levels().data());
  }
}
BENCHMARK(TurnSearch_Prepare)->Arg(640)->Arg(1280)->Arg(2048)->Unit(benchmark::kMillisecond);

void TurnSearch_Pair(benchmark::State& state) {
  const int width = int(state.range(0));
  const bool overlapping = state.range(1) != 0;
  const testsupport::SyntheticWorld world(3);
  const testsupport::SceneCamera a = View(width, 0), b = View(width, overlapping ? 33 : 180);
  const auto imageA = world.RenderGrey(a), imageB = world.RenderGrey(b);
  const CqlTurnSearchShot shotA(*imageA, width, imageA->GetHeight()), shotB(*imageB, width, imageB->GetHeight());
  CqlTurnSearchResult found;
  // The search lives in the stitching library, out of the optimiser's sight: its calls stay.
  for (auto _ : state) found = SearchTurn(shotA, shotB, a.focal);
  state.counters["score"] = found.score;
  state.counters["coarse"] = found.coarseScore;
}
BENCHMARK(TurnSearch_Pair)->ArgsProduct({{640, 1280}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
