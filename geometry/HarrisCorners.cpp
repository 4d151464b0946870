#include "geometry/HarrisCorners.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "geometry/DericheGreyFilter.h"

namespace {

// Tiles of the response computation and the margin each one leaves to its filters.
constexpr int kTileSize = 512;
constexpr int kTileMargin = 11;
constexpr int kTileStep = kTileSize - 2 * kTileMargin;  // 490: neighbouring tiles share 22 pixels
constexpr int kSmallestTile = 2 * kTileMargin;
// Scale of every derivative and smoothing filter of the response.
constexpr double kFilterAlpha = 1.0;
// Harris's k, held in single precision.
constexpr float kHarrisK = 0.04f;
// Interpolation and proportional steps of the radius search.
constexpr int kMaxSearchSteps = 10;
// Corners per pixel assumed by the first radius guess, in single precision.
constexpr float kDensityFactor = 0.01f;

using ResponseImagePtr = std::unique_ptr<HarrisResponseImage>;

ResponseImagePtr NewResponse(int width, int height, bool clear) {
  auto image = std::make_unique<HarrisResponseImage>(width, height, clear);
  if (image->GetWidth() != width || image->GetHeight() != height) return nullptr;
  return image;
}

// The three work images of one tile's response (derivatives, then the tensor's products), each of
// the tile's size, and the filters' lanes (their own when null).
struct TileWork {
  HarrisResponseImage* gx;
  HarrisResponseImage* gy;
  HarrisResponseImage* gxy;
  GreyFloatWork* lanes = nullptr;
};

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// The loops over whole rows run in the processor's widest vectors (the build never fuses a multiply
// and an add, so every form computes the same values). ThreadSanitizer's runtime is not up yet when
// the loader picks a clone: one plain form there.
#define VELQUIN_HARRIS_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELQUIN_HARRIS_CLONES
#endif

// The structure tensor's products of n derivatives a (in xx) and b (in yy): a b into xy, then a a
// and b b over the derivatives.
VELQUIN_HARRIS_CLONES void TensorProducts(float* __restrict xx, float* __restrict yy, float* __restrict xy, int n) {
  for (int x = 0; x < n; ++x) {
    const float a = xx[x], b = yy[x];
    xy[x] = a * b;
    xx[x] = a * a;
    yy[x] = b * b;
  }
}

// Harris's response of n smoothed products, in double precision, rounded to floats.
VELQUIN_HARRIS_CLONES void ResponseRow(const float* __restrict a, const float* __restrict b, const float* __restrict c,
                                       float* __restrict out, int n, double k) {
  for (int x = 0; x < n; ++x) {
    const double sxx = a[x], syy = b[x], sxy = c[x];
    const double trace = sxx + syy;
    out[x] = float(sxx * syy - sxy * sxy - k * trace * trace);
  }
}

template <class Tile>
void ComputeResponseOfTile(const Tile& tile, HarrisResponseImage& response, const TileWork& work) {
  const int w = tile.GetWidth(), h = tile.GetHeight();
  HarrisResponseImage* gx = work.gx;
  HarrisResponseImage* gy = work.gy;
  HarrisResponseImage* gxy = work.gxy;
  if (response.GetWidth() != w || response.GetHeight() != h || w == 0 || h == 0) return;
  for (const HarrisResponseImage* image : {gx, gy, gxy})
    if (image->GetWidth() != w || image->GetHeight() != h) return;

  // Smoothed derivatives: the derivative along one direction, smoothing along the other.
  GreyFloatWork* lanes = work.lanes;
  DericheFilterGrey(tile, 1, 0, *gx, kFilterAlpha, lanes);
  DericheFilterGrey(*gx, 0, 1, *gx, kFilterAlpha, lanes);
  DericheFilterGrey(tile, 0, 0, *gy, kFilterAlpha, lanes);
  DericheFilterGrey(*gy, 1, 1, *gy, kFilterAlpha, lanes);

  // The tensor's products, kept as floats; each replaces what it was made from.
  for (int y = 0; y < h; ++y)
    TensorProducts(reinterpret_cast<float*>(gx->Row(y)), reinterpret_cast<float*>(gy->Row(y)),
                   reinterpret_cast<float*>(gxy->Row(y)), w);
  // Each product smoothed along its rows, then down its columns. The filters keep every line
  // apart from the image until it is complete, so filtering in place gives what a fresh
  // destination would.
  for (HarrisResponseImage* product : {gx, gy, gxy}) {
    DericheFilterGrey(*product, 0, 0, *product, kFilterAlpha, lanes);
    DericheFilterGrey(*product, 0, 1, *product, kFilterAlpha, lanes);
  }

  for (int y = 0; y < h; ++y)
    ResponseRow(reinterpret_cast<const float*>(gx->Row(y)), reinterpret_cast<const float*>(gy->Row(y)),
                reinterpret_cast<const float*>(gxy->Row(y)), reinterpret_cast<float*>(response.Row(y)), w, kHarrisK);
}

// The response of a tile with work images of its own.
template <class Tile>
void ComputeResponseOfTile(const Tile& tile, HarrisResponseImage& response) {
  const int w = tile.GetWidth(), h = tile.GetHeight();
  if (response.GetWidth() != w || response.GetHeight() != h || w == 0 || h == 0) return;
  ResponseImagePtr gx = NewResponse(w, h, false), gy = NewResponse(w, h, false);
  ResponseImagePtr gxy = NewResponse(w, h, false);
  if (!gx || !gy || !gxy) return;
  ComputeResponseOfTile(tile, response, TileWork{gx.get(), gy.get(), gxy.get(), nullptr});
}

// The larger of two values, the first when they compare equal or the second is not a number: the
// rule of a running maximum that starts at 0.
inline float Larger(float a, float b) { return a < b ? b : a; }


// out[i] = Larger(a[i], b[i]) for i in [0, n); `out` is apart from both.
VELQUIN_HARRIS_CLONES void LargerOfRows(float* out, const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) out[i] = Larger(a[i], b[i]);
}

