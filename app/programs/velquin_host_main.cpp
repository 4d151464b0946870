// The host of the wizard on Linux: it opens a plain window on the X display, starts the wizard
// beside this program as
//   velquin -hwnd <this window> file=<absolute path of PHOTO>...
// and ends when the wizard ends, with its status (128 + the signal when a signal ended it).
//   velquin-host [--wizard PROGRAM] [--] PHOTO...
// Every photo goes as "file=" and its absolute path, so that no name is taken for an option of the
// wizard (a photo named "-p1.jpg"), loses a "file=" of its own, or depends on the wizard's folder.
// It ends with 2 without a display and 127 when the wizard cannot be started. Its window's close
// box does not end the wizard: it brings the wizard's window to the front, with the window the
// wizard has open over it (a file window) above it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A plain window, mapped, titled and closed as any; the wizard's window is transient for it.
Window OpenHostWindow(Display* display) {
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 720, 560, 0, BlackPixel(display, screen),
                          WhitePixel(display, screen));
  const char* title = "Velquin host";
  XStoreName(display, window, title);
  XClassHint classHint{};
  char name[] = "velquin-host";
  char className[] = "VelquinHost";
  classHint.res_name = name;
  classHint.res_class = className;
  XSetClassHint(display, window, &classHint);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  XFlush(display);
  return window;
}

// Whether a window shows, or waits minimised to be shown again (the window manager keeps a
// minimised window unmapped, in the iconic state).
bool ShownOrMinimised(Display* display, Window window, const XWindowAttributes& attributes) {
  if (attributes.map_state == IsViewable) return true;
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data);
  return iconic;
}

// The windows under `under` a few levels down (a window manager's frame holds a window one or two
// levels down) that are transient for `owner`, shown or minimised, and not popups, the lowest first.
void FindTransients(Display* display, Window owner, Window under, int levels, std::vector<Window>& found) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    Window transientFor = 0;
    XWindowAttributes attributes{};
    if (XGetTransientForHint(display, children[i], &transientFor) && transientFor == owner &&
        XGetWindowAttributes(display, children[i], &attributes) && !attributes.override_redirect &&
        ShownOrMinimised(display, children[i], attributes))
      found.push_back(children[i]);
    else if (levels > 1)
      FindTransients(display, owner, children[i], levels - 1, found);
  }
  if (children) XFree(children);
}

// The wizard's windows, the wizard's own first: then the window the wizard has open over it (its
// file window, the preferences), then the one open over that (a message box), and so on, the
// topmost where there are several. Empty while the wizard has no window.
std::vector<Window> WizardWindows(Display* display, Window host) {
  const Window root = DefaultRootWindow(display);
  std::vector<Window> chain;
  for (Window owner = host; chain.size() < 8;) {
    std::vector<Window> transients;
    FindTransients(display, owner, root, 3, transients);
    if (transients.empty()) break;
    owner = transients.back();
    chain.push_back(owner);
  }
  return chain;
}

int IgnoreFailedRequest(Display*, XErrorEvent*) { return 0; }

// The host's close box does not end the wizard (only the wizard's Quit does): it brings the wizard's
// window to the front instead, restored when it was minimised, so that the user sees where to go.
// A window the wizard has open over its own (a file window) comes to the front above it and takes
// the keyboard: the wizard answers nothing else while it is open.
void BringWizardToFront(Display* display, Window host) {
  const Window root = DefaultRootWindow(display);
  // Windows may go while they are searched and raised: a request on one that is gone fails quietly.
  XSync(display, False);
  const XErrorHandler previous = XSetErrorHandler(IgnoreFailedRequest);
  const std::vector<Window> windows = WizardWindows(display, host);
  if (!windows.empty()) {
    // Without a window manager, each raise puts the window on top of all: the wizard first, then
    // what is open over it. A manager restacks them as it keeps them, each above its owner.
    for (const Window window : windows) XRaiseWindow(display, window);
    // The window manager's way (it raises, restores and focuses).
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = windows.back();
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;  // asked for by the user
    activate.xclient.data.l[1] = CurrentTime;
    activate.xclient.data.l[2] = static_cast<long>(host);
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
}

// The argument that hands one photo to the wizard.
std::string PhotoArgument(const std::string& photo) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(photo, error);
  if (error) path = photo;
  return "file=" + path.string();
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wizard = ProgramFolder() + "/velquin";
  std::vector<std::string> photos;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
      continue;
    }
    if (options && std::strcmp(argv[i], "--wizard") == 0 && i + 1 < argc) {
      wizard = argv[++i];
      continue;
    }
    photos.emplace_back(argv[i]);
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "velquin-host: no X display (is DISPLAY set?)\n");
    return 2;
  }
  const Window window = OpenHostWindow(display);

  // The photos follow the handle as they are, never through a shell.
  std::vector<std::string> arguments = {wizard, "-hwnd", std::to_string(window)};
  for (const std::string& photo : photos) arguments.push_back(PhotoArgument(photo));
  std::vector<char*> argvOut;
  for (std::string& a : arguments) argvOut.push_back(a.data());
  argvOut.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, wizard.c_str(), nullptr, nullptr, argvOut.data(), environ) != 0) {
    std::fprintf(stderr, "velquin-host: cannot start %s: %s\n", wizard.c_str(), std::strerror(errno));
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 127;
  }

  // Serve the window (its exposures, the close box, which does not end the wizard) until the
  // wizard ends.
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  int status = 1;
  const int fd = ConnectionNumber(display);
  for (;;) {
    int waitStatus = 0;
    const pid_t done = waitpid(child, &waitStatus, WNOHANG);
    if (done == child) {
      status = StatusOf(waitStatus);
      break;
    }
    if (done < 0 && errno != EINTR) break;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        BringWizardToFront(display, window);
    }
    pollfd wait{fd, POLLIN, 0};
    poll(&wait, 1, 50);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return status;
}
