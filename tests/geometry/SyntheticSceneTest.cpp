// The synthetic scene is the ground truth of the registration tests; these check that it is
// consistent with itself: directions and pixels invert each other, the ground-truth homography
// moves pixels where the scene does, and two views show the same texture at corresponding pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;
using testsupport::SyntheticWorld;

SceneCamera Turned(double pan, double tilt, double roll, double k) {
  SceneCamera c;
  c.focal = 650;
  c.k = k;
  return c.WithTurn(pan, tilt, roll);
}

TEST(SyntheticScene, PixelsAndDirectionsInvertEachOther) {
  for (double k : {0.0, 0.1, -0.1}) {
    const SceneCamera c = Turned(30, -10, 5, k);
    for (double y : {0.0, 100.5, 479.0})
      for (double x : {0.0, 320.25, 639.0}) {
        double d[3];
        c.DirectionOfPixel(x, y, d);
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-12);
        CtbVect2<double> p;
        ASSERT_TRUE(c.PixelOfDirection(d, p));
        EXPECT_NEAR(p.x, x, 1e-9) << k;
        EXPECT_NEAR(p.y, y, 1e-9) << k;
      }
    const double behind[3] = {-std::sin(testsupport::DegreesToRadians(30)), 0, -std::cos(testsupport::DegreesToRadians(30))};
    CtbVect2<double> p;
    EXPECT_FALSE(c.PixelOfDirection(behind, p));
  }
}

TEST(SyntheticScene, AnglesTurnTheViewAsDocumented) {
  // The centre of a view panned right by 10 degrees is seen 10 degrees right of the unturned centre.
  const SceneCamera straight = Turned(0, 0, 0, 0);
  double d[3];
  Turned(10, 0, 0, 0).DirectionOfPixel(straight.cx, straight.cy, d);
  CtbVect2<double> p;
  ASSERT_TRUE(straight.PixelOfDirection(d, p));
  EXPECT_NEAR(p.x, straight.cx + straight.focal * std::tan(testsupport::DegreesToRadians(10)), 1e-9);
  EXPECT_NEAR(p.y, straight.cy, 1e-9);
  // Tilted up: the centre lies above.
  Turned(0, 10, 0, 0).DirectionOfPixel(straight.cx, straight.cy, d);
  ASSERT_TRUE(straight.PixelOfDirection(d, p));
  EXPECT_LT(p.y, straight.cy - 100);
  // Rolled clockwise: a point right of the centre of the rolled view is below-right in the straight one.
  Turned(0, 0, 10, 0).DirectionOfPixel(straight.cx + 100, straight.cy, d);
  ASSERT_TRUE(straight.PixelOfDirection(d, p));
  EXPECT_GT(p.y, straight.cy + 10);
}

TEST(SyntheticScene, TheGroundTruthHomographyMovesPixelsLikeTheScene) {
  const SceneCamera first = Turned(-5, 3, 0, 0), second = Turned(14, -2, 3, 0);
  const CtbMatrix33 h = testsupport::GroundTruthHomography(first, second);
  EXPECT_EQ(h.m[8], 1.0);
  const double gap = testsupport::HomographyRmsGap(h, first, second);
  EXPECT_GE(gap, 0);
  EXPECT_LT(gap, 1e-9);
  // A homography one pixel off is one pixel off.
  CtbMatrix33 shifted = h;
  for (int i = 0; i < 3; ++i) shifted.m[i] += h.m[6 + i];
  EXPECT_NEAR(testsupport::HomographyRmsGap(shifted, first, second), 1.0, 1e-9);
  // Views facing apart do not overlap.
  EXPECT_EQ(testsupport::HomographyRmsGap(h, first, Turned(175, 0, 0, 0)), -1);
}

TEST(SyntheticScene, ViewsShowTheSameTextureAtCorrespondingPixels) {
  const SyntheticWorld world(9);
  const SceneCamera first = Turned(0, 0, 0, -0.05), second = Turned(15, 5, -2, -0.05);
  const auto a = world.RenderGrey(first);
  const auto b = world.RenderGrey(second);
  int compared = 0, large = 0;
  double sum = 0;
  for (int y = 10; y < first.height - 10; y += 7)
    for (int x = 10; x < first.width - 10; x += 7) {
      double d[3];
      first.DirectionOfPixel(x, y, d);
      CtbVect2<double> q;
      if (!second.PixelOfDirection(d, q) || !second.Contains(q, 2)) continue;
      const double bv = b->GetPixelBilinear(q.x, q.y).value;
      const double gap = std::fabs(bv - a->Row(y)[x].value);
      sum += gap;
      large += gap > 40;
      ++compared;
    }
  ASSERT_GT(compared, 1000);
  // Resampling a resampled texture blurs edges a little; it never shows something else.
  EXPECT_LT(sum / compared, 6);
  EXPECT_LT(large, compared / 50);
}

TEST(SyntheticScene, ResizedViewsKeepTheirCentreOnTheAxis) {
  SceneCamera c = Turned(12, 4, 0, 0);
  c.WithSize(3000, 2000);
  EXPECT_EQ(c.cx, 1499.5);
  EXPECT_EQ(c.cy, 999.5);
  const double axis[3] = {std::sin(testsupport::DegreesToRadians(12)) * std::cos(testsupport::DegreesToRadians(4)),
                          -std::sin(testsupport::DegreesToRadians(4)),
                          std::cos(testsupport::DegreesToRadians(12)) * std::cos(testsupport::DegreesToRadians(4))};
  CtbVect2<double> p;
  ASSERT_TRUE(c.PixelOfDirection(axis, p));
  EXPECT_NEAR(p.x, 1499.5, 1e-9);
  EXPECT_NEAR(p.y, 999.5, 1e-9);
}

TEST(SyntheticScene, CornerPairsCarryTheirOutliers) {
  const SceneCamera first = Turned(0, 0, 0, 0), second = Turned(20, 0, 0, 0);
  const testsupport::CornerPairs pairs = testsupport::MakeCornerPairs(first, second, 50, 0.3, 4);
  ASSERT_EQ(pairs.first.size(), 50u);
  ASSERT_EQ(pairs.second.size(), 50u);
  EXPECT_EQ(pairs.outliers.size(), 15u);
  const CtbMatrix33 h = testsupport::GroundTruthHomography(first, second);
  for (const auto& [id, p] : pairs.first) {
    const double w = h.m[6] * p.x + h.m[7] * p.y + h.m[8];
    const CtbVect2<double> q((h.m[0] * p.x + h.m[1] * p.y + h.m[2]) / w, (h.m[3] * p.x + h.m[4] * p.y + h.m[5]) / w);
    const double gap = std::hypot(q.x - pairs.second.at(id).x, q.y - pairs.second.at(id).y);
    if (pairs.outliers.count(id)) EXPECT_GE(gap, 20) << id;
    else EXPECT_LT(gap, 1e-9) << id;
  }
}

}  // namespace
