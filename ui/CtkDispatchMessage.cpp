/*
 * Each message becomes a call on one tool: the handler passed in, or the drag manager's tool while
 * a drag runs. Dispatch does the sorting and builds the event, with Press, Release and DoubleClick
 * handling the buttons on top of the shared StartPress. The gesture lives in three members: the
 * message of the button that began it, whether a button counts as down, and whether a plain right
 * click awaits its context menu. Move and repeat events also read the press and last points, so
 * these must be set before the tool is called.
 */
#include "ui/CtkDispatchMessage.h"

#include "platform/WindowKeyboard.h"
#include "ui/CtbDragManager.h"
#include "ui/CtbPane.h"
#include "ui/CtbTool.h"
#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

namespace {

CtbPoint PointOf(plat::LParam lParam) { return CtbPoint(plat::LowWord(lParam), plat::HighWord(lParam)); }

bool AltDown() {
  // The general Alt code is checked together with the left and right ones, so either key counts.
  return plat::IsKeyDown(plat::kVkMenu) || plat::IsKeyDown(plat::kVkLMenu) || plat::IsKeyDown(plat::kVkRMenu);
}

// No modifier key and no other button: a right press or release of a plain right click.
bool PlainRight() {
  return !plat::IsKeyDown(plat::kVkControl) && !plat::IsKeyDown(plat::kVkShift) && !AltDown() &&
         !plat::IsKeyDown(plat::kVkLButton) && !plat::IsKeyDown(plat::kVkMButton);
}

// The button-down message of a button message's button.
unsigned DownMessageOf(unsigned message) {
  // A release is compared with the press stored in m_pressedMessage, so both are reduced to the
  // down message. The default branch stands for the middle button.
  switch (message) {
    case plat::kWmLButtonUp:
    case plat::kWmLButtonDown:
      return plat::kWmLButtonDown;
    case plat::kWmRButtonUp:
    case plat::kWmRButtonDown:
      return plat::kWmRButtonDown;
    default:
      return plat::kWmMButtonDown;
  }
}

}  // namespace

// Buttons, Ctrl and Shift come from the message's own key state. That state has no Alt bit, so Alt
// is asked from the keyboard.
uint32_t CtkDispatchMessage::GetMouseMask(plat::WParam keyState) {
  uint32_t mask = 0;
  if (keyState & plat::kMkLButton) mask |= CtbToolEvent::kLeft;
  if (keyState & plat::kMkRButton) mask |= CtbToolEvent::kRight;
  if (keyState & plat::kMkMButton) mask |= CtbToolEvent::kMiddle;
  if (keyState & plat::kMkControl) mask |= CtbToolEvent::kCtrl;
  if (keyState & plat::kMkShift) mask |= CtbToolEvent::kShift;
  if (AltDown()) mask |= CtbToolEvent::kAlt;
  return mask;
}

// For messages that carry no key state, such as focus, cursor, key and timer messages: everything
// is read from the keys as they are now.
uint32_t CtkDispatchMessage::GetKeyboardMask() {
  uint32_t mask = 0;
  if (plat::IsKeyDown(plat::kVkLButton)) mask |= CtbToolEvent::kLeft;
  if (plat::IsKeyDown(plat::kVkRButton)) mask |= CtbToolEvent::kRight;
  if (plat::IsKeyDown(plat::kVkMButton)) mask |= CtbToolEvent::kMiddle;
  if (plat::IsKeyDown(plat::kVkControl)) mask |= CtbToolEvent::kCtrl;
  if (plat::IsKeyDown(plat::kVkShift)) mask |= CtbToolEvent::kShift;
  if (AltDown()) mask |= CtbToolEvent::kAlt;
  return mask;
}

void CtkDispatchMessage::UpdateCursor(CtbTool* tool, CtbToolEvent& event) {
  const int id = tool->GetCursorId(event);
  if (event.GetView()) event.GetView()->SetCursorById(id);
}

