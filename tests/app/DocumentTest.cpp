// The document: its settings in the store, its data ids and the output forecasts.
#include <dirent.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbWidgetServer.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/WindowHeadless.h"
#include "platform/WindowSystem.h"
#include "publish/QtvrPanoramaExport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/DataServerRequests.h"
#include "tests/support/WidgetDriver.h"

namespace {

using apptest::AppTest;

// Every document opened in a test is built on the fixture's one preferences object, so a second
// Open() reads what an earlier document left in the store. Query and SetInt go through the data
// server by id, the way a widget would, while the tests also touch the document's fields directly.
class DocumentTest : public AppTest {
 protected:
  std::unique_ptr<CbrevDoc> Open() { return std::make_unique<CbrevDoc>(preferences); }
  CtbDataControl Query(CbrevDoc& doc, CtbDataId id) { return doc.GetKernel().Server().QueryData(id); }
  void SetInt(CbrevDoc& doc, CtbDataId id, int value) { testsupport::SendInt(doc.GetKernel().Server(), id, value); }
  // Pass a fallback the document would not store, so that a missing value cannot be mistaken for a
  // stored one.
  uint32_t Stored(const char* name, uint32_t fallback) { return RegReadDword(name, fallback); }
  // Asks the store itself whether the value exists, which a read with a fallback cannot tell.
  bool IsStored(const char* name) { return store.QueryValue(GetWizardProductKey().ToStdString(), name).has_value(); }
};

TEST_F(DocumentTest, FirstStartWithAnEmptyStoreTakesTheDefaults) {
  auto doc = Open();
  EXPECT_EQ(doc->projectType, CbrevDoc::kPanorama);
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 40.0);
  EXPECT_DOUBLE_EQ(doc->GetKernel().GetDefaultFocal(), 40.0);
  EXPECT_EQ(doc->renderHeight, 250);
  EXPECT_EQ(doc->highDefinitionHeight, 600);
  EXPECT_FALSE(doc->rotate);
  EXPECT_FALSE(doc->flip);
  EXPECT_FALSE(doc->highDefinition);
  // Both kernel switches run opposite to high definition: they are on while it is off, and the
  // next test sees both off once it is on.
  EXPECT_TRUE(doc->GetKernel().IsReducingWorkingSize());
  EXPECT_TRUE(doc->GetKernel().IsFullResolution());
  EXPECT_EQ(doc->jpegQuality, 50);
  EXPECT_EQ(doc->outputDirectory.ToStdString(), "C:\\");
  EXPECT_FALSE(doc->movieOutput);
  EXPECT_EQ(doc->renderResolution, CbrevDoc::kWebResolution);
  EXPECT_EQ(doc->bandwidth, 56);
  EXPECT_TRUE(doc->autoCrop);
  // With high definition off the height comes from renderHeight, 250, and not from the 600 kept
  // for high definition.
  EXPECT_EQ(doc->GetRenderHeight(), 250);
  EXPECT_EQ(doc->GetKernel().GetUndoLimit(), 0u);
  EXPECT_EQ(preferences.GetLivePreferences().GetAnnotationSoftware().ToStdString(), "TAMBLOR Velquin OXM 1.0");
}

// The inner block destroys the first document before the second is opened, so the values can only
// arrive through the store. Each value set differs from its default, otherwise a lost setting
// would go unnoticed.
TEST_F(DocumentTest, SettingsSurviveToTheNextStart) {
  {
    auto doc = Open();
    doc->SetDefaultFocal(28.5);
    doc->renderHeight = 300;
    doc->rotate = true;
    doc->SetHighDefinition(true);
    doc->jpegQuality = 80;
    doc->outputDirectory = CtbString("/home/me/pictures");
    doc->bandwidth = 512;
  }
  auto doc = Open();
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 28.5);
  EXPECT_EQ(doc->renderHeight, 300);
  EXPECT_TRUE(doc->rotate);
  EXPECT_TRUE(doc->highDefinition);
  EXPECT_FALSE(doc->GetKernel().IsReducingWorkingSize());
  EXPECT_FALSE(doc->GetKernel().IsFullResolution());
  // High definition is on, so the height is the untouched default of 600 and not the 300 stored as
  // the ordinary render height.
  EXPECT_EQ(doc->GetRenderHeight(), 600);
  EXPECT_EQ(doc->jpegQuality, 80);
  EXPECT_EQ(doc->outputDirectory.ToStdString(), "/home/me/pictures");
  EXPECT_EQ(doc->bandwidth, 512);
}

