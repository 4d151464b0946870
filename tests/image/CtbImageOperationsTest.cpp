#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "image/CtbImage.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

// A grey image from rows of values, top row first.
std::unique_ptr<Grey8> GreyImage(const std::vector<std::vector<int>>& rows) {
  auto image = std::make_unique<Grey8>(int(rows[0].size()), int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) image->Row(int(y))[x] = uint8_t(rows[y][x]);
  return image;
}

std::vector<std::vector<int>> Values(const Grey8& image) {
  std::vector<std::vector<int>> rows(size_t(image.GetHeight()));
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) rows[size_t(y)].push_back(image.Row(y)[x]);
  return rows;
}

}  // namespace

// The eight orientations of a 3 x 2 image whose pixels are 1 to 6, as displayed.
TEST(ImageTransform, EachCodePlacesThePixelsAsItsTableSays) {
  const auto source = GreyImage({{1, 2, 3}, {4, 5, 6}});
  const std::vector<std::vector<std::vector<int>>> expected = {
      {{4, 1}, {5, 2}, {6, 3}},   // 0: quarter turn clockwise
      {{1, 4}, {2, 5}, {3, 6}},   // 1: mirror about the main diagonal
      {{3, 6}, {2, 5}, {1, 4}},   // 2: quarter turn counter-clockwise
      {{6, 3}, {5, 2}, {4, 1}},   // 3: mirror about the other diagonal
      {{6, 5, 4}, {3, 2, 1}},     // 4: half turn
      {{3, 2, 1}, {6, 5, 4}},     // 5: left-right mirror
      {{1, 2, 3}, {4, 5, 6}},     // 6: copy
      {{6, 5, 4}, {3, 2, 1}},     // 7: half turn as well
  };
  for (int code = 0; code < 8; ++code) {
    std::unique_ptr<Grey8> result(source->Transform(code));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Values(*result), expected[size_t(code)]) << "code " << code;
  }
  std::unique_ptr<Grey8> left(source->Rotate90()), right(source->Rotate270());
  EXPECT_EQ(Values(*left), expected[2]);
  EXPECT_EQ(Values(*right), expected[0]);
  EXPECT_EQ(source->Transform(8), nullptr);
  EXPECT_EQ(source->Transform(-1), nullptr);
}

