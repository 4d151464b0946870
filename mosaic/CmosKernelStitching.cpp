// Stitch editing of the mosaic kernel: membership, stitching and unstitching single shots, focal
// and distortion, the global adjustment and equalisation, each on a mosaic built from the stitch;
// the shot markers; and the commands that post these edits.
#include <climits>
#include <memory>
#include <vector>

#include "core/CtbMessageFormat.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelActions.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CshotKernel.h"
#include "stitch/CtbIndexTable.h"

namespace {
// Message texts.
constexpr int32_t kCannotAdjustText = 5000001;
constexpr int32_t kStitchFailedText = 5000002;
constexpr int32_t kFocalFailedCloseText = 5000003;
constexpr int32_t kFocalOffRangeText = 5000004;
constexpr int32_t kNoFocalText = 5000005;
constexpr int32_t kFocalRaisedText = 5000085;


// Shows a message with an OK button by publishing a notifier. The notifier lives on the stack, so
// it must not be kept beyond the Publish call.
void Prompt(CtbPublisher& publisher, int32_t message, plat::PromptIcon icon) {
  CtbMessagePromptNotifier prompt(Message(message), icon, plat::kPromptButtonsOk);
  publisher.Publish(&prompt);
}

// BuildMosaic and ExtractShotMarkers both take the level count from here, so the mosaic and the
// extracted features are based on the same pyramid depth for a shot.
int PyramidLevelsOf(const CtbShot& shot) {
  return CqlStitchingComputationBasic::ComputePyramidLevelCount(shot.GetWidth(), shot.GetHeight());
}
}  // namespace

// Mosaics.

void CmosKernel::BuildMosaic(const CtbStitch& stitch, CtbMosaic& mosaic) const {
  // The mosaic is a working model of the stitch. The edits below change the mosaic and write it
  // back with StoreMosaic only on success, so a failed or cancelled edit can simply drop it.
  for (const auto& [id, shot] : stitch.members) {
    CtbCameraParameters camera;
    shot->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame);
    mosaic.AddShot(shot->GetWidth(), shot->GetHeight(), id, shot->GetOverlayMode(), shot->GetGroup(),
                   shot->GetPairEqualizations(), shot->GetEqualizationFactor(), PyramidLevelsOf(*shot), camera);
  }
  // Links are filed per direction, and an entry may name a shot that is no longer a member. Such
  // entries, and a shot paired with itself, are skipped.
  for (const auto& [a, links] : stitch.links) {
    for (const auto& [b, linked] : links) {
      if (!mosaic.HasShot(a) || !mosaic.HasShot(b) || a == b) continue;
      // A true entry in either direction wins. If a-b is true and b-a is false, the pair is
      // already linked when the false entry is met and Unlink is skipped.
      if (linked)
        mosaic.Link(a, b);
      else if (!mosaic.IsLinked(a, b))
        mosaic.Unlink(a, b);
    }
  }
}

// Writes the mosaic back in three steps: cameras, equalisation tables and groups per shot, then
// the groups and links of the stitch, then one common focal and distortion. The last step reads
// the groups and cameras set by the first, so the order matters.
void CmosKernel::StoreMosaic(CtbStitch& stitch, const CtbMosaic& mosaic) {
  for (const auto& [id, shot] : stitch.members) {
    if (!mosaic.HasShot(id)) continue;
    shot->GetCamera().SetParameters(mosaic.GetCamera(id), CtbCamera::kFirstFrame);
    // The shot receives its own copy of the tables, because the callers' mosaic is a local that
    // ends with them. A shot without tables in the mosaic has its old ones replaced by null.
    const CtbIndexTableMap* tables = mosaic.GetPairEqualizations(id);
    shot->SetPairEqualizations(tables != nullptr ? new CtbIndexTableMap(*tables) : nullptr);
    shot->SetGroup(mosaic.GetGroup(id));
  }
  // The group set is replaced outright, so groups that vanished from the mosaic do not linger in
  // the stitch.
  std::set<int> groups;
  mosaic.CollectGroups(groups);
  stitch.groups = groups;
  // Both orders of a pair are visited, which keeps links[a][b] and links[b][a] in step. A pair
  // that is not linked becomes false only where an entry exists, so shots that were never linked
  // gain no entry.
  for (const auto& [a, shotA] : stitch.members)
    for (const auto& [b, shotB] : stitch.members) {
      if (mosaic.IsLinked(a, b))
        stitch.links[a][b] = true;
      else if (auto it = stitch.links.find(a); it != stitch.links.end() && it->second.count(b) != 0)
        it->second[b] = false;
    }
  // Group 0 means not stitched. The first stitched member supplies the focal and distortion of the
  // stitch, and the loop ends there. With no stitched member the stitch keeps the values it had.
  for (const auto& [id, shot] : stitch.members) {
    if (shot->GetGroup() == 0) continue;
    CtbCameraParameters camera;
    if (!shot->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) break;
    stitch.focal = camera.focal;
    stitch.distortion = camera.distortion;
    for (const auto& [otherId, other] : stitch.members) {
      // Shots in overlay mode 2 or 3 keep their own focal and distortion. IsCommandEnabled bars
      // the same two modes from stitching.
      if (other->GetOverlayMode() == 2 || other->GetOverlayMode() == 3) continue;
      other->GetCamera().SetFocal(stitch.focal, CtbCamera::kFirstFrame);
      other->GetCamera().SetDistortion(stitch.distortion, CtbCamera::kFirstFrame);
    }
    break;
  }
}

