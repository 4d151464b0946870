// The branded look's empty parts, and the theme look's binding to a theme engine: without one
// every wrapper answers its fallback and the classic drawing shows; with one bound, the parts are
// drawn by it in the states the draw states give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbString.h"
#include "platform/GdiDC.h"
#include "tests/widgets/look/LookSheet.h"
#include "ui/CtwSliderInfo.h"
#include "widgets/look/ClfTamblorLAF.h"
#include "widgets/look/ClfWindowsLAF.h"
#include "widgets/look/UxThemeLibrary.h"

namespace {

using looktest::DistinctColours;
using looktest::kUntouched;
using looktest::Sheet;

constexpr int kEnabled = ClfLookAndFeel::kStateEnabled;

TEST(BrandedLook, PushButtonsDrawNeitherBackgroundNorText) {
  ClfTamblorLAF look;
  // The calls below share one sheet, so the check at the end covers them together: a single pixel
  // drawn by any of them makes it fail.
  Sheet sheet(80, 24, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 80, 24), CtbString("OK"), kEnabled | ClfLookAndFeel::kStateFocused, 0,
                  nullptr, 4, 0, false);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 80, 24), CtbString("Check"), kEnabled, ClfLookAndFeel::kButtonCheck,
                  nullptr, 0, 0, false);
  CtwSliderInfo bar;
  look.DrawScrollArrow(sheet.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowUp, kEnabled);
  look.DrawScrollThumb(sheet.draw, 0, 0, 30, 17, kEnabled, bar);
  look.DrawFocusRect(sheet.draw, 0, 0, 20, 20);
  EXPECT_TRUE(sheet.Blank());
}

TEST(BrandedLook, SunkenFramesDrawNothingWhileTheContentStaysInsetByTwo) {
  ClfTamblorLAF look;
  Sheet sheet(20, 20, kUntouched);
  // The answer of DrawFrame is 0 here while GetFrameWidth gives 2 for the same state, so the two
  // cannot stand in for each other when the content is placed.
  EXPECT_EQ(look.DrawFrame(sheet.draw, 0, 0, 20, 20, ClfLookAndFeel::kStateSunken), 0);
  EXPECT_TRUE(sheet.Blank());
  EXPECT_EQ(look.GetFrameWidth(ClfLookAndFeel::kStateSunken), 2);
  // The flat state is not emptied: it still draws a black line and answers its width of 1.
  EXPECT_EQ(look.DrawFrame(sheet.draw, 0, 0, 20, 20, ClfLookAndFeel::kStateFlat), 1);
  EXPECT_EQ(sheet.At(0, 0), CtbColor(0, 0, 0));
}

TEST(BrandedLook, SharedPartsAreStillDrawn) {
  DistinctColours colours;
  ClfTamblorLAF look;
  Sheet sheet(40, 24, kUntouched);
  look.DrawProgressBar(sheet.draw, CtbRect(0, 0, 40, 20), kEnabled, 50, 0, 100, 1, 0);
  // At 50 of 0 to 100 about half of the 40 pixels are filled, so x = 5 lies well inside the fill.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(5, 10)), 'B');
  Sheet separator(20, 7, kUntouched);
  look.DrawSeparator(separator.draw, CtbRect(0, 0, 20, 7), kEnabled, true);
  EXPECT_EQ(DistinctColours::Letter(separator.At(5, 3)), 'S');
}

