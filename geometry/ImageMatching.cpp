#include "geometry/ImageMatching.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "image/CtbPixelConversion.h"

namespace {

using Grey8Image = CtbImageT<CtbGrayT<unsigned char>>;
using Grey16Image = CtbImageT<CtbGrayT<unsigned short>>;
using FloatPixel = CtbGrayT<float>;

// The variance floor of the score: the single-precision 1e-10, widened.
const double kVarianceFloor = double(1e-10f);
// Score lists up to this many samples (a radius of 8) live on the stack.
const int kStackSamples = 289;

// Truncates toward zero, as a pixel index; false when the value is not a number or has no int.
bool TruncateToInt(double v, int& out) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return false;
  out = int(v);
  return true;
}

// H(p), or (0, 0) when H cannot map p.
CtbVect2<double> MapOrOrigin(const CtbMatrix33& h, const CtbVect2<double>& p) {
  CtbVect2<double> out(0, 0);
  ApplyHomography(h, p, out);
  return out;
}

// A grey image of the same depth for a colour one; the image itself when it has one channel.
CtbImage* GreyVersion(CtbImage* image, std::unique_ptr<CtbImage>& holder) {
  switch (image->GetPixelType()) {
    case kPixelColor:
    case kPixelRGBA:
      holder = std::make_unique<Grey8Image>(*image);
      return holder.get();
    case kPixelColor16:
    case kPixelRGBA16:
      holder = std::make_unique<Grey16Image>(*image);
      return holder.get();
    default:
      return image;
  }
}

// The grey values of a one-channel image as floats: the byte, the 16-bit value or the float itself.
std::unique_ptr<CtbFloatImage> FloatCopy(CtbImage* grey) {
  const int w = grey->GetWidth(), h = grey->GetHeight();
  auto out = std::make_unique<CtbFloatImage>(w, h);
  if (out->GetWidth() != w || out->GetHeight() != h) return nullptr;
  for (int y = 0; y < h; ++y) {
    FloatPixel* row = out->Row(y);
    switch (grey->GetPixelType()) {
      case kPixelGray8: {
        const auto* src = static_cast<Grey8Image*>(grey)->Row(y);
        for (int x = 0; x < w; ++x) row[x] = float(src[x].value);
        break;
      }
      case kPixelGray16: {
        const auto* src = static_cast<Grey16Image*>(grey)->Row(y);
        for (int x = 0; x < w; ++x) row[x] = float(src[x].value);
        break;
      }
      case kPixelFloat: {
        const auto* src = static_cast<CtbFloatImage*>(grey)->Row(y);
        std::copy(src, src + w, row);
        break;
      }
      default:
        return nullptr;
    }
  }
  return out;
}

// The camera of the given camera's intrinsics and distortion that looks down the world axes.
CtbDisto1Camera UnrotatedCamera(const CtbDisto1Camera& camera) {
  const Matrix23 k = camera.GetIntrinsicRows();
  return CtbDisto1Camera(Affine34Identity(), CtbVect2<double>(k[2], k[5]), k[0], k[4] / k[0],
                         camera.GetDistortion());
}

}  // namespace

void MatchPointsByCorrelation(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                              CtbImage* imageA, CtbImage* imageB, const CtbCorrelationParameters& params,
                              PointMap& matchesB) {
  std::unique_ptr<CtbImage> greyA, greyB;
  std::unique_ptr<CtbFloatImage> floatA, floatB;
  if (imageA && imageB && !imageA->IsEmpty() && !imageB->IsEmpty()) {
    floatA = FloatCopy(GreyVersion(imageA, greyA));
    floatB = FloatCopy(GreyVersion(imageB, greyB));
  }
  if (!floatA || !floatB || floatA->IsEmpty() || floatB->IsEmpty()) {
    result = CtbMatchStatistics();
    result.outside = int32_t(pointsA.size());
    matchesB.clear();
    return;
  }
  MatchPointsInFloatImages(result, pointsA, h, *floatA, *floatB, params, matchesB);
}

void MatchPointsByCorrelationFromCamera(CtbMatchStatistics& result, const PointMap& pointsA,
                                        const CtbDisto1Camera& camera, CtbImage* imageA, CtbImage* imageB,
                                        const CtbCorrelationParameters& params, PointMap& matchesB) {
  MatchPointsByCorrelation(result, pointsA, HomographyBetweenCameras(UnrotatedCamera(camera), camera), imageA, imageB,
                           params, matchesB);
}

void MatchPointsInFloatImagesFromCamera(CtbMatchStatistics& result, const PointMap& pointsA,
                                        const CtbDisto1Camera& camera, const CtbFloatImage& imageA,
                                        const CtbFloatImage& imageB, const CtbCorrelationParameters& params,
                                        PointMap& matchesB) {
  MatchPointsInFloatImages(result, pointsA, HomographyBetweenCameras(UnrotatedCamera(camera), camera), imageA, imageB,
                           params, matchesB);
}

namespace {

// The candidates scored side by side.
constexpr int kCandidateBlock = 8;

// For the candidate window at (cacheX, cacheY) of the cache, against A's window (side x side values,
// row after row): the sum of squared deviations of its pixels from their mean (e) and of the products
// of its deviations with A's (s). The sums add their terms row by row, left to right.
void ScoreCandidate(const CtbFloatImage& cache, int cacheX, int cacheY, const float* windowA, int side,
                    double inverseCount, double meanA, double& e, double& s) {
  double sum = 0;
  for (int k = 0; k < side; ++k) {
    const FloatPixel* row = cache.Row(cacheY + k) + cacheX;
    for (int i = 0; i < side; ++i) sum += row[i].value;
  }
  const double c = sum * inverseCount;
  e = 0;
  s = 0;
  for (int k = 0; k < side; ++k) {
    const FloatPixel* row = cache.Row(cacheY + k) + cacheX;
    const float* rowA = windowA + size_t(k) * size_t(side);
    for (int i = 0; i < side; ++i) {
      const double dc = row[i].value - c;
      e += dc * dc;
      s += dc * (rowA[i] - meanA);
    }
  }
}

// ScoreCandidate for N neighbouring candidates from (cacheX, cacheY) rightward, each sum adding its
// terms in the same order as there. Inlined into forms for blocks of 8 and of 4 candidates, with
// vector instructions where the processor has them (never fused multiply-adds: every product is
// rounded before it is added, as above).
template <int N>
[[gnu::always_inline]] inline void ScoreBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                              const float* windowA, int side, double inverseCount, double meanA,
                                              double* e, double* s) {
  double sum[N] = {};
  for (int k = 0; k < side; ++k) {
    const FloatPixel* row = cache.Row(cacheY + k) + cacheX;
    for (int i = 0; i < side; ++i) {
      const FloatPixel* p = row + i;
      for (int j = 0; j < N; ++j) sum[j] += p[j].value;
    }
  }
  double c[N], ee[N] = {}, ss[N] = {};
  for (int j = 0; j < N; ++j) c[j] = sum[j] * inverseCount;
  for (int k = 0; k < side; ++k) {
    const FloatPixel* row = cache.Row(cacheY + k) + cacheX;
    const float* rowA = windowA + size_t(k) * size_t(side);
    for (int i = 0; i < side; ++i) {
      const FloatPixel* p = row + i;
      const double a = rowA[i] - meanA;
      for (int j = 0; j < N; ++j) {
        const double dc = p[j].value - c[j];
        ee[j] += dc * dc;
        ss[j] += dc * a;
      }
    }
  }
  for (int j = 0; j < N; ++j) {
    e[j] = ee[j];
    s[j] = ss[j];
  }
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime is not up yet when the loader picks a clone: one plain form there.
#define VELQUIN_VECTOR_CLONES
#else
#define VELQUIN_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
VELQUIN_VECTOR_CLONES void ScoreCandidateBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                               const float* windowA, int side, double inverseCount, double meanA,
                                               double* e, double* s) {
  ScoreBlock<kCandidateBlock>(cache, cacheX, cacheY, windowA, side, inverseCount, meanA, e, s);
}
VELQUIN_VECTOR_CLONES void ScoreCandidateHalfBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                                   const float* windowA, int side, double inverseCount,
                                                   double meanA, double* e, double* s) {
  ScoreBlock<kCandidateBlock / 2>(cache, cacheX, cacheY, windowA, side, inverseCount, meanA, e, s);
}

