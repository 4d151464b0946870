// The X11 back end answering other programs whose windows are gone by the time it answers (a
// program may end at any moment): the request that names such a window fails, and the program goes
// on. A second connection plays the other programs: it makes its requests and destroys its window
// while it holds the server, so that the back end sees the requests only once the window is gone.
//   - The clipboard: a requestor whose window is gone before the answer; the next requestor is
//     answered with the text.
//   - Drags: a source whose types are listed on its window, and one that names them in its
//     message, each entering, moving and dropping and gone before any of it is answered; then a
//     source that stays has its drop taken and finished.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display. An
// error that ends the program ends the probe before its lines, with Xlib's message.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowDrop.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"
#include "tests/support/XdndSource.h"

namespace {

using testsupport::SendXdndMessage;

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Serves the back end's events until `done` holds, for a minute at most; whether it held.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    testsupport::PumpFor(System(), 1);
  }
  return false;
}

// Takes every drag and records the paths of each drop.
struct Recorder : plat::DropTarget {
  std::vector<std::vector<std::string>> drops;
  int OnDragEnter(plat::Window&, const std::vector<std::string>&, plat::GdiPoint) override { return plat::kDropCopy; }
  int OnDragOver(plat::Window&, plat::GdiPoint) override { return plat::kDropCopy; }
  void OnDragLeave(plat::Window&) override {}
  bool OnDrop(plat::Window&, const std::vector<std::string>& paths, plat::GdiPoint) override {
    drops.push_back(paths);
    return true;
  }
};

class OtherProgram {
 public:
  OtherProgram() : m_display(XOpenDisplay(nullptr)), m_root(DefaultRootWindow(m_display)) {}
  ~OtherProgram() { XCloseDisplay(m_display); }
  Display* display() const { return m_display; }
  Atom Intern(const char* name) const { return XInternAtom(m_display, name, False); }
  ::Window NewWindow() const { return XCreateSimpleWindow(m_display, m_root, -10, -10, 1, 1, 0, 0, 0); }

  // The requests `make` makes, then the window destroyed, with the server held meanwhile.
  void ThenGone(::Window window, const std::function<void()>& make) const {
    XGrabServer(m_display);
    make();
    XDestroyWindow(m_display, window);
    XUngrabServer(m_display);
    XSync(m_display, False);
  }

 private:
  Display* m_display;
  ::Window m_root;
};

}  // namespace

int main() {
  plat::X11Backend* backend = testsupport::OpenX(System());
  if (!backend) return 2;
  testsupport::ProbeChecks check;
  OtherProgram other;
  Display* peer = other.display();

  // ---- The clipboard ----
  const std::string text = "still here";
  backend->SetClipboardText(&text);
  backend->Sync();
  const Atom clipboard = other.Intern("CLIPBOARD"), utf8 = other.Intern("UTF8_STRING");
  const Atom paste = other.Intern("PEER_PASTE");
  const ::Window gone = other.NewWindow(), next = other.NewWindow();
  other.ThenGone(gone, [&] { XConvertSelection(peer, clipboard, utf8, paste, gone, CurrentTime); });
  XConvertSelection(peer, clipboard, utf8, paste, next, CurrentTime);
  XFlush(peer);
  XEvent answer;
  const bool answered = PumpUntil([&] { return XCheckTypedWindowEvent(peer, next, SelectionNotify, &answer); });
  std::string pasted;
  if (answered && answer.xselection.property == paste) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer, next, paste, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data && format == 8)
      pasted.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
  }
  check(pasted == text, "a clipboard requestor gone before the answer, the next one is answered (" + pasted + ")");

  // ---- Drags ----
  plat::Window* window = System().CreateWindow(nullptr, nullptr, plat::GdiBox{50, 50, 350, 250}, plat::kWindowVisible);
  Recorder recorder;
  plat::RegisterDropTarget(window, &recorder);
  backend->Sync();
  const ::Window target = backend->GetXWindow(*window);
  const long point = (200L << 16) | 150L;
  const Atom enter = other.Intern("XdndEnter"), position = other.Intern("XdndPosition");
  const Atom drop = other.Intern("XdndDrop"), finished = other.Intern("XdndFinished");
  const Atom selection = other.Intern("XdndSelection"), uriList = other.Intern("text/uri-list");
  const Atom copy = other.Intern("XdndActionCopy"), typeList = other.Intern("XdndTypeList");
  // Each drag enters, moves and drops; `listed`: its types are on its window, not in its message.
  const auto dragFrom = [&](::Window source, bool listed) {
    XSetSelectionOwner(peer, selection, source, CurrentTime);
    if (listed) {
      const long types[] = {static_cast<long>(uriList), static_cast<long>(XA_STRING), static_cast<long>(utf8),
                            static_cast<long>(copy)};
      XChangeProperty(peer, source, typeList, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types), 4);
    }
    const long from = static_cast<long>(source);
    SendXdndMessage(peer, target, enter, from, (5L << 24) | (listed ? 1 : 0), listed ? 0 : static_cast<long>(uriList),
                    0, 0);
    SendXdndMessage(peer, target, position, from, 0, point, CurrentTime, static_cast<long>(copy));
    SendXdndMessage(peer, target, drop, from, 0, CurrentTime, 0, 0);
  };
  for (const bool listed : {true, false}) {
    const ::Window source = other.NewWindow();
    other.ThenGone(source, [&] { dragFrom(source, listed); });
  }
  // A drag that stays: its paths are asked for, and its drop finished once they came.
  const ::Window source = other.NewWindow();
  const std::string uris = "file:///photos/a.jpg\r\n";
  dragFrom(source, false);
  XFlush(peer);
  long taken = -1;
  PumpUntil([&] {
    while (XPending(peer) > 0) {
      XEvent e;
      XNextEvent(peer, &e);
      if (e.type == SelectionRequest) {
        testsupport::AnswerUriListRequest(peer, e.xselectionrequest, uriList, uris);
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        taken = e.xclient.data.l[1] & 1;
      }
    }
    return taken >= 0;
  });
  check(taken == 1 && !recorder.drops.empty() && recorder.drops.back() == std::vector<std::string>{"/photos/a.jpg"},
        "after drags whose sources were gone, a drop is taken and finished");
  plat::RevokeDropTarget(window);
  System().DestroyWindow(window);
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
