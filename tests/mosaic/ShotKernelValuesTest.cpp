#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/CtbLocator.h"
#include "tests/mosaic/ShotKernelFixture.h"

namespace {

using shottest::Parameters;
using shottest::ShotKernelTest;

class ShotValues : public ShotKernelTest {
 protected:
  void SetUp() override {
    shot = FileShot(3000, 2000, 1200.0);
    Shot(shot)->SetImagePlaneKind(1);
    SelectShots({shot});
    recorder.Clear();
  }

  std::vector<std::string> Items(const CtbDataControl& control) {
    std::vector<std::string> texts;
    for (const auto& [key, item] : control.GetItems()) texts.push_back(std::to_string(key) + " " + control.GetTextItem(key).ToStdString());
    return texts;
  }

  int shot = -1;
};

TEST_F(ShotValues, WithNothingSelectedNoValueIsAnswered) {
  SelectShots({});
  for (CtbDataId id = 4000009; id <= 4000072; ++id) EXPECT_TRUE(Query(id).IsUnanswered()) << id;
}

TEST_F(ShotValues, WithTwoShotsSelectedOnlyTheSelectionWideValuesAnswer) {
  const int other = FileShot(100, 100);
  SelectShots({shot, other});
  CtbDataControl element = Query(CshotKernel::kShotElementId);
  ASSERT_FALSE(element.IsUnanswered());
  EXPECT_EQ(element.GetInt(), -1);
  EXPECT_EQ(Query(CshotKernel::kTransformationListId).GetItemCount(), 6);
  EXPECT_EQ(Query(CshotKernel::kTransformationListId).GetTextItem(2).ToStdString(), "90° CCW");
  EXPECT_TRUE(Query(CshotKernel::kImageWidthId).IsUnanswered());

  SetUInt(CshotKernel::kTransformationId, 3);
  EXPECT_EQ(Shot(shot)->GetViewUp(), 3);
  EXPECT_EQ(Shot(other)->GetViewUp(), 3);
  EXPECT_EQ(kernel.CanUndo(), 2);
  kernel.UndoGroups(1);
  EXPECT_EQ(Shot(shot)->GetViewUp(), 0);
  EXPECT_EQ(Shot(other)->GetViewUp(), 0);
}

TEST_F(ShotValues, A35mmFocalSetsThePixelFocalOfTheCurrentFrame) {
  SetDouble(CshotKernel::kFocal35Id, 50.0);
  CtbCameraParameters p;
  ASSERT_TRUE(Shot(shot)->GetCamera().GetParameters(p, 0));
  EXPECT_NEAR(p.focal, 4166.666666666667, 1e-9);
  EXPECT_NEAR(Query(CshotKernel::kFocal35Id).GetDouble(), 50.0, 1e-12);
  EXPECT_EQ(kernel.CanUndo(), 1);
}

TEST_F(ShotValues, ATinyFocalIsRefusedWithItsReason) {
  SetDouble(CshotKernel::kFocal35Id, 0.0001);
  CtbCameraParameters p;
  ASSERT_TRUE(Shot(shot)->GetCamera().GetParameters(p, 0));
  EXPECT_EQ(p.focal, 1200.0);
  const auto refused = recorder.Of(CtbDataRejectedNotifier::kDomain, 0);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].text, "Focal must be greater than 0.");
  EXPECT_EQ(kernel.CanUndo(), 0);
}

TEST_F(ShotValues, The35mmFocalOfAShotOfAnotherPlaneKindIsUnanswered) {
  Shot(shot)->SetImagePlaneKind(0);
  EXPECT_TRUE(Query(CshotKernel::kFocal35Id).IsUnanswered());
}

TEST_F(ShotValues, CameraValuesAreEnabledOnlyForUngroupedShots) {
  EXPECT_TRUE(Query(CshotKernel::kFocalId).IsEnabled());
  EXPECT_EQ(Query(CshotKernel::kFocalId).GetDouble(), 1200.0);
  Shot(shot)->SetGroup(1);
  EXPECT_FALSE(Query(CshotKernel::kFocalId).IsEnabled());
  EXPECT_FALSE(Query(CshotKernel::kCentreId, 0).IsEnabled());
  // Without parameters for the current frame the camera part says nothing.
  Database().SetCurrentFrame(5);
  EXPECT_TRUE(Query(CshotKernel::kFocalId).IsUnanswered());
}

