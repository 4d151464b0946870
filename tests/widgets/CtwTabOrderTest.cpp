/*
 * Checks keyboard focus traversal among sibling buttons in a simulated host window. Each case
 * lists button setups, a starting index and a direction; the test body builds the buttons, focuses
 * one, sends a single Tab or Shift+Tab and compares the focused window with the expected button's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WidgetDriver.h"
#include "widgets/CtwButton.h"

namespace {

using testsupport::WidgetDriver;

// How one of four buttons (ids 1..4, in creation order) is set up.
enum Setup : int { kPlain = 0, kDisabled = 1, kHidden = 2, kNotAStop = 3, kNoFocus = 4, kOutOfOrder = 5 };

struct TabCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the list and hold
  // only letters and digits.
  const char* name;
  std::vector<Setup> buttons;
  int from;      // index of the focused button
  bool shift;
  // Equals `from` when no other button is eligible, as in {kHidden, kPlain, kDisabled} from 1.
  int expected;  // index of the button that has the focus afterwards
};

class TabOrder : public ::testing::TestWithParam<TabCase> {};

// Tab and Shift+Tab typed on the keyboard walk the parent's tab order, wrapping at both ends and
// skipping what cannot take the focus.
TEST_P(TabOrder, TabKeysWalkTheEligibleButtonsAndWrap) {
  WidgetDriver ui;
  const TabCase& c = GetParam();
  std::vector<CtwButton*> buttons;
  for (int i = 0; i < static_cast<int>(c.buttons.size()); ++i) {
    auto* b = new CtwButton();
    // Being outside the tab order is decided by the creation style, while the other setups start
    // as ordinary tab children and are changed below.
    const int style = c.buttons[i] == kOutOfOrder ? (kCtwHiddenChild | kCtwVisible) : (kCtwTabChild | kCtwVisible);
    // Buttons are 75 wide with gaps of 15: index 1 spans x 100 to 175 and gets id 2.
    ASSERT_TRUE(b->Create(style, &ui.Host(), CtbString("B"), CtbRect(10 + 90 * i, 10, 85 + 90 * i, 33), i + 1));
    switch (c.buttons[i]) {
      case kDisabled: b->Enable(false); break;
      case kHidden: b->ShowWindow(false); break;
      case kNotAStop: b->SetTabStop(false); break;
      case kNoFocus: b->SetNoFocus(true); break;
      default: break;
    }
    buttons.push_back(b);
  }
  // Focus is set only after the loop, when every button exists in its final state; `from` must
  // name one that can take it.
  ui.Focus(*buttons[c.from]);
  if (c.shift) ui.KeyWith(plat::kVkShift, plat::kVkTab);
  else ui.Key(plat::kVkTab);
  EXPECT_EQ(ui.System().GetFocus(), buttons[c.expected]->GetWindow());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrder,
    ::testing::Values(TabCase{"Next", {kPlain, kPlain, kPlain}, 0, false, 1},
                      TabCase{"LastWrapsToFirst", {kPlain, kPlain, kPlain}, 2, false, 0},
                      TabCase{"ShiftPrevious", {kPlain, kPlain, kPlain}, 2, true, 1},
                      TabCase{"ShiftFirstWrapsToLast", {kPlain, kPlain, kPlain}, 0, true, 2},
                      TabCase{"SkipsDisabled", {kPlain, kDisabled, kPlain}, 0, false, 2},
                      TabCase{"SkipsHidden", {kPlain, kHidden, kPlain}, 0, false, 2},
                      TabCase{"SkipsNonStops", {kPlain, kNotAStop, kPlain}, 0, false, 2},
                      TabCase{"SkipsNoFocusButtons", {kPlain, kNoFocus, kPlain}, 0, false, 2},
                      TabCase{"SkipsChildrenOutsideTheOrder", {kPlain, kOutOfOrder, kPlain}, 0, false, 2},
                      TabCase{"SkipsOnTheWayRoundTheEnd", {kHidden, kPlain, kDisabled}, 1, false, 1},
                      TabCase{"ShiftSkipsBackwardsAndWraps", {kPlain, kNotAStop, kPlain, kDisabled}, 0, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
