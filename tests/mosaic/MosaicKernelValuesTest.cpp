#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/CtbCameraDevice.h"
#include "database/CtbHotSpot.h"
#include "geometry/Rotations.h"
#include "tests/mosaic/MosaicKernelFixture.h"

namespace {

using mosaictest::MosaicKernelTest;

// A stitch over one 3000 x 2000 shot with a 36 x 24 mm device: 83.33 pixels a millimetre.
class StitchValues : public MosaicKernelTest {
 protected:
  void SetUp() override {
    auto* device = new CtbCameraDevice();
    const int deviceId = Database().AddCameraDevice(device, false);
    CtbCameraParameters camera;
    camera.focal = 2500.0;
    shot = FileView(stitchtest::View(0, 0, 3000, 2000), camera, false);
    Database().GetShot(shot)->GetCamera().SetCameraDeviceId(deviceId);
    stitch = FileStitch(2500.0);
    stitch->members[shot] = Database().GetShot(shot);
    Database().GetRenderParams().referenceHeight = 1000;
    listener.Clear();
  }

  int shot = -1;
  CtbStitch* stitch = nullptr;
};

TEST_F(StitchValues, WithNoStitchSelectedNothingAnswersAndEveryCommandIsDisabled) {
  Database().ClearSelection(kElementKindStitch);
  for (CtbDataId id = 5000004; id <= 5000059; ++id) EXPECT_TRUE(Query(id).IsUnanswered()) << id;
  for (CtbDataId id = 5000062; id <= 5000090; ++id) EXPECT_FALSE(server.IsCommandEnabled(id)) << id;
}

TEST_F(StitchValues, ReferenceAnglesReadAndWriteInDegrees) {
  stitch->panoramaCamera.rotation = EulerToMatrixZYX(0.1, -0.2, 0.3);
  EXPECT_NEAR(Query(CmosKernel::kViewAngleAId).GetDouble(), 0.1 * 180 / M_PI, 1e-9);
  EXPECT_NEAR(Query(CmosKernel::kViewAngleBId).GetDouble(), -0.2 * 180 / M_PI, 1e-9);
  Set(CmosKernel::kViewAngleCId, 45.0);
  EXPECT_NEAR(Query(CmosKernel::kViewAngleCId).GetDouble(), 45.0, 1e-9);
  EXPECT_NEAR(Query(CmosKernel::kViewAngleAId).GetDouble(), 0.1 * 180 / M_PI, 1e-9);
  EXPECT_EQ(listener.Count(kCmosStitchDomain), 1);
  // A half turn about the first axis reads +180, never -180.
  stitch->panoramaCamera.rotation = CtbMatrix33(1, 0, 0, 0, -1, 0, 0, 0, -1);
  EXPECT_EQ(std::fabs(Query(CmosKernel::kViewAngleAId).GetDouble()), 180.0);
  EXPECT_GE(Query(CmosKernel::kViewAngleAId).GetDouble(), 0.0);
}

TEST_F(StitchValues, TheViewingAngleFollowsTheReferenceFocalAndRefusesTheEnds) {
  stitch->panoramaCamera.focal = 500.0;
  EXPECT_NEAR(Query(CmosKernel::kViewingAngleId).GetDouble(), 90.0, 1e-9);
  Set(CmosKernel::kViewingAngleId, 60.0);
  EXPECT_NEAR(stitch->panoramaCamera.focal, 500.0 / std::tan(M_PI / 6), 1e-9);
  for (double bad : {0.0, 180.0, -5.0}) Set(CmosKernel::kViewingAngleId, bad);
  const auto texts = listener.Texts(CtbDataRejectedNotifier::kDomain);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Viewing Angle must be between 0 and 180.");
}

TEST_F(StitchValues, FocalLengthInMillimetresWithItsFloorAndRefusals) {
  EXPECT_NEAR(Query(CmosKernel::kFocalLengthId).GetDouble(), 30.0, 1e-9);
  stitch->focal = 500.0;  // 6 mm reads back as 10
  EXPECT_EQ(Query(CmosKernel::kFocalLengthId).GetDouble(), 10.0);
  Set(CmosKernel::kFocalLengthId, 9.5);
  Set(CmosKernel::kFocalLengthId, 0.0);
  Set(CmosKernel::kFieldOfViewId, 180.0);
  Set(CmosKernel::kFieldOfViewId, 170.0);  // about 1.3 mm
  const auto texts = listener.Texts(CtbDataRejectedNotifier::kDomain);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].rfind("The value you entered yields to a focal length lesser than 10 mm.", 0), 0u);
  EXPECT_EQ(texts[1], "Focal Length must be greater than 0.");
  EXPECT_EQ(texts[2], "Field of View must be between 0 and 180.");
  EXPECT_EQ(texts[3], texts[0]);
  EXPECT_EQ(stitch->focal, 500.0);
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(StitchValues, WithTwoStitchesSelectedTheCameraValuesAreUnanswered) {
  CtbStitch* other = FileStitch(100.0);
  // The latest added stands first in the selection.
  Database().Select(other->id);
  Database().AddToSelection(stitch->id);
  EXPECT_TRUE(Query(CmosKernel::kFocalLengthId).IsUnanswered());
  EXPECT_TRUE(Query(CmosKernel::kMosaicModeId).IsUnanswered());
  EXPECT_FALSE(Query(CmosKernel::kViewingAngleId).IsUnanswered());
}

