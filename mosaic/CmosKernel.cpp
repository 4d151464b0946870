/*
 * Answers and stores the kernel's data values for the selected stitch and hot spot, and announces
 * hot-spot edits. GetValue and SetValue route a control by its id range to the render settings,
 * the hot spot, the stitch's reference view or its common camera values. View changes are written
 * straight into the stitch, while focal lengths and distortions are posted through
 * PostChangeFocalDisto as a map of values by shot. The stitch focal is held in pixels, and
 * GetPixelsPerMillimetre relates it to millimetres through the project's first shot. The contour
 * overrides let the base editor work first and publish a notice afterwards.
 */
#include "mosaic/CmosKernel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CtbContourActions.h"

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Radians in half a degree: a full angle in degrees times this is the half angle that the tangent
// needs. For 90 degrees it gives 0.785, whose tangent is 1. kTwiceDegreesPerRadian is the way
// back, from the arctangent of a half angle to the full angle in degrees.
constexpr double kHalfDegree = 0.008726646259971648;
constexpr double kTwiceDegreesPerRadian = 114.59155902616465;
// The shortest focal length, in millimetres, the kernel stitches with.
constexpr double kMinimumFocalLength = 10.0;

// Message texts.
constexpr int32_t kFocalLengthLabel = 5000029;
// Message numbers are counted apart from the data ids, so the same number may mean both: 5000030
// is a label here and kViewAngleAId in the header.
constexpr int32_t kFieldOfViewLabel = 5000030;
constexpr int32_t kInitializedText = 5000031;
constexpr int32_t kFixedText = 5000032;
constexpr int32_t kFlatStitchText = 5000033;
constexpr int32_t kDistortionInitializedText = 5000034;
constexpr int32_t kDistortionFixedText = 5000035;
constexpr int32_t kFocalTooShortText = 5000084;
constexpr int32_t kViewingAngleLabel = 5000088;
constexpr int32_t kFirstUrlKindText = 5000066;   // "http://" .. "(other)", kinds 1 to 4
constexpr int32_t kFirstTargetText = 5000070;    // "Same Window" .. "New QT Player", kinds 1 to 5
constexpr int32_t kInitialPanLabel = 5000079;
constexpr int32_t kInitialTiltLabel = 5000080;
constexpr int32_t kInitialFovLabel = 5000081;
constexpr int32_t kOrZeroText = 5000083;

}  // namespace

CmosKernel::CmosKernel() { ResetState(); }

// Three adjoining ranges, given as first and last id. The settings group lies in the first, the
// value ids in the second and the commands in the third, so a new id has to fall within the range
// of its sort.
void CmosKernel::RegisterIds() { RegisterIdRanges(5000000, 5000002, 5000003, 5000060, 5000061, 5000091); }

// Clears the mode and progress flags only. The saved focal, the render records and the working
// scale keep their values, so calling this again after construction does not lose them.
void CmosKernel::ResetState() {
  m_specialMode = false;
  m_adjustmentDone = false;
  m_renderValid = false;
  m_busy = false;
  m_closedCylinder = false;
  m_reducedForStitch = false;
  m_useRenderArea = true;
}

// The selection is asked for only once HasSelection has confirmed it, and its iterator may still
// be empty; both cases answer null, as does a missing database.
CtbStitch* CmosKernel::GetSelectedStitch() const {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kElementKindStitch)) return nullptr;
  CtbDequeIterator<int> it = database->GetSelection(kElementKindStitch);
  return it.IsDone() ? nullptr : database->GetStitch(it.Current());
}

// Answers 0 without a database, so a caller that tests for a count of exactly 1 has also made sure
// that there is a database.
int CmosKernel::SelectedCount(int kind) const {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kind)) return 0;
  return database->GetSelection(kind).Count();
}

void CmosKernel::PublishStitchChange() {
  CmosStitchNotifier notifier;
  Publish(&notifier);
}

void CmosKernel::Refuse(const CtbDataControl& control, const CtbString& text) {
  CtbDataRejectedNotifier notifier(control);
  notifier.SetMessage(text);
  Publish(&notifier);
}

