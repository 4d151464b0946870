#include "ui/CtbMemDC.h"

CtbMemDC::CtbMemDC(plat::GdiDC* target, const CtbRect& rect)
    : m_target(target), m_rect(rect), m_buffered(target && !target->IsPrinting()) {
  if (!m_buffered) return;
  m_bitmap = plat::GdiBitmap::Create(rect.Width(), rect.Height(), target->IsMonochrome());
  if (!m_bitmap) return;
  m_previous = SelectBitmap(m_bitmap.get());
  SetWindowOrg(rect.left, rect.top);
}

CtbMemDC::~CtbMemDC() {
  if (m_buffered && m_bitmap) {
    m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                     plat::kSrcCopy);
    SelectBitmap(m_previous);
  }
}
