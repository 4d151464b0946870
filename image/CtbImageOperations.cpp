// The operations of CtbImageT that read one image and return a new one (crop, resample, quarter
// turns, the eight orientations), the in-place vertical flip, the bilinear sampler and the
// QuickTime world. The rules are the same for every pixel type. Where a scaling keeps or enlarges
// both sides, the 24-bit colour type interpolates with 8-bit integer weights, every other type in
// double precision; where it shrinks a side, it filters with a windowed sinc in single precision,
// rounded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/CtbProcessor.h"
#include "image/CtbImage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELQUIN_X86_KERNELS 1
#endif

namespace {

template <class P>
using ChannelOf = typename PixelTraits<P>::Channel;

// A pixel as an array of its channels, so that one interpolation serves every type.
template <class P>
struct ChannelArray {
  ChannelOf<P> c[PixelTraits<P>::kChannels];
};
static_assert(sizeof(ChannelArray<CtbColor16>) == sizeof(CtbColor16));

template <class P>
ChannelArray<P> Split(const P& p) {
  ChannelArray<P> a;
  std::memcpy(&a, &p, sizeof(P));
  return a;
}

template <class P>
P Join(const ChannelArray<P>& a) {
  P p;
  std::memcpy(&p, &a, sizeof(P));
  return p;
}

template <class P>
P ZeroPixel() {
  ChannelArray<P> a{};
  return Join<P>(a);
}

// The value between four neighbours at fractions fx, fy (p01 is right of p00, p10 below it).
// Callers pass the zero pixel for a neighbour whose weight is 0, which they do not read.
template <class P>
P Interpolate(const P& p00, const P& p01, const P& p10, const P& p11, double fx, double fy) {
  const ChannelArray<P> a = Split(p00), b = Split(p01), c = Split(p10), d = Split(p11);
  ChannelArray<P> out;
  if constexpr (std::is_same_v<P, CtbColor>) {
    const int wx1 = int(fx * 256 + 0.5), wy1 = int(fy * 256 + 0.5);
    const int wx0 = 256 - wx1, wy0 = 256 - wy1;
    for (int k = 0; k < 3; ++k) {
      out.c[k] = uint8_t((wy0 * (wx0 * a.c[k] + wx1 * b.c[k]) + wy1 * (wx0 * c.c[k] + wx1 * d.c[k])) >> 16);
    }
  } else {
    for (int k = 0; k < PixelTraits<P>::kChannels; ++k) {
      const double v = (double(a.c[k]) * (1 - fx) + double(b.c[k]) * fx) * (1 - fy) +
                       (double(c.c[k]) * (1 - fx) + double(d.c[k]) * fx) * fy;
      out.c[k] = ChannelOf<P>(v);  // truncation toward zero; float stores v unrounded
    }
  }
  return Join<P>(out);
}

// dst(u, v) = src(sx, sy) with sx = v or W - 1 - v and sy = u or H - 1 - u: the four orientations
// that exchange width and height. Works in square tiles so that both the rows read across and the
// rows written stay in the first-level cache.
template <class P>
void TransposeInto(const CtbImageT<P>& src, CtbImageT<P>& dst, bool mirrorColumns, bool mirrorRows) {
  constexpr int kTile = 64;
  const int W = src.GetWidth(), H = src.GetHeight();
  const P* sourceRows[kTile];
  for (int u0 = 0; u0 < H; u0 += kTile) {
    const int n = std::min(kTile, H - u0);
    for (int k = 0; k < n; ++k) sourceRows[k] = src.Row(mirrorRows ? H - 1 - (u0 + k) : u0 + k);
    for (int v0 = 0; v0 < W; v0 += kTile) {
      const int v1 = std::min(W, v0 + kTile);
      for (int v = v0; v < v1; ++v) {
        const int sx = mirrorColumns ? W - 1 - v : v;
        P* out = dst.Row(v) + u0;
        for (int k = 0; k < n; ++k) out[k] = sourceRows[k][sx];
      }
    }
  }
}

#ifdef VELQUIN_X86_KERNELS
// 24-bit pixels turned in blocks of 4 x 4: four rows of four pixels are widened to 32-bit lanes,
// transposed in registers and narrowed again, twelve bytes at a time. Loads and stores are exact
// (8 + 4 bytes), so nothing is read or written past a row.
__attribute__((target("ssse3"))) inline __m128i LoadTwelve(const unsigned char* p) {
  uint64_t low;
  uint32_t high;
  std::memcpy(&low, p, 8);
  std::memcpy(&high, p + 8, 4);
  return _mm_unpacklo_epi64(_mm_cvtsi64_si128((long long)low), _mm_cvtsi32_si128(int(high)));
}

__attribute__((target("ssse3"))) inline void StoreTwelve(unsigned char* p, __m128i v) {
  const uint64_t low = uint64_t(_mm_cvtsi128_si64(v));
  const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
  std::memcpy(p, &low, 8);
  std::memcpy(p + 8, &high, 4);
}

__attribute__((target("ssse3"))) void TransposeColourSsse3(const CtbImageT<CtbColor>& src,
                                                            CtbImageT<CtbColor>& dst,
                                                            bool mirrorColumns, bool mirrorRows) {
  // Bands of source rows: wide enough that each cache line read serves several blocks, narrow
  // enough that the band's lines stay cached while the band is swept.
  constexpr int kBand = 128;
  const int W = src.GetWidth(), H = src.GetHeight();
  // Widening puts pixel j of the four in lane j, or in lane 3 - j when columns are mirrored, so
  // that lane j always belongs to destination row v + j.
  const __m128i widen = mirrorColumns ? _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1)
                                      : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const unsigned char* band[kBand];
  for (int u0 = 0; u0 < H; u0 += kBand) {
    const int n = std::min(kBand, H - u0);
    const int n4 = n & ~3;
    for (int k = 0; k < n; ++k) {
      band[k] = reinterpret_cast<const unsigned char*>(src.Row(mirrorRows ? H - 1 - (u0 + k) : u0 + k));
    }
    int v = 0;
    for (; v + 4 <= W; v += 4) {
      const size_t offset = size_t(mirrorColumns ? W - 4 - v : v) * 3;
      unsigned char* out[4];
      for (int j = 0; j < 4; ++j) out[j] = reinterpret_cast<unsigned char*>(dst.Row(v + j) + u0);
      // Sixteen-byte loads and stores move four spare bytes. A load may, while those bytes stay
      // within the row's pixels; a store may, while they land on pixels that are written later
      // (the next block of the row, or the next band), so only the last block of the last band
      // stores exactly.
      const bool wideLoads = offset + 16 <= size_t(W) * 3;
      const int wideStoreEnd = u0 + n < H ? n4 : n4 - 4;
      for (int k = 0; k < n4; k += 4) {
        __m128i a, b, c, d;
        if (wideLoads) {
          a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band[k] + offset));
          b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band[k + 1] + offset));
          c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band[k + 2] + offset));
          d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band[k + 3] + offset));
        } else {
          a = LoadTwelve(band[k] + offset);
          b = LoadTwelve(band[k + 1] + offset);
          c = LoadTwelve(band[k + 2] + offset);
          d = LoadTwelve(band[k + 3] + offset);
        }
        a = _mm_shuffle_epi8(a, widen);
        b = _mm_shuffle_epi8(b, widen);
        c = _mm_shuffle_epi8(c, widen);
        d = _mm_shuffle_epi8(d, widen);
        const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
        const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
        const __m128i rows[4] = {
            _mm_shuffle_epi8(_mm_unpacklo_epi64(ab0, cd0), narrow),
            _mm_shuffle_epi8(_mm_unpackhi_epi64(ab0, cd0), narrow),
            _mm_shuffle_epi8(_mm_unpacklo_epi64(ab1, cd1), narrow),
            _mm_shuffle_epi8(_mm_unpackhi_epi64(ab1, cd1), narrow)};
        if (k < wideStoreEnd) {
          for (int j = 0; j < 4; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j] + 3 * k), rows[j]);
        } else {
          for (int j = 0; j < 4; ++j) StoreTwelve(out[j] + 3 * k, rows[j]);
        }
      }
      for (int k = n4; k < n; ++k) {
        for (int j = 0; j < 4; ++j) {
          const size_t sx = size_t(mirrorColumns ? W - 1 - (v + j) : v + j) * 3;
          std::memcpy(out[j] + 3 * k, band[k] + sx, 3);
        }
      }
    }
    for (; v < W; ++v) {
      const size_t sx = size_t(mirrorColumns ? W - 1 - v : v) * 3;
      unsigned char* out = reinterpret_cast<unsigned char*>(dst.Row(v) + u0);
      for (int k = 0; k < n; ++k) std::memcpy(out + 3 * k, band[k] + sx, 3);
    }
  }
}
#endif

