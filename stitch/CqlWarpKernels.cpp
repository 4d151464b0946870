#include "stitch/CqlWarpKernels.h"

#include <cstring>
#include <type_traits>

#include "core/CtbProcessor.h"
#include "geometry/CtbImageLMSHomog.h"
#include "stitch/PairEqualization.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELQUIN_X86_KERNELS 1
#endif

namespace cqlwarp {

ShotSource SourceOf(const CtbImage* image, const CtbImage* overlay, const CtbIndexTableMap* equalization,
                    float equalizationFactor, int outputChannels, int outputBits, int layerMode,
                    const CtbGreyImage* mask) {
  ShotSource s;
  s.image = image;
  s.imageType = image->GetPixelType();
  s.overlay = overlay;
  s.overlayType = overlay != nullptr ? overlay->GetPixelType() : PixelTypeId(0);
  s.mask = mask;
  s.equalization = equalization;
  s.equalizationFactor = equalizationFactor;
  s.layerMode = layerMode;
  s.outputChannels = outputChannels;
  s.outputBits = outputBits;
  s.width = image->GetWidth();
  s.height = image->GetHeight();
  return s;
}

bool ProgressRecord::Replay(CtbComputationProgress_Itf& sink) const {
  for (int n : entries_) {
    for (int i = 0; i < n; ++i) sink.AddProgress(1);
    if (!sink.ContinueProcess()) return false;
  }
  for (int i = 0; i < pending_; ++i) sink.AddProgress(1);
  return true;
}

namespace {

using Grey8 = CtbGrayT<unsigned char>;
using Grey16 = CtbGrayT<unsigned short>;

template <class P>
constexpr bool kIsGrey = std::is_same_v<P, Grey8> || std::is_same_v<P, Grey16>;
template <class P>
constexpr bool kHasAlpha = std::is_same_v<P, CtbRGBA> || std::is_same_v<P, CtbRGBA16>;
template <class P>
constexpr int kBits = PixelTraits<P>::kBitsPerChannel;

// What the layer rules make of a sample.
enum LayerAction { kSkip, kAdd, kClearThenAdd };

// Priority content (an opaque overlay, a mode-2 shot) replaces normal and background content;
// background content (mode 3) only fills pixels that nothing else covers; normal content blends with
// normal content. `state` is the pixel's layer state and takes its new value.
inline LayerAction LayerRule(int mode, bool valid, unsigned char& state) {
  if (mode == 0 || (mode == 1 && !valid)) {
    if (state == 2) return kSkip;
    const LayerAction action = state == 3 ? kClearThenAdd : kAdd;
    state = 1;
    return action;
  }
  if (!valid) return kSkip;
  if (mode == 1 || mode == 2) {
    const LayerAction action = state == 1 || state == 3 ? kClearThenAdd : kAdd;
    state = 2;
    return action;
  }
  if (mode == 3) {
    if (state == 1 || state == 2) return kSkip;
    state = 3;
    return kAdd;
  }
  return kAdd;
}

inline void ClearPixel(const CqlAccumulators& t, int dx, int dy) {
  t.weights->Row(dy)[dx].value = 0;
  for (int c = 0; c < t.channelCount; ++c) t.channels[c]->Row(dy)[dx].value = 0;
}

inline void AddTo(const CqlAccumulators& t, int c, int dx, int dy, float v) { t.channels[c]->Row(dy)[dx].value += v; }

// The sample multiplier: values of another depth than the output's are scaled to it.
inline float Multiplier(float weight, int sampledBits, int outputBits) {
  if (sampledBits == outputBits) return weight;
  return outputBits > sampledBits ? weight * 256.0f : weight * (1.0f / 256.0f);
}

template <class P>
inline void AddPixel(const P& p, float k, const CqlAccumulators& t, int dx, int dy) {
  const int n = t.channelCount;
  if constexpr (kIsGrey<P>) {
    const float v = float(p.value) * k;
    for (int c = 0; c < n; ++c) AddTo(t, c, dx, dy, v);
  } else {
    const double luminance = 0.114 * p.blue + 0.299 * p.red + 0.587 * p.green;
    if (n == 1) {
      AddTo(t, 0, dx, dy, float(luminance) * k);
      return;
    }
    AddTo(t, 0, dx, dy, float(p.red) * k);
    AddTo(t, 1, dx, dy, float(p.green) * k);
    AddTo(t, 2, dx, dy, float(p.blue) * k);
    if (n == 4) {
      if constexpr (kHasAlpha<P>) AddTo(t, 3, dx, dy, float(p.alpha) * k);
      else AddTo(t, 3, dx, dy, float(luminance) * k);
    }
  }
}

// The image's bilinear sample at (x, y), as CtbImageT::GetPixelBilinear gives it. For 8-bit colour,
// the most common shot, the lookup is done here, inline: outside the image the zero pixel, on the
// last column or row the pixel itself, elsewhere the four neighbours by weights in 256ths (a weight
// of 0 leaves its neighbour out, as the image's lookup does by passing the zero pixel for it).
template <class P>
inline P SampleBilinear(const CtbImageT<P>& image, double x, double y) {
  if constexpr (std::is_same_v<P, CtbColor>) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (!(x >= 0 && x < w && y >= 0 && y < h)) return CtbColor(0, 0, 0);
    const int xi = int(x), yi = int(y);
    const CtbColor* row0 = image.Row(yi);
    if (xi >= w - 1 || yi >= h - 1) return row0[xi];
    const CtbColor* row1 = image.Row(yi + 1);
    const int wx1 = int((x - xi) * 256 + 0.5), wy1 = int((y - yi) * 256 + 0.5);
    const int wx0 = 256 - wx1, wy0 = 256 - wy1;
    const CtbColor a = row0[xi], b = row0[xi + 1], c = row1[xi], d = row1[xi + 1];
    const auto mix = [&](int pa, int pb, int pc, int pd) {
      return uint8_t((wy0 * (wx0 * pa + wx1 * pb) + wy1 * (wx0 * pc + wx1 * pd)) >> 16);
    };
    return CtbColor(mix(a.red, b.red, c.red, d.red), mix(a.green, b.green, c.green, d.green),
                    mix(a.blue, b.blue, c.blue, d.blue));
  } else {
    return image.GetPixelBilinear(x, y);
  }
}

// The normal path: the shot's own sample, with its pair equalization for colour images.
template <class P>
inline void AddNormal(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                      float weight, const CqlAccumulators& t) {
  t.weights->Row(dy)[dx].value += weight;
  const float k = Multiplier(weight, kBits<P>, shot.outputBits);
  P p = SampleBilinear(image, x, y);
  if constexpr (std::is_same_v<P, CtbColor>) {
    if (shot.equalization != nullptr)
      ApplyPairEqualization(shot.equalization, p, shot.equalizationFactor, int(x), int(y), -1, -1);
  } else if constexpr (std::is_same_v<P, CtbColor16>) {
    if (shot.equalization != nullptr)
      ApplyPairEqualization16(shot.equalization, p, shot.equalizationFactor, int(x), int(y), -1, -1);
  }
  AddPixel(p, k, t, dx, dy);
}

// The valid path: the validity image's own sample, already taken, without equalization.
template <class Q>
inline void AddValid(const ShotSource& shot, const Q& p, double weight, int dx, int dy, const CqlAccumulators& t) {
  t.weights->Row(dy)[dx].value += float(weight);
  AddPixel(p, Multiplier(float(weight), kBits<Q>, shot.outputBits), t, dx, dy);
}

// Whether a sample of the validity image is opaque content; grey and colour images always are. The
// sample is left in `p`.
template <class Q>
inline bool SampleValidity(const CtbImageT<Q>& image, double x, double y, Q& p) {
  p = image.GetPixelBilinear(x, y);
  if constexpr (std::is_same_v<Q, CtbRGBA>) return p.alpha > 127;
  else if constexpr (std::is_same_v<Q, CtbRGBA16>) return p.alpha > 32767;
  else return true;
}

// Calls f with the image as its pixel type; false for a type that cannot be sampled.
template <class F>
bool WithPixelType(const CtbImage* image, PixelTypeId type, F&& f) {
  switch (type) {
    case kPixelGray8: f(*static_cast<const CtbImageT<Grey8>*>(image)); return true;
    case kPixelColor: f(*static_cast<const CtbImageT<CtbColor>*>(image)); return true;
    case kPixelRGBA: f(*static_cast<const CtbImageT<CtbRGBA>*>(image)); return true;
    case kPixelGray16: f(*static_cast<const CtbImageT<Grey16>*>(image)); return true;
    case kPixelColor16: f(*static_cast<const CtbImageT<CtbColor16>*>(image)); return true;
    case kPixelRGBA16: f(*static_cast<const CtbImageT<CtbRGBA16>*>(image)); return true;
    default: return false;
  }
}

// Layer modes other than 0: decides validity on the overlay (mode 1) or the shot image, then adds.
template <class P>
void AccumulateLayered(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                       float weight, const CqlAccumulators& t) {
  unsigned char& state = t.layers->Row(dy)[dx].value;
  const bool fromOverlay = shot.layerMode == 1;
  const CtbImage* validityImage = fromOverlay ? shot.overlay : shot.image;
  const PixelTypeId validityType = fromOverlay ? shot.overlayType : shot.imageType;
  bool handled = false;
  if (validityImage != nullptr) {
    handled = WithPixelType(validityImage, validityType, [&](const auto& v) {
      typename std::remove_cvref_t<decltype(v)>::Pixel p;
      const bool valid = SampleValidity(v, x, y, p);
      const LayerAction action = LayerRule(shot.layerMode, valid, state);
      if (action == kSkip) return;
      if (action == kClearThenAdd) ClearPixel(t, dx, dy);
      if (valid) AddValid(shot, p, weight, dx, dy, t);
      else AddNormal(shot, image, x, y, dx, dy, weight, t);
    });
  }
  if (handled) return;
  // No validity image that can be sampled (a mode-1 shot without an overlay): never valid.
  const LayerAction action = LayerRule(shot.layerMode, false, state);
  if (action == kSkip) return;
  if (action == kClearThenAdd) ClearPixel(t, dx, dy);
  AddNormal(shot, image, x, y, dx, dy, weight, t);
}

template <class P>
inline void AccumulateTyped(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                            float weight, const CqlAccumulators& t) {
  if (shot.layerMode != 0) {
    AccumulateLayered(shot, image, x, y, dx, dy, weight, t);
    return;
  }
  unsigned char& state = t.layers->Row(dy)[dx].value;
  if (state == 2) return;
  if (state == 3) ClearPixel(t, dx, dy);
  state = 1;
  AddNormal(shot, image, x, y, dx, dy, weight, t);
}

template <class P>
inline void AddSourcePointTyped(const ShotSource& shot, const CtbImageT<P>& image, double x, double y, int dx, int dy,
                                const CqlAccumulators& t) {
  double m = 0;
  if (shot.mask != nullptr) {
    m = shot.mask->GetPixelBilinear(x, y).value;
    if (m == 255) return;
  }
  const float weight = float((1 - m / 255) * std::min({x, shot.width - x, y, shot.height - y}));
  AccumulateTyped(shot, image, x, y, dx, dy, weight, t);
}

template <class P, class Progress>
void HomographyLoop(const ShotSource& shot, const CtbImageT<P>& image, const CtbMatrix33& h, int bx, int by, int x0,
                    int y0, int x1, int y1, const CqlAccumulators& t, Progress& progress) {
  const int xEnd = std::min(bx + CqlWarper::kBlockSize, x1), yEnd = std::min(by + CqlWarper::kBlockSize, y1);
  const float xMax = float(shot.width - 1), yMax = float(shot.height - 1);
  const double* m = h.m;
  for (int x = bx; x < xEnd; ++x) {
    // The homogeneous point of (x, by), stepped down the column by the matrix's second column.
    double X = m[0] * x + m[1] * by + m[2];
    double Y = m[3] * x + m[4] * by + m[5];
    double Z = m[6] * x + m[7] * by + m[8];
    for (int y = by; y < yEnd; ++y) {
      const float sx = float(X / Z), sy = float(Y / Z);
      if (sx >= 0 && sx <= xMax && sy >= 0 && sy <= yMax) AddSourcePointTyped(shot, image, sx, sy, x - x0, y - y0, t);
      progress.AddPixel();
      X += m[1];
      Y += m[4];
      Z += m[7];
    }
    progress.Ask();
  }
}

template <class P, class Progress>
void BilinearLoop(const ShotSource& shot, const CtbImageT<P>& image, const CtbVect2<double> c[4], int bx, int by,
                  int x0, int y0, int x1, int y1, const CqlAccumulators& t, Progress& progress) {
  const int xEnd = std::min(bx + CqlWarper::kBlockSize, x1), yEnd = std::min(by + CqlWarper::kBlockSize, y1);
  const double xMax = shot.width - 1, yMax = shot.height - 1;
  for (int x = bx; x < xEnd; ++x) {
    const double s = double(x - bx) / CqlWarper::kBlockSize;
    for (int y = by; y < yEnd; ++y) {
      const double r = double(y - by) / CqlWarper::kBlockSize;
      const double sx = (1 - s) * (1 - r) * c[0].x + s * (1 - r) * c[1].x + s * r * c[2].x + (1 - s) * r * c[3].x;
      const double sy = (1 - s) * (1 - r) * c[0].y + s * (1 - r) * c[1].y + s * r * c[2].y + (1 - s) * r * c[3].y;
      if (sx >= 0 && sx <= xMax && sy >= 0 && sy <= yMax) AddSourcePointTyped(shot, image, sx, sy, x - x0, y - y0, t);
      progress.AddPixel();
    }
    progress.Ask();
  }
}

// The source point of block pixel (x, y) between the block's four source corners, at s = (x - bx) / 20
// and r = (y - by) / 20; the same whichever way the block is walked.
inline void BlockPoint(const CtbVect2<double> c[4], double s, double r, double& sx, double& sy) {
  sx = (1 - s) * (1 - r) * c[0].x + s * (1 - r) * c[1].x + s * r * c[2].x + (1 - s) * r * c[3].x;
  sy = (1 - s) * (1 - r) * c[0].y + s * (1 - r) * c[1].y + s * r * c[2].y + (1 - s) * r * c[3].y;
}

// The accumulators of one region row, for the plain path below.
struct SumsRow {
  CtbGrayT<float>* channels[3];
  CtbGrayT<float>* weights;
  CtbGrayT<unsigned char>* layers;
};

// Whether a shot's samples take the plain path: an 8-bit colour shot of layer mode 0 without mask or
// pair equalization into three 8-bit channels, which is what a stitch of photos renders.
template <class P>
bool IsPlain(const ShotSource& shot, const CqlAccumulators& t) {
  return std::is_same_v<P, CtbColor> && shot.layerMode == 0 && shot.mask == nullptr && shot.equalization == nullptr &&
         shot.outputBits == 8 && t.channelCount == 3;
}

// AddSourcePointTyped on the plain path, with the row's accumulators at hand: no mask (the weight is
// the distance to the image border), the layer rule of mode 0, and the sample added unscaled.
inline void AddPlainColour(const ShotSource& shot, const CtbImageT<CtbColor>& image, double x, double y, int dx,
                           const SumsRow& row) {
  const float weight = float(std::min({x, shot.width - x, y, shot.height - y}));
  unsigned char& state = row.layers[dx].value;
  if (state == 2) return;
  if (state == 3) {
    row.weights[dx].value = 0;
    for (int c = 0; c < 3; ++c) row.channels[c][dx].value = 0;
  }
  state = 1;
  row.weights[dx].value += weight;
  const CtbColor p = SampleBilinear(image, x, y);
  row.channels[0][dx].value += float(p.red) * weight;
  row.channels[1][dx].value += float(p.green) * weight;
  row.channels[2][dx].value += float(p.blue) * weight;
}

// The products of the bilinear weights of one row of a block, r = (y - by) / 20, for each of its
// columns at s = (x - bx) / 20: the four factors BlockPoint multiplies its corners by, in its order.
struct BlockRowWeights {
  double a[CqlWarper::kBlockSize], b[CqlWarper::kBlockSize], c[CqlWarper::kBlockSize], d[CqlWarper::kBlockSize];

