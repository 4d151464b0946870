// The host of the wizard on Linux: it opens a plain window on the X display, starts the wizard
// beside this program as
//   velquin -hwnd <this window> file=<absolute path of PHOTO>...
// and ends when the wizard ends, with its status (128 + the signal when a signal ended it).
//   velquin-host [--wizard PROGRAM] [--] PHOTO...
// Every photo goes as "file=" and its absolute path, so that no name is taken for an option of the
// wizard (a photo named "-p1.jpg"), loses a "file=" of its own, or depends on the wizard's folder.
// It ends with 2 without a display and 127 when the wizard cannot be started. Its window's close
// box does not end the wizard: it brings the wizard's window to the front.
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

// The wizard's window: the window of the display that is transient for the host's, searched from
// the root down a few levels (a window manager's frame holds it one or two levels down); 0 while
// there is none.
Window FindWizardWindow(Display* display, Window host, Window under, int levels) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // The topmost first.
  for (unsigned i = count; i-- > 0 && !found;) {
    Window owner = 0;
    XWindowAttributes attributes{};
    if (XGetTransientForHint(display, children[i], &owner) && owner == host &&
        XGetWindowAttributes(display, children[i], &attributes) && !attributes.override_redirect)
      found = children[i];
    else if (levels > 1)
      found = FindWizardWindow(display, host, children[i], levels - 1);
  }
  if (children) XFree(children);
  return found;
}

int IgnoreFailedRequest(Display*, XErrorEvent*) { return 0; }

// The host's close box does not end the wizard (only the wizard's Quit does): it brings the wizard's
// window to the front instead, restored when it was minimised, so that the user sees where to go.
void BringWizardToFront(Display* display, Window host) {
  const Window root = DefaultRootWindow(display);
  // Windows may go while they are searched and raised: a request on one that is gone fails quietly.
  XSync(display, False);
  const XErrorHandler previous = XSetErrorHandler(IgnoreFailedRequest);
  if (const Window wizard = FindWizardWindow(display, host, root, 3)) {
    // The window manager's way (it raises, restores and focuses); without one, the raise alone.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = wizard;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;  // asked for by the user
    activate.xclient.data.l[1] = CurrentTime;
    activate.xclient.data.l[2] = static_cast<long>(host);
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XRaiseWindow(display, wizard);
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
