// Camera solving: rotations from matched rays, the rotation of a newly stitched shot, the re-solve of
// every group after the lens changed, the focal check and the alignment residuals.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "geometry/HarrisCorners.h"
#include "geometry/CtbQuaternion.h"
#include "geometry/SmallMatrices.h"
#include "core/CtbThreadPool.h"
#include "mth/KthSmallest.h"
#include "mth/mth.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CqlLensSearch.h"
#include "stitch/CqlShotCorrespondences.h"
#include "stitch/CtbArray.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using RayList = CqlStitchingComputationBasic::RayList;

// Two rays count as parallel when the squared length of their cross product is at most this.
constexpr double kParallelRays = 1e-20;

// A quaternion as a four-vector: the averaging below sums, scales and normalises them.
CtbQuaternion Add(const CtbQuaternion& a, const CtbQuaternion& b, double weight) {
  return CtbQuaternion(a.x + weight * b.x, a.y + weight * b.y, a.z + weight * b.z, a.w + weight * b.w);
}
CtbQuaternion Negated(const CtbQuaternion& q) { return CtbQuaternion(-q.x, -q.y, -q.z, -q.w); }
double Length(const CtbQuaternion& q) { return std::sqrt(QuaternionDot(q, q)); }
CtbQuaternion Scaled(const CtbQuaternion& q, double s) { return CtbQuaternion(q.x * s, q.y * s, q.z * s, q.w * s); }

// A running weighted mean of rotations. q and -q are one rotation, so each candidate is turned to the
// side of the sum so far before it is added; otherwise opposite signs would cancel.
class QuaternionMean {
public:
  void Add(const CtbMatrix33& rotation, double weight) {
    CtbQuaternion q = QuaternionFromMatrix(rotation);
    if (QuaternionDot(q, sum_) < 0) q = Negated(q);
    sum_ = ::Add(sum_, q, weight);
    weight_ += weight;
  }
  double Weight() const { return weight_; }
  // The mean as a unit quaternion; false when nothing (or nothing usable) was added.
  bool Get(CtbQuaternion& mean) const {
    if (!(weight_ > 0)) return false;
    const CtbQuaternion divided = Scaled(sum_, 1 / weight_);
    const double length = Length(divided);
    if (!(length > 0) || !std::isfinite(length)) return false;
    mean = Scaled(divided, 1 / length);
    return true;
  }

private:
  CtbQuaternion sum_{0, 0, 0, 0};
  double weight_ = 0;
};

// True when every ray is parallel to the first one: no rotation about that direction can be told.
bool AllParallel(const RayList& rays) {
  for (const CtbVect3<double>& ray : rays) {
    const CtbVect3<double> c = rays[0].Cross(ray);
    if (c.Dot(c) > kParallelRays) return false;
  }
  return true;
}

// The symmetric 4x4 matrix (order w, x, y, z) of the system A q = 0 whose unit null vector is the
// quaternion turning each first ray onto its second ray: per pair A = [[0, -d^T], [d, [s]x]] with
// d = second - first, s = second + first, summed as A^T A.
void AccumulateRayPairSystem(const RayList& first, const RayList& second, double m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = 0;
  size_t k = 0;
#if defined(__SSE2__)
  // Two sums a lane, each lane doing what its sum's line below does: (m00, m11) and (m22, m33) of
  // three squares, (m01, m02), (m03, m12) and (m13, m23) of two products' difference.
  static_assert(sizeof(CtbVect3<double>) == 3 * sizeof(double), "rays are packed doubles");
  __m128d squares0 = _mm_setzero_pd(), squares1 = _mm_setzero_pd();
  __m128d crosses0 = _mm_setzero_pd(), crosses1 = _mm_setzero_pd(), crosses2 = _mm_setzero_pd();
  for (; k < first.size(); ++k) {
    const __m128d a = _mm_loadu_pd(&first[k].x), b = _mm_loadu_pd(&second[k].x);
    const __m128d az = _mm_load_sd(&first[k].z), bz = _mm_load_sd(&second[k].z);
    const __m128d dxy = _mm_sub_pd(b, a), sxy = _mm_add_pd(b, a);
    const __m128d dz = _mm_sub_sd(bz, az), sz = _mm_add_sd(bz, az);
    const __m128d dxdx = _mm_unpacklo_pd(dxy, dxy), dzdz = _mm_unpacklo_pd(dz, dz);
    const __m128d sxsx = _mm_unpacklo_pd(sxy, sxy), szsz = _mm_unpacklo_pd(sz, sz);
    const __m128d dydz = _mm_shuffle_pd(dxy, dz, 1);
    const auto squares = [](__m128d p, __m128d q, __m128d r) {
      return _mm_add_pd(_mm_add_pd(_mm_mul_pd(p, p), _mm_mul_pd(q, q)), _mm_mul_pd(r, r));
    };
    const auto cross = [](__m128d p, __m128d q, __m128d r, __m128d t) {
      return _mm_sub_pd(_mm_mul_pd(p, q), _mm_mul_pd(r, t));
    };
    squares0 = _mm_add_pd(squares0, squares(dxdx, _mm_unpackhi_pd(dxy, sxy), _mm_unpacklo_pd(dz, sz)));
    squares1 = _mm_add_pd(squares1, squares(dydz, sxsx, _mm_shuffle_pd(sz, sxy, 2)));
    crosses0 = _mm_add_pd(crosses0, cross(dydz, _mm_unpacklo_pd(sz, sxy), _mm_unpacklo_pd(dz, dxy),
                                          _mm_shuffle_pd(sxy, sz, 1)));
    crosses1 = _mm_add_pd(crosses1, cross(dxdx, _mm_unpackhi_pd(sxy, dxy), _mm_shuffle_pd(dxy, sxy, 1), sxy));
    crosses2 = _mm_add_pd(crosses2, cross(dxy, dzdz, sxy, szsz));
  }
  double lanes[10];
  _mm_storeu_pd(lanes, squares0);
  _mm_storeu_pd(lanes + 2, squares1);
  _mm_storeu_pd(lanes + 4, crosses0);
  _mm_storeu_pd(lanes + 6, crosses1);
  _mm_storeu_pd(lanes + 8, crosses2);
  m[0][0] = lanes[0];
  m[1][1] = lanes[1];
  m[2][2] = lanes[2];
  m[3][3] = lanes[3];
  m[0][1] = lanes[4];
  m[0][2] = lanes[5];
  m[0][3] = lanes[6];
  m[1][2] = lanes[7];
  m[1][3] = lanes[8];
  m[2][3] = lanes[9];
#endif
  for (; k < first.size(); ++k) {
    const CtbVect3<double> d = second[k] - first[k];
    const CtbVect3<double> s = second[k] + first[k];
    m[0][0] += d.x * d.x + d.y * d.y + d.z * d.z;
    m[0][1] += d.y * s.z - d.z * s.y;
    m[0][2] += d.z * s.x - d.x * s.z;
    m[0][3] += d.x * s.y - d.y * s.x;
    m[1][1] += d.x * d.x + s.y * s.y + s.z * s.z;
    m[1][2] += d.x * d.y - s.x * s.y;
    m[1][3] += d.x * d.z - s.x * s.z;
    m[2][2] += d.y * d.y + s.x * s.x + s.z * s.z;
    m[2][3] += d.y * d.z - s.y * s.z;
    m[3][3] += d.z * d.z + s.x * s.x + s.y * s.y;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) m[i][j] = m[j][i];
}

