#include "ui/CtxWidgetServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "kernel/CtbDataServer.h"
#include "ui/CtbLabeledWidget.h"
#include "ui/CtbWidget.h"
#include "ui/CtbWidgetContainer.h"
#include "ui/CtkCmdUI.h"
#include "ui/CtxCommandWidget.h"

namespace {

// A data server that answers every value id below 1000 with the request's data word as the value
// (ids of 500 and up answer lists), counts its requests and records the calls in order.
class FakeDataServer : public CtbDataServer {
 public:
  void GetData(CtbDataControl& control, int) override {
    log.push_back("get " + std::to_string(control.GetId()) + "/" + std::to_string(control.GetData()));
    ++requests;
    if (control.GetId() >= 1000) {
      control.SetUnanswered(true);
      return;
    }
    control.SetEnabled(control.GetId() != 13);
    if (control.GetId() >= 500) control.AddIntItem(0, 1);
    else control.SetInt(static_cast<int32_t>(control.GetData()) * 10);
  }
  void SetData(CtbDataControl& control) override {
    log.push_back("set " + std::to_string(control.GetId()) + "=" + std::to_string(control.GetInt()));
  }
  bool CanApplyGroup(CtbDataId id) override {
    log.push_back("can " + std::to_string(id));
    return true;
  }
  void ApplyGroup(CtbDataId id) override { log.push_back("apply " + std::to_string(id)); }
  void LoadGroup(CtbDataId id) override { log.push_back("load " + std::to_string(id)); }

  int requests = 0;
  std::vector<std::string> log;
};

// A widget that records what it was asked to show.
class Field : public CtbWidget {
 public:
  CtbWidgetCompanion* GetCompanion() override { return nullptr; }
  void SetEnabledState(bool on) override { calls.push_back(on ? "enable" : "disable"); }
  void SetSecondState(bool on) override { calls.push_back(on ? "second on" : "second off"); }
  void ApplyRange() override { calls.push_back("range " + std::to_string(GetDataControl()->GetId())); }
  void ShowValue() override { calls.push_back("value " + std::to_string(GetDataControl()->GetInt())); }
  bool IsDoneWith(int, int) override { return --passesLeft <= 0; }
  bool HasPendingValue() override { return edited; }
  bool FillValue() override {
    GetDataControl()->SetInt(typed);
    return true;
  }

  std::vector<std::string> calls;
  int passesLeft = 1;
  bool edited = false;
  int typed = 0;
};

struct ServerFixture : testing::Test {
  FakeDataServer data;
  CtxWidgetServer server;
  ServerFixture() { server.SetDataServer(&data); }
};

using WidgetRefresh = ServerFixture;

TEST_F(WidgetRefresh, RangeFlagRefreshesOnlyRangesValueFlagOnlyValuesAllFlagsRangesFirst) {
  Field w;
  server.RegisterWidget(&w, 3, 10, -1, 510, 2);
  server.OnDataChanged(510, 2);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"range 510", "value 20"}));
  w.calls.clear();
  server.OnDataChanged(10, 1);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"value 20"}));
  w.calls.clear();
  data.log.clear();
  server.OnDataChanged(510, 31);
  EXPECT_EQ(w.calls.front(), "range 510");
  EXPECT_EQ(server.GetControlDepth(), 0);
}

TEST_F(WidgetRefresh, OneRequestPerDataWord) {
  Field a, b, c;
  server.RegisterWidget(&a, -1, 10, -1, -1, 1);
  server.RegisterWidget(&b, -1, 10, -1, -1, 2);
  server.RegisterWidget(&c, -1, 10, -1, -1, 1);
  server.OnDataChanged(10, 1);
  EXPECT_EQ(data.requests, 2);
  EXPECT_EQ(data.log, (std::vector<std::string>{"get 10/1", "get 10/2"}));
  EXPECT_EQ(a.calls, (std::vector<std::string>{"value 10"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"value 20"}));
  EXPECT_EQ(c.calls, (std::vector<std::string>{"value 10"}));
}

TEST_F(WidgetRefresh, WidgetNotDoneIsAskedAgainInTheNextPass) {
  Field w;
  w.passesLeft = 2;
  server.RegisterWidget(&w, -1, 10, -1, -1, 4);
  server.OnDataChanged(10, 1);
  EXPECT_EQ(data.requests, 2);
  EXPECT_EQ(w.calls.size(), 2u);
}

TEST_F(WidgetRefresh, WidgetNeverDoneIsDroppedAfterARunOfRepeatedRequests) {
  Field w;
  w.passesLeft = 1000000;
  server.RegisterWidget(&w, -1, 10, -1, -1, 4);
  server.OnDataChanged(10, 1);
  EXPECT_EQ(data.requests, 16);
  EXPECT_EQ(server.GetControlDepth(), 0);
}

