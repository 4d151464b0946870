#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/CtbRect.h"
#include "core/CtbString.h"
#include "database/CtbDatabase.h"
#include "database/CtbLocator.h"
#include "database/CtbMarker.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbShot.h"
#include "scene/CoglPort.h"
#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "scene/CsgLocator.h"
#include "scene/CsgMaterial.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"

namespace {

using V3 = CtbVect3<double>;

class TestSelectionMaterial : public CsgSelectionMaterial {
 public:
  void Begin(CsgDrawContext&) override {}
  void End(CsgDrawContext&) override {}
  void Apply(CsgDrawContext&) override {}
};
class TestCameraMaterial : public CsgCameraMaterial {
 public:
  void Begin(CsgDrawContext&) override {}
  void End(CsgDrawContext&) override {}
  void Apply(CsgDrawContext&) override {}
};

// A port whose fonts are the built-in 8 x 13 glyphs, 10 pixels apart.
class LabelPort : public TestGlPort {
 public:
  using TestGlPort::TestGlPort;
  bool CreateFontLists(const CtbString&, int, int firstList) override {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int code = 0; code < 255; ++code) {
      glNewList(static_cast<GLuint>(firstList + code), GL_COMPILE);
      glBitmap(8, 13, 0, 2, 10, 0, CoglStringCached::Glyph(static_cast<char16_t>(code)));
      glEndList();
    }
    return true;
  }
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kBackground{90, 90, 90};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPointColor{128, 128, 255};  // the locator material's
constexpr Rgb kLabelColor{0, 0, 128};
constexpr Rgb kSelectionColor{255, 128, 64};  // the context's

// A 100 x 100 view through a camera at (0, 0, 10) looking down -z. The project has a reconstructed
// locator "Corner" and two shots; the node stands at (0.3, -0.2, 1).
class LocatorDrawing : public ::testing::Test {
 protected:
  static constexpr int kSize = 100;

  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    CsgDrawContext::ResetSharedValues();
    context_.SetPort(&port_);
    context_.SetViewportSize(kSize, kSize);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_DEPTH_TEST);
    Clear();
    record_ = new CtbLocator;
    record_->SetName(CtbString("Corner"));
    record_->hasPosition = true;
    locatorId_ = database_.AddLocator(record_, false);
    shotId_ = database_.AddShot(new CtbShot, false);
    otherShotId_ = database_.AddShot(new CtbShot, false);
    node_.SetReferenceId(locatorId_);
    node_.GetTransform().SetTranslation(V3(0.3, -0.2, 1));
  }

  void Clear() {
    glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void AddMarker(int shot, double x, double y, double size, int set = CtbMarkerDatabase::kSetFull) {
    database_.InsertMarker(CtbMarker(x, y, 0, size), set, 0, shot, locatorId_);
  }
  // The view's camera shows the first shot's 100 x 100 image exactly across the view.
  void ShowFirstShot(bool positioned) {
    double l, r, b, t, n, f;
    viewer_.GetFrustum(l, r, b, t, n, f);
    const double k = viewer_.GetImagePlaneDistance() / n;
    viewer_.SetImagePlane(CtbString(""), l * k, r * k, b * k, t * k, kSize, kSize, shotId_, context_);
    viewer_.SetPositioned(positioned);
  }
  // The pixel (y up) of a world point by the pinhole rule of the view.
  CtbPoint ExpectedPixel(const V3& world) const {
    double l, r, b, t, n, f;
    viewer_.GetFrustum(l, r, b, t, n, f);
    const double depth = 10 - world.z;
    const double x = (n * world.x / depth / r + 1) * kSize / 2;
    const double y = (n * world.y / depth / t + 1) * kSize / 2;
    return CtbPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  }

  void Draw(CsgMaterial* material) {
    viewer_.LoadMatrices();
    node_.DrawTraverse(context_, material);
    glFinish();
  }
  template <class Step>
  void DrawInNodeSpace(Step step) {
    viewer_.LoadMatrices();
    glPushMatrix();
    glMultMatrixd(node_.GetLocalMatrix().m);
    step();
    glPopMatrix();
    glFinish();
  }
  std::vector<Rgb> Read() {
    std::vector<uint8_t> rgba(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<Rgb> pixels(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i) pixels[i] = Rgb{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
    return pixels;
  }
  static int Count(const std::vector<Rgb>& pixels, Rgb colour) {
    int n = 0;
    for (const Rgb& p : pixels) n += p == colour ? 1 : 0;
    return n;
  }
  // The bounding box (x0, y0, x1, y1, inclusive) of the pixels of a colour.
  static CtbRect Extent(const std::vector<Rgb>& pixels, Rgb colour) {
    CtbRect e(kSize, kSize, -1, -1);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (!(pixels[y * kSize + x] == colour)) continue;
        e.left = std::min(e.left, x);
        e.top = std::min(e.top, y);
        e.right = std::max(e.right, x);
        e.bottom = std::max(e.bottom, y);
      }
    }
    return e;
  }

  OffscreenGl gl_{kSize, kSize};
  TestGlContext glContext_;
  LabelPort port_{&glContext_};
  CsgCamera viewer_;
  CsgDrawContext context_{&viewer_};
  CtbDatabase database_{false};
  CsgLocator node_{&database_};
  CtbLocator* record_ = nullptr;
  int locatorId_ = -1;
  int shotId_ = -1;
  int otherShotId_ = -1;
  CsgLocatorMaterial material_;
  TestSelectionMaterial selection_;
};

