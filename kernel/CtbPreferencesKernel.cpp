/*
 * Keeps the preference record in force, m_live, and moves values between it, the preferences file
 * and the controls that show them. Controls read and write copies through GetValue and SetValue,
 * which route by id: m_scratch for most preferences, m_working for the image formats. LoadGroup
 * fills a copy from m_live; ApplyGroup writes it back, publishes notices for display changes and
 * saves, so a group has to be loaded before it is edited and applied. LoadFile replaces m_live
 * from a file and refreshes m_scratch. Out-of-range input is clamped for some ids and refused with
 * a published notice for others.
 */
#include "kernel/CtbPreferencesKernel.h"

#include <cmath>
#include <iterator>
#include <variant>
#include <vector>
#include <type_traits>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbCacheManager.h"
#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbPreferenceKeys.h"
#include "kernel/CtbPreferenceNotifiers.h"

namespace {

// The scene-graph display items, by item number.
constexpr const char* kSceneGraphItems[] = {
    "KX-ActiveHandleColor", "KX-CameraColor",       "KX-LocatorColor",
    "KX-MarkerColor",       "KX-GuidingLinesColor", "KX-ToolColor",
    "TB-XAxisColor",        "TB-YAxisColor",        "TB-ZAxisColor",
    "KX-WireframeColor",    "TB-MultiAxisColor",    "KX-ConstraintColor",
    "KX-MagnifierEnable",   "KX-MagnifierSize",     "KX-MagnifierZoom",
    "KX-HighResidual",      "KX-LowResidual",       "TB-ImageEditor",
    "TB-TmpDir",            "KX-UpAxis",            "KX-ProgressiveCalibration",
    "TB-ManipSize",         "TB-ManipLineWidth",    "TB-BkgTextureSize",
    "KX-AntiAliasing",      "KX-MaxTextureExtractSize", "KX-UnfoldTextureUsed",
    "KX-DegreesPerTexture", "KX-EdgeAngle",         "KX-SnappingTolerance",
    "KX-MeasurementUnits",  "KX-MeasurementNbDecimals",
};
// An item number is a position in the table above, here 0 to 31, and the change notices carry
// these numbers. Inserting or reordering entries would therefore renumber items for whoever
// receives the notices.
constexpr int32_t kSceneGraphItemCount = int32_t(std::size(kSceneGraphItems));
// A load announces every item number up to this one except kLoadSkippedItem.
constexpr int32_t kLoadLastItem = 37;
// Numbers 32 to 37 lie past the end of kSceneGraphItems, so they are announced without a key
// behind them.
constexpr int32_t kLoadSkippedItem = 34;

// The values that a load in mode 1 keeps, by application kind.
constexpr const char* kStitchingKeys[] = {
    "QL-2DTextureSize", "QL-3DTextureSize",     "QL-BorderSize",   "QL-Blending",
    "QL-Equalization",  "QL-DisplayDistortion", "QL-MoveAsFrame",  "QL-DisplayGrid",
    "QL-GridStep",      "QL-InteractiveColor",  "QL-GridColor",    "QL-SelectedColor",
    "QL-StitchedColor",
};
// The scene-graph items apart from KX-GuidingLinesColor and TB-MultiAxisColor, so a load in mode 1
// does not carry those two over.
constexpr const char* kCalibrationKeys[] = {
    "KX-ActiveHandleColor", "KX-CameraColor",        "KX-LocatorColor",
    "KX-MarkerColor",       "KX-ToolColor",          "TB-XAxisColor",
    "TB-YAxisColor",        "TB-ZAxisColor",         "KX-WireframeColor",
    "KX-ConstraintColor",   "KX-MagnifierEnable",    "KX-MagnifierSize",
    "KX-MagnifierZoom",     "KX-HighResidual",       "KX-LowResidual",
    "TB-ImageEditor",       "TB-TmpDir",             "KX-UpAxis",
    "KX-ProgressiveCalibration", "TB-ManipSize",     "TB-ManipLineWidth",
    "TB-BkgTextureSize",    "KX-AntiAliasing",       "KX-MaxTextureExtractSize",
    "KX-UnfoldTextureUsed", "KX-DegreesPerTexture",  "KX-EdgeAngle",
    "KX-SnappingTolerance", "KX-MeasurementUnits",   "KX-MeasurementNbDecimals",
};
// These values belong to the object display and have no scene-graph item number.
constexpr const char* kSceneKeys[] = {
    "PX-ObjectTextureSize", "PX-HighlightColor", "PX-VerticalPolygonColor",
};

// The annotation texts, in the order of the annotation selector.
constexpr const char* kAnnotationKeys[] = {
    "TB-AnnotationArtist",      "TB-AnnotationAuthor",      "TB-AnnotationCopyright",
    "TB-AnnotationCreationDate", "TB-AnnotationDescription", "TB-AnnotationFullName",
    "TB-AnnotationSoftware",    "TB-AnnotationURLLink",
};

// Value ids of the record's preferences that need more than a plain store.
enum : CtbDataId {
  // The texture sizes are exchanged with controls as list indexes and converted to sizes on the
  // way to the record, which is why they cannot take the plain path.
  k3DTextureSizeId = 2000019,
  k3DTextureChoicesId = 2000020,
  k2DTextureSizeId = 2000021,
  k2DTextureChoicesId = 2000022,
  kObjectTransparencyId = 2000024,
  kCacheSizeId = 2000025,
  kBlendingId = 2000027,
  kBorderSizeId = 2000028,
  kEqualizationId = 2000029,
  kGridStepId = 2000033,
  kCylinderChoicesId = 2000036,
  kPreviewModeCylinderId = 2000037,
  kSphereChoicesId = 2000038,
  kPreviewModeSphereId = 2000039,
  kUpAxisId = 2000058,
  kUpAxisChoicesId = 2000059,
  kManipLineWidthId = 2000061,
  kManipSizeId = 2000062,
  kBkgTextureSizeId = 2000063,
  kBkgTextureChoicesId = 2000064,
  kMeasurementUnitsId = 2000066,
  kMeasurementUnitsChoicesId = 2000067,
  kDecimalsId = 2000068,
  kDecimalsChoicesId = 2000069,
  kMaxTextureExtractSizeId = 2000070,
  kDegreesPerTextureId = 2000072,
  kEdgeAngleId = 2000073,
  // Also the last id that LoadFile refreshes in its loop, so changing this number changes how far
  // that loop runs.
  kSnappingToleranceId = 2000074,
  // Together with kLastImageFormatId this bounds the ids that SetValue and GetValue hand to the
  // image-format code. An id placed between the two works on m_working and never reaches
  // m_scratch.
  kFirstImageFormatId = 2000077,
  kJPEGQualityId = 2000078,
  kJPEGOptimizeId = 2000079,
  kJPEGProgressiveId = 2000080,
  kJPEGSmoothingId = 2000081,
  kPNGCompressionId = 2000082,
  kPNGInterlaceId = 2000083,
  kTGACompressionId = 2000084,
  kTIFFCompressionId = 2000085,
  kSW3DQualityId = 2000086,
  kSW3DGeometryQualityId = 2000087,
  kLastImageFormatId = 2000092,
  kObjectTextureSizeId = 2000094,
  kObjectTextureChoicesId = 2000095,
  kAnnotationChoicesId = 2000100,
};

// Message ids of labels and choice texts.
enum : int {
  kBorderLabel = 2000000,
  kBlendingLabel = 2000001,
  kEqualizationLabel = 2000002,
  kGridStepLabel = 2000003,
  // First of three consecutive texts, one for each 2D texture choice, read as kSmallText + i.
  kSmallText = 2000004,
  kJPEGQualityLabel = 2000007,
  kJPEGSmoothingLabel = 2000008,
  kPNGCompressionLabel = 2000009,
  kJPEGSummaryText = 2000010,
  kOptimizedText = 2000011,
  kProgressiveText = 2000012,
  kPNGSummaryText = 2000013,
  kInterlacedText = 2000014,
  kUncompressedText = 2000015,
  kCompressedText = 2000016,
  kTIFFSummaryText = 2000017,
  // Base of the TIFF compression names: compression 0, 1 and 2 use ids 2000018, 2000019 and
  // 2000020. The next id is already the SW3D summary.
  kTIFFNoneText = 2000018,
  kSW3DSummaryText = 2000021,
  // Base of eight consecutive texts, in the same order as kAnnotationKeys. They end at 2000029,
  // directly below kLowText.
  kFirstAnnotationText = 2000022,
  // Base of the four object texture texts, 2000030 to 2000033, matching the positions in
  // kObjectTextureSizes. A fifth would run into kFlatText.
  kLowText = 2000030,
  kFlatText = 2000034,
  kOnCylinderText = 2000035,
  kOnSphereText = 2000036,
};

// The two SW3D labels are literal texts, not message ids, so they reach a refusal notice without a
// lookup in the message server.
constexpr const char* kSW3DQualityLabel = "SW3D Textures Compression Factor";
constexpr const char* kSW3DGeometryQualityLabel = "SW3D Geometry Compression Factor";

// Exponent offsets of the texture-size lists: index = log2(size) - offset.
constexpr int k3DTextureOffset = 7;
// Index 0 therefore stands for 128 in the 3D list (2 to the power 7) and for 64 in the 2D list (2
// to the power 6).
constexpr int k2DTextureOffset = 6;
// Larger exponents would not fit the record's 32-bit size.
constexpr uint32_t kLargestTextureExponent = 30;

// Object texture sizes stored for the list indexes 0 to 3, and their older form.
constexpr int32_t kObjectTextureSizes[] = {25, 50, 100, 200};
// The two arrays pair up by position, 512 with 25 and 4096 with 200, so they must keep the same
// length and order.
constexpr int32_t kOlderObjectTextureSizes[] = {512, 1024, 2048, 4096};

// Whether the field that `key` names holds the same value in both records.
bool SameValue(const char* key, const CtbPreferences& a, const CtbPreferences& b) {
  // A key missing from the table counts as unchanged, so a misspelt name would silently suppress
  // its change notice.
  const CtbPreferenceKey* entry = FindPreferenceKey(key);
  if (!entry) return true;
  return std::visit(
      [&](auto field) {
        using Field = std::remove_cvref_t<decltype(a.*field)>;
        // Codec settings are reported as equal without being compared, so they can never trigger a
        // change notice through this function.
        if constexpr (std::is_same_v<Field, CqtCodecSettings>) {
          return true;
        } else {
          // Of() picks the field through the member pointer held in the key's variant, so one
          // generic lambda serves the different field types.
          return CtbPreferenceFieldAccess::Of(a, field) == CtbPreferenceFieldAccess::Of(b, field);
        }
      },
      entry->field);
}

// Copies the single field that the key names and leaves the rest of `to` alone. An unknown key
// copies nothing.
void CopyValue(const char* key, const CtbPreferences& from, CtbPreferences& to) {
  const CtbPreferenceKey* entry = FindPreferenceKey(key);
  if (!entry) return;
  std::visit([&](auto field) {
    CtbPreferenceFieldAccess::Of(to, field) = CtbPreferenceFieldAccess::Of(from, field);
  }, entry->field);
}

// Controls carry colours as three bytes in the order blue, green, red. FromControlColor must
// unpack them in the same order, or red and blue would swap on each round trip.
CtbDataControl::Color ToControlColor(const CtbColor& colour) {
  return {colour.blue, colour.green, colour.red};
}

CtbColor FromControlColor(const CtbDataControl::Color& bytes) {
  CtbColor colour;
  colour.blue = bytes[0];
  colour.green = bytes[1];
  colour.red = bytes[2];
  return colour;
}

// Answers the nearest bound for a value outside minimum..maximum: with bounds 0 and 100, 130 gives
// 100 and -5 gives 0. The minimum must not exceed the maximum.
int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum) {
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// A power of two: 2 to the power (index + offset).
int32_t TextureSizeOfIndex(uint32_t index, int offset) {
  // The index is compared with 30 - offset before anything is added, because index + offset could
  // wrap around for a huge unsigned index. With offset 7, index 2 gives exponent 9 and size 512,
  // while index 24 and above stop at exponent 30.
  const uint32_t exponent = index > kLargestTextureExponent - uint32_t(offset)
                                ? kLargestTextureExponent
                                : index + uint32_t(offset);
  return int32_t(1u << exponent);
}

// The list index of a stored size: the whole part of log2(size) - offset, so a size between two
// powers answers the lower one. Sizes of 0 and below answer index 0.
uint32_t TextureIndexOfSize(int32_t size, int offset) {
  // log2 has no finite result for 0 or less, so those sizes are answered before the calculation.
  if (size <= 0) return 0;
  // For size 600 and offset 7, log2 is about 9.23, less 7 leaves 2.23, and the cast drops the
  // fraction: index 2, the entry for 512.
  return uint32_t(int32_t(std::log2(double(size)) - offset));
}

// An index past the end of the list is stored as 0, which ObjectTextureIndexOfSize reads back as
// index 0.
int32_t ObjectTextureSizeOfIndex(uint32_t index) {
  return index < std::size(kObjectTextureSizes) ? kObjectTextureSizes[index] : 0;
}

// Accepts both forms of a size, so 100 and 2048 both answer index 2. A size in neither list
// answers index 0.
uint32_t ObjectTextureIndexOfSize(int32_t size) {
  for (uint32_t i = 0; i < std::size(kObjectTextureSizes); ++i)
    if (size == kObjectTextureSizes[i] || size == kOlderObjectTextureSizes[i]) return i;
  return 0;
}

// Maps 1024 to 50, for example, and passes other sizes through. No new size equals an older one,
// so converting a converted value again changes nothing.
int32_t ConvertOlderObjectTextureSize(int32_t size) {
  for (size_t i = 0; i < std::size(kOlderObjectTextureSizes); ++i)
    if (size == kOlderObjectTextureSizes[i]) return kObjectTextureSizes[i];
  return size;
}

// The text of a message as it stands: the message server's, else the built-in one.
CtbString MessageText(int id) {
  // The message server comes first, so its texts take precedence over the built-in ones. An id
  // known to neither gives an empty string, not an error.
  CtbString text;
  if (CtbMessageServer::GetInstance().FindMessage(id, text)) return text;
  for (const CtbBuiltInMessage& message : BuiltInMessages())
    if (message.id == id) return CtbString(message.text);
  return CtbString();
}

// Taking an rvalue reference lets callers pass a temporary, whose address could not be taken
// directly. The notifier lives until the call returns, so a receiver must not keep the pointer.
void PublishNow(CtbNotifier&& notifier) { CtbPublisher::Publish(&notifier); }

}  // namespace

