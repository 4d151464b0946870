// Placing, registering and stitching shots: overlap lists, corner features, two-stage pair
// registration on grey pyramids, placement from the current cameras on a grid of points, groups of
// connected shots, the stitching of a whole mosaic and the unstitching of a shot.
//
// Where this departs from the plain recipe:
//   - a placed point is kept only when it lands inside the partner's own image and in front of the
//     partner's camera (a point behind it would otherwise be mapped through the homography onto a
//     spurious position);
//   - coarse points are brought from the shot's own top level to the top level the pair is
//     registered at, when the partner's pyramid is shallower;
//   - the stitching of a whole mosaic gives up (failure) after a round that could neither register
//     nor place any shot, instead of repeating the same round until the user cancels;
//   - a failed stitch leaves every camera of the mosaic as it found it.
#include <algorithm>
#include <cmath>
#include <exception>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "core/CtbCacheManager.h"
#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CornerMap.h"
#include "geometry/HarrisCorners.h"
#include "geometry/ImageMatching.h"
#include "image/CtbPyramid.h"
#include "stitch/CqlCachedPyramid.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbArray.h"
#include "stitch/ShotOverlap.h"

namespace {

using Grey8 = CtbImageT<CtbGrayT<unsigned char>>;

// Corner detection of shot features: target count, tolerance (percent), fewest and most corners.
constexpr int kCornerTarget = 400;
constexpr int kCornerTolerance = 20;
constexpr int kCornerMinimum = 200;
constexpr int kCornerMaximum = 1000;
// A coarse detection with fewer corners than this is dropped for the scaled fine corners.
constexpr int kFewestCoarseCorners = 200;
// Images larger than this (pixels) have their fine corners detected at half size.
constexpr int64_t kLargestFullSizeDetection = 1919999;

// One side of FootprintMeans: output pixel i weighs the source pixels over [i * from / to,
// (i + 1) * from / to), each by the part of it covered.
struct FootprintWeights {
  std::vector<int> first, count;
  std::vector<size_t> offset;
  std::vector<float> weights;
};

FootprintWeights FootprintSide(int from, int to) {
  FootprintWeights side;
  const double step = double(from) / double(to);
  for (int i = 0; i < to; ++i) {
    const double a = double(int64_t(i) * from) / double(to);
    const double b = double(int64_t(i + 1) * from) / double(to);
    const int k0 = std::min(int(a), from - 1);
    const int k1 = std::min(std::max(int(std::ceil(b)), k0 + 1), from);
    side.first.push_back(k0);
    side.count.push_back(k1 - k0);
    side.offset.push_back(side.weights.size());
    double sum = 0;
    for (int k = k0; k < k1; ++k) {
      const double covered = std::min(b, double(k + 1)) - std::max(a, double(k));
      side.weights.push_back(float(std::max(covered, 0.0) / step));
      sum += side.weights.back();
    }
    for (size_t t = side.offset.back(); t < side.weights.size(); ++t) side.weights[t] = float(side.weights[t] / sum);
  }
  return side;
}

// `grey` shrunk to w x h, each pixel the mean of the source over its footprint, rounded (filtered
// across and then down in single precision). Corners are found on these rather than on the image
// library's windowed sinc, whose sharper picture holds corners of its own that the registration
// pyramid's block means show less: found there, a turn of textured views all round and a turn of a
// garden's rows of leaves were placed worse. The detector's thresholds and the registration's
// bounds were tuned on footprint means.
std::unique_ptr<Grey8> FootprintMeans(const Grey8& grey, int w, int h) {
  auto reduced = std::make_unique<Grey8>(w, h);
  const int W = grey.GetWidth(), H = grey.GetHeight();
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0 || reduced->IsEmpty()) return reduced;
  const FootprintWeights across = FootprintSide(W, w), down = FootprintSide(H, h);
  std::vector<float> lines, sum(static_cast<size_t>(w));
  for (int j = 0; j < h; ++j) {
    const int r0 = down.first[size_t(j)], n = down.count[size_t(j)];
    lines.assign(size_t(n) * size_t(w), 0.0f);
    for (int t = 0; t < n; ++t) {
      const unsigned char* in = reinterpret_cast<const unsigned char*>(grey.Row(r0 + t));
      float* line = lines.data() + size_t(t) * size_t(w);
      for (int i = 0; i < w; ++i) {
        const unsigned char* p = in + across.first[size_t(i)];
        const float* weight = across.weights.data() + across.offset[size_t(i)];
        float acc = 0;
        for (int k = 0; k < across.count[size_t(i)]; ++k) acc += weight[k] * float(p[k]);
        line[i] = acc;
      }
    }
    const float* weight = down.weights.data() + down.offset[size_t(j)];
    for (int i = 0; i < w; ++i) sum[size_t(i)] = weight[0] * lines[size_t(i)];
    for (int t = 1; t < n; ++t)
      for (int i = 0; i < w; ++i) sum[size_t(i)] += weight[t] * lines[size_t(t) * size_t(w) + size_t(i)];
    unsigned char* out = reinterpret_cast<unsigned char*>(reduced->Row(j));
    for (int i = 0; i < w; ++i) out[i] = static_cast<unsigned char>(std::clamp(sum[size_t(i)] + 0.5f, 0.0f, 255.0f));
  }
  return reduced;
}

