// Conversion between pixel types: one small per-pixel rule for every pair of types, run over the
// rows by one loop template, so that the only dispatch is one switch per image.
#include "image/CtbPixelConversion.h"

#include <cmath>
#include <cstring>

#include "core/CtbProcessor.h"
#include "image/RowBands.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELQUIN_X86_KERNELS 1
#endif

namespace {

using Gray8 = CtbGrayT<unsigned char>;
using Gray16 = CtbGrayT<unsigned short>;
using GrayF = CtbGrayT<float>;

// BT.601 luma in 15-bit fixed point; the rounding term rides in the blue table.
constexpr uint32_t kLumaRed = 9798, kLumaGreen = 19235, kLumaBlue = 3736, kLumaRound = 16384;

inline uint16_t Widen(uint8_t c) { return uint16_t(c * 257); }
inline uint8_t Narrow(uint16_t c) { return uint8_t(c >> 8); }

inline uint16_t Luma16(uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t v = (kLumaRed * r + kLumaGreen * g + kLumaBlue * b + kLumaRound) >> 15;
  return uint16_t(v > 65535 ? 65535 : v);
}

// The three products of the 8-bit luma, built once per conversion: a pixel then costs three
// lookups, two additions and a shift.
struct LumaTables {
  uint32_t red[256], green[256], blue[256];
  LumaTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      red[i] = i * kLumaRed;
      green[i] = i * kLumaGreen;
      blue[i] = kLumaRound + i * kLumaBlue;
    }
  }
  uint8_t operator()(uint8_t r, uint8_t g, uint8_t b) const {
    return uint8_t((red[r] + green[g] + blue[b]) >> 15);
  }
};

// Float to 8 bits: rounded by adding 0.5 and truncating, then the low eight bits (no clamping).
inline uint8_t FloatToByte(float value) {
  const double t = std::trunc(double(value) + 0.5);
  if (!(std::fabs(t) < 9.2e18)) return 0;  // not a number, or beyond any integer
  return uint8_t(int64_t(t));
}

// One rule per (source, target) pair. `Kind` says how the pair is handled: copied whole, converted
// pixel by pixel through Convert, or not converted (the target keeps what it was allocated with).
enum class Kind { kCopy, kConvert, kNone };

template <class S, class T>
struct Rule {
  static constexpr Kind kKind = std::is_same_v<S, T> ? Kind::kCopy : Kind::kNone;
};

#define VELQUIN_CONVERT(S, T) \
  template <>                 \
  struct Rule<S, T> {         \
    static constexpr Kind kKind = Kind::kConvert; \
    static T Convert(const S& p, const LumaTables& luma); \
  };                          \
  inline T Rule<S, T>::Convert([[maybe_unused]] const S& p, [[maybe_unused]] const LumaTables& luma)

// To grey 8-bit.
VELQUIN_CONVERT(CtbColor, Gray8) { return luma(p.red, p.green, p.blue); }
VELQUIN_CONVERT(CtbRGBA, Gray8) { return luma(p.red, p.green, p.blue); }
VELQUIN_CONVERT(Gray16, Gray8) { return Narrow(p); }
VELQUIN_CONVERT(CtbColor16, Gray8) { return Narrow(Luma16(p.red, p.green, p.blue)); }
VELQUIN_CONVERT(CtbRGBA16, Gray8) { return Narrow(Luma16(p.red, p.green, p.blue)); }
VELQUIN_CONVERT(GrayF, Gray8) { return FloatToByte(p); }

// To colour.
VELQUIN_CONVERT(Gray8, CtbColor) { return CtbColor(p, p, p); }
VELQUIN_CONVERT(CtbRGBA, CtbColor) { return CtbColor(p.red, p.green, p.blue); }
VELQUIN_CONVERT(Gray16, CtbColor) { return CtbColor(Narrow(p), Narrow(p), Narrow(p)); }
VELQUIN_CONVERT(CtbColor16, CtbColor) { return CtbColor(Narrow(p.red), Narrow(p.green), Narrow(p.blue)); }
VELQUIN_CONVERT(CtbRGBA16, CtbColor) { return CtbColor(Narrow(p.red), Narrow(p.green), Narrow(p.blue)); }