// flags[i] = 1 where values[i] is not below maxima[i] (neither is a number otherwise), else 0.
VELQUIN_HARRIS_CLONES void MarkNotBelow(unsigned char* flags, const float* values, const float* maxima, int n) {
  for (int i = 0; i < n; ++i) flags[i] = values[i] >= maxima[i];
}

// The largest of 0 and of each value, into `spans` (the first step of the row maxima).
VELQUIN_HARRIS_CLONES void ClampedRow(float* spans, const float* values, int n) {
  for (int i = 0; i < n; ++i) spans[i] = Larger(0.0f, values[i]);
}

// The suppression of CollectHarrisMaxima, with scratch space that survives from one radius to the
// next during a search. A pixel is a maximum when its response exceeds the threshold and is not
// below the largest of 0 and of the responses in its window (2r columns, r - 1 to its left and r to
// its right, by 2r + 1 rows).
//
// The row maxima M of the window's rows are made as the scan down the image reaches them and kept
// in a ring of 2r + 1 rows, which stays in the processor's cache while the rows of the window are
// checked against it; each row of M is made once per radius.
class MaximaFinder {
 public:
  explicit MaximaFinder(const HarrisResponseImage& response)
      : m_response(response), m_width(response.GetWidth()), m_height(response.GetHeight()) {}

  // Calls emit(x, y) for every maximum in raster order.
  template <class Emit>
  void Find(double threshold, int radius, Emit emit);

 private:
  // maxima[x] = M(x, y) = max(0, R(x - r + 1 .. x + r, y)) for x from r to W - r - 1; other columns
  // unset.
  void ComputeRowMaxima(int y, int radius, float* maxima);

  const HarrisResponseImage& m_response;
  int m_width;
  int m_height;
  // The ring of row maxima, W floats a row; grown to the largest ring a radius asked for, never
  // cleared (only the columns set are read).
  std::unique_ptr<float[]> m_maxima;
  size_t m_maximaRows = 0;
  std::vector<float> m_spans, m_spans2;  // one row each: maxima of spans of a power of two
  std::vector<unsigned char> m_flags;   // one row: the pixels not below their row's span
};

void MaximaFinder::ComputeRowMaxima(int y, int radius, float* maxima) {
  if (radius == 0) {
    // An empty span: only the 0 of the maximum remains.
    std::fill(maxima, maxima + m_width, 0.0f);
    return;
  }
  const int length = 2 * radius;
  // The maxima of spans by doubling: after the step to p, spans[i] is the largest of 0 and of
  // R(i .. i + p - 1) for i up to W - p. A span of 2r between two powers is the larger of its first
  // and last p values. The largest of values that are all numbers does not depend on the order in
  // which they are compared (zeros of either sign compare equal, and a response that is not a
  // number counts as 0, as in a running maximum from 0), so M is exactly the running maximum.
  float* spans = m_spans.data();
  float* next = m_spans2.data();
  ClampedRow(spans, reinterpret_cast<const float*>(m_response.Row(y)), m_width);
  int p = 1;
  for (; 2 * p <= length; p *= 2) {
    LargerOfRows(next, spans, spans + p, m_width - 2 * p + 1);
    std::swap(spans, next);
  }
  // M(x) over [s, s + 2r - 1], s = x - r + 1 = 1 .. W - 2r.
  LargerOfRows(maxima + radius, spans + 1, spans + 1 + (length - p), m_width - length);
}

