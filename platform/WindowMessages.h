#pragma once
// Window message numbers, key-state bits and virtual-key codes of the window layer. They keep the
// values of the system the program was written for, because the program's own tables and files
// name them by number.
#include <cstdint>

namespace plat {

using WParam = uintptr_t;
using LParam = intptr_t;

enum : unsigned {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmMove = 0x0003,
  kWmSize = 0x0005,
  kWmActivate = 0x0006,
  kWmSetFocus = 0x0007,
  kWmKillFocus = 0x0008,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,
  kWmActivateApp = 0x001C,
  kWmSetCursor = 0x0020,
  kWmContextMenu = 0x007B,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmCommand = 0x0111,
  kWmTimer = 0x0113,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmLButtonDblClk = 0x0203,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmRButtonDblClk = 0x0206,
  kWmMButtonDown = 0x0207,
  kWmMButtonUp = 0x0208,
  kWmMButtonDblClk = 0x0209,
  kWmMouseWheel = 0x020A,
  kWmIdleUpdateCmdUI = 0x0363,
  kWmUser = 0x0400,
};

// Key-state word of mouse messages.
enum : unsigned {
  kMkLButton = 0x0001,
  kMkRButton = 0x0002,
  kMkShift = 0x0004,
  kMkControl = 0x0008,
  kMkMButton = 0x0010,
};

// Virtual keys.
enum : int {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkDelete = 0x2E,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};

// Hit-test codes of the cursor message.
enum : int { kHtNowhere = 0, kHtClient = 1, kHtMaxButton = 9, kHtBorder = 18, kHtClose = 20 };

constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}
constexpr int16_t LowWord(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int16_t HighWord(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

}  // namespace plat
