// The automatic stitch's driver on small cases: the level table, shot positions, the mean turn
// between neighbours, runs without shots or with one, and what a run hands back.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "geometry/Rotations.h"
#include "tests/stitch/AutoStitchRig.h"

namespace {

using autostitchtest::Event;
using autostitchtest::RecordingAutoStitch;

struct LevelCase {
  const char* name;
  int width, height;
  int full, first;
};

class ChooseLevelCountsTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ChooseLevelCountsTest, FollowsTheAreaOfTheFirstShot) {
  const LevelCase c = GetParam();
  int a = 0, b = 0;
  CqlStitchingComputationAuto::ChooseLevelCounts(c.width, c.height, a, b);
  EXPECT_EQ(a, c.full);
  EXPECT_EQ(b, c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, ChooseLevelCountsTest,
    ::testing::Values(LevelCase{"Tiny", 10, 10, 1, 2}, LevelCase{"AtFirstBound", 600, 400, 1, 2},
                      LevelCase{"JustAboveFirstBound", 600, 401, 2, 2}, LevelCase{"Vga800x600", 800, 600, 2, 2},
                      LevelCase{"OneMegapixel", 1200, 800, 2, 3}, LevelCase{"AtFourthBound", 1600, 1200, 3, 3},
                      LevelCase{"ThreeMegapixels", 2048, 1536, 3, 4}, LevelCase{"SevenMegapixels", 3200, 2400, 4, 4},
                      LevelCase{"FifteenMegapixels", 4800, 3200, 4, 5}, LevelCase{"AtLastBound", 6400, 4800, 5, 5},
                      LevelCase{"Huge", 6401, 4800, 5, 6}, LevelCase{"Empty", 0, 480, 5, 6},
                      LevelCase{"Negative", -5, 480, 5, 6}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(AutoStitchDriver, ShotIndexCountsSmallerIdsAndIsTheSizeForAnAbsentId) {
  RecordingAutoStitch computation;
  const CqlShotOrientationMap shots{{3, 0}, {7, 90}, {12, 0}};
  computation.shotMap = &shots;
  EXPECT_EQ(computation.GetShotIndex(3), 0);
  EXPECT_EQ(computation.GetShotIndex(7), 1);
  EXPECT_EQ(computation.GetShotIndex(12), 2);
  EXPECT_EQ(computation.GetShotIndex(5), 3);
  computation.shotMap = nullptr;
}

// The point ids of a shot's features start at its position times a million while that stays a
// 32-bit id; a run of more shots gives each position an equal share of the ids. Either way the
// positions, the one past the last shot included, start ranges that follow each other, all of
// them 32-bit ids.
TEST(AutoStitchDriver, PointIdsOfEveryShotHaveARangeOfTheirOwnHoweverManyShots) {
  const struct {
    int shots;
    bool aMillionEach;
  } cases[] = {{3, true}, {2146, true}, {2147, false}, {2148, false}, {5000, false}, {100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shots);
    RecordingAutoStitch computation;
    CqlShotOrientationMap shots;
    for (int32_t id = 1; id <= c.shots; ++id) shots[id] = 0;
    computation.shotMap = &shots;
    const ShotPointMap none;
    // Shot id k + 1 is at position k; id c.shots + 1 is absent, at the position past the last.
    auto start = [&](int position) { return int64_t(computation.FirstFreePointId(position + 1, none)); };
    EXPECT_EQ(start(0), 0);
    const int64_t perShot = start(1);
    if (c.aMillionEach) {
      EXPECT_EQ(perShot, 1000000);
    } else {
      EXPECT_GT(perShot, 0);
      EXPECT_LT(perShot, 1000000);
    }
    for (int position : {2, c.shots / 2, 2146, 2147, 2148, c.shots - 1, c.shots}) {
      if (position > c.shots) continue;
      EXPECT_EQ(start(position), position * perShot) << position;
    }
    // The range of the position past the last shot ends within the 32-bit ids.
    EXPECT_LE(start(c.shots) + perShot - 1, int64_t(INT32_MAX));
    computation.shotMap = nullptr;
  }
}

CtbCameraParameters CameraTurnedBy(const CtbMatrix33& rotation) {
  return CtbCameraParameters(100, 80, 300, 0, rotation);
}

TEST(AutoStitchDriver, AverageRelativeRotationMeansTheTurnsBetweenLinkedNeighbours) {
  RecordingAutoStitch computation;
  CtbMosaic mosaic;
  // Three shots each turned by (0.1, 0.2, 0.3) from the one before: R_next^T R_this = E(a, b, c).
  const CtbMatrix33 step = EulerToMatrixZYX(0.01, 0.02, 0.03);
  CtbMatrix33 r;
  for (int32_t id = 1; id <= 3; ++id) {
    mosaic.AddShot(200, 160, id, 0, 1, nullptr, 1.0f, 2, CameraTurnedBy(r));
    r = r * step.Transpose();
  }
  double a = 9, b = 9, c = 9;
  EXPECT_FALSE(computation.AverageRelativeRotation(mosaic, a, b, c));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  mosaic.Link(1, 2);
  mosaic.Link(2, 3);
  ASSERT_TRUE(computation.AverageRelativeRotation(mosaic, a, b, c));
  EXPECT_NEAR(a, 0.01, 1e-12);
  EXPECT_NEAR(b, 0.02, 1e-12);
  EXPECT_NEAR(c, 0.03, 1e-12);
  // With two stitched shots only the first linked neighbours count.
  mosaic.SetGroup(3, 0);
  mosaic.SetCamera(3, CameraTurnedBy(EulerToMatrixZYX(1, 0, 0)));
  ASSERT_TRUE(computation.AverageRelativeRotation(mosaic, a, b, c));
  EXPECT_NEAR(a, 0.01, 1e-12);
}

TEST(AutoStitchDriver, AnEmptyShotMapAnswersTwoAndReportsNothing) {
  RecordingAutoStitch computation;
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = 500, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, {}, coarse, fine, {}, false, focal, distortion), 2);
  EXPECT_TRUE(computation.events.empty());
  EXPECT_EQ(computation.questions, 0);
  EXPECT_EQ(computation.imageAcquires, 0);
  EXPECT_EQ(mosaic.GetShotCount(), 0);
  EXPECT_EQ(focal, 500);
}

TEST(AutoStitchDriver, OneShotIsPreparedButNeitherScoredNorLinked) {
  autostitchtest::Scene scene = autostitchtest::SmallScene();
  scene.Add(scene.View(0, 0, 0));
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse{{99, {}}}, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion), 9);
  EXPECT_EQ(mosaic.GetShotCount(), 0);
  ASSERT_EQ(computation.events.size(), 1u);
  EXPECT_EQ(computation.events[0].kind, Event::kPrepared);
  EXPECT_EQ(computation.events[0].shot, 1);
  EXPECT_EQ(computation.Outstanding(), 0);
  EXPECT_EQ(computation.imageAcquires, 1);
  EXPECT_EQ(focal, scene.focal);
  // The shot's points come back (none were made without a link attempt); stale entries do not.
  EXPECT_EQ(coarse.count(99), 0u);
  ASSERT_EQ(coarse.count(1), 1u);
  ASSERT_EQ(fine.count(1), 1u);
  EXPECT_TRUE(fine[1].empty());
  // The run's pointers to the caller's values do not outlive it.
  EXPECT_EQ(computation.shotMap, nullptr);
}

