/*
 * Holds the wizard's own values and builds, loads and resets its projects. Values arrive as data
 * controls: SetValue and GetValue pick the group by id range, store or answer the value, and
 * announce the ids whose display may have changed. Capture settings, texts and crop borders are
 * edited in a working copy beside an applied copy; ApplyGroup and LoadGroup copy between the two.
 * Film back values are not stored here but read from the first shot's camera device and changed
 * through the shot kernel. Much of the code relies on exactly one stitch being selected, which
 * NewStitch and ResetProject arrange.
 */
#include "app/kernel/CqlkQuiltorKernel.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbContour.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferences.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CshotKernel.h"
#include "stitch/CqlStitchingComputationBasic.h"

namespace {


// Labels of refused values, chosen by meaning.
constexpr int32_t kFocalLengthLabel = 6000014;
constexpr int32_t kImageWidthLabel = 6000015;
constexpr int32_t kImageHeightLabel = 6000016;
constexpr int32_t kImagesPerRowLabel = 6000017;
constexpr int32_t kTiltAngleLabel = 6000018;
constexpr int32_t kFocalTooShortMessage = 5000084;
constexpr int32_t kFileLoadErrorMessage = 1000007;
// Choice texts.
constexpr int32_t kLeftToRightMessage = 6000012;
// The first of four consecutive message ids; the orientation list adds 0 to 3 to it.
constexpr int32_t kFirstOrientationMessage = 4000016;

// Inclusive end of the row ids, hence the minus one: with three rows the ids would run from the
// first to the first plus 2.
constexpr CtbDataId kLastRowImagesId = CqlkQuiltorKernel::kFirstRowImagesId + CqlkQuiltorKernel::kRows - 1;
constexpr CtbDataId kLastRowTiltId = CqlkQuiltorKernel::kFirstRowTiltId + CqlkQuiltorKernel::kRows - 1;

// The camera device of a new project: a 36 x 24 mm film back behind a 35 mm lens.
constexpr double kDefaultFilmBackWidth = 36.0;
constexpr double kDefaultFilmBackHeight = 24.0;
// The angle, in degrees, that this film width gives behind that lens: 2 * atan(18 / 35) = 54.43. A
// change of width or lens needs a new angle here.
constexpr double kDefaultFieldOfView = 54.43;

}  // namespace

void CqlkQuiltorKernel::RegisterIds() {
  RegisterIdRanges(6000000, 6000004, 6000005, 6000055, 6000056, 6000059);
}

void CqlkQuiltorKernel::SetKernels(CshotKernel* shotKernel, CmosKernel* mosaicKernel) {
  // The pointers are borrowed. Until they are set, IsSpecialMode answers false and a new film back
  // is not passed on.
  m_shotKernel = shotKernel;
  m_mosaicKernel = mosaicKernel;
}

bool CqlkQuiltorKernel::IsSpecialMode() const { return m_mosaicKernel && m_mosaicKernel->IsSpecialMode(); }

CtbStitch* CqlkQuiltorKernel::GetSelectedStitch() const {
  CtbDatabase* database = GetDatabase();
  if (!database) return nullptr;
  CtbDequeIterator<int> selection = database->GetSelection(kElementKindStitch);
  // With several stitches selected the answer is null, just as with none, so callers need only the
  // one test.
  if (selection.Count() != 1) return nullptr;
  return database->GetStitch(selection.Current());
}

int CqlkQuiltorKernel::GetSelectedCameraDeviceId() const {
  CtbDatabase* database = GetDatabase();
  if (!database) return -1;
  CtbDequeIterator<int> selection = database->GetSelection(kElementKindCameraDevice);
  return selection.Count() == 1 ? selection.Current() : -1;
}

CtbCameraDevice* CqlkQuiltorKernel::GetSelectedCameraDevice() const {
  const int id = GetSelectedCameraDeviceId();
  return id == -1 ? nullptr : GetDatabase()->GetCameraDevice(id);
}

