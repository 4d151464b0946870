// The render and export settings of the mosaic kernel: the working record that the values
// 5000005 to 5000027 edit, its exchange with the project's render record through the settings group,
// and the rules that tie the settings together (projection by output format, width steps and the
// derived height, the panorama aspect, the quality scale).
#include <cmath>
#include <limits>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbPreferencesKernel.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CmosMovieServices_Itf.h"
#include "mosaic/CmosRenderNotifiers.h"

namespace {
// SetRenderWidth clamps to these limits and then rounds to the format's step, so the smallest and
// largest widths it stores can lie a little inside them.
constexpr int kMinimumWidth = 100;
constexpr int kMaximumWidth = 1000000;
// The quality scale is logarithmic and pinned at two points: quality 0 is width 100 and quality
// 100 is width 10000. The offset is (10000 - 100) / (8 - 1), where 8 is the base of the logarithm.
// kQualityScale is its reciprocal, so the two must change together.
constexpr double kQualityOffset = 1414.2857142857142;
constexpr double kQualityScale = 0.0007070707070707071;
// Turns half an angle in radians into the full angle in degrees: 2 * 180 / pi.
constexpr double kTwiceDegreesPerRadian = 114.59155902616465;
constexpr double kPi = 3.141592653589793;
// Message texts.
constexpr int32_t kFirstFormatLabel = 5000036;  // formats 1 to 4: 5000036 to 5000039
constexpr int32_t kPlanarLabel = 5000040;
constexpr int32_t kCylindricalLabel = 5000041;
constexpr int32_t kClosedCylinderLabel = 5000042;
constexpr int32_t kCubicalLabel = 5000043;
constexpr int32_t kSphericalLabel = 5000044;
constexpr int32_t kNotApplicableLabel = 5000045;
constexpr int32_t kFirstSharpeningLabel = 5000075;
constexpr int32_t kFirstMethodLabel = 5000086;


// The table is indexed by the format code itself, with a filler at 0. From format 5 on the message
// numbers don't follow the codes: format 6 gives 5000043 but format 8 gives 5000041. Codes outside
// 1 to 9 give 0.
int32_t FormatLabel(int format) {
  static constexpr int32_t kLabels[] = {0,          kFirstFormatLabel, kFirstFormatLabel + 1, kFirstFormatLabel + 2,
                                        kFirstFormatLabel + 3, kPlanarLabel, kCubicalLabel, kSphericalLabel,
                                        kCylindricalLabel, kClosedCylinderLabel};
  return format >= 1 && format <= 9 ? kLabels[format] : 0;
}

// Codes count from 1, so code 2 is JPG and code 8 is TIF. Other codes, among them 0 for "not
// chosen", give an empty text.
const char* ImageFormatChoice(int format) {
  static constexpr const char* kChoices[] = {"IFF", "JPG", "PIC", "PNG", "PPM", "SGI", "TGA", "TIF"};
  return format >= 1 && format <= 8 ? kChoices[format - 1] : "";
}

// The rendered width must be a multiple of this step; SetRenderWidth does the rounding.
int WidthStep(int format) { return format == CmosKernel::kFormatCylindricalQtvr ? 24 : format == CmosKernel::kFormatSpherical ? 4 : 2; }

// Every setting of the record; images, meshes and deformation maps stay with their owner.
void CopySettings(CtbQuiltorRenderParams& to, const CtbQuiltorRenderParams& from) {
  // ApplyGroup, LoadGroup and CopyRenderSettings all go through this list. A setting added to the
  // record must be added here too, or it silently keeps its old value in the target.
  to.projection = from.projection;
  to.cubeFace = from.cubeFace;
  to.blockMode = from.blockMode;
  to.orientation = from.orientation;
  to.deformationOff = from.deformationOff;
  to.sharpenLevel = from.sharpenLevel;
  to.camera = from.camera;
  to.referenceWidth = from.referenceWidth;
  to.referenceHeight = from.referenceHeight;
  to.referenceFocal = from.referenceFocal;
  to.width = from.width;
  to.height = from.height;
  to.channels = from.channels;
  to.bitsPerChannel = from.bitsPerChannel;
  to.cropFlag = from.cropFlag;
  to.cropX = from.cropX;
  to.cropY = from.cropY;
  to.cropWidth = from.cropWidth;
  to.cropHeight = from.cropHeight;
  to.tileFlag = from.tileFlag;
  to.tileX = from.tileX;
  to.tileY = from.tileY;
  to.tileWidth = from.tileWidth;
  to.tileHeight = from.tileHeight;
  to.auxiliaryFlag = from.auxiliaryFlag;
  to.auxiliaryX = from.auxiliaryX;
  to.auxiliaryY = from.auxiliaryY;
  to.auxiliaryWidth = from.auxiliaryWidth;
  to.auxiliaryHeight = from.auxiliaryHeight;
  to.outputFormat = from.outputFormat;
  to.imageFileType = from.imageFileType;
  to.cameraFile = from.cameraFile;
  to.outputFolder = from.outputFolder;
  to.outputBaseName = from.outputBaseName;
  to.cubeFaceNaming = from.cubeFaceNaming;
  to.appendExtension = from.appendExtension;
}
}  // namespace

