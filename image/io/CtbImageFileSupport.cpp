#include "image/io/CtbImageFileSupport.h"

#include <sys/types.h>

#include <atomic>

namespace imageio {

namespace {
std::atomic<int64_t> pixelBudget{kDefaultPixelBudget};
}  // namespace

int64_t PixelBudget() { return pixelBudget.load(std::memory_order_relaxed); }

void SetPixelBudget(int64_t pixels) { pixelBudget.store(pixels, std::memory_order_relaxed); }

bool WithinPixelBudget(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return false;
  return SaturatedProduct({width, height}) <= PixelBudget();
}

int64_t SaturatedProduct(std::initializer_list<int64_t> factors) {
  int64_t product = 1;
  for (int64_t factor : factors) {
    if (factor < 0 || __builtin_mul_overflow(product, factor, &product)) return INT64_MAX;
  }
  return product;
}

CtbImage* MakeImage(PixelTypeId type, int64_t width, int64_t height) {
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  if (!WithinPixelBudget(width, height) || !ImageBufferFits(type, width, height)) return nullptr;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  CtbImage* image = nullptr;
  switch (type) {
    case kPixelGray8: image = new CtbImageT<CtbGrayT<unsigned char>>(w, h); break;
    case kPixelColor: image = new CtbImageT<CtbColor>(w, h); break;
    case kPixelRGBA: image = new CtbImageT<CtbRGBA>(w, h); break;
    case kPixelGray16: image = new CtbImageT<CtbGrayT<unsigned short>>(w, h); break;
    case kPixelColor16: image = new CtbImageT<CtbColor16>(w, h); break;
    case kPixelRGBA16: image = new CtbImageT<CtbRGBA16>(w, h); break;
    case kPixelFloat: image = new CtbImageT<CtbGrayT<float>>(w, h); break;
  }
  // The image stays empty when its memory could not be had: that is a failure for a loader.
  if (image && w > 0 && h > 0 && (image->GetWidth() != w || image->GetHeight() != h)) {
    delete image;
    return nullptr;
  }
  return image;
}

const unsigned char* ConstRow(const CtbImage& image, int y) {
  switch (image.GetPixelType()) {
    case kPixelGray8:
      return reinterpret_cast<const unsigned char*>(
          static_cast<const CtbImageT<CtbGrayT<unsigned char>>&>(image).Row(y));
    case kPixelColor:
      return reinterpret_cast<const unsigned char*>(static_cast<const CtbImageT<CtbColor>&>(image).Row(y));
    case kPixelRGBA:
      return reinterpret_cast<const unsigned char*>(static_cast<const CtbImageT<CtbRGBA>&>(image).Row(y));
    case kPixelGray16:
      return reinterpret_cast<const unsigned char*>(
          static_cast<const CtbImageT<CtbGrayT<unsigned short>>&>(image).Row(y));
    case kPixelColor16:
      return reinterpret_cast<const unsigned char*>(
          static_cast<const CtbImageT<CtbColor16>&>(image).Row(y));
    case kPixelRGBA16:
      return reinterpret_cast<const unsigned char*>(static_cast<const CtbImageT<CtbRGBA16>&>(image).Row(y));
    case kPixelFloat:
      return reinterpret_cast<const unsigned char*>(
          static_cast<const CtbImageT<CtbGrayT<float>>&>(image).Row(y));
  }
  return nullptr;
}

CtbImage* ConvertedCopy(const CtbImage& image, PixelTypeId type) {
  switch (type) {
    case kPixelGray8: return new CtbImageT<CtbGrayT<unsigned char>>(image);
    case kPixelColor: return new CtbImageT<CtbColor>(image);
    case kPixelRGBA: return new CtbImageT<CtbRGBA>(image);
    case kPixelGray16: return new CtbImageT<CtbGrayT<unsigned short>>(image);
    case kPixelColor16: return new CtbImageT<CtbColor16>(image);
    case kPixelRGBA16: return new CtbImageT<CtbRGBA16>(image);
    case kPixelFloat: return new CtbImageT<CtbGrayT<float>>(image);
  }
  return nullptr;
}

int64_t FileSize(FILE* file) {
  off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(file);
  if (fseeko(file, here, SEEK_SET) != 0) return -1;
  return end;
}

int64_t BytesLeft(FILE* file) {
  off_t here = ftello(file);
  int64_t size = FileSize(file);
  if (here < 0 || size < 0) return -1;
  return size > here ? size - here : 0;
}

bool ReadExact(FILE* file, void* buffer, size_t size) {
  return size == 0 || fread(buffer, 1, size, file) == size;
}

bool ReadLe16(FILE* file, uint16_t& value) {
  unsigned char b[2];
  if (!ReadExact(file, b, 2)) return false;
  value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool ReadLe32(FILE* file, uint32_t& value) {
  unsigned char b[4];
  if (!ReadExact(file, b, 4)) return false;
  value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace imageio
