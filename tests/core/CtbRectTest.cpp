/*
 * Pins down the edge conventions of the integer rectangle, point and size types. Right and bottom
 * edges count as inside, so rectangles that merely touch still intersect. A rectangle is empty
 * only when both extents are zero, and Union skips only those. Reversed edges are kept as given
 * until NormalizeRect is called.
 */
#include "core/CtbRect.h"

#include <gtest/gtest.h>

#include "core/CtbSize.h"

namespace {

void ExpectRect(const CtbRect& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST(Rect, IsLaidOutAsTheWindowSystemsRecord) {
  CtbRect r(1, 2, 3, 4);
  // The reference must bind without a cast, and the fields read through it must be the ones the
  // constructor set.
  const plat::Rect& record = r;
  ExpectRect(CtbRect(), 0, 0, 0, 0);
  EXPECT_EQ(record.left, 1);
  EXPECT_EQ(record.bottom, 4);
  r.SetRect(5, 6, 2, 1);
  // SetRect does not reorder its arguments, so the width is 2 - 5 = -3.
  EXPECT_EQ(r.Width(), -3);
  EXPECT_EQ(r.Height(), -5);
}

TEST(Rect, IntersectionKeepsTouchingEdgesAndDropsGaps) {
  struct Case {
    CtbRect a, b, expected;
  };
  // Touching at x = 10 gives a rectangle of zero width that keeps its place and height, while a
  // gap of one unit gives all zeros.
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}},
      {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.Intersect(c.b), c.expected);
}

TEST(Rect, UnionIgnoresOnlyRectanglesOfZeroWidthAndHeight) {
  struct Case {
    CtbRect a, b, expected;
  };
  // The rectangle 2, 2, 2, 7 has no width but a height of 5, so it still pulls the left and top of
  // the union to 2.
  const Case cases[] = {
      {{0, 0, 0, 0}, {5, 5, 8, 8}, {5, 5, 8, 8}},
      {{5, 5, 8, 8}, {3, 3, 3, 3}, {5, 5, 8, 8}},
      {{2, 2, 2, 7}, {5, 5, 8, 8}, {2, 2, 8, 8}},
      {{0, 0, 1, 1}, {-4, 2, 0, 9}, {-4, 0, 1, 9}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.Union(c.b), c.expected);
}

TEST(Rect, EmptinessNeedsBothExtentsZero) {
  EXPECT_TRUE(CtbRect(4, 4, 4, 4).IsEmpty());
  EXPECT_FALSE(CtbRect(2, 2, 2, 7).IsEmpty());
  EXPECT_FALSE(CtbRect(5, 5, 1, 1).IsEmpty());
}

TEST(Rect, PointTestIncludesRightAndBottomEdges) {
  const CtbRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.PtInRect(CtbPoint(10, 10)));
  EXPECT_TRUE(r.PtInRect(CtbPoint(0, 0)));
  EXPECT_FALSE(r.PtInRect(CtbPoint(11, 5)));
  EXPECT_FALSE(r.PtInRect(CtbPoint(5, -1)));
}

TEST(Rect, NormalizeSwapsReversedEdges) {
  CtbRect r(10, 8, 2, 1);
  r.NormalizeRect();
  ExpectRect(r, 2, 1, 10, 8);
  // Each axis is handled on its own: only top and bottom are reversed here, so left and right stay
  // put.
  CtbRect half(1, 8, 2, 1);
  half.NormalizeRect();
  ExpectRect(half, 1, 1, 2, 8);
}

TEST(Rect, CentreTruncatesTowardZero) {
  // -3 / 2 truncates to -1, where rounding down would give -2.
  EXPECT_EQ(CtbRect(-3, 0, 0, 0).GetCenter(), CtbPoint(-1, 0));
  EXPECT_EQ(CtbRect(0, 0, 5, 7).GetCenter(), CtbPoint(2, 3));
}

TEST(Point, UnpacksSignedWordsOfAMessage) {
  // The low word is x and the high word is y, each read as a signed 16-bit number, so 0xFFFF in
  // the high word is -1.
  EXPECT_EQ(CtbPoint(static_cast<intptr_t>(0xFFFF0001)), CtbPoint(1, -1));
  EXPECT_EQ(CtbPoint(static_cast<intptr_t>(0x0020FFF6)), CtbPoint(-10, 32));
  EXPECT_EQ(CtbPoint(), CtbPoint(0, 0));
}

TEST(Point, AddsAndSubtractsByComponent) {
  EXPECT_EQ(CtbPoint(1, 2) + CtbPoint(10, -20), CtbPoint(11, -18));
  EXPECT_EQ(CtbPoint(1, 2) - CtbPoint(10, -20), CtbPoint(-9, 22));
}

TEST(Size, StartsAtZero) {
  EXPECT_EQ(CtbSize(), CtbSize(0, 0));
  EXPECT_EQ(CtbSize(3, 4).cy, 4);
}

}  // namespace
