#pragma once
// An integer rectangle in window coordinates. Unlike the window system's own rule, the right and
// bottom edges belong to the rectangle when a point is tested.
#include <cstdint>

#include "core/CtbPoint.h"
#include "platform/PlatRect.h"

class CtbRect : public plat::Rect {
public:
  CtbRect() : plat::Rect{0, 0, 0, 0} {}
  CtbRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
      : plat::Rect{left_, top_, right_, bottom_} {}
  virtual ~CtbRect() = default;
  CtbRect(const CtbRect&) = default;
  CtbRect& operator=(const CtbRect&) = default;

  void SetRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_);
  // Both may be negative.
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool PtInRect(const CtbPoint& point) const;
  void NormalizeRect();
  // The overlap; (0, 0, 0, 0) when the two do not meet, while a touching edge gives a rectangle of
  // zero width or height.
  CtbRect Intersect(const CtbRect& other) const;
  // The bounding rectangle; an empty rectangle (zero width and height) does not count.
  CtbRect Union(const CtbRect& other) const;
  // True only when width and height are both 0.
  bool IsEmpty() const { return Width() == 0 && Height() == 0; }
  CtbPoint GetCenter() const { return CtbPoint((left + right) / 2, (top + bottom) / 2); }

  bool operator==(const CtbRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};