// FillWarpCache's work, B of float or byte values (a byte reads as the float of its copy would).
template <class Image>
void WarpInto(CtbFloatImage& cache, const Image& imageB, int firstColumn, int firstRow, int lastColumn, int lastRow,
              const CtbMatrix33& h, int border) {
  const int u0 = std::max(firstColumn, -border), u1 = std::min(lastColumn, cache.GetWidth() - 1 - border);
  const int v0 = std::max(firstRow, -border), v1 = std::min(lastRow, cache.GetHeight() - 1 - border);
  const double right = imageB.GetWidth() - 1, bottom = imageB.GetHeight() - 1;
  const double* m = h.m;
  for (int v = v0; v <= v1; ++v) {
    FloatPixel* row = cache.Row(v + border) + border;
    for (int u = u0; u <= u1; ++u) {
      if (row[u].value != kWarpNotComputed) continue;
      // H(u, v) as ApplyHomography works it out, (0, 0) where it has none.
      const double x = u, y = v;
      const double w = m[6] * x + m[7] * y + m[8];
      CtbVect2<double> p(0, 0);
      if (!(w == 0 || std::isnan(w))) p = CtbVect2<double>((m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w);
      if (!(p.x >= 0 && p.y >= 0 && p.x < right && p.y < bottom)) {
        row[u] = kWarpOutside;
        continue;
      }
      const int i = int(p.x), j = int(p.y);
      const double fx = p.x - i, fy = p.y - j;
      const auto* b0 = imageB.Row(j);
      const auto* b1 = imageB.Row(j + 1);
      row[u] = float(((1 - fx) * b0[i].value + fx * b0[i + 1].value) * (1 - fy) +
                     fy * (fx * b1[i + 1].value + (1 - fx) * b1[i].value));
    }
  }
}

// The search area of B warped afresh into `area` (its pixel (0, 0) for A's pixel (u0, v0)), each pixel
// to the value WarpInto gives it: H(u, v) worked out for a whole row first, then each pixel read
// from B or marked outside.
VELQUIN_VECTOR_CLONES void MapRow(const double* m, int u0, int count, double y, double* __restrict xs,
                                  double* __restrict ys) {
  // Every quotient first, then (0, 0) where H has no image: each loop runs in vectors.
  for (int k = 0; k < count; ++k) {
    const double x = u0 + k;
    const double w = m[6] * x + m[7] * y + m[8];
    xs[k] = (m[0] * x + m[1] * y + m[2]) / w;
    ys[k] = (m[3] * x + m[4] * y + m[5]) / w;
  }
  for (int k = 0; k < count; ++k) {
    const double x = u0 + k;
    const double w = m[6] * x + m[7] * y + m[8];
    const bool none = (w == 0) | std::isnan(w);
    xs[k] = none ? 0.0 : xs[k];
    ys[k] = none ? 0.0 : ys[k];
  }
}
// A row of warped positions (xs, ys) split for bilinear reading: inside[k] says whether the position
// lies inside B short of its last row and column, and then (is[k], js[k]) is the pixel it truncates
// to and (fxs[k], fys[k]) its fractions; a position outside gets pixel (0, 0) and fractions 0.
VELQUIN_VECTOR_CLONES void SplitPositions(const double* __restrict xs, const double* __restrict ys, int count,
                                          double right, double bottom, int* __restrict is, int* __restrict js,
                                          double* __restrict fxs, double* __restrict fys,
                                          unsigned char* __restrict inside) {
  // The flags, the positions kept and their pixels and fractions, each in a loop of its own so that
  // each runs in vectors.
  for (int k = 0; k < count; ++k) {
    const double px = xs[k], py = ys[k];
    inside[k] = (px >= 0) & (py >= 0) & (px < right) & (py < bottom);
  }
  for (int k = 0; k < count; ++k) {
    fxs[k] = inside[k] ? xs[k] : 0.0;
    fys[k] = inside[k] ? ys[k] : 0.0;
  }
  for (int k = 0; k < count; ++k) {
    const double x = fxs[k], y = fys[k];
    const int i = int(x), j = int(y);
    is[k] = i;
    js[k] = j;
    fxs[k] = x - i;
    fys[k] = y - j;
  }
}

// The bilinear values of a row from the four neighbours of each position (v00 and v01 on the upper
// row, left and right; v10 and v11 on the lower), each worked out as WarpInto works out one pixel;
// kWarpOutside where the position is not inside.
VELQUIN_VECTOR_CLONES void BilinearRow(const double* __restrict fxs, const double* __restrict fys,
                                       const double* __restrict v00, const double* __restrict v01,
                                       const double* __restrict v10, const double* __restrict v11,
                                       const unsigned char* __restrict inside, int count, FloatPixel* __restrict out) {
  for (int k = 0; k < count; ++k) {
    const double fx = fxs[k], fy = fys[k];
    out[k].value = float(((1 - fx) * v00[k] + fx * v01[k]) * (1 - fy) + fy * (fx * v11[k] + (1 - fx) * v10[k]));
  }
  for (int k = 0; k < count; ++k) out[k].value = inside[k] ? out[k].value : kWarpOutside;
}

template <class Image>
void WarpAreaInto(CtbFloatImage& area, const Image& imageB, int u0, int v0, const CtbMatrix33& h) {
  const int width = area.GetWidth(), height = area.GetHeight();
  const double right = imageB.GetWidth() - 1, bottom = imageB.GetHeight() - 1;
  thread_local std::vector<double> xs, ys, fxs, fys, v00, v01, v10, v11;
  thread_local std::vector<int> is, js;
  thread_local std::vector<unsigned char> inside;
  const size_t n = size_t(width);
  for (auto* v : {&xs, &ys, &fxs, &fys, &v00, &v01, &v10, &v11}) v->resize(n);
  is.resize(n);
  js.resize(n);
  inside.resize(n);
  for (int y = 0; y < height; ++y) {
    MapRow(h.m, u0, width, double(v0 + y), xs.data(), ys.data());
    SplitPositions(xs.data(), ys.data(), width, right, bottom, is.data(), js.data(), fxs.data(), fys.data(),
                   inside.data());
    // The four neighbours read one position at a time (a position outside reads pixel (0, 0) and its
    // neighbours, which B has: it is at least 2 x 2 for any position to lie inside).
    for (size_t k = 0; k < n; ++k) {
      if (!inside[k]) {
        v00[k] = v01[k] = v10[k] = v11[k] = 0;
        continue;
      }
      const int i = is[k];
      const auto* b0 = imageB.Row(js[k]);
      const auto* b1 = imageB.Row(js[k] + 1);
      v00[k] = b0[i].value;
      v01[k] = b0[i + 1].value;
      v10[k] = b1[i].value;
      v11[k] = b1[i + 1].value;
    }
    BilinearRow(fxs.data(), fys.data(), v00.data(), v01.data(), v10.data(), v11.data(), inside.data(), width,
                area.Row(y));
  }
}

// Whether the candidates of a search are screened (on unless a test turns it off).
std::atomic<bool> gScreenCandidates{true};

// The products of N neighbouring candidates' windows (from (cacheX, cacheY) rightward) with A's
// deviations from its mean, side by side in registers, for R rows of candidates at once (row r's
// products at p + r * stride): each candidate's sum adds its terms in the window's row order, as
// on its own, while the rows' sums run side by side. Forms for blocks of 8 and of 4 candidates, of
// one row and of kCandidateRows rows.
constexpr int kCandidateRows = 4;
template <int N>
struct Lanes;
template <>
struct Lanes<8> {
  typedef float Values __attribute__((vector_size(32)));
  typedef double Sums __attribute__((vector_size(64)));
};
template <>
struct Lanes<4> {
  typedef float Values __attribute__((vector_size(16)));
  typedef double Sums __attribute__((vector_size(32)));
};
template <int N, int R>
[[gnu::always_inline]] inline void CrossBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                              const double* deviations, int side, double* p, size_t stride) {
  // N values of a row are read as one vector and widened lane by lane, each lane's product and sum
  // those of the plain loop.
  using Values = typename Lanes<N>::Values;
  using Sums = typename Lanes<N>::Sums;
  Sums sums[R];
  for (int r = 0; r < R; ++r) sums[r] = Sums{};
  for (int k = 0; k < side; ++k) {
    const FloatPixel* rows[R];
    for (int r = 0; r < R; ++r) rows[r] = cache.Row(cacheY + r + k) + cacheX;
    const double* a = deviations + size_t(k) * size_t(side);
    for (int i = 0; i < side; ++i) {
      const double ai = a[i];
      for (int r = 0; r < R; ++r) {
        Values v;
        std::memcpy(&v, rows[r] + i, sizeof v);
        sums[r] += __builtin_convertvector(v, Sums) * ai;
      }
    }
  }
  for (int r = 0; r < R; ++r)
    for (int j = 0; j < N; ++j) p[size_t(r) * stride + size_t(j)] = sums[r][j];
}
VELQUIN_VECTOR_CLONES void CrossProductBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                             const double* deviations, int side, double* p, size_t stride) {
  CrossBlock<kCandidateBlock, 1>(cache, cacheX, cacheY, deviations, side, p, stride);
}
VELQUIN_VECTOR_CLONES void CrossProductHalfBlock(const CtbFloatImage& cache, int cacheX, int cacheY,
                                                 const double* deviations, int side, double* p, size_t stride) {
  CrossBlock<kCandidateBlock / 2, 1>(cache, cacheX, cacheY, deviations, side, p, stride);
}
VELQUIN_VECTOR_CLONES void CrossProductBlockRows(const CtbFloatImage& cache, int cacheX, int cacheY,
                                                 const double* deviations, int side, double* p, size_t stride) {
  CrossBlock<kCandidateBlock, kCandidateRows>(cache, cacheX, cacheY, deviations, side, p, stride);
}
VELQUIN_VECTOR_CLONES void CrossProductHalfBlockRows(const CtbFloatImage& cache, int cacheX, int cacheY,
                                                     const double* deviations, int side, double* p,
                                                     size_t stride) {
  CrossBlock<kCandidateBlock / 2, kCandidateRows>(cache, cacheX, cacheY, deviations, side, p, stride);
}

