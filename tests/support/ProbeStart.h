#pragma once
// Start-up shared by the probe programs: our window layer on the X server named by DISPLAY, with
// the default messages registered.
#include <cstdio>
#include <memory>

#include "core/CtbBuiltInMessages.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"

namespace testsupport {

// Opens the X server and makes it the window system's backend; answers the backend, or prints
// "no usable display" and answers null when there is no display to open.
inline plat::X11Backend* StartOnX(plat::WindowSystem& system) {
  std::unique_ptr<plat::X11Backend> backend = plat::X11Backend::Open(system);
  if (!backend) {
    std::printf("no usable display\n");
    std::fflush(stdout);
    return nullptr;
  }
  plat::X11Backend* x11 = backend.get();
  system.SetBackend(std::move(backend));
  RegisterDefaultMessages();
  return x11;
}

}  // namespace testsupport
