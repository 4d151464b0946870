#pragma once
// Helpers of the TGA, SGI and Cineon file tests: images of every pixel type filled with a
// repeatable pattern, their pixel bytes without row padding, byte strings built field by field, and
// the sweep of truncated and damaged copies of a file through the registry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "tests/support/TempFolder.h"

namespace formattest {

// A w x h image of the type whose every sample is a repeatable pseudo-random value; with `runs`,
// horizontal runs of equal pixels are mixed in so that run-length encoders get both kinds of
// packet.
inline std::unique_ptr<CtbImage> Pattern(PixelTypeId type, int w, int h, uint32_t seed, bool runs = false) {
  std::unique_ptr<CtbImage> image(imageio::MakeImage(type, w, h));
  const int pixelBytes = image->GetChannelCount() * image->GetBitsPerChannel() / 8;
  unsigned char** rows = image->GetRows();
  uint32_t state = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = rows[y] + int64_t(x) * pixelBytes;
      if (runs && x > 0 && (x / 5 + y) % 3 == 0) {
        std::memcpy(p, p - pixelBytes, size_t(pixelBytes));
        continue;
      }
      for (int b = 0; b < pixelBytes; ++b) {
        state = state * 1664525u + 1013904223u;
        p[b] = static_cast<unsigned char>(state >> 24);
      }
    }
  return image;
}

// The pixel bytes of every row, top row first, without row padding.
inline std::string PixelBytes(CtbImage& image) {
  const int pixelBytes = image.GetChannelCount() * image.GetBitsPerChannel() / 8;
  std::string out;
  unsigned char** rows = image.GetRows();
  for (int y = 0; y < image.GetHeight(); ++y)
    out.append(reinterpret_cast<const char*>(rows[y]), size_t(image.GetWidth()) * size_t(pixelBytes));
  return out;
}

inline std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string Be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }
inline std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::unique_ptr<CtbImage> LoadBytes(const testsupport::TempFolder& folder, const std::string& name,
                                           const std::string& bytes) {
  CtbImageLoaderRegistry registry;
  return std::unique_ptr<CtbImage>(registry.Load(folder.Write(name, bytes).c_str()));
}

inline std::unique_ptr<CtbImage> LoadRegionOf(const std::string& path, int x, int y, int w, int h) {
  CtbImageLoaderRegistry registry;
  return std::unique_ptr<CtbImage>(registry.LoadRegion(path.c_str(), x, y, w, h));
}

// Every cut of the file before `dataEnd` (the end of its last pixel) fails, whole and as a
// rectangle; damaged copies (a few bytes overwritten) end with an image or null, never with a crash
// or an endless loop. Cuts are taken at every byte of the first `headerBytes` and at spread-out
// lengths after them.
inline void ExpectTruncatedAndDamagedCopiesFailCleanly(const testsupport::TempFolder& folder,
                                                       const std::string& name, const std::string& bytes,
                                                       size_t headerBytes, size_t dataEnd, int regionW,
                                                       int regionH) {
  CtbImageLoaderRegistry registry;
  const std::string path = folder.File("damaged_" + name);
  for (size_t length = 0; length < dataEnd;
       length += length < headerBytes ? 1 : 1 + (dataEnd - headerBytes) / 29) {
    folder.Write("damaged_" + name, bytes.substr(0, length));
    std::unique_ptr<CtbImage> whole(registry.Load(path.c_str()));
    EXPECT_FALSE(whole) << name << " cut at " << length;
    std::unique_ptr<CtbImage> region(registry.LoadRegion(path.c_str(), 0, 0, regionW, regionH));
    EXPECT_FALSE(region && !region->IsEmpty()) << name << " region cut at " << length;
  }
  folder.Write("damaged_" + name, bytes.substr(0, dataEnd - 1));
  EXPECT_FALSE(std::unique_ptr<CtbImage>(registry.Load(path.c_str()))) << name << " short by one byte";
  uint32_t state = 77;
  for (int round = 0; round < 60; ++round) {
    std::string bad = bytes;
    for (int k = 0; k < 4; ++k) {
      state = state * 1664525u + 1013904223u;
      // Half of the damage falls in the header, where the sizes and offsets are.
      const size_t span = (round % 2 == 0) ? std::min(bytes.size(), headerBytes) : bytes.size();
      bad[(state >> 8) % span] = char(state >> 24);
    }
    folder.Write("damaged_" + name, bad);
    delete registry.Load(path.c_str());
    delete registry.LoadRegion(path.c_str(), 1, 1, regionW, regionH);
  }
}

}  // namespace formattest
