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
// A pair's candidates are registered bin by bin of their vote (RankCandidatesByVote): first those of
// the vote that scored the pair, then, only when none of them links, those of the next fullest bins.
// A pair of shots that do not overlap holds hundreds of chance proposals scattered over the vote,
// each of which would cost a failed registration; on rows of several rows a pile of chance proposals
// near the centre can outvote a true overlap, whose candidates then lie in one of the next bins.
//
// When both shots are placed already (a link that closes a ring), the candidates of the next bins
// are registered only where they agree with the placement: the direction a candidate gives the
// middle of the reference shot, seen from the other camera, lies within 45 degrees of the one the two
// cameras give it. The ends of a row that does not close turn far apart, and no chance proposal
// between them costs a registration; the ends of a ring agree within the drift of the chain of
// links. The vote that scored the pair is registered whole, as for any other pair.
//
// Each candidate is registered from an empty set of matches: matches left by an earlier candidate
// would make the next registration skip its own first matching.
//
// A candidate's registration only proposes a place: the link holds when the new shot, placed there,
// registers at full size with the shot of the pair (and the stitching registers it with every other
// placed shot it overlaps). On a pattern that repeats, candidates one period off register as well as
// the true one; the shot of the pair does not bear them out, and a pair that keeps proposing such
// places is given up after a few.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CtbCacheManager.h"
#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "mth/mth.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/StitchStatus.h"

namespace {

// Both registration passes must score above this.
constexpr double kRegistrationScoreFloor = 0.7;
// The bins of a pair's vote whose candidates are registered, fullest first.
constexpr int kLinkedVoteBins = 4;
// The largest angle (degrees) between the direction a candidate of a pair of placed shots gives the
// reference's middle and the one the placement gives it, for the next bins' candidates.
constexpr double kPlacedPairTolerance = 45.0;
// Candidates of a left-out shot's pair agree when they send two points within this fraction of the
// scored level's size of each other (a quarter of a bin of the vote, whose bins span a tenth).
constexpr int kAgreementDivisions = 40;
// The groups of agreeing candidates of a pair tried for a left-out shot, the largest first.
constexpr int kLeftOutGroups = 8;
// A pair whose candidates registered this many times without a link that held links nothing more in
// the run. On a pattern that repeats, nearly every candidate of a pair (hundreds on stripes)
// registers one period off or more, and each would cost the registrations of a placement that does
// not hold; a true overlap's candidates link at the first or not at all.
constexpr int kMostRefusedLinks = 3;
// The value handed to the acceptance test (which does not read it).
constexpr double kAcceptanceUserValue = 0.4;
// A ring link is tried only toward an end at least this far (degrees along the links).
constexpr double kRingLinkMinimumDistance = 160.0;
// A cycle of links whose pan steps add up to more than this (degrees) winds around the vertical axis:
// it closes the ring.
constexpr double kHalfTurn = 180.0;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Pass 1 on the primary corners from the candidate at the coarsest level, pass 2 on the secondary
// corners carried down every level.
const CtbCorrelationParameters kFirstPassSettings{15, 5, 0.8f};
const CtbCorrelationParameters kSecondPassSettings{5, 5, 0.8f};
constexpr int kFirstPassMode = 2;
constexpr int kSecondPassMode = 1;

// Both passes for one candidate, on a registration object of its own.
void RegisterCandidate(const CtbMatrix33& candidate, CqlAutoStitchData& ref, CqlAutoStitchData& other, int levelCount,
                       CqlStitchingComputationAuto::CandidateRegistration& result) {
  result.done = true;
  // The pyramids are locked by the caller; one the cache let go and that could not be made again
  // registers nothing.
  CtbPyramid* refPyramid = ref.firstPyramid.Get();
  CtbPyramid* otherPyramid = other.firstPyramid.Get();
  if (!refPyramid || !otherPyramid) return;
  CtbImageAlgoMCM_Impl registration;
  CtbMatrix33 h = candidate;
  const double scale = double(int64_t(1) << (levelCount - 1));
  const double first = registration.RegisterPair(h, *refPyramid, *otherPyramid, ref.primaryCorners,
                                                 result.matches, &kFirstPassSettings,
                                                 CqlStitchingComputationAuto::AcceptMatchCount, kAcceptanceUserValue,
                                                 kFirstPassMode, false, levelCount);
  if (first > kRegistrationScoreFloor) {
    // Back from level 0 to the coarsest level, where the second pass starts.
    ScaleHomographyUp(h, 1 / scale);
    const double second = registration.RegisterPair(h, *refPyramid, *otherPyramid, ref.secondaryCorners,
                                                    result.matches, &kSecondPassSettings,
                                                    CqlStitchingComputationAuto::AcceptMatchCount,
                                                    kAcceptanceUserValue, kSecondPassMode, true, levelCount);
    result.registered = second > kRegistrationScoreFloor;
  }
  if (!result.registered) result.matches.clear();
}

// The axis the cameras turn about: the unit direction that every camera sees the same way, the one
// that moves least in the cameras' frames, R_i a = R_j a as nearly as can be over every two shots
// (the smallest eigenvector of the sum of (R_i - R_j)^T (R_i - R_j)). It does not depend on how the
// first shot was held. False with fewer than two cameras or when no direction stands out.
bool FindTurnAxis(const std::vector<const CtbMatrix33*>& rotations, CtbVect3<double>& axis) {
  double sum[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < rotations.size(); ++i)
    for (size_t j = i + 1; j < rotations.size(); ++j) {
      double d[9];
      for (int k = 0; k < 9; ++k) d[k] = rotations[i]->m[k] - rotations[j]->m[k];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k) sum[r * 3 + c] += d[k * 3 + r] * d[k * 3 + c];
    }
  if (rotations.size() < 2) return false;
  double solution[3] = {0, 0, 1};
  mthVect x{3, solution};
  if (mthSolveAxEqualsZero(mthMat{3, 3, 0, sum}, &x, 1) < 0) return false;
  const double norm = std::sqrt(solution[0] * solution[0] + solution[1] * solution[1] + solution[2] * solution[2]);
  if (!(norm > 0)) return false;
  axis = CtbVect3<double>(solution[0] / norm, solution[1] / norm, solution[2] / norm);
  return true;
}

