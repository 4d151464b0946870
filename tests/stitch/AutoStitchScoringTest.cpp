// Corner features and pair scoring of the automatic stitch: the wedge derivations, the vote
// histogram, the order and content of the scored pairs, and the scoring of real views of the
// synthetic world, judged against the scene's ground truth.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "stitch/ShotOverlap.h"
#include "tests/stitch/AutoStitchShots.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class AutoComputation : public CqlStitchingComputationManual,
                        public CqlStitchingComputationAuto,
                        public testsupport::RecordingProgress,
                        public testsupport::FakeImageSource {
public:
  explicit AutoComputation(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
};

double Wrap(double a) {
  while (a < 0) a += 2 * kPi;
  while (a >= 2 * kPi) a -= 2 * kPi;
  return a;
}

double AngularGap(double a, double b) {
  const double d = std::abs(Wrap(a) - Wrap(b));
  return std::min(d, 2 * kPi - d);
}

// ---- Wedge derivations ----

CtbCornerWedge WedgeWithEdges(CtbVect2<double> apex, double firstAngle, double secondAngle) {
  CtbCornerWedge wedge;
  wedge.x = apex.x;
  wedge.y = apex.y;
  wedge.firstEdgePoint = CtbVect2<double>(apex.x + 5 * std::cos(firstAngle), apex.y + 5 * std::sin(firstAngle));
  wedge.secondEdgePoint = CtbVect2<double>(apex.x + 5 * std::cos(secondAngle), apex.y + 5 * std::sin(secondAngle));
  ComputeWedgeAngles(wedge);
  ComputeWedgeLines(wedge);
  ComputeBisectorPoint(wedge);
  return wedge;
}

TEST(WedgeDerivations, OpeningAndBisectorOfEveryTurn) {
  struct Case {
    const char* name;
    double first, second;  // edge directions before the derivation
    double opening, bisector;
    bool swapped;
  };
  const Case cases[] = {
      {"short turn forwards", 0.0, kPi / 2, kPi / 2, kPi / 4, false},
      {"short turn backwards", kPi / 2, 0.0, kPi / 2, kPi / 4, true},
      {"long turn forwards", 0.0, 3 * kPi / 2, kPi / 2, 7 * kPi / 4, true},
      {"long turn backwards", 3 * kPi / 2, 0.0, kPi / 2, 7 * kPi / 4, false},
      {"across zero", 5.9, 0.4, 2 * kPi - 5.5, Wrap(5.9 + (2 * kPi - 5.5) / 2), false},
      {"straight", 1.0, 1.0 + kPi, kPi, 1.0 + kPi / 2, false},
  };
  for (const Case& c : cases) {
    const CtbVect2<double> apex(12.5, -3.0);
    const CtbCornerWedge w = WedgeWithEdges(apex, c.first, c.second);
    EXPECT_NEAR(w.opening, c.opening, 1e-9) << c.name;
    EXPECT_NEAR(AngularGap(w.orientation, c.bisector), 0, 1e-9) << c.name;
    EXPECT_GE(w.orientation, 0) << c.name;
    EXPECT_LT(w.orientation, 2 * kPi) << c.name;
    const double firstNow = std::atan2(w.firstEdgePoint.y - apex.y, w.firstEdgePoint.x - apex.x);
    EXPECT_NEAR(AngularGap(firstNow, c.swapped ? c.second : c.first), 0, 1e-9) << c.name;
  }
}

TEST(WedgeDerivations, TurningTheFirstEdgeByTheOpeningReachesTheSecond) {
  testsupport::SceneRandom random(5);
  for (int k = 0; k < 500; ++k) {
    const CtbVect2<double> apex(random.Uniform(-50, 50), random.Uniform(-50, 50));
    const CtbCornerWedge w = WedgeWithEdges(apex, random.Uniform(0, 2 * kPi), random.Uniform(0, 2 * kPi));
    const double a1 = std::atan2(w.firstEdgePoint.y - apex.y, w.firstEdgePoint.x - apex.x);
    const double a2 = std::atan2(w.secondEdgePoint.y - apex.y, w.secondEdgePoint.x - apex.x);
    ASSERT_GE(w.opening, 0);
    ASSERT_LE(w.opening, kPi + 1e-12);
    EXPECT_NEAR(AngularGap(a1 + w.opening, a2), 0, 1e-9);
    EXPECT_NEAR(AngularGap(a1 + w.opening / 2, w.orientation), 0, 1e-9);
    // Both lines pass through the apex and their edge point.
    for (const auto& [line, point] : {std::pair{w.firstEdgeLine, w.firstEdgePoint}, std::pair{w.secondEdgeLine, w.secondEdgePoint}}) {
      const double norm = std::hypot(line.a, line.b);
      ASSERT_GT(norm, 0);
      EXPECT_NEAR((line.a * apex.x + line.b * apex.y + line.c) / norm, 0, 1e-9);
      EXPECT_NEAR((line.a * point.x + line.b * point.y + line.c) / norm, 0, 1e-9);
    }
    EXPECT_NEAR(w.bisectorPoint.x, apex.x + 10 * std::cos(w.orientation), 1e-9);
    EXPECT_NEAR(w.bisectorPoint.y, apex.y + 10 * std::sin(w.orientation), 1e-9);
  }
}

// A bright wedge on a dark ground, fitted as the automatic stitch fits its corners.
TEST(WedgeDerivations, FittedCornerOfAnImage) {
  struct Case {
    const char* name;
    double from, to;  // directions bounding the bright wedge, turning the way atan2 grows
  };
  for (const Case& c : {Case{"right angle down-right", 0.0, kPi / 2}, Case{"acute up", 4.2, 5.0},
                        Case{"obtuse across zero", 5.5, 5.5 + 2.2 - 2 * kPi}}) {
    CqlGreyImage image(41, 41);
    const double apexX = 20, apexY = 20;
    const double opening = Wrap(c.to - c.from);
    for (int y = 0; y < 41; ++y)
      for (int x = 0; x < 41; ++x) {
        const double a = Wrap(std::atan2(y - apexY, x - apexX) - c.from);
        image.Row(y)[x].value = (a <= opening && (x != apexX || y != apexY)) ? 200 : 40;
      }
    CtbCornerWedge wedge;
    wedge.Fit(image, apexX, apexY, 5, 0);
    ASSERT_EQ(wedge.failed, 0) << c.name;
    ComputeWedgeAngles(wedge);
    ComputeWedgeLines(wedge);
    ComputeBisectorPoint(wedge);
    EXPECT_NEAR(wedge.opening, opening, 0.25) << c.name;
    EXPECT_NEAR(AngularGap(wedge.orientation, c.from + opening / 2), 0, 0.25) << c.name;
    EXPECT_NEAR(std::hypot(wedge.bisectorPoint.x - wedge.x, wedge.bisectorPoint.y - wedge.y), 10, 1e-9) << c.name;
  }
}

TEST(MarkCrosses, CrossesAreClippedToTheImage) {
  CqlGreyImage image(20, 10, true);
  ShotPointMap points{{1, CtbVect2<double>(2.7, 3.2)}, {2, CtbVect2<double>(19, 9)},
                      {3, CtbVect2<double>(-40, 50)}, {4, CtbVect2<double>(std::nan(""), 1)}};
  MarkCrosses(image, points.begin(), points.end());
  int marked = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) marked += image.Row(y)[x].value == 255;
  // (2, 3): row 3 columns 0..6, column 2 rows 0..7 -> 7 + 8 - 1; (19, 9): row 9 columns 14..19,
  // column 19 rows 4..9 -> 6 + 6 - 1.
  EXPECT_EQ(marked, 14 + 11);
  EXPECT_EQ(image.Row(3)[6].value, 255);
  EXPECT_EQ(image.Row(3)[7].value, 0);
  EXPECT_EQ(image.Row(8)[2].value, 0);
}