TEST_F(LocatorDrawing, ALocatorIsADotInABlackRingSizedBySelection) {
  context_.SetDisplayFlag(2, false);  // no label
  const CtbPoint at = ExpectedPixel(V3(0.3, -0.2, 1));
  Draw(&material_);
  std::vector<Rgb> pixels = Read();
  EXPECT_EQ(Count(pixels, kPointColor), 5 * 5);
  EXPECT_EQ(Count(pixels, kBlack), 7 * 7 - 5 * 5);
  const CtbRect dot = Extent(pixels, kPointColor);
  EXPECT_EQ(dot.left, at.x - 2);
  EXPECT_EQ(dot.top, at.y - 2);
  EXPECT_EQ(dot.right, at.x + 2);

  // Selected: drawn with the selection material only, larger, in the selection colour.
  Clear();
  Draw(&selection_);
  EXPECT_EQ(Count(Read(), kBackground), kSize * kSize);
  node_.SetSelected(true);
  Draw(&selection_);
  pixels = Read();
  EXPECT_EQ(Count(pixels, kSelectionColor), 7 * 7);
  EXPECT_EQ(Count(pixels, kBlack), 10 * 10 - 7 * 7);

  // Other materials draw nothing.
  Clear();
  TestCameraMaterial camera;
  Draw(&camera);
  Draw(nullptr);
  EXPECT_EQ(Count(Read(), kBackground), kSize * kSize);
}

TEST_F(LocatorDrawing, TheDotShowsInsideItsRingUnderTheMaterialsDepthTest) {
  context_.SetDisplayFlag(2, false);
  material_.Begin(context_);  // turns the depth test on
  Draw(&material_);
  material_.End(context_);
  const std::vector<Rgb> pixels = Read();
  EXPECT_EQ(Count(pixels, kPointColor), 5 * 5);
  EXPECT_EQ(Count(pixels, kBlack), 7 * 7 - 5 * 5);
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LESS);
}

TEST_F(LocatorDrawing, TheLabelIsDrawnOnlyWithBothDisplayFlags) {
  const GLuint font = port_.AcquireFontLists(CtbString("Test"), 10);
  ASSERT_NE(font, 0u);
  port_.SetCurrentFont(static_cast<int>(font));
  record_->SetName(CtbString("Pt"));
  const CtbPoint at = ExpectedPixel(V3(0.3, -0.2, 1));
  Draw(&material_);
  const std::vector<Rgb> pixels = Read();
  const CtbRect label = Extent(pixels, kLabelColor);
  ASSERT_GT(Count(pixels, kLabelColor), 0);
  EXPECT_GE(label.left, at.x);
  EXPECT_LE(label.right, at.x + 2 * 10);  // two glyphs, 10 pixels apart
  EXPECT_GT(label.right, at.x + 1 * 10);
  for (int flag : {1, 2}) {
    Clear();
    context_.SetDisplayFlag(flag, false);
    Draw(&material_);
    EXPECT_EQ(Count(Read(), kLabelColor), 0) << "display flag " << flag;
    context_.SetDisplayFlag(flag, true);
  }
  port_.ReleaseFontLists(font);
}