// A damaged store: each value the document could never have written keeps its default, as the
// preferences dialog would have refused it; the values around it are read all the same.
struct DamagedSetting {
  const char* name;
  const char* value;  // as the store holds it
  bool text;          // stored as text (the focal) rather than a number
  // Reads the setting under test from the document. The test also compares this pointer with
  // RenderHeightOf to learn which setting the row damages.
  double (*setting)(const CbrevDoc&);
  // A double so that whole numbers and the focal fit one table; the defaults used are whole, so
  // exact comparison works.
  double byDefault;
};

void PrintTo(const DamagedSetting& c, std::ostream* os) { *os << c.name << "=" << c.value; }

// These readers widen each field to double, which gives them all the one signature the table
// needs.
double RenderHeightOf(const CbrevDoc& doc) { return doc.renderHeight; }
double HighDefinitionHeightOf(const CbrevDoc& doc) { return doc.highDefinitionHeight; }
double JpegQualityOf(const CbrevDoc& doc) { return doc.jpegQuality; }
double FocalOf(const CbrevDoc& doc) { return doc.defaultFocal; }
double BandwidthOf(const CbrevDoc& doc) { return doc.bandwidth; }
double ResolutionOf(const CbrevDoc& doc) { return doc.renderResolution; }
double ProjectTypeOf(const CbrevDoc& doc) { return doc.projectType; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DamagedSettings : public DocumentTest, public testing::WithParamInterface<DamagedSetting> {};

TEST_P(DamagedSettings, KeepTheDefault) {
  const DamagedSetting& c = GetParam();
  // Written before the damaged value on purpose: in the Render Height rows the damaged value then
  // replaces this one.
  RegWriteDword("Render Height", 320);  // a sound value beside the damaged one
  if (c.text) {
    RegWriteString(c.name, CtbString(c.value));
  } else {
    // Parsed as long long because 4294967295 does not fit a 32-bit int. It is stored with all bits
    // set, which reads as -1 when taken for a signed number.
    RegWriteDword(c.name, uint32_t(std::stoll(c.value)));
  }
  auto doc = Open();
  EXPECT_EQ(c.setting(*doc), c.byDefault);
  // In the Render Height rows the 320 has been overwritten, so there is no sound neighbour left to
  // check.
  if (c.setting != RenderHeightOf) {
    EXPECT_EQ(doc->renderHeight, 320);
  }
  // The kernel takes the focal the document keeps.
  EXPECT_EQ(doc->GetKernel().GetDefaultFocal(), doc->defaultFocal);
}

// Several rows sit right beside accepted values: a bandwidth of 57 is next to the listed 56. "nan"
// and "inf" are spellings the C number parsers accept, so checking that the text parses would not
// be enough to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Store, DamagedSettings,
    testing::Values(DamagedSetting{"Render Height", "4294967295", false, RenderHeightOf, 250},
                    DamagedSetting{"Render Height", "15", false, RenderHeightOf, 250},
                    DamagedSetting{"Render Height", "65536", false, RenderHeightOf, 250},
                    DamagedSetting{"High Definition Height", "0", false, HighDefinitionHeightOf, 600},
                    DamagedSetting{"High Definition Height", "4460", false, HighDefinitionHeightOf, 600},
                    DamagedSetting{"JPEG Quality", "255", false, JpegQualityOf, 50},
                    DamagedSetting{"JPEG Quality", "4294967295", false, JpegQualityOf, 50},
                    DamagedSetting{"Default Focal", "nan", true, FocalOf, 40},
                    DamagedSetting{"Default Focal", "inf", true, FocalOf, 40},
                    DamagedSetting{"Default Focal", "-35", true, FocalOf, 40},
                    DamagedSetting{"Default Focal", "0", true, FocalOf, 40},
                    DamagedSetting{"Bandwidth", "0", false, BandwidthOf, 56},
                    DamagedSetting{"Bandwidth", "57", false, BandwidthOf, 56},
                    DamagedSetting{"Render Resolution", "7", false, ResolutionOf, CbrevDoc::kWebResolution},
                    DamagedSetting{"Project Type", "9", false, ProjectTypeOf, CbrevDoc::kPanorama}),
    [](const testing::TestParamInfo<DamagedSetting>& info) {
      // GoogleTest wants unique names made of letters, digits and underscores, so every other
      // character is replaced: "Default Focal" with "-35" becomes "Default_Focal__35". The cast to
      // unsigned char is there because isalnum is undefined for negative values.
      std::string name = std::string(info.param.name) + "_" + info.param.value;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The counterpart of the damaged rows: values at the far ends of what is accepted must not be
// replaced by defaults. Keep the two tests in step when a limit changes.
TEST_F(DocumentTest, TheLargestSoundValuesAreReadAsStored) {
  RegWriteDword("Render Height", uint32_t(CbrevDoc::kMaximumRenderHeight));
  RegWriteDword("High Definition Height", 16);
  RegWriteDword("JPEG Quality", 0);  // the save page's slider reaches 0
  RegWriteDword("Bandwidth", 1024);
  // A focal need only be positive and finite to be kept, however small, and exponent notation is
  // read too.
  RegWriteString("Default Focal", CtbString("1e-3"));
  auto doc = Open();
  EXPECT_EQ(doc->renderHeight, CbrevDoc::kMaximumRenderHeight);
  EXPECT_EQ(doc->highDefinitionHeight, 16);
  EXPECT_EQ(doc->jpegQuality, 0);
  EXPECT_EQ(doc->bandwidth, 1024);
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 1e-3);
}

TEST_F(DocumentTest, OnlyTheFullSphereTypeIsRemembered) {
  // The sphere comes last, so the first two passes run before any sphere has been remembered.
  for (int type : {CbrevDoc::kMosaic, CbrevDoc::kDocument, CbrevDoc::kSphere}) {
    {
      auto doc = Open();
      doc->projectType = type;
    }
    // The store is examined first, then a fresh document is opened to see what it makes of it. A
    // type that is not remembered comes back as a panorama.
    EXPECT_EQ(IsStored("Project Type"), type == CbrevDoc::kSphere) << type;
    EXPECT_EQ(Open()->projectType, type == CbrevDoc::kSphere ? CbrevDoc::kSphere : CbrevDoc::kPanorama) << type;
  }
}

TEST_F(DocumentTest, AutoCropIsStoredOnlyWhileOff) {
  {
    auto doc = Open();
    doc->autoCrop = false;
  }
  // The fallback 7 is neither on nor off, so a 0 here proves that the value was really written.
  EXPECT_EQ(Stored("Auto Crop", 7), 0u);
  {
    auto doc = Open();
    EXPECT_FALSE(doc->autoCrop);
    doc->autoCrop = true;
  }
  // Switching the crop on again removes the value instead of storing a 1; a missing value then
  // reads as on.
  EXPECT_FALSE(IsStored("Auto Crop"));
  EXPECT_TRUE(Open()->autoCrop);
}

// The switch is not read as "anything but zero is on": a stored 2 counts as off.
TEST_F(DocumentTest, RotateStoredAsTwoReadsAsOff) {
  RegWriteDword("Rotate Panorama", 2);
  EXPECT_FALSE(Open()->rotate);
}

TEST_F(DocumentTest, QualityIsClampedAndPresetsMap) {
  auto doc = Open();
  // 11 tenths would be 110, which is cut to 100.
  SetInt(*doc, CbrevDoc::kQualityTenthsId, 11);
  EXPECT_EQ(doc->jpegQuality, 100);
  // A preset index past the last one, 3, also ends at 100 and is not ignored.
  SetInt(*doc, CbrevDoc::kQualityPresetId, 7);
  EXPECT_EQ(doc->jpegQuality, 100);
  SetInt(*doc, CbrevDoc::kQualityPresetId, 1);
  EXPECT_EQ(doc->jpegQuality, 50);
  SetInt(*doc, CbrevDoc::kQualityId, -5);
  EXPECT_EQ(doc->jpegQuality, 0);
  // The upper bounds belong to the lower preset: 30 is still preset 0 and 90 still preset 2, and
  // one more moves to the next.
  EXPECT_EQ(CbrevDoc::QualityPresetIndex(30), 0);
  EXPECT_EQ(CbrevDoc::QualityPresetIndex(31), 1);
  EXPECT_EQ(CbrevDoc::QualityPresetIndex(90), 2);
  EXPECT_EQ(CbrevDoc::QualityPresetIndex(91), 3);
}

TEST_F(DocumentTest, PrintResolutionShowsMaximumQualityDisabledAndKeepsTheStoredOne) {
  auto doc = Open();
  doc->jpegQuality = 42;
  SetInt(*doc, CbrevDoc::kResolutionId, CbrevDoc::kPrintResolution);
  // Three ids show the same quality in different units, so they have to agree: 100, 10 tenths and
  // preset 3. The print value is only shown; the field keeps 42 for when the resolution goes back
  // to web.
  const CtbDataControl quality = Query(*doc, CbrevDoc::kQualityId);
  EXPECT_EQ(quality.GetInt(), 100);
  EXPECT_FALSE(quality.IsEnabled());
  EXPECT_EQ(Query(*doc, CbrevDoc::kQualityTenthsId).GetInt(), 10);
  EXPECT_EQ(Query(*doc, CbrevDoc::kQualityPresetId).GetInt(), 3);
  EXPECT_EQ(Query(*doc, CbrevDoc::kFileSizeTextId).GetString().ToStdString(), "N/A");
  EXPECT_EQ(doc->jpegQuality, 42);
}

TEST_F(DocumentTest, BandwidthTakesOnlyTheListedSpeeds) {
  auto doc = Open();
  // A speed outside the list is dropped, not moved to the nearest one, so the default 56 stays
  // after each try.
  for (int refused : {0, -56, 100, 2048}) {
    SetInt(*doc, CbrevDoc::kBandwidthId, refused);
    EXPECT_EQ(doc->bandwidth, 56) << refused;
  }
  SetInt(*doc, CbrevDoc::kBandwidthId, 1024);
  EXPECT_EQ(doc->bandwidth, 1024);
  const CtbDataControl list = Query(*doc, CbrevDoc::kBandwidthListId);
  EXPECT_EQ(list.GetItemCount(), 5);
  // Items are found by their value, not by position: the list has five entries, yet 28 finds one.
  // The text shows the 28.8 that the whole number stands for.
  EXPECT_EQ(list.GetTextItem(28).ToStdString(), "28.8 Kbps");
}

TEST_F(DocumentTest, DownloadTimeAndFileSizeTexts) {
  auto doc = Open();
  CtbImageT<CtbColor> result(64, 48, true);
  doc->SetResultImage(&result);
  // Set after SetResultImage, which measures the file itself and would overwrite this number.
  doc->measuredSize = 10;
  EXPECT_EQ(Query(*doc, CbrevDoc::kFileSizeTextId).GetString().ToStdString(), "10 K");
  // At the default 56 Kbps the line carries 7 K a second: 10 / 7 is about 1.4 and shows as 1 s,
  // while the 5 K below need about 0.7 and show as <1 s.
  EXPECT_EQ(Query(*doc, CbrevDoc::kDownloadTimeTextId).GetString().ToStdString(), "1 s");
  doc->measuredSize = 5;
  EXPECT_EQ(Query(*doc, CbrevDoc::kDownloadTimeTextId).GetString().ToStdString(), "<1 s");
  doc->SetResultImage(nullptr);
  EXPECT_EQ(Query(*doc, CbrevDoc::kDownloadTimeTextId).GetString().ToStdString(), "N/A");
}

TEST_F(DocumentTest, OutputSizeTextRoundsTheScaledSizeToTens) {
  auto doc = Open();
  // Until an output size is known the text is empty, not a size of zero.
  EXPECT_TRUE(Query(*doc, CbrevDoc::kOutputSizeTextId).GetString().IsEmpty());
  doc->outputWidth = 900;
  doc->outputHeight = 100;
  // Index 1 is 75%: 900 x 100 becomes 675 x 75, and rounding to tens gives 680 x 80.
  doc->outputScaleIndex = 1;
  EXPECT_EQ(Query(*doc, CbrevDoc::kOutputSizeTextId).GetString().ToStdString(), " (~ 680 x 80 pixels)");
  EXPECT_DOUBLE_EQ(doc->GetOutputScale(), 0.75);
  EXPECT_DOUBLE_EQ(doc->GetBandwidthKBps(), 7.0);
}

// The project type overrides the switch: the control reads 0 and is hidden even though movieOutput
// is true.
TEST_F(DocumentTest, DocumentTypeHidesTheMovieSwitch) {
  auto doc = Open();
  doc->projectType = CbrevDoc::kDocument;
  doc->movieOutput = true;
  const CtbDataControl movie = Query(*doc, CbrevDoc::kMovieOutputId);
  EXPECT_EQ(movie.GetInt(), 0);
  EXPECT_FALSE(movie.IsVisible());
}

// The files in the temporary folder whose names begin with the trial's prefix.
int TrialFiles() {
  int count = 0;
  // A folder that cannot be opened counts as holding no trial files.
  if (DIR* dir = opendir(plat::TempFolder().c_str())) {
    // rfind with position 0 can match only at the very start of the name, which makes it a prefix
    // test.
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).rfind("velquin-size-", 0) == 0) ++count;
    closedir(dir);
  }
  return count;
}

