// A JPEG photo opened at its working size, as the kernel opens photos without high definition: the
// loader's scaled decode, then the image library's shrink to that size. The working image must be
// the one the whole decode shrunk to the same size gives, within a few levels, on detail down to
// the pixel: a zone plate, whose rings come out as moire where the scaled decode lets them through,
// and a textured view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/support/SyntheticScene.h"
#include "tests/support/TempFolder.h"

namespace {

using Colour = CtbImageT<CtbColor>;
using testsupport::TempFolder;

// Rings about the middle whose frequency grows from 0.35 cycles a pixel there to 0.5 at the
// corners, grey.
std::unique_ptr<Colour> ZonePlate(int width, int height) {
  auto image = std::make_unique<Colour>(width, height, true);
  const double corner = std::hypot(width / 2.0, height / 2.0);
  const double pi = 3.14159265358979323846;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double r = std::hypot(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0);
      const auto level = static_cast<uint8_t>(std::lround(127.5 + 127.5 * std::cos(2 * pi * (0.35 * r + 0.15 * r * r / (2 * corner)))));
      image->Row(y)[x] = CtbColor(level, level, level);
    }
  return image;
}

// A view of the synthetic world with a texel about every pixel, each channel a texture of its own.
std::unique_ptr<Colour> TexturedView(int width, int height) {
  const double focal = std::max(width, height) * 40.0 / 36.0;
  const testsupport::SyntheticWorld world(5, int(2 * 3.141592653589793 * focal));
  testsupport::SceneCamera view;
  view.WithSize(width, height).WithTurn(0.0, 0.0, 0.0);
  view.focal = focal;
  return world.RenderColour(view);
}

// Where the working image and the whole decode's shrink differ, in levels of 255 over every channel;
// and, for a grey pattern, how far the working image's pixels stray from the whole decode's mean
// grey away from the picture's two outermost rows and columns and its middle (the rings' moire).
struct Gaps {
  double largest = 0, mean = 0, moire = 0;
};

Gaps Compare(const Colour& working, const Colour& reference) {
  const int w = reference.GetWidth(), h = reference.GetHeight();
  double sum = 0, grey = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) grey += reference.Row(y)[x].green;
  grey /= double(w) * h;
  Gaps gaps;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const CtbColor a = working.Row(y)[x], b = reference.Row(y)[x];
      for (int d : {a.red - b.red, a.green - b.green, a.blue - b.blue}) {
        gaps.largest = std::max(gaps.largest, double(std::abs(d)));
        sum += std::abs(d);
      }
      const bool side = std::min({x, y, w - 1 - x, h - 1 - y}) < 2;
      const bool middle = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < 1.5;
      if (!side && !middle) gaps.moire = std::max(gaps.moire, std::abs(a.green - grey));
    }
  gaps.mean = sum / (3.0 * w * h);
  return gaps;
}

