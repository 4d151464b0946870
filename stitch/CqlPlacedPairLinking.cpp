// Linking the placed shots that overlap, once the walk over the scored pairs has placed them and the
// ring closing has run. The walk links each new shot with the placed shots its registration reaches,
// so a pair whose two shots were placed through other neighbours can stay without a link of its own:
// on a full turn the cameras on either side of it are then held only through the long way round,
// and the small errors of every step add up on that one seam. Registered now at full size from the
// turn the adjusted cameras give it, the pair's link holds the seam directly, and the adjustment
// that follows spreads the turn's closing error over every link.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlTurnSearch.h"

namespace {

// A pair is linked here when either shot covers this share of the other: neighbours in a row or
// between rows of a turn share a quarter to a half, shots that touch at a corner less than a fifth.
constexpr double kLinkedOverlap = 0.2;
// A pair that does not register (too few corners match over its overlap) is linked by the turn its
// pixels give when that turn stands and lies within this many degrees of the turn its cameras give:
// the cameras are placed through the other links to a small fraction of a degree, and a turn
// elsewhere is another overlap than the one the placement sees.
constexpr double kTurnAgreementDegrees = 1.0;
// The turn found links the pair by a grid of this many points a side over the first shot, those that
// the turn brings into the second.
constexpr int kTurnLinkGridSide = 11;
constexpr int kFewestTurnLinkGridSide = 3;
constexpr double kRadiansPerDegree = 0.017453292519943295;

}  // namespace

bool CqlStitchingComputationAuto::LinkOverlappingPlacedPairs(CtbMosaic& mosaic, CqlAutoStitchDataMap& data) {
  // The placed shots, each with the partners of its group that cover a fifth of it and that it has
  // no link with.
  auto unlinkedPartners = [&](int32_t shot) {
    std::vector<int32_t> partners;
    ShotOverlaps overlaps;
    int overlapCount = 0;
    FindOverlappingShots(mosaic, shot, kLinkedOverlap, overlaps, overlapCount);
    for (const auto& [other, fraction] : overlaps)
      if (mosaic.IsStitched(other) && mosaic.GetGroup(other) == mosaic.GetGroup(shot) && !mosaic.IsLinked(shot, other))
        partners.push_back(other);
    return partners;
  };
  std::vector<int32_t> placed;
  for (const auto& [id, record] : std::as_const(mosaic))
    if (record.group != 0 && data.count(id) && data.at(id)) placed.push_back(id);
  // Each pair is registered from the first of its shots in id order whose stitching reaches it (the
  // stitching of a shot registers it with the partners that cover 15 % of it), else from the second.
  std::set<std::pair<int32_t, int32_t>> pending;
  for (int32_t shot : placed)
    for (int32_t other : unlinkedPartners(shot)) pending.insert(std::minmax(shot, other));
  bool linked = false;
  for (int32_t shot : placed) {
    const bool wanted = std::any_of(pending.begin(), pending.end(), [&](const auto& pair) {
      return (pair.first == shot || pair.second == shot) && !mosaic.IsLinked(pair.first, pair.second);
    });
    if (!wanted) continue;
    CqlAutoStitchData& shotData = *data.at(shot);
    PrepareShotData(shotData, shot, levelCountA);
    if (!ContinueRun()) return linked;
    // The stitching registers the shot with every partner that covers 15 % of it and that it has no
    // link with, from the cameras as they are, and links those that register; it turns no camera.
    // The partners of the shot that touch it at a corner (which the walk left unlinked as well) are
    // held linked for the call, so that it registers the pairs in question alone.
    std::vector<int32_t> heldLinked;
    {
      ShotOverlaps overlaps;
      int overlapCount = 0;
      FindOverlappingShots(mosaic, shot, 0, overlaps, overlapCount);
      for (const auto& [other, fraction] : overlaps)
        if (fraction > 0 && !mosaic.IsLinked(shot, other) && !pending.count(std::minmax(shot, other)))
          heldLinked.push_back(other);
    }
    for (int32_t other : heldLinked) mosaic.Link(shot, other);
    MatchMap partnerPoints;
    const StitchStatus status = StitchShot(mosaic, shot, false, false, shotData.coarsePoints, shotData.finePoints,
                                           partnerPoints, nullptr, true);
    for (int32_t other : heldLinked) mosaic.Unlink(shot, other);
    if (!ContinueRun()) return linked;
    if (status == kStitchSuccess)
      for (const auto& [partner, points] : partnerPoints) {
        if (partner == shot) continue;
        for (const auto& [id, position] : points) {
          matchMap[shot][id] = shotData.finePoints[id];
          matchMap[partner][id] = position;
        }
        linked = true;
      }
  }
  // The pairs that still have no link: too few corners match over their overlap (a sky, a soft
  // background). Their pixels give the turn.
  std::vector<std::pair<int32_t, int32_t>> unlinked;
  for (const auto& pair : pending)
    if (!mosaic.IsLinked(pair.first, pair.second)) unlinked.push_back(pair);
  if (!unlinked.empty() && LinkPlacedPairsByTurnSearch(mosaic, data, unlinked)) linked = true;
  return linked;
}