// The products of `rows` rows of candidates' windows (1 or kCandidateRows; corners from
// (cacheX, cacheY) rightward and downward) with A's deviations, row r's at p + r * candidates: blocks
// of neighbouring candidates, the last ending at the last candidate.
void CrossProductSums(const CtbFloatImage& cache, int cacheX, int cacheY, int side, int candidates, int rows,
                      const double* deviations, double* p) {
  const size_t stride = size_t(candidates);
  if (candidates < kCandidateBlock / 2) {
    for (int r = 0; r < rows; ++r)
      for (int dx = 0; dx < candidates; ++dx) {
        double sum = 0;
        for (int k = 0; k < side; ++k) {
          const FloatPixel* row = cache.Row(cacheY + r + k) + cacheX + dx;
          for (int i = 0; i < side; ++i)
            sum += double(row[i].value) * deviations[size_t(k) * size_t(side) + size_t(i)];
        }
        p[size_t(r) * stride + size_t(dx)] = sum;
      }
    return;
  }
  const bool grouped = rows == kCandidateRows;
  auto half = [&](int at) {
    if (grouped) CrossProductHalfBlockRows(cache, cacheX + at, cacheY, deviations, side, p + at, stride);
    else CrossProductHalfBlock(cache, cacheX + at, cacheY, deviations, side, p + at, stride);
  };
  auto whole = [&](int at) {
    if (grouped) CrossProductBlockRows(cache, cacheX + at, cacheY, deviations, side, p + at, stride);
    else CrossProductBlock(cache, cacheX + at, cacheY, deviations, side, p + at, stride);
  };
  if (candidates < kCandidateBlock) {
    // Two half blocks, the second ending at the last candidate.
    half(0);
    const int at = candidates - kCandidateBlock / 2;
    if (at > 0) half(at);
    return;
  }
  for (int first = 0; first < candidates;) {
    if (candidates - first <= kCandidateBlock / 2) {
      half(candidates - kCandidateBlock / 2);
      break;
    }
    const int at = std::min(first, candidates - kCandidateBlock);
    whole(at);
    first = at + kCandidateBlock;
  }
}

// What turns a candidate's sums into the bounds of its correlation (see ScreenCandidates).
struct BoundTerms {
  double productSlack = 0, energySlack = 0, inverseCount = 0, count = 0, sumDeviations = 0, rootF = 0;
};

// The sums of the values and of their squares down each of `span` columns (from column x), over
// `side` rows from row y of the cache: each sum adds its terms row by row.
VELQUIN_VECTOR_CLONES void ColumnSums(const CtbFloatImage& cache, int x, int y, int side, int span,
                                      double* __restrict sums, double* __restrict squares) {
  for (int k = 0; k < span; ++k) {
    sums[k] = 0;
    squares[k] = 0;
  }
  for (int k = 0; k < side; ++k) {
    const FloatPixel* row = cache.Row(y + k) + x;
    for (int i = 0; i < span; ++i) {
      const double v = row[i].value;
      sums[i] += v;
      squares[i] += v * v;
    }
  }
}

