/*
 * Undoable edits of a panorama stitch: adding, removing, stitching and unstitching shots, changing
 * focal and distortion, equalising, closing the panorama, calibrating and setting the horizon.
 * Prepare captures the old state, and only when it is not a redo, so the snapshot that Undo relies
 * on is never replaced by a later one. Do then hands the work to the kernel, and several actions
 * let its result decide in GetKind whether the step is undoable or transient. Undo and Redo either
 * call the opposite kernel operation or write recorded values straight back into the stitch, its
 * shots and the marker database. Direct writes end with a published stitch change, once the values
 * are in place.
 */
#include "mosaic/CmosKernelActions.h"

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "stitch/CtbIndexTable.h"

namespace {
// Edit-menu texts.
constexpr int32_t kShotAddedMessage = 5000046;
constexpr int32_t kShotRemovedMessage = 5000047;
constexpr int32_t kShotPreparedMessage = 5000048;
constexpr int32_t kAutoAdjustMessage = 5000049;
constexpr int32_t kFocalDistortionMessage = 5000050;
constexpr int32_t kFocalMessage = 5000051;
constexpr int32_t kDistortionMessage = 5000052;
constexpr int32_t kNothingMessage = 5000053;
constexpr int32_t kClosePanoramaMessage = 5000055;
constexpr int32_t kEqualizeMessage = 5000056;
constexpr int32_t kStitchMessage = 5000057;
constexpr int32_t kUnstitchMessage = 5000058;


void PublishStitchChange() {
  CmosStitchNotifier notifier;
  CtbPublisher::Publish(&notifier);
}

// Covers each shot in the database, not just the members of one stitch. A shot whose first frame
// yields no parameters gets no entry, so a later write leaves it alone.
std::map<int, CtbCameraParameters> FirstFrameCameras(const CtbDatabase& database) {
  std::map<int, CtbCameraParameters> cameras;
  for (auto it = database.GetShotIterator(); !it.IsDone(); it.Next()) {
    CtbCameraParameters camera;
    if (it.Current()->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) cameras[it.GetKey()] = camera;
  }
  return cameras;
}

// Counterpart of FirstFrameCameras. Entries are looked up again by shot number, so one whose shot
// is no longer in the database is skipped, and shots without an entry keep their present camera.
void WriteFirstFrameCameras(CtbDatabase& database, const std::map<int, CtbCameraParameters>& cameras) {
  for (const auto& [id, camera] : cameras)
    if (CtbShot* shot = database.GetShot(id)) shot->GetCamera().SetParameters(camera, CtbCamera::kFirstFrame);
}

// Multiplies the reference focal by `factor`, unless it is not finite (a stitch without focal).
void ScaleReference(CtbStitch& stitch, double numerator, double denominator) {
  // A zero on either side leaves the reference focal as it is, since the ratio would divide by
  // zero or wipe the reference out for good. Otherwise a reference of 2000 with focals 1100 over
  // 1000 becomes 2200.
  if (numerator == 0.0 || denominator == 0.0) return;
  stitch.panoramaCamera.focal *= numerator / denominator;
}
}  // namespace

// Gives null when the owner is missing or is another kind of kernel, which is why the actions test
// the result before using it.
CmosKernel* CmosKernelAction::GetKernel() const { return dynamic_cast<CmosKernel*>(GetOwner()); }

// Membership.

void CmosAddRemoveShotAction::Prepare(bool redo) {
  // The shot is looked up while it is still in the database and kept for Do and Undo, so putting
  // it back does not depend on finding it by number again.
  CmosKernel* kernel = GetKernel();
  if (redo || kernel == nullptr) return;
  m_shot = kernel->GetDatabase()->GetShot(m_shotId);
}

CmosAddShotToStitchAction::CmosAddShotToStitchAction(CtbStitch* stitch, int shotId)
    : CmosAddRemoveShotAction(stitch, shotId) {
  SetMessageId(kShotAddedMessage);
}

