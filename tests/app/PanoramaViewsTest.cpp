// The wizard's panorama views as a user meets them: the cylinder view drawn off-screen through
// Mesa, its clamps, its spin on the test clock and the texture cutting under a lowered texture
// limit; the flat view's exact zoom and background; the panning tools driven by mouse input
// injected into the window system.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/views/CbrevCylindricalView.h"
#include "app/views/CbrevImage2DView.h"
#include "app/views/CbrevTool.h"
#include "app/views/CbrevToolController.h"
#include "app/views/CbrevToolSelect.h"
#include "image/CtbImage.h"
#include "tests/support/WidgetDriver.h"

// Mesa's off-screen driver keeps a few small framebuffer records for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

using testsupport::WidgetDriver;

// A panorama whose red channel is its column (0..255) and whose green channel tells the top half
// (200) from the bottom half (40); blue 90 throughout.
std::unique_ptr<CtbImageT<CtbColor>> ColumnPanorama(int width, int height) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(width, height);
  for (int y = 0; y < height; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < width; ++x)
      row[x] = CtbColor(static_cast<uint8_t>(x * 256 / width), y < height / 2 ? 200 : 40, 90);
  }
  return image;
}

// The document's controller named for the views while a test runs.
class DocumentController {
 public:
  DocumentController() { CbrevToolController::SetDocumentController(&controller); }
  ~DocumentController() { CbrevToolController::SetDocumentController(nullptr); }
  CbrevToolController controller;
};

class CylinderViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new CbrevCylindricalView();
    ASSERT_TRUE(view->Create(&ui.Host(), CtbRect(20, 20, 220, 120), 7));
    ui.Pump();
  }
  void Show(int width = 256, int height = 64) {
    image = ColumnPanorama(width, height);
    view->SetImage(image.get());
    Repaint();
  }
  void Repaint() {
    view->GetWindow()->Invalidate();
    ui.Pump();
  }
  // Ticks of the spin timer, one interval of the clock at a time.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      ui.Clock().Advance(CbrevCylindricalView::kSpinInterval);
      ui.Pump();
    }
  }
  CtbColor Centre() { return WidgetDriver::Pixel(*view, 100, 50); }

  DocumentController doc;
  WidgetDriver ui;
  CbrevCylindricalView* view = nullptr;  // owned by the host
  std::unique_ptr<CtbImageT<CtbColor>> image;
};

TEST_F(CylinderViewTest, ThePanoramasColumnAtTheMiddleIsTheOneThePanLooksAt) {
  Show();
  ASSERT_EQ(view->GetViewportWidth(), 200);
  ASSERT_EQ(view->GetViewportHeight(), 100);
  // Pan 0 looks at the middle column; a turn of 90 degrees a quarter of the width further.
  for (float pan : {0.0f, 90.0f, -45.0f, 170.0f}) {
    view->SetPan(pan);
    Repaint();
    const double column = std::fmod(128.0 + pan / 360.0 * 256.0 + 256.0, 256.0);
    EXPECT_NEAR(Centre().red, column, 3.0) << "pan " << pan;
    EXPECT_EQ(Centre().blue, 90);
  }
  // Columns grow to the right: the panorama is not mirrored.
  view->SetPan(0.0f);
  Repaint();
  EXPECT_LT(WidgetDriver::Pixel(*view, 60, 50).red, WidgetDriver::Pixel(*view, 140, 50).red);
  // The top half is shown above: looking up sees it.
  view->SetFieldOfView(30.0f);
  view->SetTilt(30.0f);
  Repaint();
  EXPECT_EQ(Centre().green, 200);
  view->SetTilt(-30.0f);
  Repaint();
  EXPECT_EQ(Centre().green, 40);
}

