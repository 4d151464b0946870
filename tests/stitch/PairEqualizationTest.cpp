#include "stitch/PairEqualization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;

// A function that adds `shift` to every level, placed across a 100 x 100 shot: weight 0 on the
// line x = 0 and 1 at x = 100 with the direction +x.
CtbIndexTable* ShiftFunction(int shift, CtbVect2<double> direction = {1, 0}, CtbVect2<double> reference = {0, 0},
                             double length = 100) {
  auto* f = new CtbIndexTable(256, true);
  for (uint32_t i = 0; i < 256; ++i) (*f)[i] = static_cast<int32_t>(i) + shift;
  f->direction = direction;
  f->referencePoint = reference;
  f->length = length;
  f->referenceWidth = 100;
  f->referenceHeight = 100;
  return f;
}

CtbColor Applied(const CtbIndexTableMap* tables, CtbColor pixel, float a, int x, int y, int w = -1, int h = -1) {
  ApplyPairEqualization(tables, pixel, a, x, y, w, h);
  return pixel;
}

TEST(ApplyPairEqualizationTest, SingleFunctionAppliesFullyOnTheNeighboursSide) {
  CtbIndexTableMap tables;
  tables.Set(1, ShiftFunction(10));
  const CtbColor grey(100, 100, 100);
  EXPECT_EQ(Applied(&tables, grey, 1.0f, 50, 20), CtbColor(110, 110, 110));
  EXPECT_EQ(Applied(&tables, grey, 1.0f, 1, 20), CtbColor(110, 110, 110));
  // On the reference line and behind it the weight is not positive: unchanged.
  EXPECT_EQ(Applied(&tables, grey, 1.0f, 0, 20), grey);
  tables.Set(1, ShiftFunction(10, {1, 0}, {30, 0}));
  EXPECT_EQ(Applied(&tables, grey, 1.0f, 10, 20), grey);
}

TEST(ApplyPairEqualizationTest, FactorBlendsWithTheUncorrectedColour) {
  CtbIndexTableMap tables;
  tables.Set(1, ShiftFunction(20));
  const CtbColor colour(200, 100, 50);  // luminance 120.5: D = 20 whatever the interpolation
  EXPECT_EQ(Applied(&tables, colour, 0.0f, 60, 60), colour);
  EXPECT_EQ(Applied(&tables, colour, 1.0f, 60, 60), CtbColor(220, 120, 70));
  EXPECT_EQ(Applied(&tables, colour, 0.5f, 60, 60), CtbColor(210, 110, 60));
  EXPECT_EQ(Applied(nullptr, colour, 1.0f, 60, 60), colour);
}

TEST(ApplyPairEqualizationTest, ResultsAreClampedToTheByteRange) {
  CtbIndexTableMap tables;
  tables.Set(1, ShiftFunction(80));
  EXPECT_EQ(Applied(&tables, CtbColor(250, 200, 200), 1.0f, 60, 60), CtbColor(255, 255, 255));
  tables.Set(1, ShiftFunction(-80));
  EXPECT_EQ(Applied(&tables, CtbColor(10, 60, 60), 1.0f, 60, 60), CtbColor(0, 0, 0));
}

TEST(ApplyPairEqualizationTest, FunctionsAreMixedByTheirWeights) {
  CtbIndexTableMap tables;
  tables.Set(1, ShiftFunction(30, {1, 0}));  // weight x / 100
  tables.Set(2, ShiftFunction(-30, {0, 1}));  // weight y / 100
  tables.Set(3, nullptr);
  // At (75, 25): weights 0.75 and 0.25, so the shift is 0.75 * 30 - 0.25 * 30 = 15.
  EXPECT_EQ(Applied(&tables, CtbColor(100, 100, 100), 1.0f, 75, 25), CtbColor(115, 115, 115));
  // At (0, 50) the first function's weight is 0: the second alone.
  EXPECT_EQ(Applied(&tables, CtbColor(100, 100, 100), 1.0f, 0, 50), CtbColor(70, 70, 70));
}

TEST(ApplyPairEqualizationTest, InterpolatesBetweenLevelsAndUsesTheLastEntryAtTheTop) {
  CtbIndexTableMap tables;
  CtbIndexTable* f = ShiftFunction(0);
  (*f)[100] = 100;
  (*f)[101] = 121;
  (*f)[255] = 235;  // at 255 there is no next entry: D = 235 - 255 = -20
  tables.Set(1, f);
  // Luminance 100.413: between entries 100 and 101, D = 100 + 21 * 0.413 - 100.413.
  CtbColor p(101, 100, 101);
  const CtbColor q = Applied(&tables, p, 1.0f, 50, 50);
  const double lum = 0.299 * 101 + 0.587 * 100 + 0.114 * 101, d = 100 + 21 * (lum - 100) - lum;
  EXPECT_EQ(q.red, static_cast<int>(101 + d + 0.5));
  EXPECT_EQ(q.green, static_cast<int>(100 + d + 0.5));
  EXPECT_EQ(Applied(&tables, CtbColor(255, 255, 255), 1.0f, 50, 50), CtbColor(235, 235, 235));
}