TEST(AutoStitchDriver, AShotWithoutAnImageTakesNoPart) {
  autostitchtest::Scene scene = autostitchtest::SmallScene();
  scene.Add(scene.View(0, 0, 0));
  scene.Add(scene.View(30, 0, 0));
  RecordingAutoStitch computation;
  scene.Load(computation);
  computation.FailShot(2);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion), 9);
  EXPECT_EQ(mosaic.CountStitched(), 0);
  EXPECT_EQ(coarse.count(2), 0u);
  EXPECT_EQ(computation.Outstanding(), 0);
}

// Shots too small to hold a corner, and shots of different sizes, end the run cleanly.
TEST(AutoStitchDriver, TinyAndMixedShotsEndTheRunCleanly) {
  const testsupport::SyntheticWorld world(3, 2400);
  RecordingAutoStitch computation;
  // The first shot sets the pyramids' depth for all.
  const int sizes[5][2] = {{1000, 800}, {1, 1}, {16, 12}, {40, 30}, {300, 200}};
  CqlShotOrientationMap shots;
  for (int k = 0; k < 5; ++k) {
    testsupport::SceneCamera view;
    view.WithSize(sizes[k][0], sizes[k][1]).WithTurn(5.0 * k, 0, 0);
    view.focal = 300;
    computation.SetShotImage(k + 1, world.RenderColour(view));
    shots[k + 1] = k == 4 ? 90 : 0;
  }
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = 300, distortion = 0;
  for (bool sequential : {false, true}) {
    const int result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, sequential, focal, distortion);
    EXPECT_TRUE(result == 8 || result == 9) << result;
    EXPECT_EQ(computation.Outstanding(), 0);
  }
}

// An image source that runs out of memory at its n-th hand-out.
class ExhaustedAutoStitch : public RecordingAutoStitch {
public:
  explicit ExhaustedAutoStitch(int failAt) : failAt_(failAt) {}
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    if (++handOuts_ == failAt_) throw std::bad_alloc();
    return RecordingAutoStitch::AcquireShotImage(shot, reserved);
  }

private:
  int failAt_;
  int handOuts_ = 0;
};

// Memory running out at an image the run asks for: the run answers failure, never throws, gives back
// every image it held (while holding every shot's image for the first pyramids and feature points
// made over all cores) and hands back nothing half made. (Running out inside a shot's stitching fails
// only that link: the stitching's own tests show it.)
TEST(AutoStitchDriver, RunningOutOfMemoryFailsTheRunAndGivesBackEveryImage) {
  autostitchtest::Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 3; ++k) scene.Add(scene.View(30.0 * k, 0.5 * k, 0));
  // Hand-outs 1 to 3 are for the first pyramids and feature points.
  for (int failAt : {1, 2, 3}) {
    ExhaustedAutoStitch computation(failAt);
    scene.Load(computation);
    CtbMosaic mosaic;
    MatchMap coarse{{7, {}}}, fine{{7, {}}};
    double focal = scene.focal, distortion = 0;
    int result = -1;
    EXPECT_NO_THROW(result = computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion))
        << failAt;
    EXPECT_EQ(result, 2) << failAt;
    EXPECT_TRUE(coarse.empty() && fine.empty()) << failAt;
    EXPECT_EQ(mosaic.GetShotCount(), 0) << failAt;
    EXPECT_GE(computation.imageAcquires, failAt - 1) << failAt;
    EXPECT_EQ(computation.Outstanding(), 0) << failAt;
    EXPECT_EQ(computation.unknownReleases, 0) << failAt;
    EXPECT_EQ(computation.shotMap, nullptr) << failAt;
  }
}

}  // namespace