CtbPreferencesKernel::CtbPreferencesKernel() = default;
CtbPreferencesKernel::~CtbPreferencesKernel() = default;

// The instance is created on the first call, and the language guarantees that this happens once
// even with several threads calling. Later access to its members is not synchronised here.
CtbPreferencesKernel& CtbPreferencesKernel::GetInstance() {
  static CtbPreferencesKernel instance;
  return instance;
}

// The file name is appended without a separator, so the folder text has to end with one. If there
// is no application data folder, the result is the bare file name, which the system resolves
// against the current directory.
CtbString CtbPreferencesKernel::DefaultFilePath() {
  const CtbString folder = CtbPath::GetAppDataDirectory();
  if (!folder.IsEmpty()) CtbPath::CreateDirectories(folder);
  CtbString path = folder;
  path += CtbString("velquin.ini");
  return path;
}

// Answers null outside the table, which includes the numbers 32 to 37 that a load can announce.
// Callers have to test for it.
const char* CtbPreferencesKernel::SceneGraphItemKey(int32_t item) {
  return item >= 0 && item < kSceneGraphItemCount ? kSceneGraphItems[item] : nullptr;
}

void CtbPreferencesKernel::RegisterIds() {
  RegisterIdRanges(2000000, 2000007, 2000008, 2000111, 2000112, 2000118);
}

