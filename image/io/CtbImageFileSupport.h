#pragma once
// Small shared pieces of the image loaders and savers: the exceptions their library error handlers
// throw, images made from sizes read out of files (checked before anything is allocated), typed
// little-endian reads of file headers, and the size of an open file.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "image/CtbImage.h"

#include "platform/PlatJpegDecoder.h"  // jpg_exception

// Thrown by the libpng error handlers we install; caught within the same call.
class png_exception {};

namespace imageio {

// A new width x height image of the pixel type, or null when a size is negative, the size is beyond
// the pixel budget, its buffer would exceed the image cap or its memory cannot be had. A zero size gives an empty image. Sizes come from file headers, so they are checked in 64 bits.
CtbImage* MakeImage(PixelTypeId type, int64_t width, int64_t height);

template <class P>
CtbImageT<P>* MakeImageT(int64_t width, int64_t height) {
  return static_cast<CtbImageT<P>*>(MakeImage(PixelTraits<P>::kId, width, height));
}

// The most pixels one image read from a file may have, whatever its pixel type and its format:
// every loader, and every film frame, refuses a larger claim before allocating, so that a small
// file cannot make the process fill gigabytes (run-length and deflate coded files legitimately
// expand thousands of times). kDefaultPixelBudget, 2^29 pixels (32768 x 16384), is far above any
// photograph and leaves room for the largest panoramas read back in.
inline constexpr int64_t kDefaultPixelBudget = int64_t{1} << 29;
int64_t PixelBudget();
// Sets the budget for the whole process (tools that read untrusted files may lower it).
void SetPixelBudget(int64_t pixels);
// Whether a width x height image is within the budget (negative sizes are not).
bool WithinPixelBudget(int64_t width, int64_t height);

// The product of counts read from a file, or INT64_MAX when it would not fit in 64 bits (and for
// a negative factor): compared with the bytes a file holds, it refuses what the file cannot hold
// however large the factors are.
int64_t SaturatedProduct(std::initializer_list<int64_t> factors);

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
