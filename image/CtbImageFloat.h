#pragma once
// The single-channel float image (soft masks, distance and weight maps) and its two compressed
// block formats, which other binary files embed:
//
//   lossless: width, height, raw size, compressed size (32-bit little-endian), then one zlib
//             stream of the pixel buffer as it lies in memory: height rows of row-size bytes (width
//             floats, little-endian, padded to a multiple of 16 bytes), the bottom row first.
//   packed:   width, height, pixel count, first size, second size, then two zlib streams of one
//             byte per pixel each (top row first, no padding): the integer part of the magnitude
//             and the hundredths, whose top bit carries the sign.
//
// The packed form keeps two decimal places of magnitudes up to 255.99; larger magnitudes saturate
// there (they would otherwise wrap around and come back as small values) and values that are not
// a number are stored as 0.
//
// Reading checks every stored size against the image's buffer cap, against the layout the width
// and height imply, and against what the stream still holds, before anything is allocated; a block
// that fails a check, ends early or does not inflate to exactly its stated size is refused with
// false. Row padding is written as zeros, never as whatever the allocator left there.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/CtbString.h"
#include "image/CtbByteStream.h"
#include "image/CtbImage.h"

// A zlib stream with the sizes a block stores beside it.
struct CtbCompressedPixels {
  std::unique_ptr<unsigned char[]> bytes;
  int32_t rawSize = 0;
  int32_t compressedSize = 0;
};

class CtbImageFloat : public CtbImageT<CtbGrayT<float>> {
public:
  using Base = CtbImageT<CtbGrayT<float>>;

  CtbImageFloat() = default;
  CtbImageFloat(int width, int height, bool clear = false, CtbMemHeap* heap = nullptr)
      : Base(width, height, clear, heap) {}
  CtbImageFloat(const Base& source, CtbMemHeap* heap) : Base(source, heap) {}
  CtbImageFloat(const CtbImageFloat& source) : Base(source, nullptr) {}
  // The rectangle of the source, or an empty image when it does not lie inside.
  CtbImageFloat(const Base& source, int x, int y, int width, int height, CtbMemHeap* heap = nullptr)
      : Base(source, x, y, width, height, heap) {}
  // Over a buffer that the caller keeps owning (rows in memory order from the top).
  CtbImageFloat(int width, int height, int rowBytes, void* pixels) : Base(width, height, rowBytes, pixels) {}
  CtbImageFloat& operator=(const CtbImageFloat& source) {
    Base::operator=(source);
    return *this;
  }
  ~CtbImageFloat() override = default;

  // The zlib stream of the pixel buffer in the lossless block's layout, or null when zlib fails.
  // `level` is zlib's compression level, -1 for its default.
  std::unique_ptr<CtbCompressedPixels> CompressPixels(int level) const;
  // Re-allocates the image at width x height, cleared, and inflates the stream into it; false when
  // the sizes do not describe that image or the stream does not inflate to exactly rawSize bytes.
  // Sizes that do not fit leave the image as it was.
  bool DecompressPixels(const unsigned char* compressed, int32_t compressedSize, int32_t rawSize, int width,
                        int height);

  // The lossless block.
  bool WriteCompressed(CtbByteStream& stream, int level) const;
  bool ReadCompressed(CtbByteStream& stream);
  bool WriteCompressed(FILE* file, int level) const;
  bool ReadCompressed(FILE* file);
  // The lossless block in either direction, at the default level when storing. A block that cannot
  // be compressed is not begun, so the stream stays well formed.
  bool Serialize(CtbByteStream& stream, bool storing);

  // The packed encoding of every pixel into two planes of width x height bytes (top row first),
  // and back.
  void SplitFixedPoint(unsigned char* integerPlane, unsigned char* hundredthsPlane) const;
  void JoinFixedPoint(const unsigned char* integerPlane, const unsigned char* hundredthsPlane);

  // The packed block. A failed read leaves the image unchanged.
  bool WritePacked(CtbByteStream& stream, int level) const;
  bool ReadPacked(CtbByteStream& stream);
  bool WritePacked(FILE* file, int level) const;
  bool ReadPacked(FILE* file);

  // An 8-bit grey picture of the image scaled from its smallest value (0) to its largest (255);
  // null for an empty image. An image of one value is drawn against 0, and an all-zero image is
  // black.
  std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> MakeScaledGrey() const;
  // Writes MakeScaledGrey as a grey PNM picture. An empty image writes no file and answers false.
  bool SaveAsPNM(const CtbString& path) const;

private:
  // Starts the block's raw buffer: the pixel buffer itself when it already has the block's layout
  // (padding zeroed in place), otherwise a copy arranged that way in `copy`.
  const unsigned char* RawBlockBuffer(std::unique_ptr<unsigned char[]>& copy) const;
};

// Encoding of one value as the packed block's two bytes, and back.
struct CtbFixedPointBytes {
  unsigned char integer;
  unsigned char hundredths;
};
CtbFixedPointBytes EncodeFixedPoint(float value);
float DecodeFixedPoint(unsigned char integer, unsigned char hundredths);
