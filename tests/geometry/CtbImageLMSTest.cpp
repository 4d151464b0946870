#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageLMSCam.h"
#include "geometry/CtbImageLMSGeneric.h"
#include "geometry/CtbImageLMSHomog.h"
#include "geometry/Rotations.h"
#include "mth/CrtRandom.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::CornerPairs;
using testsupport::MakeCornerPairs;
using testsupport::SceneCamera;

std::vector<std::vector<int>> Samples(const SampleTable& table) {
  std::vector<std::vector<int>> out;
  for (int s = 0; s < table.count; ++s) out.emplace_back(table.Sample(s), table.Sample(s) + table.sampleSize);
  return out;
}

SampleTable Draw(int size, int samples, int pairs) {
  SampleTable table;
  table.sampleSize = size;
  DrawSampleIndices(samples, table, pairs);
  return table;
}

// The run-time generator written out from its definition, independent of the code under test.
struct ReferenceLcg {
  uint32_t state;
  int Next() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  }
};

// A model that only shifts: the shift of the sample's first pair. It makes squared errors exact, so
// the scoring and classification rules can be pinned. Points with x at or beyond `untransferableX`
// cannot be mapped by a model with a shift of zero.
class ShiftFitter : public CtbImageLMSGeneric<CtbMatrix33> {
 public:
  ShiftFitter(int samples, int threshold, int divisor, int size = 2)
      : CtbImageLMSGeneric<CtbMatrix33>(samples, threshold, divisor) {
    sampleSize = size;
  }
  bool Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const override {
    const CtbMatrix33& m = useResult ? result_ : working_;
    transferred.push_back(in);
    if (m.m[2] == 0 && m.m[5] == 0 && in.x >= untransferableX) return false;
    out = CtbVect2<double>(in.x + m.m[2], in.y + m.m[5]);
    return true;
  }
  bool Solve(std::span<const CtbVect2<double>> a, std::span<const CtbVect2<double>> b, bool final) override {
    working_ = CtbMatrix33(1, 0, b[0].x - a[0].x, 0, 1, b[0].y - a[0].y, 0, 0, 1);
    if (final) result_ = working_;
    return true;
  }
  CtbMatrix33 GetResult() const override { return result_; }

  double untransferableX = 1e300;
  mutable std::vector<CtbVect2<double>> transferred;

 private:
  CtbMatrix33 working_, result_;
};

CtbVect2<double> Shifted(const CtbMatrix33& h) { return CtbVect2<double>(h.m[2], h.m[5]); }

// ---- Samples ----

TEST(DrawSampleIndices, UsesEveryPairLargestIndexFirstWhenNoMoreThanAskedFor) {
  // 2 x 10 = 20 is not below 5 x 4, so all ten pairs.
  const SampleTable table = Draw(2, 10, 5);
  EXPECT_EQ(table.count, 10);
  EXPECT_EQ(Samples(table), (std::vector<std::vector<int>>{
                                {3, 4}, {2, 4}, {1, 4}, {0, 4}, {2, 3}, {1, 3}, {0, 3}, {1, 2}, {0, 2}, {0, 1}}));
}

