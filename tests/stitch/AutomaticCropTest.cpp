#include "stitch/AutomaticCrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SyntheticScene.h"

namespace {

std::unique_ptr<CtbCropMask> MakeMask(int w, int h, unsigned char value) {
  auto mask = std::make_unique<CtbCropMask>(w, h, true);
  for (int y = 0; y < h; ++y) std::fill(mask->Row(y), mask->Row(y) + w, CtbGrayT<unsigned char>(value));
  return mask;
}

void FillRect(CtbCropMask& mask, const CtbRect& r, unsigned char value) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) mask.Row(y)[x] = value;
}

int64_t AreaOf(const CtbRect& r) { return int64_t(r.Width()) * r.Height(); }

// Every pixel of the rectangle is set, checked pixel by pixel, and the rectangle lies in the mask.
bool HoldsOnlyValidPixels(const CtbCropMask& mask, const CtbRect& r) {
  if (r.Width() == 0 && r.Height() == 0) return true;
  if (r.left < 0 || r.top < 0 || r.right > mask.GetWidth() || r.bottom > mask.GetHeight()) return false;
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (mask.Row(y)[x] == 0) return false;
  return true;
}

// The area of the largest rectangle of set pixels, by the histogram-and-stack method over each row.
int64_t LargestValidArea(const CtbCropMask& mask) {
  const int W = mask.GetWidth(), H = mask.GetHeight();
  std::vector<int> heights(size_t(W) + 1, 0);
  int64_t best = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) heights[size_t(x)] = mask.Row(y)[x] != 0 ? heights[size_t(x)] + 1 : 0;
    std::vector<int> stack;
    for (int x = 0; x <= W; ++x) {
      const int hx = x < W ? heights[size_t(x)] : 0;
      while (!stack.empty() && heights[size_t(stack.back())] >= hx) {
        const int top = stack.back();
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        best = std::max<int64_t>(best, int64_t(heights[size_t(top)]) * (x - left));
      }
      if (x < W) stack.push_back(x);
    }
  }
  return best;
}

TEST(AutomaticCrop, AFullMaskGivesTheWholeImageInEveryMode) {
  const auto mask = MakeMask(173, 91, 255);
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(GrowValidRectangle(*mask, mode, CtbPoint(-1, -1)), CtbRect(0, 0, 173, 91));
  EXPECT_EQ(FindCropRectangle(*mask, CtbPoint(-1, -1)), CtbRect(0, 0, 173, 91));
}

TEST(AutomaticCrop, AnUnknownModeOrAnEmptyMaskGivesTheEmptyRectangle) {
  const auto mask = MakeMask(50, 50, 255);
  EXPECT_EQ(GrowValidRectangle(*mask, 3, CtbPoint(-1, -1)), CtbRect());
  EXPECT_EQ(GrowValidRectangle(*mask, -1, CtbPoint(-1, -1)), CtbRect());
  const auto empty = MakeMask(0, 0, 0);
  EXPECT_EQ(FindCropRectangle(*empty, CtbPoint(-1, -1)), CtbRect());
  const auto none = MakeMask(40, 30, 0);
  EXPECT_EQ(FindCropRectangle(*none, CtbPoint(-1, -1)), CtbRect());
}

TEST(AutomaticCrop, AHorizontalBandIsFoundByTheWideModeOnly) {
  // Valid exactly on rows 30 to 59: the centre (150, 60) is invalid.
  auto mask = MakeMask(300, 120, 0);
  FillRect(*mask, CtbRect(0, 30, 300, 60), 255);
  EXPECT_EQ(GrowValidRectangle(*mask, 0, CtbPoint(-1, -1)), CtbRect());
  EXPECT_EQ(GrowValidRectangle(*mask, 1, CtbPoint(-1, -1)), CtbRect(0, 30, 300, 60));
  EXPECT_EQ(GrowValidRectangle(*mask, 2, CtbPoint(-1, -1)), CtbRect());
  EXPECT_EQ(FindCropRectangle(*mask, CtbPoint(-1, -1)), CtbRect(0, 30, 300, 60));
}

TEST(AutomaticCrop, AVerticalBandIsFoundByTheTallMode) {
  auto mask = MakeMask(120, 300, 0);
  FillRect(*mask, CtbRect(30, 0, 60, 300), 255);
  EXPECT_EQ(FindCropRectangle(*mask, CtbPoint(-1, -1)), CtbRect(30, 0, 60, 300));
}

TEST(AutomaticCrop, EmptyAndInvertedRectanglesHoldNoInvalidPixel) {
  const auto mask = MakeMask(20, 20, 0);
  EXPECT_TRUE(IsRectValid(*mask, CtbRect(5, 5, 5, 15)));
  EXPECT_TRUE(IsRectValid(*mask, CtbRect(5, 15, 10, 5)));
  EXPECT_FALSE(IsRectValid(*mask, CtbRect(5, 5, 6, 6)));
}

