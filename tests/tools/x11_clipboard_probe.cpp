// The X11 clipboard against another program on the display (xclip): a text larger than one request
// of the server comes in parts (INCR) and pastes whole; a read limited to a paste target's length
// takes the start of it and says the text was cut, and the other program still finishes its
// transfer, so that the next paste reads the whole text again.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
//
//   x11_clipboard_probe slow-owner PARTS INTERVAL_MS COVER_AT [WORD]
//     plays another program that owns the clipboard and sends its text slowly, with raw Xlib: it
//     lists UTF8_STRING among its targets and sends the text in PARTS parts (INCR), each
//     INTERVAL_MS after the reader took the last, printing "part N" as it sends one; part N is
//     "WORD N " ("slow N " without a WORD). INTERVAL_MS "when-taken" holds every part until
//     another program has taken the clipboard. Once part COVER_AT is sent, it covers the whole
//     screen with a window of its own for a moment and prints "uncovered" when that window is gone
//     again. Prints "owner ready" once it owns the clipboard, then "finished after part N" when the
//     reader took the whole text, or "stopped after part N of PARTS" when the reader took no part
//     for three seconds; exits 0 then, 1 when it cannot own the clipboard, 2 without a display.
//     When another program takes the clipboard it prints so, and goes on with a transfer under way
//     (as a program does that finishes what it began), or exits 0 when there is none.
//
//   x11_clipboard_probe silent-owner
//     plays another program that owns the clipboard and never answers a request for it: prints
//     "owner ready", then "request TARGET" for every request it receives, until another program
//     takes the clipboard (it prints so and exits 0) or it is ended.
//
//   x11_clipboard_probe window
//     shows a window of another program, which the user may give the focus to: prints "window ID"
//     once it is shown, and runs until it is ended.
//
//   x11_clipboard_probe given-up
//     reads the text of an owner that never sends its first part and gives it up, then reads the
//     text of the next owner once the first, the clipboard taken from it, has sent its first part
//     into the property it was given (both owners are this program's slow-owner, started in the
//     background): the next paste is the next owner's text alone, and the first owner was never
//     asked for another part.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatClipboard.h"
#include "platform/Window.h"
#include "tests/support/ProbeStart.h"
#include "tests/support/X11SelectionReply.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

std::string Utf16ToBytes(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// Maps a window over the whole screen for a moment and takes it away again: every window under it
// must then show its pixels again.
void CoverScreen(Display* display) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, screen);
  const ::Window cover =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                    static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  usleep(200000);
  XDestroyWindow(display, cover);
  XSync(display, False);
}

// Opens the display and takes the clipboard with a window of its own, printing "owner ready" once
// it owns it: 0 then, else the owner's exit status (2 without a display, 1 when it could not take
// the clipboard).
int OpenAsOwner(Display*& display) {
  display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const ::Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, clipboard, owner, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != owner) {
    XCloseDisplay(display);
    return 1;
  }
  std::printf("owner ready\n");
  std::fflush(stdout);
  return 0;
}

// Holds every part of a slow owner until another program has taken the clipboard.
constexpr int kWhenTaken = -1;

