/*
 * Runs a CtxDialog subclass on the window system without a user: each test builds the dialog,
 * feeds it clock ticks, posted commands or direct calls, and then compares window state with what
 * the helper classes logged. The fixture must register the widget server, the data server and the
 * message texts before a dialog is created, because captions and the OK path draw on them. The
 * data server's allow flag decides whether OK may apply the group, and its log shows the order of
 * the calls. A second group of helpers at the end covers binding an existing dialog item to a
 * separate control object.
 */
#include "ui/CtxDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "kernel/CtbDataServer.h"
#include "tests/support/TestClock.h"
#include "ui/CtbTool.h"
#include "ui/CtxWidgetServer.h"
#include "ui/CtxWnd.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Applies a group only when allowed to.
class GroupServer : public CtbDataServer {
 public:
  // The log line is written before the answer is given, so a refused request leaves a trace too,
  // and a refusal can be told from never having been asked.
  bool CanApplyGroup(CtbDataId id) override {
    log.push_back("can " + std::to_string(id));
    return allow;
  }
  void ApplyGroup(CtbDataId id) override { log.push_back("apply " + std::to_string(id)); }
  bool allow = true;
  std::vector<std::string> log;
};

// A child pane of the dialog that counts its state updates.
class Pane : public CtxWnd {
 public:
  CtbTool* GetTool() override { return &tool; }
  void OnIdleUpdate() override { ++updates; }
  CtbTool tool;
  int updates = 0;
};

// A plain item (a button) of the dialog.
class Button : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
    return System().DefWindowProc(&w, m, wp, lp);
  }
};

// Supplies the group id 4242 that turns up in the data server's log, and records its two
// initialisation hooks so that a test can check their order.
class SettingsDialog : public CtxDialog {
 public:
  using CtxDialog::CtxDialog;
  // The items die with this object: the window goes first.
  ~SettingsDialog() override { DestroyWindow(); }
  int GetGroupId() override { return 4242; }
  void InitWidgets() override { log.push_back("init widgets"); }
  void OnWidgetsInitialized() override { log.push_back("initialized"); }
  // The order of creation fixes the order of the children: OK is child 0 and Cancel is child 1.
  // The tests index GetChildren() by these positions, so a new item belongs after them.
  void CreateItems(plat::Window& window) override {
    System().CreateWindow(&ok, &window, {10, 10, 80, 30}, plat::kWindowChild | plat::kWindowVisible, kIdOk);
    System().CreateWindow(&cancel, &window, {90, 10, 160, 30}, plat::kWindowChild | plat::kWindowVisible, kIdCancel);
    pane.CreateIn(plat::kWindowChild | plat::kWindowVisible, &window, CtbRect(0, 40, 100, 140), 7);
  }
  Button ok, cancel;
  Pane pane;
  std::vector<std::string> log;
};

class CtxDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    CtxWidgetServer::SetApp(&widgets);
    widgets.SetDataServer(&data);
    CtbMessageServer::GetInstance().SetMessage(100002, CtbString("&OK"));
    CtbMessageServer::GetInstance().SetMessage(100003, CtbString("&Cancel"));
    CtbMessageServer::GetInstance().SetMessage(990300, CtbString("Render &Settings"));
  }
  // Undoes the registrations first, then empties the message queue, so that messages still waiting
  // in the shared window system are not delivered in a later test.
  void TearDown() override {
    widgets.SetDataServer(nullptr);
    CtxWidgetServer::SetApp(nullptr);
    plat::WindowMessage m;
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  }
  // Declared first and therefore destroyed last, after the servers below it. Time moves only when
  // a test advances this clock.
  testsupport::TestClock clock;
  // The data server goes first: it lets go of the widget server as it ends.
  CtxWidgetServer widgets;
  GroupServer data;
};

