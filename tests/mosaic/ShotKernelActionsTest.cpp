#include "mosaic/CshotKernelActions.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "database/CtbLocator.h"
#include "database/CtbStitch.h"
#include "tests/mosaic/ShotKernelFixture.h"

namespace {

using shottest::Parameters;
using shottest::ShotKernelTest;

// A project with two shots and a camera device, as a photo load leaves it.
class ShotEdits : public ShotKernelTest {
 protected:
  void SetUp() override {
    first = FileShot(300, 200);
    second = FileShot(300, 200);
    device = FileDevice();
    recorder.Clear();
  }

  static CtbShot* NewShot() {
    auto* shot = new CtbShot();
    shot->SetImageSize(64, 48);
    return shot;
  }

  int first = -1;
  int second = -1;
  int device = -1;
};

TEST_F(ShotEdits, AnAddedShotKeepsItsIdThroughUndoAndRedo) {
  CtbShot* shot = NewShot();
  const int id = shots.AddShot(shot);
  ASSERT_EQ(id, MakeElementId(kElementKindShot, 3));
  EXPECT_EQ(Shot(id), shot);
  EXPECT_EQ(kernel.CanUndo(), 1);

  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(id), nullptr);
  kernel.RedoGroups(1);
  EXPECT_EQ(Shot(id), shot);

  const auto added = recorder.Of(kCtbShotDomain, kCtbShotAdded);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].ids, std::set<int>{id});
  EXPECT_EQ(added[1].ids, std::set<int>{id});
  EXPECT_EQ(recorder.Of(kCtbShotDomain, kCtbShotReleased).at(0).ids, std::set<int>{id});
}

TEST_F(ShotEdits, DeletingAShotTakesItsMarkersContoursAndStitchLinksAndUndoRestoresThem) {
  // Markers of both sets, their ranges, a mask contour and a stitch that lists the shot.
  const int full = Database().AddMarker(CtbMarker(1, 2, 0, 0.5), CtbMarkerDatabase::kSetFull, 0, first);
  const int reduced = Database().AddMarker(CtbMarker(3, 4), CtbMarkerDatabase::kSetReduced, 0, first);
  const int kept = Database().AddMarker(CtbMarker(5, 6), CtbMarkerDatabase::kSetFull, 0, second);
  Database().GetMarkerDatabase().SetPair(first, full, reduced);
  Database().GetMarkerDatabase().SetPair2(first, 7, 8);
  const int contour = shots.AddMaskContour(first, 0, Square(1, 1), -1);
  auto* stitch = new CtbStitch();
  stitch->members[first] = Shot(first);
  stitch->members[second] = Shot(second);
  stitch->links[first][second] = true;
  stitch->links[second][first] = true;
  const int stitchId = Database().AddStitch(stitch, false);
  CtbShot* shot = Shot(first);

  shots.DeleteShot(first);
  EXPECT_EQ(Shot(first), nullptr);
  EXPECT_EQ(Database().GetContour(contour), nullptr);
  CtbMarkerDatabase& markers = Database().GetMarkerDatabase();
  const int fullKeys[4] = {CtbMarkerDatabase::kSetFull, 0, first, full};
  const int reducedKeys[4] = {CtbMarkerDatabase::kSetReduced, 0, first, reduced};
  const int keptKeys[4] = {CtbMarkerDatabase::kSetFull, 0, second, kept};
  EXPECT_FALSE(markers.Contains(fullKeys));
  EXPECT_FALSE(markers.Contains(reducedKeys));
  EXPECT_TRUE(markers.Contains(keptKeys));
  int a = 0;
  int b = 0;
  EXPECT_FALSE(markers.GetPair(first, a, b));
  EXPECT_FALSE(markers.GetPair2(first, a, b));
  EXPECT_EQ(stitch->members.count(first), 0u);
  EXPECT_EQ(stitch->links.count(first), 0u);
  EXPECT_EQ(stitch->links[second].count(first), 0u);

  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(first), shot);
  ASSERT_NE(Database().GetContour(contour), nullptr);
  EXPECT_EQ(Mask(first)->GetContours(0).at(contour), Database().GetContour(contour));
  EXPECT_TRUE(Database().GetMarkerDatabase().Contains(fullKeys));
  EXPECT_TRUE(Database().GetMarkerDatabase().Contains(reducedKeys));
  EXPECT_TRUE(Database().GetMarkerDatabase().GetPair(first, a, b));
  EXPECT_EQ(a, full);
  EXPECT_EQ(b, reduced);
  EXPECT_TRUE(Database().GetMarkerDatabase().GetPair2(first, a, b));
  EXPECT_EQ(Database().GetStitch(stitchId)->members.at(first), shot);
  EXPECT_TRUE(stitch->IsLinked(first, second));
  EXPECT_TRUE(stitch->IsLinked(second, first));

  // Redone and dropped from the history: the shot and its contour go with the action.
  kernel.RedoGroups(1);
  EXPECT_EQ(Shot(first), nullptr);
  kernel.ClearUndoBuffer();
  EXPECT_EQ(stitch->members.count(first), 0u);
}

