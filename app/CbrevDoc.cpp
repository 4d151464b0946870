#include "app/CbrevDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/CbrevRegistry.h"
#include "app/CbrevWaitCursor.h"
#include "app/views/CbrevToolController.h"
#include "core/CtbMessageFormat.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/CtbImageLimits.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbPreferences.h"
#include "kernel/CtbPreferencesKernel.h"
#include "mosaic/CmosKernel.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"
#include "platform/PlatRecentDocuments.h"
#include "stitch/CqlStitchingComputationBasic.h"

namespace {

// Names of the settings, as stored.
constexpr const char* kProjectTypeValue = "Project Type";
constexpr const char* kDefaultFocalValue = "Default Focal";
constexpr const char* kRenderHeightValue = "Render Height";
constexpr const char* kHighDefinitionHeightValue = "High Definition Height";
constexpr const char* kRotateValue = "Rotate Panorama";
constexpr const char* kFlipValue = "Flip Panorama";
constexpr const char* kHighDefinitionValue = "High Definition";
constexpr const char* kJpegQualityValue = "JPEG Quality";
constexpr const char* kOutputDirectoryValue = "Output Directory";
constexpr const char* kOutputHtmlValue = "Output HTML";
constexpr const char* kRenderResolutionValue = "Render Resolution";
constexpr const char* kBandwidthValue = "Bandwidth";
constexpr const char* kAutoCropValue = "Auto Crop";

// Texts of the choices.
constexpr int32_t kFirstQualityPresetMessage = 20006004;
constexpr int32_t kFirstBandwidthMessage = 20006013;
constexpr int32_t kRefreshButtonMessage = 20006018;
constexpr int kQualityPresets[4] = {20, 50, 70, 100};

std::optional<int64_t> FileSize(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return int64_t(status.st_size);
}

// 10 x the number of tens in `value`, halves rounded up.
int RoundToTens(double value) { return 10 * int(std::floor(value / 10.0 + 0.5)); }

}  // namespace

constexpr int CbrevDoc::kBandwidths[5];

CbrevDoc::CbrevDoc() : m_preferences(CtbPreferencesKernel::GetInstance()) { Construct(); }

CbrevDoc::CbrevDoc(CtbPreferencesKernel& preferences) : m_preferences(preferences) { Construct(); }

void CbrevDoc::Construct() {
  m_kernel = std::make_unique<CqlkKernel>(m_preferences);
  m_kernel->NewProject();
  m_kernel->SetStatusTexts(false);
  m_kernel->SetReduceWorkingSize(true);
  m_kernel->SetFullResolution(true);
  m_kernel->SetUndoLimit(0);
  // The wizard shows no view of the stitch while it runs (the progress page shows its own
  // renders): the mosaic kernel still publishes every step of its turn towards each placed photo,
  // but does not wait between them to keep a pace no one watches.
  m_kernel->SetAnimationFrameMilliseconds(0);
  ReadSettings();
  m_kernel->Server().AttachPart(this);
  m_toolController = std::make_unique<CbrevToolController>(m_kernel.get());
  CbrevToolController::SetDocumentController(m_toolController.get());
  CtbPreferences& live = m_preferences.GetLivePreferences();
  if (live.GetAnnotationSoftware() == CtbString(CtbPreferences::kDefaultAnnotationSoftware)) {
    CtbString software("TAMBLOR ");
    software += CtbString(GetWizardProductName());
    software += CtbString(" ");
    software += GetWizardVersionText();
    m_preferences.SetAnnotationSoftware(software);
  }
}

CbrevDoc::~CbrevDoc() {
  WriteSettings();
  SetServer(nullptr);
  if (CbrevToolController::GetDocumentController() == m_toolController.get())
    CbrevToolController::SetDocumentController(nullptr);
  m_toolController.reset();
  m_kernel.reset();
}

