#pragma once
// The 512-byte header of an SGI image file, shared by the SGI loader and saver. Every multi-byte
// field is big-endian. Verbatim files hold the samples after the header, channel after channel,
// each channel's rows from the bottom of the picture; run-length files hold two tables there (the
// offset and the byte length of every encoded row) and the encoded rows after them.
#include <cstdint>

namespace sgi {

constexpr int64_t kHeaderBytes = 512;
constexpr uint16_t kMagic = 474;  // bytes 01 DA
constexpr int64_t kHeaderTailBytes = 492;  // dummy, image name, colour map id, dummy: after pixmax

constexpr int kStorageVerbatim = 0;
constexpr int kStorageRunLength = 1;

// A run-length packet's byte: the count in bits 0-6 (0 ends the row), bit 7 set for literal bytes.
constexpr int kPacketLiteralBit = 0x80;
constexpr int kPacketCountMask = 0x7F;

struct Header {
  uint16_t magic = 0;
  uint8_t storage = 0;
  uint8_t bytesPerChannel = 0;
  uint16_t dimension = 0;
  uint16_t xsize = 0;
  uint16_t ysize = 0;
  uint16_t zsize = 0;
  uint32_t pixmin = 0;
  uint32_t pixmax = 0;
};

}  // namespace sgi
