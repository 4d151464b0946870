/*
 * Drives a preferences kernel through applying, loading, saving and single changes, and checks the
 * live record, the ordered notice types and the ids of refreshed widgets. The dialog tests follow
 * one path: LoadGroup fills the working values, the Set helpers edit them by data id, and
 * ApplyGroup moves them into the live record. The recorders of the fixture accumulate, so a test
 * calls ClearRecords after its set-up to keep only the step under test. File tests work on paths
 * in a scratch folder and often read the result back with a separate CtbPreferences.
 */
#include "kernel/CtbPreferencesKernel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbCacheManager.h"
#include "core/CtbMessageServer.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "tests/kernel/PreferencesKernelFixture.h"

namespace {

using prefstest::BoundPreferences;
using Types = std::vector<int32_t>;

// The item numbers that a load has to name in its notice: 0 to 37 without 34, so 38 - 1 = 37
// entries.
std::set<int32_t> LoadItems() {
  std::set<int32_t> items;
  for (int32_t i = 0; i <= 37; ++i)
    if (i != 34) items.insert(i);
  return items;
}

// ---- Applying the display group ----------------------------------------------------------------

TEST_F(BoundPreferences, ApplyingOneSceneGraphChangeNamesItsItemThenRedrawsAndSaves) {
  // The kernel needs a path first: without one ApplyGroup has nowhere to save, and the reread at
  // the end would fail.
  kernel.SetFileNameAndSave(CtbString(folder.File("prefs.ini")));
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  SetInt(2000073, 45);
  ClearRecords();
  // Naming the path has already saved once. With that file removed, the one read back below can
  // only come from ApplyGroup.
  std::remove(folder.File("prefs.ini").c_str());

  kernel.ApplyGroup(CtbPreferencesKernel::kDisplayGroup);
  // Notice 8 comes first and is the one that carries the changed items. The value with id 2000073
  // is item 28 there.
  EXPECT_EQ(notices.types, (Types{8, 3, 4}));
  ASSERT_EQ(notices.items.size(), 1u);
  EXPECT_EQ(notices.items[0], (std::set<int32_t>{28}));
  EXPECT_EQ(kernel.GetLivePreferences().GetEdgeAngle(), 45);

  CtbPreferences reread;
  ASSERT_TRUE(reread.ReadPreferencesFile(CtbString(folder.File("prefs.ini"))));
  EXPECT_EQ(reread.GetEdgeAngle(), 45);
}

// With nothing edited, notice 8 drops out, but 3 and 4 are still published and the file is still
// written. A caller can't take them as a sign that a value differs.
TEST_F(BoundPreferences, ApplyingNoChangeOnlyRedrawsAndStillSaves) {
  kernel.SetFileNameAndSave(CtbString(folder.File("prefs.ini")));
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  ClearRecords();
  std::remove(folder.File("prefs.ini").c_str());

  kernel.ApplyGroup(CtbPreferencesKernel::kDisplayGroup);
  EXPECT_EQ(notices.types, (Types{3, 4}));
  EXPECT_FALSE(testsupport::ReadFileBytes(folder.File("prefs.ini")).empty());
}

// One edit and the notice types it must lead to. The edit is a plain function pointer, so a lambda
// given for it can't capture and gets the fixture as its argument.
struct ApplyCase {
  const char* name;
  void (*edit)(BoundPreferences&);
  Types expected;
};

// The using declarations make the setters public here. The lambdas in the case table aren't
// members of the class, so they need public access to call them.
class ApplyDisplayGroup : public BoundPreferences,
                          public testing::WithParamInterface<ApplyCase> {
 public:
  using BoundPreferences::SetChar;
  using BoundPreferences::SetDouble;
  using BoundPreferences::SetInt;
  using BoundPreferences::SetUInt;
};

TEST_P(ApplyDisplayGroup, PublishesInItsOrder) {
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  // The edit has to come after LoadGroup, which fills the working values from the live record and
  // would overwrite it, and before ClearRecords, so that only the notices of ApplyGroup are
  // compared.
  GetParam().edit(*this);
  ClearRecords();
  kernel.ApplyGroup(CtbPreferencesKernel::kDisplayGroup);
  EXPECT_EQ(notices.types, GetParam().expected);
}

// The expected lists hold notice types in the order of publishing. The order is the kernel's own
// and not that of the edits: the Everything case makes its edits in the reverse order of the
// notices they cause.
INSTANTIATE_TEST_SUITE_P(
    Changes, ApplyDisplayGroup,
    testing::Values(
        ApplyCase{"Equalization", [](BoundPreferences& t) {
                    // The downcast holds because the only caller, PublishesInItsOrder, passes
                    // itself, and that test is an ApplyDisplayGroup.
                    static_cast<ApplyDisplayGroup&>(t).SetDouble(2000029, 0.25);
                  }, {6, 3, 4}},
        ApplyCase{"TextureSize3D", [](BoundPreferences& t) {
                    // Leads to type 6 just as the equalization does, so the type alone doesn't
                    // tell a subscriber which of the two values changed.
                    static_cast<ApplyDisplayGroup&>(t).SetUInt(2000019, 3);
                  }, {6, 3, 4}},
        ApplyCase{"TextureSize2D", [](BoundPreferences& t) {
                    static_cast<ApplyDisplayGroup&>(t).SetUInt(2000021, 0);
                  }, {5, 3, 4}},
        ApplyCase{"ObjectTexture", [](BoundPreferences& t) {
                    static_cast<ApplyDisplayGroup&>(t).SetUInt(2000094, 0);
                  }, {9, 3, 4}},
        ApplyCase{"Transparency", [](BoundPreferences& t) {
                    static_cast<ApplyDisplayGroup&>(t).SetInt(2000024, 5);
                  }, {7, 3, 4}},
        ApplyCase{"Everything", [](BoundPreferences& t) {
                    auto& a = static_cast<ApplyDisplayGroup&>(t);
                    a.SetInt(2000024, 5);
                    a.SetUInt(2000094, 0);
                    a.SetUInt(2000021, 0);
                    a.SetUInt(2000019, 3);
                    // This edit accounts for notice 8. The other four give 7, 9, 5 and 6, as their
                    // own cases above show.
                    a.SetChar(2000065, false);
                  }, {8, 6, 5, 9, 7, 3, 4}},
        ApplyCase{"NonSceneGraphValue", [](BoundPreferences& t) {
                    // A changed value need not have a notice of its own: the result is the same 3
                    // and 4 as for an apply without changes.
                    static_cast<ApplyDisplayGroup&>(t).SetChar(2000031, true);
                  }, {3, 4}}),
    [](const testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// Several changes of this sort are gathered into one notice 8 instead of one notice each. Item
// numbers are not a fixed offset from the data ids: 2000074 is item 29, but 2000057 is item 18.
TEST_F(BoundPreferences, ApplyingSetsNamesEveryChangedItemInItemOrder) {
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  SetInt(2000074, 2);                      // item 29
  SetText(2000057, "/var/tmp/other");      // item 18
  CtbDataControl colour;
  colour.Init(2000023);
  colour.SetColor({1, 2, 3});              // item 10
  server.SetData(colour);
  ClearRecords();
  kernel.ApplyGroup(CtbPreferencesKernel::kDisplayGroup);
  ASSERT_EQ(notices.items.size(), 1u);
  EXPECT_EQ(notices.items[0], (std::set<int32_t>{10, 18, 29}));
}

TEST_F(BoundPreferences, ApplyingAChangedCacheSizeSetsTheCacheBudget) {
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  // Picks a value that surely differs from the current one, since the default depends on the
  // memory of the machine: 33, or 34 when 33 is already set.
  const int32_t other = kernel.GetLivePreferences().GetCacheSize() == 33 ? 34 : 33;
  SetInt(2000025, other);
  kernel.ApplyGroup(CtbPreferencesKernel::kDisplayGroup);
  // The apply has to reach two places, the process-wide cache manager and the live record.
  // Checking one alone would miss a budget that was stored but not put into effect.
  EXPECT_EQ(CtbCacheManager::Global().GetMemoryPercent(), other);
  EXPECT_EQ(kernel.GetLivePreferences().GetCacheSize(), other);
}

TEST_F(BoundPreferences, ImageFormatGroupsLoadAndApplyTheirWorkingValuesWithoutNotices) {
  kernel.LoadGroup(CtbPreferencesKernel::kJPEGGroup);
  EXPECT_EQ(Query(2000078).GetInt(), 85);
  SetInt(2000078, 90);
  SetChar(2000080, true);
  EXPECT_EQ(kernel.GetLivePreferences().GetJPEGQuality(), 85);  // not applied yet
  ClearRecords();
  kernel.ApplyGroup(CtbPreferencesKernel::kJPEGGroup);
  EXPECT_TRUE(notices.types.empty());
  EXPECT_EQ(kernel.GetLivePreferences().GetJPEGQuality(), 90);
  EXPECT_TRUE(kernel.GetLivePreferences().GetJPEGProgressive());

  // Changes the live record directly, past the working values. The 2 queried below then shows that
  // LoadGroup copies from the live record.
  kernel.GetLivePreferences().SetTIFFCompression(2);
  kernel.LoadGroup(CtbPreferencesKernel::kTIFFGroup);
  EXPECT_EQ(Query(2000085).GetUInt(), 2u);
}

// ---- Loading -----------------------------------------------------------------------------------

TEST_F(BoundPreferences, LoadingAMissingFileKeepsTheDefaultsAndAnnouncesEverything) {
  // Both values are moved off their defaults, 128 and 30, so that the return to them is visible
  // and the texture size counts as a change.
  kernel.GetLivePreferences().Set2DTextureSize(256);
  kernel.GetLivePreferences().SetEdgeAngle(12);
  kernel.LoadFile(CtbString(folder.File("missing.ini")), CtbPreferencesKernel::kLoadReplace);

  const CtbPreferences defaults;
  EXPECT_EQ(kernel.GetLivePreferences().GetEdgeAngle(), defaults.GetEdgeAngle());
  EXPECT_EQ(kernel.GetLivePreferences().Get2DTextureSize(), 128);
  EXPECT_EQ(kernel.GetFileName().ToStdString(), folder.File("missing.ini"));
  EXPECT_EQ(CtbCacheManager::Global().GetMemoryPercent(), defaults.GetCacheSize());
  // 1 stands for the new file name, 8 carries the items, and 5 is there because the 2D texture
  // size went from 256 back to 128. The types 6, 9 and 7 are absent because their values stayed
  // the same.
  EXPECT_EQ(notices.types, (Types{1, 8, 5, 3, 4}));
  ASSERT_EQ(notices.items.size(), 1u);
  EXPECT_EQ(notices.items[0], LoadItems());
  EXPECT_EQ(notices.items[0].size(), 37u);
  // The scratch record follows the live one.
  EXPECT_EQ(kernel.GetScratchPreferences().GetEdgeAngle(), defaults.GetEdgeAngle());

  // The file names, then every preference from the first colour to the snapping tolerance.
  std::vector<CtbDataId> expected{2000009};
  // The ids are consecutive: 2000074 - 2000012 + 1 = 63, and with the file name 64 widgets are
  // refreshed, in ascending order.
  for (CtbDataId id = 2000012; id <= 2000074; ++id) expected.push_back(id);
  EXPECT_EQ(widgets.ids, expected);

  ClearRecords();
  // Loading the same path once more is silent, because the name is already set and the values are
  // already the defaults.
  kernel.LoadFile(CtbString(folder.File("missing.ini")), CtbPreferencesKernel::kLoadReplace);
  EXPECT_TRUE(notices.types.empty());
  EXPECT_TRUE(widgets.ids.empty());
}

TEST_F(BoundPreferences, LoadingConvertsTheOlderObjectTextureSize) {
  // The four sizes 512 to 4096 become size * 100 / 2048, for example 512 * 100 / 2048 = 25. Other
  // values pass unchanged, so a 50 that was already converted stays 50 when it is loaded again.
  const struct { int32_t inFile; int32_t loaded; } cases[] = {
      {512, 25}, {1024, 50}, {2048, 100}, {4096, 200}, {300, 300}, {50, 50}};
  int n = 0;
  for (const auto& c : cases) {
    CtbPreferences record;
    record.SetObjectTextureSize(c.inFile);
    // Each case gets its own path, so that no load repeats the file name of the one before.
    const std::string path = folder.File("object" + std::to_string(n++) + ".ini");
    ASSERT_TRUE(record.WritePreferencesFile(CtbString(path)));
    kernel.LoadFile(CtbString(path), CtbPreferencesKernel::kLoadReplace);
    EXPECT_EQ(kernel.GetLivePreferences().GetObjectTextureSize(), c.loaded) << c.inFile;
  }
}

TEST_F(BoundPreferences, LoadingAnnouncesTextureChangesAgainstTheValuesBefore) {
  CtbPreferences record;
  record.Set3DTextureSize(1024);
  record.SetObjectTextureSize(2048);  // read as 100, the default: no change
  const std::string path = folder.File("textures.ini");
  ASSERT_TRUE(record.WritePreferencesFile(CtbString(path)));
  // The 3D size goes from 512 to 1024, which gives notice 6. The object texture size is compared
  // after its conversion, so the 2048 in the file equals the live 100 and there is no notice 9.
  kernel.LoadFile(CtbString(path), CtbPreferencesKernel::kLoadReplace);
  EXPECT_EQ(notices.types, (Types{1, 8, 6, 3, 4}));
}

TEST_F(BoundPreferences, LoadingInModeOneKeepsOnlyTheApplicationKindsValues) {
  CtbPreferences inFile;
  inFile.SetGridStep(40);
  inFile.SetEdgeAngle(77);
  inFile.SetHighlightColor(CtbColor(1, 2, 3));
  const std::string path = folder.File("kind.ini");
  ASSERT_TRUE(inFile.WritePreferencesFile(CtbString(path)));

  // In this mode the file replaces the live values except for the one that belongs to the
  // application kind. Stitching keeps its grid step 7, calibration its edge angle 5 and the scene
  // kind its highlight red 9, while kind 0 keeps none of the three.
  const struct { int32_t kind; int32_t gridStep; int32_t edgeAngle; uint8_t highlightRed; } cases[] = {
      {0, 40, 77, 1}, {CtbPreferencesKernel::kStitchingApplication, 7, 77, 1},
      {CtbPreferencesKernel::kCalibrationApplication, 40, 5, 1},
      {CtbPreferencesKernel::kSceneApplication, 40, 77, 9}};
  for (const auto& c : cases) {
    // A new kernel for each case keeps the live values and the file name of the previous case out
    // of this one.
    CtbPreferencesKernel local;
    local.SetApplicationKind(c.kind);
    // The live values 7, 5 and 9 all differ from the file's 40, 77 and 1, so each result tells
    // which side it came from.
    local.GetLivePreferences().SetGridStep(7);
    local.GetLivePreferences().SetEdgeAngle(5);
    local.GetLivePreferences().SetHighlightColor(CtbColor(9, 9, 9));
    local.LoadFile(CtbString(path), CtbPreferencesKernel::kLoadKeepApplication);
    CtbColor highlight;
    local.GetLivePreferences().GetHighlightColor(highlight);
    EXPECT_EQ(local.GetLivePreferences().GetGridStep(), c.gridStep) << c.kind;
    EXPECT_EQ(local.GetLivePreferences().GetEdgeAngle(), c.edgeAngle) << c.kind;
    EXPECT_EQ(highlight.red, c.highlightRed) << c.kind;
  }
}

// This mode runs the other way: the live values are written to the given path and nothing is read
// from it. As no value changes, notice 1 and the file name widget are the only effects.
TEST_F(BoundPreferences, LoadingInModeTwoRenamesAndWritesTheLivePreferences) {
  kernel.GetLivePreferences().SetEdgeAngle(66);
  kernel.LoadFile(CtbString(folder.File("renamed.ini")), CtbPreferencesKernel::kLoadRename);
  EXPECT_EQ(kernel.GetFileName().ToStdString(), folder.File("renamed.ini"));
  EXPECT_EQ(kernel.GetLivePreferences().GetEdgeAngle(), 66);
  EXPECT_EQ(notices.types, (Types{1}));
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{2000009}));
  CtbPreferences reread;
  ASSERT_TRUE(reread.ReadPreferencesFile(CtbString(folder.File("renamed.ini"))));
  EXPECT_EQ(reread.GetEdgeAngle(), 66);
}

TEST_F(BoundPreferences, LoadUsesTheLoadModeSetThroughItsId) {
  // The mode arrives as caller data under its id. Load takes no mode argument and uses this stored
  // one, unlike LoadFile.
  SetCallerData(2000010, CtbPreferencesKernel::kLoadRename);
  EXPECT_EQ(kernel.GetLoadMode(), 2);
  kernel.Load(CtbString(folder.File("by-mode.ini")));
  // The file didn't exist before, so its presence shows that the rename mode was used; a replacing
  // load would have written nothing here.
  EXPECT_FALSE(testsupport::ReadFileBytes(folder.File("by-mode.ini")).empty());
}

// ---- Saving ------------------------------------------------------------------------------------

TEST_F(BoundPreferences, SavingWithoutAPathWritesAndPublishesNothing) {
  // Without a file name the save fails quietly. Notice 2 is kept for a path that was tried and
  // could not be written.
  EXPECT_FALSE(kernel.SaveFile());
  kernel.ApplyGroup(CtbPreferencesKernel::kPNGGroup);
  EXPECT_TRUE(notices.types.empty());
  EXPECT_TRUE(widgets.ids.empty());
}

// Answers the save-impossible notice with the paths it is given, one per notice.
class OfferPaths : public CtbSubscriber {
 public:
  explicit OfferPaths(std::vector<std::string> paths) : m_paths(std::move(paths)) {
    Subscribe(kCtbPreferencesDomain, 2);
  }
  // The cast relies on the constructor subscribing to type 2 alone. SetPath on the notice is the
  // answer the kernel acts on; once the paths are used up the notice stays untouched, which counts
  // as no offer.
  void Notify(CtbNotifier* notifier) override {
    auto* notice = static_cast<CtbPreferencesSaveImpossibleNotifier*>(notifier);
    // Recorded before an answer is set, so seen holds the paths that failed and not the ones
    // offered in return.
    seen.push_back(notice->GetPath().ToStdString());
    if (m_next < m_paths.size()) notice->SetPath(CtbString(m_paths[m_next++]));
  }
  std::vector<std::string> seen;