// The bounds of one row of candidates from the column sums (`sums`, `squares`) and the products
// with A's deviations: each window's sums add its columns left to right, then upper[dx] and lower[dx]
// as ScreenCandidates tells (minus infinity both for a candidate left out; plus and minus infinity
// for a window with nearly no energy). Every candidate's arithmetic is its own, in the same order,
// side by side with its neighbours'. windowSums and windowSquares are scratch of `candidates` values.
VELQUIN_VECTOR_CLONES void BoundRow(const double* __restrict sums, const double* __restrict squares,
                                    const double* __restrict products, const unsigned char* __restrict outside,
                                    int side, int candidates, const BoundTerms& t, double* __restrict windowSums,
                                    double* __restrict windowSquares, double* __restrict upper,
                                    double* __restrict lower) {
  constexpr double kMargin = 1e-12;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (int dx = 0; dx < candidates; ++dx) {
    windowSums[dx] = 0;
    windowSquares[dx] = 0;
  }
  for (int i = 0; i < side; ++i)
    for (int dx = 0; dx < candidates; ++dx) {
      windowSums[dx] += sums[dx + i];
      windowSquares[dx] += squares[dx + i];
    }
  const double productSlack = t.productSlack, energySlack = t.energySlack, inverseCount = t.inverseCount;
  const double count = t.count, sumDeviations = t.sumDeviations, rootF = t.rootF;
  for (int dx = 0; dx < candidates; ++dx) {
    const double sum = windowSums[dx], square = windowSquares[dx];
    const double mean = sum * inverseCount;
    const double energy = square - 2 * mean * sum + count * mean * mean;
    const double product = products[dx] - mean * sumDeviations;
    const double high = product + productSlack, low = product - productSlack;
    const double least = energy - energySlack, most = energy + energySlack;
    const double smallDenominator = rootF * std::sqrt(least), largeDenominator = rootF * std::sqrt(most);
    double up = high / (high >= 0 ? smallDenominator : largeDenominator);
    double down = low / (low >= 0 ? largeDenominator : smallDenominator);
    up += kMargin * (1 + std::abs(up));
    down -= kMargin * (1 + std::abs(down));
    upper[dx] = up;
    lower[dx] = down;
    windowSums[dx] = least;
  }
  // Kept only where the energy bounds the correlation (worked out above for every candidate, side by
  // side, whatever its energy).
  for (int dx = 0; dx < candidates; ++dx) {
    const bool bounded = windowSums[dx] > 0, left = outside[dx] != 0;
    const double up = bounded ? upper[dx] : kInfinity, down = bounded ? lower[dx] : -kInfinity;
    upper[dx] = left ? -kInfinity : up;
    lower[dx] = left ? -kInfinity : down;
  }
}

// Bounds, for every candidate of a search (candidates x candidates, row after row, the windows'
// corners at (x0 + dx, y0 + dy) of the cache), on the correlation its full scoring gives: upper[k]
// at or above it, `lowest` at or below the best of them. A candidate whose upper bound lies below
// `lowest`, or at or below the minimum score, cannot be the match, nor the first of equal best ones.
//
// The bounds come from the same sums in another form: the products of the values with A's deviations
// less the mean's share, and the energy from the sums of the values and of their squares, which
// need one pass over a window instead of two. Both forms stay within a few units in the last place
// of the exact sums, times the number of terms, of the terms' magnitudes: the bounds widen each sum by
// sixteen times that (and the energy's by more), far more than the rounding of either form can
// reach. A window with nearly no energy gets no upper bound (it is scored in full). False, and
// nothing screened, when a value is not finite or too large for the bounds to hold.
bool ScreenCandidates(const CtbFloatImage& cache, int x0, int y0, const float* windowA, int side, int candidates,
                      double meanA, double rootF, const unsigned char* outside, std::vector<double>& upper,
                      double& lowest) {
  const int span = candidates + side - 1;
  const size_t count = size_t(side) * size_t(side);
  // The largest magnitude of a value the windows read.
  double largest = 0;
  for (int y = 0; y < span; ++y) {
    const FloatPixel* row = cache.Row(y0 + y) + x0;
    for (int x = 0; x < span; ++x) {
      const float v = row[x].value;
      if (v == kWarpOutside) continue;
      if (!(std::abs(v) <= 1e30f)) return false;
      largest = std::max(largest, double(std::abs(v)));
    }
  }
  thread_local std::vector<double> deviations, products, sums, squares, windowSums, windowSquares, lower;
  deviations.resize(count);
  double sumDeviations = 0, absoluteDeviations = 0;
  for (size_t k = 0; k < count; ++k) {
    deviations[k] = windowA[k] - meanA;
    sumDeviations += deviations[k];
    absoluteDeviations += std::abs(deviations[k]);
  }
  if (!std::isfinite(absoluteDeviations) || !std::isfinite(rootF) || !(rootF > 0) || !(largest <= 1e30)) return false;
  const size_t c = size_t(candidates);
  products.resize(c * c);
  sums.resize(size_t(span));
  squares.resize(size_t(span));
  windowSums.resize(c);
  windowSquares.resize(c);
  lower.resize(c);
  upper.resize(c * c);
  // Sixteen times the relative rounding of a sum of the terms' count (and a few more operations).
  constexpr double kUnit = 1.1102230246251565e-16;  // half the distance from 1 to the next double
  const double terms = double(count) + 2.0 * side + 16.0;
  BoundTerms t;
  t.productSlack = 16.0 * terms * kUnit * largest * (absoluteDeviations + std::abs(sumDeviations));
  t.energySlack = 64.0 * terms * kUnit * double(count) * largest * largest;
  t.inverseCount = 1.0 / double(count);
  t.count = double(count);
  t.sumDeviations = sumDeviations;
  t.rootF = rootF;
  // The products of every row of candidates, several rows at a time; the last group ends at the last
  // row and may work out again some rows of the one before, to the same values.
  if (candidates < kCandidateRows) {
    for (int dy = 0; dy < candidates; ++dy)
      CrossProductSums(cache, x0, y0 + dy, side, candidates, 1, deviations.data(), products.data() + size_t(dy) * c);
  } else {
    for (int first = 0; first < candidates;) {
      const int at = std::min(first, candidates - kCandidateRows);
      CrossProductSums(cache, x0, y0 + at, side, candidates, kCandidateRows, deviations.data(),
                       products.data() + size_t(at) * c);
      first = at + kCandidateRows;
    }
  }
  lowest = -std::numeric_limits<double>::infinity();
  for (int dy = 0; dy < candidates; ++dy) {
    const size_t at = size_t(dy) * c;
    ColumnSums(cache, x0, y0 + dy, side, span, sums.data(), squares.data());
    BoundRow(sums.data(), squares.data(), products.data() + at, outside + at, side, candidates, t,
             windowSums.data(), windowSquares.data(), upper.data() + at, lower.data());
    // A candidate left out bounds nothing from below (its lower bound is minus infinity).
    for (int dx = 0; dx < candidates; ++dx) lowest = std::max(lowest, lower[size_t(dx)]);
  }
  return true;
}

// Where a search reads B warped: the image holding its search area, and the pixel of it where the
// area starts (the search area of window corner (x0, y0) of A, radius r: A's columns x0 - r to
// x0 + 2n + r and rows y0 - r to y0 + 2n + r).
struct WarpedArea {
  const CtbFloatImage* image = nullptr;
  int x = 0, y = 0;
};