// Where a candidate sends the middle of a width x height level and a point halfway to its corner;
// two candidates agree when both land within a quarter of a vote bin of each other's, so they agree
// on the roll as well as on the overlap.
struct CandidateLanding {
  CtbVect2<double> middle, aside;
  bool valid = false;
};

std::vector<CandidateLanding> LandCandidates(const CqlCandidateList& candidates, int width, int height) {
  const CtbVect2<double> middle(width / 2, height / 2), aside(0.75 * width, 0.75 * height);
  std::vector<CandidateLanding> landed(candidates.size());
  for (size_t k = 0; k < candidates.size(); ++k) {
    CandidateLanding& l = landed[k];
    l.valid = ApplyHomography(candidates[k], middle, l.middle) && ApplyHomography(candidates[k], aside, l.aside) &&
              std::isfinite(l.middle.x) && std::isfinite(l.middle.y) && std::isfinite(l.aside.x) &&
              std::isfinite(l.aside.y);
  }
  return landed;
}

// Both landings valid and each point of one within the reach of the other's.
bool LandingsAgree(const CandidateLanding& a, const CandidateLanding& b, double reachX, double reachY) {
  return a.valid && b.valid && std::abs(a.middle.x - b.middle.x) <= reachX &&
         std::abs(a.middle.y - b.middle.y) <= reachY && std::abs(a.aside.x - b.aside.x) <= reachX &&
         std::abs(a.aside.y - b.aside.y) <= reachY;
}

}  // namespace

bool CqlStitchingComputationAuto::AcceptMatchCount(const CtbMatchStatistics& statistics, double) {
  return statistics.matched >= 6;
}

bool CqlStitchingComputationAuto::CandidateAgreesWithPlacement(const CtbMatrix33& candidate, double scale,
                                                               const CtbCameraParameters& ref,
                                                               const CtbCameraParameters& other, int refWidth,
                                                               int refHeight, double toleranceDegrees) {
  const CtbVect2<double> middle(0.5 * refWidth, 0.5 * refHeight);
  CtbVect2<double> mapped;
  if (!ApplyHomography(candidate, CtbVect2<double>(middle.x / scale, middle.y / scale), mapped)) return false;
  // Both in the world: where the reference camera sees its middle, and where the other camera sees
  // the pixel the candidate sends it to.
  const CtbVect3<double> predicted = CtbDisto1Camera::PixelToWorldRay(ref.GetCamera(), middle);
  const CtbVect3<double> seen =
      CtbDisto1Camera::PixelToWorldRay(other.GetCamera(), CtbVect2<double>(mapped.x * scale, mapped.y * scale));
  const double lengths = std::sqrt(predicted.Dot(predicted) * seen.Dot(seen));
  return lengths > 0 && predicted.Dot(seen) >= lengths * std::cos(toleranceDegrees / kDegreesPerRadian);
}

bool CqlStitchingComputationAuto::ChooseLinkReference(std::pair<int32_t, int32_t> pair, CqlAutoStitchDataMap& data,
                                                      int32_t& ref, int32_t& other) {
  const auto p0 = data.find(pair.first), p1 = data.find(pair.second);
  if (p0 == data.end() || p1 == data.end()) return false;
  ref = pair.first;
  other = pair.second;
  if (p0->second->pairResults[other].empty()) {
    if (p1->second->pairResults[ref].empty()) return false;
    std::swap(ref, other);
  }
  return true;
}

