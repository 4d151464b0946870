#include "ui/CtbPane.h"

namespace {
// The view in which a button gesture is dragging; null at rest.
CtbPane* g_activePane = nullptr;
}  // namespace

CtbPane::~CtbPane() {
  if (g_activePane == this) g_activePane = nullptr;
}

int CtbPane::HitTest(const CtbPoint&, std::vector<int>&) { return -1; }

void CtbPane::GetRectInParent(CtbRect& rect) {
  GetWindowClientRect(rect);
  CtbPane* parent = GetParentPane();
  if (parent == nullptr) return;
  ClientToScreenRect(rect);
  parent->ScreenToClientRect(rect);
  rect = ClientToContentRect(parent, rect);
}

void CtbPane::GetScreenRect(CtbRect& rect) {
  GetWindowClientRect(rect);
  ClientToScreenRect(rect);
}

void CtbPane::ClientToScreenRect(CtbRect& rect) {
  const CtbPoint topLeft = ClientToScreen(CtbPoint(rect.left, rect.top));
  const CtbPoint bottomRight = ClientToScreen(CtbPoint(rect.right, rect.bottom));
  rect.SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CtbPane::ScreenToClientRect(CtbRect& rect) {
  const CtbPoint topLeft = ScreenToClient(CtbPoint(rect.left, rect.top));
  const CtbPoint bottomRight = ScreenToClient(CtbPoint(rect.right, rect.bottom));
  rect.SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CtbPane::OnTrackedRect(const CtbRect&, CtbToolEvent&) {}

CtbPoint CtbPane::ClientToContent(const CtbPoint& point) { return point + GetScrollPosition(); }

CtbPoint CtbPane::ContentToClient(const CtbPoint& point) { return point - GetScrollPosition(); }

void CtbPane::OnGotFocus(CtbPane*) {}

void CtbPane::OnLostFocus(CtbPane*) {}

void CtbPane::OnChildGotFocus(CtbPane*) {}

void CtbPane::OnMouseEnter(const CtbPoint&) {}

void CtbPane::OnMouseHover(const CtbPoint&) {}

void CtbPane::OnMouseLeave() {}

bool CtbPane::CanAcceptDrop(CtbDragEvent&) { return false; }

void CtbPane::AcceptDrop(CtbDragEvent&) {}

void CtbPane::OnTimer(int) {}

void CtbPane::OnIdleUpdate() {}

void CtbPane::NotifyFocusGained(CtbPane* previous) {
  OnGotFocus(previous);
  if (CtbPane* parent = GetParentPane()) parent->OnChildGotFocus(this);
}

void CtbPane::NotifyFocusLost(CtbPane* next) { OnLostFocus(next); }

void CtbPane::MouseEnter(const CtbPoint& point) {
  if (!MayTrackMouse()) return;
  m_mouseInside = true;
  OnMouseEnter(point);
}

void CtbPane::MouseHover(const CtbPoint& point) {
  if (!MayTrackMouse()) return;
  m_mouseInside = true;
  OnMouseHover(point);
}

void CtbPane::MouseLeave() {
  if (!MayTrackMouse() && !m_mouseInside) return;
  m_mouseInside = false;
  OnMouseLeave();
}

CtbRect CtbPane::ClientToContentRect(CtbPane* pane, const CtbRect& rect) {
  const CtbPoint topLeft = pane->ClientToContent(CtbPoint(rect.left, rect.top));
  const CtbPoint bottomRight = pane->ClientToContent(CtbPoint(rect.right, rect.bottom));
  return CtbRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

CtbRect CtbPane::ContentToClientRect(CtbPane* pane, const CtbRect& rect) {
  const CtbPoint topLeft = pane->ContentToClient(CtbPoint(rect.left, rect.top));
  const CtbPoint bottomRight = pane->ContentToClient(CtbPoint(rect.right, rect.bottom));
  return CtbRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CtbPane::SetActivePane(CtbPane* pane) { g_activePane = pane; }

CtbPane* CtbPane::GetActivePane() { return g_activePane; }

bool CtbPane::MayTrackMouse() const { return g_activePane == nullptr || g_activePane == this; }
