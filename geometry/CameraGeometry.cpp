#include "geometry/CameraGeometry.h"

#include <cmath>

namespace {

// Cross products shorter than this mean the two vectors are parallel.
const double kParallelThreshold = 1e-15;
// Mean squared gap, in pixels squared, below which two homographies agree (15 pixels RMS).
const double kAgreementMeanSquare = 225;
// Pi as the single-precision constant that pan angles have always been unwrapped with.
const double kPanHalfTurn = 3.1415927410125732;

CtbVect3<double> Normalised(const CtbVect3<double>& v) { return v * (1.0 / std::sqrt(v.Dot(v))); }

CtbMatrix33 IntrinsicMatrix(const Matrix23& k) { return CtbMatrix33(k[0], k[1], k[2], k[3], k[4], k[5], 0, 0, 1); }

}  // namespace

namespace {

inline CtbVect3<double> UnitRay(const CtbVect2<double>& principal, double focal, double focalY, double k,
                                const CtbVect2<double>& pixel) {
  const double dx = (pixel.x - principal.x) / focal;
  const double dy = (pixel.y - principal.y) / focalY;
  const double s = 1 + k * (dx * dx + dy * dy);
  return Normalised(CtbVect3<double>(s * dx, s * dy, 1));
}

}  // namespace

CtbVect3<double> PixelToUnitRay(const CtbVect2<double>& principal, double aspect, double focal, double k,
                                const CtbVect2<double>& pixel) {
  return UnitRay(principal, focal, focal * aspect, k, pixel);
}

void PixelsToUnitRays(const CtbVect2<double>& principal, double aspect, double focal, double k,
                      const CtbVect2<double>* pixels, size_t count, CtbVect3<double>* rays) {
  const double focalY = focal * aspect;
  for (size_t i = 0; i < count; ++i) rays[i] = UnitRay(principal, focal, focalY, k, pixels[i]);
}

CtbMatrix33 HomographyBetweenCameras(const CtbDisto1Camera& camera1, const CtbDisto1Camera& camera2) {
  const CtbMatrix33 r1t = Affine34Linear(camera1.GetInverseExtrinsic());
  const CtbMatrix33 r2 = Affine34Linear(camera2.GetInverseExtrinsic()).Transpose();
  const CtbMatrix33 k1 = IntrinsicMatrix(camera1.GetIntrinsicRows());
  const CtbMatrix33 k2 = IntrinsicMatrix(camera2.GetIntrinsicRows());
  return ((k2 * r2) * r1t) * k1.Inverse();
}

bool ApplyHomography(const CtbMatrix33& h, const CtbVect2<double>& point, CtbVect2<double>& out) {
  const double w = h.m[6] * point.x + h.m[7] * point.y + h.m[8];
  if (w == 0 || std::isnan(w)) return false;
  out = CtbVect2<double>((h.m[0] * point.x + h.m[1] * point.y + h.m[2]) / w,
                         (h.m[3] * point.x + h.m[4] * point.y + h.m[5]) / w);
  return true;
}

bool HomographiesAgree(const CtbMatrix33& h1, const CtbMatrix33& h2, const PointMap& points, int width,
                       int height) {
  const auto inside = [width, height](const CtbVect2<double>& q) {
    return q.x >= 0 && q.x < width && q.y >= 0 && q.y < height;
  };
  int n = 0;
  double sum = 0;
  for (const auto& [id, p] : points) {
    // A point that cannot be mapped stays at the origin and is judged there.
    CtbVect2<double> q1(0, 0), q2(0, 0);
    ApplyHomography(h1, p, q1);
    ApplyHomography(h2, p, q2);
    if (!inside(q2) || !inside(q1)) continue;
    const double dx = q1.x - q2.x, dy = q1.y - q2.y;
    ++n;
    sum += dx * dx + dy * dy;
  }
  return n >= 1 && sum / n < kAgreementMeanSquare;
}