// A value of the store that the document could never have written (a damaged store, a file edited
// by hand) keeps the default, as the dialog would have refused it.
void CbrevDoc::ReadSettings() {
  const auto readInt = [](const char* name, int defaultValue, bool (*valid)(int)) {
    const int value = int(RegReadDword(name, uint32_t(defaultValue)));
    return valid(value) ? value : defaultValue;
  };
  projectType = readInt(kProjectTypeValue, kPanorama, [](int type) { return type >= kPanorama && type <= kSphere; });
  const double focal = RegReadDouble(kDefaultFocalValue, 40.0);
  SetDefaultFocal(IsValidFocal(focal) ? focal : 40.0);
  renderHeight = readInt(kRenderHeightValue, 250, IsValidRenderHeight);
  highDefinitionHeight = readInt(kHighDefinitionHeightValue, 600, IsValidRenderHeight);
  rotate = RegReadBool(kRotateValue, false);
  flip = RegReadBool(kFlipValue, false);
  SetHighDefinition(RegReadBool(kHighDefinitionValue, false));
  jpegQuality = readInt(kJpegQualityValue, 50, IsValidJpegQuality);
  outputDirectory = RegReadString(kOutputDirectoryValue, CtbString("C:\\"));
  movieOutput = RegReadBool(kOutputHtmlValue, false);
  renderResolution = readInt(kRenderResolutionValue, kWebResolution,
                             [](int resolution) { return resolution == kWebResolution || resolution == kPrintResolution; });
  bandwidth = readInt(kBandwidthValue, 56, IsListedBandwidth);
  autoCrop = RegReadBool(kAutoCropValue, true);
}

void CbrevDoc::WriteSettings() {
  RegWriteDouble(kDefaultFocalValue, defaultFocal);
  RegWriteString(kOutputDirectoryValue, outputDirectory);
  RegWriteBool(kRotateValue, rotate);
  RegWriteBool(kFlipValue, flip);
  RegWriteDword(kRenderHeightValue, uint32_t(renderHeight));
  RegWriteDword(kHighDefinitionHeightValue, uint32_t(highDefinitionHeight));
  RegWriteBool(kHighDefinitionValue, highDefinition);
  RegWriteDword(kJpegQualityValue, uint32_t(jpegQuality));
  RegWriteBool(kOutputHtmlValue, movieOutput);
  RegWriteDword(kRenderResolutionValue, uint32_t(renderResolution));
  RegWriteDword(kBandwidthValue, uint32_t(bandwidth));
  // Only the full sphere is remembered; every other type starts the next run as a panorama.
  if (projectType == kSphere)
    RegWriteDword(kProjectTypeValue, uint32_t(kSphere));
  else
    RegDeleteProductValue(kProjectTypeValue);
  // Automatic cropping on is the default, so only its being off is stored.
  if (autoCrop)
    RegDeleteProductValue(kAutoCropValue);
  else
    RegWriteDword(kAutoCropValue, 0);
}

void CbrevDoc::SetHighDefinition(bool on) {
  highDefinition = on;
  // Off: shots are recorded at the working size and the automatic stitch takes them as they are;
  // on: they keep their size and the automatic stitch reduces what it works on.
  const bool wasReducing = m_kernel->IsReducingWorkingSize();
  m_kernel->SetReduceWorkingSize(!on);
  m_kernel->SetFullResolution(!on);
  // Photos already loaded were recorded at the other size: the stitch would otherwise be handed
  // images of the new size for shots (and cameras) of the old one.
  if (wasReducing != !on) RecordShotsAgain();
}

