#include "widgets/CtwToolBarCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "tests/support/ConfigFolder.h"
#include "tests/support/WidgetDriver.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtkFrameWnd.h"
#include "ui/CtkResources.h"
#include "ui/CtxApplication.h"
#include "ui/CtxToolTip.h"
#include "widgets/CtwBitmapButton.h"
#include "widgets/CtwButton.h"
#include "widgets/CtwSeparator.h"

namespace {

using testsupport::WidgetDriver;

// Message texts of the test's commands: label, status line, tooltip line.
constexpr int kOpenMessage = 7100001;
constexpr int kBareMessage = 7100002;
constexpr int kOpen = 40001, kSave = 40002, kPrint = 40003, kUnknown = 40004;

// The application: it writes down the commands it runs and answers the updates of the commands it
// knows (open enabled, save checked, print disabled); others reach nobody.
class TestApplication : public CtxApplication {
 public:
  bool OnCmdMsg(int id, int code, void* extra, void*) override {
    if (id != kOpen && id != kSave && id != kPrint) return false;
    if (code == CtxCommandWidget::kUpdateCommandUI) {
      auto* ui = static_cast<CtkCmdUI*>(extra);
      ui->Enable(id != kPrint);
      ui->SetCheck(id == kSave ? 1 : 0);
    } else {
      commands.push_back(id);
    }
    return true;
  }
  std::vector<int> commands;
};

// A tool bar in the host, the application's main window a frame with a message bar beside it.
class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkResources();
    CtbMessageServer::GetInstance().SetMessage(kOpenMessage, CtbString("&Open\nOpens a panorama\nOpen"));
    CtbMessageServer::GetInstance().SetMessage(kBareMessage, CtbString("Bare"));
    app.SetDataServer(&ui.Data());
    ASSERT_TRUE(frame.Create(CtbString("main"), CtbRect(620, 0, 1000, 300)));
    frame.SetMessageBar(true);
    app.SetMainWindow(frame.GetWindow());
    bar = new CtwToolBarCtrl();
    ASSERT_TRUE(bar->Create(kCtwTabChild | kCtwVisible, &ui.Host(), CtbString("bar"), CtbRect(10, 10, 200, 50), 1));
    ui.Pump();
  }
  void TearDown() override {
    app.SetMainWindow(nullptr);
    frame.DestroyWindow();
  }
  CtbRect Placed(CtwWidget* w) {
    const plat::GdiBox r = w->GetWindow()->GetRect();
    return CtbRect(r.left, r.top, r.right, r.bottom);
  }

  testsupport::ConfigFolder config;  // the frame writes its placement when it goes full screen
  WidgetDriver ui;
  TestApplication app;
  CtkFrameWnd frame;
  CtwToolBarCtrl* bar = nullptr;
};

// ---- Layout ----

struct LayoutCase {
  const char* name;
  int mode;
  int width;  // the bar's width before the buttons come (flow keeps it)
  CtbSize bar;
  std::vector<CtbRect> placed;  // button, button, separator, button
};