// Registration: half window of the coarse search, its minimum correlation, the score above which a
// check-only registration passes.
constexpr int kCoarseHalfWindow = 6;
// The half window of the sub-pixel refinement of the fine matches, in pixels of a shot of the
// working size (a larger shot's grows with its WorkingSizeScale).
constexpr int kFineHalfWindow = 5;
// Matches refined as one piece of work on the pool.
constexpr int kRefinedPerPiece = 16;
constexpr float kCoarseMinimumScore = 0.6f;
constexpr double kCheckPassScore = 0.4;
// Search radius divisors: first try, retry with a ten times larger radius, check only.
constexpr int kRadiusDivisor = 200;
constexpr int kRetryRadiusDivisor = 20;
constexpr int kCheckRadiusDivisor = 80;
// A registration stands only when the last fit of its fine matching rejected at most this fraction
// of the matches it kept, and at least this fraction of the kept matches refine to a fraction of a
// pixel. A true overlap keeps nearly all of both (on photographs and on synthetic views with lens
// distortion, rejected at most 0.15 of the kept matches and refined 0.9 of them or more); on a
// pattern that repeats (stripes, rows of leaves), a displacement one period off keeps a good mean
// correlation where the matches slide along the pattern, but its fit rejects more than one for every
// five it keeps, or few of them refine.
constexpr double kMostRejectedPerInlier = 0.2;
constexpr double kFewestRefinedPerInlier = 0.8;

// Overlap fractions: registration partners, placement partners.
constexpr double kStitchOverlap = 0.15;
constexpr double kPlaceOverlap = 0.10;

// The placement grid: kGridSide x kGridSide points.
constexpr int kGridSide = 21;

// Acceptance of a matching from its first two counts (matched points, points below the score).
bool AcceptStrict(const CtbMatchStatistics& s, double) { return s.matched > 30 && s.belowThreshold < s.matched; }
bool AcceptRelaxedCoarse(const CtbMatchStatistics& s, double) {
  return s.matched > 15 && s.belowThreshold < s.matched;
}

// Rounds a position to whole pixels: each coordinate + 0.5, truncated toward zero.
CtbVect2<double> RoundedPosition(const CtbVect2<double>& p) {
  return CtbVect2<double>(std::trunc(p.x + 0.5), std::trunc(p.y + 0.5));
}

// A shot image of the image source, given back when the holder goes.
class AcquiredImage {
public:
  AcquiredImage(CtbComputationImage_Itf& source, int32_t shot)
      : source_(source), image_(source.AcquireShotImage(shot, 0)) {}
  AcquiredImage(const AcquiredImage&) = delete;
  AcquiredImage& operator=(const AcquiredImage&) = delete;
  ~AcquiredImage() {
    if (image_) source_.ReleaseShotImage(image_);
  }

  CtbImage* get() const { return image_; }

private:
  CtbComputationImage_Itf& source_;
  CtbImage* image_;
};

// A registration object of its own for one of a shot's partners, registered beside the others: it
// keeps what the registration asks of the progress sink (-1 an ask whether to go on, else the units
// of progress), which the calling thread then asks of the computation's own sink, in order.
class PartnerRegistration : public CtbImageAlgoMCM {
public:
  bool ContinueProcess() override {
    asked.push_back(-1);
    return true;
  }
  void AddProgress(int n) override { asked.push_back(n); }
  void BeginPhase(int) override {}
  bool UpdatePercent() override { return false; }

  std::vector<int> asked;
};

// What the registration of a shot with one partner found: the partner's positions of the shot's fine
// points (id order), and whether a registration ran at all (then its fit statistics are the last).
struct PartnerResult {
  bool registered = false;
  bool ran = false;
  std::vector<std::pair<int32_t, CtbVect2<double>>> positions;
  PartnerRegistration registration;
};

}  // namespace

// The full pyramids of one run's shots, each held through the cache between the shots it takes
// part in, with the float copies of its levels.
class CqlKeptShotPyramids {
public:
  struct Kept {
    int levels = 0;
    CqlCachedPyramid pyramid;
  };
  std::map<int32_t, Kept> pyramids;
};

namespace {

// A shot's grey pyramid, built from its image with its own copy of the base level (the image is
// given back at once). With kept pyramids it is taken from them while the cache still holds it, and
// one built here is handed to them when done.
class ShotPyramid {
public:
  ShotPyramid(CtbComputationImage_Itf& source, int32_t shot, int levels, CqlKeptShotPyramids* kept)
      : shot_(shot), levels_(std::max(levels, 1)), kept_(kept) {
    if (kept_) {
      const auto it = kept_->pyramids.find(shot_);
      if (it != kept_->pyramids.end() && it->second.levels == levels_ && (pyramid_ = it->second.pyramid.Lock())) {
        locked_ = &it->second.pyramid;
        return;
      }
    }
    const AcquiredImage image(source, shot);
    if (!image.get()) return;
    built_ = std::make_unique<CtbPyramid>(new CtbPyramid::Level(*image.get()), levels_, true);
    pyramid_ = built_.get();
  }
  ~ShotPyramid() { Release(); }
  ShotPyramid(const ShotPyramid&) = delete;
  ShotPyramid& operator=(const ShotPyramid&) = delete;

  // Null when the image could not be had.
  CtbPyramid* get() const { return pyramid_; }
  void Release() {
    pyramid_ = nullptr;
    if (locked_) locked_->Unlock();
    locked_ = nullptr;
    if (built_ && kept_) {
      try {
        CqlKeptShotPyramids::Kept& entry = kept_->pyramids[shot_];
        entry.levels = levels_;
        entry.pyramid = CqlCachedPyramid(std::move(built_));
      } catch (const std::bad_alloc&) {
        // Not kept: it is built again when next needed.
      }
    }
    built_.reset();
  }

private:
  int32_t shot_;
  int levels_;
  CqlKeptShotPyramids* kept_;
  CtbPyramid* pyramid_ = nullptr;
  CqlCachedPyramid* locked_ = nullptr;
  std::unique_ptr<CtbPyramid> built_;
};

// Detects corners of a grey image (threshold search from `radius`, left in it) under ids from
// `nextId`.
void DetectFeatureCorners(const CtbImage& image, int& radius, CornerMap& corners, int& nextId,
                          HarrisWorkspace* work) {
  DetectHarrisCorners(image, kCornerTarget, kCornerTolerance, kCornerMinimum, kCornerMaximum, radius, corners, nextId,
                      false, false, work);
}

}  // namespace

