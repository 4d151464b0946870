/*
 * Tests the record that carries one render's settings, images and deformation data. Size, format,
 * orientation or crop are set first, and CreateOutputImage then builds the output image and its
 * mask from them. Other tests follow ownership: an image the record made is its own, while one
 * handed in stays with the caller. Reset is checked field by field, since it clears part of the
 * state and keeps the rest.
 */
#include "stitch/CqlRenderingData.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "geometry/CtbDelaunayTriangulation.h"
#include "image/CtbImage.h"

namespace {

// True when every byte of every row of the image's pixels is zero.
bool AllZero(CtbImage& image) {
  unsigned char** rows = image.GetRows();
  // Bytes of pixels in a row: 37 pixels of 3 channels at 16 bits take 37 * 3 * 16 / 8 = 222.
  // Anything a row may hold past them is not looked at.
  const int bytes = image.GetWidth() * image.GetChannelCount() * image.GetBitsPerChannel() / 8;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int i = 0; i < bytes; ++i)
      if (rows[y][i] != 0) return false;
  return true;
}

// One format and the output image expected for it; the test derives the expected mask from the
// bits alone.
struct PixelTypeCase {
  int channels;
  int bits;
  PixelTypeId expected;  // 0: no output image
  const char* name;
};

class RenderingDataPixelTypeTest : public ::testing::TestWithParam<PixelTypeCase> {};

TEST_P(RenderingDataPixelTypeTest, CreatesTheOutputImageOfItsChannelsAndBitsCleared) {
  const PixelTypeCase& c = GetParam();
  CqlRenderingData data;
  data.width = 37;
  data.height = 21;
  data.channels = c.channels;
  data.bitsPerChannel = c.bits;
  data.CreateOutputImage(true);
  if (c.expected == 0) {
    EXPECT_EQ(data.outputImage, nullptr);
  } else {
    ASSERT_NE(data.outputImage, nullptr);
    EXPECT_EQ(data.outputImage->GetPixelType(), c.expected);
    EXPECT_EQ(data.outputImage->GetWidth(), 37);
    EXPECT_EQ(data.outputImage->GetHeight(), 21);
    EXPECT_TRUE(AllZero(*data.outputImage));
  }
  // The mask depends on the depth and not on the channels: 2 channels at 8 bits give a grey mask
  // though there is no output image, while 12 bits give neither.
  if (c.bits == 8 || c.bits == 16) {
    ASSERT_NE(data.maskImage, nullptr);
    EXPECT_EQ(data.maskImage->GetPixelType(), c.bits == 8 ? kPixelGray8 : kPixelGray16);
    EXPECT_TRUE(AllZero(*data.maskImage));
  } else {
    EXPECT_EQ(data.maskImage, nullptr);
  }
  EXPECT_TRUE(data.ownsOutputImage);
}

// The lambda names each case; GoogleTest accepts only letters, digits and underscores there, and
// each name once.
INSTANTIATE_TEST_SUITE_P(
    Types, RenderingDataPixelTypeTest,
    ::testing::Values(PixelTypeCase{1, 8, kPixelGray8, "Grey8"}, PixelTypeCase{1, 16, kPixelGray16, "Grey16"},
                      PixelTypeCase{3, 8, kPixelColor, "Colour8"}, PixelTypeCase{3, 16, kPixelColor16, "Colour16"},
                      PixelTypeCase{4, 8, kPixelRGBA, "Rgba8"}, PixelTypeCase{4, 16, kPixelRGBA16, "Rgba16"},
                      PixelTypeCase{2, 8, PixelTypeId(0), "TwoChannelsNoImageButMask"},
                      PixelTypeCase{3, 12, PixelTypeId(0), "TwelveBitsNeither"}),
    [](const ::testing::TestParamInfo<PixelTypeCase>& info) { return std::string(info.param.name); });

TEST(RenderingData, TransposingOrientationsExchangeTheImageSides) {
  for (int orientation = 0; orientation <= 8; ++orientation) {
    CqlRenderingData data;
    data.width = 600;
    data.height = 300;
    data.orientation = orientation;
    data.CreateOutputImage(false);
    ASSERT_NE(data.outputImage, nullptr);
    // These four orientations swap the sides, so 600 x 300 becomes 300 x 600; 0, 3, 6, 7 and 8
    // keep them.
    const bool transposed = orientation == 1 || orientation == 2 || orientation == 4 || orientation == 5;
    EXPECT_EQ(data.outputImage->GetWidth(), transposed ? 300 : 600) << orientation;
    EXPECT_EQ(data.outputImage->GetHeight(), transposed ? 600 : 300) << orientation;
  }
}

