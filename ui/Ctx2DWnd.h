#pragma once
// The window that hosts a 2D drawing area and drives it from its messages: creation attaches the
// area (a refusal fails the creation), destruction detaches it, sizes reach its resize and size
// hooks, showing reaches its show hook, and painting runs the paint sequence below. Erasing the
// background by itself does nothing: the paint erases.
//
// The paint: clip bounds from the area's visible region; the frame (when the window has one)
// drawn by DrawFrame, which moves the content inside it; the corner between two scroll bars
// filled by the look-and-feel; then the area paints the content rectangle with the tools the
// window's tool names for this view. Drawing coordinates are those of the scrolled content.
#include "ui/Ctx2DArea.h"
#include "ui/CtxWnd.h"

class Ctx2DWnd : public CtxWnd, public Ctx2DArea {
 public:
  Ctx2DWnd() = default;
  // Destroys the window and detaches the area.
  ~Ctx2DWnd() override;

  using CtxWnd::GetWindow;

  // The area's release hook first, then the window goes.
  void DestroyWindow() override;
  intptr_t OnUnhandledMessage(unsigned message, plat::WParam wParam, plat::LParam lParam) override;
  // The display's preparation, then the origins at the scroll position: drawing coordinates are
  // content coordinates. An off-screen buffer keeps the origin it was made with.
  void AttachDC(plat::GdiDC* dc) override;
  // Shows or hides the window; a change of state reaches the show hook as the show message does.
  void ShowWindow(bool shown);
  void Show(bool shown) override { ShowWindow(shown); }

 protected:
  // The paint sequence, on the display context already attached.
  void PaintWindow();
};