// ---- Vote histogram ----

TEST(VoteHistogram, PointsOnAndBeyondTheRangesVoteInEdgeBins) {
  struct Case {
    const char* name;
    double x, y;
    bool inside;
    int bin;
  };
  CtbHistogram2D h(-160, 480, 20, -120, 360, 20);  // bins of 32 x 24
  const Case cases[] = {
      {"first bin", -160, -120, true, 0},
      {"inner", 100, 100, true, 8 * 20 + 9},
      {"exactly at the upper ends", 480, 360, false, 399},
      {"below both", -1e300, -500, false, 0},
      {"above x, inside y", 1e300, 0, false, 19 * 20 + 5},
  };
  for (const Case& c : cases) {
    const int before = h.counts[size_t(c.bin)];
    EXPECT_EQ(h.Add(c.x, c.y), c.inside) << c.name;
    EXPECT_EQ(h.counts[size_t(c.bin)], before + 1) << c.name;
  }
  EXPECT_EQ(h.total, 5);
}

TEST(VoteHistogram, NonFinitePointsAreNotCounted) {
  CtbHistogram2D h(-160, 480, 20, -120, 360, 20);
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [x, y] : {std::pair{std::nan(""), 0.0}, std::pair{0.0, std::nan("")}, std::pair{inf, 0.0},
                             std::pair{-inf, -inf}}) {
    EXPECT_FALSE(h.Add(x, y));
  }
  EXPECT_EQ(h.total, 0);
  for (int count : h.counts) EXPECT_EQ(count, 0);
}

TEST(VoteHistogram, ValueJustBelowTheUpperEndStaysInTheLastBin) {
  // A 3-pixel shot: x in [-1, 4) in 20 bins; (4 - eps + 1) / 0.25 rounds to 20 exactly.
  CtbHistogram2D h(-1, 4, 20, -1, 4, 20);
  const double x = std::nextafter(4.0, 0.0);
  EXPECT_TRUE(h.Add(x, x));
  EXPECT_EQ(h.counts.back(), 1);
  EXPECT_EQ(h.total, 1);
}

