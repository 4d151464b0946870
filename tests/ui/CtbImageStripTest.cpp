#include "ui/CtbImageStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferenceNotifiers.h"
#include "mosaic/CshotKernelNotifiers.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiResources.h"
#include "tests/ui/StripFixture.h"
#include "ui/CtbTextCut.h"
#include "ui/Ctx2DDraw.h"

namespace {

using striptest::kBackgroundPixel;
using striptest::kBluePixel;
using striptest::kGreenPixel;
using striptest::kRedPixel;
using striptest::StripFixture;

class StripLayout : public StripFixture {
 protected:
  // Three 300 x 200 shots, red, green and blue, flowed into the strip.
  std::vector<int> AddThree() {
    std::vector<int> ids = {AddShot(WriteImage("a.bmp", 300, 200, CtbColor(255, 0, 0))),
                            AddShot(WriteImage("b.bmp", 300, 200, CtbColor(0, 255, 0))),
                            AddShot(WriteImage("c.bmp", 300, 200, CtbColor(0, 0, 255)))};
    for (int id : ids) strip->AddThumbnail(id);
    return ids;
  }
};

TEST_F(StripLayout, CellsFlowInRowsOfTheThumbnailSizeWithPicturesCentred) {
  OpenStrip(400, 600);
  const std::vector<int> ids = AddThree();
  // Cells at (14, 14), (156, 14) and (14, 180); a 300 x 200 picture is 128 x 85, 21 pixels down
  // in its cell.
  EXPECT_EQ(RectOf(ids[0]), CtbRect(14, 35, 142, 120));
  EXPECT_EQ(RectOf(ids[1]), CtbRect(156, 35, 284, 120));
  EXPECT_EQ(RectOf(ids[2]), CtbRect(14, 201, 142, 286));
  EXPECT_EQ(strip->GetExtent(), CtbSize(284, 286));
  EXPECT_EQ(strip->GetViewSize(), CtbSize(14 + 284, 14 + 286 + 24));

  // Drawn off-screen exactly there, with each file's name on white below its picture.
  Paint();
  // Each file has a white marker in its top-left corner.
  EXPECT_EQ(strip->Pixel(14, 35), 0xFFFFFFu);
  EXPECT_EQ(strip->Pixel(20, 40), kRedPixel);
  EXPECT_EQ(strip->Pixel(141, 119), kRedPixel);
  EXPECT_EQ(strip->Pixel(13, 35), kBackgroundPixel);
  EXPECT_EQ(strip->Pixel(14, 34), kBackgroundPixel);
  EXPECT_EQ(strip->Pixel(142, 60), kBackgroundPixel);
  EXPECT_EQ(strip->Pixel(160, 40), kGreenPixel);
  EXPECT_EQ(strip->Pixel(283, 119), kGreenPixel);
  EXPECT_EQ(strip->Pixel(20, 206), kBluePixel);
  EXPECT_EQ(strip->Pixel(141, 285), kBluePixel);
  EXPECT_EQ(strip->Pixel(15, 121), 0xFFFFFFu);
  // The label height now is the label font's.
  EXPECT_GT(strip->GetLabelHeight(), 0);
  EXPECT_LT(strip->GetLabelHeight(), 24);
}

struct NarrowCase {
  const char* name;
  int width;
};

class StripNarrowView : public StripLayout, public testing::WithParamInterface<NarrowCase> {};

TEST_P(StripNarrowView, TakesOneThumbnailPerRow) {
  OpenStrip(GetParam().width, 600);
  const std::vector<int> ids = AddThree();
  EXPECT_EQ(RectOf(ids[0]).left, 14);
  EXPECT_EQ(RectOf(ids[1]), CtbRect(14, 201, 142, 286));
  EXPECT_EQ(RectOf(ids[2]), CtbRect(14, 367, 142, 452));
}

// 100 is narrower than a cell; 150 is wider than a picture but too narrow for a cell and its
// margins, where a row that takes nothing would be searched for ever.
INSTANTIATE_TEST_SUITE_P(Widths, StripNarrowView,
                         testing::Values(NarrowCase{"NarrowerThanACell", 100}, NarrowCase{"BetweenCellAndStep", 150},
                                         NarrowCase{"ZeroWidth", 0}),
                         [](const testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

TEST_F(StripLayout, APictureWhoseLabelOnlyReachesARowBlocksItsEdgeColumns) {
  OpenStrip(1000, 600);
  const std::vector<int> ids = AddThree();
  // A wide picture in the first row whose label reaches into the second row's band (from 180,
  // middle 263): it blocks the columns of its left and right edges there, 0 and 3, and no other.
  strip->MoveThumbnail(ids[0], CtbRect(0, 100, 450, 170));
  strip->MoveThumbnail(ids[1], CtbRect(600, 0, 700, 10));
  strip->MoveThumbnail(ids[2], CtbRect(800, 0, 900, 10));
  EXPECT_EQ(strip->FindFreeColumnX(14, 142, 180, 346), 156);
  // Reaching past the band's middle it blocks every column up to its right edge.
  strip->MoveThumbnail(ids[0], CtbRect(0, 100, 450, 270));
  EXPECT_EQ(strip->FindFreeColumnX(14, 142, 180, 346), 14 + 4 * 142);
}

TEST_F(StripLayout, LayoutFlowsAgainInProjectOrderAndForgetsStoredPlaces) {
  OpenStrip(400, 600);
  const std::vector<int> ids = AddThree();
  strip->MoveThumbnail(ids[0], CtbRect(300, 300, 428, 385));
  double row = 0, column = 0;
  Shot(ids[0])->GetRowColumn(row, column);
  EXPECT_DOUBLE_EQ(row, 300.0 / 128);
  EXPECT_DOUBLE_EQ(column, 300.0 / 128);
  EXPECT_EQ(strip->GetExtent(), CtbSize(428, 385));
  strip->Layout();
  EXPECT_EQ(RectOf(ids[0]), CtbRect(14, 35, 142, 120));
  EXPECT_EQ(RectOf(ids[1]), CtbRect(156, 35, 284, 120));
  Shot(ids[0])->GetRowColumn(row, column);
  EXPECT_EQ(row, 0.0);
  EXPECT_EQ(column, 0.0);
  EXPECT_EQ(strip->GetExtent(), CtbSize(284, 286));
}

TEST_F(StripLayout, StoredPlacesComeBackAndAZeroRowOrColumnMeansNone) {
  OpenStrip(400, 600);
  const int a = AddShot(WriteImage("a.bmp", 300, 200, CtbColor(255, 0, 0)));
  const int b = AddShot(WriteImage("b.bmp", 300, 200, CtbColor(0, 255, 0)));
  Shot(a)->SetRowColumn(2.0, 1.5);
  EXPECT_TRUE(strip->PlaceFromShot(a));
  EXPECT_EQ(RectOf(a), CtbRect(192, 256, 320, 341));
  // Moved to top 0: a row of 0, which counts as no stored place.
  strip->MoveThumbnail(a, CtbRect(192, 0, 320, 85));
  double row = -1, column = -1;
  Shot(a)->GetRowColumn(row, column);
  EXPECT_EQ(row, 0.0);
  Shot(b)->SetRowColumn(0.0, 3.0);
  EXPECT_FALSE(strip->PlaceFromShot(b));
  EXPECT_EQ(RectOf(b), CtbRect(14, 35, 142, 120));
}

TEST_F(StripLayout, HitsCoverPictureAndLabelEvenWithLabelsHidden) {
  OpenStrip(400, 600);
  const std::vector<int> ids = AddThree();
  struct Case {
    bool labels;
    CtbPoint point;
    int hit;
  };
  // Below the 85-pixel picture (bottom 120): the label's 24 pixels and 2 more, or 2 without labels.
  const Case cases[] = {{true, {14, 35}, ids[0]},  {true, {142, 120}, ids[0]}, {true, {60, 146}, ids[0]},
                        {true, {60, 147}, 0},      {true, {13, 60}, 0},        {false, {60, 122}, ids[0]},
                        {false, {60, 123}, 0},     {true, {200, 60}, ids[1]}};
  for (const Case& c : cases) {
    strip->SetShowLabels(c.labels);
    std::vector<int> hits;
    EXPECT_EQ(strip->HitTest(c.point, hits), c.hit) << c.point.x << "," << c.point.y << " labels " << c.labels;
  }
  // A hidden shot is never hit.
  strip->SetShowLabels(false);
  strip->hidden.insert(ids[1]);
  std::vector<int> hits;
  EXPECT_EQ(strip->HitTest(CtbPoint(200, 60), hits), 0);
}

TEST_F(StripLayout, FollowsTheProjectsNotifications) {
  OpenStrip(400, 600);
  const int a = AddShot(WriteImage("a.bmp", 300, 200, CtbColor(255, 0, 0)));
  CtbAddShotNotifier added(a);
  CtbPublisher::Publish(&added);
  ASSERT_NE(strip->GetThumbnail(a), nullptr);
  // Turned a quarter: the picture turns and stays centred in its cell.
  Shot(a)->SetViewUp(1);
  CtbShotTransformationChangeNotifier turned(a);
  turned.previousCodes[a] = 0;
  CtbPublisher::Publish(&turned);
  EXPECT_EQ(RectOf(a), CtbRect(35, 14, 120, 142));
  // Flipped top to bottom instead: the quarter turn is undone first.
  Shot(a)->SetViewUp(5);
  CtbShotTransformationChangeNotifier flipped(a);
  flipped.previousCodes[a] = 1;
  CtbPublisher::Publish(&flipped);
  EXPECT_EQ(RectOf(a), CtbRect(14, 35, 142, 120));
  Paint();
  // The white marker of the file's top-left corner is now at the bottom-left.
  EXPECT_EQ(strip->Pixel(14, 119), 0xFFFFFFu);
  EXPECT_EQ(strip->Pixel(14, 40), kRedPixel);
  // A new image file: the picture is made again from it.
  ASSERT_TRUE(Shot(a)->SetImageFile(CtbString(WriteImage("g.bmp", 200, 300, CtbColor(0, 255, 0))), 0));
  CtbShotSequenceChangeNotifier changed(a);
  CtbPublisher::Publish(&changed);
  EXPECT_EQ(strip->GetThumbnail(a)->GetImage()->GetWidth(), 85);
  CtbReleaseShotNotifier released(a);
  CtbPublisher::Publish(&released);
  EXPECT_EQ(strip->GetThumbnail(a), nullptr);
  EXPECT_EQ(strip->GetExtent(), CtbSize(0, 0));
  // Emptying the project empties the strip.
  strip->AddThumbnail(a);
  CtbDatabaseEmptiedNotifier emptied;
  CtbPublisher::Publish(&emptied);
  EXPECT_TRUE(strip->GetThumbnails().empty());
}

TEST_F(StripLayout, AThumbnailSizeChangeScalesPlacesAndRemakesPictures) {
  OpenStrip(400, 600);
  const std::vector<int> ids = AddThree();
  preferences.GetPreferences()->Set2DTextureSize(64);
  Ctb2DTexturePrefsChangeNotifier changed;
  CtbPublisher::Publish(&changed);
  EXPECT_EQ(strip->GetThumbnailSize(), 64);
  EXPECT_EQ(RectOf(ids[1]), CtbRect(78, 17, 142, 60));
  EXPECT_EQ(strip->GetThumbnail(ids[1])->GetImage()->GetWidth(), 64);
  EXPECT_EQ(strip->GetThumbnail(ids[1])->GetImage()->GetHeight(), 42);
}

TEST_F(StripLayout, ShotsWithoutAnImageGetNoThumbnail) {
  OpenStrip(400, 600);
  const int missing = AddShot(folder.File("missing.bmp"));
  strip->AddThumbnail(missing);
  EXPECT_EQ(strip->GetThumbnail(missing), nullptr);
  strip->AddThumbnail(12345);
  EXPECT_TRUE(strip->GetThumbnails().empty());
  EXPECT_FALSE(strip->RemoveThumbnail(missing));
}

TEST_F(StripLayout, ZoomScalesTheDrawnStrip) {
  OpenStrip(600, 600);
  const std::vector<int> ids = AddThree();
  strip->ZoomInBy(100);
  EXPECT_DOUBLE_EQ(strip->GetZoom(), 2.0);
  EXPECT_EQ(RectOf(ids[1]), CtbRect(312, 70, 568, 240));
  EXPECT_EQ(strip->GetViewSize(), CtbSize(14 + 2 * 426, 14 + 2 * 120 + 24));
  strip->ZoomOutBy(100);
  EXPECT_DOUBLE_EQ(strip->GetZoom(), 1.0);
}

// ---- Labels ----

// How a file name is drawn under its picture: centred when it fits, else cut in its middle and
// drawn from the picture's left edge.
enum class LabelPlace { kCentred, kCut };

struct LabelCase {
  const char* name;
  int width, height;  // the photo's
  const char* fileName;
  LabelPlace place;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class StripLabel : public StripFixture, public testing::WithParamInterface<LabelCase> {};

TEST_P(StripLabel, ANameThatDoesNotFitIsCutInItsMiddle) {
  const LabelCase& c = GetParam();
  OpenStrip(400, 300);
  const int id = AddShot(WriteImage(c.fileName, c.width, c.height, CtbColor(255, 0, 0)));
  strip->AddThumbnail(id);
  Paint();
  const CtbRect r = RectOf(id);
  const int height = strip->GetLabelHeight() + 1;
  const CtbRect box(r.left, r.bottom + 1, r.right, r.bottom + 1 + height);

  // The label as it should read, drawn alone on white in the label's font: cut in its middle to
  // the box's width and drawn from its left edge when the name is wider than the box, else centred;
  // clipped to the box either way.
  auto store = plat::GdiBitmap::Create(box.Width(), height);
  store->Fill(0xFFFFFF);
  plat::GdiDC dc(store.get());
  Ctx2DDraw expected;
  expected.SetTarget(&dc);
  expected.SetFont(CtbFont(CtbString("Arial"), 10, 0));
  expected.SetTextColor(CtbColor(0, 0, 0));
  const int nameWidth = expected.GetTextExtent(c.fileName).cx;
  ASSERT_EQ(nameWidth > box.Width(), c.place == LabelPlace::kCut) << "the name is " << nameWidth << " wide";
  if (c.place == LabelPlace::kCut) {
    const CtbString name = CtbString(std::string(c.fileName));
    const CtbString cut = CutInMiddle(name, box.Width(), [&expected](const CtbString& text) {
      return expected.GetTextExtent(static_cast<const char*>(text)).cx;
    });
    // What tells the photos of a set apart, the number before the extension, is kept.
    EXPECT_EQ(cut.Right(5), name.Right(5));
    EXPECT_GT(cut.Find(CtbString(std::u16string(1, kCutEllipsis))), 0) << cut.ToStdString();
    expected.MoveTo(0, 0);
    expected.DrawTextClipped(static_cast<const char*>(cut), CtbRect(0, 0, box.Width(), height), 0, 0);
  } else {
    expected.MoveTo(box.Width() / 2, 0);
    expected.DrawTextClipped(c.fileName, CtbRect(0, 0, box.Width(), height), 2, 0);
  }

  // The strip's label, pixel for pixel, but for the white's last column and row, which its fill
  // leaves to the background.
  int differing = 0, inked = 0;
  for (int y = 0; y + 1 < height; ++y)
    for (int x = 0; x + 1 < box.Width(); ++x) {
      const uint32_t want = store->Pixel(x, y) & 0xFFFFFF;
      inked += want != 0xFFFFFF;
      differing += (strip->Pixel(box.left + x, box.top + y) & 0xFFFFFF) != want;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(differing, 0) << "of the label's " << (box.Width() - 1) * (height - 1) << " pixels";
}

INSTANTIATE_TEST_SUITE_P(
    Names, StripLabel,
    testing::Values(
        // A 150 x 200 photo's picture is 96 pixels wide.
        LabelCase{"APortraitPhotosLongName", 150, 200, "\xCF\x86\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1"
                  "\xCF\x86\xCE\xAF\xCE\xB1 1.jpg", LabelPlace::kCut},
        LabelCase{"ALandscapePhotosLongerName", 300, 200, "the harbour at dusk from the pier 1.jpg", LabelPlace::kCut},
        LabelCase{"APhotoOfAGreekSet", 300, 200,
                  "\xCE\xA0\xCE\xB1\xCE\xBD\xCE\xBF\xCF\x81\xCE\xB1\xCE\xBC\xCE\xB9\xCE\xBA\xCE\xAE "
                  "\xCF\x86\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAF\xCE\xB1 "
                  "\xCE\xB1\xCF\x80\xCF\x8C \xCF\x84\xCE\xBF \xCE\xBB\xCE\xB9\xCE\xBC\xCE\xAC\xCE\xBD\xCE\xB9 4.jpg",
                  LabelPlace::kCut},
        LabelCase{"APortraitPhotosShortName", 150, 200, "p1.jpg", LabelPlace::kCentred},
        LabelCase{"ALandscapePhotosShortName", 300, 200, "dusk 1.jpg", LabelPlace::kCentred}),
    [](const auto& info) { return std::string(info.param.name); });

// Portrait photos of a set named alike but for the number before the extension, their names cut
// under narrow pictures: no two labels read alike (a cut that kept as much of the beginning as of
// the end drew the same four letters, the ellipsis and ".jpg" under each).
struct SetCase {
  const char* name;
  int width, height;  // the photos'
  int thumbnailSize;
  const char* extension;
  int pictureWidth;  // under which the name is drawn
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class StripSetLabels : public StripFixture, public testing::WithParamInterface<SetCase> {};

TEST_P(StripSetLabels, PortraitPhotosOfASetKeepWhatTellsTheirNamesApart) {
  const SetCase& c = GetParam();
  preferences.GetPreferences()->Set2DTextureSize(c.thumbnailSize);
  OpenStrip(400, 900);
  const std::string stem = "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAE "
                           "\xCF\x80\xCE\xB1\xCF\x81\xCE\xB1\xCE\xBB\xCE\xAF\xCE\xB1\xCF\x82 2024 01";
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(AddShot(WriteImage(stem + std::to_string(17 + i) + c.extension, c.width, c.height,
                                     CtbColor(255, 0, 0))));
    strip->AddThumbnail(ids.back());
  }
  Paint();
  const int height = strip->GetLabelHeight();
  // The label under a picture: its box's pixels row by row, but for the last column, which the
  // label's fill leaves to the background.
  const auto label = [&](int id) {
    const CtbRect r = RectOf(id);
    EXPECT_EQ(r.Width(), c.pictureWidth);
    std::vector<uint32_t> pixels;
    for (int y = r.bottom + 1; y < r.bottom + 1 + height; ++y)
      for (int x = r.left; x < r.right - 1; ++x) pixels.push_back(strip->Pixel(x, y) & 0xFFFFFF);
    return pixels;
  };
  std::vector<std::vector<uint32_t>> labels;
  for (int id : ids) {
    labels.push_back(label(id));
    EXPECT_GT(std::count_if(labels.back().begin(), labels.back().end(), [](uint32_t p) { return p != 0xFFFFFF; }),
              20);
  }
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_NE(labels[i], labels[j]) << "labels " << i << " and " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, StripSetLabels,
    testing::Values(SetCase{"APortraitUnderSmallThumbnails", 200, 300, 96, ".jpg", 64},
                    SetCase{"APhonesPortraitInCapitals", 180, 320, 128, ".JPG", 72},
                    SetCase{"APhonesPortraitWithALongerExtension", 180, 320, 128, ".jpeg", 72},
                    SetCase{"APortrait", 200, 300, 128, ".jpg", 85}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
