#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "image/SoftMask.h"

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;
using Pixels = std::vector<CtbVect2<int32_t>>;

GreyImage Blank(int w, int h) { return GreyImage(w, h, true); }

// Exact distance from (x, y) to the polyline, by brute force over its segments.
double ExactDistance(const MaskContour& contour, double x, double y) {
  double best = 1e300;
  for (size_t k = 1; k < contour.size(); ++k) {
    const double ax = contour[k - 1].x, ay = contour[k - 1].y, bx = contour[k].x, by = contour[k].y;
    const double ux = bx - ax, uy = by - ay, d = ux * ux + uy * uy;
    double t = d == 0 ? 0 : ((x - ax) * ux + (y - ay) * uy) / d;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(ax + t * ux - x, ay + t * uy - y));
  }
  return best;
}

}  // namespace

TEST(SoftMask, FalloffValueTableAlongASegment) {
  // sigma 20: 255 e^(-d^2 / 800) truncated.
  const MaskContour segment = {{30, 100}, {170, 100}};
  GreyImage mask = Blank(200, 200);
  BuildSoftMask(mask, 20, segment);
  struct Case {
    int x, y;
    int expected;
  } cases[] = {
      {100, 100, 255},  // on the segment
      {100, 110, 225},  // d = 10: 225.04
      {100, 120, 154},  // d = 20: 255 e^-0.5 = 154.66
      {100, 80, 154},   {10, 100, 154},  // beyond the end point (30, 100)
      {100, 130, 82},   // d = 30: 82.79
      {100, 140, 34},   // d = 40: 34.51
      {100, 160, 2},    // d = 60: 2.83
      {100, 199, 0},    // d = 99 is inside the propagated box but the Gaussian is 0 there
  };
  for (const Case& c : cases)
    EXPECT_EQ(mask.Row(c.y)[c.x].value, c.expected) << c.x << "," << c.y;
}

TEST(SoftMask, DistancesFollowTheExactDistanceToTheContour) {
  // A closed triangle: the propagated distances stay close to the exact ones everywhere in the box.
  const MaskContour triangle = {{60, 50}, {140, 70}, {90, 130}, {60, 50}};
  GreyImage reference = Blank(220, 200);
  CtbImageFloat distance(220, 200);
  distance.Fill(1000000.0f);
  ComputeContourDistanceMap(reference, distance, 10, triangle);
  double worst = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 220; ++x) {
      const bool inBox = x >= 60 - 31 && x < 140 + 31 && y >= 50 - 31 && y < 130 + 31;
      if (!inBox) {
        ASSERT_EQ(distance.Row(y)[x], 1000000.0f) << x << "," << y;
        continue;
      }
      worst = std::max(worst, std::fabs(distance.Row(y)[x] - ExactDistance(triangle, x, y)));
    }
  EXPECT_LT(worst, 0.5);
}

TEST(SoftMask, PixelsFarOutsideTheBoxKeepTheUnmeasuredDistance) {
  // The box of a contour at (250..280, 250..280) widened by 61: columns and rows below 189 stay
  // at distance 1000000 and become 0.
  const MaskContour square = {{250, 250}, {280, 250}, {280, 280}, {250, 280}, {250, 250}};
  GreyImage reference = Blank(300, 300);
  CtbImageFloat distance(300, 300);
  distance.Fill(1000000.0f);
  ComputeContourDistanceMap(reference, distance, 20, square);
  EXPECT_EQ(distance.Row(100)[100], 1000000.0f);
  EXPECT_EQ(distance.Row(188)[265], 1000000.0f);
  EXPECT_NEAR(distance.Row(189)[265], 61.0f, 1e-4);

  GreyImage mask = Blank(300, 300);
  BuildSoftMask(mask, 20, square);
  EXPECT_EQ(mask.Row(100)[100].value, 0);
  EXPECT_EQ(mask.Row(230)[265].value, 154);  // 20 above the top side
}

TEST(SoftMask, NonZeroPixelsNeverChange) {
  const MaskContour square = {{20, 20}, {60, 20}, {60, 60}, {20, 60}, {20, 20}};
  GreyImage mask = Blank(80, 80);
  for (int y = 20; y <= 60; ++y)
    for (int x = 20; x <= 60; ++x)
      mask.Row(y)[x] = static_cast<unsigned char>(1 + (x + y) % 200);
  mask.Row(5)[5] = 3;
  BuildSoftMask(mask, 20, square);
  for (int y = 20; y <= 60; ++y)
    for (int x = 20; x <= 60; ++x)
      ASSERT_EQ(mask.Row(y)[x].value, 1 + (x + y) % 200);
  EXPECT_EQ(mask.Row(5)[5].value, 3);
  EXPECT_EQ(mask.Row(40)[70].value, 225);  // 10 beyond the right side
}

TEST(SoftMask, ContoursAtTheLeftAndTopEdgesAreProcessedAlike) {
  // The same contour transposed: the boxes widened below column 0 and row 0 start at 0, and the
  // two masks are transposes of each other.
  const MaskContour left = {{0, 30}, {0, 70}, {25, 50}, {0, 30}};
  const MaskContour top = {{30, 0}, {70, 0}, {50, 25}, {30, 0}};
  GreyImage a = Blank(100, 100), b = Blank(100, 100);
  BuildSoftMask(a, 8, left);
  BuildSoftMask(b, 8, top);
  EXPECT_EQ(a.Row(50)[0].value, 255);
  EXPECT_EQ(a.Row(50)[35].value, 116);  // 10 right of the tip at (25, 50): 255 e^(-100 / 128) = 116.7
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(a.Row(y)[x].value, b.Row(x)[y].value) << x << "," << y;
}