// Membership.

bool CmosKernel::AddShotToStitch(CtbStitch* stitch, CtbShot* shot, int shotId) {
  if (stitch == nullptr || shot == nullptr) return false;
  shot->GetCamera().SetFocal(stitch->focal, CtbCamera::kFirstFrame);
  shot->GetCamera().SetDistortion(stitch->distortion, CtbCamera::kFirstFrame);
  NotifyValueChanged(CshotKernel::kFocalId, kCtbRefreshAll);
  NotifyValueChanged(CshotKernel::kCameraDistortionId, kCtbRefreshAll);
  // An id that is already a member is refused, so its stored pointer is not replaced and no stitch
  // change is published.
  if (stitch->members.count(shotId) != 0) return false;
  stitch->members[shotId] = shot;
  PublishStitchChange();
  return true;
}

bool CmosKernel::RemoveShotFromStitch(CtbStitch* stitch, int shotId) {
  if (stitch == nullptr) return false;
  const CtbShot* shot = GetDatabase()->GetShot(shotId);
  // A stitched shot cannot leave: it must go through UnstitchShot first, which is why
  // RunShotCommand posts the two in that order. The erase stands last in the condition so that it
  // runs only once the other checks have passed.
  if (shot == nullptr || shot->GetGroup() != 0 || stitch->members.erase(shotId) == 0) return false;
  PublishStitchChange();
  return true;
}

// Stitching one shot.

bool CmosKernel::StitchShot(CtbStitch* stitch, int shotId, bool force, bool mayAsk) {
  // Works in two ways. With force the shot goes straight to PlaceShot; otherwise the engine
  // matches its features against the stitch, and PlaceShot is the fallback if mayAsk is set and
  // the user agrees. Stitch and markers are written only after one of them succeeds.
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  if (!mosaic.HasShot(shotId)) return false;
  bool forced = false;
  bool success = false;
  ShotPointMap newPoints;
  MatchMap matches;
  int nextId = 1;
  if (force) {
    success = PlaceShot(mosaic, shotId, newPoints, matches, &nextId) == kStitchSuccess;
    // The flag records which way placed the shot, since RecordTiePoints must number the points
    // differently for each.
    forced = success;
  } else {
    ShotPointMap coarse;
    ShotPointMap fine;
    // These two calls may extract the shot's features, so they come before
    // CollectAllStitchMarkers, which only reads what is already stored.
    CollectShotMarkers(shotId, CtbMarkerDatabase::kSetReduced, coarse);
    CollectShotMarkers(shotId, CtbMarkerDatabase::kSetFull, fine);
    MatchMap stitchMarkers;
    CollectAllStitchMarkers(CtbMarkerDatabase::kSetFull, stitchMarkers);
    const StitchStatus status =
        CqlStitchingComputationBasic::StitchShot(mosaic, shotId, false, true, coarse, fine, matches,
                                                 stitchMarkers.empty() ? nullptr : &stitchMarkers, false);
    // A shot that was already stitched counts as a success, so the mosaic and any matches are
    // still stored.
    success = status == kStitchSuccess || status == kStitchAlreadyStitched;
    if (!success && mayAsk) {
      CmosForceStitchNotifier ask;
      Publish(&ask);
      if (ask.answer) {
        // Whatever the failed matching left behind must go, or RecordTiePoints would file it
        // together with the grid points of the forced placement.
        matches.clear();
        newPoints.clear();
        success = PlaceShot(mosaic, shotId, newPoints, matches, &nextId) == kStitchSuccess;
        forced = success;
        if (!success) Prompt(*this, m_specialMode ? kStitchFailedText : kCannotAdjustText, plat::kPromptIconExclamation);
      }
    }
  }
  if (success) {
    StoreMosaic(*stitch, mosaic);
    RecordTiePoints(shotId, forced, newPoints, matches);
    PublishStitchChange();
  }
  return success;
}