template <>
void TransposeInto(const CtbImageT<CtbColor>& src, CtbImageT<CtbColor>& dst, bool mirrorColumns,
                   bool mirrorRows) {
#ifdef VELQUIN_X86_KERNELS
  // The vector code runs only while the user has not switched it off (the same pixels either way).
  if (VectorCodeWithSsse3()) {
    TransposeColourSsse3(src, dst, mirrorColumns, mirrorRows);
    return;
  }
#endif
  // The generic tiles, spelled out for this one type.
  constexpr int kTile = 64;
  const int W = src.GetWidth(), H = src.GetHeight();
  const CtbColor* sourceRows[kTile];
  for (int u0 = 0; u0 < H; u0 += kTile) {
    const int n = std::min(kTile, H - u0);
    for (int k = 0; k < n; ++k) sourceRows[k] = src.Row(mirrorRows ? H - 1 - (u0 + k) : u0 + k);
    for (int v = 0; v < W; ++v) {
      const int sx = mirrorColumns ? W - 1 - v : v;
      CtbColor* out = dst.Row(v) + u0;
      for (int k = 0; k < n; ++k) out[k] = sourceRows[k][sx];
    }
  }
}

// dst(x, y) = src(mirrorColumns ? W - 1 - x : x, mirrorRows ? H - 1 - y : y), same size.
template <class P>
void MirrorInto(const CtbImageT<P>& src, CtbImageT<P>& dst, bool mirrorColumns, bool mirrorRows) {
  const int W = src.GetWidth(), H = src.GetHeight();
  const size_t rowBytes = size_t(src.GetRowBytes());
  for (int y = 0; y < H; ++y) {
    const P* in = src.Row(mirrorRows ? H - 1 - y : y);
    P* out = dst.Row(y);
    if (!mirrorColumns) {
      std::memcpy(out, in, rowBytes);  // whole rows, padding included
    } else {
      for (int x = 0; x < W; ++x) out[x] = in[W - 1 - x];
    }
  }
}

