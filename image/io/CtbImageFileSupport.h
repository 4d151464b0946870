#pragma once
// Small shared pieces of the image loaders and savers: the exceptions their library error handlers
// throw, images made from sizes read out of files (checked before anything is allocated), typed
// little-endian reads of file headers, and the size of an open file.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "image/CtbImage.h"

// Thrown by the libjpeg and libpng error handlers we install; caught within the same call.
class jpg_exception {};
class png_exception {};

namespace imageio {

// A new width x height image of the pixel type, or null when a size is negative, its buffer would
// exceed the image cap or its memory cannot be had. A zero size gives an empty image. Sizes come from file headers, so they are checked in 64 bits.
CtbImage* MakeImage(PixelTypeId type, int64_t width, int64_t height);

template <class P>
CtbImageT<P>* MakeImageT(int64_t width, int64_t height) {
  return static_cast<CtbImageT<P>*>(MakeImage(PixelTraits<P>::kId, width, height));
}

// Row y (0 the top row) of an image the caller may only read.
const unsigned char* ConstRow(const CtbImage& image, int y);

// A copy of `image` converted to the pixel type (through the converting constructors).
CtbImage* ConvertedCopy(const CtbImage& image, PixelTypeId type);

// Bytes from the current position to the end of the file; -1 when the file cannot tell.
int64_t BytesLeft(FILE* file);
// Size of the whole file; -1 when it cannot tell.
int64_t FileSize(FILE* file);

// Reads exactly `size` bytes; false on a short or failed read.
bool ReadExact(FILE* file, void* buffer, size_t size);
bool ReadLe16(FILE* file, uint16_t& value);
bool ReadLe32(FILE* file, uint32_t& value);

}  // namespace imageio
