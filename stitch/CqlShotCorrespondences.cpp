/*
 * Gathers the point pairs shared by linked shots and keeps a cache of unit camera rays for them.
 * Build merges the point maps once and shrinks each shot's list to the points in use, so pair
 * indices, pixels and rays share one numbering. PrepareRays then notes the wanted lenses, and
 * EnsureRays recomputes a shot's rays when the noted lens differs from the one they were made
 * under. UpdateRays does both steps, spreading the stale shots over the pool through
 * RunInBalancedChunks.
 */
#include "stitch/CqlShotCorrespondences.h"

#include <algorithm>
#include <atomic>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "stitch/CtbMosaic.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Rays below this many (about 0.3 ms of work) are computed on the calling thread.
constexpr double kSerialRays = 30000;
// Pieces per thread of a balanced run: a few, so that the others take over the work of a thread
// that the system holds back (the machine is shared), without a hand-over per item.
constexpr int kPiecesPerThread = 3;

// Atomic so that one thread may change the factor while others read it in RunInBalancedChunks.
std::atomic<double> serialWorkScale{1.0};

}  // namespace

void SetSerialWorkScale(double scale) { serialWorkScale.store(scale); }

void PixelsToUnitRaysInPairs(const CtbVect2<double>& principal, double aspect, double focal, double k,
                             const CtbVect2<double>* pixels, size_t count, CtbVect3<double>* rays) {
  // Counts the pixels already done; without SSE2 it stays 0 and the scalar call at the end takes
  // them all.
  size_t i = 0;
#if defined(__SSE2__)
  // Lanes hold two pixels' x (or y); per lane: d = (p - c) / f, s = 1 + k (dx dx + dy dy), the ray
  // (s dx, s dy, 1) scaled by 1 / sqrt(its squared length), summed x, y, z in that order.
  static_assert(sizeof(CtbVect2<double>) == 2 * sizeof(double) && sizeof(CtbVect3<double>) == 3 * sizeof(double),
                "points and rays are packed doubles");
  const double focalY = focal * aspect;
  const __m128d cx = _mm_set1_pd(principal.x), cy = _mm_set1_pd(principal.y);
  const __m128d fx = _mm_set1_pd(focal), fy = _mm_set1_pd(focalY);
  const __m128d kk = _mm_set1_pd(k), one = _mm_set1_pd(1.0);
  for (; i + 2 <= count; i += 2) {
    const double* in = &pixels[i].x;
    const __m128d a = _mm_loadu_pd(in), b = _mm_loadu_pd(in + 2);
    // The loads hold (x0, y0) and (x1, y1); unpacking the low and high halves regroups them as
    // (x0, x1) and (y0, y1).
    const __m128d dx = _mm_div_pd(_mm_sub_pd(_mm_unpacklo_pd(a, b), cx), fx);
    const __m128d dy = _mm_div_pd(_mm_sub_pd(_mm_unpackhi_pd(a, b), cy), fy);
    const __m128d s = _mm_add_pd(one, _mm_mul_pd(kk, _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))));
    const __m128d x = _mm_mul_pd(s, dx), y = _mm_mul_pd(s, dy);
    const __m128d squared = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(one, one));
    const __m128d r = _mm_div_pd(one, _mm_sqrt_pd(squared));
    const __m128d rx = _mm_mul_pd(x, r), ry = _mm_mul_pd(y, r), rz = _mm_mul_pd(one, r);
    double* out = &rays[i].x;
    // The three stores write x0 y0, z0 x1, y1 z1, which is two packed rays. Shuffle mask 2 takes
    // the low lane of rz and the high lane of rx.
    _mm_storeu_pd(out, _mm_unpacklo_pd(rx, ry));
    _mm_storeu_pd(out + 2, _mm_shuffle_pd(rz, rx, 2));
    _mm_storeu_pd(out + 4, _mm_unpackhi_pd(ry, rz));
  }
