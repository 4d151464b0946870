#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scene/CtbBoundingBox.h"
#include "scene/CtbMatrix44.h"

namespace {

CtbMatrix44 Translation(double x, double y, double z) {
  CtbMatrix44 t;
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  return t;
}

CtbMatrix44 Scale(double x, double y, double z) {
  CtbMatrix44 s;
  s.m[0] = x;
  s.m[5] = y;
  s.m[10] = z;
  return s;
}

// A quarter turn about z: x goes to y.
CtbMatrix44 QuarterTurnZ() {
  CtbMatrix44 r;
  r.m[0] = 0;
  r.m[1] = 1;
  r.m[4] = -1;
  r.m[5] = 0;
  return r;
}

double MaxDistanceFromIdentity(const CtbMatrix44& p) {
  const CtbMatrix44 identity;
  double worst = 0;
  for (int i = 0; i < 16; ++i) worst = std::max(worst, std::fabs(p.m[i] - identity.m[i]));
  return worst;
}

// Random entries in [-1, 1] with 4 added on the diagonal, its rows then shuffled, so the matrix is well
// conditioned but the elimination still has to exchange rows.
CtbMatrix44 RandomWellConditioned(std::mt19937& generator) {
  std::uniform_real_distribution<double> entry(-1.0, 1.0);
  double rows[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r][c] = entry(generator) + (r == c ? 4.0 : 0.0);
  }
  std::vector<int> order = {0, 1, 2, 3};
  std::shuffle(order.begin(), order.end(), generator);
  CtbMatrix44 m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[4 * r + c] = rows[order[r]][c];
  }
  return m;
}

TEST(Matrix44, DefaultIsTheIdentityAndEqualityIsExact) {
  CtbMatrix44 m;
  EXPECT_EQ(m, Translation(0, 0, 0));
  CtbMatrix44 n;
  n.m[7] = 1e-300;
  EXPECT_FALSE(m == n);
}

TEST(Matrix44, ProductAppliesTheFirstOperandFirst) {
  const CtbMatrix44 move = Translation(1, 2, 3);
  const CtbMatrix44 grow = Scale(2, 3, 4);
  CtbMatrix44 product;
  CtbMatrix44::Multiply(product, move, grow);
  // Translate, then scale.
  EXPECT_EQ(product.TransformPoint({1, 1, 1}), CtbVect3<double>(4, 9, 16));
  CtbMatrix44::Multiply(product, grow, move);
  EXPECT_EQ(product.TransformPoint({1, 1, 1}), CtbVect3<double>(3, 5, 7));
}

TEST(Matrix44, ProductIntoEitherOperandEqualsProductIntoASeparateMatrix) {
  std::mt19937 generator(7);
  for (int trial = 0; trial < 20; ++trial) {
    const CtbMatrix44 a = RandomWellConditioned(generator);
    const CtbMatrix44 b = RandomWellConditioned(generator);
    CtbMatrix44 separate;
    CtbMatrix44::Multiply(separate, a, b);
    CtbMatrix44 intoA = a;
    CtbMatrix44::Multiply(intoA, intoA, b);
    CtbMatrix44 intoB = b;
    CtbMatrix44::Multiply(intoB, a, intoB);
    EXPECT_EQ(intoA, separate);
    EXPECT_EQ(intoB, separate);
    CtbMatrix44 square = a;
    CtbMatrix44 squareSeparate;
    CtbMatrix44::Multiply(squareSeparate, a, a);
    CtbMatrix44::Multiply(square, square, square);
    EXPECT_EQ(square, squareSeparate);
  }
}

TEST(Matrix44, InverseOfRandomWellConditionedMatricesGivesTheIdentityBothWays) {
  std::mt19937 generator(2026);
  for (int trial = 0; trial < 500; ++trial) {
    const CtbMatrix44 m = RandomWellConditioned(generator);
    const CtbMatrix44 inverse = m.Inverse();
    CtbMatrix44 product;
    CtbMatrix44::Multiply(product, m, inverse);
    EXPECT_LT(MaxDistanceFromIdentity(product), 1e-13) << "trial " << trial;
    CtbMatrix44::Multiply(product, inverse, m);
    EXPECT_LT(MaxDistanceFromIdentity(product), 1e-13) << "trial " << trial;
  }
}