// Scales the size to an area of about kWorkingArea with the proportions kept. The root turns the
// area ratio into a ratio of sides: four times the working area gives k = 2, so both sides are
// halved. An image below that area gets k under 1 and is enlarged. The results are cut to whole
// pixels.
void CqlkQuiltorKernel::WorkingSize(int width, int height, int& outWidth, int& outHeight) {
  const double k = std::sqrt(double(width) * double(height) * (1.0 / kWorkingArea));
  // Written as a negation so that it catches a zero area and also the not-a-number root of a
  // negative product; the size is then passed through unchanged.
  if (!(k > 0)) {
    outWidth = width;
    outHeight = height;
    return;
  }
  outWidth = int(width / k);
  outHeight = int(height / k);
}

// The wider format gets the 36 mm side: 3000 x 2000 gives 36 x 24, and 2000 x 3000 gives 24 x 36.
// A square image counts as upright and gets 24 x 24. Both sides must be above zero.
void CqlkQuiltorKernel::FilmBackForImage(int width, int height, double& filmWidth, double& filmHeight) {
  filmWidth = width > height ? 36.0 : 24.0;
  filmHeight = filmWidth / (double(width) / double(height));
}

// --- Data ids ---

void CqlkQuiltorKernel::Refuse(const CtbDataControl& control, const CtbString& text) {
  CtbDataRejectedNotifier notifier(control);
  notifier.SetMessage(text);
  Publish(&notifier);
}

// Sorts the id into capture values, texts with their two flags, and crop values; whatever remains
// goes to the film back. The values land in the working copies, so they can be taken back with
// LoadGroup until ApplyGroup is called.
void CqlkQuiltorKernel::SetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  if (id >= kCaptureFocalId && id <= kTotalImagesId) {
    SetCaptureValue(control);
  } else if (id >= kFirstTextId && id <= kFirstFlagId + 1) {
    if (id < kFirstFlagId)
      m_texts.texts[id - kFirstTextId] = control.GetString();
    else
      m_texts.flags[id - kFirstFlagId] = control.GetChar();
    Announce(id);
  } else if (id >= kCropTopId && id <= kCropEveryShotId) {
    switch (id) {
      case kCropTopId: m_crop.top = control.GetInt(); break;
      case kCropLeftId: m_crop.left = control.GetInt(); break;
      case kCropRightId: m_crop.right = control.GetInt(); break;
      case kCropBottomId: m_crop.bottom = control.GetInt(); break;
      case kCropSameId: m_crop.sameBorder = control.GetChar(); break;
      default: m_crop.everyShot = control.GetChar(); break;
    }
    // With equal borders switched on, the other three sides show the top value, so one change can
    // alter what all of them display.
    for (CtbDataId changed = kCropChangedId; changed <= kCropEveryShotId; ++changed) Announce(changed);
  } else {
    SetFilmBackValue(control);
  }
}

// Answers from the working copies. An id outside the ranges leaves the control untouched, which
// the asker sees as unanswered.
void CqlkQuiltorKernel::GetValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  if (id >= kCaptureFocalId && id <= kTotalImagesId) {
    GetCaptureValue(control);
  } else if (id >= kFirstTextId && id < kFirstFlagId) {
    control.SetString(m_texts.texts[id - kFirstTextId]);
  } else if (id == kFirstFlagId || id == kFirstFlagId + 1) {
    control.SetChar(m_texts.flags[id - kFirstFlagId]);
  } else if (id >= kCropTopId && id <= kCropBottomId) {
    // Indexed by the distance from kCropTopId, so the order must follow that of the ids.
    const int32_t values[4] = {m_crop.top, m_crop.left, m_crop.right, m_crop.bottom};
    // The other sides repeat the top border and cannot be edited. Their own values stay stored and
    // show again when the switch is turned off.
    if (id != kCropTopId && m_crop.sameBorder) {
      control.SetInt(m_crop.top);
      control.SetEnabled(false);
    } else {
      control.SetInt(values[id - kCropTopId]);
    }
  } else if (id == kCropSameId) {
    control.SetChar(m_crop.sameBorder);
  } else if (id == kCropEveryShotId) {
    control.SetChar(m_crop.everyShot);
  } else if (id >= kFilmBackWidthId && id <= kFirstShotAspectId) {
    GetFilmBackValue(control);
  }
}

