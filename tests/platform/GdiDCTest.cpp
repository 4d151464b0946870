/*
 * Draws through a device context into small bitmaps and checks the pixels, covering figures, wide
 * pens, clipping, brushes, blits, regions and text. Most tests build a Canvas, select pen, brush
 * or clip region into its context, draw, and then read single pixels or the bounding box of what
 * was painted. Where nothing may change, or a change must be undone, the canvas is first filled
 * with noise and compared with a copy taken before drawing. Regions, fonts and text extents are
 * also tested without any canvas.
 */
#include "platform/GdiDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/GdiFont.h"
#include "tests/support/TempFolder.h"

namespace {

using plat::ColorRef;
using plat::GdiBitmap;
using plat::GdiBrush;
using plat::GdiDC;
using plat::GdiPen;
using plat::GdiRegion;

// These are colour values, not pixel values; PixelOf and ColorOfPixel convert between the two
// wherever a test touches the store directly.
constexpr ColorRef kRed = plat::MakeColorRef(255, 0, 0);
constexpr ColorRef kBlue = plat::MakeColorRef(0, 0, 255);
// The default background of a Canvas. Painted and RunOnRow take white as unpainted, so ink has to
// be in another colour.
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kGrey = plat::MakeColorRef(128, 128, 128);

struct Canvas {
  // Must stay ahead of dc, whose constructor takes the pointer to this bitmap.
  std::unique_ptr<GdiBitmap> store;
  GdiDC dc;
  Canvas(int w, int h, ColorRef background = kWhite) : store(GdiBitmap::Create(w, h)), dc(store.get()) {
    store->Fill(plat::PixelOf(background));
  }
  ColorRef At(int x, int y) const { return plat::ColorOfPixel(store->Pixel(x, y)); }
  // The bounding box of the pixels not of the given colour; left > right when there are none.
  plat::GdiBox Painted(ColorRef background = kWhite) const {
    // Starts inside out, so that the first painted pixel sets all four sides. Right and bottom are
    // the last painted column and row, not one past them as in the boxes passed to the drawing
    // calls: columns 0 to 8 give right = 8.
    plat::GdiBox b{store->Width(), store->Height(), -1, -1};
    for (int y = 0; y < store->Height(); ++y)
      for (int x = 0; x < store->Width(); ++x) {
        if (At(x, y) != background) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x);
          b.bottom = std::max(b.bottom, y);
        }
      }
    return b;
  }
  // Pixels in row order without gaps, so pixel (x, y) is at y * width + x.
  std::vector<uint32_t> Copy() const {
    return std::vector<uint32_t>(store->Data(), store->Data() + store->Width() * store->Height());
  }
};

// A store painted with a different colour in every pixel, so that any change shows.
void PaintNoise(Canvas& c) {
  // The products wrap around as unsigned numbers and the mask keeps the low 24 bits: pixel (1, 0)
  // gets 0x9E3779B1 & 0xFFFFFF = 0x3779B1.
  for (int y = 0; y < c.store->Height(); ++y)
    for (int x = 0; x < c.store->Width(); ++x) c.store->SetPixel(x, y, (x * 2654435761u + y * 40503u) & 0xFFFFFF);
}

// The rectangle ends before column 10, and without a pen it gives up one column and row more, so 0
// to 8 are filled. Other tests here that fill with a null pen pass a size one larger for this
// reason.
TEST(GdiFigures, FillWithoutPenLeavesOutRightAndBottomEdge) {
  Canvas c(20, 20);
  c.dc.SelectBrush(GdiBrush::Solid(kRed));
  c.dc.SelectPen(GdiPen::Null());
  c.dc.Rectangle(0, 0, 10, 10);
  const plat::GdiBox b = c.Painted();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 8);
  EXPECT_EQ(b.bottom, 8);
  EXPECT_EQ(c.At(8, 8), kRed);
}

// Right = 12 is exclusive, so the frame ends at column 11. The three-pixel pen takes columns 2 to
// 4 and 9 to 11 and leaves 5 to 8 to the brush.
TEST(GdiFigures, PenOutlinesInsideTheRectangle) {
  Canvas c(20, 20);
  c.dc.SelectBrush(GdiBrush::Solid(kRed));
  c.dc.SelectPen(GdiPen{GdiPen::kInsideFrame, 3, kBlue});
  c.dc.Rectangle(2, 2, 12, 12);
  const plat::GdiBox b = c.Painted();
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.right, 11);
  EXPECT_EQ(b.bottom, 11);
  for (int x = 2; x <= 4; ++x) EXPECT_EQ(c.At(x, 7), kBlue) << x;
  for (int x = 5; x <= 8; ++x) EXPECT_EQ(c.At(x, 7), kRed) << x;
  for (int x = 9; x <= 11; ++x) EXPECT_EQ(c.At(x, 7), kBlue) << x;
}

