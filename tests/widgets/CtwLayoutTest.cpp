/*
 * Checks where CtwLayout puts the children of an owner widget and what size it reports for them.
 * The parameterised cases flow children into rows at a given width, first measuring and then
 * placing, and expect both to report the same size. The remaining tests share an owner of 300 x
 * 100 and cover empty layouts, a single row or column, a framed owner and a child that changes its
 * form with the room. Children are real windows created in the owner, and the layout is handed
 * over with SetLayout before it is asked anything.
 */
#include "widgets/CtwLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

// A separator of the flow: S across its row.
class Rule : public CtwWidget, public CtwLayoutSeparator {
 public:
  // This is the thickness along the row when it stands between children, and the height when it
  // lies across the full width.
  int GetSize() override { return 6; }
};

// A child with a narrow and a wide form (reference width 30).
class Foldable : public CtwWidget, public CtwLayoutFoldable {
 public:
  CtbSize GetNarrowSize() override { return CtbSize(12, 30); }
  CtbSize GetWideSize() override { return CtbSize(30, 12); }
  int GetReferenceWidth() override { return 30; }
  // Follows the direction of the flow: a row gets the slim 12 x 30 form and a column the flat 30 x
  // 12 one.
  CtbSize Orient(int direction) override { return direction == CtwLayout::kRow ? CtbSize(12, 30) : CtbSize(30, 12); }
};

// Margin 5, spacings 4 across and 3 down.
constexpr int kMargin = 5;

struct Child {
  // Only the width is tested for 0 when the children are made.
  int width, height;  // 0 x 0: a separator
};

struct FlowCase {
  const char* name;
  int width;  // the width flowed into
  bool centre;
  std::vector<Child> children;
  // Needs one rectangle per child, in the same order, because the test indexes it by the child's
  // number without checking its length.
  std::vector<CtbRect> placed;  // where each child ends up (its window in the owner)
  CtbSize used;
};

class FlowLayout : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayout, ChildrenFlowIntoRowsThatWrapAtTheWidth) {
  WidgetDriver ui;
  const FlowCase& c = GetParam();
  auto* owner = new CtwWidget();
  ASSERT_TRUE(owner->Create(&ui.Host(), CtbRect(0, 0, 300, 100), 1));
  std::vector<CtwWidget*> children;
  int id = 1;
  for (const Child& k : c.children) {
    CtwWidget* child = k.width == 0 ? new Rule() : new CtwWidget();
    // A separator is created 1 x 1, so its expected rectangle can only come from the layout.
    ASSERT_TRUE(child->Create(owner, CtbRect(0, 0, k.width == 0 ? 1 : k.width, k.width == 0 ? 1 : k.height), id++));
    children.push_back(child);
  }
  auto* layout = new CtwLayout(kMargin, 4, 3, c.centre, true);
  owner->SetLayout(layout);
  // Measuring comes before placing, so its answer cannot depend on positions the layout has
  // already set.
  EXPECT_EQ(layout->MeasureForWidth(c.width), c.used);
  EXPECT_EQ(layout->LayoutToWidth(c.width), c.used);
  for (size_t i = 0; i < children.size(); ++i) {
    const CtbPoint at = children[i]->GetPosition();
    const CtbSize size = children[i]->GetClientSize();
    EXPECT_EQ(CtbRect(at.x, at.y, at.x + size.cx, at.y + size.cy), c.placed[i]) << "child " << i + 1;
  }
}

// In an 80 wide owner the room ends at 75. Two children end at 69 and a third would end at 103, so
// it drops to y = 5 + 20 + 3 = 28. A separator there would reach 79, so it becomes a rule from 5
// to 75, 6 high, and the next row starts at 34 + 3 = 37. The used width stays 69 + 5 = 74, as the
// rule does not widen it. A child too wide for the first row leaves that row empty and starts at 5
// + 0 + 3 = 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLayout,
    ::testing::Values(
        FlowCase{"OneRowLeftToRight", 200, false, {{30, 20}, {30, 20}, {30, 20}},
                 {{5, 5, 35, 25}, {39, 5, 69, 25}, {73, 5, 103, 25}}, {108, 30}},
        FlowCase{"WrapsWhenTheRowIsFull", 80, false, {{30, 20}, {30, 20}, {30, 20}},
                 {{5, 5, 35, 25}, {39, 5, 69, 25}, {5, 28, 35, 48}}, {74, 53}},
        FlowCase{"AChildWiderThanTheRoomStartsTheSecondRow", 30, false, {{40, 20}}, {{5, 8, 45, 28}}, {50, 33}},
        FlowCase{"LowerChildrenAreCentredInTheirRow", 80, true, {{30, 20}, {30, 11}, {30, 10}},
                 {{5, 5, 35, 25}, {39, 10, 69, 21}, {5, 28, 35, 38}}, {74, 43}},
        FlowCase{"OneStretchedRowCentresInTheWholeOwner", 200, true, {{30, 20}, {30, 10}},
                 {{5, 40, 35, 60}, {39, 45, 69, 55}}, {74, 30}},
        FlowCase{"ASeparatorStandsAcrossItsRow", 200, false, {{30, 20}, {0, 0}, {30, 20}},
                 {{5, 5, 35, 25}, {39, 5, 45, 25}, {49, 5, 79, 25}}, {84, 30}},
        FlowCase{"ASeparatorThatLeavesNoRoomBecomesAFullWidthRule", 80, false,
                 {{30, 20}, {30, 20}, {0, 0}, {30, 20}},
                 {{5, 5, 35, 25}, {39, 5, 69, 25}, {5, 28, 75, 34}, {5, 37, 35, 57}}, {74, 62}}),
    [](const auto& info) { return std::string(info.param.name); });

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new CtwWidget();
    ASSERT_TRUE(owner->Create(&ui.Host(), CtbRect(0, 0, 300, 100), 1));
  }
  CtwWidget* AddChild(int id, int width, int height) {
    auto* child = new CtwWidget();
    child->Create(owner, CtbRect(0, 0, width, height), id);
    return child;
  }
  WidgetDriver ui;
  CtwWidget* owner = nullptr;
};