template <class Emit>
void MaximaFinder::Find(double threshold, int radius, Emit emit) {
  if (radius < 0) radius = 0;
  if (2 * int64_t(radius) + 1 > m_width || 2 * int64_t(radius) + 1 > m_height) return;
  const size_t w = size_t(m_width);
  const size_t ringRows = 2 * size_t(radius) + 1;
  if (m_maximaRows < ringRows) {
    m_maxima.reset();
    m_maximaRows = 0;
    m_maxima.reset(new float[w * ringRows]);
    m_maximaRows = ringRows;
  }
  m_spans.resize(w);
  m_spans2.resize(w);
  const int first = radius, count = m_width - 2 * radius;
  m_flags.resize(size_t(count) + 8);
  unsigned char* flags = m_flags.data();
  std::fill(flags + count, flags + count + 8, 0);
  // Row k of M lives in slot k mod (2r + 1); rows up to `made` - 1 are in the ring.
  auto slot = [&](int k) { return m_maxima.get() + (size_t(k) % ringRows) * w; };
  int made = 0;
  for (int y = radius; y <= m_height - radius - 1; ++y) {
    for (; made <= y + radius; ++made) ComputeRowMaxima(made, radius, slot(made));
    const CtbGrayT<float>* row = m_response.Row(y);
    // The pixel's own row is part of the vertical span: most pixels fail there.
    MarkNotBelow(flags, reinterpret_cast<const float*>(row) + first, slot(y) + first, count);
    // The window's rows from the top: their slots, in order, start at the top row's.
    const size_t topSlot = size_t(y - radius) % ringRows;
    // Eight flags at a time: each set one (a byte of 1) taken in turn, lowest address first.
    for (int i = 0; i < count; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, flags + i, sizeof(eight));
      if constexpr (std::endian::native != std::endian::little) eight = __builtin_bswap64(eight);
      while (eight != 0) {
        const int x = first + i + (std::countr_zero(eight) >> 3);
        eight &= eight - 1;
        const float v = row[x];
        if (!(double(v) > threshold)) continue;
        bool isMaximum = true;
        size_t s = topSlot;
        for (size_t k = 0; k < ringRows && isMaximum; ++k) {
          isMaximum = v >= m_maxima[s * w + size_t(x)];
          if (++s == ringRows) s = 0;
        }
        if (isMaximum) emit(x, y);
      }
    }
  }
}

// The maxima of every radius for one threshold. The windows grow with the radius (each radius's
// window holds the one before), so a pixel that is a maximum of some radius is one of every smaller
// radius: the maxima of the smallest radius counted so far, found by the finder's pass, are the
// candidates of every larger radius. Each keeps the largest radius it is known to be a maximum of,
// and whether it is not one of the next, and a count for a larger radius widens the windows of only
// those still in question, ring by ring. A neighbour beats the pixel when it is larger (a neighbour
// that is not a number never does): with a threshold of 0 or more, the pixels above it are above 0
// and this is the finder's test. The finder's pass also serves a radius of 0, a threshold below 0,
// and any radius whose widening would read more than an image's worth of pixels (a plateau of
// equal responses).
class MaximaByRadius {
 public:
  MaximaByRadius(const HarrisResponseImage& response, double threshold)
      : m_response(response), m_finder(response), m_threshold(threshold), m_width(response.GetWidth()),
        m_height(response.GetHeight()) {}

  // Calls emit(x, y) for every maximum of `radius` in raster order, as MaximaFinder::Find does.
  template <class Emit>
  void Find(int radius, Emit emit);
  // The number of maxima of `radius`.
  int Count(int radius);