int RunSlowOwner(int parts, int intervalMs, int coverAt, const char* word) {
  Display* display = nullptr;
  if (const int status = OpenAsOwner(display)) return status;
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom incr = XInternAtom(display, "INCR", False);
  using Clock = std::chrono::steady_clock;
  // The transfer under way: its reader's window and property, the parts sent, whether the last one
  // waits for the reader to take it, and when the next one goes.
  ::Window reader = 0;
  Atom property = None;
  int sent = 0;
  bool waitingForReader = false;
  bool taken = false;
  Clock::time_point lastSent = Clock::now(), nextPart = Clock::now();
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionClear) {
        taken = true;
        std::printf("clipboard taken by another program after part %d\n", sent);
        std::fflush(stdout);
        if (reader == 0) {
          XCloseDisplay(display);
          return 0;
        }
      }
      if (event.type == PropertyNotify && event.xproperty.window == reader && event.xproperty.atom == property &&
          event.xproperty.state == PropertyDelete && waitingForReader) {
        waitingForReader = false;
        nextPart = Clock::now() + std::chrono::milliseconds(std::max(0, intervalMs));
      }
      if (event.type != SelectionRequest) continue;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply = testsupport::SelectionReplyTo(display, request);
      if (request.target == targets) {
        const Atom offered[] = {targets, utf8};
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = request.property;
      } else if (request.target == utf8 && reader == 0) {
        // The reader's taking of the INCR property asks for the first part.
        reader = request.requestor;
        property = request.property;
        XSelectInput(display, reader, PropertyChangeMask);
        const long size = 16L * parts;
        XChangeProperty(display, reader, property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        reply.xselection.property = property;
        waitingForReader = true;
        lastSent = Clock::now();
      }
      XSendEvent(display, request.requestor, False, 0, &reply);
      XFlush(display);
    }
    const Clock::time_point now = Clock::now();
    if (reader != 0 && waitingForReader && now - lastSent > std::chrono::seconds(3)) {
      std::printf("stopped after part %d of %d\n", sent, parts);
      std::fflush(stdout);
      XCloseDisplay(display);
      return 0;
    }
    if (reader != 0 && !waitingForReader && now >= nextPart && (intervalMs != kWhenTaken || taken)) {
      if (sent == parts) {
        XChangeProperty(display, reader, property, utf8, 8, PropModeReplace, nullptr, 0);
        XFlush(display);
        std::printf("finished after part %d\n", sent);
        std::fflush(stdout);
        XCloseDisplay(display);
        return 0;
      }
      ++sent;
      char part[64];
      std::snprintf(part, sizeof part, "%.40s %d ", word, sent);
      XChangeProperty(display, reader, property, utf8, 8, PropModeReplace, reinterpret_cast<unsigned char*>(part),
                      static_cast<int>(std::strlen(part)));
      XFlush(display);
      waitingForReader = true;
      lastSent = now;
      std::printf("part %d\n", sent);
      std::fflush(stdout);
      if (sent == coverAt) {
        CoverScreen(display);
        std::printf("uncovered\n");
        std::fflush(stdout);
      }
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 10);
  }
}

int RunSilentOwner() {
  Display* display = nullptr;
  if (const int status = OpenAsOwner(display)) return status;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionClear) {
      std::printf("clipboard taken by another program\n");
      XCloseDisplay(display);
      return 0;
    }
    if (event.type != SelectionRequest) continue;
    char* name = XGetAtomName(display, event.xselectionrequest.target);
    std::printf("request %s\n", name ? name : "?");
    std::fflush(stdout);
    if (name) XFree(name);
  }
}

int RunWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const int screen = DefaultScreen(display);
  const ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 400, 300, 120, 80, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == window) {
      std::printf("window %lu\n", window);
      std::fflush(stdout);
    }
  }
}

std::string TempFile(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/velquin_clipboard_" + std::to_string(getpid()) + "_" +
         name;
}

