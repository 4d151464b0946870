#pragma once
// What a 2D drawing area paints with: the embedded drawing object and the device context it
// paints on now (a window's, or an off-screen buffer of a paint).
#include <memory>

#include "core/CtbRect.h"
#include "ui/Ctx2DDraw.h"

class CtbMemDC;

// The window side the display needs: a device context for drawing outside a paint, and giving it
// back. The window layer implements it.
class CtxDCWindow {
 public:
  virtual ~CtxDCWindow() = default;
  virtual plat::GdiDC* GetDC() = 0;
  virtual void ReleaseDC(plat::GdiDC* dc) = 0;
};

class Ctx2DDisplay {
 public:
  Ctx2DDisplay();
  Ctx2DDisplay(const Ctx2DDisplay&) = delete;
  Ctx2DDisplay& operator=(const Ctx2DDisplay&) = delete;
  virtual ~Ctx2DDisplay();

  // Prepares a context for painting (nearest-pixel stretching, transparent background, the
  // draw's background colour, brush origin at the window's origin) and makes it the display
  // context and the draw's target.
  virtual void AttachDC(plat::GdiDC* dc);

  // Paints through an off-screen buffer of the rectangle until EndBufferedPaint; false when no
  // buffer could be made (painting then goes on unbuffered).
  bool BeginBufferedPaint(const CtbRect& rect);
  // Copies the buffer onto the display context and draws there again.
  void EndBufferedPaint();
  // Drawing outside a paint: the window's context, attached; null without a window or context.
  Ctx2DDraw* BeginWindowDraw();
  void EndWindowDraw();
  Ctx2DDraw* GetDraw() { return &m_draw; }
  plat::GdiDC* GetDisplayDC() const { return m_displayDC; }
  CtbMemDC* GetBuffer() const { return m_buffer.get(); }
  void SetWindow(CtxDCWindow* window) { m_window = window; }
  CtxDCWindow* GetWindow() const { return m_window; }

 protected:
  Ctx2DDraw m_draw;
  plat::GdiDC* m_displayDC = nullptr;
  std::unique_ptr<CtbMemDC> m_buffer;
  CtxDCWindow* m_window = nullptr;
};