 private:
  struct Candidate {
    int x, y;
    int margin;  // the largest radius whose window fits the image around the pixel
    int known;   // the largest radius the pixel is known to be a maximum of
    bool last;   // not a maximum of known + 1
  };
  // The largest radius the candidate counts for, once it is settled: no larger radius is in
  // question, and every smaller one holds.
  static bool Settled(const Candidate& c) { return c.last || c.known >= c.margin; }
  static int Reach(const Candidate& c) { return std::min(c.known, c.margin); }
  // Widens the candidate's window up to `radius` (within its margin) or until it fails; false when
  // the widening would pass the budget.
  bool Widen(Candidate& c, int radius, int64_t& budget) const;
  // Whether the counts and maxima of `radius` can be had from the candidates: every open one
  // widened as far as the radius needs.
  bool Prepare(int radius);

  const HarrisResponseImage& m_response;
  MaximaFinder m_finder;
  double m_threshold;
  int m_width, m_height;
  bool m_made = false;
  int m_base = 0;                       // the radius whose maxima are the candidates
  std::vector<Candidate> m_candidates;  // raster order
  std::vector<int> m_open;              // the candidates not settled
  std::vector<int> m_settled;           // how many settled candidates reach each radius exactly
};

bool MaximaByRadius::Widen(Candidate& c, int radius, int64_t& budget) const {
  const float v = m_response.Row(c.y)[c.x];
  const int target = std::min(radius, c.margin);
  for (int k = c.known + 1; k <= target; ++k) {
    // The ring that radius k adds: columns x - k + 1 and x + k over rows y - k .. y + k, and rows
    // y - k and y + k over the columns between; within the image, as k is within the margin.
    budget -= 4 * int64_t(k) + 2;
    if (budget < 0) return false;
    const int left = c.x - k + 1, right = c.x + k;
    bool holds = true;
    for (int y = c.y - k; y <= c.y + k && holds; ++y) {
      const CtbGrayT<float>* row = m_response.Row(y);
      holds = !(row[left] > v) && !(row[right] > v);
    }
    for (int y : {c.y - k, c.y + k}) {
      const CtbGrayT<float>* row = m_response.Row(y);
      for (int x = left + 1; x < right && holds; ++x) holds = !(row[x] > v);
    }
    if (!holds) {
      c.last = true;
      return true;
    }
    c.known = k;
  }
  return true;
}

bool MaximaByRadius::Prepare(int radius) {
  if (radius == 0 || !(m_threshold >= 0)) return false;
  if (!m_made || radius < m_base) {
    // The maxima of this radius, by the finder, are the candidates of every larger one.
    m_candidates.clear();
    m_open.clear();
    m_finder.Find(m_threshold, radius, [&](int x, int y) {
      const int margin = std::min(std::min(x, m_width - 1 - x), std::min(y, m_height - 1 - y));
      m_candidates.push_back(Candidate{x, y, margin, radius, false});
    });
    m_settled.assign(size_t(std::max(m_width, m_height)) + 1, 0);
    for (size_t k = 0; k < m_candidates.size(); ++k) {
      if (Settled(m_candidates[k]))
        ++m_settled[size_t(Reach(m_candidates[k]))];
      else
        m_open.push_back(int(k));
    }
    m_base = radius;
    m_made = true;
    return true;
  }
  // An image's worth of ring pixels at most; past that the finder's pass is the cheaper.
  int64_t budget = int64_t(m_width) * int64_t(m_height);
  for (size_t k = 0; k < m_open.size();) {
    Candidate& c = m_candidates[size_t(m_open[k])];
    if (c.known < radius && !Widen(c, radius, budget)) return false;
    if (Settled(c)) {
      ++m_settled[size_t(Reach(c))];
      m_open[k] = m_open.back();
      m_open.pop_back();
    } else {
      ++k;
    }
  }
  return true;
}

int MaximaByRadius::Count(int radius) {
  if (radius < 0) radius = 0;
  if (2 * int64_t(radius) + 1 > m_width || 2 * int64_t(radius) + 1 > m_height) return 0;
  if (!Prepare(radius)) {
    int count = 0;
    m_finder.Find(m_threshold, radius, [&](int, int) { ++count; });
    return count;
  }
  int count = 0;
  for (size_t r = size_t(radius); r < m_settled.size(); ++r) count += m_settled[r];
  for (int k : m_open) count += Reach(m_candidates[size_t(k)]) >= radius;
  return count;
}

template <class Emit>
void MaximaByRadius::Find(int radius, Emit emit) {
  if (radius < 0) radius = 0;
  if (2 * int64_t(radius) + 1 > m_width || 2 * int64_t(radius) + 1 > m_height) return;
  if (!Prepare(radius)) {
    m_finder.Find(m_threshold, radius, emit);
    return;
  }
  for (const Candidate& c : m_candidates)
    if (Reach(c) >= radius) emit(c.x, c.y);
}

