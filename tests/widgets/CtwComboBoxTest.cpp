// The drop-down choice box as a user meets it on the headless window system: the list opening in
// a popup window of its own, the highlight following the pointer, choices made by a click or by a
// drag from the box, Escape and presses elsewhere restoring the choice, the wheel and the keys on
// the closed box, and what reaches the data server.
#include "widgets/CtwComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kValueId = 5000401;
constexpr int kChoicesId = 5000402;
constexpr int kBoxId = 5;
constexpr int kRow = 14;

// A parent that writes down what the box tells it.
class Listener : public CtwWidget {
 public:
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (childId == kBoxId) codes.push_back(code);
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  std::vector<int> codes;
};

class ComboTest : public ::testing::Test {
 protected:
  // A box bound to the value and choices ids, with `count` choices "Choice <i>" and the value
  // `value` (-1: no choice).
  void Make(int count, int value = -1) {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 600, 480), 1));
    box = new CtwComboBox();
    ASSERT_TRUE(box->Create(parent, CtbRect(20, 20, 170, 40), kBoxId));
    box->Bind(kValueId, kChoicesId, -1);
    list = box->GetList();
    ui.Data().Answer(kChoicesId, [count](CtbDataControl& c) {
      for (int i = 0; i < count; ++i) c.AddTextItem(i, CtbString("Choice " + std::to_string(i)));
    });
    ui.Data().AnswerInt(kValueId, value);
    ui.Data().Announce(kChoicesId);
    ui.Pump();
  }
  int Selected() {
    auto* item = dynamic_cast<CtwListItem*>(box->GetSelectedItem());
    return item ? item->GetData() : -1;
  }
  std::vector<int> Sent() {
    std::vector<int> values;
    for (const auto& s : ui.Data().GetSent()) {
      EXPECT_EQ(s.id, kValueId);
      values.push_back(s.intValue);
    }
    return values;
  }
  // The middle of a row of the open list, in the list's client coordinates.
  CtbPoint RowPoint(int row) {
    const int frame = list->GetFrameWidth();
    const int scroll = list->GetScrollPosition().y;
    return CtbPoint(40, frame + row * kRow + kRow / 2 - scroll);
  }
  // Opens the list with a click on the box's text.
  void Open() {
    ui.Click(*box, CtbPoint(20, 10));
    ASSERT_TRUE(box->IsDroppedDown());
  }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwComboBox* box = nullptr;
  CtwComboBoxListCtrl* list = nullptr;
};

// ---- Opening ----

struct HeightCase {
  int choices;
  int height;     // of the open list
  bool scrolls;   // the list has more rows than it shows
};

class ComboHeights : public ComboTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ComboHeights, TheOpenListShowsUpToFiveRowsInAWindowOfItsOwnUnderTheBox) {
  Make(GetParam().choices, 1);
  Open();
  EXPECT_EQ(list->GetClientSize().cy, GetParam().height);
  EXPECT_EQ(list->GetClientSize().cx, box->GetClientSize().cx);
  EXPECT_EQ(list->GetScrollMax(CtxWnd::kAxisVertical) > 0, GetParam().scrolls);
  // The list shows in a top-level window of its own, right under the box.
  plat::Window* top = list->GetWindow()->GetTopLevel();
  EXPECT_NE(top, box->GetWindow()->GetTopLevel());
  EXPECT_TRUE(top->IsVisible());
  const plat::GdiPoint listAt = list->GetWindow()->ClientToScreen({0, 0});
  const CtbSize boxSize = box->GetClientSize();
  const plat::GdiPoint boxBottomLeft = box->GetWindow()->ClientToScreen({0, boxSize.cy});
  EXPECT_EQ(listAt.x, boxBottomLeft.x);
  EXPECT_EQ(listAt.y, boxBottomLeft.y);
  // The chosen row shows in the highlight colour.
  EXPECT_EQ(WidgetDriver::Pixel(*list, 100, RowPoint(1).y), ui.LookColor(3));
  EXPECT_EQ(parent->codes, std::vector<int>{});
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, ComboHeights,
                         ::testing::Values(HeightCase{3, 3 * 15 - 1, false}, HeightCase{5, 74, false},
                                           HeightCase{12, 74, true}));