// Keeps the reference view in proportion to the shots when the common focal changes: from 1000 to
// 2000 a reference of 500 becomes 1000. The zero case avoids a division by zero and a reference
// that would stay 0 under every later scaling.
void CmosKernel::ScaleReferenceFocal(CtbStitch& stitch, double oldFocal, double newFocal) {
  double& reference = stitch.panoramaCamera.focal;
  if (oldFocal == 0.0 || reference == 0.0)
    reference = newFocal;
  else
    reference *= newFocal / oldFocal;
}

// Values.

void CmosKernel::GetValue(CtbDataControl& control) {
  // The id ranges do not overlap. Hot-spot and render ids are routed before a stitch is looked up,
  // so those helpers are reached even with no stitch selected and make their own checks. An id
  // that finds no target leaves the control as it came.
  const CtbDataId id = control.GetId();
  if (id >= kHotSpotUrlId && id <= kHotSpotUrlKindListId) {
    GetHotSpotValue(control);
    return;
  }
  if (id >= kOutputWidthId && id <= kFreeStringBId) {
    GetRenderSetting(control);
    return;
  }
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  // The reference view is answered for the first stitch even when several are selected; the camera
  // values need exactly one selected stitch.
  if (id >= kViewAngleAId && id <= kHorizonFlagId)
    GetStitchViewValue(control, *stitch);
  else if (id >= kFocalPixelsId && id <= kDistortionModeListId && SelectedCount(kElementKindStitch) == 1)
    GetStitchCameraValue(control, *stitch);
}

// Uses the same ranges and conditions as GetValue, so a new id must be added to both. The helpers'
// results are dropped here: a refused value reaches the user through the notifier that the helper
// publishes.
void CmosKernel::SetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  if (id >= kHotSpotUrlId && id <= kHotSpotUrlKindListId) {
    SetHotSpotValue(control);
    return;
  }
  if (id >= kOutputWidthId && id <= kFreeStringBId) {
    SetRenderSetting(control);
    return;
  }
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  if (id >= kViewAngleAId && id <= kHorizonFlagId)
    SetStitchViewValue(control, *stitch);
  else if (id >= kFocalPixelsId && id <= kDistortionModeListId && SelectedCount(kElementKindStitch) == 1)
    SetStitchCameraValue(control, *stitch);
}

// Relies on GetValue having limited the id to the range from kViewAngleAId to kHorizonFlagId: that
// is why the first test needs no lower bound and the last branch can only be the horizon flag. A
// stitch without shots gives no value.
bool CmosKernel::GetStitchViewValue(CtbDataControl& control, CtbStitch& stitch) {
  if (stitch.GetShotCount() == 0) return false;
  const CtbCameraParameters& reference = stitch.panoramaCamera;
  const CtbDataId id = control.GetId();
  if (id <= kViewAngleCId) {
    const CtbVect3<double> angles = MatrixToEulerZYX(reference.rotation);
    double degrees = angles[id - kViewAngleAId] * kDegreesPerRadian;
    // -180 and 180 degrees are the same direction, so only the positive one is shown.
    if (degrees == -180.0) degrees = 180.0;
    control.SetDouble(degrees);
  } else if (id == kViewingAngleId) {
    const double h = GetDatabase()->GetRenderParams().referenceHeight;
    // The angle that the reference height spans at the reference focal: a height of 480 at a focal
    // of 240 gives twice the arctangent of 1, which is 90 degrees.
    control.SetDouble(kTwiceDegreesPerRadian * std::atan(0.5 * h / reference.focal));
  } else {
    control.SetChar(stitch.horizonFlag);
  }
  return true;
}

