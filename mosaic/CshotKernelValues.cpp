// The values of the shot kernel: the selected camera device, the selected shot's camera, the
// scratch overlay and the selected shot itself.
#include <cmath>
#include <climits>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "geometry/Rotations.h"
#include "image/CtbImage.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbKernel.h"
#include "mosaic/CshotKernel.h"

namespace {
constexpr double kHalfDegree = 0.008726646259971648;       // pi / 360
constexpr double kTwiceDegreesPerRadian = 114.59155902616465;  // 360 / pi
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kInchesPerMillimetre = 0.03937007874015748;
constexpr double kOneTwentyFourth = 0.041666666666666664;
// A focal in 35 mm terms at or below this is refused.
constexpr double kMinimumFocal35 = 0.0001;


// The element index a request carries in its caller-data word, or -1 outside [0, count).
int ElementIndex(const CtbDataControl& control, int count) {
  const intptr_t index = control.GetData();
  return index >= 0 && index < count ? static_cast<int>(index) : -1;
}

void SetReadOut(CtbDataControl& control, double value) {
  control.SetDouble(value);
  control.SetBool(true);
}

void AddStateItems(CtbDataControl& control) {
  control.AddTextItem(0, Message(CshotKernel::kKnownMessage));
  control.AddTextItem(2, Message(CshotKernel::kConstantMessage));
  control.AddTextItem(1, Message(CshotKernel::kVariableMessage));
}
}  // namespace

void RotationToCameraAngles(const CtbMatrix33& rotation, double& a, double& b, double& c) {
  CtbMatrix33 m = rotation;
  for (int j = 0; j < 3; ++j) {
    m(1, j) = -m(1, j);
    m(2, j) = -m(2, j);
  }
  // MatrixTransposeToEulerXYZ reads its argument transposed: given M^T it answers M = Rx Ry Rz.
  const CtbVect3<double> angles = MatrixTransposeToEulerXYZ(m.Transpose());
  a = -angles.x;
  b = -angles.y;
  c = -angles.z;
}

