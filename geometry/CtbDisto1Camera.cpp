/*
 * Maps pixels to rays and directions to pixels for a placed camera with one radial distortion
 * coefficient, and builds such cameras from parameters or 3x4 matrices. World-level calls turn
 * vectors between frames and hand the rest to virtual camera-frame methods, which apply the
 * intrinsic rows and, in the distorting variant, pass through Undistort or Distort. These reach
 * the free functions of the distortion model, a direct polynomial one way and a polished cubic
 * root the other. The concrete camera stores just the extrinsic, intrinsic rows and coefficient,
 * so inverse and centre are recomputed on each request.
 */
#include "geometry/CtbDisto1Camera.h"

#include <cmath>

#include "geometry/CameraGeometry.h"

namespace {

const double kOneThird = 1.0 / 3.0;
const double kSqrt3 = 1.7320508075688772;
const int kPolishSteps = 3;

// The real cube root with the sign of v.
double SignedCbrt(double v) {
  // pow gives NaN for a negative base with a fractional exponent, so the root is taken of the
  // magnitude and the sign put back.
  const double r = std::pow(std::fabs(v), kOneThird);
  return v < 0 ? -r : r;
}

// Newton steps on k rho^3 + rho - r = 0 from the closed-form root. For a small k the closed form
// cancels two huge cube roots against each other (losing all precision near |k| = 1e-20 and
// overflowing to a non-finite value below about 1e-100); there the undistorted radius is the start
// instead. A step is kept only when it lowers the residual, so a good root is never made worse.
double PolishRoot(double k, double r, double rho) {
  const auto residual = [k, r](double p) { return k * p * p * p + p - r; };
  if (!std::isfinite(rho)) rho = r;
  for (int i = 0; i < kPolishSteps; ++i) {
    const double f = residual(rho);
    const double next = rho - f / (3 * k * rho * rho + 1);
    // Written as a negated less-than so that a NaN residual also stops the loop. For k < 0 the
    // slope 3 k rho^2 + 1 can reach zero, and the finite check rejects the step that follows.
    if (!std::isfinite(next) || !(std::fabs(residual(next)) < std::fabs(f))) break;
    rho = next;
  }
  return rho;
}

CtbVect3<double> Normalised(const CtbVect3<double>& v) { return v * (1.0 / std::sqrt(v.Dot(v))); }

// K completed with the row (0, 0, 1).
CtbMatrix33 IntrinsicMatrix(const Matrix23& k) { return CtbMatrix33(k[0], k[1], k[2], k[3], k[4], k[5], 0, 0, 1); }

}  // namespace

// ---- CtbPlanarCameraInterface ----

CtbVect3<double> CtbPlanarCameraInterface::GetCentre() const { return Affine34Column(GetInverseExtrinsic(), 3); }

CtbVect3<double> CtbPlanarCameraInterface::BackProject(const CtbVect2<double>& pixel) const {
  return Affine34Linear(GetInverseExtrinsic()).MultVect(BackProjectToCamera(pixel));
}

// The transpose stands in for the extrinsic's own linear part, which holds only while that part is
// a rotation; with scale or shear the two differ.
CtbVect2<double> CtbPlanarCameraInterface::Project(const CtbVect3<double>& direction) const {
  return ProjectFromCamera(Affine34Linear(GetInverseExtrinsic()).Transpose().MultVect(direction));
}

// ---- CtbLinearCameraInterface ----

CtbVect3<double> CtbLinearCameraInterface::BackProjectToCamera(const CtbVect2<double>& pixel) const {
  return IntrinsicMatrix(GetIntrinsicRows()).Inverse().MultVect(CtbVect3<double>(pixel.x, pixel.y, 1));
}

// Needs v.z nonzero. The sign of z is not checked: v and -v land on the same pixel.
CtbVect2<double> CtbLinearCameraInterface::ProjectFromCamera(const CtbVect3<double>& v) const {
  const Matrix23 k = GetIntrinsicRows();
  const double x = v.x / v.z, y = v.y / v.z;
  return CtbVect2<double>(k[0] * x + k[1] * y + k[2], k[3] * x + k[4] * y + k[5]);
}

// ---- CtbDisto1CameraInterface ----

CtbVect3<double> CtbDisto1CameraInterface::BackProjectToCamera(const CtbVect2<double>& pixel) const {
  const Matrix23 k = GetIntrinsicRows();
  // Inverting the full 2x2 block keeps skew in the result. With rows {100, 0, 50; 0, 100, 40} and
  // k = 0.1, pixel (150, 40) gives d = (1, 0), then u = (1.1, 0) and the ray (1.1, 0, 1);
  // ProjectFromCamera takes that ray back to (150, 40).
  const Matrix22 inv = Matrix22Inverse({k[0], k[1], k[3], k[4]});
  const double px = pixel.x - k[2], py = pixel.y - k[5];
  const CtbVect2<double> d(inv[0] * px + inv[1] * py, inv[2] * px + inv[3] * py);
  const CtbVect2<double> u = Undistort(d);
  return CtbVect3<double>(u.x, u.y, 1);
}

