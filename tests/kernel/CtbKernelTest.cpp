/*
 * Tests the main kernel as the hub between the database, the undo history, the selection and the
 * data server. Edits are small actions on a counter, so the sum shows at once which of them are in
 * effect. Commands and queries go in through the data server just as widgets would send them, and
 * a witness lists value announcements and notices in one sequence, which makes their relative
 * order testable. The fixture sets the action owner and binds the kernel to the server before each
 * test, since the undo commands arrive by that route.
 */
#include "kernel/CtbKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "database/CtbDatabase.h"
#include "kernel/CtbAction.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbWidgetServer.h"

namespace {

// An edit of a counter kept by the test; it records whether the kernel was undoing or redoing
// while it ran.
struct Counter {
  int value = 0;
  // Gets one entry for each action undone or redone and none for a first Do, so its length counts
  // the steps back and forth.
  std::vector<std::string> seen;
};

class CtbAddAction : public CtbAction {
 public:
  CtbAddAction(Counter* counter, int amount) : m_counter(counter), m_amount(amount) {}
  void Do() override { m_counter->value += m_amount; }
  void Undo() override {
    m_counter->value -= m_amount;
    // An owner that is not a kernel gives null here and is recorded as "-", the same as a kernel
    // whose flag is down.
    auto* kernel = dynamic_cast<CtbKernel*>(GetOwner());
    m_counter->seen.push_back(kernel && kernel->IsUndoing() ? "undoing" : "-");
  }
  void Redo() override {
    // The base class runs the edit again: nothing else in this method touches the counter, yet a
    // redo raises it.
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

  // The kernel takes over the action, so it is not deleted here. Outside an open group each call
  // becomes a step of its own.
  void Add(int amount) { kernel.SubmitAction(new CtbAddAction(&counter, amount)); }

  // For history queries the caller data selects the stack; -1 is what the other queries use.
  CtbDataControl Query(CtbDataId id, intptr_t callerData = -1) {
    return server.QueryData(id, callerData);
  }

  // Sends the chosen rows as a list of integers, with the stack to act on as caller data, the way
  // a history list reports several selected rows.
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
  // The const and the non-const getter must hand out the same database.
  EXPECT_EQ(kernel.GetDatabase(), static_cast<const CtbKernel&>(kernel).GetDatabase());
  EXPECT_EQ(kernel.GetDatabase()->GetName(), "");
  EXPECT_TRUE(kernel.GetDatabase()->HasUniqueNames());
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
  // Takes back only the 100, so 111 becomes 11. The next undo reverts 1 and 10 together, because
  // they were submitted as one group.
  server.ExecuteCommand(CtbKernel::kUndoCommandId);
  EXPECT_EQ(counter.value, 11);
  server.ExecuteCommand(CtbKernel::kUndoCommandId);
  EXPECT_EQ(counter.value, 0);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kUndoCommandId));
  EXPECT_TRUE(server.IsCommandEnabled(CtbKernel::kRedoCommandId));
  server.ExecuteCommand(CtbKernel::kRedoCommandId);
  EXPECT_EQ(counter.value, 11);
  // Five entries for three commands: one for the single action, two for the undone group and two
  // for the redone group.
  EXPECT_EQ(counter.seen, (std::vector<std::string>{"undoing", "undoing", "undoing", "redoing",
                                                    "redoing"}));
  EXPECT_FALSE(kernel.IsUndoing());
  EXPECT_FALSE(kernel.IsRedoing());
}

TEST_F(KernelTest, UndoGroupsStopsWhenTheStackIsEmpty) {
  Add(1);
  Add(2);
  // Asks for one step more than there is. It stops after two, and both can be redone.
  kernel.UndoGroups(3);
  EXPECT_EQ(counter.value, 0);
  EXPECT_EQ(kernel.GetRedoCount(), 2);
  // A count of zero redoes nothing, so the sum stays at 0; the next call asks for five, finds two
  // and reaches 1 + 2 = 3.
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
  // An empty stack still sends a list, one without rows, and leaves the state out. A caller data
  // value that matches no stack gets an empty list as well.
  EXPECT_NE(redo.GetFlags() & CtbDataControl::kHasItems, 0);
  EXPECT_TRUE(redo.IsItemListEmpty());
  EXPECT_FALSE(redo.HasState());
  EXPECT_TRUE(Query(CtbKernel::kHistoryId, 5).IsItemListEmpty());

  // Selecting rows 1 and 2 of the list undoes two steps.
  SetSteps(CtbKernel::kUndoHistory, {1, 2});
  // The sum was 1 + 2 + 4 = 7; undoing two steps takes off 4 and 2. Redoing one step then adds the
  // 2 again, which gives 3.
  EXPECT_EQ(counter.value, 1);
  SetSteps(CtbKernel::kRedoHistory, {1});
  EXPECT_EQ(counter.value, 3);
  // An empty selection of rows and an unknown stack number both leave the sum at 3.
  SetSteps(CtbKernel::kUndoHistory, {});
  SetSteps(7, {1});
  EXPECT_EQ(counter.value, 3);
  EXPECT_EQ(Query(CtbKernel::kUndoRedoStepsId).GetInt(), 0);
}