void CmosAddShotToStitchAction::Do() {
  if (CmosKernel* kernel = GetKernel()) m_result = kernel->AddShotToStitch(m_stitch, m_shot, m_shotId);
}

void CmosAddShotToStitchAction::Undo() {
  // Undone only if the kernel reported success; otherwise a shot that this action did not add
  // would be taken out of the stitch.
  if (CmosKernel* kernel = GetKernel(); kernel != nullptr && m_result)
    kernel->RemoveShotFromStitch(m_stitch, m_shotId);
}

CmosRemoveShotFromStitchAction::CmosRemoveShotFromStitchAction(CtbStitch* stitch, int shotId)
    : CmosAddRemoveShotAction(stitch, shotId) {
  SetMessageId(kShotRemovedMessage);
}

void CmosRemoveShotFromStitchAction::Do() {
  if (CmosKernel* kernel = GetKernel()) m_result = kernel->RemoveShotFromStitch(m_stitch, m_shotId);
}

void CmosRemoveShotFromStitchAction::Undo() {
  if (CmosKernel* kernel = GetKernel(); kernel != nullptr && m_result)
    kernel->AddShotToStitch(m_stitch, m_shot, m_shotId);
}

// The base gets a null stitch because deleting markers needs only the shot number.
CmosDeleteShotMarkersAction::CmosDeleteShotMarkersAction(int shotId) : CmosAddRemoveShotAction(nullptr, shotId) {
  SetMessageId(kShotPreparedMessage);
}

void CmosDeleteShotMarkersAction::Prepare(bool redo) {
  CmosAddRemoveShotAction::Prepare(redo);
  // Takes the whole marker database rather than this shot's part, so Undo replaces all markers.
  // Marker changes made after Do must therefore be undone first, or they are lost.
  if (CmosKernel* kernel = GetKernel(); kernel != nullptr && !redo) m_markers = kernel->GetDatabase()->GetMarkerDatabase();
}

void CmosDeleteShotMarkersAction::Do() {
  if (CmosKernel* kernel = GetKernel()) kernel->DeleteShotMarkers(m_shotId);
}

// The erased markers come back as they were, numbers included, rather than detected anew.
void CmosDeleteShotMarkersAction::Undo() {
  if (CmosKernel* kernel = GetKernel()) kernel->GetDatabase()->GetMarkerDatabase() = m_markers;
}

// Stitching and unstitching.

CmosStitchShotAction::CmosStitchShotAction(CtbStitch* stitch, int shotId, int frame, bool force)
    : m_stitch(stitch), m_shotId(shotId), m_frame(frame), m_force(force) {}

CtbString CmosStitchShotAction::GetDisplayName() const { return Message(kStitchMessage); }

// Fills either snapshot: m_before from Prepare and m_after from SaveAfterState. It holds what
// Restore writes back: the shot's camera at m_frame, its group, all markers and all links of the
// stitch.
void CmosStitchShotAction::Record(State& state) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  CtbDatabase* database = kernel->GetDatabase();
  if (const CtbShot* shot = database->GetShot(m_shotId)) {
    // The return value is kept so that Restore can tell a recorded camera from an unfilled one.
    state.hasCamera = shot->GetCamera().GetParameters(state.camera, m_frame);
    state.group = shot->GetGroup();
  }
  state.markers = database->GetMarkerDatabase();
  if (m_stitch != nullptr) state.links = m_stitch->links;
}

void CmosStitchShotAction::Restore(const State& state) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  CtbDatabase* database = kernel->GetDatabase();
  if (CtbShot* shot = database->GetShot(m_shotId)) {
    // Without a recorded camera the present parameters stay, while the group is put back in either
    // case.
    if (state.hasCamera) shot->GetCamera().SetParameters(state.camera, m_frame);
    shot->SetGroup(state.group);
  }
  database->GetMarkerDatabase() = state.markers;
  if (m_stitch != nullptr) m_stitch->links = state.links;
  PublishStitchChange();
}

void CmosStitchShotAction::Prepare(bool redo) {
  if (!redo) Record(m_before);
}

