#include "kernel/CtbKernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/CtbAction.h"
#include "kernel/CtbDataServer.h"

namespace {

// An edit of a counter kept by the test; it records whether the kernel was undoing or redoing
// while it ran.
struct Counter {
  int value = 0;
  std::vector<std::string> seen;
};

class CtbAddAction : public CtbAction {
 public:
  CtbAddAction(Counter* counter, int amount) : m_counter(counter), m_amount(amount) {}
  void Do() override { m_counter->value += m_amount; }
  void Undo() override {
    m_counter->value -= m_amount;
    auto* kernel = dynamic_cast<CtbKernel*>(GetOwner());
    m_counter->seen.push_back(kernel && kernel->IsUndoing() ? "undoing" : "-");
  }
  void Redo() override {
    CtbAction::Redo();
    auto* kernel = dynamic_cast<CtbKernel*>(GetOwner());
    m_counter->seen.push_back(kernel && kernel->IsRedoing() ? "redoing" : "-");
  }

 private:
  Counter* m_counter;
  int m_amount;
};

// The main kernel bound to a data server with itself as its main kernel and action owner, as the
// application kernel does.
class KernelTest : public testing::Test {
 protected:
  KernelTest() : kernel(false) {
    kernel.SetActionOwner(&kernel);
    kernel.Bind(&kernel, &server, nullptr);
  }

  void Add(int amount) { kernel.SubmitAction(new CtbAddAction(&counter, amount)); }

  CtbDataControl Query(CtbDataId id, intptr_t callerData = -1) {
    return server.QueryData(id, callerData);
  }

  void SetSteps(intptr_t stack, std::vector<int32_t> rows) {
    CtbDataControl control;
    control.Init(CtbKernel::kUndoRedoStepsId, -1, stack);
    for (int32_t row : rows) control.AppendInt(row);
    server.SetData(control);
  }

  CtbDataServer server;
  CtbKernel kernel;
  Counter counter;
};

TEST_F(KernelTest, StartsWithTheProjectLimitAndNothingToUndo) {
  EXPECT_EQ(kernel.GetUndoLimit(), 1000000u);
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(kernel.GetRedoCount(), 0);
  EXPECT_FALSE(kernel.IsUndoing());
  EXPECT_FALSE(kernel.IsRedoing());
  EXPECT_EQ(kernel.GetDatabase(), nullptr);
  EXPECT_EQ(kernel.GetActionManager().GetOwner(), &kernel);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kUndoCommandId));
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kRedoCommandId));
}

TEST_F(KernelTest, UndoAndRedoCommandsTakeOneGroupAndRaiseTheirFlags) {
  kernel.BeginActionGroup(CtbString("Twice"));
  Add(1);
  Add(10);
  kernel.EndActionGroup();
  Add(100);
  EXPECT_EQ(counter.value, 111);
  EXPECT_TRUE(server.IsCommandEnabled(CtbKernel::kUndoCommandId));
  server.ExecuteCommand(CtbKernel::kUndoCommandId);
  EXPECT_EQ(counter.value, 11);
  server.ExecuteCommand(CtbKernel::kUndoCommandId);
  EXPECT_EQ(counter.value, 0);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kUndoCommandId));
  EXPECT_TRUE(server.IsCommandEnabled(CtbKernel::kRedoCommandId));
  server.ExecuteCommand(CtbKernel::kRedoCommandId);
  EXPECT_EQ(counter.value, 11);
  EXPECT_EQ(counter.seen, (std::vector<std::string>{"undoing", "undoing", "undoing", "redoing",
                                                    "redoing"}));
  EXPECT_FALSE(kernel.IsUndoing());
  EXPECT_FALSE(kernel.IsRedoing());
}

TEST_F(KernelTest, UndoGroupsStopsWhenTheStackIsEmpty) {
  Add(1);
  Add(2);
  kernel.UndoGroups(3);
  EXPECT_EQ(counter.value, 0);
  EXPECT_EQ(kernel.GetRedoCount(), 2);
  kernel.RedoGroups(0);
  EXPECT_EQ(counter.value, 0);
  kernel.RedoGroups(5);
  EXPECT_EQ(counter.value, 3);
}

