/*
 * Draws lines, shapes, text and block copies in software into a bitmap whose pixels are 32-bit
 * words. Shapes become regions in device coordinates, Limit cuts them to the bounds, the clip and
 * the visible region, and PaintRegion mixes the pen or brush colour into the stored pixels through
 * the ROP2 mode. Text, opaque fills, blits and single pixels write the rows themselves, so that
 * mode does not touch them. Selecting a bitmap drops a selected section and the reverse: drawing
 * needs a bitmap, while a section can only be read, as a blit source or by GetPixel.
 */
#include "platform/GdiDC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/GdiFont.h"

namespace plat {

namespace {

// Doubles as the mask that clears the top byte, which inverting a colour with ~ would otherwise
// leave set in the stored pixel.
constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr double kPi = 3.14159265358979323846;

// The rows of the hatch patterns, leftmost pixel in the high bit.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal, top-left to bottom-right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal, bottom-left to top-right
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Treats rop - 1 as a four-entry truth table whose index is pen * 2 + dst, worked on all bits of
// the pixel at once. For rop 7 the table is 6, binary 0110, so entries 1 and 2 are set: (~pen &
// dst) | (pen & ~dst), which is an exclusive or. The two cases in front give common modes a short
// path.
uint32_t Rop2(int rop, uint32_t pen, uint32_t dst) {
  switch (rop) {
    case kR2CopyPen:
      return pen;
    case kR2XorPen:
      return (pen ^ dst) & kWhitePixel;
    default: {
      const unsigned table = static_cast<unsigned>(rop - 1);
      uint32_t out = 0;
      for (unsigned i = 0; i < 4; ++i) {
        if (!((table >> i) & 1)) continue;
        out |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dst : ~dst);
      }
      return out & kWhitePixel;
    }
  }
}

// The table byte holds the result for each combination of inputs, with pattern as bit 2 of the
// index, source as bit 1 and destination as bit 0. For 0x5A, entries 1, 3, 4 and 6 are set; the
// source drops out of them and pattern ^ dst remains. The listed cases are shortcuts for tables
// that need no loop.
uint32_t Rop3(unsigned table, uint32_t pat, uint32_t src, uint32_t dst) {
  switch (table) {
    case 0xCC:
      return src;
    case 0x88:
      return src & dst;
    case 0x66:
      return (src ^ dst) & kWhitePixel;
    case 0xEE:
      return (src | dst) & kWhitePixel;
    case 0xF0:
      return pat;
    case 0x00:
      return 0;
    case 0xFF:
      return kWhitePixel;
    default: {
      uint32_t out = 0;
      for (unsigned i = 0; i < 8; ++i) {
        if (!((table >> i) & 1)) continue;
        out |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
      }
      return out & kWhitePixel;
    }
  }
}

// A pixel of a row of a device-independent section, as a stored colour.
uint32_t SectionPixel(const DibSectionView& v, const uint8_t* row, int x) {
  // An index past the end of the palette, or a missing palette, reads as black instead of reading
  // outside the array.
  const auto fromPalette = [&](unsigned index) -> uint32_t {
    if (index >= v.paletteSize || !v.palette) return 0;
    const RgbQuad& q = v.palette[index];
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
  };
  switch (v.bitCount) {
    case 32:
      // The top byte is not part of the colour and is dropped, so that comparisons with stored
      // colours hold.
      return reinterpret_cast<const uint32_t*>(row)[x] & kWhitePixel;
    case 24: {
      // The bytes lie in the order blue, green, red.
      const uint8_t* p = row + 3 * x;
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case 8:
      return fromPalette(row[x]);
    case 4:
      // Two pixels share a byte and the even column is in the high half: x = 5 reads the low half
      // of byte 2.
      return fromPalette((row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F);
    case 1:
      // Eight pixels share a byte, the leftmost in the high bit: x = 10 reads bit 5 of byte 1.
      return fromPalette((row[x / 8] >> (7 - (x & 7))) & 1);
    default:
      return 0;
  }
}

// Finds the memory of row y counted from the top. A positive height means that the rows are stored
// bottom-up, so with height 4 row 0 is the last one in memory; a negative height means top-down.
// The caller must have checked y and v.bits.
const uint8_t* SectionRow(const DibSectionView& v, int y) {
  const int height = std::abs(v.height);
  const int memoryRow = v.height > 0 ? height - 1 - y : y;
  return static_cast<const uint8_t*>(v.bits) + v.stride * memoryRow;
}

// Compares the table entries that differ only in the source bit; if no pair differs, the source
// cannot affect the result. 0xCC gives 0x33 and needs a source, 0xF0 gives 0 and does not.
bool RopUsesSource(unsigned table) { return ((table >> 2) ^ table) & 0x33; }
// The same test for the pattern bit, which lies four entries apart: 0xF0 gives 0x0F, 0xCC gives 0.
bool RopUsesPattern(unsigned table) { return ((table >> 4) ^ table) & 0x0F; }

GdiBox Normalized(GdiBox b) {
  if (b.left > b.right) std::swap(b.left, b.right);
  if (b.top > b.bottom) std::swap(b.top, b.bottom);
  return b;
}

// The ccw angle of a point about a centre, y pointing up, in [0, 2 pi).
double AngleAbout(double cx, double cy, double x, double y) {
  // Device y grows downwards, so it is negated to make angles grow counterclockwise on screen: a
  // point straight above the centre gets pi / 2.
  double a = std::atan2(-(y - cy), x - cx);
  if (a < 0) a += 2 * kPi;
  return a;
}

// Keeps the pixels of the spans whose centres lie on the ccw sweep from `from` to `to`.
std::vector<GdiSpan> KeepSweep(const std::vector<GdiSpan>& spans, double cx, double cy, double from,
                               double to, bool whole) {
  if (whole) return spans;
  double sweep = to - from;
  // A sweep that passes angle 0 comes out negative and is wrapped. From 3 pi / 2 to pi / 2 gives
  // -pi, hence pi: the right half.
  if (sweep < 0) sweep += 2 * kPi;
  std::vector<GdiSpan> out;
  for (const GdiSpan& s : spans) {
    // -1 means that no run is open. Columns left of 0 therefore never start a lasting run, which
    // loses nothing visible because Bounds starts at 0 or further right.
    int runStart = -1;
    // Goes one step past the span on purpose: at x == s.x1 the pixel counts as outside, which
    // closes a run that reaches the end.
    for (int x = s.x0; x <= s.x1; ++x) {
      bool in = false;
      if (x < s.x1) {
        // Measures how far the pixel's centre lies counterclockwise from the start, wrapped like
        // the sweep so that the two can be compared.
        double d = AngleAbout(cx, cy, x + 0.5, s.y + 0.5) - from;
        if (d < 0) d += 2 * kPi;
        in = d <= sweep;
      }
      if (in && runStart < 0) runStart = x;
      if (!in && runStart >= 0) {
        out.push_back({s.y, runStart, x});
        runStart = -1;
      }
    }
  }
  return out;
}

}  // namespace

GdiBrush GdiBrush::Pattern(const uint8_t rows[8]) {
  GdiBrush b{kPattern, 0, 0, {}};
  // The eight rows are copied, so the caller's array need not outlive the brush.
  std::memcpy(b.pattern, rows, 8);
  return b;
}

// What fills a region: one colour, or the brush's pixels (which may leave some out).
struct GdiDC::Paint {
  bool useBrush = false;
  uint32_t color = 0;  // stored form
};

GdiDC::GdiDC() = default;

GdiDC::GdiDC(GdiBitmap* store) : m_store(store) {}

GdiDC::GdiDC(GdiBitmap* store, int x, int y, int width, int height)
    : m_store(store), m_offset{x, y}, m_part(GdiSize{width, height}) {}

GdiDC::~GdiDC() = default;

// Returns the bitmap selected before, or null if there was none. The section, the offset and the
// part belong to the old selection and are reset, while the clip and visible regions stay in
// force.
GdiBitmap* GdiDC::SelectBitmap(GdiBitmap* store) {
  GdiBitmap* previous = m_store;
  m_store = store;
  m_section = nullptr;
  m_offset = {};
  m_part.reset();
  return previous;
}

// Clearing the store turns the drawing methods into no-ops until a bitmap is selected again; the
// pixels of the section can still be read.
BitmapHandle GdiDC::SelectSection(BitmapHandle section) {
  BitmapHandle previous = m_section;
  m_section = section;
  m_store = nullptr;
  m_offset = {};
  m_part.reset();
  return previous;
}

GdiSize GdiDC::GetDeviceSize() const {
  if (m_section) {
    const DibSectionView v = ViewDibSection(m_section);
    return {v.width, std::abs(v.height)};
  }
  if (!m_store) return {};
  if (m_part) {
    // The part cannot reach past the store: with offset 80, part width 50 and store width 100, 20
    // columns remain. An offset beyond the store gives 0, not a negative size.
    return {std::max(0, std::min(m_part->cx, m_store->Width() - m_offset.x)),
            std::max(0, std::min(m_part->cy, m_store->Height() - m_offset.y))};
  }
  return {m_store->Width(), m_store->Height()};
}

GdiBox GdiDC::Bounds() const {
  const GdiSize s = GetDeviceSize();
  GdiBox b{0, 0, s.cx, s.cy};
  // A part that starts left of or above its store shows only what lies inside the store.
  if (m_store) {
    // With offset -10, part width 50 and store width 30, GetDeviceSize gives 40 and the left edge
    // becomes 10, so exactly the 30 columns of the store are covered.
    b.left = std::max(0, -m_offset.x);
    b.top = std::max(0, -m_offset.y);
  }
  return b;
}

ColorRef GdiDC::SetTextColor(ColorRef color) { return std::exchange(m_textColor, color & 0xFFFFFF); }
ColorRef GdiDC::SetBkColor(ColorRef color) { return std::exchange(m_bkColor, color & 0xFFFFFF); }
int GdiDC::SetBkMode(int mode) { return std::exchange(m_bkMode, mode); }
int GdiDC::SetROP2(int rop) {
  // A code out of range leaves the mode alone and returns 0. Rop2 depends on this check, since it
  // uses the code as a table without testing it.
  if (rop < kR2Black || rop > kR2White) return 0;
  return std::exchange(m_rop2, rop);
}
int GdiDC::SetStretchBltMode(int mode) { return std::exchange(m_stretchMode, mode); }
int GdiDC::SetPolyFillMode(int mode) { return std::exchange(m_fillMode, mode); }
GdiPoint GdiDC::SetBrushOrg(int x, int y) { return std::exchange(m_brushOrg, GdiPoint{x, y}); }
GdiPoint GdiDC::SetWindowOrg(int x, int y) { return std::exchange(m_windowOrg, GdiPoint{x, y}); }

GdiPen GdiDC::SelectPen(const GdiPen& pen) { return std::exchange(m_pen, pen); }
GdiBrush GdiDC::SelectBrush(const GdiBrush& brush) { return std::exchange(m_brush, brush); }

std::shared_ptr<const GdiFont> GdiDC::SelectFont(std::shared_ptr<const GdiFont> font) {
  // Goes through GetFont, so a caller that never selected a font gets the system font back as the
  // previous one.
  std::shared_ptr<const GdiFont> previous = GetFont();
  m_font = std::move(font);
  return previous;
}

std::shared_ptr<const GdiFont> GdiDC::GetFont() const {
  // The default font is made on first use and kept. Selecting a null font thus means returning to
  // the system font at the next call.
  if (!m_font) m_font = GdiFont::Create(GetStockFont(GdiStockFont::kSystem));
  return m_font;
}

void GdiDC::SelectClipRgn(const GdiRegion* region) {
  if (region) m_clip = *region;
  else m_clip.reset();
}

// Reports the clip and visible regions as one, intersected if both are set. False with an empty
// region means that nothing restricts drawing, which differs from true with an empty region, where
// nothing can be drawn.
bool GdiDC::GetClipRgn(GdiRegion& out) const {
  if (!m_clip && !m_visible) {
    out.Clear();
    return false;
  }
  if (m_clip && m_visible) out.Combine(*m_clip, *m_visible, GdiRegion::Op::kAnd);
  else out = m_clip ? *m_clip : *m_visible;
  return true;
}

void GdiDC::OffsetClipRgn(int dx, int dy) {
  // Moves the clip alone; the visible region stays where it is.
  if (m_clip) m_clip->Offset(dx, dy);
}

void GdiDC::SetVisibleRgn(const GdiRegion* region) {
  if (region) m_visible = *region;
  else m_visible.reset();
}

bool GdiDC::GetVisibleRgn(GdiRegion& out) const {
  if (!m_visible) {
    out.Clear();
    return false;
  }
  out = *m_visible;
  return true;
}

// Tests the two regions but not the bounds, so callers must check those separately before they
// touch a pixel.
bool GdiDC::Clips(GdiPoint p) const {
  return (m_clip && !m_clip->Contains(p.x, p.y)) || (m_visible && !m_visible->Contains(p.x, p.y));
}

// Must run before a region is used to index rows. The cut to Bounds is what keeps the later row
// and column accesses within the device area; a clip or visible region that is not set restricts
// nothing.
void GdiDC::Limit(GdiRegion& region) const {
  region.Combine(region, GdiRegion(Bounds()), GdiRegion::Op::kAnd);
  if (m_clip) region.Combine(region, *m_clip, GdiRegion::Op::kAnd);
  if (m_visible) region.Combine(region, *m_visible, GdiRegion::Op::kAnd);
}

uint32_t GdiDC::StoredColor(ColorRef color) const {
  const uint32_t pixel = PixelOf(color);
  if (!IsMonochrome()) return pixel;
  // Monochrome stores hold only black and white, so the weighted brightness decides, with weights
  // that add up to 100. Pure green gives 255 * 59 / 100 = 150 and becomes white, pure red gives 76
  // and becomes black.
  const int luma = (RedOf(color) * 30 + GreenOf(color) * 59 + BlueOf(color) * 11) / 100;
  return luma >= 128 ? kWhitePixel : 0;
}

GdiBox GdiDC::ToDevice(int left, int top, int right, int bottom) const {
  // Corners given in reverse order are swapped, so shape code can rely on left <= right and top <=
  // bottom.
  return Normalized({left - m_windowOrg.x, top - m_windowOrg.y, right - m_windowOrg.x,
                     bottom - m_windowOrg.y});
}

// The single place where pens and brushes reach the pixels. The region is taken by value because
// Limit cuts it down in place. A null brush must not get here with useBrush set, since rows would
// be null; PaintWithBrush filters it out.
void GdiDC::PaintRegion(GdiRegion region, const Paint& paint) {
  if (!m_store) return;
  Limit(region);
  if (region.IsEmpty()) return;
  const int rop = m_rop2;
  if (rop == kR2Nop) return;
  const uint32_t text = StoredColor(m_textColor);
  const uint32_t back = StoredColor(m_bkColor);
  const uint32_t brushColor = StoredColor(m_brush.color);
  const uint8_t* rows = m_brush.style == GdiBrush::kPattern ? m_brush.pattern
                        : m_brush.style == GdiBrush::kHatched
                            ? kHatches[std::clamp(m_brush.hatch, 0, 5)]
                            : nullptr;
  const bool solid = !paint.useBrush || m_brush.style == GdiBrush::kSolid;
  const uint32_t solidColor = paint.useBrush ? brushColor : paint.color;
  for (const GdiBox& b : region.GetBoxes()) {
    for (int y = b.top; y < b.bottom; ++y) {
      uint32_t* row = DeviceRow(y);
      if (solid) {
        if (rop == kR2CopyPen) {
          std::fill(row + b.left, row + b.right, solidColor);
        } else {
          for (int x = b.left; x < b.right; ++x) row[x] = Rop2(rop, solidColor, row[x]);
        }
        continue;
      }
      // The pattern repeats every 8 pixels from the brush origin. The mask also works left of or
      // above the origin: a distance of -1 gives 7, the last row or column.
      const uint8_t bits = rows[(y - m_brushOrg.y) & 7];
      for (int x = b.left; x < b.right; ++x) {
        const bool set = (bits >> (7 - ((x - m_brushOrg.x) & 7))) & 1;
        uint32_t color;
        if (m_brush.style == GdiBrush::kPattern) {
          // A pattern brush has no colours of its own: set bits take the background colour and
          // clear bits the text colour.
          color = set ? back : text;
        } else if (set) {
          color = brushColor;
        } else if (m_bkMode == kBkOpaque) {
          color = back;
        } else {
          // The gaps of a hatch keep the old pixels in transparent mode, whatever the ROP2 mode
          // is.
          continue;
        }
        row[x] = Rop2(rop, color, row[x]);
      }
    }
  }
}

void GdiDC::PaintWithBrush(GdiRegion region) {
  if (m_brush.style == GdiBrush::kNull) return;
  Paint paint;
  paint.useBrush = true;
  PaintRegion(std::move(region), paint);
}

void GdiDC::PaintWithPen(GdiRegion region) {
  if (m_pen.style == GdiPen::kNull) return;
  Paint paint;
  paint.color = StoredColor(m_pen.color);
  PaintRegion(std::move(region), paint);
}

namespace {

// The pixels of a wide line: every pixel whose centre lies within half the width of the segment,
// which gives the line round ends, and round joins where lines meet. An even width puts the
// segment half a pixel up and to the left, so that it covers as many pixels on each side as a
// horizontal line of that width does.
std::vector<GdiSpan> WideLineSpans(GdiPoint from, GdiPoint to, int width) {
  const double r = width / 2.0, r2 = r * r;
  // Pixel centres count as whole coordinates here. A horizontal line of width 2 at y = 5 has its
  // axis at 4.5 and r = 1, so it covers rows 4 and 5; with width 3 the axis stays at 5 and rows 4
  // to 6 are covered.
  const double shift = width % 2 == 0 ? -0.5 : 0.0;
  const double ax = from.x + shift, ay = from.y + shift, bx = to.x + shift, by = to.y + shift;
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  constexpr double kSlack = 1e-9;
  std::vector<GdiSpan> spans;
  const int top = static_cast<int>(std::floor(std::min(ay, by) - r));
  const int bottom = static_cast<int>(std::ceil(std::max(ay, by) + r));
  for (int y = top; y <= bottom; ++y) {
    // Discs and band together form a convex shape, so one row needs just one span: its leftmost
    // and rightmost limit. Starting with lo above hi marks a row that nothing has touched.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    // The discs around both ends.
    for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
      const double h2 = r2 - (y - py) * (y - py);
      if (h2 < 0) continue;
      const double h = std::sqrt(h2);
      lo = std::min(lo, px - h);
      hi = std::max(hi, px + h);
    }
    // The band along the segment: points that project inside it, no further than r from it.
    if (length2 > 0) {
      double bandLo = -HUGE_VAL, bandHi = HUGE_VAL;
      bool empty = false;
      // Each condition is c0 + c1 * x within [min, max].
      const auto limit = [&](double c0, double c1, double min, double max) {
        // The condition hardly depends on x here, as along a horizontal or vertical line, so it
        // accepts or rejects the whole row. Dividing by c1 would give huge or undefined limits.
        if (std::abs(c1) < 1e-12) {
          if (c0 < min - kSlack || c0 > max + kSlack) empty = true;
          return;
        }
        double x0 = (min - c0) / c1, x1 = (max - c0) / c1;
        // A negative c1 reverses the order of the limits.
        if (x0 > x1) std::swap(x0, x1);
        bandLo = std::max(bandLo, x0);
        bandHi = std::min(bandHi, x1);
      };
      const double length = std::sqrt(length2);
      // Along the segment: ((x - ax) dx + (y - ay) dy) / length in [0, length].
      limit((-ax * dx + (y - ay) * dy) / length, dx / length, 0, length);
      // Across it: ((x - ax) dy - (y - ay) dx) / length in [-r, r].
      limit((-ax * dy - (y - ay) * dx) / length, dy / length, -r, r);
      if (!empty && bandLo <= bandHi) {
        lo = std::min(lo, bandLo);
        hi = std::max(hi, bandHi);
      }
    }
    if (lo > hi) continue;
    // Rounds inwards to whole pixels and makes the end exclusive: lo = 3.2 and hi = 6 give 4 to 7,
    // the pixels 4, 5 and 6. The slack keeps pixels exactly on the edge from being lost to
    // rounding errors.
    const int x0 = static_cast<int>(std::ceil(lo - kSlack));
    const int x1 = static_cast<int>(std::floor(hi + kSlack)) + 1;
    if (x0 < x1) spans.push_back({y, x0, x1});
  }
  return spans;
}

}  // namespace

// Widths up to 1 use integer Bresenham steps and leave out the end pixel, so equal ends give an
// empty region and joined lines do not share their corner. From (0,0) to (3,1) the pixels are
// (0,0), (1,0) and (2,1). Wider lines include both round ends.
GdiRegion GdiDC::LineRegion(GdiPoint from, GdiPoint to, int width) const {
  if (width > 1) return GdiRegion::FromSpans(WideLineSpans(from, to, width));
  std::vector<GdiSpan> spans;
  int x = from.x, y = from.y;
  const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int err = dx + dy;
  while (!(x == to.x && y == to.y)) {
    spans.push_back({y, x, x + 1});
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return GdiRegion::FromSpans(spans);
}

GdiPoint GdiDC::MoveTo(int x, int y) { return std::exchange(m_position, GdiPoint{x, y}); }

void GdiDC::LineTo(int x, int y) {
  const GdiPoint from = LPtoDP(m_position);
  const GdiPoint to = LPtoDP({x, y});
  // The position moves even when the null pen draws nothing, so that the next line starts from the
  // right point.
  m_position = {x, y};
  if (m_pen.style == GdiPen::kNull) return;
  PaintWithPen(LineRegion(from, to, m_pen.width));
}

// Draws rectangles, rounded rectangles and ellipses, which differ only in corner size: 0 gives
// square corners and the full box size gives an ellipse. The pen lies wholly inside the box.
void GdiDC::DrawFigure(GdiBox box, int cornerWidth, int cornerHeight) {
  if (m_pen.style == GdiPen::kNull) {
    // The filled shape loses its right column and bottom row.
    GdiBox inner{box.left, box.top, box.right - 1, box.bottom - 1};
    // Where the corner spans the full side, it has to shrink with the box to stay an ellipse: a
    // box 10 wide becomes 9 wide with a corner of 9.
    const int shrinkW = cornerWidth == box.right - box.left ? 1 : 0;
    const int shrinkH = cornerHeight == box.bottom - box.top ? 1 : 0;
    PaintWithBrush(GdiRegion::FromSpans(RoundedBoxSpans(inner, cornerWidth - shrinkW, cornerHeight - shrinkH)));
    return;
  }
  const int w = std::max(1, m_pen.width);
  GdiRegion outer = GdiRegion::FromSpans(RoundedBoxSpans(box, cornerWidth, cornerHeight));
  // With pen width 3, a box from 0 to 20 has its interior from 3 to 17, and a corner of 8 shrinks
  // to 2. A pen too thick for the box leaves the interior empty, and the frame then covers the
  // whole shape.
  GdiBox innerBox{box.left + w, box.top + w, box.right - w, box.bottom - w};
  GdiRegion inner;
  if (!innerBox.IsEmpty()) {
    inner = GdiRegion::FromSpans(
        RoundedBoxSpans(innerBox, std::max(0, cornerWidth - 2 * w), std::max(0, cornerHeight - 2 * w)));
  }
  GdiRegion frame;
  // Taking the interior out of the frame keeps the two apart, so a mode such as xor is not applied
  // twice to the same pixel.
  frame.Combine(outer, inner, GdiRegion::Op::kDiff);
  PaintWithBrush(inner);
  PaintWithPen(frame);
}

void GdiDC::Rectangle(int left, int top, int right, int bottom) {
  DrawFigure(ToDevice(left, top, right, bottom), 0, 0);
}

void GdiDC::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  DrawFigure(ToDevice(left, top, right, bottom), std::abs(cornerWidth), std::abs(cornerHeight));
}

void GdiDC::Ellipse(int left, int top, int right, int bottom) {
  const GdiBox b = ToDevice(left, top, right, bottom);
  DrawFigure(b, b.right - b.left, b.bottom - b.top);
}

// Start and end only give directions from the centre and need not lie on the ellipse. The sweep
// runs counterclockwise from start to end, and equal directions mean the whole ellipse. An arc
// without a pen draws nothing, while a pie still gets its filling.
void GdiDC::DrawArcOrPie(GdiBox box, GdiPoint start, GdiPoint end, bool pie) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double from = AngleAbout(cx, cy, start.x, start.y);
  const double to = AngleAbout(cx, cy, end.x, end.y);
  const bool whole = std::abs(from - to) < 1e-12;
  const bool pen = m_pen.style != GdiPen::kNull;
  const int w = pen ? std::max(1, m_pen.width) : 0;
  if (pie) {
    GdiBox fillBox = pen ? GdiBox{box.left + w, box.top + w, box.right - w, box.bottom - w}
                         : GdiBox{box.left, box.top, box.right - 1, box.bottom - 1};
    GdiRegion wedge;
    if (!fillBox.IsEmpty()) {
      wedge = GdiRegion::FromSpans(KeepSweep(
          RoundedBoxSpans(fillBox, fillBox.right - fillBox.left, fillBox.bottom - fillBox.top), cx, cy,
          from, to, whole));
    }
    if (!pen) {
      PaintWithBrush(std::move(wedge));
      return;
    }
    GdiRegion frame = GdiRegion::FromSpans(KeepSweep(
        RoundedBoxSpans(box, box.right - box.left, box.bottom - box.top), cx, cy, from, to, whole));
    frame.Combine(frame, wedge, GdiRegion::Op::kDiff);
    if (!whole) {
      // The two radii, from the centre to where they meet the ellipse.
      const double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
      const auto onEllipse = [&](GdiPoint p) {
        // Scales the direction onto the ellipse: with a = 10 and a point 20 to the right of the
        // centre, n is 2 and the result lies 10 to the right. A point at the centre has no
        // direction, so the centre itself is returned.
        const double dx = p.x - cx, dy = p.y - cy;
        const double n = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
        if (n <= 0 || a <= 0 || b <= 0) return GdiPoint{static_cast<int>(cx), static_cast<int>(cy)};
        return GdiPoint{static_cast<int>(std::lround(cx + dx / n)), static_cast<int>(std::lround(cy + dy / n))};
      };
      const GdiPoint centre{static_cast<int>(cx), static_cast<int>(cy)};
      GdiRegion radii = LineRegion(centre, onEllipse(start), w);
      radii.Combine(radii, LineRegion(centre, onEllipse(end), w), GdiRegion::Op::kOr);
      frame.Combine(frame, radii, GdiRegion::Op::kOr);
      // The radii belong to the frame and are taken out of the wedge, so that brush and pen do not
      // both paint them.
      wedge.Combine(wedge, radii, GdiRegion::Op::kDiff);
    }
    PaintWithBrush(std::move(wedge));
    PaintWithPen(std::move(frame));
    return;
  }
  if (!pen) return;
  GdiRegion ring = GdiRegion::FromSpans(RoundedBoxSpans(box, box.right - box.left, box.bottom - box.top));
  GdiBox innerBox{box.left + w, box.top + w, box.right - w, box.bottom - w};
  if (!innerBox.IsEmpty()) {
    ring.Combine(ring,
                 GdiRegion::FromSpans(RoundedBoxSpans(innerBox, innerBox.right - innerBox.left,
                                                      innerBox.bottom - innerBox.top)),
                 GdiRegion::Op::kDiff);
  }
  // KeepSweep works row by row, so the boxes of the ring are split into spans one pixel high.
  std::vector<GdiSpan> spans;
  for (const GdiBox& r : ring.GetBoxes()) {
    for (int y = r.top; y < r.bottom; ++y) spans.push_back({y, r.left, r.right});
  }
  PaintWithPen(GdiRegion::FromSpans(KeepSweep(spans, cx, cy, from, to, whole)));
}

void GdiDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  DrawArcOrPie(ToDevice(left, top, right, bottom), LPtoDP({xStart, yStart}), LPtoDP({xEnd, yEnd}), false);
}

void GdiDC::Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  DrawArcOrPie(ToDevice(left, top, right, bottom), LPtoDP({xStart, yStart}), LPtoDP({xEnd, yEnd}), true);
}

void GdiDC::Polygon(const GdiPoint* points, int count) {
  if (!points || count < 2) return;
  std::vector<GdiPoint> device(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) device[size_t(i)] = LPtoDP(points[i]);
  GdiRegion inside = GdiRegion::Polygon(device.data(), count, m_fillMode == kFillWinding);
  if (m_pen.style != GdiPen::kNull) {
    GdiRegion outline;
    for (int i = 0; i < count; ++i) {
      // The modulo closes the figure from the last point to the first. Thin edges omit their end
      // pixel, which the next edge supplies as its start. Joining the edges before painting means
      // that shared pixels are painted once.
      outline.Combine(outline, LineRegion(device[size_t(i)], device[size_t((i + 1) % count)], m_pen.width),
                      GdiRegion::Op::kOr);
    }
    inside.Combine(inside, outline, GdiRegion::Op::kDiff);
    PaintWithBrush(std::move(inside));
    PaintWithPen(std::move(outline));
  } else {
    PaintWithBrush(std::move(inside));
  }
}

