#pragma once
// A fingerprint of a rendered image's pixels (its size and every pixel's bytes, padding left out),
// for a benchmark's label: a speed-up of the render must keep it. Chained through `hash` to cover
// several images (a panorama and its mask).
#include <cstddef>
#include <cstdint>

#include "image/CtbImage.h"

namespace benchfingerprint {

inline uint64_t PixelFingerprint(CtbImage& image, uint64_t hash = 1469598103934665603ull) {
  auto add = [&](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
  };
  const int size[] = {image.GetWidth(), image.GetHeight(), image.GetChannelCount(), image.GetBitsPerChannel()};
  add(size, sizeof(size));
  const size_t rowBytes = size_t(image.GetWidth()) * size_t(image.GetChannelCount() * image.GetBitsPerChannel() / 8);
  unsigned char** rows = image.GetRows();
  for (int y = 0; rows && y < image.GetHeight(); ++y) add(rows[y], rowBytes);
  return hash;
}

}  // namespace benchfingerprint