TEST(Matrix44, InverseOfATranslationIsTheOppositeTranslation) {
  EXPECT_EQ(Translation(3, -4, 0.5).Inverse(), Translation(-3, 4, -0.5));
}

TEST(Matrix44, InverseOfAPermutationNeedsRowExchangesAndIsItsTranspose) {
  // Cycles the axes x -> y -> z -> w -> x; no diagonal element is non-zero.
  CtbMatrix44 cycle(
      {0, 1, 0, 0,  //
       0, 0, 1, 0,  //
       0, 0, 0, 1,  //
       1, 0, 0, 0});
  CtbMatrix44 transpose;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) transpose.m[4 * r + c] = cycle.m[4 * c + r];
  }
  EXPECT_EQ(cycle.Inverse(), transpose);
}

TEST(Matrix44, InverseOfTheZeroMatrixIsTheIdentity) {
  CtbMatrix44 zero({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(zero.Inverse(), CtbMatrix44());
}

TEST(Matrix44, PointsIgnoreTheFourthRowAndDirectionsTheTranslation) {
  CtbMatrix44 m = Translation(10, 20, 30);
  m.m[3] = 5;  // a projective term, ignored for points
  m.m[15] = 2;
  EXPECT_EQ(m.TransformPoint({1, 2, 3}), CtbVect3<double>(11, 22, 33));
  EXPECT_EQ(m.TransformDirection({1, 2, 3}), CtbVect3<double>(1, 2, 3));
  const CtbVect4 v = m.TransformVector(CtbVect4(1, 2, 3, 1));
  EXPECT_EQ(v, CtbVect4(11, 22, 33, 7));
}

struct RayCase {
  std::string name;
  CtbPlane plane;
  CtbRay ray;
  bool hits;
  CtbVect3<double> point;
};

class PlaneRay : public testing::TestWithParam<RayCase> {};

TEST_P(PlaneRay, MeetsThePlaneOrReportsParallel) {
  const RayCase& c = GetParam();
  const CtbVect3<double> untouched(-7, -7, -7);
  CtbVect3<double> point = untouched;
  EXPECT_EQ(IntersectPlaneRay(c.plane, c.ray, point), c.hits);
  const CtbVect3<double> expected = c.hits ? c.point : untouched;
  EXPECT_NEAR(point.x, expected.x, 1e-12);
  EXPECT_NEAR(point.y, expected.y, 1e-12);
  EXPECT_NEAR(point.z, expected.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneRay,
    testing::Values(
        // The plane z = 2 is 0*x + 0*y + 1*z - 2 = 0.
        RayCase{"StraightDown", {0, 0, 1, -2}, {{1, 2, 10}, {0, 0, -1}}, true, {1, 2, 2}},
        RayCase{"Oblique", {0, 0, 1, -2}, {{0, 0, 0}, {1, 1, 1}}, true, {2, 2, 2}},
        RayCase{"BehindTheOrigin", {0, 0, 1, -2}, {{0, 0, 5}, {0, 0, 1}}, true, {0, 0, 2}},
        RayCase{"UnnormalisedPlane", {0, 0, 4, -8}, {{3, 0, 0}, {0, 0, 2}}, true, {3, 0, 2}},
        RayCase{"NearlyParallel", {0, 0, 1, -2}, {{0, 0, 0}, {0, 0, 1e-11}}, false, {}},
        RayCase{"InThePlane", {0, 0, 1, -2}, {{0, 0, 2}, {1, 0, 0}}, false, {}}),
    [](const testing::TestParamInfo<RayCase>& info) { return info.param.name; });

void ExpectBox(const CtbBoundingBox& box, CtbVect3<double> centre, CtbVect3<double> size) {
  EXPECT_EQ(box.centre, centre);
  EXPECT_EQ(box.size, size);
}

TEST(BoundingBox, ClearedBoxIsEmpty) {
  CtbBoundingBox box(1, 2, 3, 4, 5, 6);
  EXPECT_FALSE(box.IsEmpty());
  box.Clear();
  EXPECT_TRUE(box.IsEmpty());
  ExpectBox(box, {0, 0, 0}, {0, 0, 0});
  // A flat box is not empty.
  EXPECT_FALSE(CtbBoundingBox(0, 0, 0, 1, 0, 0).IsEmpty());
}

TEST(BoundingBox, ExtendTakesTheOtherWhenEmptyAndIgnoresAnEmptyOther) {
  CtbBoundingBox empty;
  const CtbBoundingBox box(10, 0, 0, 2, 2, 2);
  empty.Extend(box);
  ExpectBox(empty, {10, 0, 0}, {2, 2, 2});
  CtbBoundingBox same = box;
  same.Extend(CtbBoundingBox(-50, -50, -50, 0, 0, 0));
  ExpectBox(same, {10, 0, 0}, {2, 2, 2});
}

TEST(BoundingBox, ExtendAndUnionCoverBothBoxes) {
  const CtbBoundingBox a(0, 0, 0, 2, 2, 2);
  const CtbBoundingBox b(4, 0, 1, 2, 4, 2);
  const CtbBoundingBox u = a.Union(b);
  ExpectBox(u, {2, 0, 0.5}, {6, 4, 3});
  ExpectBox(a, {0, 0, 0}, {2, 2, 2});
  CtbBoundingBox c = a;
  c.Extend(b);
  ExpectBox(c, u.centre, u.size);
}

TEST(BoundingBox, ExtendPointCountsTheCentreOfAnEmptyBox) {
  CtbBoundingBox box;
  box.ExtendPoint({2, 2, 2});
  ExpectBox(box, {1, 1, 1}, {2, 2, 2});
}

TEST(BoundingBox, BoxStartedAtTheFirstPointHoldsExactlyThePoints) {
  const std::vector<CtbVect3<double>> points = {{1e6 + 1, 5, -3}, {1e6 - 1, 7, -3}, {1e6, 6, -1}};
  CtbBoundingBox box(points[0].x, points[0].y, points[0].z, 0, 0, 0);
  for (const auto& p : points) box.ExtendPoint(p);
  ExpectBox(box, {1e6, 6, -2}, {2, 2, 2});
}

TEST(BoundingBox, ScaleSizeKeepsTheCentre) {
  CtbBoundingBox box(1, 2, 3, 2, 4, 6);
  box.ScaleSize(0.5);
  ExpectBox(box, {1, 2, 3}, {1, 2, 3});
}

TEST(BoundingBox, TransformOfABoxFarFromTheOriginKeepsItsPlace) {
  const CtbBoundingBox box(5000000, 0, 0, 2, 2, 2);
  ExpectBox(box.Transform(CtbMatrix44()), {5000000, 0, 0}, {2, 2, 2});
  ExpectBox(CtbBoundingBox(-3e7, 4e7, 0, 2, 2, 2).Transform(Translation(0, 0, -9e6)), {-3e7, 4e7, -9e6},
            {2, 2, 2});
}

TEST(BoundingBox, TransformBoundsTheTurnedCorners) {
  const CtbBoundingBox box(1, 0, 0, 4, 2, 6);
  const CtbBoundingBox turned = box.Transform(QuarterTurnZ());
  ExpectBox(turned, {0, 1, 0}, {2, 4, 6});
  CtbMatrix44 mirror = Scale(-1, 1, 1);
  ExpectBox(box.Transform(mirror), {-1, 0, 0}, {4, 2, 6});
}

TEST(BoundingBox, EmptyBoxTransformsToAnEmptyBoxAtTheMovedCentre) {
  const CtbBoundingBox point(1, 2, 3, 0, 0, 0);
  const CtbBoundingBox moved = point.Transform(Translation(10, 10, 10));
  EXPECT_TRUE(moved.IsEmpty());
  EXPECT_EQ(moved.centre, CtbVect3<double>(11, 12, 13));
}

}  // namespace
