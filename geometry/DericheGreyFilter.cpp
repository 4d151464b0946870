#include "geometry/DericheGreyFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "image/DericheLanes.h"
#include "image/DericheWeights.h"
#include "platform/PlatBitmap.h"

DericheGreyCoefficients::DericheGreyCoefficients(int kind, double alpha) {
  // The pole is kept in extended precision and its square rounded to double before the weights
  // are formed.
  const long double k = std::exp(-static_cast<long double>(alpha));
  const double k2 = double(k * k);
  const DericheWeightsT<long double> w = ComputeDericheWeights<long double>(kind, alpha, k, k2);
  a0 = double(w.a0);
  a1 = double(w.a1);
  a2 = double(w.a2);
  a3 = double(w.a3);
  b1 = double(w.b1);
  b2 = double(w.b2);
  scale = kind == 1 ? double(w.scale) : 1.0;
}

namespace {

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
// The lanes of a pass fill the processor's widest vectors: 4 floats in the base instruction set, 8
// with AVX2, 16 with AVX-512 (the build never fuses a multiply and an add, so every form computes
// the same floats). ThreadSanitizer's runtime is not up yet when the loader picks a clone, and
// clang clones no function templates: one plain form there.
#define VELQUIN_LANE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VELQUIN_LANE_CLONES
#endif

// Lines of many samples run side by side: neighbouring columns of a strip, or a few rows.
constexpr int kColumnLanes = 64;
constexpr int kRowLanes = 16;
constexpr int kWideRowLanes = 64;
constexpr size_t kRowGroupBytes = size_t(512) * 1024;

// The weights as the lines apply them, in single precision, and how the two passes combine. The
// single-line filter and the side-by-side passes both go through these steps, so they compute the
// same floats in the same order.
struct GreySteps : DericheSteps {
  float scale;
  explicit GreySteps(const DericheGreyCoefficients& c) : DericheSteps(c), scale(float(c.scale)) {}

  float Combine(bool oddKind, float y, float z) const { return oddKind ? scale * (y - z) : y + z; }
};

// One line; in(n) reads sample n, out(n, v) writes result n after every sample has been read.
template <class In, class Out>
void FilterOneLine(In in, Out out, int count, float* buffers, const GreySteps& s, bool oddKind) {
  if (count <= 0) return;
  float* yv = buffers;
  float* zv = buffers + count;
  yv[0] = s.CausalFirst(in(0));
  if (count > 1) yv[1] = s.CausalSecond(in(1), in(0), yv[0]);
  for (int n = 2; n < count; ++n) yv[n] = s.CausalStep(in(n), in(n - 1), yv[n - 1], yv[n - 2]);
  zv[count - 1] = 0.0f;
  if (count > 1) zv[count - 2] = s.AnticausalSecondLast(in(count - 1));
  for (int n = count - 3; n >= 0; --n)
    zv[n] = s.AnticausalStep(in(n + 1), in(n + 2), zv[n + 1], zv[n + 2]);
  for (int n = 0; n < count; ++n) out(n, s.Combine(oddKind, yv[n], zv[n]));
}

// kLanes lines side by side, as RunDericheLanes runs them (see DericheLanes.h): the causal pass into
// y, then the anticausal pass into z, each of its rows combined with the causal row of the same
// samples as soon as it is made, while both are in the nearest cache; the results replace the causal
// responses in y. The same steps on the same values as the passes followed by a combining pass.
template <int kLanes, bool kOddKind>
__attribute__((always_inline)) inline void FilterLanesOfKind(const float* x, float* y, float* z, int count,
                                                             const GreySteps& s) {
  if (count <= 0) return;
  RunDericheCausalLanes<kLanes>(s, x, y, count);
  {
    float* zl = z + size_t(count - 1) * kLanes;
    float* yl = y + size_t(count - 1) * kLanes;
    for (int j = 0; j < kLanes; ++j) {
      zl[j] = 0.0f;
      yl[j] = s.Combine(kOddKind, yl[j], zl[j]);
    }
  }
  if (count > 1) {
    const float* xl = x + size_t(count - 1) * kLanes;
    float* zl = z + size_t(count - 2) * kLanes;
    float* yl = y + size_t(count - 2) * kLanes;
    for (int j = 0; j < kLanes; ++j) {
      zl[j] = s.AnticausalSecondLast(xl[j]);
      yl[j] = s.Combine(kOddKind, yl[j], zl[j]);
    }
  }
  for (int n = count - 3; n >= 0; --n) {
    const float* x1 = x + size_t(n + 1) * kLanes;
    float* zn = z + size_t(n) * kLanes;
    float* yn = y + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j) {
      zn[j] = s.AnticausalStep(x1[j], x1[kLanes + j], zn[kLanes + j], zn[2 * kLanes + j]);
      yn[j] = s.Combine(kOddKind, yn[j], zn[j]);
    }
  }
}

