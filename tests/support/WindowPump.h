#pragma once
// Dispatches every message the calling thread's window system has ready (posted messages and
// input, paints, due timers) until none is left; never waits.
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/WindowHeadless.h"
#include "platform/WindowSystem.h"

namespace testsupport {

inline void Pump() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::WindowMessage m;
  while (system.PeekMessage(m)) system.DispatchMessage(m);
}

// Runs `modal` (a loop of its own: a dialog, a message box) with the user's steps taken one at a
// time, each when the loop waits for input, until none is left; the loop then waits as it would.
// Answers how many steps were taken.
inline size_t RunWithSteps(plat::HeadlessBackend& backend, const std::vector<std::function<void()>>& steps,
                         const std::function<void()>& modal) {
  size_t taken = 0;
  backend.SetWaitScript([&] {
    if (taken == steps.size()) return false;
    steps[taken++]();
    return true;
  });
  modal();
  backend.SetWaitScript(nullptr);
  return taken;
}

}  // namespace testsupport