TEST_F(LocatorDrawing, ALocatorWithoutAProjectLocatorIsLabelledNoName) {
  const GLuint font = port_.AcquireFontLists(CtbString("Test"), 10);
  port_.SetCurrentFont(static_cast<int>(font));
  node_.SetReferenceId(-1);
  DrawInNodeSpace([&] { node_.DrawLabel(context_, false, &material_); });
  const std::vector<Rgb> label = Read();
  ASSERT_GT(Count(label, kLabelColor), 0);
  Clear();
  DrawInNodeSpace([&] {
    glColor3ub(kLabelColor.r, kLabelColor.g, kLabelColor.b);
    glRasterPos3d(0, 0, 0);
    port_.DrawText(CtbString("NoName"));
  });
  EXPECT_TRUE(Read() == label);
  port_.ReleaseFontLists(font);
}

TEST_F(LocatorDrawing, APointIsPickedStrictlyWithinTheRadiusOfItsProjection) {
  context_.SetPickRadius(3);
  const CtbPoint at = ExpectedPixel(V3(0.3, -0.2, 1));
  V3 hit(0, 0, 0);
  int id = 0;
  const unsigned any = 0;
  ASSERT_TRUE(node_.PickAtPoint(&at, context_, &hit, &any, &id));
  EXPECT_NEAR(hit.x, 0.3, 1e-12);
  EXPECT_NEAR(hit.y, -0.2, 1e-12);
  EXPECT_NEAR(hit.z, 1, 1e-12);
  EXPECT_EQ(id, locatorId_);
  const CtbPoint near(at.x + 2, at.y - 2), onRadius(at.x, at.y + 3);
  EXPECT_TRUE(node_.PickAtPoint(&near, context_, &hit, &any, nullptr));
  EXPECT_FALSE(node_.PickAtPoint(&onRadius, context_, &hit, &any, nullptr));
  for (unsigned mode : {4u, 5u, 6u, 7u}) {
    EXPECT_FALSE(node_.PickAtPoint(&at, context_, &hit, &mode, nullptr)) << "mode " << mode;
  }
  const unsigned nine = 9;
  EXPECT_TRUE(node_.PickAtPoint(&at, context_, &hit, &nine, nullptr));

  const CtbRect touching(at.x - 4, at.y, at.x, at.y + 4), beside(at.x + 1, at.y, at.x + 5, at.y + 4);
  EXPECT_TRUE(node_.PickInRect(&touching, context_, &any, nullptr));
  EXPECT_FALSE(node_.PickInRect(&beside, context_, &any, nullptr));
}

TEST_F(LocatorDrawing, MatchingPicksFindOnlyLocatorsMarkedOnTwoShots) {
  context_.SetPickRadius(3);
  const CtbPoint at = ExpectedPixel(V3(0.3, -0.2, 1));
  const CtbRect around(at.x - 1, at.y - 1, at.x + 1, at.y + 1);
  const unsigned matching = 10;
  AddMarker(shotId_, 10, 10, 0);
  AddMarker(shotId_, 10, 10, 0, CtbMarkerDatabase::kSetReduced);
  EXPECT_FALSE(node_.IsMatchable());
  EXPECT_FALSE(node_.PickAtPoint(&at, context_, nullptr, &matching, nullptr));
  EXPECT_FALSE(node_.PickInRect(&around, context_, &matching, nullptr));
  AddMarker(otherShotId_, 30, 40, 0);
  EXPECT_TRUE(node_.IsMatchable());
  EXPECT_TRUE(node_.PickAtPoint(&at, context_, nullptr, &matching, nullptr));
  EXPECT_TRUE(node_.PickInRect(&around, context_, &matching, nullptr));
}