// Files the tie points so that a point has one number in the shot and in its partners.
// UnstitchShot and UnlinkShots depend on this, as they find the points of a link by number range.
void CmosKernel::RecordTiePoints(int shotId, bool forced, const ShotPointMap& newPoints, const MatchMap& matches) {
  CtbDatabase* database = GetDatabase();
  CtbMarkerDatabase& markers = database->GetMarkerDatabase();
  if (forced) {
    // The engine's grid points become new numbered markers of the shot; their images in the
    // partners are filed under the same numbers.
    std::map<int32_t, int> numbers;
    // The range from first to last is stored with SetPair2 and later removed as a whole, so it
    // relies on AddMarker giving rising numbers. Points 1, 2 and 3 filed as 501, 502 and 503 give
    // the range 501 to 503.
    int first = -1;
    int last = -1;
    for (const auto& [pointId, point] : newPoints) {
      const int number = database->AddMarker(CtbMarker(point.x, point.y), CtbMarkerDatabase::kSetFull, 0, shotId);
      // A point the database refused gets no number, and its images in the partners are dropped
      // further down for lack of an entry in the map.
      if (number == -1) continue;
      numbers[pointId] = number;
      if (first == -1) first = number;
      last = number;
    }
    if (first != -1) markers.SetPair2(shotId, first, last);
    for (const auto& [other, points] : matches) {
      // The shot's own points were filed by AddMarker above; only the partners' images are left to
      // store.
      if (other == shotId) continue;
      for (const auto& [pointId, point] : points) {
        auto number = numbers.find(pointId);
        if (number == numbers.end()) continue;
        // Marker keys run set, 0, shot, number. If point 2 was filed as 502, its image in a
        // partner is stored under that partner's id with number 502.
        const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, other, number->second};
        markers.Set(CtbMarker(point.x, point.y), keys);
      }
    }
    markers.Sort();
  } else {
    // Here the points come from stored markers, so the matches already carry database numbers and
    // need no translation.
    for (const auto& [other, points] : matches) {
      if (other == shotId) continue;
      for (const auto& [number, point] : points) {
        const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, other, number};
        markers.Set(CtbMarker(point.x, point.y), keys);
      }
    }
  }
  database->SetModified(true);
}

// Takes the shot out of the mosaic, then deletes the markers of its links while keeping its own
// features, so that stitching it again needs no new extraction.
bool CmosKernel::UnstitchShot(CtbStitch* stitch, int shotId, bool force) {
  if (stitch == nullptr) return false;
  // Without force, one stitched shot has to remain, so the last one is refused. RunShotCommand
  // sets force when the stitch holds a single shot.
  if (stitch->CountGroupedShots() < 2 && !force) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  if (!CqlStitchingComputationBasic::UnstitchShot(mosaic, shotId)) {
    // The change is published on failure too, although nothing was stored.
    PublishStitchChange();
    return false;
  }
  StoreMosaic(*stitch, mosaic);
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  int first = 0;
  int last = 0;
  auto removeRange = [&](int shot, int from, int to) {
    const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, shot, from};
    markers.RemoveRange(CtbMarkerDatabase::kDimensionNumber, keys, to);
  };
  // Points made by a forced placement carry one number range in the shot and its partners, so the
  // range is removed from every member, the shot included.
  if (markers.GetPair2(shotId, first, last)) {
    for (const auto& [id, shot] : stitch->members) removeRange(id, first, last);
  }
  // Say the shot's own features are 100 to 180. The partners lose 100 to 180, which are its
  // features matched there; the shot loses 0 to 99 and 181 upwards, which are other shots'
  // features matched in it. With no features of its own, from stays 0 and the shot loses
  // everything from 0 up.
  int from = 0;
  if (markers.GetPair(shotId, first, last)) {
    for (const auto& [id, shot] : stitch->members)
      if (id != shotId) removeRange(id, first, last);
    if (first > 0) removeRange(shotId, 0, first - 1);
    from = last + 1;
  }
  removeRange(shotId, from, INT_MAX);
  ReleaseMarkerCapacity();
  PublishStitchChange();
  return true;
}

// Focal and distortion.