TEST(ImageCrop, AcceptsOnlyRectanglesInsideTheImage) {
  const auto source = GreyImage({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
  struct Case {
    int x, y, w, h;
    std::vector<std::vector<int>> pixels;  // empty: an empty image
  };
  const Case cases[] = {
      {1, 1, 2, 2, {{7, 8}, {12, 13}}},
      {3, 0, 2, 1, {{4, 5}}},             // x + w = W is inside
      {0, 0, 5, 3, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}},
      {4, 0, 2, 1, {}},                   // x + w = W + 1
      {0, 2, 1, 2, {}},                   // y + h = H + 1
      {-1, 0, 2, 1, {}},
      {0, 0, 0, 1, {}},
      {0, 0, 1, -1, {}},
      {5, 3, 1, 1, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Grey8> result(source->Crop(c.x, c.y, c.w, c.h));
    ASSERT_NE(result, nullptr);
    if (c.pixels.empty()) {
      EXPECT_TRUE(result->IsEmpty()) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    } else {
      EXPECT_EQ(Values(*result), c.pixels) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
  }
}

TEST(ImageResample, EnlargesOnTheSampleGridFromTheTopLeftPixelAndShrinksByWeighedMeans) {
  const auto two = GreyImage({{10, 20}});
  std::unique_ptr<Grey8> four(two->Resample(4, 1));
  EXPECT_EQ(Values(*four), (std::vector<std::vector<int>>{{10, 15, 20, 20}}));

  // Halved, each pixel is weighed about the middle of the 2 x 2 block it covers. All four lie on the
  // picture's sides, weighed only over what lies inside, so each leans a little towards the middle:
  // the block means 3.5, 5.5, 11.5 and 13.5 come out 4, 6, 11 and 13.
  const auto square = GreyImage({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  std::unique_ptr<Grey8> half(square->Resample(2, 2));
  EXPECT_EQ(Values(*half), (std::vector<std::vector<int>>{{4, 6}, {11, 13}}));

  const auto ramp = GreyImage({{0, 255}});
  std::unique_ptr<Grey8> wide(ramp->Resample(4, 1));
  EXPECT_EQ(Values(*wide), (std::vector<std::vector<int>>{{0, 127, 255, 255}}));

  std::unique_ptr<Grey8> none(ramp->Resample(0, 3));
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->IsEmpty());
}

namespace {

// Patterns finer than the output's pixels: one-pixel checks, and a zone plate (rings about the
// middle whose frequency grows from 0.35 cycles a pixel at the middle to 0.5, the finest a picture
// holds, at the corners). Shrunk, they hold nothing the output can show but the bright spot the
// rings start from, so every output pixel must come out as their mean grey; taking one sample of
// every few pixels gives patterns of full contrast instead.
double FinePattern(bool zonePlate, int x, int y, int size) {
  if (!zonePlate) return (x + y) % 2 == 0 ? 0.0 : 255.0;
  const double half = size / 2.0, corner = std::sqrt(2.0) * half;
  const double r = std::hypot(x + 0.5 - half, y + 0.5 - half);
  const double pi = 3.14159265358979323846;
  return 127.5 + 127.5 * std::cos(2 * pi * (0.35 * r + 0.15 * r * r / (2 * corner)));
}

// The largest gaps, in levels of 255, between a shrunk pattern and the mean grey, for a pixel type
// whose channels hold `scale` per level: over the two outermost rows and columns of output pixels,
// over the few within one and a half output pixels of the picture's middle, and over all others.
struct GreyGaps {
  double inside = 0, sides = 0, middle = 0;
};

template <class P>
GreyGaps GapsFromGrey(bool zonePlate, int size, int reduced, double scale) {
  CtbImageT<P> pattern(size, size);
  double mean = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double v = FinePattern(zonePlate, x, y, size);
      mean += v / (double(size) * size);
      const double stored = CtbImageT<P>::kIsFloat ? v * scale : std::round(v * scale);
      pattern.Row(y)[x] = MakePixel<P>(std::vector<double>(PixelTraits<P>::kChannels, stored));
    }
  std::unique_ptr<CtbImageT<P>> small(pattern.Resample(reduced, reduced));
  if (!small) return {1e9, 1e9, 1e9};
  GreyGaps gaps;
  for (int y = 0; y < reduced; ++y)
    for (int x = 0; x < reduced; ++x) {
      const bool side = std::min({x, y, reduced - 1 - x, reduced - 1 - y}) < 2;
      const bool middle = std::hypot(x + 0.5 - reduced / 2.0, y + 0.5 - reduced / 2.0) < 1.5;
      double& worst = side ? gaps.sides : middle ? gaps.middle : gaps.inside;
      for (double c : Channels(small->Row(y)[x])) worst = std::max(worst, std::abs(c / scale - mean));
    }
  return gaps;
}

}  // namespace

// The shrink stops detail finer than the output's pixels, so such a pattern comes out as its mean
// grey but for rounding. Two places keep more, and have bounds of their own: the zone plate's
// middle, where the spot its rings start from is detail as coarse as the output's pixels, which
// the output shows; and the two outermost rows and columns, weighed only over what lies inside the
// picture, whose weights stop sharply at its side and so keep a part of a pattern as fine as the
// zone plate's rings there. A mean over each output pixel's footprint, whose weights stop sharply
// everywhere, kept 14.5 levels of the checks shrunk by 3 (5 pixels of one colour in 9) and 38.8,
// 12.7 and 7.5 levels of the zone plate's rings shrunk by 3, 8.8 and 13; point sampling 127.5.
TEST(ImageResample, FinePatternsShrinkToTheirMeanGrey) {
  struct Case {
    bool zonePlate;
    int size, reduced;     // shrunk by size / reduced
    double inside, middle, sides;  // the largest gaps from the mean grey allowed
  };
  const Case cases[] = {
      {false, 570, 190, 1, 1, 2},  {false, 572, 65, 1, 1, 2}, {false, 572, 44, 1, 1, 2},  // by 3, 8.8, 13
      {true, 570, 190, 1, 7.5, 14}, {true, 572, 65, 1, 3, 5},  {true, 572, 44, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.zonePlate ? "zone plate " : "checks ") << c.size << " to " << c.reduced);
    const GreyGaps gaps[] = {GapsFromGrey<CtbGrayT<unsigned char>>(c.zonePlate, c.size, c.reduced, 1),
                             GapsFromGrey<CtbColor>(c.zonePlate, c.size, c.reduced, 1),
                             GapsFromGrey<CtbRGBA16>(c.zonePlate, c.size, c.reduced, 257),
                             GapsFromGrey<CtbGrayT<float>>(c.zonePlate, c.size, c.reduced, 1.0 / 255)};
    for (const GreyGaps& g : gaps) {
      EXPECT_LE(g.inside, c.inside);
      EXPECT_LE(g.middle, c.middle);
      EXPECT_LE(g.sides, c.sides);
    }
  }
}

// What a shrink leaves of white noise is what its weights let through, which callers that judge a
// picture against its noise (the row check) take from the library rather than assume a block mean's
// one over the footprint: the sinc's wider, partly negative weights keep about 0.7 of that.
TEST(ImageResample, NoiseShareIsTheVarianceAShrinkLeavesOfWhiteNoise) {
  struct Case {
    int from, to;
  };
  const Case cases[] = {{600, 600}, {600, 300}, {600, 200}, {600, 68}, {601, 97}};
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    const int rows = 400;
    CtbImageT<CtbGrayT<float>> image(c.from, rows);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.from; ++x) image.Row(y)[x] = noise(random);
    std::unique_ptr<CtbImageT<CtbGrayT<float>>> small(image.Resample(c.to, rows));
    ASSERT_TRUE(small && !small->IsEmpty());
    // The outermost two pixels of a side weigh fewer source pixels; the middle is what a block keeps.
    double sum = 0;
    int n = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 2; x < c.to - 2; ++x, ++n) sum += double(small->Row(y)[x]) * small->Row(y)[x];
    const double measured = sum / n, share = ResampledNoiseShare(c.from, c.to);
    EXPECT_NEAR(share, measured, 0.06 * measured + 1e-4);
    if (c.to < c.from) {
      EXPECT_LT(share, 0.85 * c.to / c.from);
    }
  }
  EXPECT_EQ(ResampledNoiseShare(640, 640), 1.0);
}

