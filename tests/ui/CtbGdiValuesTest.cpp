/*
 * Checks the drawing value types without any window: regions that share counted data until one
 * copy changes, pens, brushes and fonts compared by value, and bitmaps made from images, resources
 * or files. The bitmap tests register a solid picture under a resource number, load it through the
 * class under test and read pixels back. That registry outlives a test, so each one unregisters
 * its numbers by passing null at the end.
 */
#include <gtest/gtest.h>

#include <memory>

#include "image/CtbImage.h"
#include "image/io/CtbPngSaver.h"
#include "platform/GdiResources.h"
#include "tests/support/TempFolder.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtbBitmap.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"
#include "ui/CtbBrush.h"
#include "ui/CtbFont.h"
#include "ui/CtbPen.h"
#include "ui/CtbRegion.h"

namespace {

TEST(CtbRegionSharing, CopiesShareDataAndOffsetMovesOnlyItsOwnCopy) {
  CtbRegion a(CtbRect(0, 0, 10, 10), CtbRegion::kRectangle);
  CtbRegion b = a;
  EXPECT_EQ(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetData()->GetRefCount(), 2);
  // Offset has to detach b from the shared data before moving it; otherwise a would move too.
  // Detaching also drops a's count from 2 to 1.
  b.Offset(5, 0);
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetBoundingRect(), CtbRect(0, 0, 10, 10));
  EXPECT_EQ(b.GetBoundingRect(), CtbRect(5, 0, 15, 10));
  EXPECT_EQ(a.GetData()->GetRefCount(), 1);
}

TEST(CtbRegionSharing, MakeUniqueClonesOnlySharedData) {
  CtbRegion a(CtbRect(0, 0, 4, 4), CtbRegion::kEllipse);
  const CtbRegionData* alone = a.GetData();
  // With a count of 1 there is nothing to separate, so the data pointer must stay the same.
  a.MakeUnique();
  EXPECT_EQ(a.GetData(), alone);
  CtbRegion b = a;
  b.MakeUnique();
  EXPECT_NE(b.GetData(), a.GetData());
  EXPECT_TRUE(a == b);  // equal pixels
  {
    // c first shares a's data, and the assignment must let go of that and share b's instead. When
    // the scope ends b's count falls back to 1, which a missed release would leave at 2.
    CtbRegion c = a;
    c = b;
    EXPECT_EQ(c.GetData(), b.GetData());
  }
  EXPECT_EQ(b.GetData()->GetRefCount(), 1);
}

TEST(CtbRegionShapes, UnboundedCountsAsEmptyWhateverItsBox) {
  EXPECT_TRUE(CtbRegion(true).IsEmpty());
  EXPECT_TRUE(CtbRegion(false).IsEmpty());
  EXPECT_FALSE(CtbRegion(CtbRect(0, 0, 2, 2), CtbRegion::kRectangle).IsEmpty());
}

TEST(CtbRegionShapes, CombinationsLeaveBothOperandsAlone) {
  const CtbRegion a(CtbRect(0, 0, 10, 10), CtbRegion::kRectangle);
  const CtbRegion b(CtbRect(5, 0, 15, 10), CtbRegion::kRectangle);
  EXPECT_EQ(a.Union(b).GetBoundingRect(), CtbRect(0, 0, 15, 10));
  EXPECT_EQ(a.Intersect(b).GetBoundingRect(), CtbRect(5, 0, 10, 10));
  EXPECT_EQ(a.Subtract(b).GetBoundingRect(), CtbRect(0, 0, 5, 10));
  // The three points lie in a alone, in the overlap from x 5 to 10, and in b alone; only the
  // overlap drops out.
  const CtbRegion x = a.Xor(b);
  EXPECT_TRUE(x.Contains(CtbPoint(2, 2)));
  EXPECT_FALSE(x.Contains(CtbPoint(7, 2)));
  EXPECT_TRUE(x.Contains(CtbPoint(12, 2)));
  EXPECT_FALSE(x.IsUnbounded());
  EXPECT_EQ(a.GetBoundingRect(), CtbRect(0, 0, 10, 10));
  EXPECT_TRUE(a.Clone() == a);
}

TEST(CtbRegionShapes, SizeFormEndsOnePixelShortOfTheSize) {
  // (x, y, width, height) names the rectangle up to x + width - 1, whose pixels stop before it.
  EXPECT_EQ(CtbRegion(2, 3, 10, 5, CtbRegion::kRectangle).GetBoundingRect(), CtbRect(2, 3, 11, 7));
  // The slanted side runs along x + y = 10: (1, 1) sums to 2 and is inside, (8, 8) sums to 16 and
  // is outside although the bounding box contains it.
  const CtbPoint triangle[] = {CtbPoint(0, 0), CtbPoint(10, 0), CtbPoint(0, 10)};
  const CtbRegion t(triangle, 3, false);
  EXPECT_TRUE(t.Contains(CtbPoint(1, 1)));
  EXPECT_FALSE(t.Contains(CtbPoint(8, 8)));
}

