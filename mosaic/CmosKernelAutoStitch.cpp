// The automatic stitch as the wizard drives it, and the reference view of a stitch.
//
// AutoStitch brings the shots to a working size of about 640 x 480 pixels of area (unless the full
// resolution is asked for), hands every shot not yet stitched to the engine's automatic stitching,
// takes the cameras and feature points back at full scale, turns the points into markers and
// fine-tunes the result with marker-based stitching and a global adjustment. The engine's callbacks
// arrive here and go out as the notices of domain 5000006 that the progress page follows.
//
// The engine answers 8 (ring closed) or 9 (ring open) for a finished run; both are a finished stitch
// here, 0.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/CtbStopwatch.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CmosRenderNotifiers.h"

namespace {
// 1 / (640 x 480): the working area the reduction aims at.
constexpr double kInverseWorkingArea = 3.2552083333333335e-6;
// Above this scale the engine's points are dropped and the markers detected again.
constexpr double kLargestRescale = 3.0;
constexpr double kFlatFocalThreshold = 99999.9;
constexpr int kAnimationFrames = 25;
constexpr double kAnimationStep = 0.04;
constexpr int kEngineRingClosed = 8;
constexpr int kEngineRingOpen = 9;

// A shot's turn in degrees from its view-up code.
int OrientationAngle(int viewUp) {
  switch (viewUp) {
    case 1: return 90;
    case 3: return 180;
    case 2: return -90;
    default: return 0;
  }
}

// View-up codes 1 and 2 turn the other way round from the orientation matrices' codes.
int OrientationCodeOfViewUp(int viewUp) { return viewUp == 1 ? 2 : viewUp == 2 ? 1 : viewUp; }

void ScalePoints(MatchMap& points, double factor) {
  for (auto& [shot, list] : points)
    for (auto& [id, point] : list) {
      point.x *= factor;
      point.y *= factor;
    }
}
}  // namespace

// Reference view.

CtbMatrix33 CmosKernel::GetOrientationMatrix(int code) {
  CtbMatrix33 m;
  switch (code) {
    case 1:
      m = CtbMatrix33(0, 1, 0, -1, 0, 0, 0, 0, 1);
      break;
    case 2:
      m = CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1);
      break;
    case 3:
      m = CtbMatrix33(-1, 0, 0, 0, -1, 0, 0, 0, 1);
      break;
    default:
      break;
  }
  return m;
}

void CmosKernel::LookAtShot(CtbStitch* stitch, int shotId) {
  const CtbShot* shot = GetDatabase()->GetShot(shotId);
  if (stitch == nullptr || shot == nullptr) return;
  stitch->panoramaCamera.rotation =
      GetOrientationMatrix(OrientationCodeOfViewUp(shot->GetViewUp())) * shot->GetCamera().GetFirstRotation();
  PublishStitchChange();
}

void CmosKernel::LookAtSelectedShot(CtbStitch* stitch) {
  CtbDatabase* database = GetDatabase();
  if (!database->HasSelection(kElementKindShot)) return;
  CtbDequeIterator<int> it = database->GetSelection(kElementKindShot);
  if (!it.IsDone()) LookAtShot(stitch, it.Current());
}

void CmosKernel::AnimateToShot(CtbStitch* stitch, int shotId) {
  const CtbShot* shot = GetDatabase()->GetShot(shotId);
  if (stitch == nullptr || shot == nullptr || shot->GetGroup() == 0) return;
  AnimateLookAt(stitch,
                GetOrientationMatrix(OrientationCodeOfViewUp(shot->GetViewUp())) * shot->GetCamera().GetFirstRotation());
  LookAtShot(stitch, shotId);
}

void CmosKernel::AnimateToSelectedShot(CtbStitch* stitch) {
  CtbDatabase* database = GetDatabase();
  if (!database->HasSelection(kElementKindShot)) return;
  CtbDequeIterator<int> it = database->GetSelection(kElementKindShot);
  if (!it.IsDone()) AnimateToShot(stitch, it.Current());
}

