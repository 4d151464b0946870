#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <numbers>

#include "geometry/CtbMatrix33.h"
#include "scene/CsgCamera.h"
#include "scene/CsgGroup.h"
#include "tests/scene/OffscreenGl.h"

namespace {

using V = CtbVect3<double>;
using P = CtbVect2<double>;

constexpr double kPi = std::numbers::pi;

double DefaultHalfSide() { return 0.0075 * std::tan(23.4866 * kPi / 180.0); }

TEST(CameraNode, NewCameraHasTheDefaultView) {
  CsgCamera camera;
  EXPECT_EQ(camera.GetName(), "Camera");
  EXPECT_EQ(camera.GetFieldOfView(), 46.9732);
  EXPECT_EQ(camera.GetTransform().GetTranslation(), V(0, 0, 10));
  EXPECT_EQ(camera.GetTransform().GetRotation(), V(0, 0, 0));
  double l, r, b, t, n, f;
  camera.GetFrustum(l, r, b, t, n, f);
  const double h = DefaultHalfSide();
  EXPECT_NEAR(l, -h, 1e-15);
  EXPECT_NEAR(r, h, 1e-15);
  EXPECT_NEAR(b, -h, 1e-15);
  EXPECT_NEAR(t, h, 1e-15);
  EXPECT_EQ(n, 0.01);
  EXPECT_EQ(f, 5000.0);
  EXPECT_EQ(camera.GetTargetDistance(), 10.0);
  EXPECT_EQ(camera.GetImagePlaneDistance(), 2500.0);
  EXPECT_FALSE(camera.HasImagePlane());
  EXPECT_TRUE(camera.IsGridDirty());
  EXPECT_FALSE(camera.IsHideable());
}

TEST(CameraNode, FieldOfViewResetsTheView) {
  CsgCamera camera;
  camera.GetTransform().SetTranslation(V(1, 2, 3));
  camera.SetImagePlaneRect(-1, 1, -1, 1);
  camera.SetHasImagePlane(true);
  camera.SetFieldOfView(90);
  EXPECT_EQ(camera.GetTransform().GetTranslation(), V(0, 0, 10));
  EXPECT_FALSE(camera.HasImagePlane());
  double l, r, b, t, n, f;
  camera.GetFrustum(l, r, b, t, n, f);
  EXPECT_NEAR(t, 0.0075, 1e-15);
  EXPECT_NEAR(l, -0.0075, 1e-15);
}

TEST(CameraNode, ProjectionMatrixEqualsGlFrustum) {
  OffscreenGl gl(8, 8);
  ASSERT_TRUE(gl.IsCurrent());
  CsgCamera camera;
  const double frustums[][6] = {{-0.3, 0.5, -0.2, 0.4, 0.1, 100}, {-1, 1, -1, 1, 1, 10}, {0.1, 0.7, -0.9, -0.2, 2, 3}};
  for (const auto& fr : frustums) {
    camera.SetFrustum(fr[0], fr[1], fr[2], fr[3], fr[4], fr[5]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(fr[0], fr[1], fr[2], fr[3], fr[4], fr[5]);
    double mesa[16];
    glGetDoublev(GL_PROJECTION_MATRIX, mesa);
    const CtbMatrix44 ours = camera.GetProjectionMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours.m[i], mesa[i], 1e-6 * (1 + std::fabs(mesa[i]))) << i;
  }
  // LoadMatrices hands both matrices to GL.
  camera.GetTransform().SetTranslation(V(1, 2, 3));
  camera.LoadMatrices();
  double modelView[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  EXPECT_NEAR(modelView[12], -1, 1e-6);
  EXPECT_NEAR(modelView[14], -3, 1e-6);
}

TEST(CameraNode, ProjectAndUnprojectAreInverse) {
  CsgCamera camera;
  camera.GetTransform().SetRotation(V(0.2, -0.4, 0.1));
  const CtbVect4 world(0.3, -0.2, 2.0, 1);
  const CtbVect4 ndc = camera.ProjectToNormalized(world);
  EXPECT_EQ(ndc.w, 1);
  const CtbVect4 back = camera.UnprojectToWorld(ndc);
  EXPECT_NEAR(back.x, world.x, 1e-6);
  EXPECT_NEAR(back.y, world.y, 1e-6);
  EXPECT_NEAR(back.z, world.z, 1e-6);
}

TEST(CameraNode, ProjectToNormalizedLeavesAZeroWUndivided) {
  CsgCamera camera;
  camera.GetTransform().SetTranslation(V(0, 0, 0));
  // A point in the camera's own plane z = 0 has w' = 0.
  const CtbVect4 p = camera.ProjectToNormalized(CtbVect4(0.5, 0.25, 0, 1));
  const CtbMatrix44 proj = camera.GetProjectionMatrix();
  EXPECT_DOUBLE_EQ(p.x, proj.m[0] * 0.5);
  EXPECT_DOUBLE_EQ(p.y, proj.m[5] * 0.25);
  EXPECT_EQ(p.w, 1);
}

TEST(CameraNode, TargetFollowsTheViewingAxis) {
  CsgGroup parent;
  CsgCamera camera;
  camera.SetParent(&parent);
  parent.GetTransform().SetScale(V(2, 2, 2));
  camera.GetTransform().SetRotation(V(0, kPi / 2, 0));  // looking along -x
  const V eye = camera.LocalToWorldPoint(V(0, 0, 0));
  const V target = camera.GetTargetPoint();
  EXPECT_NEAR(target.x - eye.x, -20, 1e-9);
  EXPECT_NEAR(camera.GetWorldTargetDistance(), 20, 1e-9);
  const V q = camera.SetTargetDistance(3);
  // Three world lengths of the (scaled) axis is six world units, three local ones.
  EXPECT_NEAR(camera.GetTargetDistance(), 3, 1e-9);
  EXPECT_NEAR(q.z, -3, 1e-9);
}

TEST(CameraNode, CameraModelMapsDistortedToIdealAndBack) {
  CsgCamera camera;
  const CtbDisto1Camera shot(V(0, 0, 0), CtbMatrix33(), 800, 1, 320, 240, 0.2);
  camera.SetCameraModel(0.2, shot);
  EXPECT_EQ(camera.GetIdealModel().GetDistortion(), 0);
  EXPECT_EQ(camera.GetDistortedModel().GetDistortion(), 0.2);
  const P corner(600, 40);
  const P ideal = camera.MapDistortedToIdeal(corner);
  EXPECT_GT(std::fabs(ideal.x - corner.x), 1);
  const P back = camera.MapIdealToDistorted(ideal);
  EXPECT_NEAR(back.x, corner.x, 1e-6);
  EXPECT_NEAR(back.y, corner.y, 1e-6);
}

TEST(CameraNode, SameModelKeyKeepsTheGridClean) {
  CsgCamera camera;
  const CtbDisto1Camera shot(V(0, 0, 0), CtbMatrix33(), 800, 1, 320, 240, 0.1);
  camera.SetCameraModel(0.1, shot);
  camera.ComputeDistortionGrid();
  EXPECT_FALSE(camera.IsGridDirty());
  camera.SetCameraModel(0.1, shot);
  EXPECT_FALSE(camera.IsGridDirty());
  camera.SetCameraModel(0.2, shot);
  EXPECT_TRUE(camera.IsGridDirty());
}

TEST(CameraNode, ImagePixelsAndWorldPointsRoundTrip) {
  // The image-plane rectangle (x0, x1, y0, y1) centred on the axis, then off it on either side.
  const std::array<double, 4> rectangles[] = {
      {-320, 320, -240, 240}, {-100, 540, -400, 80}, {10, 650, 5, 485}, {-900, -260, -30, 450}};
  for (const auto& [x0, x1, y0, y1] : rectangles) {
    SCOPED_TRACE(testing::Message() << "rectangle " << x0 << " " << x1 << " " << y0 << " " << y1);
    CsgCamera camera;
    camera.GetTransform().SetTranslation(V(1, -2, 3));
    camera.GetTransform().SetRotation(V(0.1, 0.3, -0.2));
    const CtbDisto1Camera shot(V(0, 0, 0), CtbMatrix33(), 800, 1, 320, 240, 0.05);
    camera.SetCameraModel(0.05, shot);
    camera.SetImagePlaneRect(x0, x1, y0, y1);
    camera.SetImagePlaneDistance(800);
    camera.SetImageSize(640, 480);
    for (const P pixel : {P(320, 240), P(10, 20), P(600, 470)}) {
      const V world = camera.ImagePixelToWorld(pixel);
      // The point lies on the image plane, 800 in front of the camera.
      EXPECT_NEAR(camera.WorldToLocalPoint(world).z, -800, 1e-9);
      const P back = camera.WorldToImagePixel(world);
      EXPECT_NEAR(back.x, pixel.x, 1e-6);
      EXPECT_NEAR(back.y, pixel.y, 1e-6);
    }
    // And the other way: a world point on the image plane comes back from its pixel.
    const V onPlane = camera.LocalToWorldPoint(V((x0 + 3 * x1) / 4, (3 * y0 + y1) / 4, -800));
    const V again = camera.ImagePixelToWorld(camera.WorldToImagePixel(onPlane));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(again[axis], onPlane[axis], 1e-6);
  }
  // On a centred rectangle the centre pixel sits on the viewing axis.
  CsgCamera camera;
  camera.SetImagePlaneRect(-320, 320, -240, 240);
  camera.SetImagePlaneDistance(800);
  camera.SetImageSize(640, 480);
  const V centre = camera.WorldToLocalPoint(camera.ImagePixelToWorld(P(320, 240)));
  EXPECT_NEAR(centre.x, 0, 1e-9);
  EXPECT_NEAR(centre.y, 0, 1e-9);
}

TEST(CameraNode, CopyCarriesTheFieldsAndMarksTheGrid) {
  CsgCamera a;
  a.SetFieldOfView(60);
  a.GetTransform().SetTranslation(V(4, 5, 6));
  a.SetShotName(CtbString("Shot 1"));
  a.SetPositioned(true);
  a.ComputeDistortionGrid();
  a.CacheImagePlaneCorners();
  CsgCamera b;
  b = a;
  EXPECT_EQ(b.GetFieldOfView(), 60);
  EXPECT_EQ(b.GetTransform().GetTranslation(), V(4, 5, 6));
  EXPECT_EQ(b.GetShotName(), "Shot 1");
  EXPECT_TRUE(b.IsPositioned());
  EXPECT_TRUE(b.HasCachedCorners());
  EXPECT_TRUE(b.IsGridDirty());
}

TEST(CameraNode, PlaneMappings) {
  CsgCamera camera;
  camera.SetImagePlaneDistance(100);
  const V q(2, 4, -8);
  const V onImage = camera.ProjectToImagePlane(q);
  EXPECT_EQ(onImage, V(25, 50, -100));
  const V onNear = camera.ProjectToNearPlane(q);
  EXPECT_NEAR(onNear.z, -0.01, 1e-18);
  double a = 1, b = 2, c = 3, d = 4;
  camera.ScaleNearToImagePlane(a, b, c, d);
  EXPECT_DOUBLE_EQ(d, 40000);
  camera.ScaleImagePlaneToNear(a, b, c, d);
  EXPECT_DOUBLE_EQ(d, 4);
}

}  // namespace