TEST(CtbPlainValues, CompareFieldByField) {
  // The two-argument form means style 0. Width and style both count in the comparison, and the
  // font face below is compared with case.
  EXPECT_EQ(CtbPen(2, CtbColor(1, 2, 3)), CtbPen(0, 2, CtbColor(1, 2, 3)));
  EXPECT_NE(CtbPen(2, CtbColor(1, 2, 3)), CtbPen(1, CtbColor(1, 2, 3)));
  EXPECT_NE(CtbBrush(CtbColor(1, 2, 3), 0), CtbBrush(CtbColor(1, 2, 3), 3));
  EXPECT_NE(CtbFont("Tahoma", 8, 0), CtbFont("tahoma", 8, 0));
  CtbFont f("Tahoma", 8, 0);
  f.SetBold(true);
  f.SetUnderline(true);
  EXPECT_EQ(f.GetFlags(), CtbFont::kBold | CtbFont::kUnderline);
}

struct StandardFontCase {
  int kind;
  const char* face;
  int size;
  uint16_t flags;
};

// Kind 4 gives the same font as kind 0, while 7 and -1 both give the 12-point System font.
class CtbStandardFont : public testing::TestWithParam<StandardFontCase> {};

TEST_P(CtbStandardFont, KindGivesFaceSizeAndFlags) {
  const CtbFont f(GetParam().kind);
  EXPECT_EQ(f.GetFace(), GetParam().face);
  EXPECT_EQ(f.GetSize(), GetParam().size);
  EXPECT_EQ(f.GetFlags(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CtbStandardFont,
                         testing::Values(StandardFontCase{0, "MS Shell Dlg", 8, 0},
                                         StandardFontCase{1, "MS Shell Dlg", 8, CtbFont::kBold},
                                         StandardFontCase{2, "Small Fonts", 7, 0},
                                         StandardFontCase{3, "Small Fonts", 7, CtbFont::kBold},
                                         StandardFontCase{4, "MS Shell Dlg", 8, 0},
                                         StandardFontCase{7, "System", 12, 0},
                                         StandardFontCase{-1, "System", 12, 0}),
                         [](const testing::TestParamInfo<StandardFontCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // minus sign of -1 cannot appear and 99 stands in for it.
                           return "Kind" + std::to_string(info.param.kind < 0 ? 99 : info.param.kind);
                         });

std::unique_ptr<plat::GdiBitmap> Solid(int w, int h, uint32_t pixel) {
  auto b = plat::GdiBitmap::Create(w, h);
  b->Fill(pixel);
  return b;
}

TEST(CtbBitmapData, BlendOverMixesEachChannelByTheMask) {
  auto* picture = new CtbImageT<CtbColor>(1, 1);
  picture->Row(0)[0] = CtbColor(200, 100, 0);
  auto* mask = new CtbImageT<CtbColor>(1, 1);
  mask->Row(0)[0] = CtbColor(255, 128, 0);
  CtbBitmap bitmap = CtbBitmap::FromImage(picture);
  // Red gives (51000 + 10) >> 8 = 199, not 200, because a mask of 255 still lets 1/256 of the
  // colour through. Green gives 15360 >> 8 = 60 and blue, with mask 0, exactly 30. The result is
  // read through picture, so the blend must change that image in place.
  bitmap.BlendOver(CtbBitmap::FromImage(mask), CtbColor(10, 20, 30));
  // (pixel * m + (256 - m) * c) >> 8 per channel.
  EXPECT_EQ(picture->Row(0)[0], CtbColor((200 * 255 + 1 * 10) >> 8, (100 * 128 + 128 * 20) >> 8, (256 * 30) >> 8));
  CtbBitmap none;
  none.BlendOver(bitmap, CtbColor(0, 0, 0));  // nothing to blend, nothing happens
  EXPECT_EQ(none.GetWidth(), -1);
}

TEST(CtbBitmapData, CreateImageCopiesTheResourcePixels) {
  plat::RegisterBitmapResource(92001, Solid(3, 2, 0x102030));
  CtbBitmap bitmap(92001, false);
  // A bitmap loaded from a resource has only its handle at first; the image exists once
  // CreateImage has copied the pixels.
  EXPECT_EQ(bitmap.GetImage(), nullptr);
  bitmap.CreateImage();
  ASSERT_NE(bitmap.GetImage(), nullptr);
  EXPECT_EQ(bitmap.GetImage()->Row(1)[2], CtbColor(0x10, 0x20, 0x30));
  EXPECT_EQ(bitmap.GetWidth(), 3);
  plat::RegisterBitmapResource(92001, nullptr);
}

TEST(CtbBitmapData, MappedLoadReplacesTheStandardGreysBySystemColours) {
  plat::RegisterBitmapResource(92002, Solid(2, 1, 0xC0C0C0));
  // The expected value is asked of the system rather than written out, so the test holds under
  // whatever button face colour is set.
  const plat::ColorRef face = plat::GetSysColor(plat::kColorBtnFace);
  EXPECT_EQ(CtbBitmap(92002, true).GetHandle()->Pixel(0, 0), plat::PixelOf(face));
  EXPECT_EQ(CtbBitmap(92002, false).GetHandle()->Pixel(0, 0), 0xC0C0C0u);
  plat::RegisterBitmapResource(92002, nullptr);
}

TEST(CtbBitmapInfoMaterial, FileDescriptionCutsTheImageIntoItsCellCount) {
  testsupport::TempFolder folder;
  CtbImageT<CtbColor> strip(64, 16, true);
  const std::string path = folder.File("strip.png");
  ASSERT_TRUE(CtbPNGSaver().Save(&strip, path));
  // Four cells across 64 pixels make each 16 wide, which is also what GetCells returns after the
  // bitmap is made. With -1 as the last argument, as in whole below, the picture stays one uncut
  // bitmap.
  CtbBitmapInfo info(7, CtbString(path), 4, 1);
  std::unique_ptr<CtbBitmap> bitmap(info.CreateBitmap());
  ASSERT_TRUE(bitmap);
  auto* list = dynamic_cast<CtbBitmapList*>(bitmap.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWidth(), 16);
  EXPECT_EQ(list->GetCellCount(), 4);
  EXPECT_EQ(info.GetCells(), 16);
  CtbBitmapInfo whole(7, CtbString(path), 4, -1);
  std::unique_ptr<CtbBitmap> plain(whole.CreateBitmap());
  EXPECT_EQ(dynamic_cast<CtbBitmapList*>(plain.get()), nullptr);
  EXPECT_EQ(plain->GetWidth(), 64);
}

TEST(CtbBitmapInfoMaterial, MaskBlendsWithTheLookColourOfTheIndexElseWithTheKey) {
  plat::RegisterBitmapResource(92010, Solid(2, 2, 0xFFFFFF));
  plat::RegisterBitmapResource(92011, Solid(2, 2, 0x000000));  // fully transparent mask
  // With no look set, look colours come from the system colours, so a look left by another test
  // cannot change the result.
  ClfLookAndFeel::SetCurrent(nullptr);
  CtbBitmapInfo keyed(92010, 2, -1, 92011);
  std::unique_ptr<CtbBitmap> a(keyed.CreateBitmap());
  ASSERT_TRUE(a && a->GetImage());
  // A mask of 0 gives (255 * 0 + 256 * c) >> 8 = c, so the white picture vanishes and the pixel is
  // exactly the background colour.
  EXPECT_EQ(a->GetImage()->Row(0)[0], CtbColor(0, 0, 0));  // the key, black
  // Look colour 12 is the button face of the system colours (index 15 among them), not the
  // system colour numbered 12.
  CtbBitmapInfo indexed(92010, 2, -1, 92011);
  indexed.SetColorIndex(12);
  std::unique_ptr<CtbBitmap> b(indexed.CreateBitmap());
  EXPECT_EQ(b->GetImage()->Row(1)[1], CtbColor(212, 208, 200));
  // The added 0x1000000 lies above every 24-bit colour code, so an index can never equal a key
  // colour. The cache key pairs this code with the resource number, which keeps differently
  // coloured versions of one picture apart.
  EXPECT_EQ(indexed.GetColorCode(), 12 + 0x1000000);
  EXPECT_EQ(indexed.GetCacheKey(), std::make_pair(92010, 12 + 0x1000000));
  plat::RegisterBitmapResource(92010, nullptr);
  plat::RegisterBitmapResource(92011, nullptr);
}

TEST(CtbBitmapInfoMaterial, ColourCodeIsBlueGreenRedOfTheKey) {
  CtbBitmapInfo info(1, CtbColor(0x11, 0x22, 0x33), 16, 0);
  // Red 0x11 sits in the lowest byte, green 0x22 above it and blue 0x33 on top.
  EXPECT_EQ(info.GetColorCode(), 0x332211);
  EXPECT_TRUE(info.IsTransparent());
  CtbBitmapInfo copy(info);
  EXPECT_TRUE(copy == info);
  copy.SetColorIndex(3);
  EXPECT_FALSE(copy == info);
  EXPECT_EQ(copy.GetColor(), ClfLookAndFeel::GetSystemColor(plat::kColorHighlight));  // look colour 3
}

}  // namespace