TEST(VoteHistogram, PeakIsTheFirstFullestBinAndSaysWhetherItIsUnique) {
  CtbHistogram2D h(0, 20, 20, 0, 20, 20);
  int count = -1;
  double mx = 0, my = 0;
  EXPECT_FALSE(h.Peak(count, mx, my));  // empty: every bin ties at 0
  EXPECT_EQ(count, 0);

  h.Add(5.2, 7.1);
  h.Add(5.8, 7.5);
  h.Add(3.5, 1.5);
  h.Add(3.1, 1.9);
  EXPECT_FALSE(h.Peak(count, mx, my));  // bins 3 * 20 + 1 and 5 * 20 + 7 hold two each
  EXPECT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(mx, 3.3);
  EXPECT_DOUBLE_EQ(my, 1.7);

  h.Add(5.5, 7.0);
  EXPECT_TRUE(h.Peak(count, mx, my));
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(mx, (5.2 + 5.8 + 5.5) / 3);
  EXPECT_DOUBLE_EQ(my, (7.1 + 7.5 + 7.0) / 3);
}

// ---- Order and content of the scored pairs ----

// Shots without texture: every scored pair scores 0, but the entries show the walk.
void AddBlankShots(CqlAutoStitchDataMap& data, const std::vector<int>& ids) {
  for (int id : ids) {
    auto shot = std::make_unique<CqlAutoStitchData>();
    shot->firstPyramid = std::make_unique<CtbPyramid>(new CqlGreyImage(64, 48, true), 2, true);
    data[id] = std::move(shot);
  }
}

std::vector<std::pair<int, int>> EntriesFromTop(const ScoredPairSet& set) {
  std::vector<std::pair<int, int>> out;
  for (auto it = set.HighestFirst(); it != set.LowestLast(); ++it) out.emplace_back(it->first, it->second);
  return out;
}

std::vector<std::pair<int, int>> Sorted(std::vector<std::pair<int, int>> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The vote over a 320 x 240 level has bins of 32 x 24 pixels; its centre is (160, 120).
TEST(CandidatesInTheVote, KeepsTheBestAndWhatLandsWithinABinOfThePeaksMean) {
  // The candidate that sends the centre to (x, y).
  auto landingAt = [](double x, double y) { return CtbMatrix33(1, 0, x - 160, 0, 1, y - 120, 0, 0, 1); };
  // Sends the centre to infinity.
  const CtbMatrix33 horizon(1, 0, 0, 0, 1, 0, 1.0 / 160, 0, -1);
  // Three votes in one bin, mean (101, 100); the best candidate is kept wherever it lands. Four
  // proposals beyond the range, which the scoring's edge bin would gather, are no peak.
  const CqlCandidateList list = {landingAt(160, 150), landingAt(100, 100), landingAt(101, 101), landingAt(102, 99),
                                 landingAt(101 + 31.9, 100), landingAt(101 - 32.1, 100), landingAt(101, 100 + 23.9),
                                 landingAt(101, 100 - 24.1), horizon, landingAt(400, 300), landingAt(500, 400),
                                 landingAt(600, 500), landingAt(700, 365), landingAt(480, 900)};
  const std::vector<bool> expected = {true,  true,  true,  true,  true,  false, true,
                                      false, false, false, false, false, false, false};
  EXPECT_EQ(CqlStitchingComputationAuto::CandidatesInTheVote(list, 320, 240), expected);

  // Nothing could vote, or no frame: nothing is left out.
  const CqlCandidateList lost = {horizon, horizon};
  EXPECT_EQ(CqlStitchingComputationAuto::CandidatesInTheVote(lost, 320, 240), std::vector<bool>(2, true));
  EXPECT_EQ(CqlStitchingComputationAuto::CandidatesInTheVote(list, 0, 240), std::vector<bool>(list.size(), true));
  EXPECT_TRUE(CqlStitchingComputationAuto::CandidatesInTheVote({}, 320, 240).empty());
}

TEST(RankCandidatesByVote, TakesTheFullestBinsInTurn) {
  auto landingAt = [](double x, double y) { return CtbMatrix33(1, 0, x - 160, 0, 1, y - 120, 0, 0, 1); };
  const CtbMatrix33 horizon(1, 0, 0, 0, 1, 0, 1.0 / 160, 0, -1);
  // The best candidate lands alone; bins of four, three and two votes, a lone vote, a landing beyond
  // the range and one at infinity.
  const CqlCandidateList list = {landingAt(20, 20),   landingAt(200, 50),  landingAt(40, 200),  landingAt(201, 51),
                                 landingAt(100, 100), landingAt(41, 201),  landingAt(202, 49),  landingAt(101, 99),
                                 landingAt(199, 50),  landingAt(39, 199),  landingAt(300, 230), landingAt(700, 100),
                                 horizon};
  EXPECT_EQ(CqlStitchingComputationAuto::RankCandidatesByVote(list, 320, 240, 4),
            (std::vector<int>{0, 0, 1, 0, 2, 1, 0, 2, 0, 1, 3, -1, -1}));
  EXPECT_EQ(CqlStitchingComputationAuto::RankCandidatesByVote(list, 320, 240, 2),
            (std::vector<int>{0, 0, 1, 0, -1, 1, 0, -1, 0, 1, -1, -1, -1}));
  // The first round is the vote that scored the pair.
  const std::vector<int> ranks = CqlStitchingComputationAuto::RankCandidatesByVote(list, 320, 240, 4);
  const std::vector<bool> inTheVote = CqlStitchingComputationAuto::CandidatesInTheVote(list, 320, 240);
  for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(inTheVote[k], ranks[k] == 0) << k;
  // Nothing could vote, or no frame: every candidate is in the first round.
  EXPECT_EQ(CqlStitchingComputationAuto::RankCandidatesByVote({horizon, horizon}, 320, 240, 4), std::vector<int>(2, 0));
  EXPECT_EQ(CqlStitchingComputationAuto::RankCandidatesByVote(list, 320, 0, 4), std::vector<int>(list.size(), 0));
}

// Two 640 x 480 cameras of focal 600 turned about the vertical axis: the candidate is the true
// homography between them (at a level four times smaller), the placement turns the other camera by
// another angle.
TEST(CandidateAgreesWithPlacement, TheTrueOverlapAgreesWithinTheDriftAndEndsTurnedApartDoNot) {
  auto turned = [](double degrees) {
    const double a = degrees * kPi / 180;
    return CtbCameraParameters(320, 240, 600, 0, CtbMatrix33(std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)));
  };
  constexpr double kScale = 4;
  const CtbCameraParameters ref = turned(10);
  struct Case {
    double truePan, placedPan;
    bool agrees;
  };
  const Case cases[] = {
      {40, 40, true},     // placed where it is
      {40, 65, true},     // the chain's drift
      {40, 5, true},      // drift the other way
      {-20, -60, true},   // to the left
      {40, 100, false},   // far off
      {40, 190, false},   // the ends of a row turned half a turn apart
      {40, -140, false},
  };
  for (const Case& c : cases) {
    CtbMatrix33 candidate = PairHomography(ref, turned(c.truePan));
    ScaleHomographyUp(candidate, 1 / kScale);
    EXPECT_EQ(CqlStitchingComputationAuto::CandidateAgreesWithPlacement(candidate, kScale, ref, turned(c.placedPan),
                                                                        640, 480, 45.0),
              c.agrees)
        << c.truePan << " placed at " << c.placedPan;
  }
  // A candidate that sends the middle to infinity agrees with nothing.
  const CtbMatrix33 horizon(1, 0, 0, 0, 1, 0, 1.0 / 80, 0, -1);
  EXPECT_FALSE(CqlStitchingComputationAuto::CandidateAgreesWithPlacement(horizon, kScale, ref, ref, 640, 480, 45.0));
}