TEST_F(LayoutTest, WithoutChildrenNothingIsMeasuredAndWithoutEligibleOnesOnlyTheMargins) {
  auto* layout = new CtwLayout(kMargin, 4, 3, false, true);
  owner->SetLayout(layout);
  EXPECT_EQ(layout->MeasureForWidth(100), CtbSize(0, 0));
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kRow), CtbSize(0, 0));
  CtwWidget* out = AddChild(1, 30, 20);
  out->SetInLayout(false);
  // With a child present but left out, the margins count and one spacing is still taken off the
  // width: 10 - 4 = 6, by 10 high.
  EXPECT_EQ(layout->MeasureForWidth(100), CtbSize(2 * kMargin - 4, 2 * kMargin));
}

TEST_F(LayoutTest, OneRowOrOneColumnFitsTheOwner) {
  AddChild(1, 30, 20);
  AddChild(2, 40, 10);
  AddChild(3, 20, 25);
  auto* layout = new CtwLayout(kMargin, 4, 3, false, false);
  owner->SetLayout(layout);
  // Sizes and spacings add up along the direction, while across it only the largest child counts:
  // 25 high in a row, 40 wide in a column.
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kRow), CtbSize(10 + 90 + 8, 25 + 10));
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kColumn), CtbSize(10 + 40, 55 + 6 + 10));
  layout->FitOwner(CtwLayout::kColumn);
  EXPECT_EQ(owner->GetClientSize(), CtbSize(50, 71));
  // The owner's resize lays the children out again: one column now.
  EXPECT_EQ(owner->GetChild(3)->GetPosition(), CtbPoint(5, 5 + 20 + 3 + 10 + 3));
}

TEST_F(LayoutTest, AFramedOwnerCountsItsFrameTwice) {
  auto* framed = new CtwWidget();
  ASSERT_TRUE(framed->Create(kCtwTabChild | kCtwVisible | 0x10, &ui.Host(), CtbString(), CtbRect(0, 0, 200, 100), 2));
  auto* child = new CtwWidget();
  ASSERT_TRUE(child->Create(framed, CtbRect(0, 0, 30, 20), 1));
  auto* layout = new CtwLayout(kMargin, 4, 3, false, true);
  framed->SetLayout(layout);
  // The frame adds 4 to the width and to the height, on top of margins and child, and measuring
  // for a width adds the same.
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kRow), CtbSize(10 + 30 + 4, 20 + 10 + 4));
  EXPECT_EQ(layout->MeasureForWidth(200), CtbSize(40 + 4, 30 + 4));
}

TEST_F(LayoutTest, AFoldableChildIsNarrowWhenTheRoomIsLessThanTwiceItsReferenceWidth) {
  auto* folded = new Foldable();
  ASSERT_TRUE(folded->Create(owner, CtbRect(0, 0, 5, 5), 1));
  auto* layout = new CtwLayout(kMargin, 4, 3, false, true);
  owner->SetLayout(layout);
  // The limit is 2 x 30 = 60, compared with the whole width passed in, margins included: 59 folds
  // the child and 60 already gives the wide form.
  layout->LayoutToWidth(59);
  EXPECT_EQ(folded->GetClientSize(), CtbSize(12, 30));
  layout->LayoutToWidth(60);
  EXPECT_EQ(folded->GetClientSize(), CtbSize(30, 12));
  // The row asks for the 12 x 30 form although the last layout left the child wide, so the
  // preferred size does not depend on the current fold.
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kRow), CtbSize(12 + 10, 30 + 10));
  EXPECT_EQ(layout->GetPreferredSize(CtwLayout::kColumn), CtbSize(30 + 10, 12 + 10));
}

}  // namespace
