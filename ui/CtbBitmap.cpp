#include "ui/CtbBitmap.h"

#include <new>

#include "image/io/CtbImageLoaderRegistry.h"
#include "platform/GdiResources.h"

CtbBitmapData::~CtbBitmapData() { delete m_image; }

CtbBitmap::CtbBitmap() : m_data(new CtbBitmapData()) { m_data->AddRef(); }

CtbBitmap::CtbBitmap(int resourceId, bool mapped) : CtbBitmap() { LoadResource(resourceId, mapped); }

CtbBitmap::CtbBitmap(int resourceId, const CtbColor& colorKey, bool mapped) : CtbBitmap() {
  m_data->m_colorKey = colorKey;
  LoadResource(resourceId, mapped);
}

CtbBitmap::CtbBitmap(const char* path) : CtbBitmap() { LoadFile(path); }

CtbBitmap::CtbBitmap(const char* path, const CtbColor& colorKey) : CtbBitmap() {
  m_data->m_colorKey = colorKey;
  LoadFile(path);
}

CtbBitmap::CtbBitmap(const CtbBitmap& other) : m_data(other.m_data) { m_data->AddRef(); }

CtbBitmap& CtbBitmap::operator=(const CtbBitmap& other) {
  if (m_data != other.m_data) {
    other.m_data->AddRef();
    m_data->Release();
    m_data = other.m_data;
  }
  return *this;
}

CtbBitmap::~CtbBitmap() { m_data->Release(); }

CtbBitmap CtbBitmap::FromImage(CtbImageT<CtbColor>* image) {
  CtbBitmap bitmap;
  bitmap.m_data->m_image = image;
  return bitmap;
}

void CtbBitmap::LoadResource(int resourceId, bool mapped) {
  m_data->m_handle = plat::LoadBitmapResource(resourceId, mapped);
}

void CtbBitmap::LoadFile(const char* path) {
  if (!path) return;
  CtbImage* loaded = CtbImageLoaderRegistry::Shared().Load(path);
  if (!loaded) return;
  try {
    auto* image = new CtbImageT<CtbColor>(*loaded);
    if (image->IsEmpty()) {
      delete image;
    } else {
      m_data->m_image = image;
    }
  } catch (const std::bad_alloc&) {
  }
  delete loaded;
}

int CtbBitmap::GetFullWidth() const {
  if (m_data->m_handle) return m_data->m_handle->Width();
  if (m_data->m_image) return m_data->m_image->GetWidth();
  return -1;
}

int CtbBitmap::GetWidth() const { return GetFullWidth(); }

int CtbBitmap::GetHeight() const {
  if (m_data->m_handle) return m_data->m_handle->Height();
  if (m_data->m_image) return m_data->m_image->GetHeight();
  return -1;
}

void CtbBitmap::CreateImage() {
  const plat::GdiBitmap* handle = m_data->m_handle.get();
  if (!handle) return;
  auto* image = new CtbImageT<CtbColor>(handle->Width(), handle->Height());
  if (image->IsEmpty()) {
    delete image;
    return;
  }
  for (int y = 0; y < handle->Height(); ++y) {
    const uint32_t* src = handle->Row(y);
    CtbColor* dst = image->Row(y);
    for (int x = 0; x < handle->Width(); ++x) {
      dst[x] = CtbColor((src[x] >> 16) & 0xFF, (src[x] >> 8) & 0xFF, src[x] & 0xFF);
    }
  }
  delete m_data->m_image;
  m_data->m_image = image;
}

void CtbBitmap::BlendOver(const CtbBitmap& mask, const CtbColor& color) {
  CtbImageT<CtbColor>* image = m_data->m_image;
  const CtbImageT<CtbColor>* maskImage = mask.m_data->m_image;
  if (!image || !maskImage) return;
  const int w = std::min(image->GetWidth(), maskImage->GetWidth());
  const int h = std::min(image->GetHeight(), maskImage->GetHeight());
  const auto blend = [](unsigned pixel, unsigned m, unsigned c) {
    return static_cast<uint8_t>((pixel * m + (256 - m) * c) >> 8);
  };
  for (int y = 0; y < h; ++y) {
    CtbColor* p = image->Row(y);
    const CtbColor* m = maskImage->Row(y);
    for (int x = 0; x < w; ++x) {
      p[x].blue = blend(p[x].blue, m[x].blue, color.blue);
      p[x].green = blend(p[x].green, m[x].green, color.green);
      p[x].red = blend(p[x].red, m[x].red, color.red);
    }
  }
}