 private:
  std::vector<std::string> m_paths;
  // Index of the next answer; equal to the size of m_paths once all are used.
  size_t m_next = 0;
};

TEST_F(BoundPreferences, AnUnwritablePathEndsWithOneNoticeWhenNobodyOffersAnother) {
  const std::string unwritable = folder.File("no-such-folder/prefs.ini");
  kernel.SetFileNameAndSave(CtbString(unwritable));
  // The failed save gives 2, then the new name gives 1: the path becomes the file name even though
  // nothing could be written to it.
  EXPECT_EQ(notices.types, (Types{2, 1}));
  EXPECT_EQ(kernel.GetFileName().ToStdString(), unwritable);

  // Offering the failed path again or an empty one both count as no offer, so there is one notice,
  // no retry and no change of name.
  for (const char* answer : {"same", ""}) {
    ClearRecords();
    // "same" is only a label for the unwritable path. Building a std::string makes this a
    // comparison of contents and not of pointers.
    OfferPaths offer({answer == std::string("same") ? unwritable : std::string()});
    EXPECT_FALSE(kernel.SaveFile());
    EXPECT_EQ(offer.seen, (std::vector<std::string>{unwritable})) << answer;
    EXPECT_EQ(notices.types, (Types{2})) << answer;
    EXPECT_EQ(kernel.GetFileName().ToStdString(), unwritable) << answer;
  }
}

TEST_F(BoundPreferences, AnOfferedPathIsSavedToAndBecomesTheFileName) {
  const std::string unwritable = folder.File("no-such-folder/prefs.ini");
  const std::string offered = folder.File("offered.ini");
  kernel.SetFileNameAndSave(CtbString(unwritable));
  ClearRecords();
  OfferPaths offer({offered});
  EXPECT_TRUE(kernel.SaveFile());
  EXPECT_EQ(kernel.GetFileName().ToStdString(), offered);
  // The first attempt fails and gives 2. The retry on the offered path succeeds, and only then
  // does the changed name give 1.
  EXPECT_EQ(notices.types, (Types{2, 1}));
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{2000009}));
  CtbPreferences reread;
  EXPECT_TRUE(reread.ReadPreferencesFile(CtbString(offered)));
}

