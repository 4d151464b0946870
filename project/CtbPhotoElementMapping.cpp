#include "project/CtbPhotoElementMapping.h"

#include <climits>

#include "core/CtbPath.h"
#include "database/CtbCamera.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbLocator.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbMonoCalibrationManip.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/CtbCameraParameters.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTransformComponents.h"
#include "markup/CtbmlVertex.h"
#include "project/CtbMarkupConversions.h"
#include "stitch/CtbIndexTable.h"

using namespace markup_conversions;

namespace {

constexpr int kMarkerKindS = 6;  // the element's default: a marker of the first range
constexpr int kMarkerKindM = 7;
constexpr int kMarkerKindF = 8;
constexpr int kFaceCount = 6;

int StatusCode(int state) {
  return CodeOfKeyword(CtbmlCameraInfo::kStatusKeywords, CameraStateKeyword(state));
}

// The "k" of a marker from the shot's two ranges of marker numbers.
int MarkerKind(const CtbMarkerDatabase& markers, int shotId, int number) {
  int first = 0;
  int last = 0;
  if (markers.GetPair2(shotId, first, last) && number >= first && number <= last) return kMarkerKindF;
  if (!markers.GetPair(shotId, first, last) || number < first || number > last) return kMarkerKindM;
  return kMarkerKindS;
}

// The markers filed under (set, face, shot), in ascending number order, each as one "M" of a frame
// made by `frame` when the first marker is met. False when there is none.
template <class MakeFrame>
bool SaveMarkerSlice(CtbMarkerDatabase& markers, int set, int face, int shotId, MakeFrame&& frame) {
  const int keys[CtbMarkerDatabase::kDimensionCount] = {set, face, shotId, INT_MIN};
  auto slice = markers.GetSlice(CtbMarkerDatabase::kDimensionNumber, keys);
  if (!slice.IsValid()) return false;
  CtbmlImageFrame* element = frame();
  for (; slice.IsValid(); slice.Next()) {
    const CtbMarker* marker = slice.GetCurrent();
    const int number = slice.GetKey(CtbMarkerDatabase::kDimensionNumber);
    CtbmlMarker* m = element->AddMarker();
    m->SetId(SerialOf(number));
    m->SetX(marker->x);
    m->SetY(marker->y);
    m->SetRe(marker->re);
    m->SetCs(marker->cs);
    const int kind = MarkerKind(markers, shotId, number);
    if (kind != kMarkerKindS) m->SetKind(kind);
  }
  return true;
}

}  // namespace

CtbmlLocator* CtbPhotoElementMapping::SaveLocator(const CtbLocator& locator, CtbmlProject& project) {
  CtbmlLocator* element = project.AddLocator();
  element->SetId(SerialOf(locator.id));
  element->SetName(MarkupText(locator.GetName()));
  element->SetU(CodeOfKeyword(CtbmlLocator::kUKeywords, LocatorTypeKeyword(locator.type)));
  if (locator.hasPosition) {
    CtbmlPosition* position = element->CreatePosition();
    position->SetX(locator.x);
    position->SetY(locator.y);
    position->SetZ(locator.z);
  }
  if (locator.hasColour) {
    CtbmlColor* colour = element->CreateColor();
    colour->SetRed(locator.red);
    colour->SetGreen(locator.green);
    colour->SetBlue(locator.blue);
  }
  return element;
}

CtbmlReferenceSystem* CtbPhotoElementMapping::SaveMonoCalibrationManip(const CtbMonoCalibrationManip& manip,
                                                                       CtbmlProject& project) {
  const CtbMonoCalibrationManip::LocatorIds& w = manip.GetLocatorIds();
  CtbmlReferenceSystem* element = project.AddReferenceSystem();
  element->SetId(SerialOf(manip.id));
  element->SetName(MarkupText(manip.GetName()));
  element->SetOriginLocatorId(SerialOf(w[0]));
  // The x, y and z axes, then the second x entry given by two locators.
  const int axes[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    CtbmlReferenceAxis* axis = element->AddReferenceAxis();
    axis->SetAxis(axes[i]);
    axis->SetLocator1Id(SerialOf(w[static_cast<size_t>(i) + 1]));
  }
  CtbmlReferenceAxis* second = element->AddReferenceAxis();
  second->SetAxis(1);
  second->SetLocator1Id(SerialOf(w[4]));
  second->SetLocator2Id(SerialOf(w[5]));
  return element;
}