TEST_F(KernelTest, MenuTextsNameTheNextStepOnlyWhenSwitchedOn) {
  Add(1);
  CtbDataControl undo = Query(CtbKernel::kUndoCommandId);
  EXPECT_TRUE(undo.IsEnabled());
  // The texts are off until switched on, so the command answers with its enabled state alone.
  EXPECT_FALSE(undo.HasString());
  kernel.SetMenuTexts(true);
  kernel.BeginActionGroup(CtbString("Load Images"));
  Add(2);
  kernel.EndActionGroup();
  // Made of the verb, the name of the next step, a tab and the shortcut. With nothing to redo, the
  // step name is left out and only "Redo" remains before the tab.
  EXPECT_EQ(Query(CtbKernel::kUndoCommandId).GetString(), "Undo Load Images\tCtrl+Z");
  EXPECT_EQ(Query(CtbKernel::kRedoCommandId).GetString(), "Redo\tCtrl+Y");
  EXPECT_FALSE(Query(CtbKernel::kRedoCommandId).IsEnabled());
  // Moves the group to the redo stack, so its name passes from the Undo text to the Redo text, and
  // Undo shows the step before it.
  kernel.UndoGroups(1);
  EXPECT_EQ(Query(CtbKernel::kUndoCommandId).GetString(), "Undo Add\tCtrl+Z");
  EXPECT_EQ(Query(CtbKernel::kRedoCommandId).GetString(), "Redo Load Images\tCtrl+Y");
}

TEST_F(KernelTest, LimitZeroKeepsOnlyTheLatestGroup) {
  // A limit of zero does not switch undo off: the latest group is kept whole, however many actions
  // it holds, and older ones are dropped.
  kernel.SetUndoLimit(0);
  Add(1);
  kernel.BeginActionGroup(CtbString());
  Add(2);
  Add(4);
  kernel.EndActionGroup();
  // Counts actions, not groups: the one group that is kept holds two.
  EXPECT_EQ(kernel.CanUndo(), 2);
  kernel.UndoGroups(5);
  // Only 4 and 2 could be taken back from 7. The first action had already left the history, so its
  // 1 stays for good.
  EXPECT_EQ(counter.value, 1);
}

TEST_F(KernelTest, ForwardedMacroAndPendingOperations) {
  kernel.BeginActionGroup(CtbString("Load"));
  kernel.BeginMacro();
  Add(1);
  kernel.EndMacro();
  kernel.BeginMacro();
  Add(2);
  // The pointer is kept only to compare it with the pending action; the kernel takes over the
  // object when it is submitted.
  auto* drag = new CtbAddAction(&counter, 40);
  drag->SetContinuous();
  kernel.SubmitAction(drag);
  EXPECT_EQ(kernel.GetPendingAction(), drag);
  // A continuous action takes effect as soon as it is submitted, although it is still pending: 1 +
  // 2 + 40.
  EXPECT_EQ(counter.value, 43);
  kernel.CancelMacro();  // the failing image: its actions and the pending drag are reverted
  kernel.EndActionGroup();
  // The drag's 40 and the second macro's 2 are gone. The 1 stays because its macro was ended
  // before, even though the surrounding group was still open.
  EXPECT_EQ(counter.value, 1);
  EXPECT_EQ(kernel.GetPendingAction(), nullptr);

  auto* move = new CtbAddAction(&counter, 5);
  move->SetContinuous();
  kernel.SubmitAction(move);
  // Reverts the edit and drops it, so 6 goes back to 1; the commit further down keeps the same
  // edit instead.
  kernel.CancelPendingAction();
  EXPECT_EQ(counter.value, 1);
  move = new CtbAddAction(&counter, 5);
  move->SetContinuous();
  kernel.SubmitAction(move);
  kernel.CommitPendingAction();
  EXPECT_EQ(counter.value, 6);
  // One action from the Load group and the committed move. The cancelled edits left nothing in the
  // history.
  EXPECT_EQ(kernel.CanUndo(), 2);

  kernel.BeginActionGroup(CtbString());
  Add(100);
  // Reverts what the open group has done so far, from 106 back to 6.
  kernel.CancelActionGroup();
  EXPECT_EQ(counter.value, 6);
  kernel.ClearUndoBuffer();
  EXPECT_EQ(kernel.CanUndo(), 0);
}

