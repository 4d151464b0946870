#pragma once
// Device contexts: drawing on 32-bit pixel stores with the window system's rules, so that code
// written for it draws the same pictures here.
//
// - Coordinates handed to a context are logical; the device pixel is the logical point minus the
//   window origin (one logical unit is one pixel). Device pixel (0, 0) is the top-left of the
//   area the context covers: a whole store, or a window's part of its top-level store.
// - Closed figures (Rectangle, RoundRect, Ellipse, Pie, Polygon) are outlined with the pen inside
//   their bounding rectangle, which holds the pixels l <= x < r, t <= y < b, and filled with the
//   brush. Without a pen (the null pen) the filled rectangle loses its right column and bottom row:
//   Rectangle(0, 0, 10, 10) with the null pen paints 0..8 on both axes, with a pen 0..9.
// - Lines one pixel wide leave out their last point; wider pens draw lines with round ends and
//   round joins (every pixel whose centre lies within half the width of the line).
// - Pens, brushes and lines combine with the pixels below by the binary raster operation (ROP2:
//   copy, exclusive-or, ...); blits by the ternary one (pattern, source, destination) whose code
//   the caller gives.
// - Monochrome and colour meet by the classic rules: a monochrome source's 0 bits take the
//   destination's text colour and its 1 bits its background colour; a colour source copied to a
//   monochrome store gives 1 where it equals the source context's background colour, 0 elsewhere.
// - A clip region, in device coordinates, limits every drawing call. A window's context also has
//   the window's visible region (what of the window shows, and while it is painted, what of that
//   needs painting), set by the window layer: drawing never leaves it, whatever clip region the
//   program selects or removes, so that a window never paints over its children or the windows
//   above it.
//
// Text is drawn with FreeType glyphs, antialiased over the pixels below in the text colour; the
// cell (ascent + descent) starts at the given y.
//
// A context is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/GdiBitmap.h"
#include "platform/GdiRegion.h"
#include "platform/PlatBitmap.h"

namespace plat {

class GdiFont;

// Ternary raster operations (the truth table in bits 16-23, index pattern << 2 | source << 1 |
// destination).
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kSrcPaint = 0x00EE0086;
constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr uint32_t kSrcInvert = 0x00660046;
constexpr uint32_t kSrcErase = 0x00440328;
constexpr uint32_t kNotSrcCopy = 0x00330008;
constexpr uint32_t kNotSrcErase = 0x001100A6;
constexpr uint32_t kMergeCopy = 0x00C000CA;
constexpr uint32_t kMergePaint = 0x00BB0226;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kPatPaint = 0x00FB0A09;
constexpr uint32_t kPatInvert = 0x005A0049;
constexpr uint32_t kDstInvert = 0x00550009;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;

// Binary raster operations of pens and brushes (truth table index pen << 1 | destination, in the
// bits of the code minus 1).
enum : int {
  kR2Black = 1,
  kR2NotMergePen = 2,
  kR2MaskNotPen = 3,
  kR2NotCopyPen = 4,
  kR2MaskPenNot = 5,
  kR2Not = 6,
  kR2XorPen = 7,
  kR2NotMaskPen = 8,
  kR2MaskPen = 9,
  kR2NotXorPen = 10,
  kR2Nop = 11,
  kR2MergeNotPen = 12,
  kR2CopyPen = 13,
  kR2MergePenNot = 14,
  kR2MergePen = 15,
  kR2White = 16,
};

enum : int { kBkTransparent = 1, kBkOpaque = 2 };
enum : int { kStretchBlackOnWhite = 1, kStretchWhiteOnBlack = 2, kStretchColorOnColor = 3, kStretchHalftone = 4 };
enum : int { kFillAlternate = 1, kFillWinding = 2 };

struct GdiPen {
  enum : int { kSolid = 0, kNull = 5, kInsideFrame = 6 };
  int style = kSolid;
  int width = 1;
  ColorRef color = 0;
  static GdiPen Null() { return {kNull, 0, 0}; }
  bool operator==(const GdiPen&) const = default;
};

struct GdiBrush {
  enum : int { kSolid = 0, kNull = 1, kHatched = 2, kPattern = 3 };
  enum : int { kHatchHorizontal = 0, kHatchVertical = 1, kHatchFDiagonal = 2, kHatchBDiagonal = 3,
               kHatchCross = 4, kHatchDiagCross = 5 };
  int style = kSolid;
  ColorRef color = 0xFFFFFF;
  int hatch = 0;
  // Pattern brushes: eight rows of eight pixels, the leftmost in the high bit; 0 bits take the
  // context's text colour, 1 bits its background colour.
  uint8_t pattern[8] = {};

