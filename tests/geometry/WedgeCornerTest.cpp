#include "geometry/WedgeCorner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180;

// The true angle between two directions, in [0, pi].
double AngleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 2 * kPi);
  return d > kPi ? 2 * kPi - d : d;
}

struct TrueWedge {
  double x, y;         // apex
  double orientation;  // bisector direction
  double opening;
  double inside, outside;
};

bool InWedge(const TrueWedge& wedge, double px, double py) {
  const double dx = px - wedge.x, dy = py - wedge.y;
  if (dx == 0 && dy == 0) return true;
  return AngleGap(std::atan2(dy, dx), wedge.orientation) <= wedge.opening / 2;
}

// The wedge drawn independently of the code under test: each pixel (i, j) covers the square of side
// 1 centred on (i, j) and takes the wedge's area share from 8 x 8 samples; then a Gaussian blur of
// the given sigma (none at 0), and rounding.
std::unique_ptr<GreyImage> RenderWedge(int width, int height, const TrueWedge& wedge, double sigma) {
  std::vector<double> plane(size_t(width) * height);
  constexpr int kSamples = 8;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      int hits = 0;
      for (int a = 0; a < kSamples; ++a)
        for (int b = 0; b < kSamples; ++b)
          hits += InWedge(wedge, i - 0.5 + (a + 0.5) / kSamples, j - 0.5 + (b + 0.5) / kSamples);
      const double share = double(hits) / (kSamples * kSamples);
      plane[size_t(j) * width + i] = wedge.outside + (wedge.inside - wedge.outside) * share;
    }
  if (sigma > 0) {
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
    for (double& v : kernel) v /= sum;
    auto blurAlong = [&](bool rows) {
      std::vector<double> out(plane.size());
      for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
          double v = 0;
          for (int k = -radius; k <= radius; ++k) {
            const int ii = rows ? std::clamp(i + k, 0, width - 1) : i;
            const int jj = rows ? j : std::clamp(j + k, 0, height - 1);
            v += kernel[k + radius] * plane[size_t(jj) * width + ii];
          }
          out[size_t(j) * width + i] = v;
        }
      plane.swap(out);
    };
    blurAlong(true);
    blurAlong(false);
  }
  auto image = std::make_unique<GreyImage>(width, height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      image->Row(j)[i] = static_cast<unsigned char>(std::lround(plane[size_t(j) * width + i]));
  return image;
}

std::unique_ptr<GreyImage> UniformImage(int width, int height, unsigned char value) {
  auto image = std::make_unique<GreyImage>(width, height);
  image->Fill(value);
  return image;
}

// ---- The window --------------------------------------------------------------------------------

TEST(WedgeCornerFit, WindowIsTwoRPlusOnePixelsAroundTheRoundedPosition) {
  auto image = UniformImage(64, 64, 100);
  WedgeCorner wedge;
  wedge.Fit(*image, 20.0, 30.0, 5, 0);
  EXPECT_EQ(wedge.failed, 0);
  EXPECT_EQ(wedge.x0, 15);
  EXPECT_EQ(wedge.x1, 25);
  EXPECT_EQ(wedge.y0, 25);
  EXPECT_EQ(wedge.y1, 35);
  EXPECT_EQ(wedge.r, 5);
  EXPECT_EQ(wedge.imageWidth, 64);
  EXPECT_EQ(wedge.cost, -1.0);  // mode 0 computes no cost
}

