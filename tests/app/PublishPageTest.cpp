// The publish page as the user meets it after a stitch: the preview delivered by the renderer while
// the load page renders it for this page, cropped to its coverage and brought back to the render
// height; shown flat and on the cylinder (drawn off-screen through Mesa); the buttons under the
// views clicked where they stand: flip, the view switch with its spin, the zooms held on the test
// clock; a scanned document without a cylinder; Next, and "<< New" with each answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevRenderReceiver.h"
#include "app/CbrevResources.h"
#include "app/pages/CbrevPagePublish.h"
#include "app/views/CbrevCylindricalView.h"
#include "app/views/CbrevImage2DView.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/app/WizardTestSupport.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwExtendedStatic.h"
#include "widgets/CtwScrollBar.h"

namespace {

using ColorImage = CtbImageT<CtbColor>;
using Mask = CtbImageT<CtbGrayT<unsigned char>>;
using testsupport::WidgetDriver;

// A rendered panorama: red grows with the column (0..255 across), green tells the top half (200)
// from the bottom half (40), blue 90 throughout.
std::unique_ptr<ColorImage> Panorama(int width, int height) {
  auto image = std::make_unique<ColorImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image->Row(y)[x] = CtbColor(static_cast<uint8_t>(x * 256 / width), y < height / 2 ? 200 : 40, 90);
  return image;
}

// A coverage mask: covered (255) inside the rectangle, not covered elsewhere.
std::unique_ptr<Mask> Coverage(int width, int height, const CtbRect& covered) {
  auto mask = std::make_unique<Mask>(width, height, true);
  for (int y = covered.top; y < covered.bottom; ++y)
    for (int x = covered.left; x < covered.right; ++x) mask->Row(y)[x].value = 255;
  return mask;
}

bool SamePixels(const ColorImage& a, const ColorImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.Row(y)[x] == b.Row(y)[x])) return false;
  return true;
}

class PublishPageTest : public wizardtest::WizardDialogTest {
 protected:
  void SetUp() override {
    RegisterWizardResources();
    WizardDialogTest::SetUp();
    // As a render leaves it: no sharpening, so that pixels can be compared.
    doc->GetKernel().GetDatabase()->GetRenderParams().sharpenLevel = 0;
  }
  void TearDown() override {
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
    WizardDialogTest::TearDown();
  }

  CbrevPagePublish& Publish() { return dynamic_cast<CbrevPagePublish&>(Page(CbrevPage::kPublishPage)); }
  void Show(int page) {
    PageSet().GetPageSet()->SelectChild(page);
    ui.Pump();
  }
  // The renderer's notice while the load page renders the preview for this page.
  void Deliver(ColorImage& image, Mask* mask, int destination = CbrevRenderReceiver::kPreview, int type = 1) {
    g_renderDestination = destination;
    CmosImageRenderedNotifier notice(type, &image, mask);
    CtbPublisher::Publish(&notice);
    g_renderDestination = CbrevRenderReceiver::kNoDestination;
  }
  // A panorama as tall as the render height, fully covered, delivered while the progress page is
  // shown; then the publish page is shown.
  std::unique_ptr<ColorImage> ShowPanorama(int width = 256, int height = 64) {
    doc->renderHeight = height;
    std::unique_ptr<ColorImage> image = Panorama(width, height);
    std::unique_ptr<Mask> mask = Coverage(width, height, CtbRect(0, 0, width, height));
    Show(CbrevPage::kProgressPage);
    Deliver(*image, mask.get());
    Show(CbrevPage::kPublishPage);
    return image;
  }

  // The page's layout: content left 4, top 114, width 592, page width 600; the views
  // 250 + 13 + twice the frame width tall; the tool buttons 20 pixels square under them.
  static int ViewsHeight() { return CbrevPagePublish::ViewsHeight(); }
  static CtbPoint ToolButtonMiddle(int fromRight) { return CtbPoint(600 - fromRight + 10, 114 + ViewsHeight() + 14); }
  // A click on the middle of the tool button whose left edge lies `fromRight` pixels from the page's
  // right edge.
  void ClickTool(int fromRight) { ui.Click(Publish(), ToolButtonMiddle(fromRight)); }
  void ClickSwitch() { ClickTool(120); }
  void ClickFlip() { ClickTool(96); }
  void ClickZoomOut() { ClickTool(72); }
  void ClickResetZoom() { ClickTool(48); }
  void ClickZoomIn() { ClickTool(24); }
  // The bottom row's slots: 1 the rightmost ("Next >"), 2 the next ("<< New").
  void ClickSlot(int position) { ui.Click(Publish(), CtbPoint(600 - 74 * position + 35, 480 - 4 - 11)); }
  // Holds the button down for the time, then lets go over it.
  void HoldTool(int fromRight, int milliseconds) {
    ui.Press(Publish(), ToolButtonMiddle(fromRight));
    ui.Advance(milliseconds);
    ui.Release(Publish(), ToolButtonMiddle(fromRight));
  }

