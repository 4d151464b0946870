#include "widgets/CtwListCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/CtbDataControl.h"
#include "platform/WindowMessages.h"
#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

constexpr int kValueId = 5000301;
constexpr int kChoicesId = 5000302;
constexpr int kListId = 7;
constexpr int kRow = 14;

// A parent that writes down what its children tell it.
class Listener : public CtwWidget {
 public:
  int OnChildNotify(int childId, int code, int a, int b, void* c) override {
    if (childId == kListId) codes.push_back(code);
    return CtwWidget::OnChildNotify(childId, code, a, b, c);
  }
  std::vector<int> codes;
};

class ListTest : public ::testing::Test {
 protected:
  // A list showing `rows` whole rows, without the horizontal bar, bound to the value and choices
  // ids, with `count` choices "Choice <i>" of indexes 0..count - 1.
  void Make(int count, int rows = 5) {
    parent = new Listener();
    ASSERT_TRUE(parent->Create(&ui.Host(), CtbRect(0, 0, 400, 400), 1));
    list = new CtwListCtrl();
    list->ModifyStyle(kCtwHorizontalBar, 0);
    frame = 2;
    ASSERT_TRUE(list->Create(parent, CtbRect(10, 10, 210, 10 + rows * kRow + 2 * frame), kListId));
    ASSERT_EQ(list->GetFrameWidth(), frame);
    list->Bind(kValueId, kChoicesId, -1);
    // The value's part holds no choice yet (an unanswered id would disable the list).
    ui.Data().AnswerInt(kValueId, -1);
    ServeChoices(count);
  }
  void ServeChoices(int count) {
    ui.Data().Answer(kChoicesId, [count](CtbDataControl& c) {
      for (int i = 0; i < count; ++i) c.AddTextItem(i, CtbString("Choice " + std::to_string(i)));
    });
    ui.Data().Announce(kChoicesId);
    ui.Pump();
  }
  // The part announces the value alone (an announcement of everything reloads the choices too).
  void ServeValue(int value) {
    ui.Data().AnswerInt(kValueId, value);
    ui.Data().Announce(kValueId, CtbWidget::kRefreshValue);
    ui.Pump();
  }
  // The data of the selected row; -1 when none.
  int Selected() {
    auto* item = dynamic_cast<CtwListItem*>(list->GetSelectedItem());
    return item ? item->GetData() : -1;
  }
  // The values the list committed.
  std::vector<int> Sent() {
    std::vector<int> values;
    for (const auto& s : ui.Data().GetSent()) {
      EXPECT_EQ(s.id, kValueId);
      values.push_back(s.intValue);
    }
    return values;
  }
  // A press and release at a point of the content (rows from y = 0 at the list's top).
  void ClickContent(int x, int y) {
    const CtbPoint scroll = list->GetScrollPosition();
    ui.Click(*list, CtbPoint(x + frame - scroll.x, y + frame - scroll.y));
  }
  int ScrollY() { return list->GetScrollPosition().y; }

  WidgetDriver ui;
  Listener* parent = nullptr;
  CtwListCtrl* list = nullptr;
  int frame = 0;
};

// ---- Choices and value from the data server ----

TEST_F(ListTest, ChoicesComeFromTheSecondIdInIndexOrderAndTheValueSelectsByData) {
  Make(0);
  ui.Data().Answer(kChoicesId, [](CtbDataControl& c) {
    c.AddTextItem(7, CtbString("seven"));
    c.AddTextItem(0, CtbString("zero"));
    c.AddTextItem(2, CtbString("two"));
  });
  ui.Data().Announce(kChoicesId);
  ServeValue(2);
  ASSERT_EQ(list->GetCount(), 3);
  std::vector<std::pair<int, std::string>> rows;
  for (int i = 0; i < 3; ++i) {
    auto* item = dynamic_cast<CtwListItem*>(list->GetItemAt(i));
    ASSERT_NE(item, nullptr);
    rows.emplace_back(item->GetData(), item->GetText().ToStdString());
  }
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{{0, "zero"}, {2, "two"}, {7, "seven"}}));
  EXPECT_EQ(list->GetSelectedItem(), list->GetItemAt(1));
  EXPECT_EQ(list->GetSelectionCount(), 1);
  // Refreshing shows; it commits nothing.
  EXPECT_TRUE(ui.Data().GetSent().empty());
  // A value no choice has leaves nothing selected.
  ServeValue(5);
  EXPECT_EQ(list->GetSelectedItem(), nullptr);
}