TEST(ImageResample, ColourUsesEightBitWeights) {
  CtbImageT<CtbColor> ramp(2, 1);
  ramp.Row(0)[0] = CtbColor(0, 0, 0);
  ramp.Row(0)[1] = CtbColor(255, 255, 255);
  std::unique_ptr<CtbImageT<CtbColor>> wide(ramp.Resample(4, 1));
  const int expected[] = {0, 127, 255, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(wide->Row(0)[x], CtbColor(uint8_t(expected[x]), uint8_t(expected[x]), uint8_t(expected[x])));
  }
}

TEST(ImageResample, FloatKeepsTheUnroundedValue) {
  CtbImageT<CtbGrayT<float>> ramp(2, 1);
  ramp.Row(0)[0] = 0.0f;
  ramp.Row(0)[1] = 1.0f;
  std::unique_ptr<CtbImageT<CtbGrayT<float>>> wide(ramp.Resample(4, 1));
  EXPECT_FLOAT_EQ(wide->Row(0)[1], 0.5f);
  EXPECT_FLOAT_EQ(wide->Row(0)[3], 1.0f);
}

TEST(ImageResample, ResultOverTheSizeCapIsRefused) {
  const auto small = GreyImage({{1, 2}, {3, 4}});
  EXPECT_EQ(small->Resample(100000, 100000), nullptr);  // 10 GB
}

