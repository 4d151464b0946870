// Placing a shot of the automatic stitch that no pair's corners placed: the turn from a placed shot
// found by the two shots' pixels (CqlTurnSearch.h).
//
// The searches do not depend on each other or on the mosaic, so they run over all cores, each
// writing only its own result; they are taken in pair order on the calling thread, which asks the
// sink after each, and the shot is then chosen and placed there, which alone touches the mosaic,
// the callbacks and the sink. The result is the one-thread result.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/CtbThreadPool.h"
#include "stitch/CqlLensSearch.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlTurnSearch.h"

namespace {

// A turn found stands when its correlation reaches this (photographs that do not overlap reached
// 0.6 at most, by chance over a small share; those that share a sixth, 0.75 and more), and the best
// turn elsewhere scores this much less (a pattern that repeats gives several turns that score alike).
constexpr double kLeastTurnScore = 0.7;
constexpr double kTurnScoreMargin = 0.15;
// And when the turn is a peak, not a ridge: the score falls by this much along the direction in
// which it falls least (CqlTurnSearchResult::ridgeScore). Plain overlaps with a slow change of
// brightness across them, or rings round a point, fell by 0.006 to 0.023 there and held views 5 to
// 9 degrees from their place; overcast skies fell by 0.07 and more, a garden's rows of leaves by
// 0.59 and more, detailed scenes by 0.8 and more.
constexpr double kRidgeMargin = 0.04;
// A turn that the shot's features do not bear out (an overcast sky has none) holds the shot only
// from this correlation on: a garden's rows of leaves gave turns of 0.7 to 0.75 half a degree off.
constexpr double kLeastUnconfirmedTurnScore = 0.8;
// Matched corners that two placed shots share from this many on tell the lens well enough for the
// turn searches to be made through it.
constexpr size_t kLeastLensPoints = 20;
// A guess this near the lens the corners tell is kept: the turn searches and the points that hold
// their shots go through it as they would without the search. Turns found through a guess a fifth
// off fit that guess alone; through one 0.04 % off (a repeating garden's three rows) a whole column
// of views held by their turns was placed as well without the search (seams within 0.58 pixel) as
// with it (1.9).
constexpr double kLensOffWorthSearchedTurns = 0.01;

}  // namespace

bool CqlStitchingComputationAuto::TurnSearchStands(const CqlTurnSearchResult& found) {
  return found.found && found.score >= kLeastTurnScore &&
         found.score - std::max(found.nextScore, 0.0) >= kTurnScoreMargin &&
         found.score - found.ridgeScore >= kRidgeMargin;
}

void CqlStitchingComputationAuto::PrepareTurnSearchShots(CqlAutoStitchDataMap& data, const std::vector<int32_t>& shots) {
  std::vector<int32_t> toPrepare;
  for (int32_t shot : shots)
    if (!turnSearchShots.count(shot) && std::find(toPrepare.begin(), toPrepare.end(), shot) == toPrepare.end())
      toPrepare.push_back(shot);
  if (toPrepare.empty()) return;
  CqlLockedPyramids locked;
  LockFirstPyramids(data, toPrepare, locked);
  std::vector<std::shared_ptr<const CqlTurnSearchShot>> made(toPrepare.size());
  CtbThreadPool::Instance().Run(int(toPrepare.size()), [&](int k) {
    const CqlAutoStitchData& d = *data.at(toPrepare[size_t(k)]);
    const CtbPyramid* pyramid = d.firstPyramid.Get();
    if (pyramid) made[size_t(k)] = TurnSearchShotOf(*pyramid, d.imageWidth, d.imageHeight);
  });
  for (size_t k = 0; k < toPrepare.size(); ++k)
    if (made[k]) turnSearchShots[toPrepare[k]] = std::move(made[k]);
}