// The W x H rectangle of an image whose top-left pixel is (x0, y0).
struct SourceRectangle {
  int x0, y0, W, H;
};

// Bilinear scaling of a rectangle of `src` into `result`, sampling it at (i * W / w, j * H / h) from
// its top-left pixel: the scaling of every size that shrinks neither side.
template <class P>
void BilinearInto(const CtbImageT<P>& src, const SourceRectangle& rect, CtbImageT<P>& result) {
  const int W = rect.W, H = rect.H;
  const int w = result.GetWidth(), h = result.GetHeight();
  const float sx = float(W) / float(w);
  const float sy = float(H) / float(h);
  const P zero = ZeroPixel<P>();

  double fy = 0;
  int r = 0;
  int nextRow = 1;
  if (r >= H - 1) { r = H - 1; nextRow = 0; }
  for (int j = 0; j < h; ++j) {
    const P* row0 = src.Row(rect.y0 + r) + rect.x0;
    const P* row1 = src.Row(rect.y0 + r + nextRow) + rect.x0;
    P* out = result.Row(j);
    double fx = 0;
    int c = 0;
    int nextCol = 1;
    if (c >= W - 1) { c = W - 1; nextCol = 0; }
    for (int i = 0; i < w; ++i) {
      if (fx == 0 && fy == 0) {
        out[i] = row0[c];
      } else {
        const P& p00 = row0[c];
        const P& p01 = fx != 0 ? row0[c + nextCol] : zero;
        const P& p10 = fy != 0 ? row1[c] : zero;
        const P& p11 = fx != 0 && fy != 0 ? row1[c + nextCol] : zero;
        out[i] = Interpolate(p00, p01, p10, p11, fx, fy);
      }
      fx += sx;
      while (fx >= 1) {
        fx -= 1;
        ++c;
      }
      if (c >= W - 1) {
        c = W - 1;
        nextCol = 0;
      }
    }
    fy += sy;
    while (fy >= 1) {
      fy -= 1;
      ++r;
    }
    if (r >= H - 1) {
      r = H - 1;
      nextRow = 0;
    }
  }
}