bool CmosKernel::SetStitchViewValue(CtbDataControl& control, CtbStitch& stitch) {
  CtbCameraParameters& reference = stitch.panoramaCamera;
  const CtbDataId id = control.GetId();
  const double value = control.GetDouble();
  if (id <= kViewAngleCId) {
    // The rotation is kept as a matrix, so changing one angle means taking all three out,
    // replacing one and building the matrix again in the same ZYX order.
    CtbVect3<double> angles = MatrixToEulerZYX(reference.rotation);
    angles[id - kViewAngleAId] = value * kRadiansPerDegree;
    reference.rotation = EulerToMatrixZYX(angles.x, angles.y, angles.z);
  } else if (id == kViewingAngleId) {
    // Both ends are excluded because the tangent below would be 0 at 0 degrees and practically
    // infinite at 180. Written as a negated test, it refuses a NaN too.
    if (!(value > 0.0 && value < 180.0)) {
      CtbDataRejectedNotifier notifier(control);
      notifier.SetRealRangeMessage(Message(kViewingAngleLabel), 0.0, 180.0);
      Publish(&notifier);
      return false;
    }
    const double h = GetDatabase()->GetRenderParams().referenceHeight;
    // The inverse of the reading in GetStitchViewValue: 90 degrees at a height of 480 gives 480 /
    // (2 * 1) = 240.
    reference.focal = h / (2.0 * std::tan(value * kHalfDegree));
  } else {
    SetHorizonFlag(&stitch, control.GetChar() != 0);
  }
  Refresh(id);
  PublishStitchChange();
  return true;
}

// Takes the first shot of the project, not of the stitch, and measures along its larger side: a
// shot 3600 x 2400 on film 36 mm wide gives 100 pixels per millimetre and a larger side of 3600.
// It uses the database unchecked, which holds for callers that already have a selected stitch. The
// result is false without shots or when the scale is not positive.
bool CmosKernel::GetPixelsPerMillimetre(double& pixelsPerMm, double& largerSide) const {
  CtbDatabase* database = GetDatabase();
  auto it = database->GetShotIterator();
  if (it.IsDone()) return false;
  const CtbShot* shot = it.Current();
  const CtbCameraDevice* device = database->GetCameraDevice(shot->GetCamera().GetCameraDeviceId());
  // When the shot's own device is not found, the first device of the database stands in; without
  // any device the film is taken as 36 x 24 mm.
  if (device == nullptr) {
    auto devices = database->GetCameraDeviceIterator();
    device = devices.IsDone() ? nullptr : devices.Current();
  }
  const double w = shot->GetWidth();
  const double h = shot->GetHeight();
  const double filmWidth = device != nullptr ? device->GetFilmbackWidth() : 36.0;
  const double filmHeight = device != nullptr ? device->GetFilmbackHeight() : 24.0;
  pixelsPerMm = w >= h ? w / filmWidth : h / filmHeight;
  largerSide = w >= h ? w : h;
  return pixelsPerMm > 0.0;
}

bool CmosKernel::GetStitchCameraValue(CtbDataControl& control, CtbStitch& stitch) {
  double pixelsPerMm = 0.0;
  double largerSide = 0.0;
  if (!GetPixelsPerMillimetre(pixelsPerMm, largerSide)) return false;
  const bool flat = stitch.focalState == kModeFlat;
  // A flat stitch with two or more grouped shots is locked in that mode: the mode list then holds
  // the flat entry alone and the mode control is disabled.
  const bool flatGrouped = flat && stitch.CountGroupedShots() >= 2;
  switch (control.GetId()) {
    case kFocalPixelsId:
      if (flat) return false;
      control.SetDouble(stitch.focal);
      return true;
    case kFocalLengthId:
      if (flat) return false;
      // Never shows less than the shortest length that SetFocalLength accepts: 800 pixels at 100
      // per millimetre would be 8 mm and is shown as 10.
      control.SetDouble(std::max(stitch.focal / pixelsPerMm, kMinimumFocalLength));
      return true;
    case kFieldOfViewId:
      if (flat) return false;
      control.SetDouble(kTwiceDegreesPerRadian * std::atan(0.5 * largerSide / stitch.focal));
      return true;
    case kMosaicModeId:
      control.SetUInt(static_cast<uint32_t>(stitch.focalState));
      control.SetEnabled(!flatGrouped);
      return true;
    case kMosaicModeListId:
      if (flatGrouped) {
        control.AddTextItem(2, Message(kFlatStitchText));
      } else {
        control.AddTextItem(0, Message(kInitializedText));
        control.AddTextItem(1, Message(kFixedText));
        // The flat mode is offered only while the stitch has at most one shot.
        if (stitch.GetShotCount() <= 1) control.AddTextItem(2, Message(kFlatStitchText));
      }
      return true;
    case kDistortionId:
      if (flat) return false;
      control.SetDouble(stitch.distortion);
      return true;
    case kDistortionModeId:
      control.SetUInt(static_cast<uint32_t>(stitch.distortionState));
      control.SetEnabled(!flat);
      return true;
    case kDistortionModeListId:
      control.AddTextItem(0, Message(kDistortionInitializedText));
      control.AddTextItem(1, Message(kDistortionFixedText));
      return true;
    default:
      return false;
  }
}

