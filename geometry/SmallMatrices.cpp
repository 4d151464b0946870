/*
 * Packs, slices and inverts small row-major matrices held in flat arrays, with each element
 * reached by fixed index arithmetic. The affine inverse is assembled from the packing and slicing
 * helpers, while the 4x4 determinant and inverse both start from one shared adjugate. Row and
 * column indices are not range-checked, so callers must keep them within the matrix.
 */
#include "geometry/SmallMatrices.h"

Affine34 Affine34Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; }

Affine34 MakeAffine34(const CtbMatrix33& a, const CtbVect3<double>& t) {
  // The translation is interleaved at indices 3, 7 and 11, the end of each row; Affine34Linear
  // skips those same positions.
  return {a.m[0], a.m[1], a.m[2], t.x, a.m[3], a.m[4], a.m[5], t.y, a.m[6], a.m[7], a.m[8], t.z};
}

CtbMatrix33 Affine34Linear(const Affine34& t) {
  return CtbMatrix33(t[0], t[1], t[2], t[4], t[5], t[6], t[8], t[9], t[10]);
}

std::array<double, 4> Affine34Row(const Affine34& t, int i) {
  return {t[4 * i], t[4 * i + 1], t[4 * i + 2], t[4 * i + 3]};
}

CtbVect3<double> Affine34Column(const Affine34& t, int j) {
  // Rows are four apart, so j = 3 picks indices 3, 7 and 11, the translation.
  return CtbVect3<double>(t[j], t[4 + j], t[8 + j]);
}

Affine34 Affine34Inverse(const Affine34& t) {
  const CtbMatrix33 inv = Affine34Linear(t).Inverse();
  // Solving y = A x + t for x gives A^-1 y - A^-1 t. With A = 2I and t = (2, 4, 6) the new
  // translation is (-1, -2, -3).
  const CtbVect3<double> shift = -inv.MultVect(Affine34Column(t, 3));
  return MakeAffine34(inv, shift);
}

std::array<double, 2> Matrix23Column(const Matrix23& b, int j) { return {b[j], b[3 + j]}; }

Matrix23 Matrix23Scale(const Matrix23& b, double s) {
  Matrix23 r;
  for (int i = 0; i < 6; ++i) r[i] = b[i] * s;
  return r;
}

Matrix23 Matrix23Copy(const Matrix23& b) { return b; }

double Matrix22Determinant(const Matrix22& a) { return a[0] * a[3] - a[1] * a[2]; }

Matrix22 Matrix22Inverse(const Matrix22& a) {
  // For {4, 7, 2, 6} the determinant is 10 and the inverse {0.6, -0.7, -0.2, 0.4}. A zero
  // determinant yields non-finite elements.
  const double inv = 1.0 / Matrix22Determinant(a);
  return {a[3] * inv, -a[1] * inv, -a[2] * inv, a[0] * inv};
}

namespace {

// The adjugate (transposed cofactor matrix) of a 4x4 matrix, with the 2x2 minors of the top and
// bottom row pairs shared between the cofactors.
Matrix44 Adjugate44(const Matrix44& a) {
  // The s values are minors of rows 0 and 1, the c values of rows 2 and 3. Equal numbers mean
  // equal column pairs: 0 to 5 stand for columns 01, 02, 03, 12, 13, 23.
  const double s0 = a[0] * a[5] - a[4] * a[1];
  const double s1 = a[0] * a[6] - a[4] * a[2];
  const double s2 = a[0] * a[7] - a[4] * a[3];
  const double s3 = a[1] * a[6] - a[5] * a[2];
  const double s4 = a[1] * a[7] - a[5] * a[3];
  const double s5 = a[2] * a[7] - a[6] * a[3];
  const double c5 = a[10] * a[15] - a[14] * a[11];
  const double c4 = a[9] * a[15] - a[13] * a[11];
  const double c3 = a[9] * a[14] - a[13] * a[10];
  const double c2 = a[8] * a[15] - a[12] * a[11];
  const double c1 = a[8] * a[14] - a[12] * a[10];
  const double c0 = a[8] * a[13] - a[12] * a[9];
  // The transposition is already built in: entries 0, 4, 8 and 12 are the cofactors of a[0] to
  // a[3], which both determinant expansions below depend on.
  return {a[5] * c5 - a[6] * c4 + a[7] * c3,   -a[1] * c5 + a[2] * c4 - a[3] * c3,
          a[13] * s5 - a[14] * s4 + a[15] * s3, -a[9] * s5 + a[10] * s4 - a[11] * s3,
          -a[4] * c5 + a[6] * c2 - a[7] * c1,  a[0] * c5 - a[2] * c2 + a[3] * c1,
          -a[12] * s5 + a[14] * s2 - a[15] * s1, a[8] * s5 - a[10] * s2 + a[11] * s1,
          a[4] * c4 - a[5] * c2 + a[7] * c0,   -a[0] * c4 + a[1] * c2 - a[3] * c0,
          a[12] * s4 - a[13] * s2 + a[15] * s0, -a[8] * s4 + a[9] * s2 - a[11] * s0,
          -a[4] * c3 + a[5] * c1 - a[6] * c0,  a[0] * c3 - a[1] * c1 + a[2] * c0,
          -a[12] * s3 + a[13] * s1 - a[14] * s0, a[8] * s3 - a[9] * s1 + a[10] * s0};
}

}  // namespace

double Matrix44Determinant(const Matrix44& a) {
  // Expansion along the first row, using the cofactors of the adjugate's first column.
  const Matrix44 adj = Adjugate44(a);
  return a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
}

Matrix44 Matrix44Inverse(const Matrix44& a) {
  Matrix44 adj = Adjugate44(a);
  // The determinant is expanded from the adjugate at hand, which spares a second Adjugate44 call.
  // For diag(2, 1, 1, 1) the adjugate is diag(1, 2, 2, 2) and the determinant 2, giving diag(0.5,
  // 1, 1, 1).
  const double inv = 1.0 / (a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12]);
  for (double& v : adj) v *= inv;
  return adj;
}