template <int kLanes>
VELQUIN_LANE_CLONES __attribute__((flatten)) void FilterLanes(const float* x, float* y, float* z, int count, const GreySteps& s, bool oddKind) {
  if (oddKind)
    FilterLanesOfKind<kLanes, true>(x, y, z, count, s);
  else
    FilterLanesOfKind<kLanes, false>(x, y, z, count, s);
}

// Scratch for one image pass: samples, causal and anticausal responses of up to `lanes` lines, from
// the caller's work memory when it gives some. Not cleared: every value is written before it is read.
struct LaneBuffers {
  LaneBuffers(int count, int lanes, GreyFloatWork* work) {
    if (work && work->Reserve(3, count, lanes)) {
      x = work->Floats(0);
      y = work->Floats(1);
      z = work->Floats(2);
      return;
    }
    storage.reset(new float[3 * size_t(count) * size_t(lanes)]);
    x = storage.get();
    y = x + size_t(count) * lanes;
    z = y + size_t(count) * lanes;
  }
  std::unique_ptr<float[]> storage;
  float* x;
  float* y;
  float* z;
};

// A float rounded to a byte as ConvertPixels rounds it: plus one half, truncated, the low eight
// bits; 0 for what is not a number or lies beyond any integer.
inline unsigned char RoundedByte(float value) {
  const double t = std::trunc(double(value) + 0.5);
  if (!(std::fabs(t) < 9.2e18)) return 0;
  return static_cast<unsigned char>(int64_t(t));
}

// Floats strictly between minus and plus this are rounded by RoundedByte through a 32-bit integer.
constexpr float kWithinInt32 = 2.0e9f;

// Columns x0 to x0 + kLanes - 1, every row, side by side, into floats or rounded to bytes.
template <int kLanes, class S, class D>
VELQUIN_LANE_CLONES void FilterColumnStrip(const CtbImageT<CtbGrayT<S>>& src, CtbImageT<CtbGrayT<D>>& dst, int x0,
                       LaneBuffers& b, const GreySteps& w, bool oddKind) {
  const int h = src.GetHeight();
  for (int n = 0; n < h; ++n) {
    const CtbGrayT<S>* row = src.Row(n) + x0;
    float* xn = b.x + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j) xn[j] = float(row[j].value);
  }
  FilterLanes<kLanes>(b.x, b.y, b.z, h, w, oddKind);
  for (int n = 0; n < h; ++n) {
    const float* yn = b.y + size_t(n) * kLanes;
    if constexpr (std::is_same_v<D, float>) {
      std::memcpy(dst.Row(n) + x0, yn, sizeof(float) * kLanes);
    } else {
      CtbGrayT<D>* out = dst.Row(n) + x0;
      // Where every value lies well within the 32-bit integers (the smoothing of bytes always does),
      // truncating the sum to one of them truncates it as RoundedByte does, lane by lane in vectors.
      int within = 0;
      for (int j = 0; j < kLanes; ++j) within += int(yn[j] > -kWithinInt32) & int(yn[j] < kWithinInt32);
      if (within == kLanes) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
        for (int j = 0; j < kLanes; ++j) bytes[j] = static_cast<unsigned char>(int32_t(double(yn[j]) + 0.5));
      } else {
        for (int j = 0; j < kLanes; ++j) out[j].value = RoundedByte(yn[j]);
      }
    }
  }
}

