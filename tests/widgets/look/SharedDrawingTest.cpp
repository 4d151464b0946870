// The drawing every look shares: pictures and texts arranged in a box, the bitmap cache, list
// labels and list bitmaps, dotted lines and static texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CtbString.h"
#include "platform/GdiResources.h"
#include "tests/widgets/look/LookSheet.h"
#include "ui/CtbBitmapInfo.h"
#include "ui/CtbBitmapList.h"
#include "widgets/look/ClfTamblorLAF.h"

namespace {

using looktest::DistinctColours;
using looktest::kUntouched;
using looktest::Sheet;

// The id after this one, kPictureId + 1, must stay unregistered: the cache test uses it as a
// picture that does not exist.
constexpr int kPictureId = 93100;
// Must stay equal to the fill 0xC80000 in Picture (0xC8 is 200), because BoxOf finds the picture
// by comparing pixels with this exact colour.
const CtbColor kPictureColour(200, 0, 0);

// A picture resource of 8 x 6 pixels in one colour, for the length of a test.
class Picture {
 public:
  Picture() {
    auto bitmap = plat::GdiBitmap::Create(8, 6);
    bitmap->Fill(0xC80000);
    plat::RegisterBitmapResource(kPictureId, std::move(bitmap));
  }
  // The registration is global, so it is replaced by null here to keep the picture from reaching
  // the tests that run afterwards.
  ~Picture() { plat::RegisterBitmapResource(kPictureId, nullptr); }
  CtbBitmapInfo info{kPictureId, 8, -1, -1};
};

// The bounding box of the pixels of a colour (left > right when there are none).
CtbRect BoxOf(const Sheet& sheet, const CtbColor& color) {
  // Starts inside out, with 1000 beyond the size of the sheets used here, so the first matching
  // pixel sets all four sides. Right and bottom are exclusive, hence the x + 1 and y + 1 below: a
  // picture covering columns 12 to 19 gives left 12 and right 20.
  CtbRect box(1000, 1000, -1, -1);
  for (int y = 0; y < sheet.store->Height(); ++y)
    for (int x = 0; x < sheet.store->Width(); ++x)
      if (sheet.At(x, y) == color) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

struct PlacementCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  int alignment;
  CtbRect picture;  // where the 8 x 6 picture lands in the box (10, 10, 70, 50) with margin 2
};

// Worked out from the box and the margin: the left edge is 10 + 2 = 12, the right one starts at 70
// - 2 - 8 = 60, and the centre is 10 + (60 - 8) / 2 = 36. Vertically the same sums give 12, 50 - 2
// - 6 = 42 and 10 + (40 - 6) / 2 = 27.
const PlacementCase kPlacements[] = {
    {"Left", ClfLookAndFeel::kAlignLeft, CtbRect(12, 27, 20, 33)},
    {"Top", ClfLookAndFeel::kAlignTop, CtbRect(36, 12, 44, 18)},
    {"Right", ClfLookAndFeel::kAlignRight, CtbRect(60, 27, 68, 33)},
    {"Bottom", ClfLookAndFeel::kAlignBottom, CtbRect(36, 42, 44, 48)},
    {"Centre", ClfLookAndFeel::kAlignCentre, CtbRect(36, 27, 44, 33)},
};

class PicturePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PicturePlacement, ThePictureIsAnchoredByTheAlignment) {
  const PlacementCase& c = GetParam();
  Picture picture;
  ClfTamblorLAF look;
  Sheet sheet(80, 60, kUntouched);
  // The box goes in as a corner and a size (60 x 40), not as right and bottom. The text is empty,
  // so the picture alone decides the layout.
  look.DrawImageAndText(sheet.draw, c.alignment, 10, 10, 60, 40, 2, &picture.info, CtbString());
  EXPECT_EQ(BoxOf(sheet, kPictureColour), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Cases, PicturePlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureAndText, CentredWithATextThePictureGoesToTheTopAndTheTextBelowIt) {
  Picture picture;
  ClfTamblorLAF look;
  Sheet sheet(80, 60, kUntouched);
  sheet.draw.SetTextColor(CtbColor(0, 0, 255));
  look.DrawImageAndText(sheet.draw, ClfLookAndFeel::kAlignCentre, 10, 10, 60, 40, 2, &picture.info, CtbString("Ab"));
  // The same rectangle as the Top placement, not the Centre one: a text changes where a centred
  // picture goes.
  EXPECT_EQ(BoxOf(sheet, kPictureColour), CtbRect(36, 12, 44, 18));
  const CtbRect text = BoxOf(sheet, CtbColor(0, 0, 255));
  // 18 is the bottom of the picture, 12 + 6.
  EXPECT_GE(text.top, 18);
  // The text has to straddle column 40, the middle of the box (10 + 60 / 2). If no text were
  // drawn, right would be -1 and the second check would fail.
  EXPECT_LT(text.left, 40);
  EXPECT_GT(text.right, 40);
}

TEST(PictureAndText, OnTheLeftTheTextFollowsThePicture) {
  Picture picture;
  ClfTamblorLAF look;
  Sheet sheet(80, 60, kUntouched);
  sheet.draw.SetTextColor(CtbColor(0, 0, 255));
  look.DrawImageAndText(sheet.draw, ClfLookAndFeel::kAlignLeft, 10, 10, 60, 40, 2, &picture.info, CtbString("Ab"));
  // 20 is the right edge of a picture placed at the left, 12 + 8.
  EXPECT_GE(BoxOf(sheet, CtbColor(0, 0, 255)).left, 20);
}

TEST(BitmapCache, APictureIsMadeOnceAndAMissingOneDrawsNothing) {
  Picture picture;
  ClfTamblorLAF look;
  CtbBitmapList* first = look.GetBitmap(&picture.info);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 8);
  // A copy at another address must find the same list, so the lookup has to go by the contents of
  // the info and not by its pointer.
  CtbBitmapInfo copy(picture.info);
  EXPECT_EQ(look.GetBitmap(&copy), first);
  EXPECT_EQ(look.GetCachedBitmapCount(), 1);
  EXPECT_EQ(look.GetBitmap(nullptr), nullptr);
  CtbBitmapInfo missing(kPictureId + 1, 8, -1, -1);
  Sheet sheet(40, 40, kUntouched);
  look.DrawBitmapAt(sheet.draw, 5, 5, &missing, 0, 0);
  look.DrawImageAndText(sheet.draw, ClfLookAndFeel::kAlignCentre, 0, 0, 40, 40, 0, &missing, CtbString());
  EXPECT_TRUE(sheet.Blank());
  EXPECT_EQ(look.GetCachedBitmapCount(), 2);  // the empty one is kept too
  // The picture must still draw after the failed lookups: 8 x 6 pixels from (5, 5) end at (13,
  // 11).
  look.DrawBitmapAt(sheet.draw, 5, 5, &picture.info, 0, 0);
  EXPECT_EQ(BoxOf(sheet, kPictureColour), CtbRect(5, 5, 13, 11));
}

