/*
 * Checks the rules for building an image of one pixel type from another: luma for colour to grey,
 * byte repetition for widening, the high byte for narrowing, zero for added alpha, and the low
 * byte of a rounded float. Single pixels go through One and Converted, while larger images are
 * compared with Luma8 over the widths, SIMD levels and thread counts tried. The last tests cover
 * ConvertPixelType, which may swap the object behind a pointer, and LuminanceFromPlanes, which
 * joins three float planes. SIMD level and thread count outlast a test, so they are set back after
 * use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/CtbProcessor.h"
#include "core/CtbThreadPool.h"
#include "image/CtbPixelConversion.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

using Grey8 = CtbGrayT<unsigned char>;
using Grey16 = CtbGrayT<unsigned short>;
using GreyF = CtbGrayT<float>;

// A 1 x 1 image of one pixel.
template <class P>
std::unique_ptr<CtbImageT<P>> One(const P& pixel) {
  auto image = std::make_unique<CtbImageT<P>>(1, 1);
  image->Row(0)[0] = pixel;
  return image;
}

// The pixel of a 1 x 1 image converted to T.
template <class T, class S>
T Converted(const S& pixel) {
  // The conversion itself happens in the target's constructor. Callers name only T; S is deduced
  // from the pixel.
  auto source = One(pixel);
  CtbImageT<T> target(*source);
  return target.Row(0)[0];
}

// Independent 8-bit luma: the BT.601 weights rounded to 15 bits.
int Luma8(int r, int g, int b) { return (9798 * r + 19235 * g + 3736 * b + 16384) >> 15; }

}  // namespace

TEST(PixelConversion, LumaOfThePrimariesAndWhite) {
  struct Case {
    CtbColor colour;
    int grey8;
    int grey16;
  };
  // For 16-bit grey a channel of 255 counts as 65535. The plain formula would give 65537 for
  // white, which does not fit in 16 bits; the expected value is the top of the range.
  const Case cases[] = {
      {CtbColor(255, 255, 255), 255, 65535},
      {CtbColor(255, 0, 0), 76, 19596},   // (9798 x 65535 + 16384) >> 15
      {CtbColor(0, 255, 0), 150, 38469},
      {CtbColor(0, 0, 255), 29, 7472},
      {CtbColor(0, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(Converted<Grey8>(c.colour)), c.grey8);
    EXPECT_EQ(int(Converted<Grey16>(c.colour)), c.grey16);
    // The alpha of 99 must have no influence, so the result equals that of the plain colour.
    EXPECT_EQ(int(Converted<Grey8>(CtbRGBA(c.colour.red, c.colour.green, c.colour.blue, 99))), c.grey8);
  }
  EXPECT_EQ(int(Converted<Grey16>(CtbColor16(65535, 65535, 65535))), 65535);
  EXPECT_EQ(int(Converted<Grey8>(CtbColor16(65535, 65535, 65535))), 255);
  EXPECT_EQ(int(Converted<Grey8>(CtbRGBA16(65535, 0, 0, 7))), 76);
}

TEST(PixelConversion, EightBitLumaMatchesTheFormulaOverAColourRamp) {
  CtbImageT<CtbColor> colour(256, 3);
  for (int y = 0; y < 3; ++y) {
    // Red rises while blue falls, and green steps by 7 and wraps at 256, so the three channels
    // vary differently and a swapped weight would show.
    for (int x = 0; x < 256; ++x) colour.Row(y)[x] = CtbColor(uint8_t(x), uint8_t((x * 7 + y) & 255), uint8_t(255 - x));
  }
  CtbImageT<Grey8> grey(colour);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 256; ++x) {
      const CtbColor c = colour.Row(y)[x];
      ASSERT_EQ(int(grey.Row(y)[x]), Luma8(c.red, c.green, c.blue)) << x << "," << y;
    }
}

// Code that takes pixels in blocks needs a separate path for the rest of the row. Widths 1 to 80
// give every remainder for blocks of up to 32 pixels, both on its own and after a full block.
TEST(PixelConversion, EightBitLumaIsExactForEveryRowWidth) {
  for (int width = 1; width <= 80; ++width) {
    CtbImageT<CtbColor> colour(width, 2);
    FillPattern(colour);
    CtbImageT<Grey8> grey(colour);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) {
        const CtbColor c = colour.Row(y)[x];
        ASSERT_EQ(int(grey.Row(y)[x]), Luma8(c.red, c.green, c.blue)) << width << ": " << x << "," << y;
      }
  }
}

// With the processor-specific code switched off (as the Welcome page's Shift+I does) every row
// width still gives exactly the same bytes.
TEST(PixelConversion, TheSameLumaWithTheVectorCodeSwitchedOff) {
  // The level found here is put back at the end, so that later tests run with the setting they
  // would otherwise have had.
  const int level = GetSimdLevel();
  for (int requested : {0, 3}) {
    SetSimdLevel(requested);
    for (int width : {1, 7, 16, 31, 33, 80}) {
      CtbImageT<CtbColor> colour(width, 2);
      FillPattern(colour);
      CtbImageT<Grey8> grey(colour);
      for (int x = 0; x < width; ++x) {
        const CtbColor c = colour.Row(1)[x];
        ASSERT_EQ(int(grey.Row(1)[x]), Luma8(c.red, c.green, c.blue)) << requested << ": " << width << ", " << x;
      }
    }
  }
  SetSimdLevel(level);
}

// A large image is converted over all cores in bands of rows; every pixel is still its own rule's,
// whatever the number of threads (odd sizes, so the bands end unevenly).
TEST(PixelConversion, LargeImagesConvertOverAllCoresPixelByPixel) {
  CtbImageT<CtbColor> colour(1021, 263);
  FillPattern(colour);
  CtbImageT<CtbColor16> wide(777, 341);
  FillPattern(wide);
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    // The count must be set before the three conversions below, as they do their work in the
    // constructors.
    CtbThreadPool::Instance().SetThreadCount(threads);
    const CtbImageT<Grey8> grey(colour);
    const CtbImageT<CtbColor> narrow(wide);
    const CtbImageT<CtbColor> copy(colour);
    // Reset before the comparisons, because a failing ASSERT returns from the test at once and
    // would otherwise leave the changed thread count behind.
    CtbThreadPool::Instance().SetThreadCount(0);
    for (int y = 0; y < colour.GetHeight(); ++y)
      for (int x = 0; x < colour.GetWidth(); ++x) {
        const CtbColor c = colour.Row(y)[x];
        ASSERT_EQ(int(grey.Row(y)[x]), Luma8(c.red, c.green, c.blue)) << x << "," << y;
        ASSERT_EQ(copy.Row(y)[x], c) << x << "," << y;
      }
    for (int y = 0; y < wide.GetHeight(); ++y)
      for (int x = 0; x < wide.GetWidth(); ++x) {
        const CtbColor16 w = wide.Row(y)[x];
        ASSERT_EQ(narrow.Row(y)[x], CtbColor(uint8_t(w.red >> 8), uint8_t(w.green >> 8), uint8_t(w.blue >> 8)))
            << x << "," << y;
      }
  }
}

// Repeating a byte equals multiplying by 257, so 200 becomes 51400 and 255 reaches 65535 exactly.
// Narrowing drops the low byte without rounding: 0x00FF becomes 0, not 1.
TEST(PixelConversion, WideningRepeatsTheByteAndNarrowingKeepsTheHighByte) {
  EXPECT_EQ(Converted<CtbColor16>(Grey8(200)), CtbColor16(51400, 51400, 51400));
  EXPECT_EQ(Converted<CtbRGBA16>(Grey8(200)), CtbRGBA16(51400, 51400, 51400, 0));
  EXPECT_EQ(int(Converted<Grey16>(Grey8(255))), 65535);
  EXPECT_EQ(Converted<CtbRGBA16>(CtbRGBA(1, 2, 255, 128)), CtbRGBA16(257, 514, 65535, 32896));
  EXPECT_EQ(Converted<CtbColor16>(CtbColor(1, 2, 3)), CtbColor16(257, 514, 771));
  EXPECT_EQ(int(Converted<Grey8>(Grey16(0x12AB))), 0x12);
  EXPECT_EQ(Converted<CtbColor>(Grey16(0x12AB)), CtbColor(0x12, 0x12, 0x12));
  EXPECT_EQ(Converted<CtbColor>(CtbColor16(0x1234, 0xABCD, 0x00FF)), CtbColor(0x12, 0xAB, 0x00));
  EXPECT_EQ(Converted<CtbRGBA>(CtbRGBA16(0x1234, 0xABCD, 0x00FF, 0xFE01)), CtbRGBA(0x12, 0xAB, 0x00, 0xFE));
}

// Added alpha is 0 rather than the maximum, so code that reads alpha as opacity must set it after
// such a conversion. Between 16-bit types the channels pass unscaled: 5 stays 5.
TEST(PixelConversion, AddedAlphaIsZeroAndDroppedAlphaIsIgnored) {
  EXPECT_EQ(Converted<CtbRGBA>(CtbColor(10, 20, 30)), CtbRGBA(10, 20, 30, 0));
  EXPECT_EQ(Converted<CtbRGBA>(Grey8(9)), CtbRGBA(9, 9, 9, 0));
  EXPECT_EQ(Converted<CtbRGBA>(Grey16(0x0900)), CtbRGBA(9, 9, 9, 0));
  EXPECT_EQ(Converted<CtbRGBA>(CtbColor16(0x0A00, 0x1400, 0x1E00)), CtbRGBA(10, 20, 30, 0));
  EXPECT_EQ(Converted<CtbRGBA16>(CtbColor(1, 1, 1)), CtbRGBA16(257, 257, 257, 0));
  EXPECT_EQ(Converted<CtbRGBA16>(CtbColor16(5, 6, 7)), CtbRGBA16(5, 6, 7, 0));
  EXPECT_EQ(Converted<CtbRGBA16>(Grey16(5)), CtbRGBA16(5, 5, 5, 0));
  EXPECT_EQ(Converted<CtbColor>(CtbRGBA(10, 20, 30, 40)), CtbColor(10, 20, 30));
  EXPECT_EQ(Converted<CtbColor16>(CtbRGBA16(10, 20, 30, 40)), CtbColor16(10, 20, 30));
  EXPECT_EQ(Converted<CtbColor16>(Grey16(77)), CtbColor16(77, 77, 77));
  EXPECT_EQ(Converted<CtbColor>(Grey8(77)), CtbColor(77, 77, 77));
}

TEST(PixelConversion, FloatRoundsToEightBitsKeepingTheLowByte) {
  // The values follow from adding 0.5, cutting towards zero and keeping the low byte, with no
  // clamping. 255.5 becomes 256 and so 0, 300 becomes 300 - 256 = 44, -1 becomes -0.5 and so 0,
  // and -2 becomes -1.5, then -1, whose low byte is 255.
  const std::pair<float, int> cases[] = {{254.6f, 255}, {255.5f, 0}, {-0.7f, 0}, {0.49f, 0},
                                         {300.0f, 44},  {-1.0f, 0},  {-2.0f, 255}};
  for (auto [value, grey] : cases) EXPECT_EQ(int(Converted<Grey8>(GreyF(value))), grey) << value;
}

TEST(PixelConversion, ToFloatFromGreyAndColour) {
  EXPECT_EQ(float(Converted<GreyF>(Grey8(200))), 200.0f);
  // About 18.15. The sum is formed in float because the comparison is exact; in double the last
  // bits could differ.
  const float expected = 0.299f * 10 + 0.587f * 20 + 0.114f * 30;
  EXPECT_EQ(float(Converted<GreyF>(CtbColor(10, 20, 30))), expected);
  EXPECT_NE(expected, std::trunc(expected));  // not rounded to an integer
}

template <class P>
class SameTypeConversion : public ::testing::Test {};
using AllPixelTypes = ::testing::Types<Grey8, CtbColor, CtbRGBA, Grey16, CtbColor16, CtbRGBA16, GreyF>;
TYPED_TEST_SUITE(SameTypeConversion, AllPixelTypes);

TYPED_TEST(SameTypeConversion, IsACopy) {
  CtbImageT<TypeParam> source(13, 5);
  FillPattern(source);
  // Passing the source as its base class hides the pixel type from the compiler, so the
  // constructor has to find it at run time.
  const CtbImage& asBase = source;
  CtbImageT<TypeParam> copy(asBase, nullptr);
  EXPECT_TRUE(SamePixels(copy, source));
}

// The accepted sets add up bits: 1, 2 and 4 for 8-bit grey, colour and RGBA, and 8, 16 and 32 for
// their 16-bit counterparts. A type in the set stays, and otherwise depth is kept where the set
// allows: RGBA16 with 27 becomes Color16. Float stays with 9 and 27, which hold both grey depths,
// but becomes 8-bit grey with 3 and 7. Colour with 5 or 64 is left as it is, and the call still
// returns true.
TEST(ConvertPixelType, KeepsOrConvertsByTheAcceptedSet) {
  struct Case {
    int from;
    int accepted;
    int result;  // pixel type afterwards
    bool same;   // the very same object stays in the slot
  };
  const Case cases[] = {
      {kPixelColor, 3, kPixelColor, true},      {kPixelColor, 7, kPixelColor, true},
      {kPixelColor, 18, kPixelColor, true},     {kPixelColor, 27, kPixelColor, true},
      {kPixelColor, 9, kPixelGray8, false},     {kPixelColor, 1, kPixelGray8, false},
      {kPixelColor, 4, kPixelRGBA, false},      {kPixelGray16, 7, kPixelGray8, false},
      {kPixelRGBA16, 27, kPixelColor16, false}, {kPixelRGBA16, 36, kPixelRGBA16, true},
      {kPixelRGBA, 36, kPixelRGBA, true},       {kPixelRGBA, 3, kPixelColor, false},
      {kPixelGray16, 9, kPixelGray16, true},    {kPixelFloat, 9, kPixelFloat, true},
      {kPixelFloat, 27, kPixelFloat, true},     {kPixelFloat, 3, kPixelGray8, false},
      {kPixelFloat, 7, kPixelGray8, false},     {kPixelGray8, 18, kPixelColor, false},
      {kPixelGray16, 18, kPixelColor16, false}, {kPixelColor16, 2, kPixelColor, false},
      {kPixelColor, 64, kPixelColor, true},     {kPixelColor, 5, kPixelColor, true},
  };
  for (const Case& c : cases) {
    CtbImage* image = nullptr;
    switch (c.from) {
      case kPixelGray8: image = new CtbImageT<Grey8>(3, 2); break;
      case kPixelColor: image = new CtbImageT<CtbColor>(3, 2); break;
      case kPixelRGBA: image = new CtbImageT<CtbRGBA>(3, 2); break;
      case kPixelGray16: image = new CtbImageT<Grey16>(3, 2); break;
      case kPixelColor16: image = new CtbImageT<CtbColor16>(3, 2); break;
      case kPixelRGBA16: image = new CtbImageT<CtbRGBA16>(3, 2); break;
      // Cleared because some cases turn these floats into bytes, and casting a float that is out
      // of the integer's range is undefined in C++.
      case kPixelFloat: image = new CtbImageT<GreyF>(3, 2, true); break;
    }
    CtbImage* before = image;
    EXPECT_TRUE(ConvertPixelType(&image, c.accepted));
    EXPECT_EQ(image->GetPixelType(), c.result) << c.from << " with " << c.accepted;
    EXPECT_EQ(image == before, c.same) << c.from << " with " << c.accepted;
    EXPECT_EQ(image->GetWidth(), 3);
    // Deletes whatever the slot holds now. An image that was replaced is not freed here; that is
    // left to ConvertPixelType.
    delete image;
  }
}

// Both a null slot address and a slot holding null are refused with false.
TEST(ConvertPixelType, RefusesNullAndConvertsPixels) {
  EXPECT_FALSE(ConvertPixelType(nullptr, 1));
  CtbImage* none = nullptr;
  EXPECT_FALSE(ConvertPixelType(&none, 1));
  // release() gives up ownership, since the call may put another object in the slot and a
  // unique_ptr would keep the old address.
  CtbImage* image = One(CtbColor(255, 0, 0)).release();
  EXPECT_TRUE(ConvertPixelType(&image, 1));
  // The cast is valid only because the conversion has made this an 8-bit grey image.
  EXPECT_EQ(int(static_cast<CtbImageT<Grey8>*>(image)->Row(0)[0]), 76);
  delete image;
}

// The weighted sum is 29.9 + 117.4 + 5.7 = 153, compared with a tolerance because the planes hold
// floats.
TEST(LuminanceFromPlanes, WeighsThePlanes) {
  CtbImageT<GreyF> red(3, 2), green(3, 2), blue(3, 2), out(3, 2, true);
  red.Fill(100.0f);
  green.Fill(200.0f);
  blue.Fill(50.0f);
  LuminanceFromPlanes(red, green, blue, out);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(out.Row(y)[x], 0.299 * 100 + 0.587 * 200 + 0.114 * 50, 1e-4);
  // Two columns cannot take a result of three. Starting from zeros makes a write to the first
  // pixel visible.
  CtbImageT<GreyF> small(2, 2, true);
  LuminanceFromPlanes(red, green, blue, small);  // too small to hold the result: left alone
  EXPECT_EQ(small.Row(0)[0], 0.0f);
}
