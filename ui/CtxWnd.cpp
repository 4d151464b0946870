#include "ui/CtxWnd.h"

#include <algorithm>

#include "ui/CtkMenu.h"
#include "ui/CtkMouseTracker.h"
#include "ui/CtxApplication.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }
}  // namespace

CtxWnd::CtxWnd() = default;

CtxWnd::~CtxWnd() {
  CtkMouseTracker::ForgetView(this);
  DestroyWindow();
}

CtxWnd* CtxWnd::FromWindow(plat::Window* window) {
  return window ? dynamic_cast<CtxWnd*>(window->GetHandler()) : nullptr;
}

bool CtxWnd::Create(int style, CtxWnd* parent, const CtbRect& rect, int controlId) {
  plat::Window* parentWindow = parent ? parent->m_window : nullptr;
  if (parent && !parentWindow) return false;
  return CreateIn(style, parentWindow, rect, controlId);
}

bool CtxWnd::CreateIn(int style, plat::Window* parentWindow, const CtbRect& rect, int controlId) {
  if (m_window) return false;
  m_window = System().CreateWindow(this, parentWindow, {rect.left, rect.top, rect.right, rect.bottom}, style,
                                   controlId);
  return m_window != nullptr;
}

bool CtxWnd::SubclassWindow(plat::Window* window) {
  if (m_window || !window || !System().IsWindow(window)) return false;
  window->SetHandler(this);
  m_window = window;
  m_created = true;
  return true;
}

void CtxWnd::DestroyWindow() {
  if (!m_window) return;
  CtkMouseTracker::ForgetView(this);
  plat::Window* window = m_window;
  m_dc.reset();
  // From here no tool hears of the window: it may already be gone with the derived object.
  m_created = false;
  System().DestroyWindow(window);
  m_window = nullptr;
  m_created = false;
}

intptr_t CtxWnd::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  if (!m_window) m_window = &window;  // messages sent during creation
  if (Dispatch(this, m_created ? GetTool() : nullptr, message, wParam, lParam, nullptr)) return 0;
  return OnUnhandledMessage(message, wParam, lParam);
}

intptr_t CtxWnd::OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      m_created = true;
      return 0;
    case plat::kWmSize:
      SetScrollPosition(m_scroll);
      return 0;
    case plat::kWmPaint: {
      const plat::GdiBox box = m_window->GetInvalidRegion().GetBox();
      std::unique_ptr<plat::GdiDC> dc = m_window->BeginPaint();
      if (dc) OnPaint(*dc, CtbRect(box.left, box.top, box.right, box.bottom));
      return 0;
    }
    case plat::kWmDestroy:
      m_created = false;
      return 0;
    default:
      return System().DefWindowProc(m_window, message, wParam, lParam);
  }
}

void CtxWnd::OnPaint(plat::GdiDC&, const CtbRect&) {}

int CtxWnd::GetScrollMax(int axis) {
  CtbRect client;
  GetClientRect(client);
  if (axis == kAxisHorizontal) return std::max(0, m_viewSize.cx - client.Width());
  if (axis == kAxisVertical) return std::max(0, m_viewSize.cy - client.Height());
  return 0;
}

int CtxWnd::SetScrollPos(int axis, int position, bool redraw) {
  const int clamped = std::clamp(position, 0, GetScrollMax(axis));
  int& stored = axis == kAxisHorizontal ? m_scroll.x : m_scroll.y;
  const int change = stored - clamped;
  stored = clamped;
  if (redraw) Redraw(nullptr);
  return change;
}

void CtxWnd::ScrollContents(const CtbPoint&) {
  // The whole client area is painted again: pictures are drawn from the content, so this shows
  // the same as moving the pixels and painting the uncovered strips.
  if (!m_window) return;
  m_window->Invalidate();
  System().UpdateWindow(m_window);
}

