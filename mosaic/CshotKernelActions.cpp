#include "mosaic/CshotKernelActions.h"

#include <climits>

#include "core/CtbMessageServer.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "mosaic/CshotKernel.h"
#include "mosaic/CshotKernelNotifiers.h"

namespace {
// Edit-menu texts.
constexpr int32_t kAddImageMessage = 4000006;
constexpr int32_t kDeleteImageMessage = 4000007;
constexpr int32_t kAddDeviceMessage = 4000008;
constexpr int32_t kDeleteDeviceMessage = 4000009;
constexpr int32_t kCameraChangeMessage = 4000010;
constexpr int32_t kFilmBackChangeMessage = 4000011;
constexpr int32_t kFocalChangeMessage = 4000012;
constexpr int32_t kDistortionChangeMessage = 4000013;
constexpr int32_t kOverlayChangeMessage = 4000014;
constexpr int32_t kPrincipalPointChangeMessage = 4000022;
constexpr int32_t kScanChangeMessage = 4000023;
}  // namespace

CshotKernel* CshotKernelAction::GetKernel() const { return dynamic_cast<CshotKernel*>(GetOwner()); }

CshotAction::~CshotAction() {
  if (m_owns) delete m_element;
}

// Adding and deleting shots.

CshotAddShotAction::CshotAddShotAction(CtbShot* shot) : CshotAction(-1) {
  m_element = shot;
  m_owns = shot != nullptr;
  SetMessageId(kAddImageMessage);
}

void CshotAddShotAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  const int id = kernel->ApplyAddShot(static_cast<CtbShot*>(m_element), -1);
  if (id == -1) return;
  m_elementId = id;
  m_owns = false;
}

CtbActionKind CshotAddShotAction::GetKind(bool) {
  return m_owns ? kCtbActionKindTransient : kCtbActionKindUndoable;
}

void CshotAddShotAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || m_owns) return;
  if (CtbShot* shot = kernel->ApplyDeleteShot(m_elementId)) {
    m_element = shot;
    m_owns = true;
  }
}

void CshotAddShotAction::Redo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  if (kernel->ApplyAddShot(static_cast<CtbShot*>(m_element), m_elementId) != -1) m_owns = false;
}

CshotDeleteShotAction::CshotDeleteShotAction(int shotId) : CshotAction(shotId) {
  SetMessageId(kDeleteImageMessage);
}

CshotDeleteShotAction::~CshotDeleteShotAction() {
  if (!m_owns) return;
  for (auto& [id, contour] : m_contours) delete contour;
}

void CshotDeleteShotAction::Prepare(bool redo) {
  CshotKernel* kernel = GetKernel();
  if (redo || kernel == nullptr) return;
  CtbDatabase* database = kernel->GetDatabase();
  m_markers = database->GetMarkerDatabase();
  CtbShot* shot = database->GetShot(m_elementId);
  m_element = shot;
  m_contours.clear();
  m_stitches.clear();
  if (shot == nullptr) return;
  if (auto* mask = dynamic_cast<CtbMaskContour*>(shot->GetMask())) {
    for (auto& [frame, contours] : mask->GetFrameMap())
      for (auto& [id, contour] : contours) m_contours.emplace_back(id, contour);
  }
  for (auto it = database->GetStitchIterator(); !it.IsDone(); it.Next()) {
    const CtbStitch* stitch = it.Current();
    StitchMembership record;
    record.member = stitch->members.count(m_elementId) != 0;
    if (auto own = stitch->links.find(m_elementId); own != stitch->links.end()) {
      record.hasOwnLinks = true;
      record.ownLinks = own->second;
    }
    for (const auto& [other, links] : stitch->links) {
      if (other == m_elementId) continue;
      if (auto link = links.find(m_elementId); link != links.end()) record.linksToShot[other] = link->second;
    }
    if (record.member || record.hasOwnLinks || !record.linksToShot.empty()) m_stitches[it.GetKey()] = record;
  }
}

void CshotDeleteShotAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || m_owns) return;
  CtbDatabase* database = kernel->GetDatabase();
  if (database->GetShot(m_elementId) == nullptr) return;

  // No stitch may keep a pointer to the shot once it has left the database.
  for (const auto& [stitchId, record] : m_stitches) {
    CtbStitch* stitch = database->GetStitch(stitchId);
    if (stitch == nullptr) continue;
    stitch->members.erase(m_elementId);
    stitch->links.erase(m_elementId);
    for (auto& [other, links] : stitch->links) links.erase(m_elementId);
  }

  CtbShot* shot = kernel->ApplyDeleteShot(m_elementId);
  if (shot == nullptr) return;
  m_element = shot;
  for (auto& [id, contour] : m_contours) database->RemoveContour(id, true);

  CtbMarkerDatabase& markers = database->GetMarkerDatabase();
  const int fullKeys[CtbMarkerDatabase::kDimensionCount] = {CtbMarkerDatabase::kSetFull, 0, m_elementId, INT_MIN};
  const int reducedKeys[CtbMarkerDatabase::kDimensionCount] = {CtbMarkerDatabase::kSetReduced, 0, m_elementId,
                                                               INT_MIN};
  markers.RemoveAll(CtbMarkerDatabase::kDimensionNumber, fullKeys);
  markers.RemoveAll(CtbMarkerDatabase::kDimensionNumber, reducedKeys);
  markers.ErasePair(m_elementId);
  markers.ErasePair2(m_elementId);
  m_owns = true;
}

CtbActionKind CshotDeleteShotAction::GetKind(bool) {
  return m_owns ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CshotDeleteShotAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  CtbDatabase* database = kernel->GetDatabase();
  for (auto& [id, contour] : m_contours) database->InsertContour(contour, id, true);
  auto* shot = static_cast<CtbShot*>(m_element);
  kernel->ApplyAddShot(shot, m_elementId);
  for (const auto& [stitchId, record] : m_stitches) {
    CtbStitch* stitch = database->GetStitch(stitchId);
    if (stitch == nullptr) continue;
    if (record.member) stitch->members[m_elementId] = shot;
    if (record.hasOwnLinks) stitch->links[m_elementId] = record.ownLinks;
    for (const auto& [other, flag] : record.linksToShot) stitch->links[other][m_elementId] = flag;
  }
  database->GetMarkerDatabase() = m_markers;
  m_owns = false;
}

// Adding and deleting camera devices.

CshotAddCameraDeviceAction::CshotAddCameraDeviceAction(CtbCameraDevice* device) : CshotAction(-1) {
  m_element = device;
  m_owns = device != nullptr;
  SetMessageId(kAddDeviceMessage);
}

void CshotAddCameraDeviceAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  const int id = kernel->ApplyAddCameraDevice(static_cast<CtbCameraDevice*>(m_element), -1);
  if (id == -1) return;
  m_elementId = id;
  m_owns = false;
}

CtbActionKind CshotAddCameraDeviceAction::GetKind(bool) {
  return m_owns ? kCtbActionKindTransient : kCtbActionKindUndoable;
}

void CshotAddCameraDeviceAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || m_owns) return;
  if (CtbCameraDevice* device = kernel->ApplyDeleteCameraDevice(m_elementId)) {
    m_element = device;
    m_owns = true;
  }
}

void CshotAddCameraDeviceAction::Redo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  if (kernel->ApplyAddCameraDevice(static_cast<CtbCameraDevice*>(m_element), m_elementId) != -1) m_owns = false;
}

CshotDeleteCameraDeviceAction::CshotDeleteCameraDeviceAction(int deviceId) : CshotAction(deviceId) {
  SetMessageId(kDeleteDeviceMessage);
}

void CshotDeleteCameraDeviceAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || m_owns) return;
  if (CtbCameraDevice* device = kernel->ApplyDeleteCameraDevice(m_elementId)) {
    m_element = device;
    m_owns = true;
  }
}

CtbActionKind CshotDeleteCameraDeviceAction::GetKind(bool) {
  return m_owns ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CshotDeleteCameraDeviceAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  if (kernel->ApplyAddCameraDevice(static_cast<CtbCameraDevice*>(m_element), m_elementId) != -1) m_owns = false;
}

void CshotDeleteCameraDeviceAction::Redo() { Do(); }

// Cameras.

CshotChangeCameraAction::CshotChangeCameraAction(int frame, const ParameterMap& parameters)
    : m_frame(frame), m_new(parameters) {
  SetMessageId(kCameraChangeMessage);
}

void CshotChangeCameraAction::Prepare(bool redo) {
  CshotKernel* kernel = GetKernel();
  if (redo || kernel == nullptr) return;
  m_old.clear();
  CtbDatabase* database = kernel->GetDatabase();
  for (const auto& [id, parameters] : m_new) {
    const CtbShot* shot = database->GetShot(id);
    CtbCameraParameters old;
    if (shot != nullptr && shot->GetCamera().GetParameters(old, m_frame)) m_old.emplace(id, old);
  }
}

void CshotChangeCameraAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  for (const auto& [id, parameters] : m_new) kernel->ApplyChangeCamera(id, m_frame, parameters);
}

CtbActionKind CshotChangeCameraAction::GetKind(bool) {
  CtbShotCameraChangeNotifier notifier;
  CtbPublisher::Publish(&notifier);
  return m_undoable ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CshotChangeCameraAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  for (const auto& [id, parameters] : m_old) kernel->ApplyChangeCamera(id, m_frame, parameters);
}

void CshotChangeCameraAction::Redo() { Do(); }

// Overlays.

CshotChangeOverlayAction::CshotChangeOverlayAction(int shotId, int mode, const CtbString& file)
    : m_shotId(shotId), m_newMode(mode), m_newFile(file) {
  SetMessageId(kOverlayChangeMessage);
}

void CshotChangeOverlayAction::Prepare(bool redo) {
  CshotKernel* kernel = GetKernel();
  if (redo || kernel == nullptr) return;
  if (const CtbShot* shot = kernel->GetDatabase()->GetShot(m_shotId)) {
    m_oldMode = shot->GetOverlayMode();
    m_oldFile = shot->GetOverlayFile();
  }
}

void CshotChangeOverlayAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeOverlay(m_shotId, m_newMode, m_newFile);
}

void CshotChangeOverlayAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeOverlay(m_shotId, m_oldMode, m_oldFile);
}

void CshotChangeOverlayAction::Redo() { Do(); }

// Camera devices.

namespace {
CtbCameraDevice* FindDevice(CshotKernel* kernel, int deviceId) {
  return kernel != nullptr ? kernel->GetDatabase()->GetCameraDevice(deviceId) : nullptr;
}
}  // namespace

CshotChangeFilmBackInfoAction::CshotChangeFilmBackInfoAction(int deviceId, int state, double width, double height)
    : m_deviceId(deviceId), m_newState(state), m_newWidth(width), m_newHeight(height) {
  SetMessageId(kFilmBackChangeMessage);
}

void CshotChangeFilmBackInfoAction::Prepare(bool redo) {
  if (redo) return;
  if (const CtbCameraDevice* device = FindDevice(GetKernel(), m_deviceId)) {
    m_oldState = device->GetFilmbackState();
    m_oldWidth = device->GetFilmbackWidth();
    m_oldHeight = device->GetFilmbackHeight();
  }
}

void CshotChangeFilmBackInfoAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeFilmBack(m_deviceId, m_newState, m_newWidth, m_newHeight);
}

void CshotChangeFilmBackInfoAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeFilmBack(m_deviceId, m_oldState, m_oldWidth, m_oldHeight);
}

CshotChangeFocalInfoAction::CshotChangeFocalInfoAction(int deviceId, int state, double fov)
    : m_deviceId(deviceId), m_newState(state), m_newFov(fov) {
  SetMessageId(kFocalChangeMessage);
}

void CshotChangeFocalInfoAction::Prepare(bool redo) {
  if (redo) return;
  if (const CtbCameraDevice* device = FindDevice(GetKernel(), m_deviceId)) {
    m_oldState = device->GetFovState();
    m_oldFov = device->GetFov();
  }
}

void CshotChangeFocalInfoAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeFocal(m_deviceId, m_newState, m_newFov);
}

void CshotChangeFocalInfoAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeFocal(m_deviceId, m_oldState, m_oldFov);
}

CshotChangeDistoInfoAction::CshotChangeDistoInfoAction(int deviceId, int state, double value)
    : m_deviceId(deviceId), m_newState(state), m_newValue(value) {
  SetMessageId(kDistortionChangeMessage);
}

void CshotChangeDistoInfoAction::Prepare(bool redo) {
  if (redo) return;
  if (const CtbCameraDevice* device = FindDevice(GetKernel(), m_deviceId)) {
    m_oldState = device->GetDistortionState();
    m_oldValue = device->GetDistortion();
  }
}

void CshotChangeDistoInfoAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeDistortion(m_deviceId, m_newState, m_newValue);
}

void CshotChangeDistoInfoAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeDistortion(m_deviceId, m_oldState, m_oldValue);
}

CshotChangePPointInfoAction::CshotChangePPointInfoAction(int deviceId, int state, double x, double y)
    : m_deviceId(deviceId), m_newState(state), m_newX(x), m_newY(y) {
  SetMessageId(kPrincipalPointChangeMessage);
}