TEST(DrawSampleIndices, UsesEveryQuadrupleWhenNoMoreThanAskedFor) {
  // 24 x 15 = 360 = 6 x 5 x 4 x 3: all fifteen quadruples.
  const auto samples = Samples(Draw(4, 15, 6));
  ASSERT_EQ(samples.size(), 15u);
  EXPECT_EQ(samples[0], (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(samples[1], (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(samples[2], (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(samples[3], (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(samples[14], (std::vector<int>{0, 1, 2, 3}));
}

TEST(DrawSampleIndices, UsesEveryTripleInDescendingOrder) {
  const auto samples = Samples(Draw(3, 4, 4));
  EXPECT_EQ(samples, (std::vector<std::vector<int>>{{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}}));
}

TEST(DrawSampleIndices, FewerPairsThanASampleGiveAnEmptyTable) {
  EXPECT_EQ(Draw(4, 100, 3).count, 0);
  EXPECT_EQ(Draw(2, 100, 1).count, 0);
  EXPECT_EQ(Draw(5, 100, 50).count, 0);
}

TEST(DrawSampleIndices, RandomSamplesAreDistinctSortedAndInRange) {
  for (int size : {2, 3, 4}) {
    const SampleTable table = Draw(size, 500, 40);
    ASSERT_EQ(table.count, 500) << size;
    std::set<std::vector<int>> seen;
    for (const auto& s : Samples(table)) {
      for (size_t k = 0; k < s.size(); ++k) {
        EXPECT_GE(s[k], 0);
        EXPECT_LT(s[k], 40);
        if (k > 0) {
          EXPECT_LT(s[k - 1], s[k]);
        }
      }
      EXPECT_TRUE(seen.insert(s).second) << "repeated sample";
    }
  }
}

TEST(DrawSampleIndices, DrawsFromSeed42InDrawOrder) {
  // First quadruple: four draws modulo n, each later one redrawn while it repeats, then sorted.
  ReferenceLcg lcg{42};
  const int n = 50;
  int q[4];
  for (int& v : q) v = lcg.Next() % n;
  for (int k = 1; k < 4; ++k)
    while (std::find(q, q + k, q[k]) != q + k) q[k] = lcg.Next() % n;
  std::sort(q, q + 4);

  CrtSrand(7);  // whatever state the generator was left in
  CrtRand();
  const SampleTable table = Draw(4, 100, n);
  EXPECT_EQ(std::vector<int>(table.Sample(0), table.Sample(0) + 4), std::vector<int>(q, q + 4));
  EXPECT_EQ(Samples(Draw(4, 100, n)), Samples(table));
}

TEST(DrawSampleIndices, LargePairCountsDoNotOverflowTheCombinationCount) {
  // 3000^4 overflows 32 bits; the random branch must still be chosen and stay small.
  const SampleTable table = Draw(4, 20, 3000);
  EXPECT_EQ(table.count, 20);
  EXPECT_EQ(table.indices.size(), 80u);
}

// ---- The generic fit ----

TEST(CtbImageLMSGeneric, PairsThePointsOfEqualIdsInIdOrder) {
  PointMap first{{1, {10, 0}}, {2, {20, 0}}, {3, {30, 0}}, {5, {50, 0}}};
  PointMap second{{2, {20, 1}}, {3, {30, 1}}, {4, {40, 1}}, {5, {50, 1}}};
  ShiftFitter fitter(1, 9, 2);
  ASSERT_TRUE(fitter.Fit(first, second, false));
  // The first (and only) sample scores every pair in list order: ids 2, 3, 5.
  ASSERT_GE(fitter.transferred.size(), 3u);
  EXPECT_EQ(fitter.transferred[0], CtbVect2<double>(20, 0));
  EXPECT_EQ(fitter.transferred[1], CtbVect2<double>(30, 0));
  EXPECT_EQ(fitter.transferred[2], CtbVect2<double>(50, 0));
}

TEST(CtbImageLMSGeneric, FailsOnTooFewPointsOrTooLargeSamples) {
  PointMap first{{1, {0, 0}}}, second{{1, {1, 1}}};
  ShiftFitter pairs(10, 9, 2);
  EXPECT_FALSE(pairs.Fit(first, second, true));
  EXPECT_EQ(Shifted(pairs.GetResult()), CtbVect2<double>(0, 0));
  EXPECT_EQ(second.size(), 1u);

  PointMap many, manySecond;
  for (int i = 0; i < 10; ++i) many[i] = manySecond[i] = CtbVect2<double>(i, i * i);
  ShiftFitter fives(10, 9, 2, 5);
  EXPECT_FALSE(fives.Fit(many, manySecond, true));

  // Enough points in the first map, but too few of them paired.
  PointMap unpaired{{7, {0, 0}}, {30, {1, 0}}};  // one pair only
  ShiftFitter two(10, 9, 2);
  EXPECT_FALSE(two.Fit(many, unpaired, false));
}

// Eight pairs: ids 0-3 shifted by (0, 0), ids 4-7 (placed where a zero shift cannot map them) by
// (5, 0), (5, 1), (5, 2) and (5, 3).
struct ShiftData {
  PointMap first, second;
  ShiftData() {
    for (int i = 0; i < 8; ++i) {
      first[i] = CtbVect2<double>(i < 4 ? 10.0 * i : 100 + 10.0 * i, 0);
      second[i] = i < 4 ? first[i] : CtbVect2<double>(first[i].x + 5, i - 4);
    }
  }
};

TEST(CtbImageLMSGeneric, AModelThatTransfersNoMoreThanTheRankNeverWins) {
  // With divisor 2 the score is the fifth smallest error of eight pairs; the zero shift can map only
  // four pairs (all exactly), so it scores the largest double and loses to the (5, 0) shift, whose
  // fifth smallest error (25, from the first four pairs) is the lowest of the other shifts.
  ShiftData data;
  ShiftFitter fitter(1000, 9, 2);
  fitter.untransferableX = 100;
  ASSERT_TRUE(fitter.Fit(data.first, data.second, false));
  EXPECT_EQ(Shifted(fitter.GetResult()), CtbVect2<double>(5, 0));

  // With divisor 4 the rank is 2, below the four mapped pairs: the exact zero shift scores 0 and
  // wins over every other shift, whose third smallest error is at least 1.
  ShiftFitter quarter(1000, 9, 4);
  quarter.untransferableX = 100;
  ASSERT_TRUE(quarter.Fit(data.first, data.second, false));
  EXPECT_EQ(Shifted(quarter.GetResult()), CtbVect2<double>(0, 0));
}

TEST(CtbImageLMSGeneric, AnErrorOfExactlyTheThresholdIsAnOutlier) {
  // Five pairs shifted by (0, 0) and one by (3, 0): squared error 9.0 against the winning model.
  PointMap first, second;
  for (int i = 0; i < 5; ++i) first[i] = second[i] = CtbVect2<double>(10.0 * i, 1);
  first[5] = CtbVect2<double>(60, 1);
  second[5] = CtbVect2<double>(63, 1);
  second[9] = CtbVect2<double>(0, 0);  // matches nothing: counted as rejected

  ShiftFitter fitter(1000, 9, 2);
  ASSERT_TRUE(fitter.Fit(first, second, true));
  EXPECT_EQ(second.count(5), 0u);
  EXPECT_EQ(second.count(9), 1u);
  EXPECT_EQ(fitter.inlierCount, 5);
  EXPECT_EQ(fitter.rejectedCount, 2);
  EXPECT_EQ(fitter.rmsResidual, 0.0);

  // Threshold 10 keeps it, with its error in the residual.
  PointMap second10 = second;
  second10[5] = CtbVect2<double>(63, 1);
  ShiftFitter loose(1000, 10, 2);
  ASSERT_TRUE(loose.Fit(first, second10, true));
  EXPECT_EQ(loose.inlierCount, 6);
  EXPECT_EQ(loose.rejectedCount, 1);
  EXPECT_DOUBLE_EQ(loose.rmsResidual, std::sqrt(9.0 / 6));
}

TEST(CtbImageLMSGeneric, WithoutClassificationTheStatisticsAndMapsStayAsTheyWere) {
  ShiftData data;
  const PointMap before = data.second;
  ShiftFitter fitter(100, 9, 2);
  ASSERT_TRUE(fitter.Fit(data.first, data.second, false));
  EXPECT_EQ(data.second, before);
  EXPECT_EQ(fitter.inlierCount, 0);
  EXPECT_EQ(fitter.rejectedCount, 0);
  EXPECT_EQ(fitter.rmsResidual, 0.0);
}

// A sample that cannot beat the best one before it is not scored whole, yet the sample chosen is
// the first of the lowest score, as when every sample's score is worked out: checked against scores
// worked out here, on shifts with many ties (several shifts share the lowest score) and without.
TEST(CtbImageLMSGeneric, SamplesThatCannotWinAreCutShortAndTheFirstLowestStillWins) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    PointMap first, second;
    std::vector<CtbVect2<double>> shifts;
    const int pairs = 24;
    for (int i = 0; i < pairs; ++i) {
      first[i] = CtbVect2<double>(10.0 * i, 3.0 * i);
      // Variant 0: three shifts of eight pairs each, all tied; 1: one shift holds most pairs; 2:
      // shifts spread over many values.
      const CtbVect2<double> shift = variant == 0   ? CtbVect2<double>(i % 3, 0)
                                     : variant == 1 ? CtbVect2<double>(i % 5 == 4 ? 7 : 2, i % 5 == 4 ? 1 : 0)
                                                    : CtbVect2<double>((i * 7) % 5, (i * 3) % 4);
      second[i] = CtbVect2<double>(first[i].x + shift.x, first[i].y + shift.y);
    }
    for (int samples : {1000, 40}) {
      ShiftFitter fitter(samples, 9, 2);
      ASSERT_TRUE(fitter.Fit(first, second, false));
      // The reference: every sample's score in full, the first of the lowest kept.
      SampleTable table;
      table.sampleSize = 2;
      DrawSampleIndices(samples, table, pairs);
      double bestScore = 0;
      CtbVect2<double> bestShift;
      for (int s = 0; s < table.count; ++s) {
        const int j = table.Sample(s)[0];
        const CtbVect2<double> shift(second[j].x - first[j].x, second[j].y - first[j].y);
        std::vector<double> errors;
        for (int i = 0; i < pairs; ++i) {
          const double dx = first[i].x + shift.x - second[i].x, dy = first[i].y + shift.y - second[i].y;
          errors.push_back(dx * dx + dy * dy);
        }
        std::sort(errors.begin(), errors.end());
        const double score = errors[size_t(pairs / 2)];
        if (s == 0 || score < bestScore) {
          bestScore = score;
          bestShift = shift;
        }
      }
      EXPECT_EQ(Shifted(fitter.GetResult()), bestShift);
      // Fewer transfers than every pair of every sample.
      EXPECT_LT(fitter.transferred.size(), size_t(table.count) * size_t(pairs));
    }
  }
}

// ---- Homographies ----

CtbMatrix33 SomeHomography() { return CtbMatrix33(1.05, 0.08, -120, -0.04, 0.98, 15, 1.2e-4, -6e-5, 1); }

CtbVect2<double> Map(const CtbMatrix33& h, const CtbVect2<double>& p) {
  const double w = h.m[6] * p.x + h.m[7] * p.y + h.m[8];
  return CtbVect2<double>((h.m[0] * p.x + h.m[1] * p.y + h.m[2]) / w, (h.m[3] * p.x + h.m[4] * p.y + h.m[5]) / w);
}

::testing::AssertionResult SameHomography(const CtbMatrix33& a, const CtbMatrix33& b, double pixels) {
  // Compared by where they send a grid over a 640 x 480 image.
  for (int y = 0; y <= 480; y += 60)
    for (int x = 0; x <= 640; x += 80) {
      const CtbVect2<double> p = Map(a, {double(x), double(y)}), q = Map(b, {double(x), double(y)});
      if (!(std::hypot(p.x - q.x, p.y - q.y) <= pixels))
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): (" << p.x << ", " << p.y << ") vs ("
                                             << q.x << ", " << q.y << ")";
    }
  return ::testing::AssertionSuccess();
}

TEST(CtbImageLMSHomog, SolvesFourPairsExactly) {
  CtbImageLMSHomog fitter;
  const std::vector<CtbVect2<double>> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ASSERT_TRUE(fitter.Solve(square, square, true));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fitter.GetResult().m[i], CtbMatrix33().m[i], 1e-15) << i;

  const CtbMatrix33 h = SomeHomography();
  const std::vector<CtbVect2<double>> p{{17, 33}, {598, 41}, {620, 455}, {25, 470}};
  std::vector<CtbVect2<double>> q;
  for (const auto& v : p) q.push_back(Map(h, v));
  ASSERT_TRUE(fitter.Solve(p, q, false));
  EXPECT_EQ(fitter.GetWorking().m[8], 1.0);
  EXPECT_TRUE(SameHomography(fitter.GetWorking(), h, 1e-9));
  // Only `final` makes it the result.
  EXPECT_EQ(fitter.GetResult(), CtbMatrix33());
}

TEST(CtbImageLMSHomog, RefusesDegenerateSamples) {
  struct Case {
    const char* name;
    std::vector<CtbVect2<double>> source, destination;
  };
  const std::vector<CtbVect2<double>> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Case> cases{
      {"three source points on a line", {{0, 0}, {5, 5}, {10, 10}, {0, 10}}, square},
      {"last three source points on a line", {{0, 0}, {10, 0}, {10, 5}, {10, 10}}, square},
      {"two source points equal", {{0, 0}, {10, 0}, {10, 0}, {0, 10}}, square},
      {"destination collapsed to a point", square, {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
  };
  for (const Case& c : cases) {
    CtbImageLMSHomog fitter;
    const std::vector<CtbVect2<double>> shifted{{1, 1}, {11, 1}, {11, 11}, {1, 11}};
    ASSERT_TRUE(fitter.Solve(square, shifted, false));
    EXPECT_FALSE(fitter.Solve(c.source, c.destination, true)) << c.name;
    EXPECT_EQ(fitter.GetWorking(), CtbMatrix33()) << c.name;
    EXPECT_EQ(fitter.GetResult(), CtbMatrix33()) << c.name;
  }
}

TEST(CtbImageLMSHomog, TransformFailsWhereTheHomographySendsPointsToInfinity) {
  // (x, y) -> (x, y) / (y / 2 + 1), which sends the line y = -2 to infinity.
  CtbImageLMSHomog fitter;
  const std::vector<CtbVect2<double>> p{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const std::vector<CtbVect2<double>> q{{0, 0}, {2, 0}, {1, 1}, {0, 1}};
  ASSERT_TRUE(fitter.Solve(p, q, true));
  ASSERT_EQ(fitter.GetResult().m[6], 0.0);
  ASSERT_EQ(fitter.GetResult().m[7], 0.5);
  CtbVect2<double> out(7, 7);
  EXPECT_FALSE(fitter.Transform(CtbVect2<double>(3, -2), out, true));
  EXPECT_EQ(out, CtbVect2<double>(7, 7));
  EXPECT_TRUE(fitter.Transform(CtbVect2<double>(3, -1), out, true));
  EXPECT_EQ(out, CtbVect2<double>(6, -2));
}

struct HomographyScene {
  SceneCamera first, second;
  CornerPairs pairs;
  CtbMatrix33 truth;
  HomographyScene(double outlierFraction, double noise) {
    first.focal = second.focal = 720;
    second.pan = 18;
    second.tilt = 4;
    second.roll = 1.5;
    pairs = MakeCornerPairs(first, second, 120, outlierFraction, 11, noise);
    truth = testsupport::GroundTruthHomography(first, second);
  }
};

TEST(CtbImageLMSHomog, RecoversAHomographyDespiteWrongPairs) {
  for (double fraction : {0.3, 0.4}) {
    HomographyScene scene(fraction, 0);
    ASSERT_EQ(scene.pairs.first.size(), 120u);
    CtbImageLMSHomog fitter(120, 9, 2);
    PointMap second = scene.pairs.second;
    ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, true)) << fraction;
    EXPECT_LT(testsupport::HomographyRmsGap(fitter.GetResult(), scene.first, scene.second), 1e-6) << fraction;
    // Exactly the wrong pairs are gone.
    for (int id = 0; id < 120; ++id) EXPECT_EQ(second.count(id), scene.pairs.outliers.count(id) ? 0u : 1u) << id;
    EXPECT_EQ(fitter.inlierCount, 120 - int(scene.pairs.outliers.size()));
    EXPECT_EQ(fitter.rejectedCount, int(scene.pairs.outliers.size()));
    EXPECT_LT(fitter.rmsResidual, 1e-6);
  }
}

TEST(CtbImageLMSHomog, RecoversAHomographyFromNoisyPairs) {
  HomographyScene scene(0.35, 0.3);
  CtbImageLMSHomog fitter(1000, 9, 2);
  PointMap second = scene.pairs.second;
  ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, true));
  EXPECT_LT(testsupport::HomographyRmsGap(fitter.GetResult(), scene.first, scene.second), 1.5);
  for (int id : scene.pairs.outliers) EXPECT_EQ(second.count(id), 0u) << id;
  EXPECT_GE(fitter.inlierCount, 70);
  EXPECT_LT(fitter.rmsResidual, 3);
}

TEST(CtbImageLMSHomog, RepeatsItselfExactly) {
  HomographyScene scene(0.35, 0.3);
  CtbImageLMSHomog a(200, 9, 2), b(200, 9, 2);
  PointMap secondA = scene.pairs.second, secondB = scene.pairs.second;
  ASSERT_TRUE(a.Fit(scene.pairs.first, secondA, true));
  CrtSrand(1234);  // the generator's state before a fit does not matter
  ASSERT_TRUE(b.Fit(scene.pairs.first, secondB, true));
  EXPECT_EQ(a.GetResult(), b.GetResult());
  EXPECT_EQ(secondA, secondB);
  EXPECT_EQ(std::tie(a.inlierCount, a.rejectedCount, a.rmsResidual),
            std::tie(b.inlierCount, b.rejectedCount, b.rmsResidual));
  // And on the same instance again.
  PointMap secondC = scene.pairs.second;
  ASSERT_TRUE(a.Fit(scene.pairs.first, secondC, true));
  EXPECT_EQ(a.GetResult(), b.GetResult());
}

TEST(CtbImageLMSHomog, AFailedFitKeepsThePreviousResult) {
  HomographyScene scene(0.3, 0);
  CtbImageLMSHomog fitter(100, 9, 2);
  PointMap second = scene.pairs.second;
  ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, true));
  const CtbMatrix33 result = fitter.GetResult();
  const int inliers = fitter.inlierCount;

  // All first points on one line: no sample can be solved.
  PointMap line, lineSecond;
  for (int i = 0; i < 10; ++i) {
    line[i] = CtbVect2<double>(i, 2 * i);
    lineSecond[i] = CtbVect2<double>(i, i * i);
  }
  EXPECT_FALSE(fitter.Fit(line, lineSecond, true));
  EXPECT_EQ(fitter.GetResult(), result);
  EXPECT_EQ(fitter.inlierCount, inliers);
  EXPECT_EQ(lineSecond.size(), 10u);
}

// Large fits score their samples over all cores, each on a copy of the fitter: the sample chosen,
// the classification and the state left behind are the one-thread ones, whatever the number of
// threads (sample counts that leave the last piece short, and a fit that no sample can solve).
TEST(CtbImageLMSHomog, OverAllCoresChoosesTheOneThreadSample) {
  HomographyScene scene(0.35, 0.3);
  PointMap line, lineSecond;
  for (int i = 0; i < 200; ++i) {
    line[i] = CtbVect2<double>(i, 2 * i + 1);
    lineSecond[i] = CtbVect2<double>(i, i * 0.5);
  }
  for (int samples : {1000, 997}) {
    struct Outcome {
      bool fitted = false, lineFitted = true;
      CtbMatrix33 result, working, lineWorking;
      PointMap second;
      int inliers = 0, rejected = 0;
      double rms = 0;
    };
    auto fit = [&](int threads) {
      CtbThreadPool::Instance().SetThreadCount(threads);
      CtbImageLMSHomog fitter(samples, 9, 2);
      Outcome out;
      out.second = scene.pairs.second;
      out.fitted = fitter.Fit(scene.pairs.first, out.second, true);
      out.result = fitter.GetResult();
      out.working = fitter.GetWorking();
      std::tie(out.inliers, out.rejected, out.rms) = std::tie(fitter.inlierCount, fitter.rejectedCount, fitter.rmsResidual);
      PointMap lineCopy = lineSecond;
      out.lineFitted = fitter.Fit(line, lineCopy, true);
      out.lineWorking = fitter.GetWorking();
      CtbThreadPool::Instance().SetThreadCount(0);
      return out;
    };
    const Outcome one = fit(1);
    ASSERT_TRUE(one.fitted);
    EXPECT_FALSE(one.lineFitted);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(samples) + " samples, " + std::to_string(threads) + " threads");
      const Outcome many = fit(threads);
      EXPECT_TRUE(many.fitted);
      EXPECT_EQ(many.result, one.result);
      EXPECT_EQ(many.working, one.working);
      EXPECT_EQ(many.second, one.second);
      EXPECT_EQ(std::tie(many.inliers, many.rejected, many.rms), std::tie(one.inliers, one.rejected, one.rms));
      EXPECT_FALSE(many.lineFitted);
      EXPECT_EQ(many.lineWorking, one.lineWorking);
    }
  }
}

