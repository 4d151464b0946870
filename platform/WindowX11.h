#pragma once
// The X11 back end of the window layer: every top-level window is a real X window; its painted
// image is shown with XPutImage, X events become the window system's input, and the expose events
// show the image again. Windows carry their title, the class "velquin"/"Velquin", their owner as
// transient-for and their place as size hints (the client area's place: static gravity; one size
// only for a window of fixed size); popups are override-redirect. Moves on the display
// are followed (ConfigureNotify), and held keys repeat as presses. Files dragged from other programs
// (XDND, offered as "text/uri-list") reach the window layer's drop entry. Needs a TrueColor visual of depth 24 (as Xvfb and desktop servers give).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Window.h"

namespace plat {

class X11Backend : public WindowBackend {
 public:
  // Null when the display cannot be opened or has no 24-bit TrueColor visual. Null name: $DISPLAY.
  static std::unique_ptr<X11Backend> Open(WindowSystem& system, const char* displayName = nullptr);
  ~X11Backend() override;

  void OnCreated(Window& topLevel) override;
  void OnDestroyed(Window& topLevel) override;
  void OnMovedOrShown(Window& topLevel) override;
  void Present(Window& topLevel, const GdiBox& box) override;
  void Pump(int waitMs) override;
  bool CanWait() const override { return true; }
  void SetCursorShape(Window& topLevel, int shape) override;
  GdiBox GetScreenRect() const override;
  // The desktop's work area of the current desktop as the window manager gives it (_NET_WORKAREA:
  // the screen less its panels); the whole screen without one.
  GdiBox GetWorkArea() const override;
  // The frame the window manager gives the window (_NET_FRAME_EXTENTS). A window it has not framed
  // yet is asked about (_NET_REQUEST_FRAME_EXTENTS, waited for briefly) when a manager runs (the
  // root's _NET_SUPPORTING_WM_CHECK names a window that names itself) and answers such requests;
  // else, and for null, the frame of another of the program's framed windows.
  GdiBox GetFrameExtents(const Window* topLevel) override;
  void Beep() override;
  void OnIconChanged(Window& topLevel) override;
  bool HasDisplay() const override { return true; }
  // Sets the window manager's title (WM_NAME in Latin-1, _NET_WM_NAME in UTF-8).
  void OnTextChanged(Window& topLevel) override;
  // Another program's window: checked on the server; the stand-in gives up its own X window.
  bool HasForeignWindow(uintptr_t handle) override;
  bool BindForeignWindow(Window& standIn, uintptr_t handle) override;
  // The clipboard is the display's CLIPBOARD selection. Another program's text is asked for as
  // UTF-8, else Latin-1, and read whether it comes at once or in parts (INCR, as large selections
  // come); whether there is one is asked of its owner (its TARGETS) without sending the text.
  void SetClipboardText(const std::string* utf8) override;
  bool HasClipboardText() override;
  bool GetClipboardText(std::string& utf8, size_t maxBytes, bool& cut) override;

  // The X window of a top-level window (0 when it has none) and the display, for tests.
  unsigned long GetXWindow(const Window& topLevel) const;
  void* GetDisplay() const { return m_display; }
  // Reads the shown pixels of a top-level window back from the server into a store of its size.
  std::unique_ptr<GdiBitmap> ReadBack(const Window& topLevel) const;
  // Waits until the server has handled every request sent.
  void Sync() const;

 private:
  struct Impl;
  X11Backend(WindowSystem& system, void* display);
  void HandleEvent(void* event);
  void AnswerSelectionRequest(void* event);
  // Asks the clipboard's owner `owner` for its contents as `target`, into the request property,
  // and waits for the answer: true when the owner put them there. False when it refused, or did
  // not answer in time, or the user gave up waiting; an owner given up on is asked nothing more
  // (false at once) until the program takes input again.
  bool AskClipboardOwner(unsigned long owner, unsigned long target);
  // Asks `owner` for its contents as `target` and reads what it sends into `bytes` (at most
  // `maxBytes`, `cut` set when there was more); `type` receives the answer's type. False when the
  // owner refuses or does not answer in time, or the user gave up waiting.
  bool ConvertClipboard(unsigned long owner, unsigned long target, std::string& bytes, unsigned long& type,
                        size_t maxBytes, bool& cut);
  // Serves the user while the clipboard's owner is waited for (a slow owner may take many seconds
  // to send a large text): exposed parts of the windows are shown again, and Escape gives up the
  // wait. False once given up.
  bool AnswerWhileWaiting();
  // Drags of files from other programs reach the drop entry (WindowDrop.h).
  void HandleDragMessage(void* event);
  void HandleDragData(void* event);
  void SendDragStatus(int effect);
  void FinishDrop();
  // A popup shown inside its owner (kWindowInsideOwner) becomes a child of the owner's X window
  // while it is shown and lies inside it, and goes back to the root otherwise; true when it is
  // inside, the rectangle then in the owner's coordinates.
  bool PlaceInsideOwner(Window& topLevel, GdiBox& rect);

  WindowSystem& m_system;
  void* m_display;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