TEST_F(ShotEdits, DeletingTheSelectedShotsIsOneNamedStepEvenWhenOneIsGrouped) {
  const int third = FileShot(10, 10);
  Shot(second)->SetGroup(2);
  SelectShots({first, second, third});
  EXPECT_TRUE(server.IsCommandEnabled(CshotKernel::kDeleteShotsCommand));
  server.ExecuteCommand(CshotKernel::kDeleteShotsCommand);
  EXPECT_EQ(Shot(first), nullptr);
  EXPECT_EQ(Shot(second), nullptr);
  EXPECT_EQ(Shot(third), nullptr);
  std::vector<CtbString> names;
  kernel.GetActionManager().GetUndoNames(names, 0);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].ToStdString(), "Delete shot");
  kernel.UndoGroups(1);
  EXPECT_NE(Shot(first), nullptr);
  EXPECT_NE(Shot(second), nullptr);
  EXPECT_NE(Shot(third), nullptr);
}

TEST_F(ShotEdits, DeletingIsDisabledWhenEverySelectedShotIsGrouped) {
  Shot(first)->SetGroup(1);
  Shot(second)->SetGroup(1);
  SelectShots({first, second});
  EXPECT_FALSE(server.IsCommandEnabled(CshotKernel::kDeleteShotsCommand));
  SelectShots({});
  EXPECT_FALSE(server.IsCommandEnabled(CshotKernel::kDeleteShotsCommand));
}

TEST_F(ShotEdits, ACameraChangeOfThreeShotsUndoesEachToItsOwnParameters) {
  const int third = FileShot(300, 200, 3000.0);
  Shot(second)->GetCamera().SetFrame(0, Parameters(2000.0));
  shots.BeginCameraEdit({first, second, third}, true);
  shots.UpdateCameraEdit({{first, Parameters(5.0)}, {second, Parameters(6.0)}, {third, Parameters(7.0)}});
  shots.UpdateCameraEdit({{first, Parameters(8.0)}, {second, Parameters(9.0)}, {third, Parameters(10.0)}});
  EXPECT_EQ(kernel.CanUndo(), 0);
  const int beforeCommit = recorder.Count(kCtbShotDomain, kCtbShotCameraChanged);
  shots.EndCameraEdit(true);
  EXPECT_EQ(kernel.CanUndo(), 1);
  // Filing the edit announces it once more.
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbShotCameraChanged), beforeCommit + 1);
  EXPECT_EQ(Shot(third)->GetCamera().GetFirstFocal(), 10.0);

  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(first)->GetCamera().GetFirstFocal(), 1000.0);
  EXPECT_EQ(Shot(second)->GetCamera().GetFirstFocal(), 2000.0);
  EXPECT_EQ(Shot(third)->GetCamera().GetFirstFocal(), 3000.0);
  EXPECT_TRUE(Database().IsModified());
}

