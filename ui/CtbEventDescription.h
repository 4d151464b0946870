#pragma once
// What a tool accepts: one combination of a character or a named key with the exact state of the
// mouse buttons, the wheel and the modifier keys. A tool keeps a list of them under command ids and
// takes an event when one of them matches (CtbTool::MatchEvent).
//
// Key names are the program's own numbering of keys, independent of the keyboard: 1 Backspace,
// 2 Delete, 3 Insert, 4 Tab, 5 Ctrl, 6 Alt, 7 Shift, 9 Caps Lock, 10 Enter, 11 Pause, 12 Escape,
// 13 Space, 14 Page Up, 15 Page Down, 16 End, 17 Home, 18-21 Left, Up, Right, Down, 22 Print,
// 23 Execute, 24 Help, 25-34 the digits 0-9, 35 *, 36 +, 37 -, 38 ., 39 /, 40 =, 41 ?, 42-53 F1-F12.
#include <cstdint>

class CtbToolEvent;

class CtbEventDescription {
 public:
  enum : int { kNoKey = 0, kKeyEnter = 10, kKeyExecute = 23, kLastKeyName = 53 };
  // Buttons word of the third constructor.
  enum : uint32_t { kButtonLeft = 0x1, kButtonRight = 0x2, kButtonMiddle = 0x4, kButtonWheel = 0x8 };

  // A character; modifiers in the layout of the event mask (bits 5 Ctrl, 6 Shift, 7 Alt, 8 extra),
  // its other bits ignored.
  CtbEventDescription(char character, uint32_t modifiers);
  // A named key; with eitherEnter, Enter and Execute both satisfy key name 10 or 23.
  CtbEventDescription(int keyName, uint32_t modifiers, bool eitherEnter);
  // A state of the buttons and the wheel (see the buttons word).
  CtbEventDescription(uint32_t buttons, uint32_t modifiers);
  virtual ~CtbEventDescription() = default;
  CtbEventDescription(const CtbEventDescription&) = default;
  CtbEventDescription& operator=(const CtbEventDescription&) = default;

  // Every condition holds: the character and the key name when given, and each button, wheel and
  // modifier bit exactly as required.
  bool Matches(const CtbToolEvent& event) const;

  char GetCharacter() const { return m_character; }
  int GetKeyName() const { return m_keyName; }
  bool IsEitherEnter() const { return m_eitherEnter; }
  // The event-mask bits that the description requires to be set (all others must be clear).
  uint32_t GetRequiredMask() const;

 private:
  void SetModifiers(uint32_t modifiers);

  char m_character = 0;
  int m_keyName = kNoKey;
  bool m_eitherEnter = false;
  bool m_left = false;
  bool m_middle = false;
  bool m_right = false;
  bool m_wheel = false;
  bool m_alt = false;
  bool m_extra = false;
  bool m_ctrl = false;
  bool m_shift = false;
};

// The key name of a virtual-key code; 0 when the key has none (letters, and keys outside the table).
int CtbKeyCodeFromChar(int virtualKey);
// The virtual-key code of a key name: the first key of its row (the numeric-keypad key for the
// digits and the arithmetic keys, the key that types "=" or "?" for 40 and 41); 0 for codes
// without a row.
int CtbCharFromKeyCode(int keyName);