#endif
  // An odd count leaves one pixel for the scalar version.
  if (i < count) PixelsToUnitRays(principal, aspect, focal, k, pixels + i, count - i, rays + i);
}

void RunInBalancedChunks(int count, const std::function<double(int)>& cost, double serialBelow,
                         const std::function<void(int)>& item) {
  if (count <= 0) return;
  CtbThreadPool& pool = CtbThreadPool::Instance();
  // Entry i is the cost of all items before i, so the last entry is the total.
  std::vector<double> sums(size_t(count) + 1, 0.0);
  for (int i = 0; i < count; ++i) sums[size_t(i) + 1] = sums[size_t(i)] + cost(i);
  const double total = sums.back();
  const int threads = pool.GetThreadCount();
  // There are never more pieces than items: 4 threads give 12 pieces for 100 items but 5 for 5
  // items. A single thread gets one piece and so runs serially.
  const int pieces = std::min(count, threads > 1 ? kPiecesPerThread * threads : 1);
  // The negated comparison also sends a NaN total down the serial path.
  if (pieces <= 1 || !(total >= serialBelow * serialWorkScale.load())) {
    for (int i = 0; i < count; ++i) item(i);
    return;
  }
  // Piece p takes the items whose cost starts below (p + 1) / pieces of the total.
  std::vector<int> begin(size_t(pieces) + 1, count);
  // The closing entry keeps its initial value, count, so the last piece runs to the end. Costs 4,
  // 1, 1, 2 in two pieces have their cut at 4, giving item 0 to the first piece and items 1 to 3
  // to the second. A heavy item can span several cuts and leave a piece empty: costs 1, 10, 1 in
  // three pieces give starts 0, 2, 2.
  begin[0] = 0;
  int i = 0;
  for (int p = 1; p < pieces; ++p) {
    const double cut = total * p / pieces;
    while (i < count && sums[size_t(i)] < cut) ++i;
    begin[size_t(p)] = i;
  }
  pool.Run(pieces, [&](int p) {
    for (int k = begin[size_t(p)]; k < begin[size_t(p) + 1]; ++k) item(k);
  });
}

CqlShotCorrespondences::CqlShotCorrespondences(const CtbMosaic& mosaic, const MatchMap& matches,
                                               const PointIdSet* heldOnly) {
  for (const auto& [id, shot] : mosaic) shots_.push_back(id);
  Build(mosaic, matches, heldOnly);
}

CqlShotCorrespondences::CqlShotCorrespondences(const CtbMosaic& mosaic, const std::vector<int32_t>& shots,
                                               const MatchMap& matches)
    : shots_(shots) {
  Build(mosaic, matches, nullptr);
}

CqlShotCorrespondences::CqlShotCorrespondences(const CqlShotCorrespondences& other)
    : shots_(other.shots_), sizes_(other.sizes_), points_(other.points_), pairs_(other.pairs_),
      pairIndex_(other.pairIndex_) {
  const size_t n = shots_.size();
  // With empty rays and invalid held lenses, the copy computes its rays on first use. Mutexes
  // cannot be copied, so it gets its own.
  rays_.assign(n, {});
  lenses_.assign(n, Lens());
  wanted_.assign(n, Lens());
  locks_ = std::make_unique<std::mutex[]>(n);
}