int32_t CqlStitchingComputationBasic::FindOverlappingShots(const CtbMosaic& mosaic, int32_t shot,
                                                           double minimumFraction, ShotOverlaps& overlaps,
                                                           int& overlapCount) const {
  overlaps.clear();
  overlapCount = 0;
  if (!mosaic.HasShot(shot)) return -1;
  int32_t best = -1;
  int bestArea = 0;
  const double area = double(mosaic.GetImageWidth(shot)) * double(mosaic.GetImageHeight(shot));
  const CtbCameraParameters& camera = mosaic.GetCamera(shot);
  const auto size = mosaic.GetImageSize(shot);
  for (const auto& [other, record] : mosaic) {
    if (other == shot) continue;
    const double a = ComputeOverlapArea(camera, size, record.camera, mosaic.GetImageSize(other));
    if (a > 0) ++overlapCount;
    if (a >= area * minimumFraction && area > 0) {
      overlaps[other] = a / area;
      if (a > bestArea) {
        best = other;
        bestArea = a < double(INT32_MAX) ? int(a) : INT32_MAX;
      }
    }
  }
  return best;
}

double CqlStitchingComputationBasic::ComputeOverlapArea(const CtbCameraParameters& cameraA,
                                                        const std::pair<double, double>& sizeA,
                                                        const CtbCameraParameters& cameraB,
                                                        const std::pair<double, double>& sizeB) {
  double area = 0;
  if (!ComputePairOverlap(cameraA, PlanePoint(sizeA.first, sizeA.second), cameraB,
                          PlanePoint(sizeB.first, sizeB.second), false, area))
    return 0;
  return area;
}

bool CqlStitchingComputationBasic::PrepareShotFeatures(const CtbImage& grey, int32_t, int levelCount,
                                                       ShotPointMap& coarse, ShotPointMap& fine, int* nextId,
                                                       int* nextFineId, HarrisWorkspace* work) try {
  std::unique_ptr<Grey8> converted;
  const CtbImage* g = &grey;
  if (grey.GetPixelType() != Grey8::Traits::kId) {
    converted = std::make_unique<Grey8>(grey);
    g = converted.get();
  }
  const int w = g->GetWidth(), h = g->GetHeight();
  const int levels = std::clamp(levelCount, 1, 30);
  const int scale = 1 << (levels - 1);

  // The detector's threshold search carries over from the coarse detection to the fine one.
  int radius = 0;
  bool coarseDone = false;
  if (coarse.empty()) {
    std::unique_ptr<Grey8> reduced;
    const CtbImage* working = g;
    if (scale > 1) {
      reduced = FootprintMeans(static_cast<const Grey8&>(*g), w / scale, h / scale);
      if (!reduced || reduced->IsEmpty()) return false;
      working = reduced.get();
    }
    CornerMap corners;
    int id = nextId ? *nextId : 0;
    DetectFeatureCorners(*working, radius, corners, id, work);
    if (int(corners.size()) >= kFewestCoarseCorners) {
      for (const auto& [cornerId, c] : corners) coarse[cornerId] = CtbVect2<double>(c.x, c.y);
      if (nextId) *nextId = id;
      coarseDone = true;
    }
  }
  AddProgress(1);

  if (fine.empty()) {
    std::unique_ptr<Grey8> half;
    const CtbImage* working = g;
    // The carried value is a suppression radius in pixels: s times the reduced image's radius keeps
    // the density that gave its corner count on level 0, the nearest start for the same target (twice
    // that would start the search at about a quarter of the corners).
    int fineRadius = radius * scale;
    if (int64_t(w) * int64_t(h) > kLargestFullSizeDetection) {
      half = FootprintMeans(static_cast<const Grey8&>(*g), w / 2, h / 2);
      if (!half || half->IsEmpty()) return false;
      working = half.get();
      fineRadius /= 2;
    }
    int* counter = nextFineId ? nextFineId : nextId;
    int id = counter ? *counter : 0;
    CornerMap corners;
    DetectFeatureCorners(*working, fineRadius, corners, id, work);
    if (counter) *counter = id;
    const double factor = half ? 2.0 : 1.0;
    for (const auto& [cornerId, c] : corners) {
      const CtbVect2<double> p(c.x * factor, c.y * factor);
      fine[cornerId] = p;
      if (!coarseDone) coarse[cornerId] = CtbVect2<double>(p.x / scale, p.y / scale);
    }
  }
  AddProgress(1);
  AddProgress(1);
  return true;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return false;
}

bool CqlStitchingComputationBasic::RegisterShotPair(CtbMosaic& mosaic, int32_t a, int32_t b, CtbPyramid& pyramidA,
                                                    CtbPyramid& pyramidB, double overlapFractionB, int mode,
                                                    bool checkOnly, int radiusDivisor, const ShotPointMap& coarseA,
                                                    const ShotPointMap& fineA, MatchMap& matches, bool relaxed) try {
  std::vector<std::pair<int32_t, CtbVect2<double>>> positions;
  if (!RegisterShotPairWith(*this, mosaic, a, b, pyramidA, pyramidB, overlapFractionB, mode, checkOnly, radiusDivisor,
                            coarseA, fineA, relaxed, m_wholeFits, positions))
    return false;
  if (checkOnly) return true;
  ShotPointMap& partner = matches[b];
  for (const auto& [id, position] : positions) partner[id] = position;
  mosaic.Link(a, b);
  return true;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return false;
}

