#include <gtest/gtest.h>

#include <string>

#include "mesh/CtbHalfPlane.h"

namespace {

using V = CtbVect3<double>;

struct SideCase {
  std::string name;
  CtbHalfPlane plane;
  V point;
  int side;
};

class HalfPlaneSide : public testing::TestWithParam<SideCase> {};

TEST_P(HalfPlaneSide, WithoutTolerance) {
  const SideCase& c = GetParam();
  EXPECT_EQ(c.plane.GetSide(&c.point), c.side);
}

// z = 0 oriented by a reference point above it: the normal points down, so above is negative.
const CtbHalfPlane kFloorSeenFromAbove(V(0, 0, 0), V(0, 0, 1), V(0, 0, 5));

INSTANTIATE_TEST_SUITE_P(
    Cases, HalfPlaneSide,
    testing::Values(SideCase{"ReferenceSideIsNegative", kFloorSeenFromAbove, {0, 0, 5}, CtbHalfPlane::kNegative},
                    SideCase{"OtherSideIsPositive", kFloorSeenFromAbove, {0, 0, -5}, CtbHalfPlane::kPositive},
                    SideCase{"OnThePlane", kFloorSeenFromAbove, {3, -4, 0}, CtbHalfPlane::kOnPlane},
                    SideCase{"DefaultPlaneIsNegativeEverywhere", CtbHalfPlane(), {1e9, -1e9, 0}, CtbHalfPlane::kNegative},
                    SideCase{"SpannedPlaneAwayFromReference",
                             CtbHalfPlane(V(0, 0, 2), V(1, 0, 0), V(0, 1, 0), V(0, 0, 0)), {0, 0, 3},
                             CtbHalfPlane::kPositive},
                    SideCase{"SpannedPlaneAlongDirection",
                             CtbHalfPlane(V(0, 0, 2), V(1, 0, 0), V(0, 1, 0), V(0, 0, -1), 1), {0, 0, 1},
                             CtbHalfPlane::kPositive},
                    SideCase{"DirectionAcrossTheNormalReverses",
                             CtbHalfPlane(V(0, 0, 2), V(1, 0, 0), V(0, 1, 0), V(1, 0, 0), 1), {0, 0, 3},
                             CtbHalfPlane::kNegative},
                    SideCase{"ReferenceOnThePlaneReversesTheNormal",
                             CtbHalfPlane(V(0, 0, 0), V(0, 0, 1), V(7, 7, 0)), {0, 0, 1}, CtbHalfPlane::kNegative}),
    [](const testing::TestParamInfo<SideCase>& info) { return info.param.name; });

struct ToleranceCase {
  std::string name;
  double z;
  int side;
};

class HalfPlaneTolerance : public testing::TestWithParam<ToleranceCase> {};

TEST_P(HalfPlaneTolerance, ValueEqualToTheToleranceIsNegative) {
  // z = 0 with its normal up: the value of a point is its z.
  const CtbHalfPlane plane(V(0, 0, 0), V(0, 0, 1), V(0, 0, -1));
  const V point(1, 2, GetParam().z);
  EXPECT_EQ(plane.GetSide(&point, 0.5), GetParam().side);
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfPlaneTolerance,
                         testing::Values(ToleranceCase{"JustInside", 0.49, CtbHalfPlane::kOnPlane},
                                         ToleranceCase{"JustAbove", 0.51, CtbHalfPlane::kPositive},
                                         ToleranceCase{"AtTheTolerance", 0.5, CtbHalfPlane::kNegative},
                                         ToleranceCase{"AtMinusTheTolerance", -0.5, CtbHalfPlane::kNegative},
                                         ToleranceCase{"JustBelowInside", -0.49, CtbHalfPlane::kOnPlane}),
                         [](const testing::TestParamInfo<ToleranceCase>& info) { return info.param.name; });

TEST(HalfPlane, NormalIsKeptOrReversedWithTheOffset) {
  const CtbHalfPlane plane(V(0, 0, 0), V(0, 0, 1), V(0, 0, 5));
  EXPECT_EQ(plane.Normal(), V(0, 0, -1));
  const CtbHalfPlane shifted(V(0, 0, 3), V(0, 0, 2), V(0, 0, 0));
  EXPECT_EQ(shifted.Normal(), V(0, 0, 2));
  EXPECT_EQ(shifted.d(), -6);
}

TEST(HalfPlane, SquaredDistanceIsScaledByTheNormal) {
  const CtbHalfPlane plane(V(0, 0, 0), V(0, 0, 2), V(0, 0, -1));
  const V point(5, -5, 3);
  EXPECT_DOUBLE_EQ(SquaredDistanceToPlane(&plane, &point), 9.0);
}

TEST(HalfPlane, LineMeetsThePlaneBeyondTheSegmentOrNotAtAll) {
  const CtbHalfPlane plane(V(0, 0, 2), V(0, 0, 1), V(0, 0, 0));
  const V p(1, 1, 0), q(2, 3, 1);
  V out(9, 9, 9);
  EXPECT_EQ(plane.IntersectLine(&out, &p, &q), &out);
  EXPECT_NEAR(out.x, 3, 1e-12);
  EXPECT_NEAR(out.y, 5, 1e-12);
  EXPECT_NEAR(out.z, 2, 1e-12);
  EXPECT_EQ(plane.GetSide(&out, 1e-12), CtbHalfPlane::kOnPlane);
  const V r(5, 1, 0);
  plane.IntersectLine(&out, &p, &r);
  EXPECT_EQ(out, V(0, 0, 0));
}

}  // namespace
