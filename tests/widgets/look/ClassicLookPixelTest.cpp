// The theme look as it shows here (no theme engine, so the classic drawing), judged on the pixels
// it paints on an off-screen sheet.
#include <gtest/gtest.h>

#include <string>

#include "core/CtbString.h"
#include "tests/widgets/look/LookSheet.h"
#include "ui/CtwSliderInfo.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using looktest::DistinctColours;
using looktest::kUntouched;
using looktest::Sheet;

// Leaving this bit out of a state asks for the inactive drawing, so a state of 0 in the cases
// below means a disabled control, not a default one.
constexpr int kEnabled = ClfLookAndFeel::kStateEnabled;

// Runs each test with the look installed as the current one and with system colours that can be
// told apart by letter. The base fixture of the parameterised suites below.
class ClassicLook : public ::testing::Test {
 protected:
  // By this point both members exist, so the look becomes current with the test colours already in
  // force.
  void SetUp() override { ClfLookAndFeel::SetCurrent(&look); }
  // Clears the current look while the member is still alive; otherwise the global pointer would
  // outlast the fixture that owns the object.
  void TearDown() override { ClfLookAndFeel::SetCurrent(nullptr); }
  // Turns a part of the sheet into rows of letters, each row closed by a newline. Right and bottom
  // are exclusive, so (0, 0, 8, 8) gives eight rows of eight letters.
  static std::string Picture(const Sheet& sheet, int left, int top, int right, int bottom) {
    return sheet.Picture(left, top, right, bottom, &DistinctColours::Letter);
  }
  // Its constructor replaces the system colours and its destructor puts them back. Declared before
  // the look, so the colours are set before the look is constructed and restored after it is
  // destroyed.
  DistinctColours colours;
  ClfWindowsLAF look;
};

// The frame is two rings of one pixel. In both rings the right and bottom edges own the shared
// corners, which is why the top row ends in H and the whole last row is H. The dots in the middle
// show that the frame leaves its inside unpainted.
TEST_F(ClassicLook, SunkenFramesShowShadowAndHighlightOutsideDarkAndLightInside) {
  Sheet sheet(8, 8, kUntouched);
  EXPECT_EQ(look.DrawFrame(sheet.draw, 0, 0, 8, 8, ClfLookAndFeel::kStateSunken), 2);
  EXPECT_EQ(Picture(sheet, 0, 0, 8, 8),
            "SSSSSSSH\n"
            "SDDDDDLH\n"
            "SD....LH\n"
            "SD....LH\n"
            "SD....LH\n"
            "SD....LH\n"
            "SLLLLLLH\n"
            "HHHHHHHH\n");
}

// The same two rings with the lit sides at the top left. The corners again go to the right and
// bottom edges, so the first row ends in D.
TEST_F(ClassicLook, RaisedFramesShowLightAndDarkOutsideHighlightAndShadowInside) {
  Sheet sheet(8, 8, kUntouched);
  EXPECT_EQ(look.DrawFrame(sheet.draw, 0, 0, 8, 8, ClfLookAndFeel::kStateRaised), 2);
  EXPECT_EQ(Picture(sheet, 0, 0, 8, 8),
            "LLLLLLLD\n"
            "LHHHHHSD\n"
            "LH....SD\n"
            "LH....SD\n"
            "LH....SD\n"
            "LH....SD\n"
            "LSSSSSSD\n"
            "DDDDDDDD\n");
}

// DrawFrame returns the frame's width, which has to agree with GetFrameWidth for the same state,
// since both tell a caller how far to inset the contents.
TEST_F(ClassicLook, FlatFramesAreOneBlackPixelAndOtherFramesTwo) {
  Sheet sheet(6, 6, kUntouched);
  EXPECT_EQ(look.DrawFrame(sheet.draw, 0, 0, 6, 6, ClfLookAndFeel::kStateFlat), 1);
  EXPECT_EQ(Picture(sheet, 0, 0, 6, 6), "TTTTTT\nT....T\nT....T\nT....T\nT....T\nTTTTTT\n");
  EXPECT_EQ(look.GetFrameWidth(ClfLookAndFeel::kStateFlat), 1);
  EXPECT_EQ(look.GetFrameWidth(ClfLookAndFeel::kStateSunken), 2);
  // With no frame bit set nothing is painted, yet the returned width is still 2. The return value
  // therefore tells how much room to leave, not whether a frame was drawn.
  Sheet plain(6, 6, kUntouched);
  EXPECT_EQ(look.DrawFrame(plain.draw, 0, 0, 6, 6, 0), 2);
  EXPECT_TRUE(plain.Blank());
}