bool CqlStitchingComputationBasic::RegisterShotPairWith(CtbImageAlgoMCM& registration, const CtbMosaic& mosaic,
                                                        int32_t a, int32_t b, CtbPyramid& pyramidA,
                                                        CtbPyramid& pyramidB, double overlapFractionB, int mode,
                                                        bool checkOnly, int radiusDivisor,
                                                        const ShotPointMap& coarseA, const ShotPointMap& fineA,
                                                        bool relaxed, bool wholeFits,
                                                        std::vector<std::pair<int32_t, CtbVect2<double>>>& positions) try {
  positions.clear();
  if (a == b || !mosaic.HasShot(a) || !mosaic.HasShot(b) || radiusDivisor <= 0) return false;
  const CtbCorrelationParameters params{
      std::max(mosaic.GetImageWidth(a), mosaic.GetImageHeight(a)) / radiusDivisor, kCoarseHalfWindow,
      kCoarseMinimumScore};
  const CtbMatchAcceptance coarseTest = relaxed ? AcceptRelaxedCoarse : AcceptStrict;
  const CtbMatchAcceptance fineTest = AcceptStrict;

  // The rough homography from the cameras, moved to the top level of the shallower pyramid.
  const int levelsA = std::max(mosaic.GetPyramidLevels(a), 1);
  const int m = std::max(std::min(levelsA, mosaic.GetPyramidLevels(b)), 1);
  CtbMatrix33 h = PairHomography(mosaic.GetCamera(a), mosaic.GetCamera(b));
  const double f = std::ldexp(1.0, -(m - 1));
  h.m[2] *= f;
  h.m[5] *= f;
  h.m[6] /= f;
  h.m[7] /= f;

  // Coarse points are given at A's own top level; the pair starts at level m - 1.
  const double toStart = std::ldexp(1.0, levelsA - m);
  auto coarsePoint = [&](const CtbVect2<double>& p) {
    return RoundedPosition(CtbVect2<double>(p.x * toStart, p.y * toStart));
  };
  PointMap first;
  if (checkOnly) {
    // Every other point of every other row: a quarter of the points, spread over the image.
    if (!coarseA.empty()) {
      bool rowTaken = true;
      bool takeNext = true;
      int previousRow = int(std::trunc(coarseA.begin()->second.y));
      for (const auto& [id, p] : coarseA) {
        const int row = int(std::trunc(p.y + 0.5));
        if (row != previousRow) rowTaken = !rowTaken;
        previousRow = row;
        if (!rowTaken) {
          takeNext = true;
          continue;
        }
        if (takeNext) first[id] = coarsePoint(p);
        takeNext = !takeNext;
      }
    }
  } else {
    for (const auto& [id, p] : coarseA) first[id] = coarsePoint(p);
  }

  PointMap matched;
  const double coarseScore = registration.RegisterPair(h, pyramidA, pyramidB, first, matched, &params, coarseTest,
                                                      overlapFractionB, mode, false, m);
  registration.ContinueProcess();
  if (checkOnly) return coarseScore > kCheckPassScore;
  if (coarseScore == kRegistrationFailed) return false;

  PointMap finePoints;
  for (const auto& [id, p] : fineA) finePoints[id] = RoundedPosition(p);
  matched.clear();
  const double fineScore = registration.RegisterPair(h, pyramidA, pyramidB, finePoints, matched, nullptr, fineTest,
                                                    overlapFractionB, 1, true, 1);
  registration.ContinueProcess();
  if (fineScore == kRegistrationFailed) return false;

  // The matcher found each match at a whole-pixel displacement of A's rounded point, through a
  // homography fitted to such matches: both are a few tenths of a pixel off. Each match is refined
  // to a fraction of a pixel and carried to the point's own position, so that both sides of a
  // correspondence name one place; a match whose refinement fails (its window does not settle
  // within a pixel of where the correlation put it, or reaches past an image) is left out.
  // The matches are refined over all cores, each into its own entry, and kept in id order.
  const CtbMatrix33 inverse = h.Inverse();
  const CtbByteImage& levelA = *pyramidA.GetLevel(0);
  const CtbByteImage& levelB = *pyramidB.GetLevel(0);
  struct Refined {
    int32_t id;
    CtbVect2<double> matched;
    CtbVect2<double> position;
    bool kept = false;
  };
  std::vector<Refined> refined;
  refined.reserve(matched.size());
  for (const auto& [id, p] : matched) refined.push_back(Refined{id, p, {}, false});
  const int count = int(refined.size());
  // The window covers the same share of the picture at every shot size: on a shot larger than the
  // working size, a window of the working size's pixels can hold no more than a smooth slope (a soft
  // photograph, a view magnified from a smaller one), which settles anywhere along it.
  const int fineHalfWindow = int(std::lround(
      kFineHalfWindow * WorkingSizeScale(mosaic.GetImageWidth(a), mosaic.GetImageHeight(a))));
  const int pieces = (count + kRefinedPerPiece - 1) / kRefinedPerPiece;
  CtbThreadPool::Instance().Run(pieces, [&](int piece) {
    for (int k = piece * kRefinedPerPiece; k < std::min(count, (piece + 1) * kRefinedPerPiece); ++k) {
      Refined& r = refined[size_t(k)];
      const auto own = fineA.find(r.id);
      const auto rounded = finePoints.find(r.id);
      CtbVect2<double> back;
      if (own == fineA.end() || rounded == finePoints.end() || !ApplyHomography(inverse, r.matched, back)) continue;
      CtbVect2<double> t(back.x - rounded->second.x, back.y - rounded->second.y);
      r.kept = RefineDisplacement(rounded->second, h, levelA, levelB, fineHalfWindow, t) &&
               ApplyHomography(h, CtbVect2<double>(own->second.x + t.x, own->second.y + t.y), r.position);
    }
  });
  for (const Refined& r : refined)
    if (r.kept) positions.emplace_back(r.id, r.position);
  const double inliers = registration.inlierCount;
  if (positions.empty() || (wholeFits && (!(registration.rejectedCount <= kMostRejectedPerInlier * inliers) ||
                                           !(double(positions.size()) >= kFewestRefinedPerInlier * inliers)))) {
    positions.clear();
    return false;
  }
  return true;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  positions.clear();
  return false;
}