TEST(ThemeBinding, WithoutAnEngineEveryWrapperAnswersItsFallback) {
  // The library is shared by the whole program, so bindings left from elsewhere are dropped before
  // the fallbacks are checked.
  UxThemeLibrary::Shared().Unload();
  EXPECT_FALSE(UxThemeLibrary::Shared().IsLoaded());
  EXPECT_FALSE(IsAppThemed());
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
  EXPECT_EQ(GetWindowTheme(nullptr), nullptr);
  EXPECT_EQ(GetThemeSysSize(nullptr, 1), 0);
  EXPECT_EQ(GetThemeAppProperties(), 0u);
  plat::GdiBox box{0, 0, 10, 10};
  EXPECT_EQ(DrawThemeBackground(nullptr, nullptr, 1, 1, &box, nullptr), kThemeFail);
  EXPECT_EQ(CloseThemeData(nullptr), kThemeFail);
  // Starts at a value of its own, so that the check after the call shows a failing call leaves the
  // output untouched.
  int value = 7;
  EXPECT_EQ(GetThemeInt(nullptr, 3, 0, 2411, &value), kThemeFail);
  EXPECT_EQ(value, 7);
  plat::ColorRef color = 0;
  EXPECT_EQ(GetThemeColor(nullptr, 0, 0, 3801, &color), kThemeFail);
  EXPECT_EQ(EnableTheming(true), kThemeFail);
  EXPECT_EQ(GetCurrentThemeName(nullptr, 0, nullptr, 0, nullptr, 0), kThemeFail);
  // This wrapper answers a colour and has no room for an error code; its fallback is white.
  EXPECT_EQ(GetThemeSysColor(nullptr, 15), 0xFFFFFFu);
  // There is no result to compare; the call just has to return without an engine bound.
  SetThemeAppProperties(3);
}

// A theme engine of the test's own: it records what it is asked to draw.
struct DrawnPart {
  std::u16string themeClass;
  int part;
  int state;
  plat::GdiBox box;
};
// The engine is bound as plain functions that carry no object with them, so what they record and
// answer lives in globals. SetUp resets the parts and the chunk size, or one test would see those
// of another.
std::vector<DrawnPart> g_drawn;
std::u16string g_openClass;
int g_chunk = 0;

bool FakeIsAppThemed() { return true; }
// The handle is the address of the one global string that holds the class name. Opening another
// class overwrites that string, so every handle given out names the class opened last.
ThemeHandle FakeOpen(plat::Window*, const char16_t* themeClass) {
  g_openClass = themeClass;
  return &g_openClass;
}
ThemeResult FakeClose(ThemeHandle) { return kThemeOk; }
ThemeResult FakeDraw(ThemeHandle theme, plat::GdiDC*, int part, int state, const plat::GdiBox* box,
                     const plat::GdiBox*) {
  // Turns the handle back into the string behind it, which holds only for handles from FakeOpen.
  // Name and box are copied, so the record does not depend on the caller's box staying alive.
  g_drawn.push_back({*static_cast<std::u16string*>(theme), part, state, *box});
  return kThemeOk;
}
// Property 2411 answers the chunk size chosen by the test, and any other property 2, which the
// progress bar then uses as the space between chunks.
ThemeResult FakeInt(ThemeHandle, int, int, int property, int* value) {
  *value = property == 2411 ? g_chunk : 2;
  return kThemeOk;
}

class ThemedLook : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawn.clear();
    g_chunk = 0;
    UxThemeLibrary& library = UxThemeLibrary::Shared();
    library.Bind("IsAppThemed", reinterpret_cast<void*>(&FakeIsAppThemed));
    library.Bind("OpenThemeData", reinterpret_cast<void*>(&FakeOpen));
    library.Bind("CloseThemeData", reinterpret_cast<void*>(&FakeClose));
    library.Bind("DrawThemeBackground", reinterpret_cast<void*>(&FakeDraw));
    library.Bind("GetThemeInt", reinterpret_cast<void*>(&FakeInt));
  }
  // Without this the shared library would go on calling these functions in later tests that expect
  // the classic drawing.
  void TearDown() override { UxThemeLibrary::Shared().Unload(); }
  ClfWindowsLAF look;
  Sheet sheet{120, 40};
  CtwSliderInfo bar;
};

TEST_F(ThemedLook, ArrowsAreDrawnByTheEngineInTheirDirectionsState) {
  look.DrawScrollArrow(sheet.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowRight,
                       kEnabled | ClfLookAndFeel::kStatePressed);
  look.DrawScrollArrow(sheet.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowDown, 0);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].themeClass, u"SCROLLBAR");
  EXPECT_EQ(g_drawn[0].part, 1);
  // An arrow's state is the base of its direction plus the button state: right is 12 and pressed
  // 3, giving 15. The second arrow has no enabled bit, so down's base 4 plus 4 for disabled gives
  // 8.
  EXPECT_EQ(g_drawn[0].state, 12 + 3);
  EXPECT_EQ(g_drawn[1].state, 4 + 4);
  EXPECT_TRUE(sheet.Blank());  // nothing classic beneath
}

