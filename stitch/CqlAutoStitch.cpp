// The automatic stitch's driver: preparing every shot's corner features, scoring the pairs, linking
// them in score order, placing a shot that no pair links by the turn its pixels give from a placed
// shot, placing the shots of a one-row panorama that are still left by the mean turn between
// neighbours, closing the ring, linking every pair of placed shots that overlap and adjusting all
// cameras together; and the small operations it is built from.
//
// Work that is independent per shot runs over all cores: the smoothing, pyramid, corners and wedges
// of every shot, and later the full pyramid and feature points of every shot. Images are acquired and
// released, the progress sink asked and the callbacks made on the calling thread only, in the order
// of the one-thread run; corner ids, which one counter numbers across all shots, are given in shot
// order after each shot's corners were found with a counter of its own. The result is the one-thread
// result whatever the number of threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/CtbCacheManager.h"
#include "core/CtbThreadPool.h"
#include "geometry/CornerMap.h"
#include "geometry/HarrisCorners.h"
#include "geometry/DericheGreyFilter.h"
#include "geometry/Rotations.h"
#include "image/CtbPixelConversion.h"
#include "mth/CrtRandom.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlTurnSearch.h"

namespace {

// Every shot the run adds to the main mosaic gets this equalization factor.
constexpr double kRunEqualizationFactor = 0.75;
// Corner detection on the first pyramid: the two strength targets and the settings of the search.
constexpr int kPrimaryCornerTarget = 200;
constexpr int kSecondaryCornerTarget = 300;
constexpr int kCornerTolerancePercent = 10;
constexpr int kCornerMinCount = 100;
constexpr int kCornerMaxCount = 300;
// Half window of the wedge fitted at every primary corner.
constexpr int kWedgeHalfWindow = 5;
// Smoothing of the grey copy before the first pyramid.
constexpr double kPreSmoothAlpha = 0.7;
// Point ids of a shot's features start at its position in the shot map times this, while the
// positions times this stay 32-bit ids (up to 2,146 shots).
constexpr int64_t kPointIdsPerShot = 1000000;
// Memory a shot takes while it is prepared, besides its image, in bytes per pixel: the grey copy,
// its smoothing in floats and the first pyramid, then the corner detection's work images of the
// feature points.
constexpr int64_t kFirstPreparationBytesPerPixel = 7;
constexpr int64_t kFeatureBytesPerPixel = 16;
// Shots worked on at once, per thread, when the memory allows.
constexpr int kShotsAtOncePerThread = 2;

// Everything of one shot's preparation that does not touch the sink or the image source.
class HeldShotImage;

struct FirstPreparation {
  // The shot's image, held from the source until its pyramid is made (given back on the thread
  // that asked for it).
  std::unique_ptr<HeldShotImage> image;
  std::unique_ptr<CtbPyramid> pyramid;
  // The full pyramid, from the same grey copy unsmoothed, kept for the linking when the run keeps
  // pyramids: the shot is turned grey once.
  std::unique_ptr<CtbPyramid> fullPyramid;
  int fullLevels = 0;
  ShotPointMap primary;
  ShotPointMap secondary;
  CqlWedgeMap wedges;
  int cornerIds = 0;  // ids the detection used, numbered from 0
  // The feature points, made from the same grey copy before it is smoothed, with the answer and
  // the progress of their making.
  int width = 0, height = 0;
  ShotPointMap coarsePoints;
  ShotPointMap finePoints;
  bool featuresMade = false;
  std::vector<int> featuresProgress;
};

// Work memory of one shot's preparation that the next shot on the same thread can use again: the
// corner detections' and the smoothing's. Every user writes all of it that it reads, so what an
// earlier shot left there does not matter; the shots after the first ones neither allocate it nor
// fault in fresh pages.
struct PreparationWork {
  HarrisWorkspace corners;
  // The smoothing works in the corner detections' response and lanes: a shot's detections and its
  // smoothing take turns, so the set holds the largest of them once.
  GreyFilterWork smoothing{&corners.response, &corners.lanes};
};

// The work memory of the pieces of one preparation: a piece takes a set (a new one when every set
// is in use) and gives it back when it ends, so there are as many sets as pieces ran at once.
class PreparationWorkShelf {
public:
  class Held {
  public:
    Held(PreparationWorkShelf& shelf, std::unique_ptr<PreparationWork> work) : shelf_(shelf), work_(std::move(work)) {}
    ~Held() { shelf_.GiveBack(std::move(work_)); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    PreparationWork& operator*() const { return *work_; }
    PreparationWork* operator->() const { return work_.get(); }

  private:
    PreparationWorkShelf& shelf_;
    std::unique_ptr<PreparationWork> work_;
  };

  Held Take() {
    std::unique_ptr<PreparationWork> work;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (!sets_.empty()) {
        work = std::move(sets_.back());
        sets_.pop_back();
      }
    }
    if (!work) work = std::make_unique<PreparationWork>();
    return Held(*this, std::move(work));
  }

private:
  void GiveBack(std::unique_ptr<PreparationWork> work) {
    if (!work) return;
    std::lock_guard<std::mutex> lock(lock_);
    sets_.push_back(std::move(work));
  }