// One axis of a separable scaling: output pixel i reads count[i] source pixels from first[i] on,
// weighed by the weights from offset[i] on. Built once per axis, so that the pixel loops only add.
struct AxisTaps {
  std::vector<int64_t> first;
  std::vector<int> count;
  std::vector<size_t> offset;
  std::vector<float> weights;
  int widest = 0;

  void Add(int64_t from, const float* w, int n) {
    first.push_back(from);
    count.push_back(n);
    offset.push_back(weights.size());
    weights.insert(weights.end(), w, w + n);
    widest = std::max(widest, n);
  }
};

// The windowed sinc the shrink weighs with, in output pixels: sinc(x) sinc(x / 2) for |x| < 2.
double LanczosTwo(double x) {
  constexpr double kPi = 3.14159265358979323846;
  if (std::abs(x) >= 2) return 0;
  if (std::abs(x) < 1e-9) return 1;
  const double a = kPi * x;
  return 2 * std::sin(a) * std::sin(a / 2) / (a * a);
}

// Shrinking `from` pixels to `to`: output pixel i is a weighed sum of the source about its middle,
// (i + 0.5) * from / to, the weights a sinc windowed over two output pixels either side, each
// source pixel weighed by the kernel's integral over its area. It stops detail finer than the
// output's pixels and passes what they can show nearly whole: shrunk by 3 to 13, one-pixel checks
// and a zone plate of 0.35 to 0.5 cycles a pixel come out as their mean grey to the rounding, where
// a mean over each output pixel's footprint, whose weights start and stop sharply, keeps up to 38
// levels of them, and detail of four output pixels a period keeps 93 % of its contrast (the
// footprint mean 91 %, a Gaussian that stops the fine patterns as well 82 %). The weights sum to one,
// so a flat picture stays flat; the negative lobes ring by a few percent of a hard edge's step,
// which the integer channels' range clips. Near a side of the picture the weights that fall outside
// are left out and the rest made to sum to one: nothing is read beyond the picture and its border
// neither darkens nor repeats, but the two outermost output pixels, whose weights stop there,
// keep a part of the finest patterns.
AxisTaps LowPassTaps(int64_t from, int64_t to) {
  constexpr double kReach = 2;  // output pixels either side
  AxisTaps taps;
  const double step = double(from) / double(to);
  // The kernel's lobes span `step` source pixels: a few points across each source pixel integrate it
  // to well under a level, more where a pixel is a large part of a lobe.
  const int points = int(std::clamp(std::ceil(16 / step), 2.0, 16.0));
  std::vector<float> w;
  for (int64_t i = 0; i < to; ++i) {
    const double middle = (double(i) + 0.5) * step;
    const int64_t k0 = std::clamp<int64_t>(int64_t(std::floor(middle - kReach * step)), 0, from - 1);
    const int64_t k1 = std::clamp<int64_t>(int64_t(std::ceil(middle + kReach * step)), k0 + 1, from);
    w.clear();
    double sum = 0;
    for (int64_t k = k0; k < k1; ++k) {
      double area = 0;
      for (int m = 0; m < points; ++m) area += LanczosTwo((double(k) + (m + 0.5) / points - middle) / step);
      w.push_back(float(area));
      sum += area;
    }
    for (float& x : w) x = float(x / sum);
    taps.Add(k0, w.data(), int(w.size()));
  }
  return taps;
}

// Keeping or enlarging `from` pixels to `to`: the two neighbours of i * from / to, stepped as
// BilinearInto steps them; one tap of weight 1 where the position falls on a pixel.
AxisTaps LinearTaps(int64_t from, int64_t to) {
  AxisTaps taps;
  const float s = float(from) / float(to);
  double f = 0;
  int64_t c = 0;
  int next = from > 1 ? 1 : 0;
  for (int64_t i = 0; i < to; ++i) {
    if (f != 0 && next != 0) {
      const float w[2] = {float(1 - f), float(f)};
      taps.Add(c, w, 2);
    } else {
      const float one = 1;
      taps.Add(c, &one, 1);
    }
    f += s;
    while (f >= 1) {
      f -= 1;
      ++c;
    }
    if (c >= from - 1) {
      c = from - 1;
      next = 0;
    }
  }
  return taps;
}

