#pragma once
// Whether two images hold the same pixels, whatever their pixel type: same size, same type, and
// every row's bytes equal.
#include <cstddef>
#include <cstring>

#include "image/CtbImage.h"

namespace testsupport {

inline bool SamePixels(CtbImage& a, CtbImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelType() != b.GetPixelType())
    return false;
  const size_t rowBytes = size_t(a.GetWidth()) * a.GetChannelCount() * a.GetBitsPerChannel() / 8;
  unsigned char** ra = a.GetRows();
  unsigned char** rb = b.GetRows();
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(ra[y], rb[y], rowBytes) != 0) return false;
  return true;
}

}  // namespace testsupport
