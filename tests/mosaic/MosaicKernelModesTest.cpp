#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/mosaic/MosaicKernelFixture.h"

namespace {

using mosaictest::MosaicKernelTest;

// Three members, a and b stitched and linked, c not; markers on each. No images: nothing here
// calls the engine's registration.
class StitchedThree : public MosaicKernelTest {
 protected:
  void SetUp() override {
    stitch = FileStitch(500.0);
    for (int* id : {&a, &b, &c}) {
      CtbCameraParameters camera;
      camera.focal = 500.0;
      *id = FileView(stitchtest::View(0), camera, false);
      stitch->members[*id] = Database().GetShot(*id);
    }
    Database().GetShot(a)->SetGroup(1);
    Database().GetShot(b)->SetGroup(1);
    stitch->links[a][b] = true;
    stitch->links[b][a] = true;
    for (int id : {a, b, c}) {
      const int n = Database().AddMarker(CtbMarker(1, 2), CtbMarkerDatabase::kSetFull, 0, id);
      Database().GetMarkerDatabase().SetPair(id, n, n);
    }
    listener.Clear();
  }

  double FocalOf(int id) { return Database().GetShot(id)->GetCamera().GetFirstFocal(); }

  CtbStitch* stitch = nullptr;
  int a = -1;
  int b = -1;
  int c = -1;
};

TEST_F(StitchedThree, LeavingTheClosePanoramaModeUndoesWhatHappenedInIt) {
  SelectShots({b});
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kClosePanoramaCommand));
  server.ExecuteCommand(CmosKernel::kClosePanoramaCommand);
  EXPECT_TRUE(mosaic.IsSpecialMode());
  EXPECT_EQ(Query(CmosKernel::kClosePanoramaCommand).GetCheck(), 1);
  EXPECT_EQ(listener.Count(kCmosSpecialModeDomain), 1);
  // While the mode is on, most commands are off.
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kAutoAdjustCommand));
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kEqualizeCommand));

  // What the mode does: cameras turn, the stitch focal changes, the closing shot gains a link.
  Database().GetShot(b)->GetCamera().SetFocal(700.0, CtbCamera::kFirstFrame);
  stitch->focal = 700.0;
  stitch->links[b][c] = true;
  stitch->links[c][b] = true;

  server.ExecuteCommand(CmosKernel::kClosePanoramaCommand);
  EXPECT_FALSE(mosaic.IsSpecialMode());
  EXPECT_EQ(listener.Count(kCmosSpecialModeDomain), 2);
  EXPECT_EQ(FocalOf(b), 500.0);
  EXPECT_EQ(stitch->focal, 500.0);
  EXPECT_FALSE(stitch->IsLinked(b, c));
  EXPECT_FALSE(stitch->IsLinked(c, b));
  // The link that was there before stays.
  EXPECT_TRUE(stitch->IsLinked(a, b));
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(StitchedThree, AFlatStitchOpensTheGroupButStaysOutOfTheMode) {
  stitch->focalState = CmosKernel::kModeFlat;
  SelectShots({b});
  server.ExecuteCommand(CmosKernel::kClosePanoramaCommand);
  EXPECT_FALSE(mosaic.IsSpecialMode());
  EXPECT_EQ(listener.Count(kCmosSpecialModeDomain), 1);
}

TEST_F(StitchedThree, SettingTheCalibrationClearsTheMarkersAndUndoGivesThemBack) {
  const int before = Database().GetMarkerDatabase().GetSize();
  mosaic.PostSetDistortionCalibration(stitch, 0.3);
  EXPECT_EQ(stitch->calibrationValue, 0.3);
  EXPECT_EQ(Database().GetMarkerDatabase().GetSize(), 0);
  std::vector<CtbString> names;
  kernel.GetActionManager().GetUndoNames(names, 0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].ToStdString(), "Distortion Calibration");
  // Resetting needs at most one grouped shot.
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kResetCalibrationCommand));

  kernel.UndoGroups(1);
  EXPECT_EQ(stitch->calibrationValue, -1.0);
  EXPECT_EQ(Database().GetMarkerDatabase().GetSize(), before);
  int first = 0, last = 0;
  EXPECT_TRUE(Database().GetMarkerDatabase().GetPair(a, first, last));
  kernel.RedoGroups(1);
  EXPECT_EQ(stitch->calibrationValue, 0.3);
  EXPECT_EQ(Database().GetMarkerDatabase().GetSize(), 0);
}

TEST_F(StitchedThree, ACalibrationThatCannotRunLeavesNoStepAndKeepsTheMarkers) {
  SelectShots({a, c});  // not exactly one selected shot
  const int before = Database().GetMarkerDatabase().GetSize();
  EXPECT_FALSE(mosaic.PostCalibrateDistortion(stitch));
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(Database().GetMarkerDatabase().GetSize(), before);
}

