#include "platform/PlatIcon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace plat {

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }

// The largest picture side an icon entry may claim; anything larger is refused.
constexpr int kMaxSide = 512;

struct Entry {
  int width;
  int height;
  uint32_t size;
  uint32_t offset;
};

// Where the parts of an entry's device-independent bitmap lie: the header, the palette, the colour
// rows (bottom up), then the 1-bit mask.
struct DibLayout {
  int width = 0;
  int height = 0;
  int bits = 0;
  uint32_t colours = 0;
  uint64_t paletteStart = 0;
  uint64_t rowsStart = 0;
  uint64_t rowBytes = 0;
  uint64_t maskStart = 0;
  uint64_t maskRow = 0;
  bool hasMask = false;
};

// Reads the header alone and checks every part against the bytes there are, so that a picture
// passing here decodes without reading outside them.
std::optional<DibLayout> ReadDibLayout(const uint8_t* data, size_t length) {
  if (length < 40) return std::nullopt;
  const uint32_t headerSize = U32(data);
  if (headerSize < 40 || headerSize > length) return std::nullopt;
  const int32_t width = static_cast<int32_t>(U32(data + 4));
  const int32_t doubleHeight = static_cast<int32_t>(U32(data + 8));
  const int bits = U16(data + 14);
  const uint32_t compression = U32(data + 16);
  uint32_t colours = U32(data + 32);
  if (compression != 0 || width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxSide)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  DibLayout layout;
  layout.width = width;
  layout.height = doubleHeight / 2;
  layout.bits = bits;
  if (layout.height <= 0) return std::nullopt;
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  if (bits > 8) colours = 0;
  if (colours > 256) return std::nullopt;
  layout.colours = colours;
  layout.paletteStart = headerSize;
  layout.rowsStart = static_cast<uint64_t>(headerSize) + 4ull * colours;
  layout.rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  layout.maskRow = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
  layout.maskStart = layout.rowsStart + layout.rowBytes * layout.height;
  if (layout.maskStart > length) return std::nullopt;
  // Pictures of 32 bits carry their own alpha and may leave the mask out.
  layout.hasMask = layout.maskStart + layout.maskRow * layout.height <= length;
  if (!layout.hasMask && bits != 32) return std::nullopt;
  return layout;
}

// Decodes a picture whose layout was checked. A palette index beyond the palette gives black.
std::unique_ptr<Icon> DecodeDib(const uint8_t* data, const DibLayout& layout) {
  const int width = layout.width, height = layout.height, bits = layout.bits;
  const uint8_t* palette = data + layout.paletteStart;
  auto icon = std::make_unique<Icon>();
  icon->width = width;
  icon->height = height;
  icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + layout.rowsStart + layout.rowBytes * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bits == 32) {
        const uint8_t* p = row + 4 * x;
        argb = (static_cast<uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
        anyAlpha |= p[3] != 0;
      } else if (bits == 24) {
        const uint8_t* p = row + 3 * x;
        argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
      } else {
        const int perByte = 8 / bits;
        const uint8_t byte = row[x / perByte];
        const int shift = 8 - bits * (x % perByte + 1);
        const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
        if (index < layout.colours) {
          const uint8_t* c = palette + 4 * index;
          argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
        }
      }
      icon->pixels[static_cast<size_t>(y) * width + x] = argb;
    }
  }
  if (layout.hasMask && !(bits == 32 && anyAlpha)) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = data + layout.maskStart + layout.maskRow * (height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
        uint32_t& p = icon->pixels[static_cast<size_t>(y) * width + x];
        p = transparent ? (p & 0x00FFFFFFu) : (p | 0xFF000000u);
      }
    }
  }
  return icon;
}

std::unique_ptr<Icon> Scaled(const Icon& from, int size) {
  if (from.width == size && from.height == size) {
    auto copy = std::make_unique<Icon>();
    copy->width = copy->height = size;
    copy->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(size) * size);
    std::memcpy(copy->pixels.get(), from.pixels.get(), sizeof(uint32_t) * size * size);
    return copy;
  }
  auto icon = std::make_unique<Icon>();
  icon->width = icon->height = size;
  icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      icon->pixels[static_cast<size_t>(y) * size + x] = from.Pixel(x * from.width / size, y * from.height / size);
  return icon;
}

std::map<int, std::function<std::unique_ptr<Icon>(int)>>& Resources() {
  static std::map<int, std::function<std::unique_ptr<Icon>(int)>> resources;
  return resources;
}

}  // namespace

std::unique_ptr<Icon> DecodeIcon(const uint8_t* data, size_t length, int size) {
  if (!data || length < 6 || size <= 0 || U16(data) != 0 || U16(data + 2) != 1) return nullptr;
  const int count = U16(data + 4);
  // The whole directory must be there before any entry is looked at.
  const uint64_t directoryEnd = 6 + 16ull * count;
  if (directoryEnd > length) return nullptr;
  // Entries whose picture lies within the file after the directory and whose header holds.
  struct Candidate {
    Entry entry;
    DibLayout layout;
  };
  std::vector<Candidate> candidates;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    const Entry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, U32(e + 8), U32(e + 12)};
    if (entry.offset < directoryEnd || static_cast<uint64_t>(entry.offset) + entry.size > length) continue;
    const std::optional<DibLayout> layout = ReadDibLayout(data + entry.offset, entry.size);
    if (layout) candidates.push_back({entry, *layout});
  }
  if (candidates.empty()) return nullptr;
  // Best: the exact size, then larger ones from the nearest, then smaller from the largest; the
  // first in the file among equals. Only that one is decoded.
  auto rank = [size](const Candidate& c) {
    const int side = c.entry.width;
    if (side == size) return 0;
    return side > size ? side - size : 100000 + (size - side);
  };
  const Candidate& best = *std::min_element(candidates.begin(), candidates.end(),
                                            [&](const Candidate& a, const Candidate& b) { return rank(a) < rank(b); });
  return Scaled(*DecodeDib(data + best.entry.offset, best.layout), size);
}

std::unique_ptr<Icon> LoadIconFile(const std::string& path, int size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got = 0;
  // Icon files are small; anything beyond 4 MiB is not one we show.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= (4u << 20))
    bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || bytes.size() > (4u << 20)) return nullptr;
  return DecodeIcon(bytes.data(), bytes.size(), size);
}

void RegisterIconResource(int id, std::function<std::unique_ptr<Icon>(int)> load) { Resources()[id] = std::move(load); }

std::unique_ptr<Icon> LoadIconResource(int id, int size) {
  auto it = Resources().find(id);
  return it == Resources().end() ? nullptr : it->second(size);
}

}  // namespace plat
