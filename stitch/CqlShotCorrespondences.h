#pragma once
// The correspondences of a mosaic's linked pairs of shots, gathered once for the many camera solves
// of a lens search, with every point's camera ray kept for the lens it was computed under.
//
// A trial of the lens search re-solves the rotations of every group from the rays of the points each
// linked pair shares, then scores the cameras by the gaps between the world rays of those points.
// Walking the point maps of every pair and turning each pixel into a ray again for every pair and
// every use is most of a trial's cost; here the shared points of each pair are listed once, and each
// shot's rays are computed once per lens (over all cores, one shot a piece), for both uses.
//
// The shots are a list of ids given at construction (for a whole mosaic, its shots in ascending id);
// positions below index that list. A pair is two positions a < b whose shots are linked and share at
// least one point id; its points run in ascending id, so a walk over them meets the correspondences
// in the order a merge of the two point maps would.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/CtbVect3.h"
#include "stitch/StitchPointMaps.h"

class CtbMosaic;
class CtbCameraParameters;

// Runs item(i) for every i in [0, count) over the process's pool in a few contiguous runs of items
// per thread, cut so that each run carries about the same summed cost (cost(i) >= 0); the items of a
// run go in ascending order. Work whose whole cost is below `serialBelow` runs on the
// calling thread. The pool's pieces each cost it a hand-over and a wake-up, far more than one
// pair's or one shot's share of a camera solve: a few large pieces keep the solve's many small steps
// worth spreading. Items must write only their own output.
void RunInBalancedChunks(int count, const std::function<double(int)>& cost, double serialBelow,
                         const std::function<void(int)>& item);
// A factor on every `serialBelow`: 1 by default; 0 spreads even the smallest work over the pool, as
// the tests of the threaded paths do.
void SetSerialWorkScale(double scale);

// PixelsToUnitRays (geometry/CameraGeometry.h), two pixels at a time in the processor's vectors where
// it has them: the same operations in the same order on each pixel, so the same rays bit for bit.
void PixelsToUnitRaysInPairs(const CtbVect2<double>& principal, double aspect, double focal, double k,
                             const CtbVect2<double>* pixels, size_t count, CtbVect3<double>* rays);

class CqlShotCorrespondences {
public:
  struct Pair {
    int first = 0;   // position of the first shot
    int second = 0;  // position of the second shot, > first
    // Per shared point, its index in each shot's point list (Pixels, Rays).
    std::vector<uint32_t> firstPoints;
    std::vector<uint32_t> secondPoints;
    // Per shared point, whether it tells how well a lens fits (see `heldOnly` below); empty when
    // every point does.
    std::vector<char> scored;
    size_t Size() const { return firstPoints.size(); }
    bool Scored(size_t k) const { return scored.empty() || scored[k] != 0; }
  };

  // Every shot of the mosaic, ascending id. The points of `heldOnly` (when given) hold shots together
  // without telling anything of their lens (a placement's points, made from the cameras rather than
  // from the pictures): the pairs keep them, marked as not scored.
  CqlShotCorrespondences(const CtbMosaic& mosaic, const MatchMap& matches, const PointIdSet* heldOnly = nullptr);
  // The given shots, in the given order (each must be in the mosaic).
  CqlShotCorrespondences(const CtbMosaic& mosaic, const std::vector<int32_t>& shots, const MatchMap& matches);
  // The same shots, points and pairs as `other`, with no rays yet (rays of their own, so that trials
  // of several lenses can run at once).
  explicit CqlShotCorrespondences(const CqlShotCorrespondences& other);
  CqlShotCorrespondences& operator=(const CqlShotCorrespondences&) = delete;

  const std::vector<int32_t>& Shots() const { return shots_; }
  int ShotCount() const { return int(shots_.size()); }
  // The position of a shot id; -1 when it is not listed.
  int PositionOf(int32_t id) const;

  // Pairs in ascending (first, second).
  const std::vector<Pair>& Pairs() const { return pairs_; }
  // The pair of two positions (a < b), null when their shots are not linked or share no point.
  const Pair* PairAt(int a, int b) const;

  // The image width and height of the shot at a position, as the mosaic had them.
  std::pair<int, int> ImageSize(int position) const { return sizes_[size_t(position)]; }

  // The points of the shot at a position that some pair uses, in ascending id.
  const std::vector<CtbVect2<double>>& Pixels(int position) const { return points_[size_t(position)]; }

  // Brings every shot's camera rays up to the lens its camera has now in the mosaic; shots whose lens
  // is unchanged since their rays were computed keep theirs.
  void UpdateRays(const CtbMosaic& mosaic);
  // The same in two steps, for work spread over threads that each need a few shots' rays: Prepare
  // notes every shot's lens (on one thread, while nothing reads rays), then Ensure brings one shot's
  // rays up to it; Ensure may be called from any thread, for any shot, any number of times.
  void PrepareRays(const CtbMosaic& mosaic);
  void EnsureRays(int position);
  // UpdateRays and PrepareRays for the given cameras of every listed shot (by position) instead of
  // the mosaic's.
  void UpdateRays(const std::vector<CtbCameraParameters>& cameras);
  void PrepareRays(const std::vector<CtbCameraParameters>& cameras);
  // The unit camera rays of Pixels(position), as of the last UpdateRays or EnsureRays of the shot.
  const std::vector<CtbVect3<double>>& Rays(int position) const { return rays_[size_t(position)]; }

private:
  // What a camera ray depends on: the intrinsic rows and the distortion.
  struct Lens {
    double values[7] = {};
    bool valid = false;
  };

  void Build(const CtbMosaic& mosaic, const MatchMap& matches, const PointIdSet* heldOnly);
  // Notes the lens of the shot at a position (null: no shot).
  void NoteLens(size_t position, const CtbCameraParameters* camera);
  // Brings the rays of every shot whose noted lens differs from its rays' up to date.
  void UpdateStaleRays();

  std::vector<int32_t> shots_;
  std::vector<std::pair<int, int>> sizes_;
  std::vector<std::vector<CtbVect2<double>>> points_;
  std::vector<Pair> pairs_;
  // Index into pairs_ per (a, b), a * n + b; -1 for none.
  std::vector<int> pairIndex_;
  std::vector<std::vector<CtbVect3<double>>> rays_;
  // The lens each shot's rays were computed under, and the lens PrepareRays noted.
  std::vector<Lens> lenses_;
  std::vector<Lens> wanted_;
  // One per shot, held while its rays are brought up to date.
  std::unique_ptr<std::mutex[]> locks_;
};