  std::mutex lock_;
  std::vector<std::unique_ptr<PreparationWork>> sets_;
};

// Moves a map keyed by corner id up by `offset`.
template <class Map>
Map ShiftIds(Map&& map, int offset) {
  Map shifted;
  for (auto& [id, value] : map) shifted.emplace_hint(shifted.end(), id + offset, std::move(value));
  return shifted;
}

// A basic computation that reports to no one: it lets a shot's feature points be made on a worker
// thread. The progress it reports is kept and handed on, on the calling thread, when the shot's data
// is first asked for, so the sink sees what the one-thread run shows it.
class DetachedFeatureComputation final : public CqlStitchingComputationBasic {
public:
  std::vector<int> progress;

  bool ContinueProcess() override { return true; }
  void AddProgress(int n) override { progress.push_back(n); }
  void BeginPhase(int) override {}
  bool UpdatePercent() override { return false; }
  CtbImage* AcquireShotImage(int, int) override { return nullptr; }
  void AcquireShotOverlay(int, CtbImage*& overlay) override { overlay = nullptr; }
  int QueryShotImage(int, int, int) override { return 0; }
  void ReleaseShotImage(CtbImage*) override {}
  CtbImage* AcquireShotMask(int, int) override { return nullptr; }
  void ReleaseShotMask(CtbImage*) override {}
};

// A shot image acquired from the source and given back when the holder goes, on every path out,
// an exception's included.
class HeldShotImage {
public:
  HeldShotImage(CtbComputationImage_Itf& source, int32_t shot) : source_(source), image_(source.AcquireShotImage(shot, 0)) {}
  ~HeldShotImage() { Release(); }
  HeldShotImage(const HeldShotImage&) = delete;
  HeldShotImage& operator=(const HeldShotImage&) = delete;
  CtbImage* Get() const { return image_; }
  void Release() {
    if (image_) source_.ReleaseShotImage(image_);
    image_ = nullptr;
  }

private:
  CtbComputationImage_Itf& source_;
  CtbImage* image_;
};

CqlCameraMap CamerasOf(const CtbMosaic& mosaic) {
  CqlCameraMap cameras;
  for (const auto& [id, shot] : mosaic) cameras.emplace(id, shot.camera);
  return cameras;
}

}  // namespace

bool CqlStitchingComputationAuto::ContinueRun() {
  if (runStopped) return false;
  if (!ContinueProcess()) runStopped = true;
  return !runStopped;
}

void CqlStitchingComputationAuto::ChooseLevelCounts(int width, int height, int& levelCountFull,
                                                    int& levelCountFirst) {
  // Each row holds the areas above the bound of the row before; every doubling of the area adds half
  // a level, the full pyramid leading.
  static const int64_t kAreaBounds[] = {240000, 480000, 960000, 1920000, 3840000, 7680000, 15360000, 30720000};
  static const int kFull[] = {1, 2, 2, 3, 3, 4, 4, 5};
  static const int kFirst[] = {2, 2, 3, 3, 4, 4, 5, 5};
  const int64_t area = int64_t(width) * int64_t(height);
  levelCountFull = 5;
  levelCountFirst = 6;
  if (area <= 0) return;
  for (int row = 0; row < 8; ++row) {
    if (area <= kAreaBounds[row]) {
      levelCountFull = kFull[row];
      levelCountFirst = kFirst[row];
      return;
    }
  }
}

void CqlStitchingComputationAuto::PreSmooth(CqlGreyImage& grey, GreyFilterWork* work) {
  // Rounded back to bytes: the value plus one half, truncated.
  SmoothGreyImage(grey, grey, kPreSmoothAlpha, work);
}

int CqlStitchingComputationAuto::PreSmoothFallOff() {
  // The smoothing's kernel is (1 + a |x|) exp(-a |x|) over its integral 4 / a: a value d pixels in
  // from a side misses the kernel's part past the side, exp(-a d) (2 + a d) / 4 (a half at the side).
  int d = 0;
  while (std::exp(-kPreSmoothAlpha * d) * (2 + kPreSmoothAlpha * d) / 4 >= 0.01) ++d;
  return d;
}

int32_t CqlStitchingComputationAuto::FirstPointId(int32_t shot) const {
  // Every position the shot map gives, the one past its end included, has a range of ids of its own
  // below the largest 32-bit id: a run of more shots than a million ids each leave room for shares
  // the ids out equally.
  const int64_t positions = (shotMap ? int64_t(shotMap->size()) : 0) + 1;
  const int64_t perShot = std::min(kPointIdsPerShot, int64_t(std::numeric_limits<int32_t>::max()) / positions);
  return int32_t(int64_t(GetShotIndex(shot)) * perShot);
}

int CqlStitchingComputationAuto::FirstFreePointId(int32_t shot, const ShotPointMap& finePoints) const {
  const int first = FirstPointId(shot);
  return finePoints.empty() ? first : std::max(first, finePoints.rbegin()->first + 1);
}

int CqlStitchingComputationAuto::GetShotIndex(int32_t shot) const {
  if (!shotMap) return 0;
  const auto it = shotMap->find(shot);
  if (it == shotMap->end()) return int(shotMap->size());
  return int(std::distance(shotMap->begin(), it));
}

