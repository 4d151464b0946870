// Input injected by a back end or a test, turned into messages of the windows it reaches.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/WindowKeyboard.h"
#include "platform/WindowSystem.h"

namespace plat {

namespace {

constexpr unsigned kDownMessages[3] = {kWmLButtonDown, kWmRButtonDown, kWmMButtonDown};
constexpr unsigned kUpMessages[3] = {kWmLButtonUp, kWmRButtonUp, kWmMButtonUp};
constexpr unsigned kDoubleMessages[3] = {kWmLButtonDblClk, kWmRButtonDblClk, kWmMButtonDblClk};
constexpr int kButtonKeys[3] = {kVkLButton, kVkRButton, kVkMButton};

}  // namespace

Window* WindowSystem::Deepest(Window* window, GdiPoint screen) const {
  for (auto it = window->m_children.rbegin(); it != window->m_children.rend(); ++it) {
    Window* child = *it;
    if (!(child->m_style & kWindowVisible)) continue;
    const GdiPoint p = child->ScreenToClient(screen);
    const GdiBox c = child->GetClientRect();
    if (p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom) return Deepest(child, screen);
  }
  return window;
}

Window* WindowSystem::WindowFromPoint(GdiPoint screen) const {
  // Later top-level windows lie above earlier ones.
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
    Window* w = it->get();
    if (w->m_parent || !w->IsVisible()) continue;
    const GdiPoint p = w->ScreenToClient(screen);
    const GdiBox c = w->GetClientRect();
    if (p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom) return Deepest(w, screen);
  }
  return nullptr;
}

WParam WindowSystem::MouseKeyState() const {
  WParam state = 0;
  if (IsKeyDown(kVkLButton)) state |= kMkLButton;
  if (IsKeyDown(kVkRButton)) state |= kMkRButton;
  if (IsKeyDown(kVkMButton)) state |= kMkMButton;
  // The modifiers as read with this input, ahead of the key messages still queued.
  if (KeyHeld(kVkShift)) state |= kMkShift;
  if (KeyHeld(kVkControl)) state |= kMkControl;
  return state;
}

Window* WindowSystem::WindowUnderCursor() const { return m_cursorInside ? WindowFromPoint(m_cursor) : nullptr; }

void WindowSystem::InputMouseMove(GdiPoint screen) {
  m_cursor = screen;
  m_cursorInside = true;
  Window* target = m_capture ? m_capture : WindowFromPoint(screen);
  if (!target || (!m_capture && !target->IsInputEnabled())) return;
  const GdiPoint p = target->ScreenToClient(screen);
  PostMessage(target, kWmMouseMove, MouseKeyState(), MakeLParam(p.x, p.y));
}

void WindowSystem::InputButton(int button, bool down, GdiPoint screen) {
  if (button < 0 || button > 2) return;
  m_cursor = screen;
  m_cursorInside = true;
  SetKeyDown(kButtonKeys[button], down);
  Window* under = WindowFromPoint(screen);
  if (down) CancelPopups(kCancelPress, under);
  if (m_capture && !IsWindow(m_capture)) m_capture = nullptr;
  Window* target = m_capture ? m_capture : under;
  if (!target) return;
  if (!m_capture && !target->IsInputEnabled()) {
    // A press on a window that a modal dialog or box keeps from input.
    if (down) MessageBeep();
    return;
  }
  const GdiPoint p = target->ScreenToClient(screen);
  unsigned message = down ? kDownMessages[button] : kUpMessages[button];
  if (down) {
    const int64_t now = Now();
    const bool twice = m_lastButton == button && m_lastPressWindow == target &&
                       now - m_lastPressTime <= kDoubleClickMs &&
                       std::abs(screen.x - m_lastPressPoint.x) <= kDoubleClickDistance &&
                       std::abs(screen.y - m_lastPressPoint.y) <= kDoubleClickDistance;
    if (twice && (target->m_style & kWindowDoubleClicks)) {
      message = kDoubleMessages[button];
      m_lastButton = -1;
    } else {
      m_lastButton = button;
      m_lastPressTime = now;
      m_lastPressPoint = screen;
      m_lastPressWindow = target;
    }
  }
  PostMessage(target, message, MouseKeyState(), MakeLParam(p.x, p.y));
}

void WindowSystem::InputWheel(int notches, GdiPoint screen) {
  m_cursor = screen;
  Window* target = KeyTarget();
  if (!target) target = WindowFromPoint(screen);
  if (!target || !target->IsInputEnabled()) return;
  const WParam wParam = (static_cast<WParam>(static_cast<uint16_t>(notches * 120)) << 16) | MouseKeyState();
  PostMessage(target, kWmMouseWheel, wParam, MakeLParam(screen.x, screen.y));
}

