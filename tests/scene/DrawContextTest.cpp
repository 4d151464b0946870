#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <algorithm>
#include <vector>

#include "scene/CsgCamera.h"
#include "scene/CsgDrawContext.h"
#include "tests/scene/OffscreenGl.h"
#include "tests/scene/TestGlPort.h"

namespace {

TEST(DrawContextValues, ANewContextStartsWithTheDocumentedSwitches) {
  CsgCamera camera;
  CsgDrawContext context(&camera);
  EXPECT_EQ(context.GetCamera(), &camera);
  EXPECT_EQ(context.GetRenderMode(), 2);
  EXPECT_EQ(context.GetTransparencyAlpha(), 200);
  EXPECT_TRUE(context.GetFrontFacesOnly());
  EXPECT_TRUE(context.IsChanged());
  EXPECT_TRUE(context.IsRefreshRequested());
  for (int flag = 1; flag <= 10; ++flag) EXPECT_EQ(context.GetDisplayFlag(flag), flag <= 7) << flag;
  EXPECT_FALSE(context.GetDisplayFlag(0));
  EXPECT_FALSE(context.GetDisplayFlag(11));
  EXPECT_FALSE(context.AllowsCachedArrays());
  context.SetRefreshArrays(false);
  EXPECT_TRUE(context.AllowsCachedArrays());

  context.SetRefreshRequested(false);
  context.SetRenderMode(1, false);
  EXPECT_FALSE(context.IsRefreshRequested());
  context.SetRenderMode(0, true);
  EXPECT_TRUE(context.IsRefreshRequested());
  context.SetRefreshRequested(false);
  context.DisableAutoRefresh(2);
  EXPECT_TRUE(context.IsAutoRefresh());
  context.DisableAutoRefresh(1);
  context.SetRenderMode(2, true);
  EXPECT_FALSE(context.IsRefreshRequested());
  EXPECT_EQ(context.GetRenderMode(), 2);
}

TEST(DrawContextValues, ClassWideDefaults) {
  CsgDrawContext::ResetSharedValues();
  EXPECT_EQ(CsgDrawContext::GetSelectionColor(), CtbColor(255, 128, 64));
  EXPECT_EQ(CsgDrawContext::GetColor1(), CtbColor(200, 200, 200));
  EXPECT_FLOAT_EQ(CsgDrawContext::GetDefaultLineWidth(), 1.2f);
  EXPECT_FLOAT_EQ(CsgDrawContext::GetWideLineWidth(), 2.4f);
  EXPECT_FLOAT_EQ(CsgDrawContext::GetLargePointSize(), 8.0f);
  EXPECT_EQ(CsgDrawContext::GetTextureSizeLimit(), 4096);
  EXPECT_EQ(CsgDrawContext::GetLabelNumber(), 2);
  EXPECT_EQ(CsgDrawContext::GetLocatorScale(), 1.0);
}

class SelectionRecords : public ::testing::Test {
 protected:
  // Appends one hit record: name count, minimum depth, maximum depth, names.
  void Add(GLuint minimumDepth, std::vector<GLuint> names) {
    GLuint* buffer = context_.GetSelectBuffer();
    buffer[at_++] = static_cast<GLuint>(names.size());
    buffer[at_++] = minimumDepth;
    buffer[at_++] = minimumDepth + 10;
    for (GLuint n : names) buffer[at_++] = n;
  }

