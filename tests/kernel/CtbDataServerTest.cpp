/*
 * Checks how a data server routes requests by id to the part that registered them, how change
 * notices travel back to a widget server, how a sub-kernel claims a block of ids, and how
 * refused-value notices word their reasons. The recording doubles append to one log owned by the
 * test, so a single comparison covers both who was called and in what order. A request starts as a
 * control set up with an id, goes through the server and ends in one part, or comes back
 * unanswered. The notice tests need the message table filled first, which their fixture does.
 */
#include "kernel/CtbDataServer.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <utility>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServerPart.h"
#include "kernel/CtbSubKernel.h"
#include "kernel/CtbWidgetServer.h"

namespace {

using Log = std::vector<std::string>;

// A part that records every request routed to it.
class RecordingPart : public CtbDataServerPart {
 public:
  // The log is borrowed and must outlive the part. Several parts may share one log; the name in
  // front of each entry tells them apart.
  RecordingPart(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
  // Claims no ids itself, so each test decides through the server which ids belong to which part.
  void RegisterIds() override { m_log->push_back(m_name + " registers"); }
  void SetValue(CtbDataControl& c) override { Record("set", c.GetId()); }
  void GetValue(CtbDataControl& c) override { Record("get", c.GetId()); }
  void Execute(CtbDataControl& c) override { Record("execute", c.GetId()); }
  void UpdateCommand(CtbDataControl& c) override { Record("update", c.GetId()); }
  void ApplyGroup(CtbDataId id) override { Record("apply", id); }
  void LoadGroup(CtbDataId id) override { Record("load", id); }
  // Answers false because the server answers true for a group that nobody registered; a false
  // result therefore proves that the part was asked.
  bool CanApplyGroup(CtbDataId id) override {
    Record("can-apply", id);
    return false;
  }

 private:
  // Part A asked to set id 10 gives "A set 10". The tests compare these strings exactly, so a
  // change of format breaks their expectations.
  void Record(const char* what, CtbDataId id) {
    m_log->push_back(m_name + " " + what + " " + std::to_string(id));
  }
  std::string m_name;
  Log* m_log;
};

// A part whose commands answer nothing at all.
class SilentPart : public CtbDataServerPart {
 public:
  void RegisterIds() override {}
};

class RecordingWidgetServer : public CtbWidgetServer {
 public:
  explicit RecordingWidgetServer(Log* log) : m_log(log) {}
  // Value and command notices both arrive here and are logged as "changed", while group notices go
  // to UpdateWidgets and are logged as "group".
  void OnDataChanged(CtbDataId id, int32_t flags) override {
    m_log->push_back("changed " + std::to_string(id) + " " + std::to_string(flags));
  }
  void UpdateWidgets(CtbDataId id, int32_t flags) override {
    m_log->push_back("group " + std::to_string(id) + " " + std::to_string(flags));
  }

