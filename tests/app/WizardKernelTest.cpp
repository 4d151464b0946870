// The wizard kernel's data ids, its new stitch and its project reset.
#include "app/kernel/CqlkKernel.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/DataServerRequests.h"

namespace {

using apptest::AppTest;

// Drives the wizard's kernel through its data server: a test sends a value to a numeric data id,
// then queries the same id or a dependent one, or reads the refusals that the listener recorded.
// The fixture's constructor resets the kernel to a new project, so a test starts from that state
// and shares nothing with the others through it. A derived fixture adds one photo of 300 by 200
// pixels, which the film back and focal tests need for their pixel sums.
class WizardKernelTest : public AppTest {
 protected:
  WizardKernelTest() : kernel(preferences) { kernel.NewProject(); }

  CtbDataControl Query(CtbDataId id) { return kernel.Server().QueryData(id); }
  std::vector<std::string> Refusals() { return listener.Texts(CtbDataRejectedNotifier::kDomain); }

  CqlkKernel kernel;
};

TEST_F(WizardKernelTest, ResetLeavesOneSelectedDeviceAndStitchAndNoShot) {
  CtbDatabase* database = kernel.GetDatabase();
  EXPECT_EQ(database->GetShotIterator().Count(), 0);
  EXPECT_EQ(database->GetCameraDeviceIterator().Count(), 1);
  EXPECT_EQ(database->GetStitchIterator().Count(), 1);
  ASSERT_NE(kernel.GetSelectedStitch(), nullptr);
  CtbCameraDevice* device = kernel.GetSelectedCameraDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetFilmbackState(), 2);
  EXPECT_DOUBLE_EQ(device->GetFilmbackWidth(), 36.0);
  EXPECT_DOUBLE_EQ(device->GetFilmbackHeight(), 24.0);
  // The reset creates a device and a stitch itself, yet a fresh project must not count as changed.
  EXPECT_FALSE(database->IsModified());
}

// One row of the table. The value is held as a double for both kinds of id; isDouble picks the
// request that sends it and the getter that reads it back, so WidthOne goes out as int(1.0) = 1
// and returns through GetInt.
struct CaptureCase {
  const char* name;
  CtbDataId id;
  bool isDouble;
  double value;
  const char* refusal;  // null: accepted
};

class CaptureValues : public WizardKernelTest, public testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureValues, AcceptOrRefuseWithTheLabelledMessage) {
  const CaptureCase c = GetParam();
  if (c.isDouble)
    testsupport::SendDouble(kernel.Server(), c.id, c.value);
  else
    testsupport::SendInt(kernel.Server(), c.id, int(c.value));
  const std::vector<std::string> refusals = Refusals();
  if (c.refusal) {
    // Stops the test here when nothing was refused, since the next line indexes the list.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], c.refusal);
  } else {
    EXPECT_TRUE(refusals.empty());
    const CtbDataControl answer = Query(c.id);
    EXPECT_DOUBLE_EQ(c.isDouble ? answer.GetDouble() : answer.GetInt(), c.value);
  }
}

// The rows sit on the limits: width 0 is refused and 1 accepted, tilt 90 is still inside its range
// and 90.5 is outside, and distortion may be negative. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureValues,
    testing::Values(CaptureCase{"WidthZero", 6000016, false, 0, "Image Width must be an integer greater or equal to 1."},
                    CaptureCase{"WidthOne", 6000016, false, 1, nullptr},
                    CaptureCase{"HeightZero", 6000017, false, 0, "Image Height must be an integer greater or equal to 1."},
                    CaptureCase{"FocalZero", 6000014, true, 0, "Focal Length must be greater than 0."},
                    CaptureCase{"TiltNinety", 6000031, true, 90.0, nullptr},
                    CaptureCase{"TiltOver", 6000031, true, 90.5, "Tilt Angle must be between -90 and 90."},
                    CaptureCase{"RowImagesZero", 6000025, false, 0,
                                "Number of Images per Rows must be an integer greater or equal to 1."},
                    CaptureCase{"Distortion", 6000015, true, -0.25, nullptr}),
    [](const testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

TEST_F(WizardKernelTest, RefusedWidthKeepsTheOldValue) {
  testsupport::SendInt(kernel.Server(), 6000016, 0);
  // 640 is the width a new project starts with; a refused value must not reach the record.
  EXPECT_EQ(Query(6000016).GetInt(), 640);
}

TEST_F(WizardKernelTest, RowsFollowTheNumberOfRows) {
  testsupport::SendUInt(kernel.Server(), 6000018, 3);
  // Each row has one id in both series, counted from 6000024 and from 6000031. With three rows,
  // offsets 0 to 2 are enabled and 3 to 6 are not.
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(Query(6000024 + row).IsEnabled(), row < 3) << row;
    EXPECT_EQ(Query(6000031 + row).IsEnabled(), row < 3) << row;
  }
  testsupport::SendInt(kernel.Server(), 6000024, 4);
  testsupport::SendInt(kernel.Server(), 6000025, 5);
  testsupport::SendInt(kernel.Server(), 6000026, 6);
  // Given to the fourth row while only three are in use, so the total must leave it out: 4 + 5 + 6
  // = 15, not 24.
  testsupport::SendInt(kernel.Server(), 6000027, 9);
  EXPECT_EQ(Query(6000038).GetInt(), 15);
}

