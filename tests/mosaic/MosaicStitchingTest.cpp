// Stitch editing through the commands, with the real engine on views of the synthetic world: two
// 320 x 240 views 40 degrees apart (225-pixel focal length, about 40 % shared), the second started
// from a camera turned 3 degrees off.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

#include "database/CtbCameraDevice.h"
#include "stitch/CtbIndexTable.h"
#include "tests/mosaic/MosaicKernelFixture.h"

namespace {

using mosaictest::MosaicKernelTest;
using testsupport::SceneCamera;

SceneCamera Pair(int i) {
  SceneCamera view = stitchtest::View(40 * i, i % 2 ? 2 : -2, 320, 240);
  view.focal = 225;
  view.contrast = 1.5;
  view.cx = 160;
  view.cy = 120;
  return view;
}

// Every marker of the project: (kind, face, shot, number) -> point.
std::map<std::vector<int>, std::pair<double, double>> AllMarkers(CtbMarkerDatabase& markers) {
  std::map<std::vector<int>, std::pair<double, double>> all;
  for (int p = 0; p < markers.GetSize(); ++p) {
    int keys[4];
    markers.GetKeysAt(0, p, keys);
    all[{keys[0], keys[1], keys[2], keys[3]}] = {markers.GetAt(p).x, markers.GetAt(p).y};
  }
  return all;
}

// Same neighbours, entries and measures.
bool SameTables(const CtbIndexTableMap& x, const CtbIndexTableMap& y) {
  if (x.Size() != y.Size()) return false;
  for (auto it = x.begin(), jt = y.begin(); it != x.end(); ++it, ++jt) {
    if (it->first != jt->first || !it->second != !jt->second) return false;
    if (it->second && (it->second->entries != jt->second->entries || it->second->length != jt->second->length))
      return false;
  }
  return true;
}

class TwoViewStitch : public MosaicKernelTest {
 protected:
  void SetUp() override {
    stitch = FileStitch(225.0);
    a = FileView(Pair(0), testsupport::CameraParametersOf(Pair(0)));
    b = FileView(Pair(1), stitchtest::PerturbedCamera(Pair(1), 0, 1, 0, 3));
  }

  CtbCameraParameters Camera(int id) {
    CtbCameraParameters camera;
    Database().GetShot(id)->GetCamera().GetParameters(camera, 0);
    return camera;
  }

  void AddAndStitch(int id) {
    SelectShots({id});
    server.ExecuteCommand(CmosKernel::kAddAndStitchShotCommand);
  }

