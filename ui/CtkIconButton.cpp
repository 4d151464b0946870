/*
 * Keeps a button's state in four flags (pressed, hover, tracking, selected) and derives its whole
 * look from three of them at paint time. Mouse messages and SetPressed change the flags and
 * invalidate the window, and the next paint message lets DrawItem pick the icon and frame.
 * Hovering and pushing share one mouse capture, so the move and button-up handlers check who owns
 * it before they take or release it. The window pointer is set by the create message and cleared
 * by the destroy message.
 */
#include "ui/CtkIconButton.h"

#include "platform/GdiResources.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

plat::GdiPoint PointOf(plat::LParam lParam) {
  return {plat::LowWord(static_cast<uintptr_t>(lParam)), plat::HighWord(static_cast<uintptr_t>(lParam))};
}

// The pin pictures, 16 by 16 on the transparent colour: lying on its side (not pinned) or pushed
// in, point down (pinned).
std::unique_ptr<plat::GdiBitmap> DrawPin(bool pinned) {
  auto picture = plat::GdiBitmap::Create(16, 16);
  if (!picture) return nullptr;
  // Pixels left untouched by the drawing below keep this colour, and DrawIconPicture skips them.
  picture->Fill(CtkIconButton::kTransparentPixel);
  plat::GdiDC dc(picture.get());
  dc.SelectPen({plat::GdiPen::kSolid, 1, 0});
  dc.SelectBrush(plat::GdiBrush::Solid(plat::MakeColorRef(255, 255, 255)));
  if (pinned) {
    dc.Rectangle(5, 1, 11, 8);   // the head
    dc.MoveTo(3, 8);             // the collar
    dc.LineTo(13, 8);
    dc.MoveTo(8, 8);             // the needle
    dc.LineTo(8, 15);
  } else {
    dc.Rectangle(8, 5, 15, 11);
    dc.MoveTo(8, 3);
    dc.LineTo(8, 13);
    dc.MoveTo(1, 8);
    dc.LineTo(8, 8);
  }
  return picture;
}

// Copies the picture's opaque pixels with their top-left at (x, y).
void DrawIconPicture(plat::GdiDC& dc, const plat::GdiBitmap* picture, int x, int y) {
  if (!picture) return;
  for (int row = 0; row < picture->Height(); ++row)
    for (int column = 0; column < picture->Width(); ++column) {
      const uint32_t pixel = picture->Pixel(column, row);
      if (pixel != CtkIconButton::kTransparentPixel) dc.SetPixel(x + column, y + row, plat::ColorOfPixel(pixel));
    }
}

}  // namespace

CtkIconButton::~CtkIconButton() { DestroyWindow(); }

std::unique_ptr<plat::GdiBitmap> CtkIconButton::LoadIcon(int id) {
  if (auto picture = plat::LoadBitmapResource(id, false)) return picture;
  if (id == 10007) return DrawPin(false);
  if (id == 10008) return DrawPin(true);
  return nullptr;
}

// An icon that can't be loaded doesn't fail creation; the button then shows only its background
// and frame. The window pointer is filled in by OnMessage during CreateWindow, so a second call
// while the window exists returns false and leaves the icons alone.
bool CtkIconButton::Create(plat::Window* parent, int normalIconId, int pressedIconId, const CtbRect& rect,
                           int controlId) {
  if (m_window || !parent) return false;
  m_normalIcon = LoadIcon(normalIconId);
  m_pressedIcon = LoadIcon(pressedIconId);
  return System().CreateWindow(this, parent, {rect.left, rect.top, rect.right, rect.bottom},
                               plat::kWindowChild | plat::kWindowVisible, controlId) != nullptr;
}

void CtkIconButton::DestroyWindow() {
  if (m_window && System().IsWindow(m_window)) System().DestroyWindow(m_window);
  m_window = nullptr;
}

// The state is kept even without a window, so it can be set before Create.
void CtkIconButton::SetPressed(bool pressed) {
  if (pressed == m_pressed) return;
  m_pressed = pressed;
  if (!m_window) return;
  m_window->Invalidate();
  System().UpdateWindow(m_window);
}

// Hit-tests in screen coordinates, so a point covered by another window doesn't count as over.
// Needs an existing window.
bool CtkIconButton::IsOver(plat::GdiPoint point) const {
  return System().WindowFromPoint(m_window->ClientToScreen(point)) == m_window;
}