void CqlShotCorrespondences::Build(const CtbMosaic& mosaic, const MatchMap& matches, const PointIdSet* heldOnly) {
  const size_t n = shots_.size();
  sizes_.clear();
  for (int32_t id : shots_) sizes_.emplace_back(mosaic.GetImageWidth(id), mosaic.GetImageHeight(id));
  // A shot without an entry in the matches keeps a null map and joins no pair.
  std::vector<const ShotPointMap*> maps(n, nullptr);
  for (size_t s = 0; s < n; ++s) {
    const auto found = matches.find(shots_[s]);
    if (found != matches.end()) maps[s] = &found->second;
  }

  // The shared points of every linked pair, first as indices in the shots' whole point maps.
  pairIndex_.assign(n * n, -1);
  std::vector<std::vector<bool>> used(n);
  for (size_t s = 0; s < n; ++s)
    if (maps[s] != nullptr) used[s].assign(maps[s]->size(), false);
  for (size_t a = 0; a < n; ++a) {
    if (maps[a] == nullptr) continue;
    for (size_t b = a + 1; b < n; ++b) {
      if (maps[b] == nullptr || !mosaic.IsLinked(shots_[a], shots_[b])) continue;
      Pair pair;
      pair.first = int(a);
      pair.second = int(b);
      auto p = maps[a]->begin();
      auto q = maps[b]->begin();
      uint32_t i = 0, j = 0;
      // Both maps run in ascending id, so one pass finds the common ids, with i and j tracking the
      // places of p and q. Ids 2, 5, 9 against 5, 7, 9 yield the index pairs (1, 0) and (2, 2).
      while (p != maps[a]->end() && q != maps[b]->end()) {
        if (p->first < q->first) {
          ++p;
          ++i;
        } else if (q->first < p->first) {
          ++q;
          ++j;
        } else {
          pair.firstPoints.push_back(i);
          pair.secondPoints.push_back(j);
          if (heldOnly != nullptr && heldOnly->count(p->first) != 0) {
            // The flags start at the first held-only point, and the points before it are filled in
            // as scored. The current point is already counted in Size, hence the minus one: if the
            // third shared point is the first held-only one, the flags become 1, 1, 0.
            pair.scored.resize(pair.Size() - 1, 1);
            pair.scored.push_back(0);
          } else if (!pair.scored.empty()) {
            // Once flags exist, each further point needs one too, so that they stay parallel to
            // the point lists.
            pair.scored.push_back(1);
          }
          used[a][i] = true;
          used[b][j] = true;
          ++p;
          ++q;
          ++i;
          ++j;
        }
      }
      if (pair.Size() == 0) continue;
      // The index is taken before the push, when the size equals the new pair's place.
      pairIndex_[a * n + b] = int(pairs_.size());
      pairs_.push_back(std::move(pair));
    }
  }

  // Each shot keeps only the points some pair uses; the pairs then index that shorter list.
  points_.assign(n, {});
  // Maps an index in the whole point map to one in the shortened list: if only entries 1 and 3 of
  // four are used, they become 0 and 1. Unused entries hold a meaningless 0, which no pair refers
  // to.
  std::vector<std::vector<uint32_t>> compact(n);
  for (size_t s = 0; s < n; ++s) {
    if (maps[s] == nullptr) continue;
    compact[s].assign(maps[s]->size(), 0);
    uint32_t index = 0;
    for (const auto& [id, pixel] : *maps[s]) {
      if (used[s][index]) {
        compact[s][index] = uint32_t(points_[s].size());
        points_[s].push_back(pixel);
      }
      ++index;
    }
  }
  for (Pair& pair : pairs_) {
    for (uint32_t& i : pair.firstPoints) i = compact[size_t(pair.first)][i];
    for (uint32_t& j : pair.secondPoints) j = compact[size_t(pair.second)][j];
  }

  rays_.assign(n, {});
  lenses_.assign(n, Lens());
  wanted_.assign(n, Lens());
  locks_ = std::make_unique<std::mutex[]>(n);
}

int CqlShotCorrespondences::PositionOf(int32_t id) const {
  const auto found = std::find(shots_.begin(), shots_.end(), id);
  return found == shots_.end() ? -1 : int(found - shots_.begin());
}

const CqlShotCorrespondences::Pair* CqlShotCorrespondences::PairAt(int a, int b) const {
  const size_t n = shots_.size();
  if (a < 0 || b < 0 || size_t(a) >= n || size_t(b) >= n) return nullptr;
  // Build fills only the cells with a < b, so a reversed or equal pair finds -1 and gives null.
  const int index = pairIndex_[size_t(a) * n + size_t(b)];
  return index < 0 ? nullptr : &pairs_[size_t(index)];
}