CtbVect2<double> CtbDisto1CameraInterface::ProjectFromCamera(const CtbVect3<double>& v) const {
  const Matrix23 k = GetIntrinsicRows();
  const CtbVect2<double> d = Distort(CtbVect2<double>(v.x / v.z, v.y / v.z));
  return CtbVect2<double>(k[0] * d.x + k[1] * d.y + k[2], k[3] * d.x + k[4] * d.y + k[5]);
}

CtbVect2<double> CtbDisto1CameraInterface::GetDistortionCentre() const { return CtbVect2<double>(0, 0); }

// ---- The distortion model ----

CtbVect2<double> UndistortPoint(double k, double x, double y) {
  if ((x == 0 && y == 0) || k == 0) return CtbVect2<double>(x, y);
  const double s = 1 + k * (x * x + y * y);
  return CtbVect2<double>(x * s, y * s);
}

CtbVect2<double> DistortPoint(double k, double x, double y) {
  // Besides being exact, this return guards the divisions by k and by r below.
  if ((x == 0 && y == 0) || k == 0) return CtbVect2<double>(x, y);
  // k rho^3 + rho - r = 0, written as the depressed cubic rho^3 + 3a rho - 2h = 0.
  const double r = std::hypot(x, y);
  const double a = (1 / k) * kOneThird;
  const double h = (1 / k) * r * 0.5;
  // Positive k always lands in the first branch. Negative k reaches the second when r^2 < 4 / (27
  // |k|), for example r below about 1.217 at k = -0.1.
  const double discriminant = a * a * a + h * h;
  double rho;
  if (discriminant >= 0) {
    const double s = std::sqrt(discriminant);
    // For k = 0.1 and r = 1.1, h = 5.5 and s is about 8.203, so the roots 2.393 and -1.393 add up
    // to rho = 1. The second argument is negative here, hence the signed root.
    rho = SignedCbrt(h + s) + SignedCbrt(h - s);
  } else {
    // Three real roots (k < 0 only); the one that joins rho = r as k goes to 0 is 2m cos(phi + 4pi/3).
    const double s = std::sqrt(-discriminant);
    // hypot(h, s) equals sqrt(-a^3), so m is sqrt(-a).
    const double m = std::pow(std::hypot(h, s), kOneThird);
    const double phi = std::atan2(s, h) / 3;
    // The cosine of the sum is expanded, which absorbs the factor 2. For k = -0.1 and r = 1, m is
    // about 1.826 and phi about 0.845, giving rho near 1.1535; 1.1535 - 0.1 * 1.1535^3 returns 1.
    rho = m * (kSqrt3 * std::sin(phi) - std::cos(phi));
  }
  rho = PolishRoot(k, r, rho);
  const double scale = rho / r;
  return CtbVect2<double>(scale * x, scale * y);
}

// ---- CtbDisto1Camera ----

CtbDisto1Camera::CtbDisto1Camera()
    : extrinsic_(Affine34Identity()), intrinsic_{1, 0, 0, 0, 1, 0}, distortion_(0) {}

CtbDisto1Camera::CtbDisto1Camera(const CtbVect3<double>& centre, const CtbMatrix33& rotation, double focal,
                                 double aspect, double cx, double cy, double k)
    : extrinsic_(MakeAffine34(rotation, -rotation.MultVect(centre))),
      intrinsic_{focal, 0, cx, 0, focal * aspect, cy},
      distortion_(k) {}

// The extrinsic is stored as given, without orthonormalising; Project relies on its linear part
// being a rotation.
CtbDisto1Camera::CtbDisto1Camera(const Affine34& extrinsic, const CtbVect2<double>& principal, double focal,
                                 double aspect, double k)
    : extrinsic_(extrinsic), intrinsic_{focal, 0, principal.x, 0, focal * aspect, principal.y}, distortion_(k) {}

Affine34 CtbDisto1Camera::GetInverseExtrinsic() const { return Affine34Inverse(extrinsic_); }

CtbVect2<double> CtbDisto1Camera::Undistort(const CtbVect2<double>& d) const {
  const CtbVect2<double> c = GetDistortionCentre();
  return c + UndistortPoint(distortion_, d.x - c.x, d.y - c.y);
}

CtbVect2<double> CtbDisto1Camera::Distort(const CtbVect2<double>& u) const {
  const CtbVect2<double> c = GetDistortionCentre();
  return c + DistortPoint(distortion_, u.x - c.x, u.y - c.y);
}

