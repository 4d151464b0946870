/*
 * Decodes packed 10-bit logarithmic scans into linear 16-bit colour. Load and LoadRegion both
 * start with ReadHeaders, which accepts a single layout and checks that the file is long enough,
 * then pass rows of words to ReadPixels. Each code is looked up in a table computed once at
 * start-up, which LogToLinear also exposes. No state is kept between calls, so each load reads the
 * headers again.
 */
#include "image/io/CtbCineonLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

constexpr unsigned char kMagic[4] = {0x80, 0x2A, 0x5F, 0xD7};
// The file information, image information, data format and origination headers together.
constexpr size_t kHeadersBytes = 1024;
constexpr int kCodes = 1024;

// Where the fields the loader needs lie in the headers.
constexpr size_t kDataOffsetAt = 4;
constexpr size_t kOrientationAt = 192;
constexpr size_t kChannelCountAt = 193;
constexpr size_t kFirstChannelBitsAt = 196 + 2;
constexpr size_t kPixelsPerLineAt = 196 + 4;
constexpr size_t kLinesPerImageAt = 196 + 8;
constexpr size_t kInterleaveAt = 680;
constexpr size_t kPackingAt = 681;
constexpr size_t kDataSignAt = 682;
constexpr size_t kImageSenseAt = 683;
constexpr size_t kLinePaddingAt = 684;
constexpr size_t kImagePaddingAt = 688;

constexpr int kChannels = 3;
constexpr int kBitsPerCode = 10;
constexpr int kPackingThreeCodesPerWord = 5;

// The conversion's constants.
constexpr double kReferenceWhite = 685;
constexpr double kReferenceBlack = 95;
constexpr double kDensityPerCode = 0.002;
constexpr double kNegativeGamma = 0.6;
constexpr double kDisplayGamma = 1.7;
constexpr double kSoftClip = 70;
constexpr double kKneeExponent = 0.7;

std::array<uint16_t, kCodes> BuildTable() {
  auto p = [](double code) {
    return std::pow(10.0, (code - kReferenceWhite) * kDensityPerCode / kNegativeGamma / kDisplayGamma);
  };
  // Gain and offset are solved so that code 95 gives 0 and code 685, where p is 1, would give
  // 65535 if the curve did not bend.
  const double gain = 65535.0 / (1.0 - p(kReferenceBlack));
  const double offset = gain - 65535.0;
  // Above the break point the curve bends over so that it reaches full scale five soft-clip
  // widths later instead of running past it.
  const double breakPoint = kReferenceWhite - kSoftClip;
  // The lower curve's value at code 615, about 46446. The knee starts from it, so the two branches
  // meet without a step.
  const double kneeOffset = gain * p(breakPoint) - offset;
  const double kneeGain = (65535.0 - kneeOffset) / std::pow(5 * kSoftClip, kKneeExponent);
  std::array<uint16_t, kCodes> table{};
  for (int c = 0; c < kCodes; ++c) {
    double v = 0;
    if (c < kReferenceBlack) v = 0;
    else if (c <= breakPoint) v = gain * p(c) - offset;
    else v = std::pow(c - breakPoint, kKneeExponent) * kneeGain + kneeOffset;
    // Rounds to nearest, then clamps before the cast: codes above 965 come out over 65535, which
    // uint16_t cannot hold.
    table[size_t(c)] = static_cast<uint16_t>(std::min(65535.0, std::max(0.0, std::floor(v + 0.5))));
  }
  return table;
}

const std::array<uint16_t, kCodes> kLogToLinear = BuildTable();

uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The fields come from unsigned 32-bit header values, so in 64 bits they are never negative.
struct Layout {
  int64_t dataOffset = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// Reads the headers and checks that they describe the one layout the loader reads.
bool ReadHeaders(FILE* file, Layout& layout) {
  unsigned char h[kHeadersBytes];
  if (fseeko(file, 0, SEEK_SET) != 0 || !imageio::ReadExact(file, h, sizeof h)) return false;
  if (h[0] != kMagic[0] || h[1] != kMagic[1] || h[2] != kMagic[2] || h[3] != kMagic[3]) return false;
  if (h[kOrientationAt] != 0 || h[kChannelCountAt] != kChannels || h[kFirstChannelBitsAt] != kBitsPerCode)
    return false;
  // Zero line and image padding is what lets LoadRegion compute a row's position from the width
  // alone.
  if (h[kInterleaveAt] != 0 || h[kPackingAt] != kPackingThreeCodesPerWord || h[kDataSignAt] != 0 ||
      h[kImageSenseAt] != 0 || Be32(h + kLinePaddingAt) != 0 || Be32(h + kImagePaddingAt) != 0)
    return false;
  layout.dataOffset = Be32(h + kDataOffsetAt);
  layout.width = Be32(h + kPixelsPerLineAt);
  layout.height = Be32(h + kLinesPerImageAt);
  // The pixels the headers claim must be in the file (divided, as the 32-bit sizes multiplied
  // could overflow even 64 bits).
  const int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0 || layout.dataOffset > fileSize) return false;
  // Whole words after the data offset, one per pixel. With 10 words and a width of 4, 10 / 4 = 2,
  // so a claimed height of 3 is refused. A zero width passes without the division.
  const int64_t words = (fileSize - layout.dataOffset) / 4;
  return layout.width == 0 || layout.height <= words / layout.width;
}

// Reads `count` words at the current position into pixels through the table.
bool ReadPixels(FILE* file, std::vector<unsigned char>& words, int64_t count, CtbColor16* pixels) {
  if (!imageio::ReadExact(file, words.data(), static_cast<size_t>(4 * count))) return false;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t word = Be32(&words[size_t(4 * i)]);
    // The lowest two bits of the word are ignored. The word 0x17C5F17C holds code 95 three times
    // and becomes black.
    pixels[i] = CtbColor16(kLogToLinear[(word >> 22) & 0x3FF], kLogToLinear[(word >> 12) & 0x3FF],
                           kLogToLinear[(word >> 2) & 0x3FF]);
  }
  return true;
}

}  // namespace

// Codes outside the table give 0, even those above 1023.
uint16_t CINLoader::LogToLinear(int code) {
  return code >= 0 && code < kCodes ? kLogToLinear[size_t(code)] : 0;
}

// Looks at the magic bytes only, so a file accepted here can still be refused by Load for its
// layout or length.
bool CINLoader::Probe(FILE*, const unsigned char* header, const char*) {
  return header[0] == kMagic[0] && header[1] == kMagic[1] && header[2] == kMagic[2] && header[3] == kMagic[3];
}

CtbImage* CINLoader::Load(FILE* file) {
  Layout layout;
  if (!ReadHeaders(file, layout)) return nullptr;
  std::unique_ptr<CtbImageT<CtbColor16>> image(imageio::MakeImageT<CtbColor16>(layout.width, layout.height));
  if (!image) return nullptr;
  if (image->IsEmpty()) return image.release();
  if (fseeko(file, layout.dataOffset, SEEK_SET) != 0) return nullptr;
  std::vector<unsigned char> words(static_cast<size_t>(4 * layout.width));
  for (int y = 0; y < image->GetHeight(); ++y)
    if (!ReadPixels(file, words, layout.width, image->Row(y))) return nullptr;
  return image.release();
}

// Unlike the inherited default, a rectangle that reaches outside the image gives null.
CtbImage* CINLoader::LoadRegion(FILE* file, int x, int y, int w, int h) {
  Layout layout;
  if (!ReadHeaders(file, layout)) return nullptr;
  // The sums are widened to 64 bits because x + w could overflow an int.
  if (x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > layout.width || int64_t(y) + h > layout.height)
    return nullptr;
  std::unique_ptr<CtbImageT<CtbColor16>> region(imageio::MakeImageT<CtbColor16>(w, h));
  if (!region) return nullptr;
  if (region->IsEmpty()) return region.release();
  std::vector<unsigned char> words(static_cast<size_t>(4 * int64_t(w)));
  for (int i = 0; i < h; ++i) {
    // With data at 2048 and a width of 2048, x = 10 in row 3 lies at 2048 + 4 * (3 * 2048 + 10) =
    // 26664.
    const int64_t offset = layout.dataOffset + 4 * ((int64_t(y) + i) * layout.width + x);
    if (fseeko(file, offset, SEEK_SET) != 0 || !ReadPixels(file, words, w, region->Row(i))) return nullptr;
  }
  return region.release();
}