  CbrevImage2DView& Flat() { return *Publish().GetFlatView(); }
  CbrevCylindricalView& Cylinder() { return *Publish().GetCylinderView(); }
  void Repaint(CtxWnd& w) {
    w.GetWindow()->Invalidate();
    ui.Pump();
  }
  // Points left and right of a view's middle, and above and below it.
  static CtbColor Beside(CtxWnd& w, int dx, int dy) {
    const CtbPoint m = WidgetDriver::Middle(w);
    return WidgetDriver::Pixel(w, m.x + dx, m.y + dy);
  }
  int SwitchPicture() {
    const CtbBitmapInfo *normal = nullptr, *disabled = nullptr, *highlighted = nullptr, *checked = nullptr;
    Publish().GetSwitchButton()->GetBitmaps(&normal, &disabled, &highlighted, &checked);
    EXPECT_EQ(normal->GetResourceId(), checked->GetResourceId());
    EXPECT_EQ(normal->GetResourceId(), highlighted->GetResourceId());
    return normal->GetResourceId();
  }
};

// ---- Layout ----

TEST_F(PublishPageTest, TheViewsAndButtonsStandWhereTheUserExpects) {
  Show(CbrevPage::kPublishPage);
  CbrevPagePublish& page = Publish();
  ASSERT_EQ(ViewsHeight(), 267);
  EXPECT_EQ(Flat().GetPosition(), CtbPoint(4, 114));
  EXPECT_EQ(Flat().GetClientSize(), CtbSize(592, 267));
  EXPECT_EQ(page.Get3DFrame()->GetPosition(), CtbPoint(4, 114));
  EXPECT_EQ(page.Get3DFrame()->GetClientSize(), CtbSize(592, 267));
  EXPECT_EQ(Cylinder().GetParentWidget(), page.Get3DFrame());
  EXPECT_EQ(Cylinder().GetClientSize(), CtbSize(588, 263));
  EXPECT_TRUE(Flat().IsWindowVisible());
  EXPECT_FALSE(page.Get3DFrame()->IsWindowVisible());

  struct Tool {
    int id, fromRight, picture, tip;
    bool repeats;
  };
  for (const Tool t : {Tool{CbrevPagePublish::kSwitchButton, 120, 133, 20004006, false},
                       Tool{CbrevPagePublish::kFlipButton, 96, 132, 20004007, false},
                       Tool{CbrevPagePublish::kZoomOutButton, 72, 130, 20004009, true},
                       Tool{CbrevPagePublish::kResetZoomButton, 48, 136, 20004010, false},
                       Tool{CbrevPagePublish::kZoomInButton, 24, 131, 20004008, true}}) {
    auto& button = Child<CtwBitmapButton>(page, t.id);
    EXPECT_EQ(button.GetPosition(), CtbPoint(600 - t.fromRight, 114 + 267 + 4)) << t.id;
    EXPECT_EQ(button.GetClientSize(), CtbSize(20, 20)) << t.id;
    EXPECT_TRUE(button.IsWindowVisible()) << t.id;
    EXPECT_NE(button.GetToolTip(), nullptr) << t.id;
    EXPECT_EQ(button.HasAutoRepeat(), t.repeats) << t.id;
    if (t.repeats) {
      EXPECT_EQ(button.GetRepeatInterval(), 100) << t.id;
    }
    const CtbBitmapInfo* normal = nullptr;
    button.GetBitmaps(&normal, nullptr, nullptr, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->GetResourceId(), t.picture) << t.id;
    EXPECT_TRUE(normal->IsTransparent());
    EXPECT_EQ(normal->GetColorKey(), CtbColor(255, 0, 255));
  }
  auto& next = Child<CtwButton>(page, CbrevPagePublish::kNextButton);
  auto& again = Child<CtwButton>(page, CbrevPagePublish::kNewButton);
  EXPECT_EQ(next.GetName().ToStdString(), "Next >");
  EXPECT_EQ(next.GetPosition(), CtbPoint(526, 453));
  EXPECT_EQ(again.GetName().ToStdString(), "<< New");
  EXPECT_EQ(again.GetPosition(), CtbPoint(452, 453));
  EXPECT_EQ(page.GetHeading()->GetName().ToStdString(), "Preview");
  EXPECT_EQ(page.GetHeaderText()->GetName().ToStdString(), Text(CbrevPagePublish::kHeaderText));
}

// ---- Receiving the preview ----

struct CropCase {
  const char* name;
  bool autoCrop;
  bool nothingCovered;
  int renderHeight;
  CtbSize preview;
  double cropX, cropY;
  int cylinderWidth;  // the preview in its black band
};

