#include <gtest/gtest.h>

#include <cmath>

#include "geometry/LensMappings.h"

namespace {

const double kPi = 3.141592653589793;

CtbLensPoint WithPowers(double x, double y) { return CtbLensPoint(x, y, true); }

// Points of a segment from (x0, y0) to (x1, y1), `count` of them, ends included.
LensPointList Segment(double x0, double y0, double x1, double y1, int count) {
  LensPointList points;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / (count - 1);
    points.push_back(WithPowers(x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
  }
  return points;
}

// Straight lines of a rectilinear picture, in units of half the diagonal.
LensLineSet StraightLines() {
  return {Segment(-0.7, 0.45, 0.7, 0.45, 7), Segment(-0.55, -0.6, -0.55, 0.6, 7),
          Segment(-0.6, -0.5, 0.5, 0.1, 7), Segment(0.2, -0.65, 0.65, 0.3, 6)};
}

// Each line moved point by point to radius f(r), remade with powers.
template <class RadiusMap>
LensLineSet Distorted(const LensLineSet& lines, RadiusMap f) {
  LensLineSet out;
  for (const LensPointList& line : lines) {
    LensPointList points;
    for (const CtbLensPoint& p : line) {
      const double r = std::hypot(p.GetX(), p.GetY());
      points.push_back(WithPowers(p.GetX() * f(r) / r, p.GetY() * f(r) / r));
    }
    out.push_back(points);
  }
  return out;
}

// Fewer points, for the search that scores hundreds of thousands of candidates.
LensLineSet FewStraightLines() {
  return {Segment(-0.7, 0.45, 0.7, 0.45, 5), Segment(-0.55, -0.6, -0.55, 0.6, 5),
          Segment(-0.6, -0.5, 0.5, 0.1, 5)};
}

}  // namespace

TEST(LensPoint, PowersAreFilledOnlyWithTheFlag) {
  const CtbLensPoint p(3, 4, true);
  EXPECT_EQ(p.GetR(), 5);
  EXPECT_EQ(p.GetR3(), 125);
  EXPECT_EQ(p.GetR5(), 3125);
  EXPECT_EQ(p.GetR7(), 78125);

  CtbLensPoint moved = p;
  moved.Set(1, 0, false);
  EXPECT_EQ(moved.GetX(), 1);
  EXPECT_EQ(moved.GetR(), 5) << "without the flag the powers stay as they were";

  const double xy[2] = {0, 2};
  const CtbLensPoint fromArray(xy, true);
  EXPECT_EQ(fromArray.GetY(), 2);
  EXPECT_EQ(fromArray.GetR3(), 8);
}

TEST(LensMappings, SineLensRadiusBecomesTangentRadius) {
  // A ray at angle phi images at sin(phi) / sin(theta) through the sine lens and at
  // tan(phi) / tan(theta) in the rectilinear picture; the ray at theta stays at radius 1.
  const double theta = 0.8;
  for (double phi : {0.05, 0.3, 0.6, 0.8, 1.1}) {
    const double direction = 2.2;
    const double sineRadius = std::sin(phi) / std::sin(theta);
    const CtbLensPoint p = WithPowers(sineRadius * std::cos(direction), sineRadius * std::sin(direction));
    const CtbLensPoint q = SineToTangent(p, theta);
    const double tangentRadius = std::tan(phi) / std::tan(theta);
    EXPECT_NEAR(q.GetX(), tangentRadius * std::cos(direction), 1e-12) << phi;
    EXPECT_NEAR(q.GetY(), tangentRadius * std::sin(direction), 1e-12) << phi;

    const CtbLensPoint back = TangentToSine(WithPowers(q.GetX(), q.GetY()), theta);
    EXPECT_NEAR(back.GetX(), p.GetX(), 1e-12) << phi;
    EXPECT_NEAR(back.GetY(), p.GetY(), 1e-12) << phi;
  }
}

TEST(LensMappings, TinyAnglesCopyThePointWithItsPowers) {
  CtbLensPoint p(0.3, -0.4, true);
  p.Set(0.6, -0.8, false);  // stale powers make a copy visible
  for (const CtbLensPoint& q : {SineToTangent(p, 0.00009), TangentToSine(p, 0.00009)}) {
    EXPECT_EQ(q.GetX(), 0.6);
    EXPECT_EQ(q.GetY(), -0.8);
    EXPECT_EQ(q.GetR(), p.GetR());
    EXPECT_EQ(q.GetR7(), p.GetR7());
  }
}

TEST(LensMappings, CentreStaysAtTheCentre) {
  const CtbLensPoint centre(0, 0, true);
  for (const CtbLensPoint& q : {SineToTangent(centre, 0.8), TangentToSine(centre, 0.8),
                                ApplyRadialPolynomial(centre, {0.7, 0.2, 0.1, 0})}) {
    EXPECT_EQ(q.GetX(), 0);
    EXPECT_EQ(q.GetY(), 0);
  }
}

TEST(LensMappings, RadialPolynomialUsesTheStoredPowers) {
  const CtbLensPoint p = WithPowers(0.3, 0.4);  // r = 0.5
  const CtbLensPoint same = ApplyRadialPolynomial(p, {1, 0, 0, 0});
  EXPECT_DOUBLE_EQ(same.GetX(), 0.3);
  EXPECT_DOUBLE_EQ(same.GetY(), 0.4);
  // 0.5 * 0.5 + 0.5 * 0.125 = 0.3125, so the point moves to 0.625 of its distance.
  const CtbLensPoint q = ApplyRadialPolynomial(p, {0.5, 0.5, 0, 0});
  EXPECT_DOUBLE_EQ(q.GetX(), 0.3 * 0.625);
  EXPECT_DOUBLE_EQ(q.GetY(), 0.4 * 0.625);
  // r^5 and r^7 terms: 0.03125 and 0.0078125.
  const CtbLensPoint h = ApplyRadialPolynomial(p, {0, 0, 1, 1});
  EXPECT_DOUBLE_EQ(std::hypot(h.GetX(), h.GetY()), 0.0390625);
}

TEST(Straightness, MeanTriangleDefectCases) {
  struct Case {
    const char* name;
    LensPointList points;
    double expected;
  } cases[] = {
      {"empty", {}, 0},
      {"two points", {WithPowers(0, 0), WithPowers(5, 7)}, 0},
      {"collinear", {WithPowers(0, 0), WithPowers(1, 1), WithPowers(3, 3)}, 0},
      {"unit triangle", {WithPowers(0, 0), WithPowers(1, 0), WithPowers(0, 1)}, 1},
      // Triples of the unit square: each has doubled area 1.
      {"square", {WithPowers(0, 0), WithPowers(1, 0), WithPowers(1, 1), WithPowers(0, 1)}, 1},
      // (0,0),(2,0),(4,0) collinear; the three others with (0,3) have doubled areas 6, 12, 6.
      {"three on a line and one off",
       {WithPowers(0, 0), WithPowers(2, 0), WithPowers(4, 0), WithPowers(0, 3)},
       (0 + 6 + 12 + 6) / 4.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MeanTriangleDefect(c.points), c.expected) << c.name;

  EXPECT_EQ(TotalStraightnessDefect({}), 0);
  EXPECT_DOUBLE_EQ(TotalStraightnessDefect({cases[3].points, cases[5].points, cases[1].points}), 7);
}

TEST(Straightness, FisheyeSearchRecoversTheLensAngle) {
  for (double theta : {0.5, 0.9, 1.2}) {
    // Image the straight lines through a sine lens of half-diagonal angle theta.
    const LensLineSet seen = Distorted(StraightLines(), [theta](double r) {
      return std::sin(std::atan(r * std::tan(theta))) / std::sin(theta);
    });
    EXPECT_GT(TotalStraightnessDefect(seen), 1e-3);
    EXPECT_NEAR(SearchFisheyeAngle(seen, 400, 300), theta, 0.015) << theta;
  }
}

TEST(Straightness, FisheyeSearchStopsBelowItsBound) {
  // Lines seen through a lens wider than the search covers want the largest angle tried.
  const double theta = 1.47;
  const LensLineSet seen = Distorted(StraightLines(), [theta](double r) {
    return std::sin(std::atan(r * std::tan(theta))) / std::sin(theta);
  });
  const double found = SearchFisheyeAngle(seen, 400, 300);
  EXPECT_NEAR(found, 1.44, 1e-9);
  EXPECT_LT(found, 1.45);
  // Straight lines are already straightest without mapping.
  EXPECT_EQ(SearchFisheyeAngle(StraightLines(), 400, 300), 0);
}

TEST(Straightness, PolynomialSearchRecoversTheDistortion) {
  // Points imaged so that the polynomial (0.8, 0.3, -0.1, 0) straightens them: each radius is the
  // root of that polynomial, found by bisection.
  const RadialPolynomial truth = {0.8, 0.3, -0.1, 0};
  const auto undistort = [&truth](double r) {
    return truth[0] * r + truth[1] * r * r * r + truth[2] * std::pow(r, 5) + truth[3] * std::pow(r, 7);
  };
  const LensLineSet seen = Distorted(FewStraightLines(), [&undistort](double ru) {
    double lo = 0, hi = 2;
    for (int i = 0; i < 100; ++i)
      (undistort((lo + hi) / 2) < ru ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
  });
  const RadialPolynomial found = SearchRadialPolynomial(seen);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(found[i], truth[i], 1e-9) << "coefficient " << i;
}

TEST(Straightness, PolynomialSearchKeepsTheFirstOfEqualScores) {
  // Without lines every candidate scores 0; the first that keeps the radius 1 in place has
  // k0 = 0.1 and the smallest k1 that k2, k3 <= 0.49 can complete: -0.08.
  const RadialPolynomial found = SearchRadialPolynomial({});
  EXPECT_NEAR(found[0], 0.1, 1e-9);
  EXPECT_NEAR(found[1], -0.08, 1e-9);
  EXPECT_NEAR(found[2], 0.49, 1e-9);
  EXPECT_NEAR(found[3], 0.49, 1e-9);
}

TEST(Polynomials, DistanceIntegratesOverHundredRadii) {
  const RadialPolynomial k = {0.7, 0.2, 0.05, 0.05};
  EXPECT_EQ(PolynomialDistance(k, k), 0);
  // Sum of (i / 100)^2 * 0.01 for i = 0 .. 99.
  EXPECT_NEAR(PolynomialDistance({1, 0, 0, 0}, {0, 0, 0, 0}), 0.32835, 1e-12);
  EXPECT_NEAR(PolynomialDistance({0, 0, 0, 1}, {0, 0, 0, 0}), PolynomialDistance({0, 0, 0, 0}, {0, 0, 0, 1}),
              1e-15);
}

TEST(Polynomials, SimplifyingTradesTheSeventhOrderTermAway) {
  const RadialPolynomial k = {0.75, 0.2, 0.0, 0.05};
  const RadialPolynomial simpler = SimplifyRadialPolynomial(k);
  EXPECT_LT(std::fabs(simpler[3]), std::fabs(k[3]));
  EXPECT_LT(PolynomialDistance(k, simpler), 0.00001);
  EXPECT_NEAR(simpler[0] + simpler[1] + simpler[2] + simpler[3], 1, 1e-8);

  // Nothing on the grid has a smaller term than 0, and a far-off polynomial has no equivalent.
  const RadialPolynomial noTerm = {0.9, 0.1, 0, 0};
  EXPECT_EQ(SimplifyRadialPolynomial(noTerm), noTerm);
  const RadialPolynomial wild = {2.0, -3.0, 1.5, 0.5};
  EXPECT_EQ(SimplifyRadialPolynomial(wild), wild);
}