TEST_F(CtxDialogTest, TitledAndCaptionedFromMessageTexts) {
  SettingsDialog dialog(990300, nullptr);
  ASSERT_TRUE(dialog.Create(CtbRect(0, 0, 300, 200)));
  // The title loses its mnemonic ampersand, "Render &Settings" giving "Render Settings", while the
  // button captions below keep theirs.
  EXPECT_EQ(dialog.GetWindow()->GetText(), "Render Settings");
  const auto& children = dialog.GetWindow()->GetChildren();
  ASSERT_GE(children.size(), 2u);
  EXPECT_EQ(children[0]->GetText(), "&OK");
  EXPECT_EQ(children[1]->GetText(), "&Cancel");
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"init widgets", "initialized"}));
  EXPECT_EQ(dialog.GetTopGroup(), std::make_pair(4242, false));
  dialog.SetOkTextId(990300, true);
  EXPECT_EQ(children[0]->GetText(), "Render &Settings");
  EXPECT_EQ(dialog.GetDefaultLabelId(), 990300);
}

TEST_F(CtxDialogTest, EveryHalfSecondTheChildPanesUpdate) {
  SettingsDialog dialog(990300, nullptr);
  ASSERT_TRUE(dialog.Create(CtbRect(0, 0, 300, 200)));
  plat::WindowMessage m;
  auto pump = [&] {
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  };
  pump();
  EXPECT_EQ(dialog.pane.updates, 0);
  // One millisecond short of the period must give nothing; the single step to 500 that follows
  // gives exactly the first update.
  clock.Advance(499);
  pump();
  EXPECT_EQ(dialog.pane.updates, 0);
  clock.Advance(1);
  pump();
  EXPECT_EQ(dialog.pane.updates, 1);
  clock.Advance(1000);
  pump();
  // A lower bound only: two periods pass in a single step here, and the test leaves open whether
  // they give one update or two.
  EXPECT_GE(dialog.pane.updates, 2);
}

TEST_F(CtxDialogTest, OkWithARefusedGroupStaysOpen) {
  SettingsDialog dialog(990300, nullptr);
  ASSERT_TRUE(dialog.Create(CtbRect(0, 0, 300, 200)));
  data.allow = false;
  dialog.OnOK();
  EXPECT_TRUE(data.log == std::vector<std::string>{"can 4242"});
  data.allow = true;
  auto* backend = static_cast<plat::HeadlessBackend*>(System().GetBackend());
  // DoModal blocks in its own loop, so the OK command has to come from inside it. The script
  // captures the dialog by reference and is therefore removed again as soon as the loop has
  // returned.
  backend->SetWaitScript([&] {
    System().PostMessage(dialog.GetWindow(), plat::kWmCommand, CtxDialog::kIdOk, 0);
    return false;
  });
  EXPECT_EQ(dialog.DoModal(), CtxDialog::kIdOk);
  backend->SetWaitScript(nullptr);
  // The first entry is left from the refused OK above; only the second question is followed by an
  // apply.
  EXPECT_EQ(data.log, (std::vector<std::string>{"can 4242", "can 4242", "apply 4242"}));
  EXPECT_FALSE(dialog.GetWindow()->IsVisible());
}

}  // namespace

namespace {

// A control with a label, bound to an item of the dialog.
class LabeledControl : public CtxWnd, public CtbLabeledWidget {
 public:
  CtbTool* GetTool() override { return &tool; }
  void SetLabelText(const CtbString& text) override { label = static_cast<const char*>(text); }
  int GetDefaultLabelId() override { return 990300; }
  CtbTool tool;
  std::string label;
};

TEST_F(CtxDialogTest, BindControlHandsTheItemToTheControlWhichTakesItsLabel) {
  SettingsDialog dialog(990300, nullptr);
  ASSERT_TRUE(dialog.Create(CtbRect(0, 0, 300, 200)));
  LabeledControl control;
  // No item carries the id 99, so the binding fails and leaves the control free for the next call.
  EXPECT_FALSE(dialog.BindControl(99, control));
  ASSERT_TRUE(dialog.BindControl(CtxDialog::kIdCancel, control));
  plat::Window* item = dialog.GetWindow()->GetChildren()[1];
  EXPECT_EQ(control.GetWindow(), item);
  EXPECT_EQ(item->GetHandler(), static_cast<plat::WindowHandler*>(&control));
  EXPECT_EQ(control.label, "Render &Settings");
  // Bound once only.
  EXPECT_FALSE(dialog.BindControl(CtxDialog::kIdOk, control));
  // The control is declared after the dialog and so dies before it. Its window must go now, or the
  // dialog's destructor would tear down an item whose handler no longer exists.
  control.DestroyWindow();
}

}  // namespace