std::vector<int> CqlStitchingComputationAuto::RankPairCandidates(int32_t ref, int32_t other, CqlAutoStitchDataMap& data,
                                                                 int binCount) {
  const CqlCandidateList& candidates = data.at(ref)->pairResults[other];
  const CqlAutoStitchData& otherData = *data.at(other);
  const int levelCount = levelCountB;
  int scoredWidth = 0, scoredHeight = 0;
  if (levelCount >= 1 && otherData.firstPyramid.GetLevelCount() >= levelCount) {
    scoredWidth = otherData.firstPyramid.GetLevelWidth(levelCount - 1);
    scoredHeight = otherData.firstPyramid.GetLevelHeight(levelCount - 1);
  }
  return RankCandidatesByVote(candidates, scoredWidth, scoredHeight, binCount);
}

std::vector<int> CqlStitchingComputationAuto::RankPairCandidatesByAgreement(int32_t ref, int32_t other,
                                                                            CqlAutoStitchDataMap& data,
                                                                            int groupCount) {
  const CqlCandidateList& candidates = data.at(ref)->pairResults[other];
  const CqlCachedPyramid& scored = data.at(other)->firstPyramid;
  const int levelCount = levelCountB;
  std::vector<std::vector<size_t>> groups;
  if (levelCount >= 1 && scored.GetLevelCount() >= levelCount)
    groups = AgreeingCandidateGroups(candidates, scored.GetLevelWidth(levelCount - 1),
                                     scored.GetLevelHeight(levelCount - 1));
  if (groups.empty()) return RankPairCandidates(ref, other, data, groupCount);
  std::vector<int> rank(candidates.size(), -1);
  for (size_t g = 0; g < groups.size() && g < size_t(std::max(groupCount, 0)); ++g)
    for (size_t c : groups[g]) rank[c] = int(g);
  return rank;
}

bool CqlStitchingComputationAuto::LinkPair(CtbMosaic& mosaic, std::pair<int32_t, int32_t> pair,
                                           CqlAutoStitchDataMap& data) {
  int32_t ref = 0, other = 0;
  if (!ChooseLinkReference(pair, data, ref, other)) return false;
  const CqlCandidateList& candidates = data.at(ref)->pairResults[other];
  const int levelCount = levelCountB;

  // The candidates of the vote that scored the pair first, then those of the next fullest bins: the
  // others are chance proposals of overlaps the vote does not stand for, and on shots that do not
  // overlap each would cost a registration that fails.
  std::vector<int> rank = *focal >= kDocumentFocal ? RankPairCandidatesByAgreement(ref, other, data, kLinkedVoteBins)
                                                   : RankPairCandidates(ref, other, data, kLinkedVoteBins);
  if (mosaic.IsStitched(ref) && mosaic.IsStitched(other) && mosaic.GetGroup(ref) == mosaic.GetGroup(other)) {
    const double scale = double(int64_t(1) << std::max(levelCount - 1, 0));
    const CtbCameraParameters& refCamera = mosaic.GetCamera(ref);
    const CtbCameraParameters& otherCamera = mosaic.GetCamera(other);
    for (size_t c = 0; c < candidates.size(); ++c)
      if (rank[c] > 0 && !CandidateAgreesWithPlacement(candidates[c], scale, refCamera, otherCamera,
                                                       mosaic.GetImageWidth(ref), mosaic.GetImageHeight(ref),
                                                       kPlacedPairTolerance))
        rank[c] = -1;
  }
  return LinkRankedCandidates(mosaic, ref, other, data, rank, kLinkedVoteBins);
}