void CmosKernel::AnimateLookAt(CtbStitch* stitch, const CtbMatrix33& target) {
  if (stitch == nullptr) return;
  const CtbMatrix33 start = stitch->panoramaCamera.rotation;
  const CtbVect3<double> angles = MatrixToEulerZYX(target.Transpose() * start);
  const double period = m_frameMilliseconds;
  CtbStopwatch stopwatch;
  stopwatch.Start();
  int frame = 0;
  int drawn = 0;
  while (frame < kAnimationFrames) {
    const double share = drawn * kAnimationStep;
    const CtbMatrix33 step = EulerToMatrixZYX(share * angles.x, share * angles.y, share * angles.z);
    stitch->panoramaCamera.rotation = start * step.Transpose();
    ++drawn;
    PublishStitchChange();
    const double elapsed = stopwatch.GetElapsed();
    if (elapsed <= period * frame) {
      const auto wait = static_cast<int64_t>(period * frame - elapsed);
      if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    } else if (period > 0.0) {
      frame = static_cast<int>(elapsed / period);
    }
    ++frame;
  }
}

bool CmosKernel::CheckStitch(CtbStitch* stitch) {
  if (stitch == nullptr) return true;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  bool haveClass = false;
  bool alongFirstAxis = false;
  for (const auto& [id, shot] : stitch->members) {
    ShotOverlaps overlaps;
    int overlapCount = 0;
    FindOverlappingShots(mosaic, id, 0.1, overlaps, overlapCount);
    const CtbMatrix33 rs = mosaic.GetCamera(id).rotation;
    for (const auto& [other, fraction] : overlaps) {
      const CtbVect3<double> angles = MatrixToEulerZYX(rs.Transpose() * mosaic.GetCamera(other).rotation);
      const bool pairClass = std::fabs(angles.y) < std::fabs(angles.x);
      if (!haveClass) {
        haveClass = true;
        alongFirstAxis = pairClass;
      } else if (pairClass != alongFirstAxis) {
        return false;
      }
    }
  }
  return true;
}

bool CmosKernel::ReprojectMosaic(CtbStitch* stitch, CtbMatrix33& rotation) {
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  for (const auto& [id, shot] : stitch->members) {
    ShotOverlaps overlaps;
    int overlapCount = 0;
    FindOverlappingShots(mosaic, id, 0.02, overlaps, overlapCount);
    for (const auto& [other, fraction] : overlaps) mosaic.Link(id, other);
  }
  CqlAngularDistanceTable table;
  CqlEndShotList ends;
  if (mosaic.GetShotCount() == 1)
    ends.push_back(stitch->members.begin()->first);
  else
    FindEndShots(mosaic, table, ends);
  CtbDatabase* database = GetDatabase();
  auto rotationOf = [&](int id) { return database->GetShot(id)->GetCamera().GetFirstRotation(); };
  if (ends.size() == 1) {
    if (database->GetShot(ends[0]) == nullptr) return false;
    rotation = rotationOf(ends[0]);
    return true;
  }
  if (ends.size() != 2) return false;
  const int e1 = ends[0], e2 = ends[1];
  std::vector<int> ids;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
  auto lowIt = std::find(ids.begin(), ids.end(), std::min(e1, e2));
  auto highIt = std::find(ids.begin(), ids.end(), std::max(e1, e2));
  if (lowIt == ids.end() || highIt == ids.end()) return false;
  size_t low = size_t(lowIt - ids.begin());
  size_t high = size_t(highIt - ids.begin());
  while (low < ids.size()) {
    if (low + 2 == high || low == high) {
      rotation = rotationOf(ids[low == high ? low : low + 1]);
      return true;
    }
    if (low + 1 == high) {
      const CtbMatrix33 r1 = rotationOf(ids[low]);
      const CtbMatrix33 r2 = rotationOf(ids[high]);
      const CtbVect3<double> a = MatrixToEulerZYX(r2.Transpose() * r1);
      const CtbMatrix33 half = EulerToMatrixZYX(a.x / 2, a.y / 2, a.z / 2);
      rotation = r1 * half.Transpose();
      const bool endsAreNeighbours = ids[low] == std::min(e1, e2) && ids[high] == std::max(e1, e2);
      if (endsAreNeighbours && mosaic.GetShotCount() > 2 && table[e1][e2] >= 180.0)
        rotation = CtbMatrix33(-1, 0, 0, 0, 1, 0, 0, 0, -1) * rotation;
      return true;
    }
    if (high == 0 || low > high) return false;
    ++low;
    --high;
  }
  return false;
}

