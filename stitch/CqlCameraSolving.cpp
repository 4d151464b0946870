// Camera solving: rotations from matched rays, the rotation of a newly stitched shot, the re-solve of
// every group after the lens changed, the focal check and the alignment residuals.
#include <cmath>
#include <map>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbQuaternion.h"
#include "mth/mth.h"
#include "stitch/CqlStitchingComputationBasic.h"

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
  for (size_t k = 0; k < first.size(); ++k) {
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