// Finds the first shot and the camera device it refers to. On false the two references may be
// unset or half filled, so the callers return without using them.
bool CqlkQuiltorKernel::FirstShotAndDevice(CtbShot*& shot, CtbCameraDevice*& device) const {
  CtbDatabase* database = GetDatabase();
  if (!database) return false;
  CtbMapIterator<CtbShot*> shots = database->GetShotIterator();
  if (shots.IsDone()) return false;
  shot = shots.Current();
  device = database->GetCameraDevice(shot->GetCamera().GetCameraDeviceId());
  return shot && device;
}

void CqlkQuiltorKernel::GetFilmBackValue(CtbDataControl& control) {
  CtbShot* shot = nullptr;
  CtbCameraDevice* device = nullptr;
  if (!FirstShotAndDevice(shot, device)) return;
  switch (control.GetId()) {
    case kFilmBackWidthId:
      control.SetDouble(device->GetFilmbackWidth());
      if (m_filmBackLocked) control.SetEnabled(false);
      break;
    case kFilmBackHeightId:
      control.SetDouble(device->GetFilmbackHeight());
      if (m_filmBackLocked) control.SetEnabled(false);
      break;
    case kFirstShotWidthId:
      control.SetInt(shot->GetWidth());
      control.SetEnabled(false);
      break;
    case kFirstShotHeightId:
      control.SetInt(shot->GetHeight());
      control.SetEnabled(false);
      break;
    case kFirstShotAspectId:
      // A shot without height reports 0 instead of dividing by zero.
      control.SetDouble(shot->GetHeight() != 0 ? double(shot->GetWidth()) / shot->GetHeight() : 0.0);
      control.SetEnabled(false);
      break;
    default:
      break;
  }
}

// Changes one side of the film back and derives the other, after checking that the value is
// positive and the resulting lens long enough. A refused value is reported through a notifier and
// leaves the device as it was.
void CqlkQuiltorKernel::SetFilmBackValue(CtbDataControl& control) {
  CtbShot* shot = nullptr;
  CtbCameraDevice* device = nullptr;
  if (!FirstShotAndDevice(shot, device)) return;
  const CtbDataId id = control.GetId();
  if (id == kFilmBackWidthId || id == kFilmBackHeightId) {
    const double v = control.GetDouble();
    if (!(v > 0.0)) {
      CtbDataRejectedNotifier notifier(control);
      notifier.SetRealMinMessage(Message(id == kFilmBackWidthId ? kFilmBackWidthLabel : kFilmBackHeightLabel), 0.0);
      Publish(&notifier);
      return;
    }
    // Keeps the proportions of the film back: at 36 x 24 the aspect is 1.5, so a new width of 30
    // brings a height of 20.
    const double aspect = device->GetFilmbackAspect();
    double width = v, height = v;
    if (id == kFilmBackWidthId)
      height = v / aspect;
    else
      width = v * aspect;
    // The film back must not make the stitch's lens shorter than the legal minimum.
    CtbDataControl focal;
    // The stitch's focal length in pixels is asked for through the data server. When nothing
    // answers, the length check is skipped and the value accepted.
    focal.Init(CmosKernel::kFocalPixelsId);
    if (GetServer()) GetServer()->GetData(focal);
    if (!focal.IsUnanswered() && focal.HasDouble()) {
      // The focal length in pixels stays while the film back shrinks, so the lens in mm gets
      // shorter. A 3600 pixel shot on 36 mm has 100 pixels per mm, and 2000 pixels make a 20 mm
      // lens; on 18 mm the same focal length is only 10 mm.
      const double pixelsPerMm = shot->GetWidth() / width;
      if (focal.GetDouble() / pixelsPerMm < kMinimumFocalMm) {
        Refuse(control, Message(kFocalTooShortMessage));
        return;
      }
    }
    if (m_shotKernel) m_shotKernel->ChangeFilmBack(device->id, device->GetFilmbackState(), width, height);
  }
  // Also reached by ids that changed nothing, because SetValue sends its leftovers here; they are
  // announced all the same.
  for (CtbDataId changed : {CtbDataId(kFilmBackWidthId), CtbDataId(kFilmBackHeightId), CtbDataId(5000037),
                            CtbDataId(5000038), CtbDataId(5000039)})
    Announce(changed);
}