TEST_F(ListTest, CommitSendsTheSelectedDataOrMinusOneWithoutSelection) {
  Make(4);
  ClickContent(30, 2 * kRow + 3);
  EXPECT_EQ(Sent(), std::vector<int>{2});
  ui.Data().ClearSent();
  ServeValue(9);  // no such choice
  ASSERT_EQ(list->GetSelectedItem(), nullptr);
  list->UpdateValue();
  EXPECT_EQ(Sent(), std::vector<int>{-1});
}

// ---- Hit-testing ----

struct HitCase {
  int y;         // content coordinate of the press
  int selected;  // the row selected after it; -1 none
};

class ListHits : public ListTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ListHits, APressSelectsTheRowWhoseSpanHoldsItBottomEdgeIncluded) {
  Make(3);
  ClickContent(150, GetParam().y);  // far right of the label: rows are hit across their width
  EXPECT_EQ(Selected(), GetParam().selected);
  if (GetParam().selected < 0) {
    EXPECT_TRUE(ui.Data().GetSent().empty());
    EXPECT_TRUE(parent->codes.empty());
  } else {
    EXPECT_EQ(Sent(), std::vector<int>{GetParam().selected});
    EXPECT_EQ(parent->codes, std::vector<int>{kCtwNotifySelectionChanged});
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListHits,
                         ::testing::Values(HitCase{0, 0}, HitCase{13, 0}, HitCase{14, 0}, HitCase{15, 1},
                                           HitCase{28, 1}, HitCase{29, 2}, HitCase{42, 2}, HitCase{43, -1},
                                           HitCase{60, -1}));

TEST_F(ListTest, PressingTheSelectedRowAgainChangesAndSendsNothing) {
  Make(3);
  ClickContent(20, 20);
  ui.Data().ClearSent();
  parent->codes.clear();
  ClickContent(25, 18);
  EXPECT_EQ(Selected(), 1);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  EXPECT_TRUE(parent->codes.empty());
}

TEST_F(ListTest, DoubleClickActivatesTheRowUnderThePointer) {
  Make(3);
  ui.DoubleClick(*list, CtbPoint(20, frame + kRow + 5));
  EXPECT_EQ(Selected(), 1);
  EXPECT_NE(std::find(parent->codes.begin(), parent->codes.end(), kCtwNotifyItemActivated), parent->codes.end());
}

// ---- Keys ----

TEST_F(ListTest, DownWithNothingCurrentSelectsTheFirstAndStopsAtTheLast) {
  Make(3);
  ui.Focus(*list);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(Selected(), 0);
  ui.Key(plat::kVkDown);
  ui.Key(plat::kVkDown);
  ui.Key(plat::kVkDown);  // past the last: nothing
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Sent(), (std::vector<int>{0, 1, 2}));
  ui.Key(plat::kVkHome);
  ui.Key(plat::kVkUp);  // before the first: nothing
  ui.Key(plat::kVkEnd);
  ui.Key(plat::kVkLeft);
  EXPECT_EQ(Sent(), (std::vector<int>{0, 1, 2, 0, 2, 1}));
}

TEST_F(ListTest, KeysMoveFromTheCurrentItemNotFromARefreshedValue) {
  Make(8);
  ClickContent(20, 2 * kRow + 5);
  ServeValue(5);
  EXPECT_EQ(Selected(), 5);
  ui.Data().ClearSent();
  ui.Focus(*list);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(list->GetSelectionCount(), 1);
  EXPECT_FALSE(list->GetItemAt(5)->IsSelected());
  EXPECT_EQ(Sent(), std::vector<int>{3});
}

TEST_F(ListTest, PageDownAndPageUpMoveByTheRowsAtTheViewsEdges) {
  Make(20, 5);
  ui.Focus(*list);
  ui.Key(plat::kVkHome);
  ui.Data().ClearSent();
  struct Step {
    int key, selected, scrollY;
  };
  // Five rows of 14 pixels show: Page Down puts the focus row 2 pixels below the top and takes
  // the row at the bottom edge, which is then scrolled wholly into view; Page Up the other way.
  // A view that starts on a row boundary takes the row above it (the last Page Up).
  const Step steps[] = {{plat::kVkNext, 4, 0},  {plat::kVkNext, 8, 56}, {plat::kVkPrior, 4, 52},
                        {plat::kVkEnd, 19, 210}, {plat::kVkNext, 19, 210}, {plat::kVkPrior, 14, 192}};
  std::vector<int> expectedSent;
  int previous = 0;
  for (const Step& s : steps) {
    ui.Key(s.key);
    EXPECT_EQ(Selected(), s.selected) << "key " << s.key;
    EXPECT_EQ(ScrollY(), s.scrollY) << "key " << s.key;
    if (s.selected != previous) expectedSent.push_back(s.selected);
    previous = s.selected;
  }
  EXPECT_EQ(Sent(), expectedSent);
}