TEST(GdiFigures, EllipseIsSymmetricInsideItsBox) {
  Canvas c(40, 30);
  c.dc.SelectBrush(GdiBrush::Solid(kRed));
  c.dc.SelectPen(GdiPen{GdiPen::kInsideFrame, 1, kBlue});
  c.dc.Ellipse(5, 5, 35, 25);
  const plat::GdiBox b = c.Painted();
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 34);
  EXPECT_EQ(b.bottom, 24);
  // The box covers columns 5 to 34 and rows 5 to 24, so the mirror of x is 5 + 34 - x = 39 - x and
  // that of y is 5 + 24 - y = 29 - y. ASSERT stops at the first mismatch instead of reporting
  // hundreds.
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 35; ++x) {
      ASSERT_EQ(c.At(x, y), c.At(39 - x, y)) << x << "," << y;
      ASSERT_EQ(c.At(x, y), c.At(x, 29 - y)) << x << "," << y;
    }
  EXPECT_EQ(c.At(20, 15), kRed);
  EXPECT_EQ(c.At(5, 5), kWhite);
  EXPECT_EQ(c.At(5, 15), kBlue);
}

// The end point stays unpainted although the current position moves there, so a following LineTo
// starts with the pixel this one left out.
TEST(GdiFigures, LineLeavesOutItsLastPoint) {
  Canvas c(20, 20);
  c.dc.SelectPen(GdiPen{0, 1, kRed});
  c.dc.MoveTo(2, 3);
  c.dc.LineTo(10, 3);
  EXPECT_EQ(c.At(2, 3), kRed);
  EXPECT_EQ(c.At(9, 3), kRed);
  EXPECT_EQ(c.At(10, 3), kWhite);
  EXPECT_EQ(c.dc.GetCurrentPosition().x, 10);
}

// The painted run on one row: its first and one-past-last column (0, 0 when none).
std::pair<int, int> RunOnRow(const Canvas& c, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < c.store->Width(); ++x) {
    if (c.At(x, y) == kWhite) continue;
    if (first < 0) first = x;
    last = x;
  }
  // Half open, so end - first is the width. Only the outer ends are known: a gap inside the run
  // would not show.
  return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

TEST(GdiWidePens, DiagonalIsAsThickAsTheWidthAcrossTheLine) {
  // A 45-degree line nine pixels wide crosses a row over 9 * sqrt(2), about 12.7 pixels; stamping
  // squares along it would cover 18.
  Canvas c(100, 100);
  c.dc.SelectPen(GdiPen{GdiPen::kInsideFrame, 9, kRed});
  c.dc.MoveTo(20, 20);
  c.dc.LineTo(80, 80);
  // Row 50 crosses the line at its middle, far from both round ends, so only the thickness counts.
  // Whole pixels round 12.7 up or down, hence the range of 12 to 14.
  const auto [first, end] = RunOnRow(c, 50);
  EXPECT_GE(end - first, 12);
  EXPECT_LE(end - first, 14);
  EXPECT_EQ((first + end) / 2, 50);
}

// Nine pixels are the centre and four on each side: row 20 runs from 10 - 4 = 6 to 40 + 4 = 44,
// and 45 is one past it. Row 16 is the outermost one painted. Unlike a line one pixel wide, the
// end point is covered.
TEST(GdiWidePens, EndsAreRoundAndCoverTheLastPoint) {
  Canvas c(60, 40);
  c.dc.SelectPen(GdiPen{GdiPen::kSolid, 9, kRed});
  c.dc.MoveTo(10, 20);
  c.dc.LineTo(40, 20);
  EXPECT_EQ(RunOnRow(c, 20), (std::pair{6, 45}));  // half the width beyond both ends
  EXPECT_EQ(RunOnRow(c, 16), (std::pair{8, 43}));  // the cap narrows towards its edge
  EXPECT_EQ(c.At(6, 16), kWhite);                   // no square corner
  EXPECT_EQ(RunOnRow(c, 15), (std::pair{0, 0}));
  EXPECT_EQ(c.dc.GetCurrentPosition().x, 40);
}

