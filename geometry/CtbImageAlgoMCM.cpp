#include "geometry/CtbImageAlgoMCM.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageLMSHomog.h"
#include "geometry/HarrisCorners.h"
#include "geometry/LensRemap.h"

namespace {

// Matching below the coarsest level, and the narrow second matching of a level: a search of 5
// pixels around the prediction with 11 x 11 windows.
const int kFineSearchRadius = 5;
const int kFineHalfWindow = 5;
const float kFineMinimumScore = 0.7f;
// The smallest search radius and half window of the first level.
const int kSmallestCoarseSize = 5;

// The fit threshold is 9 square pixels up to this area of the level, then grows with the area.
const int kBaseFitThreshold = 9;
const int64_t kBaseFitArea = 480000;

// The final grade: correlation windows of 11 x 11 pixels, and more than this many points scored.
const int kScoreRadius = 5;
const int kFewestScoredPoints = 6;
// Points graded as one piece of work on the pool.
const int kScoredPointsPerPiece = 16;

// The corner-mask check: suppression radius, and the half side of the square marked per corner.
const int kMaskCornerRadius = 5;
const int kMaskHalfSide = 5;

const double kStartRmsResidual = 1000.0;

// Lens registration: the longer side of the working pictures is 1 / 0.0025 = 400 pixels; the
// search radius is a twentieth of it, halved in the second pass.
const double kLensWorkingScale = 0.0025;
const int kLensRadiusDivisor = 20;
const int kLensFirstHalfWindow = 3;
const int kLensSecondHalfWindow = 6;
const float kLensMinimumScore = 0.6f;
const double kLensUserValue = 0.1;

void ScalePoints(PointMap& points, double factor) {
  for (auto& entry : points) {
    entry.second.x *= factor;
    entry.second.y *= factor;
  }
}

}  // namespace

int RegistrationFitThreshold(int width, int height) {
  const int64_t area = int64_t(width) * int64_t(height);
  if (area <= kBaseFitArea) return kBaseFitThreshold;
  const int64_t t = kBaseFitThreshold * area / kBaseFitArea;
  return int(std::min<int64_t>(t, INT32_MAX));
}

void ScaleHomographyUp(CtbMatrix33& h, double factor) {
  h.m[2] *= factor;
  h.m[5] *= factor;
  h.m[6] /= factor;
  h.m[7] /= factor;
}

double CtbImageAlgoMCM::RegisterPair(CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second, const PointMap& a,
                                     PointMap& b, const CtbCorrelationParameters* params, CtbMatchAcceptance accept,
                                     double user, int mode, bool keepMatches, int levelCount) {
  inlierCount = 0;
  rejectedCount = 0;
  rmsResidual = kStartRmsResidual;
  // Every level read below, level 0 included, must exist.
  const int needed = std::max(levelCount, 1);
  if (first.GetLevelCount() < needed || second.GetLevelCount() < needed) return kRegistrationFailed;

  PointMap scaledA = a;
  PointMap matchesB = b;
  const int sampleCount = int(a.size());

  for (int l = levelCount - 1; l >= 0; --l) {
    CtbCorrelationParameters matching = LevelParameters(params, l, levelCount);
    if (matchesB.size() < 4 && !MatchAtLevel(h, first, second, l, scaledA, matchesB, matching, accept, user))
      return kRegistrationFailed;
    ContinueProcess();

    const CtbPyramid::Level* target = second.GetLevel(l);
    const int threshold = RegistrationFitThreshold(target->GetWidth(), target->GetHeight());
    if (mode == 1 || mode == 2) {
      FitLevel(h, scaledA, matchesB, sampleCount, threshold, l == 0);
      matchesB.clear();
      matching.searchRadius = kFineSearchRadius;
      matching.halfWindow = kFineHalfWindow;
      if (!MatchAtLevel(h, first, second, l, scaledA, matchesB, matching, accept, user)) return kRegistrationFailed;
    }
    ContinueProcess();
    FitLevel(h, scaledA, matchesB, sampleCount, threshold, l == 0);

    if (mode == 2) {
      const double s = double(int64_t(1) << (levelCount - 1));
      ScaleHomographyUp(h, s);
      ScalePoints(scaledA, s);
      ScalePoints(matchesB, s);
      break;
    }
    if (l > 0) {
      ScaleHomographyUp(h, 2);
      ScalePoints(scaledA, 2);
      ScalePoints(matchesB, 2);
    }
  }

  ContinueProcess();
  const double score = ScoreAtFullResolution(h, first, second, scaledA);
  if (keepMatches) b.swap(matchesB);
  return score;
}