TEST_F(ShotEdits, ACommittedEditBegunNotUndoableLeavesNoStepAndACancelledOneIsUndone) {
  shots.BeginCameraEdit({first}, false);
  shots.UpdateCameraEdit({{first, Parameters(5.0)}});
  shots.EndCameraEdit(true);
  EXPECT_EQ(kernel.CanUndo(), 0);
  EXPECT_EQ(Shot(first)->GetCamera().GetFirstFocal(), 5.0);

  shots.BeginCameraEdit({first}, true);
  shots.UpdateCameraEdit({{first, Parameters(9.0)}});
  const int before = recorder.Count(kCtbShotDomain, kCtbShotCameraChanged);
  shots.EndCameraEdit(false);
  EXPECT_EQ(Shot(first)->GetCamera().GetFirstFocal(), 5.0);
  EXPECT_EQ(kernel.CanUndo(), 0);
  // The undo announces its change; no extra notice for the kind.
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbShotCameraChanged), before + 1);
}

TEST_F(ShotEdits, UndoingATransformationAnnouncesTheCodeItReplaces) {
  shots.ChangeTransformation(first, 1);
  EXPECT_EQ(Shot(first)->GetViewUp(), 1);
  recorder.Clear();
  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(first)->GetViewUp(), 0);
  const auto changes = recorder.Of(kCtbShotDomain, kCtbShotTransformationChanged);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].previousCodes.at(first), 1);
  std::vector<CtbString> names;
  kernel.GetActionManager().GetRedoNames(names, 0);
  EXPECT_EQ(names.at(0).ToStdString(), "Image Transformation Change");
}

TEST_F(ShotEdits, CameraDevicesAreAddedDeletedAndEditedUndoably) {
  auto* added = new CtbCameraDevice();
  const int id = shots.AddCameraDevice(added);
  ASSERT_EQ(id, MakeElementId(kElementKindCameraDevice, 2));
  shots.ChangeFilmBack(id, 1, 20.0, 10.0);
  shots.ChangeFocal(id, 1, 30.0);
  shots.ChangeDistortion(id, 1, 0.1);
  shots.ChangePrincipalPoint(id, 1, 0.4, 0.6);
  shots.ChangeScan(id, 640, 480);
  EXPECT_EQ(added->GetFilmbackWidth(), 20.0);
  EXPECT_EQ(added->GetImageWidth(), 640);
  EXPECT_EQ(kernel.CanUndo(), 6);
  kernel.UndoGroups(5);
  EXPECT_EQ(added->GetFilmbackWidth(), 36.0);
  EXPECT_EQ(added->GetFov(), 50.0);
  EXPECT_EQ(added->GetDistortion(), 0.0);
  EXPECT_EQ(added->GetImageWidth(), 0);
  shots.DeleteCameraDevice(id);
  EXPECT_EQ(Database().GetCameraDevice(id), nullptr);
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbCameraDeviceReleased), 1);
  kernel.UndoGroups(1);
  EXPECT_EQ(Database().GetCameraDevice(id), added);
}

TEST_F(ShotEdits, RemovingTwoMaskContoursIsOneStepThatUndoesUnderTheirIds) {
  SelectShots({first});
  const int a = shots.AddMaskContour(first, 0, Square(0, 0), -1);
  const int b = shots.AddMaskContour(first, 0, Square(20, 20), -1);
  const int c = shots.AddMaskContour(first, 0, Square(40, 40), -1);
  Database().ClearSelection(kElementKindContour);
  EXPECT_FALSE(server.IsCommandEnabled(CshotKernel::kDeleteMaskContoursCommand));
  Database().AddToSelection(a);
  Database().AddToSelection(c);
  EXPECT_TRUE(server.IsCommandEnabled(CshotKernel::kDeleteMaskContoursCommand));
  server.ExecuteCommand(CshotKernel::kDeleteMaskContoursCommand);
  EXPECT_EQ(kernel.CanUndo(), 1);
  EXPECT_EQ(Mask(first)->GetContours(0).size(), 1u);
  EXPECT_NE(Database().GetContour(b), nullptr);
  kernel.UndoGroups(1);
  EXPECT_EQ(Mask(first)->GetContours(0).size(), 3u);
  EXPECT_EQ(Mask(first)->GetContours(0).at(a), Database().GetContour(a));
  EXPECT_EQ(Mask(first)->GetContours(0).at(c), Database().GetContour(c));
}

