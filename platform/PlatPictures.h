#pragma once
// Helpers for the pictures the program draws by code for its resources: drawn on a store filled
// with a key colour, then turned into an icon (the key transparent) or a grey mask.
#include <cstdint>
#include <memory>

namespace plat {

class GdiBitmap;
struct Icon;

// The colour that marks the background of pictures drawn for a colour key: magenta.
constexpr uint32_t kKeyPixel = 0xFF00FF;

// A store of the size filled with the key colour, to draw a picture on.
std::unique_ptr<GdiBitmap> KeyedCanvas(int width, int height);
// The picture with its key-coloured pixels transparent.
std::unique_ptr<Icon> IconFromKeyed(const GdiBitmap& picture);
// A grey mask of the picture: white where it is drawn, black where it shows the key colour.
std::unique_ptr<GdiBitmap> MaskFromKeyed(const GdiBitmap& picture);

}  // namespace plat