template <class T>
T ChannelFromFloat(float v) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(v);
  } else {
    constexpr float top = float(std::numeric_limits<T>::max());
    return T(std::clamp(v + 0.5f, 0.0f, top));
  }
}

// Separable scaling of `src` into `result` where some side shrinks. Where the height shrinks or
// keeps, each output row is first the weighed sum of the source rows it reads, whole rows at a time
// (a pass over contiguous channels that the compiler turns into vector code), and that row of floats
// is then filtered across: the narrow pass runs once an output row, not once a source row. Where
// the height grows, each source row is filtered across once into a row of floats (a ring keeps the
// rows the current output row needs), and each output row is their weighed sum down.
template <class P>
void SeparableInto(const CtbImageT<P>& src, const SourceRectangle& rect, CtbImageT<P>& result,
                   const AxisTaps& across, const AxisTaps& down) {
  using T = ChannelOf<P>;
  constexpr int C = PixelTraits<P>::kChannels;
  static_assert(sizeof(P) == sizeof(T) * C);
  const int w = result.GetWidth(), h = result.GetHeight();
  const size_t lineFloats = size_t(w) * C;
  auto sourceRow = [&](int64_t r) { return reinterpret_cast<const T*>(src.Row(rect.y0 + int(r)) + rect.x0); };
  auto filterAcross = [&](const auto* in, size_t i, float* acc) {
    const auto* p = in + size_t(across.first[i]) * C;
    const float* weight = across.weights.data() + across.offset[i];
    const int n = across.count[i];
    for (int k = 0; k < C; ++k) acc[k] = 0;
    for (int t = 0; t < n; ++t, p += C)
      for (int k = 0; k < C; ++k) acc[k] += weight[t] * float(p[k]);
  };

  if (h <= rect.H) {
    const size_t sourceFloats = size_t(rect.W) * C;
    std::vector<float> summed(sourceFloats);
    for (int j = 0; j < h; ++j) {
      const int64_t r0 = down.first[size_t(j)];
      const float* weight = down.weights.data() + down.offset[size_t(j)];
      const int n = down.count[size_t(j)];
      const T* in = sourceRow(r0);
      const float w0 = weight[0];
      float* sum = summed.data();
      for (size_t k = 0; k < sourceFloats; ++k) sum[k] = w0 * float(in[k]);
      for (int t = 1; t < n; ++t) {
        in = sourceRow(r0 + t);
        const float wt = weight[t];
        for (size_t k = 0; k < sourceFloats; ++k) sum[k] += wt * float(in[k]);
      }
      T* out = reinterpret_cast<T*>(result.Row(j));
      for (size_t i = 0; i < size_t(w); ++i) {
        float acc[C];
        filterAcross(sum, i, acc);
        for (int k = 0; k < C; ++k) out[i * C + size_t(k)] = ChannelFromFloat<T>(acc[k]);
      }
    }
    return;
  }

  const int64_t ringRows = std::max(1, down.widest);
  std::vector<float> ring(lineFloats * size_t(ringRows));
  std::vector<int64_t> held(size_t(ringRows), -1);
  std::vector<float> sum(lineFloats);

  auto filtered = [&](int64_t r) -> const float* {
    const size_t slot = size_t(r % ringRows);
    float* line = ring.data() + slot * lineFloats;
    if (held[slot] == r) return line;
    held[slot] = r;
    const T* in = sourceRow(r);
    for (size_t i = 0; i < size_t(w); ++i) filterAcross(in, i, line + i * C);
    return line;
  };

  for (int j = 0; j < h; ++j) {
    const int64_t r0 = down.first[size_t(j)];
    const float* weight = down.weights.data() + down.offset[size_t(j)];
    const int n = down.count[size_t(j)];
    const float* line = filtered(r0);
    const float w0 = weight[0];
    for (size_t k = 0; k < lineFloats; ++k) sum[k] = w0 * line[k];
    for (int t = 1; t < n; ++t) {
      line = filtered(r0 + t);
      const float wt = weight[t];
      for (size_t k = 0; k < lineFloats; ++k) sum[k] += wt * line[k];
    }
    T* out = reinterpret_cast<T*>(result.Row(j));
    for (size_t k = 0; k < lineFloats; ++k) out[k] = ChannelFromFloat<T>(sum[k]);
  }
}

}  // namespace

