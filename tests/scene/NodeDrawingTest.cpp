#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/CtbRect.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgGroup.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgWorldSpace.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"
#include "tests/support/TempFolder.h"

namespace {

// Material kinds the drawing code tests for, made here only to pass them.
class TestCameraMaterial : public CsgCameraMaterial {
 public:
  void Begin(CsgDrawContext&) override {}
  void End(CsgDrawContext&) override {}
  void Apply(CsgDrawContext&) override {}
};
class TestSelectionMaterial : public CsgSelectionMaterial {
 public:
  void Begin(CsgDrawContext&) override {}
  void End(CsgDrawContext&) override {}
  void Apply(CsgDrawContext&) override {}
};

// A 100 x 100 view through a camera at (0, 0, 10) looking down -z.
class NodeDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    context_.SetPort(&port_);
    context_.SetViewportSize(100, 100);
    glViewport(0, 0, 100, 100);
    Clear();
    viewer_.LoadMatrices();
  }
  void Clear() {
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  int LitPixels() {
    glFinish();
    int n = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const uint8_t* p = gl_.Pixel(x, y);
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++n;
      }
    }
    return n;
  }

  OffscreenGl gl_{100, 100};
  TestGlContext glContext_;
  TestGlPort port_{&glContext_};
  CsgCamera viewer_;
  CsgDrawContext context_{&viewer_};
};

TEST_F(NodeDrawing, ANodesPivotIsPickedOnlyInPointModeAndStrictlyWithinTheRadius) {
  CsgTransformed node;
  node.GetTransform().SetTranslation(CtbVect3<double>(1, 0.5, 0));
  node.GetTransform().SetRotatePivot(CtbVect3<double>(0.5, 0, 0));
  const CtbVect3<double> world(1.5, 0.5, 0);
  const CtbPoint at = context_.ProjectToPixel(world);
  context_.SetPickRadius(5);
  const unsigned point = 7, other = 6, third = 8;
  CtbVect3<double> hit(0, 0, 0);
  EXPECT_FALSE(node.PickAtPoint(&at, context_, &hit, &other, nullptr));
  EXPECT_FALSE(node.PickAtPoint(&at, context_, &hit, &third, nullptr));
  EXPECT_FALSE(node.PickAtPoint(&at, context_, &hit, nullptr, nullptr));
  ASSERT_TRUE(node.PickAtPoint(&at, context_, &hit, &point, nullptr));
  EXPECT_NEAR(hit.x, 1.5, 1e-9);
  EXPECT_NEAR(hit.y, 0.5, 1e-9);
  const CtbPoint four(at.x + 4, at.y), five(at.x + 3, at.y + 4);
  EXPECT_TRUE(node.PickAtPoint(&four, context_, &hit, &point, nullptr));
  EXPECT_FALSE(node.PickAtPoint(&five, context_, &hit, &point, nullptr));  // distance 5 = radius

  const CtbRect touching(at.x, at.y - 3, at.x + 3, at.y);
  const CtbRect beside(at.x + 1, at.y - 3, at.x + 4, at.y);
  EXPECT_TRUE(node.PickInRect(&touching, context_, &point, nullptr));
  EXPECT_FALSE(node.PickInRect(&beside, context_, &point, nullptr));
  EXPECT_FALSE(node.PickInRect(&touching, context_, &other, nullptr));
}

TEST_F(NodeDrawing, APivotIsDrawnInTheMarkerPassOnly) {
  CsgTransformed node;
  node.DrawTraverse(context_, nullptr);
  EXPECT_EQ(LitPixels(), 0);
  context_.SetPassNumber(5);
  node.DrawTraverse(context_, nullptr);
  const int lit = LitPixels();
  EXPECT_GT(lit, 0);
  EXPECT_LE(lit, 16 * 16 + 4);  // a 16-pixel halo round a 4-pixel point
  const uint8_t* centre = gl_.Pixel(50, 50);
  EXPECT_GT(centre[2], centre[0]);  // blue
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_DEPTH_TEST);
}