// CorrelatePoint's work; `warp(x0, y0)` warps the search area of window corner (x0, y0) and tells
// where it lies (a null image when it cannot be had: the point is outside).
template <class Image, class WarpArea>
int CorrelatePointWith(const CtbVect2<double>& point, const CtbMatrix33& h, const Image& imageA,
                       const Image& imageB, CtbVect2<double>& position, const CtbCorrelationParameters& params,
                       double& score, WarpArea warp) {
  const int r = std::max(0, params.searchRadius);
  const int n = std::max(0, params.halfWindow);
  const int side = 2 * n + 1;
  const double inverseCount = 1.0 / (double(side) * double(side));
  double best = params.minimumScore;
  score = best;

  // The window must lie inside A.
  int x0 = 0, y0 = 0;
  if (!TruncateToInt(point.x - n, x0) || !TruncateToInt(point.y - n, y0)) return kCorrelationOutside;
  if (x0 < 0 || y0 < 0 || x0 + 2 * n >= imageA.GetWidth() || y0 + 2 * n >= imageA.GetHeight())
    return kCorrelationOutside;
  // Coarse test of the search area against B: its box must overlap B when the windows reach past
  // the search area's corners, and lie inside B otherwise.
  const double d = std::abs(r - n);
  const CtbVect2<double> corners[4] = {
      MapOrOrigin(h, CtbVect2<double>(point.x - d, point.y - d)), MapOrOrigin(h, CtbVect2<double>(point.x - d, point.y + d)),
      MapOrOrigin(h, CtbVect2<double>(point.x + d, point.y - d)), MapOrOrigin(h, CtbVect2<double>(point.x + d, point.y + d))};
  const double right = imageB.GetWidth() - 1, bottom = imageB.GetHeight() - 1;
  if (r >= n) {
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
      minX = std::min(minX, c.x);
      maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y);
      maxY = std::max(maxY, c.y);
    }
    if (!(maxX > 0 && minX < right && maxY > 0 && minY < bottom)) return kCorrelationOutside;
  } else {
    for (const auto& c : corners)
      if (!(c.x > 0 && c.x < right && c.y > 0 && c.y < bottom)) return kCorrelationOutside;
  }

  const WarpedArea area = warp(x0, y0);
  if (!area.image) return kCorrelationOutside;
  const CtbFloatImage& cache = *area.image;

  // A's window as floats, row after row (a byte image's values are those of its float copy): its
  // mean and the sum of squared deviations (1 for a flat window).
  thread_local std::vector<float> windowValues;
  windowValues.resize(size_t(side) * size_t(side));
  float* const windowA = windowValues.data();
  for (int k = 0; k < side; ++k) {
    const auto* row = imageA.Row(y0 + k) + x0;
    for (int i = 0; i < side; ++i) windowA[size_t(k) * size_t(side) + size_t(i)] = float(row[i].value);
  }
  const size_t windowCount = size_t(side) * size_t(side);
  double sumA = 0;
  for (size_t k = 0; k < windowCount; ++k) sumA += windowA[k];
  const double meanA = sumA * inverseCount;
  double f = 0;
  for (size_t k = 0; k < windowCount; ++k) f += (windowA[k] - meanA) * (windowA[k] - meanA);
  if (f == 0) f = 1;
  const double rootF = std::sqrt(f);

  // Candidates row by row, left to right; a later one must beat the best strictly.
  const int candidates = 2 * r + 1;
  const int span = candidates + 2 * n;  // the columns a row of candidates reads
  thread_local std::vector<int> outsideColumns;
  thread_local std::vector<unsigned char> outsideFlags;
  outsideColumns.assign(size_t(span), 0);
  outsideFlags.resize(size_t(candidates) * size_t(candidates));
  // A candidate reaching a pixel that maps outside B is left out: the pixels outside B of each
  // column of a row of candidates' windows are counted, the row entering added and the one leaving
  // taken off as the windows move down.
  auto countRow = [&](int y, int change) {
    const FloatPixel* row = cache.Row(area.y + y) + area.x;
    for (int x = 0; x < span; ++x) outsideColumns[size_t(x)] += change * int(row[x].value == kWarpOutside);
  };
  for (int k = 0; k < side - 1; ++k) countRow(k, 1);
  for (int dy = 0; dy <= 2 * r; ++dy) {
    countRow(dy + side - 1, 1);
    unsigned char* const outside = outsideFlags.data() + size_t(dy) * size_t(candidates);
    for (int dx = 0, run = 0; dx < span; ++dx) {
      run = outsideColumns[size_t(dx)] > 0 ? side : std::max(run - 1, 0);
      if (dx >= 2 * n) outside[dx - 2 * n] = run > 0;
    }
    countRow(dy, -1);
  }
  int bestDx = -1, bestDy = -1;
  // A scored candidate (energy e, product s) becomes the best when it beats it strictly.
  const auto consider = [&](int dx, int dy, double e, double s) {
    if (e == 0) return;
    const double correlation = s / rootF / std::sqrt(e);
    if (correlation > best) {
      best = correlation;
      bestDx = dx;
      bestDy = dy;
    }
  };
  const auto answer = [&] {
    score = best;
    if (bestDx < 0) return kCorrelationBelowThreshold;
    position = MapOrOrigin(h, CtbVect2<double>(point.x + bestDx - r, point.y + bestDy - r));
    return kCorrelationMatched;
  };
  // Screened: only the candidates that may hold the best correlation are scored in full, each on its
  // own (to the value of the full scoring of every candidate), in the same order.
  thread_local std::vector<double> upperBounds;
  double lowest = 0;
  if (gScreenCandidates.load(std::memory_order_relaxed) &&
      ScreenCandidates(cache, area.x, area.y, windowA, side, candidates, meanA, rootF, outsideFlags.data(), upperBounds,
                       lowest)) {
    for (int dy = 0; dy <= 2 * r; ++dy)
      for (int dx = 0; dx < candidates; ++dx) {
        const size_t k = size_t(dy) * size_t(candidates) + size_t(dx);
        if (outsideFlags[k] || !(upperBounds[k] > best) || upperBounds[k] < lowest) continue;
        double e = 0, s = 0;
        ScoreCandidate(cache, area.x + dx, area.y + dy, windowA, side, inverseCount, meanA, e, s);
        consider(dx, dy, e, s);
      }
    return answer();
  }

  // Every candidate scored. A row of candidates is scored together, several candidates side by
  // side: each candidate's sums still add their terms in the window's row order, so every score is
  // the one of a candidate on its own.
  thread_local std::vector<double> energies, products;
  energies.resize(size_t(candidates));
  products.resize(size_t(candidates));
  double* const e = energies.data();
  double* const s = products.data();
  for (int dy = 0; dy <= 2 * r; ++dy) {
    const unsigned char* const outside = outsideFlags.data() + size_t(dy) * size_t(candidates);
    if (candidates >= kCandidateBlock) {
      // Blocks of neighbouring candidates, a half block for a rest of at most half a block; the last
      // block ends at the last candidate and may score again some that the one before scored, to the
      // same values.
      for (int first = 0; first < candidates;) {
        const int rest = candidates - first;
        if (rest <= kCandidateBlock / 2) {
          const int at = candidates - kCandidateBlock / 2;
          ScoreCandidateHalfBlock(cache, area.x + at, area.y + dy, windowA, side, inverseCount, meanA, e + at, s + at);
          break;
        }
        const int at = std::min(first, candidates - kCandidateBlock);
        ScoreCandidateBlock(cache, area.x + at, area.y + dy, windowA, side, inverseCount, meanA, e + at, s + at);
        first = at + kCandidateBlock;
      }
    } else {
      for (int dx = 0; dx < candidates; ++dx)
        ScoreCandidate(cache, area.x + dx, area.y + dy, windowA, side, inverseCount, meanA, e[dx], s[dx]);
    }
    for (int dx = 0; dx < candidates; ++dx)
      if (!outside[dx]) consider(dx, dy, e[dx], s[dx]);
  }
  return answer();
}