// CopySettings is local to this file; this gives the same copy external linkage.
void CopyRenderSettings(CtbQuiltorRenderParams& to, const CtbQuiltorRenderParams& from) { CopySettings(to, from); }

// Rules.

double CmosKernel::WidthToQuality(int width) {
  // Inverse of QualityToWidth. Width 100 makes the logarithm's argument 1 and the result 0; width
  // 10000 makes it 8 and the result 100. Widths beyond 10000 give more than 100.
  return 100.0 * std::log((width + kQualityOffset - 100.0) * kQualityScale) / std::log(8.0);
}

int CmosKernel::QualityToWidth(double quality) {
  // The 0.5 rounds to the nearest whole width before the cast cuts off the fraction. Quality 50:
  // the square root of 8 times the offset is 4000.2, less 1314.3 gives 2685.9, so the width is
  // 2686.
  return static_cast<int>(std::pow(8.0, quality * 0.01) * kQualityOffset + 100.0 - kQualityOffset + 0.5);
}

bool CmosKernel::HasCapRatio(const CtbStitch* stitch, int kind) {
  // The stitch holds a single ratio together with the kind it was set for, so a ratio of another
  // kind doesn't count. 0.5 itself is refused, 1.0 is accepted.
  return stitch != nullptr && stitch->lastValue == kind && stitch->capRatio > 0.5f && stitch->capRatio <= 1.0f;
}

bool CmosKernel::RenderAreaMatches(const CtbStitch* stitch, const CtbQuiltorRenderParams& record) const {
  if (stitch == nullptr) return false;
  const float* area = stitch->renderAreaRect;
  // The rectangle is left, top, right, bottom. An area narrower or lower than one pixel is
  // refused, which also keeps GetPanoramaAspect from dividing by zero; the negated form refuses
  // NaN as well.
  if (!(area[2] - area[0] >= 1.0f) || !(area[3] - area[1] >= 1.0f)) return false;
  // The area was drawn in a view with this focal length and rotation. The comparison is exact, so
  // the slightest change of the camera makes the area unusable until it is set again.
  if (stitch->secondCamera.focal != record.camera.focal) return false;
  for (int column = 0; column < 3; ++column)
    if (!(stitch->secondCamera.rotation.Column(column) == record.camera.rotation.Column(column))) return false;
  const int kind = stitch->extraValue;
  const int format = record.outputFormat;
  // The area's kind must fit the output format: 1 is planar, 2 is either cylindrical format, 3 is
  // spherical. Cubic formats and the closed cylinder never match an area.
  return (format == kFormatPlanar && kind == 1) ||
         ((format == kFormatCylindricalQtvr || format == kFormatCylindrical) && kind == 2) ||
         (format == kFormatSpherical && kind == 3);
}

// Gives width divided by height. 0.0 means that no aspect is known, and callers must expect it.
double CmosKernel::GetPanoramaAspect(const CtbQuiltorRenderParams& record, bool useArea) const {
  const CtbStitch* stitch = GetSelectedStitch();
  // A matching render area overrides the projection's own aspect, since then only that part of the
  // panorama sets the shape.
  if (useArea && RenderAreaMatches(stitch, record)) {
    const float* area = stitch->renderAreaRect;
    return double(area[2] - area[0]) / double(area[3] - area[1]);
  }
  switch (record.projection) {
    case CqlRenderingData::kPlane:
      return record.referenceHeight != 0 ? double(record.referenceWidth) / record.referenceHeight : 0.0;
    case CqlRenderingData::kCube:
      return 1.0;
    default:
      break;
  }
  // This test comes after the switch, so a closed cylinder record whose projection is still plane
  // or cube has already been answered there. Otherwise the width is the circumference and the
  // height the diameter, hence pi.
  if (record.outputFormat == kFormatClosedCylinder ||
      (m_closedCylinder && record.projection == CqlRenderingData::kCylinder))
    return kPi;
  if (record.projection == CqlRenderingData::kCylinder) {
    // The vertical field of view in degrees, set against a full turn of 360. Reference height 2000
    // and focal length 1000 give atan(1), so 90 degrees and an aspect of 4. A reference height of
    // 0 gives 0.0.
    const double v = kTwiceDegreesPerRadian * std::atan(record.referenceHeight * 0.5 / record.referenceFocal);
    return v > 0.0 ? 360.0 / v : 0.0;
  }
  // A full sphere spans 360 by 180 degrees.
  return record.projection == CqlRenderingData::kSphere ? 2.0 : 0.0;
}

