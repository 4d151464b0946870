// The automatic stitch on views of a known world: a full ring closes with the right turns and focal
// length, a grid of three rows is stitched, a stranger is left out, a run on one core gives what a run
// on all gives, and a stop at any question ends the run at once with nothing handed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "tests/stitch/AutoStitchRig.h"
#include "tests/support/CameraEffects.h"

namespace {

using autostitchtest::Event;
using autostitchtest::RecordingAutoStitch;
using autostitchtest::Scene;

struct StitchRun {
  int result = -1;
  double focal = 0;
  double distortion = 0;
  MatchMap coarse, fine;
};

StitchRun Stitch(RecordingAutoStitch& computation, CtbMosaic& mosaic, const Scene& scene, bool sequential,
           double startFocal = 0) {
  StitchRun run;
  run.focal = startFocal > 0 ? startFocal : scene.focal;
  const CqlShotOrientationMap shots = scene.Shots();
  run.result = computation.AutoStitch(mosaic, shots, run.coarse, run.fine, {}, sequential, run.focal, run.distortion);
  return run;
}

std::set<int> GroupsOf(const CtbMosaic& mosaic) {
  std::set<int> groups;
  for (const auto& [id, shot] : mosaic) groups.insert(shot.group);
  return groups;
}

// One run per scene, shared by the tests that only read it.
class AutoStitchRing : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    scene_ = new Scene(autostitchtest::RingScene());
    computation_ = new RecordingAutoStitch;
    scene_->Load(*computation_);
    mosaic_ = new CtbMosaic;
    // Started 5 % off the true focal length: the adjustment finds it.
    run_ = new StitchRun(Stitch(*computation_, *mosaic_, *scene_, false, scene_->focal * 1.05));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete mosaic_;
    delete computation_;
    delete scene_;
  }
  static Scene* scene_;
  static RecordingAutoStitch* computation_;
  static CtbMosaic* mosaic_;
  static StitchRun* run_;
};
Scene* AutoStitchRing::scene_ = nullptr;
RecordingAutoStitch* AutoStitchRing::computation_ = nullptr;
CtbMosaic* AutoStitchRing::mosaic_ = nullptr;
StitchRun* AutoStitchRing::run_ = nullptr;

TEST_F(AutoStitchRing, ClosesIntoOneGroupWithTheTrueTurnsAndFocalLength) {
  ASSERT_EQ(run_->result, 8);
  ASSERT_EQ(mosaic_->CountStitched(), 10);
  const std::set<int> groups = GroupsOf(*mosaic_);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_GT(*groups.begin(), 0);
  for (int32_t a = 1; a <= 10; ++a) {
    const int32_t b = a % 10 + 1;
    // Correspondences refined to a fraction of a pixel give the turns to a few thousandths of a degree.
    EXPECT_LT(autostitchtest::RelativeTurnError(*mosaic_, *scene_, a, b), 0.02) << a << " to " << b;
    // The last shot is linked back to the first: the ring is closed by a link, not by chance.
  }
  EXPECT_TRUE(mosaic_->IsLinked(10, 1) || mosaic_->IsLinked(1, 10));
  EXPECT_NEAR(run_->focal, scene_->focal, 0.0005 * scene_->focal);
  for (const auto& [id, shot] : *mosaic_) EXPECT_EQ(shot.camera.focal, run_->focal) << id;
}

TEST_F(AutoStitchRing, ReportsInTheOrderOfTheRun) {
  const std::vector<Event>& events = computation_->events;
  ASSERT_GE(events.size(), 10u);
  // Every shot is prepared first, in id order.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(events[size_t(k)].kind, Event::kPrepared);
    EXPECT_EQ(events[size_t(k)].shot, k + 1);
  }
  std::set<int32_t> placed;
  int ringAdjustments = 0, lastAdjustments = 0, asks = 0;
  for (size_t k = 10; k < events.size(); ++k) {
    EXPECT_NE(events[k].kind, Event::kPrepared);
    if (events[k].kind == Event::kPlaced) placed.insert(events[k].shot);
    if (events[k].kind == Event::kAdjusted) {
      EXPECT_EQ(events[k].cameras, mosaic_->GetShotCount());
      (events[k].final ? ringAdjustments : lastAdjustments)++;
    }
    if (events[k].kind == Event::kAskedForceClose) ++asks;
  }
  EXPECT_EQ(placed.size(), 10u);
  // The ring was closed by a link: one adjustment after it, no final one, nothing asked.
  EXPECT_GE(ringAdjustments, 1);
  EXPECT_EQ(lastAdjustments, 0);
  EXPECT_EQ(asks, 0);
  EXPECT_EQ(computation_->stopsAnswered, 0);
}

