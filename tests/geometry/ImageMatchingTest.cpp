#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/ImageMatching.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;
using testsupport::SyntheticWorld;

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

// A float image whose pixel (x, y) is f(x, y).
std::unique_ptr<CtbFloatImage> MakeFloat(int w, int h, const std::function<float(int, int)>& f) {
  auto image = std::make_unique<CtbFloatImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = f(x, y);
  return image;
}

// Texture without repeats or flat patches: a hash of the position.
float Texture(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return float(h % 200) + 20;
}

std::unique_ptr<CtbFloatImage> NewCache(const CtbFloatImage& a, int r) {
  auto cache = std::make_unique<CtbFloatImage>(a.GetWidth() + 2 * r, a.GetHeight() + 2 * r);
  cache->Fill(kWarpNotComputed);
  return cache;
}

CtbVect2<double> MapOrOriginForTest(const CtbMatrix33& h, const CtbVect2<double>& p) {
  CtbVect2<double> out(0, 0);
  ApplyHomography(h, p, out);
  return out;
}

CtbMatrix33 Shift(double dx, double dy) { return CtbMatrix33(1, 0, dx, 0, 1, dy, 0, 0, 1); }

struct Correlation {
  int outcome;
  CtbVect2<double> position;
  double score;
};

Correlation Correlate(const CtbVect2<double>& p, const CtbMatrix33& h, const CtbFloatImage& a, const CtbFloatImage& b,
                      CtbCorrelationParameters params) {
  auto cache = NewCache(a, params.searchRadius);
  Correlation c{-1, {-1, -1}, -1};
  c.outcome = CorrelatePoint(p, h, a, b, c.position, *cache, params, c.score);
  return c;
}

// ---- One point ----

TEST(CorrelatePoint, TheWindowMustStartInsideA) {
  auto a = MakeFloat(40, 40, Texture);
  // x = n - 0.5 truncates to a window start of 0; x = n - 1 to -1.
  EXPECT_NE(Correlate({4.5, 20}, CtbMatrix33(), *a, *a, {5, 5, 0.5f}).outcome, kCorrelationOutside);
  EXPECT_EQ(Correlate({4, 20}, CtbMatrix33(), *a, *a, {5, 5, 0.5f}).outcome, kCorrelationOutside);
  // The last column and row a window may reach are width - 1 and height - 1.
  EXPECT_NE(Correlate({34.9, 34.9}, CtbMatrix33(), *a, *a, {5, 5, 0.5f}).outcome, kCorrelationOutside);
  EXPECT_EQ(Correlate({35, 20}, CtbMatrix33(), *a, *a, {5, 5, 0.5f}).outcome, kCorrelationOutside);
  EXPECT_EQ(Correlate({20, 35}, CtbMatrix33(), *a, *a, {5, 5, 0.5f}).outcome, kCorrelationOutside);
}

TEST(CorrelatePoint, ASmallSearchMustMapInsideBAndALargeOneOnlyOverlapIt) {
  auto a = MakeFloat(40, 40, Texture);
  // The test points (20 +- 3, 20 +- 3) map to x from -3 to 3: across B's left edge.
  const CtbMatrix33 h = Shift(-20, 0);
  EXPECT_EQ(Correlate({20, 20}, h, *a, *a, {2, 5, 0.0f}).outcome, kCorrelationOutside);
  EXPECT_NE(Correlate({20, 20}, h, *a, *a, {8, 5, 0.0f}).outcome, kCorrelationOutside);

  // Equal radius and half window: only the point's own image is tested, against open ranges.
  EXPECT_EQ(Correlate({20, 20}, Shift(-20, 0), *a, *a, {5, 5, 0.0f}).outcome, kCorrelationOutside);
  EXPECT_NE(Correlate({20, 20}, Shift(-19.5, 0), *a, *a, {5, 5, 0.0f}).outcome, kCorrelationOutside);
  EXPECT_EQ(Correlate({20, 20}, Shift(0, 19), *a, *a, {5, 5, 0.0f}).outcome, kCorrelationOutside);
  EXPECT_NE(Correlate({20, 20}, Shift(0, 18.5), *a, *a, {5, 5, 0.0f}).outcome, kCorrelationOutside);
}

TEST(CorrelatePoint, FindsAKnownDisplacement) {
  auto a = MakeFloat(60, 60, Texture);
  // B shows A moved by (3, -2): A's (x, y) is B's (x + 3, y - 2).
  auto b = MakeFloat(60, 60, [](int x, int y) { return Texture(x - 3, y + 2); });
  const Correlation c = Correlate({30.25, 29.5}, CtbMatrix33(), *a, *b, {5, 5, 0.7f});
  ASSERT_EQ(c.outcome, kCorrelationMatched);
  EXPECT_EQ(c.position, CtbVect2<double>(33.25, 27.5));
  EXPECT_NEAR(c.score, 1.0, 1e-12);
  // Beyond the search radius it is not found.
  EXPECT_NE(Correlate({30, 30}, CtbMatrix33(), *a, *b, {2, 5, 0.7f}).outcome, kCorrelationMatched);
}

TEST(CorrelatePoint, OnlyAScoreStrictlyAboveTheMinimumMatches) {
  // A 3 x 3 window with deviations of +-2 in its corners: F = 16, so matching it against itself
  // gives exactly 16 / 4 / 4 = 1.
  auto a = MakeFloat(9, 9, [](int x, int y) {
    if (x >= 3 && x <= 5 && y >= 3 && y <= 5) {
      const int dx = x - 4, dy = y - 4;
      return float(2 * dx * dy);
    }
    return Texture(x, y);
  });
  const Correlation exact = Correlate({4, 4}, CtbMatrix33(), *a, *a, {1, 1, 0.5f});
  ASSERT_EQ(exact.outcome, kCorrelationMatched);
  ASSERT_EQ(exact.score, 1.0);
  const Correlation equal = Correlate({4, 4}, CtbMatrix33(), *a, *a, {1, 1, 1.0f});
  EXPECT_EQ(equal.outcome, kCorrelationBelowThreshold);
  EXPECT_EQ(equal.score, 1.0);
}