#if defined(__SSE2__)
// Four samples of a row as floats (each exactly the float of its value).
inline __m128 FourSamples(const CtbGrayT<float>* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
inline __m128 FourSamples(const CtbGrayT<unsigned char>* p) {
  int32_t bytes;
  std::memcpy(&bytes, p, sizeof(bytes));
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}
inline __m128 FourSamples(const CtbGrayT<unsigned short>* p) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
}
#endif

// Rows y0 to y0 + kLanes - 1, every column, side by side.
template <int kLanes, class S>
VELQUIN_LANE_CLONES void FilterRowGroup(const CtbImageT<CtbGrayT<S>>& src, CtbGreyImageFloat& dst, int y0,
                    LaneBuffers& b, const GreySteps& w, bool oddKind) {
  const int width = src.GetWidth();
  // Turned into lanes and back a block of columns at a time, so that the block's samples stay in
  // the nearest cache while every row of the group visits them; four rows by four columns at a
  // time where the processor has four-float vectors.
  constexpr int kBlock = 64;
  for (int n0 = 0; n0 < width; n0 += kBlock) {
    const int n1 = std::min(width, n0 + kBlock);
    int j = 0;
#if defined(__SSE2__)
    for (; kLanes % 4 == 0 && j < kLanes; j += 4) {
      const CtbGrayT<S>* r0 = src.Row(y0 + j);
      const CtbGrayT<S>* r1 = src.Row(y0 + j + 1);
      const CtbGrayT<S>* r2 = src.Row(y0 + j + 2);
      const CtbGrayT<S>* r3 = src.Row(y0 + j + 3);
      int n = n0;
      for (; n + 4 <= n1; n += 4) {
        __m128 c0 = FourSamples(r0 + n), c1 = FourSamples(r1 + n), c2 = FourSamples(r2 + n), c3 = FourSamples(r3 + n);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        float* x = b.x + size_t(n) * kLanes + j;
        _mm_storeu_ps(x, c0);
        _mm_storeu_ps(x + kLanes, c1);
        _mm_storeu_ps(x + 2 * kLanes, c2);
        _mm_storeu_ps(x + 3 * kLanes, c3);
      }
      for (; n < n1; ++n) {
        float* x = b.x + size_t(n) * kLanes + j;
        x[0] = float(r0[n].value);
        x[1] = float(r1[n].value);
        x[2] = float(r2[n].value);
        x[3] = float(r3[n].value);
      }
    }
#endif
    for (; j < kLanes; ++j) {
      const CtbGrayT<S>* row = src.Row(y0 + j);
      for (int n = n0; n < n1; ++n) b.x[size_t(n) * kLanes + j] = float(row[n].value);
    }
  }
  FilterLanes<kLanes>(b.x, b.y, b.z, width, w, oddKind);
  for (int n0 = 0; n0 < width; n0 += kBlock) {
    const int n1 = std::min(width, n0 + kBlock);
    int j = 0;
#if defined(__SSE2__)
    for (; kLanes % 4 == 0 && j < kLanes; j += 4) {
      float* r0 = reinterpret_cast<float*>(dst.Row(y0 + j));
      float* r1 = reinterpret_cast<float*>(dst.Row(y0 + j + 1));
      float* r2 = reinterpret_cast<float*>(dst.Row(y0 + j + 2));
      float* r3 = reinterpret_cast<float*>(dst.Row(y0 + j + 3));
      int n = n0;
      for (; n + 4 <= n1; n += 4) {
        const float* y = b.y + size_t(n) * kLanes + j;
        __m128 c0 = _mm_loadu_ps(y), c1 = _mm_loadu_ps(y + kLanes), c2 = _mm_loadu_ps(y + 2 * kLanes),
               c3 = _mm_loadu_ps(y + 3 * kLanes);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        _mm_storeu_ps(r0 + n, c0);
        _mm_storeu_ps(r1 + n, c1);
        _mm_storeu_ps(r2 + n, c2);
        _mm_storeu_ps(r3 + n, c3);
      }
      for (; n < n1; ++n) {
        const float* y = b.y + size_t(n) * kLanes + j;
        r0[n] = y[0];
        r1[n] = y[1];
        r2[n] = y[2];
        r3[n] = y[3];
      }
    }
#endif
    for (; j < kLanes; ++j) {
      CtbGrayT<float>* row = dst.Row(y0 + j);
      for (int n = n0; n < n1; ++n) row[n] = b.y[size_t(n) * kLanes + j];
    }
  }
}

