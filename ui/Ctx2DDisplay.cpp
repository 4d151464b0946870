#include "ui/Ctx2DDisplay.h"

#include "ui/CtbMemDC.h"

Ctx2DDisplay::Ctx2DDisplay() = default;

Ctx2DDisplay::~Ctx2DDisplay() {
  m_draw.SetTarget(nullptr);
  m_buffer.reset();
}

void Ctx2DDisplay::AttachDC(plat::GdiDC* dc) {
  if (dc) {
    dc->SetStretchBltMode(plat::kStretchColorOnColor);
    dc->SetBkMode(plat::kBkTransparent);
    const CtbColor back = m_draw.GetBackgroundColor();
    dc->SetBkColor(plat::MakeColorRef(back.red, back.green, back.blue));
    const plat::GdiPoint origin = dc->GetWindowOrg();
    dc->SetBrushOrg(-origin.x, -origin.y);
  }
  m_displayDC = dc;
  m_draw.SetTarget(dc);
}

bool Ctx2DDisplay::BeginBufferedPaint(const CtbRect& rect) {
  plat::GdiDC* target = m_draw.GetTarget();
  if (!target) return false;
  auto buffer = std::make_unique<CtbMemDC>(target, rect);
  if (!buffer->IsValid()) return false;
  const CtbRegion clip = m_draw.GetClipRegion();
  plat::GdiDC* display = m_displayDC;
  m_buffer = std::move(buffer);
  AttachDC(m_buffer.get());
  m_displayDC = display;
  m_draw.SetClipRegion(clip);
  return true;
}

void Ctx2DDisplay::EndBufferedPaint() {
  m_buffer.reset();
  m_draw.SetTarget(m_displayDC);
}

Ctx2DDraw* Ctx2DDisplay::BeginWindowDraw() {
  m_draw.ResetClipBounds();
  if (!m_window) return nullptr;
  plat::GdiDC* dc = m_window->GetDC();
  if (!dc) return nullptr;
  AttachDC(dc);
  return &m_draw;
}

void Ctx2DDisplay::EndWindowDraw() {
  if (m_window && m_displayDC) m_window->ReleaseDC(m_displayDC);
  m_displayDC = nullptr;
  m_draw.SetTarget(nullptr);
}