TEST_F(WizardKernelTest, CropBordersFollowTheTopWhileTheSameBorderFlagIsSet) {
  testsupport::SendInt(kernel.Server(), 6000048, 12);
  testsupport::SendInt(kernel.Server(), 6000050, 30);
  EXPECT_EQ(Query(6000050).GetInt(), 30);
  // Until now the right border kept its own 30. With the flag set it answers the top's 12 and can
  // no longer be edited.
  testsupport::SendChar(kernel.Server(), 6000052, true);
  const CtbDataControl right = Query(6000050);
  EXPECT_EQ(right.GetInt(), 12);
  EXPECT_FALSE(right.IsEnabled());
}

TEST_F(WizardKernelTest, SettingsGroupsCommitAndRestoreTheWorkingRecord) {
  testsupport::SendDouble(kernel.Server(), 6000014, 24.0);
  kernel.Server().ApplyGroup(6000001);
  // Changes the working record only: the applied settings stay at 24 until the next ApplyGroup,
  // and LoadGroup copies them back over the 50.
  testsupport::SendDouble(kernel.Server(), 6000014, 50.0);
  EXPECT_DOUBLE_EQ(kernel.GetAppliedCaptureSettings().focal, 24.0);
  kernel.Server().LoadGroup(6000001);
  EXPECT_DOUBLE_EQ(Query(6000014).GetDouble(), 24.0);
}

class WizardKernelWithShot : public WizardKernelTest {
 protected:
  WizardKernelWithShot() {
    // Set before the load, so that the photo's 300 pixels of width are what the focal sums of
    // these tests work with.
    kernel.SetReduceWorkingSize(false);
    kernel.LoadImages({CtbString(Photo("a.ppm", 3000 / 10, 2000 / 10))}, 0, false);
  }
};

TEST_F(WizardKernelWithShot, FilmBackMustBePositive) {
  testsupport::SendDouble(kernel.Server(), 6000007, 0.0);
  ASSERT_EQ(Refusals().size(), 1u);
  EXPECT_EQ(Refusals()[0], "Film Back Width must be greater than 0.");
  EXPECT_DOUBLE_EQ(Query(6000007).GetDouble(), 36.0);
}

TEST_F(WizardKernelWithShot, FilmBackThatMakesTheLensTooShortIsRefused) {
  // 300 pixels wide, stitch focal 200 pixels: 5 mm gives 60 pixels a millimetre and a 3.3 mm lens.
  kernel.GetSelectedStitch()->focal = 200.0;
  testsupport::SendDouble(kernel.Server(), 6000007, 5.0);
  ASSERT_EQ(Refusals().size(), 1u);
  EXPECT_NE(Refusals()[0].find("lesser than 10 mm"), std::string::npos);
  EXPECT_DOUBLE_EQ(Query(6000007).GetDouble(), 36.0);
  listener.Clear();
  // At 54 mm there are 300 / 54 = 5.56 pixels a millimetre, so the focal of 200 pixels is a 36 mm
  // lens, above the limit of 10. The height follows in proportion, from 24 to 36.
  testsupport::SendDouble(kernel.Server(), 6000007, 36.0 * 1.5);
  EXPECT_TRUE(Refusals().empty());
  EXPECT_DOUBLE_EQ(Query(6000007).GetDouble(), 54.0);
  EXPECT_DOUBLE_EQ(Query(6000008).GetDouble(), 36.0);
}

TEST_F(WizardKernelWithShot, NewStitchTakesItsFocalFromTheFirstShot) {
  // The old stitch is gone: it is told from the new one by its id, never by its freed address.
  const int before = kernel.GetSelectedStitch()->id;
  // Any group but 0 will do: the check below then shows that the new stitch put the shot back in
  // group 0.
  kernel.GetDatabase()->GetShotIterator().Current()->SetGroup(3);
  kernel.NewStitch();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  ASSERT_NE(stitch, nullptr);
  EXPECT_NE(stitch->id, before);
  EXPECT_EQ(stitch->GetShotCount(), 0);
  // 300 pixels across a film back of 36 mm, times 40, make about 333.33 pixels. The shot's camera
  // must get the same focal as the stitch.
  EXPECT_NEAR(stitch->focal, 300 / 36.0 * 40.0, 1e-9);
  CtbShot* shot = kernel.GetDatabase()->GetShotIterator().Current();
  EXPECT_EQ(shot->GetGroup(), 0);
  EXPECT_NEAR(shot->GetCamera().GetFirstFocal(), 300 / 36.0 * 40.0, 1e-9);
  EXPECT_EQ(kernel.GetDatabase()->GetStitchIterator().Count(), 1);
}

// With no shot there is nothing to derive a focal from, and it stays at 0.
TEST_F(WizardKernelTest, NewStitchOnAnEmptyProjectHasNoFocal) {
  kernel.NewStitch();
  EXPECT_DOUBLE_EQ(kernel.GetSelectedStitch()->focal, 0.0);
}

}  // namespace