bool CshotKernel::ComputeFocalLength(CtbShot* shot, double& focalLength) const {
  if (shot == nullptr) return false;
  const CtbCameraDevice* device = GetDatabase()->GetCameraDevice(shot->GetCamera().GetCameraDeviceId());
  CtbImage* image = shot->GetImage(CtbShot::kFirstFrame);
  if (device == nullptr || image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
  const double f = shot->GetCamera().GetFirstFocal();
  const double w = image->GetWidth();
  const double h = image->GetHeight();
  focalLength = h <= w ? f * device->GetFilmbackWidth() / w : f * device->GetFilmbackHeight() / h;
  return true;
}

void CshotKernel::GetValue(CtbDataControl& control) {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  if (!database->HasSelection(kElementKindShot) && !database->HasSelection(kElementKindCameraDevice)) return;
  const CtbDataId id = control.GetId();
  if (id >= kFilmbackStateId && id <= kScanHeightId) {
    if (CtbCameraDevice* device = SelectedCameraDevice()) GetDeviceValue(control, *device);
    return;
  }
  if (id == kTransformationListId) {
    for (int code = 0; code < 6; ++code) control.AddTextItem(code, Message(kFirstTransformationMessage + code));
    return;
  }
  CtbShot* shot = SelectedShot();
  if (shot == nullptr) {
    if (id == kShotElementId) control.SetInt(-1);
    return;
  }
  if (id >= kCentreId && id <= kCameraDistortionId) {
    GetCameraValue(control, *shot);
  } else if (id == kOverlayModeId) {
    control.SetUInt(static_cast<uint32_t>(m_overlayMode));
    const intptr_t item = control.GetData();
    if (shot->GetGroup() != 0 && (item == 2 || item == 3)) control.SetEnabled(false);
  } else if (id == kOverlayFileId) {
    control.SetString(m_overlayFile.IsEmpty() ? Message(kUndefinedMessage) : m_overlayFile);
    control.SetEnabled(m_overlayMode == 1);
  } else {
    GetShotValue(control, *shot);
  }
}

void CshotKernel::SetValue(CtbDataControl& control) {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  if (!database->HasSelection(kElementKindShot) && !database->HasSelection(kElementKindCameraDevice)) return;
  const CtbDataId id = control.GetId();
  if (id >= kFilmbackStateId && id <= kScanHeightId) {
    if (CtbCameraDevice* device = SelectedCameraDevice()) SetDeviceValue(control, *device);
    return;
  }
  if (id == kTransformationId) {
    if (database->HasSelection(kElementKindShot)) ChangeTransformations(static_cast<int>(control.GetUInt()));
    return;
  }
  CtbShot* shot = SelectedShot();
  if (shot == nullptr) return;
  if (id >= kCentreId && id <= kCameraDistortionId) {
    SetCameraValue(control, *shot);
  } else if (id == kOverlayModeId) {
    m_overlayMode = static_cast<int>(control.GetData());
    Refresh(kOverlayFileId);
  } else if (id == kOverlayFileId) {
    m_overlayFile = control.GetString();
  } else {
    SetShotValue(control, *shot);
  }
}

// The camera-device part.

bool CshotKernel::GetDeviceValue(CtbDataControl& control, CtbCameraDevice& device) {
  double x = 0.0;
  double y = 0.0;
  switch (control.GetId()) {
    case kFilmbackStateId:
      control.SetUInt(static_cast<uint32_t>(device.GetFilmbackState()));
      return true;
    case kFilmbackStateListId:
    case kFovStateListId:
    case kDistortionStateListId:
    case kPrincipalPointStateListId:
      AddStateItems(control);
      return true;
    case kFilmbackWidthId:
      control.SetDouble(device.GetFilmbackWidth());
      return true;
    case kFilmbackHeightId:
      control.SetDouble(device.GetFilmbackHeight());
      return true;
    case kFilmbackAspectId:
      control.SetDouble(device.GetFilmbackWidth() / device.GetFilmbackHeight());
      return true;
    case kFovStateId:
      control.SetUInt(static_cast<uint32_t>(device.GetFovState()));
      return true;
    case kFovId:
      control.SetDouble(device.GetFov());
      return true;
    case kDeviceFocalLengthId:
      control.SetDouble(device.GetFilmbackWidth() * 0.5 / std::tan(device.GetFov() * kHalfDegree));
      return true;
    case kDistortionStateId:
      control.SetUInt(static_cast<uint32_t>(device.GetDistortionState()));
      return true;
    case kDistortionId:
      control.SetDouble(device.GetDistortion());
      return true;
    case kPrincipalPointStateId:
      control.SetUInt(static_cast<uint32_t>(device.GetPrincipalPointState()));
      return true;
    case kPrincipalPointId: {
      const int index = ElementIndex(control, 2);
      if (index < 0) return false;
      device.GetPrincipalPoint(x, y);
      control.SetDouble(index == 0 ? x : y);
      return true;
    }
    case kScanWidthId:
      control.SetInt(device.GetImageWidth());
      control.SetBool(true);
      return true;
    case kScanHeightId:
      control.SetInt(device.GetImageHeight());
      control.SetBool(true);
      return true;
    default:
      return false;
  }
}

bool CshotKernel::SetDeviceValue(CtbDataControl& control, CtbCameraDevice& device) {
  const int id = device.id;
  const double w = device.GetFilmbackWidth();
  const double h = device.GetFilmbackHeight();
  const double value = control.GetDouble();
  const int state = static_cast<int>(control.GetUInt());
  double x = 0.0;
  double y = 0.0;
  device.GetPrincipalPoint(x, y);
  switch (control.GetId()) {
    case kFilmbackStateId:
      ChangeFilmBack(id, state, w, h);
      return true;
    case kFilmbackWidthId:
      ChangeFilmBack(id, device.GetFilmbackState(), value, h);
      return true;
    case kFilmbackHeightId:
      ChangeFilmBack(id, device.GetFilmbackState(), w, value);
      return true;
    case kFilmbackAspectId:
      ChangeFilmBack(id, device.GetFilmbackState(), value * h, h);
      return true;
    case kFovStateId:
      ChangeFocal(id, state, device.GetFov());
      return true;
    case kFovId:
      ChangeFocal(id, device.GetFovState(), value);
      return true;
    case kDeviceFocalLengthId:
      ChangeFocal(id, device.GetFovState(), std::atan2(w * 0.5 / value, 1.0) * kTwiceDegreesPerRadian);
      return true;
    case kDistortionStateId:
      ChangeDistortion(id, state, device.GetDistortion());
      return true;
    case kDistortionId:
      ChangeDistortion(id, device.GetDistortionState(), value);
      return true;
    case kPrincipalPointStateId:
      ChangePrincipalPoint(id, state, x, y);
      return true;
    case kPrincipalPointId: {
      const int index = ElementIndex(control, 2);
      if (index < 0) return false;
      (index == 0 ? x : y) = value;
      ChangePrincipalPoint(id, device.GetPrincipalPointState(), x, y);
      return true;
    }
    case kScanWidthId:
      ChangeScan(id, static_cast<int>(value), device.GetImageHeight());
      return true;
    case kScanHeightId:
      ChangeScan(id, device.GetImageWidth(), static_cast<int>(value));
      return true;
    default:
      return false;
  }
}

// The camera part: only for a shot whose camera has parameters for the current frame.

bool CshotKernel::GetCameraValue(CtbDataControl& control, CtbShot& shot) {
  CtbCameraParameters parameters;
  if (!shot.GetCamera().GetParameters(parameters, GetDatabase()->GetCurrentFrame())) return false;
  const bool free = shot.GetGroup() == 0;
  int index = -1;
  switch (control.GetId()) {
    case kCentreId:
      if ((index = ElementIndex(control, 3)) < 0) return false;
      control.SetDouble(m_centre[index]);
      control.SetEnabled(false);
      return true;
    case kCameraPrincipalPointId:
      if ((index = ElementIndex(control, 2)) < 0) return false;
      control.SetDouble(m_principalPoint[index]);
      control.SetEnabled(false);
      return true;
    case kRotationId:
      if ((index = ElementIndex(control, 9)) < 0) return false;
      control.SetDouble(m_rotation[index]);
      control.SetEnabled(free);
      return true;
    case kFocalId:
      control.SetDouble(parameters.focal);
      control.SetEnabled(free);
      return true;
    case kFocal35Id:
      if (shot.GetImagePlaneKind() != 1 || shot.GetHeight() <= 0) {
        control.SetUnanswered(true);
        return false;
      }
      control.SetDouble(parameters.focal * 24.0 / shot.GetHeight());
      return true;
    case kAspectId:
      control.SetDouble(parameters.aspect);
      control.SetEnabled(free);
      return true;
    case kCameraDistortionId:
      control.SetDouble(parameters.distortion);
      control.SetEnabled(free);
      return true;
    default:
      return false;
  }
}

bool CshotKernel::SetCameraValue(CtbDataControl& control, CtbShot& shot) {
  CtbCameraParameters parameters;
  if (!shot.GetCamera().GetParameters(parameters, GetDatabase()->GetCurrentFrame())) return false;
  const double value = control.GetDouble();
  int index = -1;
  switch (control.GetId()) {
    case kCentreId:
      if ((index = ElementIndex(control, 3)) < 0) return false;
      m_centre[index] = value;
      return true;
    case kCameraPrincipalPointId:
      if ((index = ElementIndex(control, 2)) < 0) return false;
      m_principalPoint[index] = value;
      return true;
    case kRotationId:
      if ((index = ElementIndex(control, 9)) < 0) return false;
      m_rotation[index] = value;
      return true;
    case kFocal35Id:
      if (!(value > kMinimumFocal35)) {
        RefuseFocal(control);
        return false;
      }
      ChangeCameraField(shot, kFocal35Id, value);
      return true;
    case kFocalId:
    case kAspectId:
    case kCameraDistortionId:
      ChangeCameraField(shot, control.GetId(), value);
      return true;
    default:
      return false;
  }
}

void CshotKernel::ChangeCameraField(CtbShot& shot, CtbDataId id, double value) {
  const int frame = GetDatabase()->GetCurrentFrame();
  CtbCameraParameters parameters;
  if (!shot.GetCamera().GetParameters(parameters, frame)) return;
  switch (id) {
    case kFocalId:
      parameters.focal = value;
      break;
    case kFocal35Id:
      parameters.focal = value * shot.GetHeight() * kOneTwentyFourth;
      break;
    case kAspectId:
      parameters.aspect = value;
      break;
    case kCameraDistortionId:
      parameters.distortion = value;
      break;
    default:
      return;
  }
  BeginActionGroup(CtbString());
  ChangeCamera(shot.id, frame, parameters);
  if (id == kFocalId || id == kFocal35Id) Refresh(kFieldOfViewId);
  EndActionGroup();
}

void CshotKernel::RefuseFocal(const CtbDataControl& control) {
  CtbDataRejectedNotifier notifier(control);
  notifier.SetRealMinMessage(Message(kFocalMessage), 0.0);
  Publish(&notifier);
}

// The shot part.

bool CshotKernel::GetShotValue(CtbDataControl& control, CtbShot& shot) {
  const CtbCamera& camera = shot.GetCamera();
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  const int markerKeys[CtbMarkerDatabase::kDimensionCount] = {CtbMarkerDatabase::kSetFull, 0, shot.id,
                                                              m_currentMarker};
  switch (control.GetId()) {
    case kImageWidthId:
      control.SetInt(shot.GetWidth());
      control.SetBool(true);
      return true;
    case kImageHeightId:
      control.SetInt(shot.GetHeight());
      control.SetBool(true);
      return true;
    case kImageAspectId:
      control.SetDouble(static_cast<double>(shot.GetWidth()) / shot.GetHeight());
      return true;
    case kTransformationId:
      control.SetUInt(static_cast<uint32_t>(shot.GetViewUp()));
      return true;
    case kImageFileId:
      control.SetString(shot.GetImageFile());
      control.SetBool(true);
      return true;
    case kTfFlagId:
      control.SetChar(shot.GetTfFlag() ? 1 : 0);
      return true;
    case kCameraDeviceId:
      control.SetUInt(static_cast<uint32_t>(camera.GetCameraDeviceId()));
      return true;
    case kCameraDeviceListId:
      ListCameraDevices(control, shot);
      return true;
    case kZId:
      control.SetDouble(shot.GetZ());
      return true;
    case kMarkerErrorId:
      if (camera.GetFirstFlag()) {
        control.SetEnabled(true);
        SetReadOut(control, markers.Average(CtbMarkerDatabase::kSetFull, 0, shot.id));
      } else {
        control.SetEnabled(false);
      }
      return true;
    case kFirstCentreXId:
      SetReadOut(control, camera.GetFirstCentre().x);
      return true;
    case kFirstCentreYId:
      SetReadOut(control, camera.GetFirstCentre().y);
      return true;
    case kFirstCentreZId:
      SetReadOut(control, camera.GetFirstCentre().z);
      return true;
    case kFirstDistortionId:
      SetReadOut(control, camera.GetFirstDistortion());
      return true;
    case kFocalLengthId: {
      double focalLength = 0.0;
      if (!ComputeFocalLength(&shot, focalLength)) return false;
      SetReadOut(control, m_focalUnitMillimetres ? focalLength : focalLength * kInchesPerMillimetre);
      return true;
    }
    case kFocalUnitId:
      control.SetUInt(m_focalUnitMillimetres ? 0 : 1);
      return true;
    case kFocalUnitListId:
      control.AddTextItem(0, CtbString("mm"));
      control.AddTextItem(1, CtbString("inch"));
      return true;
    case kFirstAspectId:
      SetReadOut(control, camera.GetFirstAspect());
      return true;
    case kFirstPrincipalXId:
      SetReadOut(control, camera.GetFirstPrincipalPoint().x / shot.GetWidth());
      return true;
    case kFirstPrincipalYId:
      SetReadOut(control, camera.GetFirstPrincipalPoint().y / shot.GetHeight());
      return true;
    case kFirstAngle1Id:
    case kFirstAngle2Id:
    case kFirstAngle3Id: {
      double angles[3] = {0.0, 0.0, 0.0};
      RotationToCameraAngles(camera.GetFirstRotation(), angles[0], angles[1], angles[2]);
      SetReadOut(control, angles[control.GetId() - kFirstAngle1Id] * kDegreesPerRadian);
      return true;
    }
    case kMarkerPointId:
      if (m_currentMarker == -1 || !markers.Contains(markerKeys)) return false;
      control.SetDouble(control.GetData() == 0 ? markers.GetLowerBound(markerKeys)->x
                                               : markers.GetLowerBound(markerKeys)->y);
      return true;
    case kMarkerValueId:
      if (m_currentMarker == -1 || !markers.Contains(markerKeys)) return false;
      SetReadOut(control, markers.GetLowerBound(markerKeys)->re);
      return true;
    case kMarkerListId:
      ListMarkers(control, shot);
      return true;
    case kCurrentMarkerId:
      control.SetUInt(static_cast<uint32_t>(m_currentMarker));
      return true;
    case kShotElementId:
      control.SetInt(shot.id);
      return true;
    default:
      return false;
  }
}

bool CshotKernel::SetShotValue(CtbDataControl& control, CtbShot& shot) {
  switch (control.GetId()) {
    case kTfFlagId:
      shot.SetTfFlag(control.GetChar() != 0);
      return true;
    case kCameraDeviceId:
      AssignCameraDevice(shot, static_cast<int>(control.GetUInt()));
      return true;
    case kZId:
      shot.SetZ(control.GetDouble());
      Refresh(kZId);
      return true;
    case kFocalUnitId:
      m_focalUnitMillimetres = control.GetUInt() == 0;
      Refresh(kFocalLengthId);
      return true;
    case kCurrentMarkerId:
      m_currentMarker = static_cast<int>(control.GetUInt());
      Refresh(kMarkerPointId);
      Refresh(kMarkerValueId);
      return true;
    default:
      return false;
  }
}

void CshotKernel::AssignCameraDevice(CtbShot& shot, int deviceId) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  const int w = shot.GetWidth();
  const int h = shot.GetHeight();
  device->SetImageSize(w, h);
  if (w > 0 && h > 0) {
    // The long side of a 35 mm frame goes with the image's long side; a square image takes 36.
    const double side = w > h ? 24.0 : 36.0;
    device->SetFilmback(device->GetFilmbackState(), side * w / h, side);
  }
  shot.GetCamera().SetCameraDeviceId(deviceId);
  if (CtbKernel* kernel = GetMainKernel()) kernel->SelectOnly(deviceId);
}

