/*
 * Keeps each window's geometry, damage and clipping in step with its place in the tree. Child
 * rectangles are relative to the parent, so positions come from walking the m_parent chain, and a
 * whole tree paints into the one image its top-level window owns. Damage flows down from a window
 * to its visible children and waits in m_invalid until BeginPaint turns it into the clip of a
 * drawing context.
 */
#include "platform/WindowTree.h"

#include <algorithm>

#include "platform/WindowSystem.h"

namespace plat {

namespace {

// Boxes that don't meet give inverted edges (0..10 and 20..30 give left 20, right 10), so callers
// test IsEmpty before using the result.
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

// An empty client area keeps the previous image. A new size frees the old bitmap, so a context
// from GetDC must not be used across a resize.
void Window::ResizeImage() {
  const GdiBox c = GetClientRect();
  if (c.right > 0 && c.bottom > 0 && (!m_image || m_image->Width() != c.right || m_image->Height() != c.bottom)) {
    m_image = GdiBitmap::Create(c.right, c.bottom);
  }
}

void Window::SetRect(const GdiBox& rect) {
  const bool resized = rect.right - rect.left != m_rect.right - m_rect.left ||
                       rect.bottom - rect.top != m_rect.bottom - m_rect.top;
  const GdiBox old = m_rect;
  m_rect = rect;
  if (!m_parent) {
    ResizeImage();
    if (m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  } else if (m_style & kWindowVisible) {
    // What the window covered before shows its parent (and the siblings beneath) again.
    m_parent->Invalidate(&old);
  }
  // Sent after the rectangle and image have changed, so the handler already sees the new size; a
  // pure move sends nothing.
  if (resized) {
    const GdiBox c = GetClientRect();
    m_system->SendMessage(this, kWmSize, 0, MakeLParam(c.right, c.bottom));
  }
  Invalidate();
}

void Window::SetText(const std::string& text) {
  m_text = text;
  if (!m_parent && m_system->m_backend) m_system->m_backend->OnTextChanged(*this);
}

bool Window::IsVisible() const {
  for (const Window* w = this; w; w = w->m_parent) {
    if (!(w->m_style & kWindowVisible)) return false;
  }
  return true;
}

// Owners are not followed, so a dialog still takes input while its owner is disabled.
bool Window::IsInputEnabled() const {
  for (const Window* w = this; w; w = w->m_parent) {
    if (w->m_style & kWindowDisabled) return false;
  }
  return true;
}

void Window::Show(bool shown) {
  const bool was = (m_style & kWindowVisible) != 0;
  m_style = shown ? (m_style | kWindowVisible) : (m_style & ~kWindowVisible);
  if (!m_parent && m_system->m_backend) m_system->m_backend->OnMovedOrShown(*this);
  // The visible bit is already cleared here, so the parent's Invalidate skips this window and
  // marks only what it covered.
  if (shown) Invalidate();
  else if (was && m_parent) m_parent->Invalidate(&m_rect);
}

void Window::Enable(bool enabled) { m_style = enabled ? (m_style & ~kWindowDisabled) : (m_style | kWindowDisabled); }

// The top-level rectangle is in screen coordinates, so the sum ends there: (5,5) in a child at
// (10,20) of a window at (100,50) gives (115,75).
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
  if (box.IsEmpty()) return;
  m_invalid.Combine(m_invalid, GdiRegion(box), GdiRegion::Op::kOr);
  for (Window* child : m_children) {
    if (!(child->m_style & kWindowVisible)) continue;
    const GdiBox r = child->m_rect;
    GdiBox part = Intersect(box, r);
    if (part.IsEmpty()) continue;
    // Into the child's coordinates: box {0,0,50,50} over a child at {30,10,80,40} overlaps in
    // {30,10,50,40}, passed on as {0,0,20,30}.
    part = {part.left - r.left, part.top - r.top, part.right - r.left, part.bottom - r.top};
    child->Invalidate(&part);
  }
}

void Window::Validate(const GdiBox* rect) {
  if (!rect) m_invalid.Clear();
  else m_invalid.Combine(m_invalid, GdiRegion(*rect), GdiRegion::Op::kDiff);
}

GdiBox Window::BoxInTopLevel() const {
  GdiBox box = GetClientRect();
  // Stops before adding the top-level window's own rectangle, which is a screen position and not
  // an offset in the image.
  for (const Window* w = this; w->m_parent; w = w->m_parent) {
    box.left += w->m_rect.left;
    box.right += w->m_rect.left;
    box.top += w->m_rect.top;
    box.bottom += w->m_rect.top;
  }
  return box;
}

GdiRegion Window::VisibleRegion() const {
  // Inside every ancestor.
  GdiBox visible = BoxInTopLevel();
  for (const Window* w = m_parent; w; w = w->m_parent) visible = Intersect(visible, w->BoxInTopLevel());
  if (visible.IsEmpty()) return GdiRegion();
  GdiRegion region(visible);
  const auto cut = [&region](const Window* w) {
    if (!(w->m_style & kWindowVisible)) return;
    const GdiBox b = w->BoxInTopLevel();
    if (!b.IsEmpty()) region.Combine(region, GdiRegion(b), GdiRegion::Op::kDiff);
  };
  // Never over the window's own children...
  for (const Window* child : m_children) cut(child);
  // ...nor over the windows above it or above one of its ancestors.
  for (const Window* w = this; w->m_parent; w = w->m_parent) {
    // Children are stored bottom to top, so only the siblings after w can cover it.
    const std::vector<Window*>& siblings = w->m_parent->m_children;
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end()) continue;
    for (++it; it != siblings.end(); ++it) cut(*it);
  }
  return region;
}

std::unique_ptr<GdiDC> Window::GetDC() {
  Window* top = GetTopLevel();
  GdiBitmap* image = top->m_image.get();
  if (!image) return nullptr;
  const GdiBox box = BoxInTopLevel();
  auto dc = std::make_unique<GdiDC>(image, box.left, box.top, box.right - box.left, box.bottom - box.top);
  GdiRegion visible = IsVisible() ? VisibleRegion() : GdiRegion();
  // The region is in top-level pixels, while the context's origin is the window's own corner.
  visible.Offset(-box.left, -box.top);
  dc->SetVisibleRgn(&visible);
  return dc;
}

std::unique_ptr<GdiDC> Window::BeginPaint() {
  std::unique_ptr<GdiDC> dc = IsVisible() ? GetDC() : nullptr;
  if (dc) {
    GdiRegion visible;
    dc->GetVisibleRgn(visible);
    visible.Combine(visible, m_invalid, GdiRegion::Op::kAnd);
    dc->SetVisibleRgn(&visible);
  }
  // Cleared even without a context, so a hidden window stops asking for paint; areas invalidated
  // while the handler draws are kept for the next paint.
  m_invalid.Clear();
  return dc;
}

}  // namespace plat
