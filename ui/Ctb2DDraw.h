#pragma once
// The drawing object every custom-drawn window paints through. It keeps what callers set (pen,
// brush, font, draw mode, clip bounds, origin) as values and offers the drawing operations; the
// one implementation, Ctx2DDraw, draws on a device context.
//
// Coordinates are the scrolled content's, moved by the origin before they reach the device. The
// origin callers see is the stored origin minus the base offset, which the painting window sets
// to its frame width so that widget code draws inside the frame from (0, 0).
//
// Alignments of bitmaps and text: horizontal 0 left, 1 right, 2 centred; vertical 0 top, 1
// bottom, 2 centred; other values count as 0. Items are drawn at the current position plus the
// alignment offset, which then moves to the item's right end on the same row.
#include <memory>
#include <vector>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"
#include "core/CtbSize.h"
#include "image/CtbPixelTypes.h"
#include "ui/CtbBrush.h"
#include "ui/CtbFont.h"
#include "ui/CtbPen.h"
#include "ui/CtbRegion.h"

class CtbBitmap;
class CtbBitmapInfo;
class CtbBitmapList;
class CtbImage;

class Ctb2DDraw {
 public:
  enum : int { kCopy = 0, kXor = 1 };
  enum : int { kBlitCopy = 0, kBlitAnd = 1, kBlitXor = 2, kBlitOr = 3 };

  Ctb2DDraw();
  Ctb2DDraw(const Ctb2DDraw&) = delete;
  Ctb2DDraw& operator=(const Ctb2DDraw&) = delete;
  virtual ~Ctb2DDraw();