// An even width has no middle row, so one side gets a row more than the other; only the total is
// checked. The added 1 is there because Painted gives the last row, not the one after it.
TEST(GdiWidePens, EvenWidthCoversThatManyRows) {
  for (int width : {2, 4, 6}) {
    Canvas c(40, 40);
    c.dc.SelectPen(GdiPen{GdiPen::kSolid, width, kRed});
    c.dc.MoveTo(10, 20);
    c.dc.LineTo(30, 20);
    const plat::GdiBox box = c.Painted();
    EXPECT_EQ(box.bottom - box.top + 1, width) << width;
  }
}

TEST(GdiWidePens, JoinsOfAnOutlineAreRound) {
  // The outer corner of a wide polygon outline is rounded: the pixel at the corner's diagonal,
  // half the width out on both axes, stays unpainted while the edges next to it are painted.
  Canvas c(80, 80);
  c.dc.SelectPen(GdiPen{GdiPen::kSolid, 11, kRed});
  // Without a brush only the outline can paint, so red pixels come from the pen.
  c.dc.SelectBrush(GdiBrush::Null());
  const plat::GdiPoint square[] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
  c.dc.Polygon(square, 4);
  EXPECT_EQ(c.At(20, 15), kRed);
  EXPECT_EQ(c.At(15, 20), kRed);
  // Five pixels out on both axes is a distance of about 7.1 from the corner point, beyond the
  // pen's radius of 5.5.
  EXPECT_EQ(c.At(15, 15), kWhite);
}

