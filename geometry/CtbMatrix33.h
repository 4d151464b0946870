#pragma once
// A 3x3 matrix of doubles stored row by row (M00, M01, M02, M10, ..., M22): rotations, intrinsic
// matrices and homographies. A plain value; every operation is in closed form and none tests for a
// zero determinant, so a singular matrix yields non-finite values rather than an error.
#include "geometry/CtbVect3.h"

class CtbMatrix33 {
 public:
  // Row-major elements; element (i, j) is m[3 * i + j].
  double m[9];

  // The identity: the neutral rotation, which is what a fresh matrix most often stands for.
  CtbMatrix33();
  CtbMatrix33(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
              double m21, double m22);

  static CtbMatrix33 Identity() { return CtbMatrix33(); }
  static CtbMatrix33 Zero() { return CtbMatrix33(0, 0, 0, 0, 0, 0, 0, 0, 0); }
  // The matrix whose rows are a, b, c.
  static CtbMatrix33 FromRows(const CtbVect3<double>& a, const CtbVect3<double>& b,
                              const CtbVect3<double>& c);
  // The matrix whose columns are a, b, c.
  static CtbMatrix33 FromColumns(const CtbVect3<double>& a, const CtbVect3<double>& b,
                                 const CtbVect3<double>& c);

  double& operator()(int i, int j) { return m[3 * i + j]; }
  double operator()(int i, int j) const { return m[3 * i + j]; }
  CtbVect3<double> Row(int i) const { return CtbVect3<double>(m[3 * i], m[3 * i + 1], m[3 * i + 2]); }
  CtbVect3<double> Column(int j) const { return CtbVect3<double>(m[j], m[3 + j], m[6 + j]); }

  CtbVect3<double> MultVect(const CtbVect3<double>& v) const;
  CtbMatrix33 operator*(const CtbMatrix33& o) const;
  CtbMatrix33 Transpose() const;
  double Determinant() const;
  // Adjugate over the determinant.
  CtbMatrix33 Inverse() const;

  bool operator==(const CtbMatrix33& o) const;
};