bool CqlStitchingComputationAuto::AverageRelativeRotation(const CtbMosaic& mosaic, double& alpha, double& beta,
                                                          double& gamma) const {
  double sum[3] = {0, 0, 0};
  int n = 0;
  const int stitched = mosaic.CountStitched();
  for (auto it = mosaic.begin(); it != mosaic.end(); ++it) {
    const auto [s, shotS] = *it;
    auto next = it;
    ++next;
    if (next == mosaic.end()) next = mosaic.begin();
    const auto [t, shotT] = *next;
    if (!mosaic.IsLinked(s, t)) continue;
    const CtbMatrix33 relative = shotT.camera.rotation.Transpose() * shotS.camera.rotation;
    const CtbVect3<double> angles = MatrixToEulerZYX(relative);
    sum[0] += angles.x;
    sum[1] += angles.y;
    sum[2] += angles.z;
    ++n;
    if (stitched == 2) break;
  }
  if (n == 0) {
    alpha = beta = gamma = 0;
    return false;
  }
  alpha = sum[0] / n;
  beta = sum[1] / n;
  gamma = sum[2] / n;
  return true;
}

void CqlStitchingComputationAuto::RecordPlacement(int32_t shot, CqlAutoStitchData& data, const ShotPointMap& newPoints,
                                                  const MatchMap& partnerPoints) {
  for (const auto& [id, position] : newPoints) {
    data.finePoints[id] = position;
    placedPoints.insert(id);
  }
  for (const auto& [partner, points] : partnerPoints) {
    if (partner == shot) continue;
    for (const auto& [id, position] : points) {
      matchMap[shot][id] = data.finePoints[id];
      matchMap[partner][id] = position;
    }
  }
}

bool CqlStitchingComputationAuto::PrepareShotData(CqlAutoStitchData& data, int32_t shot, int) {
  // Made ahead on a worker thread: hand on what it reported, then answer as it answered.
  const auto ahead = featuresMadeAhead.find(shot);
  if (ahead != featuresMadeAhead.end()) {
    const auto [result, progress] = std::move(ahead->second);
    featuresMadeAhead.erase(ahead);
    for (int n : progress) AddProgress(n);
    return result;
  }
  const bool haveFeatures = !data.coarsePoints.empty() || !data.finePoints.empty();
  if (data.imageWidth > 0 && haveFeatures) return true;
  // The full pyramid's level 0 (the grey image) is all the features are made from; it goes again
  // once they are made, only its size kept.
  HeldShotImage image(*this, shot);
  if (!image.Get()) return false;
  const CtbPyramid base(image.Get(), 1, false);
  if (base.GetLevelCount() < 1) return false;
  const CqlGreyImage& grey = *base.GetLevel(0);
  data.imageWidth = grey.GetWidth();
  data.imageHeight = grey.GetHeight();
  if (haveFeatures) return true;
  const int levels = ComputePyramidLevelCount(grey.GetWidth(), grey.GetHeight());
  const int firstId = FirstPointId(shot);
  int coarseCounter = firstId, fineCounter = firstId;
  return PrepareShotFeatures(grey, shot, levels, data.coarsePoints, data.finePoints, &coarseCounter, &fineCounter);
}

int CqlStitchingComputationAuto::ShotsAtOnce(int64_t bytesPerShot) {
  const int threads = CtbThreadPool::Instance().GetThreadCount();
  const int64_t allowance = CtbCacheManager::Global().GetBudget() / 2;
  const int64_t fit = bytesPerShot > 0 ? allowance / bytesPerShot : threads;
  return int(std::clamp<int64_t>(fit, 1, int64_t(kShotsAtOncePerThread) * threads));
}

std::unique_ptr<CtbPyramid> CqlStitchingComputationAuto::MakeFirstPyramid(std::unique_ptr<CqlGreyImage> grey,
                                                                          int levelCount, GreyFilterWork* work) {
  PreSmooth(*grey, work);
  return std::make_unique<CtbPyramid>(grey.release(), levelCount, true);
}

void CqlStitchingComputationAuto::LockFirstPyramids(CqlAutoStitchDataMap& data, const std::vector<int32_t>& shots,
                                                    CqlLockedPyramids& locked) {
  std::vector<int32_t> missing;
  for (int32_t shot : shots) {
    const auto it = data.find(shot);
    if (it == data.end() || !it->second || !it->second->firstPyramid) continue;
    CqlCachedPyramid& pyramid = it->second->firstPyramid;
    if (pyramid.Lock()) {
      locked.Add(&pyramid);
    } else if (std::find(missing.begin(), missing.end(), shot) == missing.end()) {
      missing.push_back(shot);
    }
  }
  if (missing.empty()) return;
  // The cache let these go: made again as they were first made, the grey copies on this thread.
  std::vector<std::unique_ptr<CqlGreyImage>> greys(missing.size());
  for (size_t k = 0; k < missing.size(); ++k) {
    HeldShotImage image(*this, missing[k]);
    if (image.Get()) greys[k] = std::make_unique<CqlGreyImage>(*image.Get());
  }
  std::vector<std::unique_ptr<CtbPyramid>> made(missing.size());
  const int levels = levelCountB;
  CtbThreadPool::Instance().Run(int(missing.size()), [&](int k) {
    if (greys[size_t(k)]) made[size_t(k)] = MakeFirstPyramid(std::move(greys[size_t(k)]), levels);
  });
  for (size_t k = 0; k < missing.size(); ++k) {
    CqlCachedPyramid& pyramid = data.at(missing[k])->firstPyramid;
    if (made[k] && pyramid.Restore(std::move(made[k]))) locked.Add(&pyramid);
  }
}

