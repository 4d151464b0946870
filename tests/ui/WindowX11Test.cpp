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
// frame the window manager draws around a window, kept on it with the title bar.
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
                           "ok dialog over a window at the top keeps its title bar on the work area"})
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