TEST_F(CylinderViewTest, ALoweredTextureLimitCutsEverySegmentAndDrawsTheSamePicture) {
  Show();
  EXPECT_EQ(view->GetTextureCount(), 64) << "a 4 by 64 region fits the card";
  const CtbColor left = WidgetDriver::Pixel(*view, 40, 30);
  const CtbColor right = WidgetDriver::Pixel(*view, 160, 70);
  view->SetTextureSizeLimit(32);
  view->SetImage(image.get());
  Repaint();
  EXPECT_EQ(view->GetTextureCount(), 64 * 4) << "64 rows cut once into quarters of 32";
  EXPECT_NEAR(WidgetDriver::Pixel(*view, 40, 30).red, left.red, 3);
  EXPECT_NEAR(WidgetDriver::Pixel(*view, 160, 70).red, right.red, 3);
  EXPECT_EQ(WidgetDriver::Pixel(*view, 40, 30).green, left.green);
  view->SetTextureSizeLimit(16);
  view->SetImage(image.get());
  EXPECT_EQ(view->GetTextureCount(), 64 * 16) << "cut twice: 16 pieces of 1 by 16";
}

TEST_F(CylinderViewTest, TexturesAreLoadedOnceAndEveryFrameDrawsFromThem) {
  Show();
  ASSERT_EQ(view->GetPieceCount(), 64);
  // Frame after frame the same picture, from the textures loaded with the scene.
  view->SetPan(90.0f);
  Repaint();
  const CtbColor first = Centre();
  for (int i = 0; i < 3; ++i) {
    Repaint();
    EXPECT_EQ(Centre(), first);
  }
  // A new scene lets the old textures go: its pieces alone remain, and they show the new image.
  view->SetTextureSizeLimit(32);
  auto flipped = ColumnPanorama(256, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) flipped->Row(y)[x].blue = 10;
  view->SetImage(flipped.get());
  Repaint();
  EXPECT_EQ(view->GetPieceCount(), view->GetTextureCount());
  EXPECT_EQ(view->GetPieceCount(), 64 * 4);
  EXPECT_EQ(Centre().blue, 10);
  EXPECT_NEAR(Centre().red, first.red, 3);
  view->SetImage(nullptr);
  EXPECT_EQ(view->GetPieceCount(), 0);
}

// Every texture holds its region as the image library's crop and resample make it, to the byte:
// regions at the edges, narrower than a pixel, enlarged and reduced, of an image of odd size.
TEST_F(CylinderViewTest, EachTextureIsItsRegionResampledAsTheImageLibraryResamplesIt) {
  auto noise = std::make_unique<CtbImageT<CtbColor>>(301, 77);
  uint32_t seed = 12345;
  for (int y = 0; y < 77; ++y)
    for (int x = 0; x < 301; ++x) {
      seed = seed * 1103515245u + 12345u;
      noise->Row(y)[x] = CtbColor(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8));
    }
  ASSERT_TRUE(view->MakeCurrent());
  struct Region {
    double s0, t0, s1, t1;
  };
  const CbrevGLViewWarped::Point3 p{0, 0, 0};
  for (const Region r : {Region{0, 0, 1, 1}, Region{0.5, 0.25, 0.75, 1}, Region{0.9, 0, 1, 0.4},
                         Region{0.123, 0.3, 0.124, 0.31}, Region{0, 0.99, 0.02, 1}, Region{0.31, 0, 0.5, 0.5}}) {
    view->ClearScene();
    ASSERT_EQ(view->AddTexturedQuad(*noise, p, p, p, p, r.s0, r.t0, r.s1, r.t1), 1);
    const int x = std::clamp(int(301 * r.s0), 0, 300), y = std::clamp(int(77 * r.t0), 0, 76);
    const int w = std::clamp(int(301 * (r.s1 - r.s0)), 1, 301 - x), h = std::clamp(int(77 * (r.t1 - r.t0)), 1, 77 - y);
    const unsigned tw = CbrevGLViewWarped::NextPowerOfTwo(unsigned(301 * (r.s1 - r.s0)));
    const unsigned th = CbrevGLViewWarped::NextPowerOfTwo(unsigned(77 * (r.t1 - r.t0)));
    std::unique_ptr<CtbImageT<CtbColor>> crop(noise->Crop(x, y, w, h));
    std::unique_ptr<CtbImageT<CtbColor>> expected(crop->Resample(int(tw), int(th)));
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, int(tw));
    ASSERT_EQ(height, int(th));
    std::vector<uint8_t> texels(size_t(expected->GetRowBytes()) * th);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, 0x80E0 /* BGR */, GL_UNSIGNED_BYTE, texels.data());
    const auto* bits = static_cast<const uint8_t*>(expected->GetBits());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), bits))
        << "region " << r.s0 << " " << r.t0 << " " << r.s1 << " " << r.t1;
  }
  view->ClearScene();
}

