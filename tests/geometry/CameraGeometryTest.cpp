#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/CameraGeometry.h"
#include "tests/geometry/GeometryTestUtil.h"
#include "tests/support/SyntheticCamera.h"

using geometrytest::MatricesNear;
using geometrytest::RodriguesRotation;
using testsupport::SyntheticCamera;
using geometrytest::VectorsNear;

namespace {

const double kPi = 3.141592653589793;

CtbDisto1Camera CameraOf(const SyntheticCamera& s) {
  return CtbDisto1Camera(s.centre, s.rotation, s.focal, s.aspect, s.cx, s.cy, s.k);
}

// Two cameras on one tripod: same centre, different rotations and intrinsics, no distortion.
struct CameraPair {
  SyntheticCamera first, second;
  CameraPair() {
    first.focal = 650;
    first.aspect = 1.05;
    first.cx = 322;
    first.cy = 238;
    first.rotation = RodriguesRotation({0.1, 1, -0.2}, 0.35);
    first.centre = CtbVect3<double>(2, 1, -3);
    second.focal = 910;
    second.aspect = 0.95;
    second.cx = 300;
    second.cy = 260;
    second.rotation = RodriguesRotation({-0.3, 1, 0.4}, 0.6);
    second.centre = first.centre;
  }
};

}  // namespace

TEST(PixelToUnitRay, PrincipalPointLooksAlongTheAxis) {
  for (double k : {0.0, 0.3, -0.3})
    EXPECT_TRUE(VectorsNear(PixelToUnitRay({320, 240}, 1.2, 700, k, {320, 240}), {0, 0, 1}, 0));
}

TEST(PixelToUnitRay, CameraAndWorldRaysMatchTheGroundTruth) {
  SyntheticCamera truth;
  truth.focal = 622.222;
  truth.aspect = 1.1;
  truth.k = -0.15;
  truth.rotation = RodriguesRotation({1, 1, 0}, 0.5);
  truth.centre = CtbVect3<double>(3, 0, 1);
  const CtbDisto1Camera camera = CameraOf(truth);
  for (double y : {0.0, 100.5, 479.0})
    for (double x : {0.0, 333.3, 639.0}) {
      const CtbVect3<double> world = truth.DirectionOfPixel({x, y});
      EXPECT_TRUE(VectorsNear(CtbDisto1Camera::PixelToWorldRay(camera, {x, y}), world, 1e-15));
      EXPECT_TRUE(VectorsNear(CtbDisto1Camera::PixelToCameraRay(camera, {x, y}), truth.rotation.MultVect(world),
                              1e-15));
    }
}

// The batch form feeds solvers whose results must not move by a bit.
TEST(PixelToUnitRay, TheBatchFormGivesTheSameBits) {
  std::vector<CtbVect2<double>> pixels;
  for (double y : {0.0, 17.25, 240.0, 479.5})
    for (double x : {0.0, 1.0 / 3, 320.0, 639.9}) pixels.emplace_back(x, y);
  for (double k : {0.0, 0.08, -0.3}) {
    std::vector<CtbVect3<double>> rays(pixels.size());
    PixelsToUnitRays({321.5, 239.25}, 1.07, 1234.567, k, pixels.data(), pixels.size(), rays.data());
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_EQ(rays[i], PixelToUnitRay({321.5, 239.25}, 1.07, 1234.567, k, pixels[i])) << k << " " << i;
  }
}

TEST(HomographyBetweenCameras, MapsPixelsOfOneCameraOntoTheOther) {
  const CameraPair pair;
  const CtbMatrix33 h = HomographyBetweenCameras(CameraOf(pair.first), CameraOf(pair.second));
  int seen = 0;
  for (double y = 0; y <= 480; y += 48)
    for (double x = 0; x <= 640; x += 64) {
      // A world point seen at (x, y) by the first camera, at some depth.
      const CtbVect3<double> point = pair.first.centre + pair.first.DirectionOfPixel({x, y}) * (5 + x / 100);
      const CtbVect3<double> inSecond = pair.second.rotation.MultVect(point - pair.second.centre);
      if (inSecond.z <= 0) continue;
      const CtbVect2<double> expected = pair.second.PixelOfPoint(point);
      CtbVect2<double> mapped;
      ASSERT_TRUE(ApplyHomography(h, {x, y}, mapped));
      EXPECT_NEAR(mapped.x, expected.x, 1e-9) << x << "," << y;
      EXPECT_NEAR(mapped.y, expected.y, 1e-9) << x << "," << y;
      ++seen;
    }
  EXPECT_GT(seen, 50);
}