bool CqlStitchingComputationAuto::LinkRankedCandidates(CtbMosaic& mosaic, int32_t ref, int32_t other,
                                                       CqlAutoStitchDataMap& data, const std::vector<int>& rank,
                                                       int binCount) {
  CqlAutoStitchData* refData = data.at(ref).get();
  CqlAutoStitchData* otherData = data.at(other).get();
  const CqlCandidateList& candidates = refData->pairResults[other];
  const int levelCount = levelCountB;
  std::vector<CandidateRegistration>& registrations = candidateRegistrations[{ref, other}];
  registrations.resize(candidates.size());

  CtbThreadPool& pool = CtbThreadPool::Instance();
  bool linked = false;
  // Each piece writes its own entry; counted on this thread once the pieces are done.
  std::vector<char> ran(candidates.size(), 0);
  // A candidate is registered once in the run; one passed over by an earlier call is registered
  // when a later one takes its bin.
  auto pending = [&](size_t c) { return !registrations[c].done || registrations[c].passedOver; };
  // The two first pyramids are locked (made again when the cache let them go) only when a
  // registration is still to run: mostly the best candidate was registered ahead and links.
  CqlLockedPyramids locked;
  bool pairLocked = false;
  auto lockPairWhenNeeded = [&](const std::vector<size_t>& order, size_t from) {
    if (pairLocked) return;
    for (size_t k = from; k < order.size(); ++k)
      if (pending(order[k])) {
        LockFirstPyramids(data, {ref, other}, locked);
        pairLocked = true;
        return;
      }
  };
  auto registerCandidate = [&](size_t c) {
    if (!pending(c)) return;
    registrations[c] = CandidateRegistration();
    RegisterCandidate(candidates[c], *refData, *otherData, levelCount, registrations[c]);
    ran[c] = 1;
  };
  int& refused = refusedLinks[std::minmax(ref, other)];
  auto tryLink = [&](size_t c) {
    if (refused >= kMostRefusedLinks) return false;
    if (registrations[c].registered) {
      linked = LinkRegisteredPair(mosaic, ref, other, registrations[c].matches, data);
      if (!linked && !runStopped) ++refused;
    }
    return !linked && !runStopped && refused < kMostRefusedLinks;
  };
  // One bin's candidates in list order: the first on its own, as it mostly links; then the others
  // over all cores, each one's link tried in order as soon as it and those before it are registered.
  auto pass = [&](const std::vector<size_t>& order) {
    if (order.empty() || linked || runStopped || refused >= kMostRefusedLinks) return;
    lockPairWhenNeeded(order, 0);
    registerCandidate(order[0]);
    if (!tryLink(order[0]) || order.size() == 1) return;
    lockPairWhenNeeded(order, 1);
    pool.RunOrdered(
        int(order.size() - 1), [&](int k) { registerCandidate(order[size_t(k) + 1]); },
        [&](int k) { return tryLink(order[size_t(k) + 1]); });
  };
  std::vector<std::vector<size_t>> byBin(size_t(std::max(binCount, 0)));
  for (size_t c = 0; c < candidates.size(); ++c)
    if (rank[c] >= 0 && rank[c] < binCount) byBin[size_t(rank[c])].push_back(c);
  // In a scanned document, lines of text and the paper's grain repeat: a pair's bins hold hundreds
  // or thousands of chance proposals, most of them near copies of another, and the true overlap's
  // proposals often lie in none of the bins, so that every one of them was registered in turn. A
  // registration from a near copy searches where the registration of the candidate it copies did:
  // a candidate still to be registered that agrees with one registered already (in an earlier call,
  // or earlier in these bins) is done without a registration of its own.
  std::vector<std::vector<size_t>> copies(byBin.size());
  const CqlCachedPyramid& scored = otherData->firstPyramid;
  if (*focal >= kDocumentFocal && levelCount >= 1 && scored.GetLevelCount() >= levelCount) {
    const int width = scored.GetLevelWidth(levelCount - 1), height = scored.GetLevelHeight(levelCount - 1);
    const std::vector<CandidateLanding> landed = LandCandidates(candidates, width, height);
    const double reachX = width / double(kAgreementDivisions), reachY = height / double(kAgreementDivisions);
    std::vector<size_t> registered;
    for (size_t c = 0; c < candidates.size(); ++c)
      if (!pending(c) && !registrations[c].nearCopy) registered.push_back(c);
    for (size_t b = 0; b < byBin.size(); ++b) {
      std::vector<size_t> kept;
      for (size_t c : byBin[b]) {
        const bool copy = pending(c) && std::any_of(registered.begin(), registered.end(), [&](size_t k) {
                            return LandingsAgree(landed[c], landed[k], reachX, reachY);
                          });
        if (copy) {
          copies[b].push_back(c);
        } else {
          kept.push_back(c);
          if (pending(c)) registered.push_back(c);
        }
      }
      byBin[b] = std::move(kept);
    }
  }
  for (size_t b = 0; b < byBin.size(); ++b) {
    if (linked || runStopped || refused >= kMostRefusedLinks) break;
    for (size_t c : copies[b]) {
      registrations[c] = CandidateRegistration();
      registrations[c].done = true;
      registrations[c].nearCopy = true;
    }
    pass(byBin[b]);
  }
  // The candidates of no bin taken are done without a registration.
  if (!linked)
    for (size_t c = 0; c < candidates.size(); ++c)
      if ((rank[c] < 0 || rank[c] >= binCount) && !registrations[c].done) {
        registrations[c].done = true;
        registrations[c].passedOver = true;
      }
  for (char r : ran) candidateRegistrationsRun += r;
  return linked;
}