int CqlStitchingComputationAuto::AutoStitch(CtbMosaic& mosaic, const CqlShotOrientationMap& shots,
                                            MatchMap& coarsePointsOut, MatchMap& finePointsOut,
                                            const CqlShotPairList& allowedPairs, bool sequential,
                                            double& focalLength, double& distortionValue) try {
  // Stage 0: set-up.
  const int shotCount = int(shots.size());
  if (shotCount == 0) return 2;
  shotMap = &shots;
  focal = &focalLength;
  distortion = &distortionValue;
  levelCountA = levelCountB = -1;
  equalizationFactor = kRunEqualizationFactor;
  adjusted = false;
  lensToldByPairs = 0;
  matchMap.clear();
  placedPoints.clear();
  runStopped = false;
  featuresMadeAhead.clear();
  candidateRegistrations.clear();
  leftOutGroupsTried.clear();
  refusedLinks.clear();
  turnSearchShots.clear();
  turnSearches.clear();
  turnPlacementsRefused.clear();
  heldThroughLens.clear();
  placedByTurnFrom.clear();
  candidateRegistrationsRun = 0;
  // A run that stops leaves no stale results behind.
  coarsePointsOut.clear();
  finePointsOut.clear();
  CrtSrand(0);
  int cornerCounter = 0;
  CqlAutoStitchDataMap data;
  // Whatever way the run ends, nothing of it outlives the call but the mosaic and the match map.
  struct RunEnd {
    CqlStitchingComputationAuto& self;
    ~RunEnd() {
      self.KeepShotPyramids(false);
      self.RequireWholeFits(false);
      self.featuresMadeAhead.clear();
      self.candidateRegistrations.clear();
      self.leftOutGroupsTried.clear();
      self.refusedLinks.clear();
      self.turnSearchShots.clear();
      self.turnSearches.clear();
      self.turnPlacementsRefused.clear();
      self.heldThroughLens.clear();
      self.placedByTurnFrom.clear();
      self.shotMap = nullptr;
    }
  } runEnd{*this};
  // The shots placed one after another register against the same neighbours: their full pyramids
  // are built once in the run.
  KeepShotPyramids(true);
  // Every shot is placed from a pair's proposal: a registration that the proposal's place bears out
  // only in part does not stand.
  RequireWholeFits(true);

  // Stages 1 and 2: every shot's first pyramid, corners and wedges, and its feature points (every
  // shot takes part in some link attempt of the first pass), one shot per piece of work.
  if (!PrepareFirstPyramids(data, cornerCounter)) return 1;

  // Stage 3: pair scoring.
  ScoredPairSet scoredPairs;
  if (ScorePairs(scoredPairs, data, allowedPairs, *focal, *distortion, levelCountB - 1, sequential) == 1) return 1;
  const double threshold = scoredPairs.LinkingThreshold(shotCount);

  OnPairsScored(scoredPairs.Size());
  if (scoredPairs.Size() == 0) {
    // Nothing to link: no shot's feature points are handed on or back.
    featuresMadeAhead.clear();
    for (auto& [shot, d] : data) {
      d->coarsePoints.clear();
      d->finePoints.clear();
    }
  }

  // Stage 4: linking. The best pair of each shot mostly links it: their best candidates are
  // registered ahead, over all cores.
  if (scoredPairs.Size() > 0) RegisterBestCandidatesAhead(data, scoredPairs, 2 * shotCount);
  // The full pyramids that placing the shots registers on, built over all cores rather than one by
  // one as each shot is placed.
  if (scoredPairs.Size() > 0) {
    std::vector<std::pair<int32_t, int>> fullPyramids;
    for (const auto& [shot, d] : data)
      if (d && d->imageWidth > 0 && d->imageHeight > 0)
        fullPyramids.emplace_back(shot, ComputePyramidLevelCount(d->imageWidth, d->imageHeight));
    BuildShotPyramidsAhead(fullPyramids);
  }
  bool closed = false;
  for (;;) {
    for (auto& [shot, d] : data)
      for (const auto& entry : shots) d->tried[entry.first] = false;

    // What follows every link while the ring is open: a ring closed by the new shot's own links, or
    // a ring link tried from it. False when the run was stopped.
    auto afterLink = [&](int32_t newShot) {
      if (closed) return true;
      if (!ContinueRun()) return false;
      if (*focal < kDocumentFocal) {
        if (LinkClosedRing(mosaic, newShot)) {
          AdjustAfterRingLink(mosaic);
          closed = true;
        } else if (TryCloseRing(mosaic, data, newShot, false, scoredPairs, threshold)) {
          closed = true;
        }
      }
      return ContinueRun();
    };
    auto it = scoredPairs.HighestFirst();
    for (;;) {
      if (mosaic.CountStitched() == shotCount) break;
      if (it == scoredPairs.LowestLast()) {
        // Shots left out: the further bins of the votes that would add one.
        int32_t newShot = -1;
        const bool linked = LinkLeftOutShot(mosaic, data, scoredPairs, newShot);
        if (runStopped) return 1;
        if (!linked) break;
        it = scoredPairs.HighestFirst();
        if (!afterLink(newShot)) return 1;
        continue;
      }
      const int32_t c = it->first, d = it->second;
      CqlAutoStitchData& dataC = *data.at(c);
      CqlAutoStitchData& dataD = *data.at(d);
      const bool stitchedC = mosaic.IsStitched(c), stitchedD = mosaic.IsStitched(d);
      if (dataC.tried[d] || (stitchedC && stitchedD) || (!stitchedC && !stitchedD && mosaic.CountStitched() != 0)) {
        ++it;
        continue;
      }
      dataC.tried[d] = true;
      dataD.tried[c] = true;
      PrepareShotData(dataC, c, levelCountA);
      if (!ContinueRun()) return 1;
      PrepareShotData(dataD, d, levelCountA);
      if (!ContinueRun()) return 1;
      const int32_t newShot = stitchedC ? d : c;
      const bool linked = LinkPair(mosaic, {c, d}, data);
      if (runStopped) return 1;
      if (!linked) {
        ++it;
        continue;
      }
      it = scoredPairs.HighestFirst();
      if (!afterLink(newShot)) return 1;
    }
    // Shots whose pairs' corners placed none of them: the turn their pixels give from a placed shot.
    if (mosaic.CountStitched() < shotCount) {
      int32_t newShot = -1;
      const bool placedByPixels = PlaceLeftOutShotByTurnSearch(mosaic, data, newShot);
      if (runStopped) return 1;
      if (placedByPixels) {
        if (!afterLink(newShot)) return 1;
        continue;
      }
    }
    if (!sequential || mosaic.CountStitched() == shotCount) break;

    // Orientation placement: a shot that no pair linked is turned from its stitched neighbour in
    // shot order by the mean turn between linked neighbours, and placed from its camera alone.
    bool placed = false;
    for (auto entry = scoredPairs.HighestFirst(); entry != scoredPairs.LowestLast(); ++entry) {
      const int32_t d = entry->first, e = entry->second;
      if (mosaic.IsStitched(d) && mosaic.IsStitched(e)) continue;
      CqlAutoStitchData& dataD = *data.at(d);
      CqlAutoStitchData& dataE = *data.at(e);
      dataD.tried[e] = true;
      dataE.tried[d] = true;
      PrepareShotData(dataD, d, levelCountA);
      if (!ContinueRun()) return 1;
      PrepareShotData(dataE, e, levelCountA);
      if (!ContinueRun()) return 1;
      const int32_t s = mosaic.IsStitched(d) ? e : d;
      if (PlaceByOrientation(mosaic, s, data)) placed = true;
    }
    if (!placed) break;
  }

  // Stage 5: ring closing and the final adjustment.
  if (mosaic.CountStitched() >= 1) {
    const bool wasClosed = closed;
    if (*focal < kDocumentFocal) {
      if (!closed) closed = TryCloseRing(mosaic, data, -1, true, scoredPairs, threshold);
      if (!ContinueRun()) return 1;
      if (!closed && sequential) {
        CqlAngularDistanceTable table;
        CqlEndShotList ends;
        FindEndShots(mosaic, table, ends);
        if (ends.size() == 2 && ForceCloseWanted(mosaic, ends[0], ends[1]))
          closed = ForceClose(mosaic, data, ends[0], ends[1]) || closed;
      }
    }
    if (!ContinueRun()) return 1;
    // Every overlapping pair of placed shots linked, so that the adjustment below spreads the
    // closing error of a turn over every link.
    if (*focal < kDocumentFocal) LinkOverlappingPlacedPairs(mosaic, data);
    if (!ContinueRun()) return 1;
    const StitchStatus r = AdjustMosaic(mosaic, true, true, matchMap, adjusted, &placedPoints);
    if (!wasClosed && !closed && r == kStitchSuccess) OnCamerasAdjusted(CamerasOf(mosaic), false);
    if (!ContinueRun()) return 1;
    TakeLensFromFirstShot(mosaic);
    // Every placed pair must see its points meet through the cameras solved; shots that contradict
    // them are left out, and a mosaic whose contradictions do not settle is handed back empty.
    if (r == kStitchSuccess) {
      const int before = mosaic.CountStitched();
      const bool agreed = LeaveOutContradictedShots(mosaic);
      if (!ContinueRun()) return 1;
      if (!agreed) {
        std::vector<int32_t> all;
        for (const auto& [id, record] : std::as_const(mosaic)) all.push_back(id);
        for (int32_t shot : all) UnstitchShot(mosaic, shot);
      } else if (mosaic.CountStitched() < before) {
        KeepLargestGroup(mosaic);
      }
    }
  }

  // Stage 6: results.
  for (auto& [shot, d] : data) {
    coarsePointsOut[shot] = d->coarsePoints;
    ShotPointMap& fine = finePointsOut[shot];
    if (d->nextPointId == -1) {
      fine = d->finePoints;
    } else {
      fine.insert(d->finePoints.begin(), d->finePoints.lower_bound(d->nextPointId));
    }
    d.reset();
  }
  return closed ? 8 : 9;
} catch (const std::bad_alloc&) {
  // Out of memory: the run fails. Its shot data and every image it held are gone by now (each is
  // held by an owner that let go on the way out); nothing half made is handed back.
  coarsePointsOut.clear();
  finePointsOut.clear();
  return 2;
}