// Converts to pixels and posts the change instead of storing it here. Every member gets the same
// focal, 50 mm at 100 pixels per millimetre being 5000, and the empty second map leaves the
// distortions out of the edit. Without a usable scale nothing happens.
void CmosKernel::SetFocalLength(const CtbDataControl& control, CtbStitch& stitch, double millimetres) {
  double pixelsPerMm = 0.0;
  double largerSide = 0.0;
  if (!GetPixelsPerMillimetre(pixelsPerMm, largerSide)) return;
  if (millimetres < kMinimumFocalLength) {
    Refuse(control, Message(kFocalTooShortText));
    return;
  }
  ValueMap focals;
  // With no members to name, the value goes under key 0, which stands for the whole stitch.
  if (stitch.GetShotCount() == 0) {
    focals[0] = millimetres * pixelsPerMm;
  } else {
    for (const auto& [id, shot] : stitch.members) focals[id] = millimetres * pixelsPerMm;
  }
  PostChangeFocalDisto(&stitch, focals, ValueMap());
}

bool CmosKernel::SetStitchCameraValue(CtbDataControl& control, CtbStitch& stitch) {
  const double value = control.GetDouble();
  switch (control.GetId()) {
    case kFocalPixelsId:
      // Written values are millimetres, as for the focal length.
      SetFocalLength(control, stitch, value);
      return true;
    case kFocalLengthId:
      // Only zero, negative and NaN values are refused here; a length above 0 but under
      // kMinimumFocalLength is refused by SetFocalLength with its own text.
      if (!(value > 0.0)) {
        CtbDataRejectedNotifier notifier(control);
        notifier.SetRealMinMessage(Message(kFocalLengthLabel), 0.0);
        Publish(&notifier);
        return false;
      }
      SetFocalLength(control, stitch, value);
      return true;
    case kFieldOfViewId: {
      double pixelsPerMm = 0.0;
      double largerSide = 0.0;
      if (!(value > 0.0 && value < 180.0)) {
        CtbDataRejectedNotifier notifier(control);
        notifier.SetRealRangeMessage(Message(kFieldOfViewLabel), 0.0, 180.0);
        Publish(&notifier);
        return false;
      }
      if (!GetPixelsPerMillimetre(pixelsPerMm, largerSide)) return false;
      // Goes through millimetres so that the minimum length applies here too. With a larger side
      // of 3600 and 100 pixels per millimetre, 90 degrees gives 1800 pixels or 18 mm, while 130
      // degrees gives about 8.4 mm and is refused although the angle is in range.
      SetFocalLength(control, stitch, largerSide / (2.0 * std::tan(value * kHalfDegree)) / pixelsPerMm);
      return true;
    }
    case kMosaicModeId:
      SetMosaicMode(&stitch, static_cast<int>(control.GetUInt()));
      return true;
    case kDistortionId: {
      ValueMap distortions;
      if (stitch.GetShotCount() == 0) {
        distortions[0] = value;
      } else {
        for (const auto& [id, shot] : stitch.members) distortions[id] = value;
      }
      PostChangeFocalDisto(&stitch, ValueMap(), distortions);
      return true;
    }
    case kDistortionModeId:
      SetDistortionMode(&stitch, static_cast<int>(control.GetUInt()));
      return true;
    default:
      return false;
  }
}

// Small operations.

