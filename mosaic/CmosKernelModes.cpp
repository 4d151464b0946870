// The Close Panorama mode, the distortion calibration, the horizon and the small engine queries of
// the mosaic kernel.
#include <vector>

#include "core/CtbMessageFormat.h"
#include "core/CtbCacheManager.h"
#include "core/CtbMessageServer.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernelNotifiers.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosKernelActions.h"
#include "mosaic/CmosKernelNotifiers.h"
#include "mosaic/CshotKernelNotifiers.h"

namespace {
constexpr int32_t kStitchFailedText = 5000002;
constexpr int32_t kClosePanoramaText = 5000018;
constexpr int32_t kCalibrationFailedText = 5000082;


std::vector<int> SelectedShots(CtbDatabase& database) {
  std::vector<int> ids;
  if (!database.HasSelection(kElementKindShot)) return ids;
  for (CtbDequeIterator<int> it = database.GetSelection(kElementKindShot); !it.IsDone(); it.Next())
    ids.push_back(it.Current());
  return ids;
}
}  // namespace

// Close Panorama.

int CmosKernel::PostClosePanorama(CtbStitch* stitch) {
  const std::vector<int> selected = SelectedShots(*GetDatabase());
  BeginActionGroup(Message(kClosePanoramaText));
  return SubmitAction(new CmosClosePanoramaAction(stitch, selected.empty() ? -1 : selected.front()), false);
}

void CmosKernel::FinishClosePanorama(CtbStitch* stitch, bool force) {
  const std::vector<int> selected = SelectedShots(*GetDatabase());
  if (stitch == nullptr || selected.empty()) return;
  bool any = false;
  for (int id : selected) any = StitchShot(stitch, id, force, true) || any;
  m_specialMode = false;
  if (!any) {
    CancelActionGroup();
  } else if (AutoAdjustCameras(stitch)) {
    EndActionGroup();
  } else {
    CtbMessagePromptNotifier prompt(Message(kStitchFailedText), plat::kPromptIconInformation, plat::kPromptButtonsOk);
    Publish(&prompt);
    CancelActionGroup();
  }
  CmosSpecialModeNotifier notifier;
  Publish(&notifier);
}

// Distortion calibration.

bool CmosKernel::PostCalibrateDistortion(CtbStitch* stitch) {
  BeginActionGroup(CtbString());
  auto* action = new CmosCalibDistoAction(stitch, false);
  SubmitAction(action, false);
  // The action is filed whatever its result, so it is alive here.
  if (action->Succeeded()) {
    EndActionGroup();
    return true;
  }
  // Cancelling undid the action, markers included; the images are dropped and announced anew,
  // but the markers it gave back are kept rather than cleared a second time.
  CancelActionGroup();
  FlushImageCache();
  AnnounceShotImagesChanged();
  return false;
}

int CmosKernel::PostResetDistortionCalibration(CtbStitch* stitch) {
  return SubmitAction(new CmosCalibDistoAction(stitch, true), false);
}

int CmosKernel::PostSetDistortionCalibration(CtbStitch* stitch, double value) {
  return SubmitAction(new CmosCalibDistoAction(stitch, value), false);
}

bool CmosKernel::CalibrateDistortion(CtbStitch* stitch) {
  if (stitch == nullptr) return false;
  CtbDatabase* database = GetDatabase();
  const std::vector<int> selected = SelectedShots(*database);
  if (selected.size() != 1) return false;
  const int shotId = selected.front();
  int reference = 0;
  for (const auto& [id, shot] : stitch->members) {
    if (shot->GetGroup() != 0) {
      reference = id;
      break;
    }
  }
  if (reference == 0) return false;

  BeginPhase(0);
  stitch->distortion = 0.0;
  stitch->calibrationValue = -1.0;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next())
    it.Current()->GetCamera().SetDistortion(0.0, CtbCamera::kFirstFrame);
  // Built once the distortions are cleared, so that the engine sees the cameras as they now are.
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);

  CtbShot* shot = database->GetShot(shotId);
  CtbImage* grey = shot != nullptr ? AcquireShotImage(shotId, 0) : nullptr;
  if (grey == nullptr) return false;
  database->GetMarkerDatabase().Clear();
  // A coarse set that is not empty is left alone: only the full-resolution points are detected.
  ShotPointMap coarse{{1, CtbVect2<double>(0, 0)}};
  ShotPointMap fine;
  int nextId = 1;
  PrepareShotFeatures(*grey, shotId, ComputePyramidLevelCount(shot->GetWidth(), shot->GetHeight()), coarse, fine,
                      &nextId, nullptr);
  ReleaseShotImage(grey);

  const double value = CalibrateDistortionPair(mosaic, reference, shotId, fine);
  auto fail = [&]() {
    CtbMessagePromptNotifier prompt(Message(kCalibrationFailedText), plat::kPromptIconInformation,
                                    plat::kPromptButtonsOk);
    Publish(&prompt);
    return false;
  };
  if (value == -1.0) {
    if (ContinueProcess()) fail();
    return false;
  }
  stitch->calibrationValue = value;
  InvalidateShotData(stitch);
  if (!ContinueProcess()) return false;
  if (!StitchShot(stitch, shotId, false, false)) return fail();
  AddProgress(10);
  if (!ContinueProcess()) return false;
  for (int pass = 0; pass < 2; ++pass) {
    AutoAdjustCameras(stitch);
    AddProgress(5);
  }
  UpdatePercent();
  return true;
}

