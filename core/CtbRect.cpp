/*
 * Integer rectangle tests and combinations that rely on ordered edges: left not above right, top
 * not above bottom. NormalizeRect swaps edges into that order.
 */
#include "core/CtbRect.h"

#include <algorithm>
#include <utility>

void CtbRect::SetRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_) {
  left = left_;
  top = top_;
  right = right_;
  bottom = bottom_;
}

bool CtbRect::PtInRect(const CtbPoint& point) const {
  return left <= point.x && point.x <= right && top <= point.y && point.y <= bottom;
}

void CtbRect::NormalizeRect() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

// Takes the inner edges. (0, 0, 10, 10) with (10, 0, 20, 10) gives (10, 0, 10, 10), which IsEmpty
// does not count as empty.
CtbRect CtbRect::Intersect(const CtbRect& other) const {
  CtbRect result(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                 std::min(bottom, other.bottom));
  if (result.right < result.left || result.bottom < result.top) return CtbRect();
  return result;
}

CtbRect CtbRect::Union(const CtbRect& other) const {
  if (IsEmpty()) return other;
  if (other.IsEmpty()) return *this;
  return CtbRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                 std::max(bottom, other.bottom));
}
