#pragma once
// The clipboard: one set of data at a time, in numbered formats. A window opens it, reads or
// empties and fills it, and closes it again; while one window has it open, opening fails for every
// other.
//
// Text travels in three formats, and whichever of them was put, all three read back (converted):
// kClipboardText and kClipboardOemText hold text in the user's narrow encoding (PlatText.h) with a
// terminating zero, kClipboardUnicodeText UTF-16 (little-endian) with a terminating zero. The
// window system's back end holds the text: on X11 it is the CLIPBOARD selection, so that other
// programs paste what was copied here and what they copy reads back here; on the headless back
// end it stays in the process. Data of other formats stays in the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class Window;

enum : unsigned { kClipboardText = 1, kClipboardOemText = 7, kClipboardUnicodeText = 13 };

// False when another window has the clipboard open.
bool OpenClipboard(Window* owner);
// False when the clipboard was not open.
bool CloseClipboard();
// Drops every format and takes the clipboard (here and on the display); false when not open.
bool EmptyClipboard();
// Puts the data of a format (a text format's data ends at its first zero); false when the clipboard
// is not open.
bool SetClipboardData(unsigned format, const void* data, size_t size);
bool IsClipboardFormatAvailable(unsigned format);
// The data of a format; false (and `out` emptied) when there is none or the clipboard is not open.
// A text longer than kClipboardTextLimit units is not read: false, never a part of it.
bool GetClipboardData(unsigned format, std::vector<uint8_t>& out);

// The most text (in 16-bit units) that a read of the clipboard takes when its reader names no
// limit of its own.
constexpr size_t kClipboardTextLimit = size_t{1} << 24;
// The text in a text format, at most `maxUnits` 16-bit units of it (a paste target's length
// limit, taken as kClipboardTextLimit when larger; a character of two units is never split): a
// longer text gives its start and sets `cut`. A text ends at its first zero.
// Only what the limit takes is read from another program; while it sends slowly, the windows stay
// painted and Escape gives the read up. False (and `out` emptied) when there is no text, the
// clipboard is not open, or the read was given up.
bool GetClipboardText(unsigned format, size_t maxUnits, std::vector<uint8_t>& out, bool& cut);

// The clipboard's text as UTF-8, opening and closing the clipboard around the call; false when it
// cannot be opened (or, reading, when it holds no text).
bool PutClipboardText(const std::string& utf8);
bool TakeClipboardText(std::string& utf8);

}  // namespace plat