// The one step that differs between stitching and unstitching; recording, kind, undo and redo are
// shared with CmosUnstitchShotAction.
bool CmosStitchShotAction::Run(CmosKernel& kernel) { return kernel.StitchShot(m_stitch, m_shotId, m_force, true); }

void CmosStitchShotAction::SaveAfterState() { Record(m_after); }

void CmosStitchShotAction::Do() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  m_result = Run(*kernel);
  // Must follow Run, since the snapshot is what Redo restores. It is taken on failure too, but
  // GetKind then reports the action as transient.
  SaveAfterState();
}

CtbActionKind CmosStitchShotAction::GetKind(bool) {
  return m_result ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CmosStitchShotAction::Undo() { Restore(m_before); }

// Puts back the recorded outcome instead of stitching again, so a redo gives the same cameras,
// links and markers as the first run.
void CmosStitchShotAction::Redo() { Restore(m_after); }

CmosUnstitchShotAction::CmosUnstitchShotAction(CtbStitch* stitch, int shotId, int frame, bool force)
    : CmosStitchShotAction(stitch, shotId, frame, force) {}

CtbString CmosUnstitchShotAction::GetDisplayName() const { return Message(kUnstitchMessage); }

bool CmosUnstitchShotAction::Run(CmosKernel& kernel) { return kernel.UnstitchShot(m_stitch, m_shotId, m_force); }

// Focal and distortion.

CmosChangeFocalDistoAction::CmosChangeFocalDistoAction(CtbStitch* stitch, const ValueMap& focals,
                                                       const ValueMap& distortions)
    : m_stitch(stitch), m_focals(focals), m_distortions(distortions) {}

CtbString CmosChangeFocalDistoAction::GetDisplayName() const {
  // The text follows from which maps hold values: both filled gives the combined text, one filled
  // gives its own, and two empty maps give the text for no change.
  if (!m_focals.empty() && !m_distortions.empty()) return Message(kFocalDistortionMessage);
  if (!m_focals.empty()) return Message(kFocalMessage);
  if (!m_distortions.empty()) return Message(kDistortionMessage);
  return Message(kNothingMessage);
}

void CmosChangeFocalDistoAction::Prepare(bool redo) {
  CmosKernel* kernel = GetKernel();
  if (redo || kernel == nullptr || m_stitch == nullptr) return;
  m_beforeFocal = m_stitch->focal;
  m_beforeDistortion = m_stitch->distortion;
  // Cameras of all shots are saved along with the stitch values, because Undo rewrites both and
  // they have to come from the same moment.
  m_beforeCameras = FirstFrameCameras(*kernel->GetDatabase());
}

void CmosChangeFocalDistoAction::Do() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  m_result = kernel->ChangeFocalDisto(m_stitch, m_focals, m_distortions);
  // On failure the after values stay unset; GetKind then answers transient, so it has to be asked
  // after Do.
  if (!m_result) return;
  m_afterFocal = m_stitch->focal;
  m_afterDistortion = m_stitch->distortion;
  m_afterCameras = FirstFrameCameras(*kernel->GetDatabase());
}

CtbActionKind CmosChangeFocalDistoAction::GetKind(bool) {
  return m_result ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CmosChangeFocalDistoAction::Apply(const std::map<int, CtbCameraParameters>& cameras, double focal,
                                       double distortion) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  WriteFirstFrameCameras(*kernel->GetDatabase(), cameras);
  // The stitch's values go through the kernel here, after the cameras are written, unlike the
  // automatic adjustment, which sets the fields itself.
  kernel->SetStitchFocalDisto(m_stitch, focal, distortion);
}

void CmosChangeFocalDistoAction::Undo() { Apply(m_beforeCameras, m_beforeFocal, m_beforeDistortion); }

void CmosChangeFocalDistoAction::Redo() { Apply(m_afterCameras, m_afterFocal, m_afterDistortion); }

// Automatic adjustment.