bool CqlStitchingComputationAuto::PrepareFirstPyramids(CqlAutoStitchDataMap& data, int& cornerCounter) {
  std::vector<int32_t> ids;
  for (const auto& [shot, angle] : *shotMap) ids.push_back(shot);

  std::vector<FirstPreparation> prepared;
  int levelsB = levelCountB;  // set for the workers before each batch
  // Whether the full pyramids are made here, beside the first ones (the run keeps pyramids and the
  // cache's budget has room for them as things stand).
  bool keepFull = false;
  size_t first = 0;  // the batch's first shot
  PreparationWorkShelf shelf;
  auto work = [&](int k) {
    FirstPreparation& p = prepared[size_t(k)];
    if (!p.image || !p.image->Get()) return;
    const PreparationWorkShelf::Held own = shelf.Take();
    auto grey = std::make_unique<CqlGreyImage>(*p.image->Get());
    // The feature points, from the grey image as it is (the full pyramid's level 0).
    p.width = grey->GetWidth();
    p.height = grey->GetHeight();
    const int firstId = FirstPointId(ids[first + size_t(k)]);
    int coarseCounter = firstId, fineCounter = firstId;
    DetachedFeatureComputation detached;
    p.featuresMade = detached.PrepareShotFeatures(*grey, ids[first + size_t(k)], ComputePyramidLevelCount(p.width, p.height),
                                                  p.coarsePoints, p.finePoints, &coarseCounter, &fineCounter,
                                                  &own->corners);
    p.featuresProgress = std::move(detached.progress);
    if (keepFull) {
      // The smoothing goes into a copy of its own; the grey copy as it is becomes the full pyramid's
      // level 0, as the linking would make it from the image.
      auto smooth = std::make_unique<CqlGreyImage>(p.width, p.height);
      if (smooth->IsEmpty() && p.width > 0 && p.height > 0) throw std::bad_alloc();
      SmoothGreyImage(*grey, *smooth, kPreSmoothAlpha, &own->smoothing);
      p.pyramid = std::make_unique<CtbPyramid>(smooth.release(), levelsB, true);
      p.fullLevels = std::max(ComputePyramidLevelCount(p.width, p.height), 1);
      p.fullPyramid = std::make_unique<CtbPyramid>(grey.release(), p.fullLevels, true);
    } else {
      p.pyramid = MakeFirstPyramid(std::move(grey), levelsB, &own->smoothing);
    }
    if (p.pyramid->GetLevelCount() < std::max(levelsB, 2)) return;
    const CqlGreyImage& level = *p.pyramid->GetLevel(levelsB - 2);
    CornerMap primary, secondary;
    DetectHarrisCornerSets(level, kPrimaryCornerTarget, kSecondaryCornerTarget, kCornerTolerancePercent,
                           kCornerMinCount, kCornerMaxCount, primary, secondary, p.cornerIds, true, &own->corners);
    // Halving moves every stored position from level B - 2 to level B - 1.
    for (const auto& [id, c] : primary) {
      p.primary[id] = CtbVect2<double>(c.x / 2, c.y / 2);
      CtbCornerWedge wedge;
      if (FitCoarseWedge(level, c.x, c.y, kWedgeHalfWindow, wedge)) p.wedges.emplace(id, wedge);
    }
    for (const auto& [id, c] : secondary) p.secondary[id] = CtbVect2<double>(c.x / 2, c.y / 2);
  };

  auto consume = [&](int k) {
    FirstPreparation& p = prepared[size_t(k)];
    const int32_t shot = ids[first + size_t(k)];
    p.image.reset();
    if (!ContinueRun()) return false;
    if (!ContinueRun()) return false;
    // A shot whose image cannot be had takes no part in the run.
    if (p.pyramid) {
      auto d = std::make_unique<CqlAutoStitchData>();
      // Into the cache: over budget, the pyramids least recently used go.
      d->firstPyramid = std::move(p.pyramid);
      d->primaryCorners = ShiftIds(std::move(p.primary), cornerCounter);
      d->secondaryCorners = ShiftIds(std::move(p.secondary), cornerCounter);
      d->wedges = ShiftIds(std::move(p.wedges), cornerCounter);
      cornerCounter += p.cornerIds;
      d->imageWidth = p.width;
      d->imageHeight = p.height;
      d->coarsePoints = std::move(p.coarsePoints);
      d->finePoints = std::move(p.finePoints);
      featuresMadeAhead[shot] = {p.featuresMade, std::move(p.featuresProgress)};
      if (p.fullPyramid) KeepShotPyramidAhead(shot, p.fullLevels, std::move(p.fullPyramid));
      for (const auto& entry : *shotMap) d->tried[entry.first] = false;
      data[shot] = std::move(d);
      OnShotPrepared(shot);
    }
    p = FirstPreparation();
    return ContinueRun();
  };

  // The shots go in batches that the memory allows, each shot's image held until its pyramid is
  // made. The images are asked for and given back on this thread: the source is not asked from
  // anywhere else; the workers make the grey copies.
  int batchSize = 0;
  while (first < ids.size()) {
    prepared.clear();
    while (first + prepared.size() < ids.size() && (batchSize == 0 || int(prepared.size()) < batchSize)) {
      FirstPreparation& p = prepared.emplace_back();
      p.image = std::make_unique<HeldShotImage>(*this, ids[first + prepared.size() - 1]);
      const CtbImage* image = p.image->Get();
      if (!image) continue;
      if (levelCountB < 0) ChooseLevelCounts(image->GetWidth(), image->GetHeight(), levelCountA, levelCountB);
      if (batchSize == 0) {
        const int64_t pixels = int64_t(image->GetWidth()) * image->GetHeight();
        batchSize = ShotsAtOnce(image->GetMemorySize() +
                                std::max(kFirstPreparationBytesPerPixel, kFeatureBytesPerPixel) * pixels);
      }
    }
    levelsB = levelCountB;
    int64_t fullBytes = 0;
    for (const FirstPreparation& p : prepared)
      if (p.image && p.image->Get()) fullBytes += int64_t(p.image->Get()->GetWidth()) * p.image->Get()->GetHeight() * 4 / 3;
    const CtbCacheManager& cache = CtbCacheManager::Global();
    keepFull = fullBytes <= (cache.GetBudget() - int64_t(cache.GetTotal())) / 2;
    if (!CtbThreadPool::Instance().RunOrdered(int(prepared.size()), work, consume)) return false;
    first += prepared.size();
  }
  return true;
}

