/*
 * Checks the preferences record and its key table on their own, without a kernel or a file. The
 * table lists the keys in file order, and each key refers to its field through a variant, which
 * ValueText turns into text so that one loop can compare the table with kDefaults. The other tests
 * cover the record itself: which fields SetDefaults resets, which values depend on the machine,
 * and who owns the codec settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "kernel/CtbPreferenceKeys.h"
#include "kernel/CtbPreferences.h"

namespace {

// A key's value as text: integers and reals as numbers, booleans 0/1, colours "r,g,b", texts as
// they stand, blobs as their size.
std::string ValueText(const CtbPreferences& record, const CtbPreferenceKey& key) {
  std::ostringstream out;
  std::visit(
      [&](auto field) {
        // Yields a const reference, so std::decay_t is needed below to get the plain type for the
        // comparisons.
        const auto& value = CtbPreferenceFieldAccess::Of(record, field);
        using T = std::decay_t<decltype(value)>;
        // The lambda is compiled once for each type of field. With a plain if, every branch would
        // have to compile for every type, and value.red would fail on a number.
        if constexpr (std::is_same_v<T, CtbColor>) {
          // Without the casts a byte would be streamed as a character, for example 65 as "A".
          out << int(value.red) << "," << int(value.green) << "," << int(value.blue);
        } else if constexpr (std::is_same_v<T, CtbString>) {
          out << value.ToStdString();
        } else if constexpr (std::is_same_v<T, CqtCodecSettings>) {
          out << "blob " << value.GetSize();
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (value ? 1 : 0);
        } else {
          // The default stream format gives six significant digits without trailing zeros, so 0.65
          // comes out as "0.65", just as kDefaults spells it.
          out << value;
        }
      },
      key.field);
  return out.str();
}

// Every key with a fixed default, in file order, as the preferences table gives them.
const char* const kDefaults[][2] = {
    {"TB-2DBkColor", "128,128,128"}, {"TB-3DBkColor", "96,96,96"}, {"TB-DefaultColor", "255,255,255"},
    {"TB-SelectedColor", "255,0,0"}, {"TB-XAxisColor", "255,0,0"}, {"TB-YAxisColor", "0,255,0"},
    {"TB-ZAxisColor", "0,0,255"}, {"TB-ImageEditor", ""}, {"TB-ManipSize", "0"},
    {"TB-ManipLineWidth", "0"}, {"TB-BkgTextureSize", "1"}, {"TB-ThumbnailSize", "128"},
    {"TB-MultiAxisColor", "0,148,228"}, {"TB-ObjectTransparency", "30"}, {"TB-ClearUndoBufferOnSave", "1"},
    {"JPEG-Quality", "85"}, {"JPEG-Optimize", "0"}, {"JPEG-Progressive", "0"}, {"JPEG-Smoothing", "0"},
    {"PNG-Compression", "6"}, {"PNG-Interlace", "0"}, {"TGA-Compression", "0"}, {"TIFF-Compression", "0"},
    {"QT-CodecType", "1785750887"}, {"QT-CodecQuality", "3"}, {"QT-CodecSettings", "blob 0"},
    {"QT-RenderQualityStatic", "3"}, {"QT-RenderQualityMotion", "2"}, {"QT-PanMinimum", "-180"},
    {"QT-PanMaximum", "180"}, {"QT-PanDefault", "0"}, {"QT-TiltMinimum", "-90"}, {"QT-TiltMaximum", "90"},
    {"QT-TiltDefault", "0"}, {"QT-FovMinimum", "5"}, {"QT-FovMaximum", "120"}, {"QT-FovDefault", "45"},
    {"QT-OptimalMinFov", "0"}, {"QT-FovMinZoom", "2"}, {"QT-FovDefZoom", "1"}, {"QT-WindowsWidth", "640"},
    {"QT-WindowsHeight", "480"}, {"QT-TileWidth", "1"}, {"QT-TileHeight", "1"}, {"QT-AutoTiling", "0"},
    {"QT-AutoTileSize", "400"}, {"QT-MakePreview", "1"}, {"QT-PreviewSource", "0"}, {"QT-PreviewFile", ""},
    {"QT-PreviewSize", "90"}, {"QT-BlurPreview", "1"}, {"QT-GrayPreview", "1"},
    {"QT-PreviewCodecType", "1785750887"}, {"QT-PreviewCodecQuality", "1"}, {"QT-PreviewCodecSettings", "blob 0"},
    {"TB-AnnotationArtist", ""}, {"TB-AnnotationAuthor", ""}, {"TB-AnnotationCopyright", ""},
    {"TB-AnnotationCreationDate", ""}, {"TB-AnnotationDescription", ""}, {"TB-AnnotationFullName", ""},
    {"TB-AnnotationSoftware", "TAMBLOR Software"}, {"SW3D-Quality", "75"}, {"SW3D-GeometryQuality", "100"},
    {"QL-2DTextureSize", "128"}, {"QL-3DTextureSize", "512"}, {"QL-BorderSize", "0"}, {"QL-Blending", "0.65"},
    {"QL-Equalization", "0.7"}, {"QL-DisplayDistortion", "1"}, {"QL-MoveAsFrame", "0"}, {"QL-DisplayGrid", "0"},
    {"QL-GridStep", "10"}, {"QL-GridColor", "255,255,0"}, {"QL-InteractiveColor", "0,0,255"},
    {"QL-SelectedColor", "255,0,0"}, {"QL-StitchedColor", "0,255,0"}, {"QL-LookAtAfterStitch", "1"},
    {"QL_PreviewModeCylinder", "1"}, {"KX-ActiveHandleColor", "255,255,0"}, {"KX-CameraColor", "255,0,0"},
    {"KX-LocatorColor", "128,128,255"}, {"KX-MarkerColor", "0,0,255"}, {"KX-GuidingLinesColor", "255,128,0"},
    {"KX-ToolColor", "128,128,128"}, {"KX-WireframeColor", "255,255,255"}, {"KX-MagnifierEnable", "1"},
    {"KX-MagnifierSize", "256"}, {"KX-MagnifierZoom", "4"}, {"KX-HighResidual", "3"}, {"KX-LowResidual", "1"},
    {"KX-UpAxis", "1"}, {"KX-ProgressiveCalibration", "1"}, {"KX-AntiAliasing", "1"},
    {"KX-UnfoldTextureUsed", "1"}, {"KX-MaxTextureExtractSize", "2048"}, {"KX-DegreesPerTexture", "90"},
    {"KX-EdgeAngle", "30"}, {"KX-SnappingTolerance", "4"}, {"KX-MeasurementUnits", "2"},
    {"KX-MeasurementNbDecimals", "2"}, {"KX-PopupSelectionMode", "0"}, {"KX-PopupTransform", "0"},
    {"KX-PopupPrimitives", "0"}, {"KX-PopupMarkers", "0"}, {"KX-PopupModelCreation", "0"},
    {"KX-PopupFaceModeling", "0"}, {"PX-ObjectTextureSize", "100"}, {"PX-HighlightColor", "255,0,0"},
    {"PX-VerticalPolygonColor", "255,0,0"}, {"PX-NewOpenSavePopup", "0"}, {"PX-ImportPopup", "0"},
    {"PX-PrimitivesPopup", "0"}};

}  // namespace

TEST(PreferenceKeys, EveryDefaultOfTheTableInFileOrder) {
  const CtbPreferences record;
  const auto& keys = PreferenceKeys();
  // 113 entries in kDefaults plus the 5 keys without a fixed default make 118. A new key has to be
  // added to one of the two lists and to this count.
  ASSERT_EQ(keys.size(), 118u);
  // The fixed defaults appear in the table's order; the keys without one (machine-dependent or left
  // alone by the defaults) are the only ones missing from the list above.
  const std::set<std::string> withoutFixedDefault = {"TB-TmpDir", "TB-CacheSize", "QT-OptimalDefFov",
                                                     "TB-AnnotationURLLink", "KX-ConstraintColor"};
  // Moves on only for keys that are not skipped, so a key out of order fails at its own place in
  // the list.
  size_t next = 0;
  for (const CtbPreferenceKey& key : keys) {
    if (withoutFixedDefault.count(key.key)) continue;
    // Stops the test before the index could run past the end of kDefaults.
    ASSERT_LT(next, std::size(kDefaults));
    EXPECT_STREQ(key.key, kDefaults[next][0]);
    EXPECT_EQ(ValueText(record, key), kDefaults[next][1]) << key.key;
    ++next;
  }
  // Catches the opposite case, entries of kDefaults that no key in the table has used.
  EXPECT_EQ(next, std::size(kDefaults));
}

TEST(PreferenceKeys, KeysAreUniqueAndMatchedExactly) {
  std::set<std::string> seen;
  // The insert reports false in second for a key that is already there, so a duplicate is named in
  // the failure.
  for (const CtbPreferenceKey& key : PreferenceKeys()) EXPECT_TRUE(seen.insert(key.key).second) << key.key;
  // This key has an underscore after QL where its neighbours have a hyphen, and the lookup keeps
  // them apart. It also allows no other case, no trailing blank and no shortened key.
  EXPECT_NE(FindPreferenceKey("QL_PreviewModeCylinder"), nullptr);
  EXPECT_EQ(FindPreferenceKey("QL-PreviewModeCylinder"), nullptr);
  EXPECT_EQ(FindPreferenceKey("jpeg-quality"), nullptr);
  EXPECT_EQ(FindPreferenceKey("JPEG-Quality "), nullptr);
  EXPECT_EQ(FindPreferenceKey("JPEG-Qualit"), nullptr);
  // An assertion, because the next line dereferences the result.
  ASSERT_NE(FindPreferenceKey("JPEG-Quality"), nullptr);
  EXPECT_EQ(FindPreferenceKey("JPEG-Quality")->dataId, 2000078);
  EXPECT_EQ(FindPreferenceKey("QT-CodecSettings")->element, CtbPreferenceElement::Blob);
}

// Both keys lead to the same field, so one setter changes what either of them shows. The two can't
// hold different sizes.
TEST(PreferenceKeys, ThumbnailSizeAndTwoDimensionalTextureSizeAreOneValue) {
  CtbPreferences record;
  record.Set2DTextureSize(256);
  EXPECT_EQ(ValueText(record, *FindPreferenceKey("TB-ThumbnailSize")), "256");
  EXPECT_EQ(ValueText(record, *FindPreferenceKey("QL-2DTextureSize")), "256");
}

TEST(Preferences, CacheBudgetFollowsInstalledMemory) {
  // The pairs sit on both sides of each step: up to 126 MB gives 0, from 127 MB 25, from 255 MB
  // 50, and from 511 MB 75, which is the ceiling.
  const struct { uint64_t megabytes; int32_t percent; } cases[] = {
      {0, 0}, {126, 0}, {127, 25}, {254, 25}, {255, 50}, {510, 50}, {511, 75}, {4095, 75}, {65536, 75}};
  for (const auto& c : cases)
    EXPECT_EQ(CtbPreferences::DefaultCacheSize(c.megabytes << 20), c.percent) << c.megabytes << " MB";
  // A remainder below a whole megabyte is dropped.
  EXPECT_EQ(CtbPreferences::DefaultCacheSize((126ull << 20) + 1048575), 0);
}

TEST(Preferences, MachineDefaultsAreFilledIn) {
  const CtbPreferences record;
  EXPECT_FALSE(record.GetTmpDir().IsEmpty());
  // The exact percentage depends on the host, so only the range that DefaultCacheSize can return
  // is checked.
  EXPECT_GE(record.GetCacheSize(), 0);
  EXPECT_LE(record.GetCacheSize(), 75);
  EXPECT_FALSE(record.GetAnnotationURLLink().IsEmpty());
  // This value has no key in the table, so the loop over the keys doesn't cover its default.
  EXPECT_EQ(record.GetPreviewModeSphere(), 0);
}

// SetDefaults is no full reset. The preview file, the artist and the codec settings are empty in a
// new record, as kDefaults shows, but keep what was set when the defaults are applied again. The
// JPEG quality and the annotation software do go back.
TEST(Preferences, DefaultsLeaveTheFieldsWithoutADefaultAlone) {
  CtbPreferences record;
  record.SetOptimalDefFov(true);
  record.SetConstraintColor(CtbColor(9, 8, 7));
  record.SetPreviewFile("preview.jpg");
  record.SetAnnotationArtist("someone");
  const unsigned char bytes[3] = {1, 2, 3};
  record.SetCodecSettings(bytes, 3);
  record.SetJPEGQuality(12);
  record.SetAnnotationSoftware("other");
  record.SetDefaults();
  EXPECT_TRUE(record.GetOptimalDefFov());
  CtbColor colour;
  record.GetConstraintColor(colour);
  EXPECT_EQ(colour, CtbColor(9, 8, 7));
  EXPECT_EQ(record.GetPreviewFile().ToStdString(), "preview.jpg");
  EXPECT_EQ(record.GetAnnotationArtist().ToStdString(), "someone");
  const unsigned char* data = nullptr;
  int32_t size = 0;
  record.GetCodecSettings(data, size);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(record.GetJPEGQuality(), 85);
  EXPECT_EQ(record.GetAnnotationSoftware().ToStdString(), "TAMBLOR Software");
}

TEST(Preferences, CodecSettingsAreCopiedAndNeverShared) {
  CtbPreferences record;
  const unsigned char* data = nullptr;
  // Starts at -1, so that the 0 expected below must have been written by the getter.
  int32_t size = -1;
  {
    auto bytes = std::make_unique<unsigned char[]>(8);
    std::memcpy(bytes.get(), "abcdefgh", 8);
    // A size of 0 stores nothing even though the pointer is valid: the getter then gives null and
    // 0.
    record.SetCodecSettings(bytes.get(), 0);
    record.GetCodecSettings(data, size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    record.SetCodecSettings(bytes.get(), 5);
    // A null pointer with a negative size also ends as an empty blob.
    record.SetPreviewCodecSettings(nullptr, -3);
  }  // the caller's buffer is gone; the record holds its own copy
  record.GetCodecSettings(data, size);
  ASSERT_EQ(size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), "abcde");
  record.GetPreviewCodecSettings(data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);

  CtbPreferences copy(record);
  // Changing the copy must leave the record at "abcde"; with a shared buffer both would show "xy".
  copy.SetCodecSettings("xy", 2);
  record.GetCodecSettings(data, size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(size)), "abcde");
  CtbPreferences assigned;
  assigned = record;
  const unsigned char* assignedData = nullptr;
  assigned.GetCodecSettings(assignedData, size);
  // Here data still points into the record, from the call before the assignment. Different
  // addresses with equal contents show that assignment makes its own buffer.
  EXPECT_NE(assignedData, data);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(assignedData), size_t(size)), "abcde");
}

TEST(Preferences, ColourKeepsItsByteOrder) {
  CtbPreferences record;
  CtbColor colour;
  // Three different values, so that two swapped channels would be noticed.
  colour.blue = 1;
  colour.green = 2;
  colour.red = 3;
  record.Set2DBkColor(colour);
  CtbColor back;
  record.Get2DBkColor(back);
  EXPECT_EQ(back.blue, 1);
  EXPECT_EQ(back.green, 2);
  EXPECT_EQ(back.red, 3);
}
