// Ends with an OpenGL surface and a current context on the X display still alive (kept for the
// life of the process, as a shared context class keeps its first context), in one of three ways:
//   gl_lost_display_probe close   the probe shuts its own connection down and goes on pumping: the
//                                 window layer's next look at the display finds it gone
//   gl_lost_display_probe wait    it prints "ready" and goes on drawing until the server goes away
//   gl_lost_display_probe end     it closes the display itself (the window layer's back end goes)
//                                 and returns from main
// Prints what it did; what matters is how it ends: after a lost connection status 1 with Xlib's
// message on it, after the close status 0; never a memory fault on the way out.
#include <sys/socket.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/PlatGl.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"

// Mesa's GLX driver keeps allocations for the life of the process (see gl_area_probe).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class Plain : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override {
    return plat::WindowSystem::Current().DefWindowProc(&window, message, wParam, lParam);
  }
};

Plain g_plain;

// Kept until the process ends, as the shared context classes keep theirs.
struct Kept {
  std::unique_ptr<plat::GlDevice> device;
  std::unique_ptr<plat::GlContext> context;
};
Kept g_kept;

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  if (how != "close" && how != "wait" && how != "end") {
    std::printf("usage: gl_lost_display_probe close|wait|end\n");
    return 1;
  }
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::X11Backend* x11 = testsupport::StartOnX(system);
  if (!x11) return 2;
  plat::Window* top = system.CreateWindow(&g_plain, nullptr, plat::GdiBox{0, 0, 200, 150}, plat::kWindowVisible);
  plat::Window* child =
      system.CreateWindow(&g_plain, top, plat::GdiBox{20, 20, 180, 130}, plat::kWindowChild | plat::kWindowVisible);
  if (!top || !child) return 1;
  g_kept.device = plat::GlDevice::Create(child);
  plat::GlPixelFormat request;
  request.size = plat::kGlPixelFormatSize;
  request.version = 1;
  request.flags = plat::kPfdSupportOpenGL | plat::kPfdDrawToWindow | plat::kPfdDoubleBuffer;
  request.colorBits = 24;
  request.depthBits = 24;
  const int format = g_kept.device ? g_kept.device->ChoosePixelFormat(request) : 0;
  if (format == 0 || !g_kept.device->SetPixelFormat(format, nullptr)) {
    std::printf("no pixel format\n");
    return 1;
  }
  g_kept.context = plat::GlContext::Create(*g_kept.device);
  if (!g_kept.context || !plat::GlMakeCurrent(g_kept.device.get(), g_kept.context.get())) {
    std::printf("no context\n");
    return 1;
  }
  g_kept.device->SwapBuffers();
  x11->Sync();
  std::printf("drawing\n");
  if (how == "end") {
    system.SetBackend(nullptr);
    std::printf("display closed\n");
    return 0;
  }
  if (how == "wait") {
    std::printf("ready\n");
    std::fflush(stdout);
  } else {
    shutdown(ConnectionNumber(static_cast<Display*>(x11->GetDisplay())), SHUT_RDWR);
    std::printf("connection shut\n");
    std::fflush(stdout);
  }
  // The loop of the program: the lost connection ends it from inside the back end.
  for (int i = 0; i < 600; ++i) {
    system.GetBackend()->Pump(50);
    plat::WindowMessage m;
    while (system.PeekMessage(m)) system.DispatchMessage(m);
    g_kept.device->SwapBuffers();
  }
  std::printf("still running\n");
  return 0;
}
