#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/CtbThreadPool.h"
#include "image/CtbPyramid.h"
#include "tests/image/ImageTestSupport.h"

using namespace imagetest;

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

// Images that raise a flag when they are destroyed, to see who deletes what.
template <class P>
class WatchedImage : public CtbImageT<P> {
public:
  WatchedImage(int w, int h, bool* destroyed) : CtbImageT<P>(w, h, true), destroyed_(destroyed) {}
  ~WatchedImage() override { *destroyed_ = true; }

private:
  bool* destroyed_;
};

}  // namespace

// Each output pixel is trunc(sum * 0.25 + 0.49) of its 2 x 2 block, for every possible sum.
TEST(PyramidHalve, RoundsEveryBlockSumAsTruncationOfAQuarterPlusPoint49) {
  const int sums = 1021;
  Grey8 source(2 * sums, 2);
  for (int s = 0; s < sums; ++s) {
    int left = s;
    for (int k = 0; k < 4; ++k) {
      const int v = left > 255 ? 255 : left;
      left -= v;
      source.Row(k / 2)[2 * s + k % 2] = uint8_t(v);
    }
  }
  std::unique_ptr<Grey8> half(CtbPyramid::Halve(source));
  ASSERT_EQ(half->GetWidth(), sums);
  ASSERT_EQ(half->GetHeight(), 1);
  for (int s = 0; s < sums; ++s) EXPECT_EQ(int(half->Row(0)[s]), int(s * 0.25 + 0.49)) << "sum " << s;
}

TEST(PyramidHalve, NamedBlocksRoundAsExpected) {
  const std::pair<std::vector<int>, int> cases[] = {
      {{255, 255, 255, 254}, 255}, {{255, 255, 254, 254}, 254}, {{1, 1, 0, 0}, 0}, {{1, 1, 1, 0}, 1}};
  for (const auto& [block, expected] : cases) {
    Grey8 source(2, 2);
    source.Row(0)[0] = uint8_t(block[0]);
    source.Row(0)[1] = uint8_t(block[1]);
    source.Row(1)[0] = uint8_t(block[2]);
    source.Row(1)[1] = uint8_t(block[3]);
    std::unique_ptr<Grey8> half(CtbPyramid::Halve(source));
    EXPECT_EQ(int(half->Row(0)[0]), expected);
  }
}

// A 5 x 3 input gives a 2 x 1 level from columns 0 to 3 of rows 0 and 1; the odd column and row
// are never read.
TEST(Pyramid, DropsTheOddLastColumnAndRow) {
  auto* image = new Grey8(5, 3);
  const int values[3][5] = {{10, 20, 30, 40, 255}, {50, 60, 70, 81, 255}, {255, 255, 255, 255, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image->Row(y)[x] = uint8_t(values[y][x]);
  CtbPyramid pyramid(image, 2, true);
  ASSERT_EQ(pyramid.GetLevelCount(), 2);
  EXPECT_EQ(pyramid.GetLevel(0), image);
  const Grey8& level = *pyramid.GetLevel(1);
  ASSERT_EQ(level.GetWidth(), 2);
  ASSERT_EQ(level.GetHeight(), 1);
  EXPECT_EQ(int(level.Row(0)[0]), (10 + 20 + 50 + 60 + 1) / 4);  // 35
  EXPECT_EQ(int(level.Row(0)[1]), (30 + 40 + 70 + 81 + 1) / 4);  // 55 (221 rounds up)
}

TEST(Pyramid, LevelsHalveTheSizeDownToEmpty) {
  CtbPyramid pyramid(new Grey8(101, 37, true), 8, true);
  const std::pair<int, int> sizes[] = {{101, 37}, {50, 18}, {25, 9}, {12, 4}, {6, 2}, {3, 1}, {0, 0}, {0, 0}};
  ASSERT_EQ(pyramid.GetLevelCount(), 8);
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(pyramid.GetLevel(i), nullptr);
    EXPECT_EQ(pyramid.GetLevel(i)->GetWidth(), sizes[i].first) << "level " << i;
    EXPECT_EQ(pyramid.GetLevel(i)->GetHeight(), sizes[i].second) << "level " << i;
  }
  const CtbPyramid& constPyramid = pyramid;
  EXPECT_EQ(constPyramid.GetLevel(3), pyramid.GetLevel(3));
}

TEST(Pyramid, OneLevelHoldsTheImageAlone) {
  Grey8 image(16, 16);
  CtbPyramid pyramid(&image, 1, false);
  EXPECT_EQ(pyramid.GetLevelCount(), 1);
  EXPECT_EQ(pyramid.GetLevel(0), &image);
}

// A colour image is converted to grey (the luma of the image class's conversion), the pyramid owns
// the copy, and with takeImage the caller's image is deleted during construction.
TEST(Pyramid, ConvertsOtherPixelTypesToAGreyCopyItOwns) {
  bool colourDestroyed = false;
  auto* colour = new WatchedImage<CtbColor>(8, 6, &colourDestroyed);
  FillPattern(*colour);
  const Grey8 expectedBase(*colour);
  {
    CtbPyramid pyramid(colour, 3, true);
    EXPECT_TRUE(colourDestroyed);
    ASSERT_EQ(pyramid.GetLevelCount(), 3);
    EXPECT_TRUE(SamePixels(*pyramid.GetLevel(0), expectedBase));
    EXPECT_EQ(pyramid.GetLevel(2)->GetWidth(), 2);
  }  // the grey copy goes with the pyramid (the leak checker would see it otherwise)

  CtbImageT<CtbRGBA16> deep(4, 4, true);
  CtbPyramid keepCaller(&deep, 2, false);
  EXPECT_NE(static_cast<CtbImage*>(keepCaller.GetLevel(0)), static_cast<CtbImage*>(&deep));
  EXPECT_EQ(keepCaller.GetLevel(1)->GetWidth(), 2);
}

TEST(Pyramid, DeletesAGreyImageOnlyWhenItWasGiven) {
  bool destroyed = false;
  auto* kept = new WatchedImage<CtbGrayT<unsigned char>>(8, 8, &destroyed);
  {
    CtbPyramid pyramid(kept, 3, false);
    EXPECT_EQ(pyramid.GetLevel(0), kept);
  }
  EXPECT_FALSE(destroyed);
  {
    CtbPyramid pyramid(kept, 3, true);
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

TEST(Pyramid, WithoutAnImageOrALevelItHasNoLevels) {
  CtbPyramid none(nullptr, 3, false);
  EXPECT_EQ(none.GetLevelCount(), 0);
  bool destroyed = false;
  CtbPyramid zero(new WatchedImage<CtbGrayT<unsigned char>>(4, 4, &destroyed), 0, true);
  EXPECT_EQ(zero.GetLevelCount(), 0);
  EXPECT_TRUE(destroyed);
}

// Every level as floats, the same object however often and from however many threads it is asked
// for at once.
TEST(Pyramid, GivesEachLevelAsFloatsMadeOnce) {
  auto* base = new Grey8(37, 22);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 37; ++x) base->Row(y)[x] = uint8_t((x * 7 + y * 13) % 256);
  const CtbPyramid pyramid(base, 3, true);
  std::vector<const CtbPyramid::FloatLevel*> seen(8 * 3, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int l = 0; l < 3; ++l) seen[size_t(t * 3 + l)] = &pyramid.GetFloatLevel(2 - l);
    });
  for (std::thread& t : threads) t.join();
  for (int l = 0; l < 3; ++l) {
    const CtbPyramid::FloatLevel& f = pyramid.GetFloatLevel(l);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(seen[size_t(t * 3 + 2 - l)], &f);
    const Grey8& level = *pyramid.GetLevel(l);
    ASSERT_EQ(f.GetWidth(), level.GetWidth());
    ASSERT_EQ(f.GetHeight(), level.GetHeight());
    for (int y = 0; y < f.GetHeight(); ++y)
      for (int x = 0; x < f.GetWidth(); ++x)
        ASSERT_EQ(f.Row(y)[x].value, float(level.Row(y)[x].value)) << x << "," << y;
  }
}

