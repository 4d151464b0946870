// What the wizard keeps of each loaded photo. Without high definition the stitch works on each photo
// at the working size (about 640 x 480), and the photo is kept in memory at that size alone: the
// memory the image cache accounts for grows by about one working-size image a photo, not by a whole
// decode. Whatever wants the photo's own pixels still gets them: high definition switched on after
// loading hands the computations the photos exactly as their files decode, and the save page's
// print render is then that of photos loaded in high definition.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevStitchRun.h"
#include "app/kernel/CqlkQuiltorKernel.h"
#include "core/CtbCacheManager.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SyntheticScene.h"

// Named, so that its helpers stay its own where test files are compiled in batches.
namespace kept_photo_size {

using testsupport::SamePixels;

// Three photos of one row, 20 degrees apart, each well above the working size (three times its
// area), with the lens the wizard assumes (40 mm on a 36 mm film back across).
constexpr int kPhotoWidth = 1200;
constexpr int kPhotoHeight = 800;
constexpr int kPhotoCount = 3;
// The pixel format the wizard loads photographs with (grey and colour, 8 and 16 bits a channel).
constexpr int kPhotographPixelFormat = 9;

enum class PhotoKind { kJpegColour, kTiffColour16, kPgmGrey };

struct KindCase {
  const char* name;
  PhotoKind kind;
};

class KeptPhotoSizeTest : public apptest::AppTest {
 protected:
  // The views, rendered once for every test.
  static const std::vector<std::unique_ptr<CtbImageT<CtbColor>>>& Views() {
    static const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = [] {
      const double focal = kPhotoWidth * 40.0 / 36.0;
      const testsupport::SyntheticWorld world(5, int(2 * 3.141592653589793 * focal));
      std::vector<std::unique_ptr<CtbImageT<CtbColor>>> rendered;
      for (int i = 0; i < kPhotoCount; ++i) {
        testsupport::SceneCamera view;
        view.WithSize(kPhotoWidth, kPhotoHeight).WithTurn(20.0 * i, 0.0, 0.0);
        view.focal = focal;
        rendered.push_back(world.RenderColour(view));
      }
      return rendered;
    }();
    return views;
  }

  // The photos, written in the kind asked for.
  std::list<CtbString> WritePhotos(PhotoKind kind) {
    std::list<CtbString> paths;
    for (int i = 0; i < kPhotoCount; ++i) {
      const CtbImageT<CtbColor>* colour = Views()[i].get();
      const std::string stem = folder.File("view-" + std::to_string(i + 1));
      std::string path;
      bool saved = false;
      switch (kind) {
        case PhotoKind::kJpegColour:
          path = stem + ".jpg";
          saved = CtbJPGSaver(92).Save(colour, path);
          break;
        case PhotoKind::kTiffColour16: {
          path = stem + ".tif";
          const CtbImageT<CtbColor16> deep(*colour);
          saved = CtbTIFFSaver().Save(&deep, path);
          break;
        }
        case PhotoKind::kPgmGrey: {
          path = stem + ".pgm";
          const CtbImageT<CtbGrayT<unsigned char>> grey(*colour);
          saved = CtbPNMSaver().Save(&grey, path);
          break;
        }
      }
      EXPECT_TRUE(saved) << path;
      paths.push_back(CtbString(path));
    }
    return paths;
  }

  // A document as the wizard makes it, with small render heights so that the renders stay quick.
  std::unique_ptr<CbrevDoc> NewDocument(bool highDefinition) {
    auto doc = std::make_unique<CbrevDoc>(preferences);
    doc->SetHighDefinition(highDefinition);
    doc->renderHeight = 120;
    doc->highDefinitionHeight = 120;
    doc->GetKernel().SetAnimationFrameMilliseconds(0);
    return doc;
  }

  // The photo as its file decodes, in the pixel types the wizard takes photos in.
  static std::unique_ptr<CtbImage> Decoded(const CtbString& path) {
    CtbImage* image = CtbImageLoaderRegistry::Shared().Load(path.ToStdString().c_str());
    if (image && !ConvertPixelType(&image, CtbShot::PixelFormatMask(kPhotographPixelFormat))) {
      delete image;
      image = nullptr;
    }
    return std::unique_ptr<CtbImage>(image);
  }