// The corner at (x, y) with its position refined by one Newton step on the quadratic fitted to the
// 3 x 3 responses around it; an offset of a pixel or more is not taken.
CornerRecord SubPixelCorner(const HarrisResponseImage& response, int x, int y) {
  const double centre = response.Row(y)[x];
  CornerRecord record{double(x), double(y), centre};
  if (x < 1 || y < 1 || x > response.GetWidth() - 2 || y > response.GetHeight() - 2) return record;
  auto R = [&](int dx, int dy) -> double { return response.Row(y + dy)[x + dx]; };
  const double gx = (2 * (R(1, 0) - R(-1, 0)) + (R(1, -1) - R(-1, -1)) + (R(1, 1) - R(-1, 1))) / 8;
  const double gy = (2 * (R(0, 1) - R(0, -1)) + (R(1, 1) - R(1, -1)) + (R(-1, 1) - R(-1, -1))) / 8;
  const double hxx = (2 * (2 * R(0, 0) - R(-1, 0) - R(1, 0)) + (2 * R(0, -1) - R(-1, -1) - R(1, -1)) +
                      (2 * R(0, 1) - R(-1, 1) - R(1, 1))) /
                     8;
  const double hyy = (2 * (2 * R(0, 0) - R(0, -1) - R(0, 1)) + (2 * R(-1, 0) - R(-1, -1) - R(-1, 1)) +
                      (2 * R(1, 0) - R(1, -1) - R(1, 1))) /
                     8;
  const double hxy = (R(-1, 1) + R(1, -1) - R(-1, -1) - R(1, 1)) / 8;
  const double f = hxx * hyy - hxy * hxy;
  const double nx = (hyy * gx - hxy * gy) / 2;
  const double ny = (hxx * gy - hxy * gx) / 2;
  if (std::fabs(nx) < std::fabs(f)) record.x += nx / f;
  if (std::fabs(ny) < std::fabs(f)) record.y += ny / f;
  return record;
}

void CollectMaxima(MaximaByRadius& maxima, const HarrisResponseImage& response, CornerMap* corners, int radius,
                   int& nextId, bool integerPositions) {
  maxima.Find(radius, [&](int x, int y) {
    if (corners != nullptr) {
      (*corners)[nextId] = integerPositions ? CornerRecord{double(x), double(y), double(response.Row(y)[x])}
                                            : SubPixelCorner(response, x, y);
    }
    ++nextId;
  });
}

// |trunc(100 c / T) - 100|: how far a count is from the target, in whole percent.
int64_t CountDeviation(int64_t count, int target) { return std::llabs(100 * count / target - 100); }

// The radius search's counts, each radius counted once.
class RadiusCounter {
 public:
  explicit RadiusCounter(MaximaByRadius& maxima) : m_maxima(maxima) {}

  int Count(int radius) {
    const auto found = m_counts.find(radius);
    if (found != m_counts.end()) return found->second;
    const int count = m_maxima.Count(radius);
    m_counts[radius] = count;
    return count;
  }

 private:
  MaximaByRadius& m_maxima;
  std::map<int, int> m_counts;
};

// trunc(value + 0.5) as a radius; values that cannot be a radius (not a number, or far beyond any
// image) are left to the caller's fallback.
bool RoundedRadius(double value, int& radius) {
  constexpr double kLargestRadius = 1 << 30;
  const double rounded = std::trunc(value + 0.5);
  if (!(rounded >= -kLargestRadius && rounded <= kLargestRadius)) return false;
  radius = int(rounded);
  return true;
}