void CtbImageAlgoMCM::LensWorkingSize(int width, int height, int& workingWidth, int& workingHeight) {
  workingWidth = int(width / (std::max(width, height) * kLensWorkingScale) + 0.5);
  workingHeight = workingWidth > 0 ? int(height / (double(width) / workingWidth)) : 0;
}

double CtbImageAlgoMCM::RegisterLensPair(const CtbImageT<CtbGrayT<unsigned char>>& p,
                                         const CtbImageT<CtbGrayT<unsigned char>>& q, const CtbMatrix33& h,
                                         double lensAngle, const PointMap& points) {
  const int w = p.GetWidth(), ht = p.GetHeight();
  int wf = 0, hf = 0;
  LensWorkingSize(w, ht, wf, hf);
  const double shrink = wf > 0 ? double(w) / wf : 1.0;
  CtbMatrix33 working = h;
  ScaleHomographyUp(working, 1 / shrink);

  using Grey = CtbImageT<CtbGrayT<unsigned char>>;
  Grey straightP(wf, hf), straightQ(wf, hf);
  RemapLensGrey(p, lensAngle, straightP, true);
  RemapLensGrey(q, lensAngle, straightQ, true);
  PointMap mapped;
  RemapLensPoints(points, mapped, w, ht, wf, hf, lensAngle, true);
  if (!ContinueProcess()) return -1;

  CtbPyramid pyramidQ(&straightQ, 1, false), pyramidP(&straightP, 1, false);
  CtbImageAlgoMCM_Impl standAlone;
  const int radius = std::max(wf, hf) / kLensRadiusDivisor;
  PointMap matches;
  const CtbCorrelationParameters first{radius, kLensFirstHalfWindow, kLensMinimumScore};
  standAlone.RegisterPair(working, pyramidQ, pyramidP, mapped, matches, &first, nullptr, kLensUserValue, 1, false, 1);
  if (!ContinueProcess()) return -1;

  matches.clear();
  const CtbCorrelationParameters second{radius / 2, kLensSecondHalfWindow, kLensMinimumScore};
  standAlone.RegisterPair(working, pyramidQ, pyramidP, mapped, matches, &second, nullptr, kLensUserValue, 1, true, 1);
  if (!ContinueProcess()) return -1;
  return (standAlone.inlierCount - standAlone.rejectedCount) / (standAlone.rmsResidual + 1);
}

CtbCorrelationParameters CtbImageAlgoMCM::LevelParameters(const CtbCorrelationParameters* params, int l, int c) {
  if (!params || l != c - 1) return {kFineSearchRadius, kFineHalfWindow, kFineMinimumScore};
  // The caller's radius is in level-0 pixels.
  return {std::max(params->searchRadius / (1 << l), kSmallestCoarseSize),
          std::max(params->halfWindow, kSmallestCoarseSize), params->minimumScore};
}

bool CtbImageAlgoMCM::MatchAtLevel(const CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second, int l,
                                   const PointMap& a, PointMap& b, const CtbCorrelationParameters& params,
                                   CtbMatchAcceptance accept, double user) {
  CtbMatchStatistics statistics;
  // The grey levels are read as they are: no float copy of a level is made.
  MatchPointsInGreyImages(statistics, a, h, *first.GetLevel(l), *second.GetLevel(l), params, b);
  if (statistics.meanScore < params.minimumScore) return false;
  return !accept || accept(statistics, user);
}

void CtbImageAlgoMCM::FitLevel(CtbMatrix33& h, const PointMap& a, PointMap& b, int sampleCount, int threshold,
                               bool classify) {
  CtbImageLMSHomog fitter(sampleCount, threshold, 2);
  fitter.Fit(a, b, classify);
  // A failed fit leaves the fitter's identity, which is carried on.
  h = fitter.GetResult();
  inlierCount = fitter.inlierCount;
  rejectedCount = fitter.rejectedCount;
  rmsResidual = fitter.rmsResidual;
}