  static std::vector<int> ShotIds(CbrevDoc& doc) {
    std::vector<int> ids;
    for (CtbMapIterator<CtbShot*> it = doc.GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
      ids.push_back(it.GetKey());
    return ids;
  }

  // The memory the image cache accounts for, starting from an empty cache.
  static int64_t CacheTotal() { return CtbCacheManager::Global().GetTotal(); }

  // The load page's stitch run, the save page's final render at print resolution; null when either fails.
  static std::unique_ptr<CtbImageT<CtbColor>> StitchAndPrint(CbrevDoc& doc) {
    CbrevStitchRun run(doc);
    run.Prepare();
    if (run.Stitch(CqlShotPairList()) != CbrevStitchRun::kDone) return nullptr;
    run.Equalize();
    doc.renderResolution = CbrevDoc::kPrintResolution;
    CbrevSaveJob job(doc);
    if (!job.RenderFinal() || !job.GetImage()) return nullptr;
    return std::unique_ptr<CtbImageT<CtbColor>>(job.GetImage()->Clone());
  }

};

class KeptPhotoSizeByKind : public KeptPhotoSizeTest, public testing::WithParamInterface<KindCase> {};

TEST_P(KeptPhotoSizeByKind, WithoutHighDefinitionEachLoadedPhotoIsKeptAtItsWorkingSizeOnly) {
  const std::list<CtbString> paths = WritePhotos(GetParam().kind);
  auto doc = NewDocument(false);
  CtbCacheManager::Global().Flush();
  const int64_t before = CacheTotal();
  doc->GetKernel().LoadImages(paths, 0, false);
  const int64_t kept = CacheTotal() - before;

  // Every photo is taken: one size, one project.
  ASSERT_EQ(ShotIds(*doc).size(), size_t(kPhotoCount));
  EXPECT_TRUE(listener.Texts(kCtbMessagePromptDomain).empty());
  int width = 0, height = 0;
  CqlkQuiltorKernel::WorkingSize(kPhotoWidth, kPhotoHeight, width, height);
  const std::unique_ptr<CtbImage> whole = Decoded(paths.front());
  ASSERT_NE(whole, nullptr);
  const std::unique_ptr<CtbImage> working(whole->Resample(width, height));
  // About one working-size image a photo (a whole decode is three times as large).
  EXPECT_GE(kept, kPhotoCount * working->GetMemorySize() * 9 / 10);
  EXPECT_LE(kept, kPhotoCount * working->GetMemorySize() * 11 / 10) << "a whole decode is " << whole->GetMemorySize();

  // What the stitch is handed is the photo brought to the working size, as before.
  auto path = paths.begin();
  for (int id : ShotIds(*doc)) {
    const std::unique_ptr<CtbImage> decoded = Decoded(*path++);
    ASSERT_NE(decoded, nullptr);
    const std::unique_ptr<CtbImage> expected(decoded->Resample(width, height));
    CtbImage* image = doc->GetKernel().AcquireShotImage(id, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SamePixels(*image, *expected)) << id;
    doc->GetKernel().ReleaseShotImage(image);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, KeptPhotoSizeByKind,
                         testing::Values(KindCase{"JpegColour", PhotoKind::kJpegColour},
                                         KindCase{"TiffColour16Bits", PhotoKind::kTiffColour16},
                                         KindCase{"PgmGrey", PhotoKind::kPgmGrey}),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(KeptPhotoSizeTest, AProjectReopenedWithoutHighDefinitionKeepsItsPhotosAtTheirWorkingSize) {
  const std::list<CtbString> paths = WritePhotos(PhotoKind::kJpegColour);
  const CtbString project(folder.File("row.tbs"));
  {
    auto doc = NewDocument(false);
    doc->GetKernel().LoadImages(paths, 0, false);
    ASSERT_TRUE(doc->GetKernel().SaveProjectAs(project));
  }
  auto doc = NewDocument(false);
  CtbCacheManager::Global().Flush();
  const int64_t before = CacheTotal();
  ASSERT_TRUE(doc->GetKernel().LoadProject(project));
  ASSERT_EQ(ShotIds(*doc).size(), size_t(kPhotoCount));
  int width = 0, height = 0;
  CqlkQuiltorKernel::WorkingSize(kPhotoWidth, kPhotoHeight, width, height);
  const CtbImageT<CtbColor> working(width, height);
  EXPECT_LE(CacheTotal() - before, kPhotoCount * working.GetMemorySize() * 11 / 10);
  // The stitch is handed what it is handed for photos loaded afresh.
  auto path = paths.begin();
  for (int id : ShotIds(*doc)) {
    const std::unique_ptr<CtbImage> decoded = Decoded(*path++);
    const std::unique_ptr<CtbImage> expected(decoded->Resample(width, height));
    CtbImage* image = doc->GetKernel().AcquireShotImage(id, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SamePixels(*image, *expected)) << id;
    doc->GetKernel().ReleaseShotImage(image);
  }
}

TEST_F(KeptPhotoSizeTest, APhotoTheCacheLetGoIsReadAgainAndKeptAtItsWorkingSize) {
  const std::list<CtbString> paths = WritePhotos(PhotoKind::kJpegColour);
  auto doc = NewDocument(false);
  doc->GetKernel().LoadImages(paths, 0, false);
  CtbCacheManager::Global().Flush();
  const int64_t before = CacheTotal();
  const int id = ShotIds(*doc).front();
  CtbShot* shot = doc->GetKernel().GetDatabase()->GetShot(id);
  CtbImage* image = shot->GetImage(CtbShot::kFirstFrame);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), shot->GetWidth());
  EXPECT_EQ(image->GetHeight(), shot->GetHeight());
  EXPECT_EQ(CacheTotal() - before, image->GetMemorySize());
  const std::unique_ptr<CtbImage> decoded = Decoded(paths.front());
  const std::unique_ptr<CtbImage> expected(decoded->Resample(shot->GetWidth(), shot->GetHeight()));
  EXPECT_TRUE(SamePixels(*image, *expected));
}

TEST_F(KeptPhotoSizeTest, HighDefinitionSwitchedOnAfterLoadingHandsTheStitchThePhotosAsTheirFilesDecode) {
  const std::list<CtbString> paths = WritePhotos(PhotoKind::kJpegColour);
  auto doc = NewDocument(false);
  doc->GetKernel().LoadImages(paths, 0, false);
  doc->SetHighDefinition(true);
  auto path = paths.begin();
  for (int id : ShotIds(*doc)) {
    const std::unique_ptr<CtbImage> decoded = Decoded(*path++);
    ASSERT_NE(decoded, nullptr);
    CtbImage* image = doc->GetKernel().AcquireShotImage(id, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), kPhotoWidth);
    EXPECT_EQ(image->GetHeight(), kPhotoHeight);
    EXPECT_TRUE(SamePixels(*image, *decoded)) << id;
    doc->GetKernel().ReleaseShotImage(image);
  }
}

TEST_F(KeptPhotoSizeTest, HighDefinitionSwitchedOffAfterLoadingKeepsThePhotosAtTheirWorkingSize) {
  const std::list<CtbString> paths = WritePhotos(PhotoKind::kJpegColour);
  auto doc = NewDocument(true);
  doc->GetKernel().LoadImages(paths, 0, false);
  CtbCacheManager::Global().Flush();
  const int64_t before = CacheTotal();
  doc->SetHighDefinition(false);
  for (int id : ShotIds(*doc)) {
    CtbShot* shot = doc->GetKernel().GetDatabase()->GetShot(id);
    const CtbImage* image = shot->GetImage(CtbShot::kFirstFrame);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), shot->GetWidth());
    EXPECT_EQ(image->GetHeight(), shot->GetHeight());
  }
  int width = 0, height = 0;
  CqlkQuiltorKernel::WorkingSize(kPhotoWidth, kPhotoHeight, width, height);
  const CtbImageT<CtbColor> working(width, height);
  EXPECT_LE(CacheTotal() - before, kPhotoCount * working.GetMemorySize() * 11 / 10);
}