void CqlShotCorrespondences::NoteLens(size_t position, const CtbCameraParameters* parameters) {
  Lens& lens = wanted_[position];
  // A shot without used points or without a camera is marked invalid, and EnsureRays and
  // UpdateStaleRays then skip it.
  lens.valid = !points_[position].empty() && parameters != nullptr;
  if (!lens.valid) return;
  const CtbDisto1Camera camera = parameters->GetCamera();
  const Matrix23 k = camera.GetIntrinsicRows();
  for (int i = 0; i < 6; ++i) lens.values[i] = k[i];
  lens.values[6] = camera.GetDistortion();
}

void CqlShotCorrespondences::PrepareRays(const CtbMosaic& mosaic) {
  for (size_t s = 0; s < shots_.size(); ++s)
    NoteLens(s, mosaic.HasShot(shots_[s]) ? &mosaic.GetCamera(shots_[s]) : nullptr);
}

void CqlShotCorrespondences::PrepareRays(const std::vector<CtbCameraParameters>& cameras) {
  // Positions beyond the end of a shorter camera list are noted as having no lens, and their rays
  // stay as they were.
  for (size_t s = 0; s < shots_.size(); ++s) NoteLens(s, s < cameras.size() ? &cameras[s] : nullptr);
}

void CqlShotCorrespondences::EnsureRays(int position) {
  const size_t s = size_t(position);
  // Read before taking the lock, which is sound only while no PrepareRays call runs at the same
  // time.
  const Lens& wanted = wanted_[s];
  if (!wanted.valid) return;
  const std::lock_guard<std::mutex> hold(locks_[s]);
  Lens& held = lenses_[s];
  // A thread that waited for the lock while another computed the same shot finds the lens current
  // here and leaves. The comparison is exact, so even a tiny change of the lens recomputes the
  // rays.
  if (held.valid && std::equal(held.values, held.values + 7, wanted.values)) return;
  // Marked current only once every ray is in, so that a failed update is made again next time.
  held.valid = false;
  // As CtbDisto1Camera::PixelToCameraRay computes them (intrinsic rows k, distortion), point by point.
  const double* k = wanted.values;
  std::vector<CtbVect3<double>>& rays = rays_[s];
  rays.resize(points_[s].size());
  // Focal lengths 1000 in k[0] and 1010 in k[4] pass as focal 1000 and aspect 1.01; k[2] and k[5]
  // are the principal point.
  PixelsToUnitRaysInPairs(CtbVect2<double>(k[2], k[5]), k[4] / k[0], k[0], k[6], points_[s].data(), rays.size(),
                          rays.data());
  held = wanted;
}

void CqlShotCorrespondences::UpdateRays(const CtbMosaic& mosaic) {
  PrepareRays(mosaic);
  UpdateStaleRays();
}

void CqlShotCorrespondences::UpdateRays(const std::vector<CtbCameraParameters>& cameras) {
  PrepareRays(cameras);
  UpdateStaleRays();
}

void CqlShotCorrespondences::UpdateStaleRays() {
  // Picking out the stale shots first keeps unchanged ones out of the cost, so a small update
  // stays on the calling thread.
  std::vector<int> stale;
  for (size_t s = 0; s < shots_.size(); ++s) {
    const Lens& wanted = wanted_[s];
    const Lens& held = lenses_[s];
    if (wanted.valid && !(held.valid && std::equal(held.values, held.values + 7, wanted.values)))
      stale.push_back(int(s));
  }
  // Each shot's rays are written by one item only.
  RunInBalancedChunks(
      int(stale.size()), [&](int piece) { return double(points_[size_t(stale[size_t(piece)])].size()); },
      kSerialRays, [&](int piece) { EnsureRays(stale[size_t(piece)]); });
}