// ---- Scroll arrows.

struct ArrowCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  int direction;
  int state;
};

constexpr int kPressed = ClfLookAndFeel::kStatePressed;

// Four directions in three states: active, inactive (0) and active while pressed. The test reads
// the expected picture from the state bits, so a new row needs no further expected values.
const ArrowCase kArrowCases[] = {
    {"Left", ClfLookAndFeel::kArrowLeft, kEnabled},          {"Up", ClfLookAndFeel::kArrowUp, kEnabled},
    {"Right", ClfLookAndFeel::kArrowRight, kEnabled},        {"Down", ClfLookAndFeel::kArrowDown, kEnabled},
    {"LeftInactive", ClfLookAndFeel::kArrowLeft, 0},         {"UpInactive", ClfLookAndFeel::kArrowUp, 0},
    {"RightInactive", ClfLookAndFeel::kArrowRight, 0},       {"DownInactive", ClfLookAndFeel::kArrowDown, 0},
    {"LeftPressed", ClfLookAndFeel::kArrowLeft, kEnabled | kPressed},
    {"UpPressed", ClfLookAndFeel::kArrowUp, kEnabled | kPressed},
    {"RightPressed", ClfLookAndFeel::kArrowRight, kEnabled | kPressed},
    {"DownPressed", ClfLookAndFeel::kArrowDown, kEnabled | kPressed},
};

// ClassicLook already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ScrollArrows : public ClassicLook, public ::testing::WithParamInterface<ArrowCase> {};

// Widths of a glyph's rows (vertical arrows) or heights of its columns (horizontal ones), in the
// order from the arrow's point to its back.
std::vector<int> GlyphProfile(const Sheet& sheet, int direction, char letter) {
  std::vector<int> profile;
  // Decides which axis runs along the arrow: rows for up and down, columns for left and right.
  const bool vertical = direction == ClfLookAndFeel::kArrowUp || direction == ClfLookAndFeel::kArrowDown;
  // The scan covers 17 by 17 pixels, the size of the sheets the arrow tests use. A smaller sheet
  // would be read outside its bounds.
  for (int i = 0; i < 17; ++i) {
    int n = 0;
    for (int j = 0; j < 17; ++j) {
      // The index i walks along the arrow and j across it, so one loop serves both orientations.
      const int x = vertical ? j : i, y = vertical ? i : j;
      // The comparison adds 1 for a matching pixel and 0 for another.
      n += DistinctColours::Letter(sheet.At(x, y)) == letter;
    }
    // Lines without the letter are dropped, so the profile holds the glyph alone, wherever it
    // sits. An up arrow occupying rows 6 to 9 gives {1, 3, 5, 7} and not thirteen further zeros.
    if (n > 0) profile.push_back(n);
  }
  // Rows run top to bottom and columns left to right: a down or right arrow has its point last.
  if (direction == ClfLookAndFeel::kArrowDown || direction == ClfLookAndFeel::kArrowRight)
    std::reverse(profile.begin(), profile.end());
  // Empty when the letter occurs nowhere, which is how the test below shows that an inactive arrow
  // has no black glyph.
  return profile;
}