// Takes logical coordinates and writes the background colour directly, without the ROP2 mode.
void GdiDC::FillOpaque(int left, int top, int right, int bottom) {
  if (!m_store) return;
  GdiRegion region(ToDevice(left, top, right, bottom));
  Limit(region);
  const uint32_t color = StoredColor(m_bkColor);
  for (const GdiBox& b : region.GetBoxes()) {
    for (int y = b.top; y < b.bottom; ++y) std::fill(DeviceRow(y) + b.left, DeviceRow(y) + b.right, color);
  }
}

GdiSize GdiDC::GetTextExtent(const char* text, int length) const {
  const std::shared_ptr<const GdiFont> font = GetFont();
  if (!font) return {};
  // Null or empty text still reports the height of the font, with width 0.
  return {text && length > 0 ? font->TextWidth(text, length) : 0, font->Height()};
}

void GdiDC::TextOut(int x, int y, const char* text, int length) {
  const std::shared_ptr<const GdiFont> font = GetFont();
  if (!font || !m_store || !text || length <= 0) return;
  const GdiPoint origin = LPtoDP({x, y});
  const int width = font->TextWidth(text, length);
  if (m_bkMode == kBkOpaque) {
    // Has to come before the glyphs, which are blended over whatever the rows hold at that moment.
    FillOpaque(x, y, x + width, y + font->Height());
  }
  // Glyphs may reach left of their pen position (and italics right of the advance).
  GdiRegion allowed(GdiBox{origin.x - font->Height(), origin.y - font->Height(),
                             origin.x + width + font->Height(), origin.y + 2 * font->Height()});
  Limit(allowed);
  if (allowed.IsEmpty()) return;
  const std::vector<GdiBox> boxes = allowed.GetBoxes();
  const uint32_t color = StoredColor(m_textColor);
  const bool mono = IsMonochrome();
  const int baseline = origin.y + font->Ascent();
  // Mixes a coverage map into the rows, cut to the allowed boxes. A null map means full coverage,
  // which is how the underline is drawn.
  const auto blend = [&](int gx, int gy, int gw, int gh, const uint8_t* coverage, int pitch) {
    for (const GdiBox& b : boxes) {
      const int x0 = std::max(gx, b.left), x1 = std::min(gx + gw, b.right);
      const int y0 = std::max(gy, b.top), y1 = std::min(gy + gh, b.bottom);
      for (int yy = y0; yy < y1; ++yy) {
        uint32_t* row = DeviceRow(yy);
        const uint8_t* cov = coverage ? coverage + size_t(yy - gy) * size_t(pitch) : nullptr;
        for (int xx = x0; xx < x1; ++xx) {
          const unsigned a = cov ? cov[xx - gx] : 255;
          if (a == 0) continue;
          if (a == 255 || mono) {
            // A monochrome store has no in-between shades, so coverage from 128 up sets the pixel
            // and less leaves it alone.
            if (a >= 128) row[xx] = color;
            continue;
          }
          const uint32_t d = row[xx];
          uint32_t out = 0;
          for (int shift = 0; shift <= 16; shift += 8) {
            const unsigned dc = (d >> shift) & 0xFF, cc = (color >> shift) & 0xFF;
            // Weighted mean per channel, where 127 makes the division round to nearest: text 255
            // over 0 with coverage 128 gives 32767 / 255 = 128.
            out |= ((dc * (255 - a) + cc * a + 127) / 255) << shift;
          }
          row[xx] = out;
        }
      }
    }
  };
  int pen = origin.x;
  for (char32_t c : ShownCodePoints(text, length)) {
    const GdiGlyph& g = font->Glyph(c);
    if (g.width > 0 && g.rows > 0) {
      blend(pen + g.left, baseline - g.top, g.width, g.rows, g.coverage.data(), g.width);
    }
    // Advances even for glyphs without pixels, such as a space.
    pen += g.advance;
  }
  if (font->GetLogFont().underline) {
    blend(origin.x, baseline + font->UnderlinePosition(), width, font->UnderlineThickness(), nullptr, 0);
  }
}