// Stores one capture setting in the working copy. The refusal is prepared up front but published
// only when a range test fails, and then the old value stays and nothing is announced.
void CqlkQuiltorKernel::SetCaptureValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  CtbDataRejectedNotifier refusal(control);
  bool refused = false;
  if (id == kCaptureFocalId) {
    if (control.GetDouble() > 0.0)
      m_capture.focal = control.GetDouble();
    else
      refusal.SetRealMinMessage(Message(kFocalLengthLabel), 0.0), refused = true;
  } else if (id == kCaptureDistortionId) {
    m_capture.distortion = control.GetDouble();
  } else if (id == kCaptureWidthId || id == kCaptureHeightId) {
    if (control.GetInt() >= 1)
      (id == kCaptureWidthId ? m_capture.imageWidth : m_capture.imageHeight) = control.GetInt();
    else
      refusal.SetIntMinMessage(Message(id == kCaptureWidthId ? kImageWidthLabel : kImageHeightLabel), 1),
          refused = true;
  } else if (id == kRowCountId) {
    m_capture.rowCount = int32_t(control.GetUInt());
  } else if (id == kDirectionId) {
    m_capture.direction = int32_t(control.GetUInt());
  } else if (id == kOrientationId) {
    m_capture.orientation = int32_t(control.GetUInt());
  } else if (id >= kFirstRowImagesId && id <= kLastRowImagesId) {
    if (control.GetInt() >= 1)
      m_capture.imagesPerRow[id - kFirstRowImagesId] = control.GetInt();
    else
      refusal.SetIntMinMessage(Message(kImagesPerRowLabel), 1), refused = true;
  } else if (id >= kFirstRowTiltId && id <= kLastRowTiltId) {
    const double tilt = control.GetDouble();
    // Both ends are allowed. A value that is not a number fails the two comparisons and is refused
    // as well.
    if (tilt >= -90.0 && tilt <= 90.0)
      m_capture.tiltPerRow[id - kFirstRowTiltId] = tilt;
    else
      refusal.SetRealRangeMessage(Message(kTiltAngleLabel), -90.0, 90.0), refused = true;
  }
  // The list ids and the total store nothing.
  if (refused) {
    Publish(&refusal);
    return;
  }
  // A new row count enables or disables the row fields and changes the total, so these are
  // announced along with the value itself.
  Announce(id);
  for (CtbDataId row = kFirstRowImagesId; row <= kLastRowImagesId; ++row) Announce(row);
  for (CtbDataId row = kFirstRowTiltId; row <= kLastRowTiltId; ++row) Announce(row);
  Announce(kTotalImagesId);
}

// The list ids fill a control with choices, the others answer one value. Choice numbers are the
// values stored: rows count from 1, directions and orientations from 0.
void CqlkQuiltorKernel::GetCaptureValue(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  switch (id) {
    case kCaptureFocalId: control.SetDouble(m_capture.focal); return;
    case kCaptureDistortionId: control.SetDouble(m_capture.distortion); return;
    case kCaptureWidthId: control.SetInt(int32_t(m_capture.imageWidth)); return;
    case kCaptureHeightId: control.SetInt(int32_t(m_capture.imageHeight)); return;
    case kRowCountId: control.SetUInt(uint32_t(m_capture.rowCount)); return;
    case kDirectionId: control.SetUInt(uint32_t(m_capture.direction)); return;
    case kOrientationId: control.SetUInt(uint32_t(m_capture.orientation)); return;
    case kRowCountListId:
      for (int n = 1; n <= kRows; ++n) {
        CtbString text;
        text.FormatInt(n);
        control.AddTextItem(n, text);
      }
      return;
    case kDirectionListId:
      control.AddTextItem(0, Message(kLeftToRightMessage));
      control.AddTextItem(1, Message(kLeftToRightMessage + 1));
      return;
    case kOrientationListId:
      for (int i = 0; i < 4; ++i) control.AddTextItem(i, Message(kFirstOrientationMessage + i));
      return;
    case kTotalImagesId: {
      int total = 0;
      // Rows beyond the row count keep their numbers but are not added: 12, 10 and 8 with two rows
      // give 22. The second limit protects the array, since the row count is stored without a
      // range check.
      for (int row = 0; row < m_capture.rowCount && row < kRows; ++row) total += m_capture.imagesPerRow[row];
      control.SetInt(total);
      return;
    }
    default:
      break;
  }
  if (id >= kFirstRowImagesId && id <= kLastRowImagesId) {
    const int row = int(id - kFirstRowImagesId);
    control.SetInt(m_capture.imagesPerRow[row]);
    // Row indexes start at 0, so the second row, index 1, can be edited from a row count of 2 on.
    control.SetEnabled(m_capture.rowCount >= row + 1);
  } else if (id >= kFirstRowTiltId && id <= kLastRowTiltId) {
    const int row = int(id - kFirstRowTiltId);
    control.SetDouble(m_capture.tiltPerRow[row]);
    control.SetEnabled(m_capture.rowCount >= row + 1);
  }
}