TEST_F(PublishPageTest, ThePreviewIsCroppedToItsCoverageAndBroughtBackToTheRenderHeight) {
  // A render of 400 x 100 covered except 20 columns on the left, 30 on the right, 10 rows at the top.
  const CropCase cases[] = {
      {"auto crop, smaller", true, false, 45, CtbSize(175, 45), 350.0 / 400, 90.0 / 100, 175 + 25},
      {"auto crop, enlarged", true, false, 180, CtbSize(700, 180), 350.0 / 400, 90.0 / 100, 700 + 100},
      {"no auto crop", false, false, 50, CtbSize(200, 50), 1.0, 1.0, 200},
      {"nothing covered", true, true, 50, CtbSize(400, 100), 1.0, 1.0, 400},
  };
  std::unique_ptr<ColorImage> render = Panorama(400, 100);
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc->autoCrop = c.autoCrop;
    doc->renderHeight = c.renderHeight;
    // What an earlier preview left.
    doc->cropFractionX = doc->cropFractionY = 0.5;
    std::unique_ptr<Mask> mask = Coverage(400, 100, c.nothingCovered ? CtbRect() : CtbRect(20, 10, 370, 100));
    Show(CbrevPage::kProgressPage);
    Deliver(*render, mask.get());
    Show(CbrevPage::kPublishPage);
    CbrevPagePublish& page = Publish();
    ASSERT_NE(page.GetPreviewImage(), nullptr);
    EXPECT_EQ(page.GetPreviewImage()->GetWidth(), c.preview.cx);
    EXPECT_EQ(page.GetPreviewImage()->GetHeight(), c.preview.cy);
    EXPECT_DOUBLE_EQ(doc->cropFractionX, c.cropX);
    EXPECT_DOUBLE_EQ(doc->cropFractionY, c.cropY);
    ASSERT_NE(page.GetCylinderImage(), nullptr);
    EXPECT_NE(page.GetCylinderImage(), page.GetPreviewImage());
    EXPECT_EQ(page.GetCylinderImage()->GetWidth(), c.cylinderWidth);
    EXPECT_EQ(page.GetCylinderImage()->GetHeight(), c.preview.cy);
    EXPECT_EQ(Flat().GetImage(), page.GetPreviewImage());
    EXPECT_EQ(Cylinder().GetImage(), page.GetCylinderImage());
    const double span = 360.0 * c.preview.cx / c.cylinderWidth;
    EXPECT_FLOAT_EQ(Cylinder().GetPanMinimum(), static_cast<float>(-span / 2));
    EXPECT_FLOAT_EQ(Cylinder().GetPanMaximum(), static_cast<float>(span / 2));
    EXPECT_EQ(Cylinder().IsFullCircle(), c.cylinderWidth == c.preview.cx);
    // The cylinder starts level, looking at the middle, at its widest.
    EXPECT_FLOAT_EQ(Cylinder().GetFieldOfView(), Cylinder().GetMaximumFieldOfView());
    EXPECT_FLOAT_EQ(Cylinder().GetTilt(), 0.0f);
    EXPECT_FLOAT_EQ(Cylinder().GetPan(), 0.0f);
  }
}

TEST_F(PublishPageTest, ACroppedPreviewSitsInTheMiddleOfABlackBandAndThePanNeverShowsTheBand) {
  doc->renderHeight = 90;
  std::unique_ptr<ColorImage> render = Panorama(400, 90);
  std::unique_ptr<Mask> mask = Coverage(400, 90, CtbRect(100, 0, 300, 90));
  Show(CbrevPage::kPublishPage);
  Deliver(*render, mask.get());
  const ColorImage& band = *Publish().GetCylinderImage();
  ASSERT_EQ(band.GetWidth(), 400);
  EXPECT_EQ(band.Row(5)[99], CtbColor(0, 0, 0));
  EXPECT_EQ(band.Row(5)[100], render->Row(5)[100]);
  EXPECT_EQ(band.Row(89)[299], render->Row(89)[299]);
  EXPECT_EQ(band.Row(89)[300], CtbColor(0, 0, 0));

  ClickSwitch();
  ASSERT_TRUE(Cylinder().IsWindowVisible());
  Cylinder().SetSpin(false, 0.0);
  Cylinder().SetFieldOfView(40.0f);
  for (float pan : {500.0f, -500.0f}) {
    Cylinder().SetPan(pan);
    Repaint(Cylinder());
    const CtbSize size = Cylinder().GetClientSize();
    for (int x : {1, size.cx / 2, size.cx - 2})
      EXPECT_EQ(WidgetDriver::Pixel(Cylinder(), x, size.cy / 2).blue, 90) << "pan " << pan << " column " << x;
  }
}

TEST_F(PublishPageTest, OnlyThePreviewRenderedForThisPageIsTaken) {
  std::unique_ptr<ColorImage> shown = ShowPanorama();
  const ColorImage* preview = Publish().GetPreviewImage();
  ASSERT_NE(preview, nullptr);
  std::unique_ptr<ColorImage> other = Panorama(128, 64);
  Deliver(*other, nullptr, CbrevRenderReceiver::kNoDestination);
  Deliver(*other, nullptr, CbrevRenderReceiver::kFinal);
  Deliver(*other, nullptr, CbrevRenderReceiver::kPreview, 3);
  ASSERT_EQ(Publish().GetPreviewImage(), preview);
  EXPECT_EQ(Publish().GetPreviewImage()->GetWidth(), 256);
  // Leaving the page lets the images go.
  Show(CbrevPage::kSavePage);
  EXPECT_EQ(Publish().GetPreviewImage(), nullptr);
  EXPECT_EQ(Publish().GetCylinderImage(), nullptr);
  EXPECT_EQ(Flat().GetImage(), nullptr);
  EXPECT_EQ(Cylinder().GetImage(), nullptr);
}