TEST_F(ShotValues, TheScratchCentreChangesTheCameraOnlyWhenItsGroupIsApplied) {
  server.LoadGroup(CshotKernel::kCentreGroup);
  SetDouble(CshotKernel::kCentreId, 4.5, 1);
  EXPECT_EQ(Query(CshotKernel::kCentreId, 1).GetDouble(), 4.5);
  EXPECT_EQ(Shot(shot)->GetCamera().GetFirstCentre().y, 0.0);
  EXPECT_EQ(kernel.CanUndo(), 0);
  server.ApplyGroup(CshotKernel::kCentreGroup);
  EXPECT_EQ(Shot(shot)->GetCamera().GetFirstCentre().y, 4.5);
  EXPECT_EQ(kernel.CanUndo(), 1);
}

TEST_F(ShotValues, AssigningALandscapeDeviceToAPortraitShotTurnsTheFilmBack) {
  const int portrait = FileShot(3000, 4000);
  const int device = FileDevice(4000, 3000);
  SelectShots({portrait});
  SetUInt(CshotKernel::kCameraDeviceId, static_cast<uint32_t>(device));
  const CtbCameraDevice* d = Database().GetCameraDevice(device);
  EXPECT_DOUBLE_EQ(d->GetFilmbackWidth(), 27.0);
  EXPECT_DOUBLE_EQ(d->GetFilmbackHeight(), 36.0);
  EXPECT_EQ(d->GetImageWidth(), 3000);
  EXPECT_EQ(d->GetImageHeight(), 4000);
  EXPECT_EQ(Shot(portrait)->GetCamera().GetCameraDeviceId(), device);
  EXPECT_TRUE(Database().IsSelected(device));
  EXPECT_TRUE(Database().IsSelected(portrait));
  EXPECT_EQ(recorder.Count(kCtbSelectionDomain, 0), 1);
  EXPECT_EQ(kernel.CanUndo(), 0);
}

struct FilmBackCase {
  const char* name;
  int width;
  int height;
  double filmWidth;
  double filmHeight;
};

class FilmBackOfAssignedDevice : public ShotKernelTest, public testing::WithParamInterface<FilmBackCase> {};

TEST_P(FilmBackOfAssignedDevice, FollowsTheImagesLongSide) {
  const FilmBackCase& c = GetParam();
  const int id = FileShot(c.width, c.height);
  const int device = FileDevice();
  SelectShots({id});
  SetUInt(CshotKernel::kCameraDeviceId, static_cast<uint32_t>(device));
  EXPECT_DOUBLE_EQ(Database().GetCameraDevice(device)->GetFilmbackWidth(), c.filmWidth);
  EXPECT_DOUBLE_EQ(Database().GetCameraDevice(device)->GetFilmbackHeight(), c.filmHeight);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FilmBackOfAssignedDevice,
                         testing::Values(FilmBackCase{"Landscape", 3000, 2000, 36, 24},
                                         FilmBackCase{"Portrait", 2000, 3000, 24, 36},
                                         FilmBackCase{"Square", 1000, 1000, 36, 36},
                                         FilmBackCase{"PortraitFourThree", 3000, 4000, 27, 36}),
                         [](const testing::TestParamInfo<FilmBackCase>& info) { return info.param.name; });

TEST_F(ShotValues, OfferedDevicesAreUnsizedOfTheShotsSizeOrUnused) {
  const int unsized = FileDevice();
  const int sameSize = FileDevice(3000, 2000);
  const int usedOther = FileDevice(640, 480);
  const int unusedOther = FileDevice(640, 480);
  const int user = FileShot(640, 480);
  Shot(user)->GetCamera().SetCameraDeviceId(usedOther);
  const CtbDataControl list = Query(CshotKernel::kCameraDeviceListId);
  EXPECT_NE(list.GetItem(unsized), nullptr);
  EXPECT_NE(list.GetItem(sameSize), nullptr);
  EXPECT_EQ(list.GetItem(usedOther), nullptr);
  EXPECT_NE(list.GetItem(unusedOther), nullptr);
}

TEST_F(ShotValues, TheFocalLengthFollowsTheUnit) {
  // Needs an image: a shot without one answers nothing.
  EXPECT_TRUE(Query(CshotKernel::kFocalLengthId).IsUnanswered());
  SetUInt(CshotKernel::kFocalUnitId, 1);
  EXPECT_EQ(Query(CshotKernel::kFocalUnitId).GetUInt(), 1u);
  EXPECT_FALSE(shots.IsFocalUnitMillimetres());
  SetUInt(CshotKernel::kFocalUnitId, 0);
  EXPECT_TRUE(shots.IsFocalUnitMillimetres());
  EXPECT_EQ(Query(CshotKernel::kFocalUnitListId).GetTextItem(1).ToStdString(), "inch");
}