bool CqlStitchingComputationAuto::LinkPlacedPairsByTurnSearch(CtbMosaic& mosaic, CqlAutoStitchDataMap& data,
                                                              const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  if (!focal || !std::isfinite(*focal) || !(*focal > 0) || levelCountB < 1) return false;
  std::vector<int32_t> shots;
  for (const auto& [a, b] : pairs) {
    shots.push_back(a);
    shots.push_back(b);
  }
  PrepareTurnSearchShots(data, shots);
  std::vector<std::pair<int32_t, int32_t>> toSearch;
  for (const auto& pair : pairs)
    if (!turnSearches.count(pair)) toSearch.push_back(pair);
  std::vector<std::shared_ptr<const CqlTurnSearchResult>> results(toSearch.size());
  const double f = *focal;
  CtbThreadPool::Instance().Run(int(toSearch.size()), [&](int k) {
    const auto a = turnSearchShots.find(toSearch[size_t(k)].first), b = turnSearchShots.find(toSearch[size_t(k)].second);
    results[size_t(k)] = std::make_shared<const CqlTurnSearchResult>(
        a != turnSearchShots.end() && b != turnSearchShots.end() ? SearchTurn(*a->second, *b->second, f)
                                                                 : CqlTurnSearchResult());
  });
  for (size_t k = 0; k < toSearch.size(); ++k) turnSearches[toSearch[k]] = std::move(results[k]);
  if (!ContinueRun()) return false;

  bool linked = false;
  for (const auto& [a, b] : pairs) {
    const CqlTurnSearchResult& found = *turnSearches.at({a, b});
    if (!TurnSearchStands(found)) continue;
    const CtbCameraParameters& cameraA = mosaic.GetCamera(a);
    const CtbCameraParameters& cameraB = mosaic.GetCamera(b);
    // How far the turn found lies from the placed one: the angle of the rotation between them.
    const CtbMatrix33 placedTurn = cameraB.rotation * cameraA.rotation.Transpose();
    const CtbMatrix33 error = found.turn * placedTurn.Transpose();
    const double cosine = std::clamp((error.m[0] + error.m[4] + error.m[8] - 1) / 2, -1.0, 1.0);
    if (std::acos(cosine) > kTurnAgreementDegrees * kRadiansPerDegree) continue;
    // Shot b as the turn found places it from shot a, with its own lens.
    CtbCameraParameters turnedB = cameraB;
    turnedB.rotation = found.turn * cameraA.rotation;
    const CtbDisto1Camera lensA = cameraA.GetCamera(), lensB = turnedB.GetCamera();
    const int wA = mosaic.GetImageWidth(a), hA = mosaic.GetImageHeight(a);
    const int wB = mosaic.GetImageWidth(b), hB = mosaic.GetImageHeight(b);
    CqlAutoStitchData& dataA = *data.at(a);
    if (dataA.nextPointId == -1)
      dataA.nextPointId = dataA.finePoints.empty() ? 0 : dataA.finePoints.rbegin()->first + 1;
    // The search's finest level is the shot reduced until it is small enough: a turn found on a
    // level s times smaller than the shot is s times less sure at full size, and holds the pair with
    // s times fewer points a side (as many as the matches of a registration that sure would be).
    const std::vector<CqlTurnSearchShot::Level>& levels = turnSearchShots.at(a)->Levels();
    const double scale = levels.empty() ? 1.0 : std::max(levels.back().scale, 1.0);
    const int side = std::max(kFewestTurnLinkGridSide, int(std::lround(kTurnLinkGridSide / scale)));
    int id = dataA.nextPointId;
    int made = 0;
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        const CtbVect2<double> p((i + 0.5) * wA / side, (j + 0.5) * hA / side);
        const CtbVect3<double> ray = CtbDisto1Camera::PixelToWorldRay(lensA, p);
        // In front of shot b: its viewing axis is the third row of its rotation.
        const CtbMatrix33& r = turnedB.rotation;
        if (r.m[6] * ray.x + r.m[7] * ray.y + r.m[8] * ray.z <= 0) continue;
        const CtbVect2<double> q = lensB.Project(ray);
        if (!(q.x >= 0 && q.y >= 0 && q.x < wB && q.y < hB)) continue;
        dataA.finePoints[id] = p;
        matchMap[a][id] = p;
        matchMap[b][id] = q;
        ++id;
        ++made;
      }
    dataA.nextPointId = id;
    if (made == 0) continue;
    mosaic.Link(a, b);
    linked = true;
  }
  return linked;
}
