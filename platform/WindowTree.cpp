#include "platform/WindowTree.h"

#include <algorithm>

#include "platform/WindowSystem.h"

namespace plat {

namespace {

GdiBox Intersect(const GdiBox& a, const GdiBox& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

Window::Window(WindowSystem* system, WindowHandler* handler, Window* parent, const GdiBox& rect, int style,
               int controlId)
    : m_system(system), m_handler(handler), m_parent(parent), m_rect(rect), m_style(style), m_controlId(controlId) {
  if (!parent) ResizeImage();
}

Window::~Window() = default;

Window* Window::GetTopLevel() {
  Window* w = this;
  while (w->m_parent) w = w->m_parent;
  return w;
}

void Window::ResizeImage() {
  const GdiBox c = GetClientRect();
  if (c.right > 0 && c.bottom > 0 && (!m_image || m_image->Width() != c.right || m_image->Height() != c.bottom)) {
    m_image = GdiBitmap::Create(c.right, c.bottom);
  }
}

void Window::SetRect(const GdiBox& rect) {
  const bool resized = rect.right - rect.left != m_rect.right - m_rect.left ||
                       rect.bottom - rect.top != m_rect.bottom - m_rect.top;
  m_rect = rect;
  if (!m_parent) {
    ResizeImage();
    if (m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  }
  if (resized) {
    const GdiBox c = GetClientRect();
    m_system->SendMessage(this, kWmSize, 0, MakeLParam(c.right, c.bottom));
  }
  Invalidate();
}

bool Window::IsVisible() const {
  for (const Window* w = this; w; w = w->m_parent) {
    if (!(w->m_style & kWindowVisible)) return false;
  }
  return true;
}

void Window::Show(bool shown) {
  m_style = shown ? (m_style | kWindowVisible) : (m_style & ~kWindowVisible);
  if (!m_parent && m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  if (shown) Invalidate();
}

void Window::Enable(bool enabled) { m_style = enabled ? (m_style & ~kWindowDisabled) : (m_style | kWindowDisabled); }

GdiPoint Window::ClientToScreen(GdiPoint p) const {
  for (const Window* w = this; w; w = w->m_parent) {
    p.x += w->m_rect.left;
    p.y += w->m_rect.top;
  }
  return p;
}

GdiPoint Window::ScreenToClient(GdiPoint p) const {
  const GdiPoint origin = ClientToScreen({0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

void Window::Invalidate(const GdiBox* rect) {
  const GdiBox box = rect ? Intersect(*rect, GetClientRect()) : GetClientRect();
  if (!box.IsEmpty()) m_invalid.Combine(m_invalid, GdiRegion(box), GdiRegion::Op::kOr);
}

void Window::Validate(const GdiBox* rect) {
  if (!rect) m_invalid.Clear();
  else m_invalid.Combine(m_invalid, GdiRegion(*rect), GdiRegion::Op::kDiff);
}

std::unique_ptr<GdiDC> Window::GetDC() {
  if (!IsVisible()) return nullptr;
  Window* top = GetTopLevel();
  GdiBitmap* image = top->m_image.get();
  if (!image) return nullptr;
  // The part of the window that its ancestors leave visible, in the top-level's client pixels.
  const GdiPoint origin = ClientToScreen({0, 0});
  const GdiPoint topOrigin = top->ClientToScreen({0, 0});
  GdiBox visible{origin.x - topOrigin.x, origin.y - topOrigin.y, 0, 0};
  visible.right = visible.left + (m_rect.right - m_rect.left);
  visible.bottom = visible.top + (m_rect.bottom - m_rect.top);
  for (const Window* w = m_parent; w; w = w->m_parent) {
    const GdiPoint o = w->ClientToScreen({0, 0});
    const GdiBox box{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + (w->m_rect.right - w->m_rect.left),
                     o.y - topOrigin.y + (w->m_rect.bottom - w->m_rect.top)};
    visible = Intersect(visible, box);
  }
  const int x = origin.x - topOrigin.x, y = origin.y - topOrigin.y;
  auto dc = std::make_unique<GdiDC>(image, x, y, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
  GdiRegion clip(visible.IsEmpty() ? GdiBox{} : visible);
  clip.Offset(-x, -y);
  dc->SelectClipRgn(&clip);
  return dc;
}

std::unique_ptr<GdiDC> Window::BeginPaint() {
  std::unique_ptr<GdiDC> dc = GetDC();
  if (dc) {
    GdiRegion clip;
    dc->GetClipRgn(clip);
    clip.Combine(clip, m_invalid, GdiRegion::Op::kAnd);
    dc->SelectClipRgn(&clip);
  }
  m_invalid.Clear();
  return dc;
}

}  // namespace plat
