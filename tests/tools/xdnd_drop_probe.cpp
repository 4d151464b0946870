// Drags files between programs on an X server with the X drag-and-drop protocol.
//
//   xdnd_drop_probe target    shows a window of the X11 back end whose drop target is the load
//                             pages' (files as dropped, folders one level deep); prints
//                             "window N", then "ready"; each drop prints "loaded PATH" per file in
//                             order and "drop 1" (taken) or "drop 0"; exits after the first drop
//                             (0) or after 20 seconds without one (1).
//   xdnd_drop_probe source WINDOW URI...
//                             drags the URIs (as "text/uri-list") onto the middle of the X window
//                             with raw Xlib: enter, one position, then a drop when the status
//                             comes; prints "status N" (1 accepted), "finished N" (1 taken) and
//                             "shown-before-finish N": how many windows were shown on the screen
//                             (mapped on the root) between the drop and the finish, in the order
//                             the server handled their requests. Exits 0 when the target
//                             finished, 1 when it never answered (within 10 seconds).
// Both exit 2 without a usable display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "app/CbrevDropTarget.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "tests/support/XdndSource.h"

namespace {

using testsupport::SendXdndMessage;

int RunTarget() {
  plat::WindowSystem& system = plat::WindowSystem::Current();
  plat::X11Backend* x11 = testsupport::OpenX(system);
  if (!x11) return 2;
  plat::Window* window = system.CreateWindow(nullptr, nullptr, plat::GdiBox{50, 50, 350, 250}, plat::kWindowVisible);
  if (!window) return 1;
  bool dropped = false;
  CbrevDropTarget target([](const std::list<CtbString>& files) {
    for (const CtbString& file : files) std::printf("loaded %s\n", file.ToStdString().c_str());
  });
  struct Watch : plat::DropTarget {
    CbrevDropTarget* inner;
    bool* dropped;
    int OnDragEnter(plat::Window& w, const std::vector<std::string>& p, plat::GdiPoint at) override {
      return inner->OnDragEnter(w, p, at);
    }
    int OnDragOver(plat::Window& w, plat::GdiPoint at) override { return inner->OnDragOver(w, at); }
    void OnDragLeave(plat::Window& w) override { inner->OnDragLeave(w); }
    bool OnDrop(plat::Window& w, const std::vector<std::string>& p, plat::GdiPoint at) override {
      const bool taken = inner->OnDrop(w, p, at);
      std::printf("drop %d\n", taken ? 1 : 0);
      std::fflush(stdout);
      *dropped = true;
      return taken;
    }
  } watch;
  watch.inner = &target;
  watch.dropped = &dropped;
  plat::RegisterDropTarget(window, &watch);
  x11->Sync();
  std::printf("window %lu\nready\n", x11->GetXWindow(*window));
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!dropped && std::chrono::steady_clock::now() < deadline) {
    system.GetBackend()->Pump(50);
    plat::WindowMessage message;
    while (system.PeekMessage(message)) system.DispatchMessage(message);
  }
  plat::RevokeDropTarget(window);
  system.DestroyWindow(window);
  system.SetBackend(nullptr);
  return dropped ? 0 : 1;
}

int RunSource(::Window target, const std::string& uris) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::printf("no usable display\n");
    return 2;
  }
  const ::Window root = DefaultRootWindow(display);
  const ::Window source = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
  const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
  const Atom enter = atom("XdndEnter"), position = atom("XdndPosition"), status = atom("XdndStatus");
  const Atom drop = atom("XdndDrop"), finished = atom("XdndFinished");
  XSetSelectionOwner(display, selection, source, CurrentTime);
  XSelectInput(display, root, SubstructureNotifyMask);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);
  SendXdndMessage(display, target, enter, static_cast<long>(source), 5L << 24, static_cast<long>(uriList), 0, 0);
  SendXdndMessage(display, target, position, static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y,
                  CurrentTime, static_cast<long>(copy));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool sentDrop = false;
  int shown = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 50);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == SelectionRequest) {
      testsupport::AnswerUriListRequest(display, e.xselectionrequest, uriList, uris);
    } else if (e.type == ClientMessage && e.xclient.message_type == status && !sentDrop) {
      std::printf("status %ld\n", e.xclient.data.l[1] & 1);
      std::fflush(stdout);
      SendXdndMessage(display, target, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      sentDrop = true;
    } else if (e.type == MapNotify && e.xmap.event == root && sentDrop) {
      ++shown;
    } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
      std::printf("finished %ld\nshown-before-finish %d\n", e.xclient.data.l[1] & 1, shown);
      XCloseDisplay(display);
      return 0;
    }
  }
  std::printf("no answer\n");
  XCloseDisplay(display);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "target") == 0) return RunTarget();
  if (argc >= 4 && std::strcmp(argv[1], "source") == 0) {
    std::string uris;
    for (int i = 3; i < argc; ++i) uris += std::string(argv[i]) + "\r\n";
    return RunSource(static_cast<::Window>(std::strtoul(argv[2], nullptr, 10)), uris);
  }
  std::printf("usage: xdnd_drop_probe target | source WINDOW URI...\n");
  return 1;
}