TEST(ImageFlip, SwapsWholeRowsTopForBottom) {
  auto one = GreyImage({{1, 2, 3}});
  one->FlipVertical();
  EXPECT_EQ(Values(*one), (std::vector<std::vector<int>>{{1, 2, 3}}));
  auto three = GreyImage({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  three->Row(0)[3] = 42;  // padding travels with its row
  three->FlipVertical();
  EXPECT_EQ(Values(*three), (std::vector<std::vector<int>>{{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}));
  EXPECT_EQ(three->Row(2)[3], 42);
}

TEST(ImageBilinear, SamplesInsideAndGivesZeroOutside) {
  const auto image = GreyImage({{0, 100, 7}, {200, 255, 9}});
  struct Case {
    double x, y;
    int value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0, 0, 0},       {1, 0, 100},     {0.5, 0, 50},    {0.5, 0.5, 138},  // 138.75 truncated
      {0.999, 0, 99},  {2.5, 0.5, 7},   {1.5, 1.0, 255}, // last column or row: the pixel itself
      {-0.001, 0, 0},  {0, 2, 0},       {3, 0, 0},       {nan, 0, 0},      {0, nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(image->GetPixelBilinear(c.x, c.y)), c.value) << c.x << ", " << c.y;
  }
}

TEST(ImageBilinear, ColourRoundsItsWeightsToEighthBits) {
  CtbImageT<CtbColor> image(2, 2);
  image.Row(0)[0] = CtbColor(0, 0, 0);
  image.Row(0)[1] = CtbColor(100, 100, 100);
  image.Row(1)[0] = CtbColor(200, 200, 200);
  image.Row(1)[1] = CtbColor(255, 255, 255);
  EXPECT_EQ(image.GetPixelBilinear(0.999, 0).red, 100);  // weight 256 after rounding
  EXPECT_EQ(image.GetPixelBilinear(0.5, 0.5).green, 138);
  EXPECT_EQ(image.GetPixelBilinear(1.5, 0.5), CtbColor(100, 100, 100));
}

TEST(ImageQuickTime, WorldIsNullWhileQuickTimeIsAbsent) {
  CtbImageT<CtbRGBA> image(4, 4);
  EXPECT_EQ(image.CreateQuickTimeWorld(), nullptr);
}

// Properties every pixel type must show, on an image large enough to cross the tiles of the
// quarter turns.
template <class P>
class ImageOperations : public ::testing::Test {
protected:
  void SetUp() override {
    source = std::make_unique<CtbImageT<P>>(131, 67);
    FillPattern(*source);
  }
  std::unique_ptr<CtbImageT<P>> source;
};
using AllPixelTypes = ::testing::Types<CtbGrayT<unsigned char>, CtbColor, CtbRGBA, CtbGrayT<unsigned short>,
                                       CtbColor16, CtbRGBA16, CtbGrayT<float>>;
TYPED_TEST_SUITE(ImageOperations, AllPixelTypes);

TYPED_TEST(ImageOperations, TransformsMoveEveryPixelWhereItsCodeSays) {
  const CtbImageT<TypeParam>& s = *this->source;
  const int W = s.GetWidth(), H = s.GetHeight();
  for (int code = 0; code < 8; ++code) {
    std::unique_ptr<CtbImageT<TypeParam>> t(s.Transform(code));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetWidth(), code <= 3 ? H : W);
    ASSERT_EQ(t->GetHeight(), code <= 3 ? W : H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int tx = 0, ty = 0;
        switch (code) {
          case 0: tx = H - 1 - y; ty = x; break;
          case 1: tx = y; ty = x; break;
          case 2: tx = y; ty = W - 1 - x; break;
          case 3: tx = H - 1 - y; ty = W - 1 - x; break;
          case 4: case 7: tx = W - 1 - x; ty = H - 1 - y; break;
          case 5: tx = W - 1 - x; ty = y; break;
          case 6: tx = x; ty = y; break;
        }
        ASSERT_TRUE(SamePixel(t->Row(ty)[tx], s.Row(y)[x])) << "code " << code << " at " << x << "," << y;
      }
    }
  }
}