TEST_F(AutoStitchRing, HandsBackEveryShotsPointsAndGivesEveryImageBack) {
  EXPECT_EQ(computation_->Outstanding(), 0);
  EXPECT_EQ(computation_->unknownReleases, 0);
  EXPECT_EQ(computation_->nonZeroReserved, 0);
  ASSERT_EQ(run_->coarse.size(), 10u);
  ASSERT_EQ(run_->fine.size(), 10u);
  for (int32_t id = 1; id <= 10; ++id) {
    EXPECT_FALSE(run_->coarse[id].empty()) << id;
    EXPECT_FALSE(run_->fine[id].empty()) << id;
    // Point ids start at the shot's position times a million.
    EXPECT_GE(run_->fine[id].begin()->first, (id - 1) * 1000000) << id;
    EXPECT_LT(run_->fine[id].rbegin()->first, id * 1000000) << id;
  }
  // The correspondences the cameras were solved from stay with the computation.
  EXPECT_GE(computation_->matchMap.size(), 10u);
}

TEST(AutoStitchGrid, StitchesEveryShotOfThreeRows) {
  const Scene scene = autostitchtest::GridScene();
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  const StitchRun run = Stitch(computation, mosaic, scene, false);
  EXPECT_EQ(run.result, 9);
  ASSERT_EQ(mosaic.CountStitched(), 9);
  EXPECT_EQ(GroupsOf(mosaic).size(), 1u);
  // Every turn from the middle shot, so that no error is counted twice.
  for (int32_t id = 1; id <= 9; ++id)
    if (id != 5) {
      EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 5, id), 0.02) << id;
    }
  EXPECT_NEAR(run.focal, scene.focal, 0.0005 * scene.focal);
}

TEST(AutoStitchStranger, IsLeftOutAndTheOthersAreStitched) {
  Scene scene = autostitchtest::SmallScene();
  scene.Add(scene.View(0, 0, 0));
  scene.Add(scene.View(30, 1, 0));
  scene.Add(scene.View(0, 0, 0), 1);  // another place altogether
  scene.Add(scene.View(60, -1, 0.5));
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  const StitchRun run = Stitch(computation, mosaic, scene, false);
  EXPECT_EQ(run.result, 9);
  EXPECT_EQ(mosaic.CountStitched(), 3);
  EXPECT_TRUE(mosaic.IsStitched(1) && mosaic.IsStitched(2) && mosaic.IsStitched(4));
  EXPECT_FALSE(mosaic.IsStitched(3));
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 1, 2), 0.2);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 2, 4), 0.2);
  for (const Event& e : computation.events)
    if (e.kind == Event::kPlaced) {
      EXPECT_NE(e.shot, 3);
    }
  EXPECT_EQ(computation.Outstanding(), 0);
}

// A row as a camera on automatic exposure takes it: each photo with its own exposure, the lens's
// vignetting darkening the image edges where the photos overlap, sensor noise and JPEG files of
// quality 85. The true proposals of the middle pair are few and their vote is outnumbered by piles of
// chance proposals: its fullest bins hold none of them, and the photo is still placed, through the
// further bins of the vote, at its true turn.
TEST(AutoStitchAutomaticExposure, KeepsEveryPhotoOfTheRow) {
  Scene scene;
  scene.width = 960;
  scene.height = 720;
  scene.focal = 480 / std::tan(30 * 3.14159265358979323846 / 180);
  for (int k = 0; k < 3; ++k) scene.Add(scene.View(44.0 * k, k % 2 ? 1.5 : -1.0, k % 3 ? 0.5 : -0.7));
  const testsupport::SyntheticWorld world(3, int(2 * 3.14159265358979323846 * scene.focal));
  const double gains[] = {1.0, 1.25, 0.8};
  RecordingAutoStitch computation;
  for (int k = 0; k < 3; ++k) {
    testsupport::CameraEffects effects;
    effects.gain = gains[k];
    effects.vignetting = 0.45;
    effects.noise = 2;
    effects.seed = 100 + uint64_t(k);
    effects.jpegQuality = 85;
    auto photo = testsupport::Photograph(world.RenderColour(scene.views[size_t(k)]), effects);
    ASSERT_NE(photo, nullptr);
    computation.SetShotImage(k + 1, std::move(photo));
  }
  CtbMosaic mosaic;
  const StitchRun run = Stitch(computation, mosaic, scene, false);
  EXPECT_EQ(run.result, 9);
  ASSERT_EQ(mosaic.CountStitched(), 3);
  EXPECT_EQ(GroupsOf(mosaic).size(), 1u);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 1, 2), 0.02);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 2, 3), 0.02);
  EXPECT_NEAR(run.focal, scene.focal, 0.001 * scene.focal);
  EXPECT_EQ(computation.Outstanding(), 0);
}