void CmosKernel::SetRenderWidth(CtbQuiltorRenderParams& record, int width, bool useArea) const {
  const int step = WidthStep(record.outputFormat);
  // The limits move inward by one step when they aren't multiples of it, so that the rounding
  // below can't leave the range. With step 24, 100 becomes 124 and rounds to 120, while 100 itself
  // would round down to 96. At the top, 999976 rounds to 999984.
  const int lower = kMinimumWidth % step == 0 ? kMinimumWidth : kMinimumWidth + step;
  const int upper = kMaximumWidth % step == 0 ? kMaximumWidth : kMaximumWidth - step;
  int w = std::min(std::max(width, lower), upper);
  const int r = w % step;
  // Rounds to the nearest multiple, and down on a tie. With step 24, 1000 leaves 16 and becomes
  // 1008, while 996 leaves 12 and becomes 984.
  w = r <= step / 2 ? w - r : w + step - r;
  record.width = std::max(w, 1);
  // An aspect of 0 (no projection yet) gives no height of its own: the least one.
  const double aspect = GetPanoramaAspect(record, useArea);
  const double exact = aspect > 0.0 ? record.width / aspect : 0.0;
  // Casting a double beyond the int range is undefined, so such a height is replaced by the
  // largest even int.
  int h = exact < double(std::numeric_limits<int>::max()) ? static_cast<int>(exact) : std::numeric_limits<int>::max() - 1;
  // Heights are cut down to an even number: width 10000 with aspect pi gives 3183, stored as 3182.
  // The next line still allows 1 as the least height.
  h -= h % 2;
  record.height = std::max(h, 1);
}

void CmosKernel::SetRenderHeight(CtbQuiltorRenderParams& record, int height, bool useArea) const {
  // The width is the leading value and the height is derived from it again, so the stored height
  // can differ from the one asked for. For a spherical record, 1001 asks for width 2002, which
  // rounds to 2000 and gives height 1000. An unknown aspect ends at the least width.
  SetRenderWidth(record, static_cast<int>(height * GetPanoramaAspect(record, useArea)), useArea);
}

void CmosKernel::SetPanoramaTypeFromFormat(CtbQuiltorRenderParams& record, bool useArea) const {
  const int format = record.outputFormat;
  // A format outside 1 to 9, such as 0 for a record not yet set up, leaves projection, file type
  // and size as they are.
  if (format < 1 || format > 9) return;
  switch (format) {
    case kFormatCylindricalQtvr:
    case kFormatCylindrical:
      record.projection = CqlRenderingData::kCylinder;
      break;
    case kFormatPlanar:
      record.projection = CqlRenderingData::kPlane;
      break;
    case kFormatSpherical:
      record.projection = CqlRenderingData::kSphere;
      break;
    // The closed cylinder has no projection of its own here and keeps the one in the record.
    case kFormatClosedCylinder:
      break;
    default:
      record.projection = CqlRenderingData::kCube;
      break;
  }
  // VRML takes JPG (2) or PNG (4) only; another type falls back to JPG.
  if (format == kFormatVrml && record.imageFileType != 2 && record.imageFileType != 4) record.imageFileType = 2;
  // From kFormatPlanar upward the output is plain image files, so a file type must be chosen.
  if (format >= kFormatPlanar && (record.imageFileType == 0 || record.imageFileType > 8)) record.imageFileType = 2;
  // Must come last: the step depends on the format and the aspect on the projection set above.
  SetRenderWidth(record, record.width, useArea);
}

// Values.

