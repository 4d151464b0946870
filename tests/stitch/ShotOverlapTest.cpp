/*
 * Checks the planar geometry behind shot overlap from the bottom up: polygon area, clipping, point
 * tests and longitude unwrapping first, then the overlap area and homography of two whole cameras.
 * The small shapes are compared with areas worked out by hand. The camera pairs are compared with
 * a second computation in A's image plane, which calls none of the functions under test and takes
 * its mapping from the synthetic scene. Image corners run in boundary order throughout, because
 * the edges are formed from consecutive points.
 */
#include "stitch/ShotOverlap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;

constexpr double kTurn = 2 * 3.14159265358979323846;

// Clips and measures in one step, and also checks that the returned count matches the vector's
// size. An empty result reaches PolygonArea with a count of 0, and the disjoint case relies on
// that giving 0.
double ClippedArea(const std::vector<PlanePoint>& quad, const std::vector<PlanePoint>& polygon) {
  std::vector<PlanePoint> out;
  const int n = ClipToConvexQuad(quad.data(), polygon.data(), static_cast<int>(polygon.size()), out);
  EXPECT_EQ(n, static_cast<int>(out.size()));
  return PolygonArea(out.data(), n);
}

std::vector<PlanePoint> Square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(ShotOverlapTest, PolygonAreaIgnoresOrientation) {
  const std::vector<PlanePoint> ccw = Square(0, 0, 3, 2);
  std::vector<PlanePoint> cw(ccw.rbegin(), ccw.rend());
  EXPECT_DOUBLE_EQ(PolygonArea(ccw.data(), 4), 6);
  EXPECT_DOUBLE_EQ(PolygonArea(cw.data(), 4), 6);
  const PlanePoint triangle[3] = {{0, 0}, {4, 0}, {0, 3}};
  EXPECT_DOUBLE_EQ(PolygonArea(triangle, 3), 6);
}

// The name doubles as the suffix of the generated test, so it must be unique in its suite and hold
// only letters, digits and underscores.
struct ClipCase {
  std::string name;
  std::vector<PlanePoint> quad;
  std::vector<PlanePoint> polygon;
  double area;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// struct; without it a failure would print the raw bytes of the case.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClipToConvexQuadTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipToConvexQuadTest, KeepsThePartInsideTheQuad) {
  const ClipCase& c = GetParam();
  EXPECT_NEAR(ClippedArea(c.quad, c.polygon), c.area, 1e-12);
  std::vector<PlanePoint> reversed(c.quad.rbegin(), c.quad.rend());
  EXPECT_NEAR(ClippedArea(reversed, c.polygon), c.area, 1e-12) << "quad of the other orientation";
}

// Expected areas follow from the shapes. ShiftedSquares share x from 1 to 2 and y from 0.5 to 2,
// giving 1 * 1.5. The triangle covers the upper half of a diamond of area 8, giving 4. For the
// notch, the kept height at x is 1 + 4/3 * |x - 2|, which summed over x from 0 to 4 gives 4 + 16/3
// = 28/3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipToConvexQuadTest,
    testing::Values(
        ClipCase{"PolygonInside", Square(0, 0, 4, 4), Square(1, 1, 2, 3), 2},
        ClipCase{"QuadInsidePolygon", Square(1, 1, 2, 3), Square(0, 0, 4, 4), 2},
        // A corner of the quad lies inside the polygon and must be part of the result.
        ClipCase{"ShiftedSquares", Square(0, 0, 2, 2), Square(1, 0.5, 3, 2.5), 1.5},
        ClipCase{"Disjoint", Square(0, 0, 1, 1), Square(2, 2, 3, 3), 0},
        ClipCase{"TouchingAlongAnEdge", Square(0, 0, 1, 1), Square(1, 0, 2, 1), 0},
        ClipCase{"TriangleAcrossADiamond", {{0, -2}, {2, 0}, {0, 2}, {-2, 0}}, {{-3, 0}, {3, 0}, {0, 3}}, 4},
        // The notch removes the part above the lines from (2, 1) to the square's sides at y = 11 / 3.
        ClipCase{"ConcaveNotch", Square(0, 0, 4, 4), {{-1, -1}, {5, -1}, {5, 5}, {2, 1}, {-1, 5}}, 28.0 / 3}),
    [](const testing::TestParamInfo<ClipCase>& info) { return info.param.name; });

