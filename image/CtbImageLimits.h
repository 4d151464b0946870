#pragma once
// The largest pixel buffer one image may have, and the size checks that every place making an
// image from outside numbers (file headers, requested sizes) runs before allocating.
//
// The cap is 2^31 - 1 bytes: row offsets, the bitmap description's image size and the private
// heaps all count in signed 32-bit bytes, and nothing the system builds (a 12-MP photo in 16-bit
// RGBA is 96 MB; a large rendered panorama a few hundred MB) comes near it. An image that would
// need more is refused, never allocated short.
#include <cstdint>

#include "image/CtbPixelTypes.h"

inline constexpr int64_t kMaxImageBufferBytes = INT32_MAX;

// Bytes of the pixel buffer of a width x height image of the given pixel type (row padding and
// the float type's alignment slack included), or -1 for an unknown type or a size so large that
// the count itself would not be meaningful. Non-positive sizes need 0 bytes.
int64_t ImageBufferBytes(int pixelType, int64_t width, int64_t height);

// True when an image of that type and size can be made within kMaxImageBufferBytes.
bool ImageBufferFits(int pixelType, int64_t width, int64_t height);
