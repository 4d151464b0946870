/*
 * Turns pictures drawn over a key colour into icons or masks. A picture starts on a KeyedCanvas,
 * and pixels still holding the key afterwards count as background in both conversions.
 */
#include "platform/PlatPictures.h"

#include "platform/GdiBitmap.h"
#include "platform/PlatIcon.h"

namespace plat {

std::unique_ptr<GdiBitmap> KeyedCanvas(int width, int height) {
  std::unique_ptr<GdiBitmap> canvas = GdiBitmap::Create(width, height);
  if (canvas) canvas->Fill(kKeyPixel);
  return canvas;
}

std::unique_ptr<Icon> IconFromKeyed(const GdiBitmap& picture) {
  auto icon = std::make_unique<Icon>();
  icon->width = picture.Width();
  icon->height = picture.Height();
  icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(icon->width) * icon->height);
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      // The top byte is dropped before comparing, since kKeyPixel has none. A drawn pixel then
      // gets full alpha: 0x123456 becomes 0xFF123456, while the key becomes 0.
      const uint32_t p = picture.Pixel(x, y) & 0xFFFFFF;
      icon->pixels[static_cast<size_t>(y) * icon->width + x] = p == kKeyPixel ? 0 : 0xFF000000u | p;
    }
  return icon;
}

std::unique_ptr<GdiBitmap> MaskFromKeyed(const GdiBitmap& picture) {
  std::unique_ptr<GdiBitmap> mask = GdiBitmap::Create(picture.Width(), picture.Height());
  // A failed allocation is passed on as null, as KeyedCanvas does.
  if (!mask) return nullptr;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      mask->SetPixel(x, y, (picture.Pixel(x, y) & 0xFFFFFF) == kKeyPixel ? 0 : 0xFFFFFF);
  return mask;
}

}  // namespace plat