CtbmlCameraInfo* CtbPhotoElementMapping::SaveCameraDevice(const CtbCameraDevice& device,
                                                          const CtbDatabase& database, CtbmlProject& project) {
  CtbmlCameraInfo* element = project.AddCameraInfo();
  element->SetId(SerialOf(device.id));
  element->SetName(MarkupText(device.GetName()));
  element->SetFilmBackStatus(StatusCode(device.GetFilmbackState()));
  element->SetFilmBackWidth(device.GetFilmbackWidth());
  element->SetFilmBackHeight(device.GetFilmbackHeight());
  element->SetFovStatus(StatusCode(device.GetFovState()));
  element->SetFovX(device.GetFov());
  element->SetDistortionStatus(StatusCode(device.GetDistortionState()));
  element->SetRd(device.GetDistortion());
  element->SetPrincipalPointStatus(StatusCode(device.GetPrincipalPointState()));
  double ppx = 0.5;
  double ppy = 0.5;
  device.GetPrincipalPoint(ppx, ppy);
  element->SetPrincipalPointX(ppx);
  element->SetPrincipalPointY(ppy);
  element->SetSw(device.GetImageWidth());
  element->SetSh(device.GetImageHeight());

  // The lens of a stitched project is the first stitch's common lens, for every device.
  const CtbStitch* stitch = database.GetStitch(kNoElementId);
  if (stitch != nullptr) {
    // The first shot's size, when it has a width: the fields of view of the device and of the
    // mosaic's frames are measured on it (the reader measures them on the device's width). A shot
    // whose width was never read leaves the device's own, on which the mosaic's frames are then
    // measured.
    const CtbShot* shot = database.GetShot(kNoElementId);
    if (shot != nullptr && shot->GetWidth() > 0) {
      element->SetSw(shot->GetWidth());
      element->SetSh(shot->GetHeight());
    }
    const char* fovState = stitch->focalState == CtbStitch::kFocalFree   ? "v"
                           : stitch->focalState == CtbStitch::kFocalFlat ? "i"
                                                                          : "c";
    element->SetFovStatus(CodeOfKeyword(CtbmlCameraInfo::kStatusKeywords, fovState));
    if (element->GetSw() > 0) element->SetFovX(FieldOfViewFromFocal(stitch->focal, element->GetSw()));
    const char* distortionState = stitch->distortionState == CtbStitch::kDistortionFree ? "v" : "c";
    element->SetDistortionStatus(CodeOfKeyword(CtbmlCameraInfo::kStatusKeywords, distortionState));
    element->SetRd(stitch->distortion);
  }
  return element;
}

void CtbPhotoElementMapping::FillCameraFrame(const CtbCameraParameters& parameters, int width,
                                             CtbmlCameraFrame& frame) {
  if (width > 0) frame.SetFovX(FieldOfViewFromFocal(parameters.focal, width));
  frame.SetRd(parameters.distortion);
  CtbmlTranslation* translation = frame.CreateTranslation();
  translation->SetX(parameters.centre.x);
  translation->SetY(parameters.centre.y);
  translation->SetZ(parameters.centre.z);
  double x = 0;
  double y = 0;
  double z = 0;
  RotationToMarkupAngles(parameters.rotation, x, y, z);
  CtbmlRotation* rotation = frame.CreateRotation();
  rotation->SetX(x);
  rotation->SetY(y);
  rotation->SetZ(z);
}

CtbmlShot* CtbPhotoElementMapping::SaveShot(const CtbShot& shot, CtbDatabase& database,
                                            const CtbString& documentPath, bool writeImageFrames,
                                            CtbmlProject& project) {
  // Every check that can fail comes before the element is made.
  CtbCameraParameters parameters;
  if (!shot.GetCamera().GetParameters(parameters, 0)) return nullptr;
  if (shot.GetMask() != nullptr && shot.HasMask() && dynamic_cast<const CtbMaskContour*>(shot.GetMask()) == nullptr) {
    return nullptr;
  }

  CtbmlShot* element = project.AddShot();
  element->SetId(SerialOf(shot.id));
  element->SetName(MarkupText(shot.GetName()));
  element->SetCameraInfoId(SerialOf(shot.GetCamera().GetCameraDeviceId()));
  element->SetWidth(shot.GetWidth());
  element->SetHeight(shot.GetHeight());
  element->SetOrientation(CodeOfKeyword(CtbmlShot::kOrientationKeywords, ViewUpKeyword(shot.GetViewUp())));
  element->SetTf(shot.GetTfFlag());
  element->SetZ(shot.GetZ());
  double row = 0;
  double column = 0;
  shot.GetRowColumn(row, column);
  element->SetRow(row);
  element->SetColumn(column);

  CtbmlImagePlane* plane = element->CreateImagePlane();
  plane->SetProjection(
      CodeOfKeyword(CtbmlImagePlane::kProjectionKeywords, PlaneKindKeyword(shot.GetImagePlaneKind())));
  // A photo opened by a relative path is where that path led from the current folder. The path
  // written, followed by the file system from the project's folder, reaches that very photo, with
  // symbolic links above either and the project named through one or not (a photo that is not
  // there keeps the relation as the two are reached); a drive or share path stays as named.
  plane->SetImageFile(MarkupText(CtbPath::MakeRelativePathAsReached(shot.GetImageFile(), documentPath)));
  plane->SetIm(CodeOfKeyword(CtbmlImagePlane::kImKeywords, ImageKindKeyword(shot.GetImageFieldMode())));
  if (writeImageFrames && !SaveImageFrames(shot, database, *plane)) return nullptr;
  SaveEqualization(shot, *plane);

  CtbmlCameraFrame* frame = element->AddCameraFrame();
  FillCameraFrame(parameters, shot.GetWidth(), *frame);
  frame->SetCf(parameters.flag);
  frame->SetPr(parameters.aspect);
  // A shot without an image size has no fractions of it: the frame keeps the image centre.
  if (shot.GetWidth() > 0) frame->SetPrincipalPointX(parameters.principalX / shot.GetWidth());
  if (shot.GetHeight() > 0) frame->SetPrincipalPointY(parameters.principalY / shot.GetHeight());
  return element;
}

