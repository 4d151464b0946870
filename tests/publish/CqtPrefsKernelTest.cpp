// The movie settings kernel: refused values, change notices, compressor slots and the preferences
// it stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbWidgetServer.h"
#include "publish/QtvrExporter.h"
#include "tests/publish/PublishTestSupport.h"
#include "tests/support/DataServerRequests.h"

namespace {

using namespace publishtest;
using testsupport::HaveProgram;
using testsupport::RunCommand;

class RefusedValues : public CtbSubscriber {
 public:
  RefusedValues() { Subscribe(CtbDataRejectedNotifier::kDomain); }
  void Notify(CtbNotifier* notifier) override {
    messages.push_back(static_cast<CtbDataRejectedNotifier*>(notifier)->GetMessage().ToStdString());
  }
  std::vector<std::string> messages;
};

class ChangeNotices : public CtbWidgetServer {
 public:
  void OnDataChanged(CtbDataId id, int32_t) override { ids.push_back(id); }
  void UpdateWidgets(CtbDataId, int32_t) override {}
  std::vector<CtbDataId> ids;
};

class Settings : public BoundSettings {
 protected:
  Settings() {
    widgets.SetDataServer(&server);
    settings.LoadGroup(CqtPrefsKernel::kGroupMovie);
    settings.LoadGroup(CqtPrefsKernel::kGroupPreview);
  }
  void SetDouble(CtbDataId id, double value) { testsupport::SendDouble(server, id, value); }
  void SetInt(CtbDataId id, int32_t value) { testsupport::SendInt(server, id, value); }
  void SetUInt(CtbDataId id, uint32_t value) { testsupport::SendUInt(server, id, value); }
  void SetChar(CtbDataId id, bool value) { testsupport::SendChar(server, id, value); }
  CtbDataControl Query(CtbDataId id) {
    CtbDataControl control;
    control.Init(id);
    server.GetData(control);
    return control;
  }

  RefusedValues refused;
  ChangeNotices widgets;
};

struct RefusalCase {
  const char* name;
  CtbDataId id;
  double value;
  bool integer;
  std::string message;  // empty: accepted
};

class RefusedValueTexts : public Settings, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedValueTexts, SayWhyAndKeepTheOldValue) {
  const RefusalCase& c = GetParam();
  const CtbDataControl before = Query(c.id);
  if (c.integer)
    SetInt(c.id, int32_t(c.value));
  else
    SetDouble(c.id, c.value);
  if (c.message.empty()) {
    EXPECT_TRUE(refused.messages.empty()) << refused.messages.front();
    EXPECT_EQ(widgets.ids.front(), c.id);
    return;
  }
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0], c.message);
  EXPECT_TRUE(widgets.ids.empty());
  const CtbDataControl after = Query(c.id);
  EXPECT_EQ(after.GetDouble(), before.GetDouble());
  EXPECT_EQ(after.GetInt(), before.GetInt());
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValueTexts,
    testing::Values(
        RefusalCase{"MinimumPanAtTheDefault", 9000013, 0.0, false, ""},
        RefusalCase{"MinimumPanAboveTheDefault", 9000013, 0.0001, false,
                    "Minimum Pan Angle cannot be greater than Default Pan Angle"},
        RefusalCase{"MaximumPanBelowTheDefault", 9000014, -1, false,
                    "Maximum Pan Angle cannot be lower than Default Pan Angle"},
        RefusalCase{"DefaultTiltBelowTheMinimum", 9000018, -91, false, "Default Tilt Angle must be between -90 and 90."},
        RefusalCase{"DefaultPanAboveTheMaximum", 9000015, 180, false, ""},
        RefusalCase{"FovBelowFive", 9000019, 4.9, false, "Minimum FOV Angle must be between 5 and 180."},
        RefusalCase{"MaximumFovBelowTheDefault", 9000020, 40, false,
                    "Maximum FOV Angle cannot be lower than Default FOV Angle"},
        RefusalCase{"ZoomNotAboveZero", 9000024, 0, false, "Minimum Pixel Zooming must be greater than 0."},
        RefusalCase{"DefaultZoom", 9000025, -1, false, "Default Pixel Zooming must be greater than 0."},
        RefusalCase{"WindowWidthZero", 9000026, 0, true, "Window Width must be an integer greater or equal to 1."},
        RefusalCase{"WindowHeightZero", 9000027, 0, true, "Window Height must be an integer greater or equal to 1."},
        RefusalCase{"TileColumnsZero", 9000028, 0, true, "Tile Width must be an integer greater or equal to 1."},
        RefusalCase{"TileRowsZero", 9000029, -3, true, "Tile Height must be an integer greater or equal to 1."},
        RefusalCase{"AutoTileSizeZero", 9000031, 0, true, "Auto-tile Size must be an integer greater or equal to 1."},
        RefusalCase{"PreviewSizeTooLarge", 9000037, 1000001, true,
                    "Preview Width must be an integer between 1 and 1000000."},
        RefusalCase{"PreviewSizeOne", 9000037, 1, true, ""},
        RefusalCase{"PreviewSizeMillion", 9000037, 1000000, true, ""}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Settings, AMinimumAboveTheMaximumIsRefusedAfterTheDefaultCheck) {
  SetDouble(9000015, 10);  // default pan 10
  SetDouble(9000014, 20);  // maximum pan 20
  refused.messages.clear();
  SetDouble(9000013, 15);
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0], "Minimum Pan Angle cannot be greater than Default Pan Angle");
}