void CmosKernel::RefreshRenderValues(CtbDataId id) {
  Refresh(id);
  Refresh(kOptionsSummaryId);
  std::vector<CtbDataId> more;
  switch (id) {
    case kOutputWidthId:
    case kQualityId:
    case kOutputHeightId:
    case kUseRenderAreaId:
      // Width, quality and height are three views of one stored width, so a change to one changes
      // all.
      more = {kOutputWidthId, kQualityId, kOutputHeightId};
      break;
    case kOutputFormatId:
      more = {kFormatOptionsId, kOptionsSummaryId, kUseRenderAreaId, kImageFormatListId, kImageFormatId,
              kCameraFileId,    kFaceNamingId,      kSampleNameId,    kOutputWidthId,     kQualityId,
              kOutputHeightId};
      break;
    case kImageFormatId:
      more = {kFormatOptionsId, kOptionsSummaryId, kSampleNameId};
      break;
    case kFileNameId:
    case kOutputFolderId:
    case kAddExtensionId:
    case kFaceNamingId:
      more = {kSampleNameId};
      break;
    default:
      break;
  }
  for (CtbDataId changed : more) Refresh(changed);
}

bool CmosKernel::SetRenderSetting(CtbDataControl& control) {
  // Edits go to the working record only; the project's record gets them when ApplyGroup runs.
  CtbQuiltorRenderParams& record = m_settings;
  const CtbDataId id = control.GetId();
  switch (id) {
    case kOutputWidthId:
      record.width = control.GetInt();
      break;
    case kQualityId:
      // Only the width is stored, and the rules after the switch round it, so the quality read
      // back can differ from the one entered.
      record.width = QualityToWidth(control.GetInt());
      break;
    case kOutputHeightId:
      // The height isn't stored as given; it is turned into a width, from which the rules below
      // derive the height again.
      record.width = static_cast<int>(control.GetInt() * GetPanoramaAspect(record, true));
      break;
    case kOutputFormatId:
      record.outputFormat = static_cast<int>(control.GetUInt());
      break;
    case kImageFormatId:
      record.imageFileType = static_cast<int>(control.GetUInt());
      break;
    case kCameraFileId:
      record.cameraFile = control.GetChar();
      break;
    case kFileNameId:
      record.outputBaseName = control.GetString();
      break;
    case kOutputFolderId:
      record.outputFolder = control.GetString();
      break;
    case kAddExtensionId:
      record.appendExtension = control.GetChar();
      break;
    case kFaceNamingId:
      record.cubeFaceNaming = static_cast<int>(control.GetUInt());
      break;
    case kFormatOptionsId: {
      // The output format is asked before the file type, because the movie and Shockwave formats
      // have their own options whatever file type the record still holds. 0 means there is nothing
      // to set up, and no notifier is published.
      int code = 0;
      const int format = record.outputFormat;
      if (format == kFormatCylindricalQtvr || format == kFormatCubicQtvr)
        code = 1;
      else if (format == kFormatShockwave)
        code = 6;
      else if (record.imageFileType == 2)
        code = 2;
      else if (record.imageFileType == 4)
        code = 3;
      else if (record.imageFileType == 7)
        code = 4;
      else if (record.imageFileType == 8)
        code = 5;
      if (code != 0) {
        // The notifier lives on the stack, so receivers can use it only until Publish returns.
        CtbImageFormatSetupNotifier notifier(code);
        Publish(&notifier);
      }
      break;
    }
    case kUseRenderAreaId:
      m_useRenderArea = control.GetChar() != 0;
      break;
    case kSharpeningId:
      record.sharpenLevel = static_cast<int>(control.GetUInt());
      break;
    case kRenderMethodId:
      record.deformationOff = static_cast<int>(control.GetUInt());
      break;
    case kFreeStringAId:
      m_freeStringA = control.GetString();
      break;
    case kFreeStringBId:
      m_freeStringB = control.GetString();
      break;
    default:
      // An unknown id leaves before the rules and the refresh, with nothing changed.
      return false;
  }
  // The rules run before the refresh, so that the controls read the final width, height and file
  // type.
  SetPanoramaTypeFromFormat(record, m_useRenderArea);
  RefreshRenderValues(id);
  return true;
}