TEST_F(BoundPreferences, OfferingOnlyUnwritablePathsEndsAfterABoundedNumberOfTries) {
  kernel.SetFileNameAndSave(CtbString(folder.File("none/a.ini")));
  ClearRecords();
  std::vector<std::string> paths;
  // The 50 offers have to outnumber kMaxSaveAttempts. Otherwise the answers would run out first
  // and the count below would say nothing about the limit.
  for (int i = 0; i < 50; ++i) paths.push_back(folder.File("none/" + std::to_string(i) + ".ini"));
  OfferPaths offer(paths);
  EXPECT_FALSE(kernel.SaveFile());
  EXPECT_EQ(offer.seen.size(), size_t(CtbPreferencesKernel::kMaxSaveAttempts));
}

TEST_F(BoundPreferences, AFailedSaveLeavesThePreviousFileAsItWas) {
  // A folder where the file should be: the new content cannot take its place.
  const std::string target = folder.File("prefs.ini");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  // The file inside shows whether the folder was disturbed, and keeps it from being removed as an
  // empty one.
  folder.Write("prefs.ini/keep", "kept");
  EXPECT_FALSE(CtbPreferences().WritePreferencesFile(CtbString(target)));
  EXPECT_EQ(testsupport::ReadFileBytes(target + "/keep"), "kept");
  // Nothing is left beside it.
  int status = 0;
  // The -A option lists dot files too, so a leftover temporary file would show up whatever its
  // name. The quotes keep a path with spaces in one piece.
  EXPECT_EQ(testsupport::RunCommand("ls -A '" + folder.Path() + "'", &status), "prefs.ini\n");
}

