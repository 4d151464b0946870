// How close the automatic stitch comes to the truth on synthetic photographs of a known world: a full
// turn of ten 1.2-MP views (1280 x 960, 60 degrees wide, 36 degrees apart, each slightly tilted and
// rolled), the stitch started with a focal length 5 % too long, without lens distortion and with
// barrel distortion k = 0.08 (the camera model's own term). Counters:
//   focal_err_pct   |solved focal - true focal| / true focal, in percent
//   k_solved        the distortion the stitch solved
//   rot_err_max     the largest error of a neighbour's relative turn, degrees
//   rot_err_mean    the mean of those errors, degrees
//   seam_err_max    the largest seam error: over a grid of each view's pixels that a neighbour also
//                   shows, the distance between where the solved cameras put the pixel in the
//                   neighbour and where it truly is, in pixels
//   seam_err_median the median of those distances
//   match_err_*     errors of the correspondences the cameras were solved from: the distance, in
//                   the second shot, between a point's matched position and its true one (median,
//                   99th percentile, largest), and their number ("matches")
//   stitched, result  shots placed and the run's answer
// The time of a run is the benchmark's; the accuracy counters do not depend on the thread count.
//
// Measured (Release): plain ring, then barrel ring.
//   before the adjustment's mends: focal 0.0076 % / 0.54 % (k 0.102), turns max 0.025 / 0.19 degree,
//     seams max 1.55 / 5.2 px (median 0.40 / 1.5), matches median 0.45 / 0.52 px
//   after: focal 0.002 % / 0.002 % (k 0.0794), turns max 0.021 / 0.037 degree (mean 0.013 / 0.018),
//     seams max 0.55 / 0.64 px (median 0.16 / 0.16), matches median 0.31 / 0.39 px, 99th
//     percentile 0.76 / 10.8 px
// The time of a run is not what this benchmark is for: see AutoStitchBench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class QuietComputation : public CqlStitchingComputationAuto,
                         public CtbComputationProgressNone,
                         public testsupport::FakeImageSource {};

struct Ring {
  QuietComputation computation;
  CqlShotOrientationMap shots;
  std::vector<testsupport::SceneCamera> views;
  double focal = 0;

  Ring(int count, int width, int height, double k) {
    focal = (width / 2.0) / std::tan(30 * kPi / 180);
    const testsupport::SyntheticWorld world(9, int(2 * kPi * focal));
    for (int i = 0; i < count; ++i) {
      testsupport::SceneCamera view;
      view.WithSize(width, height).WithTurn(360.0 / count * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7);
      // The principal point where the stitch puts it.
      view.cx = width / 2.0;
      view.cy = height / 2.0;
      view.focal = focal;
      view.k = k;
      computation.SetShotImage(i + 1, world.RenderColour(view));
      shots[i + 1] = 0;
      views.push_back(view);
    }
  }
};

Ring& PlainRing() {
  static Ring* ring = new Ring(10, 1280, 960, 0);
  return *ring;
}
Ring& BarrelRing() {
  static Ring* ring = new Ring(10, 1280, 960, 0.08);
  return *ring;
}

double TurnError(const CtbMosaic& mosaic, const Ring& ring, int32_t a, int32_t b) {
  const CtbMatrix33 found = mosaic.GetCamera(b).rotation * mosaic.GetCamera(a).rotation.Transpose();
  const CtbMatrix33 truth = testsupport::RelativeRotation(ring.views[size_t(a - 1)], ring.views[size_t(b - 1)]);
  return testsupport::RotationGapDegrees(found, truth);
}

// Seam errors of every neighbouring pair, both ways, in pixels.
std::vector<double> SeamErrors(const CtbMosaic& mosaic, const Ring& ring) {
  std::vector<double> errors;
  const int n = int(ring.views.size());
  for (int a = 1; a <= n; ++a)
    for (int b : {a % n + 1, (a + n - 2) % n + 1}) {
      if (!mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const testsupport::SceneCamera& va = ring.views[size_t(a - 1)];
      const testsupport::SceneCamera& vb = ring.views[size_t(b - 1)];
      const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
      for (int y = 8; y < va.height; y += 16)
        for (int x = 8; x < va.width; x += 16) {
          double direction[3];
          va.DirectionOfPixel(x, y, direction);
          CtbVect2<double> truth;
          if (!vb.PixelOfDirection(direction, truth) || !vb.Contains(truth)) continue;
          const CtbVect2<double> found = cb.Project(CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y)));
          errors.push_back(std::hypot(found.x - truth.x, found.y - truth.y));
        }
    }
  return errors;
}