// ---- Rotating cameras ----

struct RotationScene {
  SceneCamera first, second;
  CornerPairs pairs;
  CtbDisto1Camera reference;
  RotationScene(double outlierFraction, double noise, double k, int count) {
    first.focal = second.focal = 680;
    first.k = second.k = k;
    second.pan = 22;
    second.tilt = -3;
    second.roll = 2;
    pairs = MakeCornerPairs(first, second, count, outlierFraction, 5, noise);
    reference = CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), first.focal, 1, first.cx, first.cy, k);
  }
  CtbMatrix33 Truth() const { return testsupport::RelativeRotation(first, second); }
};

CtbMatrix33 RotationOf(const CtbDisto1Camera& camera) { return Affine34Linear(camera.GetExtrinsic()); }

TEST(CtbImageLMSCam, RecoversTheTurnBetweenTwoShotsDespiteWrongPairs) {
  // The automatic stitching's settings: ten samples, threshold 5.
  for (double k : {0.0, -0.08}) {
    for (double fraction : {0.3, 0.4}) {
      RotationScene scene(fraction, 0, k, 40);
      CtbImageLMSCam fitter(10, 5, scene.reference);
      PointMap second = scene.pairs.second;
      ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, true)) << k << " " << fraction;
      const CtbDisto1Camera result = fitter.GetResult();
      EXPECT_LT(testsupport::RotationGapDegrees(RotationOf(result), scene.Truth()), 1e-6) << k << " " << fraction;
      // The intrinsics and distortion stay the reference's; the camera has no translation.
      EXPECT_EQ(result.GetIntrinsicRows(), scene.reference.GetIntrinsicRows());
      EXPECT_EQ(result.GetDistortion(), k);
      EXPECT_EQ(Affine34Column(result.GetExtrinsic(), 3), CtbVect3<double>(0, 0, 0));
      for (int id = 0; id < 40; ++id)
        EXPECT_EQ(second.count(id), scene.pairs.outliers.count(id) ? 0u : 1u) << k << " " << fraction << " " << id;
      EXPECT_EQ(fitter.inlierCount + fitter.rejectedCount, 40);
    }
  }
}

