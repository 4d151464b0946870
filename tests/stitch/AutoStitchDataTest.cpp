// The automatic stitch's class frame: construction through a complete object, the callbacks' default
// answers, the shot data record and the ordering of scored pairs.
#include <memory>

#include <gtest/gtest.h>

#include "stitch/CqlStitchingComputationAuto.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"

namespace {

// Joins both stitching computations with the recording and image fakes into one concrete object,
// adding no members of its own. The tests can create it only while no pure virtual function is
// left without an override.
class AutoComputation : public CqlStitchingComputationManual,
                        public CqlStitchingComputationAuto,
                        public testsupport::RecordingProgress,
                        public testsupport::FakeImageSource {};

TEST(AutoStitchFrame, FreshObjectHasNoRunAndDefaultCallbacks) {
  auto computation = std::make_unique<AutoComputation>();
  EXPECT_EQ(computation->levelCountA, -1);
  EXPECT_EQ(computation->levelCountB, -1);
  EXPECT_EQ(computation->shotMap, nullptr);
  EXPECT_EQ(computation->focal, nullptr);
  EXPECT_EQ(computation->distortion, nullptr);
  EXPECT_DOUBLE_EQ(computation->equalizationFactor, 0.75);
  EXPECT_FALSE(computation->adjusted);
  EXPECT_TRUE(computation->matchMap.empty());
  // The default answer refuses to close by force. It also leaves the question counter alone, which
  // is why questions is still 0 at the end of the test.
  EXPECT_FALSE(computation->AskForceClose());
  computation->OnShotPrepared(1);
  computation->OnShotPlaced(1, CtbCameraParameters());
  computation->OnCamerasAdjusted(CqlCameraMap{{1, CtbCameraParameters()}}, true);
  EXPECT_EQ(computation->questions, 0);
}

TEST(AutoStitchFrame, DestroyedThroughTheBasicComputation) {
  auto computation = std::make_unique<AutoComputation>();
  // Gives the object heap contents, so a destructor that is skipped shows up as a leak.
  computation->matchMap[3][7] = CtbVect2<double>(1, 2);
  // This conversion compiles only while the basic computation is a single, unambiguous base. The
  // delete through it needs a virtual destructor there.
  std::unique_ptr<CqlStitchingComputationBasic> basic(computation.release());
  basic.reset();  // the sanitizer sees a leak or a mismatched delete here
}

TEST(AutoStitchData, OwnsItsPyramidsAndCandidates) {
  auto data = std::make_unique<CqlAutoStitchData>();
  EXPECT_EQ(data->nextPointId, -1);
  EXPECT_FALSE(data->firstPyramid);
  EXPECT_EQ(data->imageWidth, 0);
  // Nothing in the test deletes this image; it has to go with the pyramid built from it.
  auto* grey = new CqlGreyImage(32, 24);
  data->firstPyramid = std::make_unique<CtbPyramid>(grey, 2, true);
  data->pairResults[4].push_back(CtbMatrix33::Identity());
  data->pairResults[4].push_back(CtbMatrix33::Zero());
  EXPECT_EQ(data->firstPyramid.GetLevelCount(), 2);
  // Each level halves the one before: 32 pixels at level 0, 16 at level 1.
  EXPECT_EQ(data->firstPyramid.GetLevelWidth(1), 16);
  data.reset();
}

TEST(ScoredPairs, AscendingWithEqualScoresInInsertionOrder) {
  ScoredPairSet set;
  set.Insert(2.0, 1, 2);
  set.Insert(0.0, 1, 3);
  set.Insert(2.0, 2, 3);
  set.Insert(5.0, 3, 4);
  set.Insert(0.0, 1, 4);
  std::vector<std::pair<int, int>> fromTop;
  for (auto it = set.HighestFirst(); it != set.LowestLast(); ++it) fromTop.emplace_back(it->first, it->second);
  // Walking from the top reverses insertion order among equals: of the two pairs scoring 2.0, {2,
  // 3} went in last and comes out first.
  const std::vector<std::pair<int, int>> expected{{3, 4}, {2, 3}, {1, 2}, {1, 4}, {1, 3}};
  EXPECT_EQ(fromTop, expected);
}

TEST(ScoredPairs, LinkingThresholdIsTheScoreBelowTheTopK) {
  struct Case {
    const char* name;
    int shots;
    int pairs;
    double expected;
  };
  // Four shots: 6 pairs, k = 7 > 6 entries -> -1. Ten shots: 45 pairs, k = 22 -> the 23rd highest.
  for (const Case& c : {Case{"four shots", 4, 6, -1.0}, Case{"ten shots", 10, 45, 22.0},
                        Case{"no pairs", 3, 0, -1.0}}) {
    ScoredPairSet set;
    // With 45 pairs the top 22 scores are 44 down to 23, so the next one below is 22.
    for (int p = 0; p < c.pairs; ++p) set.Insert(double(p), p, p + 1);  // scores 0 .. pairs-1
    EXPECT_DOUBLE_EQ(set.LinkingThreshold(c.shots), c.expected) << c.name;
  }
}

TEST(ScoredPairs, FindTakesTheHighestEntryOfExactlyThatOrder) {
  ScoredPairSet set;
  // The reversed pair holds the highest score, so a lookup that ignored order would return 3.0 for
  // (1, 3).
  set.Insert(3.0, 3, 1);
  set.Insert(0.0, 1, 3);
  set.Insert(1.0, 1, 3);
  ASSERT_NE(set.Find(1, 3), nullptr);
  EXPECT_DOUBLE_EQ(set.Find(1, 3)->score, 1.0);
  EXPECT_DOUBLE_EQ(set.Find(3, 1)->score, 3.0);
  EXPECT_EQ(set.Find(2, 3), nullptr);
}

}  // namespace