TEST_F(StitchedThree, TheHorizonIsSetAndUndone) {
  const CtbMatrix33 turned(0, -1, 0, 1, 0, 0, 0, 0, 1);
  const CtbMatrix33 matrix(1, 0, 0, 0, 0, -1, 0, 1, 0);
  mosaic.PostSetHorizon(turned, matrix, CtbMatrix33(), CtbMatrix33(), 0);
  EXPECT_EQ(stitch->horizonFlag, 1);
  EXPECT_EQ(stitch->horizonRotation[1][2], -1.0);
  EXPECT_EQ(stitch->panoramaCamera.rotation(0, 1), -1.0);
  kernel.UndoGroups(1);
  EXPECT_EQ(stitch->horizonFlag, 0);
  EXPECT_EQ(stitch->horizonRotation[1][2], 0.0);
  EXPECT_EQ(stitch->panoramaCamera.rotation(0, 1), 0.0);
}

TEST_F(StitchedThree, RemovingAShotGoesThroughUnstitchingWhenItIsTheOnlyMember) {
  CtbStitch* single = FileStitch(500.0);
  CtbCameraParameters camera;
  const int lone = FileView(stitchtest::View(0), camera, false);
  single->members[lone] = Database().GetShot(lone);
  SelectShots({lone});
  server.ExecuteCommand(CmosKernel::kRemoveShotsCommand);
  EXPECT_EQ(single->members.count(lone), 0u);
  kernel.UndoGroups(1);
  EXPECT_EQ(single->members.count(lone), 1u);
}

TEST_F(StitchedThree, AGroupedShotCannotLeaveTheStitch) {
  EXPECT_FALSE(mosaic.RemoveShotFromStitch(stitch, a));
  EXPECT_TRUE(mosaic.RemoveShotFromStitch(stitch, c));
  // Adding a member again refreshes its lens from the stitch but adds nothing.
  stitch->focal = 640.0;
  EXPECT_FALSE(mosaic.AddShotToStitch(stitch, Database().GetShot(a), a));
  EXPECT_EQ(FocalOf(a), 640.0);
}

TEST_F(StitchedThree, UnlinkingTwoShotsKeepsThePairWithItsFlagCleared) {
  EXPECT_TRUE(mosaic.UnlinkShots(a, b));
  EXPECT_FALSE(stitch->IsLinked(a, b));
  EXPECT_EQ(stitch->links[a].count(b), 1u);
}

TEST_F(StitchedThree, MarkersOfAShotAreItsOwnRangeAndTheOthersAreLinkMarkers) {
  // a holds a point of b under b's number.
  int firstB = 0, lastB = 0;
  ASSERT_TRUE(Database().GetMarkerDatabase().GetPair(b, firstB, lastB));
  const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, a, firstB};
  Database().GetMarkerDatabase().Set(CtbMarker(7, 8), keys);
  ShotPointMap own;
  EXPECT_EQ(mosaic.GetShotMarkers(a, CtbMarkerDatabase::kSetFull, own), 1);
  MatchMap links;
  mosaic.CollectLinkMarkers(CtbMarkerDatabase::kSetFull, links);
  ASSERT_EQ(links[a].size(), 1u);
  EXPECT_EQ(links[a].at(firstB), CtbVect2<double>(7, 8));
  MatchMap all;
  mosaic.CollectAllStitchMarkers(CtbMarkerDatabase::kSetFull, all);
  EXPECT_EQ(all[a].size(), 2u);
}

// A shot with no features of its own (a plain view) is held by a grid of points made from the
// cameras, numbered past every feature: they are its only markers, and its partner holds their
// images under the same numbers. The adjustment must see both sides, or the shot floats free of the
// others and the lens search turns it anywhere.
TEST_F(StitchedThree, AShotWithoutFeaturesKeepsTheGridThatHoldsIt) {
  CtbMarkerDatabase& markers = Database().GetMarkerDatabase();
  markers.ErasePair(c);
  const int keysOfC[4] = {CtbMarkerDatabase::kSetFull, 0, c, INT_MIN};
  markers.RemoveAll(CtbMarkerDatabase::kDimensionNumber, keysOfC);
  const int grid = Database().AddMarker(CtbMarker(3, 4), CtbMarkerDatabase::kSetFull, 0, c);
  ASSERT_NE(grid, -1);
  markers.SetPair2(c, grid, grid);
  const int keysInB[4] = {CtbMarkerDatabase::kSetFull, 0, b, grid};
  markers.Set(CtbMarker(5, 6), keysInB);

  MatchMap all;
  mosaic.CollectAllStitchMarkers(CtbMarkerDatabase::kSetFull, all);
  ASSERT_EQ(all[c].count(grid), 1u) << "the shot's own side of its grid";
  EXPECT_EQ(all[c].at(grid), CtbVect2<double>(3, 4));
  ASSERT_EQ(all[b].count(grid), 1u);
  EXPECT_EQ(all[b].at(grid), CtbVect2<double>(5, 6));
}

}  // namespace