bool CmosKernel::GetRenderSetting(CtbDataControl& control) {
  CtbStitch* stitch = GetSelectedStitch();
  // Without a selected stitch no value is answered, not even those that depend on the record
  // alone.
  if (stitch == nullptr) return false;
  const CtbQuiltorRenderParams& record = m_settings;
  const int format = record.outputFormat;
  const bool quickTime = m_movieServices != nullptr && m_movieServices->IsQuickTimeAvailable();
  switch (control.GetId()) {
    case kOutputWidthId:
      control.SetInt(record.width);
      if (control.WantsLimits()) control.SetIntRange(kMinimumWidth, kMaximumWidth);
      return true;
    case kQualityId:
      // Rounds to the nearest whole quality; stored widths are at least 100, so the value isn't
      // negative.
      control.SetInt(static_cast<int>(WidthToQuality(record.width) + 0.5));
      if (control.WantsLimits()) control.SetIntRange(0, 100);
      return true;
    case kOutputHeightId:
      control.SetInt(record.height);
      return true;
    case kOutputFormatListId:
      // A flat stitch can only be rendered as a plane; LoadGroupDefaults forces the same format.
      if (stitch->focalState == kModeFlat) {
        control.AddTextItem(kFormatPlanar, Message(kPlanarLabel));
        return true;
      }
      // Formats 1 and 2 need QuickTime, so the list starts at 3 without it.
      for (int code = quickTime ? 1 : 3; code <= 9; ++code) control.AddTextItem(code, Message(FormatLabel(code)));
      return true;
    case kOutputFormatId:
      control.SetUInt(static_cast<uint32_t>(format));
      return true;
    case kImageFormatListId:
      // These formats write no separate image type. The single entry has code 0, the value that
      // kImageFormatId reports for them below; the record's own file type is kept for a later
      // change of format.
      if (format >= kFormatCylindricalQtvr && format <= kFormatShockwave) {
        control.AddTextItem(0, Message(kNotApplicableLabel));
      } else if (format == kFormatVrml) {
        control.AddTextItem(2, CtbString(ImageFormatChoice(2)));
        control.AddTextItem(4, CtbString(ImageFormatChoice(4)));
      } else {
        for (int code = 1; code <= 8; ++code) control.AddTextItem(code, CtbString(ImageFormatChoice(code)));
      }
      return true;
    case kImageFormatId:
      if (format >= kFormatCylindricalQtvr && format <= kFormatShockwave) {
        control.SetEnabled(false);
        control.SetUInt(0);
      } else {
        control.SetUInt(static_cast<uint32_t>(record.imageFileType));
      }
      return true;
    case kCameraFileId:
      // A closed cylinder, or a cube with a valid cap ratio of kind 2, offers no camera file.
      if (format == kFormatClosedCylinder || (format == kFormatCubical && HasCapRatio(stitch, 2))) {
        control.SetVisible(false);
      } else {
        control.SetVisible(true);
        control.SetChar(record.cameraFile);
      }
      return true;
    case kFileNameId:
      control.SetString(record.outputBaseName);
      return true;
    case kOutputFolderId:
      control.SetString(record.outputFolder);
      return true;
    case kAddExtensionId:
      control.SetChar(record.appendExtension);
      return true;
    case kFaceNamingId:
      if (format == kFormatVrml || format == kFormatCubical) {
        control.SetEnabled(true);
        control.SetUInt(static_cast<uint32_t>(record.cubeFaceNaming));
      } else {
        control.SetEnabled(false);
      }
      return true;
    case kSampleNameId:
      // Formats 1 to 4 are named after their main file, the others after an image file.
      control.SetString(BuildOutputFileName(record, format >= 1 && format <= 4 ? kMainFile : kImageFile, 2));
      control.SetEnabled(false);
      return true;
    case kFormatOptionsId: {
      control.SetUnanswered(false);
      const int type = record.imageFileType;
      // Must agree with the codes chosen in SetRenderSetting: for image output, only JPG, PNG, TGA
      // and TIF have options.
      control.SetEnabled((format >= 1 && format <= 3) || type == 2 || type == 4 || type == 7 || type == 8);
      return true;
    }
    case kOptionsSummaryId: {
      // Stays empty for file types without options and when the needed service or preferences
      // aren't there.
      CtbString summary;
      const CtbPreferencesKernel* preferences = GetPreferencesKernel();
      if (format == kFormatCylindricalQtvr || format == kFormatCubicQtvr) {
        if (m_movieServices != nullptr) summary = m_movieServices->GetCodecDescription();
      } else if (format == kFormatShockwave) {
        if (preferences != nullptr) summary = preferences->GetSW3DSummary();
      } else if (preferences != nullptr) {
        switch (record.imageFileType) {
          case 2: summary = preferences->GetJPEGSummary(); break;
          case 4: summary = preferences->GetPNGSummary(); break;
          case 7: summary = preferences->GetTGASummary(); break;
          case 8: summary = preferences->GetTIFFSummary(); break;
          default: break;
        }
      }
      control.SetString(summary);
      control.SetBool(true);
      return true;
    }
    case kUseRenderAreaId: {
      const bool matches = RenderAreaMatches(stitch, record);
      // m_useRenderArea keeps the user's choice while the area doesn't match, so the tick returns
      // once format and camera fit again.
      control.SetChar(matches && m_useRenderArea ? 1 : 0);
      control.SetEnabled(matches);
      return true;
    }
    case kSharpeningId:
      control.SetUInt(static_cast<uint32_t>(record.sharpenLevel));
      return true;
    case kSharpeningListId:
      for (int level = 0; level <= 3; ++level) control.AddTextItem(level, Message(kFirstSharpeningLabel + level));
      return true;
    case kRenderMethodListId:
      for (int method = 0; method <= 1; ++method) control.AddTextItem(method, Message(kFirstMethodLabel + method));
      return true;
    case kRenderMethodId:
      control.SetUInt(static_cast<uint32_t>(record.deformationOff));
      return true;
    case kPublishingFormatsId:
      // A shorter list than that of the output formats: plane, cylinder and closed cylinder aren't
      // offered, but the codes are the same.
      if (quickTime) {
        control.AddTextItem(1, Message(FormatLabel(1)));
        control.AddTextItem(2, Message(FormatLabel(2)));
      }
      control.AddTextItem(3, CtbString("Shockwave 3D"));
      control.AddTextItem(4, CtbString("VRML"));
      control.AddTextItem(6, Message(kCubicalLabel));
      control.AddTextItem(7, Message(kSphericalLabel));
      return true;
    case kFreeStringAId:
      control.SetString(m_freeStringA);
      return true;
    case kFreeStringBId:
      control.SetString(m_freeStringB);
      return true;
    default:
      return false;
  }
}