TEST(WedgeCornerFit, WindowThatDoesNotFitSetsFailedAndChangesNothingElse) {
  auto image = UniformImage(40, 30, 100);
  GreyImage empty(0, 0);
  struct Case {
    const GreyImage* image;
    double x, y;
    int r;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {image.get(), 34.5, 10, 5},  // x + 0.5 = width - r
      {image.get(), 10, 24.5, 5},  // y + 0.5 = height - r
      {image.get(), 4.4, 10, 5},   // x + 0.5 below r
      {image.get(), 10, 10, 0},
      {image.get(), 10, 10, -3},
      {image.get(), 200, 200, 128},
      {image.get(), nan, 10, 5},
      {image.get(), 10, nan, 5},
      {&empty, 10, 10, 5},
  };
  for (const Case& c : cases) {
    WedgeCorner wedge;
    wedge.x = 7;
    wedge.cost = 123;
    wedge.Fit(*c.image, c.x, c.y, c.r, 0);
    EXPECT_EQ(wedge.failed, 1) << c.x << ", " << c.y << " r " << c.r;
    EXPECT_EQ(wedge.x, 7);
    EXPECT_EQ(wedge.cost, 123);
    EXPECT_EQ(wedge.image, nullptr);
  }
}

TEST(WedgeCornerFit, WindowBeyondSixteenBitBoundsFails) {
  // The record keeps its window in 16-bit fields; a window that would not fit there is refused
  // rather than wrapped.
  auto image = UniformImage(65600, 12, 100);
  WedgeCorner wedge;
  wedge.Fit(*image, 65520, 6, 5, 0);
  EXPECT_EQ(wedge.failed, 0);
  EXPECT_EQ(wedge.x1, 65525);
  wedge.Fit(*image, 65540, 6, 5, 0);
  EXPECT_EQ(wedge.failed, 1);
  EXPECT_EQ(wedge.x1, 65525);
}

TEST(WedgeCornerFit, WindowTouchingTheFirstPixelsFits) {
  auto image = UniformImage(40, 30, 100);
  WedgeCorner wedge;
  wedge.failed = 1;
  wedge.Fit(*image, 4.5, 4.5, 5, 0);  // x + 0.5 = r
  EXPECT_EQ(wedge.failed, 0);
  EXPECT_EQ(wedge.x0, 0);
  EXPECT_EQ(wedge.y0, 0);
  EXPECT_EQ(wedge.x1, 10);
}

TEST(WedgeCornerFit, UniformBorderHasNoPeakSoBothEdgesAreTheFirstBorderPixel) {
  auto image = UniformImage(64, 64, 80);
  WedgeCorner wedge;
  wedge.Fit(*image, 20, 30, 5, 0);
  EXPECT_EQ(wedge.firstEdgePoint, CtbVect2<double>(15, 25));
  EXPECT_EQ(wedge.secondEdgePoint, CtbVect2<double>(15, 25));
  EXPECT_EQ(wedge.opening, 0);
}

// ---- Border analysis ---------------------------------------------------------------------------

// A line a X + b Y + c = 0 through the apex, as a direction from it.
double LineDistance(const WedgeLine& line, double px, double py) {
  return std::fabs(line.a * px + line.b * py + line.c) / std::hypot(line.a, line.b);
}

TEST(WedgeCornerBorder, EdgePointsLieOnTheEdgesOfASharpWedge) {
  struct Case {
    double orientation, opening;
  };
  const Case cases[] = {{30 * kDegree, 70 * kDegree}, {200 * kDegree, 100 * kDegree},
                        {300 * kDegree, 45 * kDegree}, {100 * kDegree, 130 * kDegree}};
  for (const Case& c : cases) {
    const TrueWedge truth = {40, 40, c.orientation, c.opening, 200, 40};
    auto image = RenderWedge(80, 80, truth, 0);
    WedgeCorner wedge;
    wedge.Fit(*image, 40, 40, 9, 0);
    ASSERT_EQ(wedge.failed, 0);
    // Border pixels are 9 to 12.7 pixels out; a pixel step sits within a pixel of the true edge.
    EXPECT_LT(AngleGap(wedge.orientation, c.orientation), 6 * kDegree) << c.orientation / kDegree;
    EXPECT_NEAR(wedge.opening, c.opening, 10 * kDegree) << c.orientation / kDegree;
    // The first edge is the one at orientation - opening / 2.
    const double firstDirection = std::atan2(wedge.firstEdgePoint.y - 40, wedge.firstEdgePoint.x - 40);
    EXPECT_LT(AngleGap(firstDirection, c.orientation - c.opening / 2), 6 * kDegree);
    EXPECT_NEAR(std::hypot(wedge.bisectorPoint.x - 40, wedge.bisectorPoint.y - 40), 10, 1e-9);
    EXPECT_NEAR(LineDistance(wedge.firstEdgeLine, wedge.firstEdgePoint.x, wedge.firstEdgePoint.y), 0, 1e-9);
    EXPECT_NEAR(LineDistance(wedge.secondEdgeLine, wedge.secondEdgePoint.x, wedge.secondEdgePoint.y), 0, 1e-9);
    EXPECT_NEAR(LineDistance(wedge.firstEdgeLine, 40, 40), 0, 1e-9);
  }
}