void CmosKernel::ResetDistortionCalibration(CtbStitch* stitch) {
  if (stitch == nullptr) return;
  stitch->calibrationValue = -1.0;
  InvalidateShotData(stitch);
}

void CmosKernel::SetDistortionCalibration(CtbStitch* stitch, double value) {
  if (stitch == nullptr) return;
  stitch->calibrationValue = value;
  InvalidateShotData(stitch);
}

void CmosKernel::FlushImageCache() { CtbCacheManager::Global().Flush(); }

void CmosKernel::InvalidateShotData(CtbStitch*) {
  FlushImageCache();
  GetDatabase()->GetMarkerDatabase().Clear();
  AnnounceShotImagesChanged();
}

void CmosKernel::AnnounceShotImagesChanged() {
  CtbDatabase* database = GetDatabase();
  std::vector<int> ids;
  for (auto it = database->GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
  for (int id : ids) {
    CtbShotSequenceChangeNotifier notifier(id);
    Publish(&notifier);
  }
}

// Horizon.

int CmosKernel::PostSetHorizon(const CtbMatrix33& newRotation, const CtbMatrix33& newMatrix,
                               const CtbMatrix33& oldRotation, const CtbMatrix33& oldMatrix, int oldFlag) {
  return SubmitAction(new CmosSetHorizonAction(newRotation, newMatrix, oldRotation, oldMatrix, oldFlag), false);
}

void CmosKernel::SetHorizon(const CtbMatrix33& rotation, const CtbMatrix33& matrix, int flag) {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return;
  stitch->panoramaCamera.rotation = rotation;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) stitch->horizonRotation[i][j] = matrix(i, j);
  stitch->horizonFlag = static_cast<uint8_t>(flag);
  PublishStitchChange();
}

// Engine queries.

bool CmosKernel::TestStitchShot(CtbStitch* stitch, int shotId) {
  if (stitch == nullptr) return false;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  ShotPointMap coarse;
  ShotPointMap fine;
  CollectShotMarkers(shotId, CtbMarkerDatabase::kSetReduced, coarse);
  CollectShotMarkers(shotId, CtbMarkerDatabase::kSetFull, fine);
  MatchMap matches;
  return CqlStitchingComputationBasic::StitchShot(mosaic, shotId, true, false, coarse, fine, matches, nullptr,
                                                  false) == kStitchSuccess;
}

int CmosKernel::CountStitchWork(CtbStitch* stitch, bool withMembers) {
  int count = GetDatabase()->GetShotIterator().Count();
  if (stitch == nullptr) return count;
  CtbMosaic mosaic;
  BuildMosaic(*stitch, mosaic);
  int pairs = 0;
  MatchMap none;
  MatchMap placed;
  MatchMap matches;
  StitchAll(mosaic, none, none, placed, matches, &pairs);
  count += pairs;
  if (withMembers) count += stitch->GetShotCount();
  return count;
}

bool CmosKernel::ExtractAllShotMarkers() {
  std::vector<int> ids;
  for (auto it = GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) ids.push_back(it.GetKey());
  for (size_t index = 0; index < ids.size(); ++index) {
    BeginPhase(static_cast<int>(index));
    ExtractShotMarkers(ids[index]);
    if (!ContinueProcess()) return false;
  }
  return true;
}
