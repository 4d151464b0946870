#pragma once
// What a back end of the window layer does: show top-level windows and bring in input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/GdiRegion.h"

namespace plat {

class Window;

// Cursor shapes the back ends can show.
enum WindowCursorShape : int { kCursorShapeArrow = 0, kCursorShapeIBeam = 1, kCursorShapeWait = 2, kCursorShapeCross = 3 };

// Shows top-level windows and brings in input. The system calls it on the user-interface thread.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void OnCreated(Window& topLevel) = 0;
  virtual void OnDestroyed(Window& topLevel) = 0;
  virtual void OnMovedOrShown(Window& topLevel) = 0;
  // The top-level window's image changed in a box (after a paint).
  virtual void Present(Window& topLevel, const GdiBox& box) = 0;
  // Turns pending native events into input of the system; waits up to `waitMs` (0: not at all)
  // for one when none is pending.
  virtual void Pump(int waitMs) = 0;
  // False when waiting can bring nothing new (the headless back end): GetMessage then answers
  // false as soon as nothing is pending.
  virtual bool CanWait() const = 0;
  // Shows a cursor shape over the top-level window.
  virtual void SetCursorShape(Window&, int) {}
  // The screen, and the part of it that windows may cover (without the desktop's panels).
  virtual GdiBox GetScreenRect() const { return {0, 0, 1024, 768}; }
  virtual GdiBox GetWorkArea() const { return GetScreenRect(); }
  // The frame a window manager draws around a top-level window: how far it reaches past the
  // window's rectangle on each side (left, top, right and bottom, in pixels); none where windows
  // have no frame. For a window not framed yet, or null (one about to be made), what the manager
  // will give it as far as can be told: the frame of the program's other windows.
  virtual GdiBox GetFrameExtents(const Window*) { return {0, 0, 0, 0}; }
  // The standard beep.
  virtual void Beep() {}
  // A top-level window's icons changed.
  virtual void OnIconChanged(Window&) {}
  // Whether windows are shown on a real display (where message boxes are drawn as windows).
  virtual bool HasDisplay() const { return false; }
  // A top-level window's text (its title) changed.
  virtual void OnTextChanged(Window&) {}
  // The clipboard's text (UTF-8): taking the clipboard with a text (null gives up the text),
  // whether there is a text, and reading the text there (false when there is none): at most
  // `maxBytes` bytes of it, `cut` telling whether there was more. Here it stays in the process.
  virtual void SetClipboardText(const std::string* utf8) {
    if (utf8) m_clipboard = *utf8;
    else m_clipboard.reset();
  }
  // Windows of other programs, named by their native handle (an X window id): whether the display
  // has one, and turning a hidden top-level window of this system into a stand-in for it, so that
  // windows it owns are shown as owned by the other program's window. The stand-in is never drawn,
  // moved or destroyed on the display. Without a display there are none.
  virtual bool HasForeignWindow(uintptr_t) { return false; }
  virtual bool BindForeignWindow(Window&, uintptr_t) { return false; }
  virtual bool HasClipboardText() { return m_clipboard.has_value(); }
  virtual bool GetClipboardText(std::string& utf8, size_t maxBytes, bool& cut) {
    cut = false;
    if (!m_clipboard) return false;
    cut = m_clipboard->size() > maxBytes;
    utf8 = m_clipboard->substr(0, maxBytes);
    return true;
  }

 private:
  std::optional<std::string> m_clipboard;
};

}  // namespace plat