template <class S>
void GreyLine(const CtbImageT<CtbGrayT<S>>& src, CtbGreyImageFloat& dst, int x, int y, int count,
              float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
              bool vertical) {
  const GreySteps w(coefficients);
  if (vertical) {
    FilterOneLine([&](int n) { return float(src.Row(y + n)[x].value); },
                  [&](int n, float v) { dst.Row(y + n)[x] = v; }, count, buffers, w, oddKind);
  } else {
    const CtbGrayT<S>* in = src.Row(y) + x;
    CtbGrayT<float>* out = dst.Row(y) + x;
    FilterOneLine([in](int n) { return float(in[n].value); },
                  [out](int n, float v) { out[n] = v; }, count, buffers, w, oddKind);
  }
}

// Every column of `src`, side by side in strips, into `dst` of the same size.
template <class S, class D>
void FilterColumns(const CtbImageT<CtbGrayT<S>>& src, CtbImageT<CtbGrayT<D>>& dst, const GreySteps& w,
                   bool oddKind, GreyFloatWork* lanes) {
  const int width = src.GetWidth(), height = src.GetHeight();
  LaneBuffers buffers(height, kColumnLanes, lanes);
  int x = 0;
  for (; x + kColumnLanes <= width; x += kColumnLanes)
    FilterColumnStrip<kColumnLanes>(src, dst, x, buffers, w, oddKind);
  for (; x + 8 <= width; x += 8) FilterColumnStrip<8>(src, dst, x, buffers, w, oddKind);
  for (; x < width; ++x) FilterColumnStrip<1>(src, dst, x, buffers, w, oddKind);
}

template <class S>
void FilterGrey(const CtbImageT<CtbGrayT<S>>& src, int kind, int direction, CtbGreyImageFloat& dst,
                double alpha, GreyFloatWork* lanes) {
  const int width = src.GetWidth();
  const int height = src.GetHeight();
  if (direction != 0 && direction != 1) return;
  if (dst.GetWidth() != width || dst.GetHeight() != height || src.IsEmpty()) return;
  const DericheGreyCoefficients coefficients(kind, alpha);
  const GreySteps w(coefficients);
  const bool oddKind = kind % 2 != 0;

  if (direction == 0) {
    // As many rows side by side as keep the group's samples and both passes within the second
    // level cache: each recursion step waits on the one before, so more independent lanes fill
    // the processor's pipelines.
    const bool wide = size_t(width) * kWideRowLanes * 3 * sizeof(float) <= kRowGroupBytes;
    LaneBuffers buffers(width, wide ? kWideRowLanes : kRowLanes, lanes);
    int y = 0;
    if (wide) {
      for (; y + kWideRowLanes <= height; y += kWideRowLanes)
        FilterRowGroup<kWideRowLanes>(src, dst, y, buffers, w, oddKind);
    }
    for (; y + kRowLanes <= height; y += kRowLanes)
      FilterRowGroup<kRowLanes>(src, dst, y, buffers, w, oddKind);
    for (; y < height; ++y) FilterRowGroup<1>(src, dst, y, buffers, w, oddKind);
  } else {
    FilterColumns(src, dst, w, oddKind, lanes);
  }
}

}  // namespace

void DericheGreyLine(const CtbGreyImage8& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical) {
  GreyLine(src, dst, x, y, count, buffers, coefficients, oddKind, vertical);
}

