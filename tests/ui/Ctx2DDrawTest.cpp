#include "ui/Ctx2DDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbPngSaver.h"
#include "platform/GdiResources.h"
#include "tests/support/TempFolder.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbBitmapList.h"
#include "ui/CtbMemDC.h"
#include "ui/Ctx2DDisplay.h"

namespace {

const CtbColor kWhite(255, 255, 255);
const CtbColor kRed(255, 0, 0);
const CtbColor kBlue(0, 0, 255);
const CtbColor kGreen(0, 200, 0);
const CtbColor kGrey(128, 128, 128);

// A drawing object on a white off-screen store.
struct Sheet {
  std::unique_ptr<plat::GdiBitmap> store;
  plat::GdiDC dc;
  Ctx2DDraw draw;
  explicit Sheet(int w = 64, int h = 48) : store(plat::GdiBitmap::Create(w, h)), dc(store.get()) {
    store->Fill(0xFFFFFF);
    draw.SetTarget(&dc);
  }
  CtbColor At(int x, int y) const {
    const uint32_t p = store->Pixel(x, y);
    return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels that are not white, as a bounding box (left > right when none).
  CtbRect Painted() const {
    CtbRect r(store->Width(), store->Height(), -1, -1);
    for (int y = 0; y < store->Height(); ++y) {
      for (int x = 0; x < store->Width(); ++x) {
        if (At(x, y) == kWhite) continue;
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
      }
    }
    return r;
  }
  std::vector<uint32_t> Pixels() const {
    return std::vector<uint32_t>(store->Data(), store->Data() + store->Width() * store->Height());
  }
};

CtbImageT<CtbColor>* MakeImage(int w, int h) {
  auto* image = new CtbImageT<CtbColor>(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = CtbColor(uint8_t(x * 9), uint8_t(y * 7), uint8_t(x + y));
  return image;
}

TEST(Ctx2DDrawFigures, FillLeavesOutRightAndBottomEdgeWhileTheShapeCoversThem) {
  Sheet fill, shape;
  for (Sheet* s : {&fill, &shape}) {
    s->draw.SetPen(CtbPen(1, kBlue));
    s->draw.SetBrush(CtbBrush(kRed));
  }
  fill.draw.FillRect(CtbRect(0, 0, 10, 10));
  shape.draw.Rectangle(CtbRect(0, 0, 10, 10));
  EXPECT_EQ(fill.Painted(), CtbRect(0, 0, 8, 8));
  EXPECT_EQ(fill.At(8, 8), kRed);
  EXPECT_EQ(shape.Painted(), CtbRect(0, 0, 9, 9));
  EXPECT_EQ(shape.At(9, 9), kBlue);
  EXPECT_EQ(shape.At(4, 4), kRed);
}

TEST(Ctx2DDrawFigures, FrameLeavesTheInsideAlone) {
  Sheet s;
  s.draw.SetPen(CtbPen(2, kBlue));
  s.draw.SetBrush(CtbBrush(kRed));
  s.draw.FrameRect(CtbRect(4, 4, 20, 20));
  EXPECT_EQ(s.Painted(), CtbRect(4, 4, 19, 19));
  EXPECT_EQ(s.At(5, 10), kBlue);
  EXPECT_EQ(s.At(6, 10), kWhite);
  // The brush is back for the next fill.
  s.draw.FillRect(CtbRect(30, 30, 33, 33));
  EXPECT_EQ(s.At(31, 31), kRed);
}

TEST(Ctx2DDrawFigures, XorDrawnTwiceRestoresThePicture) {
  Sheet s;
  s.draw.SetBrush(CtbBrush(kGreen));
  s.draw.FillEllipse(CtbRect(5, 5, 50, 40));
  const std::vector<uint32_t> before = s.Pixels();
  s.draw.SetPen(CtbPen(1, kRed));
  EXPECT_EQ(s.draw.SetDrawMode(Ctb2DDraw::kXor), Ctb2DDraw::kCopy);
  for (int pass = 0; pass < 2; ++pass) {
    s.draw.MoveTo(0, 0);
    s.draw.LineTo(60, 45);
    s.draw.FrameRect(CtbRect(10, 10, 30, 30));
    if (pass == 0) {
      EXPECT_NE(s.Pixels(), before);
    }
  }
  EXPECT_EQ(s.Pixels(), before);
  EXPECT_EQ(s.draw.SetDrawMode(Ctb2DDraw::kCopy), Ctb2DDraw::kXor);
}

TEST(Ctx2DDrawFigures, PieFillsTheQuarterBetweenItsAngles) {
  Sheet s;
  s.draw.SetBrush(CtbBrush(kRed));
  // From three o'clock over a quarter turn counter-clockwise: the top-right quarter.
  s.draw.FillPie(CtbRect(0, 0, 40, 40), 0, 90);
  EXPECT_EQ(s.At(28, 10), kRed);
  EXPECT_EQ(s.At(10, 10), kWhite);
  EXPECT_EQ(s.At(28, 30), kWhite);
  EXPECT_EQ(Ctx2DDraw::ArcPoint(CtbRect(0, 0, 40, 40), 90), CtbPoint(20, 0));
  EXPECT_EQ(Ctx2DDraw::ArcPoint(CtbRect(0, 0, 40, 40), 0), CtbPoint(40, 20));
}

TEST(Ctx2DDrawClip, OriginMovesTheRegionAndLeavesTheCallersRegionAlone) {
  Sheet s;
  s.draw.SetOrigin(10, 5);
  CtbRegion region(CtbRect(0, 0, 20, 20), CtbRegion::kRectangle);
  s.draw.SetClipRegion(region);
  EXPECT_EQ(region.GetBoundingRect(), CtbRect(0, 0, 20, 20));
  EXPECT_EQ(s.draw.GetClipRegion().GetBoundingRect(), CtbRect(0, 0, 20, 20));
  s.draw.SetBrush(CtbBrush(kRed));
  s.draw.FillRect(CtbRect(-50, -50, 100, 100));
  EXPECT_EQ(s.Painted(), CtbRect(10, 5, 29, 24));
}

TEST(Ctx2DDrawClip, ClipOnABufferWithAWindowOriginLandsInLogicalCoordinates) {
  Sheet s;
  {
    CtbMemDC buffer(&s.dc, CtbRect(20, 10, 60, 40));
    ASSERT_TRUE(buffer.IsValid());
    Ctx2DDraw draw;
    draw.SetTarget(&buffer);
    draw.SetClipRect(CtbRect(25, 15, 30, 20));
    EXPECT_EQ(draw.GetClipRegion().GetBoundingRect(), CtbRect(25, 15, 30, 20));
    draw.SetBrush(CtbBrush(kRed));
    draw.FillRect(CtbRect(0, 0, 64, 48));
  }
  // The buffer covered (20, 10, 60, 40) and was white elsewhere only where it was not copied.
  EXPECT_EQ(s.At(25, 15), kRed);
  EXPECT_EQ(s.At(29, 19), kRed);
  EXPECT_EQ(s.At(30, 19), CtbColor(0, 0, 0));  // buffer pixels start black
  EXPECT_EQ(s.At(10, 5), kWhite);
}

TEST(Ctx2DDrawClip, EmptyOrUnboundedRegionRemovesClippingEvenByTheBounds) {
  for (const CtbRegion& none : {CtbRegion(false), CtbRegion(true)}) {
    Sheet s;
    s.draw.SetClipBounds(CtbRegion(CtbRect(0, 0, 5, 5), CtbRegion::kRectangle));
    s.draw.SetClipRegion(none);
    EXPECT_TRUE(s.draw.GetClipRegion().IsEmpty());
    s.draw.SetBrush(CtbBrush(kRed));
    s.draw.FillRect(CtbRect(0, 0, 30, 30));
    EXPECT_EQ(s.Painted(), CtbRect(0, 0, 28, 28));
  }
}

TEST(Ctx2DDrawClip, ClipIsIntersectedWithTheBounds) {
  Sheet s;
  s.draw.SetClipBounds(CtbRegion(CtbRect(0, 0, 10, 10), CtbRegion::kRectangle));
  s.draw.SetClipRect(CtbRect(5, 5, 30, 30));
  s.draw.SetBrush(CtbBrush(kRed));
  s.draw.FillRect(CtbRect(0, 0, 40, 40));
  EXPECT_EQ(s.Painted(), CtbRect(5, 5, 9, 9));
}

TEST(Ctx2DDrawClip, TextClippedRestoresTheClipInForceBefore) {
  Sheet s;
  s.draw.SetStandardFont(0);
  s.draw.MoveTo(2, 2);
  s.draw.DrawTextClipped("Panorama", CtbRect(0, 0, 20, 20), 0, 0);
  EXPECT_TRUE(s.draw.GetClipRegion().IsEmpty());
  s.draw.SetClipRect(CtbRect(1, 2, 40, 30));
  s.draw.DrawTextClipped("Panorama", CtbRect(0, 0, 20, 20), 0, 0);
  EXPECT_EQ(s.draw.GetClipRegion().GetBoundingRect(), CtbRect(1, 2, 40, 30));
}

TEST(Ctx2DDrawText, ClippedTextLeavesEveryPixelOutsideUntouched) {
  Sheet s(160, 40);
  s.draw.SetFont(CtbFont("Tahoma", 14, CtbFont::kBold));
  s.draw.SetTextColor(kBlue);
  s.draw.MoveTo(0, 5);
  s.draw.DrawTextClipped("MWMWMWMWMW", CtbRect(30, 10, 70, 25), 0, 0);
  const CtbRect painted = s.Painted();
  EXPECT_GE(painted.left, 30);
  EXPECT_GE(painted.top, 10);
  EXPECT_LE(painted.right, 69);
  EXPECT_LE(painted.bottom, 24);
  EXPECT_LE(painted.left, painted.right);  // something was drawn
}

TEST(Ctx2DDrawText, ExtentGrowsWithTheTextAndTheSizeAndMovesThePosition) {
  Sheet s;
  ASSERT_TRUE(s.draw.SetFont(CtbFont("Tahoma", 8, 0)));
  const CtbSize a = s.draw.GetTextExtent("Pan"), b = s.draw.GetTextExtent("Panorama");
  EXPECT_GT(b.cx, a.cx);
  ASSERT_TRUE(s.draw.SetFont(CtbFont("Tahoma", 16, 0)));
  const CtbSize c = s.draw.GetTextExtent("Panorama");
  EXPECT_GT(c.cx, b.cx);
  EXPECT_GT(c.cy, b.cy);
  s.draw.MoveTo(50, 10);
  s.draw.DrawText("Panorama", 2, 0);
  EXPECT_EQ(s.dc.GetCurrentPosition().x, 50 - c.cx / 2 + c.cx);
  EXPECT_EQ(s.dc.GetCurrentPosition().y, 10);
}

TEST(Ctx2DDrawText, InterfaceFaceAtEightPointsIsAskedHalfAPointLarger) {
  EXPECT_EQ(Ctx2DDraw::PointFontRequest(CtbFont("Tahoma", 8, 0)).height, 85);
  EXPECT_EQ(Ctx2DDraw::PointFontRequest(CtbFont("Tahoma", 9, 0)).height, 90);
  EXPECT_EQ(Ctx2DDraw::PointFontRequest(CtbFont("tahoma", 8, 0)).height, 80);
  const plat::GdiLogFont bold = Ctx2DDraw::PointFontRequest(CtbFont("Arial", 10, CtbFont::kBold | CtbFont::kItalic));
  EXPECT_EQ(bold.weight, 700);
  EXPECT_TRUE(bold.italic);
  EXPECT_FALSE(bold.underline);
}

TEST(Ctx2DDrawBitmaps, RightAlignedBitmapEndsAtThePositionAndLeavesItThere) {
  Sheet s(128, 40);
  plat::RegisterBitmapResource(91001, plat::GdiBitmap::Create(16, 8));
  CtbBitmap bitmap(91001, false);
  ASSERT_EQ(bitmap.GetWidth(), 16);
  s.draw.MoveTo(100, 20);
  s.draw.DrawBitmap(bitmap, 1, 0);
  EXPECT_EQ(s.Painted(), CtbRect(84, 20, 99, 27));
  EXPECT_EQ(s.dc.GetCurrentPosition().x, 100);
  EXPECT_EQ(s.dc.GetCurrentPosition().y, 20);
  plat::RegisterBitmapResource(91001, nullptr);
}

TEST(Ctx2DDrawBitmaps, CentredOddWidthStartsHalfTheWidthRoundedTowardZeroToTheLeft) {
  EXPECT_EQ(Ctb2DDraw::AlignOffset(15, 7, 2, 2), CtbPoint(-7, -3));
  EXPECT_EQ(Ctb2DDraw::AlignOffset(15, 7, 1, 1), CtbPoint(-15, -7));
  EXPECT_EQ(Ctb2DDraw::AlignOffset(15, 7, 5, -1), CtbPoint(0, 0));
}

TEST(Ctx2DDrawBitmaps, TransparentCellKeepsTheKeyPixelsOfTheTarget) {
  Sheet s;
  s.draw.SetBrush(CtbBrush(kGrey));
  s.draw.FillRect(CtbRect(0, 0, 65, 49));
  const CtbColor key(255, 0, 255);
  auto* strip = new CtbImageT<CtbColor>(8, 2, true);
  // Two cells of 4: the second holds key, red, key, blue on both rows.
  for (int y = 0; y < 2; ++y) {
    const CtbColor row[8] = {kBlue, kBlue, kBlue, kBlue, key, kRed, key, kBlue};
    for (int x = 0; x < 8; ++x) strip->Row(y)[x] = row[x];
  }
  CtbBitmap bitmap = CtbBitmap::FromImage(strip);
  bitmap.SetColorKey(key);
  CtbBitmapList list(bitmap);
  list.SetCellWidth(4);
  EXPECT_EQ(list.GetCellCount(), 2);
  s.draw.MoveTo(10, 10);
  s.draw.DrawBitmapCellTransparent(list, 1, 0, 0);
  EXPECT_EQ(s.At(10, 10), kGrey);
  EXPECT_EQ(s.At(11, 10), kRed);
  EXPECT_EQ(s.At(12, 11), kGrey);
  EXPECT_EQ(s.At(13, 11), kBlue);
  EXPECT_EQ(s.At(14, 10), kGrey);
  EXPECT_EQ(s.dc.GetCurrentPosition().x, 14);
  // Text and background colours are as before.
  EXPECT_EQ(s.dc.GetBkColor(), 0xFFFFFFu);
}

TEST(Ctx2DDrawBitmaps, BitmapWithNothingLoadedDrawsNothing) {
  Sheet s;
  CtbBitmap none(424242, false);
  EXPECT_EQ(none.GetWidth(), -1);
  EXPECT_EQ(none.GetHeight(), -1);
  s.draw.MoveTo(5, 5);
  s.draw.DrawBitmap(none, 0, 0);
  s.draw.DrawBitmapTransparent(none, 0, 0);
  EXPECT_GT(s.Painted().left, s.Painted().right);
}

TEST(Ctx2DDrawBlit, SameSizeCopiesAndOtherSizesStretch) {
  std::unique_ptr<CtbImageT<CtbColor>> image(MakeImage(10, 6));
  Sheet s;
  s.draw.SetOrigin(3, 2);
  ASSERT_TRUE(s.draw.BlitImage(0, 0, 10, 6, 0, 0, 10, 6, image.get(), Ctb2DDraw::kBlitCopy));
  EXPECT_EQ(s.At(3 + 9, 2 + 5), image->Row(5)[9]);
  Sheet big;
  ASSERT_TRUE(big.draw.BlitImage(0, 0, 20, 12, 0, 0, 10, 6, image.get(), Ctb2DDraw::kBlitCopy));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(big.At(x, y), image->Row(y / 2)[x / 2]) << x << "," << y;
  EXPECT_FALSE(big.draw.BlitImage(0, 0, 5, 5, 0, 0, 5, 5, nullptr, 0));
}

TEST(Ctx2DDrawBlit, OperationsMapToRasterCodes) {
  EXPECT_EQ(Ctx2DDraw::BlitRop(0), plat::kSrcCopy);
  EXPECT_EQ(Ctx2DDraw::BlitRop(1), plat::kSrcAnd);
  EXPECT_EQ(Ctx2DDraw::BlitRop(2), plat::kSrcInvert);
  EXPECT_EQ(Ctx2DDraw::BlitRop(3), plat::kSrcPaint);
  EXPECT_EQ(Ctx2DDraw::BlitRop(int(plat::kNotSrcCopy)), plat::kNotSrcCopy);
}

// Records the blits asked for instead of drawing them.
class BlitRecorder : public Ctx2DDraw {
 public:
  bool BlitImage(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const CtbImage*, int) override {
    calls.push_back({x, y, w, h, sx, sy, sw, sh});
    return true;
  }
  std::vector<std::vector<int>> calls;
};

TEST(Ctx2DDrawBlit, ScaledBlitSnapsToWholeSourcePixels) {
  std::unique_ptr<CtbImageT<CtbColor>> image(new CtbImageT<CtbColor>(100, 100, true));
  BlitRecorder r;
  r.BlitImageScaled(2.0, CtbRect(10, 10, 50, 50), image.get());
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0], (std::vector<int>{10, 10, 42, 42, 5, 5, 21, 21}));
  r.BlitImageScaled(0.5, CtbRect(0, 0, 60, 60), image.get());
  EXPECT_EQ(r.calls[1], (std::vector<int>{0, 0, 50, 50, 0, 0, 100, 100}));
  r.BlitImageScaled(2.0, CtbRect(0, 0, 60, 60), nullptr);
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(Ctx2DDrawBlit, ClippedBlitSkipsDestinationsOutsideTheClip) {
  BlitRecorder r;
  r.SetOrigin(100, 0);
  EXPECT_TRUE(r.BlitImageClipped(0, 0, 10, 10, 0, 0, 10, 10, nullptr, CtbRect(0, 0, 50, 50), 0));
  EXPECT_TRUE(r.calls.empty());
  r.BlitImageClipped(-60, 0, 10, 10, 0, 0, 10, 10, nullptr, CtbRect(0, 0, 50, 50), 0);
  EXPECT_EQ(r.calls.size(), 1u);
}

TEST(Ctx2DDrawState, OriginCountsTheBaseOffset) {
  Ctx2DDraw d;
  d.SetBaseOffset(4);
  d.SetOrigin(0, 0);
  EXPECT_EQ(d.GetOriginX(), 4);
  EXPECT_EQ(d.GetOriginY(), 4);
  EXPECT_EQ(d.GetOrigin(), CtbPoint(0, 0));
  d.OffsetOrigin(3, -2);
  EXPECT_EQ(d.GetOrigin(), CtbPoint(3, -2));
}

TEST(Ctx2DDrawState, NewDrawingHasTheDefaults) {
  Ctx2DDraw d;
  EXPECT_EQ(d.GetPen(), CtbPen(1, CtbColor(0, 0, 0)));
  EXPECT_EQ(d.GetBrush(), CtbBrush(CtbColor(0, 0, 0), 0));
  EXPECT_EQ(d.GetFont(), CtbFont("", 8, 0));
  EXPECT_EQ(d.GetDrawMode(), 0);
  EXPECT_TRUE(d.GetClipBounds().IsUnbounded());
  EXPECT_EQ(d.GetBackgroundColor(), CtbColor(0, 0, 0));
}

TEST(Ctx2DDrawState, SaveAndRestoreBringBackPenClipAndOrigin) {
  Sheet s;
  s.draw.SetPen(CtbPen(1, kRed));
  const int depth = s.draw.SaveState();
  EXPECT_EQ(depth, 1);
  s.draw.SetPen(CtbPen(3, kBlue));
  s.draw.SetClipRect(CtbRect(0, 0, 5, 5));
  s.draw.SetOrigin(7, 7);
  s.draw.SetDrawMode(1);
  s.draw.RestoreState();
  EXPECT_EQ(s.draw.GetPen(), CtbPen(1, kRed));
  EXPECT_TRUE(s.draw.GetClipRegion().IsEmpty());
  EXPECT_EQ(s.draw.GetOrigin(), CtbPoint(0, 0));
  EXPECT_EQ(s.draw.GetDrawMode(), 0);
  EXPECT_EQ(s.dc.GetROP2(), plat::kR2CopyPen);
}

TEST(Ctx2DDrawColour, FillRectColorLeavesTheBackgroundAtTheFillColour) {
  Sheet s;
  s.draw.FillRectColor(CtbRect(2, 2, 6, 6), kGreen);
  EXPECT_EQ(s.Painted(), CtbRect(2, 2, 5, 5));
  EXPECT_EQ(s.dc.GetBkColor(), plat::MakeColorRef(0, 200, 0));
}

TEST(Ctx2DDrawColour, CheckerboardIgnoresTheBrushColour) {
  Sheet s;
  s.dc.SetTextColor(plat::MakeColorRef(255, 0, 0));
  s.dc.SetBkColor(plat::MakeColorRef(0, 0, 255));
  s.draw.SetBrush(CtbBrush(kGreen, CtbBrush::kCheckerboard));
  s.draw.FillRect(CtbRect(0, 0, 5, 5));
  EXPECT_EQ(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(1, 0), kBlue);
  EXPECT_EQ(s.At(1, 1), kRed);
}

TEST(Ctx2DDisplayPaint, BufferedPaintReachesTheWindowOnlyAtTheEnd) {
  Sheet window;
  Ctx2DDisplay display;
  display.GetDraw()->SetBackgroundColor(kGrey);
  display.AttachDC(&window.dc);
  EXPECT_EQ(window.dc.GetBkMode(), plat::kBkTransparent);
  EXPECT_EQ(window.dc.GetStretchBltMode(), plat::kStretchColorOnColor);
  ASSERT_TRUE(display.BeginBufferedPaint(CtbRect(10, 10, 30, 30)));
  Ctx2DDraw* draw = display.GetDraw();
  EXPECT_NE(draw->GetTarget(), &window.dc);
  EXPECT_EQ(display.GetDisplayDC(), &window.dc);
  draw->FillRectColor(CtbRect(0, 0, 64, 48), kRed);
  EXPECT_EQ(window.At(15, 15), kWhite);
  display.EndBufferedPaint();
  EXPECT_EQ(window.Painted(), CtbRect(10, 10, 29, 29));
  EXPECT_EQ(draw->GetTarget(), &window.dc);
  EXPECT_FALSE(display.BeginBufferedPaint(CtbRect(5, 5, 5, 5)));
}

TEST(Ctx2DDrawOutput, SavedPictureShowsTheFigures) {
  if (!testsupport::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  Sheet s(32, 16);
  s.draw.SetBrush(CtbBrush(kRed));
  s.draw.FillRect(CtbRect(0, 0, 10, 10));
  s.draw.SetPen(CtbPen(1, kBlue));
  s.draw.Rectangle(CtbRect(16, 0, 26, 10));
  CtbImageT<CtbColor> image(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) image.Row(y)[x] = s.At(x, y);
  testsupport::TempFolder folder;
  const std::string path = folder.File("figures.png");
  ASSERT_TRUE(CtbPNGSaver().Save(&image, path));
  int status = 0;
  const std::string out = testsupport::RunCommand(
      "convert " + path + " -format '%[pixel:p{8,8}] %[pixel:p{9,9}] %[pixel:p{25,9}] %[pixel:p{24,8}]' info:", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out, "srgb(255,0,0) srgb(255,255,255) srgb(0,0,255) srgb(255,0,0)");
}

}  // namespace