  CtbStitch* stitch = nullptr;
  int a = -1;
  int b = -1;
};

TEST_F(TwoViewStitch, StitchingTheSecondShotLinksItAndFilesTiePointsAndUndoRedoRestoreExactly) {
  AddAndStitch(a);
  ASSERT_EQ(stitch->members.count(a), 1u);
  EXPECT_EQ(Database().GetShot(a)->GetGroup(), 1);

  server.ExecuteCommand(CmosKernel::kAddShotsCommand);  // a is a member already: nothing to add
  SelectShots({b});
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kAddShotsCommand));
  server.ExecuteCommand(CmosKernel::kAddShotsCommand);
  ASSERT_EQ(stitch->members.count(b), 1u);

  const CtbCameraParameters before = Camera(b);
  const auto markersBefore = AllMarkers(Database().GetMarkerDatabase());
  const auto linksBefore = stitch->links;
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kStitchShotsCommand));
  server.ExecuteCommand(CmosKernel::kStitchShotsCommand);
  ASSERT_EQ(Database().GetShot(b)->GetGroup(), 1);
  EXPECT_TRUE(stitch->IsLinked(a, b));
  EXPECT_TRUE(stitch->IsLinked(b, a));
  // b's feature points were detected and its matched points filed on a under b's numbers.
  int first = 0, last = 0;
  ASSERT_TRUE(Database().GetMarkerDatabase().GetPair(b, first, last));
  int tiePoints = 0;
  for (const auto& [keys, point] : AllMarkers(Database().GetMarkerDatabase()))
    if (keys[0] == 4 && keys[2] == a && keys[3] >= first && keys[3] <= last) ++tiePoints;
  EXPECT_GT(tiePoints, 20);
  // The solved camera turned back towards the truth.
  const CtbMatrix33 solved = Camera(b).rotation * Camera(a).rotation.Transpose();
  EXPECT_LT(testsupport::RotationGapDegrees(solved, testsupport::RelativeRotation(Pair(0), Pair(1))), 0.2);

  const CtbCameraParameters after = Camera(b);
  const auto markersAfter = AllMarkers(Database().GetMarkerDatabase());
  const auto linksAfter = stitch->links;
  kernel.UndoGroups(1);
  EXPECT_TRUE(Camera(b) == before);
  EXPECT_EQ(Database().GetShot(b)->GetGroup(), 0);
  EXPECT_EQ(AllMarkers(Database().GetMarkerDatabase()), markersBefore);
  EXPECT_EQ(stitch->links, linksBefore);
  kernel.RedoGroups(1);
  EXPECT_TRUE(Camera(b) == after);
  EXPECT_EQ(Database().GetShot(b)->GetGroup(), 1);
  EXPECT_EQ(AllMarkers(Database().GetMarkerDatabase()), markersAfter);
  EXPECT_EQ(stitch->links, linksAfter);
  EXPECT_EQ(mosaic.Outstanding(), 0);

  // Unstitching takes the links and b's tie points off a; undo puts them back.
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kUnstitchShotsCommand));
  server.ExecuteCommand(CmosKernel::kUnstitchShotsCommand);
  EXPECT_EQ(Database().GetShot(b)->GetGroup(), 0);
  EXPECT_FALSE(stitch->IsLinked(a, b));
  for (const auto& [keys, point] : AllMarkers(Database().GetMarkerDatabase()))
    EXPECT_FALSE(keys[2] == a && keys[3] >= first && keys[3] <= last) << keys[3];
  kernel.UndoGroups(1);
  EXPECT_EQ(Database().GetShot(b)->GetGroup(), 1);
  EXPECT_TRUE(stitch->IsLinked(a, b));
  EXPECT_EQ(AllMarkers(Database().GetMarkerDatabase()), markersAfter);
  kernel.RedoGroups(1);
  EXPECT_EQ(Database().GetShot(b)->GetGroup(), 0);
}

TEST_F(TwoViewStitch, AShotThatCannotBeStitchedLeavesNoStep) {
  AddAndStitch(a);
  // A view of another part of the world shares nothing with a.
  const int far = FileView(Pair(4), testsupport::CameraParametersOf(Pair(4)));
  const int steps = kernel.CanUndo();
  AddAndStitch(far);
  EXPECT_EQ(Database().GetShot(far)->GetGroup(), 0);
  // The membership step stays; the failed stitch left nothing.
  EXPECT_EQ(kernel.CanUndo(), steps + 1);
}

TEST_F(TwoViewStitch, PreparingToDeleteErasesTheMarkersAndUndoGivesThemBackWithTheirNumbers) {
  AddAndStitch(a);
  mosaic.ExtractShotMarkers(b);
  const auto before = AllMarkers(Database().GetMarkerDatabase());
  int first = 0, last = 0;
  ASSERT_TRUE(Database().GetMarkerDatabase().GetPair(b, first, last));
  SelectShots({b});
  server.ExecuteCommand(CmosKernel::kPrepareDeleteShotsCommand);
  EXPECT_FALSE(Database().GetMarkerDatabase().GetPair(b, first, last));
  for (const auto& [keys, point] : AllMarkers(Database().GetMarkerDatabase())) EXPECT_NE(keys[2], b);
  kernel.UndoGroups(1);
  EXPECT_EQ(AllMarkers(Database().GetMarkerDatabase()), before);
  EXPECT_TRUE(Database().GetMarkerDatabase().GetPair(b, first, last));
}