  static GdiBrush Solid(ColorRef color) { return {kSolid, color, 0, {}}; }
  static GdiBrush Hatched(int hatch, ColorRef color) { return {kHatched, color, hatch, {}}; }
  static GdiBrush Pattern(const uint8_t rows[8]);
  static GdiBrush Null() { return {kNull, 0, 0, {}}; }
  bool operator==(const GdiBrush&) const = default;
};

struct GdiSize {
  int32_t cx = 0;
  int32_t cy = 0;
};

class GdiDC {
 public:
  // A memory context with nothing selected: it draws nothing until a store is selected.
  GdiDC();
  // A context over a whole store.
  explicit GdiDC(GdiBitmap* store);
  // A context over the part of a store at (x, y) of the given size (a window in its top-level
  // store); device (0, 0) is that part's top-left.
  GdiDC(GdiBitmap* store, int x, int y, int width, int height);
  GdiDC(const GdiDC&) = delete;
  GdiDC& operator=(const GdiDC&) = delete;
  virtual ~GdiDC();

  // The store drawn on; selecting one covers it whole and answers the previous one. Selecting a
  // device-independent section makes the context a blit source over it (drawing on it does
  // nothing).
  GdiBitmap* SelectBitmap(GdiBitmap* store);
  GdiBitmap* GetBitmap() const { return m_store; }
  BitmapHandle SelectSection(BitmapHandle section);
  BitmapHandle GetSection() const { return m_section; }
  bool IsMonochrome() const { return m_store && m_store->IsMonochrome(); }
  // Whether it prints (never here).
  bool IsPrinting() const { return false; }
  // Size of the area drawn on (0 x 0 with nothing selected).
  GdiSize GetDeviceSize() const;
  // Where the area drawn on starts in its store ((0, 0) for a context over a whole store).
  GdiPoint GetStoreOrigin() const { return m_offset; }

  ColorRef SetTextColor(ColorRef color);
  ColorRef GetTextColor() const { return m_textColor; }
  ColorRef SetBkColor(ColorRef color);
  ColorRef GetBkColor() const { return m_bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }
  // Answers the previous mode; 0 for a code outside 1..16 (nothing changes).
  int SetROP2(int rop);
  int GetROP2() const { return m_rop2; }
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const { return m_stretchMode; }
  int SetPolyFillMode(int mode);
  GdiPoint SetBrushOrg(int x, int y);
  GdiPoint GetBrushOrg() const { return m_brushOrg; }
  GdiPoint SetWindowOrg(int x, int y);
  GdiPoint GetWindowOrg() const { return m_windowOrg; }
  GdiPoint LPtoDP(GdiPoint logical) const { return {logical.x - m_windowOrg.x, logical.y - m_windowOrg.y}; }

  // Selecting answers the object replaced.
  GdiPen SelectPen(const GdiPen& pen);
  const GdiPen& GetPen() const { return m_pen; }
  GdiBrush SelectBrush(const GdiBrush& brush);
  const GdiBrush& GetBrush() const { return m_brush; }
  std::shared_ptr<const GdiFont> SelectFont(std::shared_ptr<const GdiFont> font);
  // The selected font (the stock system font until one is selected; null only when no font file
  // can be found at all).
  std::shared_ptr<const GdiFont> GetFont() const;