TEST(ShotOverlapTest, DegenerateQuadKeepsNothing) {
  // All four corners lie on the line y = x, so the quad has no interior, although the line runs
  // through the square being clipped.
  const std::vector<PlanePoint> flat = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(ClippedArea(flat, Square(0, 0, 4, 4)), 0);
}

// A horizontal ray through a vertex touches two edges at once. From (-0.5, 0) towards the right it
// meets the vertex (1, 0); counting both edges there would give an even number and call the point
// outside. Letting each edge own just one of its ends counts that vertex once.
TEST(ShotOverlapTest, PointInPolygonCountsHalfOpenEdges) {
  const std::vector<PlanePoint> diamond = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  const struct {
    PlanePoint point;
    bool inside;
  } cases[] = {
      {{0, 0}, true},      {{0.9, 0}, true},  {{1.1, 0}, false}, {{-0.5, 0.2}, true},
      {{0.6, 0.6}, false}, {{0, -2}, false},
      // Level with the left and right vertices: counted once, so the verdict stays right.
      {{-0.5, 0}, true},   {{-1.5, 0}, false},
      // Level with the bottom vertex (a lower end) and the top vertex (an upper end).
      {{-0.5, -1}, false}, {{-0.5, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointInPolygon(c.point, diamond.data(), 4), c.inside) << c.point.x << ", " << c.point.y;
  }
}

TEST(ShotOverlapTest, ClipAreaToRectangle) {
  EXPECT_DOUBLE_EQ(ClipAreaToRectangle(4, 3, Square(-1, -1, 10, 10).data(), 4), 12);
  EXPECT_DOUBLE_EQ(ClipAreaToRectangle(4, 3, Square(1, 1, 2, 2).data(), 4), 1);
  EXPECT_DOUBLE_EQ(ClipAreaToRectangle(4, 3, Square(3, 2, 6, 6).data(), 4), 1);
  EXPECT_DOUBLE_EQ(ClipAreaToRectangle(4, 3, Square(5, 5, 6, 6).data(), 4), 0);
}

TEST(ShotOverlapTest, UnwrapLongitudesMovesPointsAcrossTheSeam) {
  PlanePoint points[4] = {{3.0, 0.1}, {-3.0, 0.2}, {0.5, 0}, {-0.2, -0.3}};
  // The reference longitude is 3.1, and a point moves by a full turn when it is more than half a
  // turn away. -3.0 is 6.1 away and becomes about 3.283, -0.2 is 3.3 away and becomes about 6.083,
  // while 0.5 is 2.6 away and stays. Latitudes are left alone.
  UnwrapLongitudes(PlanePoint(3.1, 0), points, 4);
  EXPECT_DOUBLE_EQ(points[0].x, 3.0);
  EXPECT_NEAR(points[1].x, -3.0 + kTurn, 1e-6);
  EXPECT_DOUBLE_EQ(points[2].x, 0.5);
  EXPECT_NEAR(points[3].x, -0.2 + kTurn, 1e-6);
  EXPECT_DOUBLE_EQ(points[1].y, 0.2);
}

// The area, in A's pixels, that A's image shares with B's, computed in A's image plane from the
// scene's own projection: B's outline mapped into A by the ground-truth homography, intersected with
// A's rectangle as two convex polygons (corners of each inside the other plus edge crossings,
// ordered by angle about their mean).
double OverlapInPlaneOfA(const SceneCamera& a, const SceneCamera& b) {
  const CtbMatrix33 h = testsupport::GroundTruthHomography(b, a);
  std::vector<PlanePoint> rectA = Square(0, 0, a.width, a.height), quadB;
  for (const PlanePoint& p : Square(0, 0, b.width, b.height)) {
    const double w = h.m[6] * p.x + h.m[7] * p.y + h.m[8];
    // A corner with w at or below zero has no valid image in A's plane, as the division would
    // mirror it to the other side. This is not an ASSERT because those need a function returning
    // void.
    EXPECT_GT(w, 0) << "B's corner falls behind A; choose cameras closer together";
    quadB.emplace_back((h.m[0] * p.x + h.m[1] * p.y + h.m[2]) / w, (h.m[3] * p.x + h.m[4] * p.y + h.m[5]) / w);
  }
  // The point is inside when it is never on opposite sides of two edges, so the test works for
  // either corner order. A point on an edge gives a cross product of 0 and counts as inside.
  auto inside = [](const std::vector<PlanePoint>& convex, const PlanePoint& p) {
    int positive = 0, negative = 0;
    for (size_t i = 0; i < convex.size(); ++i) {
      const PlanePoint& u = convex[i];
      const PlanePoint& v = convex[(i + 1) % convex.size()];
      const double cross = (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
      positive += cross > 0;
      negative += cross < 0;
    }
    return positive == 0 || negative == 0;
  };
  std::vector<PlanePoint> points;
  for (const PlanePoint& p : rectA) {
    if (inside(quadB, p)) points.push_back(p);
  }
  for (const PlanePoint& p : quadB) {
    if (inside(rectA, p)) points.push_back(p);
  }
  // Solves p + t * r = q + u * s for each pair of edges; they cross when both t and u lie in 0 to
  // 1. Parallel edges are skipped without loss, since where they overlap the ends are corners
  // already collected above.
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = 0; j < 4; ++j) {
      const PlanePoint p = rectA[i], r = rectA[(i + 1) % 4] - p;
      const PlanePoint q = quadB[j], s = quadB[(j + 1) % 4] - q;
      const double den = r.x * s.y - r.y * s.x;
      if (den == 0) continue;
      const double t = ((q.x - p.x) * s.y - (q.y - p.y) * s.x) / den;
      const double u = ((q.x - p.x) * r.y - (q.y - p.y) * r.x) / den;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) points.emplace_back(p.x + t * r.x, p.y + t * r.y);
    }
  }
  // Also keeps the mean below from dividing by zero when nothing was collected.
  if (points.size() < 3) return 0;
  PlanePoint mean(0, 0);
  for (const PlanePoint& p : points) mean = mean + p;
  mean = PlanePoint(mean.x / points.size(), mean.y / points.size());
  // The mean lies within the convex intersection, so sorting by angle around it yields the
  // boundary order the area sum needs. A point collected twice lands next to its copy and adds no
  // area.
  std::sort(points.begin(), points.end(), [&](const PlanePoint& p, const PlanePoint& q) {
    return std::atan2(p.y - mean.y, p.x - mean.x) < std::atan2(q.y - mean.y, q.x - mean.x);
  });
  double sum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PlanePoint& p = points[i];
    const PlanePoint& q = points[(i + 1) % points.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return std::fabs(sum) / 2;
}

