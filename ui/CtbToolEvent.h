#pragma once
// One input event handed to a tool: the view whose window received it, the current, previous and
// press points (client pixels of that window; a wheel event's point is in screen pixels), the
// modifier mask, a key or character code and a wheel delta in whole notches. Built on the stack
// for one call; a tool must not keep it.
//
// Modifier bits: 0 left, 1 right, 2 middle button down, 3 a wheel event, 5 Ctrl, 6 Shift, 7 Alt,
// 8 a further modifier that event descriptions may require (the translation never sets it).
#include <cstdint>

#include "core/CtbPoint.h"
#include "core/CtbRect.h"

class CtbView;

class CtbToolEvent {
 public:
  enum : uint32_t {
    kLeft = 0x1,
    kRight = 0x2,
    kMiddle = 0x4,
    kWheel = 0x8,
    kCtrl = 0x20,
    kShift = 0x40,
    kAlt = 0x80,
    kExtra = 0x100,
  };

  // Key form: previous and press points (0, 0).
  CtbToolEvent(CtbView* view, uint32_t modifiers, int keyCode, const CtbPoint& point);
  // Press form: all three points the same.
  CtbToolEvent(CtbView* view, uint32_t modifiers, const CtbPoint& point);
  // Move form.
  CtbToolEvent(CtbView* view, uint32_t modifiers, const CtbPoint& current, const CtbPoint& press,
               const CtbPoint& previous);
  // Wheel form.
  static CtbToolEvent Wheel(CtbView* view, uint32_t modifiers, const CtbPoint& point, int16_t delta);
  virtual ~CtbToolEvent() = default;

  CtbView* GetView() const { return m_view; }
  const CtbPoint& GetPoint() const { return m_current; }
  const CtbPoint& GetPreviousPoint() const { return m_previous; }
  const CtbPoint& GetPressPoint() const { return m_press; }
  uint32_t GetModifiers() const { return m_modifiers; }
  int GetKeyCode() const { return m_keyCode; }
  int16_t GetWheelDelta() const { return m_wheelDelta; }
  void SetModifiers(uint32_t modifiers) { m_modifiers = modifiers; }

  // The key code is the key that types the character (exact), or equals it once lower-case
  // letters of both are folded to upper case: a key event of the A key and the character events
  // of "a" and "A" all meet "a".
  bool MatchesChar(char character, bool exact) const;
  // The key code has that key name.
  bool MatchesKeyName(int keyName) const;

  // The view under the current point; null without a source view or when it is not a view.
  CtbView* GetPaneView() const;
  // A point of the source view's client coordinates in those of the view under the current
  // point, and back; unchanged without such a view.
  CtbPoint ToPaneView(const CtbPoint& point) const;
  CtbPoint FromPaneView(const CtbPoint& point) const;
  CtbRect GetViewRect() const;
  CtbRect GetPaneViewRect() const;
  // One mouse button: any button with Ctrl the right one, without Ctrl the left one; the further
  // modifier becomes Ctrl; Shift and Alt stay; everything else is cleared.
  static uint32_t NormalizeButtons(uint32_t modifiers);

 private:
  CtbView* m_view;
  CtbPoint m_current;
  CtbPoint m_previous;
  CtbPoint m_press;
  uint32_t m_modifiers;
  int m_keyCode = 0;
  int16_t m_wheelDelta = 0;
};