TEST(CorrelatePoint, FlatWindowsNeitherDivideByZeroNorWin) {
  auto flat = MakeFloat(40, 40, [](int, int) { return 50.0f; });
  auto textured = MakeFloat(40, 40, Texture);
  // A flat window in A correlates 0 with everything (its spread is taken as 1, not 0).
  const Correlation flatA = Correlate({20, 20}, CtbMatrix33(), *flat, *textured, {3, 5, -0.5f});
  EXPECT_EQ(flatA.outcome, kCorrelationMatched);
  EXPECT_EQ(flatA.score, 0.0);
  // A flat candidate in B is never chosen, whatever the minimum.
  const Correlation flatB = Correlate({20, 20}, CtbMatrix33(), *textured, *flat, {3, 5, -1.0f});
  EXPECT_EQ(flatB.outcome, kCorrelationBelowThreshold);
  EXPECT_EQ(flatB.score, -1.0);
}

TEST(CorrelatePoint, SkipsCandidatesThatTouchAPixelOutsideB) {
  auto a = MakeFloat(40, 40, Texture);
  // The window of (34, 20) reaches column 39, B's last, which counts as outside: the exact
  // candidate is skipped, so the point does not match itself.
  const Correlation c = Correlate({34, 20}, CtbMatrix33(), *a, *a, {3, 5, 0.0f});
  EXPECT_FALSE(c.outcome == kCorrelationMatched && c.position == CtbVect2<double>(34, 20));
  EXPECT_LT(c.score, 0.9);
  // One column further in, it does.
  const Correlation inside = Correlate({33, 20}, CtbMatrix33(), *a, *a, {3, 5, 0.0f});
  EXPECT_EQ(inside.outcome, kCorrelationMatched);
  EXPECT_EQ(inside.position, CtbVect2<double>(33, 20));
}

// The best displacement found by scoring one candidate at a time, each sum adding its terms row by
// row: CorrelatePoint must give exactly this, position and score, whatever the radius.
Correlation PlainSearch(const CtbVect2<double>& p, const CtbMatrix33& h, const CtbFloatImage& a,
                        const CtbFloatImage& b, CtbCorrelationParameters params) {
  const int r = params.searchRadius, n = params.halfWindow, side = 2 * n + 1;
  auto cache = NewCache(a, r);
  const int x0 = int(p.x - n), y0 = int(p.y - n);
  FillWarpCache(*cache, b, x0 - r, y0 - r, x0 + 2 * n + r, y0 + 2 * n + r, h, r);
  const double inverseCount = 1.0 / (double(side) * double(side));
  double sumA = 0;
  for (int k = 0; k < side; ++k)
    for (int i = 0; i < side; ++i) sumA += a.Row(y0 + k)[x0 + i];
  const double meanA = sumA * inverseCount;
  double f = 0;
  for (int k = 0; k < side; ++k)
    for (int i = 0; i < side; ++i) f += (a.Row(y0 + k)[x0 + i] - meanA) * (a.Row(y0 + k)[x0 + i] - meanA);
  if (f == 0) f = 1;
  Correlation best{kCorrelationBelowThreshold, {-1, -1}, params.minimumScore};
  for (int dy = 0; dy <= 2 * r; ++dy)
    for (int dx = 0; dx <= 2 * r; ++dx) {
      double sum = 0;
      bool outside = false;
      for (int k = 0; k < side; ++k)
        for (int i = 0; i < side; ++i) {
          const float v = cache->Row(y0 + dy + k)[x0 + dx + i];
          outside = outside || v == kWarpOutside;
          sum += v;
        }
      if (outside) continue;
      const double c = sum * inverseCount;
      double e = 0, s = 0;
      for (int k = 0; k < side; ++k)
        for (int i = 0; i < side; ++i) {
          const double d = cache->Row(y0 + dy + k)[x0 + dx + i] - c;
          e += d * d;
          s += d * (a.Row(y0 + k)[x0 + i] - meanA);
        }
      if (e == 0) continue;
      const double correlation = s / std::sqrt(f) / std::sqrt(e);
      if (correlation > best.score) {
        best.score = correlation;
        best.outcome = kCorrelationMatched;
        best.position = MapOrOriginForTest(h, {p.x + dx - r, p.y + dy - r});
      }
    }
  return best;
}

TEST(CorrelatePoint, ScoresEveryCandidateAsAPlainSearchDoesBitForBit) {
  // Smooth texture with a fraction in every pixel, seen through a slight perspective; the points
  // near B's edges have candidates that reach outside it on one side or another.
  auto a = MakeFloat(90, 80, [](int x, int y) {
    return float(100 + 60 * std::sin(x * 0.31) * std::cos(y * 0.23) + Texture(x, y) * 0.013);
  });
  auto b = MakeFloat(85, 80, [](int x, int y) {
    return float(100 + 60 * std::sin((x + 2) * 0.31) * std::cos((y - 1) * 0.23) + Texture(y, x) * 0.011);
  });
  const CtbMatrix33 h(1.01, 0.02, -1.7, -0.015, 0.99, 1.2, 2e-5, -1e-5, 1);
  struct Case {
    const char* name;
    CtbCorrelationParameters params;
  };
  const Case cases[] = {{"one candidate", {0, 3, 0.1f}},       {"a few candidates", {2, 4, 0.1f}},
                        {"a block and a tail", {5, 5, 0.1f}}, {"blocks overlapping", {9, 2, 0.1f}},
                        {"wide search", {15, 5, 0.2f}},       {"high minimum", {6, 3, 0.97f}}};
  for (const Case& c : cases)
    for (const CtbVect2<double> p : {CtbVect2<double>(40.3, 35.8), CtbVect2<double>(70.6, 40.1),
                                     CtbVect2<double>(25, 60), CtbVect2<double>(60.2, 22.7),
                                     CtbVect2<double>(9.5, 40.4), CtbVect2<double>(16.2, 12.5),
                                     CtbVect2<double>(45.7, 70.2)}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      const int n = c.params.halfWindow;
      if (int(p.x) - n < 0 || int(p.y) - n < 0 || int(p.x) + n >= a->GetWidth() || int(p.y) + n >= a->GetHeight())
        continue;
      const Correlation plain = PlainSearch(p, h, *a, *b, c.params);
      const Correlation found = Correlate(p, h, *a, *b, c.params);
      ASSERT_NE(found.outcome, kCorrelationOutside);
      EXPECT_EQ(found.outcome, plain.outcome);
      EXPECT_EQ(found.score, plain.score);
      if (plain.outcome == kCorrelationMatched) {
        EXPECT_EQ(found.position, plain.position);
      }
    }
}