TEST_F(TwoViewStitch, AFailedAdjustmentRestoresTheCamerasAndLeavesNoStep) {
  AddAndStitch(a);
  AddAndStitch(b);
  ASSERT_EQ(stitch->CountGroupedShots(), 2);
  // Flat with a fixed distortion: there is nothing to solve, so the engine fails.
  stitch->focalState = CmosKernel::kModeFlat;
  stitch->distortionState = 1;
  const CtbCameraParameters cameraA = Camera(a);
  const CtbCameraParameters cameraB = Camera(b);
  const int steps = kernel.CanUndo();
  mosaic.PostAutoAdjust(stitch);
  EXPECT_TRUE(Camera(a) == cameraA);
  EXPECT_TRUE(Camera(b) == cameraB);
  EXPECT_EQ(kernel.CanUndo(), steps);
  const auto prompts = listener.Texts(kCtbMessagePromptDomain);
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back(), "Unable to find focal and distortion.");
}

TEST_F(TwoViewStitch, AnAdjustmentUndoesToTheReferenceFocalItStartedFrom) {
  AddAndStitch(a);
  AddAndStitch(b);
  stitch->panoramaCamera.focal = 300.0;
  const CtbCameraParameters cameraB = Camera(b);
  server.ExecuteCommand(CmosKernel::kAutoAdjustCommand);
  if (kernel.CanUndo() == 0) GTEST_SKIP() << "the adjustment found nothing to change";
  kernel.UndoGroups(1);
  EXPECT_NEAR(stitch->panoramaCamera.focal, 300.0, 1e-9);
  EXPECT_TRUE(Camera(b) == cameraB);
}

TEST_F(TwoViewStitch, EqualisationUndoRedoUndoLeavesTheRecordedTables) {
  AddAndStitch(a);
  AddAndStitch(b);
  mosaic.SetShotImage(a, stitchtest::World().RenderColour(Pair(0)));
  mosaic.SetShotImage(b, stitchtest::World().RenderColour(Pair(1)));
  server.ExecuteCommand(CmosKernel::kEqualizeCommand);
  ASSERT_EQ(kernel.CanUndo(), 5);
  const CtbIndexTableMap* tables = Database().GetShot(a)->GetPairEqualizations();
  ASSERT_NE(tables, nullptr);
  const CtbIndexTableMap recorded(*tables);
  EXPECT_EQ(listener.Count(kCmosShotEqualizedDomain), 2);
  kernel.UndoGroups(1);
  EXPECT_EQ(Database().GetShot(a)->GetPairEqualizations(), nullptr);
  kernel.RedoGroups(1);
  kernel.UndoGroups(1);
  kernel.RedoGroups(1);
  ASSERT_NE(Database().GetShot(a)->GetPairEqualizations(), nullptr);
  EXPECT_TRUE(SameTables(*Database().GetShot(a)->GetPairEqualizations(), recorded));
  EXPECT_TRUE(server.IsCommandEnabled(CmosKernel::kRemoveEqualizationCommand));
}

TEST_F(TwoViewStitch, AFocalLengthSetForTheMembersIsOneNamedStep) {
  AddAndStitch(a);
  auto* device = new CtbCameraDevice();
  Database().AddCameraDevice(device, false);
  // 320 pixels over 36 mm: 8.89 pixels a millimetre; 27 mm is 240 pixels.
  Set(CmosKernel::kFocalLengthId, 27.0);
  std::vector<CtbString> names;
  kernel.GetActionManager().GetUndoNames(names, 0);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back().ToStdString(), "Change Focal");
  EXPECT_NEAR(stitch->focal, 240.0, 1e-6);
  kernel.UndoGroups(1);
  EXPECT_EQ(stitch->focal, 225.0);
}

}  // namespace
