/*
 * Checks the quaternion functions mainly against matrices from RodriguesRotation, which takes an
 * axis of any length, and otherwise against values worked out by hand. Components are ordered x,
 * y, z, w, and a default quaternion is the identity (0, 0, 0, 1). Since q and -q are the same
 * rotation, several tests convert to a matrix before comparing. QuaternionsNear and EXPECT_EQ are
 * used where the sign matters too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "geometry/CtbQuaternion.h"
#include "tests/geometry/GeometryTestUtil.h"

using geometrytest::MatricesNear;
using geometrytest::RodriguesRotation;
using geometrytest::VectorsNear;

namespace {
const double kPi = 3.141592653589793;

::testing::AssertionResult QuaternionsNear(const CtbQuaternion& a, const CtbQuaternion& b, double tol) {
  // Sign-sensitive: q and -q fail here although they turn alike.
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
      std::fabs(a.w - b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
}  // namespace

TEST(Quaternion, MatrixRoundTripThroughEveryBranch) {
  // 10 degrees takes the trace branch; 170 and 180 degrees about x, y and z take the three others.
  const CtbVect3<double> axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, -2}, {-3, 0.5, 1}};
  for (const auto& axis : axes)
    for (double degrees : {10.0, 170.0, 180.0}) {
      // The trace is 1 + 2 cos(angle) whatever the axis: about 2.97 at 10 degrees, -0.97 at 170
      // and -1 at 180. At 180 degrees w is 0, so the quaternion's sign is arbitrary and only the
      // matrices can be compared.
      const CtbMatrix33 m = RodriguesRotation(axis, degrees * kPi / 180);
      EXPECT_TRUE(MatricesNear(QuaternionToMatrix(QuaternionFromMatrix(m)), m, 1e-12))
          << axis.x << " " << axis.y << " " << axis.z << " at " << degrees;
    }
}

TEST(Quaternion, AxisAngleMatchesRodrigues) {
  const CtbVect3<double> axis(2, -1, 2);  // not of unit length
  const CtbQuaternion q = QuaternionFromAxisAngle(axis, 0.8);
  EXPECT_NEAR(QuaternionDot(q, q), 1, 1e-15);
  EXPECT_TRUE(MatricesNear(QuaternionToMatrix(q), RodriguesRotation(axis, 0.8), 1e-15));
  const CtbAxisAngle back = QuaternionToAxisAngle(q);
  EXPECT_TRUE(VectorsNear(back.axis, axis / 3.0, 1e-15));
  EXPECT_NEAR(back.angle, 0.8, 1e-15);
  // The rotation vector has length 3 * 0.5 = 1.5 radians. That is below pi, so the same vector
  // must come back and not the longer turn about the opposite axis.
  EXPECT_TRUE(VectorsNear(QuaternionToRotationVector(QuaternionFromRotationVector(axis * 0.5)), axis * 0.5, 1e-15));
}

TEST(Quaternion, AxisAngleEdgeCases) {
  // The vector part is zero, so there is no axis to read; the x axis stands in for it, with angle
  // 0.
  const CtbAxisAngle identity = QuaternionToAxisAngle(CtbQuaternion(0, 0, 0, -1));
  EXPECT_EQ(identity.axis, CtbVect3<double>(1, 0, 0));
  EXPECT_EQ(identity.angle, 0);
  const CtbAxisAngle small = QuaternionToAxisAngle(CtbQuaternion(0, 0, std::sin(0.05), std::cos(0.05)));
  EXPECT_TRUE(VectorsNear(small.axis, CtbVect3<double>(0, 0, 1), 0));
  EXPECT_NEAR(small.angle, 0.1, 1e-16);
  // A negative w is the same rotation the other way round.
  const CtbAxisAngle flipped = QuaternionToAxisAngle(CtbQuaternion(0, -std::sin(0.3), 0, -std::cos(0.3)));
  // Negating all four components gives (0, sin 0.3, 0, cos 0.3): the axis is +y and the angle 2 *
  // 0.3 = 0.6.
  EXPECT_TRUE(VectorsNear(flipped.axis, CtbVect3<double>(0, 1, 0), 1e-15));
  EXPECT_NEAR(flipped.angle, 0.6, 1e-15);
  // A zero vector has no direction to normalise, yet must give the exact identity.
  EXPECT_EQ(QuaternionFromRotationVector(CtbVect3<double>(0.0)), CtbQuaternion(0, 0, 0, 1));
}

TEST(Quaternion, ProductComposesRotations) {
  const CtbQuaternion p = QuaternionFromAxisAngle({1, 0, 0}, 0.7);
  const CtbQuaternion q = QuaternionFromAxisAngle({0, 1, 1}, -1.3);
  // Turns about these two axes do not commute, so a product taken in the wrong order would fail.
  EXPECT_TRUE(MatricesNear(QuaternionToMatrix(QuaternionProduct(p, q)),
                           QuaternionToMatrix(p) * QuaternionToMatrix(q), 1e-15));
}

TEST(Quaternion, SquareRootSquaresBack) {
  const CtbQuaternion q = QuaternionFromAxisAngle({1, -2, 0.5}, 2.1);
  // The power scales the angle about the same axis, here from 2.1 to 1.05. Squaring must also
  // restore the sign of q, which a root taken the long way round would not.
  const CtbQuaternion r = QuaternionPower(q, 0.5);
  EXPECT_TRUE(QuaternionsNear(QuaternionProduct(r, r), q, 1e-15));
}

TEST(Quaternion, WriteAndReadText) {
  std::ostringstream out;
  QuaternionWrite(out, CtbQuaternion());
  EXPECT_EQ(out.str(), "0 0 0 1");
  std::istringstream in("0.5 -0.5 0.25 0.625");
  EXPECT_EQ(QuaternionRead(in), CtbQuaternion(0.5, -0.5, 0.25, 0.625));
  EXPECT_FALSE(in.fail());
  // The letter stops the number extraction, and the stream's fail state is what tells the caller;
  // the returned quaternion is not checked.
  std::istringstream bad("0.5 x 1 2");
  QuaternionRead(bad);
  EXPECT_TRUE(bad.fail());
}

TEST(QuaternionFromTwoVectors, TurnsTheFirstDirectionOntoTheSecond) {
  const struct {
    CtbVect3<double> a, b;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}},
      {{3, -1, 2}, {-0.5, 4, 1}},
      {{1, 1, 1}, {1, 1, -1}},
      // Short vectors still have directions.
      {{1e-3, 0, 0}, {0, 1e-3, 0}},
  };
  for (const auto& c : cases) {
    const CtbMatrix33 m = QuaternionToMatrix(QuaternionFromTwoVectors(c.a, c.b));
    // A rotation keeps length, so dividing by the length of a gives a unit vector to compare with
    // the direction of b.
    const CtbVect3<double> turned = m.MultVect(c.a) / std::sqrt(c.a.Dot(c.a));
    EXPECT_TRUE(VectorsNear(turned, c.b / std::sqrt(c.b.Dot(c.b)), 1e-12)) << c.a.x << " " << c.b.y;
    // The smallest such rotation: its axis is perpendicular to both.
    const CtbAxisAngle aa = QuaternionToAxisAngle(QuaternionFromTwoVectors(c.a, c.b));
    EXPECT_NEAR(aa.axis.Dot(c.a), 0, 1e-12);
    EXPECT_NEAR(aa.axis.Dot(c.b), 0, 1e-12);
  }
}

TEST(QuaternionFromTwoVectors, ParallelZeroAndOpposite) {
  EXPECT_EQ(QuaternionFromTwoVectors({1, 2, 3}, {2, 4, 6}), CtbQuaternion());
  EXPECT_EQ(QuaternionFromTwoVectors({0, 0, 0}, {2, 4, 6}), CtbQuaternion());
  // Every axis perpendicular to x would do for this half turn; the exact result, a half turn about
  // -y with w = 0, is pinned here.
  EXPECT_TRUE(QuaternionsNear(QuaternionFromTwoVectors({1, 0, 0}, {-1, 0, 0}), CtbQuaternion(0, -1, 0, 0), 0));
  const CtbVect3<double> a(0.2, -3, 1);
  const CtbMatrix33 m = QuaternionToMatrix(QuaternionFromTwoVectors(a, a * -2.0));
  // Only the direction of the second vector counts: a turns into -a, not into a * -2.
  EXPECT_TRUE(VectorsNear(m.MultVect(a), a * -1.0, 1e-12));
}

TEST(LargestComponentIndex, TiesGoToTheLaterComponent) {
  EXPECT_EQ(LargestComponentIndex({3, 1, 2}), 0);
  EXPECT_EQ(LargestComponentIndex({1, 3, 2}), 1);
  EXPECT_EQ(LargestComponentIndex({1, 2, 3}), 2);
  EXPECT_EQ(LargestComponentIndex({2, 2, 1}), 1);
  EXPECT_EQ(LargestComponentIndex({2, 1, 2}), 2);
  EXPECT_EQ(LargestComponentIndex({2, 2, 2}), 2);
}