double CtbImageAlgoMCM::ScoreAtFullResolution(const CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second,
                                              const PointMap& a) {
  // The points are scored over all cores, then summed in id order as on one thread.
  std::vector<const CtbVect2<double>*> points;
  points.reserve(a.size());
  for (const auto& entry : a) points.push_back(&entry.second);
  std::vector<double> scores(points.size());
  const int n = int(points.size());
  const int pieces = (n + kScoredPointsPerPiece - 1) / kScoredPointsPerPiece;
  CtbThreadPool::Instance().Run(pieces, [&](int piece) {
    for (int k = piece * kScoredPointsPerPiece; k < std::min(n, (piece + 1) * kScoredPointsPerPiece); ++k)
      scores[size_t(k)] = CorrelationScoreAtPoint(h, first.GetLevel(0), second.GetLevel(0), *points[size_t(k)],
                                                  kScoreRadius);
  });
  double sum = 0;
  int count = 0;
  for (double v : scores) {
    if (v != 0) {
      sum += v;
      ++count;
    }
  }
  return count > kFewestScoredPoints ? sum / count : kRegistrationFailed;
}

void MarkHarrisCorners(const CtbImage& image, PointMap& points, CtbImageT<CtbGrayT<unsigned char>>& mask) {
  CornerMap corners;
  int radius = kMaskCornerRadius;
  int nextId = 0;
  DetectHarrisCorners(image, 5, -1, 0, 1000000, radius, corners, nextId, true, true);
  const int w = mask.GetWidth(), h = mask.GetHeight();
  for (const auto& [id, corner] : corners) {
    points[id] = CtbVect2<double>(corner.x, corner.y);
    const int cx = int(corner.x), cy = int(corner.y);
    // Detected corners keep 11 pixels from the edges; the clipping only guards a smaller mask.
    const int x0 = std::max(cx - kMaskHalfSide, 0), x1 = std::min(cx + kMaskHalfSide, w - 1);
    for (int y = std::max(cy - kMaskHalfSide, 0); y <= std::min(cy + kMaskHalfSide, h - 1); ++y) {
      auto* row = mask.Row(y);
      for (int x = x0; x <= x1; ++x) row[x].value = 255;
    }
  }
}

namespace {

// The points of CountMarkedProjections are mapped a block at a time, with vector instructions where
// the processor has them (every operation as in one point's own arithmetic, never a fused
// multiply-add, so each position is the one a point alone gives); the mask is then read point by
// point.
constexpr int kProjectionBlock = 64;

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime is not up yet when the loader picks a clone: one plain form there.
#define VELQUIN_PROJECTION_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELQUIN_PROJECTION_CLONES
#endif

// A point mapped through H lands in the mask when its truncated position does: x > -1 and
// x < width, and the same for y. A point that H sends to infinity or to no number fails these tests,
// so none is needed for the homogeneous scale. in[k] says whether point k landed, and then (u, v) is
// its pixel; (0, 0) otherwise.
VELQUIN_PROJECTION_CLONES void ProjectBlock(const double* px, const double* py, int n, const double* m,
                                            double width, double height, int* u, int* v, unsigned char* in) {
  for (int k = 0; k < n; ++k) {
    const double w = m[6] * px[k] + m[7] * py[k] + m[8];
    const double x = (m[0] * px[k] + m[1] * py[k] + m[2]) / w;
    const double y = (m[3] * px[k] + m[4] * py[k] + m[5]) / w;
    const bool inside = (x > -1.0) & (x < width) & (y > -1.0) & (y < height);
    in[k] = inside;
    u[k] = int(inside ? x : 0.0);
    v[k] = int(inside ? y : 0.0);
  }
}

// ProjectBlock for a mask read through its marked pixels: index[k] is the landed pixel's place in
// them (x + y * stride), or `outside` for a point that did not land; answers how many landed.
VELQUIN_PROJECTION_CLONES int ProjectBlockToPixels(const double* px, const double* py, int n, const double* m,
                                                   double width, double height, int stride, int outside, int* index) {
  int inside = 0;
  for (int k = 0; k < n; ++k) {
    const double w = m[6] * px[k] + m[7] * py[k] + m[8];
    const double x = (m[0] * px[k] + m[1] * py[k] + m[2]) / w;
    const double y = (m[3] * px[k] + m[4] * py[k] + m[5]) / w;
    const bool in = (x > -1.0) & (x < width) & (y > -1.0) & (y < height);
    const int u = int(in ? x : 0.0), v = int(in ? y : 0.0);
    inside += in;
    index[k] = in ? v * stride + u : outside;
  }
  return inside;
}

template <class Points, class PositionOf>
void CountMarked(const Points& points, PositionOf positionOf, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                 const CtbMatrix33& h, int& inside, int& marked) {
  inside = 0;
  marked = 0;
  if (mask.GetWidth() <= 0 || mask.GetHeight() <= 0) return;
  const double width = mask.GetWidth(), height = mask.GetHeight();
  double px[kProjectionBlock], py[kProjectionBlock];
  int u[kProjectionBlock], v[kProjectionBlock];
  unsigned char in[kProjectionBlock];
  auto count = [&](int n) {
    ProjectBlock(px, py, n, h.m, width, height, u, v, in);
    for (int k = 0; k < n; ++k) {
      inside += in[k];
      marked += in[k] & (mask.Row(v[k])[u[k]].value != 0);
    }
  };
  int n = 0;
  for (const auto& entry : points) {
    const CtbVect2<double>& p = positionOf(entry);
    px[n] = p.x;
    py[n] = p.y;
    if (++n == kProjectionBlock) {
      count(n);
      n = 0;
    }
  }
  if (n > 0) count(n);
}

}  // namespace