TEST_F(ShotEdits, AContourCreatedUndoneAndRedoneKeepsItsId) {
  shots.PostCreateContour(first, 0, Square(0, 0));
  const int id = MakeElementId(kElementKindContour, 1);
  ASSERT_NE(Database().GetContour(id), nullptr);
  kernel.UndoGroups(1);
  EXPECT_EQ(Database().GetContour(id), nullptr);
  EXPECT_TRUE(Mask(first)->GetContours(0).empty());
  kernel.RedoGroups(1);
  EXPECT_EQ(Mask(first)->GetContours(0).at(id), Database().GetContour(id));
}

TEST_F(ShotEdits, AMaskContourNeedsTheShotAndItsMask) {
  CtbPolygon2D* polygon = Square(0, 0);
  EXPECT_EQ(shots.AddMaskContour(MakeElementId(kElementKindShot, 77), 0, polygon, -1), -1);
  EXPECT_EQ(Database().GetContourIterator().Count(), 0);
  // Posted for a missing shot, it leaves no step (and the action frees the polygon).
  shots.PostCreateContour(MakeElementId(kElementKindShot, 77), 0, Square(0, 0));
  EXPECT_EQ(kernel.CanUndo(), 0);
  // Removing from a shot whose mask is gone leaves the contour filed.
  const int id = shots.AddMaskContour(first, 0, polygon, -1);
  Shot(first)->SetMask(nullptr);
  EXPECT_EQ(shots.RemoveMaskContour(first, 0, id), nullptr);
  EXPECT_EQ(Database().GetContour(id), polygon);
}

TEST_F(ShotEdits, ApplyingARotationGroupMakesOneStepPerDifferingShotAndPassesOverMatchingOnes) {
  const int third = FileShot(300, 200);
  CtbCameraParameters turned = Parameters(1000.0);
  turned.rotation = CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1);
  Shot(third)->GetCamera().SetFrame(0, turned);
  SelectShots({third});
  server.LoadGroup(CshotKernel::kRotationGroup);
  // The first selected shot already matches; the walk goes on to the other two.
  SelectShots({third, first, second});
  server.ApplyGroup(CshotKernel::kRotationGroup);
  EXPECT_EQ(kernel.CanUndo(), 2);
  CtbCameraParameters p;
  ASSERT_TRUE(Shot(second)->GetCamera().GetParameters(p, 0));
  EXPECT_EQ(p.rotation(0, 1), -1.0);
  // The selection lists the latest added first, so the first shot's change is the newest step.
  kernel.UndoGroups(1);
  ASSERT_TRUE(Shot(first)->GetCamera().GetParameters(p, 0));
  EXPECT_EQ(p.rotation(0, 1), 0.0);
  ASSERT_TRUE(Shot(second)->GetCamera().GetParameters(p, 0));
  EXPECT_EQ(p.rotation(0, 1), -1.0);
}

TEST_F(ShotEdits, AnOverlayGroupOfModeOneWithoutAFilePromptsAndChangesNothing) {
  SelectShots({first});
  CtbDataControl mode;
  mode.Init(CshotKernel::kOverlayModeId, -1, 1);
  server.SetData(mode);
  server.ApplyGroup(CshotKernel::kOverlayGroup);
  const auto prompts = recorder.Of(kCtbMessagePromptDomain, 0);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, "Inconsistent Overlay Data");
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(ShotEdits, SwitchingOverlayTypesSwapsTwoAndThreeInOneStep) {
  Shot(first)->SetOverlayMode(2);
  Shot(second)->SetOverlayMode(3);
  SelectShots({first, second});
  shots.SwitchOverlayTypes();
  EXPECT_EQ(Shot(first)->GetOverlayMode(), 3);
  EXPECT_EQ(Shot(second)->GetOverlayMode(), 2);
  EXPECT_EQ(recorder.Count(kCtbShotDomain, kCtbShotOverlayChanged), 1);
  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(first)->GetOverlayMode(), 2);
  EXPECT_EQ(Shot(second)->GetOverlayMode(), 3);
}

}  // namespace
