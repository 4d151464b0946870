// Pair linking and ring closing of the automatic stitch. A scored pair's candidate homographies are
// verified by a two-pass pyramid registration, the new shot's camera is solved against the shot
// that is already placed, and the new shot is stitched into the mosaic by the basic computation;
// a link between the two ends of the chain of stitched shots closes a 360-degree ring.
//
// The registrations of one pair's candidates do not depend on each other or on the mosaic, so they
// run over all cores, each on a registration object of its own that reports to no one; the
// candidates are then taken in list order on the calling thread, which alone touches the mosaic,
// the callbacks and the progress sink. The link made is the one the one-thread run makes.
//
// Each candidate is registered from an empty set of matches: matches left by an earlier candidate
// would make the next registration skip its own first matching.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/StitchStatus.h"

namespace {

// Both registration passes must score above this.
constexpr double kRegistrationScoreFloor = 0.7;
// The value handed to the acceptance test (which does not read it).
constexpr double kAcceptanceUserValue = 0.4;
// A ring link is tried only toward an end at least this far (degrees along the links).
constexpr double kRingLinkMinimumDistance = 160.0;
// Pass 1 on the primary corners from the candidate at the coarsest level, pass 2 on the secondary
// corners carried down every level.
const CtbCorrelationParameters kFirstPassSettings{15, 5, 0.8f};
const CtbCorrelationParameters kSecondPassSettings{5, 5, 0.8f};
constexpr int kFirstPassMode = 2;
constexpr int kSecondPassMode = 1;

// One candidate's registration: the refined homography (level-0 pixels) and the matched positions
// in the other shot, by the reference shot's corner id.
struct CandidateRegistration {
  bool registered = false;
  ShotPointMap matches;
};

// Both passes for one candidate, on a registration object of its own.
CandidateRegistration RegisterCandidate(const CtbMatrix33& candidate, CqlAutoStitchData& ref, CqlAutoStitchData& other,
                                        int levelCount) {
  CandidateRegistration result;
  if (!ref.firstPyramid || !other.firstPyramid) return result;
  CtbImageAlgoMCM_Impl registration;
  CtbMatrix33 h = candidate;
  const double scale = double(int64_t(1) << (levelCount - 1));
  const double first = registration.RegisterPair(h, *ref.firstPyramid, *other.firstPyramid, ref.primaryCorners,
                                                 result.matches, &kFirstPassSettings,
                                                 CqlStitchingComputationAuto::AcceptMatchCount, kAcceptanceUserValue,
                                                 kFirstPassMode, false, levelCount);
  if (!(first > kRegistrationScoreFloor)) return result;
  // Back from level 0 to the coarsest level, where the second pass starts.
  ScaleHomographyUp(h, 1 / scale);
  const double second = registration.RegisterPair(h, *ref.firstPyramid, *other.firstPyramid, ref.secondaryCorners,
                                                  result.matches, &kSecondPassSettings,
                                                  CqlStitchingComputationAuto::AcceptMatchCount, kAcceptanceUserValue,
                                                  kSecondPassMode, true, levelCount);
  result.registered = second > kRegistrationScoreFloor;
  return result;
}

}  // namespace

bool CqlStitchingComputationAuto::AcceptMatchCount(const CtbMatchStatistics& statistics, double) {
  return statistics.matched >= 6;
}

bool CqlStitchingComputationAuto::LinkPair(CtbMosaic& mosaic, std::pair<int32_t, int32_t> pair,
                                           CqlAutoStitchDataMap& data) {
  const auto p0 = data.find(pair.first), p1 = data.find(pair.second);
  if (p0 == data.end() || p1 == data.end()) return false;
  int32_t ref = pair.first, other = pair.second;
  CqlAutoStitchData* refData = p0->second.get();
  CqlAutoStitchData* otherData = p1->second.get();
  if (refData->pairResults[other].empty()) {
    if (otherData->pairResults[ref].empty()) return false;
    std::swap(ref, other);
    std::swap(refData, otherData);
  }
  const CqlCandidateList candidates = refData->pairResults[other];
  const int levelCount = levelCountB;

  std::vector<CandidateRegistration> registrations(candidates.size());
  bool linked = false;
  CtbThreadPool::Instance().RunOrdered(
      int(candidates.size()),
      [&](int k) { registrations[size_t(k)] = RegisterCandidate(candidates[size_t(k)], *refData, *otherData, levelCount); },
      [&](int k) {
        CandidateRegistration& r = registrations[size_t(k)];
        if (r.registered) linked = LinkRegisteredPair(mosaic, ref, other, r.matches, data);
        r.matches.clear();
        return !linked && !runStopped;
      });
  return linked;
}