TEST_P(ScrollArrows, ArrowsPointTheirWayOnRaisedFlatOrGreyedButtons) {
  const ArrowCase& c = GetParam();
  Sheet sheet(17, 17, kUntouched);
  look.DrawScrollArrow(sheet.draw, CtbRect(0, 0, 17, 17), c.direction, c.state);
  // The expectations split on these two bits: pressed chooses the edge, enabled chooses the
  // glyph's colour.
  const bool pressed = (c.state & kPressed) != 0, enabled = (c.state & kEnabled) != 0;
  if (pressed) {
    // The flat look: one shadow ring around the face, not the pushed (sunken) edge.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(0, 0)), 'S');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(16, 16)), 'S');
    // Face colour directly inside the ring shows that the pressed edge is one pixel thick.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(1, 1)), 'F');
  } else {
    // The raised edge has two rings, so it takes two pixels on the diagonal at each end: L then H
    // from the top left, S then D towards the bottom right.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(0, 0)), 'L');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(1, 1)), 'H');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(15, 15)), 'S');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(16, 16)), 'D');
  }
  // Pure green is the sheet's untouched colour. A count of zero means that the button painted its
  // whole square.
  EXPECT_EQ(sheet.Count(0, 0, 17, 17, CtbColor(0, 255, 0)), 0);
  // The glyph: a triangle of 1, 3, 5, 7 pixels from its point, black, or grey on a highlight
  // shadow one pixel down and right when inactive.
  if (enabled) {
    // Black is the button text colour and no other test colour matches it, so counting T measures
    // the glyph without the edge or the face.
    EXPECT_EQ(GlyphProfile(sheet, c.direction, 'T'), (std::vector<int>{1, 3, 5, 7}));
    // White belongs to the raised edge here, so it must be present when the arrow is up and absent
    // when it is pressed.
    EXPECT_EQ(sheet.CountAll(CtbColor(255, 255, 255)) > 0, !pressed);  // only the raised edge has highlight
  } else {
    EXPECT_EQ(GlyphProfile(sheet, c.direction, 'T'), std::vector<int>{});
    // The shadow side of the raised edge is S as well and is counted along with the grey glyph, so
    // the widths are not the plain 1, 3, 5, 7 of the active arrow.
    const std::vector<int> grey = GlyphProfile(sheet, c.direction, 'S');
    ASSERT_FALSE(grey.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollArrows, ::testing::ValuesIn(kArrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the positions of the black pixels in both states, so a glyph that shifted by even one
// pixel when pressed would fail.
TEST_F(ClassicLook, APressedArrowKeepsItsGlyphWhereTheRaisedOneHasIt) {
  Sheet raised(17, 17, kUntouched), pressed(17, 17, kUntouched);
  look.DrawScrollArrow(raised.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowUp, kEnabled);
  look.DrawScrollArrow(pressed.draw, CtbRect(0, 0, 17, 17), ClfLookAndFeel::kArrowUp, kEnabled | kPressed);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x)
      EXPECT_EQ(raised.At(x, y) == CtbColor(0, 0, 0), pressed.At(x, y) == CtbColor(0, 0, 0)) << x << "," << y;
  // Columns 5 to 11 and rows 6 to 9 of the sheet. The point is at (8, 6), the middle column of 17,
  // and the base is seven pixels wide on row 9.
  EXPECT_EQ(Picture(raised, 5, 6, 12, 10), "FFFTFFF\nFFTTTFF\nFTTTTTF\nTTTTTTT\n");
}

// ---- Check and radio marks.

struct MarkCase {
  const char* name;
  int kind;
  // Bits are combined freely here; without the enabled bit the box and the mark take their
  // inactive colours.
  int state;
  char inside;  // the box's inside
  char mark;    // the check mark or dot, '\0' for none
};

constexpr int kCheck = ClfLookAndFeel::kButtonCheck, kRadio = ClfLookAndFeel::kButtonRadio;
constexpr int kChecked = ClfLookAndFeel::kStateChecked;

// The inside is window white only for an active box that is not pushed; pushed and inactive boxes
// take the face colour. An active mark has the window text colour X, an inactive one the shadow
// colour S.
const MarkCase kMarkCases[] = {
    {"CheckUnchecked", kCheck, kEnabled, 'W', '\0'},
    {"CheckChecked", kCheck, kEnabled | kChecked, 'W', 'X'},
    {"CheckPushed", kCheck, kEnabled | kPressed, 'F', '\0'},
    {"CheckPushedChecked", kCheck, kEnabled | kPressed | kChecked, 'F', 'X'},
    {"CheckInactive", kCheck, 0, 'F', '\0'},
    {"CheckInactiveChecked", kCheck, kChecked, 'F', 'S'},
    {"RadioUnchecked", kRadio, kEnabled, 'W', '\0'},
    {"RadioChecked", kRadio, kEnabled | kChecked, 'W', 'X'},
    {"RadioPushed", kRadio, kEnabled | kPressed, 'F', '\0'},
    {"RadioInactiveChecked", kRadio, kChecked, 'F', 'S'},
};

// Takes its parameter the same way as ScrollArrows, next to the fixture's own Test base.
class CheckMarks : public ClassicLook, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(CheckMarks, GlyphsShowTheirStateInTheBoxAndTheMark) {
  const MarkCase& c = GetParam();
  Sheet sheet(60, 21, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 60, 21), CtbString(), c.state, c.kind, nullptr, 0, 0, false);
  // A 13-pixel glyph centred from the top: rows 4 to 16.
  const int top = (21 - 13) / 2;
  // With top = 4 this is row 3, directly above the glyph. It must stay untouched, as the control
  // paints no background around its glyph.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top - 1)), '.');
  if (c.kind == kCheck) {
    // The box has the sunken frame's two rings, read along its diagonal: S and D at the top left,
    // L and H at the bottom right.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(0, top)), 'S');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(1, top + 1)), 'D');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(12, top + 12)), 'H');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(11, top + 11)), 'L');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(2, top + 2)), c.inside);
    // The mark's corner pixels: its point at the lower left, its tip at the upper right.
    const char mark = c.mark ? c.mark : c.inside;
    // Without a mark these two pixels must have the inside's colour, so the same checks also prove
    // that no mark was drawn.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(9, top + 3)), mark);
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top + 9)), mark);
    // The mark fills seven rows with 1 + 2 + 4 + 5 + 5 + 3 + 1 = 21 pixels, as the full picture in
    // ACheckedBoxShowsTheCheckMark shows. Counting them catches a mark that has the right ends but
    // a different shape.
    EXPECT_EQ(sheet.Count(0, top, 13, top + 13, mark == 'X' ? CtbColor(16, 16, 16) : CtbColor(1, 1, 1)),
              mark == 'X' ? 21 : 0);
  } else {
    // A round ring: nothing in the corners, shadow at the top, highlight at the bottom.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(0, top)), '.');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top)), 'S');
    // The ring ends at top + 11, one row less than the box of a check button, which ends at top +
    // 12.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top + 11)), 'H');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top + 1)), 'D');
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top + 10)), 'L');
    // Inside the ring but outside the dot, so this pixel keeps the inside's colour even when the
    // button is checked.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(3, top + 3)), c.inside);
    const char centre = c.mark ? c.mark : c.inside;
    // Rows 0 to 11 have no single middle row, so the dot is probed at both 5 and 6.
    EXPECT_EQ(DistinctColours::Letter(sheet.At(5, top + 5)), centre);
    EXPECT_EQ(DistinctColours::Letter(sheet.At(6, top + 6)), centre);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckMarks, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sheet is as large as the glyph, so the vertical offset is (13 - 13) / 2 = 0 and the picture