 private:
  Log* m_log;
};

TEST(DataServer, RoutesEachRequestToTheOwnerByMode) {
  Log log;
  CtbDataServer server;
  RecordingPart a("A", &log), b("B", &log);
  server.RegisterValueId(10, &a);
  server.RegisterCommandId(11, &b);
  server.RegisterGroupId(10, &b);  // groups live in a table of their own
  CtbDataControl control;
  control.Init(10);
  server.SetData(control);
  server.GetData(control);
  // The calls are the same as for id 10, but 11 was registered as a command, so SetData becomes
  // Execute and GetData becomes UpdateCommand.
  control.Init(11);
  server.SetData(control);
  server.GetData(control);
  // A still owns 10 as a value, yet these group calls reach B, because the lookup uses the group
  // table.
  server.ApplyGroup(10);
  server.LoadGroup(10);
  EXPECT_FALSE(server.CanApplyGroup(10));
  EXPECT_EQ(log, (Log{"A set 10", "A get 10", "B execute 11", "B update 11", "B apply 10",
                      "B load 10", "B can-apply 10"}));
}

TEST(DataServer, LastRegistrationWinsAcrossValuesAndCommands) {
  Log log;
  CtbDataServer server;
  RecordingPart a("A", &log), b("B", &log);
  server.RegisterValueId(42, &a);
  server.RegisterCommandId(42, &b);
  // Both variables start with values that differ from the expected ones, so the checks cannot pass
  // unless the lookup fills them.
  CtbDataServerPart* owner = nullptr;
  CtbDataMode mode = kCtbDataValue;
  ASSERT_TRUE(server.FindEntry(42, owner, mode));
  EXPECT_EQ(owner, &b);
  EXPECT_EQ(mode, kCtbDataCommand);
  // The caller passes only an id; the part still receives a control, which carries that id.
  server.ExecuteCommand(42);
  EXPECT_EQ(log, (Log{"B execute 42"}));
}

TEST(DataServer, UnregisteredIdsAnswerNothing) {
  Log log;
  CtbDataServer server;
  CtbDataControl control;
  control.Init(77);
  control.SetInt(3);
  server.SetData(control);
  EXPECT_EQ(control.GetInt(), 3);
  server.GetData(control);
  EXPECT_TRUE(control.IsUnanswered());
  // Without an owner the yes-or-no questions are answered with yes, while data queries stay
  // unanswered.
  EXPECT_TRUE(server.CanApplyGroup(77));
  server.ApplyGroup(77);
  server.LoadGroup(77);
  EXPECT_TRUE(server.IsCommandEnabled(77));
  EXPECT_TRUE(server.QueryData(77).IsUnanswered());
}

TEST(DataServer, SilentPartLeavesACommandDisabledAndAValueUnanswered) {
  CtbDataServer server;
  SilentPart part;
  // Attaching has to come first, because the part's own register calls take no server argument and
  // rely on the one it is attached to.
  server.AttachPart(&part);
  part.RegisterCommandId(1);
  part.RegisterValueId(2);
  // A registered command starts out disabled and counts as answered even if its part does nothing.
  // A value gets no such default, so id 2 stays unanswered.
  CtbDataControl command = server.QueryData(1);
  EXPECT_FALSE(command.IsEnabled());
  EXPECT_FALSE(command.IsUnanswered());
  EXPECT_TRUE(command.HasState());
  EXPECT_FALSE(server.IsCommandEnabled(1));
  EXPECT_TRUE(server.QueryData(2).IsUnanswered());
}

TEST(DataServer, AttachingAPartRegistersItsIds) {
  Log log;
  CtbDataServer server;
  RecordingPart part("P", &log);
  EXPECT_FALSE(part.HasServer());
  // This one call both links the part to the server and makes it register its ids; the test never
  // calls RegisterIds itself.
  server.AttachPart(&part);
  EXPECT_EQ(part.GetServer(), &server);
  EXPECT_EQ(log, (Log{"P registers"}));
}

TEST(DataServer, ChangeNoticesReachTheBoundWidgetServerOnly) {
  Log log;
  CtbDataServer server;
  SilentPart part;
  server.AttachPart(&part);
  part.NotifyValueChanged(5, 31);  // nobody bound: dropped
  EXPECT_TRUE(log.empty());
  {
    // Lives in an inner scope so that it is destroyed while the server and the part are still in
    // use.
    RecordingWidgetServer widgets(&log);
    widgets.SetDataServer(&server);
    EXPECT_EQ(server.GetWidgetServer(), &widgets);
    EXPECT_EQ(part.GetWidgetServer(), &widgets);
    part.NotifyValueChanged(5, 31);
    part.NotifyCommandChanged(6, 2);
    part.NotifyGroupChanged(7, 31);
  }
  // The widget server unbound itself when it went away.
  EXPECT_EQ(server.GetWidgetServer(), nullptr);
  // Must be dropped: the log holds the three entries from the inner scope and no fourth one.
  part.NotifyValueChanged(5, 31);
  EXPECT_EQ(log, (Log{"changed 5 31", "changed 6 2", "group 7 31"}));
}

TEST(DataServer, DestroyedServerUnbindsItsWidgetServer) {
  Log log;
  // Declared outside the block so that it outlives the server, the reverse of the previous test.
  // If the server did not clear the link, the pointer read at the end would dangle.
  RecordingWidgetServer widgets(&log);
  {
    CtbDataServer server;
    widgets.SetDataServer(&server);
  }
  EXPECT_EQ(widgets.GetDataServer(), nullptr);
}

// A sub-kernel that registers a block as the kernel components do.
class BlockKernel : public CtbSubKernel {
 public:
  // Needs at least six bounds, in pairs for groups, values and commands, since RegisterIds reads
  // positions 0 to 5 directly.
  explicit BlockKernel(std::vector<CtbDataId> bounds) : m_bounds(std::move(bounds)) {}
  void RegisterIds() override {
    RegisterIdRanges(m_bounds[0], m_bounds[1], m_bounds[2], m_bounds[3], m_bounds[4],
                     m_bounds[5]);
  }

