#pragma once
// An oriented plane a*x + b*y + c*z + d = 0 that splits space into a positive side, a negative side and
// the plane itself. The constructors choose the orientation from a reference point (which ends up on
// the non-positive side) or a reference direction (which the normal then points along), so callers can
// ask on which side of a surface feature a point lies.
#include "geometry/CtbVect3.h"

class CtbHalfPlane {
 public:
  // Side codes of GetSide.
  static constexpr int kNegative = 0;
  static constexpr int kPositive = 1;
  static constexpr int kOnPlane = 2;

  // Zero normal and d = -1: every point lies on the negative side.
  CtbHalfPlane();
  // Through point with normal or -normal, whichever leaves reference at a value of at most 0.
  CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> normal, CtbVect3<double> reference);
  // Through point, spanned by u and v, oriented by a reference point as above.
  CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> u, CtbVect3<double> v, CtbVect3<double> reference);
  // Through point, spanned by u and v, with the normal pointing along direction (the last argument only
  // selects this form). A direction at right angles to u x v gives the reversed normal.
  CtbHalfPlane(CtbVect3<double> point, CtbVect3<double> u, CtbVect3<double> v, CtbVect3<double> direction,
               int byDirection);
  virtual ~CtbHalfPlane() = default;

  // The plane's value at x, summed as c*z + b*y + a*x + d.
  double Value(const CtbVect3<double>& x) const;
  // kOnPlane when the value is exactly 0, kPositive when above 0, kNegative otherwise.
  int GetSide(const CtbVect3<double>* x) const;
  // kOnPlane strictly inside (-tolerance, tolerance), kPositive above tolerance, kNegative otherwise (a
  // value equal to the tolerance counts as negative).
  int GetSide(const CtbVect3<double>* x, double tolerance) const;
  // The point where the line through p and q meets the plane (not limited to the segment); (0, 0, 0)
  // when the line is parallel to the plane. Written to out, which is also returned.
  CtbVect3<double>* IntersectLine(CtbVect3<double>* out, const CtbVect3<double>* p,
                                  const CtbVect3<double>* q) const;

  double d() const { return d_; }
  CtbVect3<double> Normal() const { return CtbVect3<double>(a_, b_, c_); }

 private:
  void SetOrientedAwayFrom(const CtbVect3<double>& normal, double offset, const CtbVect3<double>& reference);

  double d_;
  double a_;
  double b_;
  double c_;
};

// Value at x squared over the squared length of the normal. The default plane (zero normal) has no
// distance.
double SquaredDistanceToPlane(const CtbHalfPlane* plane, const CtbVect3<double>* x);