// The pictures are of about 1.5 megapixels, opened at the share of their size that a photo of 24
// or 45 takes to the working size's 307,200 pixels: the scale the loader decodes at, and what the
// decode keeps of detail of a given size in pixels, depend on that share alone. Decoded at 1/8 (a
// mean of each 8 x 8 block) and shrunk by 1.1 or 1.5, the 24-megapixel shares kept 10.5 levels
// of the zone plate's rings (the whole decode 0.5) and differed from the whole decode by up to 22
// levels on the views (3.2 on average); at the library's 1/4, whose transform takes in each
// block's finest coefficients, 12.5 levels of rings remained after a shrink by 2.2.
TEST(JpegWorkingSize, TheWorkingImageIsTheWholeDecodeShrunkWithinAFewLevels) {
  const double of24 = std::sqrt(24e6 / 307200), of45 = std::sqrt(45.4e6 / 307200);
  const std::unique_ptr<Colour> zonePlate = ZonePlate(1536, 1024), view = TexturedView(1536, 1024);
  const std::unique_ptr<Colour> portrait(view->Rotate90());
  // 1500 is no multiple of 8: at 3/8 or 5/8 its side is no whole number of pixels.
  const std::unique_ptr<Colour> cropped(view->Crop(18, 12, 1500, 1000));
  ASSERT_TRUE(portrait && cropped);
  struct Case {
    const char* name;
    const Colour* picture;
    double shrink;  // of a 24 or 45 megapixel photo to its working size
    double largest, mean, moire;  // the bounds
  };
  const Case cases[] = {
      {"zone plate, a 24 MP share", zonePlate.get(), of24, 5, 0.6, 4.5},
      {"zone plate, a 45 MP share", zonePlate.get(), of45, 4, 0.5, 3.5},
      {"view, a 24 MP share", view.get(), of24, 3, 0.3, -1},
      {"portrait view, a 24 MP share", portrait.get(), of24, 3, 0.3, -1},
      {"view, a 45 MP share", view.get(), of45, 3, 0.3, -1},
      {"view 1500 pixels wide, a 24 MP share", cropped.get(), of24, 3, 0.3, -1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("photo.jpg");
    ASSERT_TRUE(CtbJPGSaver(90).Save(c.picture, path));
    const double shrink = c.shrink;
    CtbImageSequence sequence(CtbString(path), 0, 0, 1, 0, kPixelColor,
                              [shrink](int width, int height, int& leastWidth, int& leastHeight) {
                                leastWidth = int(width / shrink);
                                leastHeight = int(height / shrink);
                              });
    const int w = int(c.picture->GetWidth() / shrink), h = int(c.picture->GetHeight() / shrink);
    ASSERT_TRUE(sequence.IsReduced());
    auto* working = dynamic_cast<Colour*>(sequence.GetImage(sequence.GetFirstFrame()));
    ASSERT_NE(working, nullptr);
    ASSERT_EQ(working->GetWidth(), w);
    ASSERT_EQ(working->GetHeight(), h);

    const CtbLoadedImage whole = CtbImageLoaderRegistry::Shared().ReadImage(path.c_str());
    std::unique_ptr<CtbImage> decoded(whole.image);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->GetWidth(), c.picture->GetWidth());
    std::unique_ptr<CtbImage> reference(decoded->Resample(w, h));
    ASSERT_NE(reference, nullptr);
    const Gaps gaps = Compare(*working, *static_cast<Colour*>(reference.get()));
    EXPECT_LE(gaps.largest, c.largest);
    EXPECT_LE(gaps.mean, c.mean);
    if (c.moire >= 0) {
      EXPECT_LE(gaps.moire, c.moire);
    }
  }
}

// The scale the loader decodes at: the smallest of 3/8, 5/8 and 6/8 that is at least twice the size
// asked for and keeps both sides whole, else the whole picture.
TEST(JpegWorkingSize, TheDecodeIsTwiceTheSizeAskedForAtAScaleThatKeepsBothSidesWhole) {
  struct Case {
    int width, height;             // the file's
    int leastWidth, leastHeight;   // asked for
    int decodedWidth, decodedHeight;
  };
  const Case cases[] = {
      {336, 248, 63, 46, 126, 93},    // 3/8
      {336, 248, 64, 46, 210, 155},   // 5/8: 3/8 is less than twice 64
      {336, 248, 105, 77, 210, 155},  // 5/8
      {336, 248, 106, 77, 252, 186},  // 6/8
      {336, 248, 126, 93, 252, 186},  // 6/8
      {336, 248, 127, 93, 336, 248},  // whole: 6/8 is less than twice 127
      {332, 248, 42, 31, 249, 186},   // 6/8: 3/8 and 5/8 of 332 are no whole numbers
      {333, 250, 10, 10, 333, 250},   // whole: no scale keeps 333 whole
      {336, 248, 0, 0, 336, 248},     // nothing asked for: whole
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " asked " << c.leastWidth << " x "
                                    << c.leastHeight);
    Colour picture(c.width, c.height, true);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) picture.Row(y)[x] = CtbColor(uint8_t(x), uint8_t(y), uint8_t(x + y));
    const std::string path = folder.File("photo.jpg");
    ASSERT_TRUE(CtbJPGSaver(90).Save(&picture, path));
    const CtbLoadedImage read = CtbImageLoaderRegistry::Shared().ReadReduced(
        path.c_str(), [&c](int, int, int& leastWidth, int& leastHeight) {
          leastWidth = c.leastWidth;
          leastHeight = c.leastHeight;
        });
    std::unique_ptr<CtbImage> image(read.image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), c.decodedWidth);
    EXPECT_EQ(image->GetHeight(), c.decodedHeight);
    EXPECT_EQ(read.fileWidth, c.width);
    EXPECT_FALSE(read.pixelsMissing);
  }
}

}  // namespace
