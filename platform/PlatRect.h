#pragma once
// The window system's rectangle record: four 32-bit signed edges in this order. Rectangles of the
// drawing and window code derive from it so that they can be handed to the window layer as one.
#include <cstdint>

namespace plat {

struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

}  // namespace plat
