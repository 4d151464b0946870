#pragma once
// The seven pixel types of the image class and the facts about their layout. Channels are stored
// blue first, as device-independent bitmaps hold them; 16-bit channels are native (little-endian)
// words. Each pixel type has a one-bit id so that a set of acceptable types is a sum of ids.
#include <cstdint>

enum PixelTypeId : int {
  kPixelGray8 = 1,     // CtbGrayT<unsigned char>
  kPixelColor = 2,     // CtbColor: blue, green, red bytes
  kPixelRGBA = 4,      // CtbRGBA: blue, green, red, alpha bytes
  kPixelGray16 = 8,    // CtbGrayT<unsigned short>
  kPixelColor16 = 16,  // CtbColor16: blue, green, red words
  kPixelRGBA16 = 32,   // CtbRGBA16: blue, green, red, alpha words
  kPixelFloat = 64,    // CtbGrayT<float>
};

// A one-channel pixel. It converts to and from its value so that grey pixels read as numbers.
template <class T>
struct CtbGrayT {
  T value;
  CtbGrayT() = default;
  constexpr CtbGrayT(T v) : value(v) {}
  constexpr operator T() const { return value; }
};

struct CtbColor {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  CtbColor() = default;
  constexpr CtbColor(uint8_t r, uint8_t g, uint8_t b) : blue(b), green(g), red(r) {}
  friend constexpr bool operator==(const CtbColor&, const CtbColor&) = default;
};

struct CtbRGBA {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
  CtbRGBA() = default;
  constexpr CtbRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : blue(b), green(g), red(r), alpha(a) {}
  friend constexpr bool operator==(const CtbRGBA&, const CtbRGBA&) = default;
};

struct CtbColor16 {
  uint16_t blue;
  uint16_t green;
  uint16_t red;
  CtbColor16() = default;
  constexpr CtbColor16(uint16_t r, uint16_t g, uint16_t b) : blue(b), green(g), red(r) {}
  friend constexpr bool operator==(const CtbColor16&, const CtbColor16&) = default;
};

struct CtbRGBA16 {
  uint16_t blue;
  uint16_t green;
  uint16_t red;
  uint16_t alpha;
  CtbRGBA16() = default;
  constexpr CtbRGBA16(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
      : blue(b), green(g), red(r), alpha(a) {}
  friend constexpr bool operator==(const CtbRGBA16&, const CtbRGBA16&) = default;
};

static_assert(sizeof(CtbGrayT<unsigned char>) == 1 && sizeof(CtbGrayT<unsigned short>) == 2 &&
              sizeof(CtbGrayT<float>) == 4);
static_assert(sizeof(CtbColor) == 3 && sizeof(CtbRGBA) == 4);
static_assert(sizeof(CtbColor16) == 6 && sizeof(CtbRGBA16) == 8);

// Layout facts of a pixel type. `Channel` is the type of one channel; `kRowAlignment` is the
// multiple that a row is padded to; `kBitmapBits` is the bit count handed to the bitmap
// description (0 for float, which has none).
template <class P>
struct PixelTraits;

template <>
struct PixelTraits<CtbGrayT<unsigned char>> {
  using Channel = unsigned char;
  static constexpr PixelTypeId kId = kPixelGray8;
  static constexpr int kChannels = 1, kBitsPerChannel = 8, kRowAlignment = 4, kBitmapBits = 8;
};
template <>
struct PixelTraits<CtbColor> {
  using Channel = unsigned char;
  static constexpr PixelTypeId kId = kPixelColor;
  static constexpr int kChannels = 3, kBitsPerChannel = 8, kRowAlignment = 4, kBitmapBits = 24;
};
template <>
struct PixelTraits<CtbRGBA> {
  using Channel = unsigned char;
  static constexpr PixelTypeId kId = kPixelRGBA;
  static constexpr int kChannels = 4, kBitsPerChannel = 8, kRowAlignment = 4, kBitmapBits = 32;
};
template <>
struct PixelTraits<CtbGrayT<unsigned short>> {
  using Channel = unsigned short;
  static constexpr PixelTypeId kId = kPixelGray16;
  static constexpr int kChannels = 1, kBitsPerChannel = 16, kRowAlignment = 4, kBitmapBits = 16;
};
template <>
struct PixelTraits<CtbColor16> {
  using Channel = unsigned short;
  static constexpr PixelTypeId kId = kPixelColor16;
  static constexpr int kChannels = 3, kBitsPerChannel = 16, kRowAlignment = 4, kBitmapBits = 48;
};
template <>
struct PixelTraits<CtbRGBA16> {
  using Channel = unsigned short;
  static constexpr PixelTypeId kId = kPixelRGBA16;
  static constexpr int kChannels = 4, kBitsPerChannel = 16, kRowAlignment = 4, kBitmapBits = 64;
};
template <>
struct PixelTraits<CtbGrayT<float>> {
  using Channel = float;
  static constexpr PixelTypeId kId = kPixelFloat;
  static constexpr int kChannels = 1, kBitsPerChannel = 32, kRowAlignment = 16, kBitmapBits = 0;
};

// Bytes between two rows of `width` pixels of type P: whole pixels padded to the row alignment.
// 64-bit so that sizes read from files can be checked before anything is allocated.
template <class P>
constexpr int64_t PixelRowBytes(int64_t width) {
  constexpr int64_t a = PixelTraits<P>::kRowAlignment;
  return (int64_t(sizeof(P)) * width + a - 1) & ~(a - 1);
}