bool CtkDispatchMessage::Dispatch(CtbView* view, CtbTool* handler, unsigned message, plat::WParam wParam,
                                  plat::LParam lParam, intptr_t*) {
  CtbTool* tool = CtbDragManager::IsDragging() ? CtbDragManager::GetDragTool() : handler;
  // Without a tool or a view nothing is consumed, and the gesture state stays as it was.
  if (!tool || !view) return false;
  switch (message) {
    case plat::kWmSetFocus:
      view->NotifyFocusGained(PaneOfWindow(wParam));
      return true;
    case plat::kWmKillFocus:
      view->NotifyFocusLost(PaneOfWindow(wParam));
      return true;
    case plat::kWmActivateApp:
      if (wParam) {
        tool->OnActivateApp(view);
      } else {
        if (m_buttonDown) {
          if (tool->IsCapturing()) ReleaseMouse();
          m_buttonDown = false;
          CtbPane::SetActivePane(nullptr);
        }
        // The gesture is over: a press after reactivation starts a new one.
        m_pressedMessage = 0;
        m_contextPending = false;
        tool->OnDeactivateApp(view);
      }
      // Not consumed, so the window's further handling of activation still runs.
      return false;
    case plat::kWmSetCursor: {
      if (!plat::IsFrameOrClientHit(plat::LowWord(static_cast<uintptr_t>(lParam)))) return false;
      CtbToolEvent event(view, GetKeyboardMask(), view->ScreenToClient(view->GetCursorPos()));
      UpdateCursor(tool, event);
      return true;
    }
    case plat::kWmContextMenu: {
      // A plain right press captured the mouse and its release kept the capture, so it is given up
      // here before a menu opens.
      ReleaseMouse();
      const CtbPoint screen = PointOf(lParam);
      CtbToolEvent event(view, GetKeyboardMask(), view->ScreenToClient(screen));
      const int id = tool->GetContextMenuId(event);
      // A negative id means no menu, yet the message still counts as consumed. Only the low 16
      // bits name the resource: 0x10005 shows menu 5.
      if (id >= 0) ShowContextMenu(id & 0xFFFF, screen);
      return true;
    }
    case plat::kWmKeyDown:
    case plat::kWmSysKeyDown: {
      CtbToolEvent event(view, GetKeyboardMask(), static_cast<int>(wParam), m_lastPoint);
      // Bit 30 tells that the key was already down before this message, so it is a repeat. Repeats
      // leave the cursor alone.
      if (lParam & (plat::LParam(1) << 30)) {
        tool->DispatchKeyRepeat(event);
      } else {
        if (message == plat::kWmSysKeyDown) tool->DispatchSysKeyDown(event);
        else tool->DispatchKeyDown(event);
        UpdateCursor(tool, event);
      }
      // System keys are reported as not consumed, so that the default handling still sees Alt
      // combinations.
      return message == plat::kWmKeyDown;
    }
    case plat::kWmKeyUp:
    case plat::kWmSysKeyUp: {
      CtbToolEvent event(view, GetKeyboardMask(), static_cast<int>(wParam), m_lastPoint);
      tool->DispatchKeyUp(event);
      UpdateCursor(tool, event);
      return message == plat::kWmKeyUp;
    }
    case plat::kWmChar: {
      CtbToolEvent event(view, GetKeyboardMask(), static_cast<int>(wParam), m_lastPoint);
      if (lParam & (plat::LParam(1) << 30)) tool->OnCharRepeat(event);
      else tool->OnChar(event);
      return true;
    }
    case plat::kWmTimer:
      // The start timer serves once, as the delay after the press. It is then replaced by the
      // repeat timer, which runs at the tool's interval until Release kills it.
      if (wParam == kRepeatStartTimer) {
        view->KillTimer(kRepeatStartTimer);
        view->SetTimer(kRepeatTimer, tool->GetRepeatInterval());
      } else if (wParam == kRepeatTimer) {
        CtbToolEvent event(view, GetKeyboardMask(), view->ScreenToClient(view->GetCursorPos()), m_pressPoint,
                           m_lastPoint);
        tool->OnAutoRepeat(event);
      } else {
        view->OnTimer(static_cast<int>(wParam));
      }
      return false;
    case plat::kWmMouseMove: {
      const CtbPoint point = PointOf(lParam);
      const CtbPoint screen = view->ClientToScreen(point);
      // A move message can arrive although the pointer stood still. Screen points are compared
      // because client points also change when the window itself moves.
      if (screen == m_lastScreenPoint) return true;
      // Built before m_lastPoint is overwritten, so the event carries both the new point and the
      // previous one.
      CtbToolEvent event(view, GetMouseMask(wParam), point, m_pressPoint, m_lastPoint);
      m_lastPoint = point;
      m_lastScreenPoint = screen;
      // A drag needs a recorded press and a button held in the message. While a context menu is
      // pending the move is passed on as a plain one.
      if (m_buttonDown && (wParam & (plat::kMkLButton | plat::kMkRButton | plat::kMkMButton)) && !m_contextPending) {
        CtbPane::SetActivePane(view);
        tool->OnMouseDrag(event);
        if (tool->IsCapturing()) UpdateCursor(tool, event);
      } else {
        tool->OnMouseMove(event);
      }
      return true;
    }
    case plat::kWmLButtonDown:
    case plat::kWmRButtonDown:
    case plat::kWmMButtonDown:
      return Press(view, tool, message, wParam, PointOf(lParam));
    case plat::kWmLButtonUp:
    case plat::kWmRButtonUp:
    case plat::kWmMButtonUp:
      return Release(view, tool, message, wParam, PointOf(lParam));
    case plat::kWmLButtonDblClk:
    case plat::kWmRButtonDblClk:
    case plat::kWmMButtonDblClk:
      return DoubleClick(view, tool, wParam, PointOf(lParam));
    case plat::kWmMouseWheel: {
      // One wheel notch is 120, so 240 gives 2, while a partial turn of 60 gives 0.
      const int16_t delta = static_cast<int16_t>(plat::HighWord(wParam) / 120);
      CtbToolEvent event =
          CtbToolEvent::Wheel(view, GetMouseMask(wParam) | CtbToolEvent::kWheel, PointOf(lParam), delta);
      tool->OnMouseWheel(event);
      return true;
    }
    case plat::kWmIdleUpdateCmdUI:
      view->OnIdleUpdate();
      return false;
    default:
      return false;
  }
}