// ---- Settings groups ---------------------------------------------------------------------------

void CtbPreferencesKernel::LoadGroup(CtbDataId groupId) {
  if (groupId == kDisplayGroup) {
    // The whole record is copied, which drops edits that were not applied. The annotation selector
    // goes back to the first text along with it.
    m_scratch = m_live;
    m_annotationSelector = 0;
  } else {
    LoadImageFormatGroup(groupId);
  }
}

// Copies just the values of the named page into m_working, so unapplied edits on the other pages
// survive. An unknown group id changes nothing.
void CtbPreferencesKernel::LoadImageFormatGroup(CtbDataId groupId) {
  switch (groupId) {
    case kJPEGGroup:
      m_working.jpegQuality = m_live.GetJPEGQuality();
      m_working.jpegOptimize = m_live.GetJPEGOptimize();
      m_working.jpegProgressive = m_live.GetJPEGProgressive();
      m_working.jpegSmoothing = m_live.GetJPEGSmoothing();
      break;
    case kPNGGroup:
      m_working.pngCompression = m_live.GetPNGCompression();
      m_working.pngInterlace = m_live.GetPNGInterlace();
      break;
    case kTGAGroup:
      m_working.tgaCompression = m_live.GetTGACompression();
      break;
    case kTIFFGroup:
      m_working.tiffCompression = m_live.GetTIFFCompression();
      break;
    case kSW3DGroup:
      m_working.sw3dQuality = m_live.GetSW3DQuality();
      m_working.sw3dGeometryQuality = m_live.GetSW3DGeometryQuality();
      break;
    default:
      break;
  }
}

// Copies the group's edits to m_live first and saves afterwards, since SaveFile writes m_live. The
// result of the save is dropped here; a failed write is reported by the notice that SaveAttempts
// publishes.
void CtbPreferencesKernel::ApplyGroup(CtbDataId groupId) {
  if (groupId == kDisplayGroup)
    ApplyDisplayGroup();
  else
    ApplyImageFormatGroup(groupId);
  SaveFile();
}

// The mirror of LoadImageFormatGroup: a value added to one has to be added to the other, or it
// would be edited without taking effect. No change notice is published for these values.
void CtbPreferencesKernel::ApplyImageFormatGroup(CtbDataId groupId) {
  switch (groupId) {
    case kJPEGGroup:
      m_live.SetJPEGQuality(m_working.jpegQuality);
      m_live.SetJPEGOptimize(m_working.jpegOptimize);
      m_live.SetJPEGProgressive(m_working.jpegProgressive);
      m_live.SetJPEGSmoothing(m_working.jpegSmoothing);
      break;
    case kPNGGroup:
      m_live.SetPNGCompression(m_working.pngCompression);
      m_live.SetPNGInterlace(m_working.pngInterlace);
      break;
    case kTGAGroup:
      m_live.SetTGACompression(m_working.tgaCompression);
      break;
    case kTIFFGroup:
      m_live.SetTIFFCompression(m_working.tiffCompression);
      break;
    case kSW3DGroup:
      m_live.SetSW3DQuality(m_working.sw3dQuality);
      m_live.SetSW3DGeometryQuality(m_working.sw3dGeometryQuality);
      break;
    default:
      break;
  }
}

void CtbPreferencesKernel::ApplyDisplayGroup() {
  // All comparisons run before m_scratch is copied to m_live; afterwards the two records are equal
  // and no change could be found. Equalization counts as a 3D texture change, so altering it alone
  // also sends that notice.
  const bool textures3D = m_scratch.Get3DTextureSize() != m_live.Get3DTextureSize() ||
                          m_scratch.GetEqualization() != m_live.GetEqualization();
  const bool textures2D = m_scratch.Get2DTextureSize() != m_live.Get2DTextureSize();
  if (m_scratch.GetCacheSize() != m_live.GetCacheSize())
    CtbCacheManager::Global().SetMemoryPercent(m_scratch.GetCacheSize());

  // Collects the numbers of the changed items so that a single notice can carry them all.
  CtbSgPrefsChangeNotifier sceneGraph;
  for (int32_t item = 0; item < kSceneGraphItemCount; ++item)
    if (!SameValue(kSceneGraphItems[item], m_scratch, m_live)) sceneGraph.Add(item);

  const bool transparency = m_scratch.GetObjectTransparency() != m_live.GetObjectTransparency();
  const bool objectTextures = m_scratch.GetObjectTextureSize() != m_live.GetObjectTextureSize();

  // The assignment comes before the notices, so that a receiver which reads the preferences back
  // finds the new values.
  m_live = m_scratch;

  if (!sceneGraph.IsEmpty()) Publish(&sceneGraph);
  if (textures3D) PublishNow(Ctb3DTexturePrefsChangeNotifier());
  if (textures2D) PublishNow(Ctb2DTexturePrefsChangeNotifier());
  if (objectTextures) PublishNow(CtbObjectTexturePrefsChangeNotifier());
  if (transparency) PublishNow(CtbObjectTransparencyPrefsChangeNotifier());
  // The general 2D and 3D notices go out on each apply, even when nothing differs. They follow the
  // specific ones, so receivers of those have already reacted.
  PublishNow(Ctb2DPrefsChangeNotifier());
  PublishNow(Ctb3DPrefsChangeNotifier());
}

