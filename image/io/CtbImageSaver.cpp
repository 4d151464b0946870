#include "image/io/CtbImageSaver.h"

#include "image/io/CtbImageFileSupport.h"

bool WriteAll(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

SaverSource::SaverSource(const CtbImage& image, PixelTypeId type) {
  if (image.GetPixelType() == type) {
    m_image = &image;
    return;
  }
  m_copy.reset(imageio::ConvertedCopy(image, type));
  if (m_copy && m_copy->GetWidth() == image.GetWidth() && m_copy->GetHeight() == image.GetHeight())
    m_image = m_copy.get();
}

SaverSource::~SaverSource() = default;

PixelTypeId EightBitType(PixelTypeId type) {
  switch (type) {
    case kPixelGray16: return kPixelGray8;
    case kPixelColor16: return kPixelColor;
    case kPixelRGBA16: return kPixelRGBA;
    default: return type;
  }
}
