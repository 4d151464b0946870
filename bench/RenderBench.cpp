// Rendering 8 views of 2 megapixels (1632 x 1224, about 64 degrees wide, every 45 degrees around the
// horizon) into a 20-megapixel sphere panorama (6324 x 3162), on one core and on all cores, reported
// as output megapixels per second. "BilinearFloor" is the least a render can do: one bilinear lookup
// per output pixel from one view, at a source position that moves linearly, with no weights, on one
// core (the fastest of three runs). Each render reports its time as a multiple of the floor's:
// "x_floor" for a render after the first (the computation's buffers already at hand),
// "first_x_floor" for the first render of the case; "cpu_x_floor" compares the processor time of
// all threads with the floor's (on a loaded machine the clock tells little). Cases: deformation
// switched on with no marker (which should cost what a render without deformation costs), and the
// render followed by sharpening. "Sharpen" times the sharpening of the rendered panorama alone.
//
// Measured on the development machine (8 shared virtual cores, Release, load about 8): the floor
// 0.33-0.35 s; one core, a later render 1.5-1.6 floors, the first 2.5-2.8, the same with deformation
// on and no marker, 2.5-2.7 with sharpening; all cores 0.8-1.1 floors; the sharpening alone
// 0.34 s on one core and 0.07-0.11 s on all. The covered rows (Release, 8 cores, load 2-5), after the
// strips, the probing grid and the direction tables: the 24 photos in 0.49-0.82 s on all cores (2.35-3.3 s
// on one), the 8 photos in 0.095-0.13 s (0.36-0.54 s on one); before them 1.4-1.6 s and 3.9-4.5 s for
// the 24 photos.
//
// The plain path's bilinear rows four pixels at a time with AVX2, whole blocks cleared by stores of a
// known length, and the normalisation taking a piece's weights block by block and writing colour
// pixels four at a time (Release, shared machine at load 5 to 9, 15 December 2026): the 8 photos on
// one core, the render's instructions (callgrind, the case's six renders) 26.0 billion before, 13.9
// after (the bilinear rows 18.1 billion before, 6.3 with the walk around them after; the pixels mapped
// one by one, 2.4 billion, now the largest part after them); the whole run's render of the row on
// four cores (AutoStitchBench, runs of the old and the new program in turn) 0.15 to 0.20 s before,
// 0.11 to 0.15 s after. Every fingerprint as before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/BenchRowViews.h"
#include "bench/PixelFingerprint.h"
#include "core/CtbThreadPool.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/CoveredAreaRender.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr int kViewWidth = 1632, kViewHeight = 1224;
constexpr int kOutputWidth = 6324, kOutputHeight = 3162;
constexpr double kOutputMegapixels = double(kOutputWidth) * kOutputHeight * 1e-6;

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

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of every thread of the process: on a loaded machine it tells more of the work a
// render does than the time on the clock.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct FloorTimes {
  double seconds = 0, processorSeconds = 0;
};

// One bilinear lookup per output pixel from one view: the fastest of three runs, on the clock and in
// processor time.
const FloorTimes& Floor() {
  static const FloorTimes times = [] {
    const auto& view = *TheViews().first;
    FloorTimes best;
    for (int run = 0; run < 3; ++run) {
      const auto start = Clock::now();
      const double processorStart = ProcessorSeconds();
      unsigned sum = 0;
      const double sx = double(kViewWidth - 1) / kOutputWidth, sy = double(kViewHeight - 1) / kOutputHeight;
      for (int x = 0; x < kOutputWidth; ++x)
        for (int y = 0; y < kOutputHeight; ++y) {
          const CtbColor p = view.GetPixelBilinear(x * sx + 0.25, y * sy + 0.25);
          sum += p.red + p.green + p.blue;
        }
      benchmark::DoNotOptimize(sum);
      const double s = SecondsSince(start), p = ProcessorSeconds() - processorStart;
      best.seconds = run == 0 ? s : std::min(best.seconds, s);
      best.processorSeconds = run == 0 ? p : std::min(best.processorSeconds, p);
    }
    return best;
  }();
  return times;
}
double FloorSeconds() { return Floor().seconds; }