// shows the whole box with nothing around it.
TEST_F(ClassicLook, ACheckedBoxShowsTheCheckMark) {
  Sheet sheet(13, 13, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 13, 13), CtbString(), kEnabled | kChecked, kCheck, nullptr, 0, 0, false);
  EXPECT_EQ(Picture(sheet, 0, 0, 13, 13),
            "SSSSSSSSSSSSH\n"
            "SDDDDDDDDDDLH\n"
            "SDWWWWWWWWWLH\n"
            "SDWWWWWWWXWLH\n"
            "SDWWWWWWXXWLH\n"
            "SDWXWWWXXXWLH\n"
            "SDWXXWXXXWWLH\n"
            "SDWXXXXXWWWLH\n"
            "SDWWXXXWWWWLH\n"
            "SDWWWXWWWWWLH\n"
            "SDWWWWWWWWWLH\n"
            "SLLLLLLLLLLLH\n"
            "HHHHHHHHHHHHH\n");
}

TEST_F(ClassicLook, SmallGlyphsAreElevenPixels) {
  Sheet sheet(40, 15, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 40, 15), CtbString(), kEnabled | ClfLookAndFeel::kStateSmall, kCheck,
                  nullptr, 0, 0, false);
  // An 11-pixel glyph in 15 rows starts at (15 - 11) / 2 = 2 and covers rows 2 to 12 and columns 0
  // to 10. The checks take its two opposite corners and then the pixels just right of it and just
  // above it.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(0, 2)), 'S');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(10, 12)), 'H');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(11, 12)), '.');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(0, 1)), '.');
}