void DericheGreyLine(const CtbGreyImage16& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical) {
  GreyLine(src, dst, x, y, count, buffers, coefficients, oddKind, vertical);
}

void DericheGreyLine(const CtbGreyImageFloat& src, CtbGreyImageFloat& dst, int x, int y, int count,
                     float* buffers, const DericheGreyCoefficients& coefficients, bool oddKind,
                     bool vertical) {
  GreyLine(src, dst, x, y, count, buffers, coefficients, oddKind, vertical);
}

void DericheFilterGrey(const CtbGreyImage8& src, int kind, int direction, CtbGreyImageFloat& dst,
                       double alpha, GreyFloatWork* lanes) {
  FilterGrey(src, kind, direction, dst, alpha, lanes);
}

void DericheFilterGrey(const CtbGreyImage16& src, int kind, int direction, CtbGreyImageFloat& dst,
                       double alpha, GreyFloatWork* lanes) {
  FilterGrey(src, kind, direction, dst, alpha, lanes);
}

void DericheFilterGrey(const CtbGreyImageFloat& src, int kind, int direction,
                       CtbGreyImageFloat& dst, double alpha, GreyFloatWork* lanes) {
  FilterGrey(src, kind, direction, dst, alpha, lanes);
}

void SmoothGreyImage(const CtbGreyImage8& image, CtbGreyImageFloat& dst, double alpha) {
  DericheFilterGrey(image, 0, 0, dst, alpha);
  DericheFilterGrey(dst, 0, 1, dst, alpha);
}

void SmoothGreyImage(const CtbGreyImage8& image, CtbGreyImage8& dst, double alpha, GreyFilterWork* work) {
  const int width = image.GetWidth(), height = image.GetHeight();
  if (dst.GetWidth() != width || dst.GetHeight() != height || image.IsEmpty()) return;
  // The rows in floats, then each strip of columns filtered and rounded straight into the bytes.
  // The row pass writes every float before the column pass reads it.
  auto filter = [&](CtbGreyImageFloat& floats) {
    GreyFloatWork* lanes = work ? work->lanes : nullptr;
    DericheFilterGrey(image, 0, 0, floats, alpha, lanes);
    const DericheGreyCoefficients coefficients(0, alpha);
    FilterColumns(floats, dst, GreySteps(coefficients), false, lanes);
  };
  if (work) {
    if (!work->rows->Reserve(1, width, height)) throw std::bad_alloc();
    CtbGreyImageFloat floats = work->rows->Image(0, width, height);
    filter(floats);
    return;
  }
  CtbGreyImageFloat floats(width, height);
  if (floats.IsEmpty()) throw std::bad_alloc();
  filter(floats);
}

GreyFloatWork::~GreyFloatWork() { Release(); }

void GreyFloatWork::Release() {
  plat::FreePixelMemory(m_storage, m_bytes);
  m_storage = nullptr;
  m_bytes = m_floats = m_stride = 0;
}

bool GreyFloatWork::Reserve(int count, int width, int height) {
  if (count <= 0 || width <= 0 || height <= 0) return true;
  const size_t pixels = size_t(width) * size_t(height);
  const size_t floats = pixels * size_t(count);
  if (floats > m_floats) {
    Release();
    // The pixel memory, whose large blocks are offered huge pages; rounded up to whole ones, so that
    // no tail of 4 KiB pages is left.
    constexpr size_t kHugePage = size_t(2) << 20;
    size_t bytes = floats * sizeof(float);
    if (bytes >= kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    m_storage = static_cast<float*>(plat::AllocatePixelMemory(bytes));
    if (!m_storage) return false;
    m_bytes = bytes;
    m_floats = bytes / sizeof(float);
  }
  m_stride = pixels;
  return true;
}

float* GreyFloatWork::Floats(int k) { return m_storage + size_t(k) * m_stride; }

CtbGreyImageFloat GreyFloatWork::Image(int k, int width, int height) {
  return CtbGreyImageFloat(width, height, width * int(sizeof(float)), m_storage + size_t(k) * m_stride);
}