TEST(ScorePairs, WhichPairsGetEntries) {
  using Pairs = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::vector<int> shots;
    bool sequential;
    CqlShotPairList allowed;
    Pairs entries;
    int scoredPairs;  // pairs that reach the scoring (each asks after its vote)
  };
  const Case cases[] = {
      {"ordinary", {1, 2, 3, 4}, false, {}, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}, 6},
      {"ordinary with allowed pairs", {1, 3, 5}, false, {{3, 5}}, {{1, 3}, {1, 5}, {3, 5}}, 1},
      {"allowed pair in the other order", {3, 5}, false, {{5, 3}}, {{3, 5}}, 0},
      {"sequential", {1, 2, 3}, true, {}, {{1, 2}, {1, 3}, {2, 3}, {3, 1}}, 3},
      {"sequential pair", {4, 9}, true, {}, {{4, 9}, {9, 4}}, 2},
      {"sequential single shot", {7}, true, {}, {}, 0},
      {"single shot", {7}, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    AutoComputation computation;
    CqlAutoStitchDataMap data;
    AddBlankShots(data, c.shots);
    ScoredPairSet set;
    EXPECT_EQ(computation.ScorePairs(set, data, c.allowed, 500, 0, 1, c.sequential), 0) << c.name;
    EXPECT_EQ(Sorted(EntriesFromTop(set)), Sorted(c.entries)) << c.name;
    for (const ScoredPair& entry : set) EXPECT_EQ(entry.score, 0.0) << c.name;
    // One question after the masks, one per (i, j) walked except the pairs refused by the allowed
    // list; a scored pair without candidates asks once.
    const int n = int(c.shots.size());
    const int refused = c.allowed.empty() ? 0 : (c.sequential ? 0 : n * (n - 1) / 2 - c.scoredPairs);
    EXPECT_EQ(computation.questions, 1 + n * n - refused) << c.name;
    // Every scored pair has its (empty) candidate list; no other pair has one.
    int lists = 0;
    for (const auto& [id, shot] : data) {
      lists += int(shot->pairResults.size());
      for (const auto& [other, list] : shot->pairResults) EXPECT_TRUE(list.empty()) << c.name;
    }
    EXPECT_EQ(lists, c.scoredPairs) << c.name;
  }
}

