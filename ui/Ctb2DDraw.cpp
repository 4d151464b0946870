#include "ui/Ctb2DDraw.h"

#include "image/CtbImage.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"

struct Ctb2DDraw::SavedState {
  CtbPen pen;
  CtbBrush brush;
  CtbFont font;
  CtbRegion clip;
  int drawMode;
  int originX;
  int originY;
  int baseOffset;
};

Ctb2DDraw::Ctb2DDraw() = default;
Ctb2DDraw::~Ctb2DDraw() = default;

void Ctb2DDraw::SetOrigin(int x, int y) {
  m_originX = x + m_baseOffset;
  m_originY = y + m_baseOffset;
}

void Ctb2DDraw::OffsetOrigin(int dx, int dy) {
  m_originX += dx;
  m_originY += dy;
}

CtbPoint Ctb2DDraw::GetOrigin() const { return CtbPoint(m_originX - m_baseOffset, m_originY - m_baseOffset); }

void Ctb2DDraw::SetClipRect(const CtbRect& rect) { SetClipRegion(CtbRegion(rect, CtbRegion::kRectangle)); }

void Ctb2DDraw::FrameCircle(const CtbPoint& c, int r) { FrameEllipse(CtbRect(c.x - r, c.y - r, c.x + r, c.y + r)); }
void Ctb2DDraw::FillCircle(const CtbPoint& c, int r) { FillEllipse(CtbRect(c.x - r, c.y - r, c.x + r, c.y + r)); }
void Ctb2DDraw::Circle(const CtbPoint& c, int r) { Ellipse(CtbRect(c.x - r, c.y - r, c.x + r, c.y + r)); }

void Ctb2DDraw::DrawBitmapInfo(const CtbBitmap& bitmap, const CtbBitmapInfo& info, int hAlign, int vAlign) {
  if (info.GetCell() == -1) {
    if (info.IsTransparent()) DrawBitmapTransparent(bitmap, hAlign, vAlign);
    else DrawBitmap(bitmap, hAlign, vAlign);
    return;
  }
  // A list materialised from the description knows its cell width; any other bitmap is cut by the
  // description's cell width (which a materialised file description holds too).
  const auto* list = dynamic_cast<const CtbBitmapList*>(&bitmap);
  CtbBitmapList shared(bitmap);
  if (!list) {
    shared.SetCellWidth(info.GetCells());
    list = &shared;
  }
  if (info.IsTransparent()) DrawBitmapCellTransparent(*list, info.GetCell(), hAlign, vAlign);
  else DrawBitmapCell(*list, info.GetCell(), hAlign, vAlign);
}

bool Ctb2DDraw::BlitRect(const CtbRect& d, const CtbRect& s, const CtbImage* image, int operation) {
  return BlitImage(d.left, d.top, d.Width(), d.Height(), s.left, s.top, s.Width(), s.Height(), image, operation);
}

bool Ctb2DDraw::BlitAt(int x, int y, const CtbRect& s, const CtbImage* image, int operation) {
  return BlitImage(x, y, s.Width(), s.Height(), s.left, s.top, s.Width(), s.Height(), image, operation);
}

bool Ctb2DDraw::BlitWhole(int x, int y, const CtbImage* image, int operation) {
  if (!image) return false;
  return BlitImage(x, y, image->GetWidth(), image->GetHeight(), 0, 0, image->GetWidth(), image->GetHeight(),
                   image, operation);
}

bool Ctb2DDraw::BlitImageClipped(int x, int y, int width, int height, int xSource, int ySource,
                                 int widthSource, int heightSource, const CtbImage* image, const CtbRect& clip,
                                 int operation) {
  const int left = x + m_originX, top = y + m_originY;
  const bool misses = left + width <= clip.left || left >= clip.right || top + height <= clip.top ||
                      top >= clip.bottom;
  if (misses) return true;
  return BlitImage(x, y, width, height, xSource, ySource, widthSource, heightSource, image, operation);
}

void Ctb2DDraw::BlitImageScaled(double zoom, const CtbRect& area, const CtbImage* image) {
  if (!image) return;
  const int W = image->GetWidth(), H = image->GetHeight();
  const int w = static_cast<int>(W * zoom), h = static_cast<int>(H * zoom);
  if (area.Width() >= w && area.Height() >= h) {
    BlitImage(0, 0, w, h, 0, 0, W, H, image, kBlitCopy);
    return;
  }
  const CtbRect r = area.Intersect(CtbRect(0, 0, w, h));
  const int left = static_cast<int>(zoom * static_cast<int>(r.left / zoom));
  const int top = static_cast<int>(zoom * static_cast<int>(r.top / zoom));
  const int right = static_cast<int>(zoom * static_cast<int>(r.right / zoom + 1));
  const int bottom = static_cast<int>(zoom * static_cast<int>(r.bottom / zoom + 1));
  BlitImage(left, top, right - left, bottom - top, static_cast<int>(left / zoom), static_cast<int>(top / zoom),
            static_cast<int>((right - left) / zoom), static_cast<int>((bottom - top) / zoom), image, kBlitCopy);
}

int Ctb2DDraw::SaveState() {
  if (!m_saved) m_saved = std::make_unique<std::vector<SavedState>>();
  m_saved->push_back({m_pen, m_brush, m_font, GetClipRegion(), m_drawMode, m_originX, m_originY, m_baseOffset});
  return static_cast<int>(m_saved->size());
}

void Ctb2DDraw::RestoreState() {
  if (!m_saved || m_saved->empty()) return;
  SavedState s = std::move(m_saved->back());
  m_saved->pop_back();
  if (s.pen != m_pen) SetPen(s.pen);
  if (s.brush != m_brush) SetBrush(s.brush);
  if (s.font != m_font) SetFont(s.font);
  if (s.clip != GetClipRegion()) SetClipRegion(s.clip);
  if (s.drawMode != m_drawMode) SetDrawMode(s.drawMode);
  m_originX = s.originX;
  m_originY = s.originY;
  m_baseOffset = s.baseOffset;
}

CtbPoint Ctb2DDraw::AlignOffset(int width, int height, int hAlign, int vAlign) {
  const int x = hAlign == 1 ? -width : hAlign == 2 ? -width / 2 : 0;
  const int y = vAlign == 1 ? -height : vAlign == 2 ? -height / 2 : 0;
  return CtbPoint(x, y);
}