// ---- Single changes, savers and summaries -----------------------------------------------------

TEST_F(BoundPreferences, SingleChangesOfTheLiveRecordPublishTheirNotices) {
  const bool grid = kernel.GetLivePreferences().GetDisplayGrid();
  kernel.ToggleDisplayGrid();
  EXPECT_EQ(kernel.GetLivePreferences().GetDisplayGrid(), !grid);
  EXPECT_EQ(notices.types, (Types{3, 4}));
  ClearRecords();
  // The direct setter publishes 4 alone, while the Transparency case of the display group gives 7,
  // 3 and 4.
  kernel.SetObjectTransparency(12);
  EXPECT_EQ(kernel.GetLivePreferences().GetObjectTransparency(), 12);
  EXPECT_EQ(notices.types, (Types{4}));
  ClearRecords();
  // The three changes that follow are silent, which is why a single check of the notices at the
  // end covers them all.
  const bool look = kernel.GetLivePreferences().GetLookAtAfterStitch();
  kernel.ToggleLookAtAfterStitch();
  kernel.SetClearUndoBufferOnSave(false);
  kernel.SetAnnotationSoftware(CtbString("Velquin 1.0"));
  EXPECT_EQ(kernel.GetLivePreferences().GetLookAtAfterStitch(), !look);
  EXPECT_FALSE(kernel.GetLivePreferences().GetClearUndoBufferOnSave());
  EXPECT_EQ(kernel.GetLivePreferences().GetAnnotationSoftware().ToStdString(), "Velquin 1.0");
  EXPECT_TRUE(notices.types.empty());
}

