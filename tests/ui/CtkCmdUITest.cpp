/*
 * Checks how a command update object carries enable, check and radio states to its target widget.
 * Enabling acts on the target's window, while a check goes through the check-state interface if
 * the widget has one. The object also records what was set, so an update without a target can
 * still be read back. The last test sends an update through a command widget to a button.
 */
#include "ui/CtkCmdUI.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/CtbTool.h"
#include "ui/CtxWnd.h"

namespace {

// A window with a check state, as the widget library's buttons have.
class CheckButton : public CtxWnd, public CtkCheckStateWidget {
 public:
  CtbTool* GetTool() override { return &tool; }
  int GetCheckState() const override { return state; }
  void SetState(int s) override {
    state = s;
    sets.push_back(s);
  }
  CtbTool tool;
  int state = 0;
  // Logs every SetState call, so a redundant call shows up even though the state would look the
  // same.
  std::vector<int> sets;
};

class PlainWidget : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  CtbTool tool;
};

struct EnableCase {
  const char* name;
  bool startEnabled;
  bool enable;
  bool invalidated;
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class CmdUIEnable : public testing::TestWithParam<EnableCase> {};

TEST_P(CmdUIEnable, ActsOnTheWidgetWindowAndRedrawsOnlyAChange) {
  const EnableCase& c = GetParam();
  PlainWidget widget;
  ASSERT_TRUE(widget.Create(c.startEnabled ? 0 : plat::kWindowDisabled, nullptr, CtbRect(0, 0, 40, 20), 7));
  // Clears any paint still pending from creation, so NeedsPaint below reflects Enable alone.
  widget.GetWindow()->Validate();
  CtkCmdUI ui(32771, &widget);
  ui.Enable(c.enable);
  // True even for EnableEnabled and DisableDisabled: the flag tells that Enable was called, not
  // that the window's state differed.
  EXPECT_TRUE(ui.IsEnableChanged());
  EXPECT_EQ(ui.IsEnabled(), c.enable);
  EXPECT_EQ(widget.GetWindow()->IsEnabled(), c.enable);
  EXPECT_EQ(widget.GetWindow()->NeedsPaint(), c.invalidated);
  widget.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, CmdUIEnable,
                         testing::Values(EnableCase{"DisableEnabled", true, false, true},
                                         EnableCase{"EnableDisabled", false, true, true},
                                         EnableCase{"EnableEnabled", true, true, false},
                                         EnableCase{"DisableDisabled", false, false, false}),
                         [](const testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.name); });

TEST(CmdUICheck, AButtonTakesAStateOnlyWhenItDiffers) {
  // The button never gets a window here; check states reach it without one.
  CheckButton button;
  CtkCmdUI ui(40001, &button);
  ui.SetCheck(1);
  ui.SetCheck(1);
  ui.SetCheck(2);
  ui.SetRadio(false);
  ui.SetRadio(false);
  // From state 0, the first 1 is sent and its repeat dropped, 2 is sent, then SetRadio(false)
  // sends 0 once.
  EXPECT_EQ(button.sets, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(ui.GetCheck(), 0);
}

TEST(CmdUICheck, WidgetsWithoutACheckStateAndUpdatesWithoutTargetOnlyRecord) {
  PlainWidget widget;
  CtkCmdUI ui(40002, &widget);
  ui.SetCheck(1);
  ui.SetText(CtbString("ignored"));
  EXPECT_EQ(ui.GetCheck(), 1);
  EXPECT_TRUE(ui.WasTextSet());
  CtkCmdUI menuItem(40003);
  EXPECT_FALSE(menuItem.IsEnableChanged());
  menuItem.Enable(false);
  menuItem.SetRadio(true);
  EXPECT_FALSE(menuItem.IsEnabled());
  EXPECT_EQ(menuItem.GetCheck(), 1);
}

// A command update through a window's command part reaches the update's own target button.
class Commands : public CtxCommandWidget {
 public:
  bool OnUpdateCommand(int, int) override {
    CommandCheck(1);
    CommandEnable(false);
    return true;
  }
  void ShowValue() override {}
};

TEST(CmdUICheck, AnUpdateThroughACommandWidgetSetsTheButton) {
  CheckButton button;
  // Unlike the check state, the enable state needs a real window, which is read back below.
  ASSERT_TRUE(button.Create(0, nullptr, CtbRect(0, 0, 30, 30), 1));
  Commands commands;
  commands.AddCommand(57634, 1000);
  CtkCmdUI ui(57634, &button);
  EXPECT_TRUE(commands.OnCmdMsg(57634, CtxCommandWidget::kUpdateCommandUI, &ui, nullptr));
  EXPECT_EQ(button.state, 1);
  EXPECT_FALSE(button.GetWindow()->IsEnabled());
  button.DestroyWindow();
}

}  // namespace
