// How close the automatic stitch comes to the truth on synthetic photographs of a known world,
// started with a focal length 5 % too long:
//   - a full turn of ten 1.2-MP views (1280 x 960, 60 degrees wide, 36 degrees apart, each slightly
//     tilted and rolled), without lens distortion and with barrel distortion k = 0.08 (the camera
//     model's own term);
//   - three rows of eight views (tilts 28, 0 and -28 degrees, 45 degrees apart, 60 degrees wide) of
//     3 MP (2048 x 1536) or, scaled down, of 0.75 MP (1024 x 768);
//   - a full turn of 24 views of 3 MP, 15 degrees apart, through a lens whose principal point lies
//     24 px right of and 16 px above the middle of the image, without distortion and with mild
//     barrel distortion (k = 0.05).
// Counters:
//   focal_err_pct   |solved focal - true focal| / true focal, in percent
//   k_solved        the distortion the stitch solved
//   pp_dx, pp_dy    the principal point the stitch solved less the true one, pixels
//   rot_err_max     the largest error of a neighbour's relative turn, degrees (neighbours: views
//                   that show a tenth or more of each other's pixels)
//   rot_err_mean    the mean of those errors, degrees
//   seam_err_max    the largest seam error: over a grid of each view's pixels that a neighbour also
//                   shows, the distance between where the solved cameras put the pixel in the
//                   neighbour and where it truly is, in pixels
//   seam_err_median the median of those distances
//   match_err_*     errors of the correspondences the cameras were solved from: the distance, in
//                   the second shot, between a point's matched position and its true one (median,
//                   99th percentile, largest), and their number ("matches")
//   match_bias_max  the largest mean error vector of one pair's correspondences (those under 3 px),
//                   in pixels: what no number of matches averages away
//   stitched, result  shots placed and the run's answer
// ACCURACY_LIST=1 in the environment lists the shots a run left out; ACCURACY_PAIRS=1 lists every
// pair of neighbours: its matches, those more than 3 px off, the error of the solved turn between
// the two views, of the turn their own matches give and of the turn the matches within 1 px give.
// The time of a run is the benchmark's; the accuracy counters do not depend on the thread count.
//
// Measured (Release), plain ring / barrel ring:
//   before any mend: focal 0.0076 % / 0.54 % (k 0.102), turns max 0.025 / 0.19 degree,
//     seams max 1.55 / 5.2 px (median 0.40 / 1.5), matches median 0.45 / 0.52 px
//   after the lens search's tolerance and the pair turns' outlier rule: focal 0.0018 % / 0.016 %
//     (k 0.0784), turns max 0.024 / 0.044 degree, seams max 0.56 / 0.82 px, matches median
//     0.45 / 0.52 px, largest pair bias 0.28 / 0.17 px
//   after the sub-pixel refinement of the fine matches: focal 0.0007 % / 0.0005 % (k 0.0800),
//     turns max 0.0010 / 0.0012 degree, seams max 0.014 / 0.024 px, matches median 0.035 / 0.047
//     px, largest pair bias 0.009 / 0.009 px
// Three rows, 3 MP / 0.75 MP, before / after the sub-pixel refinement: turns max 0.038 / 0.0007
//   and 0.031 / 0.0025 degree, seams max 1.82 / 0.035 and 0.59 / 0.041 px, matches median 0.46 /
//   0.028 and 0.44 / 0.027 px; 22 and 23 of the 24 shots placed while a pair registered only the
//   candidates of its vote (a pile of chance proposals won the vote of some overlapping pairs);
//   all 24 once the next fullest bins are tried (3 MP: seams max 0.012 px, turns max 0.0005 degree).
// Full turn through an off-centre lens, plain / barrel:
//   with the principal point taken at the middle: seams max 25.0 / 13.9 px (median 3.07 / 3.33),
//     focal 0.11 % / 0.049 % (k 0.0534), turns max 0.137 / 0.287 degree
//   the principal point solved in the final adjustment: seams max 0.016 / 3.9 px, the point found
//     within 0.011 / 0.69 px; on the barrel turn 15 of the 89 matches of views 18 and 21 lay 3 to 30
//     px off and pulled that pair's turn by 0.78 degree, too far for the outlier rule (4 times the
//     median gap) to drop them, and view 21 came out 0.17 degree off
//   the pair turns' outlier rule applied again until it keeps the same matches, starting from the
//     closer half of them when the median gap exceeds a pixel: seams max 0.016 / 0.024 px (median
//     0.0035 / 0.0055), the point found within 0.012 / 0.017 px, focal 0.000095 % / 0.000065 %
//     (k 0.049985), turns max 0.0007 / 0.0006 degree. The rings of ten, whose lens is centred, keep
//     their principal point in the middle; their cameras moved by the outlier rule only, closer to
//     the truth: plain focal 0.000067 % to 0.000037 %, seams max 0.01358 to 0.01342 px; barrel
//     0.000491 % to 0.000490 %, seams max 0.02423 to 0.02421 px.
// The time of a run is not what this benchmark is for: see AutoStitchBench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchSeams.h"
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