// ---- Loading and saving ------------------------------------------------------------------------

void CtbPreferencesKernel::LoadFile(const CtbString& path, int32_t mode) {
  // In this mode the given file is not read: it is the new destination for the current record, and
  // its previous contents are to be replaced by the save.
  if (mode == kLoadRename) {
    SetFileNameAndSave(path);
    return;
  }
  // Loading the path already in use does nothing, so this is no way to reread a file that changed
  // on disk.
  if (path == m_path) return;

  CtbPreferences kept;
  // The copy has to be taken before SetDefaults wipes m_live. In other modes `kept` is not used.
  if (mode == kLoadKeepApplication) kept = m_live;
  // The previous sizes are remembered because m_live is about to be overwritten, and the texture
  // notices at the end depend on the difference.
  const int32_t old3DSize = m_live.Get3DTextureSize();
  const int32_t old2DSize = m_live.Get2DTextureSize();
  const int32_t oldObjectSize = m_live.GetObjectTextureSize();

  // Starting from the defaults keeps values of the previously loaded file from lingering where the
  // new file says nothing.
  m_live.SetDefaults();
  m_path = path;
  // A missing or unreadable file leaves the defaults in force; the path stays, so that the next
  // save creates the file.
  m_live.ReadPreferencesFile(m_path);
  // A file may still hold the older form of the size, such as 2048, which becomes 100 before
  // anything else uses it.
  m_live.SetObjectTextureSize(ConvertOlderObjectTextureSize(m_live.GetObjectTextureSize()));
  // Runs after the read, so that the kept values win over those from the file.
  if (mode == kLoadKeepApplication) KeepApplicationValues(kept);

  // m_scratch must be refreshed before the value notices below, because GetValue answers from it
  // and the controls would otherwise redraw the old values.
  LoadGroup(kDisplayGroup);
  if (HasServer()) {
    NotifyValueChanged(kFileNameId, kCtbRefreshAll);
    // The ids are refreshed as one block without checking which values changed. The image-format
    // ids lie above it; their values come from m_working, which a load leaves alone.
    for (CtbDataId id = 2000012; id <= kSnappingToleranceId; ++id)
      NotifyValueChanged(id, kCtbRefreshAll);
  }
  // Set without a comparison, unlike in ApplyDisplayGroup, so the cache manager matches the record
  // after each load.
  CtbCacheManager::Global().SetMemoryPercent(m_live.GetCacheSize());

  PublishNow(CtbPreferencesNameChangedNotifier());
  CtbSgPrefsChangeNotifier sceneGraph;
  // Items are announced whether or not their values changed. The loop runs past
  // kSceneGraphItemCount on purpose of the item numbering, so the table must not be indexed with
  // these numbers directly.
  for (int32_t item = 0; item <= kLoadLastItem; ++item)
    if (item != kLoadSkippedItem) sceneGraph.Add(item);
  Publish(&sceneGraph);
  // Texture notices depend on a real difference: going from 512 to 512 through a load sends none.
  if (m_live.Get2DTextureSize() != old2DSize) PublishNow(Ctb2DTexturePrefsChangeNotifier());
  if (m_live.Get3DTextureSize() != old3DSize) PublishNow(Ctb3DTexturePrefsChangeNotifier());
  if (m_live.GetObjectTextureSize() != oldObjectSize)
    PublishNow(CtbObjectTexturePrefsChangeNotifier());
  PublishNow(Ctb2DPrefsChangeNotifier());
  PublishNow(Ctb3DPrefsChangeNotifier());
}

// Puts the values that belong to the running application back over the loaded ones. An application
// kind without a list keeps nothing, so the load behaves like a full one.
void CtbPreferencesKernel::KeepApplicationValues(const CtbPreferences& kept) {
  // The key arrays differ in length and therefore in type, so the lambda is generic and takes them
  // by reference to preserve their size for the loop.
  auto keep = [&](const auto& keys) {
    for (const char* key : keys) CopyValue(key, kept, m_live);
  };
  switch (m_applicationKind) {
    case kStitchingApplication:
      keep(kStitchingKeys);
      break;
    case kCalibrationApplication:
      keep(kCalibrationKeys);
      break;
    case kSceneApplication:
      keep(kSceneKeys);
      break;
    default:
      break;
  }
}

// Starts a fresh allowance of attempts for each save. The answer tells whether the record was
// written, possibly under another path than the one set at the start.
bool CtbPreferencesKernel::SaveFile() { return SaveAttempts(kMaxSaveAttempts); }

bool CtbPreferencesKernel::SaveAttempts(int attemptsLeft) {
  // Without a path there is nothing to write to, and no notice is sent.
  if (m_path.IsEmpty()) return false;
  // A successful first write ends here without any notice, since neither the path nor a value has
  // changed.
  if (m_live.WritePreferencesFile(m_path)) return true;

  CtbPreferencesSaveImpossibleNotifier notice(m_path);
  // Receivers can put another path into the notice while it is being published, so the path is
  // read back only afterwards.
  Publish(&notice);
  // Only another path is worth a try: the same one would fail again at once.
  const CtbString offered = notice.GetPath();
  // attemptsLeft includes the attempt just made. Starting from 3, the writes happen with 3, 2 and
  // 1 left; after the third failure the notice is still sent, but a path offered then is not
  // tried.
  if (offered.IsEmpty() || offered == m_path || attemptsLeft <= 1) return false;

  // The offered path becomes the current one before the retry and stays so even if the retry
  // fails.
  m_path = offered;
  const bool saved = SaveAttempts(attemptsLeft - 1);
  // Sent after the retry, as each level of the recursion returns. If two replacement paths were
  // tried, the notices go out twice, both times with the final m_path.
  NotifyValueChanged(kFileNameId, kCtbRefreshAll);
  PublishNow(CtbPreferencesNameChangedNotifier());
  return saved;
}

// The new path is kept even when saving fails. The name notices follow the save because
// SaveAttempts may have moved on to yet another path by then.
bool CtbPreferencesKernel::SetFileNameAndSave(const CtbString& path) {
  m_path = path;
  const bool saved = SaveFile();
  NotifyValueChanged(kFileNameId, kCtbRefreshAll);
  PublishNow(CtbPreferencesNameChangedNotifier());
  return saved;
}