TEST(WedgeCornerBorder, SharpStepBetweenTwoBorderPixelsPutsTheEdgePointOnTheBrighterOne) {
  // Columns up to 20 bright, the rest dark: the step crosses the window's bottom and top rows
  // between columns 20 and 21, where two border positions have the same gradient.
  for (const bool brightLeft : {true, false}) {
    auto image = std::make_unique<GreyImage>(64, 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image->Row(y)[x] = (x <= 20) == brightLeft ? 200 : 50;
    WedgeCorner wedge;
    wedge.Fit(*image, 20, 30, 5, 0);
    const double brightColumn = brightLeft ? 20 : 21;
    EXPECT_EQ(wedge.firstEdgePoint.x, brightColumn);
    EXPECT_EQ(wedge.secondEdgePoint.x, brightColumn);
    EXPECT_EQ(std::min(wedge.firstEdgePoint.y, wedge.secondEdgePoint.y), 25);
    EXPECT_EQ(std::max(wedge.firstEdgePoint.y, wedge.secondEdgePoint.y), 35);
  }
}

TEST(WedgeCornerAngles, EdgesAcrossDirectionZeroGiveTheNarrowWedgeAndChangePlaces) {
  WedgeCorner wedge;
  wedge.x = 50;
  wedge.y = 50;
  const CtbVect2<double> at10(50 + 10 * std::cos(10 * kDegree), 50 + 10 * std::sin(10 * kDegree));
  const CtbVect2<double> at350(50 + 10 * std::cos(350 * kDegree), 50 + 10 * std::sin(350 * kDegree));
  wedge.firstEdgePoint = at10;
  wedge.secondEdgePoint = at350;
  wedge.UpdateEdgeAngles();
  EXPECT_NEAR(wedge.opening, 20 * kDegree, 1e-12);
  EXPECT_LT(AngleGap(wedge.orientation, 0), 1e-12);
  EXPECT_GE(wedge.orientation, 0);
  EXPECT_LT(wedge.orientation, 2 * kPi);
  EXPECT_EQ(wedge.firstEdgePoint, at350);
  EXPECT_EQ(wedge.secondEdgePoint, at10);

  // The same pair given the other way round needs no exchange.
  wedge.firstEdgePoint = at350;
  wedge.secondEdgePoint = at10;
  wedge.UpdateEdgeAngles();
  EXPECT_NEAR(wedge.opening, 20 * kDegree, 1e-12);
  EXPECT_EQ(wedge.firstEdgePoint, at350);
}

TEST(WedgeCornerAngles, EdgesGivenInReverseOrderChangePlaces) {
  WedgeCorner wedge;
  wedge.x = 0;
  wedge.y = 0;
  wedge.firstEdgePoint = {0, 10};   // 90 degrees
  wedge.secondEdgePoint = {10, 0};  // 0 degrees
  wedge.UpdateEdgeAngles();
  EXPECT_NEAR(wedge.opening, kPi / 2, 1e-12);
  EXPECT_NEAR(wedge.orientation, kPi / 4, 1e-12);
  EXPECT_EQ(wedge.firstEdgePoint, CtbVect2<double>(10, 0));
}

// ---- Region cost and descent -------------------------------------------------------------------

TEST(WedgeCornerRegions, CostIsZeroAtTheTrueApexOfATwoLevelWedgeAndLevelsAreTheTwoValues) {
  // A right-angled wedge along the axes: every pixel is wholly inside or outside.
  auto image = std::make_unique<GreyImage>(40, 40);
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i) image->Row(j)[i] = (i >= 20 && j >= 20) ? 180 : 30;
  WedgeCorner wedge;
  wedge.Fit(*image, 20, 20, 6, 0);
  wedge.firstEdgePoint = {26, 20};
  wedge.secondEdgePoint = {20, 26};
  double cost, inside, outside;
  wedge.RegionCost(20, 20, cost, inside, outside);
  EXPECT_EQ(cost, 0);
  EXPECT_EQ(inside, 180);
  EXPECT_EQ(outside, 30);
  wedge.RegionCost(22, 22, cost, inside, outside);
  EXPECT_GT(cost, 0);
}