TEST_F(Settings, TogglingSwitchesNoticesTheValuesWhoseStateFollows) {
  SetChar(9000030, true);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{9000030, 9000028, 9000029, 9000031}));
  EXPECT_FALSE(Query(9000028).IsEnabled());
  EXPECT_TRUE(Query(9000031).IsEnabled());
  widgets.ids.clear();
  SetChar(9000022, true);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{9000022, 9000019, 9000024}));
  EXPECT_FALSE(Query(9000019).IsEnabled());
  EXPECT_TRUE(Query(9000024).IsEnabled());
  widgets.ids.clear();
  SetChar(9000033, false);
  EXPECT_EQ(widgets.ids.size(), 12u);
  EXPECT_FALSE(Query(9000037).IsEnabled());
  EXPECT_FALSE(Query(9000041).IsEnabled());
}

TEST_F(Settings, ThePreviewSourceComesFromTheRequestsDataWord) {
  CtbDataControl control;
  control.Init(9000034, -1, 1);
  server.SetData(control);
  EXPECT_EQ(Query(9000034).GetUInt(), 1u);
  EXPECT_TRUE(Query(9000035).IsEnabled());
  EXPECT_FALSE(Query(9000037).IsEnabled());
}

TEST_F(Settings, CompressorChoicesListTheDefaultComponentThenTheInstalledOnes) {
  CtbDataControl choices = Query(9000006);
  EXPECT_EQ(choices.GetTextItem(0), "Default Component");
  EXPECT_EQ(choices.GetTextItem(1), "Photo - JPEG");
  EXPECT_EQ(choices.GetTextItem(2), "None");
  EXPECT_EQ(choices.GetItemCount(), 3);
  CtbDataControl quality = Query(9000010);
  EXPECT_EQ(quality.GetTextItem(2), "Normal (50%)");
  EXPECT_EQ(quality.GetTextItem(3), "High (75%)");
}