// ---- Single changes of the live record ---------------------------------------------------------

void CtbPreferencesKernel::SetObjectTransparency(int32_t value) {
  // Acts on m_live directly, without the load, edit and apply steps. The change takes effect at
  // once and reaches the file with a later save. The value is passed on without the clamping that
  // SetRecordValue does.
  m_live.SetObjectTransparency(value);
  PublishNow(Ctb3DPrefsChangeNotifier());
}

// Changes m_live at once and does not save. Both the 2D and the 3D notice are sent.
void CtbPreferencesKernel::ToggleDisplayGrid() {
  m_live.SetDisplayGrid(!m_live.GetDisplayGrid());
  PublishNow(Ctb2DPrefsChangeNotifier());
  PublishNow(Ctb3DPrefsChangeNotifier());
}

// ---- Image savers and summaries ----------------------------------------------------------------

void CtbPreferencesKernel::ApplyImageSaverSettings(CtbImageSaver* saver) const {
  // The cast finds the saver's format at run time. A null pointer or a saver of another kind fails
  // all four casts and is left as it is. The settings come from m_live, so edits that were not
  // applied do not affect a saved image.
  if (auto* jpeg = dynamic_cast<CtbJPGSaver*>(saver)) {
    jpeg->quality = m_live.GetJPEGQuality();
    jpeg->progressive = m_live.GetJPEGProgressive();
    jpeg->optimizeCoding = m_live.GetJPEGOptimize();
    jpeg->smoothing = m_live.GetJPEGSmoothing();
  } else if (auto* png = dynamic_cast<CtbPNGSaver*>(saver)) {
    png->compressionLevel = m_live.GetPNGCompression();
    png->interlaced = m_live.GetPNGInterlace();
  } else if (auto* tga = dynamic_cast<CtbTGASaver*>(saver)) {
    tga->runLength = m_live.GetTGACompression();
  } else if (auto* tiff = dynamic_cast<CtbTIFFSaver*>(saver)) {
    tiff->compression = m_live.GetTIFFCompression();
  }
}

// Describes the values in force, not those being edited. With both flags set, the formatted text
// is followed by " - " and the optimized text, then " - " and the progressive text.
CtbString CtbPreferencesKernel::GetJPEGSummary() const {
  CtbString summary =
      FormatMessageText(kJPEGSummaryText, {m_live.GetJPEGQuality(), m_live.GetJPEGSmoothing()});
  if (m_live.GetJPEGOptimize()) {
    summary += CtbString(" - ");
    summary += MessageText(kOptimizedText);
  }
  if (m_live.GetJPEGProgressive()) {
    summary += CtbString(" - ");
    summary += MessageText(kProgressiveText);
  }
  return summary;
}

// Built like the JPEG summary, with the compression level in the message and the interlaced text
// added when it applies.
CtbString CtbPreferencesKernel::GetPNGSummary() const {
  CtbString summary = FormatMessageText(kPNGSummaryText, {m_live.GetPNGCompression()});
  if (m_live.GetPNGInterlace()) {
    summary += CtbString(" - ");
    summary += MessageText(kInterlacedText);
  }
  return summary;
}

CtbString CtbPreferencesKernel::GetTGASummary() const {
  return MessageText(m_live.GetTGACompression() ? kCompressedText : kUncompressedText);
}

CtbString CtbPreferencesKernel::GetTIFFSummary() const {
  const int32_t compression = m_live.GetTIFFCompression();
  // The names exist for 0 to 2 only. For another value the summary text is returned unformatted; 3
  // would otherwise pick up the SW3D summary as a compression name.
  if (compression < 0 || compression > 2) return MessageText(kTIFFSummaryText);
  return FormatMessageText(kTIFFSummaryText, {MessageText(kTIFFNoneText + compression)});
}

// Mentions the texture quality alone; the geometry quality is not part of the text.
CtbString CtbPreferencesKernel::GetSW3DSummary() const {
  return FormatMessageText(kSW3DSummaryText, {m_live.GetSW3DQuality()});
}

// ---- Data ids ----------------------------------------------------------------------------------

void CtbPreferencesKernel::RefuseIntRange(const CtbDataControl& control, const CtbString& label,
                                          int minimum, int maximum) {
  // The refusal functions only report. Keeping the old value is up to the caller, which must
  // return without storing. The notice carries the control, so a receiver can tell which input was
  // refused.
  CtbDataRejectedNotifier notice(control);
  notice.SetIntRangeMessage(label, minimum, maximum);
  Publish(&notice);
}

void CtbPreferencesKernel::RefuseRealRange(const CtbDataControl& control, const CtbString& label,
                                           double minimum, double maximum) {
  CtbDataRejectedNotifier notice(control);
  notice.SetRealRangeMessage(label, minimum, maximum);
  Publish(&notice);
}

void CtbPreferencesKernel::RefuseIntMinimum(const CtbDataControl& control,
                                            const CtbString& label, int minimum) {
  CtbDataRejectedNotifier notice(control);
  notice.SetIntMinMessage(label, minimum);
  Publish(&notice);
}

CtbString* CtbPreferencesKernel::AnnotationText(int32_t selector, CtbPreferences& record) {
  // The selector comes unchecked from a control, so it is tested here and null is returned outside
  // the list.
  if (selector < 0 || selector >= int32_t(std::size(kAnnotationKeys))) return nullptr;
  const CtbPreferenceKey* key = FindPreferenceKey(kAnnotationKeys[selector]);
  // The pointer leads into the given record, so writing through it edits that record. Each name in
  // kAnnotationKeys must exist in the key table and be a string field: the lookup result is used
  // without a test, and std::get throws for another type.
  return &CtbPreferenceFieldAccess::Of(record, std::get<CtbString CtbPreferences::*>(key->field));
}

void CtbPreferencesKernel::SetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  // Image-format values send their own notices, including those for the reset commands, so this
  // branch returns before the general one.
  if (id >= kFirstImageFormatId && id <= kLastImageFormatId) {
    SetImageFormatValue(control);
    return;
  }
  // A refused value sends no change notice. An accepted one is announced even if it equals the old
  // value, which also makes the control show a clamped result.
  if (SetRecordValue(control)) NotifyValueChanged(id, kCtbRefreshAll);
}