  void Set(double r) {
    for (int i = 0; i < CqlWarper::kBlockSize; ++i) {
      const double s = double(i) / CqlWarper::kBlockSize;
      a[i] = (1 - s) * (1 - r);
      b[i] = s * (1 - r);
      c[i] = s * r;
      d[i] = (1 - s) * r;
    }
  }
};

// Where a shot's rows lie for the vector row: row y at base + y * stride bytes (the stride negative
// for rows stored bottom up), all of the image within 1 GB of the base; null base when the rows lie
// otherwise.
struct RowLayout {
  const unsigned char* base = nullptr;
  int stride = 0;
};

RowLayout LayoutOf(const CtbImageT<CtbColor>& image) {
  RowLayout layout;
  const int h = image.GetHeight();
  if (h < 2 || image.GetWidth() < 2) return layout;
  const auto* base = reinterpret_cast<const unsigned char*>(image.Row(0));
  const int64_t stride = reinterpret_cast<const unsigned char*>(image.Row(1)) - base;
  const int64_t rowBytes = stride < 0 ? -stride : stride;
  if (rowBytes < int64_t(3) * image.GetWidth() || rowBytes * h > (int64_t(1) << 30)) return layout;
  for (int y = 2; y < h; ++y)
    if (reinterpret_cast<const unsigned char*>(image.Row(y)) != base + stride * y) return layout;
  layout.base = base;
  layout.stride = int(stride);
  return layout;
}

// The source point of pixel i of one row of a bilinear block, as BlockPoint makes it: each corner
// times its weight, added in the corners' order.
inline void PlainRowPoint(const CtbVect2<double> corners[4], const BlockRowWeights& w, int i, double& sx,
                          double& sy) {
  sx = w.a[i] * corners[0].x + w.b[i] * corners[1].x + w.c[i] * corners[2].x + w.d[i] * corners[3].x;
  sy = w.a[i] * corners[0].y + w.b[i] * corners[1].y + w.c[i] * corners[2].y + w.d[i] * corners[3].y;
}

// One pixel of the plain path: its sample added when its source point lies in the image.
inline void PlainRowPixel(const ShotSource& shot, const CtbImageT<CtbColor>& image, double sx, double sy, int dx,
                          const SumsRow& row) {
  if (sx >= 0 && sx <= shot.width - 1 && sy >= 0 && sy <= shot.height - 1) AddPlainColour(shot, image, sx, sy, dx, row);
}

#ifdef VELQUIN_X86_KERNELS
// Adds four values to four consecutive sums where `keep` is set; the others keep their bits.
__attribute__((target("avx2"))) inline void AddLanes(CtbGrayT<float>* plane, __m128 value, __m128 keep) {
  float* const sums = &plane->value;
  const __m128 old = _mm_loadu_ps(sums);
  _mm_storeu_ps(sums, _mm_blendv_ps(old, _mm_add_ps(old, value), keep));
}

// The bilinear mix of the channel at bit `Shift` of four pixels' neighbours, as SampleBilinear mixes
// it: (wy0 * (wx0 * a + wx1 * b) + wy1 * (wx0 * c + wx1 * d)) >> 16.
template <int Shift>
__attribute__((target("avx2"))) inline __m128i MixLanes(__m128i pa, __m128i pb, __m128i pc, __m128i pd, __m128i wx0,
                                                        __m128i wx1, __m128i wy0, __m128i wy1) {
  const __m128i byteMask = _mm_set1_epi32(0xff);
  const __m128i a = _mm_and_si128(_mm_srli_epi32(pa, Shift), byteMask);
  const __m128i b = _mm_and_si128(_mm_srli_epi32(pb, Shift), byteMask);
  const __m128i c = _mm_and_si128(_mm_srli_epi32(pc, Shift), byteMask);
  const __m128i d = _mm_and_si128(_mm_srli_epi32(pd, Shift), byteMask);
  const __m128i top = _mm_add_epi32(_mm_mullo_epi32(wx0, a), _mm_mullo_epi32(wx1, b));
  const __m128i bottom = _mm_add_epi32(_mm_mullo_epi32(wx0, c), _mm_mullo_epi32(wx1, d));
  return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(wy0, top), _mm_mullo_epi32(wy1, bottom)), 16);
}