TEST(HomographyBetweenCameras, EqualCamerasGiveTheIdentity) {
  const CameraPair pair;
  const CtbDisto1Camera camera = CameraOf(pair.first);
  EXPECT_TRUE(MatricesNear(HomographyBetweenCameras(camera, camera), CtbMatrix33(), 1e-12));
}

TEST(ApplyHomography, PointAtInfinityLeavesTheOutputAlone) {
  CtbVect2<double> out(7, 8);
  EXPECT_FALSE(ApplyHomography(CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0), {3, 4}, out));
  EXPECT_EQ(out, CtbVect2<double>(7, 8));
  EXPECT_FALSE(ApplyHomography(CtbMatrix33(1, 0, 0, 0, 1, 0, NAN, 0, 1), {3, 4}, out));
  EXPECT_EQ(out, CtbVect2<double>(7, 8));
  EXPECT_TRUE(ApplyHomography(CtbMatrix33(2, 0, 1, 0, 3, -1, 0, 0, 0.5), {3, 4}, out));
  EXPECT_EQ(out, CtbVect2<double>(14, 22));
}

TEST(HomographiesAgree, JudgesTheRootMeanSquareGapInsideTheFrame) {
  const CtbMatrix33 identity;
  const PointMap one = {{5, {100, 100}}};
  EXPECT_TRUE(HomographiesAgree(identity, identity, one, 640, 480));
  EXPECT_FALSE(HomographiesAgree(identity, identity, {}, 640, 480));
  // Shifted by 14 and 16 pixels: under and over 15 pixels RMS.
  const PointMap points = {{1, {100, 100}}, {2, {300, 200}}, {3, {500, 400}}};
  EXPECT_TRUE(HomographiesAgree(identity, CtbMatrix33(1, 0, 14, 0, 1, 0, 0, 0, 1), points, 640, 480));
  EXPECT_FALSE(HomographiesAgree(identity, CtbMatrix33(1, 0, 16, 0, 1, 0, 0, 0, 1), points, 640, 480));
  // Points that leave the frame under either homography are not judged.
  const PointMap nearEdge = {{1, {630, 100}}, {2, {300, 200}}};
  EXPECT_TRUE(HomographiesAgree(identity, CtbMatrix33(1, 0, 12, 0, 1, 0, 0, 0, 1), nearEdge, 640, 480));
  const PointMap outside = {{1, {-5, 100}}, {2, {700, 100}}};
  EXPECT_FALSE(HomographiesAgree(identity, identity, outside, 640, 480));
  // A point at infinity is judged at the origin, which lies inside.
  EXPECT_TRUE(HomographiesAgree(CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0), CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0),
                                one, 640, 480));
}

TEST(FrameFromTwoVectors, RightHandedWithTheSecondColumnTowardsB) {
  const CtbVect3<double> a(1, 2, -0.5), b(-1, 0.5, 3);
  const CtbMatrix33 f = FrameFromTwoVectors(a, b);
  EXPECT_TRUE(MatricesNear(f * f.Transpose(), CtbMatrix33(), 1e-15));
  EXPECT_NEAR(f.Determinant(), 1, 1e-15);
  EXPECT_TRUE(VectorsNear(f.Column(0), a / std::sqrt(a.Dot(a)), 1e-15));
  EXPECT_GT(f.Column(1).Dot(b), 0);
  EXPECT_NEAR(f.Column(2).Dot(b), 0, 1e-15);
}

TEST(FrameFromTwoVectors, ParallelVectorsGetAPerpendicular) {
  const CtbMatrix33 f = FrameFromTwoVectors({0, 0, 2}, {0, 0, 5});
  EXPECT_EQ(f.Column(0), CtbVect3<double>(0, 0, 1));
  EXPECT_EQ(f.Column(1), CtbVect3<double>(1, 0, 0));
  EXPECT_EQ(f.Column(2), CtbVect3<double>(0, 1, 0));
  const CtbMatrix33 g = FrameFromTwoVectors({1, -3, 2}, {-2, 6, -4});
  EXPECT_TRUE(MatricesNear(g * g.Transpose(), CtbMatrix33(), 1e-15));
}

TEST(RotationFromVectorPairs, TurnsA2ExactlyOntoA1) {
  const CtbVect3<double> a1(0.2, -1, 3), b1(1, 1, 0), a2(-2, 0.5, 1), b2(0, 1, 1);
  const CtbMatrix33 r = RotationFromVectorPairs(a1, b1, a2, b2);
  const CtbVect3<double> turned = r.MultVect(a2) / std::sqrt(a2.Dot(a2));
  EXPECT_TRUE(VectorsNear(turned, a1 / std::sqrt(a1.Dot(a1)), 1e-15));
  // The plane of (a2, b2) lands on the plane of (a1, b1).
  EXPECT_NEAR(r.MultVect(b2).Dot(a1.Cross(b1)), 0, 1e-14);
}

