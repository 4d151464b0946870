#include "database/CtbDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/CtbPolygon2D.h"
#include "tests/support/FakeDatabaseHandlers.h"

namespace {

CtbShot* NamedShot(const char* name) {
  auto* shot = new CtbShot();
  shot->SetName(name);
  return shot;
}

// An entity that reports its destruction.
class WatchedEntity : public CtbEntity {
 public:
  explicit WatchedEntity(int* deaths, bool deletedWithProject) : deaths_(deaths) {
    SetFlag(kFlagDeletedWithProject, deletedWithProject);
  }
  ~WatchedEntity() override { ++*deaths_; }

 private:
  int* deaths_;
};

std::vector<int> Ids(CtbDequeIterator<int> it) {
  std::vector<int> ids;
  for (it.First(); !it.IsDone(); it.Next()) ids.push_back(it.Current());
  return ids;
}

TEST(Database, NewDatabaseIsEmptyAndUnmodified) {
  CtbDatabase database(true);
  EXPECT_TRUE(database.HasUniqueNames());
  EXPECT_FALSE(database.IsModified());
  EXPECT_EQ(database.GetSelectionKind(), 0);
  EXPECT_EQ(database.GetApplicationName(), "TAMBLOR");
  EXPECT_EQ(database.GetCurrentFrame(), 0);
  EXPECT_EQ(database.GetFrameRange(), std::make_pair(0, 0));
  for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(database.GetCounter(kind), 0) << kind;
  EXPECT_EQ(database.GetShot(-1), nullptr);
  EXPECT_TRUE(database.GetShotIterator().IsDone());
  EXPECT_EQ(database.GetCreateShotHandler(), nullptr);
}

TEST(Database, AddFilesUnderKindAndSerialAndLookupsOfAbsentIdsAnswerNull) {
  CtbDatabase database(true);
  CtbShot* first = NamedShot("a");
  CtbShot* second = NamedShot("b");
  const int firstId = database.AddShot(first, true);
  const int secondId = database.AddShot(second, false);
  EXPECT_EQ(firstId, (1 << 24) | 1);
  EXPECT_EQ(secondId, (1 << 24) | 2);
  EXPECT_EQ(first->id, firstId);
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(database.GetShot(secondId), second);
  EXPECT_EQ(database.GetShot(-1), first);
  EXPECT_EQ(database.GetShot((1 << 24) | 3), nullptr);
  EXPECT_EQ(database.GetShot((2 << 24) | 1), nullptr);
  EXPECT_EQ(database.GetStitch(firstId), nullptr);
  EXPECT_EQ(database.GetEntity(-1), nullptr);

  const int stitchId = database.AddStitch(new CtbStitch(), false);
  const int deviceId = database.AddCameraDevice(new CtbCameraDevice(), false);
  const int entityId = database.AddEntity(new CtbEntity(), false);
  const int locatorId = database.AddLocator(new CtbLocator(), false);
  const int manipId = database.AddMonoCalibrationManip(new CtbMonoCalibrationManip(), false);
  const int contourId = database.AddContour(new CtbPolygon2D(), false);
  EXPECT_EQ(stitchId, (2 << 24) | 1);
  EXPECT_EQ(deviceId, (3 << 24) | 1);
  EXPECT_EQ(entityId, (4 << 24) | 1);
  EXPECT_EQ(locatorId, (5 << 24) | 1);
  EXPECT_EQ(manipId, (6 << 24) | 1);
  EXPECT_EQ(contourId, (7 << 24) | 1);
  EXPECT_NE(database.GetContour(contourId), nullptr);

  // Iterators walk in id order, from a const database too.
  const CtbDatabase& constDatabase = database;
  std::vector<int> ids;
  for (CtbMapIterator<CtbShot*> it = constDatabase.GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
  EXPECT_EQ(ids, (std::vector<int>{firstId, secondId}));
}

TEST(Database, UniqueNamesAreKeptAcrossKindsAndFreedOnRemoval) {
  CtbDatabase database(true);
  CtbShot* first = NamedShot("Shot");
  CtbShot* second = NamedShot("Shot");
  const int firstId = database.AddShot(first, false);
  database.AddShot(second, false);
  EXPECT_EQ(first->GetName(), "Shot");
  EXPECT_EQ(second->GetName(), "Shot_2");

  std::unique_ptr<CtbShot> removed(database.RemoveShot(firstId, false));
  EXPECT_EQ(removed.get(), first);
  CtbShot* third = NamedShot("Shot");
  database.AddShot(third, false);
  EXPECT_EQ(third->GetName(), "Shot");

  auto* stitch = new CtbStitch();
  stitch->SetName("Shot");
  database.AddStitch(stitch, false);
  EXPECT_EQ(stitch->GetName(), "Shot_3");

  // Without unique names, names are filed as given.
  CtbDatabase loose(false);
  CtbShot* a = NamedShot("Same");
  CtbShot* b = NamedShot("Same");
  loose.AddShot(a, false);
  loose.AddShot(b, false);
  EXPECT_EQ(b->GetName(), "Same");
}

TEST(Database, InsertFilesUnderAGivenIdAndRaisesTheCounter) {
  CtbDatabase database(true);
  CtbShot* inserted = NamedShot("Kept");
  ASSERT_TRUE(database.InsertShot(inserted, (1 << 24) | 40, true));
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(database.GetShot((1 << 24) | 40), inserted);
  EXPECT_EQ(database.AddShot(NamedShot("next"), false), (1 << 24) | 41);

  // An id in use is refused, and the refused element's name is left alone.
  database.SetModified(false);
  std::unique_ptr<CtbShot> refused(NamedShot("Kept"));
  EXPECT_FALSE(database.InsertShot(refused.get(), (1 << 24) | 40, true));
  EXPECT_EQ(refused->GetName(), "Kept");
  EXPECT_FALSE(database.IsModified());
  EXPECT_FALSE(database.InsertShot(refused.get(), -1, true));  // the lowest id exists

  CtbDatabase empty(true);
  EXPECT_FALSE(empty.InsertShot(refused.get(), -1, true));
  EXPECT_EQ(empty.GetShot(-1), nullptr);

  // A lower id does not lower the counter.
  ASSERT_TRUE(database.InsertShot(refused.release(), (1 << 24) | 5, false));
  EXPECT_EQ(database.AddShot(NamedShot("after"), false), (1 << 24) | 42);
}

TEST(Database, AKindWhoseCounterIsUsedUpIssuesTheLowestFreeSerial) {
  CtbDatabase database(true);
  ASSERT_TRUE(database.InsertShot(NamedShot("last"), (1 << 24) | 0xFFFFFF, false));
  ASSERT_TRUE(database.InsertShot(NamedShot("two"), (1 << 24) | 2, false));
  EXPECT_EQ(database.AddShot(NamedShot("a"), true), (1 << 24) | 1);
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(database.AddShot(NamedShot("b"), false), (1 << 24) | 3);
  EXPECT_EQ(database.AddShot(NamedShot("c"), false), (1 << 24) | 4);
  // A serial given back is the lowest free one again.
  delete database.RemoveShot((1 << 24) | 2, false);
  EXPECT_EQ(database.AddShot(NamedShot("d"), false), (1 << 24) | 2);
  EXPECT_EQ(database.AddShot(NamedShot("e"), false), (1 << 24) | 5);
  EXPECT_EQ(database.GetShot((1 << 24) | 5)->GetName(), "e");
  EXPECT_EQ(database.GetShotIterator().Count(), 6);
  // Other kinds are not affected.
  EXPECT_EQ(database.AddStitch(new CtbStitch(), false), (2 << 24) | 1);
  EXPECT_EQ(database.AddStitch(new CtbStitch(), false), (2 << 24) | 2);
}

TEST(Database, LocatorsAndMarkersShareTheFreeSerialsOnceTheirCounterIsUsedUp) {
  CtbDatabase database(true);
  ASSERT_TRUE(database.InsertMarker(CtbMarker(1, 1), 4, 0, 7, 0xFFFFFF));
  ASSERT_TRUE(database.InsertMarker(CtbMarker(1, 1), 4, 0, 7, 1));
  ASSERT_TRUE(database.InsertLocator(new CtbLocator(), (5 << 24) | 2, false));
  EXPECT_EQ(database.AddMarker(CtbMarker(2, 2), 4, 0, 7), 3);
  EXPECT_EQ(database.AddLocator(new CtbLocator(), false), (5 << 24) | 4);
  EXPECT_EQ(database.AddMarker(CtbMarker(2, 2), 0, 0, 8), 5);
  EXPECT_EQ(database.GetMarkerDatabase().GetSize(), 4);
}

TEST(Database, TheLowestFreeSerialIsMinusOneOnlyWhenEveryOneIsUsed) {
  const struct {
    std::vector<int32_t> used;
    int32_t max;
    int32_t expected;
  } cases[] = {{{}, 5, 1},           {{1, 2, 3}, 5, 4},       {{3, 1, 1, 2}, 5, 4},
               {{2, 5, 4}, 5, 1},    {{1, 2, 3, 4, 5}, 5, -1}, {{5, 4, 3, 2, 1, 0, -1}, 5, -1},
               {{1, 2, 4, 9}, 5, 3}, {{1, 2, 3, 4, 5, 6}, 5, -1}};
  for (const auto& c : cases) EXPECT_EQ(LowestFreeSerial(c.used, c.max), c.expected) << c.expected;
  EXPECT_EQ(LowestFreeSerial({1, 2}), 3);
}

TEST(Database, RemoveHandsTheElementBackAndNeverReadsMinusOneAsTheLowest) {
  CtbDatabase database(true);
  CtbShot* shot = NamedShot("s");
  const int id = database.AddShot(shot, false);
  EXPECT_EQ(database.RemoveShot(-1, true), nullptr);
  EXPECT_EQ(database.RemoveShot(id + 1, true), nullptr);
  EXPECT_EQ(database.GetShot(id), shot);
  EXPECT_FALSE(database.IsModified());

  std::unique_ptr<CtbShot> removed(database.RemoveShot(id, true));
  EXPECT_EQ(removed.get(), shot);
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(database.GetShot(id), nullptr);
  EXPECT_EQ(database.GetShot(-1), nullptr);
  // Undoing the removal files it again under its old id; new ids continue past it.
  EXPECT_TRUE(database.InsertShot(removed.release(), id, false));
  EXPECT_EQ(database.AddShot(NamedShot("t"), false), id + 1);
}

TEST(Database, RemovingASelectedElementDeselectsItAndMarksTheProjectModified) {
  CtbDatabase database(true);
  const int selected = database.AddShot(NamedShot("a"), false);
  const int unselected = database.AddShot(NamedShot("b"), false);
  database.Select(selected);
  database.SetModified(false);
  std::unique_ptr<CtbShot> a(database.RemoveShot(selected, false));
  EXPECT_TRUE(database.IsModified());
  EXPECT_FALSE(database.IsSelected(selected));
  database.SetModified(false);
  std::unique_ptr<CtbShot> b(database.RemoveShot(unselected, false));
  EXPECT_FALSE(database.IsModified());
}

TEST(Database, RenameReleasesTheOldNameAndMakesTheNewOneUnique) {
  CtbDatabase database(true);
  const int a = database.AddShot(NamedShot("A"), false);
  database.AddShot(NamedShot("B"), false);
  database.RenameShot(a, "B");
  EXPECT_EQ(database.GetShot(a)->GetName(), "B_2");
  EXPECT_FALSE(database.GetNameServer().IsUsed("A"));
  EXPECT_FALSE(database.IsModified());
  database.RenameShot(a + 100, "C");  // no such shot: nothing happens
  EXPECT_FALSE(database.GetNameServer().IsUsed("C"));
}

TEST(DatabaseSelection, SelectReplacesTheKindsListAndMarksModifiedOnlyOnChange) {
  CtbDatabase database(true);
  const int a = database.AddShot(NamedShot("a"), false);
  const int b = database.AddShot(NamedShot("b"), false);
  const int stitch = database.AddStitch(new CtbStitch(), false);
  database.Select(stitch);
  database.Select(a);
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(database.GetSelectionKind(), 1);
  database.SetModified(false);
  database.Select(a);
  EXPECT_FALSE(database.IsModified());
  database.Select(b);
  EXPECT_TRUE(database.IsModified());
  EXPECT_EQ(Ids(database.GetSelection(1)), std::vector<int>{b});
  EXPECT_TRUE(database.IsSelected(stitch));  // other kinds stay selected
  EXPECT_TRUE(database.IsInCurrentSelection(b));
  EXPECT_FALSE(database.IsInCurrentSelection(stitch));
}

TEST(DatabaseSelection, AddToSelectionPutsTheNewestFirstAndDeselectKeepsTheKind) {
  CtbDatabase database(true);
  const int a = database.AddShot(NamedShot("a"), false);
  const int b = database.AddShot(NamedShot("b"), false);
  EXPECT_TRUE(database.AddToSelection(a));
  EXPECT_TRUE(database.AddToSelection(b));
  EXPECT_TRUE(database.AddToSelection(a));  // already there: unchanged
  EXPECT_EQ(Ids(database.GetCurrentSelection()), (std::vector<int>{b, a}));
  EXPECT_TRUE(database.Deselect(a));
  EXPECT_FALSE(database.Deselect(a));
  EXPECT_EQ(Ids(database.GetSelection(1)), std::vector<int>{b});
  EXPECT_TRUE(database.IsSelectionKind(1));

  database.ToggleSelection(b);
  EXPECT_FALSE(database.IsSelected(b));
  database.SetModified(false);
  database.ToggleSelection(b);
  EXPECT_TRUE(database.IsSelected(b));
  EXPECT_TRUE(database.IsModified());
}

TEST(DatabaseSelection, EntityFlagsMirrorTheEntityList) {
  CtbDatabase database(true);
  auto* e1 = new CtbEntity();
  auto* e2 = new CtbEntity();
  const int id1 = database.AddEntity(e1, false);
  const int id2 = database.AddEntity(e2, false);
  database.Select(id1);
  EXPECT_TRUE(e1->IsSelected());
  EXPECT_FALSE(e2->IsSelected());
  database.AddToSelection(id2);
  EXPECT_TRUE(e2->IsSelected());
  database.Deselect(id1);
  EXPECT_FALSE(e1->IsSelected());

  // Clearing kind 4 clears every entity's flag, even when the list is already empty.
  database.ClearSelection(4);
  EXPECT_FALSE(e2->IsSelected());
  EXPECT_EQ(database.GetSelectionKind(), 0);
  e1->SetSelected(true);
  database.SetModified(false);
  database.ClearSelection(4);
  EXPECT_FALSE(e1->IsSelected());
  EXPECT_FALSE(database.IsModified());

  database.AddToSelection(id1);
  database.ClearAllSelections();
  EXPECT_FALSE(e1->IsSelected());
  EXPECT_FALSE(database.HasSelection(4));
  EXPECT_EQ(database.GetSelectionKind(), 0);
  EXPECT_EQ(database.GetSelectionListCount(), 0);
}

TEST(DatabaseSelection, HasSelectionCreatesNoListAndIsSelectedDoes) {
  CtbDatabase database(true);
  EXPECT_FALSE(database.HasSelection(3));
  EXPECT_EQ(database.GetSelectionListCount(), 0);
  EXPECT_FALSE(database.IsSelected((3 << 24) | 1));
  EXPECT_EQ(database.GetSelectionListCount(), 1);
  EXPECT_FALSE(database.HasSelection(3));
}

TEST(Database, DeleteAllElementsEmptiesTheProjectButKeepsEntitiesItMustNotDelete) {
  int deaths = 0;
  CtbDatabase database(true);
  database.AddShot(NamedShot("a"), true);
  database.AddShot(NamedShot("b"), true);
  database.AddStitch(new CtbStitch(), true);
  database.AddContour(new CtbPolygon2D(), true);
  auto* kept = new WatchedEntity(&deaths, false);
  kept->SetName("kept");
  const int keptId = database.AddEntity(kept, true);
  database.AddEntity(new WatchedEntity(&deaths, true), true);
  database.AddEntity(new WatchedEntity(&deaths, true), true);
  database.Select(keptId);
  database.AddMarker(CtbMarker(1, 2), 0, 0, 1);
  database.SetCurrentFrame(4);
  testsupport::FakeCreateShotHandler handler;
  database.SetCreateShotHandler(&handler);

  database.DeleteAllElements();
  EXPECT_EQ(deaths, 2);
  EXPECT_FALSE(database.IsModified());
  EXPECT_EQ(database.GetShot(-1), nullptr);
  EXPECT_EQ(database.GetStitch(-1), nullptr);
  EXPECT_EQ(database.GetContour(-1), nullptr);
  EXPECT_EQ(database.GetEntity(keptId), kept);
  EXPECT_FALSE(kept->IsSelected());
  EXPECT_FALSE(database.IsSelected(keptId));
  EXPECT_EQ(database.GetMarkerDatabase().GetSize(), 0);
  EXPECT_EQ(database.GetCurrentFrame(), 0);
  EXPECT_EQ(database.GetCreateShotHandler(), nullptr);
  EXPECT_FALSE(database.GetNameServer().IsUsed("a"));
  EXPECT_TRUE(database.GetNameServer().IsUsed("kept"));

  // Shots start again at serial 1; entities continue their counter.
  EXPECT_EQ(database.AddShot(NamedShot("a"), false), (1 << 24) | 1);
  EXPECT_EQ(database.AddEntity(new CtbEntity(), false), (4 << 24) | 4);

  // The database never deletes the kept entity, not even when it is destroyed.
  std::unique_ptr<WatchedEntity> owner(kept);
  {
    CtbDatabase scoped(true);
    scoped.AddEntity(owner.get(), false);
  }
  EXPECT_EQ(deaths, 2);
  database.RemoveEntity(keptId, false);
}

TEST(Database, FrameRangeAndCurrentFrame) {
  CtbDatabase database(true);
  database.SetFrameRange(9, 2);
  EXPECT_EQ(database.GetFrameRange(), std::make_pair(2, 9));
  database.SetFrameRange(5, 5);
  EXPECT_EQ(database.GetCurrentFrame(), 5);
  int first = 0;
  int last = 0;
  database.GetFrameRange(first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 9);
}

TEST(Database, MarkersAreNumberedFromTheLocatorCounter) {
  CtbDatabase database(true);
  EXPECT_EQ(database.AddMarker(CtbMarker(10, 20), 4, 0, (1 << 24) | 1), 1);
  EXPECT_EQ(database.AddLocator(new CtbLocator(), false), (5 << 24) | 2);
  EXPECT_TRUE(database.InsertMarker(CtbMarker(1, 1), 4, 0, (1 << 24) | 1, 30));
  EXPECT_EQ(database.AddLocator(new CtbLocator(), false), (5 << 24) | 31);
  EXPECT_EQ(database.GetMarkerDatabase().GetSize(), 2);
  const int keys[4] = {4, 0, (1 << 24) | 1, 1};
  EXPECT_TRUE(database.GetMarkerDatabase().Contains(keys));
}

TEST(Database, HandlersAndMeshFactoryAreStoredAndReset) {
  testsupport::FakeCreateShotHandler create;
  testsupport::FakeShotLoadedHandler loaded;
  testsupport::FakeDisplayMessageHandler messages;
  CtbDatabase database(true);
  database.SetCreateShotHandler(&create);
  database.SetShotLoadedHandler(&loaded);
  database.SetDisplayMessageHandler(&messages);
  EXPECT_EQ(database.GetCreateShotHandler(), &create);
  EXPECT_EQ(database.GetShotLoadedHandler(), &loaded);
  EXPECT_EQ(database.GetDisplayMessageHandler(), &messages);
  database.Reset();
  EXPECT_EQ(database.GetCreateShotHandler(), nullptr);
  EXPECT_EQ(database.GetShotLoadedHandler(), nullptr);
  EXPECT_EQ(database.GetDisplayMessageHandler(), nullptr);

  EXPECT_EQ(database.CreateMesh(nullptr, 3), nullptr);  // no factory installed
  const CtbMeshFactory previous = CtbDatabase::GetDefaultMeshFactory();
  CtbDatabase::SetDefaultMeshFactory(&testsupport::FakeMeshFactory::Build);
  CtbDatabase withFactory(true);
  CtbDatabase::SetDefaultMeshFactory(previous);
  std::unique_ptr<CtbEntity> mesh(withFactory.CreateMesh(nullptr, 12));
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->GetName(), "12");
  EXPECT_EQ(withFactory.CreateMesh(nullptr, -1), nullptr);
  withFactory.SetMeshFactory(nullptr);
  EXPECT_EQ(withFactory.CreateMesh(nullptr, 12), nullptr);
}

TEST(Database, ResetKeepsTheEntityCounterMapsAndApplicationName) {
  CtbDatabase database(true);
  database.SetApplicationName("App 2");
  const int shot = database.AddShot(NamedShot("a"), true);
  database.AddEntity(new CtbEntity(), true);
  database.Select(shot);
  database.Reset();
  EXPECT_EQ(database.GetCounter(1), 0);
  EXPECT_EQ(database.GetCounter(4), 1);
  EXPECT_EQ(database.GetShot(shot)->GetName(), "a");
  EXPECT_TRUE(database.IsSelected(shot));
  EXPECT_EQ(database.GetSelectionKind(), 0);
  EXPECT_FALSE(database.IsModified());
  EXPECT_EQ(database.GetApplicationName(), "App 2");
}

}  // namespace
