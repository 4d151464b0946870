#include "stitch/StitchStatus.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