TEST_F(ShotValues, ShotReadOutsComeFromTheFirstFrame) {
  CtbCameraParameters p = Parameters(1200.0, 0.25);
  p.principalX = 1500;
  p.principalY = 500;
  p.aspect = 1.5;
  p.centre = CtbVect3<double>(1, 2, 3);
  Shot(shot)->GetCamera().SetFrame(0, p);
  EXPECT_EQ(Query(CshotKernel::kImageWidthId).GetInt(), 3000);
  EXPECT_TRUE(Query(CshotKernel::kImageWidthId).GetBool());
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kImageAspectId).GetDouble(), 1.5);
  EXPECT_EQ(Query(CshotKernel::kFirstCentreZId).GetDouble(), 3.0);
  EXPECT_EQ(Query(CshotKernel::kFirstDistortionId).GetDouble(), 0.25);
  EXPECT_EQ(Query(CshotKernel::kFirstAspectId).GetDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kFirstPrincipalXId).GetDouble(), 0.5);
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kFirstPrincipalYId).GetDouble(), 0.25);
  EXPECT_EQ(Query(CshotKernel::kShotElementId).GetInt(), shot);
  SetDouble(CshotKernel::kZId, 2.5);
  EXPECT_EQ(Shot(shot)->GetZ(), 2.5);
}

// The read-out angles: with the second and third rows negated the rotation is Rx Ry Rz of the
// negated angles.
TEST_F(ShotValues, CameraAnglesOfTheIdentityAndOfAPureTurn) {
  double a = 1, b = 1, c = 1;
  RotationToCameraAngles(CtbMatrix33(), a, b, c);
  EXPECT_NEAR(std::fabs(a), M_PI, 1e-12);
  EXPECT_NEAR(b, 0.0, 1e-12);
  EXPECT_NEAR(c, 0.0, 1e-12);
  // diag(1,-1,-1) * R must equal Rx(-a) Ry(-b) Rz(-c): build R from chosen angles and read them back.
  const double ax = 0.2, by = -0.3, cz = 0.4;
  const CtbMatrix33 rx(1, 0, 0, 0, std::cos(-ax), -std::sin(-ax), 0, std::sin(-ax), std::cos(-ax));
  const CtbMatrix33 ry(std::cos(-by), 0, std::sin(-by), 0, 1, 0, -std::sin(-by), 0, std::cos(-by));
  const CtbMatrix33 rz(std::cos(-cz), -std::sin(-cz), 0, std::sin(-cz), std::cos(-cz), 0, 0, 0, 1);
  const CtbMatrix33 flip(1, 0, 0, 0, -1, 0, 0, 0, -1);
  const CtbMatrix33 r = flip * (rx * ry * rz);
  RotationToCameraAngles(r, a, b, c);
  EXPECT_NEAR(a, ax, 1e-12);
  EXPECT_NEAR(b, by, 1e-12);
  EXPECT_NEAR(c, cz, 1e-12);
}

TEST_F(ShotValues, TransformationCommandsAreCheckedWhenEverySelectedShotHasTheCode) {
  const int other = FileShot(100, 100);
  Shot(other)->SetViewUp(1);
  SelectShots({shot, other});
  for (CtbDataId id = CshotKernel::kFirstTransformationCommand; id <= CshotKernel::kLastTransformationCommand; ++id) {
    const CtbDataControl state = Query(id);
    EXPECT_TRUE(state.IsEnabled()) << id;
    EXPECT_EQ(state.GetChar(), 0) << id;
  }
  Shot(shot)->SetViewUp(1);
  EXPECT_EQ(Query(CshotKernel::kFirstTransformationCommand + 1).GetChar(), 1);
  EXPECT_EQ(Query(CshotKernel::kFirstTransformationCommand).GetChar(), 0);
  SelectShots({});
  EXPECT_FALSE(Query(CshotKernel::kFirstTransformationCommand + 1).IsEnabled());
  EXPECT_TRUE(server.IsCommandEnabled(CshotKernel::kReloadShotsCommand));
  server.ExecuteCommand(CshotKernel::kFirstTransformationCommand + 5);
  SelectShots({shot, other});
  server.ExecuteCommand(CshotKernel::kFirstTransformationCommand + 5);
  EXPECT_EQ(Shot(shot)->GetViewUp(), 5);
  EXPECT_EQ(Shot(other)->GetViewUp(), 5);
}