void CtbDisto1Camera::SetParameters(const std::optional<CtbVect3<double>>& centre,
                                    const std::optional<CtbMatrix33>& rotation, std::optional<double> focal,
                                    std::optional<double> aspect, const std::optional<CtbVect2<double>>& principal,
                                    std::optional<double> distortion) {
  if (centre || rotation) {
    // The translation depends on both rotation and centre, so whichever is not given is recovered
    // from the old extrinsic before line-by-line replacement can disturb it.
    const CtbMatrix33 r = rotation ? *rotation : Affine34Linear(GetInverseExtrinsic()).Transpose();
    const CtbVect3<double> c = centre ? *centre : GetCentre();
    extrinsic_ = MakeAffine34(r, -r.MultVect(c));
  }
  if (focal || aspect || principal) {
    const double f = focal ? *focal : intrinsic_[0];
    // The old ratio is read before the rows are overwritten, so a new focal alone scales both
    // axes: 100 and 110 become 200 and 220.
    const double a = aspect ? *aspect : intrinsic_[4] / intrinsic_[0];
    const CtbVect2<double> p = principal ? *principal : CtbVect2<double>(intrinsic_[2], intrinsic_[5]);
    intrinsic_ = {f, 0, p.x, 0, f * a, p.y};
  }
  if (distortion) distortion_ = *distortion;
}

CtbDisto1Camera CtbDisto1Camera::FromProjectionMatrix(const Affine34& p) {
  const CtbMatrix33 m = Affine34Linear(p);
  const CtbVect3<double> r3 = Normalised(m.Row(2));
  // The double cross product leaves the part of the second row perpendicular to r3. Taking r1 as
  // r2 x r3 then makes the frame right-handed.
  const CtbVect3<double> r2 = Normalised(r3.Cross(m.Row(1)).Cross(r3));
  const CtbVect3<double> r1 = r2.Cross(r3);
  const CtbMatrix33 r = CtbMatrix33::FromRows(r1, r2, r3);
  const CtbVect3<double> c = Affine34Column(Affine34Inverse(p), 3);
  // Upper triangular by construction, since r1 is perpendicular to M's second and third rows.
  // Dividing by the corner cancels any positive overall factor of p; the skew in n(0, 1) is not
  // read.
  const CtbMatrix33 n = m * r.Transpose();
  const double scale = 1 / n(2, 2);
  const double f = n(0, 0) * scale;
  const double fy = n(1, 1) * scale;
  return CtbDisto1Camera(MakeAffine34(r, -r.MultVect(c)), CtbVect2<double>(n(0, 2) * scale, n(1, 2) * scale), f,
                         fy / f, 0);
}

CtbVect3<double> CtbDisto1Camera::PixelToCameraRay(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel) {
  const Matrix23 k = camera.GetIntrinsicRows();
  return PixelToUnitRay(CtbVect2<double>(k[2], k[5]), k[4] / k[0], k[0], camera.GetDistortion(), pixel);
}

CtbVect3<double> CtbDisto1Camera::PixelToWorldRay(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel) {
  // The ray keeps unit length as long as the extrinsic is rigid.
  return Affine34Linear(camera.GetInverseExtrinsic()).MultVect(PixelToCameraRay(camera, pixel));
}

// Uses p at its given scale, so the caller must first make the left block's third row unit length:
// doubling p would quadruple u0 and v0. Skew is kept, as theta.
ProjectionDecomposition DecomposeProjectionMatrix(const Affine34& p) {
  const CtbVect3<double> q1(p[0], p[1], p[2]), q2(p[4], p[5], p[6]), q3(p[8], p[9], p[10]);
  ProjectionDecomposition out;
  const double u0 = q1.Dot(q3), v0 = q2.Dot(q3);
  const CtbVect3<double> c13 = q1.Cross(q3), c23 = q2.Cross(q3);
  const double l13 = std::sqrt(c13.Dot(c13)), l23 = std::sqrt(c23.Dot(c23));
  // The cross products remove the principal point terms, leaving lengths alphaU / sin(theta) and
  // alphaV / sin(theta). Perpendicular image axes give theta = pi/2.
  const double theta = std::acos(-c13.Dot(c23) / (l13 * l23));
  const double alphaU = l13 * std::sin(theta), alphaV = l23 * std::sin(theta);
  const CtbVect3<double> r3 = q3;
  const CtbVect3<double> r2 = q3.Cross(c23) / l23;
  const CtbVect3<double> r1 = r2.Cross(r3);
  // Back-substitution through K from its last row (0, 0, 1): t3 is read directly, t2 needs t3, and
  // t1 needs both, with t2 written out in terms of p.
  const double t3 = p[11];
  const double t2 = (p[7] - v0 * p[11]) * std::sin(theta) / alphaV;
  const double t1 = (p[3] - u0 * p[11] + (alphaU / alphaV) * std::cos(theta) * (p[7] - v0 * p[11])) / alphaU;
  out.extrinsic = MakeAffine34(CtbMatrix33::FromRows(r1, r2, r3), CtbVect3<double>(t1, t2, t3));
  out.alphaU = alphaU;
  out.aspect = alphaV / alphaU;
  out.theta = theta;
  out.principal = CtbVect2<double>(u0, v0);
  return out;
}
