#pragma once
// A plain two-component vector: x then y, no virtual operations.

template <class T>
struct CtbVect2 {
  T x{};
  T y{};

  constexpr CtbVect2() = default;
  constexpr CtbVect2(T x_, T y_) : x(x_), y(y_) {}

  constexpr CtbVect2 operator+(const CtbVect2& other) const { return {x + other.x, y + other.y}; }
  constexpr CtbVect2 operator-(const CtbVect2& other) const { return {x - other.x, y - other.y}; }
  constexpr bool operator==(const CtbVect2& other) const = default;
};