TEST_F(ComboTest, TheOpenListScrollsTheChoiceIntoView) {
  Make(12, 11);
  Open();
  // The last row's bottom meets the bottom of the list's 72 visible pixels.
  EXPECT_EQ(list->GetScrollPosition().y, 12 * kRow - 72);
  EXPECT_EQ(WidgetDriver::Pixel(*list, 100, RowPoint(11).y), ui.LookColor(3));
  ui.Key(plat::kVkEscape);
  EXPECT_EQ(Selected(), 11);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(ComboTest, ABoxWithoutBarsOpensItsListWithRowsAcrossTheWholeWidth) {
  Make(4, 1);
  box->ModifyStyle(kCtwHorizontalBar | kCtwVerticalBar, 0);
  EXPECT_EQ(list->GetScrollBar(CtxWnd::kAxisVertical), nullptr);
  Open();
  const int width = list->GetClientSize().cx;
  EXPECT_EQ(WidgetDriver::Pixel(*list, width - 3, RowPoint(1).y), ui.LookColor(3));
  ui.Click(*list, RowPoint(2));
  EXPECT_EQ(Sent(), std::vector<int>{2});
}

TEST_F(ComboTest, TheArrowButtonOpensTheListAndLooksPushedOnlyWhileHeld) {
  Make(4, 0);
  CtwComboBoxButton* button = box->GetButton();
  ASSERT_NE(button, nullptr);
  ui.Press(*button);
  EXPECT_TRUE(box->IsDroppedDown());
  EXPECT_TRUE(box->GetDrawState() & kCtwStatePressed);
  ui.Release(*button);
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(button->GetState(), 0);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(ComboTest, AnEmptyBoxOpensNothingAndIgnoresTheWheelAndKeys) {
  Make(0);
  ui.Click(*box, CtbPoint(20, 10));
  EXPECT_FALSE(box->IsDroppedDown());
  ui.Focus(*box);
  ui.Wheel(*box, -1);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(box->GetSelectedItem(), nullptr);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// ---- Choosing in the open list ----

TEST_F(ComboTest, AClickOnARowCommitsItAndClosesTheList) {
  Make(6, 0);
  Open();
  ui.MoveTo(*list, RowPoint(3));
  EXPECT_EQ(Selected(), 3);  // the highlight follows the pointer
  EXPECT_TRUE(ui.Data().GetSent().empty());
  ui.Click(*list, RowPoint(3));
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Sent(), std::vector<int>{3});
  EXPECT_TRUE(ui.System().GetFocus() == box->GetWindow());
}

TEST_F(ComboTest, PressingTheBoxDraggingOntoTheSecondRowAndReleasingChoosesIt) {
  Make(4);
  ui.Press(*box, CtbPoint(20, 10));
  ASSERT_TRUE(box->IsDroppedDown());
  ui.MoveTo(*list, RowPoint(1));
  ui.Release(*list, RowPoint(1));
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Sent(), std::vector<int>{1});
}

TEST_F(ComboTest, EscapeRestoresTheChoiceOfTheMomentOfOpeningAndCommitsNothing) {
  Make(6, 2);
  Open();
  ui.MoveTo(*list, RowPoint(4));
  ui.MoveTo(*list, RowPoint(0));
  ui.Key(plat::kVkDown);  // keys in the open list move the highlight only
  EXPECT_EQ(Selected(), 1);
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(list->GetSelectionCount(), 1);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(ComboTest, APressOutsideClosesTheListAndCommitsNothing) {
  Make(6, 2);
  Open();
  ui.MoveTo(*list, RowPoint(5));
  ui.Click(*parent, CtbPoint(400, 300));
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_EQ(Selected(), 2);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(ComboTest, NewChoicesWhileTheListIsOpenLeaveNoSavedChoiceBehind) {
  Make(6, 2);
  Open();
  ui.Data().Answer(kChoicesId, [](CtbDataControl& c) { c.AddTextItem(0, CtbString("Only")); });
  ui.Data().Announce(kChoicesId);
  ui.Pump();
  EXPECT_EQ(list->GetSavedItem(), nullptr);
  ui.Key(plat::kVkEscape);
  EXPECT_FALSE(box->IsDroppedDown());
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

// ---- The closed box ----

TEST_F(ComboTest, TheWheelTowardTheUserTakesTheNextChoiceAndAwayThePrevious) {
  Make(3);
  ui.Focus(*box);
  ui.Wheel(*box, -1);  // nothing chosen: the first
  EXPECT_EQ(Selected(), 0);
  ui.Wheel(*box, -1);
  ui.Wheel(*box, -1);
  ui.Wheel(*box, -1);  // at the end: nothing
  EXPECT_EQ(Selected(), 2);
  ui.Wheel(*box, 1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Sent(), (std::vector<int>{0, 1, 2, 1}));
}

TEST_F(ComboTest, TheWheelAwayFromTheUserWithNothingChosenTakesTheLast) {
  Make(3);
  ui.Focus(*box);
  ui.Wheel(*box, 1);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Sent(), std::vector<int>{2});
}

TEST_F(ComboTest, ArrowKeysOnTheClosedBoxMoveFromTheShownChoiceAndCommit) {
  Make(4, 2);
  ui.Focus(*box);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(Selected(), 3);
  ui.Key(plat::kVkDown);  // the last: nothing
  ui.Key(plat::kVkHome);
  ui.Key(plat::kVkNext);  // not a key of the closed box
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Sent(), (std::vector<int>{3, 0}));
  EXPECT_FALSE(box->IsDroppedDown());
}

TEST_F(ComboTest, WithoutAChoiceTheBoxCommitsNothing) {
  Make(3, 7);  // a value no choice has
  EXPECT_EQ(box->GetSelectedItem(), nullptr);
  box->UpdateValue();
  EXPECT_TRUE(ui.Data().GetSent().empty());
  box->SelectItem(list->GetItemAt(2));
  box->UpdateValue();
  EXPECT_EQ(Sent(), std::vector<int>{2});
}

TEST_F(ComboTest, TheBoxFitsItsWidestChoiceAndShowsItHighlightedOnlyWithTheFocus) {
  Make(3, 1);
  const CtbSize size = box->GetClientSize();
  EXPECT_EQ(size.cy, 20);
  CtwItem* widest = list->GetWidestItem();
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(size.cx, ClfLookAndFeel::GetMetric(19) + 10 + widest->GetRect().Width());
  // The text's box, left of the arrow button, inside the frame.
  const int frame = box->GetFrameWidth();
  const CtbPoint inText(frame + 2, frame + 2);
  EXPECT_EQ(WidgetDriver::Pixel(*box, inText.x, inText.y), ui.LookColor(0));
  ui.Focus(*box);
  EXPECT_EQ(WidgetDriver::Pixel(*box, inText.x, inText.y), ui.LookColor(3));
}

}  // namespace
