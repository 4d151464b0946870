/*
 * Turns idle-update messages into enter, hover and leave calls on views. The hovered view and its
 * window are file-wide state shared by all trackers, and TrackMouse compares them with what lies
 * under the cursor now. Neither pointer is owned, so a view that goes away has to be reported
 * through ForgetView.
 */
#include "ui/CtkMouseTracker.h"

#include "ui/CtbDragManager.h"
#include "ui/CtxWnd.h"

namespace {
CtbView* g_hovered = nullptr;
plat::Window* g_hoveredWindow = nullptr;
}  // namespace

CtkMouseTracker::~CtkMouseTracker() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  if (m_window && system.IsWindow(m_window)) system.DestroyWindow(m_window);
}

bool CtkMouseTracker::Create(plat::Window* frame) {
  // A second call while the window exists answers false and keeps the first window.
  if (m_window) return false;
  m_window = plat::WindowSystem::Current().CreateWindow(this, frame, {0, 0, 0, 0}, plat::kWindowChild, 1);
  return m_window != nullptr;
}

intptr_t CtkMouseTracker::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  if (message == plat::kWmIdleUpdateCmdUI) {
    TrackMouse();
    return 0;
  }
  // Once the window is destroyed, the cleared pointer leaves the destructor nothing to destroy and
  // lets Create run again.
  if (message == plat::kWmDestroy) m_window = nullptr;
  return plat::WindowSystem::Current().DefWindowProc(&window, message, wParam, lParam);
}

CtbView* CtkMouseTracker::GetHoveredView() { return g_hovered; }

void CtkMouseTracker::ForgetView(const CtbView* view) {
  if (view != nullptr && g_hovered == view) {
    g_hovered = nullptr;
    g_hoveredWindow = nullptr;
  }
}

void CtkMouseTracker::TrackMouse() {
  if (CtbDragManager::IsDragging()) return;
  plat::WindowSystem& system = plat::WindowSystem::Current();
  const plat::GdiPoint cursor = system.GetCursorPos();
  // Null once the pointer has left the program's windows: the hovered view gets its leave.
  plat::Window* under = system.WindowUnderCursor();
  CtxWnd* window = CtxWnd::FromWindow(under);
  CtbView* view = window;
  if (view != g_hovered) {
    if (g_hovered && g_hoveredWindow && system.IsWindow(g_hoveredWindow)) g_hovered->MouseLeave();
    if (under == nullptr) view = nullptr;
    else if (view) view->MouseEnter(view->ScreenToClient(CtbPoint(cursor.x, cursor.y)));
    // Stored after the calls above, so during MouseLeave GetHoveredView still answers the view
    // being left.
    g_hovered = view;
    g_hoveredWindow = under;
  } else if (view) {
    view->MouseHover(view->ScreenToClient(CtbPoint(cursor.x, cursor.y)));
  }
}