bool CmosKernel::ChangeFocalDisto(CtbStitch* stitch, ValueMap focals, ValueMap distortions) {
  // The maps are taken by value because handled requests are cleared from them. A map holding just
  // key 0 is applied directly to every shot of the database; whatever is left goes through the
  // engine, which may refuse it.
  if (stitch == nullptr) return false;
  CtbDatabase* database = GetDatabase();
  // Kept before any branch changes the focal, as ScaleReferenceFocal at the end needs both the old
  // and the new value.
  const double oldFocal = stitch->focal;
  bool result = false;
  MatchMap markers;
  CollectAllStitchMarkers(CtbMarkerDatabase::kSetFull, markers);
  if (focals.size() == 1 && focals.count(0) != 0) {
    stitch->focal = focals[0];
    for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next())
      it.Current()->GetCamera().SetFocal(stitch->focal, CtbCamera::kFirstFrame);
    database->SetModified(true);
    // Clearing the map keeps the engine step from seeing this request again. With focals {0: 35}
    // and no distortions, both maps are empty below, the engine is skipped and the result is true.
    focals.clear();
    result = true;
  }
  if (distortions.size() == 1 && distortions.count(0) != 0) {
    stitch->distortion = distortions[0];
    for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next())
      it.Current()->GetCamera().SetDistortion(stitch->distortion, CtbCamera::kFirstFrame);
    database->SetModified(true);
    distortions.clear();
    result = true;
  }
  if (!focals.empty() || !distortions.empty()) {
    // Built only now, so that the mosaic already contains a focal or distortion applied directly
    // above.
    CtbMosaic mosaic;
    BuildMosaic(*stitch, mosaic);
    FocalMap engineFocals(focals.begin(), focals.end());
    DistortionMap engineDistortions(distortions.begin(), distortions.end());
    if (CheckFocal(mosaic, engineFocals, engineDistortions, markers) != kStitchSuccess) {
      if (stitch->GetShotCount() > 0) Prompt(*this, kFocalOffRangeText, plat::kPromptIconInformation);
    } else {
      StoreMosaic(*stitch, mosaic);
      // A stitch with no stitched shot keeps its focal in the shots alone; take it from them.
      if (!focals.empty()) stitch->focal = focals.begin()->second;
      if (!distortions.empty()) stitch->distortion = distortions.begin()->second;
      database->SetModified(true);
      result = true;
    }
  }
  // This and the refreshes run whatever the outcome. After a refusal with no direct change, old
  // and new focal are equal.
  ScaleReferenceFocal(*stitch, oldFocal, stitch->focal);
  for (CtbDataId id : {kFocalLengthId, kFieldOfViewId, kDistortionId, kViewingAngleId}) Refresh(id);
  PublishStitchChange();
  return result;
}

// Runs the global adjustment on a mosaic and stores it on success. A focal reported as too small
// still counts as a result: it is stored and the user is told. Other failures restore the cameras
// and show a message.
bool CmosKernel::AutoAdjustCameras(CtbStitch* stitch) {
  if (stitch == nullptr) return false;
  MatchMap markers;
  CollectAllStitchMarkers(CtbMarkerDatabase::kSetFull, markers);
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  // With focal and distortion both fixed nothing is left to adjust. IsCommandEnabled tests the
  // same pair of states for the command.
  if (stitch->focalState == kModeFixed && stitch->distortionState == 1) return false;
  CtbDatabase* database = GetDatabase();
  // First-frame cameras of every shot in the database, not just the members. A shot whose
  // parameters cannot be read is left out and so is not touched by the restore.
  std::map<int, CtbCameraParameters> saved;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    CtbCameraParameters camera;
    if (it.Current()->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) saved[it.GetKey()] = camera;
  }
  const StitchStatus status =
      AdjustMosaic(mosaic, stitch->focalState == kModeInitialized, stitch->distortionState == 0, markers,
                   m_adjustmentDone);
  if (status != kStitchSuccess && status != kStitchFocalTooSmall) {
    for (const auto& [id, camera] : saved)
      if (CtbShot* shot = database->GetShot(id)) shot->GetCamera().SetParameters(camera, CtbCamera::kFirstFrame);
    Prompt(*this, m_specialMode ? kFocalFailedCloseText : kNoFocalText, plat::kPromptIconInformation);
    return false;
  }
  StoreMosaic(*stitch, mosaic);
  // Handed to AdjustMosaic on the next run, which can thus tell a first adjustment from a later
  // one. It is set only once a result has been stored.
  m_adjustmentDone = true;
  if (status == kStitchFocalTooSmall) Prompt(*this, kFocalRaisedText, plat::kPromptIconInformation);
  database->SetModified(true);
  return true;
}

// Equalisation.

bool CmosKernel::EqualizeStitch(CtbStitch* stitch) {
  // Equalises the members one after another inside one mosaic. Results reach the shots only after
  // the loop, so a cancelled run changes none of them.
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  std::vector<int> equalized;
  int phase = 0;
  for (const auto& [id, shot] : stitch->members) {
    BeginPhase(phase++);
    // A shot that cannot be equalised is passed over without stopping the run; it adds no progress
    // and gets no notifier. The method therefore returns true even if no shot was equalised.
    if (EqualizeShot(mosaic, id, -1, 0, 0)) {
      equalized.push_back(id);
      AddProgress(1);
      UpdatePercent();
    }
    if (!ContinueProcess()) return false;
  }
  StoreMosaic(*stitch, mosaic);
  GetDatabase()->SetModified(true);
  // Notifiers go out after StoreMosaic, so a listener that reads the shot finds the new tables.
  for (int id : equalized) {
    CmosShotEqualizedNotifier notifier(id);
    Publish(&notifier);
  }
  return true;
}

bool CmosKernel::RemoveStitchEqualization(CtbStitch* stitch) {
  if (stitch == nullptr) return false;
  // Shots without tables are skipped, which saves them a needless notifier and leaves the database
  // unmodified if no member has any.
  for (const auto& [id, shot] : stitch->members)
    if (shot->GetPairEqualizations() != nullptr) SetShotEqualization(shot, nullptr);
  return true;
}

