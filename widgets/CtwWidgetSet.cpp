/*
 * Switches between children by hiding the current one before showing the next, and carries the
 * current id to and from the bound data control. Values from the control go through SelectChild
 * like direct calls. A resize reaches only the child shown; the others catch up when selected.
 */
#include "widgets/CtwWidgetSet.h"

#include "kernel/CtbDataControl.h"

CtwWidgetSet::CtwWidgetSet() {
  SetBuffered(false);
  SetSkipBlackErase(false);
}

bool CtwWidgetSet::SelectChild(int id) {
  if (id == m_current) return false;
  CtwWidget* next = GetChild(id);
  if (!next) return false;
  if (CtwWidget* current = GetCurrentChild()) {
    current->OnDeactivate();
    current->ShowWindow(false);
  }
  // Set before the new child is sized and shown, so code reached from those calls already finds it
  // through GetCurrentChild.
  m_current = id;
  const CtbSize size = GetClientSize();
  if (!(next->GetClientSize() == size)) next->SetSize(size, false);
  next->ShowWindow(true);
  next->OnActivate();
  return true;
}

void CtwWidgetSet::ShowValue() {
  const CtbDataControl* control = GetDataControl();
  if (!control || control->IsUnanswered()) return;
  if (control->HasUIntBit12()) SelectChild(static_cast<int>(control->GetObject()));
  else if (control->HasUInt()) SelectChild(static_cast<int>(control->GetUInt()));
}

bool CtwWidgetSet::FillValue() {
  CtbDataControl* control = GetDataControl();
  if (!control) return false;
  control->SetObject(m_current);
  return true;
}

void CtwWidgetSet::OnResize(int width, int height) {
  CtwWidget::OnResize(width, height);
  if (CtwWidget* current = GetCurrentChild()) current->SetSize(width, height, true);
}

void CtwWidgetSet::EraseBackground(const CtbRect& rect) {
  if (!m_draw.GetClipRegion().IsEmpty()) CtwWidget::EraseBackground(rect);
}