// The cameras of every shot of the mosaic, by id.
std::map<int32_t, CtbDisto1Camera> CamerasOf(const CtbMosaic& mosaic) {
  std::map<int32_t, CtbDisto1Camera> cameras;
  for (const auto& [id, shot] : mosaic) cameras.emplace(id, shot.camera.GetCamera());
  return cameras;
}

// The camera rays of the points two shots share (ids merged in ascending order): `first` through
// the first camera, `second` through the second.
void CommonRays(const CtbDisto1Camera& firstCamera, const ShotPointMap& firstPoints,
                const CtbDisto1Camera& secondCamera, const ShotPointMap& secondPoints, RayList& first,
                RayList& second) {
  first.clear();
  second.clear();
  auto p = firstPoints.begin();
  auto q = secondPoints.begin();
  while (p != firstPoints.end() && q != secondPoints.end()) {
    if (p->first < q->first) {
      ++p;
    } else if (q->first < p->first) {
      ++q;
    } else {
      first.push_back(CtbDisto1Camera::PixelToCameraRay(firstCamera, p->second));
      second.push_back(CtbDisto1Camera::PixelToCameraRay(secondCamera, q->second));
      ++p;
      ++q;
    }
  }
}

}  // namespace

bool CqlStitchingComputationBasic::SolveRotationFromRays(const RayList& first, const RayList& second,
                                                         CtbMatrix33& rotation) {
  if (first.size() != second.size() || first.size() < 2 || AllParallel(first)) return false;
  double m[4][4];
  AccumulateRayPairSystem(first, second, m);
  mthMat a = mthMatWrapCArray(&m[0][0], 4, 4);
  double e[4] = {0, 0, 0, 0};
  mthVect solution = mthVectWrapArray(e, 4);
  if (mthSolveAxEqualsZero(a, &solution, 1) < 0) return false;
  const CtbQuaternion q(e[1], e[2], e[3], e[0]);
  const double length = Length(q);
  if (!std::isfinite(length) || !(length > 0)) return false;
  rotation = QuaternionToMatrix(Scaled(q, 1 / length));
  return true;
}

bool CqlStitchingComputationBasic::SolveCameraFromMatches(CtbMosaic& mosaic, int32_t shot, const ShotPointMap& points,
                                                          const MatchMap& matches) {
  if (!mosaic.HasShot(shot)) return false;
  const std::map<int32_t, CtbDisto1Camera> cameras = CamerasOf(mosaic);
  const CtbDisto1Camera& camera = cameras.at(shot);

  QuaternionMean mean;
  RayList neighbourRays, shotRays;
  for (const auto& [id, neighbour] : mosaic) {
    if (id == shot || !mosaic.IsLinked(id, shot)) continue;
    const auto found = matches.find(id);
    if (found == matches.end()) continue;
    CommonRays(cameras.at(id), found->second, camera, points, neighbourRays, shotRays);
    if (neighbourRays.size() <= 3) continue;
    // A degenerate or failed solve keeps the identity, but the neighbour keeps its say.
    CtbMatrix33 relative;
    SolveRotationFromRays(neighbourRays, shotRays, relative);
    mean.Add(relative * neighbour.camera.rotation, double(neighbourRays.size()));
  }

  CtbQuaternion q;
  if (!mean.Get(q)) return false;
  mosaic.GetCamera(shot).rotation = QuaternionToMatrix(q);
  return true;
}

namespace {

// The rotations of one group while it is solved: per pair of shots (by index in the group) the
// relative rotation and the number of points they share.
struct GroupPairs {
  explicit GroupPairs(size_t n) : n(n), relative(n * n), common(n * n, 0) {}
  CtbMatrix33& Relative(size_t i, size_t j) { return relative[i * n + j]; }
  const CtbMatrix33& Relative(size_t i, size_t j) const { return relative[i * n + j]; }
  int& Common(size_t i, size_t j) { return common[i * n + j]; }
  int Common(size_t i, size_t j) const { return common[i * n + j]; }

  size_t n;
  std::vector<CtbMatrix33> relative;  // rays of j ~ relative(i, j) * rays of i
  std::vector<int> common;
};

// Two adjacent shots whose rotations are this close (as quaternions) count as collapsed onto one.
constexpr double kCollapsedDot = 0.985;

// Hop counts between the shots of a group over pairs sharing 4 or more points; n means unreachable.
std::vector<int> HopDistances(const GroupPairs& pairs) {
  const size_t n = pairs.n;
  std::vector<int> d(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) d[i * n + j] = i == j ? 0 : (pairs.Common(i, j) > 3 ? 1 : int(n));
  for (size_t k = 0; k < n; ++k)
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) d[i * n + j] = std::min(d[i * n + j], d[i * n + k] + d[k * n + j]);
  return d;
}