TEST(ApplyPairEqualizationTest, UnmeasuredFunctionsAreSkipped) {
  CtbIndexTableMap tables;
  tables.Set(1, new CtbIndexTable(256, false));  // extent -1: never measured
  EXPECT_EQ(Applied(&tables, CtbColor(90, 90, 90), 1.0f, 50, 50), CtbColor(90, 90, 90));
}

TEST(ApplyPairEqualizationTest, ReferenceSizeRescalesThePosition) {
  CtbIndexTableMap tables;
  tables.Set(1, ShiftFunction(10, {1, 0}, {50, 0}));
  // x = 30 of a 50-wide rendering is x = 60 of the 100-wide shot the function was measured on.
  EXPECT_EQ(Applied(&tables, CtbColor(100, 100, 100), 1.0f, 30, 10, 50, 50), CtbColor(110, 110, 110));
  EXPECT_EQ(Applied(&tables, CtbColor(100, 100, 100), 1.0f, 30, 10), CtbColor(100, 100, 100));
}

TEST(ApplyPairEqualization16Test, IdentityKeepsEveryValueAndShiftsMatchTheByteVersion) {
  CtbIndexTableMap identity;
  identity.Set(1, ShiftFunction(0));
  for (uint16_t v : {0, 1, 255, 256, 12345, 40000, 65279, 65280, 65535}) {
    CtbColor16 p(v, v, v);
    ApplyPairEqualization16(&identity, p, 1.0f, 50, 50);
    EXPECT_EQ(p, CtbColor16(v, v, v)) << v;
  }
  CtbIndexTableMap shift;
  shift.Set(1, ShiftFunction(10));
  CtbColor16 p(100 * 256, 50 * 256 + 128, 200 * 256);
  ApplyPairEqualization16(&shift, p, 1.0f, 50, 50);
  EXPECT_EQ(p.red, 110 * 256);
  EXPECT_EQ(p.green, 60 * 256 + 128);
  EXPECT_EQ(p.blue, 210 * 256);
}

// Two views of the synthetic world side by side; A is rendered with a tone of its own.
struct TonedPair {
  SceneCamera a, b, neutralA;
  std::unique_ptr<CtbImageT<CtbColor>> imageA, imageB, truthA;
  CtbMatrix33 bToA;
};

// A colour image whose three channels carry the grey view: the tone of each channel is then the
// tone of the luminance, which is what the correction matches.
std::unique_ptr<CtbImageT<CtbColor>> GreyView(const testsupport::SyntheticWorld& world, const SceneCamera& camera) {
  auto grey = world.RenderGrey(camera);
  auto colour = std::make_unique<CtbImageT<CtbColor>>(camera.width, camera.height);
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) {
      const uint8_t v = grey->Row(y)[x].value;
      colour->Row(y)[x] = CtbColor(v, v, v);
    }
  }
  return colour;
}

TonedPair MakePair(double gain, double gamma) {
  static const testsupport::SyntheticWorld world(7);
  TonedPair pair;
  pair.a.WithSize(320, 240).WithTurn(0, 0, 0).WithTone(gain, gamma);
  pair.a.focal = 350;
  // Spread the scene over the whole range, as photographs are: a histogram that fills only half of
  // the levels is refused as too little to match.
  pair.a.contrast = 2.2;
  pair.neutralA = pair.a;
  pair.neutralA.WithTone(1, 1);
  pair.b = pair.neutralA;
  pair.b.WithTurn(18, 0, 0);
  pair.imageA = GreyView(world, pair.a);
  pair.imageB = GreyView(world, pair.b);
  pair.truthA = GreyView(world, pair.neutralA);
  pair.bToA = testsupport::GroundTruthHomography(pair.b, pair.a);
  return pair;
}

