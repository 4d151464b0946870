#include "stitch/CqlLensSearch.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CtbThreadPool.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "mth/miniMinpack.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "stitch/LensSearchLanes.h"

namespace {

// The search whose residuals the minimiser asks for: its residual function carries no user data.
thread_local CqlLensSearch* currentSearch = nullptr;

// Makes a search current for the time of one run and restores whatever was current before.
class CurrentSearch {
public:
  explicit CurrentSearch(CqlLensSearch* search) : previous_(currentSearch) { currentSearch = search; }
  ~CurrentSearch() { currentSearch = previous_; }
  CurrentSearch(const CurrentSearch&) = delete;
  CurrentSearch& operator=(const CurrentSearch&) = delete;

private:
  CqlLensSearch* previous_;
};

int SilentMonitor(int, int, const double*, const double*, const double*) { return 0; }

// Bounds of a plausible lens, in pixels of a shot of the working area (a larger shot's grow with its
// side: see focalScale_).
constexpr double kLongestFocal = 5800;
constexpr double kShortestMinimizedFocal = 10;  // for the minimiser's result
constexpr double kLowestDistortion = -1;
constexpr double kHighestDistortion = 5;
// The grid's best score before any trial.
constexpr double kNoScore = 1e9;
// The shortest lens accepted, as its 35 mm equivalent (millimetres on a 24 mm short side).
constexpr double kShortestLens35mm = 10;
// The principal point: residuals beyond the parameters needed before it is searched, how far from
// the image's middle it may lie (a fraction of the image's width or height), and what share of the
// fitted lens's residuals (the sum of their squares) may remain for it to be kept. Moving the point
// where the shots cannot tell it, or fitting their noise with it, lowers the residuals by a hair;
// a lens centre off the middle by a few pixels leaves a fraction of them.
constexpr int kSpareResidualsForCentre = 2;
constexpr double kFarthestCentre = 0.05;
constexpr double kLargestCentreScore = 0.5;

bool DistortionPlausible(double k) { return k > kLowestDistortion && k < kHighestDistortion; }

// Trial values of one parameter: from `first`, stepped by `next`, while below `end`; the single
// start value when the parameter is not searched.
template <class Next>
std::vector<double> TrialValues(bool searched, double start, double first, double end, Next next) {
  if (!searched) return {start};
  std::vector<double> values;
  for (double v = first; v < end; v = next(v)) values.push_back(v);
  return values;
}

LensSearchLens LensOf(const CtbCameraParameters& camera) {
  return {camera.principalX, camera.principalY, camera.focal, camera.focal * camera.aspect, camera.distortion};
}

// How the point s d of a pixel's ray plane moves with the pixel: (s I + 2 k d d^T) diag(1 / fx, 1 / fy),
// row major.
inline void PlaneJacobian(const LensSearchLens& lens, const CtbVect2<double>& pixel, double j[4]) {
  const double dx = (pixel.x - lens.cx) / lens.fx, dy = (pixel.y - lens.cy) / lens.fy;
  const double s = 1 + lens.k * (dx * dx + dy * dy);
  const double cross = 2 * lens.k * dx * dy;
  j[0] = (s + 2 * lens.k * dx * dx) / lens.fx;
  j[1] = cross / lens.fy;
  j[2] = cross / lens.fx;
  j[3] = (s + 2 * lens.k * dy * dy) / lens.fy;
}

inline double Dot(const CtbVect3<double>& a, const CtbVect3<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// m v, and m^T v.
inline CtbVect3<double> Turned(const CtbMatrix33& m, const CtbVect3<double>& v) {
  return CtbVect3<double>(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
                          m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}
inline CtbVect3<double> TurnedBack(const CtbMatrix33& m, const CtbVect3<double>& v) {
  return CtbVect3<double>(m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
                          m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z);
}

// The 2 x 2 matrix, row major, that carries a pixel's small move into the move of its unit ray `u`
// (camera axes, as the columns of PlaneJacobian `j` give it), seen along the unit vectors e1 and e2.
inline void RayMove(const CtbVect3<double>& u, const double j[4], const CtbVect3<double>& e1,
                    const CtbVect3<double>& e2, double b[4]) {
  // The ray along (q, 1) moves by u.z (dq - u (u . dq)) for a move dq of its plane point q.
  for (int column = 0; column < 2; ++column) {
    const CtbVect3<double> dq(j[column], j[2 + column], 0);
    const double along = Dot(u, dq);
    b[column] = u.z * (Dot(e1, dq) - Dot(e1, u) * along);
    b[2 + column] = u.z * (Dot(e2, dq) - Dot(e2, u) * along);
  }
}

// Rays this close to pointing opposite ways cannot be measured across their middle; no lens that
// explains the pictures leaves a correspondence so, and it scores this many pixels per unit of the
// gap between its rays.
constexpr double kOppositeRays = 1e-12;
constexpr double kUnexplainedPixels = 1e6;

// ReprojectionError from the rays and the PlaneJacobian of each pixel (`ju` of u's, `jv` of v's). It
// is what a user measures at a seam, and it favours no lens: a gap between rays, an angle, shrinks as
// the lens grows for the same error in pixels, and that gap times the trial's focal length shrinks as
// the lens shortens, since a pixel off the middle of the picture spans a smaller angle the wider the
// view. Either pulled the search away from the lens the matches tell, most where mismatched points
// weigh in.
double ErrorOfRays(const CtbVect3<double>& u, const double ju[4], const CtbVect3<double>& v, const double jv[4],
                   const CtbMatrix33& turn) {
  const CtbVect3<double> w = Turned(turn, v);
  const CtbVect3<double> middle = u + w;
  const CtbVect3<double> gap = u - w;
  const double unexplained = kUnexplainedPixels * std::sqrt(Dot(gap, gap));
  // The gap lies across the middle of the two unit rays: it is measured along two unit vectors across
  // that middle, one level (no y) and one upright.
  const double level = std::sqrt(middle.x * middle.x + middle.z * middle.z);
  const double length = std::sqrt(Dot(middle, middle));
  if (!(level > kOppositeRays && length > kOppositeRays)) return unexplained;
  const CtbVect3<double> e1(middle.z / level, 0, -middle.x / level);
  const CtbVect3<double> e2((middle.y * e1.z - middle.z * e1.y) / length, (middle.z * e1.x - middle.x * e1.z) / length,
                            (middle.x * e1.y - middle.y * e1.x) / length);
  double bu[4], bv[4];
  RayMove(u, ju, e1, e2, bu);
  // The second ray's move, taken in its own axes: the unit vectors turned back into them.
  RayMove(v, jv, TurnedBack(turn, e1), TurnedBack(turn, e2), bv);
  // How the gap spreads for independent errors of one pixel in each pixel's x and y, and the gap
  // weighed by the inverse of that spread: pixels.
  const double c00 = bu[0] * bu[0] + bu[1] * bu[1] + bv[0] * bv[0] + bv[1] * bv[1];
  const double c01 = bu[0] * bu[2] + bu[1] * bu[3] + bv[0] * bv[2] + bv[1] * bv[3];
  const double c11 = bu[2] * bu[2] + bu[3] * bu[3] + bv[2] * bv[2] + bv[3] * bv[3];
  const double det = c00 * c11 - c01 * c01;
  const double g1 = Dot(e1, gap), g2 = Dot(e2, gap);
  const double squared = (c11 * g1 * g1 - 2 * c01 * g1 * g2 + c00 * g2 * g2) / det;
  if (!(det > 0) || !(squared >= 0) || !std::isfinite(squared)) return unexplained;
  return std::sqrt(squared);
}

}  // namespace

double ReprojectionError(const LensSearchLens& lensA, const CtbVect2<double>& a, const CtbVect3<double>& u,
                         const LensSearchLens& lensB, const CtbVect2<double>& b, const CtbVect3<double>& v,
                         const CtbMatrix33& turn) {
  double ja[4], jb[4];
  PlaneJacobian(lensA, a, ja);
  PlaneJacobian(lensB, b, jb);
  return ErrorOfRays(u, ja, v, jb, turn);
}

#if defined(__SSE2__)
namespace {
struct SqrtOfPairs {
  LaneTypes<2>::V operator()(LaneTypes<2>::V v) const { return _mm_sqrt_pd(v); }
};
using PairLanes = LensLanes<2, SqrtOfPairs>;
}  // namespace
#endif

int LensSearchWidestLanes() {
  static const int widest = [] {
    if (LensLanesOfFourBuilt() && __builtin_cpu_supports("avx")) return 4;
#if defined(__SSE2__)
    return 2;
#else
    return 1;
#endif
  }();
  return widest;
}

void LensPointTermsInLanes(const LensSearchLens& lens, const CtbVect2<double>* pixels, const CtbVect3<double>* rays,
                           size_t count, LensPointTerms* terms, int lanes) {
  static_assert(sizeof(LensPointTerms) == kTermDoubles * sizeof(double) &&
                    sizeof(CtbVect3<double>) == kRayDoubles * sizeof(double) &&
                    sizeof(CtbVect2<double>) == 2 * sizeof(double),
                "points, rays and terms are packed doubles");
  if (count == 0) return;
  if (lanes >= 4 && LensPointTermsInFours(lens.cx, lens.cy, lens.fx, lens.fy, lens.k, &pixels[0].x, &rays[0].x,
                                          count, &terms[0].plane[0]))
    return;
#if defined(__SSE2__)
  if (lanes >= 2) {
    PairLanes::Terms(lens.cx, lens.cy, lens.fx, lens.fy, lens.k, &pixels[0].x, &rays[0].x, count, &terms[0].plane[0]);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    LensPointTerms& t = terms[i];
    PlaneJacobian(lens, pixels[i], t.plane);
    for (int column = 0; column < 2; ++column)
      t.along[column] = Dot(rays[i], CtbVect3<double>(t.plane[column], t.plane[2 + column], 0));
  }
}

void ReprojectionErrorsInLanes(const CtbVect3<double>* raysA, const LensPointTerms* termsA, const uint32_t* firstPoints,
                               const CtbVect3<double>* raysB, const LensPointTerms* termsB,
                               const uint32_t* secondPoints, size_t count, const CtbMatrix33& turn, double* errors,
                               int lanes) {
  if (count == 0) return;
  if (lanes >= 4 && ReprojectionErrorsInFours(&raysA[0].x, &termsA[0].plane[0], firstPoints, &raysB[0].x,
                                              &termsB[0].plane[0], secondPoints, count, turn.m, kOppositeRays,
                                              kUnexplainedPixels, errors))
    return;
#if defined(__SSE2__)
  if (lanes >= 2) {
    PairLanes::Errors(&raysA[0].x, &termsA[0].plane[0], firstPoints, &raysB[0].x, &termsB[0].plane[0], secondPoints,
                      count, turn.m, kOppositeRays, kUnexplainedPixels, errors);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) {
    const LensPointTerms& a = termsA[firstPoints[i]];
    const LensPointTerms& b = termsB[secondPoints[i]];
    errors[i] = ErrorOfRays(raysA[firstPoints[i]], a.plane, raysB[secondPoints[i]], b.plane, turn);
  }
}

namespace {

// Work below this many correspondences stays on the calling thread (as the alignment residuals').
constexpr double kSerialCorrespondences = 20000;

}  // namespace

void CqlLensSearch::Init(CqlStitchingComputationBasic* computation, CtbMosaic* mosaic, const MatchMap* matches,
                         const PointIdSet* heldOnly) {
  computation_ = computation;
  mosaic_ = mosaic;
  matches_ = matches;
  heldOnly_ = heldOnly;
  correspondences_.reset();
  trialCorrespondences_.clear();
  tolerance = -1.0;
  evaluationLimit = -1;
  searchFocal = false;
  searchDistortion = false;
  columnsAtOnce = true;
  stepsWithColumnsUpTo = CtbThreadPool::Instance().GetThreadCount() - 1;
}

void CqlLensSearch::Unpack(const double* parameters, double& focal, double& distortion) const {
  int i = 0;
  focal = searchFocal ? parameters[i++] : startFocal_;
  distortion = searchDistortion ? parameters[i] : startDistortion_;
}

CqlShotCorrespondences& CqlLensSearch::Correspondences() {
  if (!correspondences_) {
    static const MatchMap kNoMatches;
    correspondences_ =
        std::make_unique<CqlShotCorrespondences>(*mosaic_, matches_ != nullptr ? *matches_ : kNoMatches, heldOnly_);
  }
  return *correspondences_;
}

bool CqlLensSearch::ApplyTrial(double focal, double distortion,
                               const CqlStitchingComputationBasic::LensTurns* presolved) {
  CqlStitchingComputationBasic::FocalMap focals;
  CqlStitchingComputationBasic::DistortionMap distortions;
  for (const auto& [id, shot] : *mosaic_) {
    if (searchFocal) focals[id] = focal;
    if (searchDistortion) distortions[id] = distortion;
  }
  return computation_->ApplyFocalDistortion(*mosaic_, focals, distortions, Correspondences(), presolved);
}

bool CqlLensSearch::ApplyLens(double focal, double distortion) {
  const bool focalSearched = searchFocal, distortionSearched = searchDistortion;
  searchFocal = searchDistortion = true;
  const bool solved = ApplyTrial(focal, distortion, nullptr);
  searchFocal = focalSearched;
  searchDistortion = distortionSearched;
  return solved;
}

bool CqlLensSearch::Trial(double focal, double distortion, std::vector<double>& residuals) {
  if (ApplyTrial(focal, distortion, nullptr)) {
    CqlShotCorrespondences& correspondences = Correspondences();
    std::vector<CtbCameraParameters> cameras;
    cameras.reserve(correspondences.Shots().size());
    for (int32_t id : correspondences.Shots()) cameras.push_back(mosaic_->GetCamera(id));
    Residuals(cameras, correspondences, residuals);
    return true;
  }
  residuals.assign(size_t(mosaic_->GetShotCount()), kFailedSolveResidual);
  return false;
}

namespace {

// The m residuals the minimiser takes from one per shot: 0 for any beyond the shots.
void CopyResiduals(const std::vector<double>& perShot, int m, double* residuals) {
  for (int i = 0; i < m; ++i) residuals[i] = i < int(perShot.size()) ? perShot[size_t(i)] : 0.0;
}

}  // namespace

int CqlLensSearch::Evaluate(int m, int n, const double* parameters, double* residuals) {
  CqlLensSearch* search = currentSearch;
  if (search == nullptr || n != search->ParameterCount()) {
    std::fill(residuals, residuals + m, kFailedSolveResidual);
    return 0;
  }
  double focal = 0, distortion = 0;
  search->Unpack(parameters, focal, distortion);
  if (search->centreSearched_) search->SetPrincipalPoint(parameters[n - 2], parameters[n - 1]);
  std::vector<double> perShot;
  search->Trial(focal, distortion, perShot);
  CopyResiduals(perShot, m, residuals);
  return 0;
}

int CqlLensSearch::EvaluateMany(int m, int n, int count, const double* const* parameters, double* const* residuals) {
  CqlLensSearch* search = currentSearch;
  if (search == nullptr || n != search->ParameterCount()) {
    for (int k = 0; k < count; ++k) std::fill(residuals[k], residuals[k] + m, kFailedSolveResidual);
    // Nothing was evaluated, so there is nothing to rewind.
    if (search != nullptr) search->camerasAfterTrial_.clear();
    return 0;
  }
  search->EvaluatePoints(m, n, count, parameters, residuals);
  return 0;
}

int CqlLensSearch::RewindMany(int kept) {
  CqlLensSearch* search = currentSearch;
  if (search == nullptr || kept < 0 || size_t(kept) >= search->camerasAfterTrial_.size()) return 0;
  const std::vector<CtbCameraParameters>& cameras = search->camerasAfterTrial_[size_t(kept)];
  if (cameras.size() != size_t(search->mosaic_->GetShotCount())) return 0;
  size_t k = 0;
  for (auto [id, shot] : *search->mosaic_) shot.camera = cameras[k++];
  return 0;
}

void CqlLensSearch::NoteCameras(size_t index) {
  if (camerasAfterTrial_.size() <= index) camerasAfterTrial_.resize(index + 1);
  std::vector<CtbCameraParameters>& cameras = camerasAfterTrial_[index];
  cameras.clear();
  for (const auto& [id, shot] : *mosaic_) cameras.push_back(shot.camera);
}

bool CqlLensSearch::Solve(int m, int n, double* x, double* residuals) {
  if (!columnsAtOnce)
    return miniMinpackSolveBatched(m, n, x, nullptr, residuals, nullptr, &CqlLensSearch::Evaluate, nullptr,
                                   &SilentMonitor, tolerance, 0) != 0;
  if (n > stepsWithColumnsUpTo)
    return miniMinpackSolveBatched(m, n, x, nullptr, residuals, nullptr, &CqlLensSearch::Evaluate,
                                   &CqlLensSearch::EvaluateMany, &SilentMonitor, tolerance, 0) != 0;
  const bool solved = miniMinpackSolveAhead(m, n, x, nullptr, residuals, nullptr, &CqlLensSearch::Evaluate,
                                            &CqlLensSearch::EvaluateMany, &CqlLensSearch::RewindMany,
                                            &SilentMonitor, tolerance, 0) != 0;
  camerasAfterTrial_.clear();
  return solved;
}

void CqlLensSearch::EvaluatePoints(int m, int n, int count, const double* const* parameters,
                                   double* const* residuals) {
  using Basic = CqlStitchingComputationBasic;
  CqlShotCorrespondences& shared = Correspondences();
  const std::vector<int32_t>& ids = shared.Shots();
  const size_t trials = size_t(count);
  // Every shot's camera with each trial's lens, as Evaluate and Trial set it (only the lens counts).
  std::vector<std::vector<CtbCameraParameters>> lenses(trials);
  for (size_t k = 0; k < trials; ++k) {
    double focal = 0, distortion = 0;
    Unpack(parameters[k], focal, distortion);
    std::vector<CtbCameraParameters>& cameras = lenses[k];
    cameras.reserve(ids.size());
    for (int32_t id : ids) {
      CtbCameraParameters& camera = cameras.emplace_back(mosaic_->GetCamera(id));
      if (centreSearched_) PutPrincipalPoint(id, camera, parameters[k][n - 2], parameters[k][n - 1]);
      if (searchFocal) camera.focal = focal;
      if (searchDistortion) camera.distortion = distortion;
    }
  }
  while (trialCorrespondences_.size() < trials)
    trialCorrespondences_.push_back(std::make_unique<CqlShotCorrespondences>(shared));
  CtbThreadPool& pool = CtbThreadPool::Instance();
  std::vector<Basic::LensTurns> turns(trials);
  try {
    pool.Run(count, [&](int k) {
      Basic::SolveLensTurns(*mosaic_, lenses[size_t(k)], *trialCorrespondences_[size_t(k)], turns[size_t(k)]);
    });
  } catch (const std::bad_alloc&) {
    // Short of memory: one trial after another, as Evaluate runs them.
    if (n <= stepsWithColumnsUpTo) NoteCameras(0);
    for (int k = 0; k < count; ++k) {
      Evaluate(m, n, parameters[k], residuals[k]);
      if (n <= stepsWithColumnsUpTo) NoteCameras(size_t(k) + 1);
    }
    return;
  }
  // The rotations, one trial after another: each puts its turns after the rotations the one before
  // left. The cameras each leaves are kept for its residuals.
  std::vector<std::vector<CtbCameraParameters>> solved(trials);
  if (n <= stepsWithColumnsUpTo) NoteCameras(0);
  for (size_t k = 0; k < trials; ++k) {
    double focal = 0, distortion = 0;
    Unpack(parameters[k], focal, distortion);
    if (centreSearched_) SetPrincipalPoint(parameters[k][n - 2], parameters[k][n - 1]);
    const bool applied = ApplyTrial(focal, distortion, &turns[k]);
    if (n <= stepsWithColumnsUpTo) NoteCameras(k + 1);
    if (!applied) continue;
    solved[k].reserve(ids.size());
    for (int32_t id : ids) solved[k].push_back(mosaic_->GetCamera(id));
  }
  std::vector<std::vector<double>> perShot(trials);
  pool.Run(count, [&](int k) {
    const size_t t = size_t(k);
    if (solved[t].empty()) {
      perShot[t].assign(size_t(mosaic_->GetShotCount()), kFailedSolveResidual);
    } else {
      Residuals(solved[t], *trialCorrespondences_[t], perShot[t]);
    }
  });
  for (size_t k = 0; k < trials; ++k) CopyResiduals(perShot[k], m, residuals[k]);
}

bool CqlLensSearch::Minimize(double focal, double distortion) {
  const int n = ParameterCount();
  const int m = mosaic_->GetShotCount();
  if (n == 0 || m == 0) return false;
  double x[2];
  int i = 0;
  if (searchFocal) x[i++] = focal;
  if (searchDistortion) x[i] = distortion;
  std::vector<double> residuals(static_cast<size_t>(m));
  // Fewer residuals than parameters is refused by the driver: the grid search takes over.
  if (!Solve(m, n, x, residuals.data())) return false;

  if (searchFocal && x[0] < 0) x[0] = -x[0];
  double fittedFocal = 0, fittedDistortion = 0;
  Unpack(x, fittedFocal, fittedDistortion);
  std::vector<double> perShot;
  // Leaves the cameras solved with the result.
  const bool solved = Trial(fittedFocal, fittedDistortion, perShot);
  if (!solved) return false;
  if (searchFocal) {
    if (!std::isfinite(fittedFocal)) return false;
    if (!FocalWithinBounds(fittedFocal)) return false;
  }
  return !searchDistortion || DistortionPlausible(fittedDistortion);
}

void CqlLensSearch::PutPrincipalPoint(int32_t id, CtbCameraParameters& camera, double x, double y) const {
  if (mosaic_->GetImageWidth(id) != centreWidth_ || mosaic_->GetImageHeight(id) != centreHeight_) return;
  camera.principalX = x * 0.5 * centreWidth_;
  camera.principalY = y * 0.5 * centreHeight_;
}

void CqlLensSearch::SetPrincipalPoint(double x, double y) {
  for (auto [id, shot] : *mosaic_) PutPrincipalPoint(id, shot.camera, x, y);
}

bool CqlLensSearch::RefinePrincipalPoint() {
  const auto [firstId, first] = *mosaic_->begin();
  const int width = mosaic_->GetImageWidth(firstId), height = mosaic_->GetImageHeight(firstId);
  if (width <= 0 || height <= 0) return false;
  const double fittedFocal = first.camera.focal, fittedDistortion = first.camera.distortion;
  std::vector<std::pair<double, double>> before;
  // Shots of the first one's size with principal points of their own (a shot placed since the last
  // adjustment starts with it in the middle): they are given one point, the one that fits best.
  bool mixed = false;
  for (const auto& [id, shot] : *mosaic_) {
    before.emplace_back(shot.camera.principalX, shot.camera.principalY);
    if (mosaic_->GetImageWidth(id) == width && mosaic_->GetImageHeight(id) == height &&
        (shot.camera.principalX != first.camera.principalX || shot.camera.principalY != first.camera.principalY))
      mixed = true;
  }

  centreSearched_ = true;
  centreWidth_ = width;
  centreHeight_ = height;
  const int n = ParameterCount();
  const int m = mosaic_->GetShotCount();
  std::vector<double> residuals;
  bool kept = false;
  // Too few shots leave the principal point where it is: nothing could tell it.
  if (mosaic_->CountStitched() >= n + kSpareResidualsForCentre && Trial(fittedFocal, fittedDistortion, residuals)) {
    double fittedScore = 0;
    for (double r : residuals) fittedScore += r * r;
    // Half widths and heights, so that every parameter's differences are steps of its own size.
    double x[4];
    int i = 0;
    if (searchFocal) x[i++] = fittedFocal;
    if (searchDistortion) x[i++] = fittedDistortion;
    x[i++] = first.camera.principalX / (0.5 * width);
    x[i] = first.camera.principalY / (0.5 * height);
    std::vector<double> fvec(static_cast<size_t>(m));
    if (Solve(m, n, x, fvec.data())) {
      double focal = 0, distortion = 0;
      Unpack(x, focal, distortion);
      SetPrincipalPoint(x[n - 2], x[n - 1]);
      if (Trial(focal, distortion, residuals)) {
        double score = 0;
        for (double r : residuals) score += r * r;
        const double offsetX = (x[n - 2] - 1) * 0.5 * width, offsetY = (x[n - 1] - 1) * 0.5 * height;
        kept = (mixed || score <= kLargestCentreScore * fittedScore) && std::fabs(offsetX) <= kFarthestCentre * width &&
               std::fabs(offsetY) <= kFarthestCentre * height && (!searchFocal || FocalWithinBounds(focal)) &&
               (!searchDistortion || DistortionPlausible(distortion));
      }
    }
  }
  centreSearched_ = false;
  if (!kept) {
    size_t k = 0;
    for (auto [id, shot] : *mosaic_) {
      shot.camera.principalX = before[k].first;
      shot.camera.principalY = before[k++].second;
    }
    Trial(fittedFocal, fittedDistortion, residuals);
  }
  return kept;
}

void CqlLensSearch::Residuals(const std::vector<CtbCameraParameters>& cameras,
                              CqlShotCorrespondences& correspondences, std::vector<double>& residuals) const {
  correspondences.UpdateRays(cameras);
  const size_t n = correspondences.Shots().size();
  // Every point's terms, shot by shot: a point meets several pairs of its shot.
  std::vector<size_t> starts(n + 1, 0);
  for (size_t i = 0; i < n; ++i) starts[i + 1] = starts[i] + correspondences.Pixels(int(i)).size();
  // Kept between calls (the calling thread's own), as the errors below.
  thread_local std::vector<LensPointTerms> termStore;
  termStore.resize(starts.back());
  LensPointTerms* const terms = termStore.data();
  RunInBalancedChunks(int(n), [&](int i) { return double(starts[size_t(i) + 1] - starts[size_t(i)]); },
                      kSerialCorrespondences, [&](int i) {
                        const std::vector<CtbVect2<double>>& pixels = correspondences.Pixels(i);
                        LensPointTermsInLanes(LensOf(cameras[size_t(i)]), pixels.data(), correspondences.Rays(i).data(),
                                              pixels.size(), terms + starts[size_t(i)]);
                      });
  const std::vector<CqlShotCorrespondences::Pair>& pairs = correspondences.Pairs();
  std::vector<size_t> offsets(pairs.size() + 1, 0);
  for (size_t p = 0; p < pairs.size(); ++p) offsets[p + 1] = offsets[p] + pairs[p].Size();
  // Kept between calls (the calling thread's own), so that each trial does not allocate it again.
  thread_local std::vector<double> errorStore;
  errorStore.resize(offsets.back());
  double* const errors = errorStore.data();
  RunInBalancedChunks(int(pairs.size()), [&](int p) { return double(pairs[size_t(p)].Size()); },
                      kSerialCorrespondences, [&](int p) {
                        const CqlShotCorrespondences::Pair& pair = pairs[size_t(p)];
                        const size_t a = size_t(pair.first), b = size_t(pair.second);
                        // The second shot's axes into the first's.
                        const CtbMatrix33 turn = cameras[a].rotation * cameras[b].rotation.Transpose();
                        double* const out = errors + offsets[size_t(p)];
                        ReprojectionErrorsInLanes(correspondences.Rays(int(a)).data(), terms + starts[a],
                                                  pair.firstPoints.data(), correspondences.Rays(int(b)).data(),
                                                  terms + starts[b], pair.secondPoints.data(), pair.Size(), turn,
                                                  out);
                        // Points that only hold shots together tell nothing of the lens.
                        if (!pair.scored.empty())
                          for (size_t k = 0; k < pair.Size(); ++k)
                            if (!pair.Scored(k)) out[k] = 0;
                      });
  // Summed per shot in one order whatever the threads: pairs in ascending positions, their points in
  // ascending id (a pair's two sums held apart from memory while its errors go in).
  residuals.assign(n, 0.0);
  for (size_t p = 0; p < pairs.size(); ++p) {
    const size_t a = size_t(pairs[p].first), b = size_t(pairs[p].second);
    double sumA = residuals[a], sumB = residuals[b];
    for (size_t k = offsets[p]; k < offsets[p + 1]; ++k) {
      sumA += errors[k];
      sumB += errors[k];
    }
    residuals[a] = sumA;
    residuals[b] = sumB;
  }
  for (size_t i = 0; i < n; ++i) {
    residuals[i] /= focalScale_;
    const auto [width, height] = correspondences.ImageSize(int(i));
    residuals[i] += computation_->FocalPenalty(cameras[i].focal, width, height);
  }
}

bool CqlLensSearch::FocalWithinBounds(double focal) const {
  const double whole = std::trunc(std::fabs(focal / focalScale_));
  return whole > kShortestMinimizedFocal && whole < kLongestFocal;
}

bool CqlLensSearch::Plausible(double focal, double distortion, double startFocal) const {
  if (searchFocal && !(focal < 2 * startFocal && focal < kLongestFocal * focalScale_)) return false;
  return !searchDistortion || DistortionPlausible(distortion);
}

bool CqlLensSearch::GridSearch(double focal, double distortion, bool fineOnly) {
  double bestFocal = focal, bestDistortion = distortion;
  std::vector<double> residuals;

  // One phase over the grid of focal and distortion values; false when no trial solved.
  const auto scan = [&](const std::vector<double>& focals, const std::vector<double>& distortions) {
    double bestScore = kNoScore;
    bool found = false;
    for (double f : focals)
      for (double k : distortions) {
        if (!Trial(f, k, residuals)) continue;
        double score = 0;
        for (double r : residuals) score += r;
        if (score < bestScore) {
          bestScore = score;
          bestFocal = f;
          bestDistortion = k;
          found = true;
        }
      }
    return found;
  };

  if (!fineOnly) {
    const std::vector<double> focals =
        TrialValues(searchFocal, focal, 0.5 * focal, std::min(1.5 * focal, kLongestFocal * focalScale_),
                    [](double f) { return f * 1.1; });
    const std::vector<double> distortions =
        TrialValues(searchDistortion, distortion, -1.0, 1.0, [](double k) { return k + 0.1; });
    scan(focals, distortions);
    // An implausible coarse result is no fit: the search fails on its starting values.
    if (!Plausible(bestFocal, bestDistortion, focal)) return false;
  }

  const double centreFocal = bestFocal, centreDistortion = bestDistortion;
  const std::vector<double> focals = TrialValues(searchFocal, focal, 0.9 * centreFocal, 1.1 * centreFocal,
                                                 [](double f) { return f * 1.02; });
  const std::vector<double> distortions =
      TrialValues(searchDistortion, distortion, centreDistortion - 0.1, centreDistortion + 0.1,
                  [](double k) { return k + 0.02; });
  scan(focals, distortions);
  if (!Plausible(bestFocal, bestDistortion, focal)) return false;
  // Leaves the cameras solved with the best values.
  return Trial(bestFocal, bestDistortion, residuals);
}

StitchStatus CqlLensSearch::Run(bool fineOnly) {
  CurrentSearch current(this);
  if (mosaic_ == nullptr || computation_ == nullptr || mosaic_->GetShotCount() == 0)
    return kStitchUnspecifiedFailure;
  // Gathered again: the links may have changed since an earlier run (the trials' copies with them).
  correspondences_.reset();
  trialCorrespondences_.clear();
  const auto [firstId, first] = *mosaic_->begin();
  startFocal_ = first.camera.focal;
  startDistortion_ = first.camera.distortion;
  focalScale_ = CqlStitchingComputationBasic::WorkingSizeScale(mosaic_->GetImageWidth(firstId),
                                                               mosaic_->GetImageHeight(firstId));

  std::vector<double> residuals;
  const bool fitted = Minimize(startFocal_, startDistortion_) || GridSearch(startFocal_, startDistortion_, fineOnly);
  if (!fitted) {
    Trial(startFocal_, startDistortion_, residuals);
    return kStitchUnspecifiedFailure;
  }
  if (searchPrincipalPoint) RefinePrincipalPoint();

  const int shortSide = std::min(mosaic_->GetImageWidth(firstId), mosaic_->GetImageHeight(firstId));
  if (first.camera.focal * 24 / shortSide >= kShortestLens35mm) return kStitchSuccess;

  // Too short a lens: the focal length is raised to the shortest accepted and the fitted distortion
  // kept.
  const bool searchedFocal = searchFocal, searchedDistortion = searchDistortion;
  searchFocal = true;
  searchDistortion = false;
  const bool raised = Trial(shortSide * kShortestLens35mm / 24, startDistortion_, residuals);
  if (!raised) {
    searchFocal = searchedFocal;
    searchDistortion = searchedDistortion;
    Trial(startFocal_, startDistortion_, residuals);
    return kStitchUnspecifiedFailure;
  }
  return kStitchFocalTooSmall;
}