TEST_F(StitchValues, FlatModeGivesEveryShotTheFlatFocalAndLeavingItRestoresTheSavedOne) {
  CtbCameraParameters camera;
  const int outsider = FileView(stitchtest::View(0), camera, false);
  SetUInt(CmosKernel::kMosaicModeId, 2);
  EXPECT_EQ(stitch->focal, CmosKernel::kFlatFocal);
  EXPECT_EQ(Database().GetShot(shot)->GetCamera().GetFirstFocal(), CmosKernel::kFlatFocal);
  EXPECT_EQ(Database().GetShot(outsider)->GetCamera().GetFirstFocal(), CmosKernel::kFlatFocal);
  EXPECT_TRUE(Query(CmosKernel::kFocalLengthId).IsUnanswered());
  SetUInt(CmosKernel::kMosaicModeId, 0);
  EXPECT_EQ(stitch->focal, 2500.0);
  EXPECT_EQ(Database().GetShot(outsider)->GetCamera().GetFirstFocal(), 2500.0);
  EXPECT_NEAR(stitch->panoramaCamera.focal, 2500.0, 1e-6);
}

TEST_F(StitchValues, AStitchWithoutFocalTakesTheNewFocalForItsReference) {
  stitch->focal = 0.0;
  stitch->panoramaCamera.focal = 0.0;
  mosaic.SetStitchFocalDisto(stitch, 800.0, 0.0);
  EXPECT_EQ(stitch->panoramaCamera.focal, 800.0);
  mosaic.SetStitchFocalDisto(stitch, 1600.0, 0.0);
  EXPECT_EQ(stitch->panoramaCamera.focal, 1600.0);
  mosaic.SetStitchFocalDisto(stitch, 800.0, 0.0);
  EXPECT_EQ(stitch->panoramaCamera.focal, 800.0);
}

TEST_F(StitchValues, ModeListsFollowTheMembers) {
  EXPECT_EQ(Query(CmosKernel::kMosaicModeListId).GetItemCount(), 3);
  EXPECT_EQ(Query(CmosKernel::kMosaicModeListId).GetTextItem(2).ToStdString(), "Flat Stitch");
  CtbCameraParameters camera;
  const int second = FileView(stitchtest::View(0), camera, false);
  stitch->members[second] = Database().GetShot(second);
  EXPECT_EQ(Query(CmosKernel::kMosaicModeListId).GetItemCount(), 2);
  EXPECT_EQ(Query(CmosKernel::kDistortionModeListId).GetTextItem(1).ToStdString(), "Fixed");
}

// Enabling rules as (selection, state) cases.
struct EnablingCase {
  const char* name;
  int grouped;         // members 0..grouped-1 get group 1
  int members;         // of three shots
  int selected;        // -1 none, else the index of the one selected shot
  bool special;
  CtbDataId command;
  bool enabled;
};

class CommandEnabling : public MosaicKernelTest, public testing::WithParamInterface<EnablingCase> {};