struct ToneCase {
  std::string name;
  double gain;
  double gamma;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class PairToneTest : public testing::TestWithParam<ToneCase> {};

// The measured function, applied to A over the part that faces B, brings A's colours to what a
// neutral camera records there.
TEST_P(PairToneTest, EqualizedShotMatchesTheNeutralView) {
  const TonedPair pair = MakePair(GetParam().gain, GetParam().gamma);
  auto* function = new CtbIndexTable(256, true);
  testsupport::RecordingProgress progress;
  ASSERT_EQ(MeasurePairEqualization(*pair.imageA, *pair.imageB, pair.bToA, *function, 1, 4, 4, &progress),
            kPairEqualizationDone);
  EXPECT_EQ(progress.questions, 2);
  // B lies to the right: the direction points along +x and the extent is A's width (B's centre
  // pixel is half a pixel off its principal point, hence the tolerances).
  EXPECT_NEAR(function->direction.x, 1, 1e-6);
  EXPECT_NEAR(function->direction.y, 0, 1e-3);
  EXPECT_NEAR(function->length, 320, 0.1);
  EXPECT_NEAR(function->referencePoint.x, 0, 0.1);
  EXPECT_EQ(function->referenceWidth, 320);
  EXPECT_EQ(function->referenceHeight, 240);
  CtbIndexTableMap tables;
  tables.Set(2, function);

  auto luminance = [](const CtbColor& p) { return 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue; };
  double before = 0, after = 0, worst = 0;
  int count = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 1; x < 320; ++x) {
      const double truth = luminance(pair.truthA->Row(y)[x]);
      // Levels well inside the range, where neither view's tone clipped anything.
      if (truth < 50 || truth > 190) continue;
      CtbColor p = pair.imageA->Row(y)[x];
      before += std::fabs(luminance(p) - truth);
      ApplyPairEqualization(&tables, p, 1.0f, x, y);
      const double gap = std::fabs(luminance(p) - truth);
      after += gap;
      worst = std::max(worst, gap);
      ++count;
    }
  }
  ASSERT_GT(count, 10000);
  before /= count;
  after /= count;
  EXPECT_GT(before, 8) << "the tone difference should be plain before equalisation";
  EXPECT_LT(after, 1.5) << "mean gap before " << before;
  EXPECT_LE(worst, 4.0);
}

INSTANTIATE_TEST_SUITE_P(Tones, PairToneTest,
                         testing::Values(ToneCase{"Darker", 0.8, 1.0}, ToneCase{"Brighter", 1.1, 1.0},
                                         ToneCase{"GammaBelowOne", 1.0, 0.8}, ToneCase{"GammaAboveOne", 1.0, 1.25}),
                         [](const testing::TestParamInfo<ToneCase>& info) { return info.param.name; });

TEST(MeasurePairEqualizationTest, TopLevelsKeepTheirValue) {
  const TonedPair pair = MakePair(0.8, 1.0);
  CtbIndexTable function(256, false);
  ASSERT_EQ(MeasurePairEqualization(*pair.imageA, *pair.imageB, pair.bToA, function, 1, 4, 4, nullptr),
            kPairEqualizationDone);
  // Above 94 % of the range (240 on) the unsmoothed curve is the identity, so at the very top the
  // smoothed curve averages identities only.
  EXPECT_EQ(function[255], (240 + 255) / 2);
  // In the middle it undoes A's darkening.
  EXPECT_NEAR(function[100], 125, 2);
}

TEST(MeasurePairEqualizationTest, ImagesThatDifferFailBeforeSampling) {
  CtbImageT<CtbColor> colour(64, 48, true), wider(65, 48, true);
  CtbImageT<CtbGrayT<unsigned char>> grey(64, 48, true);
  CtbIndexTable function(256, true);
  testsupport::RecordingProgress progress;
  EXPECT_EQ(MeasurePairEqualization(colour, wider, CtbMatrix33(), function, 1, 0, 0, &progress),
            kPairEqualizationFailed);
  EXPECT_EQ(MeasurePairEqualization(colour, grey, CtbMatrix33(), function, 1, 0, 0, &progress),
            kPairEqualizationFailed);
  EXPECT_EQ(progress.questions, 0);
}

TEST(MeasurePairEqualizationTest, FlatImagesHaveTooThinHistograms) {
  CtbImageT<CtbColor> a(64, 48, true), b(64, 48, true);
  CtbIndexTable function(256, true);
  EXPECT_EQ(MeasurePairEqualization(a, b, CtbMatrix33(), function, 1, 0, 0, nullptr), kPairEqualizationFailed);
}

// Two identical views: every sample matches, but B's centre falls on A's own, so there is no
// direction to fade the correction along. That is no function rather than one full of NaN.
TEST(MeasurePairEqualizationTest, IdenticalViewsGiveNoFunction) {
  const TonedPair pair = MakePair(1.0, 1.0);
  CtbIndexTable function(256, true);
  EXPECT_EQ(MeasurePairEqualization(*pair.imageA, *pair.truthA, CtbMatrix33(), function, 1, 4, 4, nullptr),
            kPairEqualizationFailed);
  EXPECT_EQ(function.length, -1.0);
}

TEST(MeasurePairEqualizationTest, StopsAtEitherQuestion) {
  const TonedPair pair = MakePair(0.9, 1.0);
  for (int stopAt : {1, 2}) {
    CtbIndexTable function(256, true);
    testsupport::RecordingProgress progress(stopAt);
    EXPECT_EQ(MeasurePairEqualization(*pair.imageA, *pair.imageB, pair.bToA, function, 2, 4, 4, &progress),
              kPairEqualizationCancelled);
    EXPECT_EQ(progress.questions, stopAt);
  }
}

}  // namespace
