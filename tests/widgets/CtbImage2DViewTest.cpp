#include "widgets/CtbImage2DView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "tests/support/WindowPump.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using testsupport::Pump;

std::unique_ptr<CtbImageT<CtbColor>> MakeImage(int w, int h) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = CtbColor(uint8_t(x * 9), uint8_t(y * 7), uint8_t(100 + (x + y) % 50));
  return image;
}

CtbColor PixelAt(plat::Window* window, int x, int y) {
  const uint32_t p = window->GetTopLevel()->GetImage()->Pixel(x, y);
  return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// A view whose content rectangle (the window less its two 13-pixel bars) has the given size, in a
// top-level window of its own so that its painted pixels are those of the window image.
class ViewTest : public ::testing::Test {
 protected:
  void TearDown() override { ClfLookAndFeel::SetCurrent(nullptr); }
  void Open(int contentWidth, int contentHeight) {
    ClfLookAndFeel::SetCurrent(&look);
    ASSERT_TRUE(view.Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString(),
                            CtbRect(0, 0, contentWidth + 13, contentHeight + 13), 1));
    Pump();
  }
  ClfWindowsLAF look;
  CtbImage2DView view;
};

struct ZoomCase {
  const char* name;
  int imageWidth, imageHeight;
  int sizeLimit;
  std::function<void(CtbImage2DView&)> steps;
  double zoom;
};

class ImageViewZoom : public ViewTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ImageViewZoom, ZoomStepsAreQuantisedAndHeldWithinTheLimits) {
  const ZoomCase& c = GetParam();
  Open(400, 300);
  auto image = MakeImage(c.imageWidth, c.imageHeight);
  view.SetSizeLimit(c.sizeLimit);
  view.SetImage(image.get());
  c.steps(view);
  EXPECT_NEAR(view.GetZoom(), c.zoom, 1e-9);
  const CtbSize zoomed = view.GetZoomedSize();
  EXPECT_EQ(zoomed.cx, static_cast<int>(c.imageWidth * view.GetZoom()));
  EXPECT_LE(std::max(zoomed.cx, zoomed.cy), std::max(c.sizeLimit, static_cast<int>(c.imageWidth * 0.05) + 1));
  view.SetImage(nullptr);
}