// The warp cache of the calling thread, kept from one matching to the next so that its memory is
// not allocated and cleared again for every call: only the tiles that a search reaches are reset to
// "not warped", the first time in each call that a search reaches them. What a search reads is
// then what a cache cleared whole would hold. Its memory is never cleared whole either, so the pages
// of a part no search reaches are never touched (nor made resident).
class ReusedWarpCache {
public:
  // The cache of a call, width x height pixels, every tile to be reset before use; null when the
  // memory cannot be had.
  CtbFloatImage* Begin(int width, int height) {
    const size_t pixels = size_t(width) * size_t(height);
    tilesAcross_ = (width + kTile - 1) / kTile;
    const size_t tiles = size_t(tilesAcross_) * size_t((height + kTile - 1) / kTile);
    try {
      if (capacity_ < pixels) {
        pixels_.reset();
        capacity_ = 0;
        pixels_.reset(new float[pixels]);  // left as it comes: every tile is reset before it is read
        capacity_ = pixels;
      }
      if (stamps_.size() < tiles) stamps_.resize(tiles, 0);
    } catch (const std::exception&) {
      return nullptr;
    }
    if (++stamp_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      stamp_ = 1;
    }
    view_.emplace(width, height, int(sizeof(float)) * width, pixels_.get());
    return view_->IsEmpty() ? nullptr : &*view_;
  }
  // Resets the tiles of the rectangle (inclusive, clipped to the cache) not reset yet in this call.
  void Prepare(int firstColumn, int firstRow, int lastColumn, int lastRow) {
    CtbFloatImage& cache = *view_;
    const int width = cache.GetWidth(), height = cache.GetHeight();
    firstColumn = std::max(firstColumn, 0);
    firstRow = std::max(firstRow, 0);
    lastColumn = std::min(lastColumn, width - 1);
    lastRow = std::min(lastRow, height - 1);
    if (firstColumn > lastColumn || firstRow > lastRow) return;
    for (int ty = firstRow / kTile; ty <= lastRow / kTile; ++ty)
      for (int tx = firstColumn / kTile; tx <= lastColumn / kTile; ++tx) {
        uint32_t& stamp = stamps_[size_t(ty) * size_t(tilesAcross_) + size_t(tx)];
        if (stamp == stamp_) continue;
        stamp = stamp_;
        const int x0 = tx * kTile, x1 = std::min(x0 + kTile, width);
        for (int y = ty * kTile; y < std::min((ty + 1) * kTile, height); ++y) {
          FloatPixel* row = cache.Row(y);
          std::fill(row + x0, row + x1, FloatPixel(kWarpNotComputed));
        }
      }
  }

private:
  static constexpr int kTile = 8;
  std::unique_ptr<float[]> pixels_;
  size_t capacity_ = 0;
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  int tilesAcross_ = 0;
  std::optional<CtbFloatImage> view_;
};

}  // namespace

int CorrelatePoint(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbFloatImage& imageA,
                   const CtbFloatImage& imageB, CtbVect2<double>& position, CtbFloatImage& cache,
                   const CtbCorrelationParameters& params, double& score) {
  const int r = std::max(0, params.searchRadius), n = std::max(0, params.halfWindow);
  return CorrelatePointWith(point, h, imageA, imageB, position, params, score, [&](int x0, int y0) {
    // The cache must reach around the whole search area.
    if (x0 + 2 * n + 2 * r >= cache.GetWidth() || y0 + 2 * n + 2 * r >= cache.GetHeight()) return WarpedArea();
    WarpInto(cache, imageB, x0 - r, y0 - r, x0 + 2 * n + r, y0 + 2 * n + r, h, r);
    return WarpedArea{&cache, x0, y0};
  });
}

namespace {

// What the search of one point gave.
struct PointOutcome {
  int outcome = kCorrelationOutside;
  CtbVect2<double> position;
  double score = 0;
};

// Points matched as one piece of work on the pool: enough that a piece outweighs handing it out.
constexpr int kPointsPerPiece = 8;
// Below this many points a matching stays on its own thread.
constexpr int kParallelPoints = 2 * kPointsPerPiece;

}  // namespace

namespace {

// MatchPointsInFloatImages's work, on float or byte images.
template <class Image>
void MatchPointsIn(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h, const Image& imageA,
                   const Image& imageB, const CtbCorrelationParameters& params, PointMap& matchesB) {
  result = CtbMatchStatistics();
  matchesB.clear();
  const int r = std::max(0, params.searchRadius);
  if (imageA.IsEmpty() || imageB.IsEmpty()) {
    result.outside = int32_t(pointsA.size());
    return;
  }
  const int cacheWidth = imageA.GetWidth() + 2 * r, cacheHeight = imageA.GetHeight() + 2 * r;

  // The points are searched apart, over all cores when there are enough of them: each thread warps B
  // into a cache of its own (a pixel's warped value does not depend on which search warped it first),
  // and each search writes only its own outcome. The outcomes are then taken in id order, so the
  // matches, the counts and the mean score (a sum in id order) are those of one thread.
  std::vector<const PointMap::value_type*> points;
  points.reserve(pointsA.size());
  for (const auto& entry : pointsA) points.push_back(&entry);
  std::vector<PointOutcome> outcomes(points.size());
  bool noCache = false;
  // A call's number: a thread that sees a new one starts its cache afresh for the call.
  static std::atomic<uint64_t> calls{0};
  const uint64_t call = ++calls;
  struct ThreadCache {
    ReusedWarpCache reused;
    CtbFloatImage* cache = nullptr;
    uint64_t call = 0;
  };
  // Search areas that would cover A several times over overlap much: B is warped once into a cache
  // of A's size for the call, each pixel when a search first reads it. Otherwise each search warps its
  // own area into a small image, which stays in the processor's cache.
  const int n = std::max(0, params.halfWindow);
  const int64_t areaSide = 2 * int64_t(n) + 2 * int64_t(r) + 1;
  const bool shared = int64_t(pointsA.size()) * areaSide * areaSide > 2 * int64_t(cacheWidth) * cacheHeight;
  auto searchPoints = [&](int first, int last) {
    thread_local ThreadCache own;
    thread_local std::optional<CtbFloatImage> small;
    if (shared && own.call != call) {
      own.call = call;
      own.cache = own.reused.Begin(cacheWidth, cacheHeight);
    }
    if (shared && !own.cache) return false;
    if (!shared && (!small || small->GetWidth() != int(areaSide))) {
      small.emplace(int(areaSide), int(areaSide));
      if (small->IsEmpty()) {
        small.reset();
        return false;
      }
    }
    auto warp = [&](int x0, int y0) {
      if (!shared) {
        WarpAreaInto(*small, imageB, x0 - r, y0 - r, h);
        return WarpedArea{&*small, 0, 0};
      }
      own.reused.Prepare(x0, y0, x0 + 2 * n + 2 * r, y0 + 2 * n + 2 * r);
      WarpInto(*own.cache, imageB, x0 - r, y0 - r, x0 + 2 * n + r, y0 + 2 * n + r, h, r);
      return WarpedArea{own.cache, x0, y0};
    };
    for (int k = first; k < last; ++k) {
      const CtbVect2<double>& point = points[size_t(k)]->second;
      PointOutcome& out = outcomes[size_t(k)];
      if (!PreservesOrientationAt(point, h)) continue;
      out.outcome = CorrelatePointWith(point, h, imageA, imageB, out.position, params, out.score, warp);
    }
    return true;
  };
  const int count = int(points.size());
  CtbThreadPool& pool = CtbThreadPool::Instance();
  if (count >= kParallelPoints && pool.GetThreadCount() > 1) {
    const int pieces = (count + kPointsPerPiece - 1) / kPointsPerPiece;
    std::atomic<bool> failed{false};
    pool.Run(pieces, [&](int piece) {
      if (!searchPoints(piece * kPointsPerPiece, std::min(count, (piece + 1) * kPointsPerPiece))) failed = true;
    });
    noCache = failed;
  } else {
    noCache = !searchPoints(0, count);
  }
  if (noCache) {
    result.outside = int32_t(pointsA.size());
    return;
  }

  float scoreSum = 0.0f;
  for (size_t k = 0; k < points.size(); ++k) {
    const PointOutcome& out = outcomes[k];
    switch (out.outcome) {
      case kCorrelationMatched:
        ++result.matched;
        scoreSum += float(out.score);
        matchesB[points[k]->first] = out.position;
        break;
      case kCorrelationBelowThreshold:
        ++result.belowThreshold;
        break;
      default:
        ++result.outside;
        break;
    }
  }
  result.meanScore = result.matched > 0 ? scoreSum / float(result.matched) : 0.0f;
}

}  // namespace