// Zoomed out on a panorama of one-pixel checks 80 levels deep (5.1 of its pixels to one of the
// view's at the widest, 3.4 at 30 degrees, as a high-definition panorama shows), the view paints
// what an area shrink gives, their mean grey, and keeps it while it turns slowly (a sixth of a
// degree a frame, the spin's step). A texture read at the four texels nearest each pixel painted
// the checks whole here and there (40 levels off, 10 on average) and changed a pixel by 4 levels a
// frame on average. Measured over the view less its top and bottom rows, where the panorama's
// edges show.
TEST_F(CylinderViewTest, ZoomedOutDetailFinerThanThePixelsShowsAsItsMeanGreyAndHoldsStillWhileTurning) {
  image = std::make_unique<CtbImageT<CtbColor>>(4096, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 4096; ++x) image->Row(y)[x] = (x + y) % 2 == 0 ? CtbColor(168, 168, 168) : CtbColor(88, 88, 88);
  view->SetImage(image.get());
  struct Zoom {
    float fieldOfView;
    double gap, meanGap, meanChange;  // the largest and mean gap from 128, the mean change a frame
  };
  for (const Zoom zoom : {Zoom{45.0f, 4.0, 1.0, 1.0}, Zoom{30.0f, 4.0, 1.0, 1.0}}) {
    view->SetFieldOfView(zoom.fieldOfView);
    double gap = 0, gapSum = 0, changeSum = 0;
    int count = 0;
    std::vector<int> previous;
    for (int frame = 0; frame < 4; ++frame) {
      view->SetPan(frame * 5.0f / 30.0f);
      Repaint();
      std::vector<int> levels;
      for (int y = 10; y < 90; ++y)
        for (int x = 0; x < 200; ++x) levels.push_back(WidgetDriver::Pixel(*view, x, y).green);
      for (size_t i = 0; i < levels.size(); ++i) {
        gap = std::max(gap, std::abs(levels[i] - 128.0));
        gapSum += std::abs(levels[i] - 128.0);
        if (!previous.empty()) changeSum += std::abs(levels[i] - previous[i]);
      }
      count += static_cast<int>(levels.size());
      previous = std::move(levels);
    }
    const double meanGap = gapSum / count, meanChange = changeSum / (count - static_cast<int>(previous.size()));
    EXPECT_LE(gap, zoom.gap) << "field of view " << zoom.fieldOfView;
    EXPECT_LE(meanGap, zoom.meanGap) << "field of view " << zoom.fieldOfView;
    EXPECT_LE(meanChange, zoom.meanChange) << "field of view " << zoom.fieldOfView;
  }
  view->SetImage(nullptr);
}

TEST_F(CylinderViewTest, TextureSidesArePowersOfTwo) {
  struct Case {
    unsigned n, expected;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 4}, Case{94, 128}, Case{1024, 1024}, Case{1025, 2048},
                       Case{0x80000000u, 0x80000000u}, Case{0x80000001u, 0}}) {
    EXPECT_EQ(CbrevGLViewWarped::NextPowerOfTwo(c.n), c.expected) << c.n;
  }
}

TEST_F(CylinderViewTest, ZoomStopsBetween17DegreesAndTheWholeHeight) {
  Show(256, 64);
  EXPECT_FLOAT_EQ(view->GetMaximumFieldOfView(), 90.0f);
  EXPECT_FLOAT_EQ(view->GetFieldOfView(), 17.0f) << "a new view starts at its narrowest";
  view->SetFieldOfView(5.0f);
  EXPECT_FLOAT_EQ(view->GetFieldOfView(), 17.0f);
  view->SetFieldOfView(200.0f);
  EXPECT_FLOAT_EQ(view->GetFieldOfView(), 90.0f);
  EXPECT_FLOAT_EQ(view->GetTilt(), 0.0f) << "the whole height fills the view: no tilt is left";
  view->SetTilt(20.0f);
  EXPECT_FLOAT_EQ(view->GetTilt(), 0.0f);
  // At the widest the whole height shows: both halves at the top and the bottom of the view.
  Repaint();
  EXPECT_EQ(WidgetDriver::Pixel(*view, 100, 3).green, 200);
  EXPECT_EQ(WidgetDriver::Pixel(*view, 100, 96).green, 40);
}