TEST_F(DocumentTest, MeasuringTheFileSizeLeavesNoFileBehind) {
  auto doc = Open();
  CtbImageT<CtbColor> result(240, 120, true);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) result.Row(y)[x] = CtbColor(uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y));
  // Counted beforehand because the folder may already hold such files; the test asks that the
  // number stays the same, not that it is zero.
  const int before = TrialFiles();
  doc->SetResultImage(&result);
  EXPECT_GT(doc->measuredSize, 0);
  EXPECT_EQ(TrialFiles(), before);
  doc->movieOutput = true;
  doc->movieMargin = 10;
  // Setting the fields does not measure anything by itself. The -1 wipes the JPEG's size, so a
  // positive number afterwards has to come from the movie's measure.
  doc->measuredSize = -1;
  doc->MeasureFileSize();
  EXPECT_GT(doc->measuredSize, 0);
  EXPECT_EQ(TrialFiles(), before);
}

// The cursor shown on the screen each time the document reports a new file size.
class CursorAtFileSizeReports : public CtbWidgetServer {
 public:
  void OnDataChanged(CtbDataId id, int32_t) override {
    // Other data changes are ignored, which leaves one recorded shape for each file size report.
    if (id != CbrevDoc::kFileSizeTextId) return;
    shapes.push_back(static_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend())->GetCursorShape());
  }
  void UpdateWidgets(CtbDataId, int32_t) override {}
  std::vector<int> shapes;
};

