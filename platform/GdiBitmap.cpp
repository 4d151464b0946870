#include "platform/GdiBitmap.h"

#include <algorithm>
#include <new>

namespace plat {

GdiBitmap::GdiBitmap(int width, int height, bool monochrome)
    : m_width(width), m_height(height), m_monochrome(monochrome),
      m_pixels(size_t(width) * size_t(height), 0u) {}

std::unique_ptr<GdiBitmap> GdiBitmap::Create(int width, int height, bool monochrome) {
  if (width <= 0 || height <= 0 || int64_t(width) * int64_t(height) > kMaxPixels) return nullptr;
  try {
    return std::unique_ptr<GdiBitmap>(new GdiBitmap(width, height, monochrome));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void GdiBitmap::Fill(uint32_t pixel) { std::fill(m_pixels.begin(), m_pixels.end(), pixel); }

}  // namespace plat