// Writes the working and the applied copy together, so a later LoadGroup does not bring the old
// text back. The index is not checked and must lie within the texts.
void CqlkQuiltorKernel::SetProjectText(int index, const CtbString& text) {
  m_texts.texts[index] = text;
  m_appliedTexts.texts[index] = text;
  Announce(kFirstTextId + index);
}

bool CqlkQuiltorKernel::HasProjectTexts() const {
  return !m_texts.texts[0].IsEmpty() && !m_texts.texts[1].IsEmpty() && !m_texts.texts[2].IsEmpty();
}

// Makes the working copy of a group the one that LoadGroup returns to; other group ids are
// ignored.
void CqlkQuiltorKernel::ApplyGroup(CtbDataId groupId) {
  switch (groupId) {
    case kCaptureGroup: m_appliedCapture = m_capture; break;
    case kTextsGroup: m_appliedTexts = m_texts; break;
    case kCropGroup: m_appliedCrop = m_crop; break;
    default: break;
  }
}

// Replaces a group's working copy by the applied one, which discards edits that were not applied.
// For the crop group just the two switches come from there, while the border widths are read back
// from the crop contours of the first selected shot.
void CqlkQuiltorKernel::LoadGroup(CtbDataId groupId) {
  switch (groupId) {
    case kCaptureGroup: m_capture = m_appliedCapture; return;
    case kTextsGroup: m_texts = m_appliedTexts; return;
    case kCropGroup: break;
    default: return;
  }
  m_crop = m_appliedCrop;
  // A side without a crop contour must read as 0, and so must all sides when no shot is selected
  // or its mask has no contours.
  m_crop.top = m_crop.left = m_crop.right = m_crop.bottom = 0;
  CtbDatabase* database = GetDatabase();
  if (!database) return;
  CtbDequeIterator<int> selection = database->GetSelection(kElementKindShot);
  if (selection.IsDone()) return;
  const int shotId = selection.Current();
  CtbShot* shot = database->GetShot(shotId);
  if (!shot || !shot->HasMask()) return;
  auto* mask = dynamic_cast<CtbMaskContour*>(shot->GetMask());
  if (!mask) return;
  // The crop contours are named after the side and the shot; their nodes give the border widths.
  std::map<std::string, int32_t CropBorders::*> sides;
  for (const char* side : {"top", "left", "right", "bottom"}) {
    char name[96];
    std::snprintf(name, sizeof(name), "_cropborder-%d-%s", shotId, side);
    sides[name] = side[0] == 't' ? &CropBorders::top
                  : side[0] == 'l' ? &CropBorders::left
                  : side[0] == 'r' ? &CropBorders::right
                                   : &CropBorders::bottom;
  }
  for (const auto& [key, contour] : mask->GetContours(0)) {
    auto* polygon = dynamic_cast<CtbPolygon2D*>(contour);
    // A crop border is a polygon of exactly four nodes; one with another count is passed over even
    // when its name fits.
    if (!polygon || polygon->GetNodeCount() != 4) continue;
    const auto side = sides.find(polygon->GetName().ToStdString());
    if (side == sides.end()) continue;
    // The widths depend on the order in which the nodes were laid down. For the right and bottom
    // sides the first node lies on the inner edge and is measured from the far side: in a shot
    // 4000 wide, a right contour starting at x = 3900 gives a border of 100.
    const CtbVect2<double> n0 = polygon->GetNode(0), n1 = polygon->GetNode(1), n2 = polygon->GetNode(2);
    if (side->second == &CropBorders::top) m_crop.top = int32_t(n2.y);
    if (side->second == &CropBorders::left) m_crop.left = int32_t(n1.x);
    if (side->second == &CropBorders::right) m_crop.right = int32_t(shot->GetWidth() - n0.x);
    if (side->second == &CropBorders::bottom) m_crop.bottom = int32_t(shot->GetHeight() - n0.y);
  }
}

