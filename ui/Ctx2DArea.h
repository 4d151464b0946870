#pragma once
// The 2D drawing area: the display (drawing object and device context) joined to the area
// protocol windows use to attach, resize, paint and detach their surface. Every custom-drawn
// window paints through one. Painting goes through an off-screen buffer unless turned off, so a
// paint shows all at once.
//
// A paint: tools that replace the drawing draw alone; otherwise the area prepares, erases the
// content rectangle, draws its content and lets the overlay tools draw over it.
#include "core/CtbRect.h"
#include "ui/CtbRegion.h"
#include "ui/Ctx2DDisplay.h"
#include "ui/CtxArea.h"

class Ctb2DDraw;

class Ctx2DArea : public Ctx2DDisplay, public CtxArea {
 public:
  Ctx2DArea() = default;
  ~Ctx2DArea() override;

  virtual void OnBeforeAttach() {}
  virtual void OnAfterAttach() {}
  virtual void OnResize(int, int) {}
  virtual void OnPaintBegin() {}
  // Fills the rectangle with the drawing's background colour; a buffered area on black, and an
  // area told to skip black erases, leaves it as it is.
  virtual void EraseBackground(const CtbRect& rect);
  // The content of the area.
  virtual void Draw(Ctb2DDraw& draw) = 0;
  virtual void OnDetach() {}
  virtual void OnPaintPrepare() {}
  // The region a paint may touch, from the client rectangle in content coordinates: unbounded.
  virtual CtbRegion GetVisibleRegion(const CtbRect& rect);
  virtual void OnCreate() {}
  virtual void OnCreated() {}
  virtual void OnSize(int, int) {}
  virtual void OnShow(bool) {}
  virtual void OnDestroyWindow() {}
  // OnShow, unless a ShowArea of this area is running already.
  virtual void ShowArea(bool shown);

  // The area protocol.
  bool Attach(CtxWnd* window) override;
  void Resize(int width, int height) override;
  void PaintWithTools(const CtbRect& rect, const Tools& tools) override;
  void Detach() override;

  void SetBuffered(bool buffered) { m_buffered = buffered; }
  bool IsBuffered() const { return m_buffered; }
  // On by default: a black background is not erased. Areas that must always erase turn it off.
  void SetSkipBlackErase(bool skip) { m_skipBlackErase = skip; }
  bool IsSkippingBlackErase() const { return m_skipBlackErase; }

 private:
  bool m_buffered = true;
  bool m_inShow = false;
  bool m_skipBlackErase = true;
};