// How the view from every root grows over a group: the order in which it places the shots (nearest
// by hops first, the lower index among equals) and, for each placed shot, the partners already placed
// that it takes its rotation from. It depends only on which pairs share any points and which share 4
// or more, which every trial of a lens search leaves as it is, so each thread keeps the last few.
struct RootWalks {
  // Per pair of shots (i * n + j): 0 no shared point, 1 fewer than 4, 2 four or more.
  static std::vector<char> Links(const GroupPairs& pairs) {
    std::vector<char> links(pairs.n * pairs.n);
    for (size_t i = 0; i < pairs.n; ++i)
      for (size_t j = 0; j < pairs.n; ++j) {
        const int common = pairs.Common(i, j);
        links[i * pairs.n + j] = common > 3 ? 2 : common > 0 ? 1 : 0;
      }
    return links;
  }

  RootWalks(const GroupPairs& pairs, std::vector<char> links)
      : n(pairs.n), links(std::move(links)), order(n * n), placed(n, 0), rank(n * n, n), partnerBegin(n + 1, 0) {
    const std::vector<int> distances = HopDistances(pairs);
    for (size_t root = 0; root < n; ++root) {
      size_t* ranks = &rank[root * n];
      ranks[root] = 0;
      for (size_t step = 1; step < n; ++step) {
        size_t next = n;
        for (size_t k = 0; k < n; ++k)
          if (ranks[k] == n && distances[root * n + k] < int(n) &&
              (next == n || distances[root * n + k] < distances[root * n + next]))
            next = k;
        // Nothing more is reached from this root.
        if (next == n) break;
        ranks[next] = step;
        order[root * n + placed[root]++] = next;
      }
    }
    for (size_t i = 0; i < n; ++i) {
      for (size_t l = 0; l < n; ++l)
        if (pairs.Common(i, l) > 0) partners.push_back(l);
      partnerBegin[i + 1] = partners.size();
    }
  }

  size_t n;
  std::vector<char> links;
  // Per root (root * n + k): the k-th shot it places after itself, placed[root] of them.
  std::vector<size_t> order;
  std::vector<size_t> placed;
  // Per root (root * n + shot): the step that placed the shot (0 the root, n never).
  std::vector<size_t> rank;
  // Per shot, the shots it shares any point with, ascending.
  std::vector<size_t> partnerBegin;
  std::vector<size_t> partners;
};

// The walks of a group, from this thread's last few or worked out anew.
std::shared_ptr<const RootWalks> WalksOf(const GroupPairs& pairs) {
  constexpr size_t kKept = 4;
  thread_local std::vector<std::shared_ptr<const RootWalks>> kept;
  std::vector<char> links = RootWalks::Links(pairs);
  for (const std::shared_ptr<const RootWalks>& walks : kept)
    if (walks->links == links) return walks;
  auto walks = std::make_shared<const RootWalks>(pairs, std::move(links));
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), walks);
  return walks;
}

// The rotation of every shot relative to `root`, grown outwards by hops: each newly reached shot
// takes the weighted mean of what its already placed partners imply. Unreached shots keep the identity.
std::vector<CtbMatrix33> RotationsFromRoot(const GroupPairs& pairs, const RootWalks& walks, size_t root) {
  const size_t n = pairs.n;
  std::vector<CtbMatrix33> absolute(n);
  const size_t* ranks = &walks.rank[root * n];
  for (size_t step = 0; step < walks.placed[root]; ++step) {
    const size_t next = walks.order[root * n + step];
    QuaternionMean mean;
    for (size_t p = walks.partnerBegin[next]; p < walks.partnerBegin[next + 1]; ++p) {
      const size_t l = walks.partners[p];
      if (ranks[l] < ranks[next]) mean.Add(pairs.Relative(l, next) * absolute[l], pairs.Common(next, l));
    }
    CtbQuaternion q;
    if (mean.Get(q)) absolute[next] = QuaternionToMatrix(q);
  }
  return absolute;
}

// A camera record with another focal length and distortion.
CtbDisto1Camera CameraWithLens(const CtbCameraParameters& parameters, double focal, double distortion) {
  CtbCameraParameters changed = parameters;
  changed.focal = focal;
  changed.distortion = distortion;
  return changed.GetCamera();
}

// The world ray of a camera's principal point.
CtbVect3<double> PrincipalRay(const CtbDisto1Camera& camera) {
  const CtbVect2<double> pixel = camera.ProjectFromCamera(CtbVect3<double>(0, 0, 1));
  return CtbDisto1Camera::PixelToWorldRay(camera, pixel);
}

CtbVect3<double> UnitVector(const CtbVect3<double>& v) { return v * (1 / std::sqrt(v.Dot(v))); }

// m.MultVect(v), written out so that the many gaps of a lens search's trials make no call per ray.
inline CtbVect3<double> Turned(const CtbMatrix33& m, const CtbVect3<double>& v) {
  return CtbVect3<double>(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
                          m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}

// out[k] = sqrt(squared(k)) for every k < count, two at a time in the processor's vectors where it
// has them (a square root is correctly rounded either way).
template <class Squared>
void SquareRoots(size_t count, double* out, const Squared& squared) {
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= count; k += 2) _mm_storeu_pd(out + k, _mm_sqrt_pd(_mm_set_pd(squared(k + 1), squared(k))));
#endif
  for (; k < count; ++k) out[k] = std::sqrt(squared(k));
}

// The length of a[firstPoints[k]] - b[secondPoints[k]] for every k.
void GapLengths(const CtbVect3<double>* a, const uint32_t* firstPoints, const CtbVect3<double>* b,
                const uint32_t* secondPoints, size_t count, double* out) {
  SquareRoots(count, out, [&](size_t k) {
    const CtbVect3<double> gap = a[firstPoints[k]] - b[secondPoints[k]];
    return gap.Dot(gap);
  });
}