void CmosKernel::SetMosaicMode(CtbStitch* stitch, int mode) {
  if (stitch == nullptr) return;
  // Must be read before the focal changes below, because ScaleReferenceFocal needs the ratio of
  // new to old.
  const double oldFocal = stitch->focal;
  if (mode == kModeFlat) {
    // Saved only on entering the flat mode: setting flat twice would otherwise save kFlatFocal and
    // lose the real focal. Switching between the other two modes leaves the focal alone.
    if (stitch->focalState != kModeFlat) m_savedFocal = stitch->focal;
    stitch->focal = kFlatFocal;
  } else if (stitch->focalState == kModeFlat) {
    stitch->focal = m_savedFocal;
  }
  stitch->focalState = mode;
  CtbDatabase* database = GetDatabase();
  // The focal goes to every shot of the project, not only to the members of this stitch.
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next())
    it.Current()->GetCamera().SetFocal(stitch->focal, CtbCamera::kFirstFrame);
  // The reference focal follows into the flat mode and back: with a focal of 1000, a reference of
  // 500 becomes 499999.5, and returning to 1000 brings it back to 500.
  ScaleReferenceFocal(*stitch, oldFocal, stitch->focal);
  database->SetModified(true);
  for (CtbDataId id : {kFocalPixelsId, kFocalLengthId, kFieldOfViewId, kMosaicModeId, kViewingAngleId}) Refresh(id);
  PublishStitchChange();
}

void CmosKernel::SetDistortionMode(CtbStitch* stitch, int mode) {
  if (stitch == nullptr) return;
  stitch->distortionState = mode;
  GetDatabase()->SetModified(true);
  Refresh(kDistortionModeId);
  PublishStitchChange();
}

void CmosKernel::SetHorizonFlag(CtbStitch* stitch, bool flag) {
  if (stitch == nullptr) return;
  stitch->horizonFlag = flag ? 1 : 0;
  Refresh(kHorizonFlagId);
  GetDatabase()->SetModified(true);
}

void CmosKernel::SetStitchFocalDisto(CtbStitch* stitch, double focal, double distortion) {
  if (stitch == nullptr) return;
  const double oldFocal = stitch->focal;
  stitch->focal = focal;
  stitch->distortion = distortion;
  ScaleReferenceFocal(*stitch, oldFocal, focal);
  // The viewing angle is refreshed as well because it is computed from the reference focal, which
  // has just been scaled.
  for (CtbDataId id : {kFocalLengthId, kFieldOfViewId, kDistortionId, kViewingAngleId}) Refresh(id);
  PublishStitchChange();
}

// Hot spots.

CtbHotSpot* CmosKernel::SelectedHotSpot() const {
  CtbDatabase* database = GetDatabase();
  // Also covers a missing database, for which the count is 0, so the pointer is used only when it
  // is valid. A contour that is not a CtbHotSpot gives null through the cast.
  if (SelectedCount(kElementKindContour) != 1) return nullptr;
  return dynamic_cast<CtbHotSpot*>(database->GetContour(database->GetSelection(kElementKindContour).Current()));
}