// The run is the same on one core as on all, in the ordinary mode and in the one-row mode (where the
// row's closing pair is scored from the last shot to the first): every camera bit for bit, every
// report in order.
class AutoStitchThreads : public ::testing::TestWithParam<bool> {};

TEST_P(AutoStitchThreads, OneCoreGivesWhatAllCoresGive) {
  const bool sequential = GetParam();
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 4; ++k) scene.Add(scene.View(32.0 * k, k % 2 ? 1.0 : -1.0, 0.3 * k));
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const int threads = pool.GetThreadCount();
  RecordingAutoStitch one, all;
  scene.Load(one);
  scene.Load(all);
  CtbMosaic mosaicOne, mosaicAll;
  pool.SetThreadCount(1);
  const StitchRun runOne = Stitch(one, mosaicOne, scene, sequential);
  pool.SetThreadCount(std::max(threads, 4));
  const StitchRun runAll = Stitch(all, mosaicAll, scene, sequential);
  pool.SetThreadCount(threads);
  EXPECT_EQ(runOne.result, runAll.result);
  EXPECT_EQ(runOne.focal, runAll.focal);
  EXPECT_EQ(runOne.distortion, runAll.distortion);
  ASSERT_EQ(mosaicOne.GetShotCount(), mosaicAll.GetShotCount());
  for (const auto& [id, shot] : mosaicOne) {
    EXPECT_TRUE(shot.camera == mosaicAll.GetCamera(id)) << id;
    EXPECT_EQ(shot.group, mosaicAll.GetGroup(id)) << id;
  }
  EXPECT_EQ(runOne.fine, runAll.fine);
  EXPECT_EQ(runOne.coarse, runAll.coarse);
  EXPECT_EQ(one.matchMap, all.matchMap);
  EXPECT_EQ(one.questions, all.questions);
  EXPECT_EQ(one.progress, all.progress);
  ASSERT_EQ(one.events.size(), all.events.size());
  for (size_t k = 0; k < one.events.size(); ++k) {
    EXPECT_EQ(one.events[k].kind, all.events[k].kind) << k;
    EXPECT_EQ(one.events[k].shot, all.events[k].shot) << k;
    EXPECT_EQ(one.events[k].questions, all.events[k].questions) << k;
  }
  EXPECT_EQ(mosaicOne.CountStitched(), 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, AutoStitchThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OneRow" : "Ordinary"; });

// A stop answered at any question ends the run: result 1, no report after the stop, nothing handed
// back, every image given back. (The stitching of one shot asks without acting on the answer, so a
// stop answered there may be asked about again before the run ends.) The questions tried cover every stage: the shots' preparation, the
// pair scoring, the linking and the closing.
TEST(AutoStitchCancel, AStopAtAnyStageEndsTheRunWithNothingHandedBack) {
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 3; ++k) scene.Add(scene.View(30.0 * k, 0.5 * k, 0));
  int total = 0;
  int firstPlacement = 0;
  {
    RecordingAutoStitch computation;
    scene.Load(computation);
    CtbMosaic mosaic;
    ASSERT_EQ(Stitch(computation, mosaic, scene, true).result, 9);
    total = computation.questions;
    for (const Event& e : computation.events)
      if (e.kind == Event::kPlaced && !firstPlacement) firstPlacement = e.questions;
  }
  ASSERT_GT(total, 12);
  ASSERT_GT(firstPlacement, 0);
  // 1 to 9 prepare the three shots, 10 is the scoring's first question; then around the first
  // link, and the closing at the end.
  const std::set<int> stops{1, 5, 9, 10, firstPlacement - 1, firstPlacement, firstPlacement + 1, total - 1, total};
  for (int stop : stops) {
    if (stop < 1 || stop > total) continue;
    RecordingAutoStitch computation(stop);
    scene.Load(computation);
    CtbMosaic mosaic;
    const StitchRun run = Stitch(computation, mosaic, scene, true);
    EXPECT_EQ(run.result, 1) << "stop at question " << stop;
    EXPECT_TRUE(run.coarse.empty() && run.fine.empty()) << stop;
    EXPECT_EQ(computation.Outstanding(), 0) << stop;
    EXPECT_GE(computation.stopsAnswered, 1) << stop;
    for (const Event& e : computation.events) EXPECT_LT(e.questions, stop) << stop;
    if (stop <= 9) {
      EXPECT_EQ(mosaic.GetShotCount(), 0) << stop;
    }
  }
}

}  // namespace