TEST(ScorePairs, SequentialEntriesInTheirOrder) {
  AutoComputation computation;
  CqlAutoStitchDataMap data;
  AddBlankShots(data, {1, 2, 3});
  ScoredPairSet set;
  ASSERT_EQ(computation.ScorePairs(set, data, {}, 500, 0, 1, true), 0);
  // All scores 0: read from the top, the entry inserted last comes first.
  const std::vector<std::pair<int, int>> expected{{3, 1}, {2, 3}, {1, 3}, {1, 2}};
  EXPECT_EQ(EntriesFromTop(set), expected);
}

TEST(ScorePairs, ShotsWithoutTheScoredLevelScoreZero) {
  AutoComputation computation;
  CqlAutoStitchDataMap data;
  AddBlankShots(data, {1, 2});
  data[3] = std::make_unique<CqlAutoStitchData>();  // no pyramid at all
  data[3]->wedges[0] = WedgeWithEdges(CtbVect2<double>(5, 5), 0, 1);
  ScoredPairSet set;
  // Level 4 exists in no pyramid; level 1 in shots 1 and 2 only.
  for (int level : {4, 1}) {
    set.Clear();
    ASSERT_EQ(computation.ScorePairs(set, data, {}, 500, 0, level, false), 0) << level;
    EXPECT_EQ(set.Size(), 3) << level;
    for (const ScoredPair& entry : set) EXPECT_EQ(entry.score, 0.0) << level;
  }
}

TEST(ScorePairs, StopAfterTheMasks) {
  AutoComputation computation(1);
  CqlAutoStitchDataMap data;
  AddBlankShots(data, {1, 2});
  ScoredPairSet set;
  EXPECT_EQ(computation.ScorePairs(set, data, {}, 500, 0, 1, false), 1);
  EXPECT_EQ(computation.questions, 1);
  EXPECT_TRUE(set.Empty());
}

// ---- Scoring views of the synthetic world ----

const testsupport::SyntheticWorld& World() {
  static const testsupport::SyntheticWorld world(11, 2048);
  return world;
}

constexpr int kWidth = 640, kHeight = 480;  // first pyramid of 2 levels: scored at level 1
constexpr int kLevels = 2;
constexpr double kFocal = 520;

testsupport::SceneCamera View(double pan, double tilt = 0, double roll = 0) {
  testsupport::SceneCamera view;
  view.WithSize(kWidth, kHeight);
  view.focal = kFocal;
  view.WithTurn(pan, tilt, roll);
  return view;
}

std::unique_ptr<CqlAutoStitchData> PrepareShot(const testsupport::SceneCamera& view, int& cornerId) {
  return autostitchtest::PrepareShot(World(), view, kLevels, cornerId);
}

struct SceneRun {
  std::vector<testsupport::SceneCamera> views;
  CqlAutoStitchDataMap data;
  CqlShotOrientationMap orientations;
  explicit SceneRun(const std::vector<testsupport::SceneCamera>& v) : views(v) {
    int cornerId = 0;
    for (size_t k = 0; k < views.size(); ++k) {
      const int id = int(k) + 1;
      data[id] = PrepareShot(views[k], cornerId);
      orientations[id] = 0;
    }
  }
};

// Where the true homography sends the first view's coarse centre, in coarse pixels of the second.
CtbVect2<double> TrueCentreImage(const testsupport::SceneCamera& a, const testsupport::SceneCamera& b) {
  const double s = double(1 << (kLevels - 1));
  const CtbVect2<double> centre((kWidth / s) / 2, (kHeight / s) / 2);
  // A coarse pixel i covers full pixels s i .. s i + s - 1.
  const CtbVect2<double> full(centre.x * s + (s - 1) / 2, centre.y * s + (s - 1) / 2);
  CtbVect2<double> mapped;
  EXPECT_TRUE(ApplyHomography(testsupport::GroundTruthHomography(a, b), full, mapped));
  return CtbVect2<double>((mapped.x - (s - 1) / 2) / s, (mapped.y - (s - 1) / 2) / s);
}

class ScoredViews : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // 1 and 2 overlap by two thirds, 3 looks the other way; 4 overlaps 2 with a small roll.
    run_ = new SceneRun({View(0), View(20, 2), View(180), View(38, -3, 4)});
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  // A chance candidate of shots 1 and 3 (half a turn apart) that lands shot 1's centre inside shot 2's
  // frame, far from where the truth puts it; null when none does.
  static const CtbMatrix33* FarChanceCandidate() {
    const int width = kWidth >> (kLevels - 1), height = kHeight >> (kLevels - 1);
    const CtbVect2<double> centre(width / 2, height / 2);
    const CtbVect2<double> truth = TrueCentreImage(run_->views[0], run_->views[1]);
    for (const CtbMatrix33& candidate : run_->data[1]->pairResults[3]) {
      CtbVect2<double> landed;
      if (ApplyHomography(candidate, centre, landed) && landed.x > -width / 4 && landed.x < width * 5 / 4 &&
          landed.y > -height / 4 && landed.y < height * 5 / 4 &&
          std::hypot(landed.x - truth.x, landed.y - truth.y) > width / 2)
        return &candidate;
    }
    return nullptr;
  }

  // Scores every pair of the views with `computation` and readies it to link them.
  static void ScoreForLinking(AutoComputation& computation) {
    computation.shotMap = &run_->orientations;
    ScoredPairSet set;
    ASSERT_EQ(computation.ScorePairs(set, run_->data, {}, kFocal, 0, kLevels - 1, false), 0);
    computation.focal = &focal_;
    computation.distortion = &distortion_;
    computation.levelCountA = kLevels;
    computation.levelCountB = kLevels;
  }
  static SceneRun* run_;
  static inline double focal_ = kFocal, distortion_ = 0;
};
SceneRun* ScoredViews::run_ = nullptr;

