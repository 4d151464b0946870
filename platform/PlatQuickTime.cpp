/*
 * Answers each QuickTime call as unavailable, without creating anything.
 */
#include "platform/PlatQuickTime.h"

namespace plat {

bool QuickTimeAvailable() { return false; }

QtError QtNewGWorldFromPtr(QtGWorldPtr* world, uint32_t, const QtRect&, void*, void*, uint32_t,
                           void*, int32_t) {
  // Callers may pass a null pointer for the result.
  if (world) *world = nullptr;
  return kQtNotAvailable;
}

void QtDisposeGWorld(QtGWorldPtr) {}

}  // namespace plat