// To RGBA: an added alpha is 0.
VELQUIN_CONVERT(Gray8, CtbRGBA) { return CtbRGBA(p, p, p, 0); }
VELQUIN_CONVERT(CtbColor, CtbRGBA) { return CtbRGBA(p.red, p.green, p.blue, 0); }
VELQUIN_CONVERT(Gray16, CtbRGBA) { return CtbRGBA(Narrow(p), Narrow(p), Narrow(p), 0); }
VELQUIN_CONVERT(CtbColor16, CtbRGBA) { return CtbRGBA(Narrow(p.red), Narrow(p.green), Narrow(p.blue), 0); }
VELQUIN_CONVERT(CtbRGBA16, CtbRGBA) {
  return CtbRGBA(Narrow(p.red), Narrow(p.green), Narrow(p.blue), Narrow(p.alpha));
}

// To grey 16-bit.
VELQUIN_CONVERT(Gray8, Gray16) { return Widen(p); }
VELQUIN_CONVERT(CtbColor, Gray16) { return Luma16(Widen(p.red), Widen(p.green), Widen(p.blue)); }
VELQUIN_CONVERT(CtbRGBA, Gray16) { return Luma16(Widen(p.red), Widen(p.green), Widen(p.blue)); }
VELQUIN_CONVERT(CtbColor16, Gray16) { return Luma16(p.red, p.green, p.blue); }
VELQUIN_CONVERT(CtbRGBA16, Gray16) { return Luma16(p.red, p.green, p.blue); }

// To colour 16-bit.
VELQUIN_CONVERT(Gray8, CtbColor16) { return CtbColor16(Widen(p), Widen(p), Widen(p)); }
VELQUIN_CONVERT(CtbColor, CtbColor16) { return CtbColor16(Widen(p.red), Widen(p.green), Widen(p.blue)); }
VELQUIN_CONVERT(CtbRGBA, CtbColor16) { return CtbColor16(Widen(p.red), Widen(p.green), Widen(p.blue)); }
VELQUIN_CONVERT(Gray16, CtbColor16) { return CtbColor16(p, p, p); }
VELQUIN_CONVERT(CtbRGBA16, CtbColor16) { return CtbColor16(p.red, p.green, p.blue); }

// To RGBA 16-bit: an added alpha is 0.
VELQUIN_CONVERT(Gray8, CtbRGBA16) { return CtbRGBA16(Widen(p), Widen(p), Widen(p), 0); }
VELQUIN_CONVERT(CtbColor, CtbRGBA16) {
  return CtbRGBA16(Widen(p.red), Widen(p.green), Widen(p.blue), 0);
}
VELQUIN_CONVERT(CtbRGBA, CtbRGBA16) {
  return CtbRGBA16(Widen(p.red), Widen(p.green), Widen(p.blue), Widen(p.alpha));
}
VELQUIN_CONVERT(Gray16, CtbRGBA16) { return CtbRGBA16(p, p, p, 0); }
VELQUIN_CONVERT(CtbColor16, CtbRGBA16) { return CtbRGBA16(p.red, p.green, p.blue, 0); }

// To float: grey values as they are, colour through the luma in single precision.
VELQUIN_CONVERT(Gray8, GrayF) { return float(p.value); }
VELQUIN_CONVERT(CtbColor, GrayF) { return 0.299f * p.red + 0.587f * p.green + 0.114f * p.blue; }

#undef VELQUIN_CONVERT

// The 8-bit luma of a row of 24-bit pixels, exactly as the tables give it: the products are formed
// with multiply-add on 16-bit lanes, blue and green as one pair, red and the rounding term as the
// other, so each pixel's sum is the same 32-bit integer.
void GreyRowScalar(const CtbColor* in, Gray8* out, int width, const LumaTables& luma) {
  for (int x = 0; x < width; ++x) out[x] = luma(in[x].red, in[x].green, in[x].blue);
}

#ifdef VELQUIN_X86_KERNELS
__attribute__((target("avx2"))) void GreyRowAvx2(const CtbColor* in, Gray8* out, int width,
                                                 const LumaTables& luma) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1,
                                             0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
  const __m256i redOnly = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1,
                                           2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m256i one = _mm256_set1_epi32(1 << 16);
  const __m256i blueGreenWeights = _mm256_set1_epi32(int(kLumaGreen << 16 | kLumaBlue));
  const __m256i redWeights = _mm256_set1_epi32(int(kLumaRound << 16 | kLumaRed));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  // 32 pixels a step; each 16-byte load reads 4 bytes past its 4 pixels, so stop 2 pixels early.
  for (; x + 34 <= width; x += 32) {
    __m256i sums[4];
    for (int k = 0; k < 4; ++k) {
      const unsigned char* p = bytes + 3 * size_t(x) + 24 * k;
      const __m256i v = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
      const __m256i bg = _mm256_madd_epi16(_mm256_shuffle_epi8(v, blueGreen), blueGreenWeights);
      const __m256i r = _mm256_madd_epi16(_mm256_or_si256(_mm256_shuffle_epi8(v, redOnly), one), redWeights);
      sums[k] = _mm256_srli_epi32(_mm256_add_epi32(bg, r), 15);
    }
    const __m256i words01 = _mm256_packs_epi32(sums[0], sums[1]);
    const __m256i words23 = _mm256_packs_epi32(sums[2], sums[3]);
    const __m256i grey = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words23), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), grey);
  }
  GreyRowScalar(in + x, out + x, width - x, luma);
}