TYPED_TEST(ImageOperations, TurnsAndMirrorsUndoEachOther) {
  const CtbImageT<TypeParam>& s = *this->source;
  std::unique_ptr<CtbImageT<TypeParam>> left(s.Rotate90());
  std::unique_ptr<CtbImageT<TypeParam>> back(left->Rotate270());
  EXPECT_TRUE(SamePixels(*back, s));
  std::unique_ptr<CtbImageT<TypeParam>> mirror(s.Transform(1));
  std::unique_ptr<CtbImageT<TypeParam>> again(mirror->Transform(1));
  EXPECT_TRUE(SamePixels(*again, s));
  std::unique_ptr<CtbImageT<TypeParam>> four(s.Transform(4)), seven(s.Transform(7));
  EXPECT_TRUE(SamePixels(*four, *seven));
}

TYPED_TEST(ImageOperations, CodeSixIsAClone) {
  std::unique_ptr<CtbImageT<TypeParam>> copy(this->source->Transform(6));
  std::unique_ptr<CtbImageT<TypeParam>> clone(this->source->Clone());
  EXPECT_EQ(copy->GetRowBytes(), clone->GetRowBytes());
  EXPECT_TRUE(SamePixels(*copy, *clone));
}

TYPED_TEST(ImageOperations, ResampleToTheSameSizeIsAnExactCopy) {
  std::unique_ptr<CtbImageT<TypeParam>> same(this->source->Resample(131, 67));
  EXPECT_TRUE(SamePixels(*same, *this->source));
}

// Halved, each output pixel is a weighed mean about the middle of the 2 x 2 block it covers, the
// weights the same on either side: a flat picture stays flat to the last level, sides included
// (the weights that fall outside are left out and the rest still sum to one), and a ramp keeps its
// value at the block's middle. On the picture's sides only the half inside is weighed, so there a
// ramp leans inward, yet stays a ramp: every row and column keeps rising.
TYPED_TEST(ImageOperations, ResampleToHalfKeepsAFlatPictureAndARamp) {
  using P = TypeParam;
  constexpr int C = PixelTraits<P>::kChannels;
  // Levels of 255 in the channel's own units.
  const double unit = CtbImageT<P>::kIsFloat ? 1.0 / 255 : sizeof(typename PixelTraits<P>::Channel) == 1 ? 1 : 257;
  const double rounding = CtbImageT<P>::kIsFloat ? 1e-4 : 0.5001;
  CtbImageT<P> flat(16, 12), ramp(16, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      std::vector<double> level(C), rising(C);
      for (int k = 0; k < C; ++k) {
        level[size_t(k)] = (97 + 40 * k) * unit;
        rising[size_t(k)] = (20 + 10 * k + (3 + k) * x + (5 - k) * y) * unit;
      }
      flat.Row(y)[x] = MakePixel<P>(level);
      ramp.Row(y)[x] = MakePixel<P>(rising);
    }
  std::unique_ptr<CtbImageT<P>> flatHalf(flat.Resample(8, 6)), rampHalf(ramp.Resample(8, 6));
  ASSERT_NE(flatHalf, nullptr);
  ASSERT_NE(rampHalf, nullptr);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::vector<double> level = Channels(flatHalf->Row(y)[x]), got = Channels(rampHalf->Row(y)[x]);
      const bool side = std::min({x, y, 7 - x, 5 - y}) < 2;
      for (int k = 0; k < C; ++k) {
        EXPECT_NEAR(level[size_t(k)], Channels(flat.Row(0)[0])[size_t(k)], CtbImageT<P>::kIsFloat ? 1e-6 : 0)
            << x << "," << y << " channel " << k;
        const double middle = (20 + 10 * k + (3 + k) * (2 * x + 0.5) + (5 - k) * (2 * y + 0.5)) * unit;
        if (!side) {
          EXPECT_NEAR(got[size_t(k)], middle, rounding * unit) << x << "," << y << " channel " << k;
        }
        if (x > 0) {
          EXPECT_GT(got[size_t(k)], Channels(rampHalf->Row(y)[x - 1])[size_t(k)]) << x << "," << y;
        }
        if (y > 0) {
          EXPECT_GT(got[size_t(k)], Channels(rampHalf->Row(y - 1)[x])[size_t(k)]) << x << "," << y;
        }
      }
    }
}

