#pragma once
// An owner-drawn push button that shows one of two icons (normal, pressed) and a hover frame: a
// raised frame while the mouse is over it, a sunken one while it is pressed down or held in its
// pressed state. A click sends the command message with its id to the parent window.
//
// While hovering the button holds the mouse capture, so that it sees the mouse leave.
//
// Icons are bitmap resources whose magenta pixels (255, 0, 255) are transparent. The sheet's pin
// pictures are drawn here when no resource of their id is registered.
#include <memory>

#include "core/CtbRect.h"
#include "platform/Window.h"

class CtkIconButton : public plat::WindowHandler {
 public:
  // The transparent colour of icon pictures, as a stored pixel.
  static constexpr uint32_t kTransparentPixel = 0xFF00FF;

  CtkIconButton() = default;
  ~CtkIconButton() override;
  CtkIconButton(const CtkIconButton&) = delete;
  CtkIconButton& operator=(const CtkIconButton&) = delete;

  // Loads both icons, then creates the button as a visible child. False when the window could not
  // be made.
  bool Create(plat::Window* parent, int normalIconId, int pressedIconId, const CtbRect& rect, int controlId);
  void DestroyWindow();
  plat::Window* GetWindow() const { return m_window; }
  // A change redraws the button at once.
  void SetPressed(bool pressed);
  bool IsPressed() const { return m_pressed; }
  bool IsHovering() const { return m_hover; }
  // Pushed down by the left button with the mouse over it.
  bool IsSelected() const { return m_selected; }
  const plat::GdiBitmap* GetIcon(bool pressed) const { return pressed ? m_pressedIcon.get() : m_normalIcon.get(); }

  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override;

  // The picture of an icon resource: the registered bitmap, else the built-in pin pictures for
  // the pin's two ids, else null.
  static std::unique_ptr<plat::GdiBitmap> LoadIcon(int id);

 private:
  void DrawItem(plat::GdiDC& dc);
  void OnMouseMove(plat::WParam keys, plat::GdiPoint point);
  bool IsOver(plat::GdiPoint point) const;

  std::unique_ptr<plat::GdiBitmap> m_normalIcon;
  std::unique_ptr<plat::GdiBitmap> m_pressedIcon;
  bool m_pressed = false;
  bool m_hover = false;
  // The left button went down on the button and is still held.
  bool m_tracking = false;
  bool m_selected = false;
  plat::Window* m_window = nullptr;
};