void CtkIconButton::DrawItem(plat::GdiDC& dc) {
  const plat::GdiBox c = m_window->GetClientRect();
  dc.SetBkColor(plat::GetSysColor(plat::kColorBtnFace));
  dc.FillOpaque(c.left, c.top, c.right, c.bottom);
  const plat::GdiBitmap* icon = m_pressed ? m_pressedIcon.get() : m_normalIcon.get();
  if (m_hover || m_pressed || m_selected) {
    const bool raised = m_hover && !m_pressed && !m_selected;
    const plat::ColorRef light = plat::GetSysColor(plat::kColorBtnHighlight);
    const plat::ColorRef shadow = plat::GetSysColor(plat::kColorBtnShadow);
    const plat::ColorRef topLeft = raised ? light : shadow;
    const plat::ColorRef bottomRight = raised ? shadow : light;
    // LineTo leaves out its end point. In a 20 by 20 client area the first pen runs from (0, 19)
    // up to (0, 0) and right to column 18; the second continues from (19, 0) down and back to x =
    // -1, so that column 0 is painted too.
    dc.SelectPen({plat::GdiPen::kSolid, 1, topLeft});
    dc.MoveTo(c.left, c.bottom - 1);
    dc.LineTo(c.left, c.top);
    dc.LineTo(c.right - 1, c.top);
    dc.SelectPen({plat::GdiPen::kSolid, 1, bottomRight});
    dc.LineTo(c.right - 1, c.bottom - 1);
    dc.LineTo(c.left - 1, c.bottom - 1);
  }
  DrawIconPicture(dc, icon, 0, 0);
}

void CtkIconButton::OnMouseMove(plat::WParam keys, plat::GdiPoint point) {
  const bool leftDown = (keys & plat::kMkLButton) != 0;
  plat::Window* capture = System().GetCapture();
  // The button is held and another window has the capture: a drag begun elsewhere, which must not
  // be robbed of it.
  if (leftDown && !m_hover && capture && capture != m_window) return;
  if (capture != m_window) {
    m_hover = true;
    System().SetCapture(m_window);
    m_window->Invalidate();
  } else if (!IsOver(point)) {
    if (m_hover) {
      m_hover = false;
      m_window->Invalidate();
    }
    // With the left button still down the capture stays, so that the button-up arrives here even
    // outside the window.
    if (!leftDown) System().ReleaseCapture();
  } else if (!m_hover) {
    m_hover = true;
    m_window->Invalidate();
  }
  // A button pushed down shows itself pushed only while the mouse is over it.
  if (m_tracking) {
    const bool over = IsOver(point);
    if (over != m_selected) {
      m_selected = over;
      m_window->Invalidate();
    }
  }
}

intptr_t CtkIconButton::OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::kWmCreate:
      m_window = &window;
      return 0;
    case plat::kWmPaint:
      if (auto dc = window.BeginPaint()) DrawItem(*dc);
      return 0;
    case plat::kWmMouseMove:
      OnMouseMove(wParam, PointOf(lParam));
      return 0;
    case plat::kWmLButtonDown:
    // The second press of a quick pair arrives as a double click; handled as a plain press, it
    // still yields its own click.
    case plat::kWmLButtonDblClk:
      m_tracking = true;
      m_selected = true;
      System().SetCapture(&window);
      window.Invalidate();
      return 0;
    case plat::kWmLButtonUp: {
      if (!m_tracking) return 0;
      // Evaluated before the flags are cleared. The command goes out last because the parent
      // handles it synchronously and may destroy this button; nothing after it touches the window
      // or members.
      const bool clicked = m_selected && IsOver(PointOf(lParam));
      m_tracking = false;
      m_selected = false;
      if (System().GetCapture() == &window) System().ReleaseCapture();
      window.Invalidate();
      if (clicked && window.GetParent())
        System().SendMessage(window.GetParent(), plat::kWmCommand, static_cast<plat::WParam>(window.GetControlId()),
                             reinterpret_cast<plat::LParam>(&window));
      return 0;
    }
    case plat::kWmDestroy:
      if (System().GetCapture() == &window) System().ReleaseCapture();
      m_window = nullptr;
      break;
    default:
      break;
  }
  return System().DefWindowProc(&window, message, wParam, lParam);
}