bool CqlStitchingComputationAuto::LinkLeftOutShot(CtbMosaic& mosaic, CqlAutoStitchDataMap& data,
                                                  const ScoredPairSet& scoredPairs, int32_t& newShot) {
  // The pairs that could add a shot, in score order, each once: one shot stitched and the other not,
  // or any pair while nothing is stitched; and the groups of their candidates that agree.
  struct Pair {
    int32_t ref, other;
    size_t candidates;
    std::vector<std::vector<size_t>> groups;
  };
  std::vector<Pair> pairs;
  std::set<std::pair<int32_t, int32_t>> seen;
  const bool noneStitched = mosaic.CountStitched() == 0;
  for (auto entry = scoredPairs.HighestFirst(); entry != scoredPairs.LowestLast(); ++entry) {
    const bool first = mosaic.IsStitched(entry->first), second = mosaic.IsStitched(entry->second);
    if (noneStitched ? (first || second) : first == second) continue;
    int32_t ref = 0, other = 0;
    if (!ChooseLinkReference({entry->first, entry->second}, data, ref, other)) continue;
    if (!seen.insert(std::minmax(ref, other)).second) continue;
    const CqlCandidateList& candidates = data.at(ref)->pairResults[other];
    Pair pair{ref, other, candidates.size(), {}};
    const CqlAutoStitchData& otherData = *data.at(other);
    if (levelCountB >= 1 && otherData.firstPyramid.GetLevelCount() >= levelCountB)
      pair.groups = AgreeingCandidateGroups(candidates, otherData.firstPyramid.GetLevelWidth(levelCountB - 1),
                                            otherData.firstPyramid.GetLevelHeight(levelCountB - 1));
    pairs.push_back(std::move(pair));
  }

  // Tries one group of a pair once in the run; true when it linked.
  auto tryGroup = [&](const Pair& pair, int group, const std::vector<int>& bin) {
    if (!leftOutGroupsTried.insert({pair.ref, pair.other, group}).second) return false;
    PrepareShotData(*data.at(pair.ref), pair.ref, levelCountA);
    if (!ContinueRun()) return false;
    PrepareShotData(*data.at(pair.other), pair.other, levelCountA);
    if (!ContinueRun()) return false;
    const int32_t added = mosaic.IsStitched(pair.ref) ? pair.other : pair.ref;
    if (!LinkRankedCandidates(mosaic, pair.ref, pair.other, data, bin, 1)) return false;
    newShot = added;
    return true;
  };

  // The largest groups of every pair first: the true proposals of an overlap agree on the whole
  // turn, chance ones seldom do. Only the largest few groups of a pair are tried, so a photo of
  // somewhere else (whose pairs hold thousands of chance proposals) costs few registrations.
  struct GroupRef {
    size_t pair, group, size;
  };
  std::vector<GroupRef> groups;
  for (size_t p = 0; p < pairs.size(); ++p)
    for (size_t g = 0; g < pairs[p].groups.size() && g < size_t(kLeftOutGroups); ++g)
      groups.push_back({p, g, pairs[p].groups[g].size()});
  std::stable_sort(groups.begin(), groups.end(), [](const GroupRef& a, const GroupRef& b) { return a.size > b.size; });
  for (const GroupRef& group : groups) {
    const Pair& pair = pairs[group.pair];
    std::vector<int> bin(pair.candidates, -1);
    for (size_t c : pair.groups[group.group]) bin[c] = 0;
    if (tryGroup(pair, int(group.group), bin)) return true;
    if (runStopped) return false;
  }
  return false;
}

std::vector<std::vector<size_t>> CqlStitchingComputationAuto::AgreeingCandidateGroups(const CqlCandidateList& candidates,
                                                                                     int width, int height) {
  std::vector<std::vector<size_t>> groups;
  if (width <= 0 || height <= 0) return groups;
  // Where each candidate sends the middle of the scored level and a point halfway to its corner:
  // two candidates agree when both land within a quarter of a vote bin of each other's, so they agree
  // on the roll as well as on the overlap.
  const double reachX = width / double(kAgreementDivisions), reachY = height / double(kAgreementDivisions);
  const std::vector<CandidateLanding> landed = LandCandidates(candidates, width, height);
  auto agree = [&](size_t a, size_t b) { return LandingsAgree(landed[a], landed[b], reachX, reachY); };
  std::vector<int> support(candidates.size(), 0);
  for (size_t a = 0; a < candidates.size(); ++a)
    if (landed[a].valid)
      for (size_t b = a + 1; b < candidates.size(); ++b)
        if (landed[b].valid && agree(a, b)) {
          ++support[a];
          ++support[b];
        }
  // The best supported candidate not yet taken heads a group of those that agree with it.
  std::vector<size_t> order(candidates.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return support[a] > support[b]; });
  std::vector<bool> taken(candidates.size(), false);
  for (size_t head : order) {
    if (taken[head] || support[head] == 0) continue;
    std::vector<size_t> group;
    for (size_t k = 0; k < candidates.size(); ++k)
      if (!taken[k] && landed[k].valid && (k == head || agree(head, k))) group.push_back(k);
    if (group.size() < 2) continue;
    for (size_t k : group) taken[k] = true;
    groups.push_back(std::move(group));
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const std::vector<size_t>& a, const std::vector<size_t>& b) { return a.size() > b.size(); });
  return groups;
}