TEST_F(DocumentTest, TheWaitCursorShowsWhileTheFileSizeIsMeasuredAndGoesAfterwards) {
  testsupport::WidgetDriver ui;
  auto* backend = static_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend());
  ASSERT_NE(backend, nullptr);
  auto doc = Open();
  CtbDataServer& server = doc->GetKernel().Server();
  // Kept so that the server can be handed back its own widget server once the recording one is
  // detached.
  CtbWidgetServer* const previous = server.GetWidgetServer();
  CursorAtFileSizeReports reports;
  reports.SetDataServer(&server);
  CtbImageT<CtbColor> result(240, 120, true);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) result.Row(y)[x] = CtbColor(uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y));
  // A JPEG image, then a movie: each measure writes its whole file while the user waits.
  doc->SetResultImage(&result);
  doc->movieOutput = true;
  doc->MeasureFileSize();
  // Two entries for two measures: SetResultImage runs the first by itself and MeasureFileSize the
  // second, and both reports arrive while the wait cursor is still up.
  EXPECT_EQ(reports.shapes, (std::vector<int>{plat::kCursorShapeWait, plat::kCursorShapeWait}));
  EXPECT_EQ(backend->GetCursorShape(), plat::kCursorShapeArrow);
  // The arrow alone would not show that every wait was ended; the count must be back at zero as
  // well.
  EXPECT_EQ(plat::WindowSystem::Current().GetWaitCursorCount(), 0);
  doc->SetResultImage(nullptr);
  // The reports go before the document: the server is given back the widget server it had.
  reports.SetDataServer(nullptr);
  server.SetWidgetServer(previous);
}