StitchStatus CqlStitchingComputationBasic::PlaceShot(CtbMosaic& mosaic, int32_t shot, ShotPointMap& points,
                                                     MatchMap& matches, int* nextId) try {
  if (mosaic.CountStitched() == 0 || !mosaic.HasShot(shot)) return kStitchUnspecifiedFailure;
  ShotOverlaps overlaps;
  int overlapCount = 0;
  FindOverlappingShots(mosaic, shot, kPlaceOverlap, overlaps, overlapCount);
  if (overlapCount == 0) return kStitchNoOverlappingShots;
  if (overlaps.empty()) return kStitchOverlapsTooSmall;

  points.clear();
  const int w = mosaic.GetImageWidth(shot), h = mosaic.GetImageHeight(shot);
  const int firstId = nextId ? *nextId : 0;
  int id = firstId;
  for (int i = 0; i < kGridSide; ++i) {
    const int x = w / (2 * kGridSide) + (i * w) / kGridSide;
    for (int j = 0; j < kGridSide; ++j) {
      const int y = h / (2 * kGridSide) + (j * h) / kGridSide;
      points[id++] = CtbVect2<double>(x, y);
    }
  }

  std::set<int32_t> used;
  std::set<int32_t> partners;
  for (const auto& [t, fraction] : overlaps) {
    if (mosaic.IsLinked(shot, t)) continue;
    const CtbMatrix33 hm = PairHomography(mosaic.GetCamera(shot), mosaic.GetCamera(t));
    float e[9];
    for (int k = 0; k < 9; ++k) e[k] = float(hm.m[k]);
    // The partner's own frame decides what is kept.
    const int tw = mosaic.GetImageWidth(t), th = mosaic.GetImageHeight(t);
    ShotPointMap* partnerPoints = nullptr;
    for (const auto& [pointId, p] : points) {
      const float x = float(p.x), y = float(p.y);
      const float d = e[6] * x + e[7] * y + e[8];
      if (!(d > 0)) continue;  // behind the partner's camera
      const float X = (e[0] * x + e[1] * y + e[2]) / d;
      const float Y = (e[3] * x + e[4] * y + e[5]) / d;
      if (!(X > -1.0f && X < float(tw) && Y > -1.0f && Y < float(th))) continue;
      const int ix = int(X), iy = int(Y);
      if (ix < 0 || ix >= tw || iy < 0 || iy >= th) continue;
      if (!partnerPoints) partnerPoints = &matches[t];
      (*partnerPoints)[pointId] = CtbVect2<double>(X, Y);
      used.insert(pointId);
    }
    mosaic.Link(shot, t);
    partners.insert(t);
  }
  for (auto it = points.begin(); it != points.end();) {
    if (used.count(it->first)) ++it;
    else it = points.erase(it);
  }
  JoinGroups(mosaic, partners, shot);
  if (nextId) *nextId = firstId + kGridSide * kGridSide;
  return kStitchSuccess;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return kStitchUnspecifiedFailure;
}

void CqlStitchingComputationBasic::JoinGroups(CtbMosaic& mosaic, const std::set<int32_t>& partners, int32_t shot) {
  int g = 0;
  for (auto it = partners.rbegin(); it != partners.rend(); ++it) {
    if (mosaic.HasShot(*it) && mosaic.GetGroup(*it) != 0) {
      g = mosaic.GetGroup(*it);
      break;
    }
  }
  if (g == 0) g = mosaic.GetNextGroup();
  auto join = [&](int32_t e) {
    if (!mosaic.HasShot(e)) return;
    const int current = mosaic.GetGroup(e);
    if (current == 0) mosaic.SetGroup(e, g);
    else if (current != g) mosaic.RenameGroup(current, g);
  };
  join(shot);
  for (int32_t e : partners) join(e);
}

int CqlStitchingComputationBasic::CountLinkedPairs(const CtbMosaic& mosaic) {
  int count = 0;
  for (const auto& [a, ra] : mosaic)
    for (const auto& [b, rb] : mosaic)
      if (mosaic.IsLinked(a, b)) ++count;
  return count;
}

bool CqlStitchingComputationBasic::UnstitchShot(CtbMosaic& mosaic, int32_t shot) try {
  if (!mosaic.HasShot(shot) || !mosaic.IsStitched(shot)) return false;
  const int group = mosaic.GetGroup(shot);
  std::vector<int32_t> ids;
  for (const auto& [id, record] : mosaic) {
    ids.push_back(id);
    if (id != shot) mosaic.Unlink(shot, id);
  }

  // Who reaches whom through links (transitive closure).
  const size_t n = ids.size();
  std::vector<char> reach(n * n, 0);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b) reach[a * n + b] = a == b || mosaic.IsLinked(ids[a], ids[b]);
  for (size_t k = 0; k < n; ++k)
    for (size_t a = 0; a < n; ++a)
      for (size_t b = 0; b < n; ++b)
        if (reach[b * n + k] && reach[k * n + a]) reach[b * n + a] = 1;

  CtbArray<int, bool> remaining(10, 10);
  std::map<int32_t, size_t> index;
  for (size_t i = 0; i < n; ++i) {
    index[ids[i]] = i;
    if (ids[i] != shot && mosaic.GetGroup(ids[i]) == group) remaining.Set(ids[i], true);
  }
  // The part of the smallest id keeps the group number; every further part gets a new one.
  bool firstPart = true;
  while (remaining.GetCount() > 0) {
    const int32_t r = remaining.KeyAt(0);
    int g = group;
    if (!firstPart) {
      std::set<int> groups;
      g = mosaic.CollectGroups(groups);
    }
    firstPart = false;
    const size_t ri = index[r];
    std::vector<int32_t> part;
    for (int i = 0; i < remaining.GetCount(); ++i)
      if (reach[ri * n + index[remaining.KeyAt(i)]]) part.push_back(remaining.KeyAt(i));
    for (int32_t t : part) {
      remaining.Remove(t);
      mosaic.SetGroup(t, g);
    }
  }
  mosaic.SetGroup(shot, 0);
  return true;
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return false;
}