// Records the value changes and the notices of the project and selection domains, in order.
class ProjectWitness : public CtbWidgetServer, public CtbSubscriber {
 public:
  explicit ProjectWitness(CtbDataServer* server) {
    SetDataServer(server);
    Subscribe(kCtbDatabaseDomain);
    Subscribe(kCtbSelectionDomain);
  }
  // A bare number is a changed data id, while an entry with a slash is a notice, written as domain
  // and type. Sharing one list keeps the order between the two channels.
  void OnDataChanged(CtbDataId id, int32_t) override { events.push_back(std::to_string(id)); }
  void UpdateWidgets(CtbDataId, int32_t) override {}
  void Notify(CtbNotifier* notifier) override {
    events.push_back(std::to_string(notifier->domain) + "/" + std::to_string(notifier->type));
    // Copied into the list so that the tests can examine the notice after the call has returned.
    if (auto* change = dynamic_cast<CtbSelectionChangeNotifier*>(notifier)) selections.push_back(*change);
  }
  std::vector<std::string> events;
  std::vector<CtbSelectionChangeNotifier> selections;
};

TEST_F(KernelTest, ProjectNameIsTheDatabaseNameAndMarksTheProjectModified) {
  ProjectWitness witness(&server);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kSaveCommandId));
  CtbDataControl control;
  control.Init(CtbKernel::kProjectNameId);
  control.SetString(CtbString("/photos/hall.tbs"));
  server.SetData(control);
  // The value is announced to the widgets first, and the project notice follows.
  EXPECT_EQ(witness.events, (std::vector<std::string>{"1000003", "1000000/3"}));
  EXPECT_EQ(kernel.GetProjectName(), "/photos/hall.tbs");
  EXPECT_EQ(Query(CtbKernel::kProjectNameId).GetString(), "/photos/hall.tbs");
  EXPECT_EQ(Query(CtbKernel::kProjectTitleId).GetString(), "/photos/hall.tbs");
  EXPECT_TRUE(kernel.GetDatabase()->IsModified());
  EXPECT_TRUE(server.IsCommandEnabled(CtbKernel::kSaveCommandId));
  EXPECT_TRUE(server.IsCommandEnabled(CtbKernel::kRevertCommandId));
  // Save and revert follow this flag, so clearing it disables both commands at once.
  kernel.GetDatabase()->SetModified(false);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kSaveCommandId));
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kRevertCommandId));

  // The second name id only answers.
  control.Init(CtbKernel::kProjectTitleId);
  control.SetString(CtbString("other"));
  server.SetData(control);
  EXPECT_EQ(kernel.GetProjectName(), "/photos/hall.tbs");
}

TEST_F(KernelTest, NewProjectLeavesNothingBehindAndSaysSoInOrder) {
  kernel.SetProjectName(CtbString("/photos/hall.tbs"));
  CtbDatabase& database = *kernel.GetDatabase();
  auto* shot = new CtbShot();
  shot->SetName(CtbString("Hall"));
  // Together with the lines around it, this leaves a name, an element, a selection and a history
  // for NewProject to clear.
  const CtbElementId id = database.AddShot(shot, true);
  kernel.SelectOnly(id);
  kernel.RenameElement(id, CtbString("Porch"));
  kernel.UndoGroups(1);
  Add(1);
  // Created only after the setup, so the list starts empty and holds just what NewProject sends.
  ProjectWitness witness(&server);

  kernel.NewProject();
  // The second and third entries are the same pair that a name change sends, here for the name
  // being emptied; the selection notice comes last.
  EXPECT_EQ(witness.events,
            (std::vector<std::string>{"1000000/5", "1000003", "1000000/3", "1000000/1", "1000004/0"}));
  ASSERT_EQ(witness.selections.size(), 1u);
  EXPECT_EQ(witness.selections[0].m_operation, 6);
  // The kind before is 0 even though a shot was selected earlier, so this notice does not tell a
  // listener what was selected in the old project.
  EXPECT_EQ(witness.selections[0].m_kindBefore, 0);
  EXPECT_TRUE(witness.selections[0].m_idsAfter.empty());
  EXPECT_TRUE(kernel.GetProjectName().IsEmpty());
  EXPECT_TRUE(database.GetName().IsEmpty());
  // Setting a name marks the project as modified, so the flag has to be cleared after the name has
  // been emptied.
  EXPECT_FALSE(database.IsModified());
  EXPECT_EQ(database.GetShot(id), nullptr);
  EXPECT_EQ(kernel.GetSelectionKind(), 0);
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(kernel.GetRedoCount(), 0);
  EXPECT_FALSE(server.IsCommandEnabled(CtbKernel::kSaveCommandId));
  // The names of the emptied project are free again.
  EXPECT_FALSE(database.GetNameServer().IsUsed(CtbString("Hall")));
}