TEST(CtbImageLMSCam, TransformCarriesFirstImagePointsToTheSecond) {
  RotationScene scene(0, 0, -0.05, 10);
  CtbImageLMSCam fitter(100, 9, scene.reference);
  PointMap second = scene.pairs.second;
  ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, false));
  for (const auto& [id, p] : scene.pairs.first) {
    CtbVect2<double> out;
    ASSERT_TRUE(fitter.Transform(p, out, true));
    EXPECT_NEAR(out.x, scene.pairs.second[id].x, 1e-6);
    EXPECT_NEAR(out.y, scene.pairs.second[id].y, 1e-6);
  }
}

TEST(CtbImageLMSCam, RecoversTheTurnFromNoisyPairs) {
  RotationScene scene(0.35, 0.3, -0.05, 60);
  CtbImageLMSCam fitter(1000, 5, scene.reference);
  PointMap second = scene.pairs.second;
  ASSERT_TRUE(fitter.Fit(scene.pairs.first, second, true));
  EXPECT_LT(testsupport::RotationGapDegrees(RotationOf(fitter.GetResult()), scene.Truth()), 0.1);
  for (int id : scene.pairs.outliers) EXPECT_EQ(second.count(id), 0u) << id;
}

TEST(CtbImageLMSCam, OverAllCoresChoosesTheOneThreadSample) {
  RotationScene scene(0.35, 0.3, -0.05, 60);
  auto fit = [&](int threads, PointMap& second) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    CtbImageLMSCam fitter(1000, 5, scene.reference);
    second = scene.pairs.second;
    EXPECT_TRUE(fitter.Fit(scene.pairs.first, second, true));
    CtbThreadPool::Instance().SetThreadCount(0);
    return std::pair(fitter.GetResult().GetExtrinsic(), fitter.GetWorking().GetExtrinsic());
  };
  PointMap oneSecond;
  const auto one = fit(1, oneSecond);
  for (int threads : {3, 8}) {
    PointMap manySecond;
    EXPECT_EQ(fit(threads, manySecond), one) << threads;
    EXPECT_EQ(manySecond, oneSecond) << threads;
  }
}