// The order matters: the overlap is measured in pixels of a, so swapping the cameras changes the
// expected area.
struct PairCase {
  std::string name;
  SceneCamera a;
  SceneCamera b;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

SceneCamera View(double pan, double tilt, double roll, double focal = 700, int width = 640, int height = 480) {
  SceneCamera view;
  view.WithSize(width, height).WithTurn(pan, tilt, roll);
  view.focal = focal;
  return view;
}

class PairOverlapTest : public testing::TestWithParam<PairCase> {};

TEST_P(PairOverlapTest, AgreesWithClippingInTheImagePlane) {
  const PairCase& c = GetParam();
  const double truth = OverlapInPlaneOfA(c.a, c.b);
  // The tolerance below is relative to the truth, so a zero here would make the comparison
  // meaningless.
  ASSERT_GT(truth, 0);
  const PlanePoint sizeA(c.a.width, c.a.height), sizeB(c.b.width, c.b.height);
  double area = -1;
  EXPECT_TRUE(ComputePairOverlap(testsupport::CameraParametersOf(c.a), sizeA, testsupport::CameraParametersOf(c.b),
                                 sizeB, false, area));
  EXPECT_NEAR(area, truth, 1e-6 * truth) << "overlap " << area << " against " << truth;
  // With the flag set, only the yes or no answer is wanted, and the area argument must keep its
  // old value.
  double untouched = -7;
  EXPECT_TRUE(ComputePairOverlap(testsupport::CameraParametersOf(c.a), sizeA, testsupport::CameraParametersOf(c.b),
                                 sizeB, true, untouched));
  EXPECT_EQ(untouched, -7);
}

// A 640-pixel width at focal 700 spans about 49 degrees, so the 43 degrees between the
// PanLeftSmallOverlap views leave a strip of about 6. In AInsideB the answer is the whole of A,
// 640 * 480 = 307200.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairOverlapTest,
    testing::Values(PairCase{"PanRight", View(0, 0, 0), View(25, 0, 0)},
                    PairCase{"PanLeftSmallOverlap", View(10, 0, 0), View(-33, 0, 0)},
                    PairCase{"TiltUp", View(0, 0, 0), View(0, 20, 0)},
                    PairCase{"Diagonal", View(0, 0, 0), View(18, 12, 0)},
                    PairCase{"LongerLensInRow", View(0, 0, 0), View(12, 0, 0, 1100)},
                    PairCase{"SecondRow", View(10, 0, 0), View(25, 25, 0)},
                    PairCase{"DiagonalWithRoll", View(5, -3, 0), View(22, 10, 8)},
                    PairCase{"LongerLensWithRoll", View(0, 0, 0), View(12, 4, -5, 1100)},
                    PairCase{"PortraitAndLandscape", View(0, 0, 0, 700, 480, 640), View(20, 5, 0)},
                    PairCase{"BInsideA", View(0, 0, 0, 500), View(3, 2, 0, 1400)},
                    PairCase{"AInsideB", View(3, 2, 0, 1400), View(0, 0, 0, 500)}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(ShotOverlapTest, SeparateViewsDoNotOverlap) {
  // At 60 degrees the views, each about 49 degrees wide, are clear of each other. The opposite
  // view guards against projecting through the camera centre: ignoring the sign of w would lay it
  // over a's picture.
  const SceneCamera a = View(0, 0, 0), b = View(60, 0, 0), behind = View(180, 0, 0);
  for (const SceneCamera* other : {&b, &behind}) {
    double area = -1;
    EXPECT_FALSE(ComputePairOverlap(testsupport::CameraParametersOf(a), PlanePoint(640, 480),
                                    testsupport::CameraParametersOf(*other), PlanePoint(640, 480), false, area));
    EXPECT_EQ(area, 0);
    EXPECT_FALSE(ComputePairOverlap(testsupport::CameraParametersOf(a), PlanePoint(640, 480),
                                    testsupport::CameraParametersOf(*other), PlanePoint(640, 480), true, area));
  }
}

// Every edge of one outline coincides with an edge of the other, the hardest input for clipping,
// yet the full 307200 pixels must remain.
TEST(ShotOverlapTest, IdenticalViewsOverlapWhole) {
  const SceneCamera a = View(40, -10, 3);
  double area = -1;
  EXPECT_TRUE(ComputePairOverlap(testsupport::CameraParametersOf(a), PlanePoint(640, 480),
                                 testsupport::CameraParametersOf(a), PlanePoint(640, 480), false, area));
  EXPECT_NEAR(area, 640 * 480, 1e-6 * 640 * 480);
}

TEST(ShotOverlapTest, PairHomographyMapsPixelsOfAOntoB) {
  const SceneCamera a = View(-5, 3, 2), b = View(20, -4, 0, 900);
  const CtbMatrix33 h = PairHomography(testsupport::CameraParametersOf(a), testsupport::CameraParametersOf(b));
  // Each pixel of A goes through the scene as a viewing direction and back into B, which gives the
  // expected position without any matrix. The homography is fixed only up to scale, hence the
  // division by w.
  for (const PlanePoint& p : Square(100, 80, 600, 400)) {
    double d[3];
    a.DirectionOfPixel(p.x, p.y, d);
    CtbVect2<double> truth;
    ASSERT_TRUE(b.PixelOfDirection(d, truth));
    const double w = h.m[6] * p.x + h.m[7] * p.y + h.m[8];
    EXPECT_NEAR((h.m[0] * p.x + h.m[1] * p.y + h.m[2]) / w, truth.x, 1e-6);
    EXPECT_NEAR((h.m[3] * p.x + h.m[4] * p.y + h.m[5]) / w, truth.y, 1e-6);
  }
}

}  // namespace