// --- Commands ---

void CqlkQuiltorKernel::Execute(CtbDataControl& control) {
  if (control.GetId() == kDeleteShotsCommand) DeleteSelectedShots();
}

void CqlkQuiltorKernel::UpdateCommand(CtbDataControl& control) {
  if (control.GetId() == kDeleteShotsCommand) control.SetEnabled(CanDeleteSelectedShots());
}

// Needs a selected shot and exactly one selected stitch, and is refused in the special mode.
// UpdateCommand uses the answer to enable the command; Execute does not ask again.
bool CqlkQuiltorKernel::CanDeleteSelectedShots() const {
  CtbDatabase* database = GetDatabase();
  if (!database || IsSpecialMode()) return false;
  CtbDequeIterator<int> shots = database->GetSelection(kElementKindShot);
  if (shots.Count() < 1) return false;
  CtbStitch* stitch = GetSelectedStitch();
  if (!stitch) return false;
  // The last grouped shot of a stitch of several shots stays: taking it out would leave the others
  // placed against nothing.
  if (stitch->CountGroupedShots() == 1 && stitch->GetShotCount() > 1) {
    for (; !shots.IsDone(); shots.Next()) {
      const CtbShot* shot = database->GetShot(shots.Current());
      // Shots of group 0 are not grouped, so they may be deleted even while a single grouped shot
      // remains.
      if (shot && shot->GetGroup() != 0) return false;
    }
  }
  return true;
}

void CqlkQuiltorKernel::DeleteSelectedShots() {
  CtbDatabase* database = GetDatabase();
  if (!database || !GetServer()) return;
  const int count = database->GetSelection(kElementKindShot).Count();
  BeginActionGroup(Message(count == 1 ? kDeleteShotMessage : kDeleteShotsMessage));
  // The mosaic kernel's command goes first, while the shots are still in the database, and the
  // shot kernel's command follows. Both sit in one action group, whose label is singular or plural
  // by the number selected.
  GetServer()->ExecuteCommand(CmosKernel::kRemoveShotsCommand);
  GetServer()->ExecuteCommand(CshotKernel::kDeleteShotsCommand);
  EndActionGroup();
}

// --- Stitches and projects ---

void CqlkQuiltorKernel::NewStitch() {
  // Replaces the selected stitch by an empty one while the shots stay. The shots lose their group
  // and get the default focal length in all their camera frames, and the render settings return to
  // their defaults.
  CtbDatabase* database = GetDatabase();
  if (!database) return;
  double focal = 0.0;
  CtbMapIterator<CtbShot*> shots = database->GetShotIterator();
  CtbCameraDevice* device = GetSelectedCameraDevice();
  if (!shots.IsDone() && device) {
    const CtbShot* first = shots.Current();
    const int w = first->GetWidth(), h = first->GetHeight();
    // Converts the default focal length from mm to pixels along the longer side: 3600 pixels on 36
    // mm with a 35 mm default give 3500.
    focal = w >= h ? w / device->GetFilmbackWidth() * m_defaultFocal : h / device->GetFilmbackHeight() * m_defaultFocal;
  }
  for (shots.First(); !shots.IsDone(); shots.Next()) {
    CtbShot* shot = shots.Current();
    shot->SetGroup(0);
    shot->ForEachCameraFrame([&](int frame) { shot->GetCamera().SetFocal(focal, frame); });
  }
  CtbDequeIterator<int> selected = database->GetSelection(kElementKindStitch);
  // The database hands the removed stitch back to its caller, so it is deleted here.
  if (selected.Count() == 1) delete database->RemoveStitch(selected.Current(), true);
  auto* stitch = new CtbStitch();
  stitch->focal = focal;
  const int id = database->AddStitch(stitch, true);
  stitch->id = id;
  // Clearing first leaves the new stitch as the single one selected, without which
  // GetSelectedStitch would return null.
  database->ClearSelection(kElementKindStitch);
  database->Select(id);
  database->GetRenderParams().SetDefaults();
}

