#include "stitch/StitchStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string TextOf(StitchStatus status) {
  StitchTrace trace;
  StitchStatusText(status);
  return trace.Text();
}

TEST(StitchStatusTest, EachCodeAddsItsTraceText) {
  const struct {
    StitchStatus status;
    const char* text;
  } cases[] = {
      {kStitchSuccess, "SUCCESS "},
      {kStitchAborted, "ABORTED "},
      {kStitchUnspecifiedFailure, "UNSPECIFIED FAILURE "},
      {kStitchNoOverlappingShots, "NO OVERLAPPING SHOTS "},
      {kStitchOverlapsTooSmall, "ALL OVERLAPS TOO SMALL "},
      {kStitchTooFewPoints, "TOO FEW POINTS IN OVERLAP "},
      {kStitchAlreadyStitched, "ALREADY STITCHED WITH ALL OVERLAPS "},
      {kStitchFocalTooSmall, "FOCAL TOO SMALL "},
  };
  for (const auto& c : cases) EXPECT_EQ(TextOf(c.status), c.text) << "status " << c.status;
}

TEST(StitchStatusTest, CodesOutsideTheRangeAddNothing) {
  for (StitchStatus status : {-1, 8, 1000, INT32_MIN}) EXPECT_EQ(TextOf(status), "") << "status " << status;
}

TEST(StitchStatusTest, ConsecutiveFailuresShareOneLine) {
  StitchTrace trace;
  StitchStatusText(kStitchTooFewPoints);
  StitchStatusText(kStitchOverlapsTooSmall);
  EXPECT_EQ(trace.Text(), "TOO FEW POINTS IN OVERLAP ALL OVERLAPS TOO SMALL ");
}

// The steps that fail in a run that succeeds print nothing: the windowed wizard printed
// "UNSPECIFIED FAILURE" on its standard output for links tried and made another way.
TEST(StitchStatusTest, WithoutATraceNothingIsPrinted) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (StitchStatus status = -1; status <= 8; ++status) StitchStatusText(status);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A trace begun after them holds none of them.
  StitchTrace trace;
  EXPECT_EQ(trace.Text(), "");
}

// A trace begun while another is kept keeps the texts until it ends; the other then keeps them again.
TEST(StitchStatusTest, AnInnerTraceKeepsTheTextsWhileItLives) {
  StitchTrace outer;
  StitchStatusText(kStitchAborted);
  {
    StitchTrace inner;
    StitchStatusText(kStitchTooFewPoints);
    EXPECT_EQ(inner.Text(), "TOO FEW POINTS IN OVERLAP ");
  }
  StitchStatusText(kStitchFocalTooSmall);
  EXPECT_EQ(outer.Text(), "ABORTED FOCAL TOO SMALL ");
}

// Pairs are linked on several threads at once: every text is kept whole.
TEST(StitchStatusTest, TextsFromSeveralThreadsAreKeptWhole) {
  StitchTrace trace;
  std::vector<std::thread> threads;
  for (StitchStatus status : {kStitchTooFewPoints, kStitchOverlapsTooSmall, kStitchUnspecifiedFailure})
    threads.emplace_back([status] {
      for (int k = 0; k < 200; ++k) StitchStatusText(status);
    });
  for (std::thread& thread : threads) thread.join();
  const std::vector<StitchStatus> kept = StitchStatusesOfTrace(trace.Text());
  EXPECT_EQ(kept.size(), 600u);
  for (StitchStatus status : {kStitchTooFewPoints, kStitchOverlapsTooSmall, kStitchUnspecifiedFailure})
    EXPECT_EQ(std::count(kept.begin(), kept.end(), status), 200) << "status " << status;
}

// The notes a windowless run prints: each failure that names its cause in words, none for success or
// for the unspecified failure.
TEST(StitchStatusTest, EachFailureThatNamesItsCauseIsWorded) {
  const struct {
    StitchStatus status;
    const char* words;
  } cases[] = {
      {kStitchSuccess, ""},
      {kStitchAborted, "a step was stopped before it ended"},
      {kStitchUnspecifiedFailure, ""},
      {kStitchNoOverlappingShots, "a photograph overlaps none of those placed"},
      {kStitchOverlapsTooSmall, "a photograph overlaps those placed too little"},
      {kStitchTooFewPoints, "too few points matched where two photographs overlap"},
      {kStitchAlreadyStitched, "a photograph was already joined to every one it overlaps"},
      {kStitchFocalTooSmall, "the focal length came out below what the lens model takes"},
      {-1, ""},
      {8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StitchStatusWords(c.status), c.words) << "status " << c.status;
}

TEST(StitchStatusTest, ATraceReadsBackAsItsStatusesInOrder) {
  StitchTrace kept;
  for (StitchStatus status : {kStitchUnspecifiedFailure, kStitchTooFewPoints, kStitchUnspecifiedFailure,
                              kStitchAlreadyStitched, kStitchSuccess, kStitchOverlapsTooSmall})
    StitchStatusText(status);
  const std::string trace = kept.Text();
  EXPECT_EQ(StitchStatusesOfTrace(trace),
            (std::vector<StitchStatus>{kStitchUnspecifiedFailure, kStitchTooFewPoints, kStitchUnspecifiedFailure,
                                       kStitchAlreadyStitched, kStitchSuccess, kStitchOverlapsTooSmall}));
  // Words of no status are passed over up to their blank.
  EXPECT_EQ(StitchStatusesOfTrace("conflict() problems FOCAL TOO SMALL TOO FEW POINTS"),
            (std::vector<StitchStatus>{kStitchFocalTooSmall}));
  EXPECT_TRUE(StitchStatusesOfTrace("").empty());
}

}  // namespace