// The screening of candidates passes over only those that cannot be the match: with it and without,
// every search gives the same outcome, position and score bit for bit. The scenes hold what could
// trip a bound: equal best windows (a repeating pattern, where the first in row order must win),
// nearly flat windows, values far from zero, windows reaching off B, minimums close to the best
// score, byte images and float ones.
TEST(CorrelatePoint, ScreeningCandidatesChangesNoResult) {
  struct Scene {
    const char* name;
    std::function<float(int, int)> a, b;
    CtbMatrix33 h;
  };
  const Scene scenes[] = {
      {"texture in perspective", [](int x, int y) { return Texture(x, y); },
       [](int x, int y) { return Texture(x + 3, y - 2) + float((x * y) % 5); },
       CtbMatrix33(1.01, 0.02, -2.3, -0.015, 0.99, 1.2, 0.0002, -0.0001, 1)},
      {"repeating pattern", [](int x, int y) { return Texture(x % 3, y % 4); },
       [](int x, int y) { return Texture(x % 3, y % 4); }, Shift(1, 0)},
      {"nearly flat", [](int x, int y) { return 100.0f + ((x * 7 + y * 3) % 11 == 0 ? 0.001f : 0.0f); },
       [](int x, int y) { return 100.0f + ((x * 5 + y) % 13 == 0 ? 0.002f : 0.0f); }, Shift(0.5, 0.25)},
      {"steps and flat patches", [](int x, int y) { return float(((x / 6) + (y / 5)) % 3 * 40); },
       [](int x, int y) { return float(((x / 6) + (y / 5)) % 3 * 40) + (x % 17 == 0 ? 1.0f : 0.0f); },
       Shift(-1.5, 2)},
      {"far from zero", [](int x, int y) { return 1e6f + Texture(x, y) * 0.01f; },
       [](int x, int y) { return 1e6f + Texture(x + 1, y) * 0.01f; }, Shift(-0.3, 0.7)},
      {"smooth", [](int x, int y) { return float(100 + 60 * std::sin(x * 0.21) * std::cos(y * 0.17)); },
       [](int x, int y) { return float(100 + 60 * std::sin((x + 2) * 0.21) * std::cos((y - 1) * 0.17)); },
       CtbMatrix33(1.003, 0.01, -2.2, -0.01, 0.997, 1.1, 1e-5, 0, 1)},
  };
  // Radii of 1 to 21 candidates a side: rows of candidates scored one by one, in half blocks, in
  // blocks, and searches of fewer rows than are worked out together, of as many, and of more.
  const CtbCorrelationParameters settings[] = {{5, 5, 0.7f},    {2, 3, 0.1f},  {8, 6, 0.95f}, {10, 5, -1.0f},
                                               {0, 4, 0.2f},    {1, 2, 0.3f},  {3, 4, 0.5f}};
  int matched = 0, compared = 0;
  for (const Scene& scene : scenes) {
    auto a = MakeFloat(96, 84, scene.a);
    auto b = MakeFloat(90, 88, scene.b);
    // The byte images of the same scene where its values fit in bytes.
    Grey8 greyA(96, 84), greyB(90, 88);
    for (int y = 0; y < 84; ++y)
      for (int x = 0; x < 96; ++x) greyA.Row(y)[x].value = (unsigned char)std::clamp(a->Row(y)[x].value, 0.0f, 255.0f);
    for (int y = 0; y < 88; ++y)
      for (int x = 0; x < 90; ++x) greyB.Row(y)[x].value = (unsigned char)std::clamp(b->Row(y)[x].value, 0.0f, 255.0f);
    PointMap points;
    int id = 0;
    for (int y = 2; y < 84; y += 4)
      for (int x = 1; x < 96; x += 5) points[id++] = CtbVect2<double>(x + 0.3 * (y % 2), y + 0.6);
    for (const CtbCorrelationParameters& params : settings) {
      SCOPED_TRACE(testing::Message() << scene.name << ", radius " << params.searchRadius << ", half window "
                                      << params.halfWindow << ", minimum " << params.minimumScore);
      CtbMatchStatistics statistics[4];
      PointMap matches[4];
      for (int screened = 0; screened < 2; ++screened) {
        SetCorrelationScreening(screened == 1);
        MatchPointsInFloatImages(statistics[screened], points, scene.h, *a, *b, params, matches[screened]);
        MatchPointsInGreyImages(statistics[2 + screened], points, scene.h, greyA, greyB, params,
                                matches[2 + screened]);
      }
      SetCorrelationScreening(true);
      for (int k : {0, 2}) {
        EXPECT_EQ(statistics[k + 1].matched, statistics[k].matched);
        EXPECT_EQ(statistics[k + 1].belowThreshold, statistics[k].belowThreshold);
        EXPECT_EQ(statistics[k + 1].outside, statistics[k].outside);
        EXPECT_EQ(std::memcmp(&statistics[k + 1].meanScore, &statistics[k].meanScore, sizeof(float)), 0);
        EXPECT_EQ(matches[k + 1], matches[k]);
        matched += statistics[k].matched;
        ++compared;
      }
      // A point at a time, for the score of every search, a match or not.
      for (const auto& [pointId, p] : points) {
        if (pointId % 9 != 0) continue;
        Correlation found[2];
        for (int screened = 0; screened < 2; ++screened) {
          SetCorrelationScreening(screened == 1);
          found[screened] = Correlate(p, scene.h, *a, *b, params);
        }
        SetCorrelationScreening(true);
        ASSERT_EQ(found[1].outcome, found[0].outcome) << pointId;
        ASSERT_EQ(std::memcmp(&found[1].score, &found[0].score, sizeof(double)), 0) << pointId;
        if (found[0].outcome == kCorrelationMatched) {
          ASSERT_EQ(found[1].position, found[0].position) << pointId;
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 6 * 7);
  EXPECT_GT(matched, 1500);
}

TEST(CorrelatePoint, SkipsCandidatesWhoseFirstColumnOrRowIsOutsideB) {
  // B shows A moved 3 pixels left or up: A's window at 2 starts at B's -1, outside it.
  auto a = MakeFloat(40, 40, Texture);
  auto left = MakeFloat(40, 40, [](int x, int y) { return Texture(x + 3, y); });
  auto up = MakeFloat(40, 40, [](int x, int y) { return Texture(x, y + 3); });
  for (int radius : {3, 6}) {
    SCOPED_TRACE(radius);
    const Correlation skipped = Correlate({7, 20}, Shift(-3, 0), *a, *left, {radius, 5, 0.0f});
    EXPECT_FALSE(skipped.outcome == kCorrelationMatched && skipped.position == CtbVect2<double>(4, 20));
    const Correlation inside = Correlate({8, 20}, Shift(-3, 0), *a, *left, {radius, 5, 0.0f});
    EXPECT_EQ(inside.position, CtbVect2<double>(5, 20));
    const Correlation skippedRow = Correlate({20, 7}, Shift(0, -3), *a, *up, {radius, 5, 0.0f});
    EXPECT_FALSE(skippedRow.outcome == kCorrelationMatched && skippedRow.position == CtbVect2<double>(20, 4));
    const Correlation insideRow = Correlate({20, 8}, Shift(0, -3), *a, *up, {radius, 5, 0.0f});
    EXPECT_EQ(insideRow.position, CtbVect2<double>(20, 5));
  }
}

TEST(FillWarpCache, WarpsOnceAndMarksPositionsOffB) {
  auto b = MakeFloat(20, 20, Texture);
  CtbFloatImage cache(24, 24);
  cache.Fill(kWarpNotComputed);
  // Half a pixel to the right: bilinear between neighbours.
  FillWarpCache(cache, *b, -2, -2, 21, 21, Shift(0.5, 0), 2);
  EXPECT_FLOAT_EQ(cache.Row(5 + 2)[4 + 2], 0.5f * (b->Row(5)[4] + b->Row(5)[5]));
  EXPECT_EQ(cache.Row(0)[0], kWarpOutside);        // (-2, -2)
  EXPECT_NE(cache.Row(2)[18 + 2], kWarpOutside);      // 18.5 lies between columns 18 and 19
  EXPECT_EQ(cache.Row(2)[19 + 2], kWarpOutside);      // 19.5 is past the last column
  EXPECT_EQ(cache.Row(19 + 2)[3 + 2], kWarpOutside);  // the last row counts as outside
  // Pixels already warped are kept.
  cache.Row(7)[6] = 1234.0f;
  FillWarpCache(cache, *b, 0, 0, 10, 10, CtbMatrix33(), 2);
  EXPECT_EQ(cache.Row(7)[6], 1234.0f);
  // Ranges past the cache are cut off rather than written.
  FillWarpCache(cache, *b, -50, -50, 500, 500, CtbMatrix33(), 2);
}

TEST(PreservesOrientationAt, IsFalseWhereTheMapMirrors) {
  EXPECT_TRUE(PreservesOrientationAt({3, 4}, CtbMatrix33()));
  EXPECT_TRUE(PreservesOrientationAt({3, 4}, CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1)));  // a quarter turn
  EXPECT_FALSE(PreservesOrientationAt({3, 4}, CtbMatrix33(-1, 0, 100, 0, 1, 0, 0, 0, 1)));
  // Beyond the line sent to infinity, a perspective map turns the triangle over.
  const CtbMatrix33 perspective(1, 0, 0, 0, 1, 0, 0.01, 0, 1);
  EXPECT_TRUE(PreservesOrientationAt({50, 0}, perspective));
  EXPECT_FALSE(PreservesOrientationAt({-150, 0}, perspective));
}

// ---- Many points ----

TEST(MatchPointsInFloatImages, CountsEveryPointOnceAndStoresOnlyMatches) {
  auto a = MakeFloat(60, 60, Texture);
  auto b = MakeFloat(60, 60, [](int x, int y) { return Texture(x - 2, y - 1); });
  PointMap points{{1, {30, 30}},   // matched
                  {2, {2, 30}},    // too near A's border
                  {5, {20, 40}}};  // matched
  PointMap matches{{99, {0, 0}}};
  CtbMatchStatistics stats;
  MatchPointsInFloatImages(stats, points, CtbMatrix33(), *a, *b, {5, 5, 0.7f}, matches);
  EXPECT_EQ(stats.matched, 2);
  EXPECT_EQ(stats.outside, 1);
  EXPECT_EQ(stats.belowThreshold, 0);
  EXPECT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches.count(99), 0u);
  EXPECT_EQ(matches[1], CtbVect2<double>(32, 31));
  EXPECT_EQ(matches[5], CtbVect2<double>(22, 41));
  EXPECT_NEAR(stats.meanScore, 1.0f, 1e-6);

  // A mirror reverses orientation everywhere.
  MatchPointsInFloatImages(stats, points, CtbMatrix33(-1, 0, 59, 0, 1, 0, 0, 0, 1), *a, *b, {5, 5, 0.7f}, matches);
  EXPECT_EQ(stats.outside, 3);
  EXPECT_EQ(stats.matched, 0);
  EXPECT_EQ(stats.meanScore, 0.0f);
  EXPECT_TRUE(matches.empty());
}

TEST(MatchPointsInFloatImages, EachPointMatchesAsItWouldAloneInCallsOfEverySize) {
  // Calls one after another on images of different sizes and radii, their points' searches
  // overlapping: each point is matched as a search of its own with a fresh cache would match it.
  auto big = MakeFloat(120, 90, Texture);
  auto bigB = MakeFloat(120, 90, [](int x, int y) { return Texture(x - 3, y + 2); });
  auto small = MakeFloat(50, 40, Texture);
  auto smallB = MakeFloat(50, 40, [](int x, int y) { return Texture(x + 1, y - 1); });
  struct Call {
    const CtbFloatImage* a;
    const CtbFloatImage* b;
    CtbCorrelationParameters params;
  };
  const Call calls[] = {{big.get(), bigB.get(), {5, 5, 0.5f}},    {small.get(), smallB.get(), {2, 3, 0.5f}},
                        {big.get(), bigB.get(), {8, 4, 0.5f}},    {big.get(), bigB.get(), {5, 5, 0.5f}},
                        {small.get(), smallB.get(), {6, 5, 0.5f}}};
  for (size_t k = 0; k < std::size(calls); ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    const Call& call = calls[k];
    PointMap points;
    int id = 0;
    for (int y = 6; y < call.a->GetHeight() - 6; y += 7)
      for (int x = 7; x < call.a->GetWidth() - 6; x += 5) points[id++] = CtbVect2<double>(x, y);
    CtbMatchStatistics stats;
    PointMap matches;
    MatchPointsInFloatImages(stats, points, CtbMatrix33(), *call.a, *call.b, call.params, matches);
    int matched = 0;
    for (const auto& [pointId, p] : points) {
      const Correlation alone = Correlate(p, CtbMatrix33(), *call.a, *call.b, call.params);
      if (alone.outcome != kCorrelationMatched) {
        EXPECT_EQ(matches.count(pointId), 0u);
        continue;
      }
      ++matched;
      ASSERT_EQ(matches.count(pointId), 1u) << pointId;
      EXPECT_EQ(matches[pointId], alone.position) << pointId;
    }
    EXPECT_EQ(stats.matched, matched);
    EXPECT_GT(matched, 10);
  }
}

TEST(MatchPointsInFloatImages, AnEmptyPointMapEmptiesTheOutput) {
  auto a = MakeFloat(30, 30, Texture);
  PointMap matches{{3, {1, 1}}};
  CtbMatchStatistics stats;
  stats.matched = 9;
  MatchPointsInFloatImages(stats, PointMap(), CtbMatrix33(), *a, *a, {5, 5, 0.7f}, matches);
  EXPECT_EQ(stats.matched, 0);
  EXPECT_EQ(stats.belowThreshold, 0);
  EXPECT_EQ(stats.outside, 0);
  EXPECT_EQ(stats.meanScore, 0.0f);
  EXPECT_TRUE(matches.empty());
}

TEST(MatchPointsByCorrelation, MissingImagesMatchNothing) {
  Grey8 a(30, 30, true);
  PointMap points{{1, {15, 15}}}, matches{{1, {0, 0}}};
  CtbMatchStatistics stats;
  MatchPointsByCorrelation(stats, points, CtbMatrix33(), &a, nullptr, {5, 5, 0.7f}, matches);
  EXPECT_EQ(stats.outside, 1);
  EXPECT_TRUE(matches.empty());
}

// Two views of the synthetic world, turned 12 degrees apart, and a rough homography three pixels off.
struct TwoViews {
  SyntheticWorld world{3};
  SceneCamera first, second;
  CtbMatrix33 truth, rough;
  PointMap points;
  TwoViews() {
    first.focal = second.focal = 700;
    first.tilt = 2;
    second.pan = 12;
    second.tilt = 4;
    second.roll = 1;
    truth = testsupport::GroundTruthHomography(first, second);
    rough = Shift(3, -2) * truth;
    int id = 0;
    for (int y = 20; y < first.height - 20; y += 37)
      for (int x = 20; x < first.width - 20; x += 41) points[id++] = CtbVect2<double>(x + 0.3, y + 0.6);
  }
  // Points whose true image lies well inside the second view: these must all be found.
  std::vector<int> WellInside() const {
    std::vector<int> ids;
    for (const auto& [id, p] : points) {
      CtbVect2<double> q;
      ApplyHomography(truth, p, q);
      if (second.Contains(q, 25)) ids.push_back(id);
    }
    return ids;
  }
  void ExpectTrueMatches(const CtbMatchStatistics& stats, const PointMap& matches, double bound) const {
    const std::vector<int> inside = WellInside();
    ASSERT_GE(inside.size(), 40u);
    for (int id : inside) {
      ASSERT_EQ(matches.count(id), 1u) << id;
      CtbVect2<double> q;
      ApplyHomography(truth, points.at(id), q);
      EXPECT_LT(std::hypot(matches.at(id).x - q.x, matches.at(id).y - q.y), bound) << id;
    }
    EXPECT_GT(stats.meanScore, 0.9f);
  }
};

TEST(MatchPointsByCorrelation, FindsTrueCorrespondencesBetweenTwoViews) {
  TwoViews views;
  auto a = views.world.RenderGrey(views.first);
  auto b = views.world.RenderGrey(views.second);
  PointMap matches;
  CtbMatchStatistics stats;
  MatchPointsByCorrelation(stats, views.points, views.rough, a.get(), b.get(), {6, 5, 0.7f}, matches);
  views.ExpectTrueMatches(stats, matches, 1.0);
  EXPECT_EQ(stats.matched + stats.belowThreshold + stats.outside, int(views.points.size()));
  EXPECT_EQ(int(matches.size()), stats.matched);
}

TEST(MatchPointsByCorrelation, ConvertsColourViewsToGrey) {
  TwoViews views;
  auto a = views.world.RenderColour(views.first);
  auto b = views.world.RenderColour(views.second);
  PointMap matches;
  CtbMatchStatistics stats;
  MatchPointsByCorrelation(stats, views.points, views.rough, a.get(), b.get(), {6, 5, 0.7f}, matches);
  views.ExpectTrueMatches(stats, matches, 1.0);
}

TEST(MatchPointsByCorrelationFromCamera, MatchesThroughTheCamerasHomography) {
  // The first view looks down the world axes; the camera given is the second view.
  TwoViews views;
  views.first.tilt = 0;
  views.truth = testsupport::GroundTruthHomography(views.first, views.second);
  auto a = views.world.RenderGrey(views.first);
  auto b = views.world.RenderGrey(views.second);
  const CtbDisto1Camera camera(CtbVect3<double>(0, 0, 0), testsupport::RelativeRotation(views.first, views.second),
                               views.second.focal, 1, views.second.cx, views.second.cy, 0);
  PointMap matches;
  CtbMatchStatistics stats;
  MatchPointsByCorrelationFromCamera(stats, views.points, camera, a.get(), b.get(), {2, 5, 0.7f}, matches);
  views.ExpectTrueMatches(stats, matches, 0.75);
}

// ---- Sub-pixel refinement of a match ----

// The displacement t with H(p + t) = the point's true image, found from whole-pixel matches: the
// refinement brings every match well inside the view to within a few hundredths of a pixel, where
// the whole-pixel matches are up to about half a pixel off. The second view has another tone.
TEST(RefineDisplacement, BringsWholePixelMatchesToTheTruePlace) {
  TwoViews views;
  views.second.WithTone(0.8, 1.2);
  auto a = views.world.RenderGrey(views.first);
  auto b = views.world.RenderGrey(views.second);
  const auto heldA = MakeFloat(a->GetWidth(), a->GetHeight(), [&](int x, int y) { return float(a->Row(y)[x].value); });
  const auto heldB = MakeFloat(b->GetWidth(), b->GetHeight(), [&](int x, int y) { return float(b->Row(y)[x].value); });
  const CtbFloatImage& floatA = *heldA;
  const CtbFloatImage& floatB = *heldB;
  // Whole-pixel points, matched through the rough homography.
  PointMap whole;
  for (const auto& [id, p] : views.points) whole[id] = CtbVect2<double>(std::round(p.x), std::round(p.y));
  PointMap matches;
  CtbMatchStatistics stats;
  MatchPointsInFloatImages(stats, whole, views.rough, floatA, floatB, {6, 5, 0.7f}, matches);
  const CtbMatrix33 back = views.rough.Inverse();
  double wholeSum = 0, refinedWorst = 0, refinedSum = 0;
  int refined = 0;
  for (int id : views.WellInside()) {
    ASSERT_EQ(matches.count(id), 1u) << id;
    CtbVect2<double> truth, start;
    ApplyHomography(views.truth, whole.at(id), truth);
    wholeSum += std::hypot(matches.at(id).x - truth.x, matches.at(id).y - truth.y);
    ApplyHomography(back, matches.at(id), start);
    CtbVect2<double> t(start.x - whole.at(id).x, start.y - whole.at(id).y);
    if (!RefineDisplacement(whole.at(id), views.rough, floatA, floatB, 5, t)) continue;
    const CtbVect2<double> found = MapOrOriginForTest(views.rough, CtbVect2<double>(whole.at(id).x + t.x, whole.at(id).y + t.y));
    const double e = std::hypot(found.x - truth.x, found.y - truth.y);
    refinedWorst = std::max(refinedWorst, e);
    refinedSum += e;
    ++refined;
  }
  const int inside = int(views.WellInside().size());
  EXPECT_GE(refined, inside - 1);
  EXPECT_GT(wholeSum / inside, 0.2);
  EXPECT_LT(refinedSum / refined, 0.05);
  EXPECT_LT(refinedWorst, 0.25);
}

// A known sub-pixel shift of one image, from every start within half a pixel: found to a few
// hundredths of a pixel (the views are point samples of a texture about as fine as the pixels),
// whatever the gain and offset between the images, and the same from every start.
TEST(RefineDisplacement, FindsAKnownSubPixelShift) {
  TwoViews views;
  auto a = views.world.RenderGrey(views.first);
  const int w = a->GetWidth(), h = a->GetHeight();
  auto floatA = MakeFloat(w, h, [&](int x, int y) { return float(a->Row(y)[x].value); });
  // B(x, y) = 20 + 0.5 A(x - 2.3, y + 1.6), sampled from the same world.
  SceneCamera shifted = views.first;
  shifted.cx += 2.3;
  shifted.cy -= 1.6;
  auto b = views.world.RenderGrey(shifted);
  auto floatB = MakeFloat(w, h, [&](int x, int y) { return 20 + 0.5f * float(b->Row(y)[x].value); });
  const CtbMatrix33 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  for (const CtbVect2<double> p : {CtbVect2<double>(200, 150), CtbVect2<double>(417, 301), CtbVect2<double>(90, 400)}) {
    CtbVect2<double> first(0, 0);
    for (const CtbVect2<double> start : {CtbVect2<double>(2, -2), CtbVect2<double>(3, -1), CtbVect2<double>(2.5, -1.5)}) {
      CtbVect2<double> t = start;
      ASSERT_TRUE(RefineDisplacement(p, identity, *floatA, *floatB, 5, t)) << p.x << " " << start.x;
      EXPECT_NEAR(t.x, 2.3, 0.08) << p.x;
      EXPECT_NEAR(t.y, -1.6, 0.08) << p.x;
      if (start.x == 2) first = t;
      EXPECT_NEAR(t.x, first.x, 1e-3) << p.x;
      EXPECT_NEAR(t.y, first.y, 1e-3) << p.x;
    }
  }
}

// Nothing is refined where the window or its samples leave an image, where the window is flat, or
// where the fit wanders more than a pixel from its start (a wrong match); the displacement is then
// left as it was.
TEST(RefineDisplacement, LeavesTheDisplacementWhenItCannotRefineIt) {
  auto a = MakeFloat(60, 50, Texture);
  auto flat = MakeFloat(60, 50, [](int, int) { return 80.0f; });
  const CtbMatrix33 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  struct Case {
    CtbVect2<double> point;
    CtbVect2<double> start;
    const CtbFloatImage* imageA;
    const char* what;
  };
  const Case cases[] = {
      {{4, 25}, {0, 0}, a.get(), "window past A's left edge"},
      {{30, 45}, {0, 0}, a.get(), "window past A's bottom"},
      {{30, 25}, {0, 22}, a.get(), "samples past B's bottom"},
      {{30, 25}, {0, 0}, flat.get(), "flat window"},
      {{30, 25}, {3, 0}, a.get(), "a wrong match on noise"},
  };
  for (const Case& c : cases) {
    CtbVect2<double> t = c.start;
    EXPECT_FALSE(RefineDisplacement(c.point, identity, *c.imageA, *a, 5, t)) << c.what;
    EXPECT_EQ(t.x, c.start.x) << c.what;
    EXPECT_EQ(t.y, c.start.y) << c.what;
  }
  CtbVect2<double> t(0, 0);
  EXPECT_TRUE(RefineDisplacement({30, 25}, identity, *a, *a, 5, t));
  EXPECT_NEAR(t.x, 0, 1e-6);
  EXPECT_NEAR(t.y, 0, 1e-6);
}

// ---- The score of a homography ----

TEST(CorrelationScoreAtPoint, GradesAgreementBetweenZeroAndOne) {
  TwoViews views;
  auto a = views.world.RenderGrey(views.first);
  auto b = views.world.RenderGrey(views.second);
  const int id = views.WellInside()[5];
  const CtbVect2<double> p = views.points[id];
  EXPECT_GT(CorrelationScoreAtPoint(views.truth, a.get(), b.get(), p, 5), 0.9);
  EXPECT_LT(CorrelationScoreAtPoint(Shift(6, 0) * views.truth, a.get(), b.get(), p, 5), 0.8);
  EXPECT_NEAR(CorrelationScoreAtPoint(CtbMatrix33(), a.get(), a.get(), p, 5), 1.0, 1e-12);

  // A flat neighbourhood: both variances are floored and the score is one half.
  Grey8 flat(30, 30);
  flat.Fill(static_cast<unsigned char>(80));
  EXPECT_EQ(CorrelationScoreAtPoint(CtbMatrix33(), &flat, &flat, {15, 15}, 5), 0.5);
  // A sample outside either image gives 0.
  EXPECT_EQ(CorrelationScoreAtPoint(CtbMatrix33(), a.get(), a.get(), {3, 100}, 5), 0.0);
  EXPECT_EQ(CorrelationScoreAtPoint(Shift(0, 470), a.get(), a.get(), {100, 5}, 5), 0.0);
}

// Byte images are read directly: the same scores, bit for bit, as float copies of them give through
// the general reader, at points well inside, near every edge and partly outside, with odd sizes.
TEST(CorrelationScoreAtPoint, ByteImagesScoreAsTheirFloatCopies) {
  TwoViews views;
  auto a = views.world.RenderGrey(views.first);
  auto b = views.world.RenderGrey(views.second);
  auto floatCopy = [](const Grey8& grey) {
    auto copy = std::make_unique<CtbFloatImage>(grey.GetWidth(), grey.GetHeight());
    for (int y = 0; y < grey.GetHeight(); ++y)
      for (int x = 0; x < grey.GetWidth(); ++x) copy->Row(y)[x] = float(grey.Row(y)[x].value);
    return copy;
  };
  auto fa = floatCopy(*a), fb = floatCopy(*b);
  const double right = a->GetWidth() - 1, bottom = a->GetHeight() - 1;
  std::vector<CtbVect2<double>> points;
  for (int id : views.WellInside()) points.push_back(views.points[id]);
  for (double x : {0.0, 2.5, 4.6, 5.2, right - 5.4, right - 4.5, right, right + 0.7})
    for (double y : {-0.6, 4.5, 5.0, 40.25, bottom - 5.5, bottom - 4.9, bottom + 0.4}) points.emplace_back(x, y);
  int scored = 0;
  for (const CtbVect2<double>& p : points)
    for (const CtbMatrix33& h : {views.truth, Shift(6, -3) * views.truth, CtbMatrix33()})
      for (int r : {0, 2, 5}) {
        const double fast = CorrelationScoreAtPoint(h, a.get(), b.get(), p, r);
        const double general = CorrelationScoreAtPoint(h, fa.get(), fb.get(), p, r);
        EXPECT_EQ(std::memcmp(&fast, &general, sizeof(double)), 0) << p.x << ", " << p.y << " r " << r;
        scored += fast != 0;
      }
  EXPECT_GT(scored, 50);
}

TEST(GetPixelAsDouble, ReadsGreyValuesOfEveryLayout) {
  Grey8 g8(4, 3, true);
  g8.Row(1)[2] = 200;
  CtbImageT<CtbGrayT<unsigned short>> g16(4, 3, true);
  g16.Row(2)[3] = 60000;
  CtbFloatImage f(4, 3, true);
  f.Row(0)[0] = -2.5f;
  CtbImageT<CtbColor> c(4, 3, true);
  c.Row(1)[1] = CtbColor(100, 50, 10);  // red, green, blue
  CtbImageT<CtbColor16> c16(4, 3, true);
  c16.Row(1)[1] = CtbColor16(1000, 2000, 3000);
  CtbImageT<CtbRGBA> rgba(4, 3, true);

  double v = -1;
  EXPECT_TRUE(GetPixelAsDouble(&g8, 2, 1, &v));
  EXPECT_EQ(v, 200);
  EXPECT_TRUE(GetPixelAsDouble(&g16, 3, 2, &v));
  EXPECT_EQ(v, 60000);
  EXPECT_TRUE(GetPixelAsDouble(&f, 0, 0, &v));
  EXPECT_EQ(v, -2.5);
  EXPECT_TRUE(GetPixelAsDouble(&c, 1, 1, &v));
  EXPECT_DOUBLE_EQ(v, 0.299 * 100 + 0.587 * 50 + 0.114 * 10);
  EXPECT_TRUE(GetPixelAsDouble(&c16, 1, 1, &v));
  EXPECT_DOUBLE_EQ(v, 0.299 * 1000 + 0.587 * 2000 + 0.114 * 3000);
  v = -7;
  EXPECT_TRUE(GetPixelAsDouble(&rgba, 1, 1, &v));
  EXPECT_EQ(v, -7);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) EXPECT_FALSE(GetPixelAsDouble(&g8, x, y, &v));
}