TEST(RotationFromTwoPixels, RecoversTheTrueRotationFromTwoObservedDirections) {
  for (double k : {0.0, 0.12, -0.12}) {
    SyntheticCamera truth;
    truth.focal = 700;
    truth.aspect = 1.08;
    truth.cx = 310;
    truth.cy = 250;
    truth.k = k;
    truth.rotation = RodriguesRotation({0.5, -1, 0.3}, 1.1);
    // Two stars seen by the camera, judged against the rotation that produced their pixels.
    const CtbVect3<double> v1 = truth.DirectionOfPixel({120, 80});
    const CtbVect3<double> v2 = truth.DirectionOfPixel({560, 400});
    const CtbVect2<double> p1 = truth.PixelOfVector(v1), p2 = truth.PixelOfVector(v2);
    // The camera handed in has another rotation: only its intrinsics and distortion matter.
    const CtbDisto1Camera camera({0, 0, 0}, CtbMatrix33(), truth.focal, truth.aspect, truth.cx, truth.cy, k);
    const CtbMatrix33 r = RotationFromTwoPixels(camera, p1, p2, v1 * 4.0, v2 * 0.5);
    EXPECT_TRUE(MatricesNear(r, truth.rotation, 1e-9)) << "k = " << k;
  }
}

TEST(PanTilt, RoundTripAndTheUnwrapConstant) {
  for (double pan : {-1.5, -0.3, 0.0, 0.7, 1.5})
    for (double tilt : {-1.5, -0.2, 0.0, 1.2}) {
      const CtbVect3<double> d = DirectionFromPanTilt(pan, tilt);
      EXPECT_NEAR(d.Dot(d), 1, 1e-15);
      const PanTilt back = PanTiltFromDirection(d.x, d.y, d.z);
      EXPECT_NEAR(back.pan, pan, 1e-14);
      EXPECT_NEAR(back.tilt, tilt, 1e-14);
    }
  EXPECT_EQ(PanTiltFromDirection(-1, 0, 0).pan, -3.1415927410125732);
  EXPECT_NEAR(PanTiltFromDirection(-1, 1e-9, 0).pan, 3.1415927410125732, 2e-9);
  EXPECT_EQ(PanTiltFromDirection(0, 1, 0).pan, kPi / 2);
  EXPECT_EQ(PanTiltFromDirection(0, -1, 0).pan, -kPi / 2);
  // A negative zero x is still the x = 0 plane.
  EXPECT_EQ(PanTiltFromDirection(-0.0, 1, 0).pan, kPi / 2);
  EXPECT_EQ(PanTiltFromDirection(-0.0, -1, 0).pan, -kPi / 2);
  // Behind the x = 0 plane the pan is unwrapped by the single-precision pi.
  EXPECT_NEAR(PanTiltFromDirection(-1, 1, 0).pan, 0.75 * kPi, 1e-6);
  EXPECT_NEAR(PanTiltFromDirection(0, 0, 2).tilt, kPi / 2, 1e-15);
}

TEST(ReprojectionResidual, VanishesForTheTruePixelToFirstOrder) {
  SyntheticCamera truth;
  truth.focal = 640;
  truth.aspect = 1.2;
  truth.rotation = RodriguesRotation({1, 0.2, -0.4}, 0.25);
  truth.centre = CtbVect3<double>(-1, 2, 0.5);
  for (double k : {0.0, 0.1, -0.1}) {
    truth.k = k;
    const CtbDisto1Camera camera = CameraOf(truth);
    const CtbVect3<double> point(3, 1, 12);
    const CtbVect2<double> pixel = truth.PixelOfPoint(point);
    const CtbVect2<double> r1 = CameraPointResidual(camera, pixel, point);
    EXPECT_NEAR(r1.x, 0, 1e-9);
    EXPECT_NEAR(r1.y, 0, 1e-9);
    const CtbVect2<double> r2 = CameraDirectionResidual(camera, pixel, (point - truth.centre) * 3.0);
    EXPECT_NEAR(r2.x, 0, 1e-9);
    EXPECT_NEAR(r2.y, 0, 1e-9);
    // One pixel off along x shows as about one pixel of residual (scaled by the local distortion).
    const CtbVect2<double> off = ReprojectionResidualAt(truth.rotation, truth.centre, truth.focal, truth.aspect, k,
                                                        {truth.cx, truth.cy}, {pixel.x + 1, pixel.y}, point);
    EXPECT_NEAR(off.x, 1, 0.1);
    EXPECT_NEAR(off.y, 0, 0.05);
  }
}