// The settings group.

CtbString CmosKernel::ProjectFolder() const {
  const CtbKernel* kernel = GetMainKernel();
  // A project without a name has no folder yet, and the result is empty.
  if (kernel == nullptr || kernel->GetProjectName().IsEmpty()) return CtbString();
  return CtbPath::GetDirectory(kernel->GetProjectName());
}

void CmosKernel::ApplyGroup(CtbDataId groupId) {
  if (groupId != kRenderSettingsGroup) return;
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  CtbQuiltorRenderParams& project = database->GetRenderParams();
  // Copied first, because the folder is then completed in the project's record only; the working
  // record keeps it as the user typed it.
  CopySettings(project, m_settings);
  database->SetModified(true);
  // A folder ends with its separator; an empty one stays empty and means the project's folder.
  CtbString& folder = project.outputFolder;
  // The check also keeps the index of the last character from going below 0.
  if (!folder.IsEmpty()) {
    const char16_t last = folder[folder.GetLength() - 1];
    if (last != u'/' && last != u'\\') folder += CtbPath::SeparatorFor(folder);
  }
}

void CmosKernel::LoadGroup(CtbDataId groupId) {
  if (groupId != kRenderSettingsGroup) {
    // Other groups have no settings here, but their change can still affect the file name control.
    Refresh(kFileNameId);
    return;
  }
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  // The defaults are applied to the copy, so loading alone doesn't write them to the project's
  // record.
  CopySettings(m_settings, database->GetRenderParams());
  LoadGroupDefaults();
}

