#include "platform/PlatBitmap.h"

#include <cstdlib>
#include <new>

namespace plat {

struct DibSection {
  BitmapInfo info;
  void* bits = nullptr;
  int64_t stride = 0;
};

namespace {
bool IsSupportedBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
         bitCount == 32;
}

// Sections larger than this are refused: offsets in the description are 32-bit.
constexpr int64_t kMaxSectionBytes = INT32_MAX;
}  // namespace

BitmapHandle CreateDibSection(const BitmapInfo& info, void** bits) {
  if (bits) *bits = nullptr;
  const BitmapInfoHeader& h = info.bmiHeader;
  if (h.biCompression != kBitmapRgb || h.biPlanes != 1 || !IsSupportedBitCount(h.biBitCount) ||
      h.biWidth <= 0 || h.biHeight == 0) {
    return nullptr;
  }
  const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  const int64_t stride = BitmapStride(h.biWidth, h.biBitCount);
  if (stride > kMaxSectionBytes / rows) return nullptr;
  void* memory = std::calloc(size_t(stride * rows), 1);
  if (!memory) return nullptr;
  DibSection* section = new (std::nothrow) DibSection;
  if (!section) {
    std::free(memory);
    return nullptr;
  }
  section->info = info;
  section->bits = memory;
  section->stride = stride;
  if (bits) *bits = memory;
  return section;
}

void DeleteBitmap(BitmapHandle bitmap) {
  if (!bitmap) return;
  std::free(bitmap->bits);
  delete bitmap;
}

DibSectionView ViewDibSection(BitmapHandle bitmap) {
  DibSectionView view;
  if (!bitmap) return view;
  const BitmapInfoHeader& h = bitmap->info.bmiHeader;
  view.bits = bitmap->bits;
  view.width = h.biWidth;
  view.height = h.biHeight;
  view.bitCount = h.biBitCount;
  view.stride = bitmap->stride;
  if (h.biBitCount <= 8) {
    uint32_t entries = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    if (entries > 256) entries = 256;
    view.palette = bitmap->info.bmiColors;
    view.paletteSize = entries;
  }
  return view;
}

}  // namespace plat
