// The tables every look shares: colours by look index, sizes by index, the look handler's
// selection, the geometry helpers, the progress fill and the edit field's selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "platform/GdiResources.h"
#include "platform/Window.h"
#include "tests/widgets/look/LookSheet.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtwSliderInfo.h"
#include "widgets/look/ClfLookAndFeelHandler.h"
#include "widgets/look/ClfSkinLAF.h"
#include "widgets/look/ClfTamblorLAF.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using looktest::Sheet;

// ---- Colours.

struct ColourCase {
  const char* name;
  int index;
  // What the lookup returns: false both for indices outside the table and for the gaps inside it,
  // such as 5 and 16.
  bool found;
  // Black for an index that is not found, since the lookup writes its output in that case too.
  CtbColor color;
};

// The classic system colours: window white, frame and text black, highlight navy, face
// (212, 208, 200), shadow grey, dark shadow (64, 64, 64), caption navy.
const ColourCase kColourCases[] = {
    {"Window", 0, true, CtbColor(255, 255, 255)},
    {"WindowFrame", 1, true, CtbColor(0, 0, 0)},
    {"Highlight", 3, true, CtbColor(10, 36, 106)},
    {"HighlightText", 4, true, CtbColor(255, 255, 255)},
    {"NoColour5", 5, false, CtbColor(0, 0, 0)},
    {"GreyText", 7, true, CtbColor(128, 128, 128)},
    {"Shadow9", 9, true, CtbColor(128, 128, 128)},
    {"DarkShadow10", 10, true, CtbColor(64, 64, 64)},
    {"Face", 12, true, CtbColor(212, 208, 200)},
    {"LightenedFace", 13, true, CtbColor(233, 231, 227)},
    {"ButtonText", 14, true, CtbColor(0, 0, 0)},
    {"NoColour16", 16, false, CtbColor(0, 0, 0)},
    {"Light", 17, true, CtbColor(212, 208, 200)},
    {"ButtonHighlight", 18, true, CtbColor(255, 255, 255)},
    {"Shadow", 19, true, CtbColor(128, 128, 128)},
    {"DarkShadow", 20, true, CtbColor(64, 64, 64)},
    {"Caption", 21, true, CtbColor(10, 36, 106)},
    {"LightenedCaption", 22, true, CtbColor(132, 145, 180)},
    {"DarkenedCaption", 24, true, CtbColor(5, 18, 53)},
    {"LightenedLight", 26, true, CtbColor(233, 231, 227)},
    {"PastTheTable", 27, false, CtbColor(0, 0, 0)},
    {"Negative", -1, false, CtbColor(0, 0, 0)},
};

// Runs the lookup twice for each index, first without a current look and then with one, and
// expects the same colour.
class ColourTable : public ::testing::TestWithParam<ColourCase> {
 protected:
  // A look left current could answer with a colour of its own, so the table is read with none set.
  void SetUp() override { ClfLookAndFeel::SetCurrent(nullptr); }
};

TEST_P(ColourTable, LookIndicesReadTheSystemColourTheyStandFor) {
  const ColourCase& c = GetParam();
  // A start value that no row expects. If a failed lookup left its argument alone, the comparison
  // with black would fail.
  CtbColor color(1, 2, 3);
  EXPECT_EQ(ClfLookAndFeel::GetColorByIndex(c.index, color), c.found);
  EXPECT_EQ(color, c.color);
  ClfWindowsLAF look;
  ClfLookAndFeel::SetCurrent(&look);
  // ColorOfIndex has no way to report a missing index; it gives black, the same value the failed
  // lookup writes. GetLookColor must agree with it.
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(c.index), c.color);
  EXPECT_EQ(look.GetLookColor(c.index), c.color);
  // The look is a local object, so it must stop being current before the end of the test destroys
  // it.
  ClfLookAndFeel::SetCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourTable, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes a system colour for the length of a test.