void CmosKernel::LoadGroupDefaults() {
  CtbQuiltorRenderParams& record = m_settings;
  const bool quickTime = m_movieServices != nullptr && m_movieServices->IsQuickTimeAvailable();
  // A project saved where QuickTime was present may hold a movie format; without QuickTime it
  // opens as VRML. This needs no stitch, so it precedes that check.
  if ((record.outputFormat == kFormatCylindricalQtvr || record.outputFormat == kFormatCubicQtvr) && !quickTime)
    record.outputFormat = kFormatVrml;
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  // Format 0 marks a record never set up. The defaults come from the first member of the stitch,
  // and an empty stitch leaves the record untouched.
  if (record.outputFormat == 0) {
    if (stitch->members.empty()) return;
    CtbShot* shot = stitch->members.begin()->second;
    record.outputFormat = kFormatClosedCylinder;
    record.cameraFile = 1;
    record.imageFileType = 8;
    record.outputFolder = ProjectFolder();
    const CtbKernel* kernel = GetMainKernel();
    record.outputBaseName = kernel != nullptr && !kernel->GetProjectName().IsEmpty()
                                ? CtbPath::GetFileTitle(kernel->GetProjectName())
                                : CtbString();
    const CtbImage* image = shot->GetImage(shot->GetFirstFrame());
    // At most three channels are kept: a four-channel image gives 3, a one-channel image stays at
    // 1. Without an image, three channels of 8 bits are assumed.
    record.channels = image != nullptr ? std::min(image->GetChannelCount(), 3) : 3;
    record.bitsPerChannel = image != nullptr ? image->GetBitsPerChannel() : 8;
    if (record.channels < 1) record.channels = 3;
    record.width = record.referenceWidth;
    SetPanoramaTypeFromFormat(record, m_useRenderArea);
  }
  // Follows the defaults so that it also replaces the closed cylinder they set.
  if (stitch->focalState == kModeFlat) record.outputFormat = kFormatPlanar;
  SetPanoramaTypeFromFormat(record, true);
  if (record.outputFolder.IsEmpty()) record.outputFolder = ProjectFolder();
  if (m_movieServices != nullptr) m_movieServices->LoadMovieGroup();
  // A width already rounded passes through SetRenderWidth unchanged (120 is raised to 124 and
  // rounds back to 120), so repeating the rules settles the height by the user's choice of area.
  SetPanoramaTypeFromFormat(record, m_useRenderArea);
  SetRenderWidth(record, record.width, m_useRenderArea);
  Refresh(kFileNameId);
}

// Entry points of the wizard.

CtbQuiltorRenderParams& CmosKernel::SetStitchCamera(int referenceWidth, int referenceHeight,
                                                    const CtbCameraParameters& camera) {
  // Works on the project's record, not on m_settings, and needs an open database. The returned
  // reference is that same record, so the caller's changes to it take effect at once.
  CtbQuiltorRenderParams& record = GetDatabase()->GetRenderParams();
  record.referenceWidth = referenceWidth;
  record.referenceHeight = referenceHeight;
  // The focal length is held twice: GetPanoramaAspect uses this one, RenderAreaMatches the one
  // inside the camera.
  record.referenceFocal = camera.focal;
  record.camera = camera;
  return record;
}

CtbQuiltorRenderParams& CmosKernel::SetStitchRenderOption(int level) {
  CtbQuiltorRenderParams& record = GetDatabase()->GetRenderParams();
  record.sharpenLevel = level;
  return record;
}

bool CmosKernel::IsOutputFormat9() const {
  // Asks the project's record, so an edit not yet applied doesn't count.
  return GetDatabase()->GetRenderParams().outputFormat == kFormatClosedCylinder;
}

bool CmosKernel::ToggleCubeFace() {
  int& face = GetDatabase()->GetRenderParams().cubeFace;
  // 0 becomes 1 and every other value becomes 0; the result tells whether face 1 is now chosen.
  face = face == 0 ? 1 : 0;
  return face == 1;
}

void CmosKernel::ResetOutputFormats() {
  CtbQuiltorRenderParams& record = GetDatabase()->GetRenderParams();
  const int format = record.outputFormat;
  // Planar, spherical, cylindrical and unset formats change to the cubic movie; the rest are kept.
  // If QuickTime is missing, LoadGroupDefaults later turns this into VRML in the working record.
  if (format == 0 || format == kFormatPlanar || format == kFormatSpherical || format == kFormatCylindrical)
    record.outputFormat = kFormatCubicQtvr;
  if (record.imageFileType == 0) record.imageFileType = 2;
  SetPanoramaTypeFromFormat(record, false);
}

void CmosKernel::SetStitchCapRatio(int kind, float value) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  // Kind and ratio belong together, so setting one kind discards the ratio of the other. The value
  // is stored unchecked; HasCapRatio judges its range.
  stitch->lastValue = kind;
  stitch->capRatio = value;
  CtbQuiltorRenderParams& record = GetDatabase()->GetRenderParams();
  // Only the format is set here. The projection and size follow when the group is loaded and
  // SetPanoramaTypeFromFormat runs.
  if (kind == 1) record.outputFormat = kFormatClosedCylinder;
  if (kind == 2) record.outputFormat = kFormatCubical;
  GetDatabase()->SetModified(true);
}