__attribute__((target("ssse3"))) void GreyRowSsse3(const CtbColor* in, Gray8* out, int width,
                                                   const LumaTables& luma) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  const __m128i blueGreen = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
  const __m128i redOnly = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m128i one = _mm_set1_epi32(1 << 16);
  const __m128i blueGreenWeights = _mm_set1_epi32(int(kLumaGreen << 16 | kLumaBlue));
  const __m128i redWeights = _mm_set1_epi32(int(kLumaRound << 16 | kLumaRed));
  int x = 0;
  for (; x + 18 <= width; x += 16) {
    __m128i sums[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 3 * size_t(x) + 12 * k));
      const __m128i bg = _mm_madd_epi16(_mm_shuffle_epi8(v, blueGreen), blueGreenWeights);
      const __m128i r = _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(v, redOnly), one), redWeights);
      sums[k] = _mm_srli_epi32(_mm_add_epi32(bg, r), 15);
    }
    const __m128i grey = _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), grey);
  }
  GreyRowScalar(in + x, out + x, width - x, luma);
}
#endif

using GreyRowFunction = void (*)(const CtbColor*, Gray8*, int, const LumaTables&);

GreyRowFunction ChooseGreyRow() {
#ifdef VELQUIN_X86_KERNELS
  if (__builtin_cpu_supports("avx2")) return GreyRowAvx2;
  if (__builtin_cpu_supports("ssse3")) return GreyRowSsse3;
#endif
  return GreyRowScalar;
}

template <class S, class T>
void ConvertRows(const CtbImageT<S>& src, CtbImageT<T>& dst) {
  if constexpr (std::is_same_v<S, CtbColor> && std::is_same_v<T, Gray8>) {
    // The hottest conversion (every shot is turned grey before matching) gets a vector row.
    // The vector row runs only while the user has not switched it off (the same bytes either way).
    static const GreyRowFunction vectorRow = ChooseGreyRow();
    const GreyRowFunction greyRow = GetSimdLevel() > 0 ? vectorRow : GreyRowScalar;
    const LumaTables tables;
    ForEachRowBand(dst.GetWidth(), dst.GetHeight(), [&](int first, int end) {
      for (int y = first; y < end; ++y) greyRow(src.Row(y), dst.Row(y), dst.GetWidth(), tables);
    });
    return;
  }
  const int width = dst.GetWidth(), height = dst.GetHeight();
  if constexpr (Rule<S, T>::kKind == Kind::kCopy) {
    ForEachRowBand(width, height, [&](int first, int end) {
      for (int y = first; y < end; ++y) std::memcpy(dst.Row(y), src.Row(y), size_t(width) * sizeof(T));
    });
  } else if constexpr (Rule<S, T>::kKind == Kind::kConvert) {
    const LumaTables tables;
    ForEachRowBand(width, height, [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        const S* in = src.Row(y);
        T* out = dst.Row(y);
        for (int x = 0; x < width; ++x) out[x] = Rule<S, T>::Convert(in[x], tables);
      }
    });
  }
}

template <class S, class T>
void ConvertFrom(const CtbImage& src, CtbImageT<T>& dst) {
  if (auto* typed = dynamic_cast<const CtbImageT<S>*>(&src)) ConvertRows(*typed, dst);
}

}  // namespace

template <class P>
void ConvertPixels(const CtbImage& src, CtbImageT<P>& dst) {
  if (dst.IsEmpty() || src.GetWidth() != dst.GetWidth() || src.GetHeight() != dst.GetHeight()) {
    return;
  }
  switch (src.GetPixelType()) {
    case kPixelGray8: ConvertFrom<Gray8>(src, dst); break;
    case kPixelColor: ConvertFrom<CtbColor>(src, dst); break;
    case kPixelRGBA: ConvertFrom<CtbRGBA>(src, dst); break;
    case kPixelGray16: ConvertFrom<Gray16>(src, dst); break;
    case kPixelColor16: ConvertFrom<CtbColor16>(src, dst); break;
    case kPixelRGBA16: ConvertFrom<CtbRGBA16>(src, dst); break;
    case kPixelFloat: ConvertFrom<GrayF>(src, dst); break;
  }
}

