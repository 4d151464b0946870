/*
 * Checks an OpenGL widget in a real window by reading back the pixels its top-level window shows.
 * The fixture creates a root window with a scene widget inside it, and a forced repaint runs the
 * widget's drawing before the test reads the result. The scene counter and the band pointer in the
 * widget link the tests to that paint: one tells whether the scene was drawn again, the other
 * switches the overlay on.
 */
#include "widgets/CtwGLWidget.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/PlatGl.h"
#include "ui/CtxWindowClass.h"
#include "widgets/look/ClfWindowsLAF.h"
#include "tests/support/GlCentreSquare.h"
#include "tests/support/XorRectTool.h"

// Mesa's off-screen driver keeps a few small framebuffer records for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Goes from the widget's client coordinates through the screen to those of the top-level window,
// whose image holds the pixels. The mask drops the top byte, so results compare as 0xRRGGBB.
uint32_t ShownPixel(plat::Window* window, int x, int y) {
  const plat::GdiPoint s = window->ClientToScreen({x, y});
  plat::Window* top = window->GetTopLevel();
  const plat::GdiPoint t = top->ScreenToClient(s);
  return top->GetImage()->Pixel(t.x, t.y) & 0xFFFFFF;
}

using XorBand = testsupport::XorRectTool;

// Red, with a green square over the middle half; a band tool while one is set.
class SceneWidget : public CtwGLWidget {
 public:
  void OnAfterAttach() override { glClearColor(1.0f, 0.0f, 0.0f, 1.0f); }
  void DrawScene() override {
    ++scenes;
    testsupport::DrawCentreSquare(0, 255, 0);
  }
  CtbTool* GetHandlingTool(CtbView*) override { return band; }
  int scenes = 0;
  CtbTool* band = nullptr;
};

class GLWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClfLookAndFeel::SetCurrent(&look);
    ASSERT_TRUE(root.Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("root"),
                            CtbRect(0, 0, 200, 150), 0));
    widget = new SceneWidget();
    ASSERT_TRUE(widget->Create(&root, CtbRect(20, 10, 120, 90), 5));
  }
  void TearDown() override { ClfLookAndFeel::SetCurrent(nullptr); }
  void Repaint() {
    // Invalidating first gives UpdateWindow something to paint, so counters and pixels can be
    // checked as soon as this returns.
    widget->GetWindow()->Invalidate();
    System().UpdateWindow(widget->GetWindow());
  }
  CtbglArea& Gl() { return *widget; }

  // Declared before root so that it is destroyed after it; TearDown has by then cleared the
  // current look.
  ClfWindowsLAF look;
  CtwWidget root;
  SceneWidget* widget = nullptr;  // owned by root
};

TEST_F(GLWidgetTest, CreationRegistersItsClassAndAttachesTheOpenGLArea) {
  int classStyle = 0;
  ASSERT_TRUE(CtxWindowClass::Find(CtbString("TAMBLoR_CtwGLWidget"), &classStyle));
  EXPECT_EQ(classStyle & CtxWindowClass::kClassOwnDC, CtxWindowClass::kClassOwnDC);
  EXPECT_EQ(widget->GetStyle() & kCtwClipChildren, 0) << "children are not clipped";
  EXPECT_FALSE(widget->IsSkippingBlackErase());
  EXPECT_TRUE(Gl().IsValid());
  EXPECT_FALSE(Gl().IsDetached());
  EXPECT_EQ(Gl().GetDC()->GetWindow(), widget->GetWindow());
  GLint depthBits = 0;
  ASSERT_TRUE(Gl().MakeCurrent());
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
}

TEST_F(GLWidgetTest, APaintDrawsTheSceneAndPresentsItInTheWindow) {
  const int scenes = widget->scenes;
  Repaint();
  EXPECT_EQ(widget->scenes, scenes + 1);
  // The widget is 100 by 80, so the middle half spans x 25 to 75 and y 20 to 60: (50, 40) is
  // green, (2, 2) stays red.
  EXPECT_EQ(ShownPixel(widget->GetWindow(), 50, 40), 0x00FF00u);
  EXPECT_EQ(ShownPixel(widget->GetWindow(), 2, 2), 0xFF0000u);
}

TEST_F(GLWidgetTest, ResizingSetsTheViewport) {
  widget->SetWindowRect(CtbRect(20, 10, 80, 50), true);
  ASSERT_TRUE(Gl().MakeCurrent());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The rectangle holds edges, not sizes: 80 - 20 = 60 wide and 50 - 10 = 40 high.
  EXPECT_EQ(viewport[2], 60);
  EXPECT_EQ(viewport[3], 40);
}

TEST_F(GLWidgetTest, TheToolsOverlayIsDrawnOverTheSceneAndABandTwiceLeavesItUnchanged) {
  Repaint();
  const uint32_t before = ShownPixel(widget->GetWindow(), 5, 5);
  const int scenes = widget->scenes;
  XorBand band(5, 5, 40, 30);
  widget->band = &band;
  Repaint();
  EXPECT_EQ(widget->scenes, scenes) << "the band draws alone over the frame";
  EXPECT_EQ(band.seenView, widget) << "with the widget as the view";
  // Inverting turns red 0xFF0000 into 0x00FFFF; inverting again restores it.
  EXPECT_EQ(ShownPixel(widget->GetWindow(), 5, 5), before ^ 0xFFFFFFu);
  Repaint();
  EXPECT_EQ(ShownPixel(widget->GetWindow(), 5, 5), before);
  EXPECT_EQ(ShownPixel(widget->GetWindow(), 50, 40), 0x00FF00u);
  // The band is a local, so the longer-lived widget must not keep its address.
  widget->band = nullptr;
}

TEST_F(GLWidgetTest, DestroyingTheWindowReleasesTheOpenGLArea) {
  widget->DestroyWindow();
  EXPECT_TRUE(Gl().IsDetached());
  EXPECT_EQ(Gl().GetGlContext(), nullptr);
  EXPECT_EQ(plat::GlGetCurrentContext(), nullptr);
}

}  // namespace