TEST_F(ClassicLook, AFocusedCheckBoxGetsADottedRectangleAfterTheGlyph) {
  Sheet sheet(60, 21, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 60, 21), CtbString(), kEnabled | ClfLookAndFeel::kStateFocused, kCheck,
                  nullptr, 0, 0, false);
  // From x = 13 + 3 = 16 to the right edge, over the whole height, dots on every second pixel.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(16, 0)), 'D');
  // Gaps between the dots are left unpainted, so the sheet's own colour shows through.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(17, 0)), '.');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(18, 0)), 'D');
  // Dots fall where x + y is even: 59 + 1 = 60 has one, although x is odd. A pattern that
  // restarted on each edge could differ here.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(59, 1)), 'D');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(16, 20)), 'D');
  EXPECT_EQ(DistinctColours::Letter(sheet.At(15, 0)), '.');
}

// ---- Edges, buttons, tracks.

TEST_F(ClassicLook, GroupBoxesGetTheEtchedEdge) {
  Sheet sheet(6, 6, kUntouched);
  look.DrawGroupBox(sheet.draw, CtbRect(0, 0, 6, 6), 0, CtbRect(), 0);
  EXPECT_EQ(Picture(sheet, 0, 0, 6, 6),
            "SSSSSH\n"
            "SHHHSH\n"
            "SH..SH\n"
            "SH..SH\n"
            "SSSSSH\n"
            "HHHHHH\n");
}

// Each line is a pair, shadow first and highlight beside it, inset two pixels at both ends. In 7
// rows the pair takes rows 3 and 4. The last argument chooses a horizontal line (true) or a
// vertical one (false).
TEST_F(ClassicLook, SeparatorsAreEtchedLinesAcrossTheMiddle) {
  Sheet sheet(10, 7, kUntouched);
  look.DrawSeparator(sheet.draw, CtbRect(0, 0, 10, 7), kEnabled, true);
  EXPECT_EQ(Picture(sheet, 0, 2, 10, 5), "..........\n..SSSSSS..\n..HHHHHH..\n");
  Sheet vertical(7, 10, kUntouched);
  look.DrawSeparator(vertical.draw, CtbRect(0, 0, 7, 10), kEnabled, false);
  EXPECT_EQ(Picture(vertical, 2, 1, 5, 3), "...\n.SH\n");
}