template void ConvertPixels(const CtbImage&, CtbImageT<Gray8>&);
template void ConvertPixels(const CtbImage&, CtbImageT<CtbColor>&);
template void ConvertPixels(const CtbImage&, CtbImageT<CtbRGBA>&);
template void ConvertPixels(const CtbImage&, CtbImageT<Gray16>&);
template void ConvertPixels(const CtbImage&, CtbImageT<CtbColor16>&);
template void ConvertPixels(const CtbImage&, CtbImageT<CtbRGBA16>&);
template void ConvertPixels(const CtbImage&, CtbImageT<GrayF>&);

namespace {

// The pixel type a kept-or-converted decision lands on (0: keep the image as it is).
PixelTypeId ConversionTarget(const CtbImage& image, int accepted) {
  const int t = image.GetPixelType();
  const int n = image.GetChannelCount();
  const int b = image.GetBitsPerChannel();
  auto keepOr = [](bool keep, PixelTypeId target) { return keep ? PixelTypeId(0) : target; };
  switch (accepted) {
    case 1: return keepOr(t == 1, kPixelGray8);
    case 2: return keepOr(t == 2, kPixelColor);
    case 3: return keepOr(t == 1 || t == 2, n >= 3 ? kPixelColor : kPixelGray8);
    case 4: return keepOr(t == 4, kPixelRGBA);
    case 7:
      return keepOr(t == 1 || t == 2 || t == 4,
                    n == 3 ? kPixelColor : n == 1 ? kPixelGray8 : kPixelRGBA);
    case 8: return keepOr(t == 8, kPixelGray16);
    case 9: return keepOr(n == 1, b == 8 ? kPixelGray8 : kPixelGray16);
    case 16: return keepOr(t == 16, kPixelColor16);
    case 18: return keepOr(n == 3, b == 8 ? kPixelColor : kPixelColor16);
    case 27: return keepOr(n < 4, b == 8 ? kPixelColor : kPixelColor16);
    case 32: return keepOr(t == 32, kPixelRGBA16);
    case 36: return keepOr(n == 4, b == 8 ? kPixelRGBA : kPixelRGBA16);
    default: return PixelTypeId(0);
  }
}

CtbImage* MakeConverted(const CtbImage& image, PixelTypeId target) {
  switch (target) {
    case kPixelGray8: return new CtbImageT<Gray8>(image, nullptr);
    case kPixelColor: return new CtbImageT<CtbColor>(image, nullptr);
    case kPixelRGBA: return new CtbImageT<CtbRGBA>(image, nullptr);
    case kPixelGray16: return new CtbImageT<Gray16>(image, nullptr);
    case kPixelColor16: return new CtbImageT<CtbColor16>(image, nullptr);
    case kPixelRGBA16: return new CtbImageT<CtbRGBA16>(image, nullptr);
    case kPixelFloat: return new CtbImageT<GrayF>(image, nullptr);
  }
  return nullptr;
}

}  // namespace

bool ConvertPixelType(CtbImage** slot, int accepted) {
  if (!slot || !*slot) return false;
  const PixelTypeId target = ConversionTarget(**slot, accepted);
  if (target == 0) return true;
  CtbImage* converted = MakeConverted(**slot, target);
  // A wider type can push the buffer over the image-size cap: the old image then stays.
  if (converted->IsEmpty() && !(*slot)->IsEmpty()) {
    delete converted;
    return false;
  }
  delete *slot;
  *slot = converted;
  return true;
}

void LuminanceFromPlanes(const CtbImageT<GrayF>& red, const CtbImageT<GrayF>& green,
                         const CtbImageT<GrayF>& blue, CtbImageT<GrayF>& out) {
  const int width = red.GetWidth(), height = red.GetHeight();
  // Planes of another size would be read or written past their ends.
  for (const CtbImageT<GrayF>* plane : {&green, &blue, static_cast<const CtbImageT<GrayF>*>(&out)}) {
    if (plane->GetWidth() < width || plane->GetHeight() < height) return;
  }
  for (int y = 0; y < height; ++y) {
    const GrayF* r = red.Row(y);
    const GrayF* g = green.Row(y);
    const GrayF* b = blue.Row(y);
    GrayF* o = out.Row(y);
    for (int x = 0; x < width; ++x) o[x] = float(0.587 * g[x] + 0.114 * b[x] + 0.299 * r[x]);
  }
}