TEST_F(BoundPreferences, SaversGetTheirFormatsSettingsFromTheLiveRecord) {
  // A reference to the kernel's own record, so the setters take effect without LoadGroup or
  // ApplyGroup. The values differ from the defaults of the record, such as 42 against 85, so a
  // default passed on by mistake would show.
  CtbPreferences& live = kernel.GetLivePreferences();
  live.SetJPEGQuality(42);
  live.SetJPEGProgressive(true);
  live.SetJPEGOptimize(true);
  live.SetJPEGSmoothing(7);
  live.SetPNGCompression(3);
  live.SetPNGInterlace(true);
  live.SetTGACompression(true);
  live.SetTIFFCompression(1);
  CtbJPGSaver jpeg;
  CtbPNGSaver png;
  CtbTGASaver tga;
  CtbTIFFSaver tiff;
  // The element type is spelled out because the four pointers have different types and a bare list
  // could not be deduced. The kernel gets only the base pointer and has to find the format itself.
  for (CtbImageSaver* saver : std::initializer_list<CtbImageSaver*>{&jpeg, &png, &tga, &tiff})
    kernel.ApplyImageSaverSettings(saver);
  EXPECT_EQ(jpeg.quality, 42);
  EXPECT_TRUE(jpeg.progressive);
  EXPECT_TRUE(jpeg.optimizeCoding);
  EXPECT_EQ(jpeg.smoothing, 7);
  EXPECT_EQ(png.compressionLevel, 3);
  EXPECT_TRUE(png.interlaced);
  EXPECT_TRUE(tga.runLength);
  EXPECT_EQ(tiff.compression, 1);
}