// The length of Turned(r, a[k]) - b[k] for every k.
void TurnedGapLengths(const CtbMatrix33& r, const CtbVect3<double>* a, const CtbVect3<double>* b, size_t count,
                      double* out) {
  SquareRoots(count, out, [&](size_t k) {
    const CtbVect3<double> gap = Turned(r, a[k]) - b[k];
    return gap.Dot(gap);
  });
}

// Directions further apart than this (as a chord) never make a shot's nearest anchor.
constexpr double kAnchorDistanceLimit = 10000;
// The spread of the four directions around the midpoint through which an unstitched shot is turned.
constexpr double kAnchorSpread = 0.05;
// The shortest lens accepted, as its 35 mm equivalent (millimetres on a 24 mm short side).
constexpr double kShortestLens35mm = 10;
// A pair's match further from its turn than this many times the pair's median gap, and than this many
// pixels, is left out of the pair's turn (a match that locked onto the wrong place, as happens toward
// the corners of strongly distorted photos, would pull the turn by a tenth of a degree and more).
constexpr double kOutlierFactor = 4;
constexpr double kOutlierFloorPixels = 1;
// Rounds of that rule at most, each on the turn the previous one left.
constexpr int kTrimRounds = 4;
// Relative parameter tolerance of the global adjustment's lens search. The search's scale mixes the
// focal length (about a thousand pixels) with the distortion (about 0.1): a tolerance of 0.001 let it
// stop a pixel or more of focal length short, and the distortion anywhere within 0.1. Each step costs
// one solve of the rotations, far less than the matching that gave the correspondences.
constexpr double kAdjustmentTolerance = 1e-9;
// Work below these sizes stays on the calling thread: pair turns (shared points of the group's pairs),
// views from every root (shots cubed), correspondence gaps. Each is about 0.3 ms of work on one core:
// waking the pool's threads and waiting for the last of them costs about as much on a busy machine.
constexpr double kSerialPairPoints = 8000;
constexpr double kSerialRootSteps = 60000;
constexpr double kSerialGaps = 50000;

}  // namespace

namespace {

// Lists a pair's turn is solved with; one set per thread, kept between pairs and trials so that the
// many solves of a lens search do not allocate them again.
struct PairTurnScratch {
  RayList first, second, keptFirst, keptSecond;
  std::vector<double> gaps, sorted;
  std::vector<char> kept, keptBefore;
};

// The turn of one linked pair of a group: the relative rotation of its shared rays, solved again
// without the matches far from what the others agree on. `scratch.first` and `scratch.second` hold
// the pair's rays in the two shots (ascending point id); `focal` is the first shot's, for the outlier
// floor.
void SolvePairTurn(PairTurnScratch& scratch, double focal, CtbMatrix33& relative) {
  const RayList& first = scratch.first;
  const RayList& second = scratch.second;
  // A degenerate or failed solve leaves the identity both ways; the pair keeps its weight.
  if (!CqlStitchingComputationBasic::SolveRotationFromRays(first, second, relative)) return;
  std::vector<double>& gaps = scratch.gaps;
  std::vector<double>& sorted = scratch.sorted;
  std::vector<char>& kept = scratch.kept;
  std::vector<char>& keptBefore = scratch.keptBefore;
  keptBefore.assign(first.size(), 1);
  // Many matches far off pull the first turn toward them and widen the median gap with it, so that
  // the rule keeps some of them; the rule is applied again to each trimmed turn until the matches it
  // keeps stay the same.
  for (int round = 0; round < kTrimRounds; ++round) {
    gaps.resize(first.size());
    TurnedGapLengths(relative, first.data(), second.data(), first.size(), gaps.data());
    sorted.assign(gaps.begin(), gaps.end());
    const double median = KthSmallest(sorted.data(), sorted.size(), sorted.size() / 2);
    // A median gap beyond the floor: the turn was pulled far enough for the rule to keep nearly
    // everything. The closer half of the matches is solved first, and the rule judged again on it.
    const double limit = median > kOutlierFloorPixels / focal ? median
                                                             : std::max(kOutlierFactor * median, kOutlierFloorPixels / focal);
    kept.resize(first.size());
    for (size_t k = 0; k < first.size(); ++k) kept[k] = gaps[k] <= limit ? 1 : 0;
    if (kept == keptBefore) return;
    RayList& keptFirst = scratch.keptFirst;
    RayList& keptSecond = scratch.keptSecond;
    keptFirst.clear();
    keptSecond.clear();
    for (size_t k = 0; k < first.size(); ++k)
      if (kept[k]) {
        keptFirst.push_back(first[k]);
        keptSecond.push_back(second[k]);
      }
    if (keptFirst.size() < 4) return;
    CtbMatrix33 trimmed;
    if (!CqlStitchingComputationBasic::SolveRotationFromRays(keptFirst, keptSecond, trimmed)) return;
    relative = trimmed;
    keptBefore.swap(kept);
  }
}

// Solves the turns of one group (cameras in the caller's order; positions[k] is the k-th shot's
// position in `correspondences`, whose rays are prepared for the cameras' lens) relative to its
// first shot. The pair turns and the view from every root are computed over all cores, each piece
// writing only its own entries; everything that sums them runs in the one-thread order. False when
// the solution collapses.
bool SolveGroupTurns(const std::vector<CtbDisto1Camera>& cameras, const std::vector<int>& positions,
                     CqlShotCorrespondences& correspondences, std::vector<CtbMatrix33>& turns) {
  const size_t n = cameras.size();

  // Pair rotations of every linked pair sharing 4 or more points.
  struct Task {
    size_t i, j;
    const CqlShotCorrespondences::Pair* pair;
    bool swapped;  // shots[i] is the pair's second shot
  };
  std::vector<Task> tasks;
  GroupPairs pairs(n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const int a = positions[i], b = positions[j];
      const bool swapped = a > b;
      const CqlShotCorrespondences::Pair* pair = swapped ? correspondences.PairAt(b, a) : correspondences.PairAt(a, b);
      if (pair == nullptr || pair->Size() < 4) continue;
      pairs.Common(i, j) = pairs.Common(j, i) = int(pair->Size());
      tasks.push_back({i, j, pair, swapped});
    }
  RunInBalancedChunks(int(tasks.size()), [&](int t) { return double(tasks[size_t(t)].pair->Size()); },
                      kSerialPairPoints, [&](int t) {
    const Task& task = tasks[size_t(t)];
    const CqlShotCorrespondences::Pair& pair = *task.pair;
    correspondences.EnsureRays(pair.first);
    correspondences.EnsureRays(pair.second);
    const std::vector<CtbVect3<double>>& raysOfFirst = correspondences.Rays(task.swapped ? pair.second : pair.first);
    const std::vector<CtbVect3<double>>& raysOfSecond = correspondences.Rays(task.swapped ? pair.first : pair.second);
    const std::vector<uint32_t>& pointsOfFirst = task.swapped ? pair.secondPoints : pair.firstPoints;
    const std::vector<uint32_t>& pointsOfSecond = task.swapped ? pair.firstPoints : pair.secondPoints;
    thread_local PairTurnScratch scratch;
    scratch.first.resize(pair.Size());
    scratch.second.resize(pair.Size());
    for (size_t k = 0; k < pair.Size(); ++k) {
      scratch.first[k] = raysOfFirst[pointsOfFirst[k]];
      scratch.second[k] = raysOfSecond[pointsOfSecond[k]];
    }
    CtbMatrix33& relative = pairs.Relative(task.i, task.j);
    SolvePairTurn(scratch, cameras[task.i].GetIntrinsicRows()[0], relative);
    pairs.Relative(task.j, task.i) = relative.Transpose();
  });

  // Every shot's rotation seen from every root, then the roots combined, relative to the first shot.
  const std::shared_ptr<const RootWalks> walks = WalksOf(pairs);
  std::vector<std::vector<CtbMatrix33>> fromRoot(n);
  RunInBalancedChunks(int(n), [n](int) { return double(n * n); }, kSerialRootSteps,
                      [&](int c) { fromRoot[size_t(c)] = RotationsFromRoot(pairs, *walks, size_t(c)); });
  std::vector<QuaternionMean> combined(n);
  for (size_t c = 0; c < n; ++c) {
    const std::vector<CtbMatrix33>& absolute = fromRoot[c];
    const CtbMatrix33 toFirst = absolute[0].Transpose();
    for (size_t j = 0; j < n; ++j) combined[j].Add(absolute[j] * toFirst, 1);
  }
  std::vector<CtbQuaternion> q(n);
  for (size_t j = 0; j < n; ++j)
    if (!combined[j].Get(q[j])) return false;

  // How far the pair rotations disagree with the solution, in pixels at the image centre.
  double errorSum = 0;
  int pairCount = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      if (pairs.Common(i, j) == 0) continue;
      const CtbMatrix33 e = pairs.Relative(i, j) * QuaternionToMatrix(q[i]) * QuaternionToMatrix(q[j]).Transpose();
      const CtbVect3<double> v = e.Column(2) - CtbVect3<double>(0, 0, 1);
      errorSum += std::sqrt(v.Dot(v)) * cameras[i].GetIntrinsicRows()[0];
      ++pairCount;
    }