 private:
  std::vector<CtbDataId> m_bounds;
};

struct Registered {
  std::vector<CtbDataId> groups, values, commands;
};

// Probes each id from the first to the last, both included, and keeps those owned by the given
// part. The owner check matters when several kernels share a server. One id may appear as a group
// and also as a value or command.
Registered RegisteredIds(const CtbDataServer& server, CtbDataServerPart* part, CtbDataId from,
                         CtbDataId to) {
  Registered ids;
  for (CtbDataId id = from; id <= to; ++id) {
    CtbDataServerPart* owner = nullptr;
    CtbDataMode mode = kCtbDataValue;
    // The same owner variable serves both lookups, so it is compared only after the lookup beside
    // it has succeeded.
    if (server.FindGroup(id, owner) && owner == part) ids.groups.push_back(id);
    if (server.FindEntry(id, owner, mode) && owner == part) {
      (mode == kCtbDataValue ? ids.values : ids.commands).push_back(id);
    }
  }
  return ids;
}

// Both ends are included, unlike the bounds given to a kernel, which are themselves left out.
std::vector<CtbDataId> Range(CtbDataId first, CtbDataId last) {
  std::vector<CtbDataId> ids;
  for (CtbDataId id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

TEST(SubKernel, RegistersEveryIdStrictlyBetweenEachPairOfBounds) {
  CtbDataServer server;
  BlockKernel kernel({1000000, 1000001, 1000002, 1000008, 1000009, 1000014});
  kernel.Bind(nullptr, &server, nullptr);
  // The scan begins ten ids before the block and ends six after it, so an id registered outside
  // the bounds would be noticed.
  const Registered ids = RegisteredIds(server, &kernel, 999990, 1000020);
  EXPECT_TRUE(ids.groups.empty());
  EXPECT_EQ(ids.values, Range(1000003, 1000007));
  EXPECT_EQ(ids.commands, Range(1000010, 1000013));
}

TEST(SubKernel, BlocksWithGroupsAndEmptyRanges) {
  CtbDataServer server;
  BlockKernel preferences({2000000, 2000007, 2000008, 2000111, 2000112, 2000118});
  // The bounds 3000013 and 3000014 are neighbours with nothing between them, so no command is
  // registered; the same holds for the group pair.
  BlockKernel progress({3000000, 3000001, 3000002, 3000012, 3000013, 3000014});
  preferences.Bind(nullptr, &server, nullptr);
  progress.Bind(nullptr, &server, nullptr);
  const Registered p = RegisteredIds(server, &preferences, 2000000, 2000120);
  EXPECT_EQ(p.groups, Range(2000001, 2000006));
  EXPECT_EQ(p.values, Range(2000009, 2000110));
  EXPECT_EQ(p.commands, Range(2000113, 2000117));
  const Registered q = RegisteredIds(server, &progress, 3000000, 3000020);
  EXPECT_TRUE(q.groups.empty());
  EXPECT_EQ(q.values, Range(3000003, 3000011));
  EXPECT_TRUE(q.commands.empty());
  // Binding again changes nothing.
  progress.Bind(nullptr, &server, nullptr);
  EXPECT_EQ(RegisteredIds(server, &progress, 3000000, 3000020).values, Range(3000003, 3000011));
}

// The refused-value texts, with the built-in message table.
class RejectedNotice : public testing::Test {
 protected:
  // The message server is one shared instance, so each test starts from a cleared table with the
  // built-in texts, and TearDown keeps a replaced text from reaching later tests.
  void SetUp() override {
    CtbMessageServer::GetInstance().Clear();
    RegisterDefaultMessages();
  }
  void TearDown() override { CtbMessageServer::GetInstance().Clear(); }
};

TEST_F(RejectedNotice, CarriesTheRefusedRequest) {
  CtbDataControl control;
  // The arguments are the data id, the index and the caller data, in that order.
  control.Init(2000050, -1, 7);
  CtbDataRejectedNotifier notice(control);
  EXPECT_EQ(notice.domain, 1000002);
  EXPECT_EQ(notice.type, 0);
  EXPECT_EQ(notice.GetIndex(), -1);
  EXPECT_EQ(notice.GetDataId(), 2000050);
  EXPECT_EQ(notice.GetCallerData(), 7);
  CtbDataRejectedNotifier empty;
  EXPECT_EQ(empty.GetIndex(), 0);
  EXPECT_EQ(empty.GetDataId(), 0);
  EXPECT_EQ(empty.GetCallerData(), 0);
  EXPECT_TRUE(empty.GetMessage().IsEmpty());
}

TEST_F(RejectedNotice, FormatsEachReasonWithTheLabelFirst) {
  const CtbString label("Blending");
  const CtbString other("Maximum");
  struct Reason {
    std::function<void(CtbDataRejectedNotifier&)> set;
    const char* text;
  };
  // The lambdas hold the two labels by reference, so the labels must outlive this table. Real
  // limits are printed in short form: 1e6 becomes 1e+06 and 2.0 becomes 2.
  const Reason reasons[] = {
      {[&](auto& n) { n.SetIntMinMessage(label, 3); },
       "Blending must be an integer greater or equal to 3."},
      {[&](auto& n) { n.SetRealMinMessage(label, 0.5); }, "Blending must be greater than 0.5."},
      {[&](auto& n) { n.SetIntMaxMessage(label, 9); }, "Blending cannot be greater than 9."},
      {[&](auto& n) { n.SetRealMaxMessage(label, 1e6); }, "Blending must be less than 1e+06."},
      {[&](auto& n) { n.SetIntRangeMessage(label, 0, 100); },
       "Blending must be an integer between 0 and 100."},
      {[&](auto& n) { n.SetRealRangeMessage(label, 0.25, 2.0); },
       "Blending must be between 0.25 and 2."},
      {[&](auto& n) { n.SetBooleanMessage(label); }, "Blending is a boolean value: must be 0 or 1."},
      {[&](auto& n) { n.SetNotLowerThanMessage(label, other); },
       "Blending cannot be lower than Maximum"},
      {[&](auto& n) { n.SetNotGreaterThanMessage(label, other); },
       "Blending cannot be greater than Maximum"},
      {[&](auto& n) { n.SetReservedKeywordMessage(CtbString("\"Blending\"")); },
       "\"Blending\" is a reserved keyword."},
      {[&](auto& n) { n.SetMessage(CtbString("as given %s")); }, "as given %s"},
  };
  for (const Reason& reason : reasons) {
    // A new notice for each row, so that a text left by the previous setter cannot satisfy the
    // check.
    CtbDataRejectedNotifier notice;
    reason.set(notice);
    EXPECT_EQ(notice.GetMessage().ToStdString(), reason.text);
  }
}

TEST_F(RejectedNotice, LoadedTextReplacesTheBuiltInOne) {
  // This is the id of the text behind SetBooleanMessage. The replacement keeps one %s, which the
  // label fills.
  CtbMessageServer::GetInstance().SetMessage(1000006, CtbString("%s: 0 oder 1."));
  CtbDataRejectedNotifier notice;
  notice.SetBooleanMessage(CtbString("Flip"));
  EXPECT_EQ(notice.GetMessage(), "Flip: 0 oder 1.");
}

}  // namespace
