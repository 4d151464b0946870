#pragma once
// Ground truth for tests of camera geometry, computed without the camera code: a pinhole camera given
// by its focal length, aspect, principal point, distortion k, rotation R and centre C, projecting with
// x = K R (X - C) and the distortion u = d (1 + k |d|^2) inverted by bisection; and rotations built by
// Rodrigues' formula. Tests judge recovered rotations, homographies and pixels against these.
#include <cmath>

#include "core/CtbVect2.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

namespace testsupport {

// A rotation about an axis (any non-zero length) by an angle, by Rodrigues' formula.
inline CtbMatrix33 RodriguesRotation(CtbVect3<double> axis, double angle) {
  axis = axis * (1.0 / std::sqrt(axis.Dot(axis)));
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return CtbMatrix33(t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                     t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

struct SyntheticCamera {
  double focal = 800;
  double aspect = 1;
  double cx = 320;
  double cy = 240;
  double k = 0;
  CtbMatrix33 rotation;
  CtbVect3<double> centre;

  // The distorted radius rho with rho (1 + k rho^2) = r, on the branch that starts at rho = r for
  // small r, by bisection (the map is increasing up to rho = 1 / sqrt(-3k) when k < 0).
  double DistortedRadius(double r) const {
    if (k == 0 || r == 0) return r;
    double lo = 0, hi = k > 0 ? r : std::fmin(2 * r, 1 / std::sqrt(-3 * k));
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      if (mid * (1 + k * mid * mid) < r) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
  }

  // The pixel that shows a camera-relative world vector.
  CtbVect2<double> PixelOfVector(const CtbVect3<double>& v) const {
    const CtbVect3<double> c = rotation.MultVect(v);
    const double ux = c.x / c.z, uy = c.y / c.z;
    const double r = std::hypot(ux, uy);
    const double s = r == 0 ? 1 : DistortedRadius(r) / r;
    return CtbVect2<double>(focal * s * ux + cx, focal * aspect * s * uy + cy);
  }
  CtbVect2<double> PixelOfPoint(const CtbVect3<double>& x) const { return PixelOfVector(x - centre); }

  // The unit world direction seen at a pixel.
  CtbVect3<double> DirectionOfPixel(const CtbVect2<double>& p) const {
    const double dx = (p.x - cx) / focal, dy = (p.y - cy) / (focal * aspect);
    const double s = 1 + k * (dx * dx + dy * dy);
    CtbVect3<double> v = rotation.Transpose().MultVect(CtbVect3<double>(s * dx, s * dy, 1));
    return v * (1 / std::sqrt(v.Dot(v)));
  }
};

}  // namespace testsupport