// Pixels of one row of a bilinear block on the plain path, four at a time, as PlainBilinearRow makes
// each of them one by one: the source points, bounds, border weights, bilinear weights in 256ths and
// the mixes of the four neighbours in the same operations on four lanes, the sums added where the
// point lies in the image. Four pixels of which one lies on the image's last row or column, or lands
// on a pixel that priority or background content holds, go one by one. Returns the pixels done (a
// multiple of four).
__attribute__((target("avx2"))) int PlainBilinearRowAvx2(const ShotSource& shot, const CtbImageT<CtbColor>& image,
                                                         const RowLayout& layout, const CtbVect2<double> corners[4],
                                                         const BlockRowWeights& w, int n, int dx0,
                                                         const SumsRow& row) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d xMax = _mm256_set1_pd(double(shot.width - 1)), yMax = _mm256_set1_pd(double(shot.height - 1));
  const __m256d width = _mm256_set1_pd(double(shot.width)), height = _mm256_set1_pd(double(shot.height));
  const __m256d x0 = _mm256_set1_pd(corners[0].x), x1 = _mm256_set1_pd(corners[1].x);
  const __m256d x2 = _mm256_set1_pd(corners[2].x), x3 = _mm256_set1_pd(corners[3].x);
  const __m256d y0 = _mm256_set1_pd(corners[0].y), y1 = _mm256_set1_pd(corners[1].y);
  const __m256d y2 = _mm256_set1_pd(corners[2].y), y3 = _mm256_set1_pd(corners[3].y);
  const __m256d scale = _mm256_set1_pd(256.0), half = _mm256_set1_pd(0.5);
  const __m128i lastX = _mm_set1_epi32(shot.width - 2), lastY = _mm_set1_epi32(shot.height - 2);
  const __m128i three = _mm_set1_epi32(3), strideLanes = _mm_set1_epi32(layout.stride);
  const __m128i full = _mm_set1_epi32(256);
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const unsigned char* const rowA = layout.base;
  const unsigned char* const rowB = layout.base + 2;
  const unsigned char* const rowC = layout.base + layout.stride;
  const unsigned char* const rowD = layout.base + layout.stride + 2;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d a = _mm256_loadu_pd(w.a + i), b = _mm256_loadu_pd(w.b + i);
    const __m256d c = _mm256_loadu_pd(w.c + i), d = _mm256_loadu_pd(w.d + i);
    const __m256d sx = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, x0), _mm256_mul_pd(b, x1)), _mm256_mul_pd(c, x2)),
        _mm256_mul_pd(d, x3));
    const __m256d sy = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, y0), _mm256_mul_pd(b, y1)), _mm256_mul_pd(c, y2)),
        _mm256_mul_pd(d, y3));
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(sx, zero, _CMP_GE_OQ), _mm256_cmp_pd(sx, xMax, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(sy, zero, _CMP_GE_OQ), _mm256_cmp_pd(sy, yMax, _CMP_LE_OQ)));
    const int insideBits = _mm256_movemask_pd(inside);
    if (insideBits == 0) continue;
    const int dx = dx0 + i;
    unsigned char* const states = &row.layers[dx].value;
    // Lanes outside the image are sampled at the image's first pixel and leave their sums as they are.
    const __m128i insideLanes =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(inside), lowHalves));
    const __m128i xi = _mm_and_si128(_mm256_cvttpd_epi32(sx), insideLanes);
    const __m128i yi = _mm_and_si128(_mm256_cvttpd_epi32(sy), insideLanes);
    const int edgeBits =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpgt_epi32(xi, lastX), _mm_cmpgt_epi32(yi, lastY))));
    bool held = false;
    for (int k = 0; k < 4; ++k) held = held || ((insideBits >> k & 1) != 0 && states[k] > 1);
    if (edgeBits != 0 || held) {
      alignas(32) double px[4], py[4];
      _mm256_store_pd(px, sx);
      _mm256_store_pd(py, sy);
      for (int k = 0; k < 4; ++k) PlainRowPixel(shot, image, px[k], py[k], dx + k, row);
      continue;
    }
    // The weight: min({x, width - x, y, height - y}), the first of equal ones, in single precision.
    __m256d least = sx;
    least = _mm256_min_pd(_mm256_sub_pd(width, sx), least);
    least = _mm256_min_pd(sy, least);
    least = _mm256_min_pd(_mm256_sub_pd(height, sy), least);
    const __m128 weight = _mm256_cvtpd_ps(least);
    const __m128i wx1 = _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(sx, _mm256_cvtepi32_pd(xi)), scale), half));
    const __m128i wy1 = _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(sy, _mm256_cvtepi32_pd(yi)), scale), half));
    const __m128i wx0 = _mm_sub_epi32(full, wx1), wy0 = _mm_sub_epi32(full, wy1);
    const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(yi, strideLanes), _mm_mullo_epi32(xi, three));
    // Each neighbour's blue, green and red in the low three bytes of its lane: the pixel's own four
    // bytes reach into the next one; its right neighbour's are read from a byte before it.
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), offset);
    const auto load = [](const unsigned char* p) {
      int v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    const __m128i pa = _mm_setr_epi32(load(rowA + at[0]), load(rowA + at[1]), load(rowA + at[2]), load(rowA + at[3]));
    const __m128i pb = _mm_srli_epi32(
        _mm_setr_epi32(load(rowB + at[0]), load(rowB + at[1]), load(rowB + at[2]), load(rowB + at[3])), 8);
    const __m128i pc = _mm_setr_epi32(load(rowC + at[0]), load(rowC + at[1]), load(rowC + at[2]), load(rowC + at[3]));
    const __m128i pd = _mm_srli_epi32(
        _mm_setr_epi32(load(rowD + at[0]), load(rowD + at[1]), load(rowD + at[2]), load(rowD + at[3])), 8);
    const __m128 keep = _mm_castsi128_ps(insideLanes);
    AddLanes(row.weights + dx, weight, keep);
    // Blue is the pixel's first byte and the sums' third channel.
    AddLanes(row.channels[2] + dx, _mm_mul_ps(_mm_cvtepi32_ps(MixLanes<0>(pa, pb, pc, pd, wx0, wx1, wy0, wy1)), weight),
             keep);
    AddLanes(row.channels[1] + dx, _mm_mul_ps(_mm_cvtepi32_ps(MixLanes<8>(pa, pb, pc, pd, wx0, wx1, wy0, wy1)), weight),
             keep);
    AddLanes(row.channels[0] + dx,
             _mm_mul_ps(_mm_cvtepi32_ps(MixLanes<16>(pa, pb, pc, pd, wx0, wx1, wy0, wy1)), weight), keep);
    for (int k = 0; k < 4; ++k)
      if ((insideBits >> k & 1) != 0) states[k] = 1;
  }
  return i;
}
#endif