namespace {

// The cameras of every shot, put back unless the operation succeeded.
class CameraRestore {
public:
  explicit CameraRestore(CtbMosaic& mosaic) : mosaic_(mosaic) {
    for (const auto& [id, record] : mosaic) saved_.emplace(id, record.camera);
  }
  CameraRestore(const CameraRestore&) = delete;
  CameraRestore& operator=(const CameraRestore&) = delete;
  ~CameraRestore() {
    if (keep_) return;
    for (const auto& [id, camera] : saved_)
      if (mosaic_.HasShot(id)) mosaic_.SetCamera(id, camera);
  }
  // The status passes through; a success keeps the cameras as they now are.
  StitchStatus Answer(StitchStatus status) {
    keep_ = status == kStitchSuccess;
    return status;
  }

private:
  CtbMosaic& mosaic_;
  std::map<int32_t, CtbCameraParameters> saved_;
  bool keep_ = false;
};

// The shot becomes the one the others are placed around: centre at the origin, principal point at
// the image centre.
void CentrePrincipalPoint(CtbMosaic& mosaic, int32_t shot) {
  CtbCameraParameters& camera = mosaic.GetCamera(shot);
  camera.principalX = 0.5 * mosaic.GetImageWidth(shot);
  camera.principalY = 0.5 * mosaic.GetImageHeight(shot);
}

const ShotPointMap& PointsOf(const MatchMap& sets, int32_t shot) {
  static const ShotPointMap kNone;
  const auto it = sets.find(shot);
  return it == sets.end() ? kNone : it->second;
}

}  // namespace

void CqlStitchingComputationBasic::KeepShotPyramids(bool keep) {
  if (!keep) {
    m_keptPyramids.reset();
  } else if (!m_keptPyramids) {
    m_keptPyramids = std::make_shared<CqlKeptShotPyramids>();
  }
}

void CqlStitchingComputationBasic::BuildShotPyramidsAhead(const std::vector<std::pair<int32_t, int>>& shots) {
  if (!m_keptPyramids) return;
  std::vector<std::pair<int32_t, int>> missing;
  for (const auto& [shot, levelCount] : shots) {
    const int levels = std::max(levelCount, 1);
    const auto it = m_keptPyramids->pyramids.find(shot);
    if (it != m_keptPyramids->pyramids.end() && it->second.levels == levels && it->second.pyramid.IsHeld()) continue;
    missing.emplace_back(shot, levels);
  }
  if (missing.empty()) return;
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const size_t batch = size_t(std::max(1, 2 * pool.GetThreadCount()));
  for (size_t first = 0; first < missing.size(); first += batch) {
    const size_t count = std::min(batch, missing.size() - first);
    std::vector<std::unique_ptr<AcquiredImage>> images;
    int64_t bytes = 0;
    for (size_t k = 0; k < count; ++k) {
      images.push_back(std::make_unique<AcquiredImage>(*this, missing[first + k].first));
      if (const CtbImage* image = images.back()->get())
        bytes += int64_t(image->GetWidth()) * image->GetHeight() * 4 / 3;
    }
    // Only what the budget holds with room to spare: otherwise the cache would let go of pyramids the
    // linking reads next.
    CtbCacheManager& cache = CtbCacheManager::Global();
    if (bytes > (cache.GetBudget() - int64_t(cache.GetTotal())) / 2) return;
    std::vector<std::unique_ptr<CtbPyramid>> built(count);
    pool.Run(int(count), [&](int k) {
      const CtbImage* image = images[size_t(k)]->get();
      if (!image) return;
      try {
        built[size_t(k)] =
            std::make_unique<CtbPyramid>(new CtbPyramid::Level(*image), missing[first + size_t(k)].second, true);
      } catch (const std::bad_alloc&) {
        // Built when first needed.
      }
    });
    images.clear();
    for (size_t k = 0; k < count; ++k) {
      if (!built[k]) continue;
      CqlKeptShotPyramids::Kept& entry = m_keptPyramids->pyramids[missing[first + k].first];
      entry.levels = missing[first + k].second;
      entry.pyramid = CqlCachedPyramid(std::move(built[k]));
    }
  }
}

bool CqlStitchingComputationBasic::KeepShotPyramidAhead(int32_t shot, int levelCount,
                                                        std::unique_ptr<CtbPyramid> pyramid) {
  if (!m_keptPyramids || !pyramid || pyramid->GetLevelCount() < 1) return false;
  const CtbPyramid::Level& base = *pyramid->GetLevel(0);
  const int64_t bytes = int64_t(base.GetWidth()) * base.GetHeight() * 4 / 3;
  CtbCacheManager& cache = CtbCacheManager::Global();
  if (bytes > (cache.GetBudget() - int64_t(cache.GetTotal())) / 2) return false;
  CqlKeptShotPyramids::Kept& entry = m_keptPyramids->pyramids[shot];
  entry.levels = std::max(levelCount, 1);
  entry.pyramid = CqlCachedPyramid(std::move(pyramid));
  return true;
}