std::shared_ptr<const CqlTurnSearchShot> CqlStitchingComputationAuto::TurnSearchShotOf(const CtbPyramid& firstPyramid,
                                                                                      int width, int height) {
  if (firstPyramid.GetLevelCount() < 1) return nullptr;
  // The first level small enough for the search's finest.
  int level = 0;
  while (level + 1 < firstPyramid.GetLevelCount() &&
         firstPyramid.GetLevel(level)->GetWidth() > CqlTurnSearchShot::kFinestWidth)
    ++level;
  const CqlGreyImage& grey = *firstPyramid.GetLevel(level);
  const int w = width > 0 ? width : firstPyramid.GetLevel(0)->GetWidth();
  const int h = height > 0 ? height : firstPyramid.GetLevel(0)->GetHeight();
  // The pre-smoothing darkened a frame of the shot, which the search's band-pass carried a blur's
  // reach inwards: on a garden's rows of leaves it lowered the correlation of the true turns from
  // 0.97 to 0.85 and drew the turns found up to three pixels from them. The frame's pixels, halved
  // with the level, take the values within.
  const double scale = double(firstPyramid.GetLevel(0)->GetWidth()) / std::max(grey.GetWidth(), 1);
  const int margin = int(std::ceil(PreSmoothFallOff() / scale));
  return std::make_shared<const CqlTurnSearchShot>(grey, w, h, margin);
}

int CqlStitchingComputationAuto::TellingCornerPairs(const CtbMosaic& mosaic) const {
  std::vector<const ShotPointMap*> maps;
  for (const auto& [id, shot] : mosaic) {
    const auto found = matchMap.find(id);
    if (shot.group != 0 && found != matchMap.end()) maps.push_back(&found->second);
  }
  int telling = 0;
  for (size_t i = 0; i < maps.size(); ++i)
    for (size_t j = i + 1; j < maps.size(); ++j) {
      size_t shared = 0;
      for (const auto& [id, point] : *maps[i])
        if (!placedPoints.count(id) && maps[j]->count(id) && ++shared >= kLeastLensPoints) {
          ++telling;
          break;
        }
    }
  return telling;
}

void CqlStitchingComputationAuto::SearchLensBeforeTurnSearches(CtbMosaic& mosaic, CqlAutoStitchDataMap& data) {
  if (adjusted || !(*focal < kDocumentFocal)) return;
  // The lens is searched when the corners first tell it, and again whenever more pairs' corners
  // tell it than did at the last search while shots are held at turns found through the lens of then.
  const int telling = TellingCornerPairs(mosaic);
  if (telling <= lensToldByPairs) return;
  const bool first = lensToldByPairs == 0;
  lensToldByPairs = telling;
  if (!heldThroughLens.empty()) {
    PlaceHeldShotsAgainIfTheLensMoved(mosaic, data);
    return;
  }
  if (!first) return;
  std::map<int32_t, CtbCameraParameters> before;
  for (const auto& [id, shot] : mosaic) before.emplace(id, shot.camera);
  const double guess = *focal;
  bool searched = false;
  if (AdjustMosaic(mosaic, true, true, matchMap, searched, &placedPoints) == kStitchSuccess &&
      std::abs(mosaic.GetCamera(before.begin()->first).focal / guess - 1) > kLensOffWorthSearchedTurns) {
    TakeLensFromFirstShot(mosaic);
    return;
  }
  // The corners tell no lens, or the guess was near enough: the run goes on as it was.
  for (const auto& [id, camera] : before) mosaic.SetCamera(id, camera);
}