CmosAutoAdjustAction::CmosAutoAdjustAction(CtbStitch* stitch) : m_stitch(stitch) {}

CtbString CmosAutoAdjustAction::GetDisplayName() const { return Message(kAutoAdjustMessage); }

void CmosAutoAdjustAction::Prepare(bool redo) {
  CmosKernel* kernel = GetKernel();
  if (redo || kernel == nullptr || m_stitch == nullptr) return;
  m_beforeCameras = FirstFrameCameras(*kernel->GetDatabase());
  m_beforeFocal = m_stitch->focal;
  m_beforeDistortion = m_stitch->distortion;
}

void CmosAutoAdjustAction::Do() {
  CmosKernel* kernel = GetKernel();
  // With no grouped shot there is nothing to adjust, so the kernel is not called and m_result is
  // left as it was.
  if (kernel == nullptr || m_stitch == nullptr || m_stitch->CountGroupedShots() == 0) return;
  m_result = kernel->AutoAdjustCameras(m_stitch);
  if (!m_result) return;
  m_afterCameras = FirstFrameCameras(*kernel->GetDatabase());
  m_afterFocal = m_stitch->focal;
  m_afterDistortion = m_stitch->distortion;
  // The reference focal follows the stitch focal by the same ratio. If the adjustment moves the
  // focal from 1000 to 1100, a reference of 2000 becomes 2200.
  ScaleReference(*m_stitch, m_afterFocal, m_beforeFocal);
  PublishStitchChange();
}

CtbActionKind CmosAutoAdjustAction::GetKind(bool) {
  return m_result ? kCtbActionKindUndoable : kCtbActionKindTransient;
}

void CmosAutoAdjustAction::Apply(const std::map<int, CtbCameraParameters>& cameras, double focal,
                                 double distortion) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  WriteFirstFrameCameras(*kernel->GetDatabase(), cameras);
  // The focal has to be read before it is overwritten, as it is the denominator of the scaling.
  // Undoing 1000 to 1100 multiplies the reference by 1000/1100, bringing 2200 back to 2000;
  // reading it afterwards would give a ratio of 1.
  const double current = m_stitch->focal;
  m_stitch->focal = focal;
  m_stitch->distortion = distortion;
  ScaleReference(*m_stitch, focal, current);
  PublishStitchChange();
}

void CmosAutoAdjustAction::Undo() { Apply(m_beforeCameras, m_beforeFocal, m_beforeDistortion); }

void CmosAutoAdjustAction::Redo() { Apply(m_afterCameras, m_afterFocal, m_afterDistortion); }

// Equalisation.

CmosEqualizeStitchAction::CmosEqualizeStitchAction(CtbStitch* stitch, bool remove)
    : m_stitch(stitch), m_remove(remove) {
  SetMessageId(kEqualizeMessage);
}

// Copies the tables of each member, so the snapshot stays valid when the kernel later replaces a
// shot's own. A member without tables gets a null entry.
void CmosEqualizeStitchAction::Record(TableMap& tables) const {
  tables.clear();
  if (m_stitch == nullptr) return;
  for (const auto& [id, shot] : m_stitch->members) {
    const CtbIndexTableMap* table = shot->GetPairEqualizations();
    tables[id] = table != nullptr ? std::make_shared<const CtbIndexTableMap>(*table) : nullptr;
  }
}

void CmosEqualizeStitchAction::Apply(const TableMap& tables) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  for (const auto& [id, shot] : m_stitch->members) {
    auto entry = tables.find(id);
    // A null entry and a missing one are treated alike: the shot ends up with no equalisation.
    const CtbIndexTableMap* table = entry != tables.end() ? entry->second.get() : nullptr;
    // Each shot takes a copy of its own; the action keeps its entry for a later redo or undo.
    kernel->SetShotEqualization(shot, table != nullptr ? new CtbIndexTableMap(*table) : nullptr);
  }
}

void CmosEqualizeStitchAction::Prepare(bool redo) {
  if (!redo) Record(m_before);
}