void BilinearFloor(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(FloorSeconds());
  state.counters["MP/s"] = kOutputMegapixels / FloorSeconds();
  state.counters["cpu_s"] = Floor().processorSeconds;
}

// A sphere request of the benchmark's size; `deform` prepares deformation with no marker.
bool PrepareRequest(Views& views, CqlRenderingData& request, bool deform, int sharpenLevel) {
  request.projection = CqlRenderingData::kSphere;
  request.width = kOutputWidth;
  request.height = kOutputHeight;
  request.sharpenLevel = sharpenLevel;
  request.CreateOutputImage(true);
  return !deform || views.computation.PrepareDeformationByProjection(views.mosaic, request, {});
}

// Times `step` once per iteration as the benchmark's manual time: the mean clock and processor
// seconds of one step.
struct StepTimes {
  double seconds = 0;
  double processorSeconds = 0;
};
template <class Step>
StepTimes TimeEachIteration(benchmark::State& state, Step step) {
  StepTimes total;
  int iterations = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double processorStart = ProcessorSeconds();
    step();
    const double s = SecondsSince(start);
    total.processorSeconds += ProcessorSeconds() - processorStart;
    state.SetIterationTime(s);
    total.seconds += s;
    ++iterations;
  }
  if (iterations > 0) {
    total.seconds /= iterations;
    total.processorSeconds /= iterations;
  }
  return total;
}

// Ranges: threads; deformation on without markers (1) or off (0); sharpening level.
void RenderSphere(benchmark::State& state) {
  Views& views = TheViews();
  const double floor = FloorSeconds();
  CtbThreadPool::Instance().SetThreadCount(int(state.range(0)));
  CqlRenderingData request;
  if (!PrepareRequest(views, request, state.range(1) != 0, int(state.range(2)))) state.SkipWithError("no deformation");
  // The first render makes the accumulation buffers afresh, as the first render of a session does.
  views.computation.ReleaseRenderBuffers();
  const auto firstStart = Clock::now();
  if (!views.computation.RenderAndFilter(views.mosaic, request, nullptr)) state.SkipWithError("render failed");
  const double first = SecondsSince(firstStart);
  const StepTimes times = TimeEachIteration(state, [&] {
    if (!views.computation.RenderAndFilter(views.mosaic, request, nullptr)) state.SkipWithError("render failed");
  });
  CtbThreadPool::Instance().SetThreadCount(0);
  const double perRender = times.seconds;
  state.counters["threads"] = double(state.range(0));
  state.counters["deform"] = double(state.range(1));
  state.counters["sharpen"] = double(state.range(2));
  state.counters["MP/s"] = kOutputMegapixels / perRender;
  state.counters["x_floor"] = perRender / floor;
  state.counters["first_x_floor"] = first / floor;
  state.counters["cpu_x_floor"] = times.processorSeconds / Floor().processorSeconds;
}

// Range: threads. The sharpening (level 2) of the rendered panorama alone.
void Sharpen(benchmark::State& state) {
  Views& views = TheViews();
  const double floor = FloorSeconds();
  CqlRenderingData request;
  PrepareRequest(views, request, false, 0);
  if (!views.computation.RenderAndFilter(views.mosaic, request, nullptr)) state.SkipWithError("render failed");
  request.sharpenLevel = 2;
  CtbThreadPool::Instance().SetThreadCount(int(state.range(0)));
  const StepTimes times = TimeEachIteration(state, [&] {
    if (!views.computation.ApplySharpen(request, nullptr)) state.SkipWithError("sharpening failed");
  });
  CtbThreadPool::Instance().SetThreadCount(0);
  const double perImage = times.seconds;
  state.counters["threads"] = double(state.range(0));
  state.counters["MP/s"] = kOutputMegapixels / perImage;
  state.counters["x_floor"] = perImage / floor;
  state.counters["cpu_x_floor"] = times.processorSeconds / Floor().processorSeconds;
}