bool CtbPhotoElementMapping::SaveImageFrames(const CtbShot& shot, CtbDatabase& database, CtbmlImagePlane& plane) {
  CtbMarkerDatabase& markers = database.GetMarkerDatabase();
  const int shotId = shot.id;

  // Group 0: the mask's contours of frame 0, then the markers of the reduced level.
  CtbmlImageFrame* frame = nullptr;
  if (shot.GetMask() != nullptr && shot.HasMask()) {
    const auto* mask = dynamic_cast<const CtbMaskContour*>(shot.GetMask());
    if (mask == nullptr) return false;
    // A mask without contours leaves no frame: the reader makes a mask only for contours.
    for (const auto& [key, contour] : mask->GetContours(0)) {
      const auto* polygon = dynamic_cast<const CtbPolygon2D*>(contour);
      if (polygon == nullptr) continue;
      if (frame == nullptr) frame = plane.AddImageFrame();
      CtbmlContourMask* element = frame->AddContourMask();
      element->SetType(CodeOfKeyword(CtbmlContourMask::kTypeKeywords, "p2d"));
      element->SetName(MarkupText(polygon->GetName()));
      for (int i = 0; i < polygon->GetNodeCount(); ++i) {
        CtbmlVertex* vertex = element->AddVertex();
        vertex->SetX(polygon->GetNode(i).x);
        vertex->SetY(polygon->GetNode(i).y);
      }
    }
  }
  // The frame count the file keeps is the shot's number of pyramid levels.
  const int frameCount = shot.GetLevelCount();
  SaveMarkerSlice(markers, CtbMarkerDatabase::kSetReduced, 0, shotId, [&] {
    if (frame == nullptr) frame = plane.AddImageFrame();
    frame->SetRl(frameCount > 0 ? frameCount - 1 : 0);
    return frame;
  });

  // Group 4: one frame per cube face that holds markers, or one frame for the whole image.
  const bool cube = shot.GetImagePlaneKind() == CtbShot::kCubeFaces;
  for (int face = 0; face < (cube ? kFaceCount : 1); ++face) {
    SaveMarkerSlice(markers, CtbMarkerDatabase::kSetFull, face, shotId, [&] {
      CtbmlImageFrame* faceFrame = plane.AddImageFrame();
      if (cube) faceFrame->SetFace(CodeOfKeyword(CtbmlImageFrame::kFaceKeywords, FaceKeyword(face)));
      return faceFrame;
    });
  }
  return true;
}

void CtbPhotoElementMapping::SaveEqualization(const CtbShot& shot, CtbmlImagePlane& plane) {
  const CtbIndexTableMap* tables = shot.GetPairEqualizations();
  if (tables == nullptr) return;
  CtbmlEqualizationFunction* function = plane.CreateEqualizationFunction();
  function->SetB(shot.GetEqualizationFactor());
  for (const auto& [key, table] : *tables) {
    // A key without a table has nothing to write.
    if (table == nullptr || !(table->length >= 0)) continue;
    CtbmlPairEqualizationFunc* pair = function->AddPairEqualizationFunc();
    pair->SetId(key);
    pair->SetMl(table->length);
    pair->SetWidth(table->referenceWidth);
    pair->SetHeight(table->referenceHeight);
    pair->SetX(table->referencePoint.x);
    pair->SetY(table->referencePoint.y);
    pair->SetDx(table->direction.x);
    pair->SetDy(table->direction.y);
    CtbmlLookupTable* lut = pair->AddLookupTable();
    lut->SetChannel(CodeOfKeyword(CtbmlLookupTable::kChannelKeywords, "l"));
    for (int32_t value : table->entries) lut->AddValue(static_cast<uint8_t>(value & 0xFF));
  }
}