TEST_F(Settings, IndexZeroAndAStoredTypeZeroAreBothJpeg) {
  SetUInt(9000005, 0);
  EXPECT_EQ(settings.GetSlot(kCqtMovieSlot).type, int32_t(plat::QtFourCC("jpeg")));
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{9000005, 9000009}));
  // The JPEG compressor's options, as for entry 1.
  EXPECT_TRUE(Query(9000009).IsEnabled());
  Live().SetCodecType(0);
  settings.LoadGroup(CqtPrefsKernel::kGroupMovie);
  EXPECT_EQ(settings.GetSlot(kCqtMovieSlot).type, int32_t(plat::QtFourCC("jpeg")));
  widgets.ids.clear();
  SetUInt(9000005, 3);  // past the list: refused silently
  EXPECT_TRUE(widgets.ids.empty());
}

// The default component is the JPEG compressor: chosen and applied, it leaves every later movie
// export with a compressor that exists.
TEST_F(Settings, TheDefaultComponentAppliedStillLetsMoviesBeWritten) {
  SetUInt(9000005, 0);
  EXPECT_NE(settings.GetSlot(kCqtMovieSlot).instance, 0u);
  server.ApplyGroup(CqtPrefsKernel::kGroupMovie);
  EXPECT_EQ(Live().GetCodecType(), int32_t(plat::QtFourCC("jpeg")));
  QtvrExporter exporter;
  settings.FillExportParameters(exporter);
  EXPECT_NE(exporter.GetCodecRecord(QtvrExporter::kTiles).component, 0u);
  auto image = Gradient(8, 240);
  EXPECT_TRUE(exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(folder.File("default.mov")), -180, 180,
                                      -90, 90, nullptr));
}

TEST_F(Settings, TheJpegCompressorHasOptionsAndDescribesItself) {
  SetUInt(9000005, 1);
  SetInt(9000007, 3);
  EXPECT_TRUE(Query(9000009).IsEnabled());
  EXPECT_EQ(Query(9000008).GetString(), "High");
  CtbString description;
  settings.GetCodecDescription(description);
  EXPECT_EQ(description, "Photo - JPEG - High Quality");
  EXPECT_EQ(CqtPrefsKernel::GetQualityName(9, true), "Lossless Quality");
  EXPECT_EQ(CqtPrefsKernel::GetQualityName(-2, false), "Minimum");
}

TEST_F(Settings, QualityIndexesMapOntoQuickTimeQualities) {
  const int32_t expected[] = {0, 256, 512, 768, 1023, 1024};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CqtQualityFromIndex(i), expected[i]);
  EXPECT_EQ(CqtQualityFromIndex(6), 512);
  EXPECT_EQ(CqtQualityFromIndex(-1), 512);
}

TEST_F(Settings, ApplyingTheMovieGroupWritesTheCompressorThatXPathReadsBack) {
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint missing";
  SetUInt(9000005, 1);
  SetInt(9000007, 4);
  SetDouble(9000015, 30);
  server.ApplyGroup(CqtPrefsKernel::kGroupMovie);
  std::string path = folder.File("prefs.xml");
  ASSERT_TRUE(Live().WritePreferencesFile(CtbString(path)));
  auto xpath = [&](const std::string& expression) {
    std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + path + "' 2>&1");
    const size_t first = out.find_first_not_of(" \n");
    const size_t last = out.find_last_not_of(" \n");
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
  };
  EXPECT_EQ(xpath("string(//VINT[@n=\"QT-CodecType\"]/@v)"), "1785750887");  // 'jpeg'
  EXPECT_EQ(xpath("string(//VINT[@n=\"QT-CodecQuality\"]/@v)"), "4");
  // The JPEG compressor's 8-byte block (version 1, optimised coding and progressive off), in the
  // preferences file's encoding of blobs.
  EXPECT_EQ(xpath("string(//VBLOB[@n=\"QT-CodecSettings\"]/@s)"), "8");
  EXPECT_EQ(xpath("string(//VBLOB[@n=\"QT-CodecSettings\"])"), "AAEAAAAAAAAA");
  EXPECT_EQ(xpath("string(//VREAL[@n=\"QT-PanDefault\"]/@v)").substr(0, 2), "30");
}