bool ProjectionsMostlyMarked(const double* x, const double* y, int n, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                             const CtbMatrix33& h, int fewestMarked) {
  return ProjectionsMostlyMarked(x, y, n, MarkedPixels(mask), h, fewestMarked);
}

MarkedPixels::MarkedPixels(const CtbImageT<CtbGrayT<unsigned char>>& mask)
    : width_(std::max(mask.GetWidth(), 0)), height_(std::max(mask.GetHeight(), 0)) {
  if (int64_t(width_) * height_ >= INT32_MAX) throw std::length_error("mask too large to index");
  bytes_.assign(size_t(width_) * height_ + 1, 0);
  for (int y = 0; y < height_; ++y) {
    const CtbGrayT<unsigned char>* row = mask.Row(y);
    unsigned char* out = bytes_.data() + size_t(y) * width_;
    for (int x = 0; x < width_; ++x) out[x] = row[x].value != 0;
  }
}

bool ProjectionsMostlyMarked(const double* x, const double* y, int n, const MarkedPixels& mask, const CtbMatrix33& h,
                             int fewestMarked) {
  int inside = 0, marked = 0;
  if (mask.Width() > 0 && mask.Height() > 0) {
    const double width = mask.Width(), height = mask.Height();
    const int outside = mask.Width() * mask.Height();
    const unsigned char* bytes = mask.Bytes();
    int index[kProjectionBlock];
    for (int first = 0; first < n; first += kProjectionBlock) {
      const int count = std::min(kProjectionBlock, n - first);
      inside += ProjectBlockToPixels(x + first, y + first, count, h.m, width, height, mask.Width(), outside, index);
      for (int k = 0; k < count; ++k) marked += bytes[index[k]];
      // The rest can add at most one marked point each, and each such point takes at most one off
      // the excess of the points inside over twice the marked ones.
      const int rest = n - first - count;
      if (marked + rest < fewestMarked || inside - 2 * marked > rest) return false;
    }
  }
  return marked >= fewestMarked && inside <= 2 * marked;
}

void CountMarkedProjections(const PointMap& points, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                            const CtbMatrix33& h, int& inside, int& marked) {
  CountMarked(points, [](const PointMap::value_type& entry) -> const CtbVect2<double>& { return entry.second; },
              mask, h, inside, marked);
}

void CountMarkedProjections(std::span<const CtbVect2<double>> points, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                            const CtbMatrix33& h, int& inside, int& marked) {
  CountMarked(points, [](const CtbVect2<double>& p) -> const CtbVect2<double>& { return p; }, mask, h, inside,
              marked);
}
