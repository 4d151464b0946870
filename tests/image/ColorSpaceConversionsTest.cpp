#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/ColorSpaceConversions.h"

namespace {

struct Triple {
  int first, second, third;  // red byte, green byte, blue byte
};

CtbColorImage ImageOf(const std::vector<CtbColor>& pixels) {
  CtbColorImage image(int(pixels.size()), 1);
  for (size_t i = 0; i < pixels.size(); ++i) image.Row(0)[i] = pixels[i];
  return image;
}

// YCbCr of one colour by the image form, which the chroma key uses.
CtbColor ChromaOf(const CtbColor& colour) {
  const CtbColorImage one = ImageOf({colour});
  CtbColorImage converted(1, 1);
  ConvertImageToYCbCr(one, converted);
  return converted.Row(0)[0];
}

Triple Components(const CtbColor& p) { return {p.red, p.green, p.blue}; }
Triple SignedComponents(const CtbColor& p) { return {p.red, int8_t(p.green), int8_t(p.blue)}; }

::testing::AssertionResult Near(const Triple& got, const Triple& want, int tolerance) {
  if (std::abs(got.first - want.first) <= tolerance && std::abs(got.second - want.second) <= tolerance &&
      std::abs(got.third - want.third) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.first << ", " << got.second << ", " << got.third
                                       << "), want (" << want.first << ", " << want.second << ", "
                                       << want.third << ")";
}

// The BT.601 studio-range colour-bar values (100 % bars) as the standard tabulates them, rounded.
struct BarCase {
  CtbColor rgb;
  Triple ycbcr;
};
const BarCase kBars[] = {
    {CtbColor(0, 0, 0), {16, 128, 128}},       {CtbColor(255, 255, 255), {235, 128, 128}},
    {CtbColor(255, 0, 0), {81, 90, 240}},      {CtbColor(0, 255, 0), {145, 54, 34}},
    {CtbColor(0, 0, 255), {41, 240, 110}},     {CtbColor(255, 255, 0), {210, 16, 146}},
    {CtbColor(0, 255, 255), {170, 166, 16}},   {CtbColor(255, 0, 255), {106, 202, 222}},
};

}  // namespace

TEST(ColorSpaceConversions, YCbCrOfTheColourBarsMatchesTheStandardTable) {
  std::vector<CtbColor> colours;
  for (const BarCase& c : kBars) colours.push_back(c.rgb);
  const CtbColorImage source = ImageOf(colours);
  CtbColorImage converted(source.GetWidth(), 1);
  ASSERT_TRUE(ConvertImageToYCbCr(source, converted));
  for (size_t i = 0; i < colours.size(); ++i) {
    SCOPED_TRACE(i);
    // Sums are truncated, not rounded: at most one unit below the tabulated value.
    EXPECT_TRUE(Near(Components(converted.Row(0)[i]), kBars[i].ycbcr, 1));
    CtbColor pixel;
    ConvertPixelToYCbCr(colours[i], pixel);
    EXPECT_TRUE(Near(Components(pixel), kBars[i].ycbcr, 1));
  }
  EXPECT_TRUE(Near(Components(converted.Row(0)[0]), {16, 128, 128}, 0));
}

TEST(ColorSpaceConversions, YCbCrConvertsBackAndClampsBeyondTheRange) {
  std::vector<CtbColor> coded;
  for (const BarCase& c : kBars) coded.push_back(CtbColor(c.ycbcr.first, c.ycbcr.second, c.ycbcr.third));
  coded.push_back(CtbColor(255, 128, 128));  // brighter than studio white
  coded.push_back(CtbColor(0, 128, 128));    // darker than studio black
  coded.push_back(CtbColor(16, 255, 255));   // chroma beyond the range
  const CtbColorImage source = ImageOf(coded);
  CtbColorImage back(source.GetWidth(), 1);
  ASSERT_TRUE(ConvertImageFromYCbCr(source, back));
  for (size_t i = 0; i < std::size(kBars); ++i) {
    SCOPED_TRACE(i);
    // The table values are rounded, so the primaries come back within a couple of units.
    EXPECT_TRUE(Near(Components(back.Row(0)[i]), Components(kBars[i].rgb), 2));
  }
  EXPECT_TRUE(Near(Components(back.Row(0)[0]), {0, 0, 0}, 0));
  EXPECT_TRUE(Near(Components(back.Row(0)[8]), {255, 255, 255}, 0));
  EXPECT_TRUE(Near(Components(back.Row(0)[9]), {0, 0, 0}, 0));
  // R = 1.596 x 127 = 202.7, G = -0.392 x 127 - 0.813 x 127 < 0, B = 2.017 x 127 > 255.
  EXPECT_TRUE(Near(Components(back.Row(0)[10]), {202, 0, 255}, 0));
}

TEST(ColorSpaceConversions, LumaWritesOnlyTheRedByte) {
  const CtbColorImage source = ImageOf({CtbColor(255, 255, 255), CtbColor(0, 255, 0)});
  CtbColorImage luma(2, 1);
  luma.Row(0)[0] = CtbColor(1, 2, 3);
  luma.Row(0)[1] = CtbColor(4, 5, 6);
  ASSERT_TRUE(ConvertImageToLuma(source, luma));
  EXPECT_NEAR(luma.Row(0)[0].red, 235, 1);
  EXPECT_EQ(luma.Row(0)[1].red, 144);  // 0.50412891 x 255 + 16 = 144.55
  EXPECT_EQ(luma.Row(0)[0].green, 2);
  EXPECT_EQ(luma.Row(0)[0].blue, 3);
  EXPECT_EQ(luma.Row(0)[1].green, 5);
  EXPECT_EQ(luma.Row(0)[1].blue, 6);
}

TEST(ColorSpaceConversions, XYZOfPrimariesIsTruncatedAndWhiteZClampsToTheByte) {
  // Hand-computed from the primaries' XYZ rows: red (0.431, 0.222, 0.02) x 255 = (109.9, 56.6, 5.1).
  const CtbColorImage source = ImageOf(
      {CtbColor(255, 0, 0), CtbColor(0, 255, 0), CtbColor(0, 0, 255), CtbColor(255, 255, 255), CtbColor(0, 0, 0)});
  CtbColorImage xyz(source.GetWidth(), 1);
  ASSERT_TRUE(ConvertImageToXYZ(source, xyz));
  // White's Y is 255 on paper but 254.99999... in double arithmetic, and truncation keeps 254.
  const Triple expected[] = {{109, 56, 5}, {87, 180, 33}, {45, 18, 239}, {242, 254, 255}, {0, 0, 0}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(Components(xyz.Row(0)[i]), expected[i], 0));
  }
}

