/*
 * Checks a pinhole camera with one radial distortion coefficient, along with the free functions
 * that distort, undistort and decompose a projection matrix. SyntheticCamera supplies the
 * reference answers: a shared tilted pose is turned into the camera under test, and pixels, rays
 * and world points are compared between the two. Undistortion is a direct polynomial while
 * distortion must solve a cubic, so the round trips start from distorted points and go through
 * both. Later tests cover partial parameter updates, recovery of a camera from a 3x4 matrix, and a
 * singular camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CtbDisto1Camera.h"
#include "tests/geometry/GeometryTestUtil.h"
#include "tests/support/SyntheticCamera.h"

using geometrytest::MatricesNear;
using geometrytest::RodriguesRotation;
using testsupport::SyntheticCamera;
using geometrytest::VectorsNear;

namespace {

const int kWidth = 640, kHeight = 480;

// Passes the same pose, intrinsics and coefficient to the class under test, so any disagreement
// with the reference comes from the projection maths and not from the setup.
CtbDisto1Camera CameraOf(const SyntheticCamera& s) {
  return CtbDisto1Camera(s.centre, s.rotation, s.focal, s.aspect, s.cx, s.cy, s.k);
}

SyntheticCamera TiltedCamera(double k) {
  SyntheticCamera s;
  s.focal = 622.222;
  // With unequal scales the vertical focal length is 622.222 * 1.1, about 684.44, so mixing up the
  // x and y scales changes the pixels.
  s.aspect = 1.1;
  s.cx = 330;
  s.cy = 235;
  s.k = k;
  s.rotation = RodriguesRotation({0.3, -1, 0.2}, 0.6);
  s.centre = CtbVect3<double>(1, -2, 0.5);
  return s;
}

}  // namespace

TEST(CtbDisto1Camera, DefaultCameraIsTheNormalisedPinhole) {
  const CtbDisto1Camera camera;
  // Division by depth gives (2/2, 4/2) = (1, 2); these values are exact in binary, which is why
  // exact comparison works here.
  const CtbVect2<double> p = camera.ProjectFromCamera({2, 4, 2});
  EXPECT_EQ(p, CtbVect2<double>(1, 2));
  EXPECT_TRUE(VectorsNear(camera.BackProjectToCamera({1, 2}), {1, 2, 1}, 0));
  EXPECT_EQ(camera.GetDistortion(), 0);
}

TEST(CtbDisto1Camera, CentreAndPrincipalPoint) {
  const CtbDisto1Camera camera({1, 2, 3}, CtbMatrix33(), 1000, 1, 320, 240, 0);
  EXPECT_TRUE(VectorsNear(camera.GetCentre(), {1, 2, 3}, 1e-15));
  // Project takes an offset from the camera centre, not a world point: {0, 0, 1} lands on the
  // principal point although the centre is at {1, 2, 3}.
  const CtbVect2<double> p = camera.Project({0, 0, 1});
  EXPECT_EQ(p, CtbVect2<double>(320, 240));
}

TEST(CtbDisto1Camera, DistortionCentreIsAlwaysTheOrigin) {
  EXPECT_EQ(CtbDisto1Camera().GetDistortionCentre(), CtbVect2<double>(0, 0));
  // The centre is expressed in normalised coordinates, after the principal point has been
  // subtracted, so it stays (0, 0) even though cx and cy are 330 and 235.
  EXPECT_EQ(CameraOf(TiltedCamera(-0.2)).GetDistortionCentre(), CtbVect2<double>(0, 0));
}

// Projection against the independent pinhole, and both round trips, over the whole image.
class CameraWithDistortion : public ::testing::TestWithParam<double> {};

TEST_P(CameraWithDistortion, ProjectsLikeTheGroundTruthPinhole) {
  const SyntheticCamera truth = TiltedCamera(GetParam());
  const CtbDisto1Camera camera = CameraOf(truth);
  for (int y = 0; y <= kHeight; y += 40)
    for (int x = 0; x <= kWidth; x += 40) {
      const CtbVect3<double> direction = truth.DirectionOfPixel({double(x), double(y)});
      // The factor 3 must cancel in the perspective division, since every point along a ray shares
      // one pixel.
      const CtbVect2<double> p = camera.Project(direction * 3.0);
      EXPECT_NEAR(p.x, x, 1e-9) << x << "," << y;
      EXPECT_NEAR(p.y, y, 1e-9) << x << "," << y;
      // Back-projection gives the same direction, not normalised.
      const CtbVect3<double> ray = camera.BackProject({double(x), double(y)});
      EXPECT_TRUE(VectorsNear(ray * (1 / std::sqrt(ray.Dot(ray))), direction, 1e-12));
      // And a world point, taken relative to the centre, projects where the truth does.
      const CtbVect3<double> point = truth.centre + direction * 7.5;
      const CtbVect2<double> q = camera.Project(point - camera.GetCentre());
      const CtbVect2<double> expected = truth.PixelOfPoint(point);
      EXPECT_NEAR(q.x, expected.x, 1e-9);
      EXPECT_NEAR(q.y, expected.y, 1e-9);
    }
}

TEST_P(CameraWithDistortion, DistortionInvertsOverTheImage) {
  const double k = GetParam();
  const SyntheticCamera truth = TiltedCamera(k);
  for (int y = 0; y <= kHeight; y += 16)
    for (int x = 0; x <= kWidth; x += 16) {
      // Distortion works on normalised coordinates: the offset from the principal point divided by
      // the focal length of that axis, where the vertical one includes the aspect.
      const CtbVect2<double> d((x - truth.cx) / truth.focal, (y - truth.cy) / (truth.focal * truth.aspect));
      const CtbVect2<double> u = UndistortPoint(k, d.x, d.y);
      const CtbVect2<double> back = DistortPoint(k, u.x, u.y);
      EXPECT_NEAR(back.x, d.x, 1e-12) << x << "," << y;
      EXPECT_NEAR(back.y, d.y, 1e-12) << x << "," << y;
    }
}

// For negative k the undistorted radius r(1 + k r^2) stops growing at r = sqrt(-1 / (3k)), beyond
// which the inverse is ambiguous. With k = -0.5 that limit is about 0.816, while the farthest
// image corner (0, 480) has r of about 0.640, so the round trip stays on the invertible part. A
// stronger negative coefficient or a wider image needs this checked again.
INSTANTIATE_TEST_SUITE_P(Coefficients, CameraWithDistortion,
                         ::testing::Values(0.0, 0.2, -0.2, 0.05, -0.05, 1e-6, -1e-6, 0.5, -0.5));

TEST(DistortPoint, InvertsUndistortOnBothBranches) {
  // For k = -0.1 and |d| = 0.5 the cubic has three real roots and the trigonometric form is used.
  for (double k : {0.1, -0.1}) {
    const CtbVect2<double> d(0.3, -0.4);
    const CtbVect2<double> u = UndistortPoint(k, d.x, d.y);
    const CtbVect2<double> back = DistortPoint(k, u.x, u.y);
    EXPECT_NEAR(back.x, d.x, 1e-12);
    EXPECT_NEAR(back.y, d.y, 1e-12);
  }
}

TEST(DistortPoint, TinyCoefficientsStayAccurate) {
  // The closed form alone loses precision for tiny k and overflows for k near 1e-120.
  for (double k : {1e-9, -1e-9, 1e-14, 1e-20, -1e-20, 1e-120, -1e-120, 5e-324}) {
    const CtbVect2<double> d(0.5, 0.3);
    const CtbVect2<double> u = UndistortPoint(k, d.x, d.y);
    const CtbVect2<double> back = DistortPoint(k, u.x, u.y);
    // The tolerance is tight enough that returning the input unchanged would fail for k = 1e-9,
    // where the correction is about 0.5 * 3.4e-10.
    EXPECT_NEAR(back.x, d.x, 1e-15) << k;
    EXPECT_NEAR(back.y, d.y, 1e-15) << k;
  }
}

TEST(DistortPoint, OriginAndZeroCoefficientAreFixed) {
  // At the origin both radii are zero, so a scale formed as their ratio would be 0/0; the result
  // must still be exactly zero.
  EXPECT_EQ(DistortPoint(0.3, 0, 0), CtbVect2<double>(0, 0));
  EXPECT_EQ(UndistortPoint(0.3, 0, 0), CtbVect2<double>(0, 0));
  EXPECT_EQ(DistortPoint(0, 0.25, -0.5), CtbVect2<double>(0.25, -0.5));
  EXPECT_EQ(UndistortPoint(0, 0.25, -0.5), CtbVect2<double>(0.25, -0.5));
  // Pins the model u = d(1 + k|d|^2): 1 + 0.5 * 0.25 = 1.125.
  EXPECT_EQ(UndistortPoint(0.5, 0.5, 0), CtbVect2<double>(0.5 * 1.125, 0));
}

TEST(CtbDisto1Camera, SetParametersKeepsWhatIsNotGiven) {
  CtbDisto1Camera camera({1, 2, 3}, RodriguesRotation({0, 1, 0}, 0.3), 500, 1, 320, 240, 0.1);
  const CtbMatrix33 turn = RodriguesRotation({1, 0, 1}, -0.7);
  // Arguments run centre, rotation, focal, aspect, principal point, coefficient, and nullopt keeps
  // the current value. Changing only the rotation must still update the extrinsic translation,
  // which is -R * centre, or the centre would move.
  camera.SetParameters(std::nullopt, turn, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(VectorsNear(camera.GetCentre(), {1, 2, 3}, 1e-14));
  EXPECT_TRUE(MatricesNear(Affine34Linear(camera.GetExtrinsic()), turn, 0));

  camera.SetParameters(CtbVect3<double>(-4, 0, 1), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt);
  EXPECT_TRUE(VectorsNear(camera.GetCentre(), {-4, 0, 1}, 1e-14));
  EXPECT_TRUE(MatricesNear(Affine34Linear(camera.GetExtrinsic()), turn, 1e-15));

  camera.SetParameters(std::nullopt, std::nullopt, std::nullopt, 2.0, std::nullopt, std::nullopt);
  // The aspect multiplies the kept focal length, so the vertical entry becomes 500 * 2 = 1000.
  EXPECT_EQ(camera.GetIntrinsicRows(), (Matrix23{500, 0, 320, 0, 1000, 240}));
  EXPECT_EQ(camera.GetDistortion(), 0.1);

  camera.SetParameters(std::nullopt, std::nullopt, 250.0, std::nullopt, CtbVect2<double>(10, 20), -0.3);
  // The aspect of 2 set earlier survives a focal change, giving 250 * 2 = 500 vertically.
  EXPECT_EQ(camera.GetIntrinsicRows(), (Matrix23{250, 0, 10, 0, 500, 20}));
  EXPECT_EQ(camera.GetDistortion(), -0.3);
}

TEST(CtbDisto1Camera, InverseExtrinsicOfARigidCameraIsTransposeAndCentre) {
  const SyntheticCamera truth = TiltedCamera(0);
  const Affine34 inv = CameraOf(truth).GetInverseExtrinsic();
  // The extrinsic maps X to R(X - C), so its inverse has the transposed rotation as its linear
  // part and the centre C as its last column.
  EXPECT_TRUE(MatricesNear(Affine34Linear(inv), truth.rotation.Transpose(), 1e-15));
  EXPECT_TRUE(VectorsNear(Affine34Column(inv, 3), truth.centre, 1e-14));
}

TEST(CtbDisto1Camera, FromProjectionMatrixRecoversTheCamera) {
  const SyntheticCamera truth = TiltedCamera(0);
  const CtbMatrix33 k(truth.focal, 0, truth.cx, 0, truth.focal * truth.aspect, truth.cy, 0, 0, 1);
  const CtbMatrix33 kr = k * truth.rotation;
  // Any non-zero positive scale of P is the same camera.
  const CtbMatrix33 m = CtbMatrix33(kr.m[0] * 2.5, kr.m[1] * 2.5, kr.m[2] * 2.5, kr.m[3] * 2.5, kr.m[4] * 2.5,
                                    kr.m[5] * 2.5, kr.m[6] * 2.5, kr.m[7] * 2.5, kr.m[8] * 2.5);
  // The last column is -M * C, which makes the centre the null point of P whatever the scale; the
  // factor 2.5 has to be divided out before the focal lengths can match.
  const Affine34 p = MakeAffine34(m, -m.MultVect(truth.centre));
  const CtbDisto1Camera camera = CtbDisto1Camera::FromProjectionMatrix(p);
  EXPECT_TRUE(MatricesNear(Affine34Linear(camera.GetExtrinsic()), truth.rotation, 1e-12));
  EXPECT_TRUE(VectorsNear(camera.GetCentre(), truth.centre, 1e-12));
  const Matrix23 rows = camera.GetIntrinsicRows();
  EXPECT_NEAR(rows[0], truth.focal, 1e-9);
  EXPECT_NEAR(rows[4], truth.focal * truth.aspect, 1e-9);
  EXPECT_NEAR(rows[2], truth.cx, 1e-9);
  EXPECT_NEAR(rows[5], truth.cy, 1e-9);
  EXPECT_EQ(rows[1], 0);
  EXPECT_EQ(camera.GetDistortion(), 0);
}

TEST(DecomposeProjectionMatrix, RecoversSkewedIntrinsicsAndPlacement) {
  const double alphaU = 700, alphaV = 760, theta = 1.45, u0 = 300, v0 = 250;
  // Theta is the angle between the pixel axes in radians. At 1.45, a little under a right angle,
  // the skew entry is about -85; at pi/2 it would vanish and the vertical entry would be plain
  // alphaV.
  const CtbMatrix33 k(alphaU, -alphaU / std::tan(theta), u0, 0, alphaV / std::sin(theta), v0, 0, 0, 1);
  const CtbMatrix33 r = RodriguesRotation({-1, 2, 0.5}, 0.9);
  const CtbVect3<double> t(0.4, -1.5, 6);
  const CtbMatrix33 m = k * r;
  // Here the last column is K * t, so the decomposition has to remove the intrinsics to return t
  // itself, not the camera centre.
  const CtbVect3<double> kt = k.MultVect(t);
  const ProjectionDecomposition d = DecomposeProjectionMatrix(MakeAffine34(m, kt));
  EXPECT_NEAR(d.alphaU, alphaU, 1e-9);
  EXPECT_NEAR(d.aspect, alphaV / alphaU, 1e-12);
  EXPECT_NEAR(d.theta, theta, 1e-12);
  EXPECT_NEAR(d.principal.x, u0, 1e-9);
  EXPECT_NEAR(d.principal.y, v0, 1e-9);
  EXPECT_TRUE(MatricesNear(Affine34Linear(d.extrinsic), r, 1e-12));
  EXPECT_TRUE(VectorsNear(Affine34Column(d.extrinsic, 3), t, 1e-12));
}

TEST(CtbDisto1Camera, SingularIntrinsicsGiveNonFiniteRays) {
  // A zero focal length makes the intrinsics non-invertible; the contract is a non-finite ray that
  // callers can detect with isfinite, and the test accepts infinity or NaN alike.
  const CtbDisto1Camera camera({0, 0, 0}, CtbMatrix33(), 0, 1, 0, 0, 0);
  const CtbVect3<double> ray = camera.BackProjectToCamera({3, 4});
  EXPECT_FALSE(std::isfinite(ray.x));
}