// Pixels [0, n) of one row of a bilinear block on the plain path, the first at region column dx0:
// each one's source point (as BlockPoint makes it), then its sample. With `layout` (rows at a fixed
// stride) and AVX2 at hand, four pixels at a time.
void PlainBilinearRow(const ShotSource& shot, const CtbImageT<CtbColor>& image, const RowLayout* layout,
                      const CtbVect2<double> corners[4], const BlockRowWeights& w, int n, int dx0,
                      const SumsRow& row) {
  int i = 0;
#ifdef VELQUIN_X86_KERNELS
  if (layout != nullptr) i = PlainBilinearRowAvx2(shot, image, *layout, corners, w, n, dx0, row);
#else
  (void)layout;
#endif
  for (; i < n; ++i) {
    double sx, sy;
    PlainRowPoint(corners, w, i, sx, sy);
    PlainRowPixel(shot, image, sx, sy, dx0 + i, row);
  }
}


// The strip walk: row by row across the strip's blocks, so that the sums and the source are read along
// their rows. Each pixel is mapped exactly as the block-by-block walk maps it (a homography block keeps
// each column's homogeneous point and steps it down the column); the reports are gathered per column
// of blocks in the order that walk makes them. `image` null: nothing is added, pixels still count.
template <class P>
void WalkStrip(const ShotSource& shot, const CtbImageT<P>* image, const StripBlock* blocks, int stripColumns,
               int blockRows, int firstX, int x0, int y0, int x1, int y1, const PixelMap& pixels,
               const CqlAccumulators& t, ProgressRecord* records) {
  constexpr int kBlock = CqlWarper::kBlockSize;
  stripColumns = std::min(stripColumns, kMaxStripColumns);
  const double xMax = shot.width - 1, yMax = shot.height - 1;
  const float xMaxF = float(shot.width - 1), yMaxF = float(shot.height - 1);
  double X[kMaxStripColumns][kBlock], Y[kMaxStripColumns][kBlock], Z[kMaxStripColumns][kBlock];
  unsigned char counts[kMaxStripColumns][kBlock];
  BlockRowWeights weights;
  const bool plain = image != nullptr && IsPlain<P>(shot, t);
  RowLayout layout;
  if constexpr (std::is_same_v<P, CtbColor>) {
    if (plain && VectorCodeWithAvx2()) layout = LayoutOf(*image);
  }
  const RowLayout* const vectorLayout = layout.base != nullptr ? &layout : nullptr;
  for (int j = 0; j < blockRows; ++j) {
    const int by = y0 + j * kBlock, yEnd = std::min(by + kBlock, y1);
    const StripBlock* row = blocks + size_t(j) * stripColumns;
    bool any = false, anyBilinear = false;
    for (int c = 0; c < stripColumns; ++c) {
      const StripBlock& b = row[c];
      const int bx = firstX + c * kBlock, xEnd = std::min(bx + kBlock, x1);
      anyBilinear = anyBilinear || b.kind == StripBlock::kBilinear;
      if (b.kind == StripBlock::kHomography) {
        const double* m = b.homography.m;
        for (int x = bx; x < xEnd; ++x) {
          X[c][x - bx] = m[0] * x + m[1] * by + m[2];
          Y[c][x - bx] = m[3] * x + m[4] * by + m[5];
          Z[c][x - bx] = m[6] * x + m[7] * by + m[8];
        }
      } else if (b.kind == StripBlock::kPixels) {
        std::fill_n(counts[c], kBlock, 0);
      }
      any = any || b.kind != StripBlock::kSkip;
    }
    if (!any) continue;
    for (int y = by; y < yEnd; ++y) {
      const double r = double(y - by) / kBlock;
      SumsRow sums{};
      if (plain) {
        for (int c = 0; c < 3; ++c) sums.channels[c] = t.channels[c]->Row(y - y0);
        sums.weights = t.weights->Row(y - y0);
        sums.layers = t.layers->Row(y - y0);
        if (anyBilinear) weights.Set(r);
      }
      for (int c = 0; c < stripColumns; ++c) {
        const StripBlock& b = row[c];
        const int bx = firstX + c * kBlock, xEnd = std::min(bx + kBlock, x1);
        switch (b.kind) {
          case StripBlock::kSkip: break;
          case StripBlock::kBilinear:
            if constexpr (std::is_same_v<P, CtbColor>) {
              if (plain) {
                PlainBilinearRow(shot, *image, vectorLayout, b.corners, weights, xEnd - bx, bx - x0, sums);
                break;
              }
            }
            for (int x = bx; x < xEnd; ++x) {
              const double s = double(x - bx) / kBlock;
              double sx, sy;
              BlockPoint(b.corners, s, r, sx, sy);
              if (image == nullptr || !(sx >= 0 && sx <= xMax && sy >= 0 && sy <= yMax)) continue;
              if constexpr (std::is_same_v<P, CtbColor>) {
                if (plain) {
                  AddPlainColour(shot, *image, sx, sy, x - x0, sums);
                  continue;
                }
              }
              AddSourcePointTyped(shot, *image, sx, sy, x - x0, y - y0, t);
            }
            break;
          case StripBlock::kHomography: {
            const double* m = b.homography.m;
            for (int x = bx; x < xEnd; ++x) {
              const int i = x - bx;
              const float sx = float(X[c][i] / Z[c][i]), sy = float(Y[c][i] / Z[c][i]);
              if (image != nullptr && sx >= 0 && sx <= xMaxF && sy >= 0 && sy <= yMaxF) {
                if constexpr (std::is_same_v<P, CtbColor>) {
                  if (plain) AddPlainColour(shot, *image, sx, sy, x - x0, sums);
                  else AddSourcePointTyped(shot, *image, sx, sy, x - x0, y - y0, t);
                } else {
                  AddSourcePointTyped(shot, *image, sx, sy, x - x0, y - y0, t);
                }
              }
              X[c][i] += m[1];
              Y[c][i] += m[4];
              Z[c][i] += m[7];
            }
            break;
          }
          case StripBlock::kPixels:
            for (int x = bx; x < xEnd; ++x) {
              double sx = 0, sy = 0;
              const PixelMap::Result mapped = pixels.map(pixels.context, x, y, sx, sy);
              if (mapped == PixelMap::kNone) continue;
              ++counts[c][x - bx];
              if (mapped != PixelMap::kInside || image == nullptr) continue;
              if constexpr (std::is_same_v<P, CtbColor>) {
                if (plain) {
                  AddPlainColour(shot, *image, sx, sy, x - x0, sums);
                  continue;
                }
              }
              AddSourcePointTyped(shot, *image, sx, sy, x - x0, y - y0, t);
            }
            break;
        }
      }
    }
    for (int c = 0; c < stripColumns; ++c) {
      const StripBlock& b = row[c];
      const int bx = firstX + c * kBlock, xEnd = std::min(bx + kBlock, x1);
      if (b.kind == StripBlock::kBilinear || b.kind == StripBlock::kHomography) {
        for (int x = bx; x < xEnd; ++x) records[c].AddColumn(yEnd - by);
      } else if (b.kind == StripBlock::kPixels) {
        for (int x = bx; x < xEnd; ++x) records[c].AddColumn(counts[c][x - bx]);
      }
    }
  }
  for (int c = 0; c < stripColumns; ++c) records[c].Ask();
}

}  // namespace