void CqlStitchingComputationAuto::RegisterBestCandidatesAhead(CqlAutoStitchDataMap& data,
                                                              const ScoredPairSet& scoredPairs, int count) {
  struct Job {
    int32_t refShot;
    int32_t otherShot;
    CqlAutoStitchData* ref;
    CqlAutoStitchData* other;
    const CtbMatrix33* candidate;
    CandidateRegistration* registration;
  };
  std::vector<Job> jobs;
  // Both orders of a pair may lead to one key (a pair scored both ways, or the closing pair of a row
  // whose list lies with the other shot): each key is registered by one job only.
  std::set<std::pair<int32_t, int32_t>> queued;
  // The pairs are those the linking takes when every pair links through its best candidate: the
  // best scored pair first, then each time the best pair not tried yet that joins a placed shot to
  // one that is not. Most links are made so; a link that fails leaves the linking on pairs of its
  // own, registered when they are asked for. (The best pairs by score alone hold many that the
  // linking passes over, both of their shots placed by then.)
  std::set<int32_t> placed;
  std::set<std::pair<int32_t, int32_t>> tried;
  for (auto entry = scoredPairs.HighestFirst(); entry != scoredPairs.LowestLast() && int(jobs.size()) < count &&
                                                placed.size() < data.size();) {
    const bool firstPlaced = placed.count(entry->first) > 0, secondPlaced = placed.count(entry->second) > 0;
    if ((firstPlaced && secondPlaced) || (!firstPlaced && !secondPlaced && !placed.empty()) ||
        !tried.insert(std::minmax(entry->first, entry->second)).second) {
      ++entry;
      continue;
    }
    const auto first = data.find(entry->first), second = data.find(entry->second);
    if (first == data.end() || second == data.end()) {
      ++entry;
      continue;
    }
    // The reference shot as LinkPair chooses it; a pair without candidates links nothing.
    int32_t ref = entry->first, other = entry->second;
    CqlAutoStitchData* refData = first->second.get();
    CqlAutoStitchData* otherData = second->second.get();
    auto list = refData->pairResults.find(other);
    if (list == refData->pairResults.end() || list->second.empty()) {
      list = otherData->pairResults.find(ref);
      if (list == otherData->pairResults.end() || list->second.empty()) {
        ++entry;
        continue;
      }
      std::swap(ref, other);
      std::swap(refData, otherData);
    }
    placed.insert(ref);
    placed.insert(other);
    entry = scoredPairs.HighestFirst();
    if (!queued.insert({ref, other}).second) continue;
    std::vector<CandidateRegistration>& registrations = candidateRegistrations[{ref, other}];
    if (registrations.empty()) registrations.resize(list->second.size());
    if (registrations[0].done) continue;
    jobs.push_back(Job{ref, other, refData, otherData, &list->second[0], &registrations[0]});
  }
  const int levelCount = levelCountB;
  candidateRegistrationsRun += int(jobs.size());
  // Each job writes its own record, so they may go in any order: by the shots they join, so that
  // batches share pyramids. A batch's pyramids (the registrations read their grey levels as they
  // are) take at most half the cache's budget (a batch holds one job at least).
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    return std::minmax(a.refShot, a.otherShot) < std::minmax(b.refShot, b.otherShot);
  });
  const int64_t allowance = CtbCacheManager::Global().GetBudget() / 2;
  for (size_t start = 0; start < jobs.size();) {
    std::vector<int32_t> shots;
    int64_t bytes = 0;
    size_t end = start;
    for (; end < jobs.size(); ++end) {
      int64_t more = 0;
      for (const auto& [shot, shotData] : {std::pair(jobs[end].refShot, jobs[end].ref),
                                           std::pair(jobs[end].otherShot, jobs[end].other)})
        if (std::find(shots.begin(), shots.end(), shot) == shots.end())
          more += shotData->firstPyramid.GetLevelBytes();
      if (end > start && bytes + more > allowance) break;
      bytes += more;
      for (int32_t shot : {jobs[end].refShot, jobs[end].otherShot})
        if (std::find(shots.begin(), shots.end(), shot) == shots.end()) shots.push_back(shot);
    }
    CqlLockedPyramids locked;
    LockFirstPyramids(data, shots, locked);
    CtbThreadPool::Instance().Run(int(end - start), [&](int k) {
      const Job& job = jobs[start + size_t(k)];
      RegisterCandidate(*job.candidate, *job.ref, *job.other, levelCount, *job.registration);
    });
    start = end;
  }
}