class SystemColour {
 public:
  // The old colour is read in the initialiser list, before the body overwrites it. Reading it
  // later would save the test's own colour.
  SystemColour(int index, plat::ColorRef color) : m_index(index), m_saved(plat::GetSysColor(index)) {
    plat::SetSysColor(index, color);
  }
  // Restoring in the destructor keeps the change from reaching later tests, which compare against
  // the classic colours.
  ~SystemColour() { plat::SetSysColor(m_index, m_saved); }

 private:
  int m_index;
  plat::ColorRef m_saved;
};

// Each channel is averaged with 255 or 0, and halves are dropped: (192 + 255) / 2 = 223 and 128 /
// 2 = 64. Index 12 reads the same face colour unchanged, so only the derived index is lightened.
TEST(ColourTableRules, LighteningGoesHalfWayToWhiteAndDarkeningHalfWayToBlack) {
  SystemColour face(plat::kColorBtnFace, plat::MakeColorRef(192, 192, 192));
  SystemColour caption(plat::kColorActiveCaption, plat::MakeColorRef(0, 0, 128));
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(13), CtbColor(223, 223, 223));
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(24), CtbColor(0, 0, 64));
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(12), CtbColor(192, 192, 192));
}

// A look with its own colour of one index: asked first, its colour taken as it is.
class RedFaceLook : public ClfTamblorLAF {
 public:
  // Returning false sends the lookup on to the shared table; returning true makes the colour
  // written here final.
  bool GetOwnColor(int index, CtbColor& color) const override {
    if (index != 13) return false;
    color = CtbColor(200, 0, 0);
    return true;
  }
};

TEST(ColourTableRules, TheCurrentLooksOwnColourComesFirstAndIsNotLightened) {
  RedFaceLook look;
  ClfLookAndFeel::SetCurrent(&look);
  // Index 13 is a lightened entry of the table. Had the look's colour been lightened too, it would
  // read (227, 127, 127).
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(13), CtbColor(200, 0, 0));
  // The look has no answer for index 12, so the system face colour comes back even though the look
  // is current.
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(12), CtbColor(212, 208, 200));
  ClfLookAndFeel::SetCurrent(nullptr);
  // With the look gone, the same index is the lightened face again, so the own colour was not kept
  // in the table.
  EXPECT_EQ(ClfLookAndFeel::ColorOfIndex(13), CtbColor(233, 231, 227));
}

// ---- Sizes.

struct MetricCase {
  const char* name;
  int index;
  int value;  // -2: the system scroll-bar size; -3: the screen width; -4: the screen height
  bool found;
};

// The rows marked -2 to -4 are placeholders that the test replaces with system values. The -1 of
// the last two rows is meant literally: it is what a failed lookup writes.
const MetricCase kMetricCases[] = {
    {"ScrollBar", 0, -2, true},      {"SmallArrow", 1, 13, true},   {"VerticalBar", 3, -2, true},
    {"ComboButton", 19, -2, true},   {"ScreenWidth", 11, -3, true}, {"ScreenHeight", 12, -4, true},
    {"TabStrip", 13, 16, true},      {"Zero", 15, 0, true},         {"SmallCombo", 20, 13, true},
    {"Check", 25, 13, true},         {"SmallCheck", 27, 11, true},  {"CheckGap", 33, 4, true},
    {"ButtonHeight", 35, 23, true},  {"ButtonWidth", 36, 75, true}, {"FocusInset", 42, 2, true},
    {"Progress", 45, 20, true},      {"SmallProgress", 46, 18, true}, {"Past", 47, -1, false},
    {"Negative", -1, -1, false},
};

class MetricTable : public ::testing::TestWithParam<MetricCase> {};