// Stores the value of a record preference (or of the kernel's own values) and answers whether the
// change notice is due: false when the value was refused.
bool CtbPreferencesKernel::SetRecordValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  // Edits go to the pending copy. m_live does not change until ApplyGroup.
  CtbPreferences& r = m_scratch;
  switch (id) {
    // The file name cannot be edited through a control: nothing is stored, and the notice makes
    // the control show m_path again.
    case kFileNameId:
      return true;
    case kLoadModeId:
      m_loadMode = int32_t(control.GetData());
      return true;
    case k3DTextureSizeId:
      r.Set3DTextureSize(TextureSizeOfIndex(control.GetUInt(), k3DTextureOffset));
      return true;
    case k2DTextureSizeId:
      r.Set2DTextureSize(TextureSizeOfIndex(control.GetUInt(), k2DTextureOffset));
      return true;
    case kObjectTransparencyId:
      // Transparency and cache size are clamped silently, so 130 becomes 100 with no refusal
      // notice.
      r.SetObjectTransparency(Clamp(control.GetInt(), 0, 100));
      return true;
    case kCacheSizeId:
      r.SetCacheSize(Clamp(control.GetInt(), 0, 100));
      return true;
    case kBlendingId:
    case kEqualizationId: {
      const double value = control.GetDouble();
      // Written as a negated range test so that NaN is refused too; testing for below 0 or above 1
      // would let it through.
      if (!(value >= 0.0 && value <= 1.0)) {
        RefuseRealRange(control, MessageText(id == kBlendingId ? kBlendingLabel : kEqualizationLabel),
                        0.0, 1.0);
        return false;
      }
      if (id == kBlendingId)
        r.SetBlending(value);
      else
        r.SetEqualization(value);
      return true;
    }
    case kBorderSizeId:
      if (control.GetInt() < 0 || control.GetInt() > 100) {
        RefuseIntRange(control, MessageText(kBorderLabel), 0, 100);
        return false;
      }
      r.SetBorderSize(control.GetInt());
      return true;
    case kGridStepId:
      // The grid step has a lower bound only, hence the separate message without a maximum.
      if (control.GetInt() < 1) {
        RefuseIntMinimum(control, MessageText(kGridStepLabel), 1);
        return false;
      }
      r.SetGridStep(control.GetInt());
      return true;
    case kPreviewModeCylinderId:
      r.SetPreviewModeCylinder(int32_t(control.GetUInt()));
      return true;
    case kPreviewModeSphereId:
      r.SetPreviewModeSphere(int32_t(control.GetUInt()));
      return true;
    case kUpAxisId:
      r.SetUpAxis(int32_t(control.GetUInt()));
      return true;
    case kManipLineWidthId:
      r.SetManipLineWidth(int32_t(control.GetData()));
      return true;
    case kManipSizeId:
      r.SetManipSize(int32_t(control.GetData()));
      return true;
    case kBkgTextureSizeId:
      r.SetBkgTextureSize(int32_t(control.GetUInt()));
      return true;
    case kMeasurementUnitsId:
      r.SetMeasurementUnits(int32_t(control.GetUInt()));
      return true;
    case kDecimalsId:
      r.SetMeasurementNbDecimals(int32_t(control.GetUInt()));
      return true;
    case kMaxTextureExtractSizeId:
      // Smaller sizes are raised to 16 instead of refused. The notice sent here is in addition to
      // the one from SetValue.
      if (control.GetInt() < 16) {
        r.SetMaxTextureExtractSize(16);
        NotifyValueChanged(id, kCtbRefreshAll);
      } else {
        r.SetMaxTextureExtractSize(control.GetInt());
      }
      return true;
    case kDegreesPerTextureId:
    case kEdgeAngleId:
    case kSnappingToleranceId: {
      // The three values share one path and differ in their upper limit: an edge angle of 400 is
      // stored as 359, a snapping tolerance of 12 as 10.
      const int32_t maximum = id == kDegreesPerTextureId ? 180 : (id == kEdgeAngleId ? 359 : 10);
      const int32_t value = Clamp(control.GetInt(), 0, maximum);
      if (value != control.GetInt()) NotifyValueChanged(id, kCtbRefreshAll);
      if (id == kDegreesPerTextureId)
        r.SetDegreesPerTexture(value);
      else if (id == kEdgeAngleId)
        r.SetEdgeAngle(value);
      else
        r.SetSnappingTolerance(value);
      return true;
    }
    case kObjectTextureSizeId:
      r.SetObjectTextureSize(ObjectTextureSizeOfIndex(control.GetUInt()));
      return true;
    case kAnnotationSelectorId:
      // Choosing another annotation changes what kAnnotationTextId refers to, so the text control
      // has to be refreshed as well. The selector itself is stored unchecked; AnnotationText
      // guards its use.
      m_annotationSelector = int32_t(control.GetUInt());
      NotifyValueChanged(kAnnotationTextId, kCtbRefreshAll);
      return true;
    case kAnnotationTextId:
      // With a selector outside the list the text is dropped, yet the request still counts as
      // handled.
      if (CtbString* text = AnnotationText(m_annotationSelector, r)) *text = control.GetString();
      return true;
    default:
      break;
  }
  // The plain preferences: stored as the request carries them.
  const CtbPreferenceKey* key = nullptr;
  // The search runs to the end of the table, so the last entry would win if two shared an id.
  for (const CtbPreferenceKey& entry : PreferenceKeys())
    if (entry.dataId == id) key = &entry;
  // An id without an entry stores nothing but still answers true, so its change notice goes out.
  if (!key) return true;
  std::visit(
      [&](auto field) {
        auto& value = CtbPreferenceFieldAccess::Of(r, field);
        using Field = std::remove_cvref_t<decltype(value)>;
        // The field type decides which accessor of the control is read. A type not listed in the
        // chain, such as the codec settings, is left unchanged. GetRecordValue has to pair the
        // same types with the same kind of accessor.
        if constexpr (std::is_same_v<Field, CtbColor>)
          value = FromControlColor(control.GetColor());
        else if constexpr (std::is_same_v<Field, bool>)
          value = control.GetChar() != 0;
        else if constexpr (std::is_same_v<Field, double>)
          value = control.GetDouble();
        else if constexpr (std::is_same_v<Field, int32_t>)
          value = control.GetInt();
        else if constexpr (std::is_same_v<Field, CtbString>)
          value = control.GetString();
      },
      key->field);
  return true;
}

void CtbPreferencesKernel::GetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  if (id >= kFirstImageFormatId && id <= kLastImageFormatId)
    GetImageFormatValue(control);
  else
    GetRecordValue(control);
}