TEST_F(ScoredViews, OverlappingPairOutscoresTheOthersAndItsBestCandidateIsTrue) {
  AutoComputation computation;
  computation.shotMap = &run_->orientations;
  ScoredPairSet set;
  ASSERT_EQ(computation.ScorePairs(set, run_->data, {}, kFocal, 0, kLevels - 1, false), 0);
  ASSERT_EQ(set.Size(), 6);
  auto score = [&](int i, int j) {
    const ScoredPair* entry = set.Find(i, j);
    return entry ? entry->score : -1.0;
  };
  EXPECT_GT(score(1, 2), 0);
  EXPECT_GT(score(2, 4), 0);
  // The world's texture is dense, so chance proposals pass the texture test too and vote; the
  // true turn stands out as the peak.
  for (const auto& [i, j] : {std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 4}})
    EXPECT_GT(std::min(score(1, 2), score(2, 4)), 1.5 * score(i, j)) << i << "-" << j;

  for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 4}}) {
    const CqlCandidateList& list = run_->data[i]->pairResults[j];
    ASSERT_FALSE(list.empty()) << i << "-" << j;
    const CtbVect2<double> truth = TrueCentreImage(run_->views[size_t(i - 1)], run_->views[size_t(j - 1)]);
    CtbVect2<double> mapped;
    ASSERT_TRUE(ApplyHomography(list.front(), CtbVect2<double>(kWidth / 4, kHeight / 4), mapped));
    EXPECT_NEAR(mapped.x, truth.x, 3.0) << i << "-" << j;
    EXPECT_NEAR(mapped.y, truth.y, 3.0) << i << "-" << j;
  }
}

TEST_F(ScoredViews, AllCoresGiveTheOneThreadResult) {
  struct Outcome {
    std::vector<ScoredPair> entries;
    std::map<std::pair<int, int>, CqlCandidateList> lists;
    int questions = 0;
    int result = 0;
  };
  auto runWith = [&](int threads, int stopAt) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    SceneRun& run = *run_;
    for (auto& [id, shot] : run.data) shot->pairResults.clear();
    AutoComputation computation(stopAt);
    computation.shotMap = &run.orientations;
    ScoredPairSet set;
    Outcome out;
    out.result = computation.ScorePairs(set, run.data, {}, kFocal, 0, kLevels - 1, false);
    out.entries.assign(set.begin(), set.end());
    for (auto& [id, shot] : run.data)
      for (auto& [other, list] : shot->pairResults) out.lists[{id, other}] = list;
    out.questions = computation.questions;
    return out;
  };
  auto same = [](const Outcome& a, const Outcome& b, const char* what) {
    EXPECT_EQ(a.result, b.result) << what;
    EXPECT_EQ(a.questions, b.questions) << what;
    ASSERT_EQ(a.entries.size(), b.entries.size()) << what;
    for (size_t k = 0; k < a.entries.size(); ++k) {
      EXPECT_EQ(a.entries[k].score, b.entries[k].score) << what;
      EXPECT_EQ(a.entries[k].first, b.entries[k].first) << what;
      EXPECT_EQ(a.entries[k].second, b.entries[k].second) << what;
    }
    ASSERT_EQ(a.lists.size(), b.lists.size()) << what;
    for (const auto& [key, list] : a.lists) {
      const auto other = b.lists.find(key);
      ASSERT_NE(other, b.lists.end()) << what;
      EXPECT_EQ(list, other->second) << what;
    }
  };
  const Outcome serial = runWith(1, -1);
  const Outcome parallel = runWith(0, -1);
  CtbThreadPool::Instance().SetThreadCount(0);
  EXPECT_GT(serial.questions, 1 + 16);  // accepted proposals asked too
  same(serial, parallel, "complete");
  // A stop in the middle of the votes of a pair: same questions, same partial lists.
  const int stopAt = serial.questions / 2;
  const Outcome serialStop = runWith(1, stopAt);
  const Outcome parallelStop = runWith(0, stopAt);
  CtbThreadPool::Instance().SetThreadCount(0);
  EXPECT_EQ(serialStop.result, 1);
  EXPECT_EQ(serialStop.questions, stopAt);
  same(serialStop, parallelStop, "stopped");
}

