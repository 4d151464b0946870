#pragma once
// The window system of a thread: its windows, its message queue and timers, mouse capture,
// keyboard focus and the active window, and the input a back end or a test injects.
//
// Messages come out of the queue in this order: posted messages and input in arrival order, then
// paint messages for windows with an invalid area, then due timers. Input goes to the window that
// holds the capture, else to the deepest visible window under the point (mouse) or to the focus
// window (keys; without a focus window, the capture window, else the active window); points of
// mouse messages are in the receiving window's client coordinates. Input reaches only windows that
// take input (IsInputEnabled: they and their ancestors are enabled): a press on a disabled window
// (a dialog's owner while the dialog runs) beeps and goes nowhere, and keys go nowhere while the
// focus window is disabled.
// Before a mouse message is dispatched to a window that does not hold the capture, the window is
// sent the set-cursor message (wParam the window, lParam the hit code and the mouse message); when
// it answers 0 its parents are asked in turn, and when none answers the arrow shows.
// Popups (kWindowPopup) are sent the cancel-mode message (wParam a kCancel reason) when a button is
// pressed outside them and the windows they own, when Escape is pressed (a popup that answers
// non-zero consumes the key), when the application loses the activation, and when the window that
// owns them loses the activation or is moved on the screen (a popup placed beside its owner would
// otherwise float where the owner was). Hidden popups are told only when they ask for it
// (kWindowTurnAwayWhileHidden).
// A double click is reported to windows that ask for double clicks when the same button is
// pressed again within 500 ms and 4 pixels.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/WindowBackend.h"
#include "platform/WindowTree.h"

namespace plat {

// What a queued message does to the key state when it is taken.
enum : int { kKeyStateNone = -1, kKeyStateUp = 0, kKeyStateDown = 1, kKeyStateAllUp = 2 };

struct WindowMessage {
  Window* window = nullptr;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  // A key's press or release from the keyboard, which the key state takes when the message is
  // taken from the queue; none for every other message. A message without a window only carries a
  // change of the key state (a key that reached no window, every key up as the focus leaves): it
  // takes effect once the key messages queued ahead of it were taken and handled, and is never
  // returned.
  int keyState = kKeyStateNone;
};

class WindowSystem {
 public:
  // Double-click limits.
  static constexpr int kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistance = 4;

  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The system of the calling thread (made on first use, headless).
  static WindowSystem& Current();
  void SetBackend(std::unique_ptr<WindowBackend> backend);
  WindowBackend* GetBackend() const { return m_backend.get(); }

  // Creates a window and sends it the create message; null (and nothing kept) when the handler
  // answers -1 to it.
  Window* CreateWindow(WindowHandler* handler, Window* parent, const GdiBox& rect, int style, int controlId = 0);
  // A top-level window (a dialog, a popup) owned by another window, in screen coordinates.
  Window* CreateOwnedWindow(WindowHandler* handler, Window* owner, const GdiBox& screenRect, int style);
  // Sends the destroy message to the window and its children (children first) and frees them; the
  // windows it owns go first.
  void DestroyWindow(Window* window);
  bool IsWindow(const Window* window) const;
  // Moves a child window, with its children, into another parent, above the parent's other
  // children; its rectangle keeps its numbers, now in the new parent's client coordinates. Focus,
  // capture and timers stay with it, what it covered in the old parent is painted again and it is
  // painted in its new place (in another top-level window's image when the parent lies in one).
  // False, and nothing changes, for a top-level window, a parent that is not a window, or a parent
  // inside the window itself.
  bool ReparentWindow(Window* window, Window* parent);
  std::vector<Window*> GetTopLevelWindows() const;
  // The top-level window a handle names: one of this system's own by its native handle, else a
  // hidden stand-in for a window of another program on the display (made at the first request;
  // windows it owns are shown as owned by that window). Null when no window has the handle.
  Window* FindWindowByHandle(uintptr_t handle);

  void PostMessage(Window* window, unsigned message, WParam wParam, LParam lParam);
  intptr_t SendMessage(Window* window, unsigned message, WParam wParam, LParam lParam);
  void PostQuitMessage(int code);
  // Takes the next message (see the order above) without waiting; false when there is none.
  bool PeekMessage(WindowMessage& out, bool remove = true);
  // Waits for the next message, pumping the back end; false for the quit message, and on a back
  // end that cannot wait when nothing is pending.
  bool GetMessage(WindowMessage& out);
  intptr_t DispatchMessage(const WindowMessage& message);
  // What a window does with a message its handler leaves alone: a right release becomes a
  // context-menu message at the release's screen point; the non-client activation draws the
  // caption active or not, as wParam says; the set-icon message keeps the icon (lParam, an Icon*)
  // of the size wParam names (0 small, 1 big) and answers the one it replaces.
  intptr_t DefWindowProc(Window* window, unsigned message, WParam wParam, LParam lParam);
  // Sends the paint message now when the window has an invalid area.
  void UpdateWindow(Window* window);

  void SetTimer(Window* window, int id, int milliseconds);
  void KillTimer(Window* window, int id);
  // Milliseconds on the platform clock.
  int64_t Now() const;

  // The active top-level window; activating sends the activate message (1 active, 0 inactive,
  // lParam the other window) to both windows. Popups are never activated.
  Window* SetActiveWindow(Window* window);
  Window* GetActiveWindow() const { return m_active; }

