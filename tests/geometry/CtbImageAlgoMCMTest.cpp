// Pair registration on views of the synthetic world, judged against the scene's ground truth, and
// the corner-mask check on hand-made masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;
using testsupport::SyntheticWorld;
using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

SceneCamera View(double pan, double tilt, double roll) {
  SceneCamera c;
  c.focal = 700;
  return c.WithTurn(pan, tilt, roll);
}

// Two views of one world as pyramids, with the ground truth between them.
struct ViewPair {
  SceneCamera first, second;
  std::unique_ptr<CtbPyramid> a, b;
  int levels;

  ViewPair(const SceneCamera& f, const SceneCamera& s, int levelCount) : first(f), second(s), levels(levelCount) {
    const SyntheticWorld world(5);
    a = std::make_unique<CtbPyramid>(world.RenderGrey(first).release(), levels, true);
    b = std::make_unique<CtbPyramid>(world.RenderGrey(second).release(), levels, true);
  }
  // The ground truth taken to level `level` (positions divided by 2^level).
  CtbMatrix33 TruthAtLevel(int level) const {
    CtbMatrix33 h = testsupport::GroundTruthHomography(first, second);
    ScaleHomographyUp(h, 1.0 / double(1 << level));
    return h;
  }
  // A grid of points of the first view at level `level`, every `step` pixels, 12 pixels inside.
  PointMap Grid(int level, int step) const {
    PointMap points;
    const int w = first.width >> level, h = first.height >> level;
    int id = 0;
    for (int y = 12; y < h - 12; y += step)
      for (int x = 12; x < w - 12; x += step) points[id++] = CtbVect2<double>(x, y);
    return points;
  }
};

// Every match in `b` lies within `tolerance` pixels of where the ground truth takes its point in
// `a`, whose positions are at 1/scale of full size.
void ExpectMatchesOnTruth(const ViewPair& views, const PointMap& a, const PointMap& b, double scale,
                          double tolerance) {
  const CtbMatrix33 truth = testsupport::GroundTruthHomography(views.first, views.second);
  for (const auto& [id, q] : b) {
    CtbVect2<double> expected;
    ASSERT_TRUE(ApplyHomography(truth, CtbVect2<double>(a.at(id).x * scale, a.at(id).y * scale), expected));
    EXPECT_NEAR(q.x, expected.x, tolerance) << id;
    EXPECT_NEAR(q.y, expected.y, tolerance) << id;
  }
}

// The ground truth with its translation put off by (dx, dy) pixels.
CtbMatrix33 Shifted(const CtbMatrix33& h, double dx, double dy) {
  CtbMatrix33 out = h;
  for (int k = 0; k < 3; ++k) {
    out.m[k] += dx * h.m[6 + k];
    out.m[3 + k] += dy * h.m[6 + k];
  }
  return out;
}

bool MoreThanFiveMatched(const CtbMatchStatistics& statistics, double) { return statistics.matched > 5; }
bool RefuseAll(const CtbMatchStatistics&, double) { return false; }