void CtxWnd::GetClientRect(CtbRect& rect) {
  if (!m_window) {
    rect.SetRect(0, 0, 0, 0);
    return;
  }
  const plat::GdiBox c = m_window->GetClientRect();
  rect.SetRect(c.left, c.top, c.right, c.bottom);
}

void CtxWnd::GetWindowClientRect(CtbRect& rect) { CtxWnd::GetClientRect(rect); }

void CtxWnd::Invalidate() {
  if (m_window) m_window->Invalidate();
}

void CtxWnd::InvalidateRect(const CtbRect& r) {
  if (!m_window) return;
  const plat::GdiBox box{r.left, r.top, r.right, r.bottom};
  m_window->Invalidate(&box);
}

void CtxWnd::ValidateRect(const CtbRect& r) {
  if (!m_window) return;
  const plat::GdiBox box{r.left, r.top, r.right, r.bottom};
  m_window->Validate(&box);
}

void CtxWnd::Redraw(const CtbRect* rect) {
  if (!m_window) return;
  if (rect) InvalidateRect(*rect);
  else m_window->Invalidate();
  System().UpdateWindow(m_window);
}

CtbPoint CtxWnd::GetCursorPos() {
  const plat::GdiPoint p = System().GetCursorPos();
  return CtbPoint(p.x, p.y);
}

CtbPane* CtxWnd::PaneFromPoint(const CtbPoint& screen) {
  plat::Window* w = System().WindowFromPoint({screen.x, screen.y});
  return w ? dynamic_cast<CtbPane*>(w->GetHandler()) : nullptr;
}

CtbPoint CtxWnd::ClientToScreen(const CtbPoint& p) {
  if (!m_window) return p;
  const plat::GdiPoint s = m_window->ClientToScreen({p.x, p.y});
  return CtbPoint(s.x, s.y);
}

CtbPoint CtxWnd::ScreenToClient(const CtbPoint& p) {
  if (!m_window) return p;
  const plat::GdiPoint c = m_window->ScreenToClient({p.x, p.y});
  return CtbPoint(c.x, c.y);
}

CtbPoint CtxWnd::ScrollBy(const CtbPoint& offset) { return ScrollTo(m_scroll + offset); }

void CtxWnd::SetViewSize(int width, int height) {
  m_viewSize = CtbSize(width, height);
  SetScrollPosition(m_scroll);
}

CtbPoint CtxWnd::ScrollTo(const CtbPoint& position) {
  const CtbPoint old = m_scroll;
  m_scroll.x = std::clamp(position.x, 0, GetScrollMax(kAxisHorizontal));
  m_scroll.y = std::clamp(position.y, 0, GetScrollMax(kAxisVertical));
  const CtbPoint change = old - m_scroll;
  if (!(change == CtbPoint(0, 0))) ScrollContents(change);
  return change;
}

void CtxWnd::SetScrollPosition(const CtbPoint& position) {
  SetScrollPos(kAxisHorizontal, position.x, false);
  SetScrollPos(kAxisVertical, position.y, true);
}

void CtxWnd::SetFocusIfEnabled() {
  if (m_window && AcceptsFocus()) System().SetFocus(m_window);
}

void CtxWnd::Enable(bool on) {
  if (!m_window || m_window->IsEnabled() == on) return;
  m_window->Enable(on);
  m_window->Invalidate();
}

void CtxWnd::Show(bool shown) {
  if (m_window) m_window->Show(shown);
}

bool CtxWnd::IsVisible() { return m_window && m_window->IsVisible(); }

void CtxWnd::Place(int x, int y, int width, int height, bool redraw) {
  const int margin = GetWindowMargin();
  const CtbPoint placed(x + margin, y + margin);
  const CtbPoint current = GetPosition() + CtbPoint(margin, margin);
  MovePoints(placed - current);
  if (!m_window) return;
  m_window->SetRect({placed.x, placed.y, placed.x + width, placed.y + height});
  if (redraw && m_window->GetParent()) m_window->GetParent()->Invalidate();
}