TEST(PyramidFloatLevels, DroppedCopiesAreMadeAgainAlikeAndTheGreyBytesAreCounted) {
  auto* base = new Grey8(37, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) base->Row(y)[x].value = static_cast<unsigned char>((x * 7 + y * 13) % 256);
  CtbPyramid pyramid(base, 3, true);
  int64_t bytes = 0;
  for (int l = 0; l < 3; ++l) bytes += pyramid.GetLevel(l)->GetMemorySize();
  EXPECT_EQ(pyramid.GetLevelBytes(), bytes);
  std::vector<float> before;
  for (int y = 0; y < pyramid.GetLevel(1)->GetHeight(); ++y)
    for (int x = 0; x < pyramid.GetLevel(1)->GetWidth(); ++x) before.push_back(pyramid.GetFloatLevel(1).Row(y)[x].value);
  pyramid.DropFloatLevels();
  pyramid.DropFloatLevels();  // nothing made: nothing to drop
  std::vector<float> after;
  const CtbPyramid::FloatLevel& again = pyramid.GetFloatLevel(1);
  for (int y = 0; y < again.GetHeight(); ++y)
    for (int x = 0; x < again.GetWidth(); ++x) after.push_back(again.Row(y)[x].value);
  EXPECT_EQ(before, after);
  EXPECT_EQ(pyramid.GetLevelBytes(), bytes);  // the float copies are not counted
}

// Large images are converted, halved and made float over all cores in bands of rows: on odd sizes,
// with any number of threads, every level and its float copy are the one-thread ones.
TEST(Pyramid, LevelsMadeOverAllCoresAreTheOneThreadLevels) {
  CtbImageT<CtbColor> colour(1023, 517);  // more pixels than a band split needs, odd both ways
  FillPattern(colour);
  auto build = [&](int threads) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    auto pyramid = std::make_unique<CtbPyramid>(&colour, 4, false);
    for (int l = 0; l < pyramid->GetLevelCount(); ++l) pyramid->GetFloatLevel(l);
    CtbThreadPool::Instance().SetThreadCount(0);
    return pyramid;
  };
  const auto one = build(1);
  ASSERT_EQ(one->GetLevelCount(), 4);
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    const auto many = build(threads);
    ASSERT_EQ(many->GetLevelCount(), 4);
    for (int l = 0; l < 4; ++l) {
      const Grey8& a = *one->GetLevel(l);
      const Grey8& b = *many->GetLevel(l);
      ASSERT_EQ(a.GetWidth(), b.GetWidth());
      ASSERT_EQ(a.GetHeight(), b.GetHeight());
      const CtbPyramid::FloatLevel& fa = one->GetFloatLevel(l);
      const CtbPyramid::FloatLevel& fb = many->GetFloatLevel(l);
      for (int y = 0; y < a.GetHeight(); ++y) {
        ASSERT_EQ(std::memcmp(a.Row(y), b.Row(y), size_t(a.GetWidth())), 0) << "level " << l << " row " << y;
        ASSERT_EQ(std::memcmp(fa.Row(y), fb.Row(y), sizeof(float) * size_t(a.GetWidth())), 0)
            << "level " << l << " row " << y;
      }
    }
  }
}