double ResampledNoiseShare(int from, int to) {
  if (from <= 0 || to <= 0) return 1;
  const AxisTaps taps = to < from ? LowPassTaps(from, to) : LinearTaps(from, to);
  double sum = 0;
  for (float w : taps.weights) sum += double(w) * w;
  return sum / to;
}

template <class P>
CtbImageT<P>* CtbImageT<P>::Crop(int x, int y, int w, int h, CtbMemHeap* heap) const {
  const bool inside = w > 0 && h > 0 && x >= 0 && y >= 0 && x <= m_width && y <= m_height &&
                      int64_t(x) + w <= m_width && int64_t(y) + h <= m_height;
  if (!inside) return new CtbImageT(0, 0, false, heap);
  CtbImageT* result;
  if constexpr (kIsFloat) {
    result = new CtbImageT(*this, x, y, w, h, heap);
    if (result->IsEmpty()) {
      delete result;
      return nullptr;
    }
  } else {
    result = NewImage(w, h, heap);
    if (result) result->CopyRectangle(*this, x, y);
  }
  return result;
}

template <class P>
CtbImageT<P>* CtbImageT<P>::Resample(int w, int h, CtbMemHeap* heap) const {
  if (IsEmpty()) return new CtbImageT(0, 0, false, heap);
  return ResampleRegion(0, 0, m_width, m_height, w, h, heap);
}

template <class P>
CtbImageT<P>* CtbImageT<P>::ResampleRegion(int x, int y, int W, int H, int w, int h, CtbMemHeap* heap) const {
  const bool inside = W > 0 && H > 0 && x >= 0 && y >= 0 && int64_t(x) + W <= m_width && int64_t(y) + H <= m_height;
  if (w <= 0 || h <= 0 || !inside) return new CtbImageT(0, 0, false, heap);
  CtbImageT* result = NewImage(w, h, heap);
  if (!result) return nullptr;
  const SourceRectangle rect{x, y, W, H};
  if (w >= W && h >= H) {
    BilinearInto(*this, rect, *result);
    return result;
  }
  const AxisTaps across = w < W ? LowPassTaps(W, w) : LinearTaps(W, w);
  const AxisTaps down = h < H ? LowPassTaps(H, h) : LinearTaps(H, h);
  SeparableInto(*this, rect, *result, across, down);
  return result;
}

template <class P>
CtbImageT<P>* CtbImageT<P>::Rotate90() const {
  return Transform(2);
}

template <class P>
CtbImageT<P>* CtbImageT<P>::Rotate270() const {
  return Transform(0);
}

// Where source pixel (x, y) of a W x H image goes:
//   code  result  goes to                 as displayed
//   0     H x W   (H - 1 - y, x)          quarter turn clockwise (Rotate270)
//   1     H x W   (y, x)                  mirror about the main diagonal
//   2     H x W   (y, W - 1 - x)          quarter turn counter-clockwise (Rotate90)
//   3     H x W   (H - 1 - y, W - 1 - x)  mirror about the other diagonal
//   4     W x H   (W - 1 - x, H - 1 - y)  half turn
//   5     W x H   (W - 1 - x, y)          left-right mirror
//   6     W x H   (x, y)                  copy
//   7     W x H   (W - 1 - x, H - 1 - y)  half turn again: stored orientations written with this
//                                         code expect it, so it is not a top-bottom mirror
template <class P>
CtbImageT<P>* CtbImageT<P>::Transform(int code) const {
  if (code < 0 || code > 7) return nullptr;
  const bool exchangesSides = code <= 3;
  CtbImageT* result = exchangesSides ? NewImage(m_height, m_width) : NewImage(m_width, m_height);
  if (!result || result->IsEmpty()) return result;
  switch (code) {
    case 0: TransposeInto(*this, *result, false, true); break;
    case 1: TransposeInto(*this, *result, false, false); break;
    case 2: TransposeInto(*this, *result, true, false); break;
    case 3: TransposeInto(*this, *result, true, true); break;
    case 4:
    case 7: MirrorInto(*this, *result, true, true); break;
    case 5: MirrorInto(*this, *result, true, false); break;
    case 6: MirrorInto(*this, *result, false, false); break;
  }
  return result;
}

