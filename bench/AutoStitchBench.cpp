// The automatic stitch of synthetic photographs (lens distortion, a different exposure per view, a
// little noise), load excluded: 8 views of 1.2 MP (1280 x 960, about 60 degrees wide, 36 degrees
// apart along the horizon) and 24 views of 3 MP (2048 x 1536, a full turn every 15 degrees) in the
// one-row mode, each on one core and on all cores; 10 small views (640 x 480, 36 degrees apart) in
// both modes, and 2 small views half a turn apart in the default mode. Besides the whole run's time each reports its stages as counters
// (seconds): "prepare" the shots' first pyramids, corners and wedges; "score" the pair scoring;
// "features" the full pyramids and feature points; "link" the linking, ring closing and adjustments.
// Memory, per megapixel of the photos: "peakB/px" the process's peak resident memory during a run
// (the photos, held decoded as a loader would, included), "addedB/px" what the run adds over the
// memory resident before it (bytes per pixel both). "registrations": the candidate registrations the
// run made.
//
// How the pair scoring alone grows with the number of shots is PairScoringBench's.
//
// On the development machine (8 cores, Release), seconds:
//   8 x 1.2 MP, one core: 3.3 (prepare 0.23, score 0.08, features 0.38, link 2.6)
//   8 x 1.2 MP, all cores: 0.72 (prepare 0.06, score 0.02, features 0.07, link 0.57)
//   24 x 3 MP, one core: 7.9 (prepare 0.91, score 0.15, features 1.1, link 5.8)
//   24 x 3 MP, all cores: 3.9 (prepare 0.16, score 0.02, features 0.14, link 3.6)
// The link stage is bound by the stitching of each new shot against its neighbours at full
// resolution, one shot after another; most of its time goes to correlation matching.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SyntheticScene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

// A field of /proc/self/status in bytes (its kB figure), or -1.
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) * 1024;
  return -1;
}

// Starts a new peak of resident memory (the kernel's high-water mark is set back to the current size).
void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Times the stages of a run from what the computation does at their borders: the last shot prepared
// ends the first stage; the first image asked for after it starts the full pyramids; the release of
// the last of those ends them.
class BenchComputation : public CqlStitchingComputationAuto,
                         public CtbComputationProgressNone,
                         public testsupport::FakeImageSource {
public:
  void OnShotPrepared(int32_t) override {
    prepared = Clock::now();
    ++preparedCount;
  }
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    if (preparedCount == shotCount && acquiresAfterPreparing++ == 0) featuresStart = Clock::now();
    return FakeImageSource::AcquireShotImage(shot, reserved);
  }
  void ReleaseShotImage(CtbImage* image) override {
    FakeImageSource::ReleaseShotImage(image);
    if (preparedCount == shotCount && ++releasesAfterPreparing == shotCount) featuresEnd = Clock::now();
  }
  void Reset() {
    preparedCount = acquiresAfterPreparing = releasesAfterPreparing = 0;
  }

  int shotCount = 0;
  int preparedCount = 0, acquiresAfterPreparing = 0, releasesAfterPreparing = 0;
  Clock::time_point prepared, featuresStart, featuresEnd;
};

// Views of the synthetic world as a camera would take them: barrel distortion, each with its own
// exposure and tone curve, and noise of about two levels.
std::unique_ptr<CtbImageT<CtbColor>> Photograph(const testsupport::SyntheticWorld& world,
                                                const testsupport::SceneCamera& view, uint64_t seed) {
  auto image = world.RenderColour(view);
  testsupport::SceneRandom random(seed);
  for (int y = 0; y < image->GetHeight(); ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < image->GetWidth(); ++x) {
      auto noisy = [&](unsigned char v) {
        const double n = (random.Uniform() + random.Uniform() + random.Uniform() - 1.5) * 2.8;
        return (unsigned char)std::lround(std::fmin(255.0, std::fmax(0.0, v + n)));
      };
      row[x] = CtbColor(noisy(row[x].red), noisy(row[x].green), noisy(row[x].blue));
    }
  }
  return image;
}