std::string FileText(const std::string& file) {
  std::string text;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

// Waits up to `seconds` for a line of a file that starts with `start`.
bool AwaitLine(const std::string& file, const std::string& start, int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (("\n" + FileText(file)).find("\n" + start) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

// This program as a slow owner in the background, its output in `file`, once it owns the clipboard.
bool StartSlowOwner(const char* self, const std::string& arguments, const std::string& file) {
  std::system(("'" + std::string(self) + "' slow-owner " + arguments + " > '" + file + "' 2>&1 &").c_str());
  return AwaitLine(file, "owner ready", 10);
}

bool ReadText(std::string& text) {
  plat::OpenClipboard(nullptr);
  std::vector<uint8_t> bytes;
  bool cut = false;
  const bool read = plat::GetClipboardText(plat::kClipboardText, 1000, bytes, cut);
  plat::CloseClipboard();
  text.assign(bytes.begin(), bytes.end());
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return read;
}

int RunGivenUp(const char* self) {
  if (!testsupport::OpenX(System())) return 2;
  testsupport::ProbeChecks check;
  // The first owner sends its first part only once the clipboard is taken from it, long after the
  // reader gave it up.
  const std::string first = TempFile("first"), next = TempFile("next");
  if (!check(StartSlowOwner(self, "6 when-taken 0 old", first), "the first owner owns the clipboard")) return 1;
  std::string text;
  check(!ReadText(text) && text.empty(), "a paste from an owner too slow for it is given up");
  // The next owner takes the clipboard, and the first one's first part comes into the property of
  // the read given up; then the next owner's eight parts are read.
  if (!check(StartSlowOwner(self, "8 0 0 new", next), "the next owner owns the clipboard")) return 1;
  check(AwaitLine(first, "part 1", 10), "the first owner sent its first part to the reader that gave it up");
  const bool read = ReadText(text);
  check(read && text == "new 1 new 2 new 3 new 4 new 5 new 6 new 7 new 8 ",
        "the next paste is the next owner's text alone (" + text + ")");
  check(AwaitLine(first, "stopped after part", 10) && AwaitLine(next, "finished after part 8", 1),
        "both owners are through");
  check(FileText(first).find("stopped after part 1 of 6") != std::string::npos,
        "the first owner was asked for no part after its first (" + FileText(first) + ")");
  std::remove(first.c_str());
  std::remove(next.c_str());
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "slow-owner") == 0)
    return RunSlowOwner(std::atoi(argv[2]), std::strcmp(argv[3], "when-taken") == 0 ? kWhenTaken : std::atoi(argv[3]),
                        std::atoi(argv[4]), argc == 6 ? argv[5] : "slow");
  if (argc == 2 && std::strcmp(argv[1], "silent-owner") == 0) return RunSilentOwner();
  if (argc == 2 && std::strcmp(argv[1], "window") == 0) return RunWindow();
  if (argc == 2 && std::strcmp(argv[1], "given-up") == 0) return RunGivenUp(argv[0]);
  if (!testsupport::OpenX(System())) return 2;
  testsupport::ProbeChecks check;

  // Three megabytes of numbered lines, an accented letter in each: larger than a request of the
  // server, so that xclip sends it in parts.
  std::string text;
  for (int line = 0; text.size() < (3u << 20); ++line) text += "line " + std::to_string(line) + " caf\xC3\xA9\n";
  const char* folder = std::getenv("TMPDIR");
  const std::string file =
      std::string(folder && *folder ? folder : "/tmp") + "/velquin_clipboard_" + std::to_string(getpid());
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  check(plat::PutClipboardText("before"), "own text put on the clipboard");
  std::system(("xclip -i -selection clipboard '" + file + "' > /dev/null 2>&1").c_str());
  // xclip takes the selection from its background process, a moment after the command returns.
  std::string back;
  bool taken = false;
  for (int i = 0; i < 200 && !(taken && back != "before"); ++i) {
    if (i > 0) usleep(30000);
    taken = plat::TakeClipboardText(back);
  }
  std::remove(file.c_str());
  check(taken && back == text, "a text sent in parts pastes whole (" + std::to_string(back.size()) + " of " +
                                   std::to_string(text.size()) + " bytes)");

  plat::OpenClipboard(nullptr);
  check(plat::IsClipboardFormatAvailable(plat::kClipboardUnicodeText), "the other program's text is available");
  std::vector<uint8_t> limited;
  bool cut = false;
  const bool read = plat::GetClipboardText(plat::kClipboardUnicodeText, 1000, limited, cut);
  plat::CloseClipboard();
  // The accented letter is one unit: rebuild the first 1000 units from the UTF-8 text.
  std::u16string expected;
  for (size_t i = 0; expected.size() < 1000; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3) {
      expected += static_cast<char16_t>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      expected += static_cast<char16_t>(c);
    }
  }
  check(read && cut && std::string(limited.begin(), limited.end()) == Utf16ToBytes(expected) + std::string(2, '\0'),
        "a read limited to 1000 units takes the start and says it was cut (" + std::to_string(limited.size()) +
            " bytes)");

  back.clear();
  check(plat::TakeClipboardText(back) && back == text,
        "after a limited read the whole text pastes again (" + std::to_string(back.size()) + " bytes)");

  // A text larger than a reader that names no limit takes (16 Mi units, at most 48 MiB of UTF-8)
  // is refused whole rather than cut; a limited read still takes its start.
  std::string big;
  big.reserve(52u << 20);
  for (int line = 0; big.size() < (52u << 20); ++line) big += "big " + std::to_string(line) + "\n";
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(big.data(), 1, big.size(), out);
    std::fclose(out);
  }
  std::system(("xclip -i -selection clipboard '" + file + "' > /dev/null 2>&1").c_str());
  std::vector<uint8_t> head;
  bool headCut = false;
  for (int i = 0; i < 200; ++i) {
    if (i > 0) usleep(30000);
    plat::OpenClipboard(nullptr);
    const bool got = plat::GetClipboardText(plat::kClipboardText, 4, head, headCut);
    plat::CloseClipboard();
    if (got && std::string(head.begin(), head.end()) == std::string("big ") + '\0') break;
  }
  std::remove(file.c_str());
  back = "x";
  check(!plat::TakeClipboardText(back) && back.empty(), "a text over the bound is refused whole, never cut");
  plat::OpenClipboard(nullptr);
  const bool readBig = plat::GetClipboardText(plat::kClipboardText, 12, limited, cut);
  plat::CloseClipboard();
  check(readBig && cut && std::string(limited.begin(), limited.end()) == big.substr(0, 12) + std::string(1, '\0'),
        "a limited read of it takes its start (" + std::string(limited.begin(), limited.end()) + ")");
  plat::PutClipboardText("done");
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
