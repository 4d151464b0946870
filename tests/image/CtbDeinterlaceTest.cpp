/*
 * Checks the in-place field rebuild and the red/blue exchange on tiny images whose results can be
 * worked out by hand. The grey cases turn a list of row values into a one-column image, run the
 * operation on it and read the column back as a list to compare. Multi-channel and float images
 * are filled directly, and each test builds its own images, so no order between tests matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "image/CtbDeinterlace.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

// A one-column grey image whose rows hold the given values, top first.
std::unique_ptr<Grey8> Column(const std::vector<int>& values) {
  auto image = std::make_unique<Grey8>(1, int(values.size()));
  // Values must lie in 0 to 255, since the cast to uint8_t wraps anything else modulo 256.
  for (size_t y = 0; y < values.size(); ++y) image->Row(int(y))[0] = uint8_t(values[y]);
  return image;
}

// Widens each pixel to int so that the result compares directly with the table's lists and prints
// as numbers. Only the first column is read.
std::vector<int> ColumnValues(const Grey8& image) {
  std::vector<int> values;
  for (int y = 0; y < image.GetHeight(); ++y) values.push_back(image.Row(y)[0]);
  return values;
}

}  // namespace

TEST(Deinterlace, RebuildsTheOtherFieldFromTheKeptOne) {
  struct Case {
    std::vector<int> rows;
    bool keepEven, averageOnly;
    std::vector<int> expected;
  };
  // The 9s and most 99s sit in rows to be rebuilt, so one showing up in a result means a discarded
  // row was read. In the 7-row filtered case row 3 is (3 x 0 + 22 x 100 + 22 x 100 + 3 x 50) / 50
  // = 91, while rows 1 and 5 lack a second kept row on one side and are plain averages.
  const Case cases[] = {
      // Fewer than 6 rows: unchanged.
      {{10, 99, 30, 99, 50}, true, true, {10, 99, 30, 99, 50}},
      // 6 rows keeping even: 1 and 3 averages, 5 a copy of 4.
      {{10, 0, 30, 0, 50, 0}, true, true, {10, 20, 30, 40, 50, 50}},
      // 6 rows keeping odd: 0 a copy of 1, 2 and 4 averages, 5 kept.
      {{0, 10, 0, 30, 0, 50}, false, true, {10, 10, 20, 30, 40, 50}},
      // 8 rows, four-row filter for row 3: (3 x 0 + 22 x 200) / 50 = 88.
      {{0, 9, 100, 9, 100, 9, 0, 9}, true, false, {0, 50, 100, 88, 100, 50, 0, 0}},
      // 7 rows: only row 3 is filtered, over rows 0, 2, 4, 6.
      {{0, 9, 100, 9, 100, 9, 50}, true, false, {0, 50, 100, 91, 100, 75, 50}},
      // The same with averages only.
      {{0, 9, 100, 9, 100, 9, 50}, true, true, {0, 50, 100, 100, 100, 75, 50}},
      // Averages truncate.
      {{1, 0, 2, 0, 4, 0}, true, true, {1, 1, 2, 3, 4, 4}},
      // 9 rows keeping odd without averageOnly: last row is even (8), rebuilt as a copy of 7.
      {{0, 10, 0, 20, 0, 30, 0, 40, 0}, false, false, {10, 10, 15, 20, 25, 30, 35, 40, 40}},
  };
  for (const Case& c : cases) {
    auto image = Column(c.rows);
    Deinterlace(image.get(), c.keepEven, c.averageOnly);
    EXPECT_EQ(ColumnValues(*image), c.expected)
        << c.rows.size() << " rows, keepEven " << c.keepEven << ", averageOnly " << c.averageOnly;
  }
}

TEST(Deinterlace, TreatsEveryChannelAsUnsigned) {
  CtbImageT<CtbRGBA16> image(2, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 2; ++x) image.Row(y)[x] = CtbRGBA16(0, 0, 0, 0);
  // The sum 65535 + 65534 = 131069 needs more than 16 bits; halved and truncated it gives 65534.
  // Column 0 stays zero to show that columns don't mix.
  image.Row(0)[1] = CtbRGBA16(65535, 1, 2, 65535);
  image.Row(2)[1] = CtbRGBA16(65534, 2, 4, 65534);
  Deinterlace(&image, true, true);
  EXPECT_EQ(image.Row(1)[1], CtbRGBA16(65534, 1, 3, 65534));
  EXPECT_EQ(image.Row(1)[0], CtbRGBA16(0, 0, 0, 0));
}

TEST(Deinterlace, LeavesFloatImagesAlone) {
  // Eight rows are enough for rebuilding, so the pixel type alone must prevent it; otherwise row 7
  // would become a copy of row 6.
  CtbImageT<CtbGrayT<float>> image(1, 8);
  for (int y = 0; y < 8; ++y) image.Row(y)[0] = float(y);
  Deinterlace(&image, true, false);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(image.Row(y)[0], float(y));
  // Passes simply by returning: a null image must be accepted.
  Deinterlace(nullptr, true, true);
}

TEST(SwapRedBlue, ExchangesFirstAndThirdChannels) {
  CtbImageT<CtbColor> colour(2, 1);
  colour.Row(0)[0] = CtbColor(3, 2, 1);  // stored blue 1, green 2, red 3
  colour.Row(0)[1] = CtbColor(9, 8, 7);
  EXPECT_TRUE(SwapRedBlue(&colour));
  EXPECT_EQ(colour.Row(0)[0], CtbColor(1, 2, 3));
  EXPECT_EQ(colour.Row(0)[1], CtbColor(7, 8, 9));

  CtbImageT<CtbRGBA16> rgba16(1, 1);
  // The fourth channel must keep its 4 while the first and third trade places.
  rgba16.Row(0)[0] = CtbRGBA16(3, 2, 1, 4);
  EXPECT_TRUE(SwapRedBlue(&rgba16));
  EXPECT_EQ(rgba16.Row(0)[0], CtbRGBA16(1, 2, 3, 4));

  CtbImageT<CtbRGBA> rgba(1, 1);
  rgba.Row(0)[0] = CtbRGBA(3, 2, 1, 4);
  EXPECT_TRUE(SwapRedBlue(&rgba));
  EXPECT_EQ(rgba.Row(0)[0], CtbRGBA(1, 2, 3, 4));

  CtbImageT<CtbColor16> colour16(1, 1);
  colour16.Row(0)[0] = CtbColor16(3, 2, 1);
  EXPECT_TRUE(SwapRedBlue(&colour16));
  EXPECT_EQ(colour16.Row(0)[0], CtbColor16(1, 2, 3));
}

TEST(SwapRedBlue, GreyIsUnchangedAndFloatIsRefused) {
  auto grey = Column({1, 2, 3});
  EXPECT_TRUE(SwapRedBlue(grey.get()));
  EXPECT_EQ(ColumnValues(*grey), (std::vector<int>{1, 2, 3}));
  // The pixel is never set, so only the return value counts here. True means the type is
  // supported, not that pixels changed.
  CtbImageT<CtbGrayT<unsigned short>> grey16(1, 1);
  EXPECT_TRUE(SwapRedBlue(&grey16));
  CtbImageT<CtbGrayT<float>> flt(1, 1);
  EXPECT_FALSE(SwapRedBlue(&flt));
  EXPECT_FALSE(SwapRedBlue(nullptr));
}
