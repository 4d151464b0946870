/*
 * Checks the small vector and matrix types against hand-worked numbers and against identities such
 * as an inverse undoing its matrix. Results that are exact in binary are compared with zero
 * tolerance, while those that pass through a rounded reciprocal get about 1e-12. The singular
 * cases pin down a contract: inversion reports no error, so callers must test the result for
 * finiteness.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "geometry/SmallMatrices.h"
#include "tests/geometry/GeometryTestUtil.h"

using geometrytest::MatricesNear;
using geometrytest::VectorsNear;

TEST(CtbVect3, ArithmeticFollowsTheRightHandRule) {
  const CtbVect3<double> a(1, 2, 3), b(-4, 5, 0.5);
  EXPECT_EQ(a + b, CtbVect3<double>(-3, 7, 3.5));
  EXPECT_EQ(a.Dot(b), -4 + 10 + 1.5);
  EXPECT_EQ(a * 2.0, CtbVect3<double>(2, 4, 6));
  EXPECT_EQ(CtbVect3<double>(1, 0, 0).Cross(CtbVect3<double>(0, 1, 0)), CtbVect3<double>(0, 0, 1));
  // c is (-14, -12.5, 13), all exact in binary, so both dot products cancel to exactly zero.
  const CtbVect3<double> c = a.Cross(b);
  EXPECT_DOUBLE_EQ(c.Dot(a), 0);
  EXPECT_DOUBLE_EQ(c.Dot(b), 0);
  CtbVect3<double> d(3.0);
  d *= 0.5;
  EXPECT_EQ(d, CtbVect3<double>(1.5, 1.5, 1.5));
}

TEST(CtbVect3, DivisionIsMultiplicationByTheReciprocal) {
  const CtbVect3<double> a(1, 2, 3);
  EXPECT_EQ(a / 3.0, a * (1.0 / 3.0));
  // The reciprocal of zero is infinite, and 0 times infinity is NaN, so even a zero vector comes
  // out non-finite.
  const CtbVect3<double> zero = CtbVect3<double>(0.0) / std::sqrt(0.0);
  EXPECT_FALSE(std::isfinite(zero.x));
}

TEST(CtbMatrix33, ProductsInverseAndDeterminant) {
  const CtbMatrix33 a(2, -1, 0.5, 1, 3, -2, 0, 4, 1);
  // The determinant is -24 + 40 - 15 = 1, which makes the inverse all integers.
  const CtbMatrix33 b(1, 2, 3, 0, 1, 4, 5, 6, 0);
  // Hand-computed a * b.
  EXPECT_TRUE(MatricesNear(a * b, CtbMatrix33(4.5, 6, 2, -9, -7, 15, 5, 10, 16), 0));
  EXPECT_DOUBLE_EQ(b.Determinant(), 1);
  EXPECT_TRUE(MatricesNear(b.Inverse(), CtbMatrix33(-24, 18, 5, 20, -15, -4, -5, 4, 1), 1e-12));
  // A default-constructed matrix serves as the identity here.
  EXPECT_TRUE(MatricesNear(a * a.Inverse(), CtbMatrix33(), 1e-12));
  EXPECT_TRUE(VectorsNear(a.MultVect(CtbVect3<double>(1, 1, 1)), CtbVect3<double>(1.5, 2, 5), 0));
  EXPECT_EQ(a.Transpose().Row(0), a.Column(0));
}

TEST(SmallMatrices, SingularInversesAreNonFiniteWithoutError) {
  // The second row is twice the first, so the determinant cancels exactly. The cofactor behind
  // m[0] is -2, not zero, and dividing it by zero gives an infinity.
  const CtbMatrix33 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
  EXPECT_EQ(singular.Determinant(), 0);
  EXPECT_FALSE(std::isfinite(singular.Inverse().m[0]));
  const Matrix22 flat{1, 2, 2, 4};
  EXPECT_FALSE(std::isfinite(Matrix22Inverse(flat)[0]));
}

TEST(SmallMatrices, AffineInverseUndoesTheMap) {
  const CtbMatrix33 a(2, -1, 0.5, 1, 3, -2, 0, 4, 1);
  const Affine34 t = MakeAffine34(a, CtbVect3<double>(10, -20, 30));
  const Affine34 inv = Affine34Inverse(t);
  const CtbVect3<double> p(0.25, -7, 3);
  // Column 3 holds the translation, added after the linear part: (9, -26.75, -25) becomes (19,
  // -46.75, 5).
  const CtbVect3<double> mapped = Affine34Linear(t).MultVect(p) + Affine34Column(t, 3);
  const CtbVect3<double> back = Affine34Linear(inv).MultVect(mapped) + Affine34Column(inv, 3);
  EXPECT_TRUE(VectorsNear(back, p, 1e-12));
  const auto row = Affine34Row(t, 1);
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[3], -20);
}

TEST(SmallMatrices, TwoByThreeAndTwoByTwoBlocks) {
  // Storage is row by row, so column 2 is elements 2 and 5, and element 4 is the 600.
  const Matrix23 b{500, 0, 320, 0, 600, 240};
  EXPECT_EQ(Matrix23Column(b, 2)[0], 320);
  EXPECT_EQ(Matrix23Column(b, 2)[1], 240);
  EXPECT_EQ(Matrix23Scale(b, 0.5)[4], 300);
  EXPECT_EQ(Matrix23Copy(b), b);
  const Matrix22 a{4, 7, 2, 6};
  EXPECT_EQ(Matrix22Determinant(a), 10);
  const Matrix22 inv = Matrix22Inverse(a);
  EXPECT_DOUBLE_EQ(inv[0], 0.6);
  EXPECT_DOUBLE_EQ(inv[1], -0.7);
  EXPECT_DOUBLE_EQ(inv[2], -0.2);
  EXPECT_DOUBLE_EQ(inv[3], 0.4);
}

TEST(SmallMatrices, FourByFourInverse) {
  const Matrix44 a{2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 3, 0, 2, 1};
  const Matrix44 inv = Matrix44Inverse(a);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Entry (i, j) of a * inv, with both matrices stored row by row.
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * inv[4 * k + j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
  // Determinant by hand (Laplace expansion).
  EXPECT_NEAR(Matrix44Determinant(a), -20, 1e-12);
  const Matrix44 singular{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1};
  EXPECT_EQ(Matrix44Determinant(singular), 0);
  EXPECT_FALSE(std::isfinite(Matrix44Inverse(singular)[0]));
}
