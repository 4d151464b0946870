#include "mosaic/CshotKernel.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CshotKernelActions.h"
#include "mosaic/CshotKernelNotifiers.h"

namespace {
constexpr const char* kSwitchOverlayTypesName = "Switch Overlay Types";

}  // namespace

void CshotKernel::RegisterIds() { RegisterIdRanges(4000000, 4000007, 4000008, 4000073, 4000074, 4000086); }

// Selection.

int CshotKernel::SelectedId(int kind) const {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kind)) return -1;
  CtbDequeIterator<int> it = database->GetSelection(kind);
  return it.Count() == 1 ? it.Current() : -1;
}

CtbShot* CshotKernel::SelectedShot() const {
  const int id = SelectedId(kElementKindShot);
  return id == -1 ? nullptr : GetDatabase()->GetShot(id);
}

CtbCameraDevice* CshotKernel::SelectedCameraDevice() const {
  const int id = SelectedId(kElementKindCameraDevice);
  return id == -1 ? nullptr : GetDatabase()->GetCameraDevice(id);
}

std::set<int> CshotKernel::SelectedShotIds() const {
  std::set<int> ids;
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kElementKindShot)) return ids;
  for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.insert(it.Current());
  return ids;
}

CtbMaskContour* CshotKernel::ContourMaskOf(int shotId) const {
  CtbDatabase* database = GetDatabase();
  CtbShot* shot = database != nullptr ? database->GetShot(shotId) : nullptr;
  return shot != nullptr ? dynamic_cast<CtbMaskContour*>(shot->GetMask()) : nullptr;
}

// Settings groups.

void CshotKernel::LoadGroup(CtbDataId groupId) {
  CtbShot* shot = SelectedShot();
  if (shot == nullptr) return;
  CtbCameraParameters parameters;
  const int frame = GetDatabase()->GetCurrentFrame();
  switch (groupId) {
    case kRotationGroup:
      if (shot->GetCamera().GetParameters(parameters, frame))
        std::copy(std::begin(parameters.rotation.m), std::end(parameters.rotation.m), m_rotation);
      break;
    case kCentreGroup:
      if (shot->GetCamera().GetParameters(parameters, frame)) {
        m_centre[0] = parameters.centre.x;
        m_centre[1] = parameters.centre.y;
        m_centre[2] = parameters.centre.z;
      }
      break;
    case kPrincipalPointGroup:
      if (shot->GetCamera().GetParameters(parameters, frame)) {
        m_principalPoint[0] = parameters.principalX;
        m_principalPoint[1] = parameters.principalY;
      }
      break;
    case kOverlayGroup:
      m_overlayMode = shot->GetOverlayMode();
      m_overlayFile = shot->GetOverlayFile();
      break;
    default:
      break;
  }
}

void CshotKernel::ApplyGroup(CtbDataId groupId) {
  switch (groupId) {
    case kRotationGroup:
    case kCentreGroup:
    case kPrincipalPointGroup:
      ApplyCameraGroup(groupId);
      break;
    case kOverlayGroup:
      ApplyOverlayGroup();
      break;
    default:
      break;
  }
}

// Each selected shot whose part differs from the scratch gets its own camera change; a shot that
// already matches, or has no parameters for the frame, is passed over and the walk goes on.
void CshotKernel::ApplyCameraGroup(CtbDataId groupId) {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kElementKindShot)) return;
  const int frame = database->GetCurrentFrame();
  std::vector<int> ids;
  for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  for (int id : ids) {
    CtbShot* shot = database->GetShot(id);
    if (shot == nullptr) continue;
    CtbCameraParameters parameters;
    if (!shot->GetCamera().GetParameters(parameters, frame)) continue;
    bool differs = false;
    if (groupId == kRotationGroup) {
      differs = !std::equal(std::begin(m_rotation), std::end(m_rotation), std::begin(parameters.rotation.m));
      std::copy(std::begin(m_rotation), std::end(m_rotation), parameters.rotation.m);
    } else if (groupId == kCentreGroup) {
      const CtbVect3<double> centre(m_centre[0], m_centre[1], m_centre[2]);
      differs = !(parameters.centre == centre);
      parameters.centre = centre;
    } else {
      differs = parameters.principalX != m_principalPoint[0] || parameters.principalY != m_principalPoint[1];
      parameters.principalX = m_principalPoint[0];
      parameters.principalY = m_principalPoint[1];
    }
    if (differs) ChangeCamera(id, frame, parameters);
  }
}