  virtual void DrawBitmapCell(const CtbBitmapList& list, int cell, int hAlign, int vAlign) = 0;
  virtual void DrawBitmap(const CtbBitmap& bitmap, int hAlign, int vAlign) = 0;
  virtual void DrawBitmapCellTransparent(const CtbBitmapList& list, int cell, int hAlign, int vAlign) = 0;
  virtual void DrawBitmapTransparent(const CtbBitmap& bitmap, int hAlign, int vAlign) = 0;
  virtual void SetTextColor(const CtbColor& color) = 0;
  virtual CtbColor GetTextColor() = 0;
  // One line of UTF-8 text at the current position, on a transparent background.
  virtual void DrawText(const char* text, int hAlign, int vAlign) = 0;
  // DrawText clipped to the rectangle; the clip in force before is restored afterwards.
  virtual void DrawTextClipped(const char* text, const CtbRect& rect, int hAlign, int vAlign) = 0;
  virtual CtbSize GetTextExtent(const char* text) = 0;
  virtual bool SetPen(const CtbPen& pen) = 0;
  virtual bool SetBrush(const CtbBrush& brush) = 0;
  // False, keeping the previous font, when the font cannot be made.
  virtual bool SetFont(const CtbFont& font) = 0;
  virtual bool SetStandardFont(int kind) = 0;
  virtual void SetBackgroundColor(const CtbColor& color) = 0;
  virtual CtbColor GetBackgroundColor() = 0;
  // 0 copy, 1 exclusive-or; answers the previous mode.
  virtual int SetDrawMode(int mode) = 0;
  // The clip in force in drawing coordinates; empty when there is none.
  virtual CtbRegion GetClipRegion() = 0;
  // Clips to the region within the clip bounds; an empty region removes clipping.
  virtual void SetClipRegion(const CtbRegion& region) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void FrameRect(const CtbRect& rect) = 0;
  virtual void FrameRoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) = 0;
  virtual void FrameEllipse(const CtbRect& rect) = 0;
  // Counter-clockwise from the start angle over the sweep; whole degrees, 0 at three o'clock.
  virtual void DrawArc(const CtbRect& rect, int startAngle, int sweep) = 0;
  virtual void FramePolygon(const CtbPoint* points, int count) = 0;
  virtual void FillRect(const CtbRect& rect) = 0;
  virtual void FillRoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) = 0;
  virtual void FillEllipse(const CtbRect& rect) = 0;
  virtual void FillPie(const CtbRect& rect, int startAngle, int sweep) = 0;
  virtual void FillPolygon(const CtbPoint* points, int count) = 0;
  virtual void FillRectColor(const CtbRect& rect, const CtbColor& color) = 0;
  virtual void Rectangle(const CtbRect& rect) = 0;
  virtual void RoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) = 0;
  virtual void Ellipse(const CtbRect& rect) = 0;
  virtual void Pie(const CtbRect& rect, int startAngle, int sweep) = 0;
  virtual void Polygon(const CtbPoint* points, int count) = 0;
  // Copies part of an image (stretched when the sizes differ): 0 copy, 1 and, 2 exclusive-or,
  // 3 or; any other value is a raster-operation code.
  virtual bool BlitImage(int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                         int heightSource, const CtbImage* image, int operation) = 0;

  void SetOrigin(int x, int y);
  void OffsetOrigin(int dx, int dy);
  CtbPoint GetOrigin() const;
  void SetBaseOffset(int offset) { m_baseOffset = offset; }
  int GetBaseOffset() const { return m_baseOffset; }
  void ResetClipBounds() { m_clipBounds = CtbRegion(true); }
  void SetClipBounds(const CtbRegion& bounds) { m_clipBounds = bounds; }
  const CtbRegion& GetClipBounds() const { return m_clipBounds; }
  void SetClipRect(const CtbRect& rect);
  const CtbPen& GetPen() const { return m_pen; }
  const CtbBrush& GetBrush() const { return m_brush; }
  const CtbFont& GetFont() const { return m_font; }
  int GetDrawMode() const { return m_drawMode; }
  void ApplyPen() { SetPen(m_pen); }
  void ApplyBrush() { SetBrush(m_brush); }
  void ApplyFont() { SetFont(m_font); }
  void MoveToPoint(const CtbPoint& p) { MoveTo(p.x, p.y); }
  void LineToPoint(const CtbPoint& p) { LineTo(p.x, p.y); }
  void FrameCircle(const CtbPoint& centre, int radius);
  void FillCircle(const CtbPoint& centre, int radius);
  void Circle(const CtbPoint& centre, int radius);
  // A bitmap materialised from a description: the whole bitmap or the description's cell,
  // transparent or opaque as described.
  void DrawBitmapInfo(const CtbBitmap& bitmap, const CtbBitmapInfo& info, int hAlign, int vAlign);
  bool BlitRect(const CtbRect& destination, const CtbRect& source, const CtbImage* image, int operation);
  bool BlitAt(int x, int y, const CtbRect& source, const CtbImage* image, int operation);
  bool BlitWhole(int x, int y, const CtbImage* image, int operation);
  // Nothing (and true) when the destination, moved by the origin, misses the clip rectangle
  // (device coordinates).
  bool BlitImageClipped(int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                        int heightSource, const CtbImage* image, const CtbRect& clip, int operation);
  // The image scaled by the zoom with its top-left at the origin, limited to what the area needs.
  void BlitImageScaled(double zoom, const CtbRect& area, const CtbImage* image);
  // Pushes pen, brush, font, clip region, draw mode, origin and base offset; answers the depth.
  int SaveState();
  void RestoreState();

  CtbPoint GetScrollPosition() const { return m_scrollPosition; }
  void SetScrollPosition(const CtbPoint& position) { m_scrollPosition = position; }
  // The stored origin (what the device sees).
  int GetOriginX() const { return m_originX; }
  int GetOriginY() const { return m_originY; }

  // The offset of an item of a size for an alignment.
  static CtbPoint AlignOffset(int width, int height, int hAlign, int vAlign);

 protected:
  CtbPen m_pen;
  CtbBrush m_brush;
  CtbFont m_font;
  int m_drawMode = kCopy;
  CtbRegion m_clipBounds{true};
  CtbPoint m_scrollPosition;
  int m_originX = 0;
  int m_originY = 0;
  int m_baseOffset = 0;

 private:
  struct SavedState;
  std::unique_ptr<std::vector<SavedState>> m_saved;
};