// Takes over data: it is deleted here when there is no shot and handed to the shot otherwise, so
// the caller must not delete or reuse it. Null removes the equalisation.
void CmosKernel::SetShotEqualization(CtbShot* shot, CtbIndexTableMap* data) {
  if (shot == nullptr) {
    delete data;
    return;
  }
  shot->SetPairEqualizations(data);
  GetDatabase()->SetModified(true);
  CmosShotEqualizedNotifier notifier(shot->id);
  Publish(&notifier);
}

// Posting.

int CmosKernel::PostAddShotToStitch(CtbStitch* stitch, int shotId) {
  return SubmitAction(new CmosAddShotToStitchAction(stitch, shotId), false);
}

int CmosKernel::PostRemoveShotFromStitch(CtbStitch* stitch, int shotId) {
  return SubmitAction(new CmosRemoveShotFromStitchAction(stitch, shotId), false);
}

int CmosKernel::PostDeleteShotMarkers(int shotId) {
  return SubmitAction(new CmosDeleteShotMarkersAction(shotId), false);
}

int CmosKernel::PostStitchShot(CtbStitch* stitch, int shotId, bool force) {
  // The current frame is read when the command is posted and travels with the action.
  return SubmitAction(new CmosStitchShotAction(stitch, shotId, GetDatabase()->GetCurrentFrame(), force), false);
}

int CmosKernel::PostUnstitchShot(CtbStitch* stitch, int shotId, bool force) {
  return SubmitAction(new CmosUnstitchShotAction(stitch, shotId, GetDatabase()->GetCurrentFrame(), force), false);
}

int CmosKernel::PostChangeFocalDisto(CtbStitch* stitch, const ValueMap& focals, const ValueMap& distortions) {
  // With nothing to change, no action is submitted and the result is 0.
  if (focals.empty() && distortions.empty()) return 0;
  return SubmitAction(new CmosChangeFocalDistoAction(stitch, focals, distortions), false);
}

int CmosKernel::PostAutoAdjust(CtbStitch* stitch) { return SubmitAction(new CmosAutoAdjustAction(stitch), false); }

int CmosKernel::PostEqualizeStitch(CtbStitch* stitch) {
  return SubmitAction(new CmosEqualizeStitchAction(stitch, false), false);
}

// Execute posts this for the remove-equalisation command; it differs from PostEqualizeStitch only
// in the flag given to the action.
int CmosKernel::PostEqualizeStitchAll(CtbStitch* stitch) {
  return SubmitAction(new CmosEqualizeStitchAction(stitch, true), false);
}

// Markers.

void CmosKernel::AddMarkers(int shotId, const ShotPointMap& points0, const ShotPointMap& points4) {
  // Held over both loops so that two calls cannot mix their numbers. The stored pair is a single
  // range, and it must cover the features of one shot only.
  std::lock_guard<std::mutex> lock(m_markerMutex);
  CtbDatabase* database = GetDatabase();
  if (database == nullptr) return;
  int first = -1;
  int last = -1;
  for (const auto& [id, point] : points0) {
    const int number = database->AddMarker(CtbMarker(point.x, point.y), CtbMarkerDatabase::kSetReduced, 0, shotId);
    if (number == -1) continue;
    if (first == -1) first = number;
    last = number;
  }
  // Both sets share one run of numbers. If the reduced set received 10 to 14 and the full set 15
  // to 40, the pair is 10 to 40, and readers tell the sets apart by the first key.
  for (const auto& [id, point] : points4) {
    const int number = database->AddMarker(CtbMarker(point.x, point.y), CtbMarkerDatabase::kSetFull, 0, shotId);
    if (number == -1) continue;
    if (first == -1) first = number;
    last = number;
  }
  CtbMarkerDatabase& markers = database->GetMarkerDatabase();
  markers.Sort();
  // With no marker added no pair is stored, so the shot still counts as not extracted and the next
  // ExtractShotMarkers tries again.
  if (first != -1) markers.SetPair(shotId, first, last);
  database->SetModified(true);
}

void CmosKernel::ExtractShotMarkers(int shotId) {
  CtbDatabase* database = GetDatabase();
  CtbShot* shot = database != nullptr ? database->GetShot(shotId) : nullptr;
  if (shot == nullptr) return;
  int first = 0;
  int last = 0;
  // The pair is the sign that features exist, so extraction happens once until DeleteShotMarkers
  // erases it.
  if (database->GetMarkerDatabase().GetPair(shotId, first, last)) return;
  CtbImage* grey = AcquireShotImage(shotId, 0);
  if (grey == nullptr) return;
  ShotPointMap points0;
  ShotPointMap points4;
  int nextId = 1;
  const bool prepared = PrepareShotFeatures(*grey, shotId, PyramidLevelsOf(*shot), points0, points4, &nextId, nullptr);
  // Released before the result is looked at, so the image is given back whether or not the
  // preparation worked.
  ReleaseShotImage(grey);
  if (prepared) AddMarkers(shotId, points0, points4);
}