void CshotKernel::ApplyOverlayGroup() {
  CtbDatabase* database = GetDatabase();
  if (database == nullptr || !database->HasSelection(kElementKindShot)) return;
  if (m_overlayMode == 1 && m_overlayFile.IsEmpty()) {
    CtbMessagePromptNotifier prompt(Message(kInconsistentOverlayMessage), plat::kPromptIconInformation,
                                    plat::kPromptButtonsOk);
    Publish(&prompt);
    return;
  }
  std::vector<int> ids;
  for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  for (int id : ids) {
    const CtbShot* shot = database->GetShot(id);
    if (shot == nullptr) continue;
    if (shot->GetOverlayMode() == m_overlayMode && shot->GetOverlayFile() == m_overlayFile) continue;
    ChangeOverlay(id, m_overlayMode, m_overlayFile);
  }
}

// Commands.

void CshotKernel::Execute(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  if (id == kDeleteShotsCommand) {
    DeleteSelectedShots();
  } else if (id == kReloadShotsCommand) {
    ReloadSelectedShots();
  } else if (id >= kFirstTransformationCommand && id <= kLastTransformationCommand) {
    ChangeTransformations(id - kFirstTransformationCommand);
  } else if (id == kDeleteMaskContoursCommand) {
    DeleteSelectedMaskContours();
  }
}

void CshotKernel::UpdateCommand(CtbDataControl& control) {
  const CtbDataId id = control.GetId();
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  if (id == kDeleteShotsCommand) {
    bool enabled = false;
    for (int shotId : SelectedShotIds()) {
      const CtbShot* shot = database->GetShot(shotId);
      if (shot != nullptr && shot->GetGroup() == 0) enabled = true;
    }
    control.SetEnabled(enabled);
  } else if (id == kReloadShotsCommand) {
    control.SetEnabled(true);
  } else if (id >= kFirstTransformationCommand && id <= kLastTransformationCommand) {
    UpdateTransformationCommand(control, id - kFirstTransformationCommand);
  } else if (id == kDeleteMaskContoursCommand) {
    control.SetEnabled(HasSelectedMaskContour(nullptr));
  }
}

void CshotKernel::UpdateTransformationCommand(CtbDataControl& control, int code) {
  control.SetEnabled(false);
  control.SetChar(0);
  const std::set<int> ids = SelectedShotIds();
  if (ids.empty()) return;
  control.SetEnabled(true);
  bool all = true;
  for (int id : ids) {
    const CtbShot* shot = GetDatabase()->GetShot(id);
    if (shot == nullptr || shot->GetViewUp() != code) all = false;
  }
  control.SetChar(all ? 1 : 0);
}

void CshotKernel::DeleteSelectedShots() {
  const std::set<int> ids = SelectedShotIds();
  if (ids.empty()) return;
  BeginActionGroup(Message(kDeleteShotMessage));
  for (int id : ids) DeleteShot(id);
  EndActionGroup();
}

void CshotKernel::ReloadSelectedShots() {
  for (int id : SelectedShotIds()) {
    CtbShot* shot = GetDatabase()->GetShot(id);
    if (shot == nullptr) continue;
    if (CtbImageSequence* sequence = shot->GetImageSequence()) sequence->Flush();
    CheckShotFile(shot);
  }
}

bool CshotKernel::HasSelectedMaskContour(std::set<int>* ids) const {
  const int shotId = SelectedId(kElementKindShot);
  CtbMaskContour* mask = shotId == -1 ? nullptr : ContourMaskOf(shotId);
  if (mask == nullptr) return false;
  CtbDatabase* database = GetDatabase();
  bool found = false;
  for (const auto& [contourId, contour] : std::as_const(*mask).GetContours(database->GetCurrentFrame())) {
    if (!database->IsSelected(contourId)) continue;
    found = true;
    if (ids != nullptr) ids->insert(contourId);
  }
  return found;
}

void CshotKernel::DeleteSelectedMaskContours() {
  std::set<int> ids;
  if (!HasSelectedMaskContour(&ids)) return;
  PostRemoveContours(SelectedId(kElementKindShot), GetDatabase()->GetCurrentFrame(), ids);
}

// Posting edits.

int CshotKernel::AddShot(CtbShot* shot) {
  if (shot == nullptr) return -1;
  m_lastAddedId = -1;
  SubmitAction(new CshotAddShotAction(shot), false);
  return m_lastAddedId;
}

void CshotKernel::DeleteShot(int shotId) { SubmitAction(new CshotDeleteShotAction(shotId), false); }