// The size of the panorama, followed by the size its movie should get.
struct MovieSizeCase {
  int width, height, movieWidth, movieHeight;
};

class MovieSizes : public testing::TestWithParam<MovieSizeCase> {};

TEST_P(MovieSizes, RoundToTwentyFourAcrossAndEvenDownNeverBelowTheSmallestMovie) {
  int w = 0, h = 0;
  PanoramaMovieSize(GetParam().width, GetParam().height, w, h);
  EXPECT_EQ(w, GetParam().movieWidth);
  EXPECT_EQ(h, GetParam().movieHeight);
}

INSTANTIATE_TEST_SUITE_P(Table, MovieSizes,
                         testing::Values(MovieSizeCase{1000, 501, 1008, 500}, MovieSizeCase{996, 1, 984, 2},
                                         MovieSizeCase{10, 2, 24, 2}, MovieSizeCase{24, 3, 24, 2},
                                         MovieSizeCase{36, 4, 24, 4}, MovieSizeCase{37, 4, 48, 4}),
                         [](const testing::TestParamInfo<MovieSizeCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The orientation code is not the two flags read as bits: both together give 2 and the second
// alone gives 3. Panorama and mosaic share renderer 8.
TEST(RenderCodes, OrientationAndRendererCodes) {
  EXPECT_EQ(CbrevDoc::PanoramaOrientationCode(true, true), 2);
  EXPECT_EQ(CbrevDoc::PanoramaOrientationCode(true, false), 1);
  EXPECT_EQ(CbrevDoc::PanoramaOrientationCode(false, true), 3);
  EXPECT_EQ(CbrevDoc::PanoramaOrientationCode(false, false), 0);
  EXPECT_EQ(CbrevDoc::RendererCode(CbrevDoc::kPanorama), 8);
  EXPECT_EQ(CbrevDoc::RendererCode(CbrevDoc::kMosaic), 8);
  EXPECT_EQ(CbrevDoc::RendererCode(CbrevDoc::kDocument), 5);
  EXPECT_EQ(CbrevDoc::RendererCode(CbrevDoc::kSphere), 7);
}

}  // namespace

namespace {

TEST_F(DocumentTest, ProjectIsSavedWithTheProgramsNameAndBecomesTheProjectName) {
  auto doc = Open();
  doc->GetKernel().SetReduceWorkingSize(false);
  doc->GetKernel().LoadImages({CtbString(Photo("a.ppm", 64, 48))}, 0, false);
  const std::string path = folder.File("project.tbs");
  ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path)));
  const std::string text = testsupport::ReadFileBytes(path);
  EXPECT_NE(text.find("TBML"), std::string::npos);
  EXPECT_NE(text.find("Velquin OXM 1"), std::string::npos);
  EXPECT_NE(text.find("a.ppm"), std::string::npos);
  EXPECT_EQ(doc->GetKernel().GetProjectName().ToStdString(), path);
  // A folder that cannot take the file leaves nothing and says so.
  EXPECT_FALSE(doc->SaveProjectAsRecent(CtbString(folder.File("missing/project.tbs"))));
}

