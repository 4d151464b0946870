/*
 * Renames elements through a kernel and checks the stored names, the undo history and the outgoing
 * notices together. A rename comes in either directly through the kernel or as a name sent to the
 * data server, which applies it to the selected elements. It then passes the kernel's permission
 * checks and the database's unique-name bookkeeping, and a witness collects what is announced. The
 * fixture makes the kernel its own action owner and main kernel before any rename, because the
 * rename action does nothing without one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbPolygon2D.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbNameElementAction.h"
#include "kernel/CtbWidgetServer.h"

namespace {

// What leaves the kernel while elements are renamed: the ids announced to the widgets, and the
// renamed and refused notices in the order they came.
class Witness : public CtbWidgetServer, public CtbSubscriber {
 public:
  // Two channels meet here: binding to the data server brings the changed ids, and the two
  // subscriptions bring the renamed and refused notices.
  explicit Witness(CtbDataServer* server) {
    SetDataServer(server);
    Subscribe(kCtbElementRenamedDomain);
    Subscribe(CtbDataRejectedNotifier::kDomain);
  }
  void OnDataChanged(CtbDataId id, int32_t flags) override {
    // Checked here once, so that no test has to look at the flags itself.
    EXPECT_EQ(flags, 31);
    announced.push_back(id);
  }
  void UpdateWidgets(CtbDataId, int32_t) override { ADD_FAILURE() << "the kernel has no groups"; }
  void Notify(CtbNotifier* notifier) override {
    // Both domains deliver a pointer to the base type, so the concrete type decides which list
    // grows; a notice of another type is ignored.
    if (auto* renamed = dynamic_cast<CtbElementRenamedNotifier*>(notifier)) {
      renamedIds.push_back(renamed->GetElementId());
    } else if (auto* refused = dynamic_cast<CtbDataRejectedNotifier*>(notifier)) {
      refusals.push_back(refused->GetMessage().ToStdString());
      refusedIds.push_back(refused->GetDataId());
    }
  }
  void Clear() {
    announced.clear();
    renamedIds.clear();
    refusals.clear();
    refusedIds.clear();
  }

  std::vector<CtbDataId> announced;
  std::vector<int32_t> renamedIds;
  // Grows in step with refusedIds: equal positions in the two lists belong to the same notice.
  std::vector<std::string> refusals;
  std::vector<CtbDataId> refusedIds;
};

// A main kernel that keeps one name for itself and forbids renaming one element, as an
// application kernel may.
class GuardedKernel : public CtbKernel {
 public:
  GuardedKernel() : CtbKernel(false) {}
  // Looks at the name only, so World is refused whichever element asks for it.
  bool IsElementNameAllowed(CtbElementId, const CtbString& name) override {
    return name != CtbString("World");
  }
  bool CanRenameElement(CtbElementId id) override { return id != locked; }
  // Starts as the id that stands for no element, so nothing is locked until a test sets it.
  CtbElementId locked = kNoElementId;
};

class ElementNaming : public testing::Test {
 protected:
  ElementNaming() : witness(&server) {
    RegisterDefaultMessages();  // the refusal texts
    // The rename action reaches the kernel through its owner, so without this call the renames in
    // these tests would have no effect.
    kernel.SetActionOwner(&kernel);
    kernel.Bind(&kernel, &server, nullptr);
  }

  CtbDatabase& Database() { return *kernel.GetDatabase(); }

  CtbElementId AddShot(const char* name) {
    // Handed over to the database, which is why it is not deleted here; the tests go on with the
    // id alone.
    auto* shot = new CtbShot();
    shot->SetName(CtbString(name));
    return Database().AddShot(shot, false);
  }

  // Also fails the test when the id names no element, so a comparison of the returned text covers
  // the lookup too.
  std::string NameOf(CtbElementId id) {
    CtbString name;
    EXPECT_TRUE(kernel.GetElementName(id, name));
    return name.ToStdString();
  }

  void SetSelectedName(const char* name) {
    CtbDataControl control;
    // The index 4 and caller data 9 merely fill the request; which elements are renamed depends on
    // the selection.
    control.Init(CtbKernel::kElementNameId, 4, 9);
    control.SetString(CtbString(name));
    server.SetData(control);
  }

  // Members are built in this order and destroyed in reverse, so the witness binds to a finished
  // server and goes away before the server does.
  CtbDataServer server;
  GuardedKernel kernel;
  Witness witness;
};

// Every kind that carries a user name is found by the top byte of its id.
struct KindCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table below cannot capture anything.
  CtbElementId (*add)(CtbDatabase&, const CtbString&);
};

// The element class is deduced from the member function passed in, so naming the Add method is
// enough. The name is set first so that the database already sees it when the element is added.
template <class T>
CtbElementId AddNamed(CtbDatabase& database, const CtbString& name,
                      int (CtbDatabase::*add)(T*, bool)) {
  T* element = new T();
  element->SetName(name);
  return (database.*add)(element, false);
}

const KindCase kKinds[] = {
    {"Shot", [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddShot); }},
    {"Stitch", [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddStitch); }},
    {"CameraDevice",
     [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddCameraDevice); }},
    {"Entity", [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddEntity); }},
    {"Locator", [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddLocator); }},
    {"CalibrationManip",
     [](CtbDatabase& d, const CtbString& n) { return AddNamed(d, n, &CtbDatabase::AddMonoCalibrationManip); }},
};

class NamedKinds : public ElementNaming, public testing::WithParamInterface<KindCase> {};

TEST_P(NamedKinds, RenameReachesTheElementAndIsAnnounced) {
  const CtbElementId id = GetParam().add(Database(), CtbString("Before"));
  // Stops the test here, since none of the later checks mean anything without a valid id.
  ASSERT_GT(id, 0);
  EXPECT_EQ(NameOf(id), "Before");
  kernel.RenameElement(id, CtbString("After"));
  EXPECT_EQ(NameOf(id), "After");
  EXPECT_EQ(witness.announced, (std::vector<CtbDataId>{CtbKernel::kElementNameId}));
  EXPECT_EQ(witness.renamedIds, (std::vector<int32_t>{id}));
  // Comes after the notice checks because an undo sends notices of its own, which would lengthen
  // both lists.
  kernel.UndoGroups(1);
  EXPECT_EQ(NameOf(id), "Before");
}

INSTANTIATE_TEST_SUITE_P(Kernel, NamedKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           // The test framework puts this text into the test name, so each entry
                           // needs its own, made of letters and digits.
                           return std::string(info.param.name);
                         });

TEST_F(ElementNaming, IdsThatNameNoElementChangeNothing) {
  const CtbElementId shot = AddShot("Kept");
  auto* contour = new CtbPolygon2D();
  contour->SetName(CtbString("Outline"));
  const CtbElementId contourId = Database().AddContour(contour, false);
  // Each id fails in its own way: no element, zero, the number after the only shot, a stitch that
  // was never added, a kind of 9, and a contour, which exists and has a name but cannot be named
  // through the kernel.
  const CtbElementId unknown[] = {kNoElementId, 0, shot + 1, MakeElementId(kElementKindStitch, 1),
                                  MakeElementId(9, 1), contourId};
  for (CtbElementId id : unknown) {
    // Filled beforehand to show that a failed lookup clears the text instead of leaving the old
    // one.
    CtbString name("stale");
    EXPECT_FALSE(kernel.GetElementName(id, name)) << id;
    EXPECT_TRUE(name.IsEmpty()) << id;
    // Uses a name the shot already holds. Had a call gone as far as reserving a name, Kept_2 would
    // now be in use and the count would exceed the two names of the shot and the contour.
    kernel.SetElementName(id, CtbString("Kept"));
    kernel.RenameElement(id, CtbString("Kept"));
  }
  EXPECT_EQ(NameOf(shot), "Kept");
  EXPECT_EQ(contour->GetName().ToStdString(), "Outline");
  EXPECT_TRUE(witness.announced.empty());
  EXPECT_TRUE(witness.renamedIds.empty());
  // No name was taken or given back.
  EXPECT_EQ(Database().GetNameServer().Count(), 2);
  EXPECT_FALSE(Database().GetNameServer().IsUsed(CtbString("Kept_2")));
}

TEST_F(ElementNaming, NamesStayUniqueThroughRenamesAndUndo) {
  const CtbElementId a = AddShot("Hall");
  const CtbElementId b = AddShot("Garden");
  kernel.RenameElement(b, CtbString("Hall"));
  EXPECT_EQ(NameOf(b), "Hall_2");
  EXPECT_FALSE(Database().GetNameServer().IsUsed(CtbString("Garden")));
  // Gets the plain name without a suffix, because b released Garden when it became Hall_2.
  kernel.RenameElement(a, CtbString("Garden"));
  EXPECT_EQ(NameOf(a), "Garden");
  // Renaming an element to its own name keeps it.
  kernel.RenameElement(a, CtbString("Garden"));
  EXPECT_EQ(NameOf(a), "Garden");

  // Takes back two steps, since renaming a to its own name was recorded as well. That brings a
  // back to Hall while b is still Hall_2.
  kernel.UndoGroups(2);
  EXPECT_EQ(NameOf(a), "Hall");
  // Works because a gave Garden back in the previous undo; the reverse order keeps each old name
  // free by the time it is needed.
  kernel.UndoGroups(1);
  EXPECT_EQ(NameOf(b), "Garden");
  const CtbNameServer& names = Database().GetNameServer();
  EXPECT_TRUE(names.IsUsed(CtbString("Hall")));
  EXPECT_TRUE(names.IsUsed(CtbString("Garden")));
  EXPECT_FALSE(names.IsUsed(CtbString("Hall_2")));
  EXPECT_EQ(names.Count(), 2);
}

TEST_F(ElementNaming, UndoAndRedoSwapTheNamesAndAnnounceEachStep) {
  const CtbElementId id = AddShot("Left");
  kernel.RenameElement(id, CtbString("Right"));
  std::vector<CtbString> history;
  kernel.GetActionManager().GetUndoNames(history, -1);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], "Name Element");

  kernel.UndoGroups(1);
  EXPECT_EQ(NameOf(id), "Left");
  kernel.RedoGroups(1);
  EXPECT_EQ(NameOf(id), "Right");
  // One notice each for the rename, the undo and the redo, always with the same id.
  EXPECT_EQ(witness.renamedIds, (std::vector<int32_t>{id, id, id}));
  EXPECT_EQ(witness.announced.size(), 3u);

  // Redo reads the name afresh: a rename made outside the history is what undo gives back.
  kernel.UndoGroups(1);
  // Changes the name without recording a step, so the undone rename can still be redone. The redo
  // then stores Middle as the old name, and the last undo returns it instead of Left.
  kernel.SetElementName(id, CtbString("Middle"));
  kernel.RedoGroups(1);
  EXPECT_EQ(NameOf(id), "Right");
  kernel.UndoGroups(1);
  EXPECT_EQ(NameOf(id), "Middle");
}

TEST(NameElementAction, ShowsItsClassNameAndNeedsAMainKernelAsOwner) {
  CtbNameElementAction action(MakeElementId(kElementKindShot, 1), CtbString("New"));
  EXPECT_EQ(action.GetClassName(), "CtbNameElementAction");
  EXPECT_EQ(action.GetDisplayName(), "Name Element");
  EXPECT_EQ(action.GetMessageId(), -1);
  EXPECT_EQ(action.GetKind(false), kCtbActionKindUndoable);
  // Without a main kernel behind its owner it touches nothing.
  action.Do();
  action.Undo();
  action.Redo();
  // Do would have stored the element's old name here had it found a kernel to ask.
  EXPECT_TRUE(action.GetOldName().IsEmpty());
}

TEST_F(ElementNaming, SelectedElementNameIsAnsweredByDataId) {
  const CtbElementId hall = AddShot("Hall");
  const CtbElementId garden = AddShot("Garden");

  // With nothing selected the answer has no text, yet it stays enabled.
  CtbDataControl none = server.QueryData(CtbKernel::kElementNameId);
  EXPECT_FALSE(none.HasString());
  EXPECT_TRUE(none.IsEnabled());

  kernel.SelectOnly(hall);
  CtbDataControl one = server.QueryData(CtbKernel::kElementNameId);
  EXPECT_EQ(one.GetString(), "Hall");
  EXPECT_FALSE(one.HasState());
  kernel.locked = hall;
  // Locking keeps the name in the answer but adds a state: disabled, with the flag on.
  CtbDataControl locked = server.QueryData(CtbKernel::kElementNameId);
  EXPECT_EQ(locked.GetString(), "Hall");
  EXPECT_FALSE(locked.IsEnabled());
  EXPECT_TRUE(locked.GetBool());

  // With several, the first of the selection list (the latest added) is shown.
  kernel.AddToSelection(garden);
  CtbDataControl several = server.QueryData(CtbKernel::kElementNameId);
  EXPECT_EQ(several.GetString(), "Garden");
  // Hall is still locked, but the answer follows Garden, the element being shown.
  EXPECT_TRUE(several.IsEnabled());
}

TEST_F(ElementNaming, SettingTheNameRenamesTheSelectionAsOneStep) {
  const CtbElementId hall = AddShot("Hall");
  const CtbElementId garden = AddShot("Garden");
  kernel.SelectOnly(hall);
  SetSelectedName("Porch");
  EXPECT_EQ(NameOf(hall), "Porch");
  EXPECT_EQ(kernel.CanUndo(), 1);

  kernel.AddToSelection(garden);
  SetSelectedName("Room");
  // Garden comes first in the selection and takes the plain name, which leaves Room_2 for Hall.
  EXPECT_EQ(NameOf(garden), "Room");
  EXPECT_EQ(NameOf(hall), "Room_2");
  std::vector<CtbString> history;
  kernel.GetActionManager().GetUndoNames(history, -1);
  ASSERT_EQ(history.size(), 2u);
  // The list runs from oldest to newest, so the second entry is the rename of both elements,
  // recorded under one title.
  EXPECT_EQ(history[1], "Change Element Name labels");
  EXPECT_EQ(kernel.GetActionManager().GetGroupDepth(), 0);

  kernel.UndoGroups(1);
  // Goes back to the name from the first step, not to the original Hall, because only the second
  // group was undone.
  EXPECT_EQ(NameOf(hall), "Porch");
  EXPECT_EQ(NameOf(garden), "Garden");
  EXPECT_TRUE(witness.refusals.empty());
}

TEST_F(ElementNaming, RefusedNameIsQuotedAndStopsTheRenames) {
  const CtbElementId hall = AddShot("Hall");
  kernel.SelectOnly(hall);
  SetSelectedName("World");
  EXPECT_EQ(NameOf(hall), "Hall");
  // The refusal leaves no step behind, not even an empty one.
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(witness.refusals, (std::vector<std::string>{"\"World\" is a reserved keyword."}));
  EXPECT_EQ(witness.refusedIds, (std::vector<CtbDataId>{CtbKernel::kElementNameId}));
}

// A kernel that refuses names for one element only, so a group of renames stops half-way.
class PickyKernel : public CtbKernel {
 public:
  PickyKernel() : CtbKernel(false) {}
  // Decides by element and not by name, so the same text is accepted for one shot and refused for
  // the next.
  bool IsElementNameAllowed(CtbElementId id, const CtbString&) override { return id != refused; }
  CtbElementId refused = kNoElementId;
};

TEST(ElementNamingGroup, RenamesBeforeARefusalStayAsOneStep) {
  RegisterDefaultMessages();
  CtbDataServer server;
  PickyKernel kernel;
  kernel.SetActionOwner(&kernel);
  kernel.Bind(&kernel, &server, nullptr);
  Witness witness(&server);
  CtbDatabase& database = *kernel.GetDatabase();
  CtbElementId ids[3];
  const char* names[3] = {"One", "Two", "Three"};
  for (int i = 0; i < 3; ++i) {
    auto* shot = new CtbShot();
    shot->SetName(CtbString(names[i]));
    ids[i] = database.AddShot(shot, false);
    kernel.AddToSelection(ids[i]);
  }
  // The list holds Three, Two, One: Three is renamed, Two refused, One never reached.
  kernel.refused = ids[1];
  CtbDataControl control;
  control.Init(CtbKernel::kElementNameId);
  control.SetString(CtbString("Same"));
  server.SetData(control);
  CtbString name;
  kernel.GetElementName(ids[2], name);
  EXPECT_EQ(name, "Same");
  kernel.GetElementName(ids[1], name);
  EXPECT_EQ(name, "Two");
  kernel.GetElementName(ids[0], name);
  EXPECT_EQ(name, "One");
  EXPECT_EQ(witness.refusals.size(), 1u);
  EXPECT_EQ(kernel.GetActionManager().GetGroupDepth(), 0);
  // The refusal does not roll back the rename already made. The group is closed with that single
  // action in it, and one undo reverts it.
  EXPECT_EQ(kernel.CanUndo(), 1);
  kernel.UndoGroups(1);
  kernel.GetElementName(ids[2], name);
  EXPECT_EQ(name, "Three");
}

}  // namespace