void CmosKernel::ComputeMosaicLayout(CtbStitch* stitch, CtbMatrix33& rotation, int orientation) {
  if (stitch == nullptr || stitch->GetShotCount() < 2) return;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  CqlStitchingComputationAuto::ComputeMosaicLayout(mosaic, rotation, orientation, stitch->focalState == kModeFlat);
}

double CmosKernel::ComputeShotOverlap(const CtbShot& a, const CtbShot& b) const {
  CtbCameraParameters cameraA, cameraB;
  a.GetCamera().GetParameters(cameraA, CtbCamera::kFirstFrame);
  b.GetCamera().GetParameters(cameraB, CtbCamera::kFirstFrame);
  return ComputeOverlapArea(cameraA, {double(a.GetWidth()), double(a.GetHeight())}, cameraB,
                            {double(b.GetWidth()), double(b.GetHeight())});
}

// The automatic stitch.

int CmosKernel::AutoStitch(CtbStitch* stitch, int flag, const CqlShotPairList* record) {
  if (stitch == nullptr) return 2;
  CtbDatabase* database = GetDatabase();
  double focal = stitch->focal;
  double distortion = stitch->distortion;

  CqlShotOrientationMap orientations;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    const CtbShot* shot = it.Current();
    if (stitch->members.count(it.GetKey()) != 0 && shot->GetGroup() != 0) continue;
    orientations[it.GetKey()] = OrientationAngle(shot->GetViewUp());
  }

  int w = 0, h = 0;
  if (auto first = database->GetShotIterator(); !first.IsDone()) {
    w = first.Current()->GetWidth();
    h = first.Current()->GetHeight();
  }
  const double k = w > 0 && h > 0 ? std::sqrt(w * h * kInverseWorkingArea) : 1.0;
  m_workingScale = k;
  const bool reduced = !m_fullResolution && k != 1.0;
  m_reducedForStitch = reduced;

  CtbMosaic mosaic;
  if (reduced) {
    FlushImageCache();
    focal /= k;
    std::map<int, std::pair<int, int>> sizes;
    for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
      CtbShot* shot = it.Current();
      sizes[it.GetKey()] = {shot->GetWidth(), shot->GetHeight()};
      shot->SetImageSize(static_cast<int>(shot->GetWidth() / k), static_cast<int>(shot->GetHeight() / k));
    }
    BuildMosaic(*stitch, mosaic);
    for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next())
      it.Current()->SetImageSize(sizes[it.GetKey()].first, sizes[it.GetKey()].second);
  } else {
    BuildMosaic(*stitch, mosaic);
  }

  CmosAutoEngineStartNotifier start(static_cast<int32_t>(orientations.size()));
  Publish(&start);

  MatchMap coarse, fine;
  int result = CqlStitchingComputationAuto::AutoStitch(mosaic, orientations, coarse, fine,
                                                       record != nullptr ? *record : CqlShotPairList(), flag == 1,
                                                       focal, distortion);
  if (result == kEngineRingClosed || result == kEngineRingOpen) result = 0;
  if (result == 1 || result == 2) {
    if (reduced) {
      FlushImageCache();
      m_reducedForStitch = false;
    }
    return result;
  }
  if (reduced) {
    FlushImageCache();
    focal *= k;
    m_reducedForStitch = false;
    for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
      if (!mosaic.HasShot(it.GetKey())) continue;
      CtbCameraParameters& camera = mosaic.GetCamera(it.GetKey());
      camera.focal *= k;
      camera.principalX *= k;
      camera.principalY *= k;
    }
    if (k > kLargestRescale) {
      coarse.clear();
      fine.clear();
    } else {
      const int levels1 = ComputePyramidLevelCount(w, h);
      const int w2 = static_cast<int>(w / k), h2 = static_cast<int>(h / k);
      const int levels2 = ComputePyramidLevelCount(w2, h2);
      const double top1 = double(int(w / std::ldexp(1.0, levels1 - 1))) * int(h / std::ldexp(1.0, levels1 - 1));
      const double top2 =
          double(int(w / k / std::ldexp(1.0, levels2 - 1))) * int(h / k / std::ldexp(1.0, levels2 - 1));
      const double s = top2 > 0 ? std::sqrt(top1 / top2) : 1.0;
      if (s != 1.0) ScalePoints(coarse, s);
      ScalePoints(fine, k);
    }
  }
  SetStitchFocalDisto(stitch, focal, distortion);
  if (!ContinueProcess()) return 1;

  int placed = 0;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    const int id = it.GetKey();
    CtbShot* shot = it.Current();
    if (mosaic.HasShot(id) && mosaic.IsStitched(id)) {
      shot->GetCamera().SetParameters(mosaic.GetCamera(id), CtbCamera::kFirstFrame);
      shot->SetGroup(0);
      AddShotToStitch(stitch, shot, id);
      ++placed;
    } else {
      RemoveShotFromStitch(stitch, id);
    }
  }
  if (placed == 0) return 2;

  {
    CtbMosaic fresh;
    BuildMosaic(*stitch, fresh);
    int work = 0;
    MatchMap none, placedPoints, matches;
    StitchAll(fresh, none, none, placedPoints, matches, &work);
    CmosAutoCompleteStitchNotifier complete(static_cast<int32_t>((work + 1) * 1.1));
    Publish(&complete);
  }
  for (const auto& [id, points] : coarse) {
    auto other = fine.find(id);
    if (other == fine.end()) continue;
    DeleteShotMarkers(id);
    AddMarkers(id, points, other->second);
  }
  std::vector<int> members;
  for (const auto& [id, shot] : stitch->members) members.push_back(id);
  for (int id : members) {
    ExtractShotMarkers(id);
    if (!ContinueProcess()) return 1;
  }
  CmosHarrisExtractedNotifier extracted;
  Publish(&extracted);
  const int adjusted = AdjustStitch(stitch);
  if (adjusted == 1 || adjusted == 2) return adjusted;
  CmosCompleteAdjustStitchNotifier complete;
  Publish(&complete);
  if (!ContinueProcess()) return 1;
  return result;
}

