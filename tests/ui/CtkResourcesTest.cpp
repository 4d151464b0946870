/*
 * Loads the framework's pictures, cursors, icons and edit menu by id and checks the properties
 * their users depend on: sizes, transparent areas, masks, hot spots and command order. Every test
 * registers the resources first, so each can run alone or in any order, and registration has to
 * tolerate being repeated within one process. Pixels are compared without their top byte for
 * pictures, while for cursors that byte is the very thing examined.
 */
#include "ui/CtkResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "platform/PlatCursor.h"
#include "platform/PlatIcon.h"
#include "platform/PlatPictures.h"
#include "ui/CtkMenu.h"

namespace {

struct PictureCase {
  int id;
  int width, height;
  int maskId;  // -1: none
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.id; }

class FrameworkPictures : public testing::TestWithParam<PictureCase> {
 protected:
  void SetUp() override { RegisterFrameworkResources(); }
};

// Each picture the widgets load has the size they cut it by, and its mask (when it has one) the
// same size, white where the picture is drawn and black around it.
TEST_P(FrameworkPictures, HaveTheSizeTheWidgetsCutThemBy) {
  const PictureCase& c = GetParam();
  std::unique_ptr<plat::GdiBitmap> picture = plat::LoadBitmapResource(c.id, false);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), c.width);
  EXPECT_EQ(picture->Height(), c.height);
  // Counts the pixels in the key colour, which marks the parts not to be drawn; each comparison
  // adds 0 or 1.
  int keyed = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) keyed += (picture->Pixel(x, y) & 0xFFFFFF) == plat::kKeyPixel;
  EXPECT_GT(keyed, 0);                     // a background to leave out
  EXPECT_LT(keyed, c.width * c.height);  // and something drawn on it
  if (c.maskId < 0) return;
  std::unique_ptr<plat::GdiBitmap> mask = plat::LoadBitmapResource(c.maskId, false);
  ASSERT_NE(mask, nullptr);
  // Fatal, because the loop below reads the mask by the case's size.
  ASSERT_EQ(mask->Width(), c.width);
  ASSERT_EQ(mask->Height(), c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool drawn = (picture->Pixel(x, y) & 0xFFFFFF) != plat::kKeyPixel;
      // An ASSERT stops at the first wrong pixel; a 192 by 24 mask could otherwise report up to
      // 4608 failures.
      ASSERT_EQ(mask->Pixel(x, y) & 0xFFFFFF, drawn ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

// Columns are picture id, width, height and mask id. Picture 818 has no mask, so its case ends
// after the key colour checks.
INSTANTIATE_TEST_SUITE_P(Widgets, FrameworkPictures,
                         testing::Values(PictureCase{818, 64, 8, -1}, PictureCase{10035, 24, 8, 10045},
                                         PictureCase{10034, 24, 8, 10046}, PictureCase{814, 48, 16, 10044},
                                         PictureCase{10043, 192, 24, 10036}, PictureCase{10038, 192, 24, 10041},
                                         PictureCase{10040, 192, 24, 10042}));

// The 64 by 8 picture is read as eight cells of 8 by 8, cell n starting at x = 8n. Cells 3 and 7,
// at x 24 to 31 and 56 to 63, have to be blank and the other six must not be.
TEST(FrameworkResources, TheSpinArrowsFillTheirSixCellsOnly) {
  RegisterFrameworkResources();
  std::unique_ptr<plat::GdiBitmap> arrows = plat::LoadBitmapResource(818, false);
  ASSERT_NE(arrows, nullptr);
  for (int cell = 0; cell < 8; ++cell) {
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) drawn += (arrows->Pixel(8 * cell + x, y) & 0xFFFFFF) != plat::kKeyPixel;
    EXPECT_EQ(drawn > 0, cell != 3 && cell != 7) << "cell " << cell;
  }
}

TEST(FrameworkResources, CursorsPointWithTheirHotSpot) {
  RegisterFrameworkResources();
  for (int id : {10005, 10018, 10001, 817}) {
    std::unique_ptr<plat::CursorPicture> cursor = plat::LoadCursorResource(id);
    ASSERT_NE(cursor, nullptr) << id;
    EXPECT_EQ(cursor->picture.width, 32) << id;
    EXPECT_EQ(cursor->picture.height, 32) << id;
    // Fatal, since the hot spot is used as a pixel position on the next line.
    ASSERT_TRUE(cursor->hotX >= 0 && cursor->hotX < 32 && cursor->hotY >= 0 && cursor->hotY < 32) << id;
    // The top byte is the opacity: 0xFF is fully drawn, 0 fully transparent.
    EXPECT_EQ(cursor->picture.Pixel(cursor->hotX, cursor->hotY) >> 24, 0xFFu) << id << ": the hot spot is drawn";
    EXPECT_EQ(cursor->picture.Pixel(31, 31) >> 24, 0u) << id << ": the corner is transparent";
  }
  std::unique_ptr<plat::CursorPicture> arrow = plat::LoadCursorResource(10005);
  EXPECT_EQ(arrow->hotX, 0);  // the arrow's tip
  EXPECT_EQ(arrow->hotY, 0);
  // An id that was not registered gives null rather than a substitute cursor.
  EXPECT_EQ(plat::LoadCursorResource(4242), nullptr);
}

TEST(FrameworkResources, ThePinIconsComeAtEverySize) {
  RegisterFrameworkResources();
  for (int id : {10007, 10008})
    for (int size : {16, 32}) {
      std::unique_ptr<plat::Icon> icon = plat::LoadIconResource(id, size);
      ASSERT_NE(icon, nullptr) << id;
      EXPECT_EQ(icon->width, size);
      EXPECT_EQ(icon->height, size);
    }
  // Normal and pressed differ.
  auto normal = plat::LoadIconResource(10007, 16), pressed = plat::LoadIconResource(10008, 16);
  int differing = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) differing += normal->Pixel(x, y) != pressed->Pixel(x, y);
  // More than 10 of the 256 pixels must differ, so a few stray ones do not pass for a different
  // look.
  EXPECT_GT(differing, 10);
}

TEST(FrameworkResources, TheEditMenuHoldsTheClipboardCommands) {
  RegisterFrameworkResources();
  std::unique_ptr<CtkMenu> menu = CtkMenu::LoadMenu(816);
  ASSERT_NE(menu, nullptr);
  // The loaded menu is only a holder with one entry; the commands are in the popup below it.
  ASSERT_EQ(menu->GetItemCount(), 1);
  CtkMenu* popup = menu->GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  // The separator takes a position of its own, so the popup has six items and the last command is
  // at index 5.
  const int expected[] = {57635, 57634, 57637, 57632, CtkMenu::kSeparator, 57642};
  ASSERT_EQ(popup->GetItemCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(popup->GetCommandId(i), expected[i]) << i;
  // The caption keeps its "&", the mark for the mnemonic letter, here A.
  EXPECT_EQ(std::string(static_cast<const char*>(popup->GetCaption(5))), "Select &All");
}

}  // namespace