int CshotKernel::AddCameraDevice(CtbCameraDevice* device) {
  if (device == nullptr) return -1;
  m_lastAddedId = -1;
  SubmitAction(new CshotAddCameraDeviceAction(device), false);
  return m_lastAddedId;
}

void CshotKernel::DeleteCameraDevice(int deviceId) {
  SubmitAction(new CshotDeleteCameraDeviceAction(deviceId), false);
}

void CshotKernel::ChangeCamera(int shotId, int frame, const CtbCameraParameters& parameters) {
  SubmitAction(new CshotChangeCameraAction(frame, {{shotId, parameters}}), false);
}

void CshotKernel::ChangeOverlay(int shotId, int mode, const CtbString& file) {
  SubmitAction(new CshotChangeOverlayAction(shotId, mode, file), false);
}

void CshotKernel::ChangeTransformation(int shotId, int code) {
  SubmitAction(new CshotChangeTransformationAction(shotId, code), false);
}

void CshotKernel::ChangeTransformations(int code) {
  const std::set<int> ids = SelectedShotIds();
  BeginActionGroup(Message(kTransformationChangeMessage));
  for (int id : ids) ChangeTransformation(id, code);
  EndActionGroup();
}

void CshotKernel::ChangeFilmBack(int deviceId, int state, double width, double height) {
  SubmitAction(new CshotChangeFilmBackInfoAction(deviceId, state, width, height), false);
}

void CshotKernel::ChangeFocal(int deviceId, int state, double fovDegrees) {
  SubmitAction(new CshotChangeFocalInfoAction(deviceId, state, fovDegrees), false);
}

void CshotKernel::ChangeDistortion(int deviceId, int state, double value) {
  SubmitAction(new CshotChangeDistoInfoAction(deviceId, state, value), false);
}

void CshotKernel::ChangePrincipalPoint(int deviceId, int state, double x, double y) {
  SubmitAction(new CshotChangePPointInfoAction(deviceId, state, x, y), false);
}

void CshotKernel::ChangeScan(int deviceId, int width, int height) {
  SubmitAction(new CshotChangeScanInfoAction(deviceId, width, height), false);
}

void CshotKernel::SwitchOverlayTypes() {
  BeginActionGroup(CtbString(kSwitchOverlayTypesName));
  for (int id : SelectedShotIds()) {
    const CtbShot* shot = GetDatabase()->GetShot(id);
    if (shot == nullptr) continue;
    if (shot->GetOverlayMode() == 2)
      ChangeOverlay(id, 3, CtbString());
    else if (shot->GetOverlayMode() == 3)
      ChangeOverlay(id, 2, CtbString());
  }
  EndActionGroup();
  CtbShotOverlayChangeNotifier notifier;
  Publish(&notifier);
}

void CshotKernel::BeginCameraEdit(const std::set<int>& shotIds, bool undoable) {
  CtbDatabase* database = GetDatabase();
  const int frame = database->GetCurrentFrame();
  CshotChangeCameraAction::ParameterMap parameters;
  for (int id : shotIds) {
    const CtbShot* shot = database->GetShot(id);
    CtbCameraParameters current;
    if (shot != nullptr && shot->GetCamera().GetParameters(current, frame)) parameters.emplace(id, current);
  }
  auto* action = new CshotChangeCameraAction(frame, parameters);
  action->SetContinuous();
  action->SetUndoable(undoable);
  SubmitAction(action, false);
}

void CshotKernel::UpdateCameraEdit(const std::map<int, CtbCameraParameters>& parameters) {
  auto* action = dynamic_cast<CshotChangeCameraAction*>(GetPendingAction());
  if (action == nullptr) return;
  action->SetNewParameters(parameters);
  SubmitAction(action, false);
}

void CshotKernel::EndCameraEdit(bool commit) {
  if (dynamic_cast<CshotChangeCameraAction*>(GetPendingAction()) == nullptr) return;
  if (commit)
    CommitPendingAction();
  else
    CancelPendingAction();
}

// Applying edits.

int CshotKernel::ApplyAddShot(CtbShot* shot, int id) {
  CtbDatabase* database = GetDatabase();
  if (id == -1) {
    id = database->AddShot(shot, true);
    if (id == -1) return -1;
  } else if (!database->InsertShot(shot, id, true)) {
    return -1;
  }
  shot->id = id;
  m_lastAddedId = id;
  CtbAddShotNotifier notifier(id);
  Publish(&notifier);
  return id;
}

CtbShot* CshotKernel::ApplyDeleteShot(int shotId) {
  CtbShot* shot = GetDatabase()->RemoveShot(shotId, true);
  if (shot == nullptr) return nullptr;
  CtbReleaseShotNotifier notifier(shotId);
  Publish(&notifier);
  return shot;
}

