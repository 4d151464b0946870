/*
 * Checks, from tables of cases, the two static steps that decide where a popup goes. ResolveMode
 * turns a requested mode and an anchor widget into the mode to use, and Place turns a mode, an
 * anchor rectangle and two sizes into the popup's top-left point. Place is fed plain numbers and
 * needs no window, while ResolveMode gets real widgets under a driver's host because its answer
 * depends on the anchor's parent.
 */
#include "widgets/CtwPopup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/WidgetDriver.h"

namespace {

// A 1024 x 768 screen; popups of 100 x 80.
const CtbSize kScreen(1024, 768);
// The expected points below are worked out from this size and the screen's, so changing either
// means recomputing them.
const CtbSize kPopup(100, 80);

// The anchor is given as left, top, right, bottom. The name becomes part of the test's name, so it
// must be unique in its table and hold only letters and digits.
struct PlaceCase {
  const char* name;
  int mode;
  CtbRect anchor;
  CtbSize popup;
  CtbPoint expected;
};

class PopupPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PopupPlacement, PopupsOpenBesideTheAnchorAndStayOnTheScreen) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(CtwPopup::Place(c.mode, c.anchor, c.popup, kScreen), c.expected);
}

// Near the bottom, 720 + 80 passes 768, so the popup ends at the anchor's top: 700 - 80 = 620. The
// centred anchor has an odd height to pin the rounding: 110.5 - 40 gives 70. The lifted one would
// end at 790, so it starts at 768 - 80 - 4 = 684.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPlacement,
    ::testing::Values(
        // Below: drops down from the anchor's bottom left.
        PlaceCase{"BelowDropsDown", 0, {200, 100, 300, 120}, kPopup, {200, 120}},
        PlaceCase{"BelowNearTheBottomOpensUpward", 0, {200, 700, 300, 720}, kPopup, {200, 620}},
        PlaceCase{"BelowNearTheRightAlignsWithTheAnchorsRight", 0, {950, 100, 1000, 120}, kPopup, {900, 120}},
        PlaceCase{"BelowInTheBottomRightCorner", 0, {950, 700, 1000, 720}, kPopup, {900, 620}},
        PlaceCase{"BelowAtTheLeftEdgeStaysOnTheScreen", 0, {-40, 100, 20, 120}, kPopup, {0, 120}},
        // Right: opens beside the anchor's top right.
        PlaceCase{"RightOpensBeside", 1, {200, 100, 300, 120}, kPopup, {300, 100}},
        PlaceCase{"RightNearTheRightOpensToTheLeft", 1, {950, 100, 1000, 120}, kPopup, {850, 100}},
        PlaceCase{"RightNearTheBottomEndsAtTheAnchorsBottom", 1, {200, 740, 300, 760}, kPopup, {300, 680}},
        // Over: covers the anchor.
        PlaceCase{"OverCoversTheAnchor", 2, {200, 100, 300, 120}, kPopup, {200, 100}},
        PlaceCase{"OverInTheCornerEndsAtTheAnchorsCorner", 2, {980, 740, 1010, 760}, kPopup, {910, 680}},
        // Centred: on the anchor's middle, lifted clear of the bottom edge.
        PlaceCase{"CentredOnTheAnchor", 3, {200, 100, 300, 121}, kPopup, {200, 70}},
        PlaceCase{"CentredNearTheBottomLiftsFourPixels", 3, {200, 740, 300, 760}, kPopup, {200, 684}},
        PlaceCase{"CentredNearTheTopStaysOnTheScreen", 3, {200, 0, 300, 20}, kPopup, {200, 0}},
        // Too big for the screen: pinned at the top-left corner.
        PlaceCase{"LargerThanTheScreenIsPinnedAtTheOrigin", 0, {200, 100, 300, 120}, {1200, 900}, {0, 0}},
        PlaceCase{"WiderThanTheScreenStartsAtTheLeft", 1, {500, 100, 600, 120}, {1100, 80}, {0, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
  const char* name;
  int mode;
  int parentWidth, parentHeight;  // 0 x 0: an anchor without a parent widget
  int expected;
};

class PopupModes : public ::testing::TestWithParam<ModeCase> {};

// The anchor keeps one size under a created parent, so only the parent's shape can change the
// answer.
TEST_P(PopupModes, TheParentsShapeResolvesModeFour) {
  testsupport::WidgetDriver ui;
  const ModeCase& c = GetParam();
  CtwWidget* anchor = nullptr;
  if (c.parentWidth == 0) {
    anchor = &ui.Host();
  } else {
    auto* parent = new CtwWidget();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, c.parentWidth, c.parentHeight), 1));
    anchor = new CtwWidget();
    ASSERT_TRUE(anchor->Create(parent, CtbRect(0, 0, 20, 20), 1));
  }
  EXPECT_EQ(CtwPopup::ResolveMode(c.mode, anchor), c.expected);
}

// The last two rows use the tall parent on purpose: if its shape were consulted for modes 3 or 9,
// they would give 1.
INSTANTIATE_TEST_SUITE_P(Cases, PopupModes,
                         ::testing::Values(ModeCase{"TallNarrowParentOpensRight", 4, 40, 300, 1},
                                           ModeCase{"WideParentDropsDown", 4, 300, 40, 0},
                                           ModeCase{"SquareParentDropsDown", 4, 50, 50, 0},
                                           ModeCase{"NoParentWidgetDropsDown", 4, 0, 0, 0},
                                           ModeCase{"OtherModesStay", 3, 40, 300, 3},
                                           ModeCase{"ModesAboveFourDropDown", 9, 40, 300, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