void CmosEqualizeStitchAction::Do() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  if (m_remove)
    kernel->RemoveStitchEqualization(m_stitch);
  else
    m_failed = !kernel->EqualizeStitch(m_stitch);
}

CtbActionKind CmosEqualizeStitchAction::GetKind(bool) {
  if (m_failed) return kCtbActionKindTransient;
  // The after state is recorded here, not in Do, so this call must come after Do and before any
  // Undo. Were it skipped, m_after would be empty and Redo would clear the tables of all members.
  Record(m_after);
  return kCtbActionKindUndoable;
}

void CmosEqualizeStitchAction::Undo() { Apply(m_before); }

void CmosEqualizeStitchAction::Redo() { Apply(m_after); }

// Close Panorama.

CmosClosePanoramaAction::CmosClosePanoramaAction(CtbStitch* stitch, int closingShotId)
    : m_stitch(stitch),
      m_closingShotId(closingShotId),
      m_constructionFocal(stitch != nullptr ? stitch->focal : 0.0),
      m_constructionDistortion(stitch != nullptr ? stitch->distortion : 0.0) {
  SetMessageId(kClosePanoramaMessage);
}

// Records the members' first-frame cameras and the shots already linked to the closing shot. Focal
// and distortion are not taken here: Undo returns to the values the stitch had when the action was
// constructed.
void CmosClosePanoramaAction::Prepare(bool redo) {
  if (redo || m_stitch == nullptr) return;
  m_beforeCameras.clear();
  m_linked.clear();
  for (const auto& [id, shot] : m_stitch->members) {
    CtbCameraParameters camera;
    if (shot->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) m_beforeCameras[id] = camera;
  }
  if (auto it = m_stitch->links.find(m_closingShotId); it != m_stitch->links.end())
    for (const auto& [other, linked] : it->second)
      if (linked) m_linked.insert(other);
}

// Besides going back, this saves the closed state (cameras, focal and distortion) just before
// overwriting it. Redo reads those values, so it depends on an Undo having run first.
void CmosClosePanoramaAction::Undo() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  m_undoCameras.clear();
  for (const auto& [id, shot] : m_stitch->members) {
    auto before = m_beforeCameras.find(id);
    // A member with no camera recorded by Prepare is neither changed nor saved for Redo.
    if (before == m_beforeCameras.end()) continue;
    CtbCameraParameters current;
    if (shot->GetCamera().GetParameters(current, CtbCamera::kFirstFrame)) m_undoCameras[id] = current;
    shot->GetCamera().SetParameters(before->second, CtbCamera::kFirstFrame);
  }
  m_undoFocal = m_stitch->focal;
  m_undoDistortion = m_stitch->distortion;
  m_stitch->focal = m_constructionFocal;
  m_stitch->distortion = m_constructionDistortion;
  // Only links gained since Prepare are removed. If the closing shot was linked to 2 and is now
  // linked to 2 and 7, just 7 is unlinked. They are gathered first so that the links map is not
  // being walked while UnlinkShots runs.
  std::set<int> added;
  if (auto it = m_stitch->links.find(m_closingShotId); it != m_stitch->links.end())
    for (const auto& [other, linked] : it->second)
      if (linked && m_linked.count(other) == 0) added.insert(other);
  for (int other : added) kernel->UnlinkShots(m_closingShotId, other);
  PublishStitchChange();
}

void CmosClosePanoramaAction::Redo() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  // Focal, distortion and cameras are put back before the closing shot is stitched, so the new
  // computation starts from the closed state rather than the construction one.
  m_stitch->focal = m_undoFocal;
  m_stitch->distortion = m_undoDistortion;
  for (const auto& [id, shot] : m_stitch->members)
    if (auto undo = m_undoCameras.find(id); undo != m_undoCameras.end())
      shot->GetCamera().SetParameters(undo->second, CtbCamera::kFirstFrame);
  // The closing shot's links come from a new computation.
  kernel->StitchShot(m_stitch, m_closingShotId, false, true);
}

// Distortion calibration.