TEST(RegistrationFitThreshold, GrowsWithTheAreaBeyond800By600) {
  struct Case {
    int w, h, expected;
  };
  for (const Case& c : {Case{320, 240, 9}, Case{800, 600, 9}, Case{801, 600, 9}, Case{1600, 1200, 36},
                        Case{3000, 2000, 112}})
    EXPECT_EQ(RegistrationFitThreshold(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST(RegisterPairParameters, CallerValuesApplyOnlyToTheFirstLevel) {
  const CtbCorrelationParameters coarse{15, 5, 0.8f};
  // Four levels: 15 / 8 = 1 is raised to 5.
  CtbCorrelationParameters p = CtbImageAlgoMCM::LevelParameters(&coarse, 3, 4);
  EXPECT_EQ(p.searchRadius, 5);
  EXPECT_EQ(p.halfWindow, 5);
  EXPECT_EQ(p.minimumScore, 0.8f);
  for (int l : {2, 1, 0}) {
    p = CtbImageAlgoMCM::LevelParameters(&coarse, l, 4);
    EXPECT_EQ(p.searchRadius, 5);
    EXPECT_EQ(p.halfWindow, 5);
    EXPECT_EQ(p.minimumScore, 0.7f);
  }
  const CtbCorrelationParameters wide{60, 3, 0.6f};
  p = CtbImageAlgoMCM::LevelParameters(&wide, 1, 2);
  EXPECT_EQ(p.searchRadius, 30);
  EXPECT_EQ(p.halfWindow, 5);
  p = CtbImageAlgoMCM::LevelParameters(nullptr, 1, 2);
  EXPECT_EQ(p.searchRadius, 5);
  EXPECT_EQ(p.minimumScore, 0.7f);
}

TEST(RegisterPair, ModeTwoThenModeOneRecoversTheHomography) {
  const ViewPair views(View(0, 0, 0), View(18, 4, 2), 2);
  // The rough homography is 4 coarse pixels off.
  CtbMatrix33 h = Shifted(views.TruthAtLevel(1), 4, -3);
  const PointMap a = views.Grid(1, 12);
  PointMap b;
  CtbImageAlgoMCM_Impl algo;
  const CtbCorrelationParameters coarse{15, 5, 0.8f}, fine{5, 5, 0.8f};
  const double first = algo.RegisterPair(h, *views.a, *views.b, a, b, &coarse, MoreThanFiveMatched, 0.4, 2, false, 2);
  EXPECT_GT(first, 0.7);
  EXPECT_TRUE(b.empty());
  EXPECT_LT(testsupport::HomographyRmsGap(h, views.first, views.second), 3.0);

  ScaleHomographyUp(h, 0.5);
  const double second = algo.RegisterPair(h, *views.a, *views.b, a, b, &fine, MoreThanFiveMatched, 0.4, 1, true, 2);
  EXPECT_GT(second, 0.9);
  EXPECT_LT(testsupport::HomographyRmsGap(h, views.first, views.second), 1.0);
  // The matches come back at level 0, and only those that fitted.
  ASSERT_GT(b.size(), 50u);
  EXPECT_EQ(algo.inlierCount, int(b.size()));
  EXPECT_LT(algo.rmsResidual, 3.0);
  ExpectMatchesOnTruth(views, a, b, 2, 2.5);
}

TEST(RegisterPair, ModeTwoStopsAtTheCoarsestLevelAndScalesToFullSize) {
  // Three levels: the coarse fit is scaled by 4, points included.
  SceneCamera first = View(0, 0, 0), second = View(12, 0, 0);
  for (SceneCamera* c : {&first, &second}) {
    c->WithSize(1280, 960);
    c->focal = 1400;
  }
  const ViewPair views(first, second, 3);
  CtbMatrix33 h = views.TruthAtLevel(2);
  const PointMap a = views.Grid(2, 10);
  PointMap b;
  CtbImageAlgoMCM_Impl algo;
  const CtbCorrelationParameters coarse{15, 5, 0.8f};
  EXPECT_GT(algo.RegisterPair(h, *views.a, *views.b, a, b, &coarse, nullptr, 0, 2, true, 3), 0.7);
  // About as good as a fit at a quarter of the resolution can be.
  EXPECT_LT(testsupport::HomographyRmsGap(h, views.first, views.second), 6.0);
  ASSERT_GT(b.size(), 20u);
  ExpectMatchesOnTruth(views, a, b, 4, 6);
  // Statistics of a fit without classification.
  EXPECT_EQ(algo.inlierCount, 0);
  EXPECT_EQ(algo.rmsResidual, 0.0);
}

TEST(RegisterPair, KeepsTheCallersSecondMapUnlessAsked) {
  const ViewPair views(View(0, 0, 0), View(15, 0, 0), 2);
  CtbMatrix33 h = views.TruthAtLevel(1);
  const PointMap a = views.Grid(1, 16);
  PointMap b{{-7, CtbVect2<double>(1, 2)}};
  CtbImageAlgoMCM_Impl algo;
  EXPECT_GT(algo.RegisterPair(h, *views.a, *views.b, a, b, nullptr, nullptr, 0, 1, false, 2), 0.7);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.at(-7), CtbVect2<double>(1, 2));
}

TEST(RegisterPair, FourGivenMatchesReplaceTheFirstMatching) {
  const ViewPair views(View(0, 0, 0), View(20, 0, 0), 2);
  const CtbMatrix33 truth = views.TruthAtLevel(1);
  const PointMap a = views.Grid(1, 16);
  // The identity is far from the truth (a pan of 20 degrees is about 125 coarse pixels).
  PointMap none;
  CtbMatrix33 h;
  CtbImageAlgoMCM_Impl algo;
  // Wrong matches may pass the matching, but the grade stays far below what callers accept.
  EXPECT_LT(algo.RegisterPair(h, *views.a, *views.b, a, none, nullptr, nullptr, 0, 1, false, 2), 0.6);
  // Exact matches of six points of the overlap are fitted as they are.
  PointMap given;
  for (int id : {48, 54, 124, 131, 219, 226}) {
    ASSERT_TRUE(a.count(id));
    ApplyHomography(truth, a.at(id), given[id]);
  }
  h = CtbMatrix33();
  EXPECT_GT(algo.RegisterPair(h, *views.a, *views.b, a, given, nullptr, nullptr, 0, 1, false, 2), 0.9);
  EXPECT_LT(testsupport::HomographyRmsGap(h, views.first, views.second), 1.0);
}

TEST(RegisterPair, NeedsMoreThanSixScoredPoints) {
  // Mode 0 with given matches at one level: no matching, one fit, then the grade.
  const ViewPair views(View(0, 0, 0), View(10, 0, 0), 1);
  const CtbMatrix33 truth = views.TruthAtLevel(0);
  for (int count : {6, 7}) {
    PointMap a, b;
    for (int k = 0; k < count; ++k) {
      a[k] = CtbVect2<double>(400 + 30 * (k % 4), 100 + 40 * k);
      ApplyHomography(truth, a[k], b[k]);
    }
    CtbMatrix33 h;
    CtbImageAlgoMCM_Impl algo;
    const double score = algo.RegisterPair(h, *views.a, *views.b, a, b, nullptr, nullptr, 0, 0, false, 1);
    if (count == 6) EXPECT_EQ(score, -2.0);
    else EXPECT_GT(score, 0.9);
  }
}

// The grade of a registration scores its points over all cores and sums them in id order: the grade
// is the one-thread grade bit for bit (points that fall off the second view score nothing).
TEST(RegisterPair, GradesOverAllCoresAsOnOneThread) {
  const ViewPair views(View(0, 0, 0), View(12, 1, 0.5), 1);
  const CtbMatrix33 truth = views.TruthAtLevel(0);
  PointMap a = views.Grid(0, 23), b;
  ASSERT_GT(a.size(), 200u);
  for (const auto& [id, p] : a) ApplyHomography(truth, p, b[id]);
  auto grade = [&](int threads, CtbMatrix33& h) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    PointMap second = b;
    CtbImageAlgoMCM_Impl algo;
    const double score = algo.RegisterPair(h, *views.a, *views.b, a, second, nullptr, nullptr, 0, 0, false, 1);
    CtbThreadPool::Instance().SetThreadCount(0);
    return score;
  };
  CtbMatrix33 one;
  const double oneGrade = grade(1, one);
  EXPECT_GT(oneGrade, 0.9);
  for (int threads : {3, 8}) {
    CtbMatrix33 many;
    EXPECT_EQ(grade(threads, many), oneGrade) << threads;
    EXPECT_EQ(many, one) << threads;
  }
}

TEST(RegisterPair, FailsCleanlyWhenTheViewsDoNotOverlap) {
  const ViewPair views(View(0, 0, 0), View(180, 0, 0), 2);
  const PointMap a = views.Grid(1, 16);
  PointMap b{{3, CtbVect2<double>(5, 6)}};
  const PointMap before = b;
  CtbImageAlgoMCM_Impl algo;
  const CtbCorrelationParameters coarse{15, 5, 0.8f};
  // A few chance matches may pass the coarse matching; the grade then stays below what callers
  // accept (0.7), or too few points can be graded.
  for (int mode : {2, 1}) {
    CtbMatrix33 h;
    const double score = algo.RegisterPair(h, *views.a, *views.b, a, b, &coarse, MoreThanFiveMatched, 0.4, mode, false, 2);
    EXPECT_TRUE(score == -2.0 || (score >= 0 && score < 0.6)) << score;
    EXPECT_EQ(b, before);
  }
}

TEST(RegisterPair, TheAcceptanceTestCanRefuse) {
  const ViewPair views(View(0, 0, 0), View(15, 0, 0), 2);
  CtbMatrix33 h = views.TruthAtLevel(1);
  const CtbMatrix33 start = h;
  PointMap b;
  CtbImageAlgoMCM_Impl algo;
  EXPECT_EQ(algo.RegisterPair(h, *views.a, *views.b, views.Grid(1, 16), b, nullptr, RefuseAll, 0, 1, true, 2), -2.0);
  EXPECT_EQ(h, start);
  EXPECT_TRUE(b.empty());
  // No fit was made.
  EXPECT_EQ(algo.inlierCount, 0);
  EXPECT_EQ(algo.rejectedCount, 0);
  EXPECT_EQ(algo.rmsResidual, 1000.0);
}

TEST(RegisterPair, PyramidsTooShortFail) {
  const ViewPair views(View(0, 0, 0), View(15, 0, 0), 1);
  CtbMatrix33 h = views.TruthAtLevel(0);
  PointMap b;
  CtbImageAlgoMCM_Impl algo;
  EXPECT_EQ(algo.RegisterPair(h, *views.a, *views.b, views.Grid(0, 32), b, nullptr, nullptr, 0, 1, false, 2), -2.0);
}

// A registration whose progress sink records the questions.
class RecordingRegistration : public CtbImageAlgoMCM, public testsupport::RecordingProgress {
 public:
  explicit RecordingRegistration(int stopAt) : testsupport::RecordingProgress(stopAt) {}
};

TEST(RegisterPair, AsksTheProgressSinkButGoesOnWhateverItSays) {
  const ViewPair views(View(0, 0, 0), View(15, 0, 0), 2);
  const PointMap a = views.Grid(1, 16);
  double scores[2];
  CtbMatrix33 results[2];
  for (int stopAt : {-1, 1}) {
    RecordingRegistration algo(stopAt);
    CtbMatrix33 h = views.TruthAtLevel(1);
    PointMap b;
    const double score = algo.RegisterPair(h, *views.a, *views.b, a, b, nullptr, nullptr, 0, 1, false, 2);
    // Two questions per level and one before the grade.
    EXPECT_EQ(algo.questions, 5);
    scores[stopAt < 0 ? 0 : 1] = score;
    results[stopAt < 0 ? 0 : 1] = h;
  }
  EXPECT_GT(scores[0], 0.9);
  EXPECT_EQ(scores[0], scores[1]);
  EXPECT_EQ(results[0], results[1]);
}

// ---- Lens registration ----

TEST(RegisterLensPair, WorkingPicturesAreAbout400PixelsLong) {
  struct Case {
    int w, h, wf, hf;
  };
  for (const Case& c : {Case{3000, 2000, 400, 266}, Case{2000, 3000, 267, 400}, Case{800, 600, 400, 300},
                        Case{400, 300, 400, 300}}) {
    int wf = 0, hf = 0;
    CtbImageAlgoMCM::LensWorkingSize(c.w, c.h, wf, hf);
    EXPECT_EQ(wf, c.wf) << c.w << " x " << c.h;
    EXPECT_EQ(hf, c.hf) << c.w << " x " << c.h;
  }
}

struct LensPair {
  SceneCamera p = View(0, 0, 0), q = View(14, 2, 0);
  std::unique_ptr<Grey8> imageP, imageQ;
  CtbMatrix33 h;  // from Q into P
  PointMap points;
  LensPair() {
    for (SceneCamera* c : {&p, &q}) {
      c->WithSize(800, 600);
      c->focal = 850;
    }
    const SyntheticWorld world(7);
    imageP = world.RenderGrey(p);
    imageQ = world.RenderGrey(q);
    h = testsupport::GroundTruthHomography(q, p);
    int id = 0;
    for (int y = 30; y < 570; y += 24)
      for (int x = 30; x < 770; x += 24) points[id++] = CtbVect2<double>(x, y);
  }
};

TEST(RegisterLensPair, TheRightLensAngleScoresBest) {
  const LensPair pair;
  CtbImageAlgoMCM_Impl algo;
  const double straight = algo.RegisterLensPair(*pair.imageP, *pair.imageQ, pair.h, 0.0, pair.points);
  EXPECT_GT(straight, 100);
  const double bent = algo.RegisterLensPair(*pair.imageP, *pair.imageQ, pair.h, 0.9, pair.points);
  EXPECT_LT(bent, straight);
}

TEST(RegisterLensPair, StopsWhenTheSinkSaysSo) {
  const LensPair pair;
  for (int stopAt : {1, 2, 3}) {
    RecordingRegistration algo(stopAt);
    EXPECT_EQ(algo.RegisterLensPair(*pair.imageP, *pair.imageQ, pair.h, 0.0, pair.points), -1.0) << stopAt;
    EXPECT_EQ(algo.questions, stopAt);
  }
  RecordingRegistration algo(-1);
  EXPECT_GT(algo.RegisterLensPair(*pair.imageP, *pair.imageQ, pair.h, 0.0, pair.points), 0);
  EXPECT_EQ(algo.questions, 3);
}

// ---- Corner-mask check ----

TEST(MarkHarrisCorners, MarksAnElevenPixelSquareAroundEveryCorner) {
  // A bright rectangle on a dark ground has four corners.
  Grey8 image(80, 60, true);
  for (int y = 20; y < 40; ++y)
    for (int x = 25; x < 55; ++x) image.Row(y)[x] = 200;
  Grey8 mask(80, 60, true);
  PointMap points;
  MarkHarrisCorners(image, points, mask);
  ASSERT_GE(points.size(), 4u);
  EXPECT_EQ(points.begin()->first, 0);
  EXPECT_EQ(points.rbegin()->first, int(points.size()) - 1);
  for (const auto& [id, p] : points) {
    EXPECT_EQ(p.x, std::floor(p.x));
    EXPECT_TRUE(std::abs(p.x - 25) < 4 || std::abs(p.x - 54) < 4) << p.x;
    EXPECT_TRUE(std::abs(p.y - 20) < 4 || std::abs(p.y - 39) < 4) << p.y;
  }
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      bool near = false;
      for (const auto& [id, p] : points) near = near || (std::abs(x - p.x) <= 5 && std::abs(y - p.y) <= 5);
      EXPECT_EQ(mask.Row(y)[x].value, near ? 255 : 0) << x << "," << y;
    }
}

