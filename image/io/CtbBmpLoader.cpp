#include "image/io/CtbBmpLoader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/io/CtbImageFileSupport.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;  // the classic header; V4 is 108 bytes, V5 124
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;

// What the loader needs of the two headers.
struct BmpHeaders {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  // Channel masks of a bit-field file (32 bits); alphaMask 0 means the file has no alpha.
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  bool hasMasks = false;
  uint32_t paletteOffset = 0;  // where the colour table starts
};

uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Reads the file header and the information header from the start of the file.
bool ReadHeaders(FILE* file, BmpHeaders& h) {
  if (fseeko(file, 0, SEEK_SET) != 0) return false;
  unsigned char fileHeader[kFileHeaderBytes];
  unsigned char info[kInfoHeaderBytes];
  if (!imageio::ReadExact(file, fileHeader, sizeof fileHeader)) return false;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
  h.dataOffset = Le32(fileHeader + 10);
  if (!imageio::ReadExact(file, info, sizeof info)) return false;
  h.headerSize = Le32(info);
  // The 12-byte OS/2 header has other field sizes; headers larger than V5 are not bitmaps we know.
  if (h.headerSize < kInfoHeaderBytes || h.headerSize > 4096) return false;
  h.width = static_cast<int32_t>(Le32(info + 4));
  h.height = static_cast<int32_t>(Le32(info + 8));
  h.planes = Le16(info + 12);
  h.bits = Le16(info + 14);
  h.compression = Le32(info + 16);
  h.colorsUsed = Le32(info + 32);
  h.paletteOffset = kFileHeaderBytes + h.headerSize;
  if (h.compression == kCompressionBitFields) {
    // The masks follow a classic header, and are part of a V2 to V5 header.
    unsigned char masks[16] = {};
    size_t count = h.headerSize >= 56 ? 16 : 12;
    if (!imageio::ReadExact(file, masks, count)) return false;
    h.redMask = Le32(masks);
    h.greenMask = Le32(masks + 4);
    h.blueMask = Le32(masks + 8);
    h.alphaMask = count == 16 ? Le32(masks + 12) : 0;
    h.hasMasks = true;
    if (h.headerSize == kInfoHeaderBytes) h.paletteOffset += 12;
  } else if (h.headerSize >= 56) {
    // A V3 to V5 header names an alpha mask even for plain pixels; 0 says the fourth byte is unused.
    unsigned char mask[4];
    if (fseeko(file, kFileHeaderBytes + 52, SEEK_SET) != 0 || !imageio::ReadExact(file, mask, 4))
      return false;
    h.alphaMask = Le32(mask);
    h.hasMasks = true;
    h.redMask = 0x00FF0000;
    h.greenMask = 0x0000FF00;
    h.blueMask = 0x000000FF;
  }
  return true;
}

bool Supported(const BmpHeaders& h) {
  if (h.planes != 1) return false;
  if (h.compression == kCompressionNone)
    return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || h.bits == 32;
  // Bit fields are read only when they describe the plain byte order of 32-bit pixels.
  return h.compression == kCompressionBitFields && h.bits == 32 && h.redMask == 0x00FF0000 &&
         h.greenMask == 0x0000FF00 && h.blueMask == 0x000000FF &&
         (h.alphaMask == 0 || h.alphaMask == 0xFF000000);
}

}  // namespace

bool BMPLoader::Probe(FILE* file, const unsigned char* header, const char*) {
  if (header[0] != 'B' || header[1] != 'M') return false;
  BmpHeaders h;
  return ReadHeaders(file, h) && Supported(h);
}

CtbImage* BMPLoader::Load(FILE* file) {
  BmpHeaders h;
  if (!ReadHeaders(file, h) || !Supported(h)) return nullptr;
  if (h.width < 0 || h.height == INT32_MIN) return nullptr;
  const bool topDown = h.height < 0;
  const int64_t width = h.width;
  const int64_t height = topDown ? -int64_t(h.height) : h.height;

  // The colour table: the count the header gives (all 2^bits entries when it gives none).
  std::vector<unsigned char> palette(4 * 256, 0);
  bool greyPalette = true;
  if (h.bits <= 8) {
    uint32_t entries = 1u << h.bits;
    if (h.colorsUsed != 0 && h.colorsUsed < entries) entries = h.colorsUsed;
    if (fseeko(file, h.paletteOffset, SEEK_SET) != 0 ||
        !imageio::ReadExact(file, palette.data(), 4 * size_t(entries)))
      return nullptr;
    for (uint32_t i = 0; i < entries; ++i)
      greyPalette = greyPalette && palette[4 * i] == palette[4 * i + 1] &&
                    palette[4 * i] == palette[4 * i + 2];
  }

  // Pixel data starts at the offset the file header gives (right after the table when it gives 0).
  const int64_t rowBytes = (width * h.bits + 31) / 32 * 4;
  int64_t dataOffset = h.dataOffset != 0 ? int64_t(h.dataOffset)
                                         : int64_t(h.paletteOffset) + (h.bits <= 8 ? 4 << h.bits : 0);
  int64_t fileSize = imageio::FileSize(file);
  if (fileSize < 0 || dataOffset > fileSize) return nullptr;
  // A file that claims more rows than it holds is refused before anything is allocated.
  if (imageio::SaturatedProduct({rowBytes, height}) > fileSize - dataOffset) return nullptr;
  if (fseeko(file, dataOffset, SEEK_SET) != 0) return nullptr;

  PixelTypeId type = kPixelColor;
  if (h.bits == 32) type = kPixelRGBA;
  if (h.bits == 1 && greyPalette) type = kPixelGray8;
  std::unique_ptr<CtbImage> image(imageio::MakeImage(type, width, height));
  if (!image || image->IsEmpty()) return image.release();

  const bool opaque = h.bits == 32 && h.hasMasks && h.alphaMask == 0;
  unsigned char** rows = image->GetRows();
  std::vector<unsigned char> line(static_cast<size_t>(rowBytes));
  for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
    if (!imageio::ReadExact(file, line.data(), line.size())) return nullptr;
    unsigned char* dst = rows[topDown ? fileRow : height - 1 - fileRow];
    const unsigned char* src = line.data();
    switch (h.bits) {
      case 1:
        for (int64_t x = 0; x < width; ++x) {
          int index = (src[x >> 3] >> (7 - (x & 7))) & 1;
          if (type == kPixelGray8)
            dst[x] = palette[4 * index];
          else
            std::memcpy(dst + 3 * x, &palette[4 * index], 3);
        }
        break;
      case 4:
        for (int64_t x = 0; x < width; ++x) {
          int index = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
          std::memcpy(dst + 3 * x, &palette[4 * index], 3);
        }
        break;
      case 8:
        for (int64_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, &palette[4 * src[x]], 3);
        break;
      case 24:
        std::memcpy(dst, src, static_cast<size_t>(3 * width));
        break;
      case 32:
        std::memcpy(dst, src, static_cast<size_t>(4 * width));
        if (opaque)
          for (int64_t x = 0; x < width; ++x) dst[4 * x + 3] = 255;
        break;
    }
  }
  return image.release();
}