bool CtkDispatchMessage::Press(CtbView* view, CtbTool* tool, unsigned message, plat::WParam wParam,
                               const CtbPoint& point) {
  m_buttonDown = true;
  // Another button is already held: this press is swallowed and the first button keeps the
  // gesture.
  if (m_pressedMessage != 0) return true;
  m_pressedMessage = message;
  if (view->AcceptsFocus()) view->SetFocusIfEnabled();
  // False lets the window system go on and make a context-menu message from the click. The tool
  // gets no button call for this press.
  if (message == plat::kWmRButtonDown && PlainRight()) {
    m_contextPending = true;
    CaptureMouse();
    return false;
  }
  CtbToolEvent event = StartPress(view, tool, wParam, point);
  tool->OnButtonDown(event);
  return true;
}

bool CtkDispatchMessage::Release(CtbView* view, CtbTool* tool, unsigned message, plat::WParam wParam,
                                 const CtbPoint& point) {
  // With left held, a right release ends here, and only the left release finishes the gesture. A
  // stored 0, as after a double click, lets the release through.
  if (m_pressedMessage != 0 && m_pressedMessage != DownMessageOf(message)) return true;
  m_pressedMessage = 0;
  // The tool hears nothing of this release either. If a modifier or another button is down by now,
  // the release is handled as an ordinary one below.
  if (m_contextPending && message == plat::kWmRButtonUp && PlainRight()) {
    m_contextPending = false;
    m_buttonDown = false;
    return false;
  }
  m_contextPending = false;
  // The release may come before or after the first repeat, so either timer can be the one running.
  if (tool->HasAutoRepeat()) {
    view->KillTimer(kRepeatTimer);
    view->KillTimer(kRepeatStartTimer);
  }
  if (tool->IsCapturing()) ReleaseMouse();
  // A release whose press was not seen here reaches the tool only if the window asks for such
  // releases.
  if (WantsUpWithoutPress() || m_buttonDown) {
    CtbToolEvent event(view, GetMouseMask(wParam), point, m_pressPoint, m_lastPoint);
    tool->OnButtonUp(event);
  }
  m_buttonDown = false;
  CtbPane::SetActivePane(nullptr);
  return true;
}

CtbToolEvent CtkDispatchMessage::StartPress(CtbView* view, CtbTool* tool, plat::WParam wParam,
                                            const CtbPoint& point) {
  m_pressPoint = point;
  m_lastPoint = point;
  // Remembering the screen point makes Dispatch drop a move message that follows at the same spot.
  m_lastScreenPoint = view->ClientToScreen(point);
  CtbToolEvent event(view, GetMouseMask(wParam), point);
  // Called before the capture and repeat questions, so the tool can settle its answers in the
  // pre-press.
  tool->OnPrePress(event);
  if (tool->IsCapturing()) {
    UpdateCursor(tool, event);
    CaptureMouse();
  }
  if (tool->HasAutoRepeat()) view->SetTimer(kRepeatStartTimer, tool->GetRepeatDelay());
  return event;
}

bool CtkDispatchMessage::DoubleClick(CtbView* view, CtbTool* tool, plat::WParam wParam, const CtbPoint& point) {
  // The button does not count as down after a double click. Moves then go to OnMouseMove, and the
  // release calls OnButtonUp only where WantsUpWithoutPress allows it.
  m_buttonDown = false;
  CtbToolEvent event = StartPress(view, tool, wParam, point);
  tool->OnDoubleClick(event);
  return true;
}