TEST_F(PublishPageTest, ThePreviewShowsFlatFittedToTheViewsHeight) {
  ShowPanorama(256, 64);
  // The largest whole zoom whose height the view holds.
  CtbRect visible;
  Flat().GetVisibleRect(visible);
  const int zoomed = Flat().GetZoomedSize().cy;
  EXPECT_EQ(zoomed % 64, 0);
  EXPECT_LE(zoomed, visible.Height());
  EXPECT_GT(zoomed + 64, visible.Height());
  Repaint(Flat());
  // The middle of the panorama in the middle of the view, its left to the left, its top above.
  EXPECT_LT(Beside(Flat(), -100, 0).red, Beside(Flat(), 100, 0).red);
  EXPECT_EQ(Beside(Flat(), 0, -60).green, 200);
  EXPECT_EQ(Beside(Flat(), 0, 60).green, 40);
  EXPECT_NEAR(Beside(Flat(), 0, -60).red, 128, 2);
}

// With high definition the preview (600 pixels tall) is fitted to the view's height at a zoom that
// leaves it a little shorter than the view, and a mosaic narrower than it too: it is centred, and
// the page is first drawn that way. That first paint draws the view's frame whole, under the scroll
// bars as elsewhere, and leaves nothing of the progress page's sample picture, which lay under the
// view's bottom edge.
struct FirstPaintCase {
  const char* name;
  bool highDefinition;
  int projectType;
  CtbSize preview;
};

TEST_F(PublishPageTest, TheFirstPaintOfACentredPreviewDrawsTheWholeFrameOverTheProgressPage) {
  const FirstPaintCase cases[] = {
      {"panorama, high definition", true, CbrevDoc::kPanorama, CtbSize(3000, 600)},
      {"mosaic, high definition", true, CbrevDoc::kMosaic, CtbSize(1062, 600)},
      {"mosaic narrower than the view", false, CbrevDoc::kMosaic, CtbSize(442, 250)},
  };
  for (const FirstPaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc->highDefinition = c.highDefinition;
    doc->renderHeight = 250;
    doc->highDefinitionHeight = 600;
    doc->projectType = c.projectType;
    std::unique_ptr<ColorImage> image = Panorama(c.preview.cx, c.preview.cy);
    std::unique_ptr<Mask> mask = Coverage(c.preview.cx, c.preview.cy, CtbRect(0, 0, c.preview.cx, c.preview.cy));
    Show(CbrevPage::kProgressPage);
    Deliver(*image, mask.get());
    const CtbSize size = Flat().GetClientSize();
    const int W = size.cx, H = size.cy;
    // The progress page's sample picture lies where the view's bottom edge will be drawn.
    const int x = W / 2;
    const CtbColor sample = WidgetDriver::Pixel(Flat(), x, H - 1);
    Show(CbrevPage::kPublishPage);
    ASSERT_EQ(Flat().GetImage(), Publish().GetPreviewImage());
    CtbRect content;
    Flat().GetClientRect(content);
    const CtbSize zoomed = Flat().GetZoomedSize();
    ASSERT_TRUE(zoomed.cy < content.Height() || zoomed.cx < content.Width()) << "centred in the view";

    // A sunken frame: its bottom edge drawn in the colours of its right edge, the scroll corner's
    // side included.
    const CtbColor inner = WidgetDriver::Pixel(Flat(), W - 2, H / 2), outer = WidgetDriver::Pixel(Flat(), W - 1, H / 2);
    EXPECT_NE(WidgetDriver::Pixel(Flat(), x, H - 1), sample) << "the sample picture is still there";
    int wrong = 0;
    for (int across = 2; across < W - 2; ++across)
      wrong += !(WidgetDriver::Pixel(Flat(), across, H - 2) == inner) + !(WidgetDriver::Pixel(Flat(), across, H - 1) == outer);
    for (int down = 2; down < H - 2; ++down)
      wrong += !(WidgetDriver::Pixel(Flat(), W - 2, down) == inner) + !(WidgetDriver::Pixel(Flat(), W - 1, down) == outer);
    EXPECT_EQ(wrong, 0) << "frame pixels not drawn";

    // The scroll bars as they draw themselves.
    for (int axis : {CtxWnd::kAxisHorizontal, CtxWnd::kAxisVertical}) {
      CtwScrollBar& bar = *Flat().GetScrollBar(axis);
      const CtbSize barSize = bar.GetClientSize();
      std::vector<CtbColor> first;
      for (int y = 0; y < barSize.cy; ++y)
        for (int across = 0; across < barSize.cx; ++across) first.push_back(WidgetDriver::Pixel(bar, across, y));
      Repaint(bar);
      std::vector<CtbColor> again;
      for (int y = 0; y < barSize.cy; ++y)
        for (int across = 0; across < barSize.cx; ++across) again.push_back(WidgetDriver::Pixel(bar, across, y));
      EXPECT_TRUE(first == again) << "scroll bar " << axis;
    }
    Show(CbrevPage::kSavePage);
  }
}

// ---- Flip ----