// A side that shrinks is filtered, one that keeps its size is copied: each row of 8 x 3 shrunk to
// 4 x 3 is that row shrunk alone, untouched by the rows beside it.
TYPED_TEST(ImageOperations, ResampleShrinkingOneSideKeepsTheOther) {
  const CtbImageT<TypeParam>& s = *this->source;
  std::unique_ptr<CtbImageT<TypeParam>> crop(s.Crop(3, 5, 8, 3));
  std::unique_ptr<CtbImageT<TypeParam>> narrow(crop->Resample(4, 3));
  ASSERT_NE(narrow, nullptr);
  for (int y = 0; y < 3; ++y) {
    std::unique_ptr<CtbImageT<TypeParam>> row(s.Crop(3, 5 + y, 8, 1));
    std::unique_ptr<CtbImageT<TypeParam>> alone(row->Resample(4, 1));
    ASSERT_NE(alone, nullptr);
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(SamePixel(narrow->Row(y)[x], alone->Row(0)[x])) << x << "," << y;
  }
}

TYPED_TEST(ImageOperations, CropCopiesTheRectangle) {
  const CtbImageT<TypeParam>& s = *this->source;
  std::unique_ptr<CtbImageT<TypeParam>> crop(s.Crop(100, 60, 31, 7));
  ASSERT_EQ(crop->GetWidth(), 31);
  ASSERT_EQ(crop->GetHeight(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 31; ++x) ASSERT_TRUE(SamePixel(crop->Row(y)[x], s.Row(60 + y)[100 + x]));
  std::unique_ptr<CtbImageT<TypeParam>> outside(s.Crop(100, 60, 32, 7));
  EXPECT_TRUE(outside->IsEmpty());
}

TYPED_TEST(ImageOperations, FlipTwiceRestores) {
  std::unique_ptr<CtbImageT<TypeParam>> copy(this->source->Clone());
  copy->FlipVertical();
  EXPECT_TRUE(SamePixel(copy->Row(0)[5], this->source->Row(66)[5]));
  copy->FlipVertical();
  EXPECT_TRUE(SamePixels(*copy, *this->source));
}

// The 24-bit quarter turns run in bands of source rows and blocks of 4 x 4 pixels; sizes that are
// not multiples of either, over several bands, must come out exactly as the mapping says.
TEST(ImageTransform, ColourTurnsAcrossBandsAndPartialBlocks) {
  for (auto [W, H] : {std::pair{130, 261}, std::pair{5, 131}, std::pair{257, 3}, std::pair{4, 4}}) {
    CtbImageT<CtbColor> source(W, H);
    FillPattern(source);
    for (int code = 0; code < 4; ++code) {
      std::unique_ptr<CtbImageT<CtbColor>> t(source.Transform(code));
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int tx = code == 0 || code == 3 ? H - 1 - y : y;
          const int ty = code == 2 || code == 3 ? W - 1 - x : x;
          ASSERT_EQ(t->Row(ty)[tx], source.Row(y)[x]) << W << "x" << H << " code " << code;
        }
      }
    }
  }
}