// The fitter of two pairs against the general fit of the same two pairs and the homography of its
// result, bit for bit: references with and without distortion, an aspect whose quotient does not
// give the focal back, a turned and an off-centre one; points anywhere, a point given twice (its
// rays parallel), points so far out that the transfer overflows, and points that are not numbers.
TEST(TwoPairTurnFitter, ProposesWhatTheGeneralFitGives) {
  uint64_t state = 4242;
  auto uniform = [&state](double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * double(state >> 11) * (1.0 / 9007199254740992.0);
  };
  const double nan = std::nan("");
  const CtbDisto1Camera references[] = {
      CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), 170, 1, 80, 60, 0),
      CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), 42.5, 1, 20, 15, -0.08),
      CtbDisto1Camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), 333.3, 1.1, 161.5, 121, 0.05),
      CtbDisto1Camera(CtbVect3<double>(0, 0, 0), EulerToMatrixZYX(0.3, -0.1, 0.05), 700, 0.97, 317.25, 239.5, -0.02),
  };
  int proposals = 0, failures = 0;
  for (const CtbDisto1Camera& reference : references) {
    const TwoPairTurnFitter fast(reference);
    CtbImageLMSCam general(10, 5, reference);
    for (int trial = 0; trial < 300; ++trial) {
      CtbVect2<double> p[2], q[2];
      for (int k = 0; k < 2; ++k) {
        p[k] = CtbVect2<double>(uniform(-50, 400), uniform(-50, 300));
        q[k] = CtbVect2<double>(uniform(-50, 400), uniform(-50, 300));
      }
      if (trial % 10 == 1) p[1] = p[0];
      if (trial % 10 == 2) q[1] = q[0];
      if (trial % 10 == 3) q[0] = CtbVect2<double>(1e300, -1e300);
      if (trial % 10 == 4) p[1] = CtbVect2<double>(1e200, 3);
      if (trial % 10 == 5) q[1].x = nan;
      if (trial % 10 == 6) p[0].y = nan;
      if (trial % 10 == 7) p[0] = CtbVect2<double>(reference.GetIntrinsicRows()[2], reference.GetIntrinsicRows()[5]);
      const PointMap first{{0, p[0]}, {1, p[1]}};
      PointMap second{{0, q[0]}, {1, q[1]}};
      const bool expected = general.Fit(first, second, false);
      CtbMatrix33 h;
      const bool proposed = fast.Propose(fast.FirstSide(p[0], p[1]), fast.SecondSide(q[0], q[1]), h);
      ASSERT_EQ(proposed, expected) << trial;
      if (!expected) {
        ++failures;
        continue;
      }
      ++proposals;
      const CtbMatrix33 wanted = HomographyBetweenCameras(reference, general.GetResult());
      EXPECT_EQ(std::memcmp(h.m, wanted.m, sizeof(h.m)), 0) << trial;
    }
  }
  // Both outcomes were met.
  EXPECT_GT(proposals, 500);
  EXPECT_GT(failures, 10);
}

TEST(CtbImageLMSCam, RepeatsItselfAndKeepsTheReferenceOnFailure) {
  RotationScene scene(0.35, 0.3, 0, 30);
  CtbImageLMSCam a(10, 5, scene.reference), b(10, 5, scene.reference);
  PointMap secondA = scene.pairs.second, secondB = scene.pairs.second;
  ASSERT_TRUE(a.Fit(scene.pairs.first, secondA, true));
  ASSERT_TRUE(b.Fit(scene.pairs.first, secondB, true));
  EXPECT_EQ(a.GetResult().GetExtrinsic(), b.GetResult().GetExtrinsic());
  EXPECT_EQ(secondA, secondB);
  EXPECT_EQ(a.rmsResidual, b.rmsResidual);

  CtbImageLMSCam fresh(10, 5, scene.reference);
  PointMap one{{0, {100, 100}}}, oneSecond{{0, {50, 50}}};
  EXPECT_FALSE(fresh.Fit(one, oneSecond, true));
  EXPECT_EQ(fresh.GetResult().GetExtrinsic(), scene.reference.GetExtrinsic());
  EXPECT_EQ(fresh.inlierCount, 0);
}

}  // namespace