struct Views {
  QuietComputation computation;
  CqlShotOrientationMap shots;
  std::vector<testsupport::SceneCamera> views;
  std::vector<std::pair<int, int>> neighbours;  // ids, first < second
  double focal = 0;

  // Views of the given size, 60 degrees wide, turned (pan, tilt, roll) as listed; the lens's
  // principal point `offsetX` and `offsetY` pixels off the middle of the image.
  Views(int width, int height, double k, const std::vector<std::array<double, 3>>& turns, double offsetX = 0,
        double offsetY = 0) {
    focal = (width / 2.0) / std::tan(30 * kPi / 180);
    const testsupport::SyntheticWorld world(9, int(2 * kPi * focal));
    for (size_t i = 0; i < turns.size(); ++i) {
      testsupport::SceneCamera view;
      view.WithSize(width, height).WithTurn(turns[i][0], turns[i][1], turns[i][2]);
      // The principal point where the stitch starts it, unless the lens puts it elsewhere.
      view.cx = width / 2.0 + offsetX;
      view.cy = height / 2.0 + offsetY;
      view.focal = focal;
      view.k = k;
      computation.SetShotImage(int(i) + 1, world.RenderColour(view));
      shots[int(i) + 1] = 0;
      views.push_back(view);
    }
    for (int a = 1; a <= int(views.size()); ++a)
      for (int b = a + 1; b <= int(views.size()); ++b)
        if (SharedFraction(a, b) >= 0.1 && SharedFraction(b, a) >= 0.1) neighbours.emplace_back(a, b);
  }

  const testsupport::SceneCamera& View(int id) const { return views[size_t(id - 1)]; }

  double SharedFraction(int a, int b) const { return benchseams::SharedFraction(View(a), View(b)); }
};

std::vector<std::array<double, 3>> RingTurns() {
  std::vector<std::array<double, 3>> turns;
  for (int i = 0; i < 10; ++i) turns.push_back({36.0 * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7});
  return turns;
}

std::vector<std::array<double, 3>> ThreeRowTurns() {
  std::vector<std::array<double, 3>> turns;
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 8; ++i)
      turns.push_back({45.0 * i + 10.0 * row, 28.0 - 28.0 * row, i % 2 ? 0.4 : -0.3});
  return turns;
}

// A full turn of 24 views 15 degrees apart, as a hand-held camera takes them.
std::vector<std::array<double, 3>> FullTurn() {
  std::vector<std::array<double, 3>> turns;
  for (int i = 0; i < 24; ++i) turns.push_back({15.0 * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7});
  return turns;
}

Views& PlainRing() {
  static Views* views = new Views(1280, 960, 0, RingTurns());
  return *views;
}
Views& BarrelRing() {
  static Views* views = new Views(1280, 960, 0.08, RingTurns());
  return *views;
}
Views& ThreeRows3MP() {
  static Views* views = new Views(2048, 1536, 0, ThreeRowTurns());
  return *views;
}
Views& ThreeRowsSmall() {
  static Views* views = new Views(1024, 768, 0, ThreeRowTurns());
  return *views;
}

// The full turn of 3-MP views through a lens whose principal point lies 24 px right of and 16 px
// above the middle, without distortion and with mild barrel distortion.
Views& OffCentreTurn() {
  static Views* views = new Views(2048, 1536, 0, FullTurn(), 24, -16);
  return *views;
}
Views& OffCentreBarrelTurn() {
  static Views* views = new Views(2048, 1536, 0.05, FullTurn(), 24, -16);
  return *views;
}