TEST_F(WidgetRefresh, StateFlagsSetEnabledAndSecondState) {
  Field w;
  server.RegisterWidget(&w, -1, 13, -1, -1, 1);
  server.OnDataChanged(13, 4 | 8);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"disable", "second on"}));
}

TEST(WidgetRefreshAlone, WithoutDataServerEveryRequestIsUnansweredAndWidgetsDisable) {
  CtxWidgetServer server;
  Field w;
  server.RegisterWidget(&w, -1, 10, 7, -1, 1);
  server.RefreshWidget(&w, 31);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"disable"}));
  EXPECT_FALSE(server.ApplyGroup(7));
  EXPECT_TRUE(server.CanApplyGroup(7));
  EXPECT_TRUE(server.QueryData(10, 1).IsUnanswered());
  EXPECT_FALSE(server.IsCommandEnabled(10, 1));
}

TEST_F(WidgetRefresh, NegativeValueIdIsNeverRefreshed) {
  Field w;
  server.RegisterWidget(&w, -1, -1, -1, -1, 1);
  server.RefreshWidget(&w, 31);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(data.requests, 0);
}

using WidgetGroups = ServerFixture;

TEST_F(WidgetGroups, LeavingAGroupAfterACommitAppliesItOnce) {
  Field a1, a2, other;
  server.RegisterWidget(&a1, 1, 10, 7, -1, 1);
  server.RegisterWidget(&a2, 2, 11, 7, -1, 1);
  server.RegisterWidget(&other, 3, 12, 8, -1, 1);
  a1.edited = true;
  a1.typed = 5;
  a2.CommitFrom(&a1);  // within the group: the value goes, the group stays open
  EXPECT_EQ(data.log, (std::vector<std::string>{"set 10=5"}));
  EXPECT_TRUE(server.IsPending());
  other.CommitFrom(&a2);
  EXPECT_EQ(data.log, (std::vector<std::string>{"set 10=5", "can 7", "apply 7"}));
  EXPECT_FALSE(server.IsPending());
  a1.CommitFrom(&other);
  a1.edited = false;
  other.CommitFrom(&a1);  // nothing committed since: nothing applied
  EXPECT_EQ(data.log.size(), 3u);
}

TEST_F(WidgetGroups, GroupWithoutApplyOnLeaveStaysOpen) {
  Field a, b;
  server.RegisterWidget(&a, 1, 10, 7, -1, 1);
  server.RegisterWidget(&b, 2, 12, 8, -1, 1);
  EXPECT_TRUE(server.GetGroupFlag(7));
  server.SetGroupFlag(7, false);
  EXPECT_FALSE(server.GetGroupFlag(7));
  server.SetGroupFlag(99, true);
  EXPECT_FALSE(server.GetGroupFlag(99));
  a.edited = true;
  b.CommitFrom(&a);
  EXPECT_EQ(data.log, (std::vector<std::string>{"set 10=0"}));
}

TEST_F(WidgetGroups, LoadHoldRefreshesFromHeldValuesWithoutReloading) {
  Field a;
  server.RegisterWidget(&a, 1, 10, 7, -1, 3);
  server.UpdateWidgets(7, 1);
  EXPECT_EQ(data.log.front(), "load 7");
  data.log.clear();
  server.HoldLoad(7);
  EXPECT_TRUE(server.IsLoadHeld(7));
  server.UpdateWidgets(7, 1);
  EXPECT_EQ(data.log, (std::vector<std::string>{"get 10/3"}));
  server.ReleaseLoad(7);
  server.ReleaseLoad(12345);
  EXPECT_FALSE(server.IsLoadHeld(7));
}

TEST_F(WidgetGroups, ApplyHoldAnswersTrueWithoutApplying) {
  server.HoldApply(7);
  EXPECT_TRUE(server.ApplyGroup(7));
  EXPECT_TRUE(data.log.empty());
  server.ReleaseApply(7);
  EXPECT_TRUE(server.ApplyGroup(7));
  EXPECT_EQ(data.log, (std::vector<std::string>{"apply 7"}));
}

class Dialog : public CtbWidgetContainer {
 public:
  explicit Dialog(CtxWidgetServer* s) : server(s) {}
  void UpdateWidgets(int flags) override {
    for (int g : GetGroups()) server->UpdateWidgets(g, flags);
  }
  bool IsVisible() override { return true; }
  void InitWidgets() override {
    PushGroup(7, false);
    AddWidget(1, 10, 1);
    PopGroup();
    AddWidget(2, 11, 510, 2);
  }
  CtxWidgetServer* GetWidgetServer() override { return server; }
  CtbWidget* GetWidget(int id) override { return id == 1 ? &first : id == 2 ? &second : nullptr; }
  CtxWidgetServer* server;
  Field first, second;
};