void CqlkQuiltorKernel::ResetProject() {
  CtbKernel* kernel = GetMainKernel();
  if (!kernel) return;
  // The qualified call reaches the main kernel's own version. A virtual call would arrive at the
  // application kernel's NewProject, which calls this method again without end.
  kernel->CtbKernel::NewProject();
  CtbDatabase* database = GetDatabase();
  auto* device = new CtbCameraDevice();
  // The name a project file gives a device saved without one: the project reads back as saved.
  device->SetName("Camera Device");
  device->SetFilmback(2, kDefaultFilmBackWidth, kDefaultFilmBackHeight);
  device->SetFov(1, kDefaultFieldOfView);
  device->SetDistortion(1, 0.0);
  device->id = database->AddCameraDevice(device, true);
  database->Select(device->id);
  auto* stitch = new CtbStitch();
  stitch->id = database->AddStitch(stitch, true);
  database->Select(stitch->id);
  // Comes after the device and the stitch were added and selected, so that an untouched new
  // project does not count as changed.
  database->SetModified(false);
  m_16BitImages = 0;
  if (m_mosaicKernel) m_mosaicKernel->ResetState();
}

// Reads a project and brings it to the state the wizard expects: cylindrical output, one pyramid
// level count for its shots and a usable output size. Shots whose level counts contradict each
// other make the load fail with a message and leave a new, empty project.
bool CqlkQuiltorKernel::LoadProject(const CtbString& path) {
  CtbKernel* kernel = GetMainKernel();
  CtbDatabase* database = GetDatabase();
  if (!kernel || !database) return false;
  // The open project goes only for a file that can be read.
  if (!kernel->TryProjectFile(path)) return false;
  kernel->CtbKernel::NewProject();
  // Must precede the read, which creates the shots and passes them to OnShotLoaded through these
  // handlers.
  InstallDatabaseHandlers();
  if (!kernel->CtbKernel::LoadProject(path)) return false;
  // A loaded project is published as a cylindrical movie until told otherwise.
  CtbQuiltorRenderParams& record = database->GetRenderParams();
  const bool sizeMissing = record.width == 0 || record.height == 0;
  if (m_mosaicKernel) {
    record.outputFormat = CmosKernel::kFormatCylindricalQtvr;
    m_mosaicKernel->SetPanoramaTypeFromFormat(record, false);
  }
  // Every shot is matched at one number of pyramid levels.
  int common = 1;
  if (!CommonPyramidLevelCount(*database, common)) {
    ResetProject();
    Inform(Message(kFileLoadErrorMessage));
    return false;
  }
  CtbMapIterator<CtbShot*> shots = database->GetShotIterator();
  // No shot recorded a count of its own, so it is computed from the size of the first shot and
  // used for the rest as well.
  if (common == 1 && !shots.IsDone())
    common = CqlStitchingComputationBasic::ComputePyramidLevelCount(shots.Current()->GetWidth(),
                                                                   shots.Current()->GetHeight());
  for (; !shots.IsDone(); shots.Next()) shots.Current()->SetLevelCount(common);
  // The file's own size decides, before the format's width rules filled it in.
  if (sizeMissing) {
    record.width = m_fallbackWidth;
    record.height = m_fallbackHeight;
  }
  return true;
}

// A count of 1 stands for a shot that has none recorded and fits any other. Counts of 1, 4, 1 give
// 4; 4 and 5 give false; 1 throughout, or no shots, gives 1.
bool CqlkQuiltorKernel::CommonPyramidLevelCount(const CtbDatabase& database, int& common) {
  common = 1;
  for (CtbMapIterator<CtbShot*> shots = database.GetShotIterator(); !shots.IsDone(); shots.Next()) {
    const int count = shots.Current()->GetLevelCount();
    if (count == 1) continue;
    if (common == 1)
      common = count;
    else if (count != common)
      return false;
  }
  return true;
}