TEST_F(DocumentTest, ASavedProjectJoinsTheDesktopsRecentDocumentsAndAFailedSaveDoesNot) {
  auto doc = Open();
  doc->GetKernel().SetReduceWorkingSize(false);
  doc->GetKernel().LoadImages({CtbString(Photo("a.ppm", 64, 48))}, 0, false);
  // This object keeps the path it was built with, so it goes on reading the first list after the
  // default path is changed further down.
  const plat::RecentDocuments recent(plat::RecentDocuments::DefaultPath());
  // Fatal, so that the test stops before a save could touch a list outside its own folder.
  ASSERT_EQ(recent.GetPath(), folder.File("recently-used.xbel")) << "the test's own list";
  const std::string path = folder.File("project.tbs");
  CtbString why;
  // The failing save runs first, while the list is still empty, so that any entry it made would
  // show.
  EXPECT_FALSE(doc->SaveProjectAsRecent(CtbString(folder.File("missing/project.tbs")), &why));
  EXPECT_TRUE(recent.Files().empty());
  ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path), &why));
  EXPECT_EQ(recent.Files(), std::vector<std::string>{path});
  EXPECT_EQ(recent.Applications(path), std::vector<std::string>{"Velquin OXM"});
  EXPECT_EQ(recent.MimeType(path), CbrevDoc::kProjectMimeType);
  // Saving the same path again updates its entry: still one file in the list, but a use count of
  // 2.
  ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path)));
  EXPECT_EQ(recent.Files(), std::vector<std::string>{path}) << "listed once";
  EXPECT_EQ(recent.UseCount(path, "Velquin OXM"), 2);

  // A list that cannot be written does not make the save fail.
  plat::RecentDocuments::SetDefaultPath(folder.Write("not-a-folder", "") + "/recently-used.xbel");
  // The default path now leads through a plain file, where no list can be created. The project is
  // saved all the same, and the first list does not gain it.
  EXPECT_TRUE(doc->SaveProjectAsRecent(CtbString(folder.File("other.tbs"))));
  EXPECT_EQ(recent.Files(), std::vector<std::string>{path});
}

}  // namespace

