#pragma once
// The QuickTime services the image code asks for. There is no QuickTime on this platform: image
// import is not available, so every call here answers with an error code and makes nothing. The
// calls keep QuickTime's shape (a 16-bit error code, 0 for success) so that their callers take
// their ordinary failure paths.
#include <cstdint>

namespace plat {

// An offscreen graphics world; never made by this stand-in.
struct QtGraphicsWorld;
using QtGWorldPtr = QtGraphicsWorld*;

struct QtRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

using QtError = int16_t;
constexpr QtError kQtNoError = 0;
// The answer of every call while QuickTime is absent ("the component is not available").
constexpr QtError kQtNotAvailable = -2003;

// Pixel formats that worlds over our buffers use: 8-bit indexed, 24-bit and 'BGRA'.
constexpr uint32_t kQtPixelFormat8 = 8;
constexpr uint32_t kQtPixelFormat24 = 24;
constexpr uint32_t kQtPixelFormatBGRA = 0x42475241;  // 'BGRA'

// False: no graphics importer, no offscreen worlds.
bool QuickTimeAvailable();

// A world over an existing pixel buffer. Always kQtNotAvailable here, with *world set to null.
QtError QtNewGWorldFromPtr(QtGWorldPtr* world, uint32_t pixelFormat, const QtRect& bounds,
                           void* colorTable, void* device, uint32_t flags, void* baseAddress,
                           int32_t rowBytes);

// Disposes of a world; null is ignored.
void QtDisposeGWorld(QtGWorldPtr world);

}  // namespace plat