void CqlStitchingComputationAuto::PlaceHeldShotsAgainIfTheLensMoved(CtbMosaic& mosaic, CqlAutoStitchDataMap& data) {
  const std::set<int32_t> held = std::move(heldThroughLens);
  heldThroughLens.clear();
  // The lens the corners tell, from their matches alone: the points that hold shots at the turns
  // found fit the lens of then and would pull the search back to it. The search takes the largest
  // set of shots that the corners join (a held shot's links stand for points that are left out, and
  // would join shots that nothing then holds together).
  MatchMap corners;
  for (const auto& [shot, points] : matchMap) {
    ShotPointMap& kept = corners[shot];
    for (const auto& [id, position] : points)
      if (!placedPoints.count(id)) kept.emplace_hint(kept.end(), id, position);
  }
  std::vector<int32_t> placed;
  for (const auto& [id, shot] : mosaic)
    if (shot.group != 0) placed.push_back(id);
  auto joined = [&](int32_t a, int32_t b) {
    const auto pa = corners.find(a), pb = corners.find(b);
    if (pa == corners.end() || pb == corners.end()) return false;
    size_t shared = 0;
    for (const auto& [id, position] : pa->second)
      if (pb->second.count(id) && ++shared >= kLeastLensPoints) return true;
    return false;
  };
  std::vector<int32_t> largest;
  std::set<int32_t> seen;
  for (int32_t start : placed) {
    if (seen.count(start)) continue;
    std::vector<int32_t> part{start};
    seen.insert(start);
    for (size_t k = 0; k < part.size(); ++k)
      for (int32_t other : placed)
        if (!seen.count(other) && joined(part[k], other)) {
          seen.insert(other);
          part.push_back(other);
        }
    if (part.size() > largest.size()) largest = std::move(part);
  }
  if (largest.size() < 2) return;
  const MosaicState state = SaveMosaicState(mosaic);
  for (int32_t shot : placed)
    if (std::find(largest.begin(), largest.end(), shot) == largest.end()) UnstitchShot(mosaic, shot);
  bool searched = false;
  double told = 0, toldDistortion = 0;
  if (AdjustMosaic(mosaic, true, true, corners, searched, nullptr) == kStitchSuccess)
    for (const auto& [id, shot] : mosaic)
      if (shot.group != 0) {
        told = shot.camera.focal;
        toldDistortion = shot.camera.distortion;
        break;
      }
  RestoreMosaicState(mosaic, state);
  // The corners tell no lens, or the one the turns were found through was near enough: they stand.
  if (!(told > 0) || std::abs(told / *focal - 1) <= kLensOffWorthSearchedTurns) return;

  // The held shots go, with those placed by turns from them, and then every shot outside the
  // largest group that is left; each is placed again through the lens told.
  std::vector<int32_t> going(held.begin(), held.end());
  for (size_t k = 0; k < going.size(); ++k)
    for (const auto& [shot, from] : placedByTurnFrom)
      if (from == going[k] && std::find(going.begin(), going.end(), shot) == going.end()) going.push_back(shot);
  for (int32_t shot : going) UnstitchShot(mosaic, shot);
  KeepLargestGroup(mosaic);
  std::vector<int32_t> unplaced;
  for (const auto& [id, shot] : mosaic)
    if (shot.group == 0) unplaced.push_back(id);
  for (int32_t shot : unplaced) {
    matchMap = MatchesWithout(matchMap, shot);
    mosaic.RemoveShot(shot);
    placedByTurnFrom.erase(shot);
    // The points that held it go with it: it is held by points of its own again if it must be.
    const auto d = data.find(shot);
    if (d == data.end() || !d->second) continue;
    ShotPointMap& fine = d->second->finePoints;
    for (auto point = fine.begin(); point != fine.end();)
      if (placedPoints.erase(point->first) != 0) point = fine.erase(point);
      else ++point;
  }
  // Every turn searched so far went through the lens of then.
  turnSearches.clear();
  turnPlacementsRefused.clear();
  CqlLensSearch lens;
  lens.Init(this, &mosaic, &matchMap, &placedPoints);
  if (lens.ApplyLens(told, toldDistortion)) TakeLensFromFirstShot(mosaic);
}

