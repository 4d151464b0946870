// Where the X11 back end lets dialogs open, with the desktop's properties set on the server as a
// window manager and a desktop's panels set them: the work area of the current desktop
// (_NET_WORKAREA, _NET_CURRENT_DESKTOP; the whole screen without them), the frame the manager
// draws around a window (_NET_FRAME_EXTENTS; for a window not framed yet, that of another framed
// window), and a dialog placed over a window at the top of the work area with its title bar kept
// on it.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

class Plain : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override {
    return System().DefWindowProc(&window, message, wParam, lParam);
  }
};

void SetCardinals(Display* display, ::Window window, const char* property, const std::vector<long>& values) {
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XSync(display, False);
}

std::string Text(const plat::GdiBox& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
         std::to_string(b.bottom);
}

bool Same(const plat::GdiBox& a, const plat::GdiBox& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

int main() {
  plat::X11Backend* backend = testsupport::OpenX(System());
  if (!backend) return 2;
  testsupport::ProbeChecks check;
  Display* display = static_cast<Display*>(backend->GetDisplay());
  const ::Window root = DefaultRootWindow(display);
  const plat::GdiBox screen = backend->GetScreenRect();

  // No desktop: the whole screen; nothing framed: no frame.
  const plat::GdiBox bare = backend->GetWorkArea();
  check(Same(bare, screen), "work area is the screen without a desktop (" + Text(bare) + ")");
  check(Same(backend->GetFrameExtents(nullptr), {0, 0, 0, 0}), "no frame without a window manager");

  // Two desktops, the second one current, with a panel of 30 rows at the top and one of 40 rows
  // at the bottom.
  const int w = screen.right, h = screen.bottom;
  SetCardinals(display, root, "_NET_WORKAREA", {0, 0, w, h - 24, 0, 30, w, h - 70});
  SetCardinals(display, root, "_NET_CURRENT_DESKTOP", {1});
  const plat::GdiBox area = backend->GetWorkArea();
  check(Same(area, {0, 30, w, h - 40}), "work area of the current desktop (" + Text(area) + ")");

  // A framed window at the top of the work area: a title bar of 20 rows, a border of 1 pixel and a
  // handle of 5 rows (the property gives left, right, top, bottom).
  Plain plain;
  plat::Window* wizard = System().CreateWindow(&plain, nullptr, {100, 50, 700, 530}, plat::kWindowVisible);
  backend->Sync();
  SetCardinals(display, backend->GetXWindow(*wizard), "_NET_FRAME_EXTENTS", {1, 1, 20, 5});
  const plat::GdiBox frame = backend->GetFrameExtents(wizard);
  check(Same(frame, {1, 20, 1, 5}), "frame of a framed window (" + Text(frame) + ")");
  // A window not shown yet, with no manager to ask: framed as the program's other windows.
  plat::Window* dialog = System().CreateOwnedWindow(&plain, wizard, {0, 0, 640, 566}, 0);
  backend->Sync();
  const plat::GdiBox estimate = backend->GetFrameExtents(dialog);
  check(Same(estimate, {1, 20, 1, 5}), "frame of a window not framed yet as the others' (" + Text(estimate) + ")");
  // Taller than the window it opens over: its title bar stays below the top panel.
  const plat::GdiBox placed = plat::PlaceOver(wizard, 640, 566, dialog);
  check(placed.top == 30 + 20 && placed.left == 80,
        "dialog over a window at the top keeps its title bar on the work area (" + Text(placed) + ")");
  System().DestroyWindow(dialog);
  System().DestroyWindow(wizard);
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
