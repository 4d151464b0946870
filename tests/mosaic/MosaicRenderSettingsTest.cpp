// The render and export settings: the width steps and derived heights of each output format, the
// panorama aspect, the quality scale, the values and the settings group.
#include <cmath>

#include "mosaic/CmosMovieServices_Itf.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/mosaic/MosaicKernelFixture.h"

namespace mosaictest {
namespace {

constexpr double kReferenceFocal = 622.222;

class RenderSettings : public MosaicKernelTest {
 protected:
  RenderSettings() {
    stitch = FileStitch(kReferenceFocal);
    CtbCameraParameters reference;
    reference.focal = kReferenceFocal;
    mosaic.SetStitchCamera(640, 480, reference);
  }

  // A record of the project's reference with the format's projection, at the width asked for.
  CtbQuiltorRenderParams& Sized(int format, int width, bool closedCylinder = false) {
    CtbQuiltorRenderParams& record = mosaic.GetRenderSettings();
    record.referenceWidth = 640;
    record.referenceHeight = 480;
    record.referenceFocal = kReferenceFocal;
    record.outputFormat = format;
    record.width = width;
    (void)closedCylinder;
    mosaic.SetPanoramaTypeFromFormat(record, false);
    return record;
  }

  CtbStitch* stitch = nullptr;
};

struct WidthCase {
  const char* name;
  int format;
  int requested;
  int width;
  int height;
};

class WidthRules : public RenderSettings, public testing::WithParamInterface<WidthCase> {};

TEST_P(WidthRules, TheWidthGoesToTheFormatsStepAndTheHeightFollowsTheAspect) {
  const WidthCase& c = GetParam();
  const CtbQuiltorRenderParams& record = Sized(c.format, c.requested);
  EXPECT_EQ(record.width, c.width);
  EXPECT_EQ(record.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WidthRules,
    testing::Values(
        // Cylindrical movie: step 24, bounds raised and lowered to steps before the rounding.
        WidthCase{"MovieRaisedToTheLeastStep", 1, 100, 120, 14}, WidthCase{"MovieRoundsDown", 1, 130, 120, 14},
        WidthCase{"MovieRoundsUp", 1, 143, 144, 16}, WidthCase{"MovieUpperBound", 1, 1000000, 999984, 117176},
        // Planar: step 2, the reference's aspect 4:3.
        WidthCase{"PlanarBelowTheLeast", 5, 99, 100, 74}, WidthCase{"PlanarHalfStepRoundsDown", 5, 101, 100, 74},
        WidthCase{"PlanarUpperBound", 5, 1000000, 1000000, 750000}, WidthCase{"Planar", 5, 1000, 1000, 750},
        // Cylinder: the vertical field of the reference gives the aspect; an odd height goes down.
        WidthCase{"Cylinder", 8, 2000, 2000, 234},
        // Sphere: step 4 and aspect 2.
        WidthCase{"Sphere", 7, 2002, 2000, 1000}, WidthCase{"SphereRoundsUp", 7, 2003, 2004, 1002},
        // Cubes are square.
        WidthCase{"Cube", 6, 513, 512, 512}, WidthCase{"CubicMovie", 2, 301, 300, 300},
        WidthCase{"Vrml", 4, 99, 100, 100}),
    [](const testing::TestParamInfo<WidthCase>& info) { return info.param.name; });

TEST_F(RenderSettings, AspectsByProjection) {
  CtbQuiltorRenderParams record;
  record.referenceWidth = 640;
  record.referenceHeight = 480;
  record.referenceFocal = 240.0;  // a vertical field of 90 degrees
  struct {
    int projection, format;
    double aspect;
  } cases[] = {{1, 5, 640.0 / 480.0}, {2, 8, 4.0}, {2, 9, 3.141592653589793}, {3, 6, 1.0}, {4, 7, 2.0}, {0, 0, 0.0}};
  for (const auto& c : cases) {
    record.projection = c.projection;
    record.outputFormat = c.format;
    EXPECT_NEAR(mosaic.GetPanoramaAspect(record, false), c.aspect, 1e-12) << c.projection << " " << c.format;
  }
}

TEST_F(RenderSettings, WithoutAProjectionTheHeightIsTheLeastOne) {
  CtbQuiltorRenderParams record;
  mosaic.SetRenderWidth(record, 500, false);
  EXPECT_EQ(record.width, 500);
  EXPECT_EQ(record.height, 1);
}

TEST_F(RenderSettings, QualityScale) {
  struct {
    int quality, width;
  } cases[] = {{0, 100}, {50, 2686}, {100, 10000}};
  for (const auto& c : cases) {
    EXPECT_EQ(CmosKernel::QualityToWidth(c.quality), c.width) << c.quality;
    EXPECT_NEAR(CmosKernel::WidthToQuality(c.width), c.quality, 0.01) << c.width;
  }
  Sized(5, 1000);
  SetInt(CmosKernel::kQualityId, 50);
  EXPECT_EQ(mosaic.GetRenderSettings().width, 2686);
  EXPECT_EQ(Query(CmosKernel::kQualityId).GetInt(), 50);
  EXPECT_EQ(Query(CmosKernel::kOutputHeightId).GetInt(), 2014);
}

TEST_F(RenderSettings, SettingTheHeightSetsTheWidthThroughTheAspect) {
  Sized(7, 1000);
  SetInt(CmosKernel::kOutputHeightId, 700);
  EXPECT_EQ(mosaic.GetRenderSettings().width, 1400);
  EXPECT_EQ(mosaic.GetRenderSettings().height, 700);
}

TEST_F(RenderSettings, GettersNeedASelectedStitch) {
  Database().ClearSelection(kElementKindStitch);
  EXPECT_TRUE(Query(CmosKernel::kOutputWidthId).IsUnanswered());
  EXPECT_TRUE(Query(CmosKernel::kOutputFormatListId).IsItemListEmpty());
}

TEST_F(RenderSettings, FormatChoicesFollowTheStitchAndTheMovieServices) {
  CtbDataControl choices = Query(CmosKernel::kOutputFormatListId);
  EXPECT_EQ(choices.GetItemCount(), 7) << "without movie services the two movie formats are left out";
  EXPECT_EQ(choices.GetTextItem(3).ToStdString(), "Shockwave 3D");
  EXPECT_EQ(choices.GetTextItem(9).ToStdString(), "Cylindrical (closed)");
  stitch->focalState = CmosKernel::kModeFlat;
  choices = Query(CmosKernel::kOutputFormatListId);
  EXPECT_EQ(choices.GetItemCount(), 1);
  EXPECT_EQ(choices.GetTextItem(5).ToStdString(), "Planar");
}

TEST_F(RenderSettings, ImageFormatChoicesByOutputFormat) {
  Sized(4, 400);
  CtbDataControl vrml = Query(CmosKernel::kImageFormatListId);
  EXPECT_EQ(vrml.GetItemCount(), 2);
  EXPECT_EQ(vrml.GetTextItem(2).ToStdString(), "JPG");
  EXPECT_EQ(vrml.GetTextItem(4).ToStdString(), "PNG");
  Sized(3, 400);
  EXPECT_EQ(Query(CmosKernel::kImageFormatListId).GetTextItem(0).ToStdString(), "N/A");
  EXPECT_FALSE(Query(CmosKernel::kImageFormatId).IsEnabled());
  Sized(5, 400);
  EXPECT_EQ(Query(CmosKernel::kImageFormatListId).GetItemCount(), 8);
}

TEST_F(RenderSettings, AVrmlOutputTakesJpegUnlessPng) {
  CtbQuiltorRenderParams& record = mosaic.GetRenderSettings();
  record.imageFileType = 8;
  SetUInt(CmosKernel::kOutputFormatId, 4);
  EXPECT_EQ(record.imageFileType, 2);
  EXPECT_EQ(record.projection, 3);
}

TEST_F(RenderSettings, TheSampleNameShowsFolderNameAndExtension) {
  Sized(6, 400);
  testsupport::SendText(server, CmosKernel::kOutputFolderId, "/out");
  testsupport::SendText(server, CmosKernel::kFileNameId, "pano");
  SetUInt(CmosKernel::kImageFormatId, 2);
  CtbDataControl sample = Query(CmosKernel::kSampleNameId);
  EXPECT_EQ(sample.GetString().ToStdString(), "/out/pano_f.jpg");
  EXPECT_FALSE(sample.IsEnabled());
  SetUInt(CmosKernel::kFaceNamingId, 1);
  EXPECT_EQ(Query(CmosKernel::kSampleNameId).GetString().ToStdString(), "/out/pano1.jpg");
}

TEST_F(RenderSettings, ApplyingTheGroupEndsTheFolderWithASeparatorAndKeepsAnEmptyOneEmpty) {
  mosaic.LoadGroup(CmosKernel::kRenderSettingsGroup);
  mosaic.GetRenderSettings().outputFolder = CtbString("/out");
  mosaic.ApplyGroup(CmosKernel::kRenderSettingsGroup);
  EXPECT_EQ(Database().GetRenderParams().outputFolder.ToStdString(), "/out/");
  EXPECT_TRUE(Database().IsModified());
  mosaic.GetRenderSettings().outputFolder = CtbString();
  mosaic.ApplyGroup(CmosKernel::kRenderSettingsGroup);
  EXPECT_EQ(Database().GetRenderParams().outputFolder.ToStdString(), "");
}

TEST_F(RenderSettings, LoadingTheGroupOfANewProjectChoosesTheClosedCylinder) {
  // Without a member shot nothing is chosen.
  mosaic.LoadGroup(CmosKernel::kRenderSettingsGroup);
  EXPECT_EQ(mosaic.GetRenderSettings().outputFormat, 0);
  auto* shot = new CtbShot();
  shot->SetImageSize(640, 480);
  shot->id = Database().AddShot(shot, false);
  stitch->members[shot->id] = shot;
  kernel.SetProjectName(CtbString("/projects/harbour.qpr"));
  mosaic.LoadGroup(CmosKernel::kRenderSettingsGroup);
  const CtbQuiltorRenderParams& record = mosaic.GetRenderSettings();
  EXPECT_EQ(record.outputFormat, 9);
  EXPECT_EQ(record.cameraFile, 1);
  EXPECT_EQ(record.imageFileType, 8);
  EXPECT_EQ(record.outputFolder.ToStdString(), "/projects/");
  EXPECT_EQ(record.outputBaseName.ToStdString(), "harbour");
  EXPECT_EQ(record.width, 640);
  EXPECT_EQ(record.height, 202);
}

TEST_F(RenderSettings, ASettingAnnouncesTheValuesItChanges) {
  SetUInt(CmosKernel::kSharpeningId, 3);
  EXPECT_EQ(mosaic.GetRenderSettings().sharpenLevel, 3);
  EXPECT_EQ(Query(CmosKernel::kSharpeningListId).GetTextItem(3).ToStdString(), "Maximum");
  SetUInt(CmosKernel::kRenderMethodId, 1);
  EXPECT_EQ(mosaic.GetRenderSettings().deformationOff, 1);
  EXPECT_EQ(Query(CmosKernel::kRenderMethodListId).GetTextItem(1).ToStdString(), "Method 2");
}

// The format options: which dialog the user interface is asked to open.
TEST_F(RenderSettings, FormatOptionsAskForTheDialogOfTheFormat) {
  struct Options : CtbSubscriber {
    Options() { Subscribe(kCtbImageFormatSetupDomain); }
    void Notify(CtbNotifier* n) override { codes.push_back(static_cast<CtbImageFormatSetupNotifier*>(n)->code); }
    std::vector<int> codes;
  } options;
  struct {
    int format, image, code;
  } cases[] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 6}, {5, 2, 2}, {5, 4, 3}, {5, 7, 4}, {5, 8, 5}, {5, 5, 0}};
  for (const auto& c : cases) {
    options.codes.clear();
    mosaic.GetRenderSettings().outputFormat = c.format;
    mosaic.GetRenderSettings().imageFileType = c.image;
    SetInt(CmosKernel::kFormatOptionsId, 0);
    EXPECT_EQ(options.codes, c.code == 0 ? std::vector<int>{} : std::vector<int>{c.code}) << c.format << " " << c.image;
  }
}

}  // namespace
}  // namespace mosaictest
