/*
 * Builds a plane whose normal is turned by a reference point or direction, then classifies points
 * by the sign of a*x + b*y + c*z + d. Normals are not scaled to unit length, so Value and the
 * tolerance of GetSide are in units of the normal's length.
 */
#include "mesh/CtbHalfPlane.h"

CtbHalfPlane::CtbHalfPlane() : d_(-1), a_(0), b_(0), c_(0) {}

CtbHalfPlane::CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> normal, CtbVect3<double> reference) {
  SetOrientedAwayFrom(normal, normal.Dot(point), reference);
}

CtbHalfPlane::CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> u, CtbVect3<double> v,
                           CtbVect3<double> reference) {
  const CtbVect3<double> n = u.Cross(v);
  SetOrientedAwayFrom(n, n.Dot(point), reference);
}

CtbHalfPlane::CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> u, CtbVect3<double> v,
                           CtbVect3<double> direction, int) {
  CtbVect3<double> n = u.Cross(v);
  double offset = n.Dot(point);
  // Written as a negation so that a zero or NaN product also reverses the normal.
  if (!(n.Dot(direction) > 0)) {
    n = -n;
    offset = -offset;
  }
  a_ = n.x;
  b_ = n.y;
  c_ = n.z;
  d_ = -offset;
}

// offset is normal . point for a point of the plane. The normal is reversed when the reference point
// would otherwise have a value of 0 or more, so it lies on the non-positive side.
void CtbHalfPlane::SetOrientedAwayFrom(const CtbVect3<double>& normal, double offset,
                                       const CtbVect3<double>& reference) {
  // With normal (0,0,1), offset 1 and reference (0,0,5) the value is 4, so the plane is stored as
  // c = -1, d = 1 and the reference gets -4.
  if (normal.Dot(reference) - offset >= 0) {
    a_ = -normal.x;
    b_ = -normal.y;
    c_ = -normal.z;
    d_ = offset;
  } else {
    a_ = normal.x;
    b_ = normal.y;
    c_ = normal.z;
    d_ = -offset;
  }
}

double CtbHalfPlane::Value(const CtbVect3<double>& x) const { return c_ * x.z + b_ * x.y + a_ * x.x + d_; }

int CtbHalfPlane::GetSide(const CtbVect3<double>* x) const {
  const double value = Value(*x);
  if (value == 0) return kOnPlane;
  return value > 0 ? kPositive : kNegative;
}

int CtbHalfPlane::GetSide(const CtbVect3<double>* x, double tolerance) const {
  const double value = Value(*x);
  // Both bounds are strict, so with tolerance 0 a value of 0 is kNegative here, unlike in the
  // exact overload.
  if (-tolerance < value && value < tolerance) return kOnPlane;
  return value > tolerance ? kPositive : kNegative;
}

CtbVect3<double>* CtbHalfPlane::IntersectLine(CtbVect3<double>* out, const CtbVect3<double>* p,
                                              const CtbVect3<double>* q) const {
  const double atP = b_ * p->y + c_ * p->z + a_ * p->x;
  const double along = (c_ * q->z + b_ * q->y + a_ * q->x) - atP;
  if (along == 0) {
    *out = CtbVect3<double>();
    return out;
  }
  // For the plane z = 1 with p at z = 0 and q at z = 4, s is -1/4; subtracting it moves p a
  // quarter of the way to q.
  const double s = (atP + d_) / along;
  *out = *p - (*q - *p) * s;
  return out;
}

double SquaredDistanceToPlane(const CtbHalfPlane* plane, const CtbVect3<double>* x) {
  const double value = plane->Value(*x);
  const CtbVect3<double> n = plane->Normal();
  // Dividing by the squared length cancels the normal's scale: value 4 with normal (0,0,2) gives
  // 16 / 4 = 4, a distance of 2.
  return value * value / (n.z * n.z + n.y * n.y + n.x * n.x);
}
