#pragma once
// The headless back end of the window layer.
#include <functional>

#include "platform/WindowBackend.h"
#include "platform/WindowTree.h"

namespace plat {

// Keeps windows in memory only; input comes from the system's Input calls. A test may give it a
// wait script: whenever the system would wait for input, the script runs once (it injects input,
// moves the test clock ...); when it answers false it is dropped, and from then on nothing more
// can come (GetMessage answers false when the queue is empty).
class HeadlessBackend : public WindowBackend {
 public:
  // Each top-level window gets a number of its own as its native handle, so that a test can name
  // a window of the process as another program names its host window.
  void OnCreated(Window& topLevel) override;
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
  // A test's window manager: the frame it draws around every top-level window (none unless given).
  GdiBox GetFrameExtents(const Window*) override { return m_frameExtents; }
  void SetFrameExtents(const GdiBox& extents) { m_frameExtents = extents; }
  void Beep() override { ++m_beeps; }
  int GetBeepCount() const { return m_beeps; }

 private:
  int m_presents = 0;
  uintptr_t m_nextHandle = 0x100000;
  int m_beeps = 0;
  GdiBox m_screen{0, 0, 1024, 768};
  GdiBox m_workArea{0, 0, 1024, 768};
  GdiBox m_frameExtents{0, 0, 0, 0};
  int m_cursorShape = kCursorShapeArrow;
  std::function<bool()> m_waitScript;
};

}  // namespace plat