CtbMatrix33 FrameFromTwoVectors(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> ua = Normalised(a);
  const CtbVect3<double> ub = Normalised(b);
  CtbVect3<double> n = ua.Cross(ub);
  if (std::sqrt(n.Dot(n)) < kParallelThreshold) {
    // Any perpendicular will do: swap the largest component with the next one, negating one of them.
    int l = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(ua[i]) > std::fabs(ua[l])) l = i;
    const int j = (l + 1) % 3;
    CtbVect3<double> w = ua;
    w[l] = -ua[j];
    w[j] = ua[l];
    n = ua.Cross(w);
  }
  const CtbVect3<double> c = Normalised(n);
  return CtbMatrix33::FromColumns(ua, c.Cross(ua), c);
}

CtbMatrix33 RotationFromVectorPairs(const CtbVect3<double>& a1, const CtbVect3<double>& b1,
                                    const CtbVect3<double>& a2, const CtbVect3<double>& b2) {
  return FrameFromTwoVectors(a1, b1) * FrameFromTwoVectors(a2, b2).Transpose();
}

CtbMatrix33 RotationFromTwoPixels(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel1,
                                  const CtbVect2<double>& pixel2, const CtbVect3<double>& v1,
                                  const CtbVect3<double>& v2) {
  return RotationFromVectorPairs(CtbDisto1Camera::PixelToCameraRay(camera, pixel1),
                                 CtbDisto1Camera::PixelToCameraRay(camera, pixel2), v1, v2);
}

CtbVect3<double> DirectionFromPanTilt(double pan, double tilt) {
  return CtbVect3<double>(std::cos(tilt) * std::cos(pan), std::cos(tilt) * std::sin(pan), std::sin(tilt));
}

PanTilt PanTiltFromDirection(double x, double y, double z) {
  PanTilt result;
  result.tilt = std::atan2(z / std::sqrt(x * x + y * y), 1.0);
  // Adding +0 turns a negative zero into a positive one, so a direction in the x = 0 plane gives
  // y / x = +-infinity with the sign of y, as it does for x = +0, instead of a pan off by a half-turn.
  const double xs = x + 0.0;
  double unwrap = 0;
  if (!(xs >= 0)) unwrap = y > 0 ? kPanHalfTurn : -kPanHalfTurn;
  result.pan = std::atan2(y / xs, 1.0) + unwrap;
  return result;
}

CtbVect2<double> ReprojectionResidual(const CtbMatrix33& r, double focal, double aspect, double k,
                                      const CtbVect2<double>& principal, const CtbVect2<double>& pixel,
                                      const CtbVect3<double>& v) {
  const double dx = pixel.x - principal.x;
  const double dy = pixel.y - principal.y;
  const double c = k * (dx * dx + (dy / aspect) * (dy / aspect)) / (focal * focal);
  const double depth = r.Row(2).Dot(v);
  return CtbVect2<double>((1 + c) * dx - focal * r.Row(0).Dot(v) / depth,
                          (1 + c) * dy / aspect - focal * r.Row(1).Dot(v) / depth);
}

CtbVect2<double> ReprojectionResidualAt(const CtbMatrix33& r, const CtbVect3<double>& c, double focal, double aspect,
                                        double k, const CtbVect2<double>& principal, const CtbVect2<double>& pixel,
                                        const CtbVect3<double>& point) {
  return ReprojectionResidual(r, focal, aspect, k, principal, pixel, point - c);
}

CtbVect2<double> CameraDirectionResidual(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel,
                                         const CtbVect3<double>& v) {
  const Matrix23 k = camera.GetIntrinsicRows();
  return ReprojectionResidual(Affine34Linear(camera.GetExtrinsic()), k[0], k[4] / k[0], camera.GetDistortion(),
                              CtbVect2<double>(k[2], k[5]), pixel, v);
}

CtbVect2<double> CameraPointResidual(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel,
                                     const CtbVect3<double>& point) {
  const CtbMatrix33 r = Affine34Linear(camera.GetExtrinsic());
  const CtbVect3<double> centre = -r.Transpose().MultVect(Affine34Column(camera.GetExtrinsic(), 3));
  return CameraDirectionResidual(camera, pixel, point - centre);
}