TEST(CountMarkedProjections, CountsPointsLandingInsideAndOnMarks) {
  Grey8 mask(10, 8, true);
  mask.Row(2)[3] = 255;
  mask.Row(0)[0] = 1;
  const PointMap points{{1, {3.9, 2.2}},     // on the mark
                        {2, {5, 5}},         // inside, unmarked
                        {3, {-0.5, -0.7}},   // truncates to (0, 0): inside and marked
                        {4, {10, 3}},        // one past the right edge
                        {5, {4, -1.0}}};     // above the top
  int inside = -1, marked = -1;
  CountMarkedProjections(points, mask, CtbMatrix33(), inside, marked);
  EXPECT_EQ(inside, 3);
  EXPECT_EQ(marked, 2);
  // A translation moves the points first; a point sent to infinity counts for nothing.
  CountMarkedProjections(PointMap{{1, {1, 1}}, {2, {0, 0}}}, mask, CtbMatrix33(1, 0, 2, 0, 1, 1, 0.5, 0, 0), inside,
                         marked);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(marked, 0);
  CountMarkedProjections(PointMap{{1, {2.5, 1.5}}}, mask, CtbMatrix33(1, 0, 1, 0, 1, 1, 0, 0, 1), inside, marked);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(marked, 1);
}

// The count judged point by point through ApplyHomography, against both forms, over homographies
// that send points near every edge, beyond them, to infinity and to no number.
TEST(CountMarkedProjections, ArrayAndMapFormsAgreeWithPointByPointMapping) {
  Grey8 mask(37, 23, true);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) mask.Row(y)[x] = ((x * 7 + y * 3) % 5 == 0) ? 255 : 0;
  std::vector<CtbVect2<double>> array;
  PointMap map;
  uint64_t state = 12345;
  auto uniform = [&state](double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * double(state >> 11) * (1.0 / 9007199254740992.0);
  };
  for (int k = 0; k < 400; ++k) {
    CtbVect2<double> p(uniform(-3, 40), uniform(-3, 26));
    if (k % 7 == 0) p.x = std::floor(p.x);  // whole and half positions sit on the edges
    if (k % 11 == 0) p.y = std::floor(p.y) - 0.5;
    array.push_back(p);
    map[k] = p;
  }
  array.push_back({-1.0, 5});
  map[1000] = {-1.0, 5};
  array.push_back({37.0, 5});
  map[1001] = {37.0, 5};
  const double nan = std::nan("");
  const CtbMatrix33 homographies[] = {
      CtbMatrix33(),
      CtbMatrix33(1, 0, 0.5, 0, 1, -0.5, 0, 0, 1),
      CtbMatrix33(0.9, 0.1, 2, -0.1, 1.1, 1, 0.001, -0.002, 1),
      CtbMatrix33(1, 0, 0, 0, 1, 0, 0.05, 0, 0),  // the line x = 0 goes to infinity
      CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0),     // everything goes to infinity
      CtbMatrix33(1e12, 0, 0, 0, 1e12, 0, 0, 0, 1),
      CtbMatrix33(nan, 0, 0, 0, 1, 0, 0, 0, 1),
      CtbMatrix33(1, 0, 0, 0, 1, 0, nan, 0, 1),
  };
  for (size_t n = 0; n < std::size(homographies); ++n) {
    const CtbMatrix33& h = homographies[n];
    int expectedInside = 0, expectedMarked = 0;
    for (const auto& p : array) {
      CtbVect2<double> q;
      if (!ApplyHomography(h, p, q)) continue;
      if (!(q.x > -2147483648.0 && q.x < 2147483648.0 && q.y > -2147483648.0 && q.y < 2147483648.0)) continue;
      const int u = int(q.x), v = int(q.y);
      if (u < 0 || v < 0 || u >= 37 || v >= 23) continue;
      ++expectedInside;
      expectedMarked += mask.Row(v)[u].value != 0;
    }
    int inside = -1, marked = -1;
    CountMarkedProjections(std::span<const CtbVect2<double>>(array), mask, h, inside, marked);
    EXPECT_EQ(inside, expectedInside) << "array, homography " << n;
    EXPECT_EQ(marked, expectedMarked) << "array, homography " << n;
    CountMarkedProjections(map, mask, h, inside, marked);
    EXPECT_EQ(inside, expectedInside) << "map, homography " << n;
    EXPECT_EQ(marked, expectedMarked) << "map, homography " << n;
  }
  // An empty mask has nothing to land on.
  int inside = -1, marked = -1;
  CountMarkedProjections(std::span<const CtbVect2<double>>(array), Grey8(0, 0), CtbMatrix33(), inside, marked);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(marked, 0);
}