TEST_F(NodeDrawing, AHiddenGroupDrawsNeitherItselfNorItsChildrenWhichStillTraverse) {
  struct Counting : CsgTransformed {
    int traversals = 0, draws = 0;
    void DrawTraverse(CsgDrawContext& c, CsgMaterial* m) override {
      ++traversals;
      CsgTransformed::DrawTraverse(c, m);
    }
    void Draw(CsgDrawContext&, CsgMaterial*) override { ++draws; }
  };
  CsgGroup group;
  Counting a, b;
  group.AddChild(&a);
  group.AddChild(&b);
  group.DrawTraverse(context_, nullptr);
  EXPECT_EQ(a.draws, 1);
  EXPECT_EQ(b.draws, 1);
  group.SetVisible(false);
  group.DrawTraverse(context_, nullptr);
  EXPECT_EQ(a.traversals, 2);
  EXPECT_EQ(b.traversals, 2);
  EXPECT_EQ(a.draws, 1);
  EXPECT_EQ(b.draws, 1);
  group.RemoveAllChildren();
}

TEST_F(NodeDrawing, WhenACameraIsDrawn) {
  CsgCamera other;
  EXPECT_TRUE(other.ShouldDraw(context_));
  EXPECT_FALSE(viewer_.ShouldDraw(context_));
  context_.SetDisplayFlag(5, false);
  EXPECT_FALSE(other.ShouldDraw(context_));
  context_.SetDisplayFlag(5, true);
  other.SetHasImagePlane(true);
  EXPECT_FALSE(other.ShouldDraw(context_));
  other.SetPositioned(true);
  EXPECT_TRUE(other.ShouldDraw(context_));
  context_.SetDisplayFlag(10, true);
  EXPECT_TRUE(other.ShouldDraw(context_));
  viewer_.SetHasImagePlane(true);
  EXPECT_FALSE(other.ShouldDraw(context_));
}

TEST_F(NodeDrawing, ACameraDrawsWithTheMaterialMatchingItsSelection) {
  CsgCamera other;
  other.GetTransform().SetTranslation(CtbVect3<double>(0, 0, 0));
  TestCameraMaterial cameraMaterial;
  TestSelectionMaterial selectionMaterial;
  glColor3ub(255, 255, 255);
  other.DrawTraverse(context_, &selectionMaterial);
  EXPECT_EQ(LitPixels(), 0);
  other.DrawTraverse(context_, &cameraMaterial);
  EXPECT_GT(LitPixels(), 0);
  Clear();
  other.SetSelected(true);
  other.DrawTraverse(context_, &cameraMaterial);
  EXPECT_EQ(LitPixels(), 0);
  other.DrawTraverse(context_, &selectionMaterial);
  EXPECT_GT(LitPixels(), 0);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_NEAR(color[0], 1.0, 1e-6);
  EXPECT_NEAR(color[1], 128 / 255.0, 1e-6);
}

TEST_F(NodeDrawing, ACameraIsPickedThroughTheSelectionBuffer) {
  CsgCamera other;
  other.GetTransform().SetTranslation(CtbVect3<double>(0, 0, 0));
  context_.SetPickRadius(4);
  const CtbPoint centre(50, 50), corner(5, 5);
  EXPECT_TRUE(other.PickAtPoint(&centre, context_, nullptr, nullptr, nullptr));
  EXPECT_FALSE(other.PickAtPoint(&corner, context_, nullptr, nullptr, nullptr));
  GLint mode = 0;
  glGetIntegerv(GL_RENDER_MODE, &mode);
  EXPECT_EQ(mode, GL_RENDER);
  const CtbRect around(45, 45, 55, 55), away(0, 0, 10, 10);
  EXPECT_TRUE(other.PickInRect(&around, context_, nullptr, nullptr));
  EXPECT_FALSE(other.PickInRect(&away, context_, nullptr, nullptr));
  EXPECT_FALSE(viewer_.PickAtPoint(&centre, context_, nullptr, nullptr, nullptr));
}