TEST_F(WidgetGroups, ContainerBindsByControlIdUnderTheGroupOnTop) {
  Dialog dialog(&server);
  dialog.InitContainer();
  EXPECT_EQ(dialog.first.GetIndex(), 1);
  EXPECT_EQ(dialog.first.GetGroupId(), 7);
  EXPECT_FALSE(server.GetGroupFlag(7));
  EXPECT_EQ(dialog.second.GetGroupId(), -1);
  EXPECT_EQ(dialog.second.GetRangeId(), 510);
  EXPECT_EQ(server.GetBoundWidgets(510).size(), 1u);
  dialog.ShowContainer(true);
  EXPECT_EQ(dialog.first.calls, (std::vector<std::string>{"enable", "second on", "value 10"}));
}

TEST_F(WidgetGroups, BindingsGoWithTheWidget) {
  {
    Field w;
    server.RegisterWidget(&w, 1, 10, 7, 510, 1);
    server.AddBinding(&w, 44);
    EXPECT_EQ(server.GetBoundWidgets(44).size(), 1u);
    CtxWidgetServer other;
    other.RegisterWidget(&w, 1, 10, -1, -1, 1);
    EXPECT_TRUE(server.GetBoundWidgets(10).empty());
    EXPECT_TRUE(server.GetBoundWidgets(44).empty());
    EXPECT_EQ(w.GetServer(), &other);
    server.Unbind(&w);
    EXPECT_EQ(w.GetServer(), &server);
    EXPECT_EQ(w.GetValueId(), -1);
  }
  server.OnDataChanged(10, 31);
  EXPECT_EQ(data.requests, 0);
}

// A menu target of command widgets.
class Commands : public CtxCommandWidget {
 public:
  void ShowValue() override {}
};

TEST_F(WidgetGroups, CommandUpdateOfAnUnownedIdDisablesTheItem) {
  Commands commands;
  server.RegisterWidget(&commands, -1, -1, -1, -1, -1);
  commands.AddCommand(32771, 2000);
  commands.AddCommand(32772, 10, 3);
  CtkCmdUI item(32771);
  EXPECT_TRUE(commands.OnCmdMsg(32771, CtxCommandWidget::kUpdateCommandUI, &item, nullptr));
  EXPECT_FALSE(item.IsEnabled());
  CtkCmdUI owned(32772);
  commands.OnCmdMsg(32772, CtxCommandWidget::kUpdateCommandUI, &owned, nullptr);
  EXPECT_TRUE(owned.IsEnabled());
  EXPECT_EQ(commands.GetCmdUI(), nullptr);
  EXPECT_FALSE(commands.OnCmdMsg(40000, CtxCommandWidget::kCommand, nullptr, nullptr));
}

TEST_F(WidgetGroups, CommandExecutionSendsTheDataIdAndRestoresTheBinding) {
  Commands commands;
  server.RegisterWidget(&commands, -1, 77, -1, -1, 5);
  commands.AddCommand(32771, 20, true, 9);
  EXPECT_TRUE(commands.OnCmdMsg(32771, CtxCommandWidget::kCommand, nullptr, nullptr));
  EXPECT_EQ(data.log, (std::vector<std::string>{"set 20=0"}));
  EXPECT_EQ(commands.GetValueId(), 77);
  EXPECT_EQ(commands.GetDataWord(), 5);
  EXPECT_EQ(CtxCommandWidget::GetWaitCursorDepth(), 0);
  // Any code other than an update or an execution is handled without doing anything.
  EXPECT_TRUE(commands.OnCmdMsg(32771, 5, nullptr, nullptr));
  EXPECT_EQ(data.log.size(), 1u);
}

class Label : public CtbLabeledWidget {
 public:
  void SetLabelText(const CtbString& t) override { text = t; }
  int GetDefaultLabelId() override { return 990001; }
  CtbString text = "unchanged";
};

TEST(LabeledWidget, TakesItsTextFromTheMessageServer) {
  CtbMessageServer::GetInstance().SetMessage(990001, "Default label");
  CtbMessageServer::GetInstance().SetMessage(990002, "Own label");
  Label label;
  label.UpdateLabel();
  EXPECT_EQ(label.text, "Default label");
  label.SetLabelId(990002, true);
  EXPECT_EQ(label.text, "Own label");
  label.SetLabelId(990003, true);  // no text: unchanged
  EXPECT_EQ(label.text, "Own label");
  EXPECT_EQ(label.GetLabelId(), 990003);
}

}  // namespace