double TurnError(const CtbMosaic& mosaic, const Views& views, int32_t a, int32_t b) {
  const CtbMatrix33 found = mosaic.GetCamera(b).rotation * mosaic.GetCamera(a).rotation.Transpose();
  const CtbMatrix33 truth = testsupport::RelativeRotation(views.View(a), views.View(b));
  return testsupport::RotationGapDegrees(found, truth);
}

// Seam errors of every neighbouring pair, both ways, in pixels.
std::vector<double> SeamErrors(const CtbMosaic& mosaic, const Views& views) {
  std::vector<double> errors;
  for (const auto& [first, second] : views.neighbours)
    for (const auto& [a, b] : {std::pair(first, second), std::pair(second, first)}) {
      if (!mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const testsupport::SceneCamera& va = views.View(a);
      const testsupport::SceneCamera& vb = views.View(b);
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
// in it, in pixels. `biasMax` receives the largest mean error vector of one pair (errors under 3 px).
std::vector<double> MatchErrors(const MatchMap& matches, const Views& views, double& biasMax) {
  std::vector<double> errors;
  biasMax = 0;
  const int n = int(views.views.size());
  for (const auto& [a, pointsA] : matches)
    for (const auto& [b, pointsB] : matches) {
      if (a >= b || a < 1 || b < 1 || a > n || b > n) continue;
      const testsupport::SceneCamera& va = views.View(a);
      const testsupport::SceneCamera& vb = views.View(b);
      double sx = 0, sy = 0;
      int near = 0;
      for (const auto& [id, p] : pointsA) {
        const auto q = pointsB.find(id);
        if (q == pointsB.end()) continue;
        double direction[3];
        va.DirectionOfPixel(p.x, p.y, direction);
        CtbVect2<double> truth;
        if (!vb.PixelOfDirection(direction, truth)) continue;
        const double dx = q->second.x - truth.x, dy = q->second.y - truth.y;
        errors.push_back(std::hypot(dx, dy));
        if (errors.back() < 3) {
          sx += dx;
          sy += dy;
          ++near;
        }
      }
      if (near > 0) biasMax = std::max(biasMax, std::hypot(sx / near, sy / near));
    }
  std::sort(errors.begin(), errors.end());
  return errors;
}

void Run(benchmark::State& state, Views& views) {
  int result = 0, stitched = 0;
  double focal = 0, distortion = 0;
  auto mosaicHeld = std::make_unique<CtbMosaic>();
  for (auto _ : state) {
    mosaicHeld = std::make_unique<CtbMosaic>();
    CtbMosaic& mosaic = *mosaicHeld;
    MatchMap coarse, fine;
    focal = views.focal * 1.05;
    distortion = 0;
    result = views.computation.AutoStitch(mosaic, views.shots, coarse, fine, {}, false, focal, distortion);
    stitched = mosaic.CountStitched();
  }
  const CtbMosaic& mosaic = *mosaicHeld;
  double turnMax = 0, turnSum = 0;
  int turns = 0;
  for (const auto& [a, b] : views.neighbours) {
    if (!mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
    const double e = TurnError(mosaic, views, a, b);
    turnMax = std::max(turnMax, e);
    turnSum += e;
    ++turns;
  }
  std::vector<double> seams = SeamErrors(mosaic, views);
  std::sort(seams.begin(), seams.end());
  state.counters["focal_err_pct"] = 100 * std::abs(focal - views.focal) / views.focal;
  state.counters["k_solved"] = distortion;
  // The lens centre the stitch solved, against the true one, on the first placed view.
  for (int id = 1; id <= int(views.views.size()); ++id) {
    if (!mosaic.IsStitched(id)) continue;
    const CtbCameraParameters& camera = mosaic.GetCamera(id);
    state.counters["pp_dx"] = camera.principalX - views.View(id).cx;
    state.counters["pp_dy"] = camera.principalY - views.View(id).cy;
    break;
  }
  state.counters["rot_err_max"] = turnMax;
  state.counters["rot_err_mean"] = turns ? turnSum / turns : 0;
  state.counters["neighbours"] = turns;
  state.counters["seam_err_max"] = seams.empty() ? 0 : seams.back();
  state.counters["seam_err_median"] = seams.empty() ? 0 : seams[seams.size() / 2];
  double bias = 0;
  const std::vector<double> matchErrors = MatchErrors(views.computation.matchMap, views, bias);
  state.counters["matches"] = double(matchErrors.size());
  state.counters["match_err_median"] = matchErrors.empty() ? 0 : matchErrors[matchErrors.size() / 2];
  state.counters["match_err_p99"] = matchErrors.empty() ? 0 : matchErrors[matchErrors.size() * 99 / 100];
  state.counters["match_err_max"] = matchErrors.empty() ? 0 : matchErrors.back();
  state.counters["match_bias_max"] = bias;
  state.counters["stitched"] = stitched;
  if (std::getenv("ACCURACY_PAIRS")) {
    for (const auto& [a, b] : views.neighbours) {
      if (!mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const auto& pa = views.computation.matchMap.count(a) ? views.computation.matchMap.at(a) : ShotPointMap();
      const auto& pb = views.computation.matchMap.count(b) ? views.computation.matchMap.at(b) : ShotPointMap();
      int n = 0, bad = 0;
      for (const auto& [id, p] : pa) {
        const auto q = pb.find(id);
        if (q == pb.end()) continue;
        double direction[3];
        views.View(a).DirectionOfPixel(p.x, p.y, direction);
        CtbVect2<double> t;
        if (!views.View(b).PixelOfDirection(direction, t)) continue;
        ++n;
        if (std::hypot(q->second.x - t.x, q->second.y - t.y) > 3) ++bad;
      }
      // The pair's own turn from all its matches and from the good ones only.
      CqlStitchingComputationBasic::RayList all1, all2, good1, good2;
      const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
      for (const auto& [id, p] : pa) {
        const auto q = pb.find(id);
        if (q == pb.end()) continue;
        double direction[3];
        views.View(a).DirectionOfPixel(p.x, p.y, direction);
        CtbVect2<double> t;
        if (!views.View(b).PixelOfDirection(direction, t)) continue;
        all1.push_back(CtbDisto1Camera::PixelToCameraRay(ca, p));
        all2.push_back(CtbDisto1Camera::PixelToCameraRay(cb, q->second));
        if (std::hypot(q->second.x - t.x, q->second.y - t.y) < 1) {
          good1.push_back(all1.back());
          good2.push_back(all2.back());
        }
      }
      CtbMatrix33 rAll, rGood;
      CqlStitchingComputationBasic::SolveRotationFromRays(all1, all2, rAll);
      CqlStitchingComputationBasic::SolveRotationFromRays(good1, good2, rGood);
      const CtbMatrix33 truth = testsupport::RelativeRotation(views.View(a), views.View(b));
      std::fprintf(stderr, "pair %d-%d linked %d matches %d bad %d turn %.4f own %.4f good %.4f\n", a, b,
                   int(mosaic.IsLinked(a, b)), n, bad, TurnError(mosaic, views, a, b),
                   testsupport::RotationGapDegrees(rAll, truth), testsupport::RotationGapDegrees(rGood, truth));
    }
  }
  if (std::getenv("ACCURACY_LIST"))
    for (int id = 1; id <= int(views.views.size()); ++id)
      if (!mosaic.IsStitched(id)) std::fprintf(stderr, "not stitched: %d\n", id);
  state.counters["result"] = result;
}

void BM_AutoStitchAccuracy_Ring10x1_2MP(benchmark::State& state) { Run(state, PlainRing()); }
void BM_AutoStitchAccuracy_Ring10x1_2MP_Barrel(benchmark::State& state) { Run(state, BarrelRing()); }
void BM_AutoStitchAccuracy_ThreeRows24x0_75MP(benchmark::State& state) { Run(state, ThreeRowsSmall()); }
void BM_AutoStitchAccuracy_ThreeRows24x3MP(benchmark::State& state) { Run(state, ThreeRows3MP()); }
void BM_AutoStitchAccuracy_OffCentreTurn24x3MP(benchmark::State& state) { Run(state, OffCentreTurn()); }
void BM_AutoStitchAccuracy_OffCentreTurn24x3MP_Barrel(benchmark::State& state) {
  Run(state, OffCentreBarrelTurn());
}

BENCHMARK(BM_AutoStitchAccuracy_Ring10x1_2MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_Ring10x1_2MP_Barrel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_ThreeRows24x0_75MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_ThreeRows24x3MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_OffCentreTurn24x3MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitchAccuracy_OffCentreTurn24x3MP_Barrel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