TEST_F(ScoredViews, ScoringOnePairAgreesWithTheWholeSet) {
  AutoComputation computation;
  computation.shotMap = &run_->orientations;
  const CqlAutoStitchData& a = *run_->data[1];
  const CqlAutoStitchData& b = *run_->data[2];
  const CqlGreyImage& coarseA = *a.firstPyramid.GetKeptLevel(kLevels - 1);
  const CqlGreyImage& coarseB = *b.firstPyramid.GetKeptLevel(kLevels - 1);
  PointMap textureA, textureB;
  CqlGreyImage maskA(coarseA.GetWidth(), coarseA.GetHeight(), true), maskB(coarseB.GetWidth(), coarseB.GetHeight(), true);
  MarkHarrisCorners(coarseA, textureA, maskA);
  MarkHarrisCorners(coarseB, textureB, maskB);
  const CtbDisto1Camera camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), kFocal / 2, 1.0, kWidth / 4, kHeight / 4, 0);
  CqlCandidateList candidates;
  const double score = computation.ScorePair(a.wedges, b.wedges, 0, 0, maskB, textureA, camera, candidates);

  ScoredPairSet set;
  CqlAutoStitchDataMap pair;
  // The whole-set scoring of the same two shots, on copies of their data.
  int cornerId = 0;
  pair[1] = PrepareShot(run_->views[0], cornerId);
  pair[2] = PrepareShot(run_->views[1], cornerId);
  ASSERT_EQ(computation.ScorePairs(set, pair, {}, kFocal, 0, kLevels - 1, false), 0);
  EXPECT_EQ(set.Find(1, 2)->score, score);
  EXPECT_EQ(pair[1]->pairResults[2], candidates);

  // A stop at the first accepted proposal: score 0, that proposal kept.
  AutoComputation stopping(1);
  CqlCandidateList partial;
  EXPECT_EQ(stopping.ScorePair(a.wedges, b.wedges, 0, 0, maskB, textureA, camera, partial), 0.0);
  EXPECT_EQ(partial.size(), 1u);
  EXPECT_EQ(stopping.questions, 1);
}

TEST_F(ScoredViews, TheFullestBinsOfThePairsVoteAreRegistered) {
  AutoComputation computation;
  ScoreForLinking(computation);
  if (HasFatalFailure()) return;
  const int width = kWidth >> (kLevels - 1), height = kHeight >> (kLevels - 1);

  // On the overlapping pairs every candidate that places the centre where the truth does stays.
  for (const auto& [i, j] : {std::pair{1, 2}, std::pair{2, 4}}) {
    const CqlCandidateList& list = run_->data[i]->pairResults[j];
    const std::vector<bool> in = CqlStitchingComputationAuto::CandidatesInTheVote(list, width, height);
    const CtbVect2<double> truth = TrueCentreImage(run_->views[size_t(i - 1)], run_->views[size_t(j - 1)]);
    int near = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      CtbVect2<double> mapped;
      if (!ApplyHomography(list[k], CtbVect2<double>(width / 2, height / 2), mapped)) continue;
      if (std::abs(mapped.x - truth.x) > 3 || std::abs(mapped.y - truth.y) > 3) continue;
      ++near;
      EXPECT_TRUE(in[k]) << i << "-" << j << " candidate " << k;
    }
    EXPECT_GT(near, 1) << i << "-" << j;
  }

  // Shots half a turn apart: only the chance candidates of the vote's fullest bins are registered.
  const CqlCandidateList& chance = run_->data[1]->pairResults[3];
  ASSERT_GT(chance.size(), 20u);
  const std::vector<bool> in = CqlStitchingComputationAuto::CandidatesInTheVote(chance, width, height);
  EXPECT_LT(int(std::count(in.begin(), in.end(), true)), int(chance.size()) / 10);
  const std::vector<int> ranks = CqlStitchingComputationAuto::RankCandidatesByVote(chance, width, height, 4);
  const int ranked = int(std::count_if(ranks.begin(), ranks.end(), [](int r) { return r >= 0; }));
  EXPECT_LT(ranked, int(chance.size()) / 5);
  CtbMosaic mosaic;
  EXPECT_FALSE(computation.LinkPair(mosaic, {1, 3}, run_->data));
  EXPECT_EQ(computation.candidateRegistrationsRun, ranked);
  EXPECT_EQ(mosaic.GetShotCount(), 0);
  const auto& registrations = computation.candidateRegistrations[{1, 3}];
  ASSERT_EQ(registrations.size(), chance.size());
  for (const auto& r : registrations) {
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.registered);
  }
}

TEST_F(ScoredViews, APairWhoseVoteIsAChancePileIsRegisteredThroughItsNextBin) {
  // Overlapping shots 1 and 2 whose list starts with a pile of one chance proposal (of shots 1 and
  // 3), which wins the vote, and holds the true candidate three times after it: once the pile has
  // failed, the true candidate is registered. (The shots are not framed for a link here, so every
  // registered candidate is tried and none links.)
  AutoComputation computation;
  ScoreForLinking(computation);
  if (HasFatalFailure()) return;
  const int width = kWidth >> (kLevels - 1), height = kHeight >> (kLevels - 1);
  const CtbMatrix33* far = FarChanceCandidate();
  ASSERT_NE(far, nullptr);
  CqlCandidateList& list = run_->data[1]->pairResults[2];
  const CqlCandidateList kept = list;
  ASSERT_FALSE(kept.empty());
  CqlCandidateList mixed(4, *far);
  mixed.insert(mixed.end(), 3, kept.front());
  const std::vector<int> ranks = CqlStitchingComputationAuto::RankCandidatesByVote(mixed, width, height, 4);
  EXPECT_EQ(ranks, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));

  list = mixed;
  CtbMosaic mosaic;
  const bool linked = computation.LinkPair(mosaic, {1, 2}, run_->data);
  list = kept;
  EXPECT_FALSE(linked);
  const auto& registrations = computation.candidateRegistrations[{1, 2}];
  ASSERT_EQ(registrations.size(), mixed.size());
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(registrations[k].done) << k;
    EXPECT_FALSE(registrations[k].registered) << k;
  }
  for (size_t k = 4; k < 7; ++k) EXPECT_TRUE(registrations[k].registered) << k;
  EXPECT_EQ(computation.candidateRegistrationsRun, 7);
}

