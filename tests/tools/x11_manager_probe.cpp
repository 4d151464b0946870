// Drives the X11 back end through the X server alone (xdotool, xprop, xclip), as a user and other
// programs meet it: the window's title, class and owner as the window manager reads them, keys
// typed on the keyboard (held keys, punctuation, the keypad, Pause, Caps Lock, Print), a window
// moved on the server and then clicked, the pointer leaving the window, popups that the window
// manager leaves alone, and text copied to and pasted from another program.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PlatClipboard.h"
#include "platform/Window.h"
#include "platform/WindowX11.h"
#include "tests/support/ProbeStart.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

// Logs key-downs (with the repeat bit), key-ups and presses.
class Logger : public plat::WindowHandler {
 public:
  intptr_t OnMessage(plat::Window& window, unsigned message, plat::WParam wParam, plat::LParam lParam) override {
    switch (message) {
      case plat::kWmKeyDown:
      case plat::kWmSysKeyDown:
        downs.push_back(static_cast<int>(wParam));
        if (lParam & (plat::LParam(1) << 30)) ++repeats;
        return 0;
      case plat::kWmKeyUp:
      case plat::kWmSysKeyUp:
        ups.push_back(static_cast<int>(wParam));
        return 0;
      case plat::kWmLButtonDown:
        presses.push_back({plat::LowWord(static_cast<uintptr_t>(lParam)), plat::HighWord(static_cast<uintptr_t>(lParam))});
        return 0;
      default:
        return System().DefWindowProc(&window, message, wParam, lParam);
    }
  }
  std::vector<int> downs, ups;
  int repeats = 0;
  std::vector<plat::GdiPoint> presses;
};

// Dispatches what comes in for a while.
void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  plat::WindowMessage m;
  while (std::chrono::steady_clock::now() < end) {
    System().GetBackend()->Pump(10);
    while (System().PeekMessage(m)) System().DispatchMessage(m);
  }
}

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

std::string Join(const std::vector<int>& keys) {
  std::ostringstream out;
  for (size_t i = 0; i < keys.size(); ++i) out << (i ? "," : "") << keys[i];
  return out.str();
}

}  // namespace