  // A solution in which many neighbours share one rotation has collapsed; it is still taken when
  // the pair rotations agree with it.
  int collapsed = 0;
  for (size_t k = 0; k + 1 < n; ++k)
    if (QuaternionDot(q[k], q[k + 1]) > kCollapsedDot) ++collapsed;
  const int allowed = int(n) - 3 > 5 ? int(n) - 3 : 6;
  const bool accepted = collapsed <= allowed || (pairCount > 0 && 100.0 * pairCount >= errorSum / pairCount);
  if (!accepted) return false;
  turns.resize(n);
  for (size_t j = 0; j < n; ++j) turns[j] = QuaternionToMatrix(q[j]);
  return true;
}

// Puts a group's turns after its reference rotation.
void WriteGroupTurns(CtbMosaic& mosaic, const std::vector<int32_t>& shots, const std::vector<CtbMatrix33>& turns,
                     const CtbMatrix33& reference) {
  for (size_t j = 0; j < shots.size(); ++j) mosaic.GetCamera(shots[j]).rotation = turns[j] * reference;
}

// Re-solves one group (shots in the caller's order; positions[k] is shots[k]'s position in
// `correspondences`) under the mosaic's lens; nothing is written when the solution collapses.
bool SolveGroupFromCorrespondences(CtbMosaic& mosaic, const std::vector<int32_t>& shots,
                                   const std::vector<int>& positions, const CtbMatrix33& reference,
                                   CqlShotCorrespondences& correspondences) {
  std::vector<CtbDisto1Camera> cameras;
  for (int32_t id : shots) cameras.push_back(mosaic.GetCamera(id).GetCamera());
  // The rays are brought up to the lens by the pair turns that need them.
  correspondences.PrepareRays(mosaic);
  std::vector<CtbMatrix33> turns;
  if (!SolveGroupTurns(cameras, positions, correspondences, turns)) return false;
  WriteGroupTurns(mosaic, shots, turns, reference);
  return true;
}

}  // namespace

bool CqlStitchingComputationBasic::SolveGroupRotations(CtbMosaic& mosaic, const std::vector<int32_t>& shots,
                                                       const CtbMatrix33& reference, const MatchMap& matches) {
  const size_t n = shots.size();
  if (n == 0) return true;
  for (int32_t id : shots)
    if (!mosaic.HasShot(id)) return false;
  CqlShotCorrespondences correspondences(mosaic, shots, matches);
  std::vector<int> positions(n);
  for (size_t k = 0; k < n; ++k) positions[k] = int(k);
  return SolveGroupFromCorrespondences(mosaic, shots, positions, reference, correspondences);
}