// Errors of the correspondences the cameras were solved from: for every point id two shots share,
// the distance between the second shot's position and where the first shot's position truly lies
// in it, in pixels.
std::vector<double> MatchErrors(const MatchMap& matches, const Ring& ring) {
  std::vector<double> errors;
  for (const auto& [a, pointsA] : matches)
    for (const auto& [b, pointsB] : matches) {
      if (a >= b || a < 1 || b < 1 || a > int(ring.views.size()) || b > int(ring.views.size())) continue;
      const testsupport::SceneCamera& va = ring.views[size_t(a - 1)];
      const testsupport::SceneCamera& vb = ring.views[size_t(b - 1)];
      for (const auto& [id, p] : pointsA) {
        const auto q = pointsB.find(id);
        if (q == pointsB.end()) continue;
        double direction[3];
        va.DirectionOfPixel(p.x, p.y, direction);
        CtbVect2<double> truth;
        if (!vb.PixelOfDirection(direction, truth)) continue;
        errors.push_back(std::hypot(q->second.x - truth.x, q->second.y - truth.y));
      }
    }
  std::sort(errors.begin(), errors.end());
  return errors;
}

void RunRing(benchmark::State& state, Ring& ring) {
  int result = 0, stitched = 0;
  double focal = 0, distortion = 0;
  auto mosaicHeld = std::make_unique<CtbMosaic>();
  for (auto _ : state) {
    mosaicHeld = std::make_unique<CtbMosaic>();
    CtbMosaic& mosaic = *mosaicHeld;
    MatchMap coarse, fine;
    focal = ring.focal * 1.05;
    distortion = 0;
    result = ring.computation.AutoStitch(mosaic, ring.shots, coarse, fine, {}, false, focal, distortion);
    stitched = mosaic.CountStitched();
  }
  const CtbMosaic& mosaic = *mosaicHeld;
  const int n = int(ring.views.size());
  double turnMax = 0, turnSum = 0;
  int turns = 0;
  for (int a = 1; a <= n; ++a) {
    const int b = a % n + 1;
    if (!mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
    const double e = TurnError(mosaic, ring, a, b);
    turnMax = std::max(turnMax, e);
    turnSum += e;
    ++turns;
  }
  std::vector<double> seams = SeamErrors(mosaic, ring);
  std::sort(seams.begin(), seams.end());
  state.counters["focal_err_pct"] = 100 * std::abs(focal - ring.focal) / ring.focal;
  state.counters["k_solved"] = distortion;
  state.counters["rot_err_max"] = turnMax;
  state.counters["rot_err_mean"] = turns ? turnSum / turns : 0;
  state.counters["seam_err_max"] = seams.empty() ? 0 : seams.back();
  state.counters["seam_err_median"] = seams.empty() ? 0 : seams[seams.size() / 2];
  const std::vector<double> matchErrors = MatchErrors(ring.computation.matchMap, ring);
  state.counters["matches"] = double(matchErrors.size());
  state.counters["match_err_median"] = matchErrors.empty() ? 0 : matchErrors[matchErrors.size() / 2];
  state.counters["match_err_p99"] = matchErrors.empty() ? 0 : matchErrors[matchErrors.size() * 99 / 100];
  state.counters["match_err_max"] = matchErrors.empty() ? 0 : matchErrors.back();
  state.counters["stitched"] = stitched;
  state.counters["result"] = result;
}

void BM_AutoStitchAccuracy_Ring10x1_2MP(benchmark::State& state) { RunRing(state, PlainRing()); }
void BM_AutoStitchAccuracy_Ring10x1_2MP_Barrel(benchmark::State& state) { RunRing(state, BarrelRing()); }

BENCHMARK(BM_AutoStitchAccuracy_Ring10x1_2MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_Ring10x1_2MP_Barrel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
