#pragma once
// The pixel stores that device contexts draw on: 32-bit pixels 0x00RRGGBB (bytes blue, green,
// red, unused, as a 32-bit device-independent bitmap and an X11 image of depth 24 hold them), top
// row first. A monochrome store keeps one pixel per word too, either 0 (black, bit 0) or 0xFFFFFF
// (white, bit 1), so that raster operations treat both kinds alike.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// A colour as the drawing calls take it: red | green << 8 | blue << 16.
using ColorRef = uint32_t;
constexpr ColorRef MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}
constexpr uint8_t RedOf(ColorRef c) { return c & 0xFF; }
constexpr uint8_t GreenOf(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr uint8_t BlueOf(ColorRef c) { return (c >> 16) & 0xFF; }
// Between a colour and a stored pixel.
constexpr uint32_t PixelOf(ColorRef c) {
  return uint32_t(RedOf(c)) << 16 | uint32_t(GreenOf(c)) << 8 | BlueOf(c);
}
constexpr ColorRef ColorOfPixel(uint32_t p) {
  return MakeColorRef((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

class GdiBitmap {
 public:
  // Largest store made: 2^28 pixels (1 GiB).
  static constexpr int64_t kMaxPixels = int64_t(1) << 28;

  // A black store, or null when the size is not positive, too large, or the memory cannot be had.
  static std::unique_ptr<GdiBitmap> Create(int width, int height, bool monochrome = false);

  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsMonochrome() const { return m_monochrome; }
  uint32_t* Row(int y) { return m_pixels.data() + size_t(y) * size_t(m_width); }
  const uint32_t* Row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_width); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  void SetPixel(int x, int y, uint32_t pixel) { Row(y)[x] = pixel; }
  uint32_t* Data() { return m_pixels.data(); }
  const uint32_t* Data() const { return m_pixels.data(); }
  void Fill(uint32_t pixel);

 private:
  GdiBitmap(int width, int height, bool monochrome);

  int m_width;
  int m_height;
  bool m_monochrome;
  std::vector<uint32_t> m_pixels;
};

}  // namespace plat