CmosCalibDistoAction::CmosCalibDistoAction(CtbStitch* stitch, bool reset)
    : m_stitch(stitch), m_request(-1.0), m_reset(reset) {}

// A negative value asks for a reset and is stored as exactly -1.0, the mark for no requested
// value. So 0.0 is a real request, while -5.0 gives -1.0 with m_reset set.
CmosCalibDistoAction::CmosCalibDistoAction(CtbStitch* stitch, double value)
    : m_stitch(stitch), m_request(value >= 0.0 ? value : -1.0), m_reset(value < 0.0) {}

// Its own name: the calibration is no Close Panorama step.
CtbString CmosCalibDistoAction::GetDisplayName() const { return CtbString("Distortion Calibration"); }

// Covers more than focal and distortion, since a calibration is undone as a whole: links, markers,
// calibration value, and each member's camera and group are kept too.
void CmosCalibDistoAction::Record(State& state) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  state.focal = m_stitch->focal;
  state.distortion = m_stitch->distortion;
  state.calibration = m_stitch->calibrationValue;
  state.links = m_stitch->links;
  state.markers = kernel->GetDatabase()->GetMarkerDatabase();
  // Cleared first so that entries from an earlier recording cannot survive for shots that have
  // since left the stitch.
  state.cameras.clear();
  state.groups.clear();
  for (const auto& [id, shot] : m_stitch->members) {
    CtbCameraParameters camera;
    if (shot->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) state.cameras[id] = camera;
    state.groups[id] = shot->GetGroup();
  }
}

void CmosCalibDistoAction::Restore(const State& state) {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr || m_stitch == nullptr) return;
  m_stitch->focal = state.focal;
  m_stitch->distortion = state.distortion;
  m_stitch->calibrationValue = state.calibration;
  m_stitch->links = state.links;
  kernel->InvalidateShotData(m_stitch);
  kernel->GetDatabase()->GetMarkerDatabase() = state.markers;
  for (const auto& [id, shot] : m_stitch->members) {
    // Camera and group are looked up separately, because a member without first-frame parameters
    // has a group entry but no camera entry.
    if (auto camera = state.cameras.find(id); camera != state.cameras.end())
      shot->GetCamera().SetParameters(camera->second, CtbCamera::kFirstFrame);
    if (auto group = state.groups.find(id); group != state.groups.end()) shot->SetGroup(group->second);
  }
  PublishStitchChange();
}

void CmosCalibDistoAction::Prepare(bool redo) {
  if (!redo) Record(m_before);
}

void CmosCalibDistoAction::Do() {
  CmosKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  // The exact comparison works because both constructors store either -1.0 itself or a value of at
  // least zero. A given value wins over a reset, and with neither the kernel computes the
  // calibration.
  if (m_request != -1.0) {
    kernel->SetDistortionCalibration(m_stitch, m_request);
    m_result = true;
  } else if (m_reset) {
    kernel->ResetDistortionCalibration(m_stitch);
    m_result = true;
  } else {
    m_result = kernel->CalibrateDistortion(m_stitch);
  }
  if (m_result) Record(m_after);
}

void CmosCalibDistoAction::Undo() { Restore(m_before); }

void CmosCalibDistoAction::Redo() {
  // After a failed calibration m_after was never recorded, and restoring it would overwrite the
  // stitch with unfilled values.
  if (m_result) Restore(m_after);
}

// Horizon.

void CmosSetHorizonAction::Do() {
  // Neither method records anything, so the old and new rotation, matrix and flag must be set
  // before the action runs.
  if (CmosKernel* kernel = GetKernel()) kernel->SetHorizon(m_newRotation, m_newMatrix, 1);
}

void CmosSetHorizonAction::Undo() {
  // Passes back the earlier flag instead of the 1 used by Do, so the horizon's previous state
  // returns along with its rotation and matrix.
  if (CmosKernel* kernel = GetKernel()) kernel->SetHorizon(m_oldRotation, m_oldMatrix, m_oldFlag);
}