TEST_F(CylinderViewTest, TiltStopsWhereAnEdgeOfThePanoramaReachesTheViewsEdge) {
  Show(256, 64);  // widest 90: edges at +-45 degrees
  view->SetFieldOfView(30.0f);
  struct Case {
    float asked, expected;
  };
  for (const Case c : {Case{10.0f, 10.0f}, Case{40.0f, 30.0f}, Case{-100.0f, -30.0f}, Case{95.0f, 30.0f}}) {
    view->SetTilt(c.asked);
    EXPECT_FLOAT_EQ(view->GetTilt(), c.expected) << c.asked;
  }
  // Zooming out pulls the tilt back in.
  view->SetTilt(30.0f);
  view->SetFieldOfView(60.0f);
  EXPECT_FLOAT_EQ(view->GetTilt(), 15.0f);
}

TEST_F(CylinderViewTest, APanoramaHalfAsHighAsWideStillHasAFiniteWidestView) {
  Show(128, 64);  // height / width x 360 = 180: a cylinder of infinite height as the formula reads
  EXPECT_LT(view->GetMaximumFieldOfView(), 180.0f);
  EXPECT_GT(view->GetMaximumFieldOfView(), 150.0f);
  view->SetFieldOfView(1000.0f);
  Repaint();
  EXPECT_EQ(Centre().blue, 90) << "the panorama is drawn, not a blank or inverted frame";
  Show(64, 128);
  EXPECT_LT(view->GetMaximumFieldOfView(), 180.0f);
  Repaint();
  EXPECT_EQ(Centre().blue, 90);
}

TEST_F(CylinderViewTest, PanWrapsOnTheFullCircleAndStopsAtTheEndsOfAPartialRange) {
  Show();
  EXPECT_TRUE(view->IsFullCircle());
  EXPECT_TRUE(view->SetPan(190.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), -170.0f);
  EXPECT_TRUE(view->SetPan(-200.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), 160.0f);

  view->SetPanRange(-60.0f, 60.0f);
  EXPECT_FALSE(view->IsFullCircle());
  view->SetFieldOfView(20.0f);  // 40 degrees across the 200 by 100 view
  ASSERT_DOUBLE_EQ(view->GetHorizontalFieldOfView(), 40.0);
  EXPECT_TRUE(view->SetPan(30.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), 30.0f);
  EXPECT_FALSE(view->SetPan(50.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), 40.0f);
  EXPECT_FALSE(view->SetPan(-55.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), -40.0f);
  // A range narrower than the view fixes the pan at 0.
  view->SetPanRange(-30.0f, 30.0f);
  view->SetFieldOfView(40.0f);
  EXPECT_TRUE(view->SetPan(25.0f));
  EXPECT_FLOAT_EQ(view->GetPan(), 0.0f);
}

TEST_F(CylinderViewTest, ResizingKeepsTheDegreesPerPixel) {
  Show();
  view->SetFieldOfView(40.0f);
  view->SetWindowRect(CtbRect(20, 20, 220, 70), true);
  ui.Pump();
  EXPECT_EQ(view->GetViewportHeight(), 50);
  EXPECT_FLOAT_EQ(view->GetFieldOfView(), 20.0f);
  EXPECT_DOUBLE_EQ(view->GetHorizontalFieldOfView(), 80.0);
}

