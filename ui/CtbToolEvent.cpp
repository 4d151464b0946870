/*
 * Carries one input event and answers questions about it. Points are kept in the client
 * coordinates of m_view and pass through screen coordinates to reach the pane view under the
 * pointer.
 */
#include "ui/CtbToolEvent.h"

#include "platform/WindowKeyboard.h"
#include "ui/CtbEventDescription.h"
#include "ui/CtbView.h"

// A key event sets just the current point, not the press and previous ones.
CtbToolEvent::CtbToolEvent(CtbView* view, uint32_t modifiers, int keyCode, const CtbPoint& point)
    : m_view(view), m_current(point), m_modifiers(modifiers), m_keyCode(keyCode) {}

CtbToolEvent::CtbToolEvent(CtbView* view, uint32_t modifiers, const CtbPoint& point)
    : m_view(view), m_current(point), m_previous(point), m_press(point), m_modifiers(modifiers) {}

CtbToolEvent::CtbToolEvent(CtbView* view, uint32_t modifiers, const CtbPoint& current, const CtbPoint& press,
                           const CtbPoint& previous)
    : m_view(view), m_current(current), m_previous(previous), m_press(press), m_modifiers(modifiers) {}

CtbToolEvent CtbToolEvent::Wheel(CtbView* view, uint32_t modifiers, const CtbPoint& point, int16_t delta) {
  CtbToolEvent event(view, modifiers, point);
  event.m_wheelDelta = delta;
  return event;
}

CtbView* CtbToolEvent::GetPaneView() const {
  if (!m_view) return nullptr;
  // The cast gives null when the pane at that place is not a CtbView.
  return dynamic_cast<CtbView*>(m_view->PaneFromPoint(m_view->ClientToScreen(m_current)));
}

CtbPoint CtbToolEvent::ToPaneView(const CtbPoint& point) const {
  // The pane is the one under the current point, whichever point is converted, so a converted
  // press point may lie outside it.
  CtbView* pane = GetPaneView();
  if (!pane) return point;
  return pane->ScreenToClient(m_view->ClientToScreen(point));
}

CtbPoint CtbToolEvent::FromPaneView(const CtbPoint& point) const {
  CtbView* pane = GetPaneView();
  if (!pane) return point;
  return m_view->ScreenToClient(pane->ClientToScreen(point));
}

CtbRect CtbToolEvent::GetViewRect() const {
  CtbRect rect;
  if (m_view) m_view->GetClientRect(rect);
  return rect;
}

CtbRect CtbToolEvent::GetPaneViewRect() const {
  CtbRect rect;
  if (CtbView* pane = GetPaneView()) pane->GetClientRect(rect);
  return rect;
}

uint32_t CtbToolEvent::NormalizeButtons(uint32_t m) {
  uint32_t out = m & (kShift | kAlt);
  // Any button becomes left, or right when Ctrl is held, and Ctrl itself is dropped: kLeft with
  // kCtrl gives kRight, kMiddle gives kLeft, and kExtra with kRight gives kLeft with kCtrl.
  if (m & (kLeft | kRight | kMiddle)) out |= (m & kCtrl) ? kRight : kLeft;
  if (m & kExtra) out |= kCtrl;
  return out;
}

bool CtbToolEvent::MatchesChar(char character, bool exact) const {
  int key = m_keyCode;
  int typed = plat::KeyScan(character);
  if (exact) return key == typed;
  // Maps lower-case codes to upper case, 97 to 65 for example, and leaves others alone.
  auto fold = [](int v) { return v >= 97 && v <= 122 ? v - 32 : v; };
  return fold(key) == fold(typed);
}

bool CtbToolEvent::MatchesKeyName(int keyName) const {
  const int name = CtbKeyCodeFromChar(m_keyCode);
  // Zero never matches, even when keyName is zero.
  return name != 0 && name == keyName;
}
