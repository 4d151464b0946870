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
  kWmEraseBkgnd = 0x0014,
  kWmSysColorChange = 0x0015,
  kWmShowWindow = 0x0018,
  kWmCancelMode = 0x001F,
  kWmActivateApp = 0x001C,
  kWmSetCursor = 0x0020,
  kWmGetMinMaxInfo = 0x0024,
  kWmContextMenu = 0x007B,
  kWmSetIcon = 0x0080,
  kWmNcActivate = 0x0086,
  kWmNcMouseMove = 0x00A0,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmKeyLast = 0x0108,
  kWmInitDialog = 0x0110,
  kWmCommand = 0x0111,
  kWmSysCommand = 0x0112,
  kWmTimer = 0x0113,
  kWmInitMenu = 0x0116,
  kWmSysTimer = 0x0118,
  kWmMenuSelect = 0x011F,
  kWmEnterIdle = 0x0121,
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
  kWmMouseLeave = 0x02A3,
  kWmSetMessageString = 0x0362,
  kWmIdleUpdateCmdUI = 0x0363,
  kWmKickIdle = 0x036A,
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
  kVkCancel = 0x03,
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
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkPrint = 0x2A,
  kVkExecute = 0x2B,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkHelp = 0x2F,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkOemPlus = 0xBB,
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOemSlash = 0xBF,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};

// System commands (low four bits cleared) and the source of an idle message.
enum : unsigned { kScSize = 0xF000, kScMaximize = 0xF030, kScClose = 0xF060 };
enum : unsigned { kMsgfDialogBox = 0, kMsgfMenu = 2 };

// Hit-test codes of the cursor message.
enum : int { kHtNowhere = 0, kHtClient = 1, kHtMaxButton = 9, kHtBorder = 18, kHtClose = 20 };
// Whether a hit code names the client area or a part of the window's frame and caption (a
// border, the close box); dialogs and frames show their arrow cursor there.
inline bool IsFrameOrClientHit(int hit) {
  return (hit >= kHtNowhere && hit <= kHtMaxButton) || hit == kHtBorder || hit == kHtClose;
}

constexpr LParam MakeLParam(int low, int high) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}
constexpr int16_t LowWord(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int16_t HighWord(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

}  // namespace plat