int CshotKernel::ApplyAddCameraDevice(CtbCameraDevice* device, int id) {
  CtbDatabase* database = GetDatabase();
  if (id == -1) {
    id = database->AddCameraDevice(device, true);
    if (id == -1) return -1;
  } else if (!database->InsertCameraDevice(device, id, true)) {
    return -1;
  }
  device->id = id;
  m_lastAddedId = id;
  CtbAddCameraDeviceNotifier notifier(id);
  Publish(&notifier);
  return id;
}

CtbCameraDevice* CshotKernel::ApplyDeleteCameraDevice(int deviceId) {
  CtbCameraDevice* device = GetDatabase()->RemoveCameraDevice(deviceId, true);
  if (device == nullptr) return nullptr;
  CtbReleaseCameraDeviceNotifier notifier(deviceId);
  Publish(&notifier);
  return device;
}

void CshotKernel::ApplyChangeCamera(int shotId, int frame, const CtbCameraParameters& parameters) {
  CtbDatabase* database = GetDatabase();
  CtbShot* shot = database->GetShot(shotId);
  if (shot == nullptr) return;
  shot->GetCamera().SetParameters(parameters, frame);
  for (CtbDataId id : {kCentreId, kCameraPrincipalPointId, kRotationId, kFocalId, kFocal35Id, kAspectId,
                       kCameraDistortionId})
    Refresh(id);
  database->SetModified(true);
  CtbShotCameraChangeNotifier notifier;
  Publish(&notifier);
}

void CshotKernel::ApplyChangeOverlay(int shotId, int mode, const CtbString& file) {
  CtbDatabase* database = GetDatabase();
  CtbShot* shot = database->GetShot(shotId);
  if (shot == nullptr) return;
  shot->SetOverlayMode(mode);
  shot->OpenOverlay(file);
  Refresh(kOverlayModeId);
  Refresh(kOverlayFileId);
  database->SetModified(true);
}

void CshotKernel::ApplyChangeTransformation(int shotId, int code) {
  CtbShot* shot = GetDatabase()->GetShot(shotId);
  if (shot == nullptr) return;
  CtbShotTransformationChangeNotifier notifier(shotId);
  notifier.previousCodes[shotId] = shot->GetViewUp();
  shot->SetViewUp(code);
  Publish(&notifier);
}

void CshotKernel::ApplyChangeFilmBack(int deviceId, int state, double width, double height) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  device->SetFilmback(state, width, height);
  for (CtbDataId id : {kFilmbackStateId, kFilmbackWidthId, kFilmbackHeightId, kFilmbackAspectId}) Refresh(id);
}

void CshotKernel::ApplyChangeFocal(int deviceId, int state, double fovDegrees) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  device->SetFov(state, fovDegrees);
  for (CtbDataId id : {kFovStateId, kFovId, kDeviceFocalLengthId}) Refresh(id);
}

void CshotKernel::ApplyChangeDistortion(int deviceId, int state, double value) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  device->SetDistortion(state, value);
  Refresh(kDistortionStateId);
  Refresh(kDistortionId);
}

void CshotKernel::ApplyChangePrincipalPoint(int deviceId, int state, double x, double y) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  device->SetPrincipalPoint(state, x, y);
  Refresh(kPrincipalPointStateId);
  Refresh(kPrincipalPointId);
}

void CshotKernel::ApplyChangeScan(int deviceId, int width, int height) {
  CtbCameraDevice* device = GetDatabase()->GetCameraDevice(deviceId);
  if (device == nullptr) return;
  device->SetImageSize(width, height);
  Refresh(kScanWidthId);
  Refresh(kScanHeightId);
}

// Missing image files.

namespace {
// Whether the sequence delivers its first frame.
bool DeliversFrame(CtbImageSequence* sequence) {
  return sequence != nullptr && sequence->GetImage(sequence->GetFirstFrame()) != nullptr;
}
}  // namespace

bool CshotKernel::CheckImageSequence(CtbImageSequence* sequence, CtbString& path) {
  if (sequence == nullptr) return true;
  if (DeliversFrame(sequence)) return true;
  // The name comes from the project file: it is expanded by string operations, never as a format.
  const int frame = sequence->GetFirstFrame();
  CtbString name = sequence->GetImageName(frame);
  if (name.IsEmpty())
    name = MakeSequenceFrameName(frame, path, sequence->GetFirstFrame(), sequence->GetLastFrame(),
                                 sequence->GetStep());
  if (name.IsEmpty()) name = path;
  CtbShotNotFoundNotifier notifier(name);
  Publish(&notifier);
  path = notifier.answered ? notifier.text : CtbString();
  return false;
}