bool CmosKernel::GetHotSpotValue(CtbDataControl& control) {
  if (SelectedCount(kElementKindStitch) != 1) return false;
  const CtbDataId id = control.GetId();
  // The list of address kinds is the same for every hot spot, so it is answered before one has to
  // be selected.
  if (id == kHotSpotUrlKindListId) {
    for (int kind = 1; kind <= 4; ++kind) control.AddTextItem(kind, Message(kFirstUrlKindText + kind - 1));
    return true;
  }
  CtbHotSpot* spot = SelectedHotSpot();
  if (spot == nullptr) return false;
  // The controller flag, pan, tilt and field of view count only for a view link whose target is
  // not kTargetPlay; otherwise they are still shown, but disabled.
  const bool viewDisabled = !spot->IsViewLink() || spot->GetTargetKind() == CtbHotSpot::kTargetPlay;
  switch (id) {
    case kHotSpotUrlId:
      control.SetString(spot->GetUrl());
      return true;
    case kHotSpotDescriptionId:
      control.SetString(spot->GetDescription());
      return true;
    case kHotSpotControllerId:
      control.SetChar(spot->GetViewFlag() ? 1 : 0);
      control.SetEnabled(!viewDisabled);
      return true;
    case kHotSpotPanId:
    case kHotSpotTiltId:
    case kHotSpotFovId:
      control.SetInt(id == kHotSpotPanId ? spot->GetViewPan()
                                         : id == kHotSpotTiltId ? spot->GetViewTilt() : spot->GetViewFov());
      control.SetEnabled(!viewDisabled);
      return true;
    case kHotSpotTargetKindId:
      control.SetUInt(static_cast<uint32_t>(spot->GetTargetKind()));
      return true;
    case kHotSpotTargetListId:
      // Target kinds 4 and 5 are offered to view links only. Switching kHotSpotViewLinkId in
      // SetHotSpotValue moves the target kind so that it fits the list.
      for (int kind = 1; kind <= (spot->IsViewLink() ? 5 : 3); ++kind)
        control.AddTextItem(kind, Message(kFirstTargetText + kind - 1));
      return true;
    case kHotSpotTargetNameId:
      control.SetString(spot->GetTarget());
      control.SetEnabled(spot->GetTargetKind() == CtbHotSpot::kTargetName);
      return true;
    case kHotSpotViewLinkId:
      control.SetChar(spot->IsViewLink() ? 1 : 0);
      return true;
    case kHotSpotUrlKindId:
      control.SetUInt(static_cast<uint32_t>(spot->addressType));
      return true;
    default:
      return false;
  }
}

bool CmosKernel::SetHotSpotValue(CtbDataControl& control) {
  if (SelectedCount(kElementKindStitch) != 1 || GetSelectedStitch() == nullptr) return false;
  CtbHotSpot* spot = SelectedHotSpot();
  if (spot == nullptr) return false;
  const CtbDataId id = control.GetId();
  const int value = control.GetInt();
  auto refuseRange = [&](int32_t label, int low, int high, bool orZero) {
    CtbDataRejectedNotifier notifier(control);
    notifier.SetIntRangeMessage(Message(label), low, high);
    if (orZero) {
      // Drops the closing full stop of the range message so that the added words continue the same
      // sentence.
      CtbString text = notifier.GetMessage();
      if (!text.IsEmpty() && text.Right(1) == CtbString(".")) text = text.Left(text.GetLength() - 1);
      notifier.SetMessage(text + CtbString(" ") + Message(kOrZeroText));
    }
    Publish(&notifier);
  };
  switch (id) {
    case kHotSpotUrlId:
      spot->SetUrl(control.GetString());
      break;
    case kHotSpotDescriptionId:
      spot->SetDescription(control.GetString());
      break;
    case kHotSpotControllerId:
      spot->SetViewFlag(control.GetChar() != 0);
      break;
    case kHotSpotPanId:
      // The comma operator publishes the refusal and then returns false, leaving the hot spot
      // unchanged.
      if (value < -180 || value > 180) return refuseRange(kInitialPanLabel, -180, 180, false), false;
      spot->SetViewPan(value);
      break;
    case kHotSpotTiltId:
      if (value < -90 || value > 90) return refuseRange(kInitialTiltLabel, -90, 90, false), false;
      spot->SetViewTilt(value);
      break;
    case kHotSpotFovId:
      // 0 is accepted besides the range from 5 to 180, so 0 and 5 pass while 3 is refused, with a
      // message that mentions the extra value.
      if (value != 0 && (value < 5 || value > 180)) return refuseRange(kInitialFovLabel, 5, 180, true), false;
      spot->SetViewFov(value);
      break;
    case kHotSpotTargetKindId:
      spot->SetTargetKind(static_cast<int>(control.GetUInt()));
      // These values are enabled or disabled according to the target kind, so their controls have
      // to be read again.
      for (CtbDataId changed : {kHotSpotTargetNameId, kHotSpotControllerId, kHotSpotPanId, kHotSpotTiltId,
                                kHotSpotFovId})
        Refresh(changed);
      break;
    case kHotSpotTargetNameId:
      spot->SetTarget(control.GetString());
      break;
    case kHotSpotViewLinkId: {
      const bool link = control.GetChar() != 0;
      spot->SetViewLink(link);
      // kTargetSame is replaced when the link becomes a view link, and a kind beyond kTargetName
      // falls back to kTargetSame when it stops being one.
      if (link && spot->GetTargetKind() == CtbHotSpot::kTargetSame) spot->SetTargetKind(CtbHotSpot::kTargetPlug);
      if (!link && spot->GetTargetKind() > CtbHotSpot::kTargetName) spot->SetTargetKind(CtbHotSpot::kTargetSame);
      for (CtbDataId changed : {kHotSpotTargetListId, kHotSpotControllerId, kHotSpotPanId, kHotSpotTiltId,
                                kHotSpotFovId})
        Refresh(changed);
      break;
    }
    case kHotSpotUrlKindId:
      spot->addressType = static_cast<int>(control.GetUInt());
      break;
    default:
      return false;
  }
  return true;
}