bool CqlStitchingComputationBasic::SolveAllRotations(CtbMosaic& mosaic, const FocalMap& previousFocals,
                                                     const DistortionMap& previousDistortions,
                                                     const MatchMap& matches) {
  try {
    CqlShotCorrespondences correspondences(mosaic, matches);
    return SolveAllRotations(mosaic, previousFocals, previousDistortions, correspondences);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CqlStitchingComputationBasic::SolveLensTurns(const CtbMosaic& mosaic,
                                                  const std::vector<CtbCameraParameters>& cameras,
                                                  CqlShotCorrespondences& correspondences, LensTurns& solved) {
  std::set<int> groups;
  mosaic.CollectGroups(groups);
  solved.groups.clear();
  correspondences.PrepareRays(cameras);
  for (int group : groups) {
    if (group == 0) continue;
    GroupTurns& turns = solved.groups.emplace_back();
    turns.group = group;
    try {
      std::vector<CtbDisto1Camera> members;
      std::vector<int> positions;
      for (const auto& [id, shot] : mosaic)
        if (shot.group == group) {
          const int position = correspondences.PositionOf(id);
          positions.push_back(position);
          members.push_back(cameras[size_t(position)].GetCamera());
        }
      turns.accepted = SolveGroupTurns(members, positions, correspondences, turns.turns);
    } catch (const std::bad_alloc&) {
      // The solve of the mosaic's own lens meets it there too, and stops where it does.
      turns.outOfMemory = true;
      return;
    }
  }
}

bool CqlStitchingComputationBasic::SolveAllRotations(CtbMosaic& mosaic, const FocalMap& previousFocals,
                                                     const DistortionMap& previousDistortions,
                                                     CqlShotCorrespondences& correspondences,
                                                     const LensTurns* presolved) {
  std::set<int> groups;
  mosaic.CollectGroups(groups);
  if (mosaic.GetShotCount() == 0) return false;

  try {
    CtbArray<int, bool> anchors(10, 10);
    bool result = true;
    size_t solvedGroup = 0;
    for (int group : groups) {
      if (group == 0) continue;
      std::vector<int32_t> members;
      for (const auto& [id, shot] : mosaic)
        if (shot.group == group) members.push_back(id);
      const CtbMatrix33 reference = mosaic.GetCamera(members.front()).rotation;
      for (int32_t id : members) anchors.Set(id, true);
      std::vector<int> positions;
      for (int32_t id : members) positions.push_back(correspondences.PositionOf(id));
      // Every group is solved, whatever became of the ones before it.
      bool accepted = false;
      if (presolved != nullptr) {
        const GroupTurns& turns = presolved->groups.at(solvedGroup++);
        if (turns.group != group || (!turns.outOfMemory && turns.accepted && turns.turns.size() != members.size()))
          return false;
        if (turns.outOfMemory) throw std::bad_alloc();
        accepted = turns.accepted;
        if (accepted) WriteGroupTurns(mosaic, members, turns.turns, reference);
      } else {
        accepted = SolveGroupFromCorrespondences(mosaic, members, positions, reference, correspondences);
      }
      result = result && accepted;
    }

    // Unstitched shots keep their apparent place next to their nearest anchor: the pixels that showed
    // the same directions in both before the lens changed are made to show one direction again.
    std::vector<int32_t> unstitched;
    for (const auto& [id, shot] : mosaic)
      if (shot.group == 0) unstitched.push_back(id);
    for (int32_t u : unstitched) {
      const CtbCameraParameters& parameters = mosaic.GetCamera(u);
      const auto focal = previousFocals.find(u);
      const auto distortion = previousDistortions.find(u);
      const double oldFocal = focal != previousFocals.end() ? focal->second : parameters.focal;
      const double oldDistortion = distortion != previousDistortions.end() ? distortion->second : parameters.distortion;
      const CtbDisto1Camera oldU = CameraWithLens(parameters, oldFocal, oldDistortion);
      const CtbDisto1Camera newU = parameters.GetCamera();
      const CtbVect3<double> rayU = PrincipalRay(oldU);

      int32_t nearest = 0;
      bool found = false;
      double nearestDistance = kAnchorDistanceLimit;
      CtbVect3<double> nearestRay;
      for (int i = 0; i < anchors.GetCount(); ++i) {
        const int32_t t = anchors.KeyAt(i);
        if (t == u) continue;
        const CtbVect3<double> rayT = PrincipalRay(CameraWithLens(mosaic.GetCamera(t), oldFocal, oldDistortion));
        const CtbVect3<double> gap = rayT - rayU;
        const double distance = std::sqrt(gap.Dot(gap));
        if (distance < nearestDistance) {
          nearestDistance = distance;
          nearest = t;
          nearestRay = rayT;
          found = true;
        }
      }
      if (!found) continue;

      const CtbVect3<double> sum = nearestRay + rayU;
      const CtbVect3<double> middle = sum.Dot(sum) > 0 ? UnitVector(sum) : rayU;
      const CtbVect3<double> directions[4] = {
          middle, UnitVector(middle + CtbVect3<double>(kAnchorSpread, 0, 0)),
          UnitVector(middle + CtbVect3<double>(0, kAnchorSpread, 0)),
          UnitVector(middle + CtbVect3<double>(0, 0, kAnchorSpread))};
      const CtbDisto1Camera oldT = CameraWithLens(mosaic.GetCamera(nearest), oldFocal, oldDistortion);
      const CtbDisto1Camera newT = mosaic.GetCamera(nearest).GetCamera();
      RayList raysOfT, raysOfU;
      for (const CtbVect3<double>& v : directions) {
        raysOfU.push_back(CtbDisto1Camera::PixelToCameraRay(newU, oldU.Project(v)));
        raysOfT.push_back(CtbDisto1Camera::PixelToCameraRay(newT, oldT.Project(v)));
      }
      CtbMatrix33 r;
      SolveRotationFromRays(raysOfT, raysOfU, r);
      mosaic.GetCamera(u).rotation = r * mosaic.GetCamera(nearest).rotation;
      anchors.Set(u, true);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CqlStitchingComputationBasic::ApplyFocalDistortion(CtbMosaic& mosaic, const FocalMap& focals,
                                                        const DistortionMap& distortions, const MatchMap& matches) {
  std::unique_ptr<CqlShotCorrespondences> correspondences;
  try {
    correspondences = std::make_unique<CqlShotCorrespondences>(mosaic, matches);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ApplyFocalDistortion(mosaic, focals, distortions, *correspondences);
}

bool CqlStitchingComputationBasic::ApplyFocalDistortion(CtbMosaic& mosaic, const FocalMap& focals,
                                                        const DistortionMap& distortions,
                                                        CqlShotCorrespondences& correspondences,
                                                        const LensTurns* presolved) {
  FocalMap previousFocals;
  DistortionMap previousDistortions;
  for (const auto& [id, focal] : focals) {
    if (!mosaic.HasShot(id)) continue;
    previousFocals[id] = mosaic.GetCamera(id).focal;
    mosaic.GetCamera(id).focal = focal;
  }
  for (const auto& [id, distortion] : distortions) {
    if (!mosaic.HasShot(id)) continue;
    previousDistortions[id] = mosaic.GetCamera(id).distortion;
    mosaic.GetCamera(id).distortion = distortion;
  }
  const bool ok = SolveAllRotations(mosaic, previousFocals, previousDistortions, correspondences, presolved);
  if (!ok) {
    // The lens goes back; rotations of the groups that were accepted stay as solved.
    for (const auto& [id, focal] : previousFocals) mosaic.GetCamera(id).focal = focal;
    for (const auto& [id, distortion] : previousDistortions) mosaic.GetCamera(id).distortion = distortion;
  }
  return ok;
}

StitchStatus CqlStitchingComputationBasic::CheckFocal(CtbMosaic& mosaic, const FocalMap& focals,
                                                      const DistortionMap& distortions, const MatchMap& matches) {
  for (const auto& [id, focal] : focals) {
    if (!mosaic.HasShot(id)) continue;
    const int shortSide = std::min(mosaic.GetImageWidth(id), mosaic.GetImageHeight(id));
    // Written so that a focal length that is not a number is refused too.
    if (!(focal * 24 / shortSide >= kShortestLens35mm)) return kStitchFocalTooSmall;
  }
  return ApplyFocalDistortion(mosaic, focals, distortions, matches) ? kStitchSuccess : kStitchUnspecifiedFailure;
}

StitchStatus CqlStitchingComputationBasic::SetCommonFocalDistortion(CtbMosaic& mosaic, bool setFocal, double focal,
                                                                    bool setDistortion, double distortion,
                                                                    const MatchMap& matches) {
  if ((!setFocal && !setDistortion) || mosaic.GetShotCount() == 0) return kStitchSuccess;
  FocalMap focals;
  DistortionMap distortions;
  for (const auto& [id, shot] : mosaic) {
    if (setFocal) focals[id] = focal;
    if (setDistortion) distortions[id] = distortion;
  }
  return CheckFocal(mosaic, focals, distortions, matches);
}

double CqlStitchingComputationBasic::ComputeAlignmentResiduals(const CtbMosaic& mosaic,
                                                               std::vector<double>& residuals,
                                                               const MatchMap& matches) const {
  CqlShotCorrespondences correspondences(mosaic, matches);
  return ComputeAlignmentResiduals(mosaic, residuals, correspondences);
}

double CqlStitchingComputationBasic::ComputeAlignmentResiduals(const CtbMosaic& mosaic,
                                                               std::vector<double>& residuals,
                                                               CqlShotCorrespondences& correspondences) const {
  std::vector<CtbCameraParameters> cameras;
  cameras.reserve(correspondences.Shots().size());
  for (int32_t id : correspondences.Shots()) cameras.push_back(mosaic.GetCamera(id));
  return ComputeAlignmentResiduals(cameras, residuals, correspondences);
}

double CqlStitchingComputationBasic::ComputeAlignmentResiduals(const std::vector<CtbCameraParameters>& cameras,
                                                               std::vector<double>& residuals,
                                                               CqlShotCorrespondences& correspondences) const {
  correspondences.UpdateRays(cameras);
  const size_t n = correspondences.Shots().size();
  std::vector<CtbMatrix33> toWorld(n);
  std::vector<double> focals(n);
  for (size_t i = 0; i < n; ++i) {
    const CtbCameraParameters& parameters = cameras[i];
    toWorld[i] = Affine34Linear(parameters.GetCamera().GetInverseExtrinsic());
    focals[i] = parameters.focal;
  }
  // Every point's world ray, shot by shot: a point of a shot meets several of its pairs, and each of
  // them takes the same ray.
  std::vector<size_t> starts(n + 1, 0);
  for (size_t i = 0; i < n; ++i) starts[i + 1] = starts[i] + correspondences.Rays(int(i)).size();
  // Kept between calls (the calling thread's own), as the gaps below.
  thread_local std::vector<CtbVect3<double>> worldStore;
  worldStore.resize(starts.back());
  CtbVect3<double>* const world = worldStore.data();
  RunInBalancedChunks(int(n), [&](int i) { return double(starts[size_t(i) + 1] - starts[size_t(i)]); }, kSerialGaps,
                      [&](int i) {
                        const CtbMatrix33& turn = toWorld[size_t(i)];
                        const std::vector<CtbVect3<double>>& rays = correspondences.Rays(i);
                        CtbVect3<double>* out = world + starts[size_t(i)];
                        for (size_t k = 0; k < rays.size(); ++k) out[k] = Turned(turn, rays[k]);
                      });
  // The gap of every correspondence, pair by pair (each pair writes only its own stretch)...
  const std::vector<CqlShotCorrespondences::Pair>& pairs = correspondences.Pairs();
  std::vector<size_t> offsets(pairs.size() + 1, 0);
  for (size_t p = 0; p < pairs.size(); ++p) offsets[p + 1] = offsets[p] + pairs[p].Size();
  // Kept between calls (the calling thread's own), so that each trial does not clear a new one.
  thread_local std::vector<double> gapStore;
  gapStore.resize(offsets.back());
  double* const gaps = gapStore.data();
  RunInBalancedChunks(int(pairs.size()), [&](int p) { return double(pairs[size_t(p)].Size()); }, kSerialGaps,
                      [&](int p) {
                        const CqlShotCorrespondences::Pair& pair = pairs[size_t(p)];
                        const CtbVect3<double>* raysI = world + starts[size_t(pair.first)];
                        const CtbVect3<double>* raysJ = world + starts[size_t(pair.second)];
                        GapLengths(raysI, pair.firstPoints.data(), raysJ, pair.secondPoints.data(), pair.Size(),
                                   gaps + offsets[size_t(p)]);
                      });
  // ... then summed per shot in the one-thread order: pairs in ascending positions, their points in
  // ascending id.
  residuals.assign(n, 0.0);
  for (size_t p = 0; p < pairs.size(); ++p) {
    const size_t i = size_t(pairs[p].first), j = size_t(pairs[p].second);
    for (size_t k = offsets[p]; k < offsets[p + 1]; ++k) {
      residuals[i] += gaps[k];
      residuals[j] += gaps[k];
    }
  }

  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto [width, height] = correspondences.ImageSize(int(i));
    residuals[i] += FocalPenalty(focals[i], width, height);
    sum += residuals[i] * residuals[i];
  }
  return std::sqrt(sum);
}

double CqlStitchingComputationBasic::FocalPenalty(double focal, int width, int height) const {
  // The bounds and the penalty's unit are pixels of the working size: the same angles of view at
  // every shot size.
  const double f = focal / WorkingSizeScale(width, height);
  if (f < minFocal) return 5 * (f - minFocal) * (f - minFocal);
  if (f > maxFocal) return 0.5 * (f - maxFocal) * (f - maxFocal);
  return 0;
}

StitchStatus CqlStitchingComputationBasic::AdjustMosaic(CtbMosaic& mosaic, bool searchFocal, bool searchDistortion,
                                                        const MatchMap& matches, bool& adjusted,
                                                        const PointIdSet* heldOnly) {
  if (!searchFocal && !searchDistortion) return kStitchUnspecifiedFailure;
  // The trials re-solve the rotations of every group they can; a search that finds no lens puts
  // every camera back as it was, not as the last trial left it.
  std::map<int32_t, CtbCameraParameters> before;
  for (const auto& [id, shot] : mosaic) before.emplace(id, shot.camera);
  CqlLensSearch search;
  search.Init(this, &mosaic, &matches, heldOnly);
  search.tolerance = kAdjustmentTolerance;
  search.searchFocal = searchFocal;
  search.searchDistortion = searchDistortion;
  // The lens centre goes with the focal length: a lens the user fixed keeps its own.
  search.searchPrincipalPoint = searchFocal;
  const StitchStatus status = search.Run(adjusted);
  if (status == kStitchSuccess) adjusted = true;
  if (status == kStitchUnspecifiedFailure)
    for (const auto& [id, camera] : before) mosaic.SetCamera(id, camera);
  return status;
}

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

// The shot's image as a new 8-bit grey copy; the acquired image is given back at once. Null when
// the image cannot be had.
std::unique_ptr<GreyImage> GreyCopyOfShot(CtbComputationImage_Itf& images, int32_t shot) {
  CtbImage* image = images.AcquireShotImage(shot, 0);
  if (image == nullptr) return nullptr;
  std::unique_ptr<GreyImage> grey;
  try {
    grey = std::make_unique<GreyImage>(*image);
  } catch (const std::bad_alloc&) {
    grey.reset();
  }
  images.ReleaseShotImage(image);
  return grey;
}

// Lens correction values tried: a coarse scan, then a fine one around the best coarse value.
constexpr double kLensValueEnd = 1.57;
constexpr double kCoarseLensStep = 0.1;
constexpr double kFineLensStep = 0.01;
constexpr double kFineLensHalfRange = 0.1;
// Corners of the second shot to score the lens values at, when the caller has none.
constexpr int kLensCornerTarget = 400;
constexpr int kLensCornerTolerance = 20;
constexpr int kLensCornerMinimum = 200;
constexpr int kLensCornerMaximum = 1000;

}  // namespace

double CqlStitchingComputationBasic::CalibrateDistortionPair(CtbMosaic& mosaic, int32_t a, int32_t b,
                                                             const ShotPointMap& pointsOfB) {
  constexpr double kStopped = -1.0;
  if (!mosaic.HasShot(a) || !mosaic.HasShot(b)) return kStopped;
  const std::unique_ptr<GreyImage> greyA = GreyCopyOfShot(*this, a);
  const std::unique_ptr<GreyImage> greyB = GreyCopyOfShot(*this, b);
  if (!greyA || !greyB) return kStopped;
  // The lens quality measures shots of one size: its points are placed by the first image's size.
  if (greyA->GetWidth() != greyB->GetWidth() || greyA->GetHeight() != greyB->GetHeight()) return kStopped;

  const CtbMatrix33 h = HomographyBetweenCameras(mosaic.GetCamera(b).GetCamera(), mosaic.GetCamera(a).GetCamera());
  // The lens quality registers points of b into a: without points every value would score alike.
  PointMap points = pointsOfB;
  if (points.empty()) {
    CornerMap corners;
    int radius = 0, nextId = 0;
    DetectHarrisCorners(*greyB, kLensCornerTarget, kLensCornerTolerance, kLensCornerMinimum, kLensCornerMaximum,
                        radius, corners, nextId, false, false);
    for (const auto& [id, corner] : corners) points[id] = CtbVect2<double>(corner.x, corner.y);
  }

  // Each value is scored on a registration object of its own, and this computation's progress sink is
  // asked once after every value.
  CtbImageAlgoMCM_Impl measure;
  double bestValue = 0;
  double bestScore = -std::numeric_limits<double>::infinity();
  const auto scan = [&](double from, double to, double step) {
    for (int i = 0;; ++i) {
      const double v = from + i * step;
      if (!(v < to)) return true;
      const double score = measure.RegisterLensPair(*greyA, *greyB, h, v, points);
      if (score > bestScore) {
        bestScore = score;
        bestValue = v;
      }
      AddProgress(1);
      if (!ContinueProcess()) return false;
    }
  };
  if (!scan(0, kLensValueEnd, kCoarseLensStep)) return kStopped;
  const double coarseBest = bestValue;
  if (!scan(std::max(coarseBest - kFineLensHalfRange, 0.0), std::min(coarseBest + kFineLensHalfRange, kLensValueEnd),
            kFineLensStep))
    return kStopped;
  return bestValue;
}