TEST(SoftMask, NothingToMeasureLeavesTheMaskUnchanged) {
  for (const MaskContourList& contours : {MaskContourList{}, MaskContourList{{{40, 40}}}, MaskContourList{{}}}) {
    GreyImage mask = Blank(90, 70);
    mask.Row(3)[4] = 9;
    BuildSoftMask(mask, 20, contours);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x)
        ASSERT_EQ(mask.Row(y)[x].value, x == 4 && y == 3 ? 9 : 0) << contours.size() << " at " << x << "," << y;
  }
}

TEST(SoftMask, RasterizedLines) {
  struct Case {
    int x0, y0, x1, y1;
    Pixels expected;
  } cases[] = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 0, 0, {{0, 0}}},
      {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {5, 5, 5, 2, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}},
      {0, 0, -1, 3, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}}},
  };
  for (const Case& c : cases) {
    Pixels points = {{99, 99}};
    RasterizeLine(c.x0, c.y0, c.x1, c.y1, points);
    Pixels expected = {{99, 99}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(points, expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(SoftMask, ProjectionOntoSegments) {
  const CtbVect2<double> a(0, 0), b(10, 0);
  EXPECT_EQ(ProjectPointOnSegment(a, b, {5, 5}), CtbVect2<double>(5, 0));
  EXPECT_EQ(ProjectPointOnSegment(a, b, {-3, 2}), a);
  EXPECT_EQ(ProjectPointOnSegment(a, b, {14, -1}), b);
  EXPECT_EQ(ProjectPointOnSegment({2, 3}, {2, 3}, {7, 7}), CtbVect2<double>(2, 3));
  const CtbVect2<double> slanted = ProjectPointOnSegment({0, 0}, {4, 4}, {4, 0});
  EXPECT_DOUBLE_EQ(slanted.x, 2);
  EXPECT_DOUBLE_EQ(slanted.y, 2);
}

TEST(SoftMask, DistanceTransformPropagatesFromMarkedPixels) {
  CtbImageFloat xs(7, 5), ys(7, 5);
  xs.Fill(FLT_MAX);
  ys.Fill(FLT_MAX);
  xs.Row(4)[6] = 0;  // one marked pixel in the bottom-right corner
  ys.Row(4)[6] = 0;
  SequentialDistanceTransform(xs, ys);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(xs.Row(y)[x], 6 - x) << x << "," << y;
      EXPECT_EQ(ys.Row(y)[x], 4 - y) << x << "," << y;
    }

  // A single row is not propagated.
  CtbImageFloat rowX(5, 1), rowY(5, 1);
  rowX.Fill(FLT_MAX);
  rowY.Fill(FLT_MAX);
  rowX.Row(0)[0] = 0;
  rowY.Row(0)[0] = 0;
  SequentialDistanceTransform(rowX, rowY);
  EXPECT_EQ(rowX.Row(0)[1], FLT_MAX);
}

TEST(SoftMask, SegmentBandHoldsExactVectors) {
  CtbImageFloat xs(20, 20), ys(20, 20);
  xs.Fill(FLT_MAX);
  ys.Fill(FLT_MAX);
  MarkSegmentBand(xs, ys, 0, 0, 8, 4, 2);
  // (4, 4) lies 2 / sqrt(5) * ... from the segment: its foot is (4.8, 2.4).
  EXPECT_FLOAT_EQ(xs.Row(4)[4], 0.8f);
  EXPECT_FLOAT_EQ(ys.Row(4)[4], 1.6f);
  // Band pixels beyond the ends point at the end.
  EXPECT_EQ(xs.Row(0)[0], 0);
  EXPECT_EQ(xs.Row(6)[10], 2);
  EXPECT_EQ(ys.Row(6)[10], 2);
  // Outside the band nothing is marked.
  EXPECT_EQ(xs.Row(10)[2], FLT_MAX);
}

TEST(SoftMask, GaussianBrushDrawsTheMaximum) {
  // sigma 2: radius 6; entries at q >= 36 are 0.
  GreyImage image = Blank(40, 30);
  image.Row(15)[20] = 250;
  image.Row(15)[5] = 200;
  StampGaussianBrush(image, 2, {{10, 15}, {30, 15}});
  EXPECT_EQ(image.Row(15)[15].value, 255);
  EXPECT_EQ(image.Row(18)[15].value, 82);   // d = 3: 255 e^(-9/8)
  EXPECT_EQ(image.Row(20)[15].value, 11);   // d = 5: 255 e^(-25/8) = 11.2
  EXPECT_EQ(image.Row(21)[15].value, 0);    // d = 6 is on the brush's edge
  EXPECT_EQ(image.Row(15)[5].value, 200);   // 5 left of the start: 11 is below the 200 there
  EXPECT_EQ(image.Row(15)[3].value, 0);     // 7 left of the start: beyond the brush
  EXPECT_EQ(image.Row(15)[20].value, 255);
  // A single point draws nothing; neither does a sigma of 0.
  GreyImage other = Blank(10, 10);
  StampGaussianBrush(other, 2, {{5, 5}});
  StampGaussianBrush(other, 0, {{1, 1}, {8, 8}});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(other.Row(y)[x].value, 0);
  EXPECT_DOUBLE_EQ(GaussianWeight(20, 20), std::exp(-0.5));
}
