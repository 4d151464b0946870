// Linking the placed shots that overlap, once the walk over the scored pairs has placed them and the
// ring closing has run. The walk links each new shot with the placed shots its registration reaches,
// so a pair whose two shots were placed through other neighbours can stay without a link of its own:
// on a full turn the cameras on either side of it are then held only through the long way round,
// and the small errors of every step add up on that one seam. Registered now at full size from the
// turn the adjusted cameras give it, the pair's link holds the seam directly, and the adjustment
// that follows spreads the turn's closing error over every link.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlTurnSearch.h"
#include "stitch/CtbMosaic.h"

namespace {

// A pair is linked when either shot covers this share of the other: neighbours in a row or between
// rows of a turn share a quarter to a half, shots that touch at a corner a tenth to a fifth. Over
// less than a fifth (the overlap along both images' edges) the turn refined by the pixels slid a
// few pixels off the true one, and the corners, where they register, hold the seam no better than
// the shots' other links do.
constexpr double kLinkedOverlap = 0.2;
// A pair's turn found by its pixels links it when it lies within this many degrees of the turn its
// cameras give (the search refines from there, so a turn further off slid along a soft overlap).
constexpr double kTurnAgreementDegrees = 1.0;
// The turn found links the pair by a grid of this many points a side over the first shot, those that
// the turn brings into the second.
constexpr int kTurnLinkGridSide = 11;
constexpr int kFewestTurnLinkGridSide = 3;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The turn of shot b from shot a that their placed cameras give, R_b R_a^T: where the pair's search
// starts, and what the turn it finds must stay close to.
CtbMatrix33 PlacedTurn(const CtbMosaic& mosaic, int32_t a, int32_t b) {
  return mosaic.GetCamera(b).rotation * mosaic.GetCamera(a).rotation.Transpose();
}

}  // namespace

bool CqlStitchingComputationAuto::LinkOverlappingPlacedPairs(CtbMosaic& mosaic, CqlAutoStitchDataMap& data) {
  std::vector<int32_t> placed;
  for (const auto& [id, record] : std::as_const(mosaic))
    if (record.group != 0 && data.count(id) && data.at(id)) placed.push_back(id);
  // The placed pairs (a < b) of one group with no link.
  std::set<std::pair<int32_t, int32_t>> pending;
  for (int32_t shot : placed) {
    ShotOverlaps overlaps;
    int overlapCount = 0;
    FindOverlappingShots(mosaic, shot, kLinkedOverlap, overlaps, overlapCount);
    for (const auto& [other, fraction] : overlaps)
      if (other != shot && mosaic.IsStitched(other) && mosaic.GetGroup(other) == mosaic.GetGroup(shot) &&
          !mosaic.IsLinked(shot, other) && data.count(other) && data.at(other))
        pending.insert(std::minmax(shot, other));
  }
  // Each pair is registered from its first shot, with that shot's other pairs at once.
  bool linked = false;
  for (int32_t shot : placed) {
    std::vector<int32_t> partners;
    for (const auto& [a, b] : pending)
      if (a == shot) partners.push_back(b);
    if (partners.empty()) continue;
    CqlAutoStitchData& shotData = *data.at(shot);
    PrepareShotData(shotData, shot, levelCountA);
    if (!ContinueRun()) return linked;
    ShotOverlaps overlaps;
    int overlapCount = 0;
    FindOverlappingShots(mosaic, shot, 0, overlaps, overlapCount);
    MatchMap partnerPoints;
    // The cameras place each pair to a fraction of a pixel: a pair that does not register within
    // the first search radius does not register wider either.
    const std::set<int32_t> registered = RegisterWithPartners(mosaic, shot, partners, overlaps, false, false,
                                                              shotData.coarsePoints, shotData.finePoints,
                                                              partnerPoints, true);
    if (!ContinueRun()) return linked;
    for (int32_t partner : registered) {
      for (const auto& [id, position] : partnerPoints[partner]) {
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
  // Each pair's turn refined from the one its cameras give, the progress asked after each pair.
  std::vector<CqlTurnSearchResult> found(pairs.size());
  const double f = *focal;
  const bool searched = CtbThreadPool::Instance().RunOrdered(
      int(pairs.size()),
      [&](int k) {
        const auto [a, b] = pairs[size_t(k)];
        const auto shotA = turnSearchShots.find(a), shotB = turnSearchShots.find(b);
        if (shotA == turnSearchShots.end() || shotB == turnSearchShots.end()) return;
        found[size_t(k)] = RefineTurn(*shotA->second, *shotB->second, f, PlacedTurn(mosaic, a, b));
      },
      [&](int) { return ContinueRun(); });
  // Every shot here is placed: its search pyramid is not wanted again once its grid is laid.
  auto freePyramids = [&] {
    for (int32_t shot : shots) turnSearchShots.erase(shot);
  };
  if (!searched || runStopped) {
    freePyramids();
    return false;
  }

  bool linked = false;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const auto [a, b] = pairs[k];
    if (!TurnSearchStands(found[k])) continue;
    const CtbCameraParameters& cameraA = mosaic.GetCamera(a);
    const CtbCameraParameters& cameraB = mosaic.GetCamera(b);
    // How far the turn found lies from the placed one: the angle of the rotation between them.
    const CtbMatrix33 error = found[k].turn * PlacedTurn(mosaic, a, b).Transpose();
    const double cosine = std::clamp((error.m[0] + error.m[4] + error.m[8] - 1) / 2, -1.0, 1.0);
    if (std::acos(cosine) > kTurnAgreementDegrees * kRadiansPerDegree) continue;
    // Shot b as the turn found places it from shot a, with its own lens.
    CtbCameraParameters turnedB = cameraB;
    turnedB.rotation = found[k].turn * cameraA.rotation;
    const CtbDisto1Camera lensA = cameraA.GetCamera(), lensB = turnedB.GetCamera();
    const int wA = mosaic.GetImageWidth(a), hA = mosaic.GetImageHeight(a);
    const int wB = mosaic.GetImageWidth(b), hB = mosaic.GetImageHeight(b);
    CqlAutoStitchData& dataA = *data.at(a);
    if (dataA.nextPointId == -1) dataA.nextPointId = FirstFreePointId(a, dataA.finePoints);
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
  freePyramids();
  return linked;
}