int CmosKernel::AdjustStitch(CtbStitch* stitch) {
  const int error = AdjustFromMarkers(stitch);
  if (error != 0) return error;
  if (stitch->focal >= kFlatFocalThreshold) {
    ValueMap focals, distortions;
    for (const auto& [id, shot] : stitch->members) {
      focals[id] = stitch->focal;
      distortions[id] = stitch->distortion;
    }
    ChangeFocalDisto(stitch, focals, distortions);
    return 0;
  }
  m_adjustmentDone = true;
  return AutoAdjustCameras(stitch) ? 0 : 2;
}

int CmosKernel::AdjustFromMarkers(CtbStitch* stitch) {
  if (stitch == nullptr) return 2;
  MatchMap reduced, full, links, newPoints;
  CollectStitchMarkers(CtbMarkerDatabase::kSetReduced, reduced);
  CollectStitchMarkers(CtbMarkerDatabase::kSetFull, full);
  CollectLinkMarkers(CtbMarkerDatabase::kSetFull, links);
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  const int result = StitchAll(mosaic, reduced, full, newPoints, links, nullptr);
  if (result == 1 || result == 2) return result;
  StoreMosaic(*stitch, mosaic);

  CtbDatabase* database = GetDatabase();
  CtbMarkerDatabase& markers = database->GetMarkerDatabase();
  std::map<int32_t, int> numbers;
  for (const auto& [shotId, points] : newPoints) {
    int first = -1, last = -1;
    for (const auto& [key, point] : points) {
      const int number = database->AddMarker(CtbMarker(point.x, point.y), CtbMarkerDatabase::kSetFull, 0, shotId);
      if (number == -1) continue;
      numbers[key] = number;
      if (first == -1) first = number;
      last = number;
    }
    if (first != -1) markers.SetPair2(shotId, first, last);
  }
  markers.Sort();
  for (const auto& [shotId, points] : links) {
    for (const auto& [key, point] : points) {
      auto renumbered = numbers.find(key);
      const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, shotId, renumbered != numbers.end() ? renumbered->second : key};
      // A tie point the stitching found and the shot does not hold yet is filed, so that the
      // global adjustment sees every correspondence of the links.
      markers.Set(CtbMarker(point.x, point.y), keys);
    }
  }
  database->SetModified(true);
  PublishStitchChange();
  return result;
}