TEST_F(KernelTest, NewShotsAndMarkers) {
  CtbShot shot;
  // Gives the formats values of their own, so the checks show that all three are set by the call
  // and not just the image format.
  shot.SetImagePixelFormat(7);
  shot.SetMaskPixelFormat(8);
  shot.SetOverlayPixelFormat(8);
  kernel.InitNewShot(&shot);
  EXPECT_EQ(shot.GetImagePixelFormat(), CtbKernel::kNewShotPixelFormat);
  EXPECT_EQ(shot.GetMaskPixelFormat(), CtbKernel::kNewShotPixelFormat);
  EXPECT_EQ(shot.GetOverlayPixelFormat(), CtbKernel::kNewShotPixelFormat);
  // Whole frames: no interlaced field is picked out.
  EXPECT_EQ(shot.GetImageFieldMode(), 0);
  EXPECT_EQ(shot.GetOverlayFieldMode(), 0);
  // A null shot must be accepted. There is no result to check; the call only has to return.
  kernel.InitNewShot(nullptr);

  ASSERT_GE(kernel.GetDatabase()->AddMarker(CtbMarker(), 0, 0, MakeElementId(1, 1)), 0);
  EXPECT_EQ(kernel.GetDatabase()->GetMarkerDatabase().GetSize(), 1);
  kernel.ClearMarkers();
  EXPECT_EQ(kernel.GetDatabase()->GetMarkerDatabase().GetSize(), 0);
}

TEST_F(KernelTest, ReaderGetsReadyShotsAndInformationPrompts) {
  // The prompt texts come from the message table, which has to be filled before the first prompt.
  RegisterDefaultMessages();
  // The caller owns the new shot, hence the smart pointer. It arrives with the same format and
  // field mode that InitNewShot gives.
  std::unique_ptr<CtbShot> shot(kernel.CreateShot());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetImagePixelFormat(), CtbKernel::kNewShotPixelFormat);
  EXPECT_EQ(shot->GetImageFieldMode(), 0);

  // The user's answer comes back, but an information prompt asks nothing of it.
  class PromptRecorder : public CtbSubscriber {
   public:
    PromptRecorder() { Subscribe(kCtbMessagePromptDomain); }
    void Notify(CtbNotifier* notifier) override {
      // The unchecked cast relies on this subscriber listening to the prompt domain alone.
      auto* prompt = static_cast<CtbMessagePromptNotifier*>(notifier);
      // The answer is preset to OK before the notice goes out, so a prompt that nobody handles
      // counts as confirmed.
      EXPECT_EQ(prompt->m_answer, plat::kPromptAnswerOk);
      EXPECT_EQ(prompt->m_kind, plat::kPromptIconInformation);
      EXPECT_EQ(prompt->m_buttons, plat::kPromptButtonsOk);
      // Answers as a user who cancels would; the prompts that follow must appear all the same.
      prompt->m_answer = plat::kPromptAnswerCancel;
      texts.push_back(prompt->m_text.ToStdString());
    }
    std::vector<std::string> texts;
  } prompts;
  CtbDatabase& database = *kernel.GetDatabase();
  // The kernel is itself the handler: the database sees only this interface and calls back into
  // the kernel when it has something to report.
  CtbDisplayMessageHandler* reader = &kernel;
  database.SetDisplayMessageHandler(reader);
  // Five types but only three texts: -1 and 3 lie just outside the known range and must show
  // nothing.
  for (int type : {-1, 0, 1, 2, 3}) database.GetDisplayMessageHandler()->DisplayMessage(type);
  EXPECT_EQ(prompts.texts,
            (std::vector<std::string>{
                "This file was written by a later version of the software. It should be compatible "
                "but some data could be lost.",
                "This file was written by a later version of the software. It is unreadable by this "
                "version of this software.",
                "The equalization data will not been loaded from this file. You should run the "
                "equalization process again."}));
}