void CbrevDoc::RecordShotsAgain() {
  CtbDatabase* database = m_kernel->GetDatabase();
  if (!database || database->GetShotIterator().IsDone()) return;
  const bool reducing = m_kernel->IsReducingWorkingSize();
  // The ratio of the new recorded width to the old one, of the project's first photo: the
  // stitches' common focal lengths follow it.
  double firstRatio = 0.0;
  for (CtbMapIterator<CtbShot*> it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    CtbShot& shot = *it.Current();
    CtbImageSequence* sequence = shot.GetImageSequence();
    const int oldWidth = shot.GetWidth(), oldHeight = shot.GetHeight();
    if (!sequence || oldWidth <= 0 || oldHeight <= 0) continue;
    const int fullWidth = sequence->GetWidth(), fullHeight = sequence->GetHeight();
    if (fullWidth <= 0 || fullHeight <= 0) continue;
    int width = fullWidth, height = fullHeight;
    if (reducing) CqlkQuiltorKernel::WorkingSize(fullWidth, fullHeight, width, height);
    if (width <= 0 || height <= 0) continue;
    const double rx = double(width) / oldWidth, ry = double(height) / oldHeight;
    if (firstRatio == 0.0) firstRatio = rx;
    if (width == oldWidth && height == oldHeight) continue;
    // The camera is loaded with its focal in pixels across and its principal point in the middle.
    // The shot's own walk over its frames: a range read from a file may end at the largest int.
    CtbCamera& camera = shot.GetCamera();
    shot.ForEachCameraFrame([&](int frame) {
      double focal = 0.0, x = 0.0, y = 0.0;
      if (camera.GetFocal(focal, frame)) camera.SetFocal(focal * rx, frame);
      if (camera.GetPrincipalPoint(x, y, frame)) camera.SetPrincipalPoint(x * rx, y * ry, frame);
    });
    shot.SetImageSize(width, height);
    shot.SetLevelCount(CqlStitchingComputationBasic::ComputePyramidLevelCount(width, height));
    // A mask without contours is remade at the new size; drawn contours are the user's and stay.
    auto* mask = dynamic_cast<CtbMaskContour*>(shot.GetMask());
    bool drawn = false;
    if (mask)
      for (const auto& [frame, contours] : mask->GetFrameMap()) drawn = drawn || !contours.empty();
    if (!drawn) shot.CreateMask();
    // Its photo is kept at the new size: switched to high definition, it is read again whole.
    CqlkQuiltorKernel::KeepImageAtRecordedSize(shot);
  }
  if (firstRatio > 0.0 && firstRatio != 1.0)
    for (CtbMapIterator<CtbStitch*> it = database->GetStitchIterator(); !it.IsDone(); it.Next())
      it.Current()->focal *= firstRatio;
  // Images prepared at the old size are no longer the shots' images.
  m_kernel->FlushImageCache();
}

void CbrevDoc::SetDefaultFocal(double millimetres) {
  defaultFocal = millimetres;
  m_kernel->SetDefaultFocal(millimetres);
}

int CbrevDoc::QualityPresetIndex(int quality) {
  if (quality <= 30) return 0;
  if (quality <= 60) return 1;
  if (quality <= 90) return 2;
  return 3;
}

// The largest render height is tied to the image buffer cap: its final render, as wide as it is
// tall, fits in colour, and one pixel more would not.
static_assert(int64_t(CbrevDoc::kMaximumFinalRenderSide) * CbrevDoc::kMaximumFinalRenderSide * 3 <= kMaxImageBufferBytes);
static_assert(int64_t(CbrevDoc::kMaximumFinalRenderSide + 6) * (CbrevDoc::kMaximumFinalRenderSide + 6) * 3 >
              kMaxImageBufferBytes);

bool CbrevDoc::IsValidRenderHeight(int height) {
  return height >= kMinimumRenderHeight && height <= kMaximumRenderHeight;
}

bool CbrevDoc::IsValidFocal(double millimetres) { return std::isfinite(millimetres) && millimetres > 0.0; }

bool CbrevDoc::IsValidJpegQuality(int quality) { return quality >= 0 && quality <= 100; }

bool CbrevDoc::IsListedBandwidth(int kbps) {
  for (int listed : kBandwidths)
    if (listed == kbps) return true;
  return false;
}

// --- Data ids ---

void CbrevDoc::RegisterIds() {
  for (CtbDataId id = kQualityId; id <= kRefreshButtonId; ++id) RegisterValueId(id);
}