TEST(WedgeCornerRegions, EmptySideGivesTheLargestFloatAndNoLevels) {
  auto image = UniformImage(40, 40, 90);
  WedgeCorner wedge;
  wedge.Fit(*image, 20, 20, 5, 0);
  // A wedge of zero opening holds only the pixels on its one ray; put the apex outside the window so
  // that no pixel of it lies on the ray.
  wedge.firstEdgePoint = {100, 100};
  wedge.secondEdgePoint = {100, 100};
  double cost, inside, outside;
  wedge.RegionCost(200.5, 100, cost, inside, outside);
  EXPECT_EQ(cost, 3.4028234663852886e38);
  EXPECT_EQ(inside, -1.0);
  EXPECT_EQ(outside, -1.0);
}

TEST(WedgeCornerRegions, TryApexRefusesPointsOutsideTheWindowAndCostsThatAreNotLower) {
  auto image = RenderWedge(60, 60, {30, 30, 45 * kDegree, 90 * kDegree, 200, 40}, 0);
  WedgeCorner wedge;
  wedge.Fit(*image, 30, 30, 6, 0);
  wedge.RegionCost(30, 30, wedge.cost, wedge.insideLevel, wedge.outsideLevel);
  EXPECT_FALSE(wedge.TryApex(wedge.x0 - 1, 30));
  EXPECT_FALSE(wedge.TryApex(30, wedge.y1 + 1));
  const double best = wedge.cost;
  EXPECT_FALSE(wedge.TryApex(30, 30));  // equal cost is not lower
  EXPECT_FALSE(wedge.TryApex(33, 33));
  EXPECT_EQ(wedge.x, 30);
  EXPECT_EQ(wedge.cost, best);
}

TEST(WedgeCornerDescent, EndsAtALocalMinimumOfTheCostNearTheTrueCorner) {
  const TrueWedge truth = {32, 32, 60 * kDegree, 80 * kDegree, 210, 50};
  auto image = RenderWedge(64, 64, truth, 0);
  // Mode 1 starts from ceil(x + 0.5), one to two pixels beyond the given position.
  const double starts[][2] = {{30, 30}, {31.2, 33.7}, {32, 32}, {33, 31}};
  for (const auto& start : starts) {
    WedgeCorner wedge;
    wedge.Fit(*image, start[0], start[1], 8, 1);
    ASSERT_EQ(wedge.failed, 0);
    const std::string label = std::to_string(start[0]) + ", " + std::to_string(start[1]);
    // The edge points stay on the border pixels, so the cost's minimum is near, not at, the corner.
    EXPECT_LE(std::hypot(wedge.x - 32, wedge.y - 32), 2.5) << label;
    EXPECT_EQ(wedge.x, std::floor(wedge.x));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        double cost, inside, outside;
        wedge.RegionCost(wedge.x + dx, wedge.y + dy, cost, inside, outside);
        EXPECT_GE(cost, wedge.cost) << label << " neighbour " << dx << ", " << dy;
      }
    EXPECT_NEAR(wedge.insideLevel, 210, 20);
    EXPECT_NEAR(wedge.outsideLevel, 50, 20);
    // The derived data follows the final apex.
    EXPECT_NEAR(LineDistance(wedge.firstEdgeLine, wedge.x, wedge.y), 0, 1e-9);
    EXPECT_NEAR(std::hypot(wedge.bisectorPoint.x - wedge.x, wedge.bisectorPoint.y - wedge.y), 10, 1e-9);
  }
}

