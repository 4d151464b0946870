#pragma once
// Every interactive window of the program: a window of the window layer that is at the same time a
// pane (CtbView), a receiver of tool events (CtbToolHandler), a command widget and a message
// translator. Each message goes to the translator first, which calls the tool that GetTool names;
// what it leaves goes to the window's own handling (OnUnhandledMessage) and then to the window
// layer's default.
//
// Scroll axes: 1 horizontal, 0 vertical. Cursor ids: negative or 1000001 the program's arrow
// (resource 10005), 0..1000000 the cursor resource of the low 16 bits, 1000002 the I-beam, 1000003
// the wait cursor; larger ids change nothing.
#include <memory>

#include "core/CtbSize.h"
#include "platform/Window.h"
#include "ui/CtbToolHandler.h"
#include "ui/CtbView.h"
#include "ui/CtkDispatchMessage.h"
#include "ui/Ctx2DDisplay.h"
#include "ui/CtxCommandWidget.h"

class Ctb2DDraw;

class CtxWnd;

// A popup window of the widget library: in focus messages it stands for the widget that owns it.
class CtkPopupWindow {
 public:
  virtual ~CtkPopupWindow() = default;
  // The owning widget; null when the popup has none.
  virtual CtxWnd* GetPopupOwner() const = 0;
};

class CtxWnd : public CtbView,
               public CtbToolHandler,
               public CtxCommandWidget,
               public CtkDispatchMessage,
               public plat::WindowHandler,
               public CtxDCWindow {
 public:
  enum : int { kAxisVertical = 0, kAxisHorizontal = 1 };
  enum : int { kCursorArrow = 10005, kCursorIBeam = -2, kCursorWait = -3 };

  CtxWnd();
  ~CtxWnd() override;

  // Creates the window (flags of plat: child, visible, disabled, double clicks) in a parent (null
  // for a top-level window, whose rectangle is in screen coordinates).
  bool Create(int style, CtxWnd* parent, const CtbRect& rect, int controlId);
  // The same in a window that is not a CtxWnd (a dialog's).
  bool CreateIn(int style, plat::Window* parent, const CtbRect& rect, int controlId);
  // Takes over a window that exists already (a dialog's item): its messages come here from now on,
  // and the window goes with this object. False when this object has a window already.
  bool SubclassWindow(plat::Window* window);
  virtual void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  static CtxWnd* FromWindow(plat::Window* window);
  bool IsCreated() const { return m_created; }

  // The window hook: translation first, then the window's own handling.
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;
  // What the window does with a message the translator leaves; the base handles creation, size and
  // paint and passes the rest to the window layer.
  virtual intptr_t OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam);
  // Paints an area of the client: the base does nothing.
  virtual void OnPaint(plat::GdiDC& dc, const CtbRect& area);

  virtual bool HasFrame() { return false; }
  virtual int GetFrameWidth() { return 0; }
  virtual int GetWindowMargin() { return 0; }
  virtual int DrawFrame(Ctb2DDraw&) { return 0; }
  virtual bool HasScrollBar(int) { return false; }
  virtual int GetScrollBarSize() { return 0; }
  // Clamps to 0..GetScrollMax, stores, answers old minus new; redraws the window when asked.
  virtual int SetScrollPos(int axis, int position, bool redraw);
  virtual int GetScrollMax(int axis);
  virtual void ScrollContents(const CtbPoint& delta);

  // The pane, from the window.
  void GetClientRect(CtbRect& rect) override;
  void GetWindowClientRect(CtbRect& rect) override;
  void Invalidate() override;
  void InvalidateRect(const CtbRect& rect) override;
  void ValidateRect(const CtbRect& rect) override;
  void Redraw(const CtbRect* rect) override;
  CtbPoint GetCursorPos() override;
  CtbPane* PaneFromPoint(const CtbPoint& screenPoint) override;
  CtbPoint ClientToScreen(const CtbPoint& point) override;
  CtbPoint ScreenToClient(const CtbPoint& point) override;
  CtbPoint ScrollBy(const CtbPoint& offset) override;
  void SetViewSize(int width, int height) override;
  CtbPoint GetScrollPosition() override { return m_scroll; }
  CtbPoint ScrollTo(const CtbPoint& position) override;
  void SetScrollPosition(const CtbPoint& position) override;
  void SetFocusIfEnabled() override;
  void SetWindowRect(const CtbRect& rect, bool redraw) override;
  void MoveTo(int x, int y, bool redraw) override;
  CtbPoint GetPosition() override;
  void SetCursorById(int id) override;
  CtbPane* GetParentPane() override;
  void SetTimer(int id, int milliseconds) override;
  void KillTimer(int id) override;

  // The translator's window side.
  void CaptureMouse() override;
  void ReleaseMouse() override;
  // A popup stands for its owner's view (none without an owner); any other window for itself.
  CtbPane* PaneOfWindow(plat::WParam window) override;
  // Loads the menu resource, rewrites the texts of its first submenu and tracks it at the point;
  // the chosen command goes to the application's main window (this one without).
  void ShowContextMenu(int menuId, const CtbPoint& screenPoint) override;

  // The command part: the window itself is enabled or disabled (and redrawn when that changed),
  // shown or hidden.
  void Enable(bool on) override;
  void Show(bool shown) override;
  bool IsVisible() override;

  // Device contexts for drawing outside a paint.
  plat::GdiDC* GetDC() override;
  void ReleaseDC(plat::GdiDC* dc) override;

  const CtbSize& GetViewSize() const { return m_viewSize; }
  // The cursor the window shows (a resource id or kCursorIBeam / kCursorWait).
  int GetShownCursor() const { return m_cursor; }
  // The context menu last asked for; -1 before.
  int GetLastContextMenu() const { return m_lastMenu; }

 private:
  void Place(int x, int y, int width, int height, bool redraw);

  plat::Window* m_window = nullptr;
  CtbSize m_viewSize;
  bool m_created = false;
  CtbPoint m_scroll;
  int m_cursor = kCursorArrow;
  int m_lastMenu = -1;
  std::unique_ptr<plat::GdiDC> m_dc;
};