// The flag inside tells a real black pixel from no pixel at all, since both return 0. It is false
// outside the bounds, with nothing selected, and for a section without bits or with a bit count
// that SectionPixel cannot decode.
uint32_t GdiDC::ReadSourcePixel(int x, int y, bool& inside) const {
  inside = false;
  if (m_store) {
    const GdiBox b = Bounds();
    if (x < b.left || y < b.top || x >= b.right || y >= b.bottom) return 0;
    inside = true;
    return DeviceRow(y)[x];
  }
  if (!m_section) return 0;
  const DibSectionView v = ViewDibSection(m_section);
  const int height = std::abs(v.height);
  if (!v.bits || x < 0 || y < 0 || x >= v.width || y >= height) return 0;
  inside = true;
  if (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8 && v.bitCount != 24 && v.bitCount != 32) {
    inside = false;
    return 0;
  }
  return SectionPixel(v, SectionRow(v, y), x);
}

bool GdiDC::BitBlt(int x, int y, int width, int height, const GdiDC* source, int xSource, int ySource,
                   uint32_t rop) {
  // Equal sizes on both sides make the scaling an identity, which also opens the row copy in
  // StretchBlt.
  return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

bool GdiDC::StretchBlt(int x, int y, int width, int height, const GdiDC* source, int xSource, int ySource,
                       int widthSource, int heightSource, uint32_t rop) {
  // The truth table for Rop3 sits in bits 16 to 23 of the code: 0x00CC0020 gives 0xCC, a plain
  // copy.
  const unsigned table = (rop >> 16) & 0xFF;
  const bool usesSource = RopUsesSource(table);
  const bool usesPattern = RopUsesPattern(table);
  // Negative sizes are refused, so this call does not mirror.
  if (width < 0 || height < 0 || widthSource < 0 || heightSource < 0) return false;
  if (usesSource && (!source || (!source->m_store && !source->m_section))) return false;
  if (!m_store) return usesSource ? false : true;
  if (width == 0 || height == 0) return true;
  if (usesSource && (widthSource == 0 || heightSource == 0)) return true;

  const GdiPoint d = LPtoDP({x, y});
  GdiRegion region(GdiBox{d.x, d.y, d.x + width, d.y + height});
  Limit(region);
  if (region.IsEmpty()) return true;

  GdiPoint s{};
  if (usesSource) s = source->LPtoDP({xSource, ySource});
  const bool sourceMono = usesSource && source->IsMonochrome();
  const bool destMono = IsMonochrome();
  const uint32_t text = StoredColor(m_textColor);
  const uint32_t back = StoredColor(m_bkColor);
  // Kept as a full colour, not reduced to black or white, because convert compares it with pixels
  // of a colour source.
  const uint32_t sourceBack = usesSource ? PixelOf(source->m_bkColor) : 0;
  const bool same = widthSource == width && heightSource == height;
  // Brush pixels of the pattern, as one colour or through the brush's rows.
  const uint8_t* patternRows = m_brush.style == GdiBrush::kPattern ? m_brush.pattern
                               : m_brush.style == GdiBrush::kHatched
                                   ? kHatches[std::clamp(m_brush.hatch, 0, 5)]
                                   : nullptr;
  const uint32_t brushColor = m_brush.style == GdiBrush::kNull ? 0 : StoredColor(m_brush.color);
  const auto patternAt = [&](int px, int py) -> uint32_t {
    if (!patternRows) return brushColor;
    const bool set = (patternRows[(py - m_brushOrg.y) & 7] >> (7 - ((px - m_brushOrg.x) & 7))) & 1;
    if (m_brush.style == GdiBrush::kPattern) return set ? back : text;
    // Unlike in PaintRegion, the gaps of a hatch take the background colour here even in
    // transparent mode.
    return set ? brushColor : back;
  };
  // Translates between monochrome and colour. Going to colour, white becomes the destination's
  // background colour and black its text colour. Going to monochrome, pixels equal to the source's
  // background colour become white and the others black. Pixels of the same kind pass unchanged.
  const auto convert = [&](uint32_t p) -> uint32_t {
    if (sourceMono && !destMono) return p ? back : text;
    if (!sourceMono && destMono) return p == sourceBack ? kWhitePixel : 0;
    return p;
  };

  DibSectionView section;
  GdiBox sourceBox;
  if (usesSource) {
    if (source->m_store) {
      sourceBox = source->Bounds();
    } else {
      section = ViewDibSection(source->m_section);
      const bool readable = section.bits && (section.bitCount == 1 || section.bitCount == 4 ||
                                             section.bitCount == 8 || section.bitCount == 24 || section.bitCount == 32);
      if (!readable) return false;
      sourceBox = {0, 0, section.width, std::abs(section.height)};
    }
  }
  std::vector<int> columns;
  for (const GdiBox& b : region.GetBoxes()) {
    if (usesSource) {
      columns.resize(size_t(b.right - b.left));
      for (int px = b.left; px < b.right; ++px) {
        // Picks one source column per destination column, rounding down: 2 columns stretched to 4
        // give 0, 0, 1, 1, and 4 shrunk to 2 give 0 and 2. The product is formed in 64 bits so
        // that large sizes do not overflow. One list serves every row of the box.
        columns[size_t(px - b.left)] =
            s.x + static_cast<int>(int64_t(px - d.x) * widthSource / width);
      }
    }
    for (int py = b.top; py < b.bottom; ++py) {
      uint32_t* row = DeviceRow(py);
      const int sy = usesSource ? s.y + static_cast<int>(int64_t(py - d.y) * heightSource / height) : 0;
      // Plain copies of rows of a store of the same kind.
      if (table == 0xCC && same && source->m_store && sourceMono == destMono) {
        // Table 0xCC depends on the source, so the checks above have already ruled out a null one.
        // Equal sizes make the source columns consecutive, so a row can be copied as one block.
        const GdiBox sb = source->Bounds();
        if (sy >= sb.top && sy < sb.bottom) {
          const int sx0 = columns.front();
          // Destination pixels with no source pixel behind them stay as they are. If the first
          // source column is -2 and the source starts at 0, copying begins 2 pixels into the box.
          const int from = std::max(sx0, sb.left), to = std::min(sx0 + (b.right - b.left), sb.right);
          if (to > from) {
            std::memcpy(row + b.left + (from - sx0), source->DeviceRow(sy) + from, size_t(to - from) * 4);
          }
        }
        continue;
      }
      const uint32_t* storeRow = nullptr;
      const uint8_t* sectionRow = nullptr;
      if (usesSource) {
        // Rows outside the source are skipped, not filled; the column test below does the same for
        // single pixels.
        if (sy < sourceBox.top || sy >= sourceBox.bottom) continue;
        if (source->m_store) storeRow = source->DeviceRow(sy);
        else sectionRow = SectionRow(section, sy);
      }
      for (int px = b.left; px < b.right; ++px) {
        uint32_t src = 0;
        if (usesSource) {
          const int sx = columns[size_t(px - b.left)];
          if (sx < sourceBox.left || sx >= sourceBox.right) continue;
          src = convert(storeRow ? storeRow[sx] : SectionPixel(section, sectionRow, sx));
        }
        const uint32_t pat = usesPattern ? patternAt(px, py) : 0;
        row[px] = Rop3(table, pat, src, row[px]);
      }
    }
  }
  return true;
}

ColorRef GdiDC::GetPixel(int x, int y) const {
  const GdiPoint p = LPtoDP({x, y});
  // 0xFFFFFFFF stands for no pixel, both for a clipped point and for one outside the bitmap or
  // section.
  if (Clips(p)) return 0xFFFFFFFF;
  bool inside = false;
  const uint32_t pixel = ReadSourcePixel(p.x, p.y, inside);
  return inside ? ColorOfPixel(pixel) : 0xFFFFFFFF;
}

void GdiDC::SetPixel(int x, int y, ColorRef color) {
  const GdiPoint p = LPtoDP({x, y});
  const GdiBox b = Bounds();
  // The bounds have to be tested here because Clips does not know them and passes every point when
  // no region is set.
  if (!m_store || p.x < b.left || p.y < b.top || p.x >= b.right || p.y >= b.bottom) return;
  if (Clips(p)) return;
  // Replaces the pixel whatever the ROP2 mode is; in a monochrome store the colour first becomes
  // black or white.
  DeviceRow(p.y)[p.x] = StoredColor(color);
}

}  // namespace plat
