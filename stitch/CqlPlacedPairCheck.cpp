// The check that the solved cameras bear out every placed pair's matched points, once the run's final
// adjustment has solved them. Every link holds its own pair well, but on a scene whose texture
// repeats, or where the turn search joined two views that do not overlap, a shot can be placed a
// period (or many degrees) off, and its points seen in two other shots then tell two places for one
// point of the scene: the adjustment spreads that contradiction over the links and shows it nowhere
// as a failure. Through the solved cameras each pair's shared points must meet: a pair whose points
// mostly miss by more than a hundredth of the shot is contradicted.
//
// The shot to leave out is the one whose leaving, with the points its own features made, leaves the
// fewest contradicted pairs after the adjustment is made again (the later shot among equals), with
// the shots the turn search placed from it, as nothing else holds them. Shots are left out until no
// pair is contradicted, at most a quarter of them; a mosaic that still holds contradictions then is
// not handed back at all: it is not the panorama the photographs make, and no shot of it can be
// trusted to stand where it shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"

namespace {

// Pairs sharing fewer points than this are not judged: a few points may come from one chance match.
constexpr size_t kLeastJudgedPoints = 8;
// A pair is contradicted when the median of its points' misses through the solved cameras exceeds
// this share of the larger shot's diagonal. Pairs placed right meet within a fraction of a pixel
// (0.02 to 0.1 pixel at the working size); a shot one period of a repeating texture off misses by
// hundreds.
constexpr double kMostMedianMiss = 0.01;

struct PairMiss {
  int32_t a = 0, b = 0;
  double median = 0;
};

// The placed shots' pairs whose shared points miss each other through the cameras.
std::vector<PairMiss> ContradictedPairs(const CtbMosaic& mosaic, const MatchMap& matches) {
  std::vector<int32_t> placed;
  for (const auto& [id, record] : mosaic)
    if (record.group != 0 && matches.count(id)) placed.push_back(id);
  std::vector<PairMiss> contradicted;
  std::vector<double> misses;
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const int32_t a = placed[i], b = placed[j];
      if (mosaic.GetGroup(a) != mosaic.GetGroup(b)) continue;
      const ShotPointMap& pointsA = matches.at(a);
      const ShotPointMap& pointsB = matches.at(b);
      const CtbDisto1Camera lensA = mosaic.GetCamera(a).GetCamera(), lensB = mosaic.GetCamera(b).GetCamera();
      const CtbMatrix33& axesB = mosaic.GetCamera(b).rotation;
      misses.clear();
      for (const auto& [id, p] : pointsA) {
        const auto q = pointsB.find(id);
        if (q == pointsB.end()) continue;
        const CtbVect3<double> ray = CtbDisto1Camera::PixelToWorldRay(lensA, p);
        // A point behind shot b misses it altogether.
        if (axesB.m[6] * ray.x + axesB.m[7] * ray.y + axesB.m[8] * ray.z <= 0) {
          misses.push_back(HUGE_VAL);
          continue;
        }
        const CtbVect2<double> r = lensB.Project(ray);
        misses.push_back(std::hypot(r.x - q->second.x, r.y - q->second.y));
      }
      if (misses.size() < kLeastJudgedPoints) continue;
      std::nth_element(misses.begin(), misses.begin() + ptrdiff_t(misses.size() / 2), misses.end());
      const double median = misses[misses.size() / 2];
      const double diagonal = std::max(std::hypot(mosaic.GetImageWidth(a), mosaic.GetImageHeight(a)),
                                       std::hypot(mosaic.GetImageWidth(b), mosaic.GetImageHeight(b)));
      if (!(median <= kMostMedianMiss * diagonal)) contradicted.push_back({a, b, median});
    }
  return contradicted;
}

}  // namespace

MatchMap CqlStitchingComputationAuto::MatchesWithout(const MatchMap& matches, int32_t shot) const {
  // The shot's own features have the ids of its range; the points they matched elsewhere go with it.
  const int32_t first = FirstPointId(shot);
  int32_t end = std::numeric_limits<int32_t>::max();
  if (shotMap)
    for (const auto& [other, orientation] : *shotMap)
      if (FirstPointId(other) > first) end = std::min(end, FirstPointId(other));
  MatchMap kept;
  for (const auto& [id, points] : matches) {
    if (id == shot) continue;
    ShotPointMap& mine = kept[id];
    for (const auto& [point, position] : points)
      if (point < first || point >= end) mine.emplace_hint(mine.end(), point, position);
  }
  return kept;
}

