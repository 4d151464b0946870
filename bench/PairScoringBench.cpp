// Pair scoring of the automatic stitch (wedge votes over every pair of shots) for a row of 1.2-MP
// views of the synthetic world (1280 x 960, first pyramid of 3 levels, scored at level 2), 30
// degrees apart. Every pair is scored, so the time grows with the square of the shot count:
//   - PairScoring/N/1: N shots on one thread;
//   - PairScoring/N/0: N shots on all cores.
// The shots are rendered and prepared once per count, outside the timing.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "core/CtbThreadPool.h"
#include "tests/stitch/AutoStitchShots.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"

namespace {

constexpr int kWidth = 1280, kHeight = 960, kLevels = 3;
constexpr double kFocal = 1100;

class Computation : public CqlStitchingComputationManual,
                    public CqlStitchingComputationAuto,
                    public testsupport::RecordingProgress,
                    public testsupport::FakeImageSource {};

struct Row {
  CqlAutoStitchDataMap data;
  CqlShotOrientationMap orientations;
};

Row& PreparedRow(int count) {
  static std::map<int, std::unique_ptr<Row>> rows;
  auto& row = rows[count];
  if (!row) {
    row = std::make_unique<Row>();
    const testsupport::SyntheticWorld world(3, 8192);
    int cornerId = 0;
    for (int k = 0; k < count; ++k) {
      testsupport::SceneCamera view;
      view.WithSize(kWidth, kHeight);
      view.focal = kFocal;
      view.WithTurn(30.0 * k, (k % 3) - 1.0, 0.5 * ((k % 2) ? 1 : -1));
      row->data[k + 1] = autostitchtest::PrepareShot(world, view, kLevels, cornerId);
      row->orientations[k + 1] = 0;
    }
  }
  return *row;
}

void PairScoring(benchmark::State& state) {
  const int count = int(state.range(0));
  Row& row = PreparedRow(count);
  CtbThreadPool::Instance().SetThreadCount(int(state.range(1)));
  Computation computation;
  computation.shotMap = &row.orientations;
  for (auto _ : state) {
    for (auto& [id, shot] : row.data) shot->pairResults.clear();
    ScoredPairSet pairs;
    benchmark::DoNotOptimize(computation.ScorePairs(pairs, row.data, {}, kFocal, 0, kLevels - 1, false));
  }
  CtbThreadPool::Instance().SetThreadCount(0);
  state.counters["pairs"] = double(count * (count - 1) / 2);
  state.counters["threads"] = state.range(1) == 1 ? 1 : CtbThreadPool::DefaultThreadCount();
}
BENCHMARK(PairScoring)
    ->ArgsProduct({{4, 8, 16, 24}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
