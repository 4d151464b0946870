#pragma once
// Icons: pictures with a transparent background that windows show in their caption and task
// list. Read from icon files (".ico": a directory of images of several sizes, each a device-
// independent bitmap of 1, 4, 8, 24 or 32 bits with a transparency mask below it), or registered
// by the program under resource ids.
#include <functional>
#include <memory>
#include <string>

#include "platform/GdiBitmap.h"

namespace plat {

// One icon picture; pixels are 0xAARRGGBB, alpha 0 where the icon is transparent.
struct Icon {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint32_t[]> pixels;
  uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture of a size from an icon file: the entry of exactly that size, else the nearest
// larger one (then the largest) scaled to it. Null when the file cannot be read, is not an icon
// file, or holds no picture we can decode (pictures stored compressed are skipped).
std::unique_ptr<Icon> LoadIconFile(const std::string& path, int size);
// The same from the bytes of an icon file.
std::unique_ptr<Icon> DecodeIcon(const uint8_t* data, size_t length, int size);

// Icons of the program by resource id: a loader gives the picture of a size.
void RegisterIconResource(int id, std::function<std::unique_ptr<Icon>(int size)> load);
std::unique_ptr<Icon> LoadIconResource(int id, int size);

}  // namespace plat