TEST_F(NodeDrawing, TheImagePlaneShowsThePhotographAcrossTheView) {
  testsupport::TempFolder folder;
  CtbImageT<CtbColor> image(16, 16, true);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) image.Row(y)[x] = CtbColor(250, 20, 10);
  }
  const std::string path = folder.File("shot.png");
  ASSERT_TRUE(CtbPNGSaver().Save(&image, path));
  double left, right, bottom, top, nearPlane, farPlane;
  viewer_.GetFrustum(left, right, bottom, top, nearPlane, farPlane);
  const double half = viewer_.GetImagePlaneDistance() * right / nearPlane;
  viewer_.SetImagePlane(CtbString(path), -half, half, -half, half, 16, 16, 77, context_);
  EXPECT_TRUE(viewer_.HasImagePlane());
  viewer_.LoadMatrices();
  glMultMatrixd(viewer_.GetWorldMatrix().m);
  viewer_.DrawImagePlane(context_);
  EXPECT_TRUE(port_.IsTextureResident(77));
  EXPECT_EQ(viewer_.GetTextureLimit(), 4096);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glFinish();
  for (const auto& [x, y] : {std::pair{50, 50}, std::pair{10, 90}, std::pair{90, 10}}) {
    const uint8_t* p = gl_.Pixel(x, y);
    EXPECT_EQ(p[0], 250) << x << "," << y;
    EXPECT_EQ(p[1], 20) << x << "," << y;
  }
  // A new image plane gives the old texture back.
  viewer_.SetImagePlane(CtbString(path), -half, half, -half, half, 16, 16, 78, context_);
  EXPECT_FALSE(port_.IsTextureResident(77));
  port_.AcquireFileTexture(CtbString(path), 78, false);
  port_.AcquireFileTexture(CtbString(path), 78, false);
  viewer_.ReleaseImageTexture(context_);
  EXPECT_FALSE(port_.IsTextureResident(78));
}

TEST_F(NodeDrawing, TheWorldSpaceDrawsOnlyWithAManipulatorMaterialWhileVisible) {
  CsgWorldSpace space;
  CsgManipulatorMaterial manipulator;
  TestCameraMaterial other;
  space.Draw(context_, &manipulator);  // hidden at first
  EXPECT_EQ(LitPixels(), 0);
  space.SetVisible(true);
  space.Draw(context_, &other);
  EXPECT_EQ(LitPixels(), 0);
  space.Draw(context_, &manipulator);
  EXPECT_GT(LitPixels(), 0);
  // The x axis runs 50 pixels to the right of the origin, in red.
  const uint8_t* onX = gl_.Pixel(50 + 25, 50);
  EXPECT_EQ(onX[0], 255);
  EXPECT_EQ(onX[1], 0);
}

TEST_F(NodeDrawing, TheWorldSpacePickMakesTheNearestGizmoPointHot) {
  CsgWorldSpace space;
  space.SetVisible(true);
  context_.SetPickRadius(3);
  const double s = context_.PixelSizeAt(CtbVect3<double>(0, 0, 0), 50);
  const CtbPoint xEnd = context_.ProjectToPixel(CtbVect3<double>(s, 0, 0));
  CtbVect3<double> hit(0, 0, 0);
  ASSERT_TRUE(space.PickAtPoint(&xEnd, context_, &hit, nullptr, nullptr));
  EXPECT_EQ(space.GetHotPoint(), &space.GetXAxisPoint());
  EXPECT_NEAR(hit.x, s, 1e-9);
  const CtbPoint nowhere(2, 2);
  EXPECT_FALSE(space.PickAtPoint(&nowhere, context_, &hit, nullptr, nullptr));
  EXPECT_EQ(space.GetHotPoint(), nullptr);
  const CtbPoint b = context_.ProjectToPixel(space.GetScalePointB());
  const CtbRect aroundB(b.x - 1, b.y - 1, b.x + 1, b.y + 1);
  EXPECT_TRUE(space.PickInRect(&aroundB, context_, nullptr, nullptr));
  EXPECT_EQ(space.GetHotPoint(), &space.GetScalePointB());
  space.SetVisible(false);
  EXPECT_FALSE(space.PickInRect(&aroundB, context_, nullptr, nullptr));
}

}  // namespace