TEST_F(KeptPhotoSizeTest, APrintAfterSwitchingToHighDefinitionIsThatOfPhotosLoadedInHighDefinition) {
  const std::list<CtbString> paths = WritePhotos(PhotoKind::kJpegColour);
  auto loadedWhole = NewDocument(true);
  loadedWhole->GetKernel().LoadImages(paths, 0, false);
  const std::unique_ptr<CtbImageT<CtbColor>> reference = StitchAndPrint(*loadedWhole);
  ASSERT_NE(reference, nullptr);
  loadedWhole.reset();

  auto switched = NewDocument(false);
  switched->GetKernel().LoadImages(paths, 0, false);
  switched->SetHighDefinition(true);
  const std::unique_ptr<CtbImageT<CtbColor>> print = StitchAndPrint(*switched);
  ASSERT_NE(print, nullptr);
  // At the photos' own resolution: taller than the photos at their working size.
  EXPECT_GT(print->GetHeight(), kPhotoHeight * 3 / 4);
  // The same panorama. The two documents reduce the photos for the stitch by different roads, and the
  // lens they find differs by a hundredth of a pixel; the largest rectangle the covered area holds can
  // then be the wider of two of nearly the same area (2,059 x 729 against 2,036 x 733), so the sizes
  // agree to 2 % and the pictures are compared over the common part where they line up best: the
  // narrower may lie anywhere across the wider, as either rectangle's sides may be the ones that moved.
  EXPECT_NEAR(print->GetWidth(), reference->GetWidth(), 0.02 * reference->GetWidth());
  EXPECT_NEAR(print->GetHeight(), reference->GetHeight(), 0.02 * reference->GetHeight());
  const int width = std::min(print->GetWidth(), reference->GetWidth());
  const int height = std::min(print->GetHeight(), reference->GetHeight());
  const auto cut = [width, height](const CtbImageT<CtbColor>& image, int left, int top, int step) {
    CtbImageT<CtbColor> part((width + step - 1) / step, (height + step - 1) / step);
    for (int y = 0; y < part.GetHeight(); ++y)
      for (int x = 0; x < part.GetWidth(); ++x) part.Row(y)[x] = image.Row(top + y * step)[left + x * step];
    return part;
  };
  // The narrower picture's place across the wider: found on every fourth pixel, then compared whole.
  const bool printWider = print->GetWidth() > reference->GetWidth();
  const bool printTaller = print->GetHeight() > reference->GetHeight();
  const auto correlation = [&](int dx, int dy, int step) {
    return apptest::GreyCorrelation(cut(*print, printWider ? dx : 0, printTaller ? dy : 0, step),
                                    cut(*reference, printWider ? 0 : dx, printTaller ? 0 : dy, step));
  };
  int bestX = 0, bestY = 0;
  double best = -2;
  for (int dy = 0; dy <= std::abs(print->GetHeight() - reference->GetHeight()); ++dy)
    for (int dx = 0; dx <= std::abs(print->GetWidth() - reference->GetWidth()); ++dx)
      if (const double r = correlation(dx, dy, 4); r > best) {
        best = r;
        bestX = dx;
        bestY = dy;
      }
  EXPECT_GT(correlation(bestX, bestY, 1), 0.95);
}