float CmosKernel::GetStitchCapRatio(int kind) const {
  const CtbStitch* stitch = GetSelectedStitch();
  // -1 means that no ratio is stored for this kind.
  return stitch != nullptr && stitch->lastValue == kind ? stitch->capRatio : -1.0f;
}

void CmosKernel::SetStitchRenderArea(const float area[4], int kind, const CtbCameraParameters& camera,
                                     int panoramaWidth, int panoramaHeight) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  // Kind 0 removes the area. The zero rectangle fails the size test in RenderAreaMatches, and the
  // output format stays as it was.
  if (kind == 0) {
    stitch->extraValue = 0;
    stitch->secondCamera = CtbCameraParameters();
    for (float& side : stitch->renderAreaRect) side = 0.0f;
  } else if (kind >= 1 && kind <= 3) {
    stitch->extraValue = kind;
    stitch->secondCamera = camera;
    stitch->renderAreaWidth = panoramaWidth;
    stitch->renderAreaHeight = panoramaHeight;
    // The area is clipped to the panorama: -10, 0, 5000, 900 in 4000 by 1000 becomes 0, 0, 4000,
    // 900. One lying wholly to the right ends with its right side left of its left side, which
    // RenderAreaMatches refuses.
    stitch->renderAreaRect[0] = std::max(area[0], 0.0f);
    stitch->renderAreaRect[1] = std::max(area[1], 0.0f);
    stitch->renderAreaRect[2] = std::min(area[2], float(panoramaWidth));
    stitch->renderAreaRect[3] = std::min(area[3], float(panoramaHeight));
    CtbQuiltorRenderParams& record = GetDatabase()->GetRenderParams();
    const bool quickTime = m_movieServices != nullptr && m_movieServices->IsQuickTimeAvailable();
    if (kind == 1) record.outputFormat = kFormatPlanar;
    // A plain cylindrical image already chosen is kept; otherwise the movie format is taken where
    // QuickTime allows it.
    if (kind == 2)
      record.outputFormat = quickTime && record.outputFormat != kFormatCylindrical ? kFormatCylindricalQtvr
                                                                                   : kFormatCylindrical;
    if (kind == 3) record.outputFormat = kFormatSpherical;
    if (record.imageFileType == 0) record.imageFileType = 2;
  }
  GetDatabase()->SetModified(true);
}

bool CmosKernel::GetStitchRenderArea(int kind, const CtbCameraParameters& camera, float area[4]) const {
  const CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr || kind < 1 || kind > 3 || stitch->extraValue != kind) return false;
  const CtbCameraParameters& stored = stitch->secondCamera;
  // The area is handed out for the camera it was stored with. A stored camera whose principal
  // point is 0, 0 is accepted for any camera. On failure the caller's array isn't touched.
  if (!(stored == camera) && !(stored.principalX == 0.0 && stored.principalY == 0.0)) return false;
  for (int i = 0; i < 4; ++i) area[i] = stitch->renderAreaRect[i];
  return true;
}

bool CmosKernel::HasOutputNames() const {
  // The base name is read from the working record, so a name just typed counts before it is
  // applied.
  return !m_freeStringA.IsEmpty() && !m_freeStringB.IsEmpty() && !m_settings.outputBaseName.IsEmpty();
}

void CmosKernel::ApplyRenderArea(std::vector<int>& work) {
  // The result holds one entry for each render pass, in the order of the passes, and is empty
  // without a selected stitch.
  work.clear();
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  // Each call counts one pass over the same mosaic with the current m_render, so projection and
  // face must be set before it. An entry is never below 1000, even for a pass that counts nothing.
  auto count = [&]() {
    int counter = 0;
    RenderInTiles(mosaic, m_render, 512, 512, &counter, true);
    work.push_back(std::max(counter, 1000));
  };
  // One pass is enough unless a cube is rendered with no particular face chosen.
  if (m_render.projection != CqlRenderingData::kCube || m_render.cubeFace != 0) {
    count();
  } else {
    // A whole cube takes the six faces 2 to 7, so six entries; a closed cylinder takes only 6 and
    // 7, so two.
    int first = 2;
    if (m_closedCylinder) {
      m_render.projection = CqlRenderingData::kCube;
      m_render.outputFormat = kFormatCubical;
      first = 6;
    }
    for (int face = first; face <= 7; ++face) {
      m_render.cubeFace = face;
      count();
    }
  }
  // Face 0 means no particular face. Without this, the next call would count only the last face of
  // the loop.
  m_render.cubeFace = 0;
}