TEST_F(ThemedLook, ThumbsGetTheGripperFromSixteenPixels) {
  bar.orientation = 1;
  // One pixel short of the limit, only the thumb itself is drawn. At 16 the gripper follows as a
  // second part, and it is given the hot state too.
  look.DrawScrollThumb(sheet.draw, 0, 0, 15, 17, kEnabled, bar);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].part, 2);
  // Emptied so that the next count starts from zero.
  g_drawn.clear();
  look.DrawScrollThumb(sheet.draw, 0, 0, 16, 17, kEnabled | ClfLookAndFeel::kStateHot, bar);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[1].part, 8);
  EXPECT_EQ(g_drawn[1].state, 2);
}

TEST_F(ThemedLook, CheckGlyphsAddTheCheckedOffsetToTheButtonState) {
  look.DrawButton(sheet.draw, CtbRect(0, 0, 80, 21), CtbString(), kEnabled | ClfLookAndFeel::kStateChecked,
                  ClfLookAndFeel::kButtonRadio, nullptr, 0, 0, false);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].themeClass, u"BUTTON");
  EXPECT_EQ(g_drawn[0].part, 2);
  // Checked adds 4 to the normal state 1. The glyph is 13 pixels high and centred in the button's
  // 21: (21 - 13) / 2 = 4 at the top and 4 + 13 = 17 at the bottom.
  EXPECT_EQ(g_drawn[0].state, 4 + 1);
  EXPECT_EQ(g_drawn[0].box.top, 4);
  EXPECT_EQ(g_drawn[0].box.bottom, 17);
}

TEST_F(ThemedLook, ToolbarAndTrackbarStatesFollowTheirTables) {
  EXPECT_EQ(ClfWindowsLAF::ToolbarThemeState(kEnabled | ClfLookAndFeel::kStateChecked | ClfLookAndFeel::kStateHot), 6);
  EXPECT_EQ(ClfWindowsLAF::ToolbarThemeState(kEnabled | ClfLookAndFeel::kStateChecked), 5);
  // Without the enabled bit the disabled state wins over checked: 4 and not 5.
  EXPECT_EQ(ClfWindowsLAF::ToolbarThemeState(ClfLookAndFeel::kStateChecked), 4);
  EXPECT_EQ(ClfWindowsLAF::TrackbarThumbThemeState(kEnabled | ClfLookAndFeel::kStateFocused), 4);
  EXPECT_EQ(ClfWindowsLAF::TrackbarThumbThemeState(0), 5);
  EXPECT_EQ(ClfWindowsLAF::ButtonThemeState(kEnabled), 1);
}

TEST_F(ThemedLook, AProgressBarWithoutAChunkSizeGetsOneChunkOverTheFilledPart) {
  // The content lies 3 pixels inside the bar, 3 to 103, so 50 of 100 fills 50 pixels. A chunk size
  // of 0 cannot be stepped by, so one chunk covers the whole fill after the bar itself is drawn.
  look.DrawProgressBar(sheet.draw, CtbRect(0, 0, 106, 20), kEnabled, 50, 0, 100, 1, 0);
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].part, 1);
  EXPECT_EQ(g_drawn[1].part, 3);
  EXPECT_EQ(g_drawn[1].box.left, 3);
  EXPECT_EQ(g_drawn[1].box.right, 3 + 50);
}

TEST_F(ThemedLook, ProgressChunksRepeatUntilTheFillLimit) {
  g_chunk = 8;  // and a space of 2
  look.DrawProgressBar(sheet.draw, CtbRect(0, 0, 106, 20), kEnabled, 25, 0, 100, 1, 0);
  // Content 3..103, limit 3 + 25 = 28: chunks start at 3, 13, 23.
  ASSERT_EQ(g_drawn.size(), 4u);
  EXPECT_EQ(g_drawn[3].box.left, 23);
  EXPECT_EQ(g_drawn[3].box.right, 31);
}

}  // namespace