TEST(ColorSpaceConversions, LabMatchesTheCieFormulasWithTheSystemWhitePoint) {
  // Expected values from the CIE definition (cube roots above (6/29)^3, the linear segment
  // below) with white (242, 255, 277), truncated towards zero.
  struct Case {
    CtbColor xyz;  // X in red, Y in green, Z in blue
    Triple lab;
  };
  const Case cases[] = {
      {CtbColor(242, 255, 255), {100, 0, 5}},   {CtbColor(109, 56, 5), {53, 81, 68}},
      {CtbColor(87, 180, 33), {87, -89, 79}},   {CtbColor(45, 18, 239), {31, 78, -107}},
      {CtbColor(120, 130, 110), {76, -3, 12}},  {CtbColor(1, 1, 1), {3, 0, 0}},
      {CtbColor(0, 2, 0), {7, -30, 12}},
      // a* = 500 (1 - 0.428) = 286 clamps to 127; above the threshold Z's cube root is taken even
      // at 0, so b* = 200 x 0.428 = 85.
      {CtbColor(242, 20, 0), {33, 127, 85}},
  };
  std::vector<CtbColor> pixels;
  for (const Case& c : cases) pixels.push_back(c.xyz);
  const CtbColorImage source = ImageOf(pixels);
  CtbColorImage lab(source.GetWidth(), 1);
  ASSERT_TRUE(ConvertXYZToLab(source, lab));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(SignedComponents(lab.Row(0)[i]), cases[i].lab, 0));
  }
}

TEST(ColorSpaceConversions, ChromaKeyCopyKeepsTheKeyedAreaOfTheDestination) {
  // A 12 x 10 blue screen with a grey square in the middle, copied over an orange background.
  const CtbColor screen(0, 0, 255), subject(128, 128, 128), background(255, 128, 0);
  CtbColorImage source(12, 10), destination(12, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      source.Row(y)[x] = (x >= 4 && x < 8 && y >= 3 && y < 7) ? subject : screen;
      destination.Row(y)[x] = background;
    }
  const CtbColor keyColour = ChromaOf(screen);
  const int key = keyColour.blue | (keyColour.green << 8);
  ASSERT_TRUE(ChromaKeyCopy(source, key, 100, destination));

  // Deep inside the screen nothing is copied; the subject's middle is; the border's mean is
  // black, whose chroma (128, 128) is far from blue, so the border is copied.
  EXPECT_EQ(destination.Row(1)[1], background);
  EXPECT_EQ(destination.Row(8)[10], background);
  EXPECT_EQ(destination.Row(4)[5], subject);
  EXPECT_EQ(destination.Row(0)[5], screen);
  EXPECT_EQ(destination.Row(5)[0], screen);
}

TEST(ColorSpaceConversions, ChromaKeyWithThresholdZeroCopiesEveryPixelOffTheKey) {
  CtbColorImage source(5, 5), destination(5, 5, true);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) source.Row(y)[x] = CtbColor(200, 100, 50);
  const CtbColor mean = ChromaOf(CtbColor(200, 100, 50));
  // The key is the interior's exact chroma: only the border (black mean, chroma 128/128) differs.
  const int key = mean.blue | (mean.green << 8);
  ASSERT_TRUE(ChromaKeyCopy(source, key, 0, destination));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool border = x == 0 || y == 0 || x == 4 || y == 4;
      EXPECT_EQ(destination.Row(y)[x], border ? CtbColor(200, 100, 50) : CtbColor(0, 0, 0)) << x << ", " << y;
    }
}

TEST(ColorSpaceConversions, ImagesOfDifferentSizesAreRefused) {
  CtbColorImage source(4, 3, true), destination(3, 3, true);
  destination.Row(1)[1] = CtbColor(9, 9, 9);
  EXPECT_FALSE(ConvertImageToYCbCr(source, destination));
  EXPECT_FALSE(ConvertImageFromYCbCr(source, destination));
  EXPECT_FALSE(ConvertImageToLuma(source, destination));
  EXPECT_FALSE(ConvertImageToXYZ(source, destination));
  EXPECT_FALSE(ConvertXYZToLab(source, destination));
  EXPECT_FALSE(ChromaKeyCopy(source, 0, 0, destination));
  EXPECT_EQ(destination.Row(1)[1], CtbColor(9, 9, 9));
}