TEST_F(ListTest, AnEmptyListIgnoresKeysPressesAndValues) {
  Make(0);
  ui.Focus(*list);
  for (int key : {plat::kVkDown, plat::kVkUp, plat::kVkHome, plat::kVkEnd, plat::kVkNext, plat::kVkPrior})
    ui.Key(key);
  ClickContent(20, 5);
  ServeValue(0);
  EXPECT_EQ(list->GetSelectedItem(), nullptr);
  EXPECT_EQ(list->GetCurrent(), nullptr);
  EXPECT_EQ(list->GetLastItem(), nullptr);
  EXPECT_EQ(list->GetItemAtBottom(kRow, CtbRect(0, 0, 100, 70)), nullptr);
  EXPECT_TRUE(ui.Data().GetSent().empty());
  EXPECT_TRUE(parent->codes.empty());
}

TEST_F(ListTest, RemovingTheCurrentItemWhileShownLeavesNoPointerToIt) {
  Make(4);
  ui.Focus(*list);
  ClickContent(20, kRow * 3 + 5);
  ASSERT_EQ(Selected(), 3);
  list->RemoveItem(list->GetItemAt(3));
  EXPECT_EQ(list->GetSelectedItem(), nullptr);
  EXPECT_EQ(list->GetCurrent(), nullptr);
  EXPECT_EQ(list->GetFocusItem(), nullptr);
  ui.Pump();  // repaints with the new layout
  ui.Data().ClearSent();
  ui.Key(plat::kVkEnd);
  EXPECT_EQ(Selected(), 2);
  // New choices while an item is selected and current: the keys start over.
  ServeChoices(2);
  EXPECT_EQ(list->GetCurrent(), nullptr);
  ui.Key(plat::kVkDown);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Sent(), (std::vector<int>{2, 0}));
}

// ---- Scrolling ----

TEST_F(ListTest, TheWheelScrollsThreeRowsANotch) {
  Make(20, 5);
  ui.Focus(*list);
  ui.Wheel(*list, -1);
  EXPECT_EQ(ScrollY(), 3 * kRow);
  ui.Wheel(*list, -2);
  EXPECT_EQ(ScrollY(), 9 * kRow);
  ui.Wheel(*list, 1);
  EXPECT_EQ(ScrollY(), 6 * kRow);
  ui.Wheel(*list, 5);
  EXPECT_EQ(ScrollY(), 0);
  EXPECT_TRUE(ui.Data().GetSent().empty());
}

TEST_F(ListTest, ArrowKeysScrollTheSelectionIntoView) {
  Make(20, 5);
  ui.Focus(*list);
  for (int i = 0; i < 6; ++i) ui.Key(plat::kVkDown);
  EXPECT_EQ(Selected(), 5);
  EXPECT_EQ(ScrollY(), 6 * kRow - 5 * kRow);  // row 5's bottom meets the view's bottom
  ui.Key(plat::kVkHome);
  EXPECT_EQ(ScrollY(), 0);
}

// ---- Painting ----

TEST_F(ListTest, TheSelectedRowIsFilledWithTheFocusAndFramedWithout) {
  Make(3);
  ServeValue(1);
  ui.Pump();
  const CtbColor highlight = ui.LookColor(3);
  const CtbColor window = ui.LookColor(0);
  // Far right of the row, away from the label.
  const int x = frame + 150, y = frame + kRow + 7;
  EXPECT_EQ(WidgetDriver::Pixel(*list, x, y), window);
  EXPECT_EQ(WidgetDriver::Pixel(*list, x, frame + kRow), highlight);  // the frame's top line
  EXPECT_EQ(WidgetDriver::Pixel(*list, x, frame + 7), window);       // row 0 untouched
  ui.Focus(*list);
  EXPECT_EQ(WidgetDriver::Pixel(*list, x, y), highlight);
  EXPECT_EQ(WidgetDriver::Pixel(*list, x, frame + 7), window);
}

}  // namespace