// The notice goes out after the base editor has finished, so listeners find the contours already
// changed. It is published whatever the result, as in the other overrides that call the base
// directly.
int CmosKernel::InsertContour(CtbHotSpot* contour, int id) {
  const int result = Editor::InsertContour(contour, id);
  CmosHotSpotNotifier notifier;
  Publish(&notifier);
  return result;
}

CtbHotSpot* CmosKernel::RemoveContour(int id) {
  CtbHotSpot* result = Editor::RemoveContour(id);
  CmosHotSpotNotifier notifier;
  Publish(&notifier);
  return result;
}

void CmosKernel::ReplaceContours(const ContourMap& contours) {
  Editor::ReplaceContours(contours);
  CmosHotSpotNotifier notifier;
  Publish(&notifier);
}

void CmosKernel::SetContourNodes(int id, const PointMap& points) {
  Editor::SetContourNodes(id, points);
  CmosHotSpotNotifier notifier;
  Publish(&notifier);
}

int CmosKernel::InsertContourNode(int id, const NodeIterator& before, const CtbVect3<double>& point) {
  const int result = Editor::InsertContourNode(id, before, point);
  CmosHotSpotNotifier notifier;
  Publish(&notifier);
  return result;
}

CtbHotSpot* CmosKernel::DeleteContourNodes(int id, const IteratorList& nodes) {
  CtbHotSpot* rebuilt = Editor::DeleteContourNodes(id, nodes);
  // Null means there is no rebuilt contour to file: nothing is replaced and no notice is sent.
  if (rebuilt == nullptr) return nullptr;
  ContourMap map;
  // The map holds a copy, so the rebuilt object, owned here, can be deleted after the replacement.
  // No notice is published in this method because ReplaceContours already sends one.
  map.emplace(id, *rebuilt);
  ReplaceContours(map);
  delete rebuilt;
  return FindContour(id);
}

// Changes the pending action's after state in place, so no second action is created and the move
// stays a single one.
CtbAction* CmosKernel::RotateMovingHotSpots(const CtbMatrix33& m) {
  auto* action = dynamic_cast<CtbMoveContoursAction<CtbHotSpot>*>(GetPendingAction());
  if (action == nullptr) return nullptr;
  for (auto& [id, copy] : action->GetAfter()) {
    // Points and selection flags are both read out before ClearNodes, which discards the nodes
    // that carry them.
    std::vector<CtbVect3<double>> points;
    std::vector<bool> flags;
    for (int i = 0; i < copy.GetNodeCount(); ++i) {
      points.push_back(m.MultVect(copy.GetNode(i)));
      flags.push_back(copy.IsNodeSelected(i));
    }
    copy.ClearNodes();
    for (const auto& p : points) copy.AppendNode(p);
    CtbHotSpot::Iterator it;
    copy.GetNodesIterator(it);
    // AppendNode is given only a point, so the flags are put back in a second pass. It relies on
    // the iterator visiting the nodes in the order they were appended.
    for (size_t i = 0; !it.IsDone(); it.Next(), ++i) *it.GetSelectedFlag() = flags[i];
  }
  SubmitAction(action, false);
  return action;
}