TEST_F(PublishPageTest, FlippingTwiceGivesBackTheImageAndTheDocumentsSetting) {
  std::unique_ptr<ColorImage> original = ShowPanorama();
  std::unique_ptr<ColorImage> originalCylinder(Publish().GetCylinderImage()->Clone());
  ASSERT_FALSE(doc->flip);

  ClickFlip();
  const ColorImage& turned = *Publish().GetPreviewImage();
  EXPECT_TRUE(doc->flip);
  EXPECT_EQ(turned.Row(0)[0], original->Row(63)[255]) << "a half turn: both axes reversed";
  EXPECT_EQ(turned.Row(63)[255], original->Row(0)[0]);
  EXPECT_EQ(Publish().GetCylinderImage()->Row(0)[10], originalCylinder->Row(63)[245]);
  EXPECT_EQ(Flat().GetImage(), Publish().GetPreviewImage());
  EXPECT_EQ(Cylinder().GetImage(), Publish().GetCylinderImage());
  Repaint(Flat());
  EXPECT_GT(Beside(Flat(), -100, 0).red, Beside(Flat(), 100, 0).red);
  EXPECT_EQ(Beside(Flat(), 0, -60).green, 40);

  ClickFlip();
  EXPECT_FALSE(doc->flip);
  EXPECT_TRUE(SamePixels(*Publish().GetPreviewImage(), *original));
  EXPECT_TRUE(SamePixels(*Publish().GetCylinderImage(), *originalCylinder));
  Repaint(Flat());
  EXPECT_LT(Beside(Flat(), -100, 0).red, Beside(Flat(), 100, 0).red);
  EXPECT_EQ(Beside(Flat(), 0, -60).green, 200);
}

TEST_F(PublishPageTest, FlipKeepsThePartOfThePanoramaInViewAndFlippingTwiceTheView) {
  ShowPanorama(256, 64);
  CtbRect content;
  Flat().GetClientRect(content);
  const int widest = Flat().GetZoomedSize().cx - content.Width();
  ASSERT_GT(widest, 0) << "the panorama is wider than the view";
  // Looking at the panorama's left end: after the half turn that end is at the right.
  Flat().SetScrollPosition(CtbPoint(0, Flat().GetScrollPosition().y));
  Repaint(Flat());
  // Client pixels at the same distance from the content's left and right edges (inside the frame).
  const int frame = Flat().GetFrameWidth();
  const int left = frame + 10, right = frame + content.Width() - 11, y = frame + content.Height() / 2;
  const CtbColor leftEnd = WidgetDriver::Pixel(Flat(), left, y);
  ClickFlip();
  EXPECT_EQ(Flat().GetScrollPosition().x, widest);
  Repaint(Flat());
  EXPECT_EQ(WidgetDriver::Pixel(Flat(), right, y).red, leftEnd.red);
  ClickFlip();
  EXPECT_EQ(Flat().GetScrollPosition().x, 0);
  Repaint(Flat());
  EXPECT_EQ(WidgetDriver::Pixel(Flat(), left, y), leftEnd);
}

TEST_F(PublishPageTest, AfterAFlipTheHorizontalBarStillScrollsTheWiderPanorama) {
  ShowPanorama(256, 64);
  CtwScrollBar& bar = *Flat().GetScrollBar(CtxWnd::kAxisHorizontal);
  CtbRect content;
  Flat().GetClientRect(content);
  ASSERT_GT(Flat().GetZoomedSize().cx, content.Width());
  const int frame = Flat().GetFrameWidth(), y = frame + content.Height() / 2;
  for (int flip = 1; flip <= 2; ++flip) {
    SCOPED_TRACE(flip);
    ClickFlip();
    ui.Pump();
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(bar.IsWindowEnabled());
    EXPECT_EQ(bar.GetMaximum(), Flat().GetZoomedSize().cx - content.Width());
    EXPECT_EQ(bar.GetPosition(), Flat().GetScrollPosition().x);
    // The bar's right arrow, clicked where it shows, moves the panorama left by the bar's step.
    Repaint(Flat());
    const int before = Flat().GetScrollPosition().x;
    const CtbColor shifted = WidgetDriver::Pixel(Flat(), frame + 100, y);
    ui.Click(*bar.GetIncreaseArrow());
    const int step = Flat().GetScrollPosition().x - before;
    EXPECT_GT(step, 0);
    Repaint(Flat());
    EXPECT_EQ(WidgetDriver::Pixel(Flat(), frame + 100 - step, y), shifted);
  }
}

struct FlipSizeCase {
  const char* name;
  CtbSize panorama, view;  // the view's window, frame and bars included
};

