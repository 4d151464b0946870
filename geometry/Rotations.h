#pragma once
// Rotation matrices from three angles and back, in six axis orders plus the rotation-vector form,
// with the derivatives of each matrix with respect to its three parameters.
//
// A rotation code names the form of the three parameters (x, y, z), in radians:
//   0 rotation vector (axis times angle)     1 Rz(z) Ry(y) Rx(x)     2 Ry(y) Rz(z) Rx(x)
//   3 Rz(z) Rx(x) Ry(y)                      4 Rx(x) Rz(z) Ry(y)     5 Ry(y) Rx(x) Rz(z)
//   6 Rx(x) Ry(y) Rz(z)
// Rx, Ry, Rz are the right-handed elementary rotations. A code outside 0..6 leaves the output as it
// was, which is why the conversions write into an output argument.
#include <array>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

enum RotationCode : unsigned {
  kRotationVector = 0,
  kRotationZYX = 1,
  kRotationYZX = 2,
  kRotationZXY = 3,
  kRotationXZY = 4,
  kRotationYXZ = 5,
  kRotationXYZ = 6,
};

// Below this length the two outer angles of an Euler extraction cannot be told apart (gimbal lock).
inline constexpr double kGimbalThreshold = 1e-10;

void RotationToMatrix(unsigned code, const CtbVect3<double>& angles, CtbMatrix33& out);
void MatrixToRotation(unsigned code, const CtbMatrix33& m, CtbVect3<double>& out);
// For each matrix element in row order, its partial derivatives by the first, second and third
// parameter: element (i, j), parameter k at index 3 * (3 * i + j) + k. The rotation-vector form is
// not differentiable at the zero vector (the result is then non-finite).
void RotationDerivatives(unsigned code, const CtbVect3<double>& angles, std::array<double, 27>& out);

CtbMatrix33 EulerToMatrixZYX(double x, double y, double z);
CtbMatrix33 EulerToMatrixYZX(double x, double y, double z);
CtbMatrix33 EulerToMatrixZXY(double x, double y, double z);
CtbMatrix33 EulerToMatrixXZY(double x, double y, double z);
CtbMatrix33 EulerToMatrixYXZ(double x, double y, double z);
CtbMatrix33 EulerToMatrixXYZ(double x, double y, double z);

// Each returns (x, y, z) with the matrix of its order equal to m. When the middle rotation is a
// quarter turn (gimbal lock) one of the outer angles is set to 0 and the other carries the whole
// turn about the common axis. ZYX further prefers, of its two equivalent solutions, the one with the
// smaller sum of absolute angles.
CtbVect3<double> MatrixToEulerZYX(const CtbMatrix33& m);
CtbVect3<double> MatrixToEulerYZX(const CtbMatrix33& m);
CtbVect3<double> MatrixToEulerZXY(const CtbMatrix33& m);
CtbVect3<double> MatrixToEulerXZY(const CtbMatrix33& m);
CtbVect3<double> MatrixToEulerYXZ(const CtbMatrix33& m);
CtbVect3<double> MatrixToEulerXYZ(const CtbMatrix33& m);

// Angles read from the transposed matrix, without a gimbal branch: m^T = Rx(x) Ry(y) Rz(z),
// Ry(y) Rx(x) Rz(z) and Rz(z) Ry(y) Rx(x) respectively. The project file keeps orientations in the
// first form.
CtbVect3<double> MatrixTransposeToEulerXYZ(const CtbMatrix33& m);
CtbVect3<double> MatrixTransposeToEulerYXZ(const CtbMatrix33& m);
CtbVect3<double> MatrixTransposeToEulerZYX(const CtbMatrix33& m);
