// A shot whose image sequence keeps its photo reduced: the shot's image is the photo brought to the
// size asked for, the cache holds nothing larger, and the photo's own pixels are still there for
// whoever asks for them (a whole frame, a region, the sequence set back to the photo's own size).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/CtbCacheManager.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbPnmSaver.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/TempFolder.h"

// Named, so that its helpers stay its own where test files are compiled in batches.
namespace shot_kept_size {

using testsupport::SamePixels;

constexpr int kWidth = 600, kHeight = 400;
constexpr int kKeptWidth = 150, kKeptHeight = 100;

class ShotKeptSize : public testing::Test {
 protected:
  void SetUp() override {
    CtbImageT<CtbColor> photo(kWidth, kHeight, true);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) photo.Row(y)[x] = CtbColor{uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t(x + 3 * y)};
    path_ = folder_.File("photo.ppm");
    ASSERT_TRUE(CtbPNMSaver().Save(&photo, path_));
    decoded_.reset(CtbImageLoaderRegistry::Shared().Load(path_.c_str()));
    ASSERT_NE(decoded_, nullptr);
    ASSERT_TRUE(shot_.SetImageFile(CtbString(path_), 0));
  }

  CtbImageSequence& Sequence() { return *shot_.GetImageSequence(); }

  testsupport::TempFolder folder_;
  std::string path_;
  std::unique_ptr<CtbImage> decoded_;
  CtbShot shot_;
};

TEST_F(ShotKeptSize, TheShotsImageIsThePhotoBroughtToTheKeptSizeAndNothingLargerStaysCached) {
  CtbCacheManager& cache = CtbCacheManager::Global();
  const int64_t withWholePhoto = cache.GetTotal();
  Sequence().SetDeliveredSize(kKeptWidth, kKeptHeight);
  const std::unique_ptr<CtbImage> expected(decoded_->Resample(kKeptWidth, kKeptHeight));
  CtbImage* image = shot_.GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(SamePixels(*image, *expected));
  EXPECT_EQ(cache.GetTotal(), withWholePhoto - decoded_->GetMemorySize() + expected->GetMemorySize());
  // The photo's own size is still the sequence's.
  EXPECT_EQ(Sequence().GetWidth(), kWidth);
  EXPECT_EQ(Sequence().GetHeight(), kHeight);

  // Read again once the cache let it go, it is kept at the same size.
  cache.Flush();
  const int64_t empty = cache.GetTotal();
  image = shot_.GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(SamePixels(*image, *expected));
  EXPECT_EQ(cache.GetTotal() - empty, expected->GetMemorySize());
}

TEST_F(ShotKeptSize, ThePhotosOwnPixelsAreReadFromItsFile) {
  Sequence().SetDeliveredSize(kKeptWidth, kKeptHeight);
  ASSERT_NE(shot_.GetImage(CtbShot::kFirstFrame), nullptr);
  const std::unique_ptr<CtbImage> whole(Sequence().ReadFullFrame(Sequence().GetFirstFrame()));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(SamePixels(*whole, *decoded_));

  CtbImage* region = Sequence().GetImageRegion(Sequence().GetFirstFrame(), 200, 100, 64, 48);
  ASSERT_NE(region, nullptr);
  const std::unique_ptr<CtbImage> expected(decoded_->Crop(200, 100, 64, 48));
  EXPECT_TRUE(SamePixels(*region, *expected));
}

TEST_F(ShotKeptSize, SetBackToItsOwnSizeTheShotsImageIsThePhotoAsItsFileDecodes) {
  Sequence().SetDeliveredSize(kKeptWidth, kKeptHeight);
  ASSERT_NE(shot_.GetImage(CtbShot::kFirstFrame), nullptr);
  Sequence().SetDeliveredSize(0, 0);
  CtbImage* image = shot_.GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(SamePixels(*image, *decoded_));
}

TEST_F(ShotKeptSize, AFrameHeldWhileTheSizeChangesStaysValidUntilReleased) {
  const int first = Sequence().GetFirstFrame();
  CtbImage* held = Sequence().GetFrame(first);
  ASSERT_NE(held, nullptr);
  Sequence().SetDeliveredSize(kKeptWidth, kKeptHeight);
  // The holder's image is untouched; the shot's image from now on is the kept one.
  EXPECT_TRUE(SamePixels(*held, *decoded_));
  CtbImage* kept = shot_.GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetWidth(), kKeptWidth);
  // Released, the whole photo leaves the cache.
  const int64_t whileHeld = CtbCacheManager::Global().GetTotal();
  const int64_t heldBytes = held->GetMemorySize();
  EXPECT_TRUE(Sequence().ReleaseFrame(first));
  EXPECT_EQ(CtbCacheManager::Global().GetTotal(), whileHeld - heldBytes);
}

}  // namespace shot_kept_size