// The radius search. A count c is acceptable when |trunc(100 c / T) - 100| <= tolerance and c exceeds
// minCount. From a first guess (the given radius, or one that spreads T corners evenly over the
// image), proportional steps r c / T move towards the target until the count crosses it (at most 10);
// then up to 10 interpolation steps narrow the bracket [lo, hi], lo having more corners than wanted
// and hi fewer. Without an acceptable count, the nearer of the two bracketing radii is left.
bool SearchRadius(MaximaByRadius& maxima, const HarrisResponseImage& response, int target, int tolerancePercent,
                  int minCount, int maxCount, int& radius) {
  // A target below one corner has no meaning as a divisor; ask for one corner instead.
  target = std::max(target, 1);
  RadiusCounter counter(maxima);
  auto acceptable = [&](int count) {
    return CountDeviation(count, target) <= tolerancePercent && count > minCount;
  };
  // The proportional step: the radius scaled by how far the count is from the target.
  auto proportionalStep = [&](int r, int c) {
    int next = r;
    RoundedRadius(double(int64_t(r) * c) / target, next);
    return next;
  };

  // 1. The first guess spreads the target evenly over the image.
  int r = radius;
  if (r < 1) {
    const int64_t area = int64_t(response.GetWidth()) * response.GetHeight();
    const float perCorner = float(area / target) * kDensityFactor;
    RoundedRadius(double(perCorner), r);
  }
  r = std::max(r, 1);

  // 2.
  int c = counter.Count(r);
  if (acceptable(c)) {
    radius = r;
    return true;
  }

  // 3. Proportional steps until the count crosses the target.
  // With too many corners each step leaves a radius that becomes lo and the last one reached is
  // hi; with too few, the reverse.
  int lo = r, hi = r;
  const bool tooMany = c > target;
  int& left = tooMany ? lo : hi;
  int& reached = tooMany ? hi : lo;
  for (int step = 0; step < kMaxSearchSteps && (tooMany ? c > target : c < target); ++step) {
    left = r;
    const int next = proportionalStep(r, c);
    if (next == r) break;
    const int nextCount = counter.Count(next);
    if (acceptable(nextCount)) {
      radius = next;
      return true;
    }
    r = next;
    c = nextCount;
  }
  reached = r;

  // 4. Interpolation between the bracketing radii, lo having the larger count. hi is weighted by
  // (T - ch) and lo by (cl - T), the reverse of a linear fit of the counts. While the bracket holds
  // the target both weights are positive, so the guess stays within it; the rule is kept because
  // the radii it tries decide which corners the stitching gets.
  for (int step = 0; step < kMaxSearchSteps && lo + 1 < hi; ++step) {
    const int cl = counter.Count(lo), ch = counter.Count(hi);
    int next = (lo + hi) / 2;
    if (cl != ch) {
      const float e = float(int64_t(target - ch) * hi + int64_t(cl - target) * lo);
      if (RoundedRadius(double(e / float(cl - ch)), next) && next < 0) next = 1;
    }
    if (next == lo || next == hi) next = (lo + hi) / 2;
    const int nextCount = counter.Count(next);
    if (acceptable(nextCount)) {
      radius = next;
      return true;
    }
    if (nextCount >= target)
      lo = next;
    else
      hi = next;
  }

  // 5. The better of the two bracketing radii.
  const int cl = counter.Count(lo), ch = counter.Count(hi);
  const int64_t dl = CountDeviation(cl, target), dh = CountDeviation(ch, target);
  int choice = lo;
  if ((dh < dl && ch > minCount) || cl > maxCount) choice = hi;
  radius = choice;
  return (choice == hi ? dh : dl) <= tolerancePercent;
}

}  // namespace

CtbImage* CropAsGrey(const CtbImage& image, int x, int y, int width, int height) {
  const PixelTypeId type = image.GetPixelType();
  if (type == kPixelGray8 || type == kPixelGray16) return image.Crop(x, y, width, height, nullptr);
  if (type != kPixelColor && type != kPixelRGBA && type != kPixelColor16 && type != kPixelRGBA16) return nullptr;
  std::unique_ptr<CtbImage> crop(image.Crop(x, y, width, height, nullptr));
  if (!crop) return nullptr;
  if (type == kPixelColor || type == kPixelRGBA) return new HarrisGreyImage8(*crop);
  return new HarrisGreyImage16(*crop);
}

void ComputeHarrisResponse(const HarrisGreyImage8& tile, HarrisResponseImage& response) {
  ComputeResponseOfTile(tile, response);
}

void ComputeHarrisResponse(const HarrisGreyImage16& tile, HarrisResponseImage& response) {
  ComputeResponseOfTile(tile, response);
}

// Tile images of an 8-bit grey image, one of each size asked for, made once and filled again for
// every tile of that size (a few sizes per image: the full tiles and those cut by its right and
// bottom edges).
class HarrisTileCrops {
 public:
  // The w x h tile of `image` at (x, y) as an 8-bit grey image; null when it cannot be had.
  const HarrisGreyImage8* Crop(const HarrisGreyImage8& image, int x, int y, int w, int h) {
    HarrisGreyImage8* tile = nullptr;
    for (const auto& kept : m_tiles)
      if (kept->GetWidth() == w && kept->GetHeight() == h) tile = kept.get();
    if (!tile) {
      // Sizes of earlier images go when the set grows past a few.
      if (m_tiles.size() >= kKeptSizes) m_tiles.clear();
      auto made = std::make_unique<HarrisGreyImage8>(w, h);
      if (made->GetWidth() != w || made->GetHeight() != h) return nullptr;
      tile = made.get();
      m_tiles.push_back(std::move(made));
    }
    for (int row = 0; row < h; ++row) std::memcpy(tile->Row(row), image.Row(y + row) + x, size_t(w));
    return tile;
  }