void CmosKernel::DeleteShotMarkers(int shotId) {
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  for (int kind : {CtbMarkerDatabase::kSetFull, CtbMarkerDatabase::kSetReduced}) {
    // INT_MIN as the starting number takes in every marker number of the shot, its own features
    // and link points alike.
    const int keys[4] = {kind, 0, shotId, INT_MIN};
    markers.RemoveAll(CtbMarkerDatabase::kDimensionNumber, keys);
  }
  // Both ranges must go with the markers. A remaining pair would make ExtractShotMarkers return at
  // once and leave the shot without features.
  markers.ErasePair(shotId);
  markers.ErasePair2(shotId);
  GetDatabase()->SetModified(true);
}

// Reads only the shot's own features: the slice starts at the first number of its pair and stops
// past the last. Link points lie outside that range and are read by CollectLinkMarkers. Without a
// pair the result is 0 and out is unchanged.
int CmosKernel::GetShotMarkers(int shotId, int kind, ShotPointMap& out) {
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  int first = 0;
  int last = 0;
  if (!markers.GetPair(shotId, first, last)) return 0;
  int count = 0;
  const int keys[4] = {kind, 0, shotId, first};
  for (auto slice = markers.GetSlice3(keys); slice.IsValid(); slice.Next()) {
    const int number = slice.GetKey(CtbMarkerDatabase::kDimensionNumber);
    if (number > last) break;
    out[number] = CtbVect2<double>(slice.GetCurrent()->x, slice.GetCurrent()->y);
    ++count;
  }
  return count;
}

// Reads the features and, if there are none, extracts them and reads again. When the shot has a
// pair but no markers of this kind, the extraction returns at once and out stays empty.
void CmosKernel::CollectShotMarkers(int shotId, int kind, ShotPointMap& out) {
  if (GetShotMarkers(shotId, kind, out) > 0) return;
  ExtractShotMarkers(shotId);
  GetShotMarkers(shotId, kind, out);
}

// Extracts features for members that lack them, unlike CollectAllStitchMarkers. Both work on the
// selected stitch, not on one passed in.
void CmosKernel::CollectStitchMarkers(int kind, MatchMap& out) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  for (const auto& [id, shot] : stitch->members) CollectShotMarkers(id, kind, out[id]);
}

void CmosKernel::CollectLinkMarkers(int kind, MatchMap& out) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  for (const auto& [id, shot] : stitch->members) {
    int first = 0;
    int last = 0;
    // The shot's own features (GetShotMarkers) are left out. A shot without features of its own,
    // placed by a grid of points from the cameras, holds nothing else: every marker it has is a link's.
    if (!markers.GetPair(id, first, last)) {
      // With 0 and -1 the test below reads number < 0 or number > -1, which holds for every
      // integer, so nothing is filtered out.
      first = 0;
      last = -1;
    }
    const int keys[4] = {kind, 0, id, INT_MIN};
    for (auto slice = markers.GetSlice3(keys); slice.IsValid(); slice.Next()) {
      const int number = slice.GetKey(CtbMarkerDatabase::kDimensionNumber);
      if (number < first || number > last)
        out[id][number] = CtbVect2<double>(slice.GetCurrent()->x, slice.GetCurrent()->y);
    }
  }
}

void CmosKernel::CollectAllStitchMarkers(int kind, MatchMap& out) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  // Naming out[id] creates an entry even for a member without markers. The map therefore stays
  // empty only when no stitch is selected or it has no members.
  for (const auto& [id, shot] : stitch->members) GetShotMarkers(id, kind, out[id]);
  CollectLinkMarkers(kind, out);
}

bool CmosKernel::UnlinkShots(int a, int b) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return false;
  // Both directions are set to false, because BuildMosaic lets a true entry in either one win.
  stitch->links[b][a] = false;
  stitch->links[a][b] = false;
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  int first = 0;
  int last = 0;
  // Markers of b numbered within a's own range are a's features matched in b, so they belong to
  // this link. The second block does the same the other way round. Each shot's own features stay.
  if (markers.GetPair(a, first, last)) {
    const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, b, first};
    markers.RemoveRange(CtbMarkerDatabase::kDimensionNumber, keys, last);
  }
  if (markers.GetPair(b, first, last)) {
    const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, a, first};
    markers.RemoveRange(CtbMarkerDatabase::kDimensionNumber, keys, last);
  }
  ReleaseMarkerCapacity();
  return true;
}

// Gives back spare capacity in whole increments. With capacity 100, increment 16 and 30 markers,
// 70 are spare, which is four increments, so 36 are reserved. Less than one spare increment
// changes nothing.
void CmosKernel::ReleaseMarkerCapacity() {
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  // Counting at least one marker keeps the new capacity above zero when the database is empty.
  const int count = std::max(markers.GetSize(), 1);
  const int capacity = markers.GetCapacity();
  const int increment = markers.GetIncrement();
  if (increment > 0 && capacity - count >= increment)
    markers.Reserve(capacity - increment * ((capacity - count) / increment));
}