TEST_F(LocatorDrawing, ThroughAPhotographTheMarkerStandsForTheLocator) {
  AddMarker(shotId_, 20.5, 30.5, 0);  // image pixels, y down: the window pixel (20, 69), y up
  ShowFirstShot(false);
  const GLuint font = port_.AcquireFontLists(CtbString("Test"), 10);
  port_.SetCurrentFont(static_cast<int>(font));
  Draw(&material_);
  DrawInNodeSpace([&] { node_.DrawImagePoint(context_, false, &material_); });
  const std::vector<Rgb> pixels = Read();
  // No dot at the 3D position; the marker's point and the label from it.
  EXPECT_EQ(Count(pixels, kPointColor), 0);
  EXPECT_EQ(Count(pixels, kBlack), 0);
  const CtbRect drawn = Extent(pixels, kLabelColor);
  EXPECT_EQ(drawn.left, 18);
  EXPECT_EQ(drawn.top, 67);

  context_.SetPickRadius(3);
  const CtbPoint marker(20, 69), position = ExpectedPixel(V3(0.3, -0.2, 1));
  V3 hit(0, 0, 0);
  const unsigned any = 0, nine = 9;
  ASSERT_TRUE(node_.PickAtPoint(&marker, context_, &hit, &any, nullptr));
  const V3 onPlane = viewer_.ImagePixelToWorld(CtbVect2<double>(20.5, 30.5));
  EXPECT_NEAR(hit.x, onPlane.x, 1e-9);
  EXPECT_NEAR(hit.z, onPlane.z, 1e-9);
  EXPECT_FALSE(node_.PickAtPoint(&position, context_, &hit, &any, nullptr));
  EXPECT_FALSE(node_.PickAtPoint(&marker, context_, &hit, &nine, nullptr));
  const CtbRect aroundMarker(19, 68, 21, 70);
  const CtbRect aroundPosition(position.x - 1, position.y - 1, position.x + 1, position.y + 1);
  EXPECT_TRUE(node_.PickInRect(&aroundMarker, context_, &any, nullptr));
  EXPECT_FALSE(node_.PickInRect(&aroundPosition, context_, &any, nullptr));
  port_.ReleaseFontLists(font);
}

TEST_F(LocatorDrawing, ALocatorNotReconstructedIsPickedOnlyThroughItsMarker) {
  record_->hasPosition = false;
  AddMarker(shotId_, 20.5, 30.5, 0);
  ShowFirstShot(true);  // a placed camera: 3D positions would count
  context_.SetPickRadius(3);
  const CtbPoint marker(20, 69), position = ExpectedPixel(V3(0.3, -0.2, 1));
  const unsigned any = 0, nine = 9;
  EXPECT_TRUE(node_.PickAtPoint(&marker, context_, nullptr, &any, nullptr));
  EXPECT_FALSE(node_.PickAtPoint(&position, context_, nullptr, &any, nullptr));
  EXPECT_FALSE(node_.PickAtPoint(&marker, context_, nullptr, &nine, nullptr));
  // Without the photograph there is nothing to pick.
  viewer_.SetHasImagePlane(false);
  EXPECT_FALSE(node_.PickAtPoint(&marker, context_, nullptr, &any, nullptr));
  context_.SetDisplayFlag(2, false);
  Draw(&material_);
  EXPECT_EQ(Count(Read(), kBackground), kSize * kSize);
}