bool CshotKernel::CheckShotFile(CtbShot* shot) {
  if (shot == nullptr) return false;
  CtbString path = shot->GetImageFile();
  if (CheckImageSequence(shot->GetImageSequence(), path)) return true;
  if (path.IsEmpty()) return false;
  shot->OpenImageSequence(path, shot->GetImagePlaneKind(), shot->GetFirstFrame(), shot->GetLastFrame(),
                          shot->GetFrameStep());
  GetDatabase()->SetModified(true);
  if (!DeliversFrame(shot->GetImageSequence())) return false;
  CtbShotSequenceChangeNotifier notifier(shot->id);
  Publish(&notifier);
  return true;
}

void CshotKernel::CheckAllShotFiles() {
  CtbDatabase* database = GetDatabase();
  std::vector<int> failed;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    if (CheckShotFile(it.Current())) continue;
    database->SetModified(true);
    failed.push_back(it.GetKey());
  }
  for (int id : failed) {
    // Out of every stitch first, so that none keeps a pointer to the deleted shot.
    for (auto it = database->GetStitchIterator(); !it.IsDone(); it.Next()) {
      CtbStitch* stitch = it.Current();
      stitch->members.erase(id);
      stitch->links.erase(id);
      for (auto& [other, links] : stitch->links) links.erase(id);
    }
    delete database->RemoveShot(id, true);
  }
}

// Mask contours.

int CshotKernel::AddMaskContour(int shotId, int frame, CtbPolygon2D* polygon, int contourId) {
  // Checked first, so that a polygon is never filed without the mask that lists it.
  CtbMaskContour* mask = ContourMaskOf(shotId);
  if (mask == nullptr || polygon == nullptr) return -1;
  const int id = InsertContour(polygon, contourId);
  if (id == -1) return -1;
  mask->AddContour(polygon, id, frame);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
  return id;
}

CtbPolygon2D* CshotKernel::RemoveMaskContour(int shotId, int frame, int contourId) {
  // Checked first, so that a polygon taken out of the database is always handed back.
  CtbMaskContour* mask = ContourMaskOf(shotId);
  if (mask == nullptr) return nullptr;
  CtbPolygon2D* polygon = RemoveContour(contourId);
  if (polygon == nullptr) return nullptr;
  mask->RemoveContour(contourId, frame);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
  return polygon;
}

int CshotKernel::PostCreateContour(int shotId, int frame, CtbPolygon2D* polygon) {
  return SubmitAction(new CshotCreateContourAction(shotId, frame, polygon), false);
}

int CshotKernel::PostRemoveContours(int shotId, int frame, const std::set<int>& contourIds) {
  return SubmitAction(new CshotRemoveContourAction(shotId, frame, contourIds), false);
}

void CshotKernel::ReplaceContours(const ContourMap& contours) {
  Editor::ReplaceContours(contours);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
}

void CshotKernel::SetContourNodes(int id, const PointMap& points) {
  Editor::SetContourNodes(id, points);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
}

int CshotKernel::InsertContourNode(int id, const NodeIterator& before, const CtbVect2<double>& point) {
  const int count = Editor::InsertContourNode(id, before, point);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
  return count;
}

CtbPolygon2D* CshotKernel::DeleteContourNodes(int id, const IteratorList& nodes) {
  CtbPolygon2D* polygon = Editor::DeleteContourNodes(id, nodes);
  if (polygon == nullptr) return nullptr;
  // The rebuilt polygon replaces the old one in the frame of the selected shot's mask that lists
  // it; a contour that mask does not list is left alone, so no other mask keeps a freed pointer.
  const int shotId = SelectedId(kElementKindShot);
  CtbMaskContour* mask = shotId == -1 ? nullptr : ContourMaskOf(shotId);
  int frame = 0;
  bool listed = false;
  if (mask != nullptr) {
    for (const auto& [f, contours] : mask->GetFrameMap()) {
      if (contours.count(id) != 0) {
        frame = f;
        listed = true;
        break;
      }
    }
  }
  if (!listed) {
    delete polygon;
    return nullptr;
  }
  delete RemoveMaskContour(shotId, frame, id);
  AddMaskContour(shotId, frame, polygon, id);
  CshotPolygon2DNotifier notifier;
  Publish(&notifier);
  return polygon;
}
