// The automatic stitch within the cache's budget: a shot's first pyramid is held through the cache,
// let go when the budget is exceeded and made again, alike, when needed; so a run with a tiny budget
// gives exactly what a run with a large one gives, the cache never holds more than its budget and
// what is locked, and every image is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "core/CtbCacheManager.h"
#include "stitch/CqlCachedPyramid.h"
#include "tests/stitch/AutoStitchRig.h"

namespace {

using autostitchtest::RecordingAutoStitch;
using autostitchtest::Scene;

using Grey = CtbPyramid::Level;

std::unique_ptr<CtbPyramid> PatternPyramid(int width, int height, int levels, int seed) {
  auto* grey = new Grey(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grey->Row(y)[x].value = static_cast<unsigned char>((x * 7 + y * 3 + seed) % 256);
  return std::make_unique<CtbPyramid>(grey, levels, true);
}

// A cache whose budget is given in bytes.
class CachedPyramidTest : public ::testing::Test {
protected:
  void SetBudget(int64_t bytes) { cache.SetMemoryPercent(1, uint64_t(bytes) * 100); }
  CtbCacheManager cache;
};

TEST_F(CachedPyramidTest, KeepsItsShapeAndCoarsestLevelWhenTheCacheLetsItGo) {
  CqlCachedPyramid pyramid(PatternPyramid(64, 40, 3, 1), &cache);
  ASSERT_TRUE(pyramid);
  const int64_t bytes = pyramid.GetLevelBytes();
  EXPECT_TRUE(pyramid.IsHeld());
  SetBudget(bytes / 2);  // the budget trims it
  EXPECT_FALSE(pyramid.IsHeld());
  EXPECT_EQ(pyramid.Lock(), nullptr);
  EXPECT_TRUE(pyramid);
  EXPECT_EQ(pyramid.GetLevelCount(), 3);
  EXPECT_EQ(pyramid.GetLevelWidth(2), 16);
  EXPECT_EQ(pyramid.GetLevelHeight(2), 10);
  EXPECT_EQ(pyramid.GetLevelWidth(3), 0);
  ASSERT_NE(pyramid.GetKeptLevel(2), nullptr);
  EXPECT_EQ(pyramid.GetKeptLevel(1), nullptr);
  const auto made = PatternPyramid(64, 40, 3, 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pyramid.GetKeptLevel(2)->Row(y)[x].value, made->GetLevel(2)->Row(y)[x].value);
}

TEST_F(CachedPyramidTest, ALockedPyramidStaysUntilItsLastUnlockThenTheBudgetTrimsIt) {
  CqlCachedPyramid a(PatternPyramid(64, 40, 3, 1), &cache);
  CqlCachedPyramid b(PatternPyramid(64, 40, 3, 2), &cache);
  SetBudget(a.GetLevelBytes() + b.GetLevelBytes() + 4096);
  CtbPyramid* locked = a.Lock();
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(a.Lock(), locked);  // locks count
  EXPECT_EQ(a.Get(), locked);
  SetBudget(100);  // b goes; a is locked
  EXPECT_FALSE(b.IsHeld());
  EXPECT_TRUE(a.IsHeld());
  EXPECT_GT(cache.GetLockedTotal(), a.GetLevelBytes());
  locked->GetFloatLevel(0);
  a.Unlock();
  EXPECT_TRUE(a.IsHeld());
  EXPECT_EQ(a.Get(), locked);
  a.Unlock();  // the last lock: over budget, it goes at once
  EXPECT_FALSE(a.IsHeld());
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(cache.GetTotal(), 0);
  a.Unlock();  // not locked: nothing
}

TEST_F(CachedPyramidTest, KeptFloatLevelsOutliveTheLastUnlockAndAreCounted) {
  CqlCachedPyramid plain(PatternPyramid(64, 40, 3, 1), &cache);
  const int64_t plainBytes = cache.GetTotal();
  CqlCachedPyramid kept(PatternPyramid(64, 40, 3, 1), &cache, true);
  EXPECT_GE(cache.GetTotal() - plainBytes, plainBytes + 4 * kept.GetLevelBytes());
  CtbPyramid* locked = kept.Lock();
  ASSERT_NE(locked, nullptr);
  const CtbPyramid::FloatLevel* level = &locked->GetFloatLevel(1);
  EXPECT_EQ(level->Row(2)[3].value, float(locked->GetLevel(1)->Row(2)[3].value));
  kept.Unlock();
  ASSERT_EQ(kept.Lock(), locked);
  EXPECT_EQ(&locked->GetFloatLevel(1), level);
  kept.Unlock();
  // Moved, it still keeps them; let go by the budget and put back, likewise.
  CqlCachedPyramid moved(std::move(kept));
  SetBudget(100);
  ASSERT_FALSE(moved.IsHeld());
  ASSERT_TRUE(moved.Restore(PatternPyramid(64, 40, 3, 1)));
  const CtbPyramid::FloatLevel* again = &moved.Get()->GetFloatLevel(0);
  SetBudget(int64_t(1) << 30);
  moved.Unlock();
  ASSERT_NE(moved.Lock(), nullptr);
  EXPECT_EQ(&moved.Get()->GetFloatLevel(0), again);
  moved.Unlock();
}

TEST_F(CachedPyramidTest, APyramidMadeAgainIsPutBackLockedOnlyWhenItHasTheSameShape) {
  CqlCachedPyramid pyramid(PatternPyramid(64, 40, 3, 1), &cache);
  EXPECT_FALSE(pyramid.Restore(PatternPyramid(64, 40, 3, 1)));  // still held
  SetBudget(100);
  ASSERT_FALSE(pyramid.IsHeld());
  EXPECT_FALSE(pyramid.Restore(PatternPyramid(64, 40, 2, 1)));
  EXPECT_FALSE(pyramid.Restore(PatternPyramid(66, 40, 3, 1)));
  EXPECT_FALSE(pyramid.Restore(nullptr));
  ASSERT_TRUE(pyramid.Restore(PatternPyramid(64, 40, 3, 1)));
  EXPECT_TRUE(pyramid.IsLocked());
  ASSERT_NE(pyramid.Get(), nullptr);
  EXPECT_EQ(pyramid.Get()->GetLevel(1)->GetWidth(), 32);
  pyramid.Unlock();
  EXPECT_FALSE(pyramid.IsHeld());
}

TEST_F(CachedPyramidTest, LeavesTheCacheWhenDestroyedOrMovedFrom) {
  {
    CqlCachedPyramid a(PatternPyramid(64, 40, 3, 1), &cache);
    a.Lock();
    CqlCachedPyramid b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b.IsLocked());
    EXPECT_EQ(cache.GetCount(), 1u);
    CqlCachedPyramid c;
    c = std::move(b);
    EXPECT_EQ(cache.GetCount(), 1u);
  }
  EXPECT_EQ(cache.GetCount(), 0u);
  EXPECT_EQ(cache.GetTotal(), 0);
}

// A cache that ends before the pyramids held in it (a static made before it, or a cache of the
// holder's own): the pyramids went with the cache, and nothing reaches it afterwards.
TEST(CachedPyramidLifetime, PyramidsOutlivingTheirCacheGoQuietly) {
  auto cache = std::make_unique<CtbCacheManager>();
  CqlCachedPyramid unlocked(PatternPyramid(64, 40, 3, 1), cache.get());
  CqlCachedPyramid locked(PatternPyramid(64, 40, 3, 2), cache.get(), true);
  ASSERT_NE(locked.Lock(), nullptr);
  ASSERT_EQ(cache->GetCount(), 2u);
  cache.reset();
  EXPECT_FALSE(unlocked.IsHeld());
  EXPECT_EQ(unlocked.Lock(), nullptr);
  EXPECT_FALSE(unlocked.Restore(PatternPyramid(64, 40, 3, 1)));
  EXPECT_TRUE(unlocked);  // its shape stays readable
  EXPECT_EQ(unlocked.GetLevelWidth(1), 32);
  locked.Unlock();
  EXPECT_FALSE(locked.IsLocked());
  EXPECT_EQ(locked.Get(), nullptr);
  CqlCachedPyramid moved(std::move(unlocked));
  EXPECT_FALSE(moved.IsHeld());
}

// A static that holds pyramids in the global cache, made while the program runs, ends before the
// global cache at exit (the order a benchmark's prepared rows need). Run in a fresh process, where
// the static is made before anything else asked for the cache.
TEST(CachedPyramidLifetime, AStaticHolderEndsBeforeTheGlobalCacheAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::vector<CqlCachedPyramid> rows;
        rows.emplace_back(PatternPyramid(64, 40, 3, 1));
        rows.emplace_back(PatternPyramid(64, 40, 3, 2));
        rows.back().Lock();
        std::exit(rows.front().IsHeld() && rows.back().IsLocked() ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// ---- Whole runs under budgets from tiny to large ----

// Checks the cache's bounds whenever the run asks the sink or the image source, and the images it
// holds at once.
class BudgetedAutoStitch : public RecordingAutoStitch {
public:
  bool ContinueProcess() override {
    Check();
    return RecordingAutoStitch::ContinueProcess();
  }
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    Check();
    CtbImage* image = RecordingAutoStitch::AcquireShotImage(shot, reserved);
    mostOutstanding = std::max(mostOutstanding, Outstanding());
    return image;
  }
  void ReleaseShotImage(CtbImage* image) override {
    Check();
    RecordingAutoStitch::ReleaseShotImage(image);
  }
  void Check() {
    CtbCacheManager& cache = CtbCacheManager::Global();
    const int64_t over = cache.GetTotal() - (cache.GetBudget() + cache.GetLockedTotal());
    mostOverBudget = std::max(mostOverBudget, over);
    mostHeld = std::max(mostHeld, cache.GetTotal());
  }

  int64_t mostOverBudget = INT64_MIN;
  int64_t mostHeld = 0;
  int mostOutstanding = 0;
};

struct BudgetRun {
  int result = -1;
  double focal = 0, distortion = 0;
  MatchMap coarse, fine, matches;
  CqlCameraMap cameras;
  std::vector<int> progress;
  int questions = 0;
  int acquires = 0;
};

BudgetRun StitchWithin(const Scene& scene, bool sequential, int64_t budgetBytes, BudgetedAutoStitch& computation) {
  CtbCacheManager& cache = CtbCacheManager::Global();
  const int percent = cache.GetMemoryPercent();
  const size_t heldBefore = cache.GetCount();
  cache.SetMemoryPercent(1, uint64_t(budgetBytes) * 100);
  scene.Load(computation);
  CtbMosaic mosaic;
  BudgetRun run;
  run.focal = scene.focal;
  run.result = computation.AutoStitch(mosaic, scene.Shots(), run.coarse, run.fine, {}, sequential, run.focal,
                                      run.distortion);
  for (const auto& [id, shot] : mosaic) run.cameras.emplace(id, shot.camera);
  run.matches = computation.matchMap;
  run.progress = computation.progress;
  run.questions = computation.questions;
  run.acquires = computation.imageAcquires;
  EXPECT_EQ(cache.GetCount(), heldBefore) << "the run leaves nothing in the cache";
  cache.SetMemoryPercent(percent);
  return run;
}

class AutoStitchBudget : public ::testing::TestWithParam<bool> {};

TEST_P(AutoStitchBudget, ATinyBudgetGivesExactlyWhatALargeOneGivesWithinBudgetAndLocks) {
  const bool sequential = GetParam();
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 3; ++k) scene.Add(scene.View(32.0 * k, k % 2 ? 1.0 : -1.0, 0.3 * k));

  BudgetedAutoStitch large, twoPyramids, tiny;
  const BudgetRun big = StitchWithin(scene, sequential, int64_t(1) << 32, large);
  ASSERT_EQ(big.cameras.size(), 3u);
  // Room for about two first pyramids of 480 x 360 (230 kB each): some stay, some go.
  const BudgetRun some = StitchWithin(scene, sequential, 500000, twoPyramids);
  const BudgetRun none = StitchWithin(scene, sequential, 1000, tiny);

  for (const BudgetRun* run : {&some, &none}) {
    EXPECT_EQ(run->result, big.result);
    EXPECT_EQ(run->focal, big.focal);
    EXPECT_EQ(run->distortion, big.distortion);
    ASSERT_EQ(run->cameras.size(), big.cameras.size());
    for (const auto& [id, camera] : big.cameras) EXPECT_TRUE(run->cameras.at(id) == camera) << id;
    EXPECT_EQ(run->coarse, big.coarse);
    EXPECT_EQ(run->fine, big.fine);
    EXPECT_EQ(run->matches, big.matches);
    EXPECT_EQ(run->progress, big.progress);
    EXPECT_EQ(run->questions, big.questions);
  }
  // The pyramids the tiny budget let go were made again from the images.
  EXPECT_GT(none.acquires, big.acquires);
  EXPECT_GE(some.acquires, big.acquires);
  for (const BudgetedAutoStitch* c : {&large, &twoPyramids, &tiny}) {
    EXPECT_LE(c->mostOverBudget, 0);
    EXPECT_EQ(c->Outstanding(), 0);
    EXPECT_EQ(c->unknownReleases, 0);
  }
  // With the tiny budget nothing stays that is not in use: at most the two pyramids of a pair.
  EXPECT_LE(tiny.mostHeld, 2 * 240000);
  EXPECT_LE(tiny.mostOutstanding, large.mostOutstanding);
}

TEST(AutoStitchImages, WithRoomInTheBudgetEachPhotoIsReadAFewTimesARunNotOncePerNeighbour) {
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 6; ++k) scene.Add(scene.View(30.0 * k, 0, 0));
  BudgetedAutoStitch computation;
  const BudgetRun run = StitchWithin(scene, false, int64_t(1) << 32, computation);
  ASSERT_EQ(run.cameras.size(), 6u);
  // The first pyramid with the feature points, then the full pyramid: built once and kept for the
  // shots placed next to it.
  EXPECT_LE(run.acquires, 2 * 6);
  EXPECT_EQ(computation.Outstanding(), 0);
}