TEST_P(MetricTable, SizesComeFromTheTableOrTheSystem) {
  const MetricCase& c = GetParam();
  int expected = c.value;
  // Read from the system when the test runs, so these rows hold on a machine with another
  // scroll-bar size or screen.
  if (expected == -2) expected = plat::GetSystemMetrics(plat::kSmCyHScroll);
  if (expected == -3) expected = plat::GetSystemMetrics(plat::kSmCxScreen);
  if (expected == -4) expected = plat::GetSystemMetrics(plat::kSmCyScreen);
  // An arbitrary start value that no row expects; it shows that the lookup writes its output on
  // failure as well.
  int value = 12345;
  EXPECT_EQ(ClfLookAndFeel::GetMetric(c.index, value), c.found);
  EXPECT_EQ(value, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetricTable, ::testing::ValuesIn(kMetricCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetricTableSystem, TheClassicScrollBarIsSeventeenPixels) {
  // The one-argument form returns the size itself instead of writing it through a reference and
  // returning whether it was found.
  EXPECT_EQ(ClfLookAndFeel::GetMetric(0), 17);
  EXPECT_GT(ClfLookAndFeel::GetMetric(11), 0);
  EXPECT_GT(ClfLookAndFeel::GetMetric(12), 0);
}

// ---- Selecting looks.

class LookSelection : public ::testing::Test {
 protected:
  // Constructed anew for each test and destroyed after it. Its constructor installs the theme look
  // and its destructor removes the current one, so no test sees the selection of another.
  ClfLookAndFeelHandler handler;
};

TEST_F(LookSelection, TheHandlerStartsWithTheThemeLook) {
  EXPECT_EQ(ClfLookAndFeelHandler::GetLookType(), kLookWindows);
  // The cast checks the object's real type, so the reported look type and the object that draws
  // cannot drift apart unnoticed.
  EXPECT_NE(dynamic_cast<ClfWindowsLAF*>(ClfLookAndFeel::GetCurrent()), nullptr);
  EXPECT_EQ(ClfLookAndFeelHandler::GetSkinName(), nullptr);
}

TEST_F(LookSelection, SelectingTheSameLookAgainChangesNothing) {
  ClfLookAndFeel* before = ClfLookAndFeel::GetCurrent();
  // False here means that nothing changed, not that the type was refused. The same pointer
  // afterwards shows that the look was not built again.
  EXPECT_FALSE(ClfLookAndFeelHandler::SelectLook(kLookWindows, nullptr));
  EXPECT_EQ(ClfLookAndFeel::GetCurrent(), before);
}

// The type must be checked before the current look is given up. If it were not, a refused type
// would leave nothing to draw with; the drawing at the end covers that.
TEST_F(LookSelection, AnUnknownTypeIsRefusedAndTheLookStillDraws) {
  ClfLookAndFeel* before = ClfLookAndFeel::GetCurrent();
  for (int type : {1, 4, -1}) EXPECT_FALSE(ClfLookAndFeelHandler::SelectLook(type, nullptr)) << type;
  EXPECT_EQ(ClfLookAndFeel::GetCurrent(), before);
  EXPECT_EQ(ClfLookAndFeelHandler::GetLookType(), kLookWindows);
  Sheet sheet(20, 20);
  ClfLookAndFeel::Get().DrawFrame(sheet.draw, 0, 0, 20, 20, ClfLookAndFeel::kStateSunken);
  // Index 19 is the shadow colour, the outer top-left pixel of a sunken frame. The sheet starts
  // white, so the match proves that something was painted.
  EXPECT_EQ(sheet.At(0, 0), ClfLookAndFeel::ColorOfIndex(19));
}

// True reports an actual change in both directions. The result is judged by type because each
// switch puts a look of another class in place.
TEST_F(LookSelection, TheBrandedLookReplacesTheThemeLookAndBack) {
  EXPECT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookTamblor, nullptr));
  EXPECT_NE(dynamic_cast<ClfTamblorLAF*>(ClfLookAndFeel::GetCurrent()), nullptr);
  EXPECT_EQ(ClfLookAndFeelHandler::GetLookType(), kLookTamblor);
  EXPECT_TRUE(ClfLookAndFeelHandler::SelectLook(kLookWindows, nullptr));
  EXPECT_NE(dynamic_cast<ClfWindowsLAF*>(ClfLookAndFeel::GetCurrent()), nullptr);
}