TEST(ListLabels, FlagsChooseTheHighlightTheOutlineAndTheFocusRectangle) {
  DistinctColours colours;
  ClfTamblorLAF look;
  const int enabled = ClfLookAndFeel::kStateEnabled;
  Sheet selected(100, 20, kUntouched);
  // The extra bit 1 is what separates this call from the outlined one below, where the same
  // selected state leaves the inside of the label unfilled.
  look.DrawListLabel(selected.draw, CtbString("Shot"), enabled | ClfLookAndFeel::kStateSelected | 1, 18);
  const int width = selected.draw.GetTextExtent("Shot").cx;
  EXPECT_EQ(DistinctColours::Letter(selected.At(0, 0)), 'B');
  // The label is six pixels wider than its text and 18 high, so this is its last pixel and column
  // width + 6 is the first one outside.
  EXPECT_EQ(DistinctColours::Letter(selected.At(width + 5, 17)), 'B');
  EXPECT_EQ(DistinctColours::Letter(selected.At(width + 6, 0)), '.');
  EXPECT_GT(selected.CountAll(CtbColor(255, 255, 0)), 0);  // the text in the highlight text colour
  // Drawing moves the origin on by the whole label, so whatever is drawn next lands beside it.
  EXPECT_EQ(selected.draw.GetOrigin(), CtbPoint(width + 6, 0));
  Sheet outlined(100, 20, kUntouched);
  look.DrawListLabel(outlined.draw, CtbString("Shot"), enabled | ClfLookAndFeel::kStateSelected, 18);
  EXPECT_EQ(DistinctColours::Letter(outlined.At(0, 0)), 'B');
  EXPECT_EQ(DistinctColours::Letter(outlined.At(2, 8)), '.');
  Sheet disabled(100, 20, kUntouched);
  // Without the enabled bit the selected state no longer colours the corner, and the text turns
  // grey.
  look.DrawListLabel(disabled.draw, CtbString("Shot"), ClfLookAndFeel::kStateSelected, 18);
  EXPECT_EQ(DistinctColours::Letter(disabled.At(0, 0)), '.');
  EXPECT_GT(disabled.CountAll(CtbColor(160, 160, 160)), 0);
  CtbRect rect;
  // A new sheet is needed because drawing has already moved the origin of the others. Measuring
  // moves it too, but by width + 2 and not by the width + 6 of the rectangle.
  Sheet measured(100, 20, kUntouched);
  look.GetListLabelRect(rect, measured.draw, CtbString("Shot"), 0, 18);
  EXPECT_EQ(rect, CtbRect(0, 0, width + 6, 18));
  EXPECT_EQ(measured.draw.GetOrigin(), CtbPoint(width + 2, 0));
}