void Repeat(CtbImage2DView& v, void (CtbImage2DView::*step)(), int times) {
  for (int i = 0; i < times; ++i) (v.*step)();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageViewZoom,
    ::testing::Values(
        ZoomCase{"OutFromOne", 100, 80, 32768, [](CtbImage2DView& v) { v.ZoomOut(); }, 0.95},
        ZoomCase{"OutThenInBackToOne", 100, 80, 32768, [](CtbImage2DView& v) { v.ZoomOut(); v.ZoomIn(); }, 1.0},
        ZoomCase{"InTwiceFromOne", 100, 80, 32768, [](CtbImage2DView& v) { Repeat(v, &CtbImage2DView::ZoomIn, 2); }, 3.0},
        ZoomCase{"InAtTheMaximumStays", 100, 80, 32768,
                 [](CtbImage2DView& v) { v.ZoomBy(64.0); v.ZoomIn(); }, 64.0},
        ZoomCase{"OutAtTheMinimumStays", 100, 80, 32768,
                 [](CtbImage2DView& v) { Repeat(v, &CtbImage2DView::ZoomOut, 25); }, 0.05},
        ZoomCase{"ByAFactorRounds", 100, 80, 32768, [](CtbImage2DView& v) { v.ZoomBy(0.33); }, 0.35},
        ZoomCase{"HeldUnderTheSizeLimit", 4000, 3000, 32768, [](CtbImage2DView& v) { v.ZoomBy(20.0); }, 8.0},
        // A step starts from the zoom shown, whatever fraction of a step the zoom asked had.
        ZoomCase{"OutAfterAFitOfThreeAndThreeQuarters", 100, 80, 32768,
                 [](CtbImage2DView& v) { v.ZoomToFit(); v.ZoomOut(); }, 2.0},
        ZoomCase{"InAfterAFitOfThreeAndThreeQuarters", 100, 80, 32768,
                 [](CtbImage2DView& v) { v.ZoomToFit(); v.ZoomIn(); }, 4.0},
        ZoomCase{"OutAfterAFitOfFiveEighths", 640, 480, 32768,
                 [](CtbImage2DView& v) { v.ZoomToFit(); v.ZoomOut(); }, 0.55},
        ZoomCase{"OutFromOneAskedAsOneAndAHalf", 100, 80, 32768,
                 [](CtbImage2DView& v) { v.ZoomBy(1.4); v.ZoomOut(); }, 0.95},
        ZoomCase{"ResetAfterZooming", 100, 80, 32768,
                 [](CtbImage2DView& v) { v.ZoomIn(); v.ZoomIn(); v.ResetZoom(); }, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, ALargePhotoZoomsToTheMaximumAndPaintsItsFarCorner) {
  // A 4000-pixel photo is not held at 8 by a 16-bit limit: it reaches 20 when asked, then the
  // maximum, and the view scrolled to its far corner shows the photo's last pixel there.
  Open(400, 300);
  auto image = MakeImage(4000, 300);
  view.SetImage(image.get());
  view.ZoomBy(20.0);
  EXPECT_NEAR(view.GetZoom(), 20.0, 1e-9);
  view.ZoomBy(10.0);
  EXPECT_NEAR(view.GetZoom(), 64.0, 1e-9);
  EXPECT_EQ(view.GetZoomedSize(), CtbSize(4000 * 64, 300 * 64));
  view.SetScrollPosition(CtbPoint(4000 * 64 - 400, 300 * 64 - 300));
  view.Invalidate();
  Pump();
  EXPECT_EQ(PixelAt(view.GetWindow(), 399, 299), image->Row(299)[3999]);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, AnImageLargerThanTheSizeLimitIsShownAtTheMinimumZoomNeverAtZero) {
  Open(400, 300);
  auto image = MakeImage(40000, 4);
  view.SetSizeLimit(32768);
  view.SetImage(image.get());
  view.ZoomOut();  // 0.95 of 40000 is beyond the limit; the quotient 32768 / 40000 is 0
  EXPECT_NEAR(view.GetZoom(), 0.05, 1e-9);
  EXPECT_NEAR(view.GetRequestedZoom(), 0.05, 1e-9);
  EXPECT_EQ(view.GetZoomedSize(), CtbSize(2000, 0));
  view.SetImage(nullptr);
}

struct FitCase {
  const char* name;
  int contentWidth, contentHeight;
  double zoom;
};

class ImageViewFit : public ViewTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ImageViewFit, FittingTakesTheSmallerRatioRoundedDown) {
  const FitCase& c = GetParam();
  Open(c.contentWidth, c.contentHeight);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  view.ZoomToFit();
  EXPECT_NEAR(view.GetZoom(), c.zoom, 1e-9);
  view.SetImage(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageViewFit,
                         ::testing::Values(FitCase{"Square", 400, 400, 0.25}, FitCase{"Wider", 500, 400, 0.3},
                                           FitCase{"LargerThanTheImage", 3300, 2400, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, FitHeightAndFitWithoutAnImage) {
  Open(400, 300);
  view.ZoomToFit();  // nothing at all without an image
  EXPECT_EQ(view.GetZoom(), 1.0);
  view.ZoomIn();  // zoom values change, nothing else
  EXPECT_EQ(view.GetZoom(), 2.0);
  EXPECT_EQ(view.GetZoomedSize(), CtbSize(0, 0));
  auto image = MakeImage(800, 1200);
  view.SetImage(image.get());
  EXPECT_EQ(view.GetZoom(), 2.0);  // setting an image keeps the zoom
  view.ZoomToFitHeight();
  EXPECT_NEAR(view.GetZoom(), 0.25, 1e-9);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, ASmallerImageIsDrawnInTheMiddleAndClicksMapToItsPixels) {
  Open(400, 300);
  auto image = MakeImage(100, 80);
  view.SetImage(image.get());
  Pump();
  plat::Window* window = view.GetWindow();
  // Offset ((400 - 100) / 2, (300 - 80) / 2).
  EXPECT_EQ(PixelAt(window, 150, 110), image->Row(0)[0]);
  EXPECT_EQ(PixelAt(window, 249, 189), image->Row(79)[99]);
  EXPECT_EQ(PixelAt(window, 160, 115), image->Row(5)[10]);
  const CtbColor face = look.GetLookColor(12);
  EXPECT_EQ(PixelAt(window, 149, 110), face);
  EXPECT_EQ(PixelAt(window, 250, 189), face);
  EXPECT_EQ(PixelAt(window, 150, 109), face);
  EXPECT_EQ(view.ClientToContent(CtbPoint(150, 110)), CtbPoint(0, 0));
  EXPECT_EQ(view.ContentToClient(CtbPoint(0, 0)), CtbPoint(150, 110));
  view.SetImage(nullptr);
}

TEST_F(ViewTest, AZoomedImageShowsEachPixelAsABlock) {
  Open(400, 300);
  auto image = MakeImage(300, 200);
  view.SetImage(image.get());
  view.ZoomIn();  // 2: 600 by 400, larger than the view, so not centred
  view.ScrollTo(CtbPoint(0, 0));
  Pump();
  plat::Window* window = view.GetWindow();
  EXPECT_EQ(PixelAt(window, 0, 0), image->Row(0)[0]);
  EXPECT_EQ(PixelAt(window, 21, 20), image->Row(10)[10]);
  EXPECT_EQ(PixelAt(window, 22, 20), image->Row(10)[11]);
  view.ScrollTo(CtbPoint(100, 60));
  Pump();
  EXPECT_EQ(PixelAt(window, 0, 0), image->Row(30)[50]);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, CentringScrollsTheImageMiddleToTheViewMiddle) {
  Open(400, 400);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  view.CenterImage();
  EXPECT_EQ(view.GetScrollPosition(), CtbPoint(600, 400));
  Pump();
  EXPECT_EQ(PixelAt(view.GetWindow(), 200, 200), image->Row(600)[800]);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, ZoomingKeepsThePointAtTheMiddleOfTheView) {
  Open(400, 400);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  view.CenterImage();  // image point (800, 600) in the middle
  view.ZoomIn();
  EXPECT_EQ(view.GetScrollPosition(), CtbPoint(1400, 1000));
  double x = 0, y = 0;
  view.GetViewCentre(x, y);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 600);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, ARubberBandZoomsIntoItsRectangle) {
  Open(400, 400);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  view.ZoomToRect(CtbRect(200, 200, 100, 100));  // corners in any order
  EXPECT_NEAR(view.GetZoom(), 4.0, 1e-9);
  EXPECT_EQ(view.GetScrollPosition(), CtbPoint(400, 400));
  view.ZoomToRect(CtbRect(10, 10, 10, 50));  // empty: nothing
  EXPECT_NEAR(view.GetZoom(), 4.0, 1e-9);
  view.SetImage(nullptr);
}

TEST_F(ViewTest, CommandsFitAndResetAreAnsweredOthersRefused) {
  Open(400, 400);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  EXPECT_TRUE(view.IsViewCommandEnabled(CtbImage2DView::kCommandZoomToFit));
  EXPECT_TRUE(view.OnViewCommand(CtbImage2DView::kCommandZoomToFit));
  EXPECT_NEAR(view.GetZoom(), 0.25, 1e-9);
  EXPECT_TRUE(view.OnViewCommand(CtbImage2DView::kCommandResetZoom));
  EXPECT_EQ(view.GetZoom(), 1.0);
  EXPECT_FALSE(view.OnViewCommand(2));
  EXPECT_FALSE(view.IsViewCommandEnabled(2));
  view.SetImage(nullptr);
}

// A picture with detail finer than the view's pixels: one-pixel checks 80 levels deep over a
// smooth wave of 200 pixels a period across and down, whose slope (up to 2.5 levels a pixel) shows
// where each painted pixel was taken from.
std::unique_ptr<CtbImageT<CtbColor>> MakeFinePattern(int w, int h) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(w, h, true);
  std::vector<double> across(size_t(w), 0.0), down(size_t(h), 0.0);
  for (int x = 0; x < w; ++x) across[size_t(x)] = 40 * std::sin(x * std::numbers::pi / 100);
  for (int y = 0; y < h; ++y) down[size_t(y)] = 40 * std::cos(y * std::numbers::pi / 100);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wave = 128 + across[size_t(x)] + down[size_t(y)];
      const uint8_t level = uint8_t(std::lround(wave + ((x + y) % 2 == 0 ? 40 : -40)));
      image->Row(y)[x] = CtbColor(level, level, level);
    }
  return image;
}

// The weights of an area shrink of a side of `from` pixels to `to`, for each output pixel: the
// source pixels its footprint covers, each by the part of it covered.
std::vector<std::vector<std::pair<int, double>>> AreaWeights(int from, int to) {
  std::vector<std::vector<std::pair<int, double>>> weights{size_t(to)};
  const double scale = double(from) / to;
  for (int at = 0; at < to; ++at) {
    const double a = at * scale, b = (at + 1) * scale;
    for (int i = int(std::floor(a)); i < int(std::ceil(b)) && i < from; ++i)
      weights[size_t(at)].emplace_back(i, (std::min(b, i + 1.0) - std::max(a, double(i))) / scale);
  }
  return weights;
}

struct FineCase {
  const char* name;
  int contentWidth, contentHeight;
  std::function<void(CtbImage2DView&)> steps;
  double zoom;
};

class ImageViewFinePattern : public ViewTest, public ::testing::WithParamInterface<FineCase> {};

// Zoomed out, a stretch that takes one pixel in several paints the checks as they are, 40 levels
// either side of their mean; the view paints what an area shrink to the zoomed size gives at the
// same place, within a few levels (the area shrink itself keeps up to 3.6 levels of the checks where
// the footprint is not a whole number of pixels). The picture's two outermost rows and columns,
// which the image library's shrink leaves with a little more, are left out.
TEST_P(ImageViewFinePattern, ZoomedOutTheViewPaintsWhatAnAreaShrinkGivesAtTheSamePlace) {
  const FineCase& c = GetParam();
  Open(c.contentWidth, c.contentHeight);
  auto image = MakeFinePattern(800, 600);
  view.SetImage(image.get());
  c.steps(view);
  ASSERT_NEAR(view.GetZoom(), c.zoom, 1e-9);
  Pump();
  // The picture's area shrink to the zoomed size, compared at each painted pixel.
  const CtbSize zoomed = view.GetZoomedSize();
  const auto across = AreaWeights(800, zoomed.cx), down = AreaWeights(600, zoomed.cy);
  double gap = 0;
  int compared = 0;
  for (int y = 0; y < c.contentHeight; ++y)
    for (int x = 0; x < c.contentWidth; ++x) {
      const CtbPoint at = view.ClientToContent(CtbPoint(x, y));
      if (at.x < 2 || at.y < 2 || at.x >= zoomed.cx - 2 || at.y >= zoomed.cy - 2) continue;
      double expected = 0;
      for (const auto& [j, wy] : down[size_t(at.y)])
        for (const auto& [i, wx] : across[size_t(at.x)]) expected += wx * wy * image->Row(j)[i].red;
      gap = std::max(gap, std::abs(PixelAt(view.GetWindow(), x, y).red - expected));
      ++compared;
    }
  EXPECT_GT(compared, c.contentWidth * c.contentHeight / 2);
  EXPECT_LE(gap, 5.0);
  view.SetImage(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageViewFinePattern,
    ::testing::Values(FineCase{"FittedAtAQuarter", 200, 200, [](CtbImage2DView& v) { v.ZoomToFit(); }, 0.25},
                      FineCase{"ScrolledAtZeroPointThreeFive", 200, 150,
                               [](CtbImage2DView& v) {
                                 v.ZoomBy(0.35);
                                 v.ScrollTo(CtbPoint(37, 23));
                               },
                               0.35}),
    [](const auto& info) { return std::string(info.param.name); });

// Zoomed out, the view holds one copy of the picture, at the zoomed size; repaints use it as it is
// (a picture changed under the view without being set again still paints as it was), while a new
// zoom or a new picture makes it again. At 1 the view holds none and paints the picture's pixels.
TEST_F(ViewTest, ZoomedOutTheViewHoldsOneCopyAtTheZoomedSizeMadeAgainWhenTheImageOrTheZoomChanges) {
  Open(400, 300);
  auto image = MakeImage(1600, 1200);
  view.SetImage(image.get());
  view.ZoomToFit();
  Pump();
  const CtbImage* shrunk = view.GetShrunkImage();
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(CtbSize(shrunk->GetWidth(), shrunk->GetHeight()), CtbSize(400, 300));
  const CtbColor before = PixelAt(view.GetWindow(), 200, 150);

  for (int y = 0; y < image->GetHeight(); ++y) std::fill_n(image->Row(y), image->GetWidth(), CtbColor(255, 255, 255));
  view.Invalidate();
  Pump();
  EXPECT_EQ(PixelAt(view.GetWindow(), 200, 150), before);

  view.ZoomOut();  // 0.2
  Pump();
  shrunk = view.GetShrunkImage();
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(CtbSize(shrunk->GetWidth(), shrunk->GetHeight()), CtbSize(320, 240));
  EXPECT_EQ(PixelAt(view.GetWindow(), 200, 150), CtbColor(255, 255, 255));

  auto other = MakeImage(800, 600);
  view.SetImage(other.get());
  Pump();
  shrunk = view.GetShrunkImage();
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(CtbSize(shrunk->GetWidth(), shrunk->GetHeight()), CtbSize(160, 120));

  view.ResetZoom();
  Pump();
  EXPECT_EQ(view.GetShrunkImage(), nullptr);
  const CtbPoint at = view.ClientToContent(CtbPoint(0, 0));
  EXPECT_EQ(PixelAt(view.GetWindow(), 0, 0), other->Row(at.y)[at.x]);
  view.SetImage(nullptr);
}

}  // namespace
