#pragma once
// The small matrices that camera code keeps as plain arrays of doubles, all row-major:
//   Affine34  [A | t], the 3x3 block A and the fourth column t (camera extrinsics);
//   Matrix23  the first two rows of an intrinsic matrix;
//   Matrix22  {a00, a01, a10, a11};
//   Matrix44  sixteen doubles.
// Inverses are in closed form (adjugate over determinant) and never test for a zero determinant.
#include <array>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

using Affine34 = std::array<double, 12>;
using Matrix23 = std::array<double, 6>;
using Matrix22 = std::array<double, 4>;
using Matrix44 = std::array<double, 16>;

// [I | 0].
Affine34 Affine34Identity();
Affine34 MakeAffine34(const CtbMatrix33& a, const CtbVect3<double>& t);
CtbMatrix33 Affine34Linear(const Affine34& t);
std::array<double, 4> Affine34Row(const Affine34& t, int i);
CtbVect3<double> Affine34Column(const Affine34& t, int j);
// [A^-1 | -A^-1 t].
Affine34 Affine34Inverse(const Affine34& t);

// (B0j, B1j).
std::array<double, 2> Matrix23Column(const Matrix23& b, int j);
Matrix23 Matrix23Scale(const Matrix23& b, double s);
Matrix23 Matrix23Copy(const Matrix23& b);

double Matrix22Determinant(const Matrix22& a);
Matrix22 Matrix22Inverse(const Matrix22& a);

double Matrix44Determinant(const Matrix44& a);
Matrix44 Matrix44Inverse(const Matrix44& a);