TEST(ComputeMeanAndVariance, GivesThePopulationVariance) {
  const double values[] = {1, 2, 3, 4};
  double mean = 0, variance = 0;
  ComputeMeanAndVariance(values, values + 4, &mean, &variance);
  EXPECT_EQ(mean, 2.5);
  EXPECT_EQ(variance, 1.25);
}

}  // namespace

// The points of a call are searched over all cores: the matches, the counts and the mean score are
// the one-thread ones bit for bit, whatever the number of threads (odd sizes, a perspective map that
// sends some windows off B, a point count that leaves the last piece short).
TEST(MatchPointsInFloatImages, OverAllCoresGivesTheOneThreadResult) {
  auto a = MakeFloat(131, 97, Texture);
  auto b = MakeFloat(117, 101, [](int x, int y) { return Texture(x + 4, y - 3) + float((x * y) % 7); });
  const CtbMatrix33 h(1.01, 0.02, -4.3, -0.015, 0.99, 3.2, 0.0002, -0.0001, 1);
  PointMap points;
  int id = 5;
  for (int y = 3; y < 97; y += 5)
    for (int x = 2; x < 131; x += 9) points[id += 3] = CtbVect2<double>(x + 0.25 * (y % 3), y + 0.5);
  ASSERT_NE(points.size() % 8, 0u);
  auto match = [&](int threads, CtbMatchStatistics& stats, PointMap& matches) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    MatchPointsInFloatImages(stats, points, h, *a, *b, {6, 4, 0.6f}, matches);
    CtbThreadPool::Instance().SetThreadCount(0);
  };
  CtbMatchStatistics one;
  PointMap oneMatches;
  match(1, one, oneMatches);
  EXPECT_GT(one.matched, 40);
  EXPECT_GT(one.outside, 10);
  EXPECT_GT(one.belowThreshold, 0);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    CtbMatchStatistics many;
    PointMap manyMatches{{1, {0, 0}}};
    match(threads, many, manyMatches);
    EXPECT_EQ(many.matched, one.matched);
    EXPECT_EQ(many.outside, one.outside);
    EXPECT_EQ(many.belowThreshold, one.belowThreshold);
    EXPECT_EQ(std::memcmp(&many.meanScore, &one.meanScore, sizeof(float)), 0);
    EXPECT_EQ(manyMatches, oneMatches);
  }
}