class ToolBarLayout : public ToolBarTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ToolBarLayout, ButtonsAndSeparatorsFollowTheLayoutMode) {
  const LayoutCase& c = GetParam();
  bar->SetSize(c.width, 70, false);
  bar->SetLayoutMode(c.mode);
  std::vector<CtwWidget*> children{bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage),
                                   bar->AddButton(kSave, nullptr, CtbString("b"), kOpenMessage)};
  children.push_back(bar->AddSeparator());
  children.push_back(bar->AddButton(kPrint, nullptr, CtbString("c"), kOpenMessage));
  bar->Relayout();
  EXPECT_EQ(bar->GetClientSize(), c.bar);
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(Placed(children[i]), c.placed[i]) << "child " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ToolBarLayout,
    ::testing::Values(
        // One row: 32-pixel buttons one pixel apart, the separator as high as the row.
        LayoutCase{"OneRow", CtwToolBarCtrl::kOneRow, 300, CtbSize(105, 32),
                   {{0, 0, 32, 32}, {33, 0, 65, 32}, {66, 0, 72, 32}, {73, 0, 105, 32}}},
        // One column: the separator becomes a rule across the column.
        LayoutCase{"OneColumn", CtwToolBarCtrl::kOneColumn, 300, CtbSize(32, 105),
                   {{0, 0, 32, 32}, {0, 33, 32, 65}, {0, 66, 32, 72}, {0, 73, 32, 105}}},
        // A flow narrower than the buttons wraps them; the bar keeps its size.
        LayoutCase{"FlowWraps", CtwToolBarCtrl::kFlow, 70, CtbSize(70, 70),
                   {{0, 0, 32, 32}, {33, 0, 65, 32}, {0, 33, 70, 39}, {0, 40, 32, 72}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolBarTest, AutomaticIdsRunTwoFourSixForButtonsAndSeparatorsAlike) {
  EXPECT_EQ(bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage)->GetId(), 2);
  EXPECT_EQ(bar->AddSeparator()->GetId(), 4);
  EXPECT_EQ(bar->AddButton(kSave, nullptr, CtbString("b"), kOpenMessage, 50)->GetId(), 50);  // its own id
  EXPECT_EQ(bar->AddBitmapButton(kPrint, nullptr, nullptr, nullptr, nullptr, CtbString(), kOpenMessage)->GetId(), 6);
  EXPECT_EQ(bar->NextId(), 8);
}

TEST_F(ToolBarTest, AnIdAChildHoldsIsNeverGivenTwiceAndItsCommandStays) {
  CtwButton* save = bar->AddButton(kSave, nullptr, CtbString("b"), kOpenMessage, 4);
  ASSERT_NE(save, nullptr);
  // Automatic ids pass over the one given by hand.
  EXPECT_EQ(bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage)->GetId(), 2);
  EXPECT_EQ(bar->AddSeparator()->GetId(), 6);
  // Asking for a held id adds nothing and leaves the holder's command as it was.
  EXPECT_EQ(bar->AddButton(kPrint, nullptr, CtbString("c"), kOpenMessage, 4), nullptr);
  EXPECT_EQ(bar->AddBitmapButton(kPrint, nullptr, nullptr, nullptr, nullptr, CtbString(), kOpenMessage, 2), nullptr);
  EXPECT_EQ(bar->AddSeparator(6), nullptr);
  EXPECT_EQ(bar->GetChildren().size(), 3u);
  EXPECT_EQ(bar->GetChild(4), save);
  EXPECT_EQ(bar->GetCommand(4), kSave);
  EXPECT_EQ(bar->GetCommand(2), kOpen);
  // A button of the same id that is not the bar's child cannot take the command over either.
  auto* stray = new CtwButton();
  stray->Create(kCtwTabChild | kCtwVisible, bar, CtbString("d"), CtbRect(0, 0, 32, 32), 4);
  bar->RegisterButton(kPrint, stray, kOpenMessage);
  bar->RebindButton(kPrint, stray, kOpenMessage);
  EXPECT_EQ(bar->GetCommand(4), kSave);
  ui.Click(*save);
  EXPECT_EQ(app.commands, std::vector<int>{kSave});
  delete stray;
  EXPECT_EQ(bar->GetChild(4), save);
}

TEST_F(ToolBarTest, ButtonsAreFlatNeverTakeTheFocusAndHaveTheBarsButtonSize) {
  bar->SetButtonSize(CtbSize(24, 20));
  CtwButton* button = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  EXPECT_TRUE(button->IsFlat());
  EXPECT_TRUE(button->IsNoFocus());
  EXPECT_EQ(button->GetClientSize(), CtbSize(24, 20));
  EXPECT_EQ(button->GetMessageId(), kOpenMessage);
  EXPECT_EQ(bar->GetCommand(button->GetId()), kOpen);
  ui.Click(*button);
  EXPECT_NE(WidgetDriver::System().GetFocus(), button->GetWindow());
}

// ---- Commands ----

TEST_F(ToolBarTest, AClickSendsTheButtonsCommandToTheMainFrame) {
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  CtwButton* save = bar->AddButton(kSave, nullptr, CtbString("b"), kOpenMessage);
  ui.Click(*save);
  ui.Click(*open);
  EXPECT_EQ(app.commands, (std::vector<int>{kSave, kOpen}));
}

TEST_F(ToolBarTest, TheBarsOwnCommandsAndAMissingFrameSendNothing) {
  CtwButton* none = bar->AddButton(CtwToolBarCtrl::kNoCommand, nullptr, CtbString("x"), kOpenMessage);
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  ui.Click(*none);
  EXPECT_TRUE(app.commands.empty());
  app.SetMainWindow(nullptr);
  EXPECT_EQ(bar->GetCommandTarget(), nullptr);
  ui.Click(*open);
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(ToolBarTest, TheFullScreenBarTogglesTheFramesFullScreenModeAndShowsItChecked) {
  auto* full = new CtwFullScreenToolBarCtrl();
  ASSERT_TRUE(full->Create(kCtwTabChild | kCtwVisible, &ui.Host(), CtbString(), CtbRect(10, 100, 100, 140), 2));
  const std::vector<CtwWidget*> children = full->GetChildren();
  ASSERT_EQ(children.size(), 1u);
  auto* toggle = dynamic_cast<CtwBitmapButton*>(children[0]);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->GetId(), 2);
  EXPECT_EQ(toggle->GetClientSize(), CtbSize(28, 28));
  EXPECT_EQ(full->GetClientSize(), CtbSize(28, 28));
  EXPECT_EQ(toggle->GetMessageId(), CtwFullScreenToolBarCtrl::kToggleMessage);
  EXPECT_EQ(full->GetCommand(2), CtkFrameWnd::kCmdFullScreen);
  const CtbBitmapInfo *normal, *disabled, *highlighted, *checked;
  toggle->GetBitmaps(&normal, &disabled, &highlighted, &checked);
  ASSERT_TRUE(normal && disabled && highlighted && checked);
  EXPECT_EQ(normal->GetResourceId(), 10043);
  EXPECT_EQ(disabled->GetResourceId(), 10043);
  EXPECT_EQ(highlighted->GetResourceId(), 10040);
  EXPECT_EQ(checked->GetResourceId(), 10038);  // the pressed-in picture while full screen
  EXPECT_EQ(normal->GetCell(), 7);

  full->UpdateCommandStates();
  EXPECT_EQ(toggle->GetState(), 0);
  ui.Click(*toggle);
  ASSERT_TRUE(frame.IsFullScreen());
  full->UpdateCommandStates();  // the frame's update handler checks the button
  EXPECT_EQ(toggle->GetState(), 1);
  WidgetDriver::System().SendMessage(frame.GetWindow(), plat::kWmCommand, CtkFrameWnd::kCmdFullScreen, 0);
  EXPECT_FALSE(frame.IsFullScreen());
  full->UpdateCommandStates();
  EXPECT_EQ(toggle->GetState(), 0);
}

