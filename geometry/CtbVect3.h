#pragma once
// The 3-vector every piece of geometry computes with: a plain value of three components.
//
// There is deliberately no normalising operation: callers scale by 1/sqrt(v.Dot(v)) themselves, so a
// zero vector turns into non-finite components instead of being silently kept.

template <typename T>
class CtbVect3 {
 public:
  T x;
  T y;
  T z;

  constexpr CtbVect3() : x(0), y(0), z(0) {}
  constexpr CtbVect3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
  // All three components set to v.
  constexpr explicit CtbVect3(T v) : x(v), y(v), z(v) {}

  constexpr CtbVect3 operator+(const CtbVect3& o) const { return CtbVect3(x + o.x, y + o.y, z + o.z); }
  constexpr CtbVect3 operator-(const CtbVect3& o) const { return CtbVect3(x - o.x, y - o.y, z - o.z); }
  constexpr CtbVect3 operator-() const { return CtbVect3(-x, -y, -z); }
  constexpr T Dot(const CtbVect3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr CtbVect3 operator*(T s) const { return CtbVect3(x * s, y * s, z * s); }
  // Multiplies by the reciprocal, so v / s and v * (1 / s) agree to the bit.
  constexpr CtbVect3 operator/(T s) const { return *this * (T(1) / s); }
  constexpr CtbVect3 Cross(const CtbVect3& o) const {
    return CtbVect3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
  }
  constexpr CtbVect3& operator*=(T s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const CtbVect3& o) const { return x == o.x && y == o.y && z == o.z; }

  // Component by index 0, 1, 2 (x, y, z), for code that chooses an axis at run time.
  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