// A source that makes a new image at every request and deletes it when it is given back, as a loader
// without a cache would. The full pyramid of an 8-bit grey photo takes the photo itself as its level 0:
// nothing of it may outlive the image it was made from (the sanitizer sees a read of a deleted image).
class FreshImageAutoStitch : public RecordingAutoStitch {
public:
  ~FreshImageAutoStitch() override {
    for (CtbImage* image : live_) delete image;
  }
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    CtbImage* stored = RecordingAutoStitch::AcquireShotImage(shot, reserved);
    if (!stored) return nullptr;
    RecordingAutoStitch::ReleaseShotImage(stored);
    CtbImage* fresh = stored->Clone();
    live_.insert(fresh);
    return fresh;
  }
  void ReleaseShotImage(CtbImage* image) override {
    if (live_.erase(image)) {
      delete image;
    } else {
      RecordingAutoStitch::ReleaseShotImage(image);
    }
  }
  size_t Live() const { return live_.size(); }

private:
  std::set<CtbImage*> live_;
};

TEST(AutoStitchImages, NothingOfAGreyPhotoIsReadAfterItWasGivenBack) {
  Scene scene = autostitchtest::SmallScene();
  const testsupport::SyntheticWorld world(5, Scene::kTexelsAround);
  FreshImageAutoStitch computation;
  for (int k = 0; k < 2; ++k) computation.SetShotImage(k + 1, world.RenderGrey(scene.View(30.0 * k, 0.5 * k, 0)));
  CqlShotOrientationMap shots{{1, 0}, {2, 0}};
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_GE(computation.AutoStitch(mosaic, shots, coarse, fine, {}, true, focal, distortion), 8);  // done
  EXPECT_EQ(mosaic.CountStitched(), 2);
  EXPECT_EQ(computation.Live(), 0u);
  EXPECT_EQ(computation.Outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, AutoStitchBudget, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "OneRow" : "Ordinary"; });

}  // namespace