  CsgCamera camera_;
  CsgDrawContext context_{&camera_};
  int at_ = 0;
};

TEST_F(SelectionRecords, TheBufferHoldsFourHundredThousandBytes) {
  EXPECT_EQ(context_.GetSelectBufferSize(), 102400);
  GLuint* buffer = context_.GetSelectBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(context_.GetSelectBuffer(), buffer);
  buffer[102399] = 1;  // the last word is ours (ASan watches the end)
  EXPECT_EQ(sizeof(GLuint) * context_.GetSelectBufferSize(), 409600u);
}

TEST_F(SelectionRecords, NearestHitTakesTheSmallestMinimumDepth) {
  struct Case {
    const char* what;
    std::vector<std::pair<GLuint, std::vector<GLuint>>> records;
    GLuint first, last;
  };
  const std::vector<Case> cases = {
      {"deeper first", {{100, {7}}, {50, {3, 9}}}, 3, 9},
      {"tie keeps the earlier", {{50, {4}}, {50, {5, 6}}}, 4, 4},
      {"nameless record is stepped over", {{1, {}}, {80, {11, 12, 13}}}, 11, 13},
      {"top of the depth range", {{0xFFFFFFF0u, {2}}, {0xFFFFFFFFu, {1}}}, 2, 2},
  };
  for (const Case& c : cases) {
    at_ = 0;
    for (const auto& [depth, names] : c.records) Add(depth, names);
    GLuint names[2] = {0xDEAD, 0xDEAD};
    EXPECT_TRUE(context_.NearestHit(static_cast<int>(c.records.size()), names)) << c.what;
    EXPECT_EQ(names[0], c.first) << c.what;
    EXPECT_EQ(names[1], c.last) << c.what;
  }
}

TEST_F(SelectionRecords, EmptyAndOverflowedCounts) {
  GLuint names[2] = {1, 2};
  EXPECT_TRUE(context_.NearestHit(0, names));
  EXPECT_EQ(names[0], 1u);
  EXPECT_EQ(names[1], 2u);
  EXPECT_FALSE(context_.NearestHit(-1, names));
  GLuint all[1][2];
  EXPECT_FALSE(context_.ReadHits(-1, all));
}

TEST_F(SelectionRecords, ReadHitsGivesFirstAndLastNamesOfEveryRecord) {
  Add(5, {1, 2, 3});
  Add(6, {});
  Add(7, {8});
  GLuint names[3][2];
  std::memset(names, 0xFF, sizeof(names));
  EXPECT_TRUE(context_.ReadHits(3, names));
  EXPECT_EQ(names[0][0], 1u);
  EXPECT_EQ(names[0][1], 3u);
  EXPECT_EQ(names[1][0], 0u);
  EXPECT_EQ(names[1][1], 0u);
  EXPECT_EQ(names[2][0], 8u);
  EXPECT_EQ(names[2][1], 8u);
}

TEST_F(SelectionRecords, ARecordClaimingMoreNamesThanTheBufferHoldsIsNotFollowed) {
  Add(5, {4});
  GLuint* buffer = context_.GetSelectBuffer();
  buffer[at_++] = 0xFFFFFFF0u;  // a corrupt name count
  buffer[at_++] = 1;
  buffer[at_++] = 1;
  GLuint names[2] = {0, 0};
  EXPECT_TRUE(context_.NearestHit(5, names));
  EXPECT_EQ(names[0], 4u);
  GLuint all[5][2];
  EXPECT_TRUE(context_.ReadHits(5, all));
  EXPECT_EQ(all[0][0], 4u);
  EXPECT_EQ(all[1][0], 0u);
  EXPECT_EQ(all[4][1], 0u);
}

// A camera turned about y and moved, looking at a 200 x 100 viewport.
class ContextMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_.GetTransform().SetRotation(CtbVect3<double>(0.0, 0.5, 0.0));
    camera_.GetTransform().SetTranslation(CtbVect3<double>(1.0, 2.0, 3.0));
    context_.SetViewportSize(200, 100);
  }
  CtbVect3<double> ViewDirection() { return camera_.LocalToWorldDirection(CtbVect3<double>(0, 0, -1)); }

  CsgCamera camera_;
  CsgDrawContext context_{&camera_};
};

TEST_F(ContextMapping, TheCentreRayRunsAlongTheViewingDirection) {
  double origin[4], direction[3];
  context_.UnprojectNdc(100, 50, origin, direction);
  const CtbVect3<double> view = ViewDirection();
  EXPECT_NEAR(direction[0], view.x, 1e-9);
  EXPECT_NEAR(direction[1], view.y, 1e-9);
  EXPECT_NEAR(direction[2], view.z, 1e-9);
  EXPECT_EQ(origin[3], 1.0);
  // The origin lies on the near plane, straight ahead of the camera.
  const CtbVect3<double> eye(1, 2, 3);
  const CtbVect3<double> o(origin[0], origin[1], origin[2]);
  EXPECT_NEAR((o - eye).Dot(view), camera_.GetNear(), 1e-9);
}