void CbrevDoc::SetValue(CtbDataControl& control) {
  switch (control.GetId()) {
    case kQualityId:
      jpegQuality = control.GetInt();
      break;
    case kQualityTenthsId:
      jpegQuality = control.GetInt() * 10;
      break;
    case kQualityPresetId: {
      const int index = control.GetInt();
      if (index >= 0 && index < 4) jpegQuality = kQualityPresets[index];
      break;
    }
    case kResolutionId:
      renderResolution = control.GetInt();
      for (CtbDataId id : {kFileSizeTextId, kDownloadTimeTextId, kBandwidthId, kMovieOutputId, kOutputSizeTextId,
                           kScaleIndexId, kRefreshButtonId})
        Report(id);
      break;
    case kBandwidthId:
      // Only a listed speed is taken: the download time divides by it.
      if (IsListedBandwidth(control.GetInt())) bandwidth = control.GetInt();
      Report(kFileSizeTextId);
      Report(kDownloadTimeTextId);
      Report(kBandwidthId);
      return;
    case kMovieOutputId:
      movieOutput = control.GetInt() != 0 || control.GetChar() != 0 || control.GetBool();
      MeasureFileSize();
      break;
    case kScaleIndexId: {
      const int index = control.GetInt();
      if (index >= 0 && index < 4) outputScaleIndex = index;
      Report(kScaleIndexId);
      Report(kOutputSizeTextId);
      return;
    }
    default:
      break;
  }
  jpegQuality = std::clamp(jpegQuality, 0, 100);
  for (CtbDataId id : {kQualityTenthsId, kQualityId, kResolutionId, kQualityPresetId}) Report(id);
}

CtbString CbrevDoc::FileSizeText() const {
  if (IsPrint() || !m_resultImage) return CtbString("N/A");
  CtbString text;
  text.Format("%d K", measuredSize);
  return text;
}

CtbString CbrevDoc::DownloadTimeText() const {
  if (IsPrint() || !m_resultImage || !(GetBandwidthKBps() > 0)) return CtbString("N/A");
  const int seconds = int(measuredSize / GetBandwidthKBps());
  if (seconds == 0) return CtbString("<1 s");
  CtbString text;
  text.Format("%d s", seconds);
  return text;
}

CtbString CbrevDoc::OutputSizeText() const {
  if (outputWidth == -1 || outputHeight == -1) return CtbString();
  double width = GetOutputScale() * outputWidth, height = GetOutputScale() * outputHeight;
  // A print larger than an image or a JPEG can hold is scaled down to fit, not cut.
  const double fit = IsPrint() ? CmosKernel::FitScale(int64_t(width), int64_t(height), kLargestPrintSide) : 1.0;
  CtbString text;
  if (fit < 1.0)
    text.Format(" (~ %d x %d pixels, scaled down to fit)", RoundToTens(fit * width), RoundToTens(fit * height));
  else
    text.Format(" (~ %d x %d pixels)", RoundToTens(width), RoundToTens(height));
  return text;
}

void CbrevDoc::GetValue(CtbDataControl& control) {
  const bool print = IsPrint();
  switch (control.GetId()) {
    case kQualityId:
      control.SetInt(print ? 100 : jpegQuality);
      if (print) control.SetEnabled(false);
      break;
    case kQualityTenthsId:
      control.SetInt(print ? 10 : jpegQuality / 10);
      if (print) control.SetEnabled(false);
      break;
    case kQualityPresetListId:
      for (int i = 0; i < 4; ++i) control.AddTextItem(i, Message(kFirstQualityPresetMessage + i));
      break;
    case kQualityPresetId:
      control.SetInt(print ? 3 : QualityPresetIndex(jpegQuality));
      if (print) control.SetEnabled(false);
      break;
    case kResolutionId:
      // Also as the unsigned value the resolution's radio buttons compare with their choice.
      control.SetInt(renderResolution);
      control.SetUInt(static_cast<uint32_t>(renderResolution));
      break;
    case kFileSizeTextId:
      control.SetString(FileSizeText());
      if (print || !m_resultImage) control.SetEnabled(false);
      break;
    case kDownloadTimeTextId:
      control.SetString(DownloadTimeText());
      if (print || !m_resultImage) control.SetEnabled(false);
      break;
    case kBandwidthListId:
      for (int i = 0; i < 5; ++i) control.AddTextItem(kBandwidths[i], Message(kFirstBandwidthMessage + i));
      break;
    case kBandwidthId:
      control.SetInt(bandwidth);
      control.SetEnabled(!print && m_resultImage);
      break;
    case kMovieOutputId: {
      const bool on = projectType != kDocument && !print && movieOutput;
      // Also as the one-byte value the switch's check box shows.
      control.SetInt(on ? 1 : 0);
      control.SetChar(on ? 1 : 0);
      if (projectType == kDocument) {
        control.SetEnabled(false);
        control.SetVisible(false);
      } else if (print) {
        control.SetEnabled(false);
      }
      break;
    }
    case kOutputSizeTextId:
      control.SetString(OutputSizeText());
      control.SetEnabled(print);
      break;
    case kScaleListId:
      for (int i = 0; i < 4; ++i) {
        CtbString text;
        text.Format("%d%%", (4 - i) * 25);
        control.AddTextItem(i, text);
      }
      break;
    case kScaleIndexId:
      control.SetInt(outputScaleIndex);
      control.SetEnabled(print);
      break;
    case kRefreshButtonId:
      control.SetString(Message(kRefreshButtonMessage));
      control.SetVisible(m_resultImage == nullptr);
      control.SetEnabled(!print);
      break;
    default:
      break;
  }
}

