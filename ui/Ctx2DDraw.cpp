#include "ui/Ctx2DDraw.h"

#include <cmath>
#include <cstring>

#include "image/CtbImage.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbBitmapList.h"

namespace {

plat::ColorRef Ref(const CtbColor& c) { return plat::MakeColorRef(c.red, c.green, c.blue); }
CtbColor FromRef(plat::ColorRef c) { return CtbColor(plat::RedOf(c), plat::GreenOf(c), plat::BlueOf(c)); }

constexpr uint8_t kCheckerboard[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

}  // namespace

Ctx2DDraw::Ctx2DDraw() = default;
Ctx2DDraw::~Ctx2DDraw() = default;

uint32_t Ctx2DDraw::BlitRop(int operation) {
  switch (operation) {
    case kBlitCopy:
      return plat::kSrcCopy;
    case kBlitAnd:
      return plat::kSrcAnd;
    case kBlitXor:
      return plat::kSrcInvert;
    case kBlitOr:
      return plat::kSrcPaint;
    default:
      return static_cast<uint32_t>(operation);
  }
}

CtbPoint Ctx2DDraw::ArcPoint(const CtbRect& r, int angle) {
  const double a = static_cast<int16_t>(angle) * 3.14159265358979323846 / 180.0;
  const int x = static_cast<int>(((r.left + r.right) + r.Width() * std::cos(a)) / 2.0);
  const int y = static_cast<int>((r.top + r.bottom) / 2.0 - r.Height() * std::sin(a) / 2.0);
  return CtbPoint(x, y);
}

plat::GdiLogFont Ctx2DDraw::PointFontRequest(const CtbFont& font) {
  plat::GdiLogFont d;
  d.height = font.GetSize() * 10;
  d.face = font.GetFace().ToStdString();
  d.weight = font.IsBold() ? 700 : 400;
  d.italic = font.IsItalic();
  d.underline = font.IsUnderline();
  // The interface face at 8 points is asked for a half point larger, as the original layouts were
  // measured with.
  if (font.GetFace() == "Tahoma" && font.GetSize() == 8) d.height = 85;
  return d;
}

std::vector<plat::GdiPoint> Ctx2DDraw::ToDevicePoints(const CtbPoint* points, int count) const {
  std::vector<plat::GdiPoint> out;
  if (!points || count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back({points[i].x + m_originX, points[i].y + m_originY});
  return out;
}

bool Ctx2DDraw::SelectPicture(const CtbBitmap& bitmap, plat::GdiDC& memory) {
  if (const CtbImageT<CtbColor>* image = bitmap.GetImage()) {
    if (!image->GetBitmapHandle()) return false;
    memory.SelectSection(image->GetBitmapHandle());
    return true;
  }
  if (plat::GdiBitmap* handle = bitmap.GetHandle()) {
    memory.SelectBitmap(handle);
    return true;
  }
  return false;
}

void Ctx2DDraw::DrawBitmapImpl(const CtbBitmap& bitmap, int sourceX, int hAlign, int vAlign) {
  if (!m_target || (!bitmap.GetHandle() && !bitmap.GetImage())) return;
  plat::GdiDC memory;
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  const CtbPoint offset = AlignOffset(width, height, hAlign, vAlign);
  const plat::GdiPoint position = m_target->GetCurrentPosition();
  if (!SelectPicture(bitmap, memory)) return;
  m_target->BitBlt(position.x + offset.x, position.y + offset.y, width, height, &memory, sourceX, 0,
                   plat::kSrcCopy);
  m_target->MoveTo(position.x + offset.x + width, position.y);
}

void Ctx2DDraw::DrawTransparentImpl(const CtbBitmap& bitmap, int sourceX, int hAlign, int vAlign) {
  if (!m_target || (!bitmap.GetHandle() && !bitmap.GetImage())) return;
  const plat::ColorRef oldBack = m_target->SetBkColor(0xFFFFFF);
  const plat::ColorRef oldText = m_target->SetTextColor(0);
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  plat::GdiDC source;
  std::unique_ptr<plat::GdiBitmap> maskBits = plat::GdiBitmap::Create(width, height, true);
  if (SelectPicture(bitmap, source) && maskBits) {
    plat::GdiDC mask(maskBits.get());
    source.SetBkColor(Ref(bitmap.GetColorKey()));
    mask.BitBlt(0, 0, width, height, &source, sourceX, 0, plat::kSrcCopy);
    const CtbPoint offset = AlignOffset(width, height, hAlign, vAlign);
    const plat::GdiPoint position = m_target->GetCurrentPosition();
    const int x = position.x + offset.x, y = position.y + offset.y;
    m_target->BitBlt(x, y, width, height, &source, sourceX, 0, plat::kSrcInvert);
    m_target->BitBlt(x, y, width, height, &mask, 0, 0, plat::kSrcAnd);
    m_target->BitBlt(x, y, width, height, &source, sourceX, 0, plat::kSrcInvert);
    m_target->MoveTo(x + width, position.y);
  }
  m_target->SetBkColor(oldBack);
  m_target->SetTextColor(oldText);
}

void Ctx2DDraw::DrawBitmapCell(const CtbBitmapList& list, int cell, int hAlign, int vAlign) {
  DrawBitmapImpl(list, list.GetCellOffset(cell), hAlign, vAlign);
}

void Ctx2DDraw::DrawBitmap(const CtbBitmap& bitmap, int hAlign, int vAlign) {
  DrawBitmapImpl(bitmap, 0, hAlign, vAlign);
}

void Ctx2DDraw::DrawBitmapCellTransparent(const CtbBitmapList& list, int cell, int hAlign, int vAlign) {
  DrawTransparentImpl(list, list.GetCellOffset(cell), hAlign, vAlign);
}

void Ctx2DDraw::DrawBitmapTransparent(const CtbBitmap& bitmap, int hAlign, int vAlign) {
  DrawTransparentImpl(bitmap, 0, hAlign, vAlign);
}

void Ctx2DDraw::SetTextColor(const CtbColor& color) {
  if (m_target) m_target->SetTextColor(Ref(color));
}

CtbColor Ctx2DDraw::GetTextColor() { return m_target ? FromRef(m_target->GetTextColor()) : CtbColor(0, 0, 0); }

void Ctx2DDraw::DrawText(const char* text, int hAlign, int vAlign) {
  if (!m_target || !text) return;
  m_target->SetBkMode(plat::kBkTransparent);
  const int length = static_cast<int>(std::strlen(text));
  const plat::GdiSize extent = m_target->GetTextExtent(text, length);
  const CtbPoint offset = AlignOffset(extent.cx, extent.cy, hAlign, vAlign);
  const plat::GdiPoint position = m_target->GetCurrentPosition();
  m_target->TextOut(position.x + offset.x, position.y + offset.y, text, length);
  m_target->MoveTo(position.x + offset.x + extent.cx, position.y);
}

void Ctx2DDraw::DrawTextClipped(const char* text, const CtbRect& rect, int hAlign, int vAlign) {
  const CtbRegion saved = GetClipRegion();
  SetClipRegion(CtbRegion(rect, CtbRegion::kRectangle));
  DrawText(text, hAlign, vAlign);
  SetClipRegion(saved);
}

CtbSize Ctx2DDraw::GetTextExtent(const char* text) {
  if (!m_target || !text) return CtbSize();
  const plat::GdiSize s = m_target->GetTextExtent(text, static_cast<int>(std::strlen(text)));
  return CtbSize(s.cx, s.cy);
}

bool Ctx2DDraw::SetPen(const CtbPen& pen) {
  if (&pen != &m_pen) m_pen = pen;
  if (m_target) m_target->SelectPen(plat::GdiPen{plat::GdiPen::kInsideFrame, pen.GetWidth(), Ref(pen.GetColor())});
  return true;
}

bool Ctx2DDraw::SetBrush(const CtbBrush& brush) {
  if (&brush != &m_brush) m_brush = brush;
  plat::GdiBrush b;
  switch (brush.GetStyle()) {
    case CtbBrush::kBackwardHatch:
      b = plat::GdiBrush::Hatched(plat::GdiBrush::kHatchBDiagonal, Ref(brush.GetColor()));
      break;
    case CtbBrush::kForwardHatch:
      b = plat::GdiBrush::Hatched(plat::GdiBrush::kHatchFDiagonal, Ref(brush.GetColor()));
      break;
    case CtbBrush::kCheckerboard:
      b = plat::GdiBrush::Pattern(kCheckerboard);
      break;
    default:
      // Styles outside 0..3 draw solid.
      b = plat::GdiBrush::Solid(Ref(brush.GetColor()));
      break;
  }
  if (m_target) m_target->SelectBrush(b);
  return true;
}

bool Ctx2DDraw::SetFont(const CtbFont& font) {
  std::shared_ptr<const plat::GdiFont> created = plat::GdiFont::CreatePointFont(PointFontRequest(font));
  if (!created) return false;
  if (m_target) m_target->SelectFont(created);
  m_gdiFont = std::move(created);
  if (&font != &m_font) m_font = font;
  return true;
}

bool Ctx2DDraw::SetStandardFont(int kind) { return SetFont(CtbFont(kind)); }

int Ctx2DDraw::SetDrawMode(int mode) {
  if (m_target) m_target->SetROP2(mode == kCopy ? plat::kR2CopyPen : mode == kXor ? plat::kR2XorPen : mode);
  const int previous = m_drawMode;
  m_drawMode = mode;
  return previous;
}

CtbRegion Ctx2DDraw::GetClipRegion() {
  plat::GdiRegion pixels;
  if (m_target) {
    m_target->GetClipRgn(pixels);
    const plat::GdiPoint zero = m_target->LPtoDP({0, 0});
    pixels.Offset(-(zero.x + m_originX), -(zero.y + m_originY));
  }
  return CtbRegion::FromPixels(std::move(pixels));
}

void Ctx2DDraw::SetClipRegion(const CtbRegion& region) {
  if (!m_target) return;
  if (region.IsEmpty()) {
    m_target->SelectClipRgn(nullptr);
    return;
  }
  plat::GdiRegion copy = region.GetPixels();
  copy.Offset(m_originX, m_originY);
  if (!m_clipBounds.IsEmpty()) copy.Combine(copy, m_clipBounds.GetPixels(), plat::GdiRegion::Op::kAnd);
  m_target->SelectClipRgn(&copy);
  const plat::GdiPoint zero = m_target->LPtoDP({0, 0});
  m_target->OffsetClipRgn(zero.x, zero.y);
}

void Ctx2DDraw::MoveTo(int x, int y) {
  if (m_target) m_target->MoveTo(x + m_originX, y + m_originY);
}

void Ctx2DDraw::LineTo(int x, int y) {
  if (m_target) m_target->LineTo(x + m_originX, y + m_originY);
}

plat::GdiPen Ctx2DDraw::SelectNullPen() { return m_target->SelectPen(plat::GdiPen::Null()); }
plat::GdiBrush Ctx2DDraw::SelectNullBrush() { return m_target->SelectBrush(plat::GdiBrush::Null()); }

void Ctx2DDraw::FrameRect(const CtbRect& rect) {
  if (!m_target) return;
  const plat::GdiBrush previous = SelectNullBrush();
  Rectangle(rect);
  m_target->SelectBrush(previous);
}

void Ctx2DDraw::FrameRoundRect(const CtbRect& rect, int cw, int ch) {
  if (!m_target) return;
  const plat::GdiBrush previous = SelectNullBrush();
  RoundRect(rect, cw, ch);
  m_target->SelectBrush(previous);
}

void Ctx2DDraw::FrameEllipse(const CtbRect& rect) {
  if (!m_target) return;
  const plat::GdiBrush previous = SelectNullBrush();
  Ellipse(rect);
  m_target->SelectBrush(previous);
}

void Ctx2DDraw::DrawArc(const CtbRect& rect, int startAngle, int sweep) {
  if (!m_target) return;
  const CtbRect r = ToDeviceRect(rect);
  const CtbPoint s = ArcPoint(r, startAngle), e = ArcPoint(r, startAngle + sweep);
  m_target->Arc(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void Ctx2DDraw::FramePolygon(const CtbPoint* points, int count) {
  if (!m_target) return;
  const plat::GdiBrush previous = SelectNullBrush();
  Polygon(points, count);
  m_target->SelectBrush(previous);
}

void Ctx2DDraw::FillRect(const CtbRect& rect) {
  if (!m_target) return;
  const plat::GdiPen previous = SelectNullPen();
  Rectangle(rect);
  m_target->SelectPen(previous);
}

void Ctx2DDraw::FillRoundRect(const CtbRect& rect, int cw, int ch) {
  if (!m_target) return;
  const plat::GdiPen previous = SelectNullPen();
  RoundRect(rect, cw, ch);
  m_target->SelectPen(previous);
}

void Ctx2DDraw::FillEllipse(const CtbRect& rect) {
  if (!m_target) return;
  const plat::GdiPen previous = SelectNullPen();
  Ellipse(rect);
  m_target->SelectPen(previous);
}

void Ctx2DDraw::FillPie(const CtbRect& rect, int startAngle, int sweep) {
  if (!m_target) return;
  const plat::GdiPen previous = SelectNullPen();
  Pie(rect, startAngle, sweep);
  m_target->SelectPen(previous);
}

void Ctx2DDraw::FillPolygon(const CtbPoint* points, int count) {
  if (!m_target) return;
  const plat::GdiPen previous = SelectNullPen();
  Polygon(points, count);
  m_target->SelectPen(previous);
}

void Ctx2DDraw::FillRectColor(const CtbRect& rect, const CtbColor& color) {
  if (!m_target) return;
  m_target->SetBkColor(Ref(color));
  const CtbRect r = ToDeviceRect(rect);
  m_target->FillOpaque(r.left, r.top, r.right, r.bottom);
}

void Ctx2DDraw::Rectangle(const CtbRect& rect) {
  if (!m_target) return;
  const CtbRect r = ToDeviceRect(rect);
  m_target->Rectangle(r.left, r.top, r.right, r.bottom);
}

void Ctx2DDraw::RoundRect(const CtbRect& rect, int cw, int ch) {
  if (!m_target) return;
  const CtbRect r = ToDeviceRect(rect);
  m_target->RoundRect(r.left, r.top, r.right, r.bottom, cw, ch);
}

void Ctx2DDraw::Ellipse(const CtbRect& rect) {
  if (!m_target) return;
  const CtbRect r = ToDeviceRect(rect);
  m_target->Ellipse(r.left, r.top, r.right, r.bottom);
}

void Ctx2DDraw::Pie(const CtbRect& rect, int startAngle, int sweep) {
  if (!m_target) return;
  const CtbRect r = ToDeviceRect(rect);
  const CtbPoint s = ArcPoint(r, startAngle), e = ArcPoint(r, startAngle + sweep);
  m_target->Pie(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void Ctx2DDraw::Polygon(const CtbPoint* points, int count) {
  if (!m_target) return;
  const std::vector<plat::GdiPoint> device = ToDevicePoints(points, count);
  m_target->Polygon(device.data(), static_cast<int>(device.size()));
}

bool Ctx2DDraw::BlitImage(int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                          int heightSource, const CtbImage* image, int operation) {
  if (!m_target || !image || !image->GetBitmapHandle()) return false;
  const uint32_t rop = BlitRop(operation);
  plat::GdiDC memory;
  memory.SelectSection(image->GetBitmapHandle());
  const int dx = x + m_originX, dy = y + m_originY;
  if (widthSource == width && heightSource == height) {
    return m_target->BitBlt(dx, dy, widthSource, heightSource, &memory, xSource, ySource, rop);
  }
  return m_target->StretchBlt(dx, dy, width, height, &memory, xSource, ySource, widthSource, heightSource, rop);
}