// The inner block ends the handler's life before the check. The current pointer must become null
// and not keep pointing at the deleted look.
TEST(LookHandlerLifetime, DestroyingTheHandlerDeletesTheCurrentLook) {
  {
    ClfLookAndFeelHandler handler;
    EXPECT_NE(ClfLookAndFeel::GetCurrent(), nullptr);
  }
  EXPECT_EQ(ClfLookAndFeel::GetCurrent(), nullptr);
}

// ---- Geometry.

struct LayoutCase {
  const char* name;
  CtbRect rect;
  // 1 is horizontal and 0 is vertical, here and in the other tables of this file.
  int orientation;
  bool small;
  // Expected output rectangles: the arrow at the start, the arrow at the end, and what remains
  // between them.
  CtbRect first, second, track;
};

// In a bar 100 long, arrows of 17 leave a track from 17 to 83. The vertical row starts at (5, 10)
// to show that offsets are kept. A bar of 20 cannot hold two arrows of 17, so each gets half, 10
// pixels, and the track from 10 to 10 is empty instead of negative.
const LayoutCase kLayoutCases[] = {
    {"Horizontal", CtbRect(0, 0, 100, 17), 1, false, CtbRect(0, 0, 17, 17), CtbRect(83, 0, 100, 17),
     CtbRect(17, 0, 83, 17)},
    {"Vertical", CtbRect(5, 10, 22, 110), 0, false, CtbRect(5, 10, 22, 27), CtbRect(5, 93, 22, 110),
     CtbRect(5, 27, 22, 93)},
    {"Small", CtbRect(0, 0, 60, 13), 1, true, CtbRect(0, 0, 13, 13), CtbRect(47, 0, 60, 13), CtbRect(13, 0, 47, 13)},
    {"TooShortForTwoArrows", CtbRect(0, 0, 20, 17), 1, false, CtbRect(0, 0, 10, 17), CtbRect(10, 0, 20, 17),
     CtbRect(10, 0, 10, 17)},
};

class ScrollBarLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScrollBarLayout, ArrowsTakeTheirSizeFromBothEndsAndTheTrackTheRest) {
  const LayoutCase& c = GetParam();
  ClfTamblorLAF look;
  // All three are outputs; the bar's own rectangle goes in separately.
  CtbRect first, second, track;
  look.GetScrollBarLayout(first, second, track, c.rect, c.orientation, c.small);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(second, c.second);
  EXPECT_EQ(track, c.track);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThumbCase {
  const char* name;
  double minimum, maximum, page;
  int trackLength;
  int thumbLength;
};

// The length is page / (range + page) of the track: 100 / (300 + 100) of 100 pixels is 25. A page
// of 10 in 10000 would give less than one pixel and is raised to 8. A track shorter than 8 gets no
// thumb, and an empty or reversed range fills the track.
const ThumbCase kThumbCases[] = {
    {"QuarterPage", 0, 300, 100, 100, 25},
    {"AtLeastEight", 0, 10000, 10, 100, 8},
    {"TrackShorterThanEight", 0, 10000, 10, 6, 0},
    {"EmptyRangeFillsTheTrack", 0, 0, 0, 100, 100},
    {"PageWithoutRangeFillsTheTrack", 0, 0, 50, 100, 100},
    {"ReversedRangeFillsTheTrack", 10, 0, 0, 80, 80},
};

class ScrollThumb : public ::testing::TestWithParam<ThumbCase> {};

// The position in the bar is left at its initial value, so the thumb is expected at the start of
// the track and only its length varies.
TEST_P(ScrollThumb, TheThumbShowsThePageShareOfTheTrack) {
  const ThumbCase& c = GetParam();
  ClfTamblorLAF look;
  CtwSliderInfo bar;
  bar.minimum = c.minimum;
  bar.maximum = c.maximum;
  bar.pageStep = c.page;
  bar.orientation = 1;
  CtbRect thumb;
  look.GetScrollThumbRect(thumb, 17, 0, 40, 17, bar, CtbRect(17, 0, 17 + c.trackLength, 17));
  EXPECT_EQ(thumb, CtbRect(17, 0, 17 + c.thumbLength, 17));
  // The same numbers with the axes exchanged, so both orientations must share one length rule.
  bar.orientation = 0;
  look.GetScrollThumbRect(thumb, 0, 17, 17, 40, bar, CtbRect(0, 17, 17, 17 + c.trackLength));
  EXPECT_EQ(thumb, CtbRect(0, 17, 17, 17 + c.thumbLength));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollThumb, ::testing::ValuesIn(kThumbCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometryHelpers, SliderThumbsAreAtMostTwelvePixelsAlongTheTrack) {
  ClfWindowsLAF look;
  CtwSliderInfo slider;
  slider.margin = 2;
  slider.orientation = 1;
  CtbRect thumb;
  look.GetSliderThumbRect(thumb, 0, 0, 30, 0, 200, 24, slider);
  EXPECT_EQ(thumb, CtbRect(30, 2, 40, 22));  // min((24 - 4) / 2, 12) = 10 wide, 20 high
  look.GetSliderThumbRect(thumb, 0, 0, 0, 0, 200, 40, slider);
  // Here the cap applies: (40 - 4) / 2 = 18 is cut to 12, while the height is the full 36 inside
  // the margins.
  EXPECT_EQ(thumb, CtbRect(0, 2, 12, 38));
  // Upright, the roles change: the thumb is 24 - 4 = 20 wide and 20 / 2 = 10 long, starting at y =
  // 50.
  slider.orientation = 0;
  look.GetSliderThumbRect(thumb, 0, 0, 0, 50, 24, 300, slider);
  EXPECT_EQ(thumb, CtbRect(2, 50, 22, 60));
}

TEST(GeometryHelpers, ComboButtonsTakeTheThumbWidthOrThirteenWhenSmall) {
  ClfWindowsLAF look;
  CtbRect button;
  look.GetComboButtonRect(button, CtbRect(0, 0, 120, 21), 0);
  // The button is cut from the right end at full height: 120 - 17 = 103, and 120 - 13 = 107 for
  // the small state.
  EXPECT_EQ(button, CtbRect(103, 0, 120, 21));
  look.GetComboButtonRect(button, CtbRect(0, 0, 120, 21), ClfLookAndFeel::kStateSmall);
  EXPECT_EQ(button, CtbRect(107, 0, 120, 21));
  ClfTamblorLAF branded;
  // The branded look does not write this output at all, so a caller has to give the rectangle a
  // meaningful value before the call.
  CtbRect untouched(1, 2, 3, 4);
  branded.GetComboButtonRect(untouched, CtbRect(0, 0, 120, 21), 0);
  EXPECT_EQ(untouched, CtbRect(1, 2, 3, 4));
}

TEST(GeometryHelpers, EditButtonsAndSpinArrowsSitAtTheRightEnd) {
  ClfWindowsLAF look;
  CtbRect field(0, 0, 80, 20), button;
  look.GetEditButtonRect(button, field, 0);
  EXPECT_EQ(button, CtbRect(67, 0, 80, 20));
  // The field is compared again after the call because its rectangle must not be shortened by the
  // button's 13 pixels.
  EXPECT_EQ(field, CtbRect(0, 0, 80, 20));
  CtbPoint up, down;
  look.GetSpinArrowPoints(CtbRect(0, 0, 13, 20), up, down, 0);
  EXPECT_EQ(up, CtbPoint(7, 4));
  EXPECT_EQ(down, CtbPoint(7, 9));
}

TEST(GeometryHelpers, TabStripsTakeTheirThicknessAlongTheSide) {
  ClfWindowsLAF windows;  // two extra pixels on each side of the strip
  ClfTamblorLAF branded;
  CtbRect strip, page;
  // Side 1 is the top. The strip takes 16 pixels plus this look's two on each side, 20 in all, and
  // the page begins where the strip ends.
  windows.GetTabLayout(strip, page, 1, CtbRect(0, 0, 200, 100), false);
  EXPECT_EQ(strip, CtbRect(0, 0, 200, 20));
  EXPECT_EQ(page, CtbRect(0, 20, 200, 100));
  // Side 0 is the left, so the thickness is measured along x. The small strip is 13 wide and this
  // look adds nothing to it.
  branded.GetTabLayout(strip, page, 0, CtbRect(0, 0, 200, 100), true);
  EXPECT_EQ(strip, CtbRect(0, 0, 13, 100));
  EXPECT_EQ(page, CtbRect(13, 0, 200, 100));
  // Side 3 is the bottom: the strip is taken from the far end, 100 - 16 = 84.
  branded.GetTabLayout(strip, page, 3, CtbRect(0, 0, 200, 100), false);
  EXPECT_EQ(strip, CtbRect(0, 84, 200, 100));
}

// ---- Progress fill.

struct ProgressCase {
  const char* name;
  // The filled share is (position - minimum) / (maximum - minimum), held between nothing and the
  // full bar. With 15 in 10 to 20 that is half, or 50 of 100 pixels. An empty range gives an empty
  // bar.
  double position, minimum, maximum;
  int orientation;
  int filled;  // columns (horizontal) or rows (vertical) of the highlight colour
};

// The bar of (0, 0, 105, 24) is (2, 2, 102, 22): 100 pixels long horizontally, 20 high.
const ProgressCase kProgressCases[] = {
    {"Empty", 0, 0, 100, 1, 0},
    {"Half", 50, 0, 100, 1, 50},
    {"RoundsToTheNearestPixel", 1, 0, 3, 1, 33},
    {"OffsetRange", 15, 10, 20, 1, 50},
    {"PastTheMaximumStopsAtTheEnd", 250, 0, 100, 1, 100},
    {"BeforeTheMinimum", -20, 0, 100, 1, 0},
    {"EmptyRangeDrawsAnEmptyBar", 0, 0, 0, 1, 0},
    {"EmptyRangeWithAPosition", 5, 5, 5, 1, 0},
    {"VerticalHalf", 50, 0, 100, 0, 10},
    {"VerticalPastTheMaximum", 300, 0, 100, 0, 20},
};

class ProgressFill : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressFill, TheFilledPartFollowsThePositionWithinTheBar) {
  const ProgressCase& c = GetParam();
  ClfWindowsLAF look;
  // Larger than the bar on both sides, so fill that ran past the bar's end would still be counted.
  Sheet sheet(110, 30);
  look.DrawProgressBar(sheet.draw, CtbRect(0, 0, 105, 24), ClfLookAndFeel::kStateEnabled, c.position, c.minimum,
                       c.maximum, c.orientation, 0);
  const CtbColor fill = look.GetLookColor(3);
  if (c.orientation == 1) {
    // One row is counted across the whole sheet, so the number of matching pixels is the number of
    // filled columns.
    EXPECT_EQ(sheet.Count(0, 10, 110, 11, fill), c.filled);
    if (c.filled > 0) {
      // Column 2 is the first inside the two-pixel frame, so the fill has to grow from the left.
      EXPECT_EQ(sheet.At(2, 10), fill);
    }
  } else {
    // One column is counted from top to bottom, which gives the number of filled rows.
    EXPECT_EQ(sheet.Count(50, 0, 51, 30, fill), c.filled);
    if (c.filled > 0) {
      // Row 21 is the last row of the bar, so a vertical bar fills from the bottom upwards.
      EXPECT_EQ(sheet.At(50, 21), fill);
    }
  }
  // The frame: shadow on the left and top, highlight on the right and bottom.
  EXPECT_EQ(sheet.At(0, 5), look.GetLookColor(19));
  EXPECT_EQ(sheet.At(5, 0), look.GetLookColor(19));
  EXPECT_EQ(sheet.At(104, 5), look.GetLookColor(18));
  EXPECT_EQ(sheet.At(5, 23), look.GetLookColor(18));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressFill, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Edit text.

struct SelectionCase {
  const char* name;
  // Character boundaries, in either order: the start may lie after the end when the selection was
  // made backwards.
  int start, end;
  int state;
  bool highlighted;
};

// Both bits are needed for a visible selection; the NotFocused and Disabled rows each leave one of
// them out.
constexpr int kFocusedEnabled = ClfLookAndFeel::kStateEnabled | ClfLookAndFeel::kStateFocused;

// Equal boundaries are a caret and highlight nothing. The last row ends at 40, far past the eight
// characters of the text, and must behave as if it ended at 8.
const SelectionCase kSelectionCases[] = {
    {"Forward", 2, 5, kFocusedEnabled, true},
    {"Backward", 5, 2, kFocusedEnabled, true},
    {"Caret", 3, 3, kFocusedEnabled, false},
    {"NotFocused", 2, 5, ClfLookAndFeel::kStateEnabled, false},
    {"Disabled", 2, 5, ClfLookAndFeel::kStateFocused, false},
    {"PastTheEnd", 2, 40, kFocusedEnabled, true},
};

class EditSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(EditSelection, TheSelectionIsHighlightedFromBoundaryToBoundary) {
  const SelectionCase& c = GetParam();
  ClfWindowsLAF look;
  Sheet sheet(160, 24);
  const CtbString text("Panorama");
  look.DrawEditText(sheet.draw, CtbRect(0, 0, 160, 20), text, 1, c.state, c.start, c.end, 0);
  const CtbColor highlight = look.GetLookColor(3);
  const int highlighted = sheet.Count(0, 0, 160, 24, highlight);
  // Nothing is highlighted, so there are no box edges to measure and the test ends here.
  if (!c.highlighted) {
    EXPECT_EQ(highlighted, 0);
    return;
  }
  // Puts the boundaries in order and cuts the end to the text's length, so that the expected box
  // comes from valid positions: (5, 2) becomes 2 to 5, and (2, 40) becomes 2 to 8.
  const int first = std::min(c.start, c.end), last = std::min(std::max(c.start, c.end), text.GetLength());
  const int left = look.GetTextPosition(sheet.draw, text, 1, first);
  // One more than the end position, so right is exclusive and right - 1 is the last highlighted
  // column.
  const int right = look.GetTextPosition(sheet.draw, text, 1, last) + 1;
  // The box runs between the two boundaries, from one pixel below the top to one above the bottom.
  EXPECT_EQ(sheet.At(left, 1), highlight);
  EXPECT_EQ(sheet.At(right - 1, 18), highlight);
  // The four checks from here take the pixels just outside the box on each side, so a box that is
  // one pixel too large fails as well.
  EXPECT_NE(sheet.At(left - 1, 1), highlight);
  EXPECT_NE(sheet.At(right, 1), highlight);
  EXPECT_NE(sheet.At(left, 0), highlight);
  EXPECT_NE(sheet.At(left, 19), highlight);
  // Part of the box is covered by the selected characters in the highlight text colour.
  EXPECT_LT(highlighted, (right - left) * 18);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditSelection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Position 0 is 1 and not 0, as the text begins one pixel inside its field. The sheet is there to
// measure with; nothing is drawn on it.
TEST(EditText, TextPositionsAreTheWidthBeforeTheCharacterPlusOne) {
  ClfWindowsLAF look;
  Sheet sheet;
  const CtbString text("abc");
  EXPECT_EQ(look.GetTextPosition(sheet.draw, text, 1, 0), 1);
  EXPECT_EQ(look.GetTextPosition(sheet.draw, text, 1, 2), sheet.draw.GetTextExtent("ab").cx + 1);
  // An index past the end is treated as the end, so 9 gives the position after all three
  // characters.
  EXPECT_EQ(look.GetTextPosition(sheet.draw, text, 1, 9), sheet.draw.GetTextExtent("abc").cx + 1);
}

}  // namespace