StitchStatus CqlStitchingComputationBasic::StitchShot(CtbMosaic& mosaic, int32_t shot, bool checkOnly, bool solve,
                                                      const ShotPointMap& coarse, const ShotPointMap& fine,
                                                      MatchMap& matches, const MatchMap* allPoints, bool relaxed) try {
  if (!mosaic.HasShot(shot)) return kStitchUnspecifiedFailure;
  CameraRestore restore(mosaic);

  if (solve && mosaic.CountStitched() == 0 && !checkOnly) {
    CtbCameraParameters& camera = mosaic.GetCamera(shot);
    camera.centre = CtbVect3<double>(0, 0, 0);
    CentrePrincipalPoint(mosaic, shot);
    mosaic.SetGroup(shot, 1);
    return restore.Answer(kStitchSuccess);
  }

  ShotOverlaps overlaps;
  int overlapCount = 0;
  const int32_t best = FindOverlappingShots(mosaic, shot, kStitchOverlap, overlaps, overlapCount);
  if (overlapCount == 0) return restore.Answer(kStitchNoOverlappingShots);
  if (overlaps.empty()) return restore.Answer(kStitchOverlapsTooSmall);
  bool allLinked = true;
  for (const auto& [t, fraction] : overlaps) allLinked = allLinked && mosaic.IsLinked(shot, t);
  if (allLinked) return restore.Answer(kStitchAlreadyStitched);

  if (checkOnly) {
    ShotPyramid own(*this, shot, mosaic.GetPyramidLevels(shot), m_keptPyramids.get());
    // The best partner decides when it is not linked yet, else the next listed one.
    int32_t partner = best;
    if (mosaic.IsLinked(shot, best)) {
      partner = -1;
      for (const auto& [d, fraction] : overlaps)
        if (d != best && !mosaic.IsLinked(shot, d)) {
          partner = d;
          break;
        }
      ContinueProcess();
      if (partner < 0) return restore.Answer(kStitchUnspecifiedFailure);
    }
    ShotPyramid other(*this, partner, mosaic.GetPyramidLevels(partner), m_keptPyramids.get());
    const bool r = own.get() && other.get() &&
                   RegisterShotPair(mosaic, shot, partner, *own.get(), *other.get(), overlaps[partner], 2, true,
                                    kCheckRadiusDivisor, coarse, fine, matches, relaxed);
    return restore.Answer(r ? kStitchSuccess : kStitchUnspecifiedFailure);
  }

  // The partners to register with: the best one first, then the others in id order.
  std::vector<int32_t> partners;
  const bool bestFirst = !mosaic.IsLinked(shot, best);
  if (bestFirst) partners.push_back(best);
  for (const auto& [d, fraction] : overlaps)
    if (d != best && !mosaic.IsLinked(shot, d)) partners.push_back(d);
  const std::set<int32_t> registered =
      RegisterWithPartners(mosaic, shot, partners, overlaps, bestFirst, true, coarse, fine, matches, relaxed);
  if (registered.empty()) return restore.Answer(kStitchUnspecifiedFailure);

  JoinGroups(mosaic, registered, shot);
  if (solve) {
    SolveCameraFromMatches(mosaic, shot, fine, matches);
    if (allPoints) {
      MatchMap everything = *allPoints;
      for (const auto& [id, p] : fine) everything[shot][id] = p;
      for (const auto& [t, points] : matches)
        for (const auto& [id, p] : points) everything[t][id] = p;
      const auto& first = (*mosaic.begin()).second.camera;
      SetCommonFocalDistortion(mosaic, true, first.focal, true, first.distortion, everything);
    }
  }
  CentrePrincipalPoint(mosaic, shot);
  return restore.Answer(kStitchSuccess);
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return kStitchUnspecifiedFailure;
}

std::set<int32_t> CqlStitchingComputationBasic::RegisterWithPartners(
    CtbMosaic& mosaic, int32_t shot, const std::vector<int32_t>& partners, const ShotOverlaps& overlaps,
    bool firstBeforeAsking, bool retryWider, const ShotPointMap& coarse, const ShotPointMap& fine, MatchMap& matches,
    bool relaxed) {
  // The partners are registered at once, each on a registration object of its own and with the
  // pool's idle threads for its own matching; what each found is then taken in the order given, as
  // one after another would.
  std::set<int32_t> registered;
  ShotPyramid own(*this, shot, mosaic.GetPyramidLevels(shot), m_keptPyramids.get());
  std::vector<std::unique_ptr<ShotPyramid>> others;
  for (int32_t d : partners)
    others.push_back(std::make_unique<ShotPyramid>(*this, d, mosaic.GetPyramidLevels(d), m_keptPyramids.get()));
  std::vector<PartnerResult> results(partners.size());
  CtbThreadPool::Instance().Run(int(partners.size()), [&](int k) {
    const int32_t d = partners[size_t(k)];
    CtbPyramid* other = others[size_t(k)]->get();
    PartnerResult& result = results[size_t(k)];
    // An image that cannot be had registers nothing. A registration with a ten times larger search
    // radius when the first one fails, if asked for.
    const auto fraction = overlaps.find(d);
    if (!own.get() || !other || fraction == overlaps.end()) return;
    result.ran = true;
    result.registered =
        RegisterShotPairWith(result.registration, mosaic, shot, d, *own.get(), *other, fraction->second, 1, false,
                             kRadiusDivisor, coarse, fine, relaxed, m_wholeFits, result.positions) ||
        (retryWider &&
         RegisterShotPairWith(result.registration, mosaic, shot, d, *own.get(), *other, fraction->second, 1, false,
                              kRetryRadiusDivisor, coarse, fine, relaxed, m_wholeFits, result.positions));
  });
  others.clear();
  auto take = [&](size_t k) {
    PartnerResult& result = results[k];
    for (int n : result.registration.asked)
      if (n < 0) ContinueProcess();
      else AddProgress(n);
    if (result.ran) {
      inlierCount = result.registration.inlierCount;
      rejectedCount = result.registration.rejectedCount;
      rmsResidual = result.registration.rmsResidual;
    }
    if (!result.registered) return;
    ShotPointMap& points = matches[partners[k]];
    for (const auto& [id, position] : result.positions) points[id] = position;
    mosaic.Link(shot, partners[k]);
    registered.insert(partners[k]);
  };
  size_t next = 0;
  if (firstBeforeAsking && !partners.empty()) take(next++);
  ContinueProcess();
  for (; next < partners.size(); ++next) {
    take(next);
    ContinueProcess();
  }
  return registered;
}