class DeviceValues : public ShotKernelTest {
 protected:
  void SetUp() override {
    device = FileDevice(4000, 3000);
    Database().Select(device);
  }
  int device = -1;
};

TEST_F(DeviceValues, FocalLengthAndFieldOfViewAreTwoViewsOfOneValue) {
  CtbDataControl fov = Query(CshotKernel::kFovId);
  EXPECT_EQ(fov.GetDouble(), 50.0);
  const double focal = Query(CshotKernel::kDeviceFocalLengthId).GetDouble();
  EXPECT_NEAR(focal, 18.0 / std::tan(25.0 * M_PI / 180.0), 1e-9);
  SetDouble(CshotKernel::kDeviceFocalLengthId, 18.0);
  EXPECT_NEAR(Query(CshotKernel::kFovId).GetDouble(), 90.0, 1e-9);
  EXPECT_EQ(kernel.CanUndo(), 1);
}

TEST_F(DeviceValues, EachEditIsAnUndoStepOfItsOwn) {
  SetDouble(CshotKernel::kFilmbackAspectId, 2.0);
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kFilmbackWidthId).GetDouble(), 48.0);
  SetDouble(CshotKernel::kPrincipalPointId, 0.25, 1);
  double x = 0, y = 0;
  Database().GetCameraDevice(device)->GetPrincipalPoint(x, y);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.25);
  SetDouble(CshotKernel::kScanWidthId, 1024.9);
  EXPECT_EQ(Query(CshotKernel::kScanWidthId).GetInt(), 1024);
  EXPECT_EQ(kernel.CanUndo(), 3);
  kernel.UndoGroups(3);
  EXPECT_EQ(Query(CshotKernel::kScanWidthId).GetInt(), 4000);
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kFilmbackWidthId).GetDouble(), 36.0);
}

TEST_F(DeviceValues, StateListsOfferKnownConstantVariable) {
  for (CtbDataId id : {CshotKernel::kFilmbackStateListId, CshotKernel::kFovStateListId,
                       CshotKernel::kDistortionStateListId, CshotKernel::kPrincipalPointStateListId}) {
    const CtbDataControl list = Query(id, 17);
    ASSERT_EQ(list.GetItemCount(), 3) << id;
    EXPECT_EQ(list.GetTextItem(0).ToStdString(), "Known");
    EXPECT_EQ(list.GetTextItem(1).ToStdString(), "Variable");
    EXPECT_EQ(list.GetTextItem(2).ToStdString(), "Constant");
  }
}

class MarkerValues : public ShotValues {
 protected:
  void SetUp() override {
    ShotValues::SetUp();
    named = Database().AddMarker(CtbMarker(10, 20, 0, 0.5), CtbMarkerDatabase::kSetFull, 0, shot);
    unnamed = Database().AddMarker(CtbMarker(30, 40, 0, 1.5), CtbMarkerDatabase::kSetFull, 0, shot);
    auto* locator = new CtbLocator();
    locator->SetName(CtbString("church"));
    ASSERT_TRUE(Database().InsertLocator(locator, MakeElementId(kElementKindLocator, named), false));
    Shot(shot)->GetCamera().SetFlag(true, 0);
  }
  int named = -1;
  int unnamed = -1;
};

TEST_F(MarkerValues, TheListNamesMarkersByTheirLocatorsAndLeavesTheCurrentMarker) {
  SetUInt(CshotKernel::kCurrentMarkerId, static_cast<uint32_t>(unnamed));
  const CtbDataControl list = Query(CshotKernel::kMarkerListId);
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetTextItem(named).ToStdString(), "church");
  EXPECT_EQ(shots.GetCurrentMarker(), unnamed);
  EXPECT_EQ(Query(CshotKernel::kMarkerPointId, 0).GetDouble(), 30.0);
  EXPECT_EQ(Query(CshotKernel::kMarkerPointId, 1).GetDouble(), 40.0);
  EXPECT_EQ(Query(CshotKernel::kMarkerValueId).GetDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Query(CshotKernel::kMarkerErrorId).GetDouble(), 1.0);
  SetUInt(CshotKernel::kCurrentMarkerId, static_cast<uint32_t>(-1));
  EXPECT_TRUE(Query(CshotKernel::kMarkerValueId).IsUnanswered());
}

}  // namespace
