#pragma once
// Turns a window's messages into calls of one tool: mouse, keyboard, focus, activation, cursor,
// context-menu and timer messages become CtbToolEvents for the tool the window's handler names
// (or the drag tool during a drag). It owns the button gesture: the press point, capture, the
// auto-repeat timers, and the plain right click that the window system turns into a context menu.
//
// A gesture starts at a consumed press and ends at the matching release, or when the application
// is deactivated during it; presses and releases of other buttons in between are swallowed.
#include <cstdint>

#include "core/CtbPoint.h"
#include "platform/WindowMessages.h"

class CtbPane;
class CtbTool;
class CtbToolEvent;
class CtbView;

class CtkDispatchMessage {
 public:
  // Timers that every window reserves for auto-repeat.
  enum : int { kRepeatTimer = 10001, kRepeatStartTimer = 10002 };

  CtkDispatchMessage() = default;
  virtual ~CtkDispatchMessage() = default;
  virtual void CaptureMouse() = 0;
  virtual void ReleaseMouse() = 0;
  virtual bool WantsUpWithoutPress() { return false; }
  // The window of a focus message as a pane (a popup stands for its owner's view); null when it
  // is not one.
  virtual CtbPane* PaneOfWindow(plat::WParam window) = 0;
  // Shows the context menu of a resource id at a screen point.
  virtual void ShowContextMenu(int menuId, const CtbPoint& screenPoint) = 0;

  // True when the message is consumed.
  bool Dispatch(CtbView* view, CtbTool* handler, unsigned message, plat::WParam wParam, plat::LParam lParam,
                intptr_t* result);

  static uint32_t GetMouseMask(plat::WParam keyState);
  static uint32_t GetKeyboardMask();
  static void UpdateCursor(CtbTool* tool, CtbToolEvent& event);

  const CtbPoint& GetPressPoint() const { return m_pressPoint; }
  const CtbPoint& GetLastPoint() const { return m_lastPoint; }
  void MovePoints(const CtbPoint& delta) {
    m_pressPoint = m_pressPoint - delta;
    m_lastPoint = m_lastPoint - delta;
  }
  unsigned GetPressedMessage() const { return m_pressedMessage; }
  bool IsButtonDown() const { return m_buttonDown; }
  bool IsContextPending() const { return m_contextPending; }

 private:
  bool Press(CtbView* view, CtbTool* tool, unsigned message, plat::WParam wParam, const CtbPoint& point);
  bool Release(CtbView* view, CtbTool* tool, unsigned message, plat::WParam wParam, const CtbPoint& point);
  bool DoubleClick(CtbView* view, CtbTool* tool, plat::WParam wParam, const CtbPoint& point);
  // What a press and a double click both begin with: the press points, the tool's pre-press, the
  // capture and the auto-repeat timer. Answers the event for the button call that follows.
  CtbToolEvent StartPress(CtbView* view, CtbTool* tool, plat::WParam wParam, const CtbPoint& point);

  CtbPoint m_pressPoint;
  CtbPoint m_lastPoint;
  CtbPoint m_lastScreenPoint;
  bool m_contextPending = false;
  unsigned m_pressedMessage = 0;
  bool m_buttonDown = false;
};