// Answers from m_scratch, so controls show pending edits. The result tells whether the id was
// known; for false the control is left untouched.
bool CtbPreferencesKernel::GetRecordValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  const CtbPreferences& r = m_scratch;
  // Reads consecutive message ids: item i gets message firstMessage + i, so the messages must stay
  // in the order of the stored values.
  auto textItems = [&](int firstMessage, int count) {
    for (int i = 0; i < count; ++i) control.AddTextItem(i, MessageText(firstMessage + i));
  };
  auto fixedItems = [&](std::initializer_list<const char*> texts) {
    int i = 0;
    for (const char* text : texts) control.AddTextItem(i++, CtbString(text));
  };
  auto intWithRange = [&](int32_t value, int32_t minimum, int32_t maximum) {
    control.SetInt(value);
    // Limits are set only for a control that asks for them. They repeat the bounds used in
    // SetRecordValue and have to change together with those.
    if (control.WantsLimits()) control.SetIntRange(minimum, maximum);
  };
  switch (id) {
    case kFileNameId:
      control.SetString(m_path);
      control.SetEnabled(false);
      return true;
    case kLoadModeId:
      // Enabled first so that a control disabled by an earlier update comes back, then disabled
      // again for mode 1 when the application kind is 0.
      control.SetEnabled(true);
      control.SetObject(m_loadMode);
      if (control.GetData() == 1 && m_applicationKind == 0) control.SetEnabled(false);
      return true;
    case k3DTextureSizeId:
      control.SetUInt(TextureIndexOfSize(r.Get3DTextureSize(), k3DTextureOffset));
      return true;
    case k3DTextureChoicesId:
      // The entries are 128, 256, 512 and 1024. The first one has to match k3DTextureOffset, or
      // the index would point at the wrong size.
      for (int i = 0; i < 4; ++i) control.AddIntItem(i, 128 << i);
      return true;
    case k2DTextureSizeId:
      control.SetUInt(TextureIndexOfSize(r.Get2DTextureSize(), k2DTextureOffset));
      return true;
    case k2DTextureChoicesId:
      // Three named choices for the 2D sizes 64, 128 and 256, which TextureSizeOfIndex gives for
      // the indexes 0 to 2.
      textItems(kSmallText, 3);
      return true;
    case kObjectTransparencyId:
      intWithRange(r.GetObjectTransparency(), 0, 100);
      return true;
    case kCacheSizeId:
      intWithRange(r.GetCacheSize(), 0, 100);
      return true;
    case kCylinderChoicesId:
      control.AddTextItem(0, MessageText(kFlatText));
      control.AddTextItem(1, MessageText(kOnCylinderText));
      return true;
    case kPreviewModeCylinderId:
      control.SetUInt(uint32_t(r.GetPreviewModeCylinder()));
      return true;
    case kSphereChoicesId:
      control.AddTextItem(0, MessageText(kFlatText));
      control.AddTextItem(1, MessageText(kOnSphereText));
      return true;
    case kPreviewModeSphereId:
      control.SetUInt(uint32_t(r.GetPreviewModeSphere()));
      // The sphere preview mode is shown but cannot be changed through this control.
      control.SetEnabled(false);
      return true;
    case kUpAxisId:
      control.SetUInt(uint32_t(r.GetUpAxis()));
      return true;
    case kUpAxisChoicesId:
      fixedItems({"X", "Y", "Z"});
      return true;
    case kManipLineWidthId:
      control.SetUInt(uint32_t(r.GetManipLineWidth()));
      return true;
    case kManipSizeId:
      control.SetUInt(uint32_t(r.GetManipSize()));
      return true;
    case kBkgTextureSizeId:
      control.SetUInt(uint32_t(r.GetBkgTextureSize()));
      return true;
    case kBkgTextureChoicesId:
      // The entries run from 256 to 4096. The record stores the position itself, not the size, so
      // 2 stands for 1024.
      for (int i = 0; i < 5; ++i) control.AddIntItem(i, 256 << i);
      return true;
    case kMeasurementUnitsId:
      control.SetUInt(uint32_t(r.GetMeasurementUnits()));
      return true;
    case kMeasurementUnitsChoicesId:
      // The record stores the position in this list, so 0 is mm and 2 is m. Reordering the texts
      // would change the meaning of stored values.
      fixedItems({"mm", "cm", "m", "km", "inches", "feet", "miles"});
      return true;
    case kDecimalsId:
      control.SetUInt(uint32_t(r.GetMeasurementNbDecimals()));
      return true;
    case kDecimalsChoicesId:
      // Position and value coincide here, so the stored number is the number of decimals, 0 to 5.
      for (int i = 0; i <= 5; ++i) control.AddIntItem(i, i);
      return true;
    case kObjectTextureSizeId:
      control.SetUInt(ObjectTextureIndexOfSize(r.GetObjectTextureSize()));
      return true;
    case kObjectTextureChoicesId:
      textItems(kLowText, 4);
      return true;
    case kAnnotationSelectorId:
      control.SetUInt(uint32_t(m_annotationSelector));
      return true;
    case kAnnotationChoicesId:
      textItems(kFirstAnnotationText, int(std::size(kAnnotationKeys)));
      return true;
    case kAnnotationTextId:
      // Uses m_scratch itself because AnnotationText needs a record it can hand out for writing,
      // while r is const.
      if (CtbString* text = AnnotationText(m_annotationSelector, m_scratch)) {
        control.SetString(*text);
        return true;
      }
      return false;
    default:
      break;
  }
  const CtbPreferenceKey* key = nullptr;
  for (const CtbPreferenceKey& entry : PreferenceKeys())
    if (entry.dataId == id) key = &entry;
  // Unlike SetRecordValue, an unknown id answers false here.
  if (!key) return false;
  std::visit(
      [&](auto field) {
        const auto& value = CtbPreferenceFieldAccess::Of(r, field);
        using Field = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Field, CtbColor>)
          control.SetColor(ToControlColor(value));
        else if constexpr (std::is_same_v<Field, bool>)
          control.SetChar(value ? 1 : 0);
        else if constexpr (std::is_same_v<Field, double>)
          control.SetDouble(value);
        else if constexpr (std::is_same_v<Field, int32_t>)
          control.SetInt(value);
        else if constexpr (std::is_same_v<Field, CtbString>)
          control.SetString(value);
      },
      key->field);
  return true;
}

// ---- Image-format working values and their reset commands ---------------------------------------

void CtbPreferencesKernel::SetImageFormatValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  ImageFormatValues& w = m_working;
  // An integer within 0..maximum, or a refusal labelled `label`.
  auto bounded = [&](int32_t& value, int32_t maximum, const CtbString& label) {
    // Out-of-range input is refused, not clamped: the target keeps its old value and the lambda
    // answers false. A PNG compression of 12 is refused against the limit 9.
    if (control.GetInt() < 0 || control.GetInt() > maximum) {
      RefuseIntRange(control, label, 0, maximum);
      return false;
    }
    value = control.GetInt();
    return true;
  };
  bool stored = true;
  switch (id) {
    case kJPEGQualityId:
      stored = bounded(w.jpegQuality, 100, MessageText(kJPEGQualityLabel));
      break;
    case kJPEGOptimizeId:
      w.jpegOptimize = control.GetChar() != 0;
      break;
    case kJPEGProgressiveId:
      w.jpegProgressive = control.GetChar() != 0;
      break;
    case kJPEGSmoothingId:
      stored = bounded(w.jpegSmoothing, 100, MessageText(kJPEGSmoothingLabel));
      break;
    case kPNGCompressionId:
      stored = bounded(w.pngCompression, 9, MessageText(kPNGCompressionLabel));
      break;
    case kPNGInterlaceId:
      w.pngInterlace = control.GetChar() != 0;
      break;
    case kTGACompressionId:
      w.tgaCompression = control.GetChar() != 0;
      break;
    case kTIFFCompressionId:
      // The TIFF choice is clamped to 0..2, so 5 becomes 2. This is the range for which
      // GetTIFFSummary has names.
      w.tiffCompression = int32_t(control.GetData() < 0 ? 0 : (control.GetData() > 2 ? 2 : control.GetData()));
      break;
    case kSW3DQualityId:
      stored = bounded(w.sw3dQuality, 100, CtbString(kSW3DQualityLabel));
      break;
    case kSW3DGeometryQualityId:
      stored = bounded(w.sw3dGeometryQuality, 100, CtbString(kSW3DGeometryQualityLabel));
      break;
    default:
      break;
  }
  // After a refusal nothing has changed, so neither the value nor the reset commands are
  // announced.
  if (!stored) return;
  NotifyValueChanged(id, kCtbRefreshAll);
  // An edit can move a page away from its defaults or back to them, which decides whether its
  // reset command is offered.
  NotifyResetCommands();
}