// A 2560 x 1920 view: the synthetic world seen at half that size, enlarged (the world's render
// costs too much at the full size).
std::unique_ptr<CtbImage> FourTimesTheWorkingSize() {
  constexpr int kWide = 1280, kHigh = 960;
  const double focal = kWide * 40.0 / 36.0;
  const testsupport::SyntheticWorld world(5, int(2 * 3.141592653589793 * focal));
  testsupport::SceneCamera view;
  view.WithSize(kWide, kHigh).WithTurn(0.0, 0.0, 0.0);
  view.focal = focal;
  return std::unique_ptr<CtbImage>(world.RenderColour(view)->Resample(2 * kWide, 2 * kHigh));
}

// A JPEG photo several times its working size across is decoded by the library at the smallest of
// 3/8, 5/8 and 6/8 that is at least twice its working size (a fraction of the whole decode's memory
// and, with the shrink, of its time), then brought to the working size by the same shrink; high
// definition still reads its own pixels whole.
TEST_F(KeptPhotoSizeTest, AJpegPhotoFourTimesItsWorkingSizeIsDecodedAtAReducedScale) {
  constexpr int kWide = 2560, kHigh = 1920;  // 640 x 480 at the working size: decoded at 5/8
  const CtbString path(folder.File("large.jpg"));
  ASSERT_TRUE(CtbJPGSaver(92).Save(FourTimesTheWorkingSize().get(), path.ToStdString()));

  auto doc = NewDocument(false);
  doc->GetKernel().LoadImages({path}, 0, false);
  ASSERT_EQ(ShotIds(*doc).size(), 1u);
  CtbShot* shot = doc->GetKernel().GetDatabase()->GetShot(ShotIds(*doc).front());
  int width = 0, height = 0;
  CqlkQuiltorKernel::WorkingSize(kWide, kHigh, width, height);
  ASSERT_EQ(shot->GetWidth(), width);
  EXPECT_EQ(shot->GetImageSequence()->GetWidth(), kWide);
  EXPECT_EQ(shot->GetImageSequence()->GetHeight(), kHigh);

  const CtbLoadedImage reduced = CtbImageLoaderRegistry::Shared().ReadReduced(
      path.ToStdString().c_str(), [&](int, int, int& leastWidth, int& leastHeight) {
        leastWidth = width;
        leastHeight = height;
      });
  std::unique_ptr<CtbImage> decoded(reduced.image);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->GetWidth(), kWide * 5 / 8);
  EXPECT_EQ(reduced.fileWidth, kWide);
  const std::unique_ptr<CtbImage> expected(decoded->Resample(width, height));
  CtbImage* image = doc->GetKernel().AcquireShotImage(shot->id, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(SamePixels(*image, *expected));
  // Close to the whole decode brought to the same size.
  const std::unique_ptr<CtbImage> whole = Decoded(path);
  const std::unique_ptr<CtbImage> fromWhole(whole->Resample(width, height));
  EXPECT_GT(apptest::GreyCorrelation(*static_cast<CtbImageT<CtbColor>*>(image),
                                     *static_cast<CtbImageT<CtbColor>*>(fromWhole.get())),
            0.99);
  doc->GetKernel().ReleaseShotImage(image);

  const std::unique_ptr<CtbImage> full(shot->GetImageSequence()->ReadFullFrame(shot->GetImageSequence()->GetFirstFrame()));
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(SamePixels(*full, *whole));
}