void AccumulateSample(const ShotSource& shot, double x, double y, int dx, int dy, float weight,
                      const CqlAccumulators& target) {
  WithPixelType(shot.image, shot.imageType,
                [&](const auto& image) { AccumulateTyped(shot, image, x, y, dx, dy, weight, target); });
}

template <class Progress>
void WarpBlockByHomography(const ShotSource& shot, const CtbMatrix33& h, int bx, int by, int x0, int y0, int x1,
                           int y1, const CqlAccumulators& target, Progress& progress) {
  const bool typed = WithPixelType(shot.image, shot.imageType, [&](const auto& image) {
    HomographyLoop(shot, image, h, bx, by, x0, y0, x1, y1, target, progress);
  });
  if (typed) return;
  // An image that cannot be sampled adds nothing, but its pixels are still reported.
  for (int x = bx; x < std::min(bx + CqlWarper::kBlockSize, x1); ++x) {
    for (int y = by; y < std::min(by + CqlWarper::kBlockSize, y1); ++y) progress.AddPixel();
    progress.Ask();
  }
}

template <class Progress>
void WarpBlockBilinear(const ShotSource& shot, const CtbVect2<double> corners[4], int bx, int by, int x0, int y0,
                       int x1, int y1, const CqlAccumulators& target, Progress& progress) {
  const bool typed = WithPixelType(shot.image, shot.imageType, [&](const auto& image) {
    BilinearLoop(shot, image, corners, bx, by, x0, y0, x1, y1, target, progress);
  });
  if (typed) return;
  for (int x = bx; x < std::min(bx + CqlWarper::kBlockSize, x1); ++x) {
    for (int y = by; y < std::min(by + CqlWarper::kBlockSize, y1); ++y) progress.AddPixel();
    progress.Ask();
  }
}

