#pragma once
// The window layer: a tree of windows, one message queue per thread, timers on the platform
// clock (which tests can drive), mouse capture and keyboard focus, and painting into the image of
// each top-level window. A back end shows top-level windows and feeds input: the headless one
// keeps everything in memory (tests inject input and read the painted images); the X11 one shows
// real windows (WindowX11.h).
//
// Messages come out of the queue in this order: posted messages and input in arrival order, then
// paint messages for windows with an invalid area, then due timers. Input goes to the window that
// holds the capture, else to the deepest visible, enabled window under the point (mouse) or to the
// focus window (keys; without a focus window, the capture window, else the active window); points of
// mouse messages are in the receiving window's client coordinates.
// A double click is reported to windows that ask for double clicks when the same button is
// pressed again within 500 ms and 4 pixels.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiRegion.h"
#include "platform/WindowMessages.h"

namespace plat {

struct Icon;

class Window;
class WindowSystem;

// Receives a window's messages.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual intptr_t OnMessage(Window& window, unsigned message, WParam wParam, LParam lParam) = 0;
};

enum : int {
  kWindowChild = 0x01,
  kWindowVisible = 0x04,
  kWindowDisabled = 0x08,
  kWindowDoubleClicks = 0x10,
};

// Window style bits as dialog templates and recorded window styles hold them.
enum : uint32_t {
  kStylePopup = 0x80000000u,
  kStyleChild = 0x40000000u,
  kStyleVisible = 0x10000000u,
  kStyleCaption = 0x00C00000u,
  kStyleSysMenu = 0x00080000u,
  kStyleThickFrame = 0x00040000u,
  kStyleMinimizeBox = 0x00020000u,
  kStyleMaximizeBox = 0x00010000u,
  kStyleOverlappedWindow = 0x00CF0000u,
  kStyleContextHelp = 0x00002000u,
  kStyleModalFrame = 0x00000080u,
};

struct WindowMessage {
  Window* window = nullptr;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  Window* GetParent() const { return m_parent; }
  Window* GetTopLevel();
  const std::vector<Window*>& GetChildren() const { return m_children; }
  int GetControlId() const { return m_controlId; }
  int GetStyle() const { return m_style; }
  WindowHandler* GetHandler() const { return m_handler; }
  void SetHandler(WindowHandler* handler) { m_handler = handler; }
  // In the parent's client coordinates; a top-level window's in screen coordinates.
  const GdiBox& GetRect() const { return m_rect; }
  GdiBox GetClientRect() const { return {0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top}; }
  void SetRect(const GdiBox& rect);
  bool IsVisible() const;
  bool IsEnabled() const { return !(m_style & kWindowDisabled); }
  void Show(bool shown);
  void Enable(bool enabled);
  GdiPoint ClientToScreen(GdiPoint p) const;
  GdiPoint ScreenToClient(GdiPoint p) const;

  // Marks part of the client area (all of it for null) for painting.
  void Invalidate(const GdiBox* rect = nullptr);
  void Validate(const GdiBox* rect = nullptr);
  bool NeedsPaint() const { return !m_invalid.IsEmpty(); }
  const GdiRegion& GetInvalidRegion() const { return m_invalid; }
  // A context over the window's part of its top-level image, clipped to what of the window is
  // visible there; null when the window is not shown.
  std::unique_ptr<GdiDC> GetDC();
  // While a paint message is handled: a context clipped to the invalid area, which is validated.
  std::unique_ptr<GdiDC> BeginPaint();
  // The image a top-level window paints into; null for child windows.
  GdiBitmap* GetImage() const { return m_image.get(); }
  // The window's text: a top-level window's title, a control's caption (UTF-8).
  const std::string& GetText() const { return m_text; }
  void SetText(const std::string& text) { m_text = text; }
  // The icons a top-level window shows (0 small, 1 big), as the set-icon message gave them; not
  // owned: whoever sent them keeps them alive while they are set.
  const Icon* GetIcon(int which) const { return which == 0 || which == 1 ? m_icons[which] : nullptr; }
  // Whether the caption is drawn active (the non-client activation a window last took).
  bool IsCaptionActive() const { return m_captionActive; }
  // Back-end data of a top-level window.
  uintptr_t GetNativeHandle() const { return m_native; }
  void SetNativeHandle(uintptr_t native) { m_native = native; }

 private:
  friend class WindowSystem;
  Window(WindowSystem* system, WindowHandler* handler, Window* parent, const GdiBox& rect, int style, int controlId);
  void ResizeImage();