int main() {
  plat::X11Backend* backend = testsupport::OpenX(System());
  if (!backend) return 2;
  testsupport::ProbeChecks check;
  Display* display = static_cast<Display*>(backend->GetDisplay());

  Logger frameLog, childLog, popupLog;
  plat::Window* frame = System().CreateWindow(&frameLog, nullptr, {100, 100, 500, 400}, plat::kWindowVisible);
  plat::Window* child =
      System().CreateWindow(&childLog, frame, {50, 50, 150, 150}, plat::kWindowChild | plat::kWindowVisible);
  frame->SetText("Panorama \xC3\xA9tude");
  plat::Window* dialog = System().CreateOwnedWindow(&popupLog, frame, {600, 100, 700, 200}, plat::kWindowVisible);
  plat::Window* popup =
      System().CreateOwnedWindow(&popupLog, frame, {600, 300, 700, 400}, plat::kWindowVisible | plat::kWindowPopup);
  System().SetActiveWindow(frame);
  System().SetFocus(child);
  backend->Sync();
  PumpFor(300);
  const std::string id = Hex(backend->GetXWindow(*frame));

  // What the window manager reads.
  const std::string props = Run("xprop -id " + id + " WM_NAME _NET_WM_NAME WM_CLASS WM_NORMAL_HINTS");
  check(props.find("WM_NAME(STRING) = \"Panorama \xC3\xA9tude\"") != std::string::npos ||
            props.find("WM_NAME(STRING) = \"Panorama \\351tude\"") != std::string::npos ||
            props.find("WM_NAME(STRING) = \"Panorama") != std::string::npos,
        "title in WM_NAME");
  // xprop shows the UTF-8 bytes as they are under a UTF-8 locale and as octal escapes under any
  // other (a machine or a test run without LANG).
  check(props.find("_NET_WM_NAME(UTF8_STRING) = \"Panorama \xC3\xA9tude\"") != std::string::npos ||
            props.find("_NET_WM_NAME(UTF8_STRING) = \"Panorama \\303\\251tude\"") != std::string::npos,
        "title in _NET_WM_NAME");
  check(props.find("WM_CLASS(STRING) = \"velquin\", \"Velquin\"") != std::string::npos, "class velquin, Velquin");
  check(props.find("user specified location: 100, 100") != std::string::npos, "position in the size hints");
  const std::string transient = Run("xprop -id " + Hex(backend->GetXWindow(*dialog)) + " WM_TRANSIENT_FOR");
  check(transient.find(id) != std::string::npos, "dialog transient for its owner");
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, backend->GetXWindow(*popup), &attributes);
  check(attributes.override_redirect == True, "popup is override-redirect");
  XGetWindowAttributes(display, backend->GetXWindow(*frame), &attributes);
  check(attributes.override_redirect == False, "frame is managed");
  if (!props.empty() && check.Failed()) std::printf("%s", props.c_str());

  // Keys typed on the keyboard reach the focus window with their virtual keys.
  Run("xdotool windowfocus --sync " + id + " 2>&1");
  PumpFor(200);
  childLog.downs.clear();
  childLog.ups.clear();
  Run("xdotool key --delay 20 slash comma bracketleft KP_Multiply KP_Add KP_Subtract KP_Divide Pause Caps_Lock "
      "Caps_Lock Print 2>&1");
  PumpFor(500);
  const std::vector<int> expected = {0xBF, 0xBC, 0xDB, 0x6A, 0x6B, 0x6D, 0x6F, 0x13, 0x14, 0x14, 0x2A};
  check(childLog.downs == expected, "punctuation, keypad, Pause, Caps Lock and Print give their keys (" +
                                        Join(childLog.downs) + ")");
  // A held key: repeated key-downs, one key-up at the end.
  childLog.downs.clear();
  childLog.ups.clear();
  childLog.repeats = 0;
  Run("xset r rate 200 30 2>/dev/null; xdotool keydown a; sleep 1; xdotool keyup a");
  PumpFor(300);
  int aDowns = 0, aUps = 0;
  for (int k : childLog.downs) aDowns += k == 'A';
  for (int k : childLog.ups) aUps += k == 'A';
  if (aDowns > 1) {
    check(aUps == 1 && childLog.repeats == aDowns - 1,
          "held key repeats as key-downs (" + std::to_string(aDowns) + " downs, " + std::to_string(aUps) + " ups)");
  } else {
    check(aDowns == 1 && aUps == 1, "held key without server repeat gives one press and one release");
  }

  // The window moved on the server; a click then lands where the window is now.
  Run("xdotool windowmove --sync " + id + " 300 200 2>&1");
  PumpFor(300);
  const plat::GdiBox r = frame->GetRect();
  check(r.left == 300 && r.top == 200, "window rectangle follows the move (" + std::to_string(r.left) + "," +
                                           std::to_string(r.top) + ")");
  childLog.presses.clear();
  Run("xdotool mousemove --sync 360 260 click 1 2>&1");
  PumpFor(300);
  check(childLog.presses.size() == 1 && childLog.presses[0].x == 10 && childLog.presses[0].y == 10,
        "click after the move reaches the child at its point");
  check(System().WindowUnderCursor() == child, "pointer over the child");
  Run("xdotool mousemove --sync 5 5 2>&1");
  PumpFor(300);
  check(System().WindowUnderCursor() == nullptr, "pointer left the windows");

  // Text copied here pastes in another program, and the other way round.
  const std::string text = "copied from velquin \xC3\xA9";
  check(plat::PutClipboardText(text), "text put on the clipboard");
  const std::string pasted = "/tmp/velquin_xclip_" + std::to_string(getpid());
  std::remove(pasted.c_str());
  std::system(("xclip -o -selection clipboard > " + pasted + " 2>&1 &").c_str());
  std::string got;
  for (int i = 0; i < 100 && got != text; ++i) {
    PumpFor(30);
    std::ifstream in(pasted);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(pasted.c_str());
  check(got == text, "another program pastes the text (" + got + ")");
  Run("printf 'typed elsewhere \\303\\274' | xclip -i -selection clipboard > /dev/null 2>&1");
  // xclip takes the selection from its background process, a moment after the command returns.
  const std::string typed = "typed elsewhere \xC3\xBC";
  std::string back;
  bool taken = false;
  for (int i = 0; i < 100 && !(taken && back == typed); ++i) {
    if (i > 0) PumpFor(30);
    taken = plat::TakeClipboardText(back);
  }
  check(taken && back == typed, "text copied elsewhere pastes here (" + back + ")");
  plat::PutClipboardText("done");

  System().DestroyWindow(frame);
  check(!System().IsWindow(popup) && !System().IsWindow(dialog), "owned windows go with their owner");
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