TEST_F(ContextMapping, ProjectingAPointOnARayGivesBackThePixel) {
  double origin[4], direction[3];
  context_.UnprojectPixel(CtbPoint(37, 81), origin, direction);
  const CtbVect3<double> p(origin[0] + 40 * direction[0], origin[1] + 40 * direction[1], origin[2] + 40 * direction[2]);
  const auto [x, y] = context_.ProjectToWindow(p);
  EXPECT_NEAR(x, 37, 1e-6);
  EXPECT_NEAR(y, 81, 1e-6);
  const CtbPoint pixel = context_.ProjectToPixel(p + ViewDirection().Cross(CtbVect3<double>(0, 1, 0)) * 1e-9);
  EXPECT_TRUE(pixel.x == 37 || pixel.x == 36);
  EXPECT_TRUE(pixel.y == 81 || pixel.y == 80);
  EXPECT_EQ(context_.FlipPoint(CtbPoint(5, 30)), CtbPoint(5, 70));
  EXPECT_EQ(context_.FlipPointD(2.5, 99.5), std::make_pair(2.5, 0.5));
}

TEST_F(ContextMapping, PixelSizeMatchesTheFrustumWidthAtThatDistance) {
  double left, right, bottom, top, nearPlane, farPlane;
  camera_.GetFrustum(left, right, bottom, top, nearPlane, farPlane);
  const CtbVect3<double> eye(1, 2, 3);
  for (double distance : {5.0, 50.0}) {
    // A point in the middle of pixel (120, 50) at the distance ahead of the camera; the width is
    // measured to the corner of pixel 130, 9.5 pixels across and 0.5 down.
    double origin[4], direction[3];
    context_.UnprojectNdc(120.5, 50.5, origin, direction);
    const CtbVect3<double> o(origin[0], origin[1], origin[2]);
    const CtbVect3<double> d(direction[0], direction[1], direction[2]);
    const double t = (distance - (o - eye).Dot(ViewDirection())) / d.Dot(ViewDirection());
    const CtbVect3<double> p = o + d * t;
    const double pixel = distance * (right - left) / nearPlane / 200.0;
    // The square frustum spreads over 200 x 100 pixels: a pixel is twice as high as wide.
    const double expected = pixel * std::hypot(9.5, 2 * 0.5);
    EXPECT_NEAR(context_.PixelSizeAt(p, 10), expected, expected * 1e-6) << distance;
  }
}

TEST_F(ContextMapping, WindowPointsOnTheCameraPlane) {
  // The window centre (y down) is on the axis; the right edge lies on the frustum's right side.
  const auto [cx, cy] = context_.WindowToCameraPlane(100.0, 50.0);
  EXPECT_NEAR(cx, 0, 1e-12);
  EXPECT_NEAR(cy, 0, 1e-12);
  double left, right, bottom, top, nearPlane, farPlane;
  camera_.GetFrustum(left, right, bottom, top, nearPlane, farPlane);
  const auto [rx, ry] = context_.WindowToCameraPlane(CtbPoint(200, 0));
  EXPECT_NEAR(rx, right, 1e-12);
  EXPECT_NEAR(ry, top, 1e-12);
}

class VendorContext : public CsgDrawContext {
 public:
  VendorContext(CsgCamera* camera, const char* vendor) : CsgDrawContext(camera), vendor_(vendor) {}
  int reads = 0;

 protected:
  const char* ReadVendorString() override {
    ++reads;
    return vendor_;
  }

 private:
  const char* vendor_;
};

TEST(VendorDepthFactor, ByRendererVendorReadOnce) {
  CsgCamera camera;
  VendorContext nvidia(&camera, "NVIDIA Corporation");
  EXPECT_EQ(nvidia.GetVendorDepthFactor(1000), 2.0);
  EXPECT_EQ(nvidia.GetVendorDepthFactor(4000), 1.0);
  EXPECT_EQ(nvidia.GetVendorDepthFactor(2000), 2.0);
  EXPECT_EQ(nvidia.reads, 1);
  VendorContext ati(&camera, "ATI Technologies Inc.");
  EXPECT_EQ(ati.GetVendorDepthFactor(4), 0.25);
  VendorContext other(&camera, "Mesa");
  EXPECT_EQ(other.GetVendorDepthFactor(1000), 1.0);
  VendorContext none(&camera, nullptr);
  EXPECT_EQ(none.GetVendorDepthFactor(1000), 1.0);
}

TEST(VendorDepthFactor, TheRealRendererMakesThePortCurrentFirst) {
  OffscreenGl gl(8, 8);
  ASSERT_TRUE(gl.IsCurrent());
  TestGlContext glContext;
  TestGlPort port(&glContext);
  CsgCamera camera;
  CsgDrawContext context(&camera);
  context.SetPort(&port);
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  ASSERT_NE(vendor, nullptr);
  const bool nvidiaOrAti = std::strstr(vendor, "NVIDIA") != nullptr || std::strstr(vendor, "ATI") != nullptr;
  const double factor = context.GetVendorDepthFactor(10);
  if (!nvidiaOrAti) {
    EXPECT_EQ(factor, 1.0);
  }
  EXPECT_EQ(port.makeCurrentCalls, 1);
}

class UnitShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.IsCurrent());
    glViewport(0, 0, 100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // The vertices of the line segments drawn by `draw`, in window coordinates.
  template <class Draw>
  std::vector<std::pair<float, float>> SegmentEnds(Draw draw) {
    std::vector<GLfloat> feedback(4096);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<std::pair<float, float>> ends;
    for (GLint i = 0; i < count;) {
      const GLint token = static_cast<GLint>(feedback[i]);
      if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
        ends.emplace_back(feedback[i + 1], feedback[i + 2]);
        ends.emplace_back(feedback[i + 3], feedback[i + 4]);
        i += 5;
      } else if (token == GL_POLYGON_TOKEN) {
        i += 2 + 2 * static_cast<GLint>(feedback[i + 1]);
      } else {
        ADD_FAILURE() << "unexpected token " << token << " at " << i << " of " << count;
        break;
      }
    }
    return ends;
  }

  OffscreenGl gl_{100, 100};
  CsgCamera camera_;
  CsgDrawContext context_{&camera_};
};

TEST_F(UnitShapes, TheCircleIsALoopOf61PointsStartingAndEndingOnTheXAxis) {
  const auto ends = SegmentEnds([&] { context_.DrawUnitCircle(); });
  ASSERT_EQ(ends.size(), 2u * 61);  // 61 points in a loop: 61 segments, the closing one of length 0
  EXPECT_NEAR(ends.front().first, 75, 1e-3);
  EXPECT_NEAR(ends.front().second, 50, 1e-3);
  EXPECT_NEAR(ends[2 * 59 + 1].first, 75, 1e-3);  // the 61st point
  EXPECT_NEAR(ends[2 * 59 + 1].second, 50, 1e-3);
  EXPECT_NEAR(ends[2 * 15].first, 50, 1e-3);  // 90 degrees
  EXPECT_NEAR(ends[2 * 15].second, 75, 1e-3);
  const GLuint list = context_.GetCircleList();
  EXPECT_NE(list, 0u);
  context_.DrawUnitCircle();
  EXPECT_EQ(context_.GetCircleList(), list);
}

// The pixels of the turned cube drawn by `draw` into a cleared buffer.
std::vector<uint8_t> TurnedCubePixels(const OffscreenGl& gl, const std::function<void()>& draw) {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(255, 255, 255);
  glPushMatrix();
  glRotated(30, 1, 0, 0);
  glRotated(40, 0, 1, 0);
  draw();
  glPopMatrix();
  glFinish();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < gl.Height(); ++y) {
    for (int x = 0; x < gl.Width(); ++x) pixels.push_back(gl.Pixel(x, y)[0]);
  }
  return pixels;
}

TEST_F(UnitShapes, TheCubeIsATenPointLoopAndThreeEdgesAndKeepsTheFormOfItsFirstCall) {
  // The same lines drawn one by one.
  const auto expected = TurnedCubePixels(gl_, [] {
    const double loop[10][3] = {{-1, 1, -1}, {-1, 1, 1},  {1, 1, 1},   {1, 1, -1},  {-1, 1, -1},
                                {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}};
    const double edges[3][2][3] = {{{-1, -1, 1}, {-1, 1, 1}}, {{1, 1, 1}, {1, -1, 1}}, {{1, 1, -1}, {1, -1, -1}}};
    for (int i = 0; i < 10; ++i) {
      glBegin(GL_LINES);
      glVertex3dv(loop[i]);
      glVertex3dv(loop[(i + 1) % 10]);
      glEnd();
    }
    for (const auto& e : edges) {
      glBegin(GL_LINES);
      glVertex3dv(e[0]);
      glVertex3dv(e[1]);
      glEnd();
    }
  });
  const auto outline = TurnedCubePixels(gl_, [&] { context_.DrawUnitCube(false); });
  EXPECT_EQ(outline, expected);
  EXPECT_GT(std::count(outline.begin(), outline.end(), 255), 200);
  const GLuint list = context_.GetCubeList();
  ASSERT_NE(list, 0u);
  EXPECT_EQ(TurnedCubePixels(gl_, [&] { context_.DrawUnitCube(true); }), outline);
  EXPECT_EQ(context_.GetCubeList(), list);
  EXPECT_TRUE(glIsList(list));
}

}  // namespace