TEST(RenderingData, TheCropSizesTheImage) {
  CqlRenderingData data;
  data.width = 600;
  data.height = 300;
  data.cropFlag = true;
  data.cropX = 10;
  data.cropY = 20;
  data.cropWidth = 70;
  data.cropHeight = 40;
  data.CreateOutputImage(true);
  // The crop's sides replace 600 x 300; its offset of 10, 20 has no part in the size.
  EXPECT_EQ(data.outputImage->GetWidth(), 70);
  EXPECT_EQ(data.maskImage->GetHeight(), 40);
}

TEST(RenderingData, AZeroSizeLeavesThePreviousImagesInPlace) {
  CqlRenderingData data;
  data.width = 10;
  data.height = 10;
  data.CreateOutputImage(true);
  CtbImage* image = data.outputImage;
  CtbImage* mask = data.maskImage;
  // One side of 0 is enough: the call has to leave before it releases or replaces anything, so
  // both pointers stay as they were.
  data.height = 0;
  data.CreateOutputImage(true);
  EXPECT_EQ(data.outputImage, image);
  EXPECT_EQ(data.maskImage, mask);
}

TEST(RenderingData, AHandedInImageOutlivesTheRecord) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(8, 8, true);
  {
    CqlRenderingData data(image.get());
    EXPECT_EQ(data.outputImage, image.get());
    EXPECT_FALSE(data.ownsOutputImage);
    // For an image the record does not own, releasing only drops the pointer.
    data.ReleaseOutputImage();
    EXPECT_EQ(data.outputImage, nullptr);
    // Set again so that the record also goes out of scope while it points at the caller's image.
    data.outputImage = image.get();
  }
  // Still alive: the sanitiser would report a use after free here otherwise.
  image->Row(0)[0] = CtbColor(1, 2, 3);
  EXPECT_EQ(image->Row(0)[0], CtbColor(1, 2, 3));
}

TEST(RenderingData, ResetClearsTheRenderStateButKeepsObservationsCameraAndRectangles) {
  CqlRenderingData data;
  data.observations[4][1] = CtbVect2<double>(1, 2);
  data.targets[1][4] = CtbVect2<double>(3, 4);
  data.displacements[1][4] = CtbVect2<double>(5, 6);
  // The mesh is built in memory of the record's own manager, so Reset must empty the map along
  // with the blocks, or the map would keep a dangling pointer.
  void* memory = data.memManager.Allocate(sizeof(CtbDelaunayTriangulation));
  data.meshes[1] = new (memory) CtbDelaunayTriangulation(&data.memManager);
  data.borderCounter = 9;
  data.projection = 4;
  data.cubeFace = 5;
  data.blockMode = 1;
  data.orientation = 3;
  data.deformationOff = 1;
  data.sharpenLevel = 2;
  data.referenceWidth = 5;
  data.referenceFocal = 7;
  data.width = 100;
  data.height = 50;
  data.channels = 4;
  data.bitsPerChannel = 16;
  data.cropFlag = true;
  data.cropX = 3;
  data.tileFlag = true;
  data.tileWidth = 40;
  data.auxiliaryFlag = true;
  data.camera.focal = 1234;
  data.CreateOutputImage(true);
  data.Reset();
  EXPECT_EQ(data.observations.size(), 1u);
  EXPECT_TRUE(data.targets.empty());
  EXPECT_TRUE(data.displacements.empty());
  EXPECT_TRUE(data.meshes.empty());
  EXPECT_EQ(data.memManager.GetBlockCount(), 0u);
  EXPECT_EQ(data.borderCounter, 0);
  EXPECT_EQ(data.outputImage, nullptr);
  EXPECT_EQ(data.maskImage, nullptr);
  EXPECT_EQ(data.projection, 0);
  EXPECT_EQ(data.cubeFace, 0);
  EXPECT_EQ(data.blockMode, 0);
  EXPECT_EQ(data.orientation, 0);
  EXPECT_EQ(data.deformationOff, 0);
  EXPECT_EQ(data.sharpenLevel, 0);
  EXPECT_EQ(data.referenceWidth, 0);
  EXPECT_EQ(data.referenceFocal, 0);
  EXPECT_EQ(data.width, 0);
  EXPECT_EQ(data.height, 0);
  // The format goes back to 8-bit colour, not to 0.
  EXPECT_EQ(data.channels, 3);
  EXPECT_EQ(data.bitsPerChannel, 8);
  EXPECT_FALSE(data.cropFlag);
  EXPECT_FALSE(data.tileFlag);
  EXPECT_FALSE(data.auxiliaryFlag);
  // Only the flags are cleared: the rectangles keep their numbers, so a flag raised again meets
  // the old values.
  EXPECT_EQ(data.cropX, 3);
  EXPECT_EQ(data.tileWidth, 40);
  EXPECT_EQ(data.camera.focal, 1234);
}

}  // namespace
