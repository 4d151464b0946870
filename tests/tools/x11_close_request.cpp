// Asks a window to close as a window manager's close box does, for the tests on a display without
// one: the window's program hears WM_DELETE_WINDOW (ICCCM's WM_PROTOCOLS message), and the window
// stays as its program leaves it.
//   x11_close_request WINDOW
// Exits 0 once the server has the message, 1 when the window is not there, 2 without a display.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_failed = false;

int NoteFailure(Display*, XErrorEvent*) {
  g_failed = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_close_request WINDOW\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_close_request: no X display\n");
    return 2;
  }
  XSetErrorHandler(NoteFailure);
  const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &request);
  XSync(display, False);
  XCloseDisplay(display);
  if (g_failed) std::fprintf(stderr, "x11_close_request: no window %s\n", argv[1]);
  return g_failed ? 1 : 0;
}