// Answers from m_working, so the controls show edits that are not applied yet. The limits given to
// them match those that SetImageFormatValue enforces.
void CtbPreferencesKernel::GetImageFormatValue(CtbDataControl& control) {
  const ImageFormatValues& w = m_working;
  auto intWithRange = [&](int32_t value, int32_t maximum) {
    control.SetInt(value);
    if (control.WantsLimits()) control.SetIntRange(0, maximum);
  };
  switch (control.GetId()) {
    case kJPEGQualityId:
      intWithRange(w.jpegQuality, 100);
      break;
    case kJPEGOptimizeId:
      control.SetChar(w.jpegOptimize ? 1 : 0);
      break;
    case kJPEGProgressiveId:
      control.SetChar(w.jpegProgressive ? 1 : 0);
      break;
    case kJPEGSmoothingId:
      intWithRange(w.jpegSmoothing, 100);
      break;
    case kPNGCompressionId:
      intWithRange(w.pngCompression, 9);
      break;
    case kPNGInterlaceId:
      control.SetChar(w.pngInterlace ? 1 : 0);
      break;
    case kTGACompressionId:
      control.SetChar(w.tgaCompression ? 1 : 0);
      break;
    case kTIFFCompressionId:
      control.SetUInt(uint32_t(w.tiffCompression));
      break;
    case kSW3DQualityId:
      intWithRange(w.sw3dQuality, 100);
      break;
    case kSW3DGeometryQualityId:
      intWithRange(w.sw3dGeometryQuality, 100);
      break;
    default:
      break;
  }
}

void CtbPreferencesKernel::NotifyResetCommands() {
  // Relies on the reset command ids being consecutive from JPEG to SW3D. The commands are
  // refreshed together, without working out which page was edited.
  for (CtbDataId command = kResetJPEGCommand; command <= kResetSW3DCommand; ++command)
    NotifyCommandChanged(command, kCtbRefreshAll);
}

// Compares the values being edited, not those in force, so a reset is offered as soon as an edit
// differs. An unknown command answers true, meaning there is nothing to reset.
bool CtbPreferencesKernel::IsPageAtDefaults(CtbDataId command) const {
  using P = CtbPreferences;
  const ImageFormatValues& w = m_working;
  switch (command) {
    case kResetJPEGCommand:
      return w.jpegQuality == P::DefaultJPEGQuality() && w.jpegOptimize == P::DefaultJPEGOptimize() &&
             w.jpegProgressive == P::DefaultJPEGProgressive() &&
             w.jpegSmoothing == P::DefaultJPEGSmoothing();
    case kResetPNGCommand:
      return w.pngCompression == P::DefaultPNGCompression() &&
             w.pngInterlace == P::DefaultPNGInterlace();
    case kResetTGACommand:
      return w.tgaCompression == P::DefaultTGACompression();
    case kResetTIFFCommand:
      return w.tiffCompression == P::DefaultTIFFCompression();
    case kResetSW3DCommand:
      return w.sw3dQuality == P::DefaultSW3DQuality() &&
             w.sw3dGeometryQuality == P::DefaultSW3DGeometryQuality();
    default:
      return true;
  }
}

// Resets the page's working values only; m_live and the file follow when the group is applied. A
// value added to a page has to appear here, in the id list and in IsPageAtDefaults.
void CtbPreferencesKernel::ResetPage(CtbDataId command) {
  using P = CtbPreferences;
  ImageFormatValues& w = m_working;
  std::vector<CtbDataId> ids;
  switch (command) {
    case kResetJPEGCommand:
      w.jpegQuality = P::DefaultJPEGQuality();
      w.jpegOptimize = P::DefaultJPEGOptimize();
      w.jpegProgressive = P::DefaultJPEGProgressive();
      w.jpegSmoothing = P::DefaultJPEGSmoothing();
      ids = {kJPEGQualityId, kJPEGOptimizeId, kJPEGProgressiveId, kJPEGSmoothingId};
      break;
    case kResetPNGCommand:
      w.pngCompression = P::DefaultPNGCompression();
      w.pngInterlace = P::DefaultPNGInterlace();
      ids = {kPNGCompressionId, kPNGInterlaceId};
      break;
    case kResetTGACommand:
      w.tgaCompression = P::DefaultTGACompression();
      ids = {kTGACompressionId};
      break;
    case kResetTIFFCommand:
      w.tiffCompression = P::DefaultTIFFCompression();
      ids = {kTIFFCompressionId};
      break;
    case kResetSW3DCommand:
      w.sw3dQuality = P::DefaultSW3DQuality();
      w.sw3dGeometryQuality = P::DefaultSW3DGeometryQuality();
      ids = {kSW3DQualityId, kSW3DGeometryQualityId};
      break;
    default:
      // An unknown command leaves without sending any notice.
      return;
  }
  // The notices wait until the whole page is reset, so that a control which reads back at once
  // finds consistent values.
  for (CtbDataId id : ids) NotifyValueChanged(id, kCtbRefreshAll);
  // Only this page's command is refreshed, since the other pages were not touched.
  NotifyCommandChanged(command, kCtbRefreshAll);
}

// The command id alone selects the page, and ResetPage ignores ids it does not know.
void CtbPreferencesKernel::Execute(CtbDataControl& control) { ResetPage(control.GetId()); }

void CtbPreferencesKernel::UpdateCommand(CtbDataControl& control) {
  const CtbDataId command = control.GetId();
  // Ids outside the reset commands are left to whoever else handles them, with the control
  // unchanged.
  if (command < kResetJPEGCommand || command > kResetSW3DCommand) return;
  // Enables the command when there is something to reset. It never disables, so at the defaults
  // the control keeps the state it arrived with.
  if (!IsPageAtDefaults(command)) control.SetEnabled(true);
}
