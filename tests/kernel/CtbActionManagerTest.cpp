#include "kernel/CtbActionManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/CtbMessageServer.h"
#include "kernel/CtbAction.h"
#include "kernel/CtbActionHandler.h"

namespace {

// What the test actions edit: letters in the order they were applied, each with the number of
// times its Do ran, and a journal of every Prepare, Do and Undo.
struct Document {
  std::vector<std::pair<char, int>> letters;
  std::string journal;
  int liveActions = 0;

  std::string Show() const {
    std::string text;
    for (const auto& [letter, runs] : letters) {
      if (!text.empty()) text += ' ';
      text += letter;
      text += std::to_string(runs);
    }
    return text;
  }
};

class LetterAction : public CtbAction {
 public:
  LetterAction(Document* document, char letter, CtbActionKind kind = kCtbActionKindUndoable)
      : m_document(document), m_letter(letter), m_kind(kind) {
    ++m_document->liveActions;
  }
  ~LetterAction() override { --m_document->liveActions; }

  void Prepare(bool redo) override { m_document->journal += redo ? "P" : "p"; }
  void Do() override {
    m_document->journal += std::string("+") + m_letter;
    ++m_runs;
    for (auto& entry : m_document->letters) {
      if (entry.first == m_letter) {
        entry.second = m_runs;
        return;
      }
    }
    m_document->letters.emplace_back(m_letter, m_runs);
  }
  void Undo() override {
    m_document->journal += std::string("-") + m_letter;
    m_runs = 0;
    std::erase_if(m_document->letters, [this](const auto& e) { return e.first == m_letter; });
  }
  CtbActionKind GetKind(bool) override { return m_kind; }
  CtbString GetDisplayName() const override { return CtbString(std::string(1, m_letter)); }