bool CqlStitchingComputationAuto::PlaceByOrientation(CtbMosaic& mosaic, int32_t s, CqlAutoStitchDataMap& all) {
  CqlAutoStitchData& data = *all.at(s);
  double alpha = 0, beta = 0, gamma = 0;
  if (!AverageRelativeRotation(mosaic, alpha, beta, gamma)) return false;
  auto at = shotMap->find(s);
  if (at == shotMap->end() || data.imageWidth <= 0) return false;
  const int32_t pred = at == shotMap->begin() ? s : std::prev(at)->first;
  const int32_t succ = std::next(at) == shotMap->end() ? shotMap->begin()->first : std::next(at)->first;
  CtbMatrix33 rotation;
  int32_t from = 0;
  if (mosaic.IsStitched(pred)) {
    rotation = mosaic.GetCamera(pred).rotation * EulerToMatrixZYX(alpha, beta, gamma).Transpose();
    from = pred;
  } else if (mosaic.IsStitched(succ)) {
    rotation = mosaic.GetCamera(succ).rotation * EulerToMatrixZYX(-alpha, -beta, -gamma).Transpose();
    from = succ;
  } else {
    return false;
  }
  const int w = data.imageWidth, h = data.imageHeight;
  // The mean turn is the row's step, but with the tilt and roll that the linked pairs' own views
  // were held at: a camera held by hand tilts and rolls each view its own way, by a few degrees, and
  // a shot turned by another pair's wobble is placed that far off. Where the shot's pixels show the
  // turn from the neighbour near the mean one, that turn places it.
  CtbMatrix33 searched;
  if (TurnNearMean(all, from, s, rotation * mosaic.GetCamera(from).rotation.Transpose(), w, h, searched)) {
    rotation = searched * mosaic.GetCamera(from).rotation;
  } else {
    // Otherwise the pair's pixels, brought onto cylinders, give the pan, tilt and roll from the
    // mean turn on; the mean turn stands where they cannot tell.
    const CtbVect3<double> start = MatrixToEulerZYX(rotation * mosaic.GetCamera(from).rotation.Transpose());
    double tilt = start.x, pan = start.y, roll = start.z;
    RefinePairOnCylinders(from, s, pan, tilt, roll);
    rotation = EulerToMatrixZYX(tilt, pan, roll) * mosaic.GetCamera(from).rotation;
  }
  if (!HoldShotAt(mosaic, s, data, CtbCameraParameters(w / 2.0, h / 2.0, *focal, *distortion, rotation))) return false;
  OnShotPlaced(s, mosaic.GetCamera(s));
  return true;
}