TEST_F(Settings, StoredSettingsReachTheCompressorWhenTheGroupLoads) {
  const unsigned char progressive[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  Live().SetCodecType(int32_t(plat::QtFourCC("jpeg")));
  Live().SetCodecSettings(progressive, 8);
  settings.LoadGroup(CqtPrefsKernel::kGroupMovie);
  std::vector<uint8_t> bytes;
  settings.GetCodecSettings(kCqtMovieSlot, bytes);
  EXPECT_EQ(bytes, std::vector<uint8_t>(progressive, progressive + 8));
}

TEST_F(Settings, SelectPreferredCodecChoosesThePhotoJpegCompressor) {
  Live().SetCodecType(int32_t(plat::QtFourCC("raw ")));
  settings.SelectPreferredCodec();
  EXPECT_EQ(Live().GetCodecType(), int32_t(plat::QtFourCC("jpeg")));
  EXPECT_EQ(settings.GetSlot(kCqtMovieSlot).index, 1);
}

TEST_F(Settings, FillExportParametersHandsTheStoredSettingsToTheExporter) {
  Live().SetCodecQuality(2);
  Live().SetPreviewCodecQuality(5);
  Live().SetWindowsWidth(800);
  Live().SetAnnotationArtist(CtbString("A. Painter"));
  QtvrExporter exporter;
  settings.FillExportParameters(exporter);
  EXPECT_EQ(exporter.GetCodecRecord(QtvrExporter::kTiles).type, int32_t(plat::QtFourCC("jpeg")));
  EXPECT_EQ(exporter.GetCodecRecord(QtvrExporter::kTiles).quality, 512);
  EXPECT_NE(exporter.GetCodecRecord(QtvrExporter::kTiles).instance, 0u);
  EXPECT_EQ(exporter.GetCodecRecord(QtvrExporter::kPreview).quality, 1024);
  EXPECT_EQ(exporter.GetCodecRecord(QtvrExporter::kHotSpots).quality, 1024);
  EXPECT_EQ(exporter.GetCodecRecord(QtvrExporter::kHotSpots).type, int32_t(plat::QtFourCC("raw ")));
  EXPECT_EQ(exporter.GetQtvrParameters().windowWidth, 800);
  EXPECT_EQ(exporter.GetAnnotations().artist, "A. Painter");
}

TEST(SettingsWithoutMovieServices, ApplyAnEmptyBlockAndSelectTheDefaultComponent) {
  RegisterDefaultMessages();
  plat::QtSetMovieServicesEnabled(false);
  {
    CtbDataServer server;
    CtbPreferencesKernel preferences;
    preferences.Bind(nullptr, &server, &preferences);
    CqtPrefsKernel settings;
    settings.Bind(nullptr, &server, &preferences);
    EXPECT_FALSE(settings.IsQuickTimeAvailable());
    EXPECT_EQ(settings.GetCodecCount(), 0);
    const unsigned char block[3] = {1, 2, 3};
    preferences.GetLivePreferences().SetCodecSettings(block, 3);
    server.ApplyGroup(CqtPrefsKernel::kGroupMovie);
    const unsigned char* data = nullptr;
    int32_t size = -1;
    preferences.GetLivePreferences().GetCodecSettings(data, size);
    EXPECT_EQ(size, 0);
    settings.SelectPreferredCodec();
    EXPECT_EQ(preferences.GetLivePreferences().GetCodecType(), int32_t(plat::QtFourCC("jpeg")));
    CtbDataControl choices;
    choices.Init(9000006);
    server.GetData(choices);
    EXPECT_EQ(choices.GetItemCount(), 1);
    // The ids still answer from the records.
    CtbDataControl width;
    width.Init(9000026);
    server.GetData(width);
    EXPECT_EQ(width.GetInt(), 640);
  }
  plat::QtSetMovieServicesEnabled(true);
}

}  // namespace