// --- Forecasts ---

void CbrevDoc::SetResultImage(CtbImageT<CtbColor>* image) {
  m_resultImage = image;
  MeasureFileSize();
}

void CbrevDoc::MeasureFileSize() {
  if (!m_resultImage) return;
  // A measure writes a whole file, with a movie a whole movie: the user waits meanwhile.
  CbrevWaitCursor wait;
  const std::optional<std::string> temp = plat::MakeTempFile(plat::TempFolder(), "velquin-size-");
  if (!temp) return;
  std::string written = *temp;
  if (renderResolution == kWebResolution && projectType != kDocument && movieOutput) {
    ExportMovieOnBand(*m_resultImage, CtbString(*temp));
    written = *temp + ".mov";
  } else {
    CtbJPGSaver saver(jpegQuality, false, false);
    saver.Save(m_resultImage, *temp);
  }
  // Whatever file the writer left is measured, and every file of the trial goes.
  if (const std::optional<int64_t> size = FileSize(written)) measuredSize = int(*size / 1024);
  if (written != *temp) std::remove(written.c_str());
  std::remove(temp->c_str());
  for (CtbDataId id : {kFileSizeTextId, kDownloadTimeTextId, kBandwidthId, kRefreshButtonId}) Report(id);
}

bool CbrevDoc::SaveProjectAsRecent(const CtbString& path, CtbString* why) {
  uint32_t version[4];
  GetWizardVersion(version);
  m_kernel->SetVersionInfo(CtbString(GetWizardProductName()), version[0], version[1], version[2], version[3]);
  bool saved = false;
  if (why == nullptr) {
    saved = m_kernel->SaveProjectAs(path);
  } else {
    const bool prompts = m_kernel->GetPromptOnSaveFailure();
    m_kernel->SetPromptOnSaveFailure(false);
    saved = m_kernel->SaveProjectAs(path);
    m_kernel->SetPromptOnSaveFailure(prompts);
    *why = saved ? CtbString() : m_kernel->GetSaveFailureReason();
  }
  if (saved) {
    plat::RecentDocuments recent(plat::RecentDocuments::DefaultPath());
    recent.Add(path.ToStdString(), kProjectMimeType, GetWizardProductName(), kRecentListCommand);
  }
  return saved;
}

void CbrevDoc::ComputeOutputSize() {
  CtbStitch* stitch = m_kernel->GetSelectedStitch();
  if (!stitch || m_kernel->GetDatabase()->GetShotIterator().IsDone() || stitch->GetShotCount() == 0) return;
  CtbQuiltorRenderParams request;
  int w = 0, h = 0;
  if (!ComputeRenderParams(1000, 2, true, request, w, h)) return;
  outputWidth = int(w * cropFractionX / GetOutputScale());
  outputHeight = int(h * cropFractionY / GetOutputScale());
  Report(kOutputSizeTextId);
}
