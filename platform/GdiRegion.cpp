#include "platform/GdiRegion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat {

GdiRegion::GdiRegion() { pixman_region32_init(&m_region); }

GdiRegion::GdiRegion(const GdiBox& box) {
  if (box.IsEmpty()) {
    pixman_region32_init(&m_region);
  } else {
    pixman_region32_init_rect(&m_region, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                              static_cast<unsigned>(box.bottom - box.top));
  }
}

GdiRegion::GdiRegion(const GdiRegion& other) {
  pixman_region32_init(&m_region);
  pixman_region32_copy(&m_region, &other.m_region);
}

GdiRegion& GdiRegion::operator=(const GdiRegion& other) {
  if (this != &other) pixman_region32_copy(&m_region, &other.m_region);
  return *this;
}

GdiRegion::GdiRegion(GdiRegion&& other) noexcept {
  pixman_region32_init(&m_region);
  std::swap(m_region, other.m_region);
}

GdiRegion& GdiRegion::operator=(GdiRegion&& other) noexcept {
  std::swap(m_region, other.m_region);
  return *this;
}

GdiRegion::~GdiRegion() { pixman_region32_fini(&m_region); }

GdiRegion GdiRegion::Rectangle(const GdiBox& box) { return GdiRegion(box); }

GdiRegion GdiRegion::Ellipse(const GdiBox& box) {
  return FromSpans(RoundedBoxSpans(box, box.right - box.left, box.bottom - box.top));
}

GdiRegion GdiRegion::RoundRect(const GdiBox& box, int cornerWidth, int cornerHeight) {
  return FromSpans(RoundedBoxSpans(box, cornerWidth, cornerHeight));
}

GdiRegion GdiRegion::Polygon(const GdiPoint* points, int count, bool winding) {
  return FromSpans(PolygonSpans(points, count, winding));
}

GdiRegion GdiRegion::FromSpans(const std::vector<GdiSpan>& spans) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(spans.size());
  for (const GdiSpan& s : spans) {
    if (s.x1 > s.x0) boxes.push_back({s.x0, s.y, s.x1, s.y + 1});
  }
  GdiRegion region;
  pixman_region32_fini(&region.m_region);
  if (!pixman_region32_init_rects(&region.m_region, boxes.data(), static_cast<int>(boxes.size()))) {
    pixman_region32_init(&region.m_region);
  }
  return region;
}

void GdiRegion::Combine(const GdiRegion& a, const GdiRegion& b, Op op) {
  switch (op) {
    case Op::kAnd:
      pixman_region32_intersect(&m_region, &a.m_region, &b.m_region);
      break;
    case Op::kOr:
      pixman_region32_union(&m_region, &a.m_region, &b.m_region);
      break;
    case Op::kDiff:
      pixman_region32_subtract(&m_region, &a.m_region, &b.m_region);
      break;
    case Op::kXor: {
      GdiRegion aOnly, bOnly;
      pixman_region32_subtract(&aOnly.m_region, &a.m_region, &b.m_region);
      pixman_region32_subtract(&bOnly.m_region, &b.m_region, &a.m_region);
      pixman_region32_union(&m_region, &aOnly.m_region, &bOnly.m_region);
      break;
    }
  }
}

void GdiRegion::Offset(int dx, int dy) { pixman_region32_translate(&m_region, dx, dy); }

void GdiRegion::Clear() { pixman_region32_clear(&m_region); }

GdiBox GdiRegion::GetBox() const {
  if (IsEmpty()) return {};
  const pixman_box32_t* e = pixman_region32_extents(&m_region);
  return {e->x1, e->y1, e->x2, e->y2};
}

bool GdiRegion::IsEmpty() const { return !pixman_region32_not_empty(&m_region); }

bool GdiRegion::Contains(int x, int y) const {
  return pixman_region32_contains_point(&m_region, x, y, nullptr) != 0;
}

bool GdiRegion::operator==(const GdiRegion& other) const {
  if (IsEmpty() && other.IsEmpty()) return true;
  return pixman_region32_equal(&m_region, &other.m_region) != 0;
}

std::vector<GdiBox> GdiRegion::GetBoxes() const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &n);
  std::vector<GdiBox> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return out;
}

int GdiRegion::GetBoxCount() const { return pixman_region32_n_rects(&m_region); }

std::vector<GdiSpan> RoundedBoxSpans(const GdiBox& box, int cornerWidth, int cornerHeight) {
  std::vector<GdiSpan> spans;
  if (box.IsEmpty()) return spans;
  const double width = box.right - box.left;
  const double height = box.bottom - box.top;
  // Corner ellipses larger than the box are the box's own ellipse.
  const double rx = std::min(std::abs(cornerWidth) / 2.0, width / 2.0);
  const double ry = std::min(std::abs(cornerHeight) / 2.0, height / 2.0);
  spans.reserve(static_cast<size_t>(box.bottom - box.top));
  for (int y = box.top; y < box.bottom; ++y) {
    const double yc = y + 0.5;
    double inset = 0.0;
    if (rx > 0.0 && ry > 0.0) {
      double dy = 0.0;
      if (yc < box.top + ry) dy = box.top + ry - yc;
      else if (yc > box.bottom - ry) dy = yc - (box.bottom - ry);
      if (dy > 0.0) {
        const double t = dy / ry;
        if (t >= 1.0) continue;
        inset = rx - rx * std::sqrt(1.0 - t * t);
      }
    }
    // Pixels whose centres lie in [left + inset, right - inset].
    const double from = box.left + inset;
    const double to = box.right - inset;
    const int x0 = static_cast<int>(std::ceil(from - 0.5));
    const int x1 = static_cast<int>(std::floor(to - 0.5)) + 1;
    if (x1 > x0) spans.push_back({y, x0, x1});
  }
  return spans;
}

std::vector<GdiSpan> PolygonSpans(const GdiPoint* points, int count, bool winding) {
  std::vector<GdiSpan> spans;
  if (!points || count < 3) return spans;
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (int y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const GdiPoint& a = points[i];
      const GdiPoint& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      const bool down = b.y > a.y;
      const double y0 = down ? a.y : b.y;
      const double y1 = down ? b.y : a.y;
      if (yc < y0 || yc >= y1) continue;
      const double x = a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int inside = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      inside = winding ? inside + crossings[i].direction : (inside ^ 1);
      if (inside == 0) continue;
      // Pixels whose centres lie in [x_i, x_i+1).
      const int x0 = static_cast<int>(std::ceil(crossings[i].x - 0.5));
      const int x1 = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5));
      if (x1 > x0) spans.push_back({y, x0, x1});
    }
  }
  return spans;
}

}  // namespace plat