namespace {

TEST_F(DocumentTest, SavedProjectLoadsBackWithItsShots) {
  const std::string path = folder.File("project.tbs");
  {
    auto doc = Open();
    doc->GetKernel().SetReduceWorkingSize(false);
    doc->GetKernel().LoadImages({CtbString(Photo("a.ppm", 64, 48)), CtbString(Photo("b.ppm", 64, 48))}, 0, false);
    ASSERT_TRUE(doc->SaveProjectAsRecent(CtbString(path)));
  }
  // The first document is gone by now, so the shots found below can only come from the project
  // file.
  auto doc = Open();
  CqlkKernel& kernel = doc->GetKernel();
  ASSERT_TRUE(kernel.LoadProject(CtbString(path)));
  ASSERT_EQ(kernel.GetDatabase()->GetShotIterator().Count(), 2);
  CtbShot* shot = kernel.GetDatabase()->GetShotIterator().Current();
  EXPECT_NE(shot->GetImage(-1), nullptr);
  EXPECT_EQ(shot->GetLevelCount(), 1);
  EXPECT_FLOAT_EQ(shot->GetEqualizationFactor(), 0.7f);
  // Published as a cylindrical movie until told otherwise.
  const CtbQuiltorRenderParams& record = kernel.GetDatabase()->GetRenderParams();
  EXPECT_EQ(record.outputFormat, CmosKernel::kFormatCylindricalQtvr);
  EXPECT_EQ(record.projection, CqlRenderingData::kCylinder);
  // The reader reached the application kernel through the one shot-loaded handler that the main
  // and the wizard kernels share.
  CtbShotLoadedHandler* handler = kernel.GetDatabase()->GetShotLoadedHandler();
  // The kernel reaches the handler base through two of its parents. Both casts give the same
  // address only while that base is shared by virtual inheritance; with two copies the addresses
  // would differ and one of these checks would fail.
  EXPECT_EQ(handler, static_cast<CtbShotLoadedHandler*>(static_cast<CqlkQuiltorKernel*>(&kernel)));
  EXPECT_EQ(handler, static_cast<CtbShotLoadedHandler*>(static_cast<CtbKernel*>(&kernel)));
}

// Switching High Definition with a photo loaded scales its camera, frame by frame, to the size it
// is recorded at now. A shot's range read from a file may end at the largest int: the walk over its
// frames must end there, scaling each of them once (a step past it would overflow and never end).
TEST_F(DocumentTest, HighDefinitionScalesEveryFrameOfAShotWhoseRangeEndsAtTheLargestInt) {
  // The order matters: with high definition off the 1280 x 960 photo is recorded at 640 x 480, so
  // switching it on later scales by exactly 2.
  auto doc = Open();
  doc->SetHighDefinition(false);
  CqlkKernel& kernel = doc->GetKernel();
  kernel.LoadImages({CtbString(Photo("wide.ppm", 1280, 960))}, 0, false);
  ASSERT_EQ(kernel.GetDatabase()->GetShotIterator().Count(), 1);
  CtbShot& shot = *kernel.GetDatabase()->GetShotIterator().Current();
  ASSERT_EQ(shot.GetWidth(), 640);
  ASSERT_EQ(shot.GetHeight(), 480);
  // Three frames, the last one numbered INT_MAX. The loops here count from 0 to 2 and add the
  // offset, so they never step past the largest int themselves.
  const int first = INT_MAX - 2;
  shot.SetFrameRange(first, INT_MAX, 1);
  shot.CreateFrames();
  // Each frame gets its own numbers, so a frame skipped, scaled twice or mixed up with another
  // shows in the checks below.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(shot.GetCamera().SetFocal(500.0 + i, first + i));
    ASSERT_TRUE(shot.GetCamera().SetPrincipalPoint(300.0 + i, 200.0 + i, first + i));
  }