struct Views {
  BenchComputation computation;
  CqlShotOrientationMap shots;
  double focal = 0;
  double pixels = 0;

  Views(int count, int width, int height, double step) {
    pixels = double(count) * width * height;
    focal = (width / 2.0) / std::tan(30 * kPi / 180);
    const testsupport::SyntheticWorld world(9, int(2 * kPi * focal));
    for (int i = 0; i < count; ++i) {
      testsupport::SceneCamera view;
      view.WithSize(width, height).WithTurn(step * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7);
      view.focal = focal;
      view.k = -0.02;
      view.WithTone(0.85 + 0.05 * (i % 4), 0.9 + 0.05 * (i % 3));
      computation.SetShotImage(i + 1, Photograph(world, view, 100 + uint64_t(i)));
      shots[i + 1] = 0;
    }
    computation.shotCount = count;
  }
};

Views& EightViews() {
  static Views* views = new Views(8, 1280, 960, 36);
  return *views;
}
Views& TwentyFourViews() {
  static Views* views = new Views(24, 2048, 1536, 15);
  return *views;
}

void RunStitch(benchmark::State& state, Views& views, bool sequential) {
  CtbThreadPool& pool = CtbThreadPool::Instance();
  pool.SetThreadCount(int(state.range(0)));
  double prepare = 0, score = 0, features = 0, link = 0, peak = 0, added = 0;
  int result = 0, stitched = 0, registrations = 0;
  for (auto _ : state) {
    const double before = StatusBytes("VmRSS");
    ResetPeakMemory();
    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double focal = views.focal, distortion = 0;
    views.computation.Reset();
    const auto start = Clock::now();
    result = views.computation.AutoStitch(mosaic, views.shots, coarse, fine, {}, sequential, focal, distortion);
    const auto end = Clock::now();
    const double high = StatusBytes("VmHWM");
    peak = std::max(peak, high);
    added = std::max(added, high - before);
    stitched = mosaic.CountStitched();
    registrations = views.computation.candidateRegistrationsRun;
    BenchComputation& c = views.computation;
    prepare += std::chrono::duration<double>(c.prepared - start).count();
    score += std::chrono::duration<double>(c.featuresStart - c.prepared).count();
    features += std::chrono::duration<double>(c.featuresEnd - c.featuresStart).count();
    link += std::chrono::duration<double>(end - c.featuresEnd).count();
  }
  pool.SetThreadCount(0);
  const double n = double(state.iterations());
  state.counters["prepare"] = prepare / n;
  state.counters["score"] = score / n;
  state.counters["features"] = features / n;
  state.counters["link"] = link / n;
  state.counters["peakB/px"] = peak / views.pixels;
  state.counters["addedB/px"] = added / views.pixels;
  state.counters["stitched"] = stitched;
  state.counters["registrations"] = registrations;
  state.counters["result"] = result;
  state.counters["threads"] = double(state.range(0) > 0 ? state.range(0) : CtbThreadPool::DefaultThreadCount());
}

Views& TenSmallViews() {
  static Views* views = new Views(10, 640, 480, 36);
  return *views;
}
Views& TwoViewsApart() {
  static Views* views = new Views(2, 640, 480, 180);
  return *views;
}

void BM_AutoStitch_8x1_2MP(benchmark::State& state) { RunStitch(state, EightViews(), true); }
void BM_AutoStitch_24x3MP(benchmark::State& state) { RunStitch(state, TwentyFourViews(), true); }
// The default mode against the one-row mode on the same row of ten small photos, and the default
// mode on two photos that do not overlap (every candidate of their pair is a chance one).
void BM_AutoStitch_10Small(benchmark::State& state) { RunStitch(state, TenSmallViews(), state.range(1) == 1); }
void BM_AutoStitch_TwoApart(benchmark::State& state) { RunStitch(state, TwoViewsApart(), false); }

// Range 0: threads (0 all cores); range 1 of the ten small views: 1 one-row mode, 0 default mode.
BENCHMARK(BM_AutoStitch_8x1_2MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_24x3MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitch_10Small)->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_TwoApart)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
