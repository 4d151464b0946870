#include "platform/PlatIcon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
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

// Decodes one entry's device-independent bitmap: the colour rows, bottom up, then the 1-bit mask.
std::unique_ptr<Icon> DecodeDib(const uint8_t* data, size_t length) {
  if (length < 40) return nullptr;
  const uint32_t headerSize = U32(data);
  if (headerSize < 40 || headerSize > length) return nullptr;
  const int32_t width = static_cast<int32_t>(U32(data + 4));
  const int32_t doubleHeight = static_cast<int32_t>(U32(data + 8));
  const int bits = U16(data + 14);
  const uint32_t compression = U32(data + 16);
  uint32_t colours = U32(data + 32);
  if (compression != 0 || width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxSide)
    return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  const int height = doubleHeight / 2;
  if (height <= 0) return nullptr;
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  if (bits > 8) colours = 0;
  if (colours > 256) return nullptr;
  const uint64_t paletteEnd = static_cast<uint64_t>(headerSize) + 4ull * colours;
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  const uint64_t maskRow = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t colourEnd = paletteEnd + rowBytes * height;
  if (colourEnd > length) return nullptr;
  // Pictures of 32 bits carry their own alpha and may leave the mask out.
  const bool hasMask = colourEnd + maskRow * height <= length;
  if (!hasMask && bits != 32) return nullptr;
  const uint8_t* palette = data + headerSize;
  auto icon = std::make_unique<Icon>();
  icon->width = width;
  icon->height = height;
  icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + paletteEnd + rowBytes * (height - 1 - y);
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
        if (index >= colours) return nullptr;
        const uint8_t* c = palette + 4 * index;
        argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
      }
      icon->pixels[static_cast<size_t>(y) * width + x] = argb;
    }
  }
  if (hasMask && !(bits == 32 && anyAlpha)) {
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = data + colourEnd + maskRow * (height - 1 - y);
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
  if (6 + 16ull * count > length) return nullptr;
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * i;
    Entry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, U32(e + 8), U32(e + 12)};
    if (static_cast<uint64_t>(entry.offset) + entry.size > length) continue;
    entries.push_back(entry);
  }
  // Best first: the exact size, then larger ones from the nearest, then smaller from the largest.
  auto rank = [size](const Entry& e) {
    if (e.width == size) return 0;
    return e.width > size ? e.width - size : 100000 + (size - e.width);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
  for (const Entry& entry : entries) {
    std::unique_ptr<Icon> picture = DecodeDib(data + entry.offset, entry.size);
    if (picture) return Scaled(*picture, size);
  }
  return nullptr;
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