bool CqlStitchingComputationAuto::PlaceLeftOutShotByTurnSearch(CtbMosaic& mosaic, CqlAutoStitchDataMap& data,
                                                               int32_t& newShot) {
  if (!focal || !(*focal > 0 && std::isfinite(*focal)) || levelCountB < 1) return false;
  SearchLensBeforeTurnSearches(mosaic, data);
  std::vector<int32_t> placed, leftOut;
  for (const auto& [shot, d] : data) {
    if (!d || !d->firstPyramid || d->firstPyramid.GetLevelCount() < 1) continue;
    (mosaic.IsStitched(shot) ? placed : leftOut).push_back(shot);
  }
  if (placed.empty() || leftOut.empty()) return false;

  // The pairs not searched yet, and the search pyramids they want.
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<int32_t> shots;
  for (int32_t s : leftOut)
    for (int32_t p : placed)
      if (!turnSearches.count({p, s})) {
        pairs.emplace_back(p, s);
        shots.push_back(p);
        shots.push_back(s);
      }
  PrepareTurnSearchShots(data, shots);
  // A pair takes tens of milliseconds to a few tenths of a second, and a shot left out is searched
  // against every placed one: the sink is asked after each pair, so that a stop does not wait for
  // all of them.
  std::vector<std::shared_ptr<const CqlTurnSearchResult>> results(pairs.size());
  const double f = *focal;
  const bool searched = CtbThreadPool::Instance().RunOrdered(
      int(pairs.size()),
      [&](int k) {
        const auto a = turnSearchShots.find(pairs[size_t(k)].first), b = turnSearchShots.find(pairs[size_t(k)].second);
        results[size_t(k)] = std::make_shared<const CqlTurnSearchResult>(
            a != turnSearchShots.end() && b != turnSearchShots.end() ? SearchTurn(*a->second, *b->second, f)
                                                                     : CqlTurnSearchResult());
      },
      [&](int k) {
        turnSearches[pairs[size_t(k)]] = std::move(results[size_t(k)]);
        return ContinueRun();
      });
  if (!searched || runStopped) return false;
  // Every placed shot has now been searched against every shot left out, and a placed shot stays
  // placed: its search pyramid (2 MB or so, held outside the cache's budget) is not wanted again (it
  // would be made again if it were). Those of the shots left out wait for the shots placed next.
  for (int32_t p : placed) turnSearchShots.erase(p);

  // The turns that stand, the clearest first (the first in id order among equals), until one
  // places its shot.
  struct Standing {
    double score;
    int32_t from, shot;
  };
  std::vector<Standing> standing;
  for (int32_t s : leftOut)
    for (int32_t p : placed) {
      const CqlTurnSearchResult& found = *turnSearches.at({p, s});
      if (TurnSearchStands(found) && !turnPlacementsRefused.count({p, s})) standing.push_back({found.score, p, s});
    }
  std::stable_sort(standing.begin(), standing.end(),
                   [](const Standing& l, const Standing& r) { return l.score > r.score; });
  for (const Standing& t : standing) {
    if (PlaceShotAtTurn(mosaic, data, t.from, t.shot, *turnSearches.at({t.from, t.shot}))) {
      newShot = t.shot;
      return true;
    }
    if (runStopped) return false;
    turnPlacementsRefused.insert({t.from, t.shot});
  }
  return false;
}

bool CqlStitchingComputationAuto::PlaceShotAtTurn(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t from,
                                                  int32_t shot, const CqlTurnSearchResult& found) {
  CqlAutoStitchData& shotData = *data.at(shot);
  PrepareShotData(shotData, shot, levelCountA);
  if (!ContinueRun()) return false;
  const int w = shotData.imageWidth, h = shotData.imageHeight;
  if (w <= 0 || h <= 0) return false;
  const CtbCameraParameters camera(w / 2.0, h / 2.0, *focal, *distortion, found.turn * mosaic.GetCamera(from).rotation);

  // Registered at full size from the turn found, when the shot's features bear it out with the
  // shot it was found from.
  mosaic.AddShot(w, h, shot, 0, 0, nullptr, float(equalizationFactor), ComputePyramidLevelCount(w, h), camera);
  MatchMap partnerPoints;
  const StitchStatus status = StitchShot(mosaic, shot, false, true, shotData.coarsePoints, shotData.finePoints,
                                         partnerPoints, nullptr, true);
  if (!ContinueRun()) {
    mosaic.RemoveShot(shot);
    return false;
  }
  if (status == kStitchSuccess && mosaic.IsLinked(shot, from)) {
    for (const auto& [partner, points] : partnerPoints) {
      if (partner == shot) continue;
      for (const auto& [id, position] : points) {
        matchMap[shot][id] = shotData.finePoints[id];
        matchMap[partner][id] = position;
      }
    }
  } else {
    // A registration that failed solved no camera; one that linked elsewhere goes with the shot.
    mosaic.RemoveShot(shot);
    // Without features to bear it out, only a clear turn holds the shot, by a grid of points of
    // its own: on a pattern that repeats a turn a little off can still score well.
    if (found.score < kLeastUnconfirmedTurnScore || !HoldShotAt(mosaic, shot, shotData, camera)) return false;
    heldThroughLens.insert(shot);
  }
  placedByTurnFrom[shot] = from;
  OnShotPlaced(shot, mosaic.GetCamera(shot));
  return true;
}
