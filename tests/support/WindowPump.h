#pragma once
// Dispatches every message the calling thread's window system has ready (posted messages and
// input, paints, due timers) until none is left; never waits.
#include "platform/WindowSystem.h"

namespace testsupport {

inline void Pump() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::WindowMessage m;
  while (system.PeekMessage(m)) system.DispatchMessage(m);
}

}  // namespace testsupport