// Commands.

bool CmosKernel::IsCommandEnabled(CtbDataId id, CtbStitch& stitch) {
  CtbDatabase* database = GetDatabase();
  const int grouped = stitch.CountGroupedShots();
  const bool bothFixed = stitch.focalState == kModeFixed && stitch.distortionState == 1;
  std::vector<CtbShot*> selected;
  if (database->HasSelection(kElementKindShot))
    for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
      if (CtbShot* shot = database->GetShot(it.Current())) selected.push_back(shot);
  const bool one = selected.size() == 1;
  auto some = [&](auto rule) {
    for (CtbShot* shot : selected)
      if (rule(*shot, stitch.members.count(shot->id) != 0, shot->GetGroup() != 0)) return true;
    return false;
  };
  // This switch answers commands that stay available in special mode or test for it themselves.
  // The remaining ones pass the special-mode filter first and are decided in the second switch.
  switch (id) {
    case kRemoveHotSpotsCommand:
      return SelectedCount(kElementKindContour) > 0;
    case kEqualizeCommand:
      return stitch.GetShotCount() > 0 && !m_specialMode;
    case kRemoveEqualizationCommand:
      if (m_specialMode) return false;
      for (const auto& [memberId, shot] : stitch.members)
        if (shot->GetPairEqualizations() != nullptr) return true;
      return false;
    case kAutoAdjustCommand:
      return !bothFixed && grouped >= 2 && !m_specialMode && stitch.focalState != kModeFlat;
    case kPrepareDeleteShotsCommand:
      return true;
    case kPrepareSaveRenderCommand:
    case kPrepareDisplayRenderCommand:
    case kRenderDisplayCommand:
    case kRenderSaveCommand:
    case kUnusedRenderCommand:
    case kPrepareClosedCylinderCommand:
    case kPrepareCylinderCapsCommand:
      return true;
    case kUseRenderAreaCommand:
    case kClearRenderAreaCommand:
      return stitch.extraValue != 0;
    case kLookAtSelectedShotCommand:
      return one && stitch.members.count(selected[0]->id) != 0;
    default:
      break;
  }
  if (m_specialMode && id != kClosePanoramaCommand && id != kStitchShotsCommand && id != kForceStitchShotsCommand)
    return false;
  switch (id) {
    case kAddShotsCommand:
      // The test for one selected shot sits inside the rule, so some() is true here only if that
      // single shot qualifies.
      return some([&](CtbShot&, bool member, bool isGrouped) { return one && !member && !isGrouped; });
    case kRemoveShotsCommand:
      // Several shots may be selected here. The only stitched shot cannot be removed while others
      // remain: with three members and one stitched, the two loose ones can go but the stitched
      // one cannot.
      return some([&](CtbShot&, bool member, bool isGrouped) {
        return member && !(isGrouped && grouped == 1 && stitch.GetShotCount() > 1);
      });
    case kStitchShotsCommand:
    case kForceStitchShotsCommand:
      return some([&](CtbShot& shot, bool member, bool isGrouped) {
        return one && member && shot.GetOverlayMode() != 2 && shot.GetOverlayMode() != 3 &&
               (!isGrouped || m_specialMode);
      });
    case kUnstitchShotsCommand:
      return some([&](CtbShot&, bool member, bool isGrouped) { return one && member && isGrouped && grouped > 1; });
    case kAddAndStitchShotCommand:
      return some([&](CtbShot&, bool, bool) { return one && grouped == 0; });
    case kClosePanoramaCommand:
      return stitch.focalState != kModeFlat &&
             some([&](CtbShot&, bool, bool isGrouped) { return one && isGrouped && grouped > 1 && !bothFixed; });
    case kUnusedEnabledCommand:
      return some([&](CtbShot&, bool, bool) { return grouped > 1; });
    case kCalibrateDistortionCommand:
      return one && stitch.members.count(selected[0]->id) != 0 && selected[0]->GetGroup() == 0 && grouped == 1;
    case kResetCalibrationCommand:
      return grouped <= 1 && stitch.calibrationValue != -1.0;
    default:
      return false;
  }
}

void CmosKernel::UpdateCommand(CtbDataControl& control) {
  // Disabled first, so a command stays disabled when no stitch is selected.
  control.SetEnabled(false);
  control.SetUnanswered(false);
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  control.SetEnabled(IsCommandEnabled(control.GetId(), *stitch));
  if (control.GetId() == kClosePanoramaCommand) control.SetCheck(m_specialMode ? 1 : 0);
}

