#pragma once
// The layout of Maya IFF image files, shared by the loader and the saver. Every number is big-endian.
// A chunk is a 4-byte tag, a 4-byte size and `size` bytes of contents; the next chunk starts at the
// next multiple of 4. A "FOR4" chunk is a form: its contents start with a 4-byte form type, and its
// size counts that type and the chunks inside it. An image is a "CIMG" form holding a "TBHD" header
// chunk and a "TBMP" form of "RGBA" tiles.
#include <cstddef>
#include <cstdint>

namespace iffformat {

constexpr uint32_t Tag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

inline constexpr uint32_t kForm = Tag("FOR4");
inline constexpr uint32_t kImageForm = Tag("CIMG");
inline constexpr uint32_t kBitmapForm = Tag("TBMP");
inline constexpr uint32_t kVersion = Tag("FVER");
inline constexpr uint32_t kHeader = Tag("TBHD");
inline constexpr uint32_t kTile = Tag("RGBA");

inline constexpr int64_t kChunkHeadBytes = 8;
inline constexpr int64_t kFormTypeBytes = 4;

// Where a chunk that starts at `position` with `size` bytes of contents ends, padding included.
constexpr int64_t ChunkEnd(int64_t position, uint32_t size) {
  return (position + kChunkHeadBytes + size + 3) & ~int64_t{3};
}

// TBHD: width (4), height (4), pixel aspect numerator and denominator (2 each), flags (4), bytes (2),
// tiles (2), compression (4), then fields the loader does not use. The saver writes 32 bytes.
inline constexpr size_t kHeaderReadBytes = 24;
inline constexpr size_t kHeaderWrittenBytes = 32;
inline constexpr uint32_t kFlagRGB = 1;
inline constexpr uint32_t kFlagAlpha = 2;
inline constexpr uint16_t kBytes8 = 0;   // 8-bit channels
inline constexpr uint16_t kBytes16 = 1;  // 16-bit channels
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr uint32_t kCompressionRunLength = 1;

// An RGBA tile starts with its corners x1, y1, x2, y2 (2 bytes each); rows count from the bottom.
inline constexpr int64_t kTileCornerBytes = 8;

// Order of a pixel's channels in the file (grey; blue, green, red; alpha, blue, green, red) as
// channels of a blue-first pixel in memory, by channel count.
inline constexpr int kGreyPlaces[1] = {0};
inline constexpr int kColourPlaces[3] = {0, 1, 2};
inline constexpr int kRGBAPlaces[4] = {3, 0, 1, 2};

inline const int* ChannelPlaces(int channels) {
  return channels == 1 ? kGreyPlaces : channels == 3 ? kColourPlaces : kRGBAPlaces;
}

}  // namespace iffformat