void WindowSystem::InputKey(int virtualKey, bool down) {
  const bool repeat = down && m_keysHeld[virtualKey];
  m_keysHeld[virtualKey] = down;
  // Escape first closes a popup that is open (a drop-down list), and goes no further then.
  Window* target = down && virtualKey == kVkEscape && CancelPopups(kCancelEscape, nullptr) ? nullptr : KeyTarget();
  if (!target) {
    // No message to carry the key: the key state takes it in its turn, after the key messages
    // read before it.
    QueueKeyState(virtualKey, down ? kKeyStateDown : kKeyStateUp);
    return;
  }
  const bool system = KeyHeld(kVkMenu) && virtualKey != kVkMenu;
  const unsigned message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
  LParam lParam = 1;
  if (repeat) lParam |= LParam(1) << 30;
  if (!down) lParam |= LParam(3) << 30;
  m_queue.push_back({target, message, static_cast<WParam>(virtualKey), lParam, down ? 1 : 0});
}

bool WindowSystem::KeyHeld(int virtualKey) const {
  const auto held = m_keysHeld.find(virtualKey);
  return held != m_keysHeld.end() && held->second;
}

Window* WindowSystem::KeyTarget() const {
  // A focus window that was hidden since (on a page switched away) takes no keys: they go on as if
  // nothing had the focus.
  Window* focus = m_focus && m_focus->IsVisible() ? m_focus : nullptr;
  Window* target = focus ? focus : m_capture ? m_capture : m_active;
  // Keys never reach a window kept from input (the owner of a running dialog).
  return target && target->IsInputEnabled() ? target : nullptr;
}

bool WindowSystem::CancelPopups(WParam reason, const Window* keep, const Window* owner) {
  // The popups that hold `keep`, or own (through their owners) the window that holds it, stay.
  std::vector<const Window*> kept;
  for (const Window* w = keep; w; w = w->GetTopLevel()->m_owner) kept.push_back(w->GetTopLevel());
  // A popup's owner: the window past the popups it was opened from (a list opened from a list).
  const auto ownerPast = [](const Window* popup) {
    const Window* top = popup;
    while (top->IsPopup() && top->GetOwner()) top = top->GetOwner()->GetTopLevel();
    return top;
  };
  const auto told = [](const Window* popup) {
    return popup->IsVisible() || (popup->m_style & kWindowTurnAwayWhileHidden);
  };
  std::vector<Window*> popups;
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
    Window* w = it->get();
    if (!w->IsPopup() || !told(w) || std::find(kept.begin(), kept.end(), w) != kept.end()) continue;
    if (!owner || ownerPast(w) == owner) popups.push_back(w);
  }
  bool answered = false;
  for (Window* popup : popups) {
    if (!IsWindow(popup) || !told(popup)) continue;
    if (SendMessage(popup, kWmCancelMode, reason, 0) != 0) {
      answered = true;
      // Escape closes one popup at a time, the newest first.
      if (reason == kCancelEscape) break;
    }
  }
  return answered;
}

void WindowSystem::InputMouseLeave() { m_cursorInside = false; }

void WindowSystem::InputWindowMoved(Window* topLevel, const GdiBox& rect) {
  if (!IsWindow(topLevel) || topLevel->m_parent) return;
  const GdiBox old = topLevel->m_rect;
  if (old.left == rect.left && old.top == rect.top && old.right == rect.right && old.bottom == rect.bottom) return;
  topLevel->m_rect = rect;
  if (old.left != rect.left || old.top != rect.top) {
    if (!topLevel->IsPopup()) CancelPopups(kCancelOwnerMoved, nullptr, topLevel);
    SendMessage(topLevel, kWmMove, 0, MakeLParam(rect.left, rect.top));
  }
  if (old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top) {
    topLevel->ResizeImage();
    const GdiBox c = topLevel->GetClientRect();
    SendMessage(topLevel, kWmSize, 0, MakeLParam(c.right, c.bottom));
    topLevel->Invalidate();
  }
}

void WindowSystem::InputChar(unsigned character) {
  if (Window* target = KeyTarget()) PostMessage(target, kWmChar, character, 1);
}

void WindowSystem::InputActivate(bool active) {
  if (!active) {
    // The releases of the keys held now go to the program that takes the keyboard. The keys are
    // let go after the key messages read before the loss (a press read with it would else hold its
    // key again when taken), and before the windows learn of the loss.
    for (int button : kButtonKeys) SetKeyDown(button, false);
    QueueKeyState(0, kKeyStateAllUp);
    m_keysHeld.clear();
  }
  for (Window* top : GetTopLevelWindows()) PostMessage(top, kWmActivateApp, active ? 1 : 0, 0);
  if (!active) CancelPopups(kCancelDeactivate, nullptr);
}

}  // namespace plat