void CshotChangePPointInfoAction::Prepare(bool redo) {
  if (redo) return;
  if (const CtbCameraDevice* device = FindDevice(GetKernel(), m_deviceId)) {
    m_oldState = device->GetPrincipalPointState();
    device->GetPrincipalPoint(m_oldX, m_oldY);
  }
}

void CshotChangePPointInfoAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangePrincipalPoint(m_deviceId, m_newState, m_newX, m_newY);
}

void CshotChangePPointInfoAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangePrincipalPoint(m_deviceId, m_oldState, m_oldX, m_oldY);
}

CshotChangeScanInfoAction::CshotChangeScanInfoAction(int deviceId, int width, int height)
    : m_deviceId(deviceId), m_newWidth(width), m_newHeight(height) {
  SetMessageId(kScanChangeMessage);
}

void CshotChangeScanInfoAction::Prepare(bool redo) {
  if (redo) return;
  if (const CtbCameraDevice* device = FindDevice(GetKernel(), m_deviceId)) {
    m_oldWidth = device->GetImageWidth();
    m_oldHeight = device->GetImageHeight();
  }
}

void CshotChangeScanInfoAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeScan(m_deviceId, m_newWidth, m_newHeight);
}

void CshotChangeScanInfoAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeScan(m_deviceId, m_oldWidth, m_oldHeight);
}

// Transformations.

CshotChangeTransformationAction::CshotChangeTransformationAction(int shotId, int code)
    : m_shotId(shotId), m_newCode(code) {}

CtbString CshotChangeTransformationAction::GetDisplayName() const {
  return CtbMessageServer::GetInstance().GetMessage(CshotKernel::kTransformationChangeMessage);
}

void CshotChangeTransformationAction::Prepare(bool redo) {
  CshotKernel* kernel = GetKernel();
  if (redo || kernel == nullptr) return;
  if (const CtbShot* shot = kernel->GetDatabase()->GetShot(m_shotId)) m_oldCode = shot->GetViewUp();
}

void CshotChangeTransformationAction::Do() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeTransformation(m_shotId, m_newCode);
}

void CshotChangeTransformationAction::Undo() {
  if (CshotKernel* kernel = GetKernel()) kernel->ApplyChangeTransformation(m_shotId, m_oldCode);
}

void CshotChangeTransformationAction::Redo() { Do(); }

// Mask contours.

CshotCreateContourAction::CshotCreateContourAction(int shotId, int frame, CtbPolygon2D* polygon)
    : m_shotId(shotId), m_frame(frame), m_polygon(polygon) {}

CshotCreateContourAction::~CshotCreateContourAction() {
  if (m_owns) delete m_polygon;
}

void CshotCreateContourAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns || m_polygon == nullptr) return;
  const int id = kernel->AddMaskContour(m_shotId, m_frame, m_polygon, -1);
  if (id == -1) return;
  m_contourId = id;
  m_owns = false;
}

CtbActionKind CshotCreateContourAction::GetKind(bool) {
  return m_owns ? kCtbActionKindTransient : kCtbActionKindUndoable;
}

void CshotCreateContourAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || m_owns) return;
  if (CtbPolygon2D* polygon = kernel->RemoveMaskContour(m_shotId, m_frame, m_contourId)) {
    m_polygon = polygon;
    m_owns = true;
  }
}

void CshotCreateContourAction::Redo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr || !m_owns) return;
  if (kernel->AddMaskContour(m_shotId, m_frame, m_polygon, m_contourId) != -1) m_owns = false;
}

CshotRemoveContourAction::CshotRemoveContourAction(int shotId, int frame, const std::set<int>& contourIds)
    : m_shotId(shotId), m_frame(frame), m_contourIds(contourIds) {}

CshotRemoveContourAction::~CshotRemoveContourAction() {
  for (auto& [id, polygon] : m_removed) delete polygon;
}

void CshotRemoveContourAction::Do() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  for (int id : m_contourIds) {
    CtbPolygon2D*& slot = m_removed[id];
    if (slot == nullptr) slot = kernel->RemoveMaskContour(m_shotId, m_frame, id);
  }
}

void CshotRemoveContourAction::Undo() {
  CshotKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  for (auto& [id, polygon] : m_removed) {
    if (polygon != nullptr && kernel->AddMaskContour(m_shotId, m_frame, polygon, id) != -1) polygon = nullptr;
  }
}
