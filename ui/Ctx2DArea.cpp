#include "ui/Ctx2DArea.h"

#include "ui/CtbTool.h"
#include "ui/CtxWnd.h"

Ctx2DArea::~Ctx2DArea() = default;

void Ctx2DArea::EraseBackground(const CtbRect& rect) {
  const CtbColor back = m_draw.GetBackgroundColor();
  const bool black = back.red == 0 && back.green == 0 && back.blue == 0;
  if (black && m_buffered && m_skipBlackErase) return;
  m_draw.FillRectColor(rect, back);
}

CtbRegion Ctx2DArea::GetVisibleRegion(const CtbRect&) { return CtbRegion(true); }

void Ctx2DArea::ShowArea(bool shown) {
  if (m_inShow) return;
  m_inShow = true;
  OnShow(shown);
  m_inShow = false;
}

bool Ctx2DArea::Attach(CtxWnd* window) {
  OnBeforeAttach();
  SetWindow(window);
  m_detached = false;
  OnAfterAttach();
  return true;
}

void Ctx2DArea::Resize(int width, int height) {
  if (width > 0 && height > 0) OnResize(width, height);
}

void Ctx2DArea::PaintWithTools(const CtbRect& rect, const Tools& tools) {
  // Tools that replace the drawing draw alone and leave the content as it is.
  bool replaced = false;
  for (CtbTool* tool : tools) {
    if (!tool->GetFlag3()) {
      tool->Draw2D(m_draw);
      replaced = true;
    }
  }
  if (replaced) return;
  OnPaintBegin();
  OnPaintPrepare();
  const bool buffered = m_buffered && BeginBufferedPaint(rect);
  const int offset = m_draw.GetBaseOffset();
  EraseBackground(CtbRect(rect.left - offset, rect.top - offset, rect.right - offset, rect.bottom - offset));
  Draw(m_draw);
  for (CtbTool* tool : tools) {
    if (tool->GetFlag3()) tool->Draw2D(m_draw);
  }
  if (buffered) EndBufferedPaint();
}

void Ctx2DArea::Detach() {
  if (m_detached) return;
  OnDetach();
  m_draw.SetTarget(nullptr);
  m_displayDC = nullptr;
  SetWindow(nullptr);
  m_detached = true;
}