TEST_P(CommandEnabling, FollowsTheRule) {
  const EnablingCase& c = GetParam();
  CtbStitch* stitch = FileStitch(500.0);
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(FileView(stitchtest::View(30 * i), CtbCameraParameters(), false));
    CtbShot* shot = Database().GetShot(ids.back());
    if (i < c.members) stitch->members[ids.back()] = shot;
    if (i < c.grouped) shot->SetGroup(1);
  }
  if (c.selected >= 0) SelectShots({ids[static_cast<size_t>(c.selected)]});
  mosaic.SetSpecialMode(c.special);
  EXPECT_EQ(server.IsCommandEnabled(c.command), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CommandEnabling,
    testing::Values(EnablingCase{"AddOutsider", 0, 1, 2, false, CmosKernel::kAddShotsCommand, true},
                    EnablingCase{"AddMember", 0, 1, 0, false, CmosKernel::kAddShotsCommand, false},
                    EnablingCase{"AddNothingSelected", 0, 1, -1, false, CmosKernel::kAddShotsCommand, false},
                    EnablingCase{"RemoveMember", 0, 2, 1, false, CmosKernel::kRemoveShotsCommand, true},
                    EnablingCase{"RemoveOnlyGrouped", 1, 2, 0, false, CmosKernel::kRemoveShotsCommand, false},
                    EnablingCase{"StitchUngroupedMember", 1, 2, 1, false, CmosKernel::kStitchShotsCommand, true},
                    EnablingCase{"StitchGroupedMember", 1, 2, 0, false, CmosKernel::kStitchShotsCommand, false},
                    EnablingCase{"StitchGroupedInCloseMode", 2, 3, 0, true, CmosKernel::kStitchShotsCommand, true},
                    EnablingCase{"UnstitchOfTwoGrouped", 2, 2, 1, false, CmosKernel::kUnstitchShotsCommand, true},
                    EnablingCase{"UnstitchOnlyGrouped", 1, 2, 0, false, CmosKernel::kUnstitchShotsCommand, false},
                    EnablingCase{"UnstitchInCloseMode", 2, 2, 1, true, CmosKernel::kUnstitchShotsCommand, false},
                    EnablingCase{"AddAndStitchFirst", 0, 0, 0, false, CmosKernel::kAddAndStitchShotCommand, true},
                    EnablingCase{"AddAndStitchLater", 1, 1, 1, false, CmosKernel::kAddAndStitchShotCommand, false},
                    EnablingCase{"AdjustTwoGrouped", 2, 2, -1, false, CmosKernel::kAutoAdjustCommand, true},
                    EnablingCase{"AdjustOneGrouped", 1, 2, -1, false, CmosKernel::kAutoAdjustCommand, false},
                    EnablingCase{"AdjustInCloseMode", 2, 2, -1, true, CmosKernel::kAutoAdjustCommand, false},
                    EnablingCase{"EqualizeMembers", 0, 1, -1, false, CmosKernel::kEqualizeCommand, true},
                    EnablingCase{"EqualizeEmpty", 0, 0, -1, false, CmosKernel::kEqualizeCommand, false},
                    EnablingCase{"PrepareDeleteAlways", 0, 0, -1, true, CmosKernel::kPrepareDeleteShotsCommand, true},
                    EnablingCase{"NoOperation", 2, 3, 0, false, 5000062, false}),
    [](const testing::TestParamInfo<EnablingCase>& info) { return info.param.name; });

class HotSpotValues : public MosaicKernelTest {
 protected:
  void SetUp() override {
    FileStitch(500.0);
    auto* spot = new CtbHotSpot();
    spot->AppendNode({0, 0, 1});
    spot->SetUrl(CtbString("example.org"));
    spot->SetTargetKind(CtbHotSpot::kTargetSame);
    id = mosaic.InsertContour(spot, -1);
    listener.Clear();
  }
  CtbHotSpot* Spot() { return dynamic_cast<CtbHotSpot*>(Database().GetContour(id)); }
  int id = -1;
};

