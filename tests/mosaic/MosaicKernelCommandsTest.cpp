// The render-area commands, the tie-point export, focal, distortion and calibration as one step, and
// the Close Panorama mode finished with the real engine.
#include <gtest/gtest.h>

#include "tests/mosaic/MosaicKernelFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using mosaictest::MosaicKernelTest;

class RenderAreaCommands : public MosaicKernelTest {
 protected:
  void SetUp() override { stitch = FileStitch(500.0); }
  CtbStitch* stitch = nullptr;
};

TEST_F(RenderAreaCommands, UsingTheAreaTakesItsCameraAndClearingItLeavesTheCamera) {
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kUseRenderAreaCommand));
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kClearRenderAreaCommand));
  CtbCameraParameters drawn;
  drawn.focal = 812.5;
  drawn.rotation = CtbMatrix33(0, 0, 1, 0, 1, 0, -1, 0, 0);
  stitch->extraValue = 2;
  stitch->secondCamera = drawn;
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kUseRenderAreaCommand));
  listener.Clear();
  server.ExecuteCommand(CmosKernel::kUseRenderAreaCommand);
  EXPECT_TRUE(stitch->panoramaCamera == drawn);
  EXPECT_EQ(listener.Count(kCmosStitchDomain), 1);
  EXPECT_TRUE(Database().IsModified());

  server.ExecuteCommand(CmosKernel::kClearRenderAreaCommand);
  EXPECT_EQ(stitch->extraValue, 0);
  EXPECT_TRUE(stitch->secondCamera == drawn);
  EXPECT_FALSE(server.IsCommandEnabled(CmosKernel::kUseRenderAreaCommand));
}

TEST_F(RenderAreaCommands, TiePointsSharedByTwoShotsAreWrittenAsTracks) {
  auto file = [&](int id, int number, double x, double y) {
    const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, id, number};
    Database().GetMarkerDatabase().Set(CtbMarker(x, y), keys);
  };
  file(1, 7, 10.9, 20.2);
  file(2, 7, 110.5, 21.7);
  file(1, 8, 30, 40);  // only p holds it
  file(1, 9, 5.5, 6.5);
  file(2, 9, 105, 7);
  testsupport::TempFolder folder;
  ASSERT_TRUE(mosaic.ExportTiePoints(1, 2, CtbString(folder.File("p.txt")), CtbString(folder.File("q.txt"))));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("p.txt")),
            "pointTrack\t\"Helper 7\"\trgb( 0 0 0 )\n{\n\t0\t10\t20\n}\n"
            "pointTrack\t\"Helper 9\"\trgb( 0 0 0 )\n{\n\t0\t5\t6\n}\n");
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("q.txt")),
            "pointTrack\t\"Helper 7\"\trgb( 0 0 0 )\n{\n\t0\t110\t21\n}\n"
            "pointTrack\t\"Helper 9\"\trgb( 0 0 0 )\n{\n\t0\t105\t7\n}\n");
  // A second file that cannot be made: neither is written.
  EXPECT_FALSE(mosaic.ExportTiePoints(1, 2, CtbString(folder.File("p2.txt")),
                                      CtbString(folder.File("missing/q2.txt"))));
  EXPECT_EQ(testsupport::RunCommand("ls '" + folder.Path() + "'"), "p.txt\nq.txt\n");
}

TEST_F(RenderAreaCommands, FocalDistortionAndCalibrationAreOneStep) {
  CtbCameraParameters camera;
  camera.focal = 500.0;
  const int outsider = FileView(stitchtest::View(0), camera, false);
  mosaic.PostFocalDistoCalibration(stitch, 640.0, 0.05, 0.3);
  EXPECT_EQ(stitch->focal, 640.0);
  EXPECT_EQ(stitch->distortion, 0.05);
  EXPECT_EQ(stitch->calibrationValue, 0.3);
  EXPECT_EQ(Database().GetShot(outsider)->GetCamera().GetFirstFocal(), 640.0);
  EXPECT_EQ(Database().GetShot(outsider)->GetCamera().GetFirstDistortion(), 0.05);
  ASSERT_EQ(kernel.CanUndo(), 1);
  kernel.UndoGroups(1);
  EXPECT_EQ(stitch->calibrationValue, -1.0);
  EXPECT_EQ(kernel.CanUndo(), 0);
}

// Three views in a row, all stitched; the Close Panorama mode stitches the last one again by the
// real engine, adjusts every camera and files all of it as one undo group.
testsupport::SceneCamera RowView(int i) {
  testsupport::SceneCamera view = stitchtest::View(35 * i, i % 2 ? 1.5 : -1.5, 320, 240);
  view.focal = 225;
  view.contrast = 1.5;
  view.cx = 160;
  view.cy = 120;
  return view;
}

class ClosePanoramaWithTheEngine : public MosaicKernelTest {
 protected:
  void SetUp() override {
    stitch = FileStitch(225.0);
    for (int i = 0; i < 3; ++i) {
      ids[i] = FileView(RowView(i), testsupport::CameraParametersOf(RowView(i)));
      SelectShots({ids[i]});
      server.ExecuteCommand(CmosKernel::kAddAndStitchShotCommand);
    }
  }
  std::map<int, CtbCameraParameters> Cameras() {
    std::map<int, CtbCameraParameters> cameras;
    for (int id : ids) Database().GetShot(id)->GetCamera().GetParameters(cameras[id], CtbCamera::kFirstFrame);
    return cameras;
  }
  CtbStitch* stitch = nullptr;
  int ids[3] = {-1, -1, -1};
};

TEST_F(ClosePanoramaWithTheEngine, FinishingTheModeStitchesAdjustsAndUndoesAsOneGroup) {
  ASSERT_EQ(stitch->CountGroupedShots(), 3);
  const auto camerasBefore = Cameras();
  const auto linksBefore = stitch->links;
  const int stepsBefore = kernel.CanUndo();
  SelectShots({ids[2]});
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kClosePanoramaCommand));
  server.ExecuteCommand(CmosKernel::kClosePanoramaCommand);
  ASSERT_TRUE(mosaic.IsSpecialMode());
  ASSERT_TRUE(server.IsCommandEnabled(CmosKernel::kStitchShotsCommand));
  listener.Clear();
  server.ExecuteCommand(CmosKernel::kStitchShotsCommand);
  EXPECT_FALSE(mosaic.IsSpecialMode());
  EXPECT_EQ(listener.Count(kCmosSpecialModeDomain), 1);
  EXPECT_TRUE(listener.Texts(kCtbMessagePromptDomain).empty()) << "the stitch and the adjustment succeeded";
  EXPECT_TRUE(stitch->IsLinked(ids[1], ids[2]));
  const CtbMatrix33 r1 = Database().GetShot(ids[1])->GetCamera().GetFirstRotation();
  const CtbMatrix33 r2 = Database().GetShot(ids[2])->GetCamera().GetFirstRotation();
  EXPECT_LT(testsupport::RotationGapDegrees(r2 * r1.Transpose(), testsupport::RelativeRotation(RowView(1), RowView(2))),
            0.5);
  ASSERT_GT(kernel.CanUndo(), stepsBefore);
  kernel.UndoGroups(1);
  EXPECT_EQ(kernel.CanUndo(), stepsBefore);
  const auto camerasAfter = Cameras();
  for (int id : ids) EXPECT_TRUE(camerasAfter.at(id) == camerasBefore.at(id)) << id;
  for (const auto& [a, row] : linksBefore)
    for (const auto& [b, linked] : row) EXPECT_EQ(stitch->IsLinked(a, b), linked) << a << " " << b;
}

}  // namespace