void CshotKernel::ListCameraDevices(CtbDataControl& control, const CtbShot& shot) {
  CtbDatabase* database = GetDatabase();
  for (auto it = database->GetCameraDeviceIterator(); !it.IsDone(); it.Next()) {
    const CtbCameraDevice* device = it.Current();
    const int id = it.GetKey();
    bool offered = device->GetImageWidth() == 0 || device->GetImageHeight() == 0 ||
                   (device->GetImageWidth() == shot.GetWidth() && device->GetImageHeight() == shot.GetHeight());
    if (!offered) {
      offered = true;
      for (auto s = database->GetShotIterator(); !s.IsDone(); s.Next())
        if (s.Current()->GetCamera().GetCameraDeviceId() == id) offered = false;
    }
    if (offered) control.AddTextItem(id, device->GetName());
  }
}

// The shot's full-resolution markers that a locator names; the current marker is left as it is.
void CshotKernel::ListMarkers(CtbDataControl& control, const CtbShot& shot) {
  CtbDatabase* database = GetDatabase();
  const int keys[CtbMarkerDatabase::kDimensionCount] = {CtbMarkerDatabase::kSetFull, 0, shot.id, INT_MIN};
  control.SetItemsEmpty();
  for (auto slice = database->GetMarkerDatabase().GetSlice3(keys); slice.IsValid(); slice.Next()) {
    const int number = slice.GetKey(CtbMarkerDatabase::kDimensionNumber);
    if (const CtbLocator* locator = database->GetLocator(MakeElementId(kElementKindLocator, number)))
      control.AddTextItem(number, locator->GetName());
  }
}
