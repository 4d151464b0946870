#include "ui/CtbEventDescription.h"

#include "platform/WindowKeyboard.h"
#include "platform/WindowMessages.h"
#include "ui/CtbToolEvent.h"

CtbEventDescription::CtbEventDescription(char character, uint32_t modifiers) : m_character(character) {
  SetModifiers(modifiers);
}

CtbEventDescription::CtbEventDescription(int keyName, uint32_t modifiers, bool eitherEnter)
    : m_keyName(keyName), m_eitherEnter(eitherEnter) {
  SetModifiers(modifiers);
}

CtbEventDescription::CtbEventDescription(uint32_t buttons, uint32_t modifiers)
    : m_left((buttons & kButtonLeft) != 0),
      m_middle((buttons & kButtonMiddle) != 0),
      m_right((buttons & kButtonRight) != 0),
      m_wheel((buttons & kButtonWheel) != 0) {
  SetModifiers(modifiers);
}

void CtbEventDescription::SetModifiers(uint32_t modifiers) {
  m_ctrl = (modifiers & CtbToolEvent::kCtrl) != 0;
  m_shift = (modifiers & CtbToolEvent::kShift) != 0;
  m_alt = (modifiers & CtbToolEvent::kAlt) != 0;
  m_extra = (modifiers & CtbToolEvent::kExtra) != 0;
}

uint32_t CtbEventDescription::GetRequiredMask() const {
  uint32_t mask = 0;
  if (m_left) mask |= CtbToolEvent::kLeft;
  if (m_right) mask |= CtbToolEvent::kRight;
  if (m_middle) mask |= CtbToolEvent::kMiddle;
  if (m_wheel) mask |= CtbToolEvent::kWheel;
  if (m_ctrl) mask |= CtbToolEvent::kCtrl;
  if (m_shift) mask |= CtbToolEvent::kShift;
  if (m_alt) mask |= CtbToolEvent::kAlt;
  if (m_extra) mask |= CtbToolEvent::kExtra;
  return mask;
}

bool CtbEventDescription::Matches(const CtbToolEvent& event) const {
  if (m_character != 0 && !event.MatchesChar(m_character, false)) return false;
  if (m_keyName != kNoKey) {
    if (m_eitherEnter && (m_keyName == kKeyEnter || m_keyName == kKeyExecute)) {
      if (!event.MatchesKeyName(kKeyExecute) && !event.MatchesKeyName(kKeyEnter)) return false;
    } else if (!event.MatchesKeyName(m_keyName)) {
      return false;
    }
  }
  // Exactly the required state: a held button or modifier that the description does not name
  // makes it fail.
  constexpr uint32_t kCompared = CtbToolEvent::kLeft | CtbToolEvent::kRight | CtbToolEvent::kMiddle |
                                 CtbToolEvent::kWheel | CtbToolEvent::kCtrl | CtbToolEvent::kShift |
                                 CtbToolEvent::kAlt | CtbToolEvent::kExtra;
  return (event.GetModifiers() & kCompared) == GetRequiredMask();
}

namespace {

struct KeyRow {
  int name;
  int virtualKey;
};

// Keys named by their virtual key, in the order the forward map tries them.
const KeyRow kKeyRows[] = {
    {1, plat::kVkBack},      {2, plat::kVkDelete},   {3, plat::kVkInsert},   {4, plat::kVkTab},
    {5, plat::kVkControl},   {6, plat::kVkMenu},     {7, plat::kVkShift},    {9, plat::kVkCapital},
    {10, plat::kVkReturn},   {11, plat::kVkPause},   {12, plat::kVkEscape},  {13, plat::kVkSpace},
    {14, plat::kVkPrior},    {15, plat::kVkNext},    {16, plat::kVkEnd},     {17, plat::kVkHome},
    {18, plat::kVkLeft},     {19, plat::kVkUp},      {20, plat::kVkRight},   {21, plat::kVkDown},
    {22, plat::kVkPrint},    {23, plat::kVkExecute}, {24, plat::kVkHelp},    {35, plat::kVkMultiply},
    {36, plat::kVkAdd},      {37, plat::kVkSubtract}, {38, plat::kVkDecimal}, {39, plat::kVkDivide},
};

// Keys named by the character they type, in the order the forward map tries them.
struct TypedRow {
  int name;
  char character;
};
const TypedRow kTypedRows[] = {{35, '*'}, {36, '+'}, {37, '-'}, {38, '.'}, {39, '/'}, {4, '\t'}, {40, '='}, {41, '?'}};

constexpr int kFirstDigitName = 25;
constexpr int kFirstFunctionName = 42;

}  // namespace

int CtbKeyCodeFromChar(int virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return 0;
  if (virtualKey >= '0' && virtualKey <= '9') return kFirstDigitName + virtualKey - '0';
  for (const TypedRow& row : kTypedRows)
    if (virtualKey == plat::KeyScan(row.character)) return row.name;
  for (const KeyRow& row : kKeyRows)
    if (virtualKey == row.virtualKey) return row.name;
  if (virtualKey >= plat::kVkNumpad0 && virtualKey <= plat::kVkNumpad0 + 9)
    return kFirstDigitName + virtualKey - plat::kVkNumpad0;
  if (virtualKey >= plat::kVkF1 && virtualKey <= plat::kVkF12) return kFirstFunctionName + virtualKey - plat::kVkF1;
  return 0;
}

int CtbCharFromKeyCode(int keyName) {
  if (keyName >= kFirstDigitName && keyName < kFirstDigitName + 10) return plat::kVkNumpad0 + keyName - kFirstDigitName;
  if (keyName >= kFirstFunctionName && keyName <= CtbEventDescription::kLastKeyName)
    return plat::kVkF1 + keyName - kFirstFunctionName;
  if (keyName == 40) return plat::KeyScan('=');
  if (keyName == 41) return plat::KeyScan('?');
  for (const KeyRow& row : kKeyRows)
    if (row.name == keyName) return row.virtualKey;
  return 0;
}