TEST(GdiWidePens, MatchesAnIndependentRendererWithRoundCaps) {
  // ImageMagick strokes the line with round caps, antialiased; its pixels at least half covered
  // are the ink. Across the line (along columns for a flat line, rows for a steep one) every
  // run of ink starts and ends within a pixel of ours.
  if (!testsupport::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  struct Line {
    int x0, y0, x1, y1, width;
  };
  // The same size is written out as 80x70 in the command below; change both together.
  constexpr int kW = 80, kH = 70;
  // A slanting, a steep and a nearly level line, so that both scan directions are used.
  for (const Line& l : {Line{10, 15, 70, 55, 7}, Line{12, 60, 50, 8, 11}, Line{8, 30, 72, 36, 5}}) {
    Canvas c(kW, kH);
    c.dc.SelectPen(GdiPen{GdiPen::kSolid, l.width, 0});
    c.dc.MoveTo(l.x0, l.y0);
    c.dc.LineTo(l.x1, l.y1);
    const std::string draw = "stroke-linecap round line " + std::to_string(l.x0) + "," + std::to_string(l.y0) +
                             " " + std::to_string(l.x1) + "," + std::to_string(l.y1);
    int status = 0;
    // The output is one grey byte per pixel in row order, with error messages discarded so that
    // they cannot mix with the pixels. The size check, 80 * 70 = 5600 bytes, comes before any
    // indexing.
    const std::string gray = testsupport::RunCommand(
        "convert -size 80x70 xc:white -stroke black -fill none -strokewidth " + std::to_string(l.width) +
            " -draw '" + draw + "' -depth 8 gray:- 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(gray.size(), size_t(kW * kH));
    // 0 is full ink and 255 is bare paper, so below 128 means at least half covered.
    const auto theirs = [&](int x, int y) { return static_cast<unsigned char>(gray[size_t(y * kW + x)]) < 128; };
    const auto ours = [&](int x, int y) { return c.At(x, y) != kWhite; };
    // Scanning across the longer direction makes each scan line cut the stroke once and briefly.
    // Columns are scanned for a flat line and rows for a steep one.
    const bool flat = std::abs(l.x1 - l.x0) >= std::abs(l.y1 - l.y0);
    const int lines = flat ? kW : kH, along = flat ? kH : kW;
    int inkTheirs = 0, inkOurs = 0;
    for (int i = 0; i < lines; ++i) {
      // Slot 0 is the other renderer, slot 1 ours; -1 means no ink so far.
      int first[2] = {-1, -1}, last[2] = {-1, -1};
      for (int j = 0; j < along; ++j) {
        const int x = flat ? i : j, y = flat ? j : i;
        const bool ink[2] = {theirs(x, y), ours(x, y)};
        for (int k = 0; k < 2; ++k) {
          if (!ink[k]) continue;
          if (first[k] < 0) first[k] = j;
          last[k] = j;
        }
        inkTheirs += ink[0];
        inkOurs += ink[1];
      }
      // Lines beyond the ends have no ink. Both renderers must agree on that, and the -1 values
      // must not go into the comparison of positions.
      if (first[0] < 0 || first[1] < 0) {
        EXPECT_EQ(first[0] < 0, first[1] < 0) << "only one renderer inks line " << i;
        continue;
      }
      EXPECT_LE(std::abs(first[0] - first[1]), 1) << "line " << i << " width " << l.width;
      EXPECT_LE(std::abs(last[0] - last[1]), 1) << "line " << i << " width " << l.width;
    }
    // The comparison of ends cannot see holes within a run, but the total can. It may differ by an
    // eighth.
    EXPECT_NEAR(inkOurs, inkTheirs, inkTheirs / 8) << l.x0 << "," << l.y0 << " width " << l.width;
  }
}

// Takes a plain function pointer, which works because the lambdas below capture nothing.
struct XorCase {
  const char* name;
  void (*draw)(GdiDC&);
};
// Found by GoogleTest when it prints a parameter, so a failure shows the name instead of raw
// bytes.
void PrintTo(const XorCase& c, std::ostream* os) { *os << c.name; }

class GdiXorTwice : public testing::TestWithParam<XorCase> {};

// XOR with the same value twice gives back the original, so the second drawing must hit the same
// pixels with the same colours as the first. A pixel written by plain copy, or a figure that came
// out differently the second time, would leave a trace.
TEST_P(GdiXorTwice, RestoresEveryPixel) {
  Canvas c(64, 48);
  PaintNoise(c);
  const std::vector<uint32_t> before = c.Copy();
  c.dc.SetROP2(plat::kR2XorPen);
  c.dc.SelectPen(GdiPen{GdiPen::kInsideFrame, 3, kRed});
  c.dc.SelectBrush(GdiBrush::Hatched(GdiBrush::kHatchFDiagonal, kBlue));
  c.dc.SetBkMode(plat::kBkTransparent);
  GetParam().draw(c.dc);
  // Shows that the figure painted something; a drawing call that did nothing would otherwise pass
  // the final comparison.
  ASSERT_NE(c.Copy(), before);
  GetParam().draw(c.dc);
  EXPECT_EQ(c.Copy(), before);
}

// Each function is run twice on one context and so has to set its own start. The line calls MoveTo
// first because LineTo leaves the current position at its end.
INSTANTIATE_TEST_SUITE_P(
    Figures, GdiXorTwice,
    testing::Values(
        XorCase{"Line", [](GdiDC& dc) { dc.MoveTo(3, 40); dc.LineTo(60, 2); }},
        XorCase{"Rectangle", [](GdiDC& dc) { dc.Rectangle(4, 4, 50, 40); }},
        XorCase{"RoundRect", [](GdiDC& dc) { dc.RoundRect(4, 4, 50, 40, 12, 10); }},
        XorCase{"Ellipse", [](GdiDC& dc) { dc.Ellipse(4, 4, 50, 40); }},
        XorCase{"Pie", [](GdiDC& dc) { dc.Pie(4, 4, 50, 40, 50, 22, 27, 4); }},
        XorCase{"Arc", [](GdiDC& dc) { dc.Arc(4, 4, 50, 40, 50, 22, 4, 22); }},
        XorCase{"Polygon", [](GdiDC& dc) {
          const plat::GdiPoint p[] = {{5, 5}, {60, 10}, {20, 45}, {30, 2}};
          dc.Polygon(p, 4);
        }}),
    [](const testing::TestParamInfo<XorCase>& info) { return std::string(info.param.name); });

// The clip region is given in device coordinates while Rectangle and GetPixel take logical ones,
// and At reads the store directly. The rectangle becomes device -110 to 90, larger than the
// canvas, so the painted box shows the clip alone.
TEST(GdiClip, RegionInDeviceCoordinatesWithWindowOrigin) {
  Canvas c(40, 40);
  c.dc.SetWindowOrg(10, 5);
  // Logical (10, 5)..(30, 25) is device (0, 0)..(20, 20).
  GdiRegion clip(plat::GdiBox{0, 0, 20, 20});
  c.dc.SelectClipRgn(&clip);
  c.dc.SelectPen(GdiPen::Null());
  c.dc.SelectBrush(GdiBrush::Solid(kRed));
  c.dc.Rectangle(-100, -100, 100, 100);
  const plat::GdiBox b = c.Painted();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 19);
  EXPECT_EQ(b.bottom, 19);
  EXPECT_EQ(c.dc.GetPixel(10, 5), kRed);
  // Logical (30, 25) is device (20, 20), just past the exclusive corner of the clip, and GetPixel
  // answers with all bits set, which is no colour.
  EXPECT_EQ(c.dc.GetPixel(30, 25), 0xFFFFFFFFu);  // outside the clip
}

// A window's context keeps the window's visible region: a clip region selected, replaced, moved
// or removed narrows the drawing within it and never takes it further.
TEST(GdiClip, TheVisibleRegionHoldsWhateverClipRegionIsSelected) {
  Canvas c(40, 40);
  const GdiRegion visible(plat::GdiBox{0, 0, 20, 20});
  c.dc.SetVisibleRgn(&visible);
  const GdiRegion all(plat::GdiBox{0, 0, 40, 40});
  const GdiRegion corner(plat::GdiBox{10, 10, 40, 40});
  // A clip larger than the visible region, one that overlaps it, and none at all. The cast gives
  // the list a single element type, without which the loop would not compile.
  for (const GdiRegion* clip : {&all, &corner, static_cast<const GdiRegion*>(nullptr)}) {
    c.dc.SelectClipRgn(clip);
    c.dc.SetBkColor(kRed);
    c.dc.FillOpaque(0, 0, 40, 40);
  }
  const plat::GdiBox b = c.Painted();
  EXPECT_EQ(b.right, 19);
  EXPECT_EQ(b.bottom, 19);
  EXPECT_EQ(c.dc.GetPixel(25, 25), 0xFFFFFFFFu);  // outside the visible region
  // Where drawing may go: the clip region within the visible region.
  c.dc.SelectClipRgn(&corner);
  // The corner moves from 10..40 to 5..35, and the visible region cuts it at 20, which gives the 5
  // to 20 expected below.
  c.dc.OffsetClipRgn(-5, -5);
  GdiRegion where;
  EXPECT_TRUE(c.dc.GetClipRgn(where));
  EXPECT_EQ(where.GetBox().left, 5);
  EXPECT_EQ(where.GetBox().top, 5);
  EXPECT_EQ(where.GetBox().right, 20);
  EXPECT_EQ(where.GetBox().bottom, 20);
  GdiRegion kept;
  EXPECT_TRUE(c.dc.GetVisibleRgn(kept));
  EXPECT_EQ(kept.GetBox().right, 20);
  // A context of a store alone has no visible region.
  Canvas plain(10, 10);
  EXPECT_FALSE(plain.dc.GetVisibleRgn(kept));
  EXPECT_FALSE(plain.dc.HasClipRgn());
}

TEST(GdiBrushes, HatchInTransparentModeLeavesTheGaps) {
  Canvas c(16, 16);
  c.dc.SetBkMode(plat::kBkTransparent);
  c.dc.SelectPen(GdiPen::Null());
  c.dc.SelectBrush(GdiBrush::Hatched(GdiBrush::kHatchFDiagonal, kRed));
  // One larger than the canvas, because without a pen the last column and row are left out.
  c.dc.Rectangle(0, 0, 17, 17);
  // The hatch repeats every eight pixels: (9, 1) is red since 9 & 7 = 1, and (9, 2) stays white.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y), (x & 7) == (y & 7) ? kRed : kWhite) << x << "," << y;
}

// A 0 bit takes the text colour and a 1 bit the background colour, with the highest bit at the
// left. Row 0 is 01010101 and starts red; row 1 is 10101010 and starts blue.
TEST(GdiBrushes, CheckerboardTakesTextAndBackgroundColours) {
  Canvas c(8, 8);
  const uint8_t rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  c.dc.SelectBrush(GdiBrush::Pattern(rows));
  c.dc.SelectPen(GdiPen::Null());
  c.dc.SetTextColor(kRed);
  c.dc.SetBkColor(kBlue);
  c.dc.Rectangle(0, 0, 9, 9);
  // Row 0 is 0x55: the leftmost pixel is a 0 bit (text colour).
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(1, 0), kBlue);
  EXPECT_EQ(c.At(0, 1), kBlue);
  EXPECT_EQ(c.At(1, 1), kRed);
}