// ---- Command states ----

TEST_F(ToolBarTest, UpdatesEnableAndCheckTheButtonsAndDisableCommandsNobodyHandles) {
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  CtwButton* save = bar->AddButton(kSave, nullptr, CtbString("b"), kOpenMessage);
  CtwButton* print = bar->AddButton(kPrint, nullptr, CtbString("c"), kOpenMessage);
  CtwButton* unknown = bar->AddButton(kUnknown, nullptr, CtbString("d"), kOpenMessage);
  CtwButton* own = bar->AddButton(CtwToolBarCtrl::kNoCommand, nullptr, CtbString("e"), kOpenMessage);
  bar->OnIdleUpdate();  // the periodic pane update
  EXPECT_TRUE(open->IsWindowEnabled());
  EXPECT_EQ(open->GetState(), 0);
  EXPECT_TRUE(save->IsWindowEnabled());
  EXPECT_EQ(save->GetState(), 1);
  EXPECT_FALSE(print->IsWindowEnabled());
  EXPECT_FALSE(unknown->IsWindowEnabled());
  EXPECT_TRUE(own->IsWindowEnabled());  // the bar's own commands are never updated
}

TEST_F(ToolBarTest, AHiddenOrDisabledBarUpdatesNothing) {
  CtwButton* print = bar->AddButton(kPrint, nullptr, CtbString("c"), kOpenMessage);
  bar->Show(false);
  bar->UpdateCommandStates();
  EXPECT_TRUE(print->IsWindowEnabled());
  bar->Show(true);
  bar->Enable(false);
  bar->UpdateCommandStates();
  EXPECT_TRUE(print->IsWindowEnabled());
  bar->Enable(true);
  bar->UpdateCommandStates();
  EXPECT_FALSE(print->IsWindowEnabled());
}

// ---- Status texts ----

TEST_F(ToolBarTest, HoveringShowsTheStatusLineAndLeavingTheIdleText) {
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  CtwButton* bare = bar->AddButton(kSave, nullptr, CtbString("b"), kBareMessage);
  ui.MoveTo(*open);
  EXPECT_EQ(std::string(frame.GetMessageText()), "Opens a panorama");
  ui.MoveTo(*bare);  // leaving one button for the other
  EXPECT_EQ(std::string(frame.GetMessageText()), "");
  ui.MoveTo(ui.Host(), CtbPoint(500, 400));
  EXPECT_EQ(std::string(frame.GetMessageText()), "Ready");
}

TEST_F(ToolBarTest, TheTooltipShowsTheTooltipLineAndFollowsARebind) {
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  ASSERT_NE(bar->GetToolTip(), nullptr);
  ui.MoveTo(*open);
  ui.Advance(CtxToolTip::kInitialDelay + 200);
  EXPECT_EQ(bar->GetToolTip()->GetShownText(), "Open");
  ui.MoveTo(ui.Host(), CtbPoint(500, 400));
  ui.Advance(200);
  bar->RebindButton(CtkFrameWnd::kCmdFullScreen, open, CtwFullScreenToolBarCtrl::kToggleMessage);
  EXPECT_EQ(open->GetMessageId(), CtwFullScreenToolBarCtrl::kToggleMessage);
  EXPECT_EQ(bar->GetCommand(open->GetId()), CtkFrameWnd::kCmdFullScreen);
  ui.MoveTo(*open);
  ui.Advance(CtxToolTip::kInitialDelay + 200);
  EXPECT_EQ(bar->GetToolTip()->GetShownText(), "Toggle Full Screen");
  EXPECT_EQ(std::string(frame.GetMessageText()), "Toggles Full Screen mode on and off");
}

// A tool button clicked before its tip's delay has run: the command goes, and no tip comes while
// the pointer rests there after the click.
TEST_F(ToolBarTest, AQuickClickLeavesNoTipToShowAfterIt) {
  CtwButton* open = bar->AddButton(kOpen, nullptr, CtbString("a"), kOpenMessage);
  ui.MoveTo(*open);
  ui.Advance(150);
  ui.Click(*open);
  ui.Advance(CtxToolTip::kInitialDelay * 10);
  EXPECT_FALSE(bar->GetToolTip()->IsShown());
  EXPECT_EQ(app.commands, (std::vector<int>{kOpen}));
}

}  // namespace