// Selection notices carry the kind and the ids before and after each change.
TEST_F(KernelTest, SelectionChangesAreAnnouncedWithBeforeAndAfter) {
  ProjectWitness witness(&server);
  CtbDatabase& database = *kernel.GetDatabase();
  const CtbElementId a = database.AddShot(new CtbShot(), false);
  const CtbElementId b = database.AddShot(new CtbShot(), false);
  const CtbElementId s = database.AddStitch(new CtbStitch(), false);

  kernel.SelectOnly(a);
  kernel.AddToSelection(b);
  kernel.ToggleSelection(a);
  kernel.Deselect(b);
  kernel.AddToSelection(s);
  kernel.ClearSelectionOfKind(kElementKindStitch);
  kernel.AddToSelection(a);
  kernel.ClearAllSelections();

  struct Expected {
    int32_t operation, kindBefore, kindAfter;
    std::set<int32_t> before, after;
  };
  // One row for each call above. The operation is 0 for SelectOnly, 1 for adding, 2 for toggling,
  // 3 for deselecting and 4 for both ways of clearing. Kind 1 is the shot, 2 the stitch and 0
  // none. Deselecting the last shot leaves the kind at 1 with no ids, so the next row starts from
  // kind 1, whereas clearing resets the kind to 0.
  const std::vector<Expected> expected = {
      {0, 0, 1, {}, {a}},      {1, 1, 1, {a}, {a, b}}, {2, 1, 1, {a, b}, {b}}, {3, 1, 1, {b}, {}},
      {1, 1, 2, {}, {s}},      {4, 2, 0, {s}, {}},     {1, 0, 1, {}, {a}},     {4, 1, 0, {a}, {}},
  };
  // Must stop the test on a mismatch, because the loop reads the recorded notices up to the
  // expected count.
  ASSERT_EQ(witness.selections.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const CtbSelectionChangeNotifier& got = witness.selections[i];
    EXPECT_EQ(got.m_operation, expected[i].operation) << i;
    EXPECT_EQ(got.m_kindBefore, expected[i].kindBefore) << i;
    EXPECT_EQ(got.m_kindAfter, expected[i].kindAfter) << i;
    EXPECT_EQ(got.m_idsBefore, expected[i].before) << i;
    EXPECT_EQ(got.m_idsAfter, expected[i].after) << i;
  }
  EXPECT_FALSE(kernel.HasSelection(kElementKindShot));
}

TEST(ExclusiveSelection, SelectingOneElementClearsEveryNamedKind) {
  CtbDataServer server;
  // The argument true turns on the exclusive mode named in the test; the other tests pass false.
  CtbKernel kernel(true);
  kernel.Bind(&kernel, &server, nullptr);
  ProjectWitness witness(&server);
  CtbDatabase& database = *kernel.GetDatabase();
  const CtbElementId shot = database.AddShot(new CtbShot(), false);
  const CtbElementId stitch = database.AddStitch(new CtbStitch(), false);
  const CtbElementId locator = database.AddLocator(new CtbLocator(), false);
  // Adding does not clear other kinds even in this mode: the shot is still selected after the
  // stitch is added.
  kernel.AddToSelection(shot);
  kernel.AddToSelection(stitch);
  kernel.SelectOnly(locator);
  // Three calls give three notices. Clearing the shot and the stitch is not announced separately
  // but is part of the last one, whose ids before hold both.
  ASSERT_EQ(witness.selections.size(), 3u);
  const CtbSelectionChangeNotifier& change = witness.selections.back();
  EXPECT_EQ(change.m_operation, 0);
  EXPECT_EQ(change.m_idsBefore, (std::set<int32_t>{shot, stitch}));
  EXPECT_EQ(change.m_idsAfter, (std::set<int32_t>{locator}));
  EXPECT_FALSE(kernel.IsSelected(shot));
  EXPECT_FALSE(kernel.IsSelected(stitch));
  EXPECT_TRUE(kernel.IsInCurrentSelection(locator));
  EXPECT_TRUE(kernel.IsSelectionKind(kElementKindLocator));
}

TEST(KernelVersion, DropsTrailingZeroParts) {
  CtbKernel kernel(false);
  // Until version details are set, the text is a default name without a number.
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
    // Saved projects carry it as their application name.
    EXPECT_EQ(kernel.GetDatabase()->GetApplicationName().ToStdString(), c.text);
  }
}

}  // namespace
