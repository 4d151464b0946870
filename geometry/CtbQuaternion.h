#pragma once
// Unit quaternions for rotations: averaging, interpolation and the rotation-vector form go through
// them. Components are stored vector part first (x, y, z) and scalar last (w); the identity is
// (0, 0, 0, 1). Nothing here normalises its input: the conversions to a matrix or an axis assume a
// unit quaternion.
#include <iosfwd>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

struct CtbQuaternion {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 1;

  constexpr CtbQuaternion() = default;
  constexpr CtbQuaternion(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const CtbQuaternion& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
};

// An axis (any non-zero length) and an angle as a rotation.
struct CtbAxisAngle {
  CtbVect3<double> axis;
  double angle = 0;
};

// The axis need not be of unit length; a zero axis gives non-finite components.
CtbQuaternion QuaternionFromAxisAngle(const CtbVect3<double>& axis, double angle);
// Axis times angle; the zero vector is the identity.
CtbQuaternion QuaternionFromRotationVector(const CtbVect3<double>& v);
CtbMatrix33 QuaternionToMatrix(const CtbQuaternion& q);
// Shepperd's method: the branch is chosen by the largest of the trace and the diagonal, so the
// square root is always taken of a value well away from zero.
CtbQuaternion QuaternionFromMatrix(const CtbMatrix33& m);
// Unit axis and angle in [0, pi], for the equivalent quaternion with w >= 0.
CtbAxisAngle QuaternionToAxisAngle(const CtbQuaternion& q);
CtbVect3<double> QuaternionToRotationVector(const CtbQuaternion& q);
// Hamilton product p * q (q applied first when both act on vectors).
CtbQuaternion QuaternionProduct(const CtbQuaternion& p, const CtbQuaternion& q);
// The rotation of q with its angle scaled by t.
CtbQuaternion QuaternionPower(const CtbQuaternion& q, double t);
double QuaternionDot(const CtbQuaternion& p, const CtbQuaternion& q);

// x, y, z and w separated by single spaces, with the stream's formatting of doubles.
void QuaternionWrite(std::ostream& out, const CtbQuaternion& q);
// Reads four doubles in the same order; a failed extraction leaves the stream failed.
CtbQuaternion QuaternionRead(std::istream& in);

// The rotation that turns the direction of a onto the direction of b; the identity when either is
// (nearly) zero or they point the same way, a half-turn about a perpendicular axis when they are
// opposite.
CtbQuaternion QuaternionFromTwoVectors(const CtbVect3<double>& a, const CtbVect3<double>& b);
// Index of the largest component; ties go to the later component.
int LargestComponentIndex(const CtbVect3<double>& v);