// ---- The intensity model -----------------------------------------------------------------------

TEST(BlurredWedgeModel, MatchesKnownValuesOfTheIntegral) {
  struct Case {
    double u, w, t, s, expected;
  };
  const Case cases[] = {
      {3, 1, 1, 0.8, 0.65215},
      {-1, 0.5, 1, 0.8, 0.14297},
      {3, 1, 2, 1.0, 0.86077},
      {-1, 0.5, 2, 1.0, 0.17381},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BlurredWedge(c.u, c.w, c.t, c.s), c.expected, 6e-6) << c.u << " " << c.w << " " << c.t;
    EXPECT_NEAR(BlurredWedge(c.u, -c.w, c.t, c.s), c.expected, 6e-6);
  }
}

TEST(BlurredWedgeModel, IsContinuousAcrossTheRightAngle) {
  for (double u : {-2.0, 0.0, 0.7, 4.0})
    for (double w : {0.0, 0.3, 2.5, 6.0}) {
      const double at = BlurredWedge(u, w, 1.0, 0.9);
      EXPECT_NEAR(BlurredWedge(u, w, 1.0 + 1e-5, 0.9), at, 1e-5) << u << " " << w;
      EXPECT_NEAR(BlurredWedge(u, w, 1.0 - 1e-5, 0.9), at, 1e-5) << u << " " << w;
    }
}

TEST(BlurredWedgeModel, TendsToTheSharpWedgeAndItsLimits) {
  // Far inside, far outside, far behind, and a half plane on its edge.
  EXPECT_NEAR(BlurredWedge(30, 0, 1, 1), 1, 1e-9);
  EXPECT_NEAR(BlurredWedge(30, 70, 1, 1), 0, 1e-9);
  EXPECT_NEAR(BlurredWedge(-30, 0, 1, 1), 0, 1e-9);
  EXPECT_NEAR(BlurredWedge(0, 5, std::tan(kPi / 2 - 1e-9), 1.2), 0.5, 1e-6);
  // A narrow blur makes the share the sharp indicator away from the edges.
  EXPECT_NEAR(BlurredWedge(5, 1, 0.5, 40), 1, 1e-6);
  EXPECT_NEAR(BlurredWedge(5, 3, 0.5, 40), 0, 1e-6);
  // On the bisector at the apex of a right angle the share is a quarter by symmetry.
  EXPECT_NEAR(BlurredWedge(0, 0, std::tan(kPi / 4), 1.3), 0.25, 1e-6);
}

TEST(BlurredWedgeModel, OpeningBeyondPiIsTheWedgeTurnedBack) {
  // tan(opening / 2) < 0 for an opening in (pi, 2 pi); with the orientation turned by pi (u -> -u)
  // it is the wedge of 2 pi - opening.
  for (double u : {-3.0, 0.5, 2.0})
    EXPECT_NEAR(BlurredWedge(u, 1.0, -1.7, 0.8), BlurredWedge(-u, 1.0, 1.7, 0.8), 1e-12);
}

// ---- Least-squares refinement ------------------------------------------------------------------

