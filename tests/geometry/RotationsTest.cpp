/*
 * Checks the conversions between three rotation parameters and a matrix, and their derivatives,
 * for codes 0 to 6. Expected matrices are products of elementary turns from RodriguesRotation, so
 * they do not depend on the functions under test. Different angles can describe one matrix, so
 * round trips rebuild the matrix from the returned angles and compare that. Angles are compared
 * directly only where the expected solution is unambiguous or a particular choice is being tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CtbQuaternion.h"
#include "geometry/Rotations.h"
#include "tests/geometry/GeometryTestUtil.h"

using geometrytest::MatricesNear;
using geometrytest::RodriguesRotation;
using geometrytest::VectorsNear;

namespace {

const double kPi = 3.141592653589793;
const CtbVect3<double> kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

CtbMatrix33 Rx(double a) { return RodriguesRotation(kX, a); }
CtbMatrix33 Ry(double a) { return RodriguesRotation(kY, a); }
CtbMatrix33 Rz(double a) { return RodriguesRotation(kZ, a); }

// Each code's product, built from independent elementary rotations.
CtbMatrix33 Reference(unsigned code, double x, double y, double z) {
  // The rightmost factor acts first on a column vector, so code 1 turns about x, then y, then z.
  // The arguments belong to axes, not to places in the product. Code 0 has no case and would fall
  // into the default, which is the order of code 6.
  switch (code) {
    case 1: return Rz(z) * Ry(y) * Rx(x);
    case 2: return Ry(y) * Rz(z) * Rx(x);
    case 3: return Rz(z) * Rx(x) * Ry(y);
    case 4: return Rx(x) * Rz(z) * Ry(y);
    case 5: return Ry(y) * Rx(x) * Rz(z);
    default: return Rx(x) * Ry(y) * Rz(z);
  }
}

CtbMatrix33 ToMatrix(unsigned code, const CtbVect3<double>& a) {
  // An unsupported code leaves its output untouched, so it would yield a zero matrix here, which
  // cannot pass for a rotation.
  CtbMatrix33 m = CtbMatrix33::Zero();
  RotationToMatrix(code, a, m);
  return m;
}

}  // namespace

class EulerCode : public ::testing::TestWithParam<unsigned> {};

// Separate from EulerCode so that code 0, which Reference cannot build, is left out.
class EulerOrderCode : public ::testing::TestWithParam<unsigned> {};

TEST_P(EulerOrderCode, MatrixIsTheProductOfItsOrder) {
  const unsigned code = GetParam();
  EXPECT_TRUE(MatricesNear(ToMatrix(code, {0.3, -0.4, 0.7}), Reference(code, 0.3, -0.4, 0.7), 1e-15));
}

TEST_P(EulerCode, AnglesRoundTrip) {
  const unsigned code = GetParam();
  const CtbVect3<double> angles[] = {{0.3, -0.4, 0.7}, {-1.2, 0.9, 2.5}, {3.0, -1.5, -0.1}, {0, 0, 0}};
  for (const auto& a : angles) {
    // The starting value 99 makes an output that was never written show up.
    CtbVect3<double> back(99.0);
    MatrixToRotation(code, ToMatrix(code, a), back);
    // The matrix determines the angles only up to the equivalent solution, so judge the matrix too.
    EXPECT_TRUE(MatricesNear(ToMatrix(code, back), ToMatrix(code, a), 1e-12)) << a.x << " " << a.y;
    // Only the first and last sets are small enough to be returned unchanged; the other two may
    // come back as their equivalent solution.
    if (a.x == 0.3 || a.x == 0) {
      EXPECT_TRUE(VectorsNear(back, a, 1e-12));
    }
  }
}

TEST_P(EulerCode, GimbalLockRebuildsTheSameMatrix) {
  const unsigned code = GetParam();
  // The middle factor of each order at a quarter turn, either way.
  for (double quarter : {kPi / 2, -kPi / 2}) {
    CtbVect3<double> a(0.4, 0.4, 0.4);
    // Index of the middle factor's angle by code: code 2 is Ry Rz Rx, so its entry is 2, for z.
    // Code 0 has no middle factor and simply gets a quarter turn in its first component.
    const int middle[7] = {0, 1, 2, 0, 2, 0, 1};
    a[middle[code]] = quarter;
    CtbVect3<double> back;
    MatrixToRotation(code, ToMatrix(code, a), back);
    // In gimbal lock the outer two turns share one line, so only their sum or difference is
    // determined and the angles themselves cannot be compared.
    EXPECT_TRUE(MatricesNear(ToMatrix(code, back), ToMatrix(code, a), 1e-12));
  }
}

TEST_P(EulerCode, DerivativesMatchCentralDifferences) {
  const unsigned code = GetParam();
  const CtbVect3<double> a(0.3, -0.4, 0.7);
  // Nine matrix elements times three parameters: d[3 * e + k] is the derivative of element e by
  // parameter k, so d[14] is that of element 4 by z.
  std::array<double, 27> d{};
  RotationDerivatives(code, a, d);
  // The truncation error is of order h * h = 1e-10 and the rounding error about 1e-16 / h = 1e-11,
  // both below the tolerance of 1e-9.
  const double h = 1e-5;
  for (int k = 0; k < 3; ++k) {
    CtbVect3<double> plus = a, minus = a;
    plus[k] += h;
    minus[k] -= h;
    const CtbMatrix33 mp = ToMatrix(code, plus), mm = ToMatrix(code, minus);
    for (int e = 0; e < 9; ++e)
      EXPECT_NEAR(d[3 * e + k], (mp.m[e] - mm.m[e]) / (2 * h), 1e-9) << "element " << e << " param " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllCodes, EulerCode, ::testing::Values(0u, 1u, 2u, 3u, 4u, 5u, 6u));
INSTANTIATE_TEST_SUITE_P(ProductCodes, EulerOrderCode, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

TEST(RotationVector, IsAxisTimesAngle) {
  const CtbVect3<double> axis = CtbVect3<double>(1, -2, 2) / 3.0;
  EXPECT_TRUE(MatricesNear(ToMatrix(kRotationVector, axis * 1.1), RodriguesRotation(axis, 1.1), 1e-15));
  EXPECT_TRUE(MatricesNear(ToMatrix(kRotationVector, CtbVect3<double>(0.0)), CtbMatrix33(), 0));
}

TEST(RotationCode, OutsideTheRangeLeavesTheOutputAlone) {
  // Nine different values, so that overwriting even one element shows.
  CtbMatrix33 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  RotationToMatrix(7, {0.1, 0.2, 0.3}, m);
  EXPECT_EQ(m, CtbMatrix33(1, 2, 3, 4, 5, 6, 7, 8, 9));
  CtbVect3<double> a(5, 6, 7);
  MatrixToRotation(7, CtbMatrix33(), a);
  EXPECT_EQ(a, CtbVect3<double>(5, 6, 7));
  std::array<double, 27> d;
  d.fill(4);
  RotationDerivatives(9, a, d);
  EXPECT_EQ(d[26], 4);
}

TEST(MatrixToEulerZYX, GimbalLockPutsTheWholeTurnOnX) {
  // y = pi/2: only x - z is determined.
  const CtbMatrix33 m = Reference(1, 0.5, kPi / 2, 0.2);
  ASSERT_NEAR(m(0, 0), 0, 1e-15);
  const CtbVect3<double> a = MatrixToEulerZYX(m);
  EXPECT_EQ(a.z, 0);
  // With z set to 0, x takes the whole difference 0.5 - 0.2.
  EXPECT_NEAR(a.x, 0.3, 1e-12);
  // The sine is flat at a quarter turn: an error of 1e-16 in it moves the angle by about 1.4e-8,
  // hence the wider tolerance.
  EXPECT_NEAR(a.y, kPi / 2, 1e-7);
}

TEST(MatrixToEulerZYX, PrefersTheSolutionWithSmallerAngles) {
  // The angles (x + pi, pi - y, z + pi) give the same matrix. Here they are about (0.14, 3.04,
  // 0.14), with absolute values summing to 3.3 instead of 6.1.
  const CtbVect3<double> a = MatrixToEulerZYX(Reference(1, -3.0, 0.1, -3.0));
  EXPECT_TRUE(VectorsNear(a, CtbVect3<double>(-3.0 + kPi, kPi - 0.1, -3.0 + kPi), 1e-12));
}

TEST(MatrixTransposeToEuler, ReadsTheTransposedProduct) {
  const double x = 0.3, y = -0.4, z = 0.7;
  // Transposing reverses the factors and negates their angles, yet the original x, y, z must come
  // back; the order in the function's name is that of the product before transposing.
  EXPECT_TRUE(VectorsNear(MatrixTransposeToEulerXYZ(Reference(6, x, y, z).Transpose()), {x, y, z}, 1e-12));
  EXPECT_TRUE(VectorsNear(MatrixTransposeToEulerYXZ(Reference(5, x, y, z).Transpose()), {x, y, z}, 1e-12));
  EXPECT_TRUE(VectorsNear(MatrixTransposeToEulerZYX(Reference(1, x, y, z).Transpose()), {x, y, z}, 1e-12));
  EXPECT_TRUE(MatricesNear(EulerToMatrixXYZ(x, y, z), Reference(6, x, y, z), 1e-15));
}