TEST_F(PublishPageTest, FlippingTwiceGivesBackTheSamePixelsWhateverTheSizes) {
  // Margins (view less picture) odd and even on each axis, the picture smaller than the view and
  // centred, or wider and scrolled, at whole and fractional zooms.
  const FlipSizeCase cases[] = {
      {"narrower, odd margins", CtbSize(101, 51), CtbSize(592, 267)},
      {"narrower, even and odd margins", CtbSize(100, 50), CtbSize(591, 266)},
      {"wider, odd scroll range", CtbSize(255, 64), CtbSize(592, 267)},
      {"wider, odd margin below", CtbSize(256, 64), CtbSize(591, 266)},
      {"zoomed out, odd margins", CtbSize(999, 501), CtbSize(591, 266)},
      {"zoomed out, wider", CtbSize(1999, 501), CtbSize(299, 299)},
  };
  for (const FlipSizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc->renderHeight = c.panorama.cy;
    std::unique_ptr<ColorImage> image = Panorama(c.panorama.cx, c.panorama.cy);
    std::unique_ptr<Mask> mask = Coverage(c.panorama.cx, c.panorama.cy, CtbRect(0, 0, c.panorama.cx, c.panorama.cy));
    Show(CbrevPage::kProgressPage);
    Flat().SetSize(c.view, true);
    Deliver(*image, mask.get());
    Show(CbrevPage::kPublishPage);
    CtbRect content;
    Flat().GetClientRect(content);
    const int frame = Flat().GetFrameWidth();
    const auto inside = [&] {
      ui.Pump();
      std::vector<CtbColor> pixels;
      for (int y = 0; y < content.Height(); ++y)
        for (int x = 0; x < content.Width(); ++x) pixels.push_back(WidgetDriver::Pixel(Flat(), frame + x, frame + y));
      return pixels;
    };
    const auto differences = [](const std::vector<CtbColor>& a, const std::vector<CtbColor>& b) {
      int n = 0;
      for (size_t k = 0; k < a.size(); ++k) n += !(a[k] == b[k]);
      return n;
    };
    const std::vector<CtbColor> shown = inside();
    const CtbPoint scroll = Flat().GetScrollPosition();
    ClickFlip();
    ASSERT_GT(differences(inside(), shown), 0);
    ClickFlip();
    EXPECT_EQ(Flat().GetScrollPosition(), scroll);
    EXPECT_EQ(differences(inside(), shown), 0);
    Show(CbrevPage::kSavePage);
  }
}

TEST_F(PublishPageTest, FlipTurnsTheCylinderToo) {
  ShowPanorama();
  ClickSwitch();
  Cylinder().SetSpin(false, 0.0);
  Repaint(Cylinder());
  EXPECT_LT(Beside(Cylinder(), -60, 0).red, Beside(Cylinder(), 60, 0).red);
  EXPECT_EQ(Beside(Cylinder(), 0, -80).green, 200);
  ClickFlip();
  Repaint(Cylinder());
  EXPECT_GT(Beside(Cylinder(), -60, 0).red, Beside(Cylinder(), 60, 0).red);
  EXPECT_EQ(Beside(Cylinder(), 0, -80).green, 40);
}

TEST_F(PublishPageTest, FlipWithoutAPreviewChangesNothing) {
  Show(CbrevPage::kPublishPage);
  ClickFlip();
  EXPECT_FALSE(doc->flip) << "the next render would be turned while nothing showed it";
  EXPECT_EQ(Publish().GetPreviewImage(), nullptr);
}

// ---- The view switch ----

TEST_F(PublishPageTest, TheSwitchGoesBetweenTheFlatViewAndTheSpinningCylinder) {
  ShowPanorama();
  CbrevPagePublish& page = Publish();
  EXPECT_EQ(SwitchPicture(), CbrevPagePublish::kFlatModePicture);
  EXPECT_TRUE(page.IsSpinPending());

  ClickSwitch();
  EXPECT_TRUE(page.Is3DMode());
  EXPECT_FALSE(Flat().IsWindowVisible());
  EXPECT_TRUE(page.Get3DFrame()->IsWindowVisible());
  EXPECT_TRUE(Cylinder().IsWindowVisible());
  EXPECT_EQ(SwitchPicture(), CbrevPagePublish::kCylinderModePicture);
  EXPECT_TRUE(Cylinder().IsSpinning());
  EXPECT_DOUBLE_EQ(Cylinder().GetSpinStep(), 5.0);
  EXPECT_FALSE(page.IsSpinPending());
  // The panorama drawn on the cylinder: the middle column ahead, its top half above.
  Cylinder().SetSpin(false, 5.0);
  Repaint(Cylinder());
  EXPECT_NEAR(Beside(Cylinder(), 0, 0).red, 128, 3);
  EXPECT_EQ(Beside(Cylinder(), 0, 0).blue, 90);
  EXPECT_EQ(Beside(Cylinder(), 0, -80).green, 200);
  // The spin turns the view on the clock.
  Cylinder().SetSpin(true, 5.0);
  for (int tick = 0; tick < 30; ++tick) {
    ui.Clock().Advance(CbrevCylindricalView::kSpinInterval);
    ui.Pump();
  }
  EXPECT_NEAR(Cylinder().GetPan(), 5.0, 0.5);

  ClickSwitch();
  EXPECT_FALSE(page.Is3DMode());
  EXPECT_TRUE(Flat().IsWindowVisible());
  EXPECT_FALSE(page.Get3DFrame()->IsWindowVisible());
  EXPECT_FALSE(Cylinder().IsWindowVisible());
  EXPECT_EQ(SwitchPicture(), CbrevPagePublish::kFlatModePicture);
  Repaint(Flat());
  EXPECT_LT(Beside(Flat(), -100, 0).red, Beside(Flat(), 100, 0).red);

  // The second switch to the cylinder starts no spin of its own.
  Cylinder().SetSpin(false, 5.0);
  ClickSwitch();
  EXPECT_FALSE(Cylinder().IsSpinning());
}