// The engine's callbacks.

void CmosKernel::OnAutoShotPrepared(int shotId) {
  CmosAutoShotPreparedNotifier prepared(shotId);
  Publish(&prepared);
}

void CmosKernel::OnAutoShotPlaced(int shotId, const CtbCameraParameters& camera) {
  CtbDatabase* database = GetDatabase();
  CtbShot* shot = database->GetShot(shotId);
  CtbStitch* stitch = GetSelectedStitch();
  if (shot == nullptr || stitch == nullptr) return;
  shot->GetCamera().SetParameters(camera, CtbCamera::kFirstFrame);
  shot->SetGroup(0);
  const double k = GetWorkingScale();
  const double focal = k * camera.focal;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) {
    CtbCamera& each = it.Current()->GetCamera();
    each.SetFocal(focal, CtbCamera::kFirstFrame);
    each.SetDistortion(camera.distortion, CtbCamera::kFirstFrame);
    each.SetPrincipalPoint(k * camera.principalX, k * camera.principalY, CtbCamera::kFirstFrame);
  }
  stitch->focal = focal;
  AddShotToStitch(stitch, shot, shotId);
  AnimateLookAt(stitch, GetOrientationMatrix(OrientationCodeOfViewUp(shot->GetViewUp())) * camera.rotation);
  CmosAutoShotPlacedNotifier placed(shotId, camera);
  Publish(&placed);
}

void CmosKernel::OnCamerasAdjusted(const CqlCameraMap& cameras, bool final) {
  std::vector<std::pair<int, CtbCameraParameters>> list(cameras.begin(), cameras.end());
  OnAutoAdjustStitch(list, final ? 1 : 0);
}

void CmosKernel::OnAutoAdjustStitch(const std::vector<std::pair<int, CtbCameraParameters>>& cameras, int closing) {
  if (cameras.empty()) return;
  CtbDatabase* database = GetDatabase();
  const double k = GetWorkingScale();
  const double focal = k * cameras.front().second.focal;
  const double distortion = cameras.front().second.distortion;
  for (const auto& [id, camera] : cameras) {
    CtbShot* shot = database->GetShot(id);
    if (shot == nullptr) continue;
    CtbCamera& target = shot->GetCamera();
    target.SetParameters(camera, CtbCamera::kFirstFrame);
    target.SetFocal(focal, CtbCamera::kFirstFrame);
    target.SetDistortion(distortion, CtbCamera::kFirstFrame);
    target.SetPrincipalPoint(k * camera.principalX, k * camera.principalY, CtbCamera::kFirstFrame);
  }
  if (CtbStitch* stitch = GetSelectedStitch()) stitch->focal = focal;
  CmosAutoAdjustStitchNotifier adjusted(closing);
  Publish(&adjusted);
}

bool CmosKernel::OnAutoPromptForceClose() {
  CmosAutoPromptForceCloseNotifier question;
  Publish(&question);
  return question.answer;
}

void CmosKernel::OnAutoLinksClosed(int count) {
  CmosAutoLinksClosedNotifier closed(count);
  Publish(&closed);
}
