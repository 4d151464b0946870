#pragma once
// Device-independent bitmaps. The Windows build kept 8, 24 and 32-bit images in bitmap sections so
// that views could blit them without a copy. Here a section is a plain zero-filled buffer with the
// same layout (rows bottom-up for a positive height, each padded to a multiple of 4 bytes), known to
// the rest of the system only through an opaque handle that the drawing layer can resolve and blit.
#include <cstddef>
#include <cstdint>

namespace plat {

// The bitmap description, field for field as the stored and exchanged form has it (40 bytes).
struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: bottom-up rows
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // 0: uncompressed (BI_RGB), the only kind sections take here
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// A palette entry, stored blue first.
struct RgbQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
};

constexpr uint32_t kBitmapRgb = 0;

// A description with room for the largest palette (256 entries); only `biClrUsed` of them count.
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  RgbQuad bmiColors[256];
};

// Row stride of an uncompressed bitmap: whole 32-bit words. 64-bit so that callers can check it.
constexpr int64_t BitmapStride(int64_t width, int bitCount) {
  return ((width * bitCount + 31) / 32) * 4;
}

// Memory for pixel buffers, zero-filled. Blocks of 1 MiB and more are mapped on their own, aligned
// to 2 MiB and offered huge pages, so that making a large image costs a handful of page faults
// instead of one per 4 KiB page, and pixel loops that walk down columns do not thrash the TLB; a
// block holds at most 1 MiB resident past its end. Null when the memory cannot be had.
// FreePixelMemory takes the byte count that was asked for.
void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* memory, size_t bytes);
// The last two mapped blocks freed (of up to 128 MiB each) stay mapped, resident, for the next
// request of the same size. ReleaseKeptPixelMemory unmaps them: before and after a one-off large
// piece of work (a print), whose neighbours of other sizes would otherwise stay beside it;
// KeptPixelMemoryBytes gives the bytes kept now.
void ReleaseKeptPixelMemory();
size_t KeptPixelMemoryBytes();

struct DibSection;
using BitmapHandle = DibSection*;

// Makes a section for an uncompressed description of 1 to 32 bits per pixel. The buffer is
// zero-filled and holds stride x |height| bytes; its address goes to *bits. Null (and *bits null)
// when the description is not one we can hold or the memory cannot be had.
BitmapHandle CreateDibSection(const BitmapInfo& info, void** bits);

// Frees the section and its buffer; null is ignored.
void DeleteBitmap(BitmapHandle bitmap);

// What the drawing layer needs to read a section.
struct DibSectionView {
  void* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;  // as described: positive for bottom-up rows
  int bitCount = 0;
  int64_t stride = 0;
  const RgbQuad* palette = nullptr;  // `paletteSize` entries, for 8 bits and fewer
  uint32_t paletteSize = 0;
};
DibSectionView ViewDibSection(BitmapHandle bitmap);

}  // namespace plat