bool CqlStitchingComputationAuto::LinkRegisteredPair(CtbMosaic& mosaic, int32_t ref, int32_t other,
                                                     const ShotPointMap& matches, CqlAutoStitchDataMap& data) {
  CqlAutoStitchData& refData = *data.at(ref);
  if (!refData.fullPyramid || refData.fullPyramid->GetLevelCount() < 1) return false;
  const CqlGreyImage& level0 = *refData.fullPyramid->GetLevel(0);
  const int w = level0.GetWidth(), h = level0.GetHeight();
  const int levels = ComputePyramidLevelCount(w, h);
  const CtbCameraParameters unturned(w / 2.0, h / 2.0, *focal, *distortion, CtbMatrix33());

  // The pair alone, to solve one shot's turn from the other.
  CtbMosaic pairMosaic;
  pairMosaic.AddShot(w, h, ref, 0, 1, nullptr, 1.0f, levels, unturned);
  pairMosaic.AddShot(w, h, other, 0, 1, nullptr, 1.0f, levels, unturned);
  pairMosaic.Link(ref, other);

  const bool refStitched = mosaic.IsStitched(ref);
  const int32_t solved = refStitched ? other : ref;
  const int32_t fixed = refStitched ? ref : other;
  // The reference shot's secondary corners at level 0; the matches are the other shot's positions.
  const double scale = double(int64_t(1) << (levelCountB - 1));
  ShotPointMap refPoints;
  for (const auto& [id, p] : refData.secondaryCorners) refPoints.emplace_hint(refPoints.end(), id, CtbVect2<double>(p.x * scale, p.y * scale));
  ShotPointMap solvedPoints = solved == other ? matches : refPoints;
  MatchMap fixedPoints;
  fixedPoints[fixed] = solved == other ? refPoints : matches;
  if (!SolveCameraFromMatches(pairMosaic, solved, solvedPoints, fixedPoints)) return false;

  bool addedFixed = false, addedSolved = false, turnedSolved = false;
  CtbCameraParameters solvedBefore;
  if (!mosaic.IsStitched(fixed)) {
    mosaic.AddShot(w, h, fixed, 0, 1, nullptr, float(equalizationFactor), levels, unturned);
    addedFixed = true;
    OnShotPlaced(fixed, mosaic.GetCamera(fixed));
  }
  const CtbCameraParameters placed(w / 2.0, h / 2.0, *focal, *distortion,
                                   pairMosaic.GetCamera(solved).rotation * mosaic.GetCamera(fixed).rotation);
  if (mosaic.IsStitched(solved)) {
    solvedBefore = mosaic.GetCamera(solved);
    mosaic.SetCamera(solved, placed);
    turnedSolved = true;
  } else {
    mosaic.AddShot(w, h, solved, 0, 0, nullptr, float(equalizationFactor), levels, placed);
    addedSolved = true;
  }

  CqlAutoStitchData& solvedData = *data.at(solved);
  MatchMap partnerPoints;
  const StitchStatus status = StitchShot(mosaic, solved, false, true, solvedData.coarsePoints, solvedData.finePoints,
                                         partnerPoints, nullptr, true);
  // The stitching asks the sink without acting on the answer; a stop asked for there ends the run
  // here, before anything more is reported.
  const bool goOn = ContinueRun();
  if (status != kStitchSuccess) {
    StitchStatusText(status);
    std::cout.flush();
    // Nothing of a failed link stays: shots it added leave, a camera it turned turns back.
    if (addedSolved) mosaic.RemoveShot(solved);
    if (addedFixed) mosaic.RemoveShot(fixed);
    if (turnedSolved) mosaic.SetCamera(solved, solvedBefore);
    return false;
  }
  for (const auto& [partner, points] : partnerPoints) {
    if (partner == solved) continue;
    for (const auto& [id, position] : points) {
      matchMap[solved][id] = solvedData.finePoints[id];
      matchMap[partner][id] = position;
    }
  }
  if (goOn) OnShotPlaced(solved, mosaic.GetCamera(solved));
  return true;
}

bool CqlStitchingComputationAuto::LinkPairAndAdjust(CtbMosaic& mosaic, std::pair<int32_t, int32_t> pair,
                                                    CqlAutoStitchDataMap& data) {
  if (!LinkPair(mosaic, pair, data)) return false;
  if (runStopped) return true;
  AdjustMosaic(mosaic, true, true, matchMap, adjusted);
  TakeLensFromFirstShot(mosaic);
  CqlCameraMap cameras;
  for (const auto& [id, shot] : mosaic) cameras.emplace(id, shot.camera);
  OnCamerasAdjusted(cameras, true);
  return true;
}

bool CqlStitchingComputationAuto::TryCloseRing(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t newShot,
                                               bool final, const ScoredPairSet& scoredPairs, double threshold) {
  CqlAngularDistanceTable table;
  CqlEndShotList ends;
  FindEndShots(mosaic, table, ends);
  for (size_t i = 0; i < ends.size(); ++i) {
    const int32_t e = ends[i];
    if (final) {
      for (size_t j = i + 1; j < ends.size(); ++j) {
        const int32_t f = ends[j];
        if (!mosaic.IsLinked(e, f) && LinkPairAndAdjust(mosaic, {e, f}, data)) return true;
        if (runStopped) return false;
      }
      continue;
    }
    if (e == newShot) continue;
    const auto row = table.find(newShot);
    if (row == table.end()) continue;
    const auto cell = row->second.find(e);
    if (cell == row->second.end() || !(cell->second >= kRingLinkMinimumDistance)) continue;
    const auto newData = data.find(newShot);
    if (newData == data.end()) continue;
    const auto tried = newData->second->tried.find(e);
    if (tried != newData->second->tried.end() && tried->second) continue;
    const ScoredPair* scored = scoredPairs.Find(std::min(newShot, e), std::max(newShot, e));
    if (scored && scored->score >= threshold && LinkPairAndAdjust(mosaic, {newShot, e}, data)) return true;
    if (runStopped) return false;
  }
  return false;
}