TEST_F(KernelTest, HistoryListsTheLatestStepAsItemOne) {
  Add(1);
  kernel.BeginActionGroup(CtbString("Middle"));
  Add(2);
  kernel.EndActionGroup();
  Add(4);
  const CtbDataControl undo = Query(CtbKernel::kHistoryId, CtbKernel::kUndoHistory);
  EXPECT_EQ(undo.GetItemCount(), 3);
  EXPECT_EQ(undo.GetTextItem(3), "Add");  // oldest
  EXPECT_EQ(undo.GetTextItem(2), "Middle");
  EXPECT_EQ(undo.GetTextItem(1), "Add");
  EXPECT_TRUE(undo.HasState());
  EXPECT_TRUE(undo.IsEnabled());

  const CtbDataControl redo = Query(CtbKernel::kHistoryId, CtbKernel::kRedoHistory);
  EXPECT_NE(redo.GetFlags() & CtbDataControl::kHasItems, 0);
  EXPECT_TRUE(redo.IsItemListEmpty());
  EXPECT_FALSE(redo.HasState());
  EXPECT_TRUE(Query(CtbKernel::kHistoryId, 5).IsItemListEmpty());

  // Selecting rows 1 and 2 of the list undoes two steps.
  SetSteps(CtbKernel::kUndoHistory, {1, 2});
  EXPECT_EQ(counter.value, 1);
  SetSteps(CtbKernel::kRedoHistory, {1});
  EXPECT_EQ(counter.value, 3);
  SetSteps(CtbKernel::kUndoHistory, {});
  SetSteps(7, {1});
  EXPECT_EQ(counter.value, 3);
  EXPECT_EQ(Query(CtbKernel::kUndoRedoStepsId).GetInt(), 0);
}

TEST_F(KernelTest, MenuTextsNameTheNextStepOnlyWhenSwitchedOn) {
  Add(1);
  CtbDataControl undo = Query(CtbKernel::kUndoCommandId);
  EXPECT_TRUE(undo.IsEnabled());
  EXPECT_FALSE(undo.HasString());
  kernel.SetMenuTexts(true);
  kernel.BeginActionGroup(CtbString("Load Images"));
  Add(2);
  kernel.EndActionGroup();
  EXPECT_EQ(Query(CtbKernel::kUndoCommandId).GetString(), "Undo Load Images\tCtrl+Z");
  EXPECT_EQ(Query(CtbKernel::kRedoCommandId).GetString(), "Redo\tCtrl+Y");
  EXPECT_FALSE(Query(CtbKernel::kRedoCommandId).IsEnabled());
  kernel.UndoGroups(1);
  EXPECT_EQ(Query(CtbKernel::kUndoCommandId).GetString(), "Undo Add\tCtrl+Z");
  EXPECT_EQ(Query(CtbKernel::kRedoCommandId).GetString(), "Redo Load Images\tCtrl+Y");
}

TEST_F(KernelTest, LimitZeroKeepsOnlyTheLatestGroup) {
  kernel.SetUndoLimit(0);
  Add(1);
  kernel.BeginActionGroup(CtbString());
  Add(2);
  Add(4);
  kernel.EndActionGroup();
  EXPECT_EQ(kernel.CanUndo(), 2);
  kernel.UndoGroups(5);
  EXPECT_EQ(counter.value, 1);
}

TEST_F(KernelTest, ForwardedMacroAndPendingOperations) {
  kernel.BeginActionGroup(CtbString("Load"));
  kernel.BeginMacro();
  Add(1);
  kernel.EndMacro();
  kernel.BeginMacro();
  Add(2);
  auto* drag = new CtbAddAction(&counter, 40);
  drag->SetContinuous();
  kernel.SubmitAction(drag);
  EXPECT_EQ(kernel.GetPendingAction(), drag);
  EXPECT_EQ(counter.value, 43);
  kernel.CancelMacro();  // the failing image: its actions and the pending drag are reverted
  kernel.EndActionGroup();
  EXPECT_EQ(counter.value, 1);
  EXPECT_EQ(kernel.GetPendingAction(), nullptr);

  auto* move = new CtbAddAction(&counter, 5);
  move->SetContinuous();
  kernel.SubmitAction(move);
  kernel.CancelPendingAction();
  EXPECT_EQ(counter.value, 1);
  move = new CtbAddAction(&counter, 5);
  move->SetContinuous();
  kernel.SubmitAction(move);
  kernel.CommitPendingAction();
  EXPECT_EQ(counter.value, 6);
  EXPECT_EQ(kernel.CanUndo(), 2);

  kernel.BeginActionGroup(CtbString());
  Add(100);
  kernel.CancelActionGroup();
  EXPECT_EQ(counter.value, 6);
  kernel.ClearUndoBuffer();
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST(KernelVersion, DropsTrailingZeroParts) {
  CtbKernel kernel(false);
  EXPECT_EQ(kernel.FormatVersionString(), "TAMBLOR");
  struct Case {
    const char* name;
    uint32_t a, b, c, d;
    const char* text;
  };
  const Case cases[] = {
      {"X", 2, 1, 0, 0, "X 2.1"},    {"X", 2, 1, 0, 3, "X 2.1.0.3"}, {"X", 0, 0, 0, 0, "X"},
      {"X", 1, 0, 5, 0, "X 1.0.5"},  {"X", 0, 0, 0, 7, "X 0.0.0.7"}, {"", 2, 1, 0, 0, ""},
      {"X", 4000000000u, 0, 0, 0, "X 4000000000.0"},
  };
  for (const Case& c : cases) {
    kernel.SetVersionInfo(CtbString(c.name), c.a, c.b, c.c, c.d);
    EXPECT_EQ(kernel.FormatVersionString().ToStdString(), c.text);
  }
}

}  // namespace