bool CqlStitchingComputationAuto::LinkRegisteredPair(CtbMosaic& mosaic, int32_t ref, int32_t other,
                                                     const ShotPointMap& matches, CqlAutoStitchDataMap& data) {
  CqlAutoStitchData& refData = *data.at(ref);
  CqlAutoStitchData& otherData = *data.at(other);
  // Each shot keeps its own size, level count and principal point (the middle of its own image): a
  // portrait shot in a row of landscape ones is placed from where its own pixels are.
  struct Frame {
    int w = 0, h = 0, levels = 0;
    CtbCameraParameters Camera(double f, double k, const CtbMatrix33& rotation) const {
      return CtbCameraParameters(w / 2.0, h / 2.0, f, k, rotation);
    }
  };
  auto frameOf = [](const CqlAutoStitchData& d, Frame& frame) {
    if (d.imageWidth <= 0 || d.imageHeight <= 0) return false;
    frame.w = d.imageWidth;
    frame.h = d.imageHeight;
    frame.levels = ComputePyramidLevelCount(frame.w, frame.h);
    return true;
  };
  Frame refFrame, otherFrame;
  if (!frameOf(refData, refFrame)) return false;
  // A shot whose image was never had is framed like the reference.
  if (!frameOf(otherData, otherFrame)) otherFrame = refFrame;

  // The pair alone, to solve one shot's turn from the other.
  CtbMosaic pairMosaic;
  pairMosaic.AddShot(refFrame.w, refFrame.h, ref, 0, 1, nullptr, 1.0f, refFrame.levels,
                     refFrame.Camera(*focal, *distortion, CtbMatrix33()));
  pairMosaic.AddShot(otherFrame.w, otherFrame.h, other, 0, 1, nullptr, 1.0f, otherFrame.levels,
                     otherFrame.Camera(*focal, *distortion, CtbMatrix33()));
  pairMosaic.Link(ref, other);

  const bool refStitched = mosaic.IsStitched(ref);
  const int32_t solved = refStitched ? other : ref;
  const int32_t fixed = refStitched ? ref : other;
  const Frame& solvedFrame = solved == ref ? refFrame : otherFrame;
  const Frame& fixedFrame = fixed == ref ? refFrame : otherFrame;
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
    mosaic.AddShot(fixedFrame.w, fixedFrame.h, fixed, 0, 1, nullptr, float(equalizationFactor), fixedFrame.levels,
                   fixedFrame.Camera(*focal, *distortion, CtbMatrix33()));
    addedFixed = true;
    OnShotPlaced(fixed, mosaic.GetCamera(fixed));
  }
  const CtbCameraParameters placed = solvedFrame.Camera(
      *focal, *distortion, pairMosaic.GetCamera(solved).rotation * mosaic.GetCamera(fixed).rotation);
  if (mosaic.IsStitched(solved)) {
    solvedBefore = mosaic.GetCamera(solved);
    mosaic.SetCamera(solved, placed);
    turnedSolved = true;
  } else {
    mosaic.AddShot(solvedFrame.w, solvedFrame.h, solved, 0, 0, nullptr, float(equalizationFactor), solvedFrame.levels,
                   placed);
    addedSolved = true;
  }

  // A shot that was placed already keeps its links and the groups as they were should the link not
  // hold.
  std::set<int32_t> linkedBefore;
  std::map<int32_t, int> groupsBefore;
  if (turnedSolved)
    for (const auto& [id, record] : std::as_const(mosaic)) {
      groupsBefore[id] = record.group;
      if (id != solved && mosaic.IsLinked(solved, id)) linkedBefore.insert(id);
    }
  auto undo = [&] {
    // Nothing of a failed link stays: shots it added leave, a camera it turned turns back.
    if (addedSolved) mosaic.RemoveShot(solved);
    if (addedFixed) mosaic.RemoveShot(fixed);
    if (turnedSolved) {
      mosaic.SetCamera(solved, solvedBefore);
      for (const auto& [id, group] : groupsBefore) {
        if (id != solved && !linkedBefore.count(id) && mosaic.IsLinked(solved, id)) mosaic.Unlink(solved, id);
        mosaic.SetGroup(id, group);
      }
    }
  };

  CqlAutoStitchData& solvedData = *data.at(solved);
  MatchMap partnerPoints;
  const StitchStatus status = StitchShot(mosaic, solved, false, true, solvedData.coarsePoints, solvedData.finePoints,
                                         partnerPoints, nullptr, true);
  // The stitching asks the sink without acting on the answer; a stop asked for there ends the run
  // here, before anything more is reported.
  const bool goOn = ContinueRun();
  if (status != kStitchSuccess) {
    StitchStatusText(status);
    undo();
    return false;
  }
  // The stitching registers the new shot at full size with every placed shot it overlaps. When the
  // pair's own other shot is not among those it registered with, the pair's registration was not
  // borne out where the shot now lies, and the other shots that took it were registered from a
  // placement that no evidence of theirs led to (on a pattern that repeats, a place one period off
  // overlaps other shots that repeat it too).
  if (!mosaic.IsLinked(solved, fixed)) {
    undo();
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
  if (!runStopped) AdjustAfterRingLink(mosaic);
  return true;
}

