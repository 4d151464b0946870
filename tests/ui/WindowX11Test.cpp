#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// The programs that run a probe on a virtual X server: the probe tool's path, empty when one of
// `programs` is not installed or the probe is not built (`skip` says which).
std::string ProbeOnX(const char* name, std::initializer_list<const char*> programs, std::string& skip) {
  for (const char* program : programs)
    if (!testsupport::HaveProgram(program)) {
      skip = std::string(program) + " is not installed";
      return {};
    }
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/" + name;
  if (!testsupport::HaveProgram(probe)) skip = "the probe tool is not built";
  return skip.empty() ? probe : std::string();
}

// A probe's run ended well: each of the lines among its checks, none failed.
void ExpectChecksPassed(const std::string& out, int status, std::initializer_list<const char*> lines) {
  EXPECT_EQ(status, 0) << out;
  for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

// The X11 back end on a virtual server: a 600 x 480 window shows what the headless back end
// paints (pixels read back from the server), and a click sent to it reaches its tool.
TEST(WindowX11, ShowsThePaintedImageAndTakesAClick) {
  std::string skip;
  const std::string probe = ProbeOnX("x11_window_probe", {"xvfb-run"}, skip);
  if (probe.empty()) GTEST_SKIP() << skip;
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  ExpectChecksPassed(out, status,
                     {"ok shown pixels equal the headless painting", "ok click reached the tool",
                      "ok icon set on the window", "ok message box window answered No"});
}

}  // namespace

namespace {

// The window manager's view of the windows, the keyboard, moves, the pointer leaving and the
// clipboard, all through a virtual server and the programs that talk to it.
TEST(WindowX11, WindowManagementKeyboardAndClipboardThroughTheServer) {
  std::string skip;
  const std::string probe = ProbeOnX("x11_manager_probe", {"xvfb-run", "xdotool", "xprop", "xclip"}, skip);
  if (probe.empty()) GTEST_SKIP() << skip;
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  ExpectChecksPassed(out, status,
                     {"ok title in _NET_WM_NAME", "ok class velquin, Velquin", "ok dialog transient for",
                      "ok popup is override-redirect", "ok punctuation, keypad", "ok window rectangle follows",
                      "ok click after the move", "ok pointer left the windows", "ok another program pastes",
                      "ok text copied elsewhere pastes here"});
}

}  // namespace

namespace {

// Where dialogs open on a desktop: the work area the desktop gives (its panels left out), and the
// frame the window manager draws around a window, kept on it with the title bar. The manager is
// asked for the frame of a window not shown yet only while it runs: the record one that has ended
// left on the root costs no dialog a wait.
TEST(WindowX11, DialogsKeepTheirFrameOnTheDesktopsWorkArea) {
  std::string skip;
  const std::string probe = ProbeOnX("x11_place_probe", {"xvfb-run"}, skip);
  if (probe.empty()) GTEST_SKIP() << skip;
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  ExpectChecksPassed(out, status,
                     {"ok work area is the screen without a desktop", "ok no frame without a window manager",
                      "ok work area of the current desktop", "ok frame of a framed window",
                      "ok frame of a window not framed yet as the others'",
                      "ok dialog over a window at the top keeps its title bar on the work area",
                      "ok does not ask the manager without a check window",
                      "ok does not ask the manager when the check window is gone",
                      "ok does not ask the manager when the check window does not name itself",
                      "ok asks the manager when the check window names itself"});
}

}  // namespace

namespace {

// Under a window manager that runs (openbox, with its own home and settings), the frame of a
// window not shown yet comes from the manager's answer to the program's request, even when no
// other window of the program is framed to go by; it is the frame the manager draws.
TEST(WindowX11, AWindowNotShownYetHasItsFrameFromTheRunningWindowManager) {
  std::string skip;
  const std::string probe = ProbeOnX("x11_place_probe", {"xvfb-run", "openbox", "xprop"}, skip);
  if (probe.empty()) GTEST_SKIP() << skip;
  testsupport::TempFolder folder;
  const std::string home = folder.File("home");
  const std::string script =
      "export HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_CACHE_HOME='" + home +
      "/.cache' XDG_DATA_HOME='" + home + "/.local/share' VELQUIN_CONFIG_DIR='" + folder.File("config") + "'\n"
      "mkdir -p \"$HOME\"\n"
      "openbox --sm-disable > '" + folder.File("openbox.txt") + "' 2>&1 & manager=$!\n"
      // The manager is up once it names its check window on the root.
      "for i in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #' && break\n"
      "  sleep 0.1; done\n"
      "'" + probe + "' manager; status=$?\n"
      "kill $manager; wait $manager\n"
      "exit $status\n";
  int status = 0;
  const std::string out = testsupport::RunCommand(
      testsupport::XvfbRun() + "bash '" + folder.Write("manager.sh", script) + "' 2>&1", &status);
  ExpectChecksPassed(out + testsupport::ReadFileBytes(folder.File("openbox.txt")), status,
                     {"ok frame of a window not shown asked of the window manager",
                      "ok window shown by the window manager", "ok frame asked is the frame drawn"});
}

}  // namespace

namespace {

// Another program may end at any moment: a clipboard request whose requestor's window is gone by
// the time it is answered, and drags whose source's window is gone before their messages are
// answered, leave the program running and answering the next ones.
TEST(WindowX11, RequestsAboutWindowsOfProgramsThatEndedLeaveTheProgramRunning) {
  std::string skip;
  const std::string probe = ProbeOnX("x11_peer_gone_probe", {"xvfb-run"}, skip);
  if (probe.empty()) GTEST_SKIP() << skip;
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  ExpectChecksPassed(out, status,
                     {"ok a clipboard requestor gone before the answer, the next one is answered",
                      "ok after drags whose sources were gone, a drop is taken and finished"});
}

}  // namespace
