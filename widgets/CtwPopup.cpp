#include "widgets/CtwPopup.h"

#include "platform/WindowKeyboard.h"
#include "platform/WindowSystem.h"
#include "ui/ClfLookAndFeel.h"
#include "widgets/CtwLayout.h"
#include "widgets/CtwWidget.h"

namespace {
plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// A window's rectangle on the screen.
CtbRect ScreenRect(plat::Window* window) {
  const plat::GdiPoint origin = window->ClientToScreen({0, 0});
  const plat::GdiBox c = window->GetClientRect();
  return CtbRect(origin.x, origin.y, origin.x + c.right, origin.y + c.bottom);
}
}  // namespace

int CtwPopup::ResolveMode(int mode, CtwWidget* anchor) {
  if (mode == kByParent) {
    CtwWidget* parent = anchor ? anchor->GetParentWidget() : nullptr;
    if (!parent) return kBelow;
    const CtbSize size = parent->GetClientSize();
    return size.cy > size.cx ? kRight : kBelow;
  }
  if (mode < kBelow || mode > kByParent) return kBelow;
  return mode;
}

CtbPoint CtwPopup::Place(int mode, const CtbRect& a, const CtbSize& popup, const CtbSize& screen) {
  const int w = popup.cx, h = popup.cy;
  int x = a.left, y = a.bottom;
  int fallbackX = a.right - w, fallbackY = a.top - h;
  switch (mode) {
    case kRight:
      x = a.right, y = a.top;
      fallbackX = a.left - w, fallbackY = a.bottom - h;
      break;
    case kOver:
      x = a.left, y = a.top;
      fallbackX = a.right - w, fallbackY = a.bottom - h;
      break;
    case kCentred:
      x = a.left, y = (a.top + a.bottom - h) / 2;
      fallbackX = a.right - w, fallbackY = screen.cy - h - 4;
      break;
    default:
      break;
  }
  if (x + w > screen.cx) x = fallbackX;
  if (y + h > screen.cy) y = fallbackY;
  if (x + w > screen.cx) x = screen.cx - w;
  if (y + h > screen.cy) y = screen.cy - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return CtbPoint(x, y);
}

bool CtwPopup::Show(CtwWidget* content, CtwWidget* anchor) {
  if (m_frame) return false;
  plat::Window* contentWindow = content ? content->GetWindow() : nullptr;
  if (!contentWindow || !contentWindow->GetParent()) {
    delete this;
    return false;
  }
  m_content = content;
  const int mode = ResolveMode(m_mode, anchor);
  if (m_fitToLayout && content->GetLayout()) content->GetLayout()->FitOwner(CtwLayout::kColumn);

  const CtbRect anchorRect = ScreenRect(anchor && anchor->GetWindow() ? anchor->GetWindow() : contentWindow);
  const plat::GdiBox contentBox = contentWindow->GetRect();
  const CtbSize size(contentBox.right - contentBox.left, contentBox.bottom - contentBox.top);
  const CtbSize screen(ClfLookAndFeel::GetMetric(11), ClfLookAndFeel::GetMetric(12));
  const CtbPoint at = Place(mode, anchorRect, size, screen);

  // Hidden until the content is in it; owned by the content's top-level window, above which it
  // stays and with which it goes.
  m_frame = System().CreateOwnedWindow(this, contentWindow->GetTopLevel(),
                                       {at.x, at.y, at.x + size.cx, at.y + size.cy}, plat::kWindowPopup);
  if (!m_frame) {
    delete this;
    return false;
  }
  m_formerParent = contentWindow->GetParent();
  m_formerRect = contentBox;
  System().ReparentWindow(contentWindow, m_frame);
  // Moves add the parent widget's frame width back.
  const int margin = content->GetParentFrameWidth();
  content->MoveTo(-margin, -margin, false);
  content->ShowWindow(true);
  m_frame->Show(true);
  return true;
}

void CtwPopup::Close() {
  if (m_closing) return;
  m_closing = true;
  if (!m_frame) {
    // Never shown (or its frame is already gone).
    delete this;
    return;
  }
  plat::WindowSystem& system = System();
  // The popups opened from inside this one close first, so that their widgets go back into it
  // before its frame, and the windows it owns, are destroyed.
  for (plat::Window* w : system.GetTopLevelWindows()) {
    if (!system.IsWindow(w) || w->GetOwner() != m_frame) continue;
    auto* nested = dynamic_cast<CtwPopup*>(w->GetHandler());
    if (nested && !nested->m_closing && nested->m_content) nested->m_content->ClosePopup();
  }
  plat::Window* contentWindow = m_content ? m_content->GetWindow() : nullptr;
  if (contentWindow && system.IsWindow(contentWindow) && contentWindow->GetParent() == m_frame) {
    m_content->ShowWindow(false);
    if (system.IsWindow(m_formerParent)) {
      system.ReparentWindow(contentWindow, m_formerParent);
      contentWindow->SetRect(m_formerRect);
    }
  }
  // The frame's destruction deletes this object.
  system.DestroyWindow(m_frame);
}

intptr_t CtwPopup::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCancelMode:
      // A press elsewhere, Escape, the application or the owner's window losing the activation, or
      // the owner's window moving on the screen.
      if (m_content && !m_closing) {
        m_content->ClosePopup();
        return 1;
      }
      return 0;
    case plat::kWmDestroy:
      m_frame = nullptr;
      if (!m_closing) {
        // Destroyed with its owner: the content forgets the popup.
        m_closing = true;
        if (m_content && m_content->GetPopup() == this) m_content->ClosePopup();
      }
      delete this;
      return 0;
    default:
      return System().DefWindowProc(&window, message, wParam, lParam);
  }
}

CtxWnd* CtwPopup::GetPopupOwner() const { return m_content; }

bool CtwPopup::PreTranslateMessage(const plat::WindowMessage& message) {
  if (message.message != plat::kWmKeyDown || message.wParam != static_cast<plat::WParam>(plat::kVkEscape)) return false;
  if (!m_content || m_closing) return false;
  m_content->ClosePopup();
  return true;
}