TEST_F(BoundPreferences, SummariesDescribeTheLiveImageFormatSettings) {
  // The summaries take their texts from a process-wide server. It is emptied and filled with the
  // built-in messages first, so that texts left by another test can't mix in.
  CtbMessageServer::GetInstance().Clear();
  RegisterDefaultMessages();
  CtbPreferences& live = kernel.GetLivePreferences();
  EXPECT_EQ(kernel.GetJPEGSummary().ToStdString(), "Quality 85 - Smoothing 0");
  EXPECT_EQ(kernel.GetPNGSummary().ToStdString(), "Compression 6");
  EXPECT_EQ(kernel.GetTGASummary().ToStdString(), "Uncompressed");
  EXPECT_EQ(kernel.GetTIFFSummary().ToStdString(), "Compression: None");
  EXPECT_EQ(kernel.GetSW3DSummary().ToStdString(), "Quality 75");
  live.SetJPEGOptimize(true);
  live.SetJPEGProgressive(true);
  live.SetPNGInterlace(true);
  live.SetTGACompression(true);
  // Flags append their part only when set, with Optimized ahead of Progressive. For TGA the flag
  // swaps the whole text instead.
  EXPECT_EQ(kernel.GetJPEGSummary().ToStdString(), "Quality 85 - Smoothing 0 - Optimized - Progressive");
  EXPECT_EQ(kernel.GetPNGSummary().ToStdString(), "Compression 6 - Interlaced");
  EXPECT_EQ(kernel.GetTGASummary().ToStdString(), "Compressed");
  const struct { int32_t compression; const char* text; } tiff[] = {
      {1, "Compression: LZW"}, {2, "Compression: PackBits"}, {3, "Compression: %s"}, {-1, "Compression: %s"}};
  for (const auto& c : tiff) {
    live.SetTIFFCompression(c.compression);
    EXPECT_EQ(kernel.GetTIFFSummary().ToStdString(), c.text);
  }
  // Leaves the shared server empty for the tests that run after this one.
  CtbMessageServer::GetInstance().Clear();
}