  Window* SetCapture(Window* window);
  void ReleaseCapture();
  Window* GetCapture() const { return m_capture; }
  // Moves the focus, sending the kill-focus and set-focus messages (wParam the other window).
  Window* SetFocus(Window* window);
  Window* GetFocus() const { return m_focus; }
  Window* WindowFromPoint(GdiPoint screen) const;
  // Shows a cursor shape over the window (its top-level window's back end shows it); while the
  // wait cursor is on, the wait shape shows instead, and this one when it goes off.
  void SetCursorShape(Window* window, int shape);
  GdiPoint GetCursorPos() const { return m_cursor; }
  // The deepest window under the cursor; null when the pointer has left the windows.
  Window* WindowUnderCursor() const;
  // The wait cursor: nested, it shows over every window while the count is above 0.
  void BeginWaitCursor();
  void EndWaitCursor();
  int GetWaitCursorCount() const { return m_waitCount; }
  // The standard beep of the back end.
  void MessageBeep();

  // Input, from a back end or a test, in screen coordinates. Buttons: 0 left, 1 right, 2 middle.
  void InputMouseMove(GdiPoint screen);
  void InputButton(int button, bool down, GdiPoint screen);
  // Notches away from the user are positive.
  void InputWheel(int notches, GdiPoint screen);
  void InputKey(int virtualKey, bool down);
  void InputChar(unsigned character);
  // The application gains or loses the activation.
  void InputActivate(bool active);
  // The pointer left the application's windows.
  void InputMouseLeave();
  // The display moved or resized a top-level window (the user, the window manager); the window
  // takes the rectangle (screen coordinates) without moving the native window again.
  void InputWindowMoved(Window* topLevel, const GdiBox& rect);
  bool IsQuitPosted() const { return m_quit; }

 private:
  struct Timer {
    Window* window;
    int id;
    int interval;
    int64_t due;
  };
  friend class Window;
  Window* Create(WindowHandler* handler, Window* parent, Window* owner, const GdiBox& rect, int style, int controlId);
  void Forget(Window* window);
  // Tells the visible popups (newest first) that the user turned away from them; true when one
  // answered non-zero. `keep`: a window whose own popups and their owners stay. `owner`: when not
  // null, only the popups it owns (directly or through other popups) are told.
  bool CancelPopups(WParam reason, const Window* keep, const Window* owner = nullptr);
  // Keys go to the focus window while it is visible; without one, to the window holding the
  // capture (a tracked menu), else to the active window.
  Window* KeyTarget() const;
  // Whether the key is down as the input was read, ahead of the key messages still queued.
  bool KeyHeld(int virtualKey) const;
  // Changes the key state in the queue's order: at once when no key message waits ahead, else
  // once those were taken and handled (kKeyState*; the key is ignored for kKeyStateAllUp).
  void QueueKeyState(int virtualKey, int keyState);
  // Applies the key-state changes that no queued key message precedes any more.
  void SettleKeyStates();
  Window* Deepest(Window* window, GdiPoint screen) const;
  WParam MouseKeyState() const;
  void Present(Window& window, const GdiBox& box);

  std::unique_ptr<WindowBackend> m_backend;
  std::vector<std::unique_ptr<Window>> m_windows;
  // The same windows, for IsWindow: a page asks it at each of a render's millions of progress checks.
  std::unordered_set<const Window*> m_known;
  std::deque<WindowMessage> m_queue;
  std::vector<Timer> m_timers;
  Window* m_capture = nullptr;
  Window* m_focus = nullptr;
  Window* m_active = nullptr;
  GdiPoint m_cursor;
  bool m_cursorInside = false;
  int m_waitCount = 0;
  // The shape each top-level window asked for last.
  std::map<const Window*, int> m_cursorShapes;
  bool m_quit = false;
  int m_quitCode = 0;
  // The last press, for double clicks.
  int m_lastButton = -1;
  int64_t m_lastPressTime = 0;
  GdiPoint m_lastPressPoint;
  Window* m_lastPressWindow = nullptr;
  // Keys held down, for the repeat bit.
  std::map<int, bool> m_keysHeld;
  // Changes of the key state waiting in the queue behind key messages.
  int m_keyStatesQueued = 0;
};

// Why a popup is told to go away (wParam of the cancel-mode message).
enum : WParam { kCancelPress = 0, kCancelEscape = 1, kCancelDeactivate = 2, kCancelOwnerMoved = 3 };

// Sizes of the system's window parts, in pixels, by the numbers the program asks for them with.
enum SystemMetric : int {
  kSmCxScreen = 0,
  kSmCyScreen = 1,
  kSmCxVScroll = 2,
  kSmCyHScroll = 3,
  kSmCxBorder = 5,
  kSmCyBorder = 6,
  kSmCyVThumb = 9,
  kSmCxHThumb = 10,
  kSmCxIcon = 11,
  kSmCyIcon = 12,
  kSmCyMenu = 15,
  kSmCxFrame = 32,
  kSmCyFrame = 33,
  kSmCxSmIcon = 49,
  kSmCySmIcon = 50,
};
// The metric of the current window system's screen; 0 for a metric it does not know.
int GetSystemMetrics(int metric);

// Where a top-level window of the size opens over another (a dialog or a message box over the
// window that opened it), in screen coordinates: centred on `over`'s top-level window (on the work
// area when it is null or hidden), then moved as little as needed to lie on the work area with the
// frame the window manager draws around it, the top-left corner of the frame first when it is
// larger. `placed`: the window itself when it is made already (its own frame counts), else null.
GdiBox PlaceOver(const Window* over, int width, int height, const Window* placed = nullptr);

}  // namespace plat
