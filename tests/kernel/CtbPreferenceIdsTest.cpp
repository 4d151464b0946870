/*
 * Drives the preferences through the data server by numeric id and checks what each id stores,
 * answers, refuses and announces. A value set through the server goes to the kernel's scratch
 * record, from which queries are answered; loading a group refills the scratch from the live
 * record, and a commit carries it back. Accepted values leave their ids in the widget list and
 * rejected ones leave an id and a text in the refusal list, so tests compare both lists in order.
 * Those lists accumulate, so a test with several steps clears them in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "kernel/CtbPreferenceKeys.h"
#include "tests/kernel/PreferencesKernelFixture.h"

namespace {

using prefstest::BoundPreferences;

class PreferenceIds : public BoundPreferences {
 protected:
  // The records are cleared last, so anything announced while the groups load is not counted among
  // the notices a test compares.
  PreferenceIds() {
    kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
    for (CtbDataId group = 2000002; group <= 2000006; ++group) kernel.LoadGroup(group);
    ClearRecords();
  }
  const CtbPreferences& Scratch() const { return kernel.GetScratchPreferences(); }
};

TEST_F(PreferenceIds, RegistersItsGroupsValuesAndCommands) {
  CtbDataServerPart* part = nullptr;
  CtbDataMode mode{};
  for (CtbDataId id = 2000001; id <= 2000006; ++id) EXPECT_TRUE(server.FindGroup(id, part)) << id;
  EXPECT_FALSE(server.FindGroup(2000007, part));
  // The value ids run without a gap from 2000009 to 2000110 and the commands from 2000113 to
  // 2000117. The two refused lookups at the end sit just past each run, so an extra registration
  // there shows.
  for (CtbDataId id = 2000009; id <= 2000110; ++id) {
    ASSERT_TRUE(server.FindEntry(id, part, mode)) << id;
    EXPECT_EQ(mode, kCtbDataValue) << id;
  }
  for (CtbDataId id = 2000113; id <= 2000117; ++id) {
    ASSERT_TRUE(server.FindEntry(id, part, mode)) << id;
    EXPECT_EQ(mode, kCtbDataCommand) << id;
  }
  EXPECT_FALSE(server.FindEntry(2000111, part, mode));
  EXPECT_FALSE(server.FindEntry(2000118, part, mode));
}

// ---- Refused values ----------------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  CtbDataId id;
  // Picks the setter: SetDouble when true, otherwise SetInt with the value cast. The table's
  // integers, such as 101 or -5, pass through the double unchanged.
  bool real;
  double value;
  const char* message;
};

class RefusedValue : public PreferenceIds, public testing::WithParamInterface<RefusedCase> {};

// The value is queried before and after the attempt, and both its integer and its real reading are
// compared, so one body serves both kinds of id. The message server is a shared instance: it is
// filled for the expected text and emptied again so that later tests don't inherit the messages.
TEST_P(RefusedValue, IsAnnouncedWithItsTextAndLeavesTheValue) {
  CtbMessageServer::GetInstance().Clear();
  RegisterDefaultMessages();
  const RefusedCase& c = GetParam();
  const CtbDataControl before = Query(c.id);
  if (c.real)
    SetDouble(c.id, c.value);
  else
    SetInt(c.id, int32_t(c.value));
  EXPECT_EQ(refused.messages, (std::vector<std::string>{c.message}));
  EXPECT_EQ(refused.ids, (std::vector<CtbDataId>{c.id}));
  // A refused value sends no widget notice; the refusal record is the only trace of it.
  EXPECT_TRUE(widgets.ids.empty());
  const CtbDataControl after = Query(c.id);
  EXPECT_EQ(after.GetInt(), before.GetInt());
  EXPECT_EQ(after.GetDouble(), before.GetDouble());
  CtbMessageServer::GetInstance().Clear();
}

// The cases stand just outside inclusive limits: 101 for a range ending at 100, 10 for one ending
// at 9, 0 for a step that starts at 1. The case name becomes part of the test name, so it has to
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValue,
    testing::Values(
        RefusedCase{"BlendingAboveOne", 2000027, true, 1.5, "Blending factor must be between 0 and 1."},
        RefusedCase{"BlendingBelowZero", 2000027, true, -0.01, "Blending factor must be between 0 and 1."},
        RefusedCase{"EqualizationAboveOne", 2000029, true, 2, "Equalization must be between 0 and 1."},
        RefusedCase{"BorderAbove", 2000028, false, 101, "Border must be an integer between 0 and 100."},
        RefusedCase{"BorderBelow", 2000028, false, -1, "Border must be an integer between 0 and 100."},
        RefusedCase{"GridStepZero", 2000033, false, 0, "Grid step must be an integer greater or equal to 1."},
        RefusedCase{"JPEGQuality", 2000078, false, 101, "JPEG Image Quality must be an integer between 0 and 100."},
        RefusedCase{"JPEGSmoothing", 2000081, false, -1, "JPEG Smoothing must be an integer between 0 and 100."},
        RefusedCase{"PNGCompression", 2000082, false, 10, "PNG Compression Factor must be an integer between 0 and 9."},
        RefusedCase{"SW3DQuality", 2000086, false, 101, "SW3D Textures Compression Factor must be an integer between 0 and 100."},
        RefusedCase{"SW3DGeometry", 2000087, false, -5, "SW3D Geometry Compression Factor must be an integer between 0 and 100."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Both ends of a range belong to it. The four notices come once each and in the order of the
// calls, not in the order of the ids.
TEST_F(PreferenceIds, ValuesAtTheBoundsAreAccepted) {
  SetDouble(2000027, 1.0);
  SetDouble(2000029, 0.0);
  SetInt(2000028, 100);
  SetInt(2000033, 1);
  EXPECT_TRUE(refused.messages.empty());
  EXPECT_EQ(Scratch().GetBlending(), 1.0);
  EXPECT_EQ(Scratch().GetEqualization(), 0.0);
  EXPECT_EQ(Scratch().GetBorderSize(), 100);
  EXPECT_EQ(Scratch().GetGridStep(), 1);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{2000027, 2000029, 2000028, 2000033}));
}

// ---- Clamped values ----------------------------------------------------------------------------

struct ClampCase {
  const char* name;
  CtbDataId id;
  int32_t value;
  // What a later query has to answer, which differs from the value sent when that was out of
  // range.
  int32_t stored;
  // The ids announced by the one call, repeats included.
  std::vector<CtbDataId> notices;
};

class ClampedValue : public PreferenceIds, public testing::WithParamInterface<ClampCase> {};

// Clamping is silent: the refusal list stays empty even when the stored number differs from the
// one sent.
TEST_P(ClampedValue, IsStoredClampedWithoutRefusal) {
  const ClampCase& c = GetParam();
  SetInt(c.id, c.value);
  EXPECT_TRUE(refused.messages.empty());
  EXPECT_EQ(Query(c.id).GetInt(), c.stored);
  EXPECT_EQ(widgets.ids, c.notices);
}

// For ids 2000070 and 2000072 to 2000074 a corrected value is announced twice and a kept one once
// where that is tried: 8 becomes 16 with two notices, 4096 stays with one. Ids 2000024 and 2000025
// give a single notice even when clamped. Angles are cut off and not wrapped, so 400 becomes 359,
// not 40.
INSTANTIATE_TEST_SUITE_P(
    Values, ClampedValue,
    testing::Values(
        ClampCase{"CacheAbove", 2000025, 150, 100, {2000025}},
        ClampCase{"TransparencyBelow", 2000024, -3, 0, {2000024}},
        ClampCase{"ExtractSizeBelow16", 2000070, 8, 16, {2000070, 2000070}},
        ClampCase{"ExtractSizeKept", 2000070, 4096, 4096, {2000070}},
        ClampCase{"DegreesAbove", 2000072, 200, 180, {2000072, 2000072}},
        ClampCase{"EdgeAngleAbove", 2000073, 400, 359, {2000073, 2000073}},
        ClampCase{"EdgeAngleBelow", 2000073, -5, 0, {2000073, 2000073}},
        ClampCase{"EdgeAngleKept", 2000073, 359, 359, {2000073}},
        ClampCase{"SnappingAbove", 2000074, 11, 10, {2000074, 2000074}}),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

// The range comes only with a query that asks for limits, which is the second argument of Query.
// Both variables start at -1, a value no expected answer has, so an untouched output would show.
TEST_F(PreferenceIds, PercentagesAnswerTheirRangeWhenLimitsAreAsked) {
  int32_t low = -1, high = -1;
  EXPECT_FALSE(Query(2000025).HasRange());
  ASSERT_TRUE(Query(2000025, true).HasRange());
  Query(2000025, true).GetIntRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  ASSERT_TRUE(Query(2000082, true).HasRange());
  Query(2000082, true).GetIntRange(low, high);
  EXPECT_EQ(high, 9);
}

// The choice arrives as signed caller data but is stored unsigned, so the lower limit has to be
// applied before the conversion: -4 gives 0, not a huge number. At the other end 5 gives 2.
TEST_F(PreferenceIds, TiffCompressionTakesTheCallerDataClamped) {
  const struct { intptr_t data; uint32_t stored; } cases[] = {{1, 1}, {5, 2}, {-4, 0}};
  for (const auto& c : cases) {
    SetCallerData(2000085, c.data);
    EXPECT_EQ(Query(2000085).GetUInt(), c.stored) << c.data;
  }
}

// ---- Texture sizes -----------------------------------------------------------------------------

TEST_F(PreferenceIds, TextureSizeIndexesArePowersOfTwo) {
  // The 3D size is 128 shifted left by the index, the 2D size 64 shifted left by it. Index 2
  // therefore means 512 for one and 256 for the other.
  SetUInt(2000019, 2);
  EXPECT_EQ(Scratch().Get3DTextureSize(), 512);
  EXPECT_EQ(Query(2000019).GetUInt(), 2u);
  SetUInt(2000021, 2);
  EXPECT_EQ(Scratch().Get2DTextureSize(), 256);
  EXPECT_EQ(Query(2000021).GetUInt(), 2u);
  SetUInt(2000019, 0);
  EXPECT_EQ(Scratch().Get3DTextureSize(), 128);
}

// A size that is no power of two is answered with the index of the next smaller one. 300 falls to
// 256, which is index 1 counted from 128 and index 2 counted from 64; 1023 still counts as 512,
// and only 1024 reaches the next index.
TEST_F(PreferenceIds, SizesBetweenPowersAnswerThePowerBelow) {
  const struct { int32_t size; uint32_t index3D; uint32_t index2D; } cases[] = {
      {300, 1, 2}, {1023, 2, 3}, {1024, 3, 4}, {128, 0, 1}};
  for (const auto& c : cases) {
    // The sizes are put straight into the live record, since an index sent through the server
    // could only produce exact powers. The group is then loaded so that the scratch record, which
    // the queries read, receives them.
    kernel.GetLivePreferences().Set3DTextureSize(c.size);
    kernel.GetLivePreferences().Set2DTextureSize(c.size);
    kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
    EXPECT_EQ(Query(2000019).GetUInt(), c.index3D) << c.size;
    EXPECT_EQ(Query(2000021).GetUInt(), c.index2D) << c.size;
  }
}

// Indexes 0 to 3 store 25, 50, 100 and 200. An index past the list, 7, stores 0, which is answered
// as index 0. A stored size above the list, 4096, is answered as the last index, 3.
TEST_F(PreferenceIds, ObjectTextureIndexesMapToTheirSizes) {
  const struct { uint32_t index; int32_t stored; uint32_t answered; } cases[] = {
      {0, 25, 0}, {1, 50, 1}, {2, 100, 2}, {3, 200, 3}, {7, 0, 0}};
  for (const auto& c : cases) {
    SetUInt(2000094, c.index);
    EXPECT_EQ(Scratch().GetObjectTextureSize(), c.stored) << c.index;
    EXPECT_EQ(Query(2000094).GetUInt(), c.answered) << c.index;
  }
  kernel.GetLivePreferences().SetObjectTextureSize(4096);
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  EXPECT_EQ(Query(2000094).GetUInt(), 3u);
}

// ---- Annotation texts --------------------------------------------------------------------------

TEST_F(PreferenceIds, TheSelectorChoosesTheAnnotationTextThatIsEdited) {
  // The selector counts through the list that 2000100 answers, starting at 0, so 6 is Software.
  // Changing it announces the shared text field 2000101 first, because that field now shows
  // another text, and then the selector itself.
  SetUInt(2000099, 6);
  EXPECT_EQ(widgets.ids, (std::vector<CtbDataId>{2000101, 2000099}));
  SetText(2000101, "Panorama maker");
  EXPECT_EQ(Scratch().GetAnnotationSoftware().ToStdString(), "Panorama maker");
  EXPECT_EQ(Query(2000101).GetString().ToStdString(), "Panorama maker");
  // 2000108 answers the software text directly, whatever the selector says, so the same edit is
  // visible through both ids.
  EXPECT_EQ(Query(2000108).GetString().ToStdString(), "Panorama maker");

  // After moving to Artist, the same id edits another text, and the software text written earlier
  // has to survive.
  SetUInt(2000099, 0);
  SetText(2000101, "A. Artist");
  EXPECT_EQ(Scratch().GetAnnotationArtist().ToStdString(), "A. Artist");
  EXPECT_EQ(Scratch().GetAnnotationSoftware().ToStdString(), "Panorama maker");
}

// The list has eight entries, 0 to 7, so 9 selects none. The text sent is dropped, and the query
// leaves its control unanswered instead of giving an empty text. The first, seventh and last
// annotation are compared with a copy of the record taken beforehand.
TEST_F(PreferenceIds, ASelectorOutsideTheListStoresAndAnswersNothing) {
  const CtbPreferences before = Scratch();
  SetUInt(2000099, 9);
  SetText(2000101, "lost");
  for (const char* key : {"TB-AnnotationArtist", "TB-AnnotationSoftware", "TB-AnnotationURLLink"}) {
    const CtbPreferenceKey* entry = FindPreferenceKey(key);
    auto field = std::get<CtbString CtbPreferences::*>(entry->field);
    EXPECT_EQ(CtbPreferenceFieldAccess::Of(Scratch(), field),
              CtbPreferenceFieldAccess::Of(before, field)) << key;
  }
  EXPECT_TRUE(Query(2000101).IsUnanswered());
}

// The selection does not outlive a load of the display group: 4 goes back to 0, so the next text
// sent to 2000101 edits the artist.
TEST_F(PreferenceIds, LoadingTheDisplayGroupPutsTheSelectorBack) {
  SetUInt(2000099, 4);
  kernel.LoadGroup(CtbPreferencesKernel::kDisplayGroup);
  EXPECT_EQ(Query(2000099).GetUInt(), 0u);
}

// ---- Choice lists ------------------------------------------------------------------------------

std::vector<std::string> TextItems(const CtbDataControl& control) {
  std::vector<std::string> texts;
  // Only the index is taken from each entry; the text is fetched through GetTextItem. The result
  // keeps the order of the control's items, which the comparisons below depend on.
  for (const auto& [index, item] : control.GetItems())
    texts.push_back(control.GetTextItem(index).ToStdString());
  return texts;
}

TEST_F(PreferenceIds, ChoiceListsAnswerTheirItems) {
  CtbMessageServer::GetInstance().Clear();
  RegisterDefaultMessages();
  using Texts = std::vector<std::string>;
  EXPECT_EQ(TextItems(Query(2000022)), (Texts{"Small", "Normal", "Large"}));
  EXPECT_EQ(TextItems(Query(2000036)), (Texts{"Flat", "On cylinder"}));
  EXPECT_EQ(TextItems(Query(2000038)), (Texts{"Flat", "On sphere"}));
  EXPECT_EQ(TextItems(Query(2000059)), (Texts{"X", "Y", "Z"}));
  EXPECT_EQ(TextItems(Query(2000067)), (Texts{"mm", "cm", "m", "km", "inches", "feet", "miles"}));
  EXPECT_EQ(TextItems(Query(2000095)), (Texts{"Low", "Normal", "High", "Highest"}));
  EXPECT_EQ(TextItems(Query(2000100)),
            (Texts{"Artist", "Author", "Copyright", "Creation Date", "Description", "Full Name",
                   "Software", "URL Link"}));
  // For these three lists only the number of items is checked, not their texts.
  EXPECT_EQ(Query(2000020).GetItemCount(), 4);
  EXPECT_EQ(Query(2000064).GetItemCount(), 5);
  EXPECT_EQ(Query(2000069).GetItemCount(), 6);
  CtbMessageServer::GetInstance().Clear();
}

// ---- Plain values ------------------------------------------------------------------------------

TEST_F(PreferenceIds, EveryPlainPreferenceIsStoredAndAnsweredAsItsKindSays) {
  // Each id is set to a value unlike its default, then read back through the same id.
  int n = 0;
  for (const CtbPreferenceKey& key : PreferenceKeys()) {
    const CtbDataId id = key.dataId;
    // Left out are keys without an id and ids where the test value would not come back as sent:
    // 2000070 raises 3 to 16, 2000027 refuses 12.5, and 2000019 turns an index into a size. A new
    // preference with a limit or a mapping has to be added here, or this loop fails on it.
    if (id == 0 || (id >= 2000077 && id <= 2000092) || id == 2000019 || id == 2000021 ||
        id == 2000024 || id == 2000025 || id == 2000027 || id == 2000028 || id == 2000029 ||
        id == 2000033 || id == 2000094 || (id >= 2000070 && id <= 2000074))
      continue;
    ++n;
    CtbDataControl control;
    // The last argument is the caller data. It is 3, like the number set in the integer case, so
    // ids that take their value from there read back the same result.
    control.Init(id, -1, 3);
    switch (key.element) {
      case CtbPreferenceElement::Colour:
        control.SetColor({11, 22, 33});
        server.SetData(control);
        EXPECT_EQ(Query(id).GetColor(), (CtbDataControl::Color{11, 22, 33})) << key.key;
        break;
      case CtbPreferenceElement::Boolean: {
        // Defaults differ between the switches, so the opposite of the present value is sent. Only
        // zero against non-zero is compared on the way back.
        const bool flipped = Query(id).GetChar() == 0;
        control.SetChar(flipped ? 1 : 0);
        server.SetData(control);
        EXPECT_EQ(Query(id).GetChar() != 0, flipped) << key.key;
        break;
      }
      case CtbPreferenceElement::Real:
        control.SetDouble(12.5);
        server.SetData(control);
        EXPECT_EQ(Query(id).GetDouble(), 12.5) << key.key;
        break;
      case CtbPreferenceElement::Text:
        control.SetString(CtbString("text é"));
        server.SetData(control);
        EXPECT_EQ(Query(id).GetString().ToStdString(), "text é") << key.key;
        break;
      case CtbPreferenceElement::Integer: {
        // Lists answer their index as unsigned; sizes chosen by a radio group come as caller data.
        control.SetInt(3);
        // The key table says only that the value is an integer, not which form the id reads, so
        // both forms carry the 3.
        control.SetUInt(3);
        server.SetData(control);
        const CtbDataControl answer = Query(id);
        EXPECT_EQ(answer.HasUInt() ? int32_t(answer.GetUInt()) : answer.GetInt(), 3) << key.key;
        break;
      }
      case CtbPreferenceElement::Blob:
        break;
    }
  }
  // Guards against a loop that passes because the table is empty or the exclusions have grown to
  // cover nearly everything.
  EXPECT_GT(n, 50);
  // The colour bytes travel in the record's order: blue, green, red.
  CtbColor colour;
  // The loop changed only the scratch record; without this commit the live record would still hold
  // its earlier colour.
  kernel.CommitScratch();
  kernel.GetLivePreferences().Get2DBkColor(colour);
  EXPECT_EQ(colour.blue, 11);
  EXPECT_EQ(colour.red, 33);
}

// Being disabled is more than a display state for the path: a text sent to 2000009 leaves the
// kernel's file name as it was. 2000011 and 2000110 are registered as values, yet a query leaves
// them unanswered.
TEST_F(PreferenceIds, ThePathAndTheSphereModeAreShownDisabled) {
  kernel.SetFileNameAndSave(CtbString(folder.File("shown.ini")));
  CtbDataControl path = Query(2000009);
  EXPECT_EQ(path.GetString().ToStdString(), folder.File("shown.ini"));
  EXPECT_FALSE(path.IsEnabled());
  SetText(2000009, "/elsewhere.ini");
  EXPECT_EQ(kernel.GetFileName().ToStdString(), folder.File("shown.ini"));
  EXPECT_FALSE(Query(2000039).IsEnabled());
  EXPECT_TRUE(Query(2000011).IsUnanswered());
  EXPECT_TRUE(Query(2000110).IsUnanswered());
}

TEST_F(PreferenceIds, TheKeepingLoadModeIsDisabledWithoutAnApplicationKind) {
  SetCallerData(2000010, 1);
  EXPECT_EQ(kernel.GetLoadMode(), 1);
  // The control is built by hand because the caller data names the choice being asked about. The
  // answer is the current mode, 1, even when asked about 0, while the enabled state belongs to the
  // choice asked about.
  auto query = [&](intptr_t data) {
    CtbDataControl control;
    control.Init(2000010, -1, data);
    server.GetData(control);
    return control;
  };
  EXPECT_EQ(query(0).GetObject(), 1);
  EXPECT_TRUE(query(0).IsEnabled());
  EXPECT_FALSE(query(1).IsEnabled());
  // Only the application kind changes here, and the choice that was disabled before becomes
  // available.
  kernel.SetApplicationKind(CtbPreferencesKernel::kStitchingApplication);
  EXPECT_TRUE(query(1).IsEnabled());
}

// ---- Reset commands ----------------------------------------------------------------------------

struct ResetCase {
  const char* name;
  CtbDataId command;
  // Takes the base class because ResetCommand is declared further down and itself needs this type;
  // the table's lambdas cast back to it. The cast is valid since the test passes its own object.
  std::function<void(BoundPreferences&)> change;
  // The values the command announces, in order. The command's own id is left out, as the test
  // appends it.
  std::vector<CtbDataId> resetIds;
};

// The using declarations make the setters public here, so that the lambdas in the table, which are
// outside the class, can call them.
class ResetCommand : public PreferenceIds, public testing::WithParamInterface<ResetCase> {
 public:
  using BoundPreferences::SetCallerData;
  using BoundPreferences::SetChar;
  using BoundPreferences::SetInt;
};

// At the defaults all five commands are disabled. After one change the loop expects exactly the
// case's own command to be enabled, which also catches a command that reacts to another format's
// values.
TEST_P(ResetCommand, IsEnabledOnlyAwayFromTheDefaultsAndPutsThemBack) {
  const ResetCase& c = GetParam();
  for (CtbDataId command = 2000113; command <= 2000117; ++command)
    EXPECT_FALSE(server.IsCommandEnabled(command)) << command;

  c.change(*this);
  for (CtbDataId command = 2000113; command <= 2000117; ++command)
    EXPECT_EQ(server.IsCommandEnabled(command), command == c.command) << command;

  // Drops the notices caused by the change, so that the list holds only what the command
  // announces: its values first, then itself. The command ends up disabled because nothing differs
  // from the defaults any more.
  ClearRecords();
  server.ExecuteCommand(c.command);
  std::vector<CtbDataId> expected = c.resetIds;
  expected.push_back(c.command);
  EXPECT_EQ(widgets.ids, expected);
  EXPECT_FALSE(server.IsCommandEnabled(c.command));
}

// JPEG appears twice to show that a single value away from its default is enough, be it the
// quality or the progressive switch. Either way all four JPEG ids are announced on reset,
// including the three that were never changed.
INSTANTIATE_TEST_SUITE_P(
    Commands, ResetCommand,
    testing::Values(
        ResetCase{"JPEG", 2000113, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetInt(2000078, 90);
                  }, {2000078, 2000079, 2000080, 2000081}},
        ResetCase{"JPEGProgressive", 2000113, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetChar(2000080, true);
                  }, {2000078, 2000079, 2000080, 2000081}},
        ResetCase{"PNG", 2000114, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetInt(2000082, 9);
                  }, {2000082, 2000083}},
        ResetCase{"TGA", 2000115, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetChar(2000084, true);
                  }, {2000084}},
        ResetCase{"TIFF", 2000116, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetCallerData(2000085, 2);
                  }, {2000085}},
        ResetCase{"SW3D", 2000117, [](BoundPreferences& t) {
                    static_cast<ResetCommand&>(t).SetInt(2000087, 50);
                  }, {2000086, 2000087}}),
    [](const testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// Three values are moved together and one command restores them all: 90 returns to 85, 20 to 0 and
// the switch to off.
TEST_F(PreferenceIds, ResettingJPEGPutsBackItsDefaults) {
  SetInt(2000078, 90);
  SetInt(2000081, 20);
  SetChar(2000079, true);
  server.ExecuteCommand(2000113);
  EXPECT_EQ(Query(2000078).GetInt(), 85);
  EXPECT_EQ(Query(2000081).GetInt(), 0);
  EXPECT_EQ(Query(2000079).GetChar(), 0);
}

// The value's own id comes first, then all five reset commands, although a JPEG quality can only
// affect the first of them. Code that reacts to these notices has to expect commands whose state
// is unchanged.
TEST_F(PreferenceIds, AStoredWorkingValueAnnouncesItselfAndEveryResetCommand) {
  SetInt(2000078, 90);
  EXPECT_EQ(widgets.ids,
            (std::vector<CtbDataId>{2000078, 2000113, 2000114, 2000115, 2000116, 2000117}));
  // Without this the second list would hold twelve ids instead of six.
  ClearRecords();
  SetInt(2000088, 1);  // no working value: only the notices
  EXPECT_EQ(widgets.ids,
            (std::vector<CtbDataId>{2000088, 2000113, 2000114, 2000115, 2000116, 2000117}));
}

}  // namespace
