#include "stitch/StitchStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string TextOf(StitchStatus status) {
  testing::internal::CaptureStdout();
  StitchStatusText(status);
  return testing::internal::GetCapturedStdout();
}

TEST(StitchStatusTest, EachCodeWritesItsTraceText) {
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

TEST(StitchStatusTest, CodesOutsideTheRangeWriteNothing) {
  for (StitchStatus status : {-1, 8, 1000, INT32_MIN}) EXPECT_EQ(TextOf(status), "") << "status " << status;
}

TEST(StitchStatusTest, ConsecutiveFailuresShareOneLine) {
  testing::internal::CaptureStdout();
  StitchStatusText(kStitchTooFewPoints);
  StitchStatusText(kStitchOverlapsTooSmall);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TOO FEW POINTS IN OVERLAP ALL OVERLAPS TOO SMALL ");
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
  testing::internal::CaptureStdout();
  for (StitchStatus status : {kStitchUnspecifiedFailure, kStitchTooFewPoints, kStitchUnspecifiedFailure,
                              kStitchAlreadyStitched, kStitchSuccess, kStitchOverlapsTooSmall})
    StitchStatusText(status);
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(StitchStatusesOfTrace(trace),
            (std::vector<StitchStatus>{kStitchUnspecifiedFailure, kStitchTooFewPoints, kStitchUnspecifiedFailure,
                                       kStitchAlreadyStitched, kStitchSuccess, kStitchOverlapsTooSmall}));
  // Words of no status are passed over up to their blank.
  EXPECT_EQ(StitchStatusesOfTrace("conflict() problems FOCAL TOO SMALL TOO FEW POINTS"),
            (std::vector<StitchStatus>{kStitchFocalTooSmall}));
  EXPECT_TRUE(StitchStatusesOfTrace("").empty());
}

}  // namespace
