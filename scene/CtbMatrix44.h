#pragma once
// The value types of scene transforms: a 4x4 double matrix, a 4-vector that doubles as a plane, a ray,
// and the intersection of a plane with a ray.
//
// Matrices follow OpenGL: points are columns and the sixteen elements are stored column by column, so
// element 4*c + r is row r, column c, elements 12..14 are the translation, and the array goes to
// glLoadMatrixd unchanged.
#include "geometry/CtbVect3.h"

class CtbVect4 {
 public:
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;

  constexpr CtbVect4() = default;
  constexpr CtbVect4(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
  void Set(double x_, double y_, double z_, double w_) {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
  }
  constexpr bool operator==(const CtbVect4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// The plane a*x + b*y + c*z + d = 0 held as (a, b, c, d); the normal need not be of unit length.
using CtbPlane = CtbVect4;

struct CtbRay {
  CtbVect3<double> origin;
  CtbVect3<double> direction;
};

class CtbMatrix44 {
 public:
  double m[16];

  // The identity.
  CtbMatrix44();
  explicit CtbMatrix44(const double (&elements)[16]);

  void Copy(const CtbMatrix44& other);
  // result = b * a in column-vector terms (a applied first): element 4i+j of the result is the sum over
  // k of a[4i+k] * b[4k+j]. The result may be a or b itself.
  static void Multiply(CtbMatrix44& result, const CtbMatrix44& a, const CtbMatrix44& b);
  // Gauss-Jordan elimination with partial pivoting. It never fails: pivots within 1e-15 of zero are
  // skipped, so a singular matrix gives a partial result and the zero matrix gives the identity.
  CtbMatrix44 Inverse() const;
  // Exact element-wise equality.
  bool operator==(const CtbMatrix44& other) const;

  // The affine part applied to a point; the fourth row is ignored (no division).
  CtbVect3<double> TransformPoint(const CtbVect3<double>& p) const;
  // The linear part only (elements 0-2, 4-6, 8-10).
  CtbVect3<double> TransformDirection(const CtbVect3<double>& d) const;
  // The full product with a homogeneous vector, without division.
  CtbVect4 TransformVector(const CtbVect4& v) const;
};

// The point where the ray's line meets the plane (it may lie behind the origin). False, with the point
// untouched, when the direction is parallel to the plane within 1e-10.
bool IntersectPlaneRay(const CtbPlane& plane, const CtbRay& ray, CtbVect3<double>& point);