void MatchPointsInFloatImages(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                              const CtbFloatImage& imageA, const CtbFloatImage& imageB,
                              const CtbCorrelationParameters& params, PointMap& matchesB) {
  MatchPointsIn(result, pointsA, h, imageA, imageB, params, matchesB);
}

void MatchPointsInGreyImages(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                             const CtbByteImage& imageA, const CtbByteImage& imageB,
                             const CtbCorrelationParameters& params, PointMap& matchesB) {
  MatchPointsIn(result, pointsA, h, imageA, imageB, params, matchesB);
}

void SetCorrelationScreening(bool screened) { gScreenCandidates.store(screened, std::memory_order_relaxed); }

void FillWarpCache(CtbFloatImage& cache, const CtbFloatImage& imageB, int firstColumn, int firstRow, int lastColumn,
                   int lastRow, const CtbMatrix33& h, int border) {
  WarpInto(cache, imageB, firstColumn, firstRow, lastColumn, lastRow, h, border);
}

bool PreservesOrientationAt(const CtbVect2<double>& point, const CtbMatrix33& h) {
  const CtbVect2<double> p0 = MapOrOrigin(h, point);
  const CtbVect2<double> p1 = MapOrOrigin(h, CtbVect2<double>(point.x + 1, point.y));
  const CtbVect2<double> p2 = MapOrOrigin(h, CtbVect2<double>(point.x, point.y + 1));
  return CtbMatrix33(p0.x, p1.x, p2.x, p0.y, p1.y, p2.y, 1, 1, 1).Determinant() > 0;
}

double CorrelationScoreAtPoint(const CtbMatrix33& h, CtbImage* imageA, CtbImage* imageB, const CtbVect2<double>& point,
                               int r) {
  if (r < 0) return 0;
  const int side = 2 * r + 1;
  const int count = side * side;
  std::array<double, kStackSamples> stackA{}, stackB{};
  std::vector<double> heapA, heapB;
  double* samplesA = stackA.data();
  double* samplesB = stackB.data();
  if (count > kStackSamples) {
    heapA.assign(size_t(count), 0.0);
    heapB.assign(size_t(count), 0.0);
    samplesA = heapA.data();
    samplesB = heapB.data();
  }

  // Every sample pair must be read; the first that is missing decides the answer. Byte images, the
  // usual case, are read directly, each value as GetPixelAsDouble reads it.
  auto readSamples = [&](auto&& readA, auto&& readB) {
    int read = 0;
    for (int l = -r; l <= r; ++l) {
      for (int k = -r; k <= r; ++k) {
        const double x = point.x + k, y = point.y + l;
        const double w = h.m[6] * x + h.m[7] * y + h.m[8];
        int ax, ay, bx, by;
        if (!TruncateToInt(x + 0.5, ax) || !TruncateToInt(y + 0.5, ay) ||
            !TruncateToInt((h.m[0] * x + h.m[1] * y + h.m[2]) / w + 0.5, bx) ||
            !TruncateToInt((h.m[3] * x + h.m[4] * y + h.m[5]) / w + 0.5, by))
          return false;
        if (!readA(ax, ay, samplesA[read]) || !readB(bx, by, samplesB[read])) return false;
        ++read;
      }
    }
    return true;
  };
  auto byteReader = [](const CtbImage* image) {
    const auto* grey = static_cast<const Grey8Image*>(image);
    return [grey, width = grey->GetWidth(), height = grey->GetHeight()](int x, int y, double& value) {
      if (x < 0 || y < 0 || x >= width || y >= height) return false;
      value = grey->Row(y)[x].value;
      return true;
    };
  };
  auto anyReader = [](CtbImage* image) {
    return [image](int x, int y, double& value) { return GetPixelAsDouble(image, x, y, &value); };
  };
  const bool bytes = imageA && imageB && imageA->GetPixelType() == kPixelGray8 && imageB->GetPixelType() == kPixelGray8;
  if (!(bytes ? readSamples(byteReader(imageA), byteReader(imageB)) : readSamples(anyReader(imageA), anyReader(imageB))))
    return 0;

  double meanA, varianceA, meanB, varianceB;
  ComputeMeanAndVariance(samplesA, samplesA + count, &meanA, &varianceA);
  ComputeMeanAndVariance(samplesB, samplesB + count, &meanB, &varianceB);
  if (varianceA < kVarianceFloor) varianceA = kVarianceFloor;
  if (varianceB < kVarianceFloor) varianceB = kVarianceFloor;
  const double scaleA = std::sqrt(count * varianceA), scaleB = std::sqrt(count * varianceB);
  double c = 0;
  for (int i = 0; i < count; ++i) c += ((samplesA[i] - meanA) / scaleA) * ((samplesB[i] - meanB) / scaleB);
  return 1 - (1 - c) * 0.5;
}