TEST_F(CylinderViewTest, ASpinTurnsBy5DegreesASecondOnTheTestClockUntilStopped) {
  Show();
  view->SetSpin(true, 5.0);
  const float start = view->GetPan();
  Ticks(30);
  EXPECT_NEAR(view->GetPan() - start, 5.0, 1e-3);
  const CtbColor turned = Centre();
  EXPECT_NEAR(turned.red, 128 + 5.0 / 360 * 256, 3);
  view->SetSpin(false, 5.0);
  const float stopped = view->GetPan();
  Ticks(10);
  EXPECT_FLOAT_EQ(view->GetPan(), stopped);
  // A hidden view does not turn.
  view->SetSpin(true, 5.0);
  view->GetWindow()->Show(false);
  Ticks(10);
  EXPECT_FLOAT_EQ(view->GetPan(), stopped);
}

TEST_F(CylinderViewTest, OnAPartialRangeTheSpinBouncesAtTheEnds) {
  Show();
  view->SetPanRange(-60.0f, 60.0f);
  view->SetFieldOfView(20.0f);  // 40 degrees across: the pan runs from -40 to 40
  view->SetPan(0.0f);
  view->SetSpin(true, 30.0);  // one degree a tick
  Ticks(40);
  EXPECT_NEAR(view->GetPan(), 40.0f, 1e-3);
  EXPECT_GT(view->GetSpinStep(), 0.0);
  Ticks(1);  // stopped at the end: the spin turns back
  EXPECT_NEAR(view->GetPan(), 40.0f, 1e-3);
  EXPECT_LT(view->GetSpinStep(), 0.0);
  Ticks(5);
  EXPECT_NEAR(view->GetPan(), 35.0f, 1e-3);
  // A view as wide as the range or wider holds the pan at 0 and does not turn.
  view->SetFieldOfView(60.0f);
  view->SetPan(0.0f);
  Ticks(10);
  EXPECT_FLOAT_EQ(view->GetPan(), 0.0f);
}

TEST_F(CylinderViewTest, ADragTurnsThePanoramaWithThePointerAndModifiersDoNothing) {
  Show();
  view->SetFieldOfView(40.0f);  // 0.4 degree per pixel
  view->SetTilt(0.0f);
  const float pan = view->GetPan();
  ui.Press(*view, CtbPoint(100, 50));
  for (int x = 98; x >= 80; x -= 2) ui.MoveTo(*view, CtbPoint(x, 55));
  EXPECT_NEAR(view->GetPan() - pan, 20 * 0.4, 1e-4) << "dragging left turns the pan up";
  EXPECT_NEAR(view->GetTilt(), 5 * 0.4, 1e-4) << "dragging down turns the tilt up";
  EXPECT_FALSE(view->IsSpinning()) << "no spin while dragging";
  ui.Release(*view, CtbPoint(80, 55));
  ui.Click(*view, CtbPoint(80, 55));  // stops the throw of the last step
  ASSERT_FALSE(view->IsSpinning());

  const float before = view->GetPan();
  for (int key : {plat::kVkControl, plat::kVkShift}) {
    ui.KeyDown(key);
    ui.Press(*view, CtbPoint(100, 50));
    ui.MoveTo(*view, CtbPoint(60, 50));
    ui.Release(*view, CtbPoint(60, 50));
    ui.KeyUp(key);
    EXPECT_FLOAT_EQ(view->GetPan(), before) << "key " << key;
  }
}

TEST_F(CylinderViewTest, AFastReleaseThrowsTheViewIntoASpinAndAPressStopsIt) {
  Show();
  view->SetFieldOfView(40.0f);
  ui.Press(*view, CtbPoint(100, 50));
  ui.MoveTo(*view, CtbPoint(90, 50));
  ui.Release(*view, CtbPoint(90, 50));
  ASSERT_TRUE(view->IsSpinning());
  EXPECT_NEAR(view->GetSpinStep(), 10 * 0.4 * 10, 1e-4);
  const float thrown = view->GetPan();
  Ticks(10);  // a third of the last step each
  EXPECT_NEAR(view->GetPan() - thrown, 10 * 4.0 / 3.0, 1e-3);
  // A press and release without moving stops it and leaves it stopped.
  ui.Click(*view, CtbPoint(100, 50));
  EXPECT_FALSE(view->IsSpinning());
  const float still = view->GetPan();
  Ticks(10);
  EXPECT_FLOAT_EQ(view->GetPan(), still);
  // A slow drag (a last step of 0.1 degree or less) leaves it still too.
  view->SetFieldOfView(17.0f);  // 0.17 degree per pixel: one pixel throws 1.7, which spins
  ui.Press(*view, CtbPoint(100, 50));
  ui.MoveTo(*view, CtbPoint(101, 50));
  ui.Release(*view, CtbPoint(101, 50));
  EXPECT_TRUE(view->IsSpinning()) << "-1.7 degrees of throw spins the other way";
  EXPECT_LT(view->GetSpinStep(), 0.0);
}

class FlatViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new CbrevImage2DView();
    ASSERT_TRUE(view->Create(&ui.Host(), CtbRect(10, 10, 210, 160), 8));
    image = ColumnPanorama(800, 400);
    view->SetImage(image.get());
    ui.Pump();
  }
  DocumentController doc;
  WidgetDriver ui;
  CbrevImage2DView* view = nullptr;  // owned by the host
  std::unique_ptr<CtbImageT<CtbColor>> image;
};

TEST_F(FlatViewTest, ZoomStepsUnlessQuantisedZoomIsOff) {
  view->ZoomBy(0.333);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.35) << "steps of 0.05 below 1";
  view->quantisedZoom = false;
  view->ZoomBy(0.5);
  EXPECT_NEAR(view->GetZoom(), 0.333 * 0.5, 1e-9) << "any factor exactly";
  view->ZoomToFit();
  CtbRect client;
  view->GetClientRect(client);
  EXPECT_NEAR(view->GetZoom(), std::min(client.Width() / 800.0, client.Height() / 400.0), 1e-9);
}

TEST_F(FlatViewTest, ADragScrollsTheImageWithThePointer) {
  view->ResetZoom();
  view->ScrollTo(CtbPoint(100, 100));
  ui.Pump();
  const CtbPoint start = view->GetScrollPosition();
  const CtbColor under = WidgetDriver::Pixel(*view, 50, 50);
  ui.Press(*view, CtbPoint(50, 50));
  ui.MoveTo(*view, CtbPoint(40, 45));
  ui.MoveTo(*view, CtbPoint(30, 40));
  ui.Release(*view, CtbPoint(30, 40));
  EXPECT_EQ(view->GetScrollPosition().x, start.x + 20);
  EXPECT_EQ(view->GetScrollPosition().y, start.y + 10);
  EXPECT_EQ(WidgetDriver::Pixel(*view, 30, 40), under) << "the picture followed the pointer";
  // With Ctrl held the drag is not the pan tool's.
  ui.KeyDown(plat::kVkControl);
  ui.Press(*view, CtbPoint(50, 50));
  ui.MoveTo(*view, CtbPoint(20, 20));
  ui.Release(*view, CtbPoint(20, 20));
  ui.KeyUp(plat::kVkControl);
  EXPECT_EQ(view->GetScrollPosition().x, start.x + 20);
}

TEST_F(FlatViewTest, TheBackgroundColourShowsAroundASmallerImage) {
  auto small = ColumnPanorama(40, 20);
  view->SetImage(small.get());
  view->ResetZoom();
  EXPECT_EQ(view->SetBackgroundColor(CtbColor(10, 20, 30)), CtbColor(10, 20, 30));
  view->GetWindow()->Invalidate();
  ui.Pump();
  EXPECT_EQ(WidgetDriver::Pixel(*view, 2, 2), CtbColor(10, 20, 30));
  view->SetImage(nullptr);
}

TEST(ToolControllerTest, HoldsTheThreeToolsMatchedByTheirKindOfView) {
  CbrevToolController controller;
  EXPECT_NE(controller.FindTool(typeid(CbrevToolPan)), nullptr);
  EXPECT_NE(controller.FindTool(typeid(CbrevToolPanCylinder)), nullptr);
  EXPECT_NE(controller.FindTool(typeid(CbrevToolSelect)), nullptr);
  EXPECT_EQ(controller.FindTool(typeid(CbrevToolPan))->GetOwner(), &controller);
}

}  // namespace