TEST_F(HotSpotValues, LinkAndViewValuesOfTheSelectedHotSpot) {
  EXPECT_EQ(Query(CmosKernel::kHotSpotUrlId).GetString().ToStdString(), "example.org");
  EXPECT_FALSE(Query(CmosKernel::kHotSpotPanId).IsEnabled());
  EXPECT_EQ(Query(CmosKernel::kHotSpotTargetListId).GetItemCount(), 3);
  CtbDataControl link;
  link.Init(CmosKernel::kHotSpotViewLinkId);
  link.SetChar(1);
  server.SetData(link);
  EXPECT_EQ(Spot()->GetTargetKind(), CtbHotSpot::kTargetPlug);
  EXPECT_TRUE(Query(CmosKernel::kHotSpotPanId).IsEnabled());
  EXPECT_EQ(Query(CmosKernel::kHotSpotTargetListId).GetItemCount(), 5);
  SetInt(CmosKernel::kHotSpotPanId, 90);
  EXPECT_EQ(Spot()->GetViewPan(), 90);
  link.SetChar(0);
  server.SetData(link);
  EXPECT_EQ(Spot()->GetTargetKind(), CtbHotSpot::kTargetSame);
}

TEST_F(HotSpotValues, OutOfRangeViewValuesAreRefusedWithTheirTexts) {
  SetInt(CmosKernel::kHotSpotPanId, 181);
  SetInt(CmosKernel::kHotSpotTiltId, -91);
  SetInt(CmosKernel::kHotSpotFovId, 3);
  SetInt(CmosKernel::kHotSpotFovId, 0);
  const auto texts = listener.Texts(CtbDataRejectedNotifier::kDomain);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Initial pan must be an integer between -180 and 180.");
  EXPECT_EQ(texts[1], "Initial tilt must be an integer between -90 and 90.");
  EXPECT_EQ(texts[2], "Initial FOV must be an integer between 5 and 180 or can be 0.");
  EXPECT_EQ(Spot()->GetViewPan(), 0);
  EXPECT_EQ(Spot()->GetViewFov(), 0);
}

TEST_F(HotSpotValues, WithTwoHotSpotsSelectedOnlyTheUrlKindsAnswer) {
  auto* other = new CtbHotSpot();
  const int second = mosaic.InsertContour(other, -1);
  Database().AddToSelection(id);
  ASSERT_TRUE(Database().IsSelected(second));
  EXPECT_TRUE(Query(CmosKernel::kHotSpotUrlId).IsUnanswered());
  EXPECT_EQ(Query(CmosKernel::kHotSpotUrlKindListId).GetItemCount(), 4);
}

TEST_F(HotSpotValues, EveryStepOfANodeDragIsAnnounced) {
  mosaic.PostMoveContourNodes(id, {0});
  mosaic.ContinueMoveContourNodes(0, 0, 1);
  mosaic.ContinueMoveContourNodes(0, 0, 1);
  mosaic.EndMoveContourNodes();
  EXPECT_EQ(listener.Count(kCmosHotSpotDomain), 3);
  EXPECT_EQ(Spot()->GetNode(0), CtbVect3<double>(0, 0, 3));
}

TEST_F(HotSpotValues, DeletingNodesWritesIntoTheFiledHotSpot) {
  Spot()->AppendNode({1, 0, 1});
  Spot()->AppendNode({1, 1, 1});
  CtbHotSpot* filed = Spot();
  CtbHotSpot::Iterator it;
  filed->GetNodesIterator(it);
  mosaic.PostDeleteContourNodes(id, {it});
  EXPECT_EQ(Spot(), filed);
  EXPECT_EQ(filed->GetNodeCount(), 2);
  EXPECT_EQ(filed->GetUrl().ToStdString(), "example.org");
  kernel.UndoGroups(1);
  EXPECT_EQ(filed->GetNodeCount(), 3);
}

TEST_F(HotSpotValues, AMoveOfHotSpotsCanBeTurned) {
  Spot()->AppendNode({1, 0, 1});
  mosaic.PostMoveContours({id});
  const CtbMatrix33 quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);
  ASSERT_NE(mosaic.RotateMovingHotSpots(quarter), nullptr);
  mosaic.EndMoveContours();
  EXPECT_EQ(Spot()->GetNode(0), CtbVect3<double>(0, 0, 1));
  EXPECT_EQ(Spot()->GetNode(1), CtbVect3<double>(0, 1, 1));
  EXPECT_EQ(kernel.CanUndo(), 1);
}

}  // namespace
