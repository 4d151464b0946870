#pragma once
// A point in window coordinates.
#include <cstdint>

#include "core/CtbVect2.h"

class CtbPoint : public CtbVect2<int32_t> {
public:
  CtbPoint() = default;
  CtbPoint(int32_t x_, int32_t y_) : CtbVect2<int32_t>(x_, y_) {}
  // Unpacks a point packed in a window message: x in the low 16 bits, y in the next 16, each
  // signed, so positions left of or above a window come back negative.
  explicit CtbPoint(intptr_t packed)
      : CtbVect2<int32_t>(static_cast<int16_t>(packed & 0xFFFF),
                          static_cast<int16_t>((packed >> 16) & 0xFFFF)) {}
  virtual ~CtbPoint() = default;
  CtbPoint(const CtbPoint&) = default;
  CtbPoint& operator=(const CtbPoint&) = default;

  CtbPoint operator+(const CtbPoint& other) const { return {x + other.x, y + other.y}; }
  CtbPoint operator-(const CtbPoint& other) const { return {x - other.x, y - other.y}; }
  bool operator==(const CtbPoint& other) const { return x == other.x && y == other.y; }
};
