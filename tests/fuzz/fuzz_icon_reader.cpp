// The icon reader: the input as an icon file, at the sizes windows ask for.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/PlatIcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int side : {16, 32, 48}) {
    const std::unique_ptr<plat::Icon> icon = plat::DecodeIcon(data, size, side);
    if (icon && (icon->width != side || icon->height != side)) std::abort();
  }
  return 0;
}