void CtxWnd::SetWindowRect(const CtbRect& rect, bool redraw) {
  Place(rect.left, rect.top, rect.Width(), rect.Height(), redraw);
}

void CtxWnd::MoveTo(int x, int y, bool redraw) {
  if (!m_window) return;
  const plat::GdiBox r = m_window->GetRect();
  Place(x, y, r.right - r.left, r.bottom - r.top, redraw);
}

CtbPoint CtxWnd::GetPosition() {
  if (!m_window) return CtbPoint(0, 0);
  const plat::GdiBox r = m_window->GetRect();
  CtbPoint p(r.left, r.top);
  // Rectangles are kept in the parent's client coordinates; a parent that is not a pane counts as
  // the screen.
  if (m_window->GetParent() && !GetParentPane()) {
    const plat::GdiPoint s = m_window->GetParent()->ClientToScreen({r.left, r.top});
    p = CtbPoint(s.x, s.y);
  }
  const int margin = GetWindowMargin();
  return CtbPoint(p.x - margin, p.y - margin);
}

void CtxWnd::SetCursorById(int id) {
  if (id < 0 || id == 1000001) m_cursor = kCursorArrow;
  else if (id <= 1000000) m_cursor = id & 0xFFFF;
  else if (id == 1000002) m_cursor = kCursorIBeam;
  else if (id == 1000003) m_cursor = kCursorWait;
  else return;
  // The program's arrow shows as the system's arrow; its other cursor pictures (the rubber band's
  // and the tools') as a cross-hair.
  const int shape = m_cursor == kCursorArrow  ? plat::kCursorShapeArrow
                    : m_cursor == kCursorIBeam ? plat::kCursorShapeIBeam
                    : m_cursor == kCursorWait  ? plat::kCursorShapeWait
                                               : plat::kCursorShapeCross;
  if (m_window) System().SetCursorShape(m_window, shape);
}

CtbPane* CtxWnd::GetParentPane() {
  if (!m_window || !m_window->GetParent()) return nullptr;
  return dynamic_cast<CtbPane*>(m_window->GetParent()->GetHandler());
}

void CtxWnd::SetTimer(int id, int milliseconds) {
  if (m_window) System().SetTimer(m_window, id, milliseconds);
}

void CtxWnd::KillTimer(int id) {
  if (m_window) System().KillTimer(m_window, id);
}

void CtxWnd::CaptureMouse() {
  if (m_window) System().SetCapture(m_window);
}

void CtxWnd::ReleaseMouse() {
  if (m_window && System().GetCapture() == m_window) System().ReleaseCapture();
}

CtbPane* CtxWnd::PaneOfWindow(plat::WParam window) {
  auto* w = reinterpret_cast<plat::Window*>(window);
  if (!w || !System().IsWindow(w)) return nullptr;
  if (auto* popup = dynamic_cast<CtkPopupWindow*>(w->GetHandler())) return popup->GetPopupOwner();
  return dynamic_cast<CtbPane*>(w->GetHandler());
}

void CtxWnd::ShowContextMenu(int menuId, const CtbPoint& screenPoint) {
  m_lastMenu = menuId;
  std::unique_ptr<CtkMenu> menu = CtkMenu::LoadMenu(menuId);
  CtkMenu* popup = menu ? menu->GetSubMenu(0) : nullptr;
  if (!popup) return;
  CtbMenuTexts::Apply(*popup);
  // The chosen command goes to the application's main window, as any framework command.
  CtxApplication* app = CtxApplication::GetApp();
  plat::Window* owner = app && app->GetMainWindow() ? app->GetMainWindow() : m_window;
  popup->TrackPopupMenu(CtkMenu::kTrackRightButton, screenPoint.x, screenPoint.y, owner);
}

plat::GdiDC* CtxWnd::GetDC() {
  if (!m_window) return nullptr;
  m_dc = m_window->GetDC();
  return m_dc.get();
}

void CtxWnd::ReleaseDC(plat::GdiDC* dc) {
  if (dc == m_dc.get()) m_dc.reset();
}