// Pairs a raster operation with the same formula in C++. The result may have bits above the 24
// colour bits, which the test masks off.
struct BlitCase {
  const char* name;
  uint32_t rop;
  uint32_t (*expect)(uint32_t pat, uint32_t src, uint32_t dst);
};
void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.name; }

class GdiBlitRop : public testing::TestWithParam<BlitCase> {};

TEST_P(GdiBlitRop, CombinesPatternSourceAndDestinationBitwise) {
  Canvas src(8, 8), dst(8, 8);
  PaintNoise(src);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dst.store->SetPixel(x, y, (0x5A3C0F ^ (x * 0x010203u) ^ (y * 0x302010u)) & 0xFFFFFF);
  // Both copies are taken before the blit, since it overwrites the destination that the formula
  // needs.
  const std::vector<uint32_t> s = src.Copy(), d = dst.Copy();
  dst.dc.SelectBrush(GdiBrush::Solid(plat::MakeColorRef(0x12, 0x34, 0x56)));
  ASSERT_TRUE(dst.dc.BitBlt(0, 0, 8, 8, &src.dc, 0, 0, GetParam().rop));
  // The brush takes a colour value but the formula works on stored pixels, hence the conversion.
  const uint32_t pat = plat::PixelOf(plat::MakeColorRef(0x12, 0x34, 0x56));
  // The mask matters for ~d, which sets the top eight bits, while stored pixels are expected to
  // have them clear.
  for (size_t i = 0; i < s.size(); ++i)
    ASSERT_EQ(dst.store->Data()[i], GetParam().expect(pat, s[i], d[i]) & 0xFFFFFF) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, GdiBlitRop,
    testing::Values(BlitCase{"SrcCopy", plat::kSrcCopy, [](uint32_t, uint32_t s, uint32_t) { return s; }},
                    BlitCase{"SrcAnd", plat::kSrcAnd, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
                    BlitCase{"SrcInvert", plat::kSrcInvert, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
                    BlitCase{"SrcPaint", plat::kSrcPaint, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
                    BlitCase{"SrcErase", plat::kSrcErase, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
                    BlitCase{"MergeCopy", plat::kMergeCopy, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
                    BlitCase{"PatInvert", plat::kPatInvert, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
                    BlitCase{"DstInvert", plat::kDstInvert, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
                    BlitCase{"Blackness", plat::kBlackness, [](uint32_t, uint32_t, uint32_t) { return 0u; }}),
    [](const testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

TEST(GdiBlit, ColourKeyMaskKeepsKeyPixelsOfTheDestination) {
  // The classic transparent draw: a mask made from the key colour, then invert, and, invert.
  Canvas picture(6, 1), target(6, 1, kGrey);
  const ColorRef key = plat::MakeColorRef(255, 0, 255);
  const ColorRef row[6] = {key, kRed, key, kBlue, kRed, key};
  for (int x = 0; x < 6; ++x) picture.store->SetPixel(x, 0, plat::PixelOf(row[x]));
  auto maskStore = GdiBitmap::Create(6, 1, true);
  GdiDC mask(maskStore.get());
  // Must come before the blit to the mask: source pixels equal to the source's background colour
  // turn white there and the others black.
  picture.dc.SetBkColor(key);
  ASSERT_TRUE(mask.BitBlt(0, 0, 6, 1, &picture.dc, 0, 0, plat::kSrcCopy));
  for (int x = 0; x < 6; ++x) EXPECT_EQ(maskStore->Pixel(x, 0), row[x] == key ? 0xFFFFFFu : 0u) << x;
  // The target's colours decide what the mask's two values become. White and black let the AND
  // below keep or clear whole pixels.
  target.dc.SetBkColor(kWhite);
  target.dc.SetTextColor(0);
  // At a key pixel 0x808080 ^ 0xFF00FF = 0x7F807F, the white mask keeps it, and the second XOR
  // returns 0x808080, the old grey. Elsewhere the black mask clears the pixel to 0 and the second
  // XOR leaves the picture's own colour.
  target.dc.BitBlt(0, 0, 6, 1, &picture.dc, 0, 0, plat::kSrcInvert);
  target.dc.BitBlt(0, 0, 6, 1, &mask, 0, 0, plat::kSrcAnd);
  target.dc.BitBlt(0, 0, 6, 1, &picture.dc, 0, 0, plat::kSrcInvert);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(target.At(x, 0), row[x] == key ? kGrey : row[x]) << x;
}

// Doubling both sizes makes each source pixel a block of 2 by 2: target (5, 3) comes from source
// (2, 1).
TEST(GdiBlit, StretchRepeatsSourcePixels) {
  Canvas src(3, 2), dst(6, 4);
  PaintNoise(src);
  ASSERT_TRUE(dst.dc.StretchBlt(0, 0, 6, 4, &src.dc, 0, 0, 3, 2, plat::kSrcCopy));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(dst.store->Pixel(x, y), src.store->Pixel(x / 2, y / 2)) << x << "," << y;
}

TEST(GdiBlit, ReadsBottomUpSections) {
  plat::BitmapInfo info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  plat::BitmapHandle section = plat::CreateDibSection(info, &bits);
  ASSERT_NE(section, nullptr);
  auto* bytes = static_cast<uint8_t*>(bits);
  // Memory row 0 is the bottom row: its first pixel is blue (bytes b, g, r).
  bytes[0] = 255;
  // Two pixels of three bytes make 6, which DIB rows pad to a multiple of four, here 8. Row 1 in
  // memory is the top row, and its byte 2 is the red part of the first pixel.
  const int stride = static_cast<int>(plat::BitmapStride(2, 24));
  bytes[stride + 2] = 255;  // top-left red
  GdiDC source;
  source.SelectSection(section);
  Canvas dst(2, 2);
  ASSERT_TRUE(dst.dc.BitBlt(0, 0, 2, 2, &source, 0, 0, plat::kSrcCopy));
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(0, 1), kBlue);
  // Never written by the test, so it relies on the section starting out zeroed.
  EXPECT_EQ(dst.At(1, 1), 0u);
  plat::DeleteBitmap(section);
}

// A null source fails for a copy but is accepted for blackness, which changes the last white pixel
// to 0.
TEST(GdiBlit, NeedsASourceOnlyWhenTheOperationReadsOne) {
  Canvas dst(4, 4);
  EXPECT_FALSE(dst.dc.BitBlt(0, 0, 4, 4, nullptr, 0, 0, plat::kSrcCopy));
  EXPECT_TRUE(dst.dc.BitBlt(0, 0, 4, 4, nullptr, 0, 0, plat::kBlackness));
  EXPECT_EQ(dst.At(3, 3), 0u);
}

// The star's lines cross each other and go round the centre twice. The alternate rule counts 2 as
// outside, the winding rule counts anything but 0 as inside. The point (50, 20) lies in the upper
// tip, which is enclosed only once.
TEST(GdiRegions, PolygonRulesDifferInTheStarsCentre) {
  const plat::GdiPoint star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  const GdiRegion alternate = GdiRegion::Polygon(star, 5, false);
  const GdiRegion winding = GdiRegion::Polygon(star, 5, true);
  EXPECT_FALSE(alternate.Contains(50, 50));
  EXPECT_TRUE(winding.Contains(50, 50));
  EXPECT_TRUE(alternate.Contains(50, 20));
}

// Each Combine replaces the former content of r. The point (7, 7) is in both boxes and drops out
// of the XOR; (14, 14) is only in b and so not in a minus b. The intersection runs from 5 to 10,
// and a box without width is empty.
TEST(GdiRegions, CombinationsFollowSetRules) {
  const GdiRegion a(plat::GdiBox{0, 0, 10, 10}), b(plat::GdiBox{5, 5, 15, 15});
  GdiRegion r;
  r.Combine(a, b, GdiRegion::Op::kXor);
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_FALSE(r.Contains(7, 7));
  EXPECT_TRUE(r.Contains(14, 14));
  r.Combine(a, b, GdiRegion::Op::kDiff);
  EXPECT_FALSE(r.Contains(14, 14));
  EXPECT_TRUE(r.Contains(4, 9));
  r.Combine(a, b, GdiRegion::Op::kAnd);
  EXPECT_EQ(r.GetBox().left, 5);
  EXPECT_EQ(r.GetBox().right, 10);
  EXPECT_TRUE(GdiRegion(plat::GdiBox{3, 3, 3, 9}).IsEmpty());
}

// The height is in tenths of a point and is meant for CreatePointFont: 80 is 8 points.
plat::GdiLogFont Sans(int tenths) {
  plat::GdiLogFont f;
  f.face = "Tahoma";
  f.height = tenths;
  return f;
}

TEST(GdiText, ExtentGrowsWithTheTextAndThePointSize) {
  auto small = plat::GdiFont::CreatePointFont(Sans(80));
  auto large = plat::GdiFont::CreatePointFont(Sans(160));
  ASSERT_TRUE(small && large);
  // Measuring text needs a font but no bitmap.
  GdiDC dc;
  dc.SelectFont(small);
  const plat::GdiSize a = dc.GetTextExtent("Pan", 3), b = dc.GetTextExtent("Panorama", 8);
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(b.cx, a.cx);
  // The height belongs to the font's line, not to the letters, so both texts have the same one.
  EXPECT_EQ(a.cy, b.cy);
  dc.SelectFont(large);
  const plat::GdiSize c = dc.GetTextExtent("Panorama", 8);
  EXPECT_GT(c.cx, b.cx);
  EXPECT_GT(c.cy, b.cy);
}

struct FaceCase {
  const char* face;
  const char* family;
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.face; }

class GdiFaces : public testing::TestWithParam<FaceCase> {};

// Each face name the program asks for is drawn with the installed family of the same metrics.
TEST_P(GdiFaces, NamesMapToMetricCompatibleFamilies) {
  EXPECT_EQ(plat::SubstituteFace(GetParam().face), GetParam().family);
  plat::GdiLogFont d;
  d.face = GetParam().face;
  d.height = 90;
  auto font = plat::GdiFont::CreatePointFont(d);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetFamily(), GetParam().family);
  // 90 tenths are 9 points, and at 96 pixels per inch 9 * 96 / 72 = 12. The minus sign marks a
  // height of the characters rather than of the whole line.
  EXPECT_EQ(font->GetLogFont().height, -12);
}

// The entry in lower case checks that a name is found whatever its case.
INSTANTIATE_TEST_SUITE_P(Faces, GdiFaces,
                         testing::Values(FaceCase{"Arial", "Liberation Sans"}, FaceCase{"tahoma", "Tahoma"},
                                         FaceCase{"MS Sans Serif", "Tahoma"}, FaceCase{"MS Shell Dlg", "Tahoma"},
                                         FaceCase{"Times New Roman", "Liberation Serif"},
                                         FaceCase{"Courier New", "Liberation Mono"},
                                         FaceCase{"Small Fonts", "DejaVu Sans"}));

TEST(GdiText, ArialTextHasArialsAdvanceWidths) {
  // At an em of 1000 pixels the advances are the face's widths per thousand: H 722, e 556, l 222,
  // o 556, the space 278 (the published widths of this metric family).
  plat::GdiLogFont d;
  d.face = "Arial";
  // Negative, so the em itself is 1000 pixels and the widths per thousand come out as whole
  // pixels: 2278 for "Hello".
  d.height = -1000;
  auto font = plat::GdiFont::Create(d);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->TextWidth("Hello", 5), 722 + 556 + 222 + 222 + 556);
  EXPECT_EQ(font->TextWidth("l l", 3), 222 + 278 + 222);
}

TEST(GdiText, TheInterfaceFontIsTheTahomaOfTheWindowsFonts) {
  // The stock interface font and "Tahoma" are the same face, and it is not DejaVu: "Tahoma" 8
  // points lays out narrower than DejaVu Sans does.
  auto gui = plat::GdiFont::Create(plat::GetStockFont(plat::GdiStockFont::kDefaultGui));
  plat::GdiLogFont d;
  d.face = "Tahoma";
  d.height = -11;
  auto tahoma = plat::GdiFont::Create(d);
  // Only the face changes; the height stays at -11, so the two widths can be compared.
  d.face = "DejaVu Sans";
  auto dejavu = plat::GdiFont::Create(d);
  ASSERT_TRUE(gui && tahoma && dejavu);
  const char* text = "Stitch the panorama";
  const int length = static_cast<int>(std::strlen(text));
  EXPECT_EQ(gui->TextWidth(text, length), tahoma->TextWidth(text, length));
  EXPECT_LT(tahoma->TextWidth(text, length), dejavu->TextWidth(text, length));
}

TEST(GdiText, DrawsOnlyInsideTheClip) {
  Canvas c(120, 40);
  PaintNoise(c);
  const std::vector<uint32_t> before = c.Copy();
  c.dc.SelectFont(plat::GdiFont::CreatePointFont(Sans(140)));
  c.dc.SetBkMode(plat::kBkTransparent);
  c.dc.SetTextColor(0);
  GdiRegion clip(plat::GdiBox{20, 8, 60, 22});
  c.dc.SelectClipRgn(&clip);
  // Starts left of and above the clip and is meant to run across it, so that ink outside would
  // show against the noise.
  c.dc.TextOut(5, 2, "WMWMWMWMWM", 10);
  bool changedInside = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      // The clip's right and bottom are exclusive: columns 20 to 59 and rows 8 to 21.
      const bool inside = x >= 20 && x < 60 && y >= 8 && y < 22;
      const bool changed = c.store->Pixel(x, y) != before[size_t(y * 120 + x)];
      if (!inside) {
        ASSERT_FALSE(changed) << x << "," << y;
      }
      changedInside |= changed;
    }
  // Without this, a TextOut that drew nothing would pass.
  EXPECT_TRUE(changedInside);
}

}  // namespace
