// Where the X11 back end lets dialogs open, with the desktop's properties set on the server as a
// window manager and a desktop's panels set them: the work area of the current desktop
// (_NET_WORKAREA, _NET_CURRENT_DESKTOP; the whole screen without them), the frame the manager
// draws around a window (_NET_FRAME_EXTENTS; for a window not framed yet, that of another framed
// window), and a dialog placed over a window at the top of the work area with its title bar kept
// on it. A window not framed yet is asked about of a window manager (_NET_REQUEST_FRAME_EXTENTS,
// a message to the root) only when one runs: not on the record a manager that has ended left on
// the root; the messages are seen by a second connection watching the root.
//
//   x11_place_probe           on a server without a window manager.
//   x11_place_probe manager   under a window manager that answers the request: the frame of the
//                             program's one window, not shown yet, is asked of it, and is the frame
//                             it draws once the window shows.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstring>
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

// Another client of the server, as a window manager or a desktop is: it watches the root (and the
// windows it is told to), and makes windows of its own.
class OtherClient {
 public:
  OtherClient() : m_display(XOpenDisplay(nullptr)) {
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
  }
  ~OtherClient() { XCloseDisplay(m_display); }
  Display* display() const { return m_display; }

  // Whether `window` was asked about of the window manager since the last look. The messages
  // reach this client in the order the server handled them: a mark that `asker` sends after its
  // requests ends the look.
  bool Asked(Display* asker, ::Window window) {
    const Atom mark = XInternAtom(asker, "VELQUIN_PROBE_MARK", False);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = DefaultRootWindow(asker);
    message.xclient.message_type = mark;
    message.xclient.format = 32;
    XSendEvent(asker, DefaultRootWindow(asker), False, SubstructureNotifyMask, &message);
    XFlush(asker);
    const Atom request = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    bool asked = false;
    for (;;) {
      XEvent e;
      XNextEvent(m_display, &e);
      if (e.type != ClientMessage) continue;
      if (e.xclient.message_type == mark) return asked;
      if (e.xclient.message_type == request && e.xclient.window == window) asked = true;
    }
  }

  // Waits for an event of `type` on the window (selected with `mask`), for a minute at most.
  bool WaitFor(::Window window, long mask, int type, XEvent& event) {
    XSelectInput(m_display, window, mask);
    XSync(m_display, False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (XCheckTypedWindowEvent(m_display, window, type, &event)) return true;
      pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
      poll(&fd, 1, 100);
    }
    return false;
  }

 private:
  Display* m_display;
};

void SetWindowProperty(Display* display, ::Window on, const char* property, ::Window value) {
  const long item = static_cast<long>(value);
  XChangeProperty(display, on, XInternAtom(display, property, False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&item), 1);
}

// The frame the window manager draws around a shown window, as the server has it: the window's
// ancestor that is a child of the root, border included, around the window.
plat::GdiBox DrawnFrame(Display* display, ::Window window) {
  ::Window frame = window;
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return {0, 0, 0, 0};
    if (children) XFree(children);
    if (parent == root) break;
    frame = parent;
  }
  XWindowAttributes outer{}, inner{};
  XGetWindowAttributes(display, frame, &outer);
  XGetWindowAttributes(display, window, &inner);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  const int border = 2 * outer.border_width;
  return {x - outer.x, y - outer.y, outer.x + outer.width + border - (x + inner.width),
          outer.y + outer.height + border - (y + inner.height)};
}

// Under a window manager: the program's one window, not shown yet, has its frame only from the
// manager's answer to the request (no other window of the program is framed).
int AskTheManager(plat::X11Backend& backend, testsupport::ProbeChecks& check) {
  Display* display = static_cast<Display*>(backend.GetDisplay());
  OtherClient watch;
  Plain plain;
  plat::Window* window = System().CreateWindow(&plain, nullptr, {100, 100, 500, 400}, 0);
  backend.Sync();
  const ::Window xw = backend.GetXWindow(*window);
  XSelectInput(watch.display(), xw, PropertyChangeMask);
  XSync(watch.display(), False);
  backend.GetFrameExtents(window);
  // The manager sets the frame on the window in answer, whenever it comes; then it is the window's.
  XEvent event;
  bool answered = false;
  while (!answered && watch.WaitFor(xw, PropertyChangeMask, PropertyNotify, event))
    answered = event.xproperty.atom == XInternAtom(watch.display(), "_NET_FRAME_EXTENTS", False);
  const plat::GdiBox asked = backend.GetFrameExtents(window);
  check(answered && asked.top > 0, "frame of a window not shown asked of the window manager (" + Text(asked) + ")");
  window->Show(true);
  backend.Sync();
  check(watch.WaitFor(xw, StructureNotifyMask, MapNotify, event), "window shown by the window manager");
  const plat::GdiBox drawn = DrawnFrame(display, xw);
  check(Same(asked, drawn), "frame asked is the frame drawn (" + Text(drawn) + ")");
  System().DestroyWindow(window);
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::X11Backend* backend = testsupport::OpenX(System());
  if (!backend) return 2;
  testsupport::ProbeChecks check;
  if (argc > 1 && std::strcmp(argv[1], "manager") == 0) return AskTheManager(*backend, check);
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

  // The record a window manager keeps on the root: the request among what it supports, and its
  // check window. The window not framed yet is asked about only when the check window is there and
  // names itself, as a running manager's does; else it is framed as the others at once.
  const long request = static_cast<long>(XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False));
  XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&request), 1);
  OtherClient manager;
  Display* other = manager.display();
  const ::Window dialogXw = backend->GetXWindow(*dialog);
  enum CheckWindow { kNone, kGone, kSilent, kNamingItself };
  const struct {
    CheckWindow check;
    const char* what;
  } cases[] = {{kNone, "without a check window"},
               {kGone, "when the check window is gone"},
               {kSilent, "when the check window does not name itself"},
               {kNamingItself, "when the check window names itself"}};
  for (const auto& c : cases) {
    const ::Window named = c.check == kNone ? 0 : XCreateSimpleWindow(other, root, -10, -10, 1, 1, 0, 0, 0);
    if (c.check == kNone) XDeleteProperty(other, root, XInternAtom(other, "_NET_SUPPORTING_WM_CHECK", False));
    else SetWindowProperty(other, root, "_NET_SUPPORTING_WM_CHECK", named);
    if (c.check == kNamingItself) SetWindowProperty(other, named, "_NET_SUPPORTING_WM_CHECK", named);
    if (c.check == kGone) XDestroyWindow(other, named);
    XSync(other, False);
    const plat::GdiBox got = backend->GetFrameExtents(dialog);
    const bool asked = manager.Asked(display, dialogXw);
    const bool asks = c.check == kNamingItself;
    check(asked == asks && Same(got, {1, 20, 1, 5}),
          std::string(asks ? "asks the manager " : "does not ask the manager ") + c.what + " (" + Text(got) + ")");
    if (named && c.check != kGone) XDestroyWindow(other, named);
  }
  System().DestroyWindow(dialog);
  System().DestroyWindow(wizard);
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