TEST(PreferencesKernelDefaultFile, LivesInTheSettingsFolder) {
  testsupport::TempFolder folder;
  // The environment belongs to the whole process, so the variable is set just around the call and
  // removed before the checks.
  setenv("VELQUIN_CONFIG_DIR", folder.File("settings/velquin").c_str(), 1);
  const CtbString path = CtbPreferencesKernel::DefaultFilePath();
  unsetenv("VELQUIN_CONFIG_DIR");
  EXPECT_EQ(path.ToStdString(), folder.File("settings/velquin/velquin.ini"));
  // The settings folder doesn't exist beforehand, so it has to be created on the way for this
  // write to succeed.
  EXPECT_TRUE(CtbPreferences().WritePreferencesFile(path));
}

TEST(PreferencesKernelInstance, IsOneProcessWideObjectStartingEmpty) {
  CtbPreferencesKernel& instance = CtbPreferencesKernel::GetInstance();
  EXPECT_EQ(&instance, &CtbPreferencesKernel::GetInstance());
  EXPECT_EQ(&instance.GetActivePreferences(), &instance.GetLivePreferences());
  // The start values are checked on a separate kernel, since other tests in the process may
  // already have changed the shared one.
  CtbPreferencesKernel fresh;
  EXPECT_TRUE(fresh.GetFileName().IsEmpty());
  EXPECT_EQ(fresh.GetLoadMode(), 0);
  EXPECT_EQ(fresh.GetApplicationKind(), 0);
  EXPECT_EQ(fresh.GetAnnotationSelector(), 0);
}

}  // namespace