// Posts the actions for each selected shot inside one action group. Each shot is tested again
// here, because a multiple selection can mix members, stitched shots and loose ones, and those
// that do not fit are passed over.
void CmosKernel::RunShotCommand(CtbDataId id, CtbStitch& stitch) {
  CtbDatabase* database = GetDatabase();
  if (!database->HasSelection(kElementKindShot)) return;
  // The ids are copied first, so the loop that posts actions does not walk the selection itself.
  std::vector<int> ids;
  for (CtbDequeIterator<int> it = database->GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  if (ids.empty()) return;
  // Each command has two neighbouring texts, for one shot and for several: kAddShotsCommand gives
  // 5000006 for one and 5000007 for more. The sum depends on the order of the command ids.
  const int label = id == kAddAndStitchShotCommand ? 5000010
                                                   : 5000006 + 2 * (id - kAddShotsCommand) + (ids.size() == 1 ? 0 : 1);
  BeginActionGroup(CtbMessageServer::GetInstance().GetMessage(label));
  for (int shotId : ids) {
    const CtbShot* shot = database->GetShot(shotId);
    if (shot == nullptr) continue;
    const bool member = stitch.members.count(shotId) != 0;
    const bool grouped = shot->GetGroup() != 0;
    switch (id) {
      case kAddShotsCommand:
        if (!member) PostAddShotToStitch(&stitch, shotId);
        break;
      case kRemoveShotsCommand:
        if (member) {
          // Unstitching comes first, as RemoveShotFromStitch refuses a shot whose group is not 0.
          // Force is needed for a stitch of one shot, which UnstitchShot would otherwise refuse.
          PostUnstitchShot(&stitch, shotId, stitch.GetShotCount() == 1);
          PostRemoveShotFromStitch(&stitch, shotId);
        }
        break;
      case kStitchShotsCommand:
      case kForceStitchShotsCommand:
        if (member && !grouped) PostStitchShot(&stitch, shotId, id == kForceStitchShotsCommand);
        break;
      case kUnstitchShotsCommand:
        if (grouped && stitch.CountGroupedShots() > 1) PostUnstitchShot(&stitch, shotId, false);
        break;
      case kPrepareDeleteShotsCommand:
        PostDeleteShotMarkers(shotId);
        break;
      case kAddAndStitchShotCommand:
        // The shot is added first because StitchShot fails for a shot that is not in the mosaic.
        // In overlay mode 2 or 3 it is added without being stitched.
        PostAddShotToStitch(&stitch, shotId);
        if (shot->GetOverlayMode() != 2 && shot->GetOverlayMode() != 3) PostStitchShot(&stitch, shotId, false);
        break;
      default:
        break;
    }
  }
  EndActionGroup();
}

void CmosKernel::Execute(CtbDataControl& control) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  const CtbDataId id = control.GetId();
  // In special mode the two stitch commands finish the panorama instead of stitching the
  // selection, so this test has to come before the general dispatch.
  if (m_specialMode && (id == kStitchShotsCommand || id == kForceStitchShotsCommand)) {
    FinishClosePanorama(stitch, id == kForceStitchShotsCommand);
    return;
  }
  if (id == kClosePanoramaCommand) {
    // The command works as a toggle: in special mode it cancels the open action group and leaves
    // the mode. Otherwise it posts the closing and enters the mode, unless the focal state is
    // kModeFlat.
    if (m_specialMode) {
      CancelActionGroup();
      m_specialMode = false;
    } else {
      PostClosePanorama(stitch);
      m_specialMode = stitch->focalState != kModeFlat;
    }
    CmosSpecialModeNotifier notifier;
    Publish(&notifier);
  } else if (id == kCalibrateDistortionCommand) {
    PostCalibrateDistortion(stitch);
  } else if (id == kResetCalibrationCommand) {
    PostResetDistortionCalibration(stitch);
  } else if (id >= kAddShotsCommand && id <= kAddAndStitchShotCommand) {
    // Here and for the render commands the dispatch tests id ranges, so the command constants must
    // keep their order, and a new id placed inside a range would be routed with it.
    RunShotCommand(id, *stitch);
  } else if (id == kAutoAdjustCommand) {
    PostAutoAdjust(stitch);
  } else if (id == kEqualizeCommand) {
    PostEqualizeStitch(stitch);
  } else if (id == kRemoveEqualizationCommand) {
    PostEqualizeStitchAll(stitch);
  } else if ((id >= kPrepareSaveRenderCommand && id <= kPrepareCylinderCapsCommand) ||
             (id >= kUseRenderAreaCommand && id <= kLookAtSelectedShotCommand)) {
    RunRenderCommand(id, *stitch);
  } else if (id == kRemoveHotSpotsCommand) {
    std::set<int> ids;
    CtbDatabase* database = GetDatabase();
    if (database->HasSelection(kElementKindContour))
      for (CtbDequeIterator<int> it = database->GetSelection(kElementKindContour); !it.IsDone(); it.Next())
        ids.insert(it.Current());
    if (!ids.empty()) PostRemoveContours(ids);
  }
}