// The checks of a cut copy hold at the reduced scale: one cut short, or cut and filled with zeros
// (with or without an end marker after them), is refused as a photo that does not load.
TEST_F(KeptPhotoSizeTest, ACutCopyOfAPhotoDecodedAtAReducedScaleIsRefused) {
  const std::string whole = folder.File("whole.jpg");
  ASSERT_TRUE(CtbJPGSaver(92).Save(FourTimesTheWorkingSize().get(), whole));
  const std::string bytes = testsupport::ReadFileBytes(whole);
  ASSERT_FALSE(bytes.empty());
  const std::string zeros(size_t(1) << 20, '\0');
  const std::string cuts[] = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, bytes.size() / 2) + zeros,
                              bytes.substr(0, bytes.size() * 97 / 100) + zeros + "\xFF\xD9"};
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut.size());
    const std::string path = folder.Write("cut.jpg", cut);
    auto doc = NewDocument(false);
    apptest::Listener heard;
    doc->GetKernel().LoadImages({CtbString(path)}, 0, false);
    EXPECT_TRUE(ShotIds(*doc).empty());
    EXPECT_EQ(heard.Texts(kCtbMessagePromptDomain), std::vector<std::string>{"An error occurred while loading image file cut.jpg"});
  }
}

}  // namespace kept_photo_size