int CqlStitchingComputationBasic::StitchAll(CtbMosaic& mosaic, const MatchMap& coarse, const MatchMap& fine,
                                            MatchMap& placed, MatchMap& matches, int* workCount) try {
  if (workCount) {
    for (const auto& [s, record] : mosaic) {
      ShotOverlaps overlaps;
      int overlapCount = 0;
      FindOverlappingShots(mosaic, s, kPlaceOverlap, overlaps, overlapCount);
      for (const auto& [t, fraction] : overlaps)
        if (!mosaic.IsLinked(s, t)) ++*workCount;
    }
    return 0;
  }
  if (mosaic.GetShotCount() == 0) return 0;

  // New points of placed shots take ids above every fine point.
  int nextId = 0;
  for (const auto& [s, points] : fine)
    if (!points.empty()) nextId = std::max(nextId, points.rbegin()->first + 1);

  auto allStitched = [&] { return mosaic.CountStitched() == mosaic.GetShotCount(); };
  // Reports the links a step added (each counts twice), never a negative number.
  auto report = [&](int linksBefore) {
    const int added = std::max(CountLinkedPairs(mosaic) - linksBefore, 0);
    AddProgress(added);
    OnShotsStitched(added);
  };
  auto stitch = [&](int32_t s) {
    return StitchShot(mosaic, s, false, false, PointsOf(coarse, s), PointsOf(fine, s), matches, nullptr, false);
  };

  for (;;) {
    // A round that adds no link and stitches no shot would be repeated unchanged forever.
    const int stitchedBefore = mosaic.CountStitched();
    const int linksBefore = CountLinkedPairs(mosaic);

    bool progressed = true;
    while (progressed && !allStitched()) {
      progressed = false;
      std::vector<int32_t> ids;
      for (const auto& [s, record] : mosaic) ids.push_back(s);
      for (int32_t o : ids) {
        if (mosaic.IsStitched(o)) continue;
        const int c = CountLinkedPairs(mosaic);
        const StitchStatus r = stitch(o);
        report(c);
        if (!ContinueProcess()) return 1;
        if (r == kStitchSuccess) progressed = true;
      }
    }

    if (mosaic.CountStitched() == 0) {
      const int32_t first = (*mosaic.begin()).first;
      CtbCameraParameters& camera = mosaic.GetCamera(first);
      camera.centre = CtbVect3<double>(0, 0, 0);
      CentrePrincipalPoint(mosaic, first);
      mosaic.SetGroup(first, 1);
      AddProgress(1);
      if (!ContinueProcess()) return 1;
    } else {
      if (!ContinueProcess()) return 1;
      // Stitched shots that overlap a stitched shot they are not linked with: join them by
      // registration, or else by placement.
      std::vector<int32_t> stitchedIds;
      for (const auto& [s, record] : mosaic)
        if (mosaic.IsStitched(s)) stitchedIds.push_back(s);
      for (int32_t v : stitchedIds) {
        ShotOverlaps overlaps;
        int overlapCount = 0;
        FindOverlappingShots(mosaic, v, kPlaceOverlap, overlaps, overlapCount);
        for (const auto& [u, fraction] : overlaps) {
          if (!mosaic.IsStitched(u) || mosaic.IsLinked(v, u)) continue;
          const int c = CountLinkedPairs(mosaic);
          if (stitch(v) == kStitchUnspecifiedFailure) PlaceShot(mosaic, v, placed[v], matches, &nextId);
          report(c);
          break;
        }
        if (!ContinueProcess()) return 1;
      }

      if (!allStitched()) {
        // The unstitched shot that overlaps the stitched set most is placed.
        int32_t chosen = -1;
        double bestFraction = -1;
        for (const auto& [s, record] : mosaic) {
          if (mosaic.IsStitched(s)) continue;
          if (chosen < 0) chosen = s;
          ShotOverlaps overlaps;
          int overlapCount = 0;
          FindOverlappingShots(mosaic, s, kPlaceOverlap, overlaps, overlapCount);
          for (const auto& [t, fraction] : overlaps) {
            if (mosaic.IsStitched(t) && fraction > bestFraction) {
              bestFraction = fraction;
              chosen = s;
            }
          }
        }
        if (!ContinueProcess()) return 1;
        const int c = CountLinkedPairs(mosaic);
        const StitchStatus r = PlaceShot(mosaic, chosen, placed[chosen], matches, &nextId);
        if (r == kStitchUnspecifiedFailure) return 2;
        if (!ContinueProcess()) return 1;
        report(c);
      }
      if (!ContinueProcess()) return 1;
    }

    if (allStitched()) return 0;
    if (mosaic.CountStitched() == stitchedBefore && CountLinkedPairs(mosaic) == linksBefore) return 2;
  }
} catch (const std::exception&) {
  // Out of memory: the work is given up; every image held was given back on the way out.
  return 2;
}