 private:
  static constexpr size_t kKeptSizes = 8;
  std::vector<std::unique_ptr<HarrisGreyImage8>> m_tiles;
};

HarrisWorkspace::HarrisWorkspace() : crops(std::make_unique<HarrisTileCrops>()) {}
HarrisWorkspace::~HarrisWorkspace() = default;

namespace {

// The response of a whole image into `response`, of the image's size, tile by tile. Every pixel is
// written: the tiles' inner parts, which meet edge to edge, or zero. The work and response images of
// every tile come from `tiles`, held at the largest tile's size: each tile sees them as images of its
// own size over the same memory, so the tiles after the first neither allocate nor fault in fresh
// pages; every pixel of a tile's images is written before it is read, so what an earlier tile left
// there does not matter. So do the filters' lanes, from `lanes`.
void ComputeResponseInto(const CtbImage& image, HarrisResponseImage& response, GreyFloatWork& tiles,
                         GreyFloatWork& lanes, HarrisTileCrops& crops) {
  const int width = image.GetWidth(), height = image.GetHeight();
  // The end of the tiles' inner parts along each axis (the margin where no tile was made).
  int innerRight = kTileMargin, innerBottom = kTileMargin;
  for (int ty = 0; ty < height; ty += kTileStep) {
    const int h = std::min(kTileSize, height - ty);
    if (h < kSmallestTile) break;
    innerBottom = ty + h - kTileMargin;
    for (int tx = 0; tx < width; tx += kTileStep) {
      const int w = std::min(kTileSize, width - tx);
      if (w < kSmallestTile) break;
      innerRight = tx + w - kTileMargin;
      // An 8-bit grey image's tiles are copied into the kept tile images; other types are converted.
      std::unique_ptr<CtbImage> converted;
      const CtbImage* tile = nullptr;
      if (image.GetPixelType() == kPixelGray8) {
        tile = crops.Crop(static_cast<const HarrisGreyImage8&>(image), tx, ty, w, h);
      } else {
        converted.reset(CropAsGrey(image, tx, ty, w, h));
        tile = converted.get();
      }
      bool made = tile && tile->GetWidth() == w && tile->GetHeight() == h && tiles.Reserve(4, w, h);
      if (made) {
        HarrisResponseImage gx = tiles.Image(0, w, h), gy = tiles.Image(1, w, h), gxy = tiles.Image(2, w, h);
        HarrisResponseImage tileResponse = tiles.Image(3, w, h);
        const TileWork work{&gx, &gy, &gxy, &lanes};
        if (tile->GetPixelType() == kPixelGray8)
          ComputeResponseOfTile(static_cast<const HarrisGreyImage8&>(*tile), tileResponse, work);
        else
          ComputeResponseOfTile(static_cast<const HarrisGreyImage16&>(*tile), tileResponse, work);
        for (int y = kTileMargin; y <= h - kTileMargin - 1; ++y) {
          const CtbGrayT<float>* in = tileResponse.Row(y);
          std::copy(in + kTileMargin, in + w - kTileMargin, response.Row(ty + y) + tx + kTileMargin);
        }
      } else {
        // A tile that could not be made leaves its inner part at zero.
        for (int y = kTileMargin; y <= h - kTileMargin - 1; ++y)
          std::fill(response.Row(ty + y) + tx + kTileMargin, response.Row(ty + y) + tx + w - kTileMargin,
                    CtbGrayT<float>(0.0f));
      }
    }
  }
  // Zero around the inner parts: the top and bottom rows, and the left and right columns between.
  innerRight = std::clamp(innerRight, 0, width);
  innerBottom = std::clamp(innerBottom, 0, height);
  const int innerTop = std::min(kTileMargin, innerBottom), innerLeft = std::min(kTileMargin, innerRight);
  for (int y = 0; y < height; ++y) {
    CtbGrayT<float>* row = response.Row(y);
    if (y < innerTop || y >= innerBottom) {
      std::fill(row, row + width, CtbGrayT<float>(0.0f));
    } else {
      std::fill(row, row + innerLeft, CtbGrayT<float>(0.0f));
      std::fill(row + innerRight, row + width, CtbGrayT<float>(0.0f));
    }
  }
}

// Calls use(response) with the response of `image`, made in the work memory of `work` (held there
// until its next use) or, without one, in an image of its own; false, without the call, when the
// response cannot be had.
template <class Use>
bool WithResponse(const CtbImage& image, HarrisWorkspace* work, Use use) {
  if (!work) {
    ResponseImagePtr owned(ComputeHarrisResponseImage(image));
    if (!owned) return false;
    use(static_cast<const HarrisResponseImage&>(*owned));
    return true;
  }
  const int width = image.GetWidth(), height = image.GetHeight();
  if (!work->response.Reserve(1, width, height)) return false;
  HarrisResponseImage response = work->response.Image(0, width, height);
  if (response.GetWidth() != width || response.GetHeight() != height) return false;
  ComputeResponseInto(image, response, work->tiles, work->lanes, *work->crops);
  use(static_cast<const HarrisResponseImage&>(response));
  return true;
}

}  // namespace