// Completes a shot just read from a project. False is returned when its file is not found or no
// picture can be had from it; otherwise the equalisation factor, working size and mask are set
// before the notice goes out, so that receivers meet a finished shot.
bool CqlkQuiltorKernel::OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                                     const CtbString& imageFile) {
  if (!shot) return false;
  // The main kernel finds the shot's picture where the project was and where it is now.
  CtbKernel* kernel = GetMainKernel();
  if (!kernel || !kernel->CheckShotFile(shot, loadedPath, savedPath, imageFile)) return false;
  if (CtbPreferences* preferences = GetPreferences())
    shot->SetEqualizationFactor(float(preferences->GetEqualization()));
  CtbImage* image = shot->GetImage(CtbShot::kFirstFrame);
  if (!image) return false;
  // Only ever raised here: one 16-bit photograph is enough for the whole project, and ResetProject
  // lowers it again.
  if (shot->GetBitsPerChannel() == 16) m_16BitImages = 1;
  // A shot the project records at its photo's working size is kept at that size, as when loaded.
  if (IsReducingWorkingSize() && shot->GetImageSequence()) {
    int w = 0, h = 0;
    // Computed from the photo's full size and compared with the size recorded for the shot; when
    // they differ, the image is left as it is.
    WorkingSize(shot->GetImageSequence()->GetWidth(), shot->GetImageSequence()->GetHeight(), w, h);
    if (w == shot->GetWidth() && h == shot->GetHeight()) KeepImageAtRecordedSize(*shot);
  }
  shot->CreateMask();
  CtbDatabaseShotLoadedNotifier notifier(shot->id);
  Publish(&notifier);
  return true;
}

void CqlkQuiltorKernel::InitShotFieldModes(CtbShot* shot) {
  if (!shot) return;
  // Qualified for the same reason as in ResetProject: the application kernel's InitNewShot leads
  // back to this method.
  if (CtbKernel* kernel = GetMainKernel()) kernel->CtbKernel::InitNewShot(shot);
  if (shot->GetOverlayMode() == 0) {
    shot->SetImageFieldMode(7);
    shot->SetOverlayFieldMode(8);
  } else {
    shot->SetImageFieldMode(8);
  }
}

void CqlkQuiltorKernel::LockFilmBack() {
  // The flag acts when the values are next read, where GetFilmBackValue disables width and height.
  // The announcements make open controls ask again.
  m_filmBackLocked = 1;
  for (CtbDataId id = kFilmBackWidthId; id <= kFirstShotAspectId; ++id) Announce(id);
}

void CqlkQuiltorKernel::UnlockFilmBack() {
  m_filmBackLocked = 0;
  for (CtbDataId id = kFilmBackWidthId; id <= kFirstShotAspectId; ++id) Announce(id);
}

// Sets the size LoadProject falls back on when a file records none, and writes it into the current
// render settings at once.
void CqlkQuiltorKernel::SetFallbackOutputSize(int width, int height) {
  m_fallbackWidth = width;
  m_fallbackHeight = height;
  if (CtbDatabase* database = GetDatabase()) {
    database->GetRenderParams().width = width;
    database->GetRenderParams().height = height;
  }
  Announce(5000033);
}

void CqlkQuiltorKernel::RefreshStitchValues() {
  CtbStitch* stitch = GetSelectedStitch();
  // A stitch without shots has no values worth showing, and the project is then not marked as
  // changed either.
  if (!stitch || stitch->GetShotCount() == 0) return;
  for (CtbDataId id = 5000030; id <= 5000034; ++id) Announce(id);
  GetDatabase()->SetModified(true);
}

// Brings the shots already in the project to the current preference; shots read from a project
// file get it in OnShotLoaded.
void CqlkQuiltorKernel::ApplyEqualizationPreference() {
  CtbPreferences* preferences = GetPreferences();
  CtbDatabase* database = GetDatabase();
  if (!preferences || !database) return;
  for (CtbMapIterator<CtbShot*> shots = database->GetShotIterator(); !shots.IsDone(); shots.Next())
    shots.Current()->SetEqualizationFactor(float(preferences->GetEqualization()));
}