TEST_F(LocatorDrawing, TheSizeCircleFacesTheCameraFiveMarkerSizesAcross) {
  // A camera turned well away from the axes, ten units from the locator, which stands at the origin.
  viewer_.GetTransform().SetTranslation(V3(0, 0, 0));
  viewer_.GetTransform().SetRotation(V3(0.6, 0.9, 0.2));
  viewer_.GetTransform().SetTranslation(viewer_.LocalToWorldDirection(V3(0, 0, 10)));
  node_.GetTransform().SetTranslation(V3(0, 0, 0));
  ShowFirstShot(true);
  AddMarker(shotId_, 50, 50, 4);  // 20 pixels
  const auto radii = [&](double& smallest, double& largest) {
    const std::vector<Rgb> pixels = Read();
    smallest = 1e9;
    largest = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (!(pixels[y * kSize + x] == kLabelColor)) continue;
        const double r = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
      }
    }
  };
  DrawInNodeSpace([&] { node_.DrawSizeCircle(context_, false, &material_); });
  double smallest, largest;
  radii(smallest, largest);
  EXPECT_GT(smallest, 18.5);
  EXPECT_LT(largest, 21.5);

  Clear();
  CsgDrawContext::SetLocatorScale(2);
  DrawInNodeSpace([&] { node_.DrawSizeCircle(context_, false, &material_); });
  radii(smallest, largest);
  EXPECT_GT(smallest, 8.5);
  EXPECT_LT(largest, 11.5);
}

TEST_F(LocatorDrawing, NoSizeCircleWithoutAMarkerSize) {
  ShowFirstShot(true);
  AddMarker(shotId_, 50, 50, 0.01);
  double size = 0;
  EXPECT_FALSE(node_.GetMarkerValue(size, viewer_));
  DrawInNodeSpace([&] { node_.DrawSizeCircle(context_, false, &material_); });
  EXPECT_EQ(Count(Read(), kBackground), kSize * kSize);
}

TEST_F(LocatorDrawing, TheMarkerOfTheShotTheCameraShows) {
  AddMarker(otherShotId_, 1, 2, 0.5, CtbMarkerDatabase::kSetReduced);
  EXPECT_EQ(node_.GetMarker(otherShotId_), nullptr);  // reduced-level markers are not the photograph's
  AddMarker(shotId_, 3, 4, 0.5);
  ASSERT_NE(node_.GetMarker(shotId_), nullptr);
  EXPECT_EQ(node_.GetMarker(shotId_)->x, 3);
  EXPECT_EQ(node_.GetMarkerForCamera(viewer_), nullptr);  // no image plane
  double size = 0;
  V3 point;
  EXPECT_FALSE(node_.GetMarkerValue(size, viewer_));
  EXPECT_FALSE(node_.GetMarkerPointInCamera(point, viewer_));
  ShowFirstShot(true);
  EXPECT_EQ(node_.GetMarkerForCamera(viewer_), node_.GetMarker(shotId_));
  EXPECT_TRUE(node_.GetMarkerValue(size, viewer_));
  EXPECT_EQ(size, 0.5);
  ASSERT_TRUE(node_.GetMarkerPointInCamera(point, viewer_));
  EXPECT_NEAR(point.z, -viewer_.GetImagePlaneDistance(), 1e-9);
  node_.SetReferenceId(-1);
  EXPECT_EQ(node_.GetMarker(shotId_), nullptr);
}

TEST(LocatorFacing, TheFacingTurnIsTheCamerasOwn) {
  CsgCamera camera;
  CsgLocator locator(nullptr);
  CtbMatrix44 facing;
  locator.GetFacingMatrix(facing, camera);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(facing.m[i], CtbMatrix44().m[i], 1e-12) << i;
  camera.GetTransform().SetRotation(V3(0.3, -1.1, 2.0));
  locator.GetFacingMatrix(facing, camera);
  const CtbMatrix44 world = camera.GetWorldMatrix();
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(facing.m[i], world.m[i], 1e-12) << i;
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_NEAR(facing.m[i], 0, 1e-12) << i;
}

struct RampCase {
  double a, lo, hi, expected;
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << c.a << " in " << c.lo << ".." << c.hi; }

class LinearRampCases : public ::testing::TestWithParam<RampCase> {};

TEST_P(LinearRampCases, RisesFromLow) {
  const RampCase& c = GetParam();
  EXPECT_DOUBLE_EQ(LinearRamp(c.a, c.lo, c.hi), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinearRampCases,
                         ::testing::Values(RampCase{1, 2, 4, 0}, RampCase{2, 2, 4, 0}, RampCase{3, 2, 4, 0.5},
                                           RampCase{4, 2, 4, 1}, RampCase{5, 2, 4, 1.5}));

}  // namespace
