#pragma once
// The least sizes the JPEG harness asks of its inputs, one for each scale the loader decodes at
// below the whole image: a photo's working size is most often read through one of them.
#include <algorithm>
#include <array>
#include <cstdint>

#include "image/io/CptbLoader.h"

namespace fuzzinput {

// The reduced scales, in eighths.
inline constexpr std::array<int, 3> kJpegEighths = {3, 5, 6};

// Half the image's size at `eighths` / 8, rounded down: where both sides come out whole at that
// scale it is the smallest the loader takes (each smaller one comes out less than twice this), so
// the input is decoded at it; where they do not, at a larger scale or whole.
inline CtbLeastSize LeastForEighths(int eighths) {
  return [eighths](int width, int height, int& leastWidth, int& leastHeight) {
    leastWidth = std::max(1, int(int64_t(width) * eighths / 16));
    leastHeight = std::max(1, int(int64_t(height) * eighths / 16));
  };
}

}  // namespace fuzzinput