HarrisResponseImage* ComputeHarrisResponseImage(const CtbImage& image) {
  // Every pixel is written: no clearing.
  ResponseImagePtr response = NewResponse(image.GetWidth(), image.GetHeight(), false);
  if (!response) return nullptr;
  GreyFloatWork tiles, lanes;
  HarrisTileCrops crops;
  ComputeResponseInto(image, *response, tiles, lanes, crops);
  return response.release();
}

void CollectHarrisMaxima(const HarrisResponseImage& response, CornerMap* corners, double threshold, int radius,
                         int& nextId, bool integerPositions) {
  MaximaByRadius maxima(response, threshold);
  CollectMaxima(maxima, response, corners, radius, nextId, integerPositions);
}

std::vector<int> CountHarrisMaximaInTurn(const HarrisResponseImage& response, double threshold,
                                         const std::vector<int>& radii) {
  MaximaByRadius maxima(response, threshold);
  std::vector<int> counts;
  for (size_t k = 0; k < radii.size(); ++k) {
    // Counted alone and, every other time, through the maxima themselves.
    int count = 0;
    if (k % 2 == 0)
      count = maxima.Count(radii[k]);
    else
      CollectMaxima(maxima, response, nullptr, radii[k], count, true);
    counts.push_back(count);
  }
  return counts;
}

bool FindSuppressionRadius(const HarrisResponseImage& response, int targetCount, int tolerancePercent,
                           int minCount, int maxCount, int& radius, bool zeroThreshold) {
  MaximaByRadius maxima(response, zeroThreshold ? 0.0 : 1.0);
  return SearchRadius(maxima, response, targetCount, tolerancePercent, minCount, maxCount, radius);
}

void DetectHarrisCornerSets(const CtbImage& image, int targetCount, int fineTargetCount, int tolerancePercent,
                            int minCount, int maxCount, CornerMap& points, CornerMap& finePoints, int& nextId,
                            bool integerPositions, HarrisWorkspace* work) {
  WithResponse(image, work, [&](const HarrisResponseImage& response) {
    MaximaByRadius maxima(response, 1.0);
    int r = 0;
    SearchRadius(maxima, response, targetCount, tolerancePercent, minCount, maxCount, r);
    CollectMaxima(maxima, response, &points, r, nextId, integerPositions);
    const int64_t divisor = std::max(targetCount, 1);
    const int fineMin = int(int64_t(fineTargetCount) * minCount / divisor);
    const int fineMax = int(int64_t(fineTargetCount) * maxCount / divisor);
    SearchRadius(maxima, response, fineTargetCount, tolerancePercent, fineMin, fineMax, r);
    CollectMaxima(maxima, response, &finePoints, r, nextId, integerPositions);
  });
}

void DetectHarrisCorners(const CtbImage& image, int targetCount, int tolerancePercent, int minCount,
                         int maxCount, int& radius, CornerMap& corners, int& nextId, bool integerPositions,
                         bool zeroThreshold, HarrisWorkspace* work) {
  WithResponse(image, work, [&](const HarrisResponseImage& response) {
    MaximaByRadius maxima(response, zeroThreshold ? 0.0 : 1.0);
    if (tolerancePercent >= 0)
      SearchRadius(maxima, response, targetCount, tolerancePercent, minCount, maxCount, radius);
    CollectMaxima(maxima, response, &corners, radius, nextId, integerPositions);
  });
}