  // Clipping, in device coordinates. Null removes the clip region (never the visible region).
  void SelectClipRgn(const GdiRegion* region);
  // Where drawing may go: the clip region within the visible region. False (and `out` emptied)
  // when neither is set.
  bool GetClipRgn(GdiRegion& out) const;
  // Moves the clip region (not the visible region).
  void OffsetClipRgn(int dx, int dy);
  bool HasClipRgn() const { return m_clip.has_value() || m_visible.has_value(); }
  // The window layer's visible region of a window's context, in device coordinates; null for a
  // context of a store, which has none.
  void SetVisibleRgn(const GdiRegion* region);
  bool GetVisibleRgn(GdiRegion& out) const;

  GdiPoint MoveTo(int x, int y);
  GdiPoint GetCurrentPosition() const { return m_position; }
  // A line with the pen from the current position, without its last pixel; the position moves.
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
  void Ellipse(int left, int top, int right, int bottom);
  // The arc of the inscribed ellipse counter-clockwise from the radial through the start point to
  // the radial through the end point (the whole ellipse when both radials coincide).
  void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  void Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  void Polygon(const GdiPoint* points, int count);
  // Paints the rectangle with the background colour (the opaque empty text output).
  void FillOpaque(int left, int top, int right, int bottom);
  // One line of UTF-8 text with the cell's top-left at (x, y); an opaque background mode first
  // fills the cell with the background colour. Nothing without a font.
  void TextOut(int x, int y, const char* text, int length);
  GdiSize GetTextExtent(const char* text, int length) const;
  // Copies (or stretches, nearest pixel) the source rectangle onto the destination rectangle by a
  // ternary raster operation. A null source serves the operations that do not read one. False when
  // the operation needs a source and there is none, or a size is negative.
  bool BitBlt(int x, int y, int width, int height, const GdiDC* source, int xSource, int ySource,
              uint32_t rop);
  bool StretchBlt(int x, int y, int width, int height, const GdiDC* source, int xSource, int ySource,
                  int widthSource, int heightSource, uint32_t rop);
  // A pixel as a colour (logical coordinates); 0xFFFFFFFF outside the area or the clip.
  ColorRef GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ColorRef color);

 protected:
  // A pixel of the store read as a colour of this context's kind.
  uint32_t ReadSourcePixel(int x, int y, bool& inside) const;

 private:
  struct Paint;
  GdiBox Bounds() const;
  // The region limited to the area and the clip region.
  void Limit(GdiRegion& region) const;
  uint32_t* DeviceRow(int y) const { return m_store->Row(y + m_offset.y) + m_offset.x; }
  uint32_t StoredColor(ColorRef color) const;
  void PaintRegion(GdiRegion region, const Paint& paint);
  void PaintWithBrush(GdiRegion region);
  void PaintWithPen(GdiRegion region);
  GdiRegion LineRegion(GdiPoint from, GdiPoint to, int width) const;
  void DrawFigure(GdiBox box, int cornerWidth, int cornerHeight);
  void DrawArcOrPie(GdiBox box, GdiPoint start, GdiPoint end, bool pie);
  GdiBox ToDevice(int left, int top, int right, int bottom) const;

  GdiBitmap* m_store = nullptr;
  BitmapHandle m_section = nullptr;
  // The part of the store covered, for window contexts; the whole store otherwise.
  GdiPoint m_offset;
  std::optional<GdiSize> m_part;
  GdiPoint m_windowOrg;
  GdiPoint m_brushOrg;
  GdiPoint m_position;
  ColorRef m_textColor = 0;
  ColorRef m_bkColor = 0xFFFFFF;
  int m_bkMode = kBkOpaque;
  int m_rop2 = kR2CopyPen;
  int m_stretchMode = kStretchBlackOnWhite;
  int m_fillMode = kFillAlternate;
  GdiPen m_pen;
  GdiBrush m_brush;
  mutable std::shared_ptr<const GdiFont> m_font;
  std::optional<GdiRegion> m_clip;
  std::optional<GdiRegion> m_visible;
  // Whether a device pixel lies inside the clip region and the visible region.
  bool Clips(GdiPoint p) const;
};

}  // namespace plat
