#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// The X11 back end on a virtual server: a 600 x 480 window shows what the headless back end
// paints (pixels read back from the server), and a click sent to it reaches its tool.
TEST(WindowX11, ShowsThePaintedImageAndTakesAClick) {
  if (!testsupport::HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_window_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  int status = 0;
  const std::string out =
      testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("ok shown pixels equal the headless painting"), std::string::npos) << out;
  EXPECT_NE(out.find("ok click reached the tool"), std::string::npos) << out;
  EXPECT_NE(out.find("ok icon set on the window"), std::string::npos) << out;
  EXPECT_NE(out.find("ok message box window answered No"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace

namespace {

// The window manager's view of the windows, the keyboard, moves, the pointer leaving and the
// clipboard, all through a virtual server and the programs that talk to it.
TEST(WindowX11, WindowManagementKeyboardAndClipboardThroughTheServer) {
  for (const char* program : {"xvfb-run", "xdotool", "xprop", "xclip"})
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_manager_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  int status = 0;
  const std::string out =
      testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok title in _NET_WM_NAME", "ok class velquin, Velquin", "ok dialog transient for",
                           "ok popup is override-redirect", "ok punctuation, keypad", "ok window rectangle follows",
                           "ok click after the move", "ok pointer left the windows", "ok another program pastes",
                           "ok text copied elsewhere pastes here"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace

namespace {

// Where dialogs open on a desktop: the work area the desktop gives (its panels left out), and the
// frame the window manager draws around a window, kept on it with the title bar. The manager is
// asked for the frame of a window not shown yet only while it runs: the record one that has ended
// left on the root costs no dialog a wait.
TEST(WindowX11, DialogsKeepTheirFrameOnTheDesktopsWorkArea) {
  if (!testsupport::HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_place_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok work area is the screen without a desktop", "ok no frame without a window manager",
                           "ok work area of the current desktop", "ok frame of a framed window",
                           "ok frame of a window not framed yet as the others'",
                           "ok dialog over a window at the top keeps its title bar on the work area",
                           "ok does not ask the manager without a check window",
                           "ok does not ask the manager when the check window is gone",
                           "ok does not ask the manager when the check window does not name itself",
                           "ok asks the manager when the check window names itself"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace

namespace {

// Under a window manager that runs (openbox, with its own home and settings), the frame of a
// window not shown yet comes from the manager's answer to the program's request, even when no
// other window of the program is framed to go by; it is the frame the manager draws.
TEST(WindowX11, AWindowNotShownYetHasItsFrameFromTheRunningWindowManager) {
  for (const char* program : {"xvfb-run", "openbox", "xprop"})
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_place_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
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
  EXPECT_EQ(status, 0) << out << testsupport::ReadFileBytes(folder.File("openbox.txt"));
  for (const char* line : {"ok frame of a window not shown asked of the window manager",
                           "ok window shown by the window manager", "ok frame asked is the frame drawn"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace

namespace {

// Another program may end at any moment: a clipboard request whose requestor's window is gone by
// the time it is answered, and drags whose source's window is gone before their messages are
// answered, leave the program running and answering the next ones.
TEST(WindowX11, RequestsAboutWindowsOfProgramsThatEndedLeaveTheProgramRunning) {
  if (!testsupport::HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_peer_gone_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  int status = 0;
  const std::string out = testsupport::RunCommand(testsupport::XvfbRun() + probe + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok a clipboard requestor gone before the answer, the next one is answered",
                           "ok after drags whose sources were gone, a drop is taken and finished"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace
