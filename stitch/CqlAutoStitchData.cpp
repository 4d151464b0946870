// The automatic stitch's class frame (callbacks with their default bodies), the working data of a
// shot and the set of scored pairs.
#include <algorithm>

#include "stitch/CqlStitchingComputationAuto.h"

CqlAutoStitchData::~CqlAutoStitchData() {
  firstPyramid = CqlCachedPyramid();
  pairResults.clear();
  wedges.clear();
  tried.clear();
  primaryCorners.clear();
  secondaryCorners.clear();
  coarsePoints.clear();
  finePoints.clear();
}

CqlStitchingComputationAuto::~CqlStitchingComputationAuto() { matchMap.clear(); }

void CqlStitchingComputationAuto::OnShotPrepared(int32_t) {}
void CqlStitchingComputationAuto::OnPairsScored(int) {}

void CqlStitchingComputationAuto::OnShotPlaced(int32_t, const CtbCameraParameters&) {}

void CqlStitchingComputationAuto::OnCamerasAdjusted(const CqlCameraMap&, bool) {}

bool CqlStitchingComputationAuto::AskForceClose() { return false; }

void ScoredPairSet::Insert(double score, int32_t first, int32_t second) {
  // After every entry of a score not above the new one: equal scores keep their insertion order.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), score,
                             [](double s, const ScoredPair& e) { return s < e.score; });
  entries_.insert(at, ScoredPair{score, first, second});
}

double ScoredPairSet::ScoreBelowTop(int k) const {
  if (k < 0 || Size() <= k) return -1.0;
  return entries_[entries_.size() - 1 - size_t(k)].score;
}

double ScoredPairSet::LinkingThreshold(int shotCount) const {
  if (shotCount <= 0) return -1.0;
  return ScoreBelowTop(5 * Size() / shotCount);
}

const ScoredPair* ScoredPairSet::Find(int32_t first, int32_t second) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == first && it->second == second) return &*it;
  return nullptr;
}