void CqlStitchingComputationAuto::AdjustAfterRingLink(CtbMosaic& mosaic) {
  AdjustMosaic(mosaic, true, true, matchMap, adjusted, &placedPoints);
  TakeLensFromFirstShot(mosaic);
  CqlCameraMap cameras;
  for (const auto& [id, shot] : mosaic) cameras.emplace(id, shot.camera);
  OnCamerasAdjusted(cameras, true);
}

bool CqlStitchingComputationAuto::LinkClosedRing(const CtbMosaic& mosaic, int32_t shot) {
  // The viewing direction and the turn of every stitched shot, and the shot's stitched partners.
  std::map<int32_t, CtbVect3<double>> axes;
  std::vector<const CtbMatrix33*> rotations;
  for (const auto& [id, s] : mosaic)
    if (s.group != 0) {
      const CtbMatrix33& r = s.camera.rotation;
      axes[id] = CtbVect3<double>(r.m[6], r.m[7], r.m[8]);
      rotations.push_back(&r);
    }
  if (!axes.count(shot)) return false;
  CtbVect3<double> turnAxis, across, ahead;
  if (!FindTurnAxis(rotations, turnAxis)) return false;
  // Two directions across the turn axis: the pan of a view is its angle about the axis.
  const CtbVect3<double> helper = std::abs(turnAxis.x) < 0.9 ? CtbVect3<double>(1, 0, 0) : CtbVect3<double>(0, 1, 0);
  across = turnAxis.Cross(helper);
  across = across * (1 / std::sqrt(across.Dot(across)));
  ahead = across.Cross(turnAxis);
  // A view whose image holds the point the turn axis passes through has no pan of its own: cycles
  // through it are not counted (it sees every pan at once, so it would close any cycle).
  std::map<int32_t, bool> polar;
  for (const auto& [id, axis] : axes) {
    const CtbCameraParameters& camera = mosaic.GetCamera(id);
    const auto [w, h] = mosaic.GetImageSize(id);
    const double halfDiagonal = camera.focal > 0 ? std::atan(0.5 * std::hypot(w, h) / camera.focal) : kHalfTurn;
    const double fromPole = std::acos(std::min(1.0, std::abs(axis.Dot(turnAxis))));
    polar[id] = fromPole <= halfDiagonal;
  }
  if (polar[shot]) return false;
  std::vector<int32_t> partners;
  for (const auto& [id, axis] : axes)
    if (id != shot && !polar[id] && mosaic.IsLinked(shot, id)) partners.push_back(id);
  auto degrees = [&](int32_t a, int32_t b) { return AngleBetweenVectors(axes[a], axes[b]) * kDegreesPerRadian; };
  auto pan = [&](int32_t a) { return std::atan2(axes[a].Dot(across), axes[a].Dot(ahead)); };
  // The turn about the axis from one shot's view to the next, wrapped into (-180, 180].
  auto panStep = [&](int32_t a, int32_t b) {
    double step = (pan(b) - pan(a)) * kDegreesPerRadian;
    while (step > 180) step -= 360;
    while (step <= -180) step += 360;
    return step;
  };
  // For every two partners, the shortest way between them along links that avoid the shot (and the
  // views of the pole); with the shot, that is a cycle of links. It closes the ring when it winds once
  // around the turn axis (a cycle through a grid of shots winds back and forth to nothing).
  for (size_t i = 0; i < partners.size(); ++i) {
    std::map<int32_t, double> distance;
    std::map<int32_t, int32_t> previous;
    std::map<int32_t, bool> done;
    distance[partners[i]] = 0;
    for (;;) {
      int32_t nearest = -1;
      double best = 0;
      for (const auto& [id, d] : distance)
        if (!done[id] && (nearest == -1 || d < best)) {
          nearest = id;
          best = d;
        }
      if (nearest == -1) break;
      done[nearest] = true;
      for (const auto& [id, axis] : axes) {
        if (id == shot || id == nearest || done[id] || polar[id] || !mosaic.IsLinked(nearest, id)) continue;
        const double d = best + degrees(nearest, id);
        const auto known = distance.find(id);
        if (known == distance.end() || d < known->second) {
          distance[id] = d;
          previous[id] = nearest;
        }
      }
    }
    for (size_t j = i + 1; j < partners.size(); ++j) {
      if (!distance.count(partners[j])) continue;
      // shot -> partner j -> ... -> partner i -> shot.
      double winding = panStep(shot, partners[j]);
      for (int32_t at = partners[j]; at != partners[i]; at = previous[at]) winding += panStep(at, previous[at]);
      winding += panStep(partners[i], shot);
      if (std::abs(winding) > kHalfTurn) return true;
    }
  }
  return false;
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