template <class P>
void CtbImageT<P>::FlipVertical() {
  if (m_height < 2) return;
  std::vector<unsigned char> temporary(static_cast<size_t>(m_rowBytes));
  for (int i = 0; i < m_height / 2; ++i) {
    unsigned char* a = RowAddress(i);
    unsigned char* b = RowAddress(m_height - 1 - i);
    std::memcpy(temporary.data(), a, temporary.size());
    std::memcpy(a, b, temporary.size());
    std::memcpy(b, temporary.data(), temporary.size());
  }
}

template <class P>
P CtbImageT<P>::GetPixelBilinear(double x, double y) const
  requires(!std::is_same_v<P, CtbGrayT<float>>)
{
  if (!(x >= 0 && x < m_width && y >= 0 && y < m_height)) return ZeroPixel<P>();
  const int xi = int(x), yi = int(y);
  if (xi >= m_width - 1 || yi >= m_height - 1) return Row(yi)[xi];
  const double fx = x - xi, fy = y - yi;
  const P* row0 = Row(yi);
  if (fx == 0 && fy == 0) return row0[xi];
  const P* row1 = Row(yi + 1);
  const P zero = ZeroPixel<P>();
  const P& p01 = fx != 0 ? row0[xi + 1] : zero;
  const P& p10 = fy != 0 ? row1[xi] : zero;
  const P& p11 = fx != 0 && fy != 0 ? row1[xi + 1] : zero;
  return Interpolate(row0[xi], p01, p10, p11, fx, fy);
}

template <class P>
plat::QtGWorldPtr CtbImageT<P>::CreateQuickTimeWorld() {
  uint32_t format = 0;
  if constexpr (Traits::kId == kPixelGray8) format = plat::kQtPixelFormat8;
  if constexpr (Traits::kId == kPixelColor) format = plat::kQtPixelFormat24;
  if constexpr (Traits::kId == kPixelRGBA) format = plat::kQtPixelFormatBGRA;
  plat::QtRect bounds;
  bounds.bottom = int16_t(m_height);
  bounds.right = int16_t(m_width);
  plat::QtGWorldPtr world = nullptr;
  // Callers check the world, not the code: without QuickTime the world stays null.
  plat::QtNewGWorldFromPtr(&world, format, bounds, nullptr, nullptr, 0, m_bits, m_rowBytes);
  return world;
}

#define VELQUIN_IMAGE_OPERATIONS(P)                                                    \
  template CtbImageT<P>* CtbImageT<P>::Crop(int, int, int, int, CtbMemHeap*) const;    \
  template CtbImageT<P>* CtbImageT<P>::Resample(int, int, CtbMemHeap*) const;          \
  template CtbImageT<P>* CtbImageT<P>::ResampleRegion(int, int, int, int, int, int, CtbMemHeap*) const; \
  template CtbImageT<P>* CtbImageT<P>::Rotate90() const;                               \
  template CtbImageT<P>* CtbImageT<P>::Rotate270() const;                              \
  template CtbImageT<P>* CtbImageT<P>::Transform(int) const;                           \
  template void CtbImageT<P>::FlipVertical();                                          \
  template plat::QtGWorldPtr CtbImageT<P>::CreateQuickTimeWorld();

#define VELQUIN_IMAGE_SAMPLER(P) template P CtbImageT<P>::GetPixelBilinear(double, double) const;

VELQUIN_IMAGE_OPERATIONS(CtbGrayT<unsigned char>)
VELQUIN_IMAGE_OPERATIONS(CtbColor)
VELQUIN_IMAGE_OPERATIONS(CtbRGBA)
VELQUIN_IMAGE_OPERATIONS(CtbGrayT<unsigned short>)
VELQUIN_IMAGE_OPERATIONS(CtbColor16)
VELQUIN_IMAGE_OPERATIONS(CtbRGBA16)
VELQUIN_IMAGE_OPERATIONS(CtbGrayT<float>)
VELQUIN_IMAGE_SAMPLER(CtbGrayT<unsigned char>)
VELQUIN_IMAGE_SAMPLER(CtbColor)
VELQUIN_IMAGE_SAMPLER(CtbRGBA)
VELQUIN_IMAGE_SAMPLER(CtbGrayT<unsigned short>)
VELQUIN_IMAGE_SAMPLER(CtbColor16)
VELQUIN_IMAGE_SAMPLER(CtbRGBA16)