 private:
  Document* m_document;
  char m_letter;
  CtbActionKind m_kind;
  int m_runs = 0;
};

std::string Join(const std::vector<CtbString>& names) {
  std::string text;
  for (const CtbString& name : names) {
    if (!text.empty()) text += '|';
    text += name.ToStdString();
  }
  return text;
}

// Runs a script of blank-separated steps on a manager:
//   a         submit a new action named a (one letter)
//   !a  ?a    submit an irreversible / a transient action
//   ~a        submit a continuous action (a drag); +  moves the pending drag (submits it again)
//   commit  cancel   commit / cancel the pending action
//   [  [Name  begin a group (named)      ]  end it      x  cancel it
//   m(  m)  mx  begin / end / cancel a macro
//   undo  redo   the Undo / Redo command: one group
//   L<n>      set the limit           clear  clear both stacks
void RunScript(CtbActionManager& manager, Document& document, const std::string& script) {
  std::istringstream steps(script);
  std::string step;
  while (steps >> step) {
    if (step == "+") {
      manager.Submit(manager.GetPending(), false);
    } else if (step == "commit") {
      manager.CommitPending();
    } else if (step == "cancel") {
      manager.CancelPending();
    } else if (step[0] == '[') {
      manager.BeginGroup(CtbString(step.substr(1)));
    } else if (step == "]") {
      manager.EndGroup();
    } else if (step == "x") {
      manager.CancelGroup();
    } else if (step == "m(") {
      manager.BeginMacro();
    } else if (step == "m)") {
      manager.EndMacro();
    } else if (step == "mx") {
      manager.CancelMacro();
    } else if (step == "undo") {
      manager.UndoGroup(0, false);
    } else if (step == "redo") {
      manager.RedoGroup();
    } else if (step[0] == 'L') {
      manager.SetLimit(static_cast<uint32_t>(std::stoul(step.substr(1))));
    } else if (step == "clear") {
      manager.Clear();
    } else if (step.size() == 2 && step[0] == '!') {
      manager.Submit(new LetterAction(&document, step[1], kCtbActionKindIrreversible), false);
    } else if (step.size() == 2 && step[0] == '?') {
      manager.Submit(new LetterAction(&document, step[1], kCtbActionKindTransient), false);
    } else if (step.size() == 2 && step[0] == '~') {
      auto* action = new LetterAction(&document, step[1]);
      action->SetContinuous();
      manager.Submit(action, false);
    } else if (step.size() == 1) {
      manager.Submit(new LetterAction(&document, step[0]), false);
    } else {
      FAIL() << "unknown step " << step;
    }
  }
}

struct Scenario {
  const char* name;
  const char* script;
  const char* document;  // letters applied, each with its Do count
  const char* undo;      // undo history, oldest first
  const char* redo;      // redo history, farthest first
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class ActionScenario : public testing::TestWithParam<Scenario> {};

TEST_P(ActionScenario, LeavesTheDocumentAndTheHistoryAsExpected) {
  const Scenario& scenario = GetParam();
  Document document;
  {
    CtbActionManager manager(1000000);
    RunScript(manager, document, scenario.script);
    EXPECT_EQ(document.Show(), scenario.document);
    std::vector<CtbString> undo, redo;
    manager.GetUndoNames(undo, -1);
    manager.GetRedoNames(redo, -1);
    EXPECT_EQ(Join(undo), scenario.undo);
    EXPECT_EQ(Join(redo), scenario.redo);
    // Nothing is kept alive beyond the stacks and the pending action.
    EXPECT_EQ(document.liveActions, manager.GetUndoCount() + manager.GetRedoCount() +
                                        (manager.GetPending() ? 1 : 0));
  }
  EXPECT_EQ(document.liveActions, 0);
}

const Scenario kScenarios[] = {
    {"EachActionOutsideAGroupIsAStep", "a b", "a1 b1", "a|b", ""},
    {"UndoMovesTheNewestStepToRedo", "a b undo", "a1", "a", "b"},
    {"RedoBringsItBack", "a b undo redo", "a1 b1", "a|b", ""},
    {"NewActionAfterUndoErasesRedo", "a b undo undo c", "c1", "c", ""},
    {"NewActionAfterUndoErasesRedoKeepingOlderSteps", "a b undo d", "a1 d1", "a|d", ""},
    {"NamedGroupIsOneStep", "[Load a b ] undo", "", "", "Load"},
    {"NestedGroupKeepsTheFirstName", "[Load [Other a ] b ]", "a1 b1", "Load", ""},
    {"UnnamedGroupJoinsDisplayNames", "[ a b ] c", "a1 b1 c1", "a + b|c", ""},
    {"GroupIsRedoneInItsFirstOrder", "[ a b c ] undo redo", "a1 b1 c1", "a + b + c", ""},
    {"LimitZeroKeepsTheLatestStep", "L0 a b c", "a1 b1 c1", "c", ""},
    {"LimitZeroNeverCutsTheGroupBeingBuilt", "L0 a [ b c d ]", "a1 b1 c1 d1", "b + c + d", ""},
    {"TrimmingRemovesTheOldestWholeGroup", "L3 [ a b ] c d", "a1 b1 c1 d1", "c|d", ""},
    {"RedoCanLeaveTheStackAboveTheLimit", "L2 [ a b c ] undo redo", "a1 b1 c1", "a + b + c", ""},
    {"NextCommitAfterRedoRemovesTheOldestGroup", "L2 [ a b c ] undo redo d", "a1 b1 c1 d1", "d",
     ""},
    {"SetLimitCutsThroughGroups", "a [ b c d e ] L2", "a1 b1 c1 d1 e1", "d + e", ""},
    {"IrreversibleActionErasesBothStacks", "a b undo !i", "a1 i1", "", ""},
    {"TransientActionLeavesNoTrace", "a ?t", "a1 t1", "a", ""},
    {"TransientActionKeepsRedo", "a b undo ?t", "a1 t1", "a", "b"},
    {"CancelGroupRevertsOnlyTheOpenGroup", "a [ b [ c ] d x", "a1", "a", ""},
    {"CancelGroupRevertsAPendingDrag", "a [ b ~d + + x", "a1", "a", ""},
    {"CancelledGroupAllowsANewOne", "[ a x [ b ]", "b1", "b", ""},
    {"CancelMacroRevertsOnlyTheMacro", "[Load m( a m) m( b c mx ]", "a1", "Load", ""},
    {"CancelMacroRevertsAPendingDrag", "[ m( a ~d + mx ]", "", "", ""},
    {"CancelMacroWithoutAGroupRevertsNothing", "m( a mx", "a1", "a", ""},
    {"DragIsOneStep", "~d + + commit", "d3", "d", ""},
    {"DragInsideAGroupJoinsIt", "[Move a ~d + commit ]", "a1 d2", "Move", ""},
    {"CancelledDragIsReverted", "a ~d + cancel", "a1", "a", ""},
    {"UndoOfACommittedDrag", "~d + commit undo", "", "", "d"},
    {"ClearForgetsOldGroupNames", "[Old a ] clear [New b ]", "a1 b1", "New", ""},
    {"UndoOnEmptyStacksDoesNothing", "undo redo a", "a1", "a", ""},
};

INSTANTIATE_TEST_SUITE_P(ActionManager, ActionScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

TEST(ActionManager, GroupsAreUndoneNewestFirstAndRedoneOldestFirst) {
  Document document;
  CtbActionManager manager(1000000);
  RunScript(manager, document, "[ a b c ]");
  document.journal.clear();
  manager.UndoGroup(0, false);
  EXPECT_EQ(document.journal, "-c-b-a");
  document.journal.clear();
  manager.RedoGroup();
  // The base Redo prepares again before each Do.
  EXPECT_EQ(document.journal, "P+aP+bP+c");
}

TEST(ActionManager, ContinuousActionIsPreparedOnceAndRunAtEachMove) {
  Document document;
  CtbActionManager manager(1000000);
  RunScript(manager, document, "~d");
  EXPECT_EQ(document.journal, "p+d");
  ASSERT_NE(manager.GetPending(), nullptr);
  EXPECT_EQ(manager.GetPending()->GetState(), kCtbActionDone);
  EXPECT_EQ(manager.GetUndoCount(), 0);
  RunScript(manager, document, "+ +");
  EXPECT_EQ(document.journal, "p+d+d+d");
  RunScript(manager, document, "commit");
  EXPECT_EQ(manager.GetPending(), nullptr);
  EXPECT_EQ(manager.GetUndoCount(), 1);
}

TEST(ActionManager, SubmissionStampsOwnerGroupAndMacro) {
  struct Owner : CtbActionHandler {} owner;
  Document document;
  CtbActionManager manager(1000000);
  manager.SetOwner(&owner);
  manager.BeginGroup(CtbString());
  const int macro = manager.BeginMacro();
  auto* drag = new LetterAction(&document, 'd');
  drag->SetContinuous();
  manager.Submit(drag, false);
  EXPECT_EQ(drag->GetOwner(), &owner);
  EXPECT_EQ(drag->GetGroupId(), manager.GetGroupCounter());
  EXPECT_EQ(drag->GetMacroId(), macro);
  manager.CommitPending();
  EXPECT_EQ(drag->GetState(), kCtbActionUndoable);
  manager.EndMacro();
  manager.EndGroup();
}

TEST(ActionManager, ImmediateActionRunsAndLeavesNoTrace) {
  Document document;
  CtbActionManager manager(1000000);
  RunScript(manager, document, "~d");
  manager.Submit(new LetterAction(&document, 'i'), true);
  EXPECT_EQ(document.Show(), "d1 i1");
  EXPECT_EQ(manager.GetUndoCount(), 0);
  EXPECT_NE(manager.GetPending(), nullptr);  // the drag is not disturbed
  EXPECT_EQ(manager.GetGroupCounter(), 1);
  manager.Submit(nullptr, false);
  manager.Submit(nullptr, true);
  EXPECT_EQ(document.liveActions, 1);
}

TEST(ActionManager, UndoMacroNeedsExactlyOneOpenGroup) {
  Document document;
  CtbActionManager manager(1000000);
  RunScript(manager, document, "[ [ m( a b");
  manager.UndoMacro(0, true);
  EXPECT_EQ(document.Show(), "a1 b1");
  RunScript(manager, document, "]");
  manager.UndoMacro(0, true);
  EXPECT_EQ(document.Show(), "");
  RunScript(manager, document, "m) ]");
}

TEST(ActionManager, NamesStopAfterTheMaximum) {
  Document document;
  CtbActionManager manager(1000000);
  RunScript(manager, document, "a b c");
  std::vector<CtbString> names{CtbString("kept")};
  manager.GetUndoNames(names, 2);
  EXPECT_EQ(Join(names), "kept|a|b");
  std::vector<CtbString> none;
  manager.GetRedoNames(none, -1);
  EXPECT_TRUE(none.empty());
}

// Classes named the way actions are named, to see the display name made from the class name.
class CtbMoveNodeAction : public CtbAction {};
class CtbXYAction : public CtbAction {};
class CtbAddTwoShotsAction : public CtbAction {};
class CtbNamedByTextAction : public CtbAction {
 public:
  explicit CtbNamedByTextAction(int id) { SetMessageId(id); }
};

TEST(Action, DisplayNameComesFromTheClassNameOrTheMessage) {
  EXPECT_EQ(CtbMoveNodeAction().GetClassName(), "CtbMoveNodeAction");
  EXPECT_EQ(CtbMoveNodeAction().GetDisplayName(), "Move Node");
  EXPECT_EQ(CtbAddTwoShotsAction().GetDisplayName(), "Add Two Shots");
  EXPECT_EQ(CtbXYAction().GetDisplayName(), "X Y");
  EXPECT_EQ(CtbAction().GetDisplayName(), "");  // nine characters: nothing left
  EXPECT_EQ(MakeActionDisplayName(CtbString("CtbNameElementAction")), "Name Element");
  EXPECT_EQ(MakeActionDisplayName(CtbString("CtbXAction")), "X");

  CtbMessageServer::GetInstance().SetMessage(1000005, CtbString("Blend Shots"));
  EXPECT_EQ(CtbNamedByTextAction(1000005).GetDisplayName(), "Blend Shots");
  EXPECT_EQ(CtbNamedByTextAction(987654321).GetDisplayName(), "");
  CtbMessageServer::GetInstance().Clear();
}

TEST(Action, LifeStatesFollowTheKind) {
  Document document;
  LetterAction undoable(&document, 'a');
  EXPECT_EQ(undoable.GetState(), kCtbActionNew);
  EXPECT_EQ(undoable.GetGroupId(), 0);
  EXPECT_EQ(undoable.GetMessageId(), -1);
  undoable.ApplyKind();
  EXPECT_EQ(undoable.GetState(), kCtbActionUndoable);
  LetterAction irreversible(&document, 'b', kCtbActionKindIrreversible);
  irreversible.ApplyKind();
  EXPECT_EQ(irreversible.GetState(), kCtbActionIrreversible);
  LetterAction transient(&document, 'c', kCtbActionKindTransient);
  transient.SetContinuous();
  EXPECT_EQ(transient.GetState(), kCtbActionNewContinuous);
  transient.ApplyKind();
  EXPECT_EQ(transient.GetState(), kCtbActionTransient);
}

}  // namespace