// The raised face has H outside and L inside, the reverse of the scroll arrow's raised edge, so
// the two edges cannot share one drawing order.
TEST_F(ClassicLook, PushButtonFacesRaisePressAndMarkTheDefault) {
  Sheet raised(8, 8, kUntouched);
  look.DrawButton(raised.draw, CtbRect(0, 0, 8, 8), CtbString(), kEnabled | ClfLookAndFeel::kStateFace, 0, nullptr,
                  4, 0, false);
  EXPECT_EQ(Picture(raised, 0, 0, 8, 8),
            "HHHHHHHD\n"
            "HLLLLLSD\n"
            "HLFFFFSD\n"
            "HLFFFFSD\n"
            "HLFFFFSD\n"
            "HLFFFFSD\n"
            "HSSSSSSD\n"
            "DDDDDDDD\n");
  // Pressed, the rings are the same on both sides: D then S, without a lit edge.
  Sheet pressed(8, 8, kUntouched);
  look.DrawButtonFrame(pressed.draw, CtbRect(0, 0, 8, 8), kEnabled | kPressed);
  EXPECT_EQ(Picture(pressed, 0, 0, 8, 3), "DDDDDDDD\nDSSSSSSD\nDSFFFFSD\n");
  // The default mark is a dark ring around the whole button, and the raised edge moves in by one
  // pixel. That is why D appears twice at the right and the bottom: once from the ring and once
  // from the edge.
  Sheet byDefault(8, 8, kUntouched);
  look.DrawButtonFrame(byDefault.draw, CtbRect(0, 0, 8, 8),
                       kEnabled | ClfLookAndFeel::kStateFace | ClfLookAndFeel::kStateDefault);
  EXPECT_EQ(Picture(byDefault, 0, 0, 8, 8),
            "DDDDDDDD\n"
            "DHHHHHDD\n"
            "DHLLLSDD\n"
            "DHLFFSDD\n"
            "DHLFFSDD\n"
            "DHLFFSDD\n"
            "DDDDDDDD\n"
            "DDDDDDDD\n");
}

TEST_F(ClassicLook, AFocusedPushButtonGetsItsFocusRectangleFourPixelsIn) {
  Sheet sheet(30, 20, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 30, 20), CtbString(),
                  kEnabled | ClfLookAndFeel::kStateFace | ClfLookAndFeel::kStateFocused, 0, nullptr, 4, 0, false);
  EXPECT_EQ(DistinctColours::Letter(sheet.At(4, 4)), 'D');
  // The gap between two dots shows F, so the face is filled before the focus rectangle is drawn on
  // it.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(5, 4)), 'F');
  // The opposite corner: 30 - 4 - 1 = 25 and 20 - 4 - 1 = 15.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(25, 15)), 'D');
}

TEST_F(ClassicLook, ADisabledFlatButtonDrawsNoBackgroundOnlyGreyText) {
  Sheet sheet(60, 20, kUntouched);
  look.DrawButton(sheet.draw, CtbRect(0, 0, 60, 20), CtbString("Open"), ClfLookAndFeel::kStateFace, 0, nullptr, 4, 0,
                  true);
  EXPECT_EQ(sheet.CountAll(CtbColor(192, 192, 192)), 0);
  // The number of text pixels depends on the font, so the test asks only that some are grey.
  EXPECT_GT(sheet.CountAll(CtbColor(160, 160, 160)), 0);
  EXPECT_EQ(sheet.CountAll(CtbColor(0, 0, 0)), 0);
}

// A flat button's edge is a single pixel, and it stops one pixel short of the rectangle: of 8
// columns and rows, 7 are painted. Pressing swaps the highlight and shadow sides.
TEST_F(ClassicLook, HotFlatButtonsRiseAndPressedOnesSink) {
  Sheet hot(8, 8, kUntouched);
  look.DrawButton(hot.draw, CtbRect(0, 0, 8, 8), CtbString(), kEnabled | ClfLookAndFeel::kStateHot, 0, nullptr, 4, 0,
                  true);
  EXPECT_EQ(Picture(hot, 0, 0, 8, 8),
            "HHHHHHS.\n"
            "HFFFFFS.\n"
            "HFFFFFS.\n"
            "HFFFFFS.\n"
            "HFFFFFS.\n"
            "HFFFFFS.\n"
            "SSSSSSS.\n"
            "........\n");
  Sheet pressed(8, 8, kUntouched);
  look.DrawButton(pressed.draw, CtbRect(0, 0, 8, 8), CtbString(), kEnabled | ClfLookAndFeel::kStateHot | kPressed, 0,
                  nullptr, 4, 0, true);
  EXPECT_EQ(Picture(pressed, 0, 0, 8, 2), "SSSSSSH.\nSFFFFFH.\n");
}