TEST(AutomaticCrop, VeryWideAndVeryTallMasksEnd) {
  // 10 x W / H and 10 x H / W truncate to zero here: the growth must still end, with valid pixels.
  for (const auto& [w, h] : {std::pair{2000, 150}, std::pair{150, 2000}, std::pair{3000, 7}, std::pair{7, 3000}}) {
    auto mask = MakeMask(w, h, 0);
    FillRect(*mask, CtbRect(w / 10, h / 10, w - w / 10, h - h / 10), 255);
    const CtbRect r = FindCropRectangle(*mask, CtbPoint(-1, -1));
    EXPECT_TRUE(HoldsOnlyValidPixels(*mask, r)) << w << "x" << h;
    EXPECT_GE(AreaOf(r), LargestValidArea(*mask) * 8 / 10) << w << "x" << h;
  }
}

// A coverage mask as a render leaves it: the union of a few turned rectangles (the footprints of the
// shots) around the middle of the image, with every pixel of the union set.
std::unique_ptr<CtbCropMask> RandomCoverage(uint64_t seed, int& w, int& h) {
  testsupport::SceneRandom random(seed);
  w = int(random.Uniform(120, 480));
  h = int(random.Uniform(80, 320));
  auto mask = MakeMask(w, h, 0);
  const int shots = 1 + int(random.Uniform(0, 5));
  for (int s = 0; s < shots; ++s) {
    const double cx = w * random.Uniform(0.3, 0.7), cy = h * random.Uniform(0.3, 0.7);
    const double hw = w * random.Uniform(0.2, 0.45), hh = h * random.Uniform(0.25, 0.5);
    const double angle = random.Uniform(-0.15, 0.15), c = std::cos(angle), sn = std::sin(angle);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double u = c * (x - cx) + sn * (y - cy), v = -sn * (x - cx) + c * (y - cy);
        if (std::fabs(u) <= hw && std::fabs(v) <= hh) mask->Row(y)[x] = 255;
      }
  }
  // The middle is covered, as it is in a panorama.
  FillRect(*mask, CtbRect(w / 2 - 6, h / 2 - 6, w / 2 + 6, h / 2 + 6), 255);
  return mask;
}

class AutomaticCropRandomTest : public ::testing::TestWithParam<int> {};

TEST_P(AutomaticCropRandomTest, HoldsOnlyValidPixelsAndMostOfTheLargestRectangle) {
  int w = 0, h = 0;
  const auto mask = RandomCoverage(uint64_t(GetParam()) * 7919 + 13, w, h);
  const CtbRect r = FindCropRectangle(*mask, CtbPoint(-1, -1));
  EXPECT_TRUE(HoldsOnlyValidPixels(*mask, r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  const int64_t largest = LargestValidArea(*mask);
  EXPECT_GE(AreaOf(r) * 10, largest * 8) << "found " << AreaOf(r) << " of " << largest << " in " << w << "x" << h;
}

INSTANTIATE_TEST_SUITE_P(Masks, AutomaticCropRandomTest, ::testing::Range(0, 40),
                         [](const ::testing::TestParamInfo<int>& info) { return "Mask" + std::to_string(info.param); });

}  // namespace

namespace {

// A panorama's mask: covered between two curved edges, with single uncovered pixels on and beside
// the rows and columns where the search's summaries of 64 pixels meet.
std::unique_ptr<CtbCropMask> CurvedMaskWithHoles(int w, int h, const std::vector<CtbPoint>& holes) {
  auto mask = MakeMask(w, h, 0);
  for (int x = 0; x < w; ++x) {
    const int bend = int(h * 0.12 * std::sin(3.14159265358979 * x / w));
    FillRect(*mask, CtbRect(x, std::max(0, 20 - bend), x + 1, std::min(h, h - 25 + bend)), 255);
  }
  for (const CtbPoint& p : holes) mask->Row(p.y)[p.x] = 0;
  return mask;
}

}  // namespace

// Wherever the holes fall, the rectangle holds only covered pixels, and none of its sides can
// move out by one pixel over covered pixels (each side was pushed out as far as it goes).
TEST(AutomaticCrop, HolesOnAndBesideTheSummarisedRunsAreNeverCoveredAndNeverStopASideEarly) {
  const int w = 900, h = 300;
  for (const int y : {63, 64, 65, 127, 128, 191, 192, 255, 256}) {
    for (const int x : {200, 255, 256, 449, 450, 511, 512, 700}) {
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      const auto mask = CurvedMaskWithHoles(w, h, {CtbPoint(x, y)});
      const CtbRect r = FindCropRectangle(*mask, CtbPoint(-1, -1));
      ASSERT_GT(AreaOf(r), 0);
      EXPECT_TRUE(HoldsOnlyValidPixels(*mask, r));
      EXPECT_TRUE(IsRectValid(*mask, r));
      EXPECT_FALSE(r.left > 0 && HoldsOnlyValidPixels(*mask, CtbRect(r.left - 1, r.top, r.left, r.bottom)));
      EXPECT_FALSE(r.right < w && HoldsOnlyValidPixels(*mask, CtbRect(r.right, r.top, r.right + 1, r.bottom)));
      EXPECT_FALSE(r.top > 0 && HoldsOnlyValidPixels(*mask, CtbRect(r.left, r.top - 1, r.right, r.top)));
      EXPECT_FALSE(r.bottom < h && HoldsOnlyValidPixels(*mask, CtbRect(r.left, r.bottom, r.right, r.bottom + 1)));
      for (int mode = 0; mode < 3; ++mode)
        EXPECT_TRUE(HoldsOnlyValidPixels(*mask, GrowValidRectangle(*mask, mode, CtbPoint(-1, -1))));
    }
  }
}