TEST(ListLabels, NumbersAreWrittenInFull) {
  ClfTamblorLAF look;
  Sheet sheet(200, 20, kUntouched);
  CtbRect rect;
  look.GetListLabelRectInt(rect, sheet.draw, -42, 0, 18);
  EXPECT_EQ(rect.Width(), sheet.draw.GetTextExtent("-42").cx + 6);
  // The first measurement has moved the origin, which does not matter as only widths are compared.
  // The real number is written with six decimals, so 2.5 is as wide as "2.500000".
  look.GetListLabelRectReal(rect, sheet.draw, 2.5, 0, 18);
  EXPECT_EQ(rect.Width(), sheet.draw.GetTextExtent("2.500000").cx + 6);
}

TEST(ListBitmaps, ThePictureIsCentredInTheRowAndTheOriginMovesPastIt) {
  Picture picture;
  ClfTamblorLAF look;
  Sheet sheet(40, 20, kUntouched);
  look.DrawListBitmap(sheet.draw, &picture.info, 0, 18);
  // The six-pixel picture in the 18-pixel row starts at (18 - 6) / 2 = 6. One pixel is left free
  // on either side, so the origin moves by 1 + 8 + 1 = 10.
  EXPECT_EQ(BoxOf(sheet, kPictureColour), CtbRect(1, 6, 9, 12));
  EXPECT_EQ(sheet.draw.GetOrigin(), CtbPoint(10, 0));
  CtbRect rect;
  // The rectangle is relative to the origin, which is already at 10, and no row height is passed:
  // its bottom is the picture's 6 plus 1. The origin moves by the picture's width only, from 10 to
  // 18.
  look.GetListBitmapRect(rect, sheet.draw, &picture.info);
  EXPECT_EQ(rect, CtbRect(1, 0, 9, 7));
  EXPECT_EQ(sheet.draw.GetOrigin(), CtbPoint(18, 0));
}

TEST(DottedLines, DotsStartOnTheOddPixelUnlessBothCoordinatesAreOdd) {
  ClfTamblorLAF look;
  Sheet sheet(20, 6, kUntouched);
  sheet.draw.SetPen(CtbPen(1, CtbColor(0, 0, 0)));
  // Offsets 1, 3 and 5 from column 2 give dots in columns 3, 5 and 7.
  look.DrawDottedLine(sheet.draw, 2, 1, 6, 1);  // y odd, x even: from offset 1
  // Offsets 0, 2, 4 and 6 from column 3 give columns 3, 5, 7 and 9, so a length of 6 includes the
  // pixel at offset 6.
  look.DrawDottedLine(sheet.draw, 3, 3, 6, 1);  // both odd: from offset 0
  EXPECT_EQ(sheet.Picture(0, 1, 12, 2, [](const CtbColor& c) { return c == CtbColor(0, 0, 0) ? '#' : '.'; }),
            "...#.#.#....\n");
  EXPECT_EQ(sheet.Picture(0, 3, 12, 4, [](const CtbColor& c) { return c == CtbColor(0, 0, 0) ? '#' : '.'; }),
            "...#.#.#.#..\n");
}

TEST(StaticTexts, DisabledTextsAreGreyWhateverTheColourGiven) {
  DistinctColours colours;
  ClfTamblorLAF look;
  Sheet enabled(80, 20, kUntouched), disabled(80, 20, kUntouched);
  // Both calls pass the same blue and differ only in the enabled bit, so the state alone has to
  // decide the colour.
  look.DrawStaticText(enabled.draw, CtbRect(0, 0, 80, 20), CtbString("Load"), ClfLookAndFeel::kStateEnabled, nullptr,
                      0, CtbColor(0, 0, 255));
  look.DrawStaticText(disabled.draw, CtbRect(0, 0, 80, 20), CtbString("Load"), 0, nullptr, 0, CtbColor(0, 0, 255));
  EXPECT_GT(enabled.CountAll(CtbColor(0, 0, 255)), 0);
  EXPECT_EQ(disabled.CountAll(CtbColor(0, 0, 255)), 0);
  // Without this check, a disabled text that was not drawn at all would pass as well.
  EXPECT_GT(disabled.CountAll(CtbColor(160, 160, 160)), 0);
}

}  // namespace
