/*
 * Builds, multiplies, transposes and inverts 3x3 matrices by writing out the elements of the
 * row-major array. Operands are left unchanged and results come back by value, so a product can be
 * assigned to one of its own factors. Inverse relies on Determinant for its single division.
 */
#include "geometry/CtbMatrix33.h"

CtbMatrix33::CtbMatrix33() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

CtbMatrix33::CtbMatrix33(double m00, double m01, double m02, double m10, double m11, double m12,
                         double m20, double m21, double m22)
    : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

CtbMatrix33 CtbMatrix33::FromRows(const CtbVect3<double>& a, const CtbVect3<double>& b,
                                  const CtbVect3<double>& c) {
  return CtbMatrix33(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

// Each stored row takes one component from all three vectors: columns (1,2,3), (4,5,6), (7,8,9)
// are stored as 1, 4, 7, 2, 5, 8, 3, 6, 9.
CtbMatrix33 CtbMatrix33::FromColumns(const CtbVect3<double>& a, const CtbVect3<double>& b,
                                     const CtbVect3<double>& c) {
  return CtbMatrix33(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
}

CtbVect3<double> CtbMatrix33::MultVect(const CtbVect3<double>& v) const {
  return CtbVect3<double>(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                          m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

CtbMatrix33 CtbMatrix33::operator*(const CtbMatrix33& o) const {
  CtbMatrix33 r = Zero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
  return r;
}

CtbMatrix33 CtbMatrix33::Transpose() const {
  return CtbMatrix33(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}

double CtbMatrix33::Determinant() const {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The cofactors are written already transposed, so element (0, 1) is the cofactor of (1, 0). For
// diag(2, 4, 5) the determinant is 40 and the first element 20 / 40 = 0.5.
CtbMatrix33 CtbMatrix33::Inverse() const {
  const double inv = 1.0 / Determinant();
  return CtbMatrix33((m[4] * m[8] - m[5] * m[7]) * inv, (m[2] * m[7] - m[1] * m[8]) * inv,
                     (m[1] * m[5] - m[2] * m[4]) * inv, (m[5] * m[6] - m[3] * m[8]) * inv,
                     (m[0] * m[8] - m[2] * m[6]) * inv, (m[2] * m[3] - m[0] * m[5]) * inv,
                     (m[3] * m[7] - m[4] * m[6]) * inv, (m[1] * m[6] - m[0] * m[7]) * inv,
                     (m[0] * m[4] - m[1] * m[3]) * inv);
}

// Exact comparison without tolerance; a matrix holding a NaN is unequal even to itself.
bool CtbMatrix33::operator==(const CtbMatrix33& o) const {
  for (int i = 0; i < 9; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}