// Byte images are matched and refined as they are: the matches, the counts, the mean score and the
// refined displacements are those of their float copies bit for bit (odd sizes, a perspective map
// that sends some windows off B, windows of several sizes, on one thread and on several).
TEST(MatchPointsInGreyImages, GivesTheResultOfTheFloatCopies) {
  const int wa = 131, ha = 97, wb = 117, hb = 101;
  Grey8 greyA(wa, ha), greyB(wb, hb);
  for (int y = 0; y < ha; ++y)
    for (int x = 0; x < wa; ++x) greyA.Row(y)[x].value = (unsigned char)Texture(x, y);
  for (int y = 0; y < hb; ++y)
    for (int x = 0; x < wb; ++x) greyB.Row(y)[x].value = (unsigned char)(Texture(x + 4, y - 3) + float((x * y) % 7));
  auto floatA = MakeFloat(wa, ha, [&](int x, int y) { return float(greyA.Row(y)[x].value); });
  auto floatB = MakeFloat(wb, hb, [&](int x, int y) { return float(greyB.Row(y)[x].value); });
  const CtbMatrix33 h(1.01, 0.02, -4.3, -0.015, 0.99, 3.2, 0.0002, -0.0001, 1);
  PointMap points;
  int id = 5;
  for (int y = 3; y < ha; y += 5)
    for (int x = 2; x < wa; x += 9) points[id += 3] = CtbVect2<double>(x + 0.25 * (y % 3), y + 0.5);
  const CtbCorrelationParameters settings[] = {{6, 4, 0.6f}, {3, 5, 0.5f}, {2, 2, 0.4f}};
  for (int threads : {1, 4}) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    for (const CtbCorrelationParameters& params : settings) {
      SCOPED_TRACE(testing::Message() << threads << " threads, radius " << params.searchRadius);
      CtbMatchStatistics fromFloat, fromGrey;
      PointMap floatMatches, greyMatches{{1, {0, 0}}};
      MatchPointsInFloatImages(fromFloat, points, h, *floatA, *floatB, params, floatMatches);
      MatchPointsInGreyImages(fromGrey, points, h, greyA, greyB, params, greyMatches);
      EXPECT_GT(fromFloat.matched, 10);
      EXPECT_EQ(fromGrey.matched, fromFloat.matched);
      EXPECT_EQ(fromGrey.outside, fromFloat.outside);
      EXPECT_EQ(fromGrey.belowThreshold, fromFloat.belowThreshold);
      EXPECT_EQ(std::memcmp(&fromGrey.meanScore, &fromFloat.meanScore, sizeof(float)), 0);
      EXPECT_EQ(greyMatches, floatMatches);
    }
  }
  CtbThreadPool::Instance().SetThreadCount(0);

  int refined = 0;
  for (const auto& [pointId, p] : points) {
    const CtbVect2<double> start(0.3, -0.2);
    CtbVect2<double> fromFloat = start, fromGrey = start;
    const bool floatRefined = RefineDisplacement(p, h, *floatA, *floatB, 5, fromFloat);
    EXPECT_EQ(RefineDisplacement(p, h, greyA, greyB, 5, fromGrey), floatRefined) << pointId;
    EXPECT_EQ(std::memcmp(&fromGrey, &fromFloat, sizeof(fromGrey)), 0) << pointId;
    refined += floatRefined;
  }
  EXPECT_GT(refined, 10);
}