  doc->SetHighDefinition(true);

  EXPECT_EQ(shot.GetWidth(), 1280);
  EXPECT_EQ(shot.GetHeight(), 960);
  for (int i = 0; i < 3; ++i) {
    double focal = 0.0, x = 0.0, y = 0.0;
    ASSERT_TRUE(shot.GetCamera().GetFocal(focal, first + i)) << i;
    ASSERT_TRUE(shot.GetCamera().GetPrincipalPoint(x, y, first + i)) << i;
    // The last frame goes from 502 to 1004 and its centre from (302, 202) to (604, 404); scaled
    // twice, the focal would be 2008.
    EXPECT_DOUBLE_EQ(focal, 2.0 * (500.0 + i)) << i;
    EXPECT_DOUBLE_EQ(x, 2.0 * (300.0 + i)) << i;
    EXPECT_DOUBLE_EQ(y, 2.0 * (200.0 + i)) << i;
  }
}

// Shots with a single level do not count against the others: 1, 3, 1, 3 agree on 3, while 2 and 3
// clash with or without ones among them. When all have one level, the common count is 1.
TEST(PyramidLevels, ShotsMustAgreeOnOneCountOtherThanOne) {
  struct Case {
    std::vector<int> counts;
    bool agree;
    int common;
  };
  for (const Case& c : {Case{{1, 1}, true, 1}, Case{{1, 3, 1, 3}, true, 3}, Case{{2, 3}, false, 0},
                        Case{{1, 2, 1, 3}, false, 0}}) {
    CtbDatabase database(false);
    for (int count : c.counts) {
      auto* shot = new CtbShot();
      shot->SetLevelCount(count);
      // AddShot returns the id it gave the shot, and the caller records it in the shot.
      shot->id = database.AddShot(shot, false);
    }
    int common = 0;
    EXPECT_EQ(CqlkQuiltorKernel::CommonPyramidLevelCount(database, common), c.agree);
    // The common count is checked only on agreement; the 0 in the disagreeing rows is never
    // compared.
    if (c.agree) {
      EXPECT_EQ(common, c.common);
    }
  }
}

}  // namespace