bool CqlStitchingComputationAuto::LeaveOutContradictedShots(CtbMosaic& mosaic) {
  std::vector<PairMiss> contradicted = ContradictedPairs(mosaic, matchMap);
  if (contradicted.empty()) return true;
  const int mostLeftOut = std::max(1, mosaic.CountStitched() / 4);
  for (int leftOut = 0; !contradicted.empty();) {
    if (leftOut >= mostLeftOut || !ContinueRun()) return false;
    // The shots of the contradicted pairs, and those whose features made their points.
    std::set<int32_t> suspects;
    for (const PairMiss& pair : contradicted) {
      suspects.insert(pair.a);
      suspects.insert(pair.b);
      const ShotPointMap& pointsB = matchMap.at(pair.b);
      for (const auto& [point, position] : matchMap.at(pair.a)) {
        if (!pointsB.count(point)) continue;
        int32_t owner = 0, ownerFirst = -1;
        for (const auto& [shot, orientation] : *shotMap)
          if (FirstPointId(shot) <= point && FirstPointId(shot) > ownerFirst) {
            owner = shot;
            ownerFirst = FirstPointId(shot);
          }
        if (ownerFirst >= 0 && mosaic.IsStitched(owner)) suspects.insert(owner);
      }
    }
    // Each suspect left out in turn, the mosaic put back as it was after each trial.
    struct Trial {
      int32_t shot;
      size_t pairs;
      double worst;
    };
    std::vector<Trial> trials;
    for (int32_t shot : suspects) {
      MosaicState state = SaveMosaicState(mosaic);
      const MatchMap without = MatchesWithout(matchMap, shot);
      bool searched = false;
      if (UnstitchShot(mosaic, shot) &&
          AdjustMosaic(mosaic, true, true, without, searched, &placedPoints) == kStitchSuccess) {
        const std::vector<PairMiss> left = ContradictedPairs(mosaic, without);
        double worst = 0;
        for (const PairMiss& pair : left) worst = std::max(worst, pair.median);
        trials.push_back({shot, left.size(), worst});
      }
      RestoreMosaicState(mosaic, state);
      if (!ContinueRun()) return false;
    }
    if (trials.empty()) return false;
    const Trial best = *std::min_element(trials.begin(), trials.end(), [](const Trial& l, const Trial& r) {
      if (l.pairs != r.pairs) return l.pairs < r.pairs;
      if (l.worst != r.worst) return l.worst < r.worst;
      return l.shot > r.shot;
    });
    // The shot goes with every shot that the turn search placed from it, and from those in turn.
    std::vector<int32_t> going{best.shot};
    for (size_t k = 0; k < going.size(); ++k)
      for (const auto& [shot, from] : placedByTurnFrom)
        if (from == going[k] && mosaic.IsStitched(shot) &&
            std::find(going.begin(), going.end(), shot) == going.end())
          going.push_back(shot);
    for (int32_t shot : going) {
      matchMap = MatchesWithout(matchMap, shot);
      UnstitchShot(mosaic, shot);
    }
    leftOut += int(going.size());
    if (leftOut > mostLeftOut) return false;
    if (AdjustMosaic(mosaic, true, true, matchMap, adjusted, &placedPoints) != kStitchSuccess) return false;
    TakeLensFromFirstShot(mosaic);
    contradicted = ContradictedPairs(mosaic, matchMap);
  }
  return true;
}

CqlStitchingComputationAuto::MosaicState CqlStitchingComputationAuto::SaveMosaicState(const CtbMosaic& mosaic) {
  MosaicState state;
  for (const auto& [id, record] : mosaic) {
    state.cameras[id] = record.camera;
    state.groups[id] = record.group;
    for (const auto& [other, r] : mosaic)
      if (other > id && mosaic.IsLinked(id, other)) state.links.emplace_back(id, other);
  }
  return state;
}

void CqlStitchingComputationAuto::RestoreMosaicState(CtbMosaic& mosaic, const MosaicState& state) {
  for (const auto& [id, camera] : state.cameras) {
    mosaic.SetCamera(id, camera);
    mosaic.SetGroup(id, state.groups.at(id));
  }
  for (const auto& [a, b] : state.links) mosaic.Link(a, b);
}

void CqlStitchingComputationAuto::KeepLargestGroup(CtbMosaic& mosaic) {
  std::map<int, int> sizes;
  for (const auto& [id, record] : mosaic)
    if (record.group != 0) ++sizes[record.group];
  if (sizes.size() < 2) return;
  const int kept = std::max_element(sizes.begin(), sizes.end(), [](const auto& l, const auto& r) {
                     return l.second < r.second;
                   })->first;
  std::vector<int32_t> others;
  for (const auto& [id, record] : mosaic)
    if (record.group != 0 && record.group != kept) others.push_back(id);
  for (int32_t shot : others) {
    for (const auto& [id, record] : mosaic)
      if (id != shot) mosaic.Unlink(shot, id);
    mosaic.SetGroup(shot, 0);
  }
}
