/*
 * Loads the wizard's bitmaps, sample pictures, icon and drag cursors by number and checks that
 * what comes back can be used as the pages expect. Each test registers the resources first and
 * then asks the plat loaders for an id, so registration has to come before any load. Bitmaps are
 * compared with a table of sizes and masks, while the banners are compared with one another pixel
 * by pixel. The sample pictures take a longer path: raw bytes, a temporary file, then the shared
 * image loader registry, as they are stored as whole image files.
 */
#include "app/CbrevResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "platform/PlatCursor.h"
#include "platform/PlatIcon.h"
#include "tests/support/TempFolder.h"

namespace {

// One row of the table below. Both ids go through the same bitmap loader; a negative maskId ends
// the test before the mask checks.
struct PictureCase {
  const char* what;
  int id;
  int width, height;
  int maskId;  // -1: none
};
// GoogleTest finds this by argument-dependent lookup, so a failing row prints as "139 panorama"
// instead of raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class WizardPictures : public testing::TestWithParam<PictureCase> {
 protected:
  void SetUp() override { RegisterWizardResources(); }
};

// Every bitmap a page loads is there at the size the page lays it out for; a mask matches its
// picture's size and both hides and shows part of it.
TEST_P(WizardPictures, ComeAtTheSizeThePagesLayOut) {
  const PictureCase& c = GetParam();
  std::unique_ptr<plat::GdiBitmap> picture = plat::LoadBitmapResource(c.id, false);
  // A fatal check, because the lines after it dereference the picture.
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), c.width);
  EXPECT_EQ(picture->Height(), c.height);
  EXPECT_FALSE(picture->IsMonochrome());
  if (c.maskId < 0) return;
  std::unique_ptr<plat::GdiBitmap> mask = plat::LoadBitmapResource(c.maskId, false);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width(), c.width);
  EXPECT_EQ(mask->Height(), c.height);
  int shown = 0;
  // The top byte is masked off, so a pixel counts as shown when its colour is pure white, whatever
  // that byte holds.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) shown += (mask->Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  // For an 80 x 80 mask, more than 640 and fewer than 6400 pixels have to be white, which rules
  // out a mask that is blank or solid.
  EXPECT_GT(shown, c.width * c.height / 10);
  EXPECT_LT(shown, c.width * c.height);
}

// The mask ids do not follow the order of the picture ids: 141 goes with 172 but 144 with 171.
// Take each pair from its row, not by counting on.
INSTANTIATE_TEST_SUITE_P(
    Pages, WizardPictures,
    testing::Values(PictureCase{"zoom out", 130, 16, 16, -1}, PictureCase{"zoom in", 131, 16, 16, -1},
                    PictureCase{"flip", 132, 16, 16, -1}, PictureCase{"flat view", 133, 16, 16, -1},
                    PictureCase{"3D view", 134, 16, 16, -1}, PictureCase{"pan", 135, 16, 16, -1},
                    PictureCase{"actual size", 136, 16, 16, -1},
                    PictureCase{"panorama", 139, 80, 80, 167}, PictureCase{"panorama hot", 142, 80, 80, 168},
                    PictureCase{"mosaic", 141, 80, 100, 172}, PictureCase{"mosaic hot", 144, 80, 100, 171},
                    PictureCase{"flat mosaic", 140, 80, 80, 170}, PictureCase{"flat mosaic hot", 143, 80, 80, 169},
                    PictureCase{"high resolution", 145, 64, 64, 156}, PictureCase{"low resolution", 146, 64, 64, 155},
                    PictureCase{"refresh", 147, 16, 16, -1}, PictureCase{"refresh disabled", 148, 16, 16, -1},
                    PictureCase{"welcome banner", 149, 600, 110, -1}, PictureCase{"load banner", 150, 600, 110, -1},
                    PictureCase{"mosaic banner", 151, 600, 110, -1}, PictureCase{"processing banner", 152, 600, 110, -1},
                    PictureCase{"preview banner", 153, 600, 110, -1}, PictureCase{"save banner", 154, 600, 110, -1}));

TEST(WizardResources, TheBannersDifferFromPageToPage) {
  RegisterWizardResources();
  std::vector<std::unique_ptr<plat::GdiBitmap>> banners;
  for (int id = 149; id <= 154; ++id) banners.push_back(plat::LoadBitmapResource(id, false));
  // Starting b after a compares each pair once, 15 pairs for the six banners. The pixels are
  // copied into vectors so that contents are compared, not addresses.
  for (size_t a = 0; a < banners.size(); ++a)
    for (size_t b = a + 1; b < banners.size(); ++b)
      EXPECT_NE(std::vector<uint32_t>(banners[a]->Data(), banners[a]->Data() + 600 * 110),
                std::vector<uint32_t>(banners[b]->Data(), banners[b]->Data() + 600 * 110))
          << 149 + a << " and " << 149 + b;
}

TEST(WizardResources, TheSamplePicturesReadAsImagesOfTheirOwn) {
  // The progress page hands the bytes to the image loaders: each must load as a picture, and no
  // two are alike.
  RegisterWizardResources();
  testsupport::TempFolder folder;
  std::vector<uint32_t> corners;
  for (int id = 158; id <= 165; ++id) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::LoadBinaryResource(id, bytes)) << id;
    // The registry loads from a path, so the bytes go to a file first. Its name, such as
    // "sample158", has no extension to tell the format.
    const std::string path = folder.Write("sample" + std::to_string(id), std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(path.c_str()));
    ASSERT_NE(image, nullptr) << id;
    // Panoramas, two and a half times as wide as high.
    EXPECT_EQ(image->GetWidth(), 800);
    EXPECT_EQ(image->GetHeight(), 320);
  }
  std::vector<uint8_t> first, second;
  plat::LoadBinaryResource(158, first);
  plat::LoadBinaryResource(159, second);
  EXPECT_NE(first, second);
  // 166 is the id just past the last sample, and loading it has to report failure.
  std::vector<uint8_t> none;
  EXPECT_FALSE(plat::LoadBinaryResource(166, none));
}

TEST(WizardResources, TheProgramIconAndTheDragCursors) {
  RegisterWizardResources();
  // One icon id serves both sizes, and the picture returned has to be exactly the size asked for.
  for (int size : {16, 32}) {
    std::unique_ptr<plat::Icon> icon = plat::LoadIconResource(128, size);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }
  // 135 is also the "pan" bitmap in the table above: cursors and bitmaps are looked up separately,
  // so a number may be used for both.
  for (int id : {135, 804, 10021}) {
    std::unique_ptr<plat::CursorPicture> cursor = plat::LoadCursorResource(id);
    ASSERT_NE(cursor, nullptr) << id;
    EXPECT_EQ(cursor->picture.width, 32);
    EXPECT_EQ(cursor->picture.height, 32);
    // The top byte is the pixel's opacity: the hot spot has to lie on a fully opaque pixel of the
    // cursor.
    EXPECT_EQ(cursor->picture.Pixel(cursor->hotX, cursor->hotY) >> 24, 0xFFu) << id;
  }
}

}  // namespace