TEST(MatchPointsInGreyImages, ASearchWarpingItsOwnAreaReadsWhatTheSharedCacheHolds) {
  // Few points, far apart: each search warps its own area (row by row, in vectors where the processor
  // has them). Each point's outcome, position and score must be those of the search on a cache that
  // FillWarpCache warps pixel by pixel, through homographies that send part of the areas off B, past
  // its last row or column, behind the camera, or nowhere.
  const int wa = 101, ha = 87, wb = 93, hb = 79;
  Grey8 greyA(wa, ha), greyB(wb, hb);
  for (int y = 0; y < ha; ++y)
    for (int x = 0; x < wa; ++x) greyA.Row(y)[x].value = (unsigned char)Texture(x, y);
  for (int y = 0; y < hb; ++y)
    for (int x = 0; x < wb; ++x) greyB.Row(y)[x].value = (unsigned char)(Texture(x + 2, y - 1) + float((x + y) % 5));
  auto floatA = MakeFloat(wa, ha, [&](int x, int y) { return float(greyA.Row(y)[x].value); });
  auto floatB = MakeFloat(wb, hb, [&](int x, int y) { return float(greyB.Row(y)[x].value); });
  struct Case {
    const char* name;
    CtbMatrix33 h;
  };
  const Case cases[] = {
      {"shift", Shift(-2.25, 1.5)},
      {"shift past the last column and row", Shift(7.5, 6.75)},
      {"rotation and perspective", CtbMatrix33(0.98, 0.05, -1.7, -0.04, 1.01, 2.3, 0.0004, -0.0003, 1)},
      {"a horizon across A", CtbMatrix33(1, 0, 0, 0, 1, 0, 0.004, 0.011, -0.5)},
      {"whole-pixel positions", Shift(-3, 2)},
  };
  const CtbCorrelationParameters settings[] = {{5, 5, 0.3f}, {2, 3, 0.2f}, {7, 4, -1.0f}, {0, 2, 0.1f}};
  int matched = 0, outside = 0;
  for (const Case& c : cases) {
    for (const CtbCorrelationParameters& params : settings) {
      SCOPED_TRACE(testing::Message() << c.name << ", radius " << params.searchRadius);
      PointMap points;
      int id = 0;
      for (int y = 4; y < ha; y += 19)
        for (int x = 3; x < wa; x += 23) points[id++] = CtbVect2<double>(x + 0.5 * (y % 2), y + 0.25);
      CtbMatchStatistics statistics;
      PointMap matches;
      MatchPointsInGreyImages(statistics, points, c.h, greyA, greyB, params, matches);
      CtbMatchStatistics expected;
      float scoreSum = 0;
      for (const auto& [pointId, p] : points) {
        if (!PreservesOrientationAt(p, c.h)) {
          ++expected.outside;
          continue;
        }
        const Correlation alone = Correlate(p, c.h, *floatA, *floatB, params);
        if (alone.outcome == kCorrelationMatched) {
          ++expected.matched;
          scoreSum += float(alone.score);
          ASSERT_EQ(matches.count(pointId), 1u) << pointId;
          EXPECT_EQ(matches[pointId], alone.position) << pointId;
        } else {
          EXPECT_EQ(matches.count(pointId), 0u) << pointId;
          ++(alone.outcome == kCorrelationBelowThreshold ? expected.belowThreshold : expected.outside);
        }
      }
      EXPECT_EQ(statistics.matched, expected.matched);
      EXPECT_EQ(statistics.belowThreshold, expected.belowThreshold);
      EXPECT_EQ(statistics.outside, expected.outside);
      const float mean = expected.matched > 0 ? scoreSum / float(expected.matched) : 0.0f;
      EXPECT_EQ(std::memcmp(&statistics.meanScore, &mean, sizeof(float)), 0);
      matched += expected.matched;
      outside += expected.outside;
    }
  }
  EXPECT_GT(matched, 150);
  EXPECT_GT(outside, 20);
}
