#include "mosaic/CtbContourEditor.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/CtbHotSpot.h"
#include "mosaic/CtbContourActions.h"
#include "tests/mosaic/ShotKernelFixture.h"

namespace {

using shottest::ShotKernelTest;
using Point = CtbVect2<double>;

// Mask polygons of one shot, edited through the shot kernel's contour editor.
class PolygonEditing : public ShotKernelTest {
 protected:
  void SetUp() override {
    shot = FileShot(200, 100);
    SelectShots({shot});
    a = shots.AddMaskContour(shot, 0, Square(0, 0), -1);
    b = shots.AddMaskContour(shot, 0, Square(50, 50), -1);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    recorder.Clear();
  }

  CtbActionManager& History() { return kernel.GetActionManager(); }

  int shot = -1;
  int a = -1;
  int b = -1;
};

TEST_F(PolygonEditing, InsertingGivesTheNextContourIdAndSelectsTheContourAlone) {
  EXPECT_EQ(ElementKindOf(a), kElementKindContour);
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(Database().IsSelected(b));
  EXPECT_FALSE(Database().IsSelected(a));

  const int given = MakeElementId(kElementKindContour, 40);
  EXPECT_EQ(shots.InsertContour(Square(1, 1), given), given);
  EXPECT_NE(Database().GetContour(given), nullptr);
  EXPECT_EQ(shots.InsertContour(Square(1, 1), -1), MakeElementId(kElementKindContour, 41));
  // A taken id is refused and the contour stays the caller's.
  CtbPolygon2D* refused = Square(2, 2);
  EXPECT_EQ(shots.InsertContour(refused, given), -1);
  delete refused;
}

TEST_F(PolygonEditing, ADragInTwoStepsIsOneUndoEntryThatUndoesAndRedoesExactly) {
  const std::vector<Point> startA = Nodes(*Polygon(a));
  const std::vector<Point> startB = Nodes(*Polygon(b));
  shots.PostMoveContours({a, b});
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(Nodes(*Polygon(a)), startA);  // the first Do moves nothing
  ASSERT_NE(shots.ContinueMoveContours(1, 1), nullptr);
  EXPECT_EQ(Polygon(a)->GetNode(0), Point(1, 1));
  ASSERT_NE(shots.ContinueMoveContours(2, 3), nullptr);
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(shots.EndMoveContours(), 1);
  EXPECT_EQ(kernel.CanUndo(), 1);

  std::vector<Point> movedA = startA;
  for (Point& p : movedA) p = p + Point(3, 4);
  EXPECT_EQ(Nodes(*Polygon(a)), movedA);
  EXPECT_EQ(Polygon(b)->GetNode(2), Point(63, 64));
  // Every step was announced.
  EXPECT_GE(recorder.Count(kCshotPolygon2DDomain, -1), 3);

  kernel.UndoGroups(1);
  EXPECT_EQ(Nodes(*Polygon(a)), startA);
  EXPECT_EQ(Nodes(*Polygon(b)), startB);
  kernel.RedoGroups(1);
  EXPECT_EQ(Nodes(*Polygon(a)), movedA);
  EXPECT_EQ(kernel.CanUndo(), 1);
}

TEST_F(PolygonEditing, TwoDragsAreTwoUndoEntries) {
  shots.PostMoveContours({a});
  shots.ContinueMoveContours(1, 0);
  shots.EndMoveContours();
  shots.PostMoveContours({a});
  shots.ContinueMoveContours(1, 0);
  shots.EndMoveContours();
  EXPECT_EQ(kernel.CanUndo(), 2);
  kernel.UndoGroups(1);
  EXPECT_EQ(Polygon(a)->GetNode(0), Point(1, 0));
}

TEST_F(PolygonEditing, AContourStepDuringANodeDragLeavesBothAlone) {
  shots.PostMoveContourNodes(a, {1});
  shots.ContinueMoveContourNodes(5, 5);
  EXPECT_EQ(shots.ContinueMoveContours(100, 100), nullptr);
  EXPECT_EQ(shots.EndMoveContours(), 0);
  EXPECT_EQ(Polygon(a)->GetNode(0), Point(0, 0));
  EXPECT_EQ(Polygon(a)->GetNode(1), Point(15, 5));
  ASSERT_NE(shots.ContinueMoveContourNodes(1, 1), nullptr);
  EXPECT_EQ(shots.EndMoveContourNodes(), 1);
  EXPECT_EQ(Polygon(a)->GetNode(1), Point(16, 6));
  EXPECT_EQ(kernel.CanUndo(), 1);
  kernel.UndoGroups(1);
  EXPECT_EQ(Polygon(a)->GetNode(1), Point(10, 0));
}

TEST_F(PolygonEditing, EndingWithNothingPendingLeavesTheHistoryAlone) {
  EXPECT_EQ(shots.EndMoveContours(), 0);
  EXPECT_EQ(shots.EndMoveContourNodes(), 0);
  EXPECT_EQ(shots.ContinueMoveContourNodes(1, 1), nullptr);
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(PolygonEditing, ReplacingWritesOnlyNodesAndFlags) {
  CtbPolygon2D* target = Polygon(a);
  target->SetName(CtbString("outline"));
  target->SetFillValue(7);
  CtbPolygon2D copy;
  copy.AppendNode({1, 2});
  copy.AppendNode({3, 4});
  CtbPolygon2D::Iterator it;
  copy.GetNodesIterator(it);
  it.Next();
  *it.GetSelectedFlag() = true;
  copy.SetFillValue(99);
  copy.SetName(CtbString("other"));
  shots.ReplaceContours({{a, copy}, {MakeElementId(kElementKindContour, 999), copy}});
  EXPECT_EQ(Nodes(*target), (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(Flags(*target), (std::vector<bool>{false, true}));
  EXPECT_EQ(target->GetFillValue(), 7);
  EXPECT_EQ(target->GetName().ToStdString(), "outline");
}

TEST_F(PolygonEditing, MovingNodesKeepsTheirFlags) {
  CtbPolygon2D::Iterator it;
  Polygon(a)->GetNodesIterator(it);
  *it.GetSelectedFlag() = true;
  shots.SetContourNodes(a, {{0, Point(-1, -1)}, {3, Point(-2, 8)}, {17, Point(9, 9)}});
  EXPECT_EQ(Nodes(*Polygon(a)), (std::vector<Point>{{-1, -1}, {10, 0}, {10, 10}, {-2, 8}}));
  EXPECT_EQ(Flags(*Polygon(a)), (std::vector<bool>{true, false, false, false}));
}

TEST_F(PolygonEditing, AddingANodeUndoesAndRedoesWithoutASecondInsertion) {
  CtbPolygon2D::Iterator it;
  Polygon(a)->GetNodesIterator(it);
  *it.GetSelectedFlag() = true;
  it.Next();
  it.Next();
  shots.PostAddContourNode(a, it, Point(12, 5));
  const std::vector<Point> after = Nodes(*Polygon(a));
  EXPECT_EQ(after, (std::vector<Point>{{0, 0}, {10, 0}, {12, 5}, {10, 10}, {0, 10}}));
  const std::vector<bool> flags = Flags(*Polygon(a));
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false, false}));
  kernel.UndoGroups(1);
  EXPECT_EQ(Polygon(a)->GetNodeCount(), 4);
  kernel.RedoGroups(1);
  EXPECT_EQ(Nodes(*Polygon(a)), after);
  EXPECT_EQ(Flags(*Polygon(a)), flags);
}

TEST_F(PolygonEditing, DeletingTwoNodesOfTheSelectedShotsPolygonUndoesWithTheFlags) {
  CtbPolygon2D::Iterator it;
  Polygon(a)->GetNodesIterator(it);
  *it.GetSelectedFlag() = true;
  CtbPolygon2D::Iterator second = it;
  second.Next();
  *second.GetSelectedFlag() = true;
  CtbPolygon2D::Iterator third = second;
  third.Next();
  *third.GetSelectedFlag() = true;
  shots.PostDeleteContourNodes(a, {it, third});

  CtbPolygon2D* rebuilt = Polygon(a);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(Nodes(*rebuilt), (std::vector<Point>{{10, 0}, {0, 10}}));
  EXPECT_EQ(Flags(*rebuilt), (std::vector<bool>{false, false}));
  EXPECT_EQ(Mask(shot)->GetContours(0).at(a), rebuilt);

  kernel.UndoGroups(1);
  EXPECT_EQ(Nodes(*Polygon(a)), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(Flags(*Polygon(a)), (std::vector<bool>{true, true, true, false}));
  kernel.RedoGroups(1);
  EXPECT_EQ(Nodes(*Polygon(a)), (std::vector<Point>{{10, 0}, {0, 10}}));
}

TEST_F(PolygonEditing, DeletingNodesWithoutOneSelectedShotChangesNothingButLeavesAnEntry) {
  const int other = FileShot(50, 50);
  SelectShots({shot, other});
  CtbPolygon2D* before = Polygon(a);
  CtbPolygon2D::Iterator it;
  before->GetNodesIterator(it);
  EXPECT_EQ(shots.DeleteContourNodes(a, {it}), nullptr);
  shots.PostDeleteContourNodes(a, {it});
  EXPECT_EQ(Polygon(a), before);
  EXPECT_EQ(Polygon(a)->GetNodeCount(), 4);
  EXPECT_EQ(kernel.CanUndo(), 1);
  kernel.UndoGroups(1);
  EXPECT_EQ(Polygon(a)->GetNodeCount(), 4);
}

TEST_F(PolygonEditing, DeletingNodesOfAContourTheSelectedShotDoesNotListChangesNothing) {
  const int other = FileShot(50, 50);
  const int foreign = shots.AddMaskContour(other, 0, Square(5, 5), -1);
  SelectShots({shot});
  CtbPolygon2D::Iterator it;
  Polygon(foreign)->GetNodesIterator(it);
  EXPECT_EQ(shots.DeleteContourNodes(foreign, {it}), nullptr);
  EXPECT_EQ(Mask(other)->GetContours(0).at(foreign), Polygon(foreign));
  EXPECT_EQ(Polygon(foreign)->GetNodeCount(), 4);
}

TEST_F(PolygonEditing, ACancelledDragPutsTheContoursBack) {
  shots.PostMoveContours({a});
  shots.ContinueMoveContours(4, 4);
  shots.CancelPendingAction();
  EXPECT_EQ(Polygon(a)->GetNode(0), Point(0, 0));
  EXPECT_EQ(kernel.CanUndo(), 0);
}

// The hot-spot instance, on a component of its own.
class HotSpotEditor : public CtbContourEditor<CtbHotSpot> {
 public:
  void RegisterIds() override {}
};

class HotSpotEditing : public testing::Test {
 protected:
  HotSpotEditing() : kernel(false) {
    kernel.SetActionOwner(&editor);
    kernel.Bind(&kernel, &server, nullptr);
    editor.Bind(&kernel, &server, nullptr);
  }

  static CtbHotSpot* Spot(const char* url) {
    auto* spot = new CtbHotSpot();
    spot->AppendNode({0, 0, 1});
    spot->AppendNode({1, 0, 1});
    spot->AppendNode({1, 1, 1});
    spot->SetUrl(CtbString(url));
    spot->SetTarget(CtbString("frame"));
    return spot;
  }
  CtbHotSpot* Get(int id) { return dynamic_cast<CtbHotSpot*>(kernel.GetDatabase()->GetContour(id)); }

  CtbDataServer server;
  CtbKernel kernel;
  HotSpotEditor editor;
};

TEST_F(HotSpotEditing, CreationKeepsItsIdThroughUndoAndRedoAndSelectsTheSpot) {
  editor.PostCreateContour(Spot("a"));
  const int id = MakeElementId(kElementKindContour, 1);
  ASSERT_NE(Get(id), nullptr);
  kernel.UndoGroups(1);
  EXPECT_EQ(Get(id), nullptr);
  kernel.RedoGroups(1);
  ASSERT_NE(Get(id), nullptr);
  EXPECT_TRUE(kernel.GetDatabase()->IsSelected(id));
  // An undone creation dropped from the history deletes its spot (ASan tells a leak).
  kernel.UndoGroups(1);
  kernel.ClearUndoBuffer();
}

TEST_F(HotSpotEditing, RemovingThreeAndUndoingRestoresThemWithTheHighestSelected) {
  std::set<int> ids;
  for (const char* url : {"a", "b", "c"}) ids.insert(editor.InsertContour(Spot(url), -1));
  editor.PostRemoveContours(ids);
  for (int id : ids) EXPECT_EQ(Get(id), nullptr);
  kernel.UndoGroups(1);
  for (int id : ids) ASSERT_NE(Get(id), nullptr);
  EXPECT_EQ(Get(*ids.begin())->GetUrl().ToStdString(), "a");
  EXPECT_TRUE(kernel.GetDatabase()->IsSelected(*ids.rbegin()));
  EXPECT_FALSE(kernel.GetDatabase()->IsSelected(*ids.begin()));
  // Removed again and dropped while removed: the spots go with the action.
  kernel.RedoGroups(1);
  kernel.ClearUndoBuffer();
  for (int id : ids) EXPECT_EQ(Get(id), nullptr);
}

TEST_F(HotSpotEditing, MovingNodesIn3DChangesOnlyTheListedNodesAndKeepsFlags) {
  const int id = editor.InsertContour(Spot("a"), -1);
  CtbHotSpot::Iterator it;
  Get(id)->GetNodesIterator(it);
  it.Next();
  *it.GetSelectedFlag() = true;
  editor.PostMoveContourNodes(id, {1});
  editor.ContinueMoveContourNodes(0.5, 0.25, -1.0);
  editor.EndMoveContourNodes();
  EXPECT_EQ(Get(id)->GetNode(0), CtbVect3<double>(0, 0, 1));
  EXPECT_EQ(Get(id)->GetNode(1), CtbVect3<double>(1.5, 0.25, 0));
  EXPECT_TRUE(Get(id)->IsNodeSelected(1));
  EXPECT_EQ(Get(id)->GetNode(2), CtbVect3<double>(1, 1, 1));
}

TEST_F(HotSpotEditing, ReplacingKeepsTheLinkData) {
  const int id = editor.InsertContour(Spot("keep"), -1);
  CtbHotSpot copy(*Get(id));
  copy.ClearNodes();
  copy.AppendNode({2, 2, 2});
  copy.SetUrl(CtbString("other"));
  editor.ReplaceContours({{id, copy}});
  EXPECT_EQ(Get(id)->GetNodeCount(), 1);
  EXPECT_EQ(Get(id)->GetUrl().ToStdString(), "keep");
  EXPECT_EQ(Get(id)->GetTarget().ToStdString(), "frame");
}

TEST_F(HotSpotEditing, RemovingAContourOfAnotherClassTakesNothingOut) {
  const int polygon = kernel.GetDatabase()->AddContour(new CtbPolygon2D(), false);
  EXPECT_EQ(editor.RemoveContour(polygon), nullptr);
  EXPECT_NE(kernel.GetDatabase()->GetContour(polygon), nullptr);
}

}  // namespace
