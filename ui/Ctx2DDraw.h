#pragma once
// The drawing object over a device context of the drawing layer. Every coordinate is moved by
// the origin on its way to the device. Pens are drawn inside the figure; fills use the null pen,
// so they leave out the right and bottom edge of their rectangle: FillRect (0, 0, 10, 10) paints
// 0..8 on both axes, Rectangle of the same rectangle 0..9.
#include <memory>

#include "platform/GdiDC.h"
#include "platform/GdiFont.h"
#include "ui/Ctb2DDraw.h"

class Ctx2DDraw : public Ctb2DDraw {
 public:
  Ctx2DDraw();
  ~Ctx2DDraw() override;

  // The device context drawn on (not owned); null draws nothing.
  void SetTarget(plat::GdiDC* target) { m_target = target; }
  plat::GdiDC* GetTarget() const { return m_target; }

  void DrawBitmapCell(const CtbBitmapList& list, int cell, int hAlign, int vAlign) override;
  void DrawBitmap(const CtbBitmap& bitmap, int hAlign, int vAlign) override;
  void DrawBitmapCellTransparent(const CtbBitmapList& list, int cell, int hAlign, int vAlign) override;
  void DrawBitmapTransparent(const CtbBitmap& bitmap, int hAlign, int vAlign) override;
  void SetTextColor(const CtbColor& color) override;
  CtbColor GetTextColor() override;
  void DrawText(const char* text, int hAlign, int vAlign) override;
  void DrawTextClipped(const char* text, const CtbRect& rect, int hAlign, int vAlign) override;
  CtbSize GetTextExtent(const char* text) override;
  bool SetPen(const CtbPen& pen) override;
  bool SetBrush(const CtbBrush& brush) override;
  bool SetFont(const CtbFont& font) override;
  bool SetStandardFont(int kind) override;
  void SetBackgroundColor(const CtbColor& color) override { m_background = color; }
  CtbColor GetBackgroundColor() override { return m_background; }
  int SetDrawMode(int mode) override;
  CtbRegion GetClipRegion() override;
  void SetClipRegion(const CtbRegion& region) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void FrameRect(const CtbRect& rect) override;
  void FrameRoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) override;
  void FrameEllipse(const CtbRect& rect) override;
  void DrawArc(const CtbRect& rect, int startAngle, int sweep) override;
  void FramePolygon(const CtbPoint* points, int count) override;
  void FillRect(const CtbRect& rect) override;
  void FillRoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) override;
  void FillEllipse(const CtbRect& rect) override;
  void FillPie(const CtbRect& rect, int startAngle, int sweep) override;
  void FillPolygon(const CtbPoint* points, int count) override;
  void FillRectColor(const CtbRect& rect, const CtbColor& color) override;
  void Rectangle(const CtbRect& rect) override;
  void RoundRect(const CtbRect& rect, int cornerWidth, int cornerHeight) override;
  void Ellipse(const CtbRect& rect) override;
  void Pie(const CtbRect& rect, int startAngle, int sweep) override;
  void Polygon(const CtbPoint* points, int count) override;
  bool BlitImage(int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                 int heightSource, const CtbImage* image, int operation) override;

  // The description a font is asked for with: height in tenths of a point ("Tahoma" at 8 points
  // asks for 8.5), weight, italic and underline from the flags.
  static plat::GdiLogFont PointFontRequest(const CtbFont& font);
  // The point of an angle (whole degrees, as a 16-bit number) on the ellipse of a device rectangle.
  static CtbPoint ArcPoint(const CtbRect& rect, int angle);
  // The raster-operation code of a blit operation.
  static uint32_t BlitRop(int operation);

 protected:
  CtbPoint ToDevicePoint(int x, int y) const { return CtbPoint(x + m_originX, y + m_originY); }
  CtbRect ToDeviceRect(const CtbRect& r) const {
    return CtbRect(r.left + m_originX, r.top + m_originY, r.right + m_originX, r.bottom + m_originY);
  }

 private:
  void DrawBitmapImpl(const CtbBitmap& bitmap, int sourceX, int hAlign, int vAlign);
  void DrawTransparentImpl(const CtbBitmap& bitmap, int sourceX, int hAlign, int vAlign);
  // Selects the bitmap's picture into a memory context; false when it has none.
  static bool SelectPicture(const CtbBitmap& bitmap, plat::GdiDC& memory);
  plat::GdiPen SelectNullPen();
  plat::GdiBrush SelectNullBrush();
  std::vector<plat::GdiPoint> ToDevicePoints(const CtbPoint* points, int count) const;

  plat::GdiDC* m_target = nullptr;
  CtbColor m_background{0, 0, 0};
  std::shared_ptr<const plat::GdiFont> m_gdiFont;
};