TEST_F(ScoredViews, APairOfPlacedShotsRegistersTheNextBinsOnlyWhereTheyAgreeWithThePlacement) {
  const int width = kWidth >> (kLevels - 1), height = kHeight >> (kLevels - 1);
  // Both shots placed where they are, in one group, as the ends of a chain of links are.
  auto place = [&](CtbMosaic& mosaic, std::initializer_list<int32_t> shots) {
    for (int32_t id : shots)
      mosaic.AddShot(kWidth, kHeight, id, 0, 1, nullptr, 1.0f, kLevels,
                     testsupport::CameraParametersOf(run_->views[size_t(id - 1)]));
  };

  // Half a turn apart: of the chance candidates only the vote that scored the pair is registered.
  {
    AutoComputation computation;
    ScoreForLinking(computation);
    if (HasFatalFailure()) return;
    const CqlCandidateList& chance = run_->data[1]->pairResults[3];
    const std::vector<int> ranks = CqlStitchingComputationAuto::RankCandidatesByVote(chance, width, height, 4);
    const int inTheVote = int(std::count(ranks.begin(), ranks.end(), 0));
    ASSERT_GT(int(std::count_if(ranks.begin(), ranks.end(), [](int r) { return r > 0; })), 0);
    CtbMosaic mosaic;
    place(mosaic, {1, 3});
    EXPECT_FALSE(computation.LinkPair(mosaic, {1, 3}, run_->data));
    EXPECT_EQ(computation.candidateRegistrationsRun, inTheVote);
  }

  // Overlapping shots whose vote is a chance pile: the true candidates of the next bin agree with
  // the placement and are registered.
  AutoComputation computation;
  ScoreForLinking(computation);
  if (HasFatalFailure()) return;
  const CtbMatrix33* far = FarChanceCandidate();
  ASSERT_NE(far, nullptr);
  CqlCandidateList& list = run_->data[1]->pairResults[2];
  const CqlCandidateList kept = list;
  CqlCandidateList mixed(4, *far);
  mixed.insert(mixed.end(), 3, kept.front());
  list = mixed;
  CtbMosaic mosaic;
  place(mosaic, {1, 2});
  computation.LinkPair(mosaic, {1, 2}, run_->data);
  list = kept;
  const auto& registrations = computation.candidateRegistrations[{1, 2}];
  ASSERT_EQ(registrations.size(), mixed.size());
  EXPECT_TRUE(registrations[4].done);
  EXPECT_TRUE(registrations[4].registered);
}

TEST_F(ScoredViews, TurnedShotsNeedTheirOrientationAngles) {
  // With orientation angles 0 and 180 the bisectors may differ by up to pi + 0.9, so more wedge
  // pairs are tried: never fewer proposals than with equal angles.
  const CqlAutoStitchData& a = *run_->data[1];
  const CqlAutoStitchData& b = *run_->data[2];
  const CqlGreyImage& coarseB = *b.firstPyramid.GetKeptLevel(kLevels - 1);
  const CqlGreyImage& coarseA = *a.firstPyramid.GetKeptLevel(kLevels - 1);
  PointMap textureA, textureB;
  CqlGreyImage maskA(coarseA.GetWidth(), coarseA.GetHeight(), true), maskB(coarseB.GetWidth(), coarseB.GetHeight(), true);
  MarkHarrisCorners(coarseA, textureA, maskA);
  MarkHarrisCorners(coarseB, textureB, maskB);
  const CtbDisto1Camera camera(CtbVect3<double>(0, 0, 0), CtbMatrix33(), kFocal / 2, 1.0, kWidth / 4, kHeight / 4, 0);
  AutoComputation computation;
  CqlCandidateList same, turned, quarter;
  computation.ScorePair(a.wedges, b.wedges, 0, 0, maskB, textureA, camera, same);
  computation.ScorePair(a.wedges, b.wedges, 0, 180, maskB, textureA, camera, turned);
  computation.ScorePair(a.wedges, b.wedges, 90, 0, maskB, textureA, camera, quarter);
  EXPECT_GE(turned.size(), same.size());
  EXPECT_GE(turned.size(), quarter.size());
  EXPECT_GE(quarter.size(), same.size());
}

}  // namespace