  WindowSystem* m_system;
  WindowHandler* m_handler;
  Window* m_parent;
  std::vector<Window*> m_children;
  GdiBox m_rect;
  int m_style;
  int m_controlId;
  GdiRegion m_invalid;
  std::unique_ptr<GdiBitmap> m_image;
  uintptr_t m_native = 0;
  std::string m_text;
  bool m_captionActive = false;
  const Icon* m_icons[2] = {nullptr, nullptr};
};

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
  // The standard beep.
  virtual void Beep() {}
  // A top-level window's icons changed.
  virtual void OnIconChanged(Window&) {}
  // Whether windows are shown on a real display (where message boxes are drawn as windows).
  virtual bool HasDisplay() const { return false; }
};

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

// Cursor shapes the back ends can show.
enum WindowCursorShape : int { kCursorShapeArrow = 0, kCursorShapeIBeam = 1, kCursorShapeWait = 2, kCursorShapeCross = 3 };

// Keeps windows in memory only; input comes from the system's Input calls. A test may give it a
// wait script: whenever the system would wait for input, the script runs once (it injects input,
// moves the test clock ...); when it answers false it is dropped, and from then on nothing more
// can come (GetMessage answers false when the queue is empty).
class HeadlessBackend : public WindowBackend {
 public:
  void OnCreated(Window&) override {}
  void OnDestroyed(Window&) override {}
  void OnMovedOrShown(Window&) override {}
  void Present(Window&, const GdiBox&) override { ++m_presents; }
  void Pump(int waitMs) override;
  bool CanWait() const override { return static_cast<bool>(m_waitScript); }
  int GetPresentCount() const { return m_presents; }
  void SetWaitScript(std::function<bool()> script) { m_waitScript = std::move(script); }
  void SetCursorShape(Window&, int shape) override { m_cursorShape = shape; }
  // The shape last shown; the arrow at first.
  int GetCursorShape() const { return m_cursorShape; }
  GdiBox GetScreenRect() const override { return m_screen; }
  GdiBox GetWorkArea() const override { return m_workArea; }
  // A test's screen: its size, and the work area (all of the screen unless given).
  void SetScreen(const GdiBox& screen) { m_screen = m_workArea = screen; }
  void SetWorkArea(const GdiBox& area) { m_workArea = area; }
  void Beep() override { ++m_beeps; }
  int GetBeepCount() const { return m_beeps; }

 private:
  int m_presents = 0;
  int m_beeps = 0;
  GdiBox m_screen{0, 0, 1024, 768};
  GdiBox m_workArea{0, 0, 1024, 768};
  int m_cursorShape = kCursorShapeArrow;
  std::function<bool()> m_waitScript;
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
  // Sends the destroy message to the window and its children (children first) and frees them.
  void DestroyWindow(Window* window);
  bool IsWindow(const Window* window) const;
  std::vector<Window*> GetTopLevelWindows() const;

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
  // lParam the other window) to both windows.
  Window* SetActiveWindow(Window* window);
  Window* GetActiveWindow() const { return m_active; }

  Window* SetCapture(Window* window);
  void ReleaseCapture();
  Window* GetCapture() const { return m_capture; }
  // Moves the focus, sending the kill-focus and set-focus messages (wParam the other window).
  Window* SetFocus(Window* window);
  Window* GetFocus() const { return m_focus; }
  Window* WindowFromPoint(GdiPoint screen) const;
  // Shows a cursor shape over the window (its top-level window's back end shows it).
  void SetCursorShape(Window* window, int shape);
  GdiPoint GetCursorPos() const { return m_cursor; }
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
  bool IsQuitPosted() const { return m_quit; }

 private:
  struct Timer {
    Window* window;
    int id;
    int interval;
    int64_t due;
  };
  friend class Window;
  void Forget(Window* window);
  // Keys go to the focus window; without one, to the window holding the capture (a tracked
  // menu), else to the active window.
  Window* KeyTarget() const;
  Window* Deepest(Window* window, GdiPoint screen) const;
  WParam MouseKeyState() const;
  void Present(Window& window, const GdiBox& box);

  std::unique_ptr<WindowBackend> m_backend;
  std::vector<std::unique_ptr<Window>> m_windows;
  std::deque<WindowMessage> m_queue;
  std::vector<Timer> m_timers;
  Window* m_capture = nullptr;
  Window* m_focus = nullptr;
  Window* m_active = nullptr;
  GdiPoint m_cursor;
  bool m_quit = false;
  int m_quitCode = 0;
  // The last press, for double clicks.
  int m_lastButton = -1;
  int64_t m_lastPressTime = 0;
  GdiPoint m_lastPressPoint;
  Window* m_lastPressWindow = nullptr;
  // Keys held down, for the repeat bit.
  std::map<int, bool> m_keysHeld;
};

}  // namespace plat