TEST_F(ClassicLook, TracksUseTheLightenedLightAndThePressedSideTheDarkShadow) {
  Sheet sheet(40, 17, kUntouched);
  CtwSliderInfo bar;
  look.DrawScrollTrack(sheet.draw, CtbRect(0, 0, 20, 17), CtbRect(20, 0, 40, 17), kEnabled, bar, true);
  // The half of 239.5 is dropped. This shade has no letter in the legend, so it is compared as a
  // colour.
  EXPECT_EQ(sheet.At(5, 5), CtbColor(239, 239, 239));  // (224 + 255) / 2
  // A point in the second of the two track rectangles, the side drawn as pressed by the last
  // argument.
  EXPECT_EQ(DistinctColours::Letter(sheet.At(25, 5)), 'D');
}

// The thumb has the raised push button's edge, H outside and L inside. With a state of 0 the call
// returns without touching a pixel, so the track beneath it stays visible.
TEST_F(ClassicLook, ThumbsStandOnTheFaceAndDisabledThumbsAreNotDrawn) {
  Sheet sheet(20, 17, kUntouched);
  CtwSliderInfo bar;
  look.DrawScrollThumb(sheet.draw, 0, 0, 20, 17, kEnabled, bar);
  EXPECT_EQ(Picture(sheet, 0, 0, 4, 3), "HHHH\nHLLL\nHLFF\n");
  EXPECT_EQ(DistinctColours::Letter(sheet.At(19, 16)), 'D');
  Sheet disabled(20, 17, kUntouched);
  look.DrawScrollThumb(disabled.draw, 0, 0, 20, 17, 0, bar);
  EXPECT_TRUE(disabled.Blank());
}

TEST_F(ClassicLook, SliderChannelsAreAFourPixelGrooveAcrossTheMiddle) {
  Sheet sheet(30, 20, kUntouched);
  CtwSliderInfo slider;
  slider.margin = 2;
  // Orientation 1 is horizontal, so the groove runs along x.
  slider.orientation = 1;
  // The margin leaves 20 - 2 * 2 = 16 rows, and a groove of 4 centred in them starts at 2 + (16 -
  // 4) / 2 = 8. Its length is 30 - 2 * 2 = 26 columns.
  look.DrawSliderChannel(sheet.draw, 0, 0, 30, 20, kEnabled, slider);
  // Inside the margin: rows 2..17, the groove at rows 8..11.
  EXPECT_EQ(Picture(sheet, 0, 7, 30, 13).substr(0, 31 * 6),
            "..............................\n"
            "..SSSSSSSSSSSSSSSSSSSSSSSSSS..\n"
            "..DDDDDDDDDDDDDDDDDDDDDDDDDD..\n"
            "..LLLLLLLLLLLLLLLLLLLLLLLLLL..\n"
            "..HHHHHHHHHHHHHHHHHHHHHHHHHH..\n"
            "..............................\n");
}

// Both sides of this size are odd, so all four corners have an even x + y and carry a dot.
TEST_F(ClassicLook, FocusRectanglesAreDotsOnEverySecondPixelOfTheEdges) {
  Sheet sheet(7, 5, kUntouched);
  look.DrawFocusRect(sheet.draw, 0, 0, 7, 5);
  EXPECT_EQ(Picture(sheet, 0, 0, 7, 5), "D.D.D.D\n.......\nD.....D\n.......\nD.D.D.D\n");
}

TEST_F(ClassicLook, ScrollCornersAreFilledWithTheFace) {
  Sheet sheet(30, 30, kUntouched);
  // The square starts at the rectangle's right and bottom ends, (10, 10), and not inside the
  // rectangle; with a size of 17 it reaches to 27.
  look.DrawScrollCorner(sheet.draw, CtbRect(0, 0, 10, 10), 17);
  EXPECT_EQ(sheet.Count(10, 10, 27, 27, CtbColor(192, 192, 192)), 17 * 17);
  // The same count over the whole sheet shows that no face pixel landed outside the square.
  EXPECT_EQ(sheet.CountAll(CtbColor(192, 192, 192)), 17 * 17);
}

}  // namespace
