#include "stitch/ShotOverlap.h"

#include <cmath>

#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbVect3.h"

namespace {

// pi as the lens and layout code has always used it for longitudes: single precision.
constexpr double kPi = static_cast<double>(3.1415927f);
constexpr double kFullTurn = 2 * kPi;

// Signed area (positive counter-clockwise in a y-up frame).
double SignedArea(const PlanePoint* points, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const PlanePoint& p = points[i];
    const PlanePoint& q = points[(i + 1) % count];
    sum += p.x * q.y - q.x * p.y;
  }
  return 0.5 * sum;
}

// Keeps the part of `in` on the inner side of the line through e0 and e1; `sign` says which side
// is inner (the side with positive cross products for +1).
void ClipToHalfPlane(const std::vector<PlanePoint>& in, const PlanePoint& e0, const PlanePoint& e1, double sign,
                     std::vector<PlanePoint>& out) {
  out.clear();
  const size_t n = in.size();
  if (n == 0) return;
  const double ex = e1.x - e0.x, ey = e1.y - e0.y;
  auto side = [&](const PlanePoint& p) { return sign * (ex * (p.y - e0.y) - ey * (p.x - e0.x)); };
  for (size_t i = 0; i < n; ++i) {
    const PlanePoint& p = in[i];
    const PlanePoint& q = in[(i + 1) % n];
    const double sp = side(p), sq = side(q);
    if (sp >= 0) out.push_back(p);
    if ((sp >= 0) != (sq >= 0)) {
      const double t = sp / (sp - sq);
      out.emplace_back(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y));
    }
  }
}

// The clipped polygon of a polygon against a convex polygon of `clipCount` corners.
int ClipToConvex(const PlanePoint* clip, int clipCount, const PlanePoint* polygon, int count,
                 std::vector<PlanePoint>& out) {
  out.clear();
  const double orientation = SignedArea(clip, clipCount);
  if (count <= 0 || !(orientation != 0)) return 0;
  const double sign = orientation > 0 ? 1.0 : -1.0;
  std::vector<PlanePoint> current(polygon, polygon + count), next;
  for (int k = 0; k < clipCount && !current.empty(); ++k) {
    ClipToHalfPlane(current, clip[k], clip[(k + 1) % clipCount], sign, next);
    current.swap(next);
  }
  out = std::move(current);
  return static_cast<int>(out.size());
}

// The world rays through an image's corners (0, 0), (w, 0), (w, h), (0, h).
std::vector<CtbVect3<double>> CornerRays(const CtbDisto1Camera& camera, const PlanePoint& size) {
  return {CtbDisto1Camera::PixelToWorldRay(camera, PlanePoint(0, 0)),
          CtbDisto1Camera::PixelToWorldRay(camera, PlanePoint(size.x, 0)),
          CtbDisto1Camera::PixelToWorldRay(camera, size),
          CtbDisto1Camera::PixelToWorldRay(camera, PlanePoint(0, size.y))};
}

// Keeps the part of a closed outline of rays on the side of the plane through the origin towards
// which `normal` points.
void ClipRaysToHalfSpace(const std::vector<CtbVect3<double>>& in, const CtbVect3<double>& normal,
                         std::vector<CtbVect3<double>>& out) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const CtbVect3<double>& p = in[i];
    const CtbVect3<double>& q = in[(i + 1) % n];
    const double sp = normal.Dot(p), sq = normal.Dot(q);
    if (sp >= 0) out.push_back(p);
    if ((sp >= 0) != (sq >= 0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
  }
}

}  // namespace

CtbMatrix33 PairHomography(const CtbCameraParameters& a, const CtbCameraParameters& b) {
  return HomographyBetweenCameras(a.GetCamera(), b.GetCamera());
}

void UnwrapLongitudes(const PlanePoint& reference, PlanePoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    if (points[i].x - reference.x > kPi) points[i].x -= kFullTurn;
    else if (reference.x - points[i].x > kPi) points[i].x += kFullTurn;
  }
}

bool ComputePairOverlap(const CtbCameraParameters& a, const PlanePoint& sizeA, const CtbCameraParameters& b,
                        const PlanePoint& sizeB, bool testOnly, double& area) {
  const CtbDisto1Camera cameraA = a.GetCamera();
  const CtbDisto1Camera cameraB = b.GetCamera();
  const std::vector<CtbVect3<double>> cornersA = CornerRays(cameraA, sizeA);
  const CtbVect3<double> centreA = CtbDisto1Camera::PixelToWorldRay(cameraA, ScalePoint(sizeA, 0.5));

  // A's view is the intersection of the four half-spaces bounded by the planes of its sides; clip
  // B's outline against each. A straight chord between two rays stays in the plane of their great
  // circle, so the crossings are exact.
  std::vector<CtbVect3<double>> clipped = CornerRays(cameraB, sizeB), next;
  for (int side = 0; side < 4 && !clipped.empty(); ++side) {
    CtbVect3<double> normal = cornersA[side].Cross(cornersA[(side + 1) % 4]);
    if (normal.Dot(centreA) < 0) normal = normal * -1.0;
    ClipRaysToHalfSpace(clipped, normal, next);
    clipped.swap(next);
  }
  const int n = static_cast<int>(clipped.size());
  if (testOnly) return n > 2;

  // Into A's image plane, in units of A's focal length.
  std::vector<PlanePoint> plane;
  plane.reserve(clipped.size());
  for (const CtbVect3<double>& ray : clipped) {
    const CtbVect3<double> c = a.rotation.MultVect(ray);
    plane.emplace_back(c.x / c.z * a.focal, c.y / c.z * a.focal);
  }
  area = n > 2 ? PolygonArea(plane.data(), n) : 0.0;
  return area > 0;
}

int ClipToConvexQuad(const PlanePoint quad[4], const PlanePoint* polygon, int count, std::vector<PlanePoint>& out) {
  return ClipToConvex(quad, 4, polygon, count, out);
}

double PolygonArea(const PlanePoint* points, int count) {
  return count < 3 ? 0.0 : std::fabs(SignedArea(points, count));
}

bool PointInPolygon(const PlanePoint& point, const PlanePoint* polygon, int count) {
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const PlanePoint& p = polygon[i];
    const PlanePoint& q = polygon[(i + 1) % count];
    const PlanePoint& lower = p.y <= q.y ? p : q;
    const PlanePoint& upper = p.y <= q.y ? q : p;
    if (!(point.y >= lower.y && point.y < upper.y)) continue;
    const double crossing = lower.x + (point.y - lower.y) * (upper.x - lower.x) / (upper.y - lower.y);
    if (point.x < crossing) inside = !inside;
  }
  return inside;
}

double ClipAreaToRectangle(double width, double height, const PlanePoint* polygon, int count) {
  const PlanePoint rectangle[4] = {PlanePoint(0, 0), PlanePoint(width, 0), PlanePoint(width, height),
                                   PlanePoint(0, height)};
  std::vector<PlanePoint> clipped;
  const int n = ClipToConvex(rectangle, 4, polygon, count, clipped);
  return PolygonArea(clipped.data(), n);
}