bool GetPixelAsDouble(CtbImage* image, int x, int y, double* value) {
  if (!image || x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return false;
  switch (image->GetPixelType()) {
    case kPixelGray8:
      *value = static_cast<Grey8Image*>(image)->Row(y)[x].value;
      break;
    case kPixelGray16:
      *value = static_cast<Grey16Image*>(image)->Row(y)[x].value;
      break;
    case kPixelFloat:
      *value = static_cast<CtbFloatImage*>(image)->Row(y)[x].value;
      break;
    case kPixelColor: {
      const CtbColor& p = static_cast<CtbImageT<CtbColor>*>(image)->Row(y)[x];
      *value = 0.587 * p.green + 0.299 * p.red + 0.114 * p.blue;
      break;
    }
    case kPixelColor16: {
      const CtbColor16& p = static_cast<CtbImageT<CtbColor16>*>(image)->Row(y)[x];
      *value = 0.587 * p.green + 0.299 * p.red + 0.114 * p.blue;
      break;
    }
    default:
      break;
  }
  return true;
}

void ComputeMeanAndVariance(const double* first, const double* last, double* mean, double* variance) {
  double sum = 0, squares = 0;
  for (const double* p = first; p != last; ++p) {
    sum += *p;
    squares += *p * *p;
  }
  const double count = double(last - first);
  *mean = sum / count;
  *variance = squares / count - *mean * *mean;
}

namespace {

// Keys' cubic convolution weights (a = -0.5) of the four samples around a fraction t, and their
// derivatives with respect to t.
void CubicWeights(double t, double w[4], double d[4]) {
  const double t2 = t * t, t3 = t2 * t;
  w[0] = -0.5 * t3 + t2 - 0.5 * t;
  w[1] = 1.5 * t3 - 2.5 * t2 + 1;
  w[2] = -1.5 * t3 + 2 * t2 + 0.5 * t;
  w[3] = 0.5 * t3 - 0.5 * t2;
  d[0] = -1.5 * t2 + 2 * t - 0.5;
  d[1] = 4.5 * t2 - 5 * t;
  d[2] = -4.5 * t2 + 4 * t + 0.5;
  d[3] = 1.5 * t2 - t;
}

// B's value and gradient at (x, y) by cubic convolution; false when its 4 x 4 samples are not all
// inside B.
template <class Image>
bool SampleCubic(const Image& b, double x, double y, double& value, double& gx, double& gy) {
  if (!(x >= 1 && y >= 1 && x < b.GetWidth() - 2 && y < b.GetHeight() - 2)) return false;
  const int i = int(x), j = int(y);
  double wx[4], dx[4], wy[4], dy[4];
  CubicWeights(x - i, wx, dx);
  CubicWeights(y - j, wy, dy);
  value = gx = gy = 0;
  for (int k = 0; k < 4; ++k) {
    const auto* row = b.Row(j - 1 + k) + (i - 1);
    double v = 0, g = 0;
    for (int l = 0; l < 4; ++l) {
      v += wx[l] * row[l].value;
      g += dx[l] * row[l].value;
    }
    value += wy[k] * v;
    gx += wy[k] * g;
    gy += dy[k] * v;
  }
  return true;
}

// Solves the symmetric 4 x 4 system m x = v by elimination with partial pivoting; false when it is
// (nearly) singular.
bool Solve4(double m[4][4], double v[4], double x[4]) {
  double a[4][5];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) a[r][c] = m[r][c];
    a[r][4] = v[r];
  }
  double largest = 0;
  for (int r = 0; r < 4; ++r) largest = std::max(largest, std::abs(a[r][r]));
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    if (!(std::abs(a[pivot][c]) > 1e-12 * largest)) return false;
    if (pivot != c)
      for (int k = 0; k < 5; ++k) std::swap(a[c][k], a[pivot][k]);
    for (int r = c + 1; r < 4; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 5; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 3; r >= 0; --r) {
    double s = a[r][4];
    for (int k = r + 1; k < 4; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return true;
}

// RefineDisplacement's work, on float or byte images.
template <class Image>
bool RefineIn(const CtbVect2<double>& point, const CtbMatrix33& h, const Image& imageA, const Image& imageB,
              int halfWindow, CtbVect2<double>& displacement) {
  const int n = std::max(1, halfWindow);
  int x0 = 0, y0 = 0;
  if (!TruncateToInt(point.x + 0.5, x0) || !TruncateToInt(point.y + 0.5, y0)) return false;
  x0 -= n;
  y0 -= n;
  if (x0 < 0 || y0 < 0 || x0 + 2 * n >= imageA.GetWidth() || y0 + 2 * n >= imageA.GetHeight()) return false;
  const int side = 2 * n + 1, count = side * side;

  // A's window: mean and spread, for the first gain and offset.
  double sumA = 0, squaresA = 0;
  for (int y = y0; y < y0 + side; ++y)
    for (int x = x0; x < x0 + side; ++x) {
      const double v = imageA.Row(y)[x].value;
      sumA += v;
      squaresA += v * v;
    }
  const double meanA = sumA / count, varianceA = squaresA / count - meanA * meanA;
  if (!(varianceA > 1e-6)) return false;

  const double* m = h.m;
  CtbVect2<double> t = displacement;
  double gain = 0, offset = 0;
  for (int iteration = 0; iteration < 12; ++iteration) {
    double jtj[4][4] = {}, jtr[4] = {};
    double sumB = 0, squaresB = 0;
    for (int y = y0; y < y0 + side; ++y) {
      for (int x = x0; x < x0 + side; ++x) {
        // Where the window pixel, displaced, lies in B, and how that place moves with the displacement.
        const double u = x + t.x, v = y + t.y;
        const double w = m[6] * u + m[7] * v + m[8];
        if (!(std::abs(w) > 1e-12)) return false;
        const double bx = (m[0] * u + m[1] * v + m[2]) / w, by = (m[3] * u + m[4] * v + m[5]) / w;
        double value, gx, gy;
        if (!SampleCubic(imageB, bx, by, value, gx, gy)) return false;
        const double dxu = (m[0] - bx * m[6]) / w, dxv = (m[1] - bx * m[7]) / w;
        const double dyu = (m[3] - by * m[6]) / w, dyv = (m[4] - by * m[7]) / w;
        const double du = gx * dxu + gy * dyu, dv = gx * dxv + gy * dyv;
        if (iteration == 0) {
          sumB += value;
          squaresB += value * value;
          continue;
        }
        const double a = imageA.Row(y)[x].value;
        const double j[4] = {gain * du, gain * dv, value, 1};
        const double r = a - (gain * value + offset);
        for (int p = 0; p < 4; ++p) {
          jtr[p] += j[p] * r;
          for (int q = p; q < 4; ++q) jtj[p][q] += j[p] * j[q];
        }
      }
    }
    if (iteration == 0) {
      const double meanB = sumB / count, varianceB = squaresB / count - meanB * meanB;
      if (!(varianceB > 1e-6)) return false;
      gain = std::sqrt(varianceA / varianceB);
      offset = meanA - gain * meanB;
      continue;
    }
    for (int p = 0; p < 4; ++p)
      for (int q = 0; q < p; ++q) jtj[p][q] = jtj[q][p];
    double step[4];
    if (!Solve4(jtj, jtr, step)) return false;
    t.x += step[0];
    t.y += step[1];
    gain += step[2];
    offset += step[3];
    if (!(std::abs(t.x - displacement.x) <= 1.0 && std::abs(t.y - displacement.y) <= 1.0) || !(gain > 0))
      return false;
    if (std::abs(step[0]) < 1e-4 && std::abs(step[1]) < 1e-4) break;
  }
  displacement = t;
  return true;
}

}  // namespace

bool RefineDisplacement(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbFloatImage& imageA,
                        const CtbFloatImage& imageB, int halfWindow, CtbVect2<double>& displacement) {
  return RefineIn(point, h, imageA, imageB, halfWindow, displacement);
}

bool RefineDisplacement(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbByteImage& imageA,
                        const CtbByteImage& imageB, int halfWindow, CtbVect2<double>& displacement) {
  return RefineIn(point, h, imageA, imageB, halfWindow, displacement);
}
