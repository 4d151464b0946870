// The host of the wizard on Linux: it opens a plain window on the X display, starts the wizard
// beside this program as
//   velquin -hwnd <this window> file=<absolute path of PHOTO>...
// and ends when the wizard ends, with its status (128 + the signal when a signal ended it).
//   velquin-host [--wizard PROGRAM] [--] PHOTO...
// Every photo goes as "file=" and its absolute path, so that no name is taken for an option of the
// wizard (a photo named "-p1.jpg"), loses a "file=" of its own, or depends on the wizard's folder.
// It ends with 2 without a display and 127 when the wizard cannot be started.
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
    }
    pollfd wait{fd, POLLIN, 0};
    poll(&wait, 1, 50);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return status;
}