bool CqlStitchingComputationAuto::TurnNearMean(CqlAutoStitchDataMap& data, int32_t from, int32_t shot,
                                               const CtbMatrix33& mean, int width, int height, CtbMatrix33& turn) {
  if (!focal || !(*focal > 0 && std::isfinite(*focal)) || !data.count(from) || !data.count(shot)) return false;
  std::shared_ptr<const CqlTurnSearchResult>& found = turnSearches[{from, shot}];
  if (!found) {
    PrepareTurnSearchShots(data, {from, shot});
    const auto a = turnSearchShots.find(from), b = turnSearchShots.find(shot);
    found = std::make_shared<const CqlTurnSearchResult>(
        a != turnSearchShots.end() && b != turnSearchShots.end() ? SearchTurn(*a->second, *b->second, *focal)
                                                                 : CqlTurnSearchResult());
    // The placed shot's search pyramid goes as after any search; the shot's waits for its own
    // neighbours.
    turnSearchShots.erase(from);
  }
  if (!TurnSearchStands(*found)) return false;
  // Near: within a quarter of the shot's narrower field of view, as far as the hand's tilt and roll
  // take a view from the mean turn; a turn further off shows some other overlap.
  const double field = 2 * std::atan(0.5 * std::min(width, height) / *focal);
  const CtbMatrix33 gap = found->turn * mean.Transpose();
  const double angle = std::acos(std::clamp((gap.m[0] + gap.m[4] + gap.m[8] - 1) / 2, -1.0, 1.0));
  if (!(angle <= 0.25 * field)) return false;
  turn = found->turn;
  return true;
}