template void WarpBlockByHomography<DirectProgress>(const ShotSource&, const CtbMatrix33&, int, int, int, int, int,
                                                    int, const CqlAccumulators&, DirectProgress&);
template void WarpBlockBilinear<DirectProgress>(const ShotSource&, const CtbVect2<double>[4], int, int, int, int, int,
                                                int, const CqlAccumulators&, DirectProgress&);

void WarpStrip(const ShotSource& shot, const StripBlock* blocks, int stripColumns, int blockRows, int firstX, int x0,
               int y0, int x1, int y1, const PixelMap& pixels, const CqlAccumulators& target,
               ProgressRecord* records) {
  const bool typed = WithPixelType(shot.image, shot.imageType, [&](const auto& image) {
    WalkStrip(shot, &image, blocks, stripColumns, blockRows, firstX, x0, y0, x1, y1, pixels, target, records);
  });
  if (!typed)
    WalkStrip<Grey8>(shot, nullptr, blocks, stripColumns, blockRows, firstX, x0, y0, x1, y1, pixels, target, records);
}

bool BlockHomography(CtbImageLMSHomog& solver, const CtbVect2<double> outputCorners[4],
                     const CtbVect2<double> sourceCorners[4], CtbMatrix33& h) {
  if (!solver.Solve(std::span<const CtbVect2<double>>(outputCorners, 4),
                    std::span<const CtbVect2<double>>(sourceCorners, 4), true))
    return false;
  h = solver.GetResult();
  return true;
}

}  // namespace cqlwarp