// Rows of photos 60 degrees wide (slightly tilted and rolled, barrel distortion) placed where they
// were taken, and the area they cover on the sphere rendered as the whole-run benchmark renders it
// after a stitch: output and mask made, then rendered. Set 0: a full turn of 24 photos of 2048 x 1536
// every 15 degrees (11142 x 1622 or so); set 1: 8 photos of 1280 x 960 every 36 degrees (6040 x
// 1011). The time is the clock's for all of it, as a user waits for it.
struct CoveredRow {
  BenchComputation computation;
  CtbMosaic mosaic;
  double focal = 0;
  CoveredRow(int count, int width, int height, double step) {
    focal = benchrow::Focal(width);
    const testsupport::SyntheticWorld world = benchrow::World(focal);
    for (int i = 0; i < count; ++i) {
      const testsupport::SceneCamera view = benchrow::View(i, width, height, step, focal);
      computation.SetShotImage(i + 1, world.RenderColour(view));
      mosaic.AddShot(width, height, i + 1, 0, 1, nullptr, 1.0f, 1, testsupport::CameraParametersOf(view));
    }
  }
};

CoveredRow& CoveredRowSet(int set) {
  static CoveredRow* rows[2] = {};
  if (rows[set] == nullptr)
    rows[set] = set == 0 ? new CoveredRow(24, 2048, 1536, 15) : new CoveredRow(8, 1280, 960, 36);
  return *rows[set];
}

using benchfingerprint::PixelFingerprint;

// Ranges: the set; threads. The label is a fingerprint of the panorama and its mask, which a change
// that must not change any result keeps.
void RenderCoveredRow(benchmark::State& state) {
  CoveredRow* row = &CoveredRowSet(int(state.range(0)));
  CtbThreadPool::Instance().SetThreadCount(int(state.range(1)));
  row->computation.ReleaseRenderBuffers();
  double first = 0;
  int64_t pixels = 0;
  uint64_t fingerprint = 0;
  bool isFirst = true;
  const StepTimes times = TimeEachIteration(state, [&] {
    const auto start = Clock::now();
    CqlRenderingData request;
    if (!testsupport::SetUpCoveredRender(row->mosaic, row->focal, CqlRenderingData::kSphere, request))
      state.SkipWithError("no covered area");
    request.CreateOutputImage(true);
    if (!request.outputImage || !row->computation.RenderAndFilter(row->mosaic, request, nullptr))
      state.SkipWithError("render failed");
    if (isFirst) first = SecondsSince(start);
    isFirst = false;
    pixels = int64_t(request.outputImage->GetWidth()) * request.outputImage->GetHeight();
    fingerprint = PixelFingerprint(*request.maskImage, PixelFingerprint(*request.outputImage));
  });
  char label[40];
  std::snprintf(label, sizeof(label), "panorama %016llx", static_cast<unsigned long long>(fingerprint));
  state.SetLabel(label);
  CtbThreadPool::Instance().SetThreadCount(0);
  state.counters["threads"] = double(state.range(1));
  state.counters["MP"] = double(pixels) * 1e-6;
  state.counters["first_s"] = first;
  state.counters["cpu_s"] = times.processorSeconds;
}

const int64_t kAllCores = int64_t(CtbThreadPool::DefaultThreadCount());

BENCHMARK(BilinearFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RenderSphere)
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 2})
    ->Args({kAllCores, 0, 0})
    ->Args({kAllCores, 1, 0})
    ->Args({kAllCores, 0, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(RenderCoveredRow)
    ->Args({0, 1})
    ->Args({0, kAllCores})
    ->Args({1, 1})
    ->Args({1, kAllCores})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Sharpen)->Arg(1)->Arg(kAllCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