TEST(WedgeCornerRefine, RecoversApexOrientationAndOpeningOfABlurredWedge) {
  struct Case {
    TrueWedge truth;
    double startX, startY;
    int mode;
  };
  const Case cases[] = {
      {{40.3, 39.6, 35 * kDegree, 75 * kDegree, 200, 50}, 40, 40, 2},
      {{40.7, 40.2, 215 * kDegree, 110 * kDegree, 60, 190}, 41, 40, 2},
      {{39.4, 40.5, 310 * kDegree, 60 * kDegree, 170, 30}, 39, 40, 3},
      {{40.0, 40.0, 120 * kDegree, 90 * kDegree, 220, 40}, 40, 40, 3},
  };
  for (const Case& c : cases) {
    auto image = RenderWedge(80, 80, c.truth, 1.0);
    WedgeCorner wedge;
    wedge.Fit(*image, c.startX, c.startY, 7, c.mode);
    ASSERT_EQ(wedge.failed, 0);
    const std::string label = "orientation " + std::to_string(c.truth.orientation / kDegree);
    EXPECT_NEAR(wedge.x, c.truth.x, 0.15) << label;
    EXPECT_NEAR(wedge.y, c.truth.y, 0.15) << label;
    EXPECT_LT(AngleGap(wedge.orientation, c.truth.orientation), 1.5 * kDegree) << label;
    EXPECT_NEAR(wedge.opening, c.truth.opening, 2 * kDegree) << label;
    EXPECT_NEAR(wedge.insideLevel, c.truth.inside, 4) << label;
    EXPECT_NEAR(wedge.outsideLevel, c.truth.outside, 4) << label;
    EXPECT_GT(wedge.blur, 0.5) << label;
    EXPECT_GE(wedge.orientation, 0);
    EXPECT_LT(wedge.orientation, 2 * kPi);
    EXPECT_LE(wedge.opening, kPi);
    // Edge points on the window rectangle, along the fitted edges.
    for (const CtbVect2<double>& e : {wedge.firstEdgePoint, wedge.secondEdgePoint}) {
      const bool onSide = std::fabs(e.x - wedge.x0) < 1e-9 || std::fabs(e.x - wedge.x1) < 1e-9;
      const bool onEnd = std::fabs(e.y - wedge.y0) < 1e-9 || std::fabs(e.y - wedge.y1) < 1e-9;
      EXPECT_TRUE(onSide || onEnd) << e.x << ", " << e.y;
    }
    const double firstDirection = std::atan2(wedge.firstEdgePoint.y - wedge.y, wedge.firstEdgePoint.x - wedge.x);
    EXPECT_NEAR(AngleGap(firstDirection, wedge.orientation - wedge.opening / 2), 0, 1e-9);
    EXPECT_NEAR(LineDistance(wedge.secondEdgeLine, wedge.secondEdgePoint.x, wedge.secondEdgePoint.y), 0, 1e-9);
  }
}

TEST(WedgeCornerRefine, ApexNeverLeavesTheWindow) {
  // The corner lies 4 pixels beyond the window of half-size 3 around the given position.
  const TrueWedge truth = {46, 40, 0, 90 * kDegree, 200, 40};
  auto image = RenderWedge(80, 80, truth, 1.0);
  WedgeCorner wedge;
  wedge.Fit(*image, 39, 40, 3, 2);
  ASSERT_EQ(wedge.failed, 0);
  EXPECT_GE(wedge.x, wedge.x0);
  EXPECT_LE(wedge.x, wedge.x1);
  EXPECT_GE(wedge.y, wedge.y0);
  EXPECT_LE(wedge.y, wedge.y1);
}

TEST(WedgeResidualFunction, AnswersTheLargestFloatWhenNoRefinementIsRunning) {
  double parameters[7] = {10, 10, 0, 1, 1, 200, 40};
  double residuals[5];
  WedgeResidual(5, 7, parameters, residuals);
  for (double r : residuals) EXPECT_EQ(r, 3.4028234663852886e38);
}

}  // namespace