bool CqlStitchingComputationAuto::HoldShotAt(CtbMosaic& mosaic, int32_t shot, CqlAutoStitchData& data,
                                            const CtbCameraParameters& camera) {
  const int w = data.imageWidth, h = data.imageHeight;
  mosaic.AddShot(w, h, shot, 0, 0, nullptr, float(equalizationFactor), ComputePyramidLevelCount(w, h), camera);
  data.nextPointId = FirstFreePointId(shot, data.finePoints);
  ShotPointMap newPoints;
  MatchMap partnerPoints;
  int counter = data.nextPointId;
  if (PlaceShot(mosaic, shot, newPoints, partnerPoints, &counter) != kStitchSuccess) {
    mosaic.RemoveShot(shot);
    return false;
  }
  RecordPlacement(shot, data, newPoints, partnerPoints);
  return true;
}

bool CqlStitchingComputationAuto::ForceCloseWanted(CtbMosaic& mosaic, int32_t e1, int32_t e2) {
  // Ends that are neighbours in id order close at once.
  std::vector<int32_t> ids;
  for (const auto& [id, shot] : std::as_const(mosaic)) ids.push_back(id);
  const auto smaller = std::find(ids.begin(), ids.end(), std::min(e1, e2));
  if (smaller != ids.end() && smaller + 1 != ids.end() && smaller[1] == std::max(e1, e2)) return true;
  if (AdjustMosaic(mosaic, true, true, matchMap, adjusted, &placedPoints) == kStitchSuccess) {
    CqlAngularDistanceTable table;
    ComputeAngularDistances(mosaic, table);
    // Ends that are not far apart along the links are not the two sides of one ring.
    const auto row = table.find(e1);
    if (row != table.end()) {
      const auto cell = row->second.find(e2);
      if (cell != row->second.end() && cell->second < 250) return false;
    }
  }
  return AskForceClose();
}

bool CqlStitchingComputationAuto::ForceClose(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t e1, int32_t e2) {
  double alpha = 0, beta = 0, gamma = 0;
  if (!AverageRelativeRotation(mosaic, alpha, beta, gamma)) return false;
  const int32_t smallest = (*mosaic.begin()).first;
  int32_t largest = smallest;
  for (const auto& [id, shot] : mosaic) largest = id;
  if (e1 < e2 || (e2 == smallest && e1 == largest)) {
    alpha = -alpha;
    beta = -beta;
    gamma = -gamma;
  }
  CqlAutoStitchData& dataE1 = *data.at(e1);
  const CtbCameraParameters before = mosaic.GetCamera(e1);
  CtbCameraParameters turned = before;
  turned.rotation = mosaic.GetCamera(e2).rotation * EulerToMatrixZYX(alpha, beta, gamma).Transpose();
  mosaic.SetCamera(e1, turned);
  if (dataE1.nextPointId == -1) dataE1.nextPointId = FirstFreePointId(e1, dataE1.finePoints);
  ShotPointMap newPoints;
  MatchMap partnerPoints;
  int counter = dataE1.nextPointId;
  if (PlaceShot(mosaic, e1, newPoints, partnerPoints, &counter) != kStitchSuccess) {
    // The end keeps the place its links gave it.
    mosaic.SetCamera(e1, before);
    return false;
  }
  RecordPlacement(e1, dataE1, newPoints, partnerPoints);
  if (AdjustMosaic(mosaic, true, true, matchMap, adjusted, &placedPoints) == kStitchSuccess) {
    TakeLensFromFirstShot(mosaic);
    OnCamerasAdjusted(CamerasOf(mosaic), true);
  }
  return true;
}

void CqlStitchingComputationAuto::TakeLensFromFirstShot(const CtbMosaic& mosaic) {
  if (mosaic.GetShotCount() == 0) return;
  const CtbCameraParameters& first = (*mosaic.begin()).second.camera;
  *focal = first.focal;
  *distortion = first.distortion;
}