// A mask's marked pixels: 1 wherever the mask is not 0, row after row, then one unmarked byte.
TEST(MarkedPixels, OneByteForEveryPixelAndAnUnmarkedOnePast) {
  Grey8 mask(3, 2, true);
  mask.Row(0)[1] = 255;
  mask.Row(1)[0] = 7;
  mask.Row(1)[2] = 1;
  const MarkedPixels marks(mask);
  ASSERT_EQ(marks.Width(), 3);
  ASSERT_EQ(marks.Height(), 2);
  const unsigned char expected[] = {0, 1, 0, 1, 0, 1, 0};
  for (size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(marks.Bytes()[k], expected[k]) << k;
  const MarkedPixels none((Grey8(0, 0)));
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.Bytes()[0], 0);
}

// The test that stops early against the full count: point sets shorter than a block, of the fewest
// points mapped at a time and just past it, of one block, just past it and of several, each over
// every fewest count from none to more than there are points; homographies that send the points onto
// the mask, past its edges, to infinity and to no number; masks marked densely, sparsely and not at
// all; the mask read as it is and through its marked pixels.
TEST(ProjectionsMostlyMarked, AnswersAsTheFullCount) {
  uint64_t state = 777;
  auto uniform = [&state](double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * double(state >> 11) * (1.0 / 9007199254740992.0);
  };
  Grey8 dense(29, 17, true), sparse(29, 17, true), bare(29, 17, true);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 29; ++x) {
      dense.Row(y)[x] = ((x + 2 * y) % 3 != 0) ? 255 : 0;
      sparse.Row(y)[x] = ((x * 5 + y * 7) % 13 == 0) ? 9 : 0;
    }
  const double nan = std::nan("");
  const CtbMatrix33 homographies[] = {
      CtbMatrix33(),
      CtbMatrix33(1, 0, 6, 0, 1, 4, 0, 0, 1),
      CtbMatrix33(0.9, 0.1, 2, -0.1, 1.1, 1, 0.001, -0.002, 1),
      CtbMatrix33(1, 0, 0, 0, 1, 0, 0.05, 0, 0),
      CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0),
      CtbMatrix33(nan, 0, 0, 0, 1, 0, 0, 0, 1),
      CtbMatrix33(1, 0, -20, 0, 1, 0, 0, 0, 1),
  };
  for (int n : {0, 1, 5, 8, 9, 63, 64, 65, 130, 257, 611}) {
    std::vector<double> xs, ys;
    std::vector<CtbVect2<double>> points;
    for (int k = 0; k < n; ++k) {
      CtbVect2<double> p(uniform(-8, 36), uniform(-6, 22));
      if (k % 5 == 0) p.x = std::floor(p.x);
      if (k % 9 == 0) p.y = std::floor(p.y) - 1;
      xs.push_back(p.x);
      ys.push_back(p.y);
      points.push_back(p);
    }
    const Grey8 empty(0, 0);
    for (const Grey8* mask : std::initializer_list<const Grey8*>{&dense, &sparse, &bare, &empty}) {
      const Grey8& m = *mask;
      const MarkedPixels marks(m);
      for (size_t hn = 0; hn < std::size(homographies); ++hn) {
        int inside = -1, marked = -1;
        CountMarkedProjections(std::span<const CtbVect2<double>>(points), m, homographies[hn], inside, marked);
        for (int fewest = 0; fewest <= n + 1; fewest += std::max(1, n / 7)) {
          const bool expected = marked >= fewest && inside <= 2 * marked;
          EXPECT_EQ(ProjectionsMostlyMarked(xs.data(), ys.data(), n, m, homographies[hn], fewest), expected)
              << "n " << n << ", homography " << hn << ", fewest " << fewest;
          EXPECT_EQ(ProjectionsMostlyMarked(xs.data(), ys.data(), n, marks, homographies[hn], fewest), expected)
              << "marked pixels, n " << n << ", homography " << hn << ", fewest " << fewest;
        }
      }
    }
  }
}

}  // namespace