TEST_F(PublishPageTest, LeavingInTheCylinderViewComesBackFlatAndSpinsAgain) {
  ShowPanorama();
  ClickSwitch();
  Cylinder().SetSpin(false, 5.0);
  Show(CbrevPage::kSavePage);
  Show(CbrevPage::kPublishPage);
  CbrevPagePublish& page = Publish();
  EXPECT_FALSE(page.Is3DMode());
  EXPECT_TRUE(Flat().IsWindowVisible());
  EXPECT_FALSE(page.Get3DFrame()->IsWindowVisible());
  EXPECT_EQ(SwitchPicture(), CbrevPagePublish::kFlatModePicture);
  EXPECT_TRUE(page.IsSpinPending());
  ClickSwitch();
  EXPECT_TRUE(Cylinder().IsSpinning());
}

// ---- Zoom ----

TEST_F(PublishPageTest, ZoomStepsTheFlatViewAndTheCylindersFieldOfView) {
  ShowPanorama();
  const double fitted = Flat().GetZoom();
  ClickZoomIn();
  EXPECT_GT(Flat().GetZoom(), fitted);
  ClickResetZoom();
  EXPECT_DOUBLE_EQ(Flat().GetZoom(), fitted);
  ClickZoomOut();
  EXPECT_LT(Flat().GetZoom(), fitted);
  ClickZoomOut();
  EXPECT_LT(Flat().GetZoom(), fitted);
  ClickResetZoom();
  EXPECT_DOUBLE_EQ(Flat().GetZoom(), fitted);

  ClickSwitch();
  Cylinder().SetSpin(false, 5.0);
  const float widest = Cylinder().GetMaximumFieldOfView();
  ASSERT_FLOAT_EQ(widest, 90.0f);
  ClickZoomIn();
  EXPECT_FLOAT_EQ(Cylinder().GetFieldOfView(), static_cast<float>(widest / 1.1));
  EXPECT_DOUBLE_EQ(Flat().GetZoom(), fitted) << "the hidden flat view stays as it was";
  ClickZoomIn();
  ClickZoomOut();
  EXPECT_NEAR(Cylinder().GetFieldOfView(), widest / 1.1, 1e-3);
  ClickResetZoom();
  EXPECT_FLOAT_EQ(Cylinder().GetFieldOfView(), widest);
  Repaint(Cylinder());
  EXPECT_EQ(Beside(Cylinder(), 0, -125).green, 200) << "the whole height shows";
  EXPECT_EQ(Beside(Cylinder(), 0, 125).green, 40);
}

struct FittedZoomCase {
  const char* name;
  int height;  // of the preview, in a view 250 pixels high inside its frame and bar
  double fitted, out, in;
};

TEST_F(PublishPageTest, EachZoomButtonStepsOnceFromTheFittedScale) {
  // The fit rounds its ratio down; a step from there must show the next zoom out or in, whether
  // the ratio was above or below 1 and whatever fraction of a step it had.
  const FittedZoomCase cases[] = {
      {"ratio 3.9", 64, 3.0, 2.0, 4.0},
      {"ratio 2.08", 120, 2.0, 1.0, 3.0},
      {"ratio 0.625", 400, 0.6, 0.55, 0.65},
      {"ratio 0.357", 700, 0.35, 0.3, 0.4},
  };
  for (const FittedZoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShowPanorama(2 * c.height, c.height);
    CtbRect content;
    Flat().GetClientRect(content);
    ASSERT_EQ(content.Height(), 250);
    // The rows of the panorama painted down the middle of the view.
    const auto paintedRows = [&] {
      Repaint(Flat());
      const int x = Flat().GetFrameWidth() + content.Width() / 2;
      int rows = 0;
      for (int y = 0; y < content.Height(); ++y)
        rows += WidgetDriver::Pixel(Flat(), x, Flat().GetFrameWidth() + y).blue == 90;
      return rows;
    };
    ASSERT_NEAR(Flat().GetZoom(), c.fitted, 1e-9);
    EXPECT_EQ(paintedRows(), static_cast<int>(c.height * c.fitted + 1e-9));
    ClickZoomOut();
    EXPECT_NEAR(Flat().GetZoom(), c.out, 1e-9);
    EXPECT_EQ(paintedRows(), static_cast<int>(c.height * c.out + 1e-9));
    ClickResetZoom();
    ASSERT_NEAR(Flat().GetZoom(), c.fitted, 1e-9);
    ClickZoomIn();
    EXPECT_NEAR(Flat().GetZoom(), c.in, 1e-9);
    EXPECT_EQ(paintedRows(), std::min(content.Height(), static_cast<int>(c.height * c.in + 1e-9)));
    Show(CbrevPage::kSavePage);
  }
}

