/*
 * Checks how a thumbnail makes its picture from a source image and how its rectangle behaves.
 * MakeImage shrinks the source until its larger side has the wanted size, turns or mirrors it by
 * an orientation code and stores RGBA pixels. The tests follow coloured corners through the codes,
 * then look at sizes, at sources that give no picture, and at rounding in the rectangle.
 */
#include "ui/CtbThumbnail.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image/CtbImage.h"

namespace {

// A 6 x 4 colour image whose four corners differ, to follow them through a turn or a mirror.
std::unique_ptr<CtbImage> Corners() {
  auto image = std::make_unique<CtbImageT<CtbColor>>(6, 4, true);
  unsigned char** rows = image->GetRows();
  auto at = [&](int x, int y) -> CtbColor& { return reinterpret_cast<CtbColor*>(rows[y])[x]; };
  at(0, 0) = CtbColor(255, 0, 0);    // top-left red
  at(5, 0) = CtbColor(0, 255, 0);    // top-right green
  at(0, 3) = CtbColor(0, 0, 255);    // bottom-left blue
  at(5, 3) = CtbColor(255, 255, 0);  // bottom-right yellow
  return image;
}

std::string Name(const CtbRGBA& p) {
  // Yellow has to be asked first, since its red of 255 would also answer as red.
  if (p.red == 255 && p.green == 255 && p.blue == 0) return "yellow";
  if (p.red == 255) return "red";
  if (p.green == 255) return "green";
  if (p.blue == 255) return "blue";
  return "black";
}

struct OrientationCase {
  const char* name;
  int orientation;
  int width, height;
  const char* topLeft;
  const char* topRight;
  const char* bottomLeft;
};

class ThumbnailOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(ThumbnailOrientation, PictureShowsTheShotAsTransformed) {
  const OrientationCase& c = GetParam();
  const std::unique_ptr<CtbImage> source = Corners();
  CtbThumbnail thumbnail;
  // Size 6 keeps every pixel, so the corners can be followed exactly.
  thumbnail.MakeImage(source.get(), 6, c.orientation);
  ASSERT_TRUE(thumbnail.HasImage());
  CtbImage* picture = thumbnail.GetImage();
  EXPECT_EQ(picture->GetPixelType(), kPixelRGBA);
  // The corners below are found through the expected sizes, so a wrong size has to stop the test
  // before a pixel outside the picture is read.
  ASSERT_EQ(picture->GetWidth(), c.width);
  ASSERT_EQ(picture->GetHeight(), c.height);
  unsigned char** rows = picture->GetRows();
  auto at = [&](int x, int y) { return reinterpret_cast<CtbRGBA*>(rows[y])[x]; };
  EXPECT_EQ(Name(at(0, 0)), c.topLeft);
  EXPECT_EQ(Name(at(c.width - 1, 0)), c.topRight);
  EXPECT_EQ(Name(at(0, c.height - 1)), c.bottomLeft);
}

// Three corners are enough to tell the codes apart. A quarter turn clockwise makes 6 x 4 into 4 x
// 6 and the left column into the top row, so blue comes to the top left and red to the top right.
// The unknown code 9 leaves the picture as taken.
INSTANTIATE_TEST_SUITE_P(
    Codes, ThumbnailOrientation,
    testing::Values(OrientationCase{"AsTaken", 0, 6, 4, "red", "green", "blue"},
                    OrientationCase{"QuarterClockwise", 1, 4, 6, "blue", "red", "yellow"},
                    OrientationCase{"QuarterCounterClockwise", 2, 4, 6, "green", "yellow", "red"},
                    OrientationCase{"HalfTurn", 3, 6, 4, "yellow", "blue", "green"},
                    OrientationCase{"FlipHorizontally", 4, 6, 4, "green", "red", "yellow"},
                    // Flipped top to bottom, not a plain copy.
                    OrientationCase{"FlipVertically", 5, 6, 4, "blue", "yellow", "red"},
                    OrientationCase{"UnknownCode", 9, 6, 4, "red", "green", "blue"}),
    [](const testing::TestParamInfo<OrientationCase>& info) { return std::string(info.param.name); });

TEST(ThumbnailPicture, LargerSideBecomesTheThumbnailSize) {
  CtbImageT<CtbColor> wide(300, 200, true);
  CtbThumbnail thumbnail;
  thumbnail.MakeImage(&wide, 128, 0);
  ASSERT_TRUE(thumbnail.HasImage());
  EXPECT_EQ(thumbnail.GetImage()->GetWidth(), 128);
  EXPECT_EQ(thumbnail.GetImage()->GetHeight(), 85);
  // Without a source the picture itself is shrunk, and keeps its orientation.
  thumbnail.ApplyOrientation(1);
  thumbnail.MakeImage(nullptr, 64, 1);
  // The turned picture is 85 x 128, so at 64 its width is 42.5 and becomes 42. A second quarter
  // turn would have made it 64 wide: code 1 is not applied again.
  EXPECT_EQ(thumbnail.GetImage()->GetWidth(), 42);
  EXPECT_EQ(thumbnail.GetImage()->GetHeight(), 64);
}

TEST(ThumbnailPicture, GreyAndDeepImagesGiveRgbaPicturesAndFloatImagesNone) {
  CtbThumbnail thumbnail;
  CtbImageT<CtbGrayT<unsigned short>> grey(40, 20, true);
  thumbnail.MakeImage(&grey, 20, 0);
  ASSERT_TRUE(thumbnail.HasImage());
  EXPECT_EQ(thumbnail.GetImage()->GetPixelType(), kPixelRGBA);
  CtbImage* before = thumbnail.GetImage();
  CtbImageT<CtbGrayT<float>> real(40, 20, true);
  thumbnail.MakeImage(&real, 20, 0);
  // A float source leaves the old picture in place, the very same object.
  EXPECT_EQ(thumbnail.GetImage(), before);
  CtbThumbnail empty;
  empty.MakeImage(&real, 20, 0);
  EXPECT_FALSE(empty.HasImage());
  empty.MakeImage(nullptr, 20, 0);
  EXPECT_FALSE(empty.HasImage());
}

TEST(ThumbnailPlace, CentreFollowsTheRectangleAndScalingTruncates) {
  CtbThumbnail thumbnail;
  thumbnail.SetRect(10, 20, 31, 41);
  // The middle of 10 and 31 is 20.5 and becomes 20. Scaled by half, the right and bottom edges
  // give 15.5 and 20.5, cut to 15 and 20.
  EXPECT_EQ(thumbnail.GetCentre(), CtbPoint(20, 30));
  thumbnail.Scale(0.5);
  EXPECT_EQ(thumbnail.GetRect(), CtbRect(5, 10, 15, 20));
  EXPECT_EQ(thumbnail.GetCentre(), CtbPoint(10, 15));
}

}  // namespace