TEST_F(PublishPageTest, HeldZoomButtonsRepeatEvery100Milliseconds) {
  ShowPanorama();
  ClickSwitch();
  Cylinder().SetSpin(false, 5.0);
  const float widest = Cylinder().GetMaximumFieldOfView();
  // The first repeat comes after the repeat delay, then one every 100 ms; the release clicks once more.
  const int held = CtbTool::kDefaultRepeatDelay + 500;
  HoldTool(24, held);
  const double steps = std::log(widest / Cylinder().GetFieldOfView()) / std::log(1.1);
  EXPECT_NEAR(steps, 5 + 1, 1e-3);
  HoldTool(72, held);
  EXPECT_NEAR(Cylinder().GetFieldOfView(), widest, 1e-3);
}

// ---- A scanned document ----

TEST_F(PublishPageTest, AScannedDocumentHasNoCylinderAndFlipTurnsOnlyTheFlatImage) {
  doc->projectType = CbrevDoc::kDocument;
  std::unique_ptr<ColorImage> original = ShowPanorama();
  CbrevPagePublish& page = Publish();
  EXPECT_FALSE(page.GetSwitchButton()->IsWindowVisible());
  ASSERT_NE(page.GetPreviewImage(), nullptr);
  EXPECT_EQ(page.GetCylinderImage(), nullptr);
  EXPECT_EQ(Cylinder().GetImage(), nullptr);
  ClickSwitch();
  EXPECT_FALSE(page.Is3DMode()) << "a click where the hidden switch stands does nothing";
  ClickFlip();
  EXPECT_TRUE(doc->flip);
  EXPECT_EQ(page.GetPreviewImage()->Row(0)[0], original->Row(63)[255]);
  EXPECT_EQ(page.GetCylinderImage(), nullptr);
  EXPECT_EQ(Cylinder().GetImage(), nullptr);

  // A panorama afterwards shows the switch again.
  doc->projectType = CbrevDoc::kPanorama;
  Show(CbrevPage::kSavePage);
  Show(CbrevPage::kPublishPage);
  EXPECT_TRUE(page.GetSwitchButton()->IsWindowVisible());
}

// ---- Next and start again ----

TEST_F(PublishPageTest, NextGoesToTheSavePage) {
  ShowPanorama();
  ClickSlot(1);
  EXPECT_EQ(ShownPage(), CbrevPage::kSavePage);
  EXPECT_TRUE(prompter.Prompts().empty());
}

class PublishStartAgainTest : public PublishPageTest {
 protected:
  // Two photos loaded and placed in the selected stitch.
  void LoadPhotos() {
    CqlkKernel& kernel = doc->GetKernel();
    std::list<CtbString> paths{CtbString(Photo("a.ppm", 160, 120)), CtbString(Photo("b.ppm", 160, 120))};
    kernel.LoadImages(paths, 0, false);
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
      it.Current()->SetGroup(1);
      kernel.AddShotToStitch(kernel.GetSelectedStitch(), it.Current(), it.GetKey());
    }
  }
  int ShotCount() { return doc->GetKernel().GetDatabase()->GetShotIterator().Count(); }
  int GroupedShots() {
    int n = 0;
    for (CtbMapIterator<CtbShot*> it = doc->GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
      n += it.Current()->GetGroup() != 0;
    return n;
  }
};

TEST_F(PublishStartAgainTest, NewAsksWhetherToKeepTheImages) {
  LoadPhotos();
  ASSERT_EQ(ShotCount(), 2);
  ASSERT_EQ(GroupedShots(), 2);
  ShowPanorama();

  // Cancel: nothing changes.
  prompter.QueueAnswer(plat::kPromptAnswerCancel);
  ClickSlot(2);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  const testsupport::RecordedPrompt& asked = prompter.Prompts()[0];
  EXPECT_EQ(asked.text, "Do you want to keep the same images and restart the process?");
  EXPECT_EQ(asked.icon, plat::kPromptIconInformation);
  EXPECT_EQ(asked.buttons, plat::kPromptButtonsYesNoCancel);
  EXPECT_EQ(asked.defaultButton, 1);
  EXPECT_EQ(ShownPage(), CbrevPage::kPublishPage);
  EXPECT_NE(Publish().GetPreviewImage(), nullptr);
  EXPECT_EQ(ShotCount(), 2);
  EXPECT_EQ(GroupedShots(), 2);

  // Yes: the same photos, out of the stitch, on the load page of a panorama.
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ClickSlot(2);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadOneRowPage);
  EXPECT_EQ(ShotCount(), 2);
  EXPECT_EQ(GroupedShots(), 0);
  EXPECT_EQ(Publish().GetPreviewImage(), nullptr);
}

TEST_F(PublishStartAgainTest, NoStartsANewProjectFromTheWelcomePage) {
  LoadPhotos();
  ShowPanorama();
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  ClickSlot(2);
  EXPECT_EQ(ShownPage(), CbrevPage::kWelcomePage);
  EXPECT_EQ(ShotCount(), 0);
}

TEST_F(PublishStartAgainTest, YesForAMosaicGoesToTheLoadPageForRows) {
  doc->projectType = CbrevDoc::kMosaic;
  ShowPanorama();
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  ClickSlot(2);
  EXPECT_EQ(ShownPage(), CbrevPage::kLoadRowsPage);
}

}  // namespace
