// The combo box driven through a real X server: the probe shows a dialog with a box of five
// choices (the second chosen) bound to a data server that prints what it is sent; xdotool clicks
// it open, the list must show as a window of its own under the box, painted on the screen, and a
// click on a row or outside the list decides what reaches the data server.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

// The popup window as the probe reports it.
struct Popup {
  unsigned long window = 0;
  int x = 0, y = 0, width = 0, height = 0, row = 0, frame = 0;
};

class ComboOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing =
        testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert", "identify"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/combo_box_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe on a virtual X server, clicks the box open, keeps a screenshot of the screen as
  // the user sees it (the root window: a screenshot of the dialog's window alone leaves out the
  // list's window, which lies over it) and the list window's xwininfo, then clicks at `then` ($PX
  // $PY the list's top-left on the screen, $F its frame, $RH its row height, $W the dialog) and
  // answers the probe's output.
  std::string Run(const std::string& then, const std::string& shot, const std::string& info) {
    const std::string out = folder.File("probe.txt");
    const std::string script =
        probe + " > " + out + " 2>&1 & pid=$!\n"
        "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
        "W=$(sed -n 's/^window //p' " + out + ")\n"
        "read BX BY BW BH <<< \"$(sed -n 's/^box //p' " + out + ")\"\n"
        "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "xdotool mousemove --window $W $((BX + 10)) $((BY + BH / 2)) click 1\n"
        "for i in $(seq 100); do grep -q '^popup' " + out + " && break; sleep 0.05; done\n"
        "read P PX PY PW PH RH F <<< \"$(sed -n 's/^popup //p' " + out + ")\"\n"
        "for i in $(seq 100); do xwininfo -id $P 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "xwininfo -id $P > " + info + "\n"
        "import -window root " + shot + "\n" + then + "\n"
        "for i in $(seq 100); do grep -q '^closed' " + out + " && break; sleep 0.05; done\n"
        "sleep 0.2\n"
        "kill $pid 2>/dev/null; wait $pid; cat " + out + "\n";
    const std::string file = folder.Write("user.sh", script);
    int status = 0;
    return testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", &status);
  }

  static Popup ReadPopup(const std::string& output) {
    Popup p;
    const std::optional<std::string> line = testsupport::ValueOf(output, "popup");
    if (!line) return p;
    std::istringstream in(*line);
    in >> p.window >> p.x >> p.y >> p.width >> p.height >> p.row >> p.frame;
    return p;
  }
  // A field of xwininfo's report ("  Map State: IsViewable"), on whichever line it stands.
  static std::string Field(const std::string& info, const std::string& name) {
    return testsupport::FieldOf(info, name);
  }
  CtbColor PixelOf(const std::string& png, int x, int y) {
    const testsupport::Screenshot s = testsupport::ReadScreenshot(png);
    const size_t i = 3 * (static_cast<size_t>(y) * s.width + x);
    if (x >= s.width || y >= s.height || s.rgb.size() < i + 3) return CtbColor(1, 2, 3);
    return s.At(x, y);
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(ComboOnX, TheListOpensAsAWindowOfItsOwnAndAClickedRowReachesTheDataServer) {
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string shot = toolsDir + "/screenshots/combo_box_open.png";
  const std::string info = folder.File("popup.txt");
  const std::string output =
      Run("xdotool mousemove $((PX + 20)) $((PY + F + 3 * RH + RH / 2)); sleep 0.2; xdotool click 1", shot, info);
  const Popup p = ReadPopup(output);
  ASSERT_NE(p.window, 0u) << output;
  // Five rows of 14 pixels, one apart: 5 x 15 - 1.
  EXPECT_EQ(p.height, 74) << output;
  EXPECT_EQ(p.row, 14);
  // A window of its own, shown, kept out of the window manager's hands, right under the box.
  const std::string xinfo = testsupport::RunCommand("cat " + info);
  EXPECT_EQ(Field(xinfo, "Map State"), "IsViewable") << xinfo;
  EXPECT_EQ(Field(xinfo, "Override Redirect State"), "yes") << xinfo;
  EXPECT_EQ(Field(xinfo, "Absolute upper-left X"), std::to_string(p.x)) << xinfo;
  EXPECT_EQ(Field(xinfo, "Absolute upper-left Y"), std::to_string(p.y)) << xinfo;
  EXPECT_FALSE(testsupport::HasLine(output, "window " + std::to_string(p.window))) << output;
  // On the screen, under the box: the chosen row (the second) in the highlight colour, the first
  // in the window colour, the rows' texts, and nothing left black.
  ClfWindowsLAF look;
  EXPECT_EQ(PixelOf(shot, p.x + p.frame + 1, p.y + p.frame + p.row + p.row / 2), look.GetLookColor(3));
  EXPECT_EQ(PixelOf(shot, p.x + p.frame + 1, p.y + p.frame + p.row / 2), look.GetLookColor(0));
  const testsupport::Screenshot screen = testsupport::ReadScreenshot(shot);
  ASSERT_GE(screen.width, p.x + p.width);
  const testsupport::Box list{p.x + p.frame, p.y + p.frame, p.width - 2 * p.frame, p.height - 2 * p.frame};
  EXPECT_GT(screen.Count(list, look.GetLookColor(0)), list.width * list.height / 2);
  EXPECT_LT(screen.Count(list, CtbColor(0, 0, 0)), list.width * list.height / 10);
  // The click on the fourth row chose it and closed the list.
  EXPECT_TRUE(testsupport::HasLine(output, "sent 20000013 3")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "closed 3")) << output;
}

// The dialog's window is put inside another program's window, as a window manager puts it in a
// frame, and that window is moved: the dialog moves on the screen without a configure event of its
// own. The list must still open right under the box, where the user sees it.
TEST_F(ComboOnX, AfterItsWindowMovedInsideAFrameTheListOpensUnderTheBox) {
  if (!testsupport::HaveProgram("xmessage")) GTEST_SKIP() << "xmessage is not installed";
  const std::string out = folder.File("probe.txt");
  const std::string script =
      "xmessage -geometry 400x300+0+0 frame & xm=$!\n"
      "for i in $(seq 200); do F=$(xdotool search --name '^xmessage$' | head -1); [ -n \"$F\" ] && break; sleep 0.05; done\n"
      + probe + " > " + out + " 2>&1 & pid=$!\n"
      "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
      "W=$(sed -n 's/^window //p' " + out + ")\n"
      "read BX BY BW BH <<< \"$(sed -n 's/^box //p' " + out + ")\"\n"
      "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "sleep 0.3\n"
      "xdotool windowreparent $W $F; sleep 0.3\n"
      "xdotool windowmove --sync $F 300 200; sleep 0.5\n"
      "xwininfo -id $W | sed -n 's/^  Absolute upper-left X: */dialog x /p; s/^  Absolute upper-left Y: */dialog y /p'\n"
      "xdotool mousemove --window $W $((BX + 10)) $((BY + BH / 2)) click 1\n"
      "for i in $(seq 100); do grep -q '^popup' " + out + " && break; sleep 0.05; done\n"
      "sleep 0.3\n"
      "read P REST <<< \"$(sed -n 's/^popup //p' " + out + ")\"\n"
      "xwininfo -id $P | sed -n 's/^  Absolute upper-left X: */list x /p; s/^  Absolute upper-left Y: */list y /p'\n"
      "kill $pid 2>/dev/null; wait $pid; kill $xm 2>/dev/null; cat " + out + "\n";
  const std::string file = folder.Write("frame.sh", script);
  const std::string output =
      testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", nullptr);
  const auto value = [&](const std::string& key) { return testsupport::NumberOf(output, key); };
  const testsupport::Box box = testsupport::BoxAfter(output, "box");
  ASSERT_GT(box.width, 0) << output;
  // The frame moved the dialog to the frame's corner (past its border) at (300, 200).
  ASSERT_GE(value("dialog x"), 300) << output;
  ASSERT_GE(value("dialog y"), 200) << output;
  // The list's window on the screen, and where the program says it put it: under the box.
  EXPECT_EQ(value("list x"), value("dialog x") + box.x) << output;
  EXPECT_EQ(value("list y"), value("dialog y") + box.y + box.height) << output;
  const Popup p = ReadPopup(output);
  EXPECT_EQ(p.x, value("list x")) << output;
  EXPECT_EQ(p.y, value("list y")) << output;
}

TEST_F(ComboOnX, AClickOutsideTheListClosesItAndSendsNothing) {
  const std::string output = Run(
      "xdotool mousemove $((PX + 20)) $((PY + F + 4 * RH + RH / 2)); sleep 0.2; "
      "xdotool mousemove --window $W 300 250; sleep 0.2; xdotool click 1",
      folder.File("outside.png"), folder.File("popup.txt"));
  ASSERT_TRUE(testsupport::HasLineStarting(output, "popup ")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "closed 1")) << output;
  EXPECT_FALSE(testsupport::HasLineStarting(output, "sent ")) << output;
}

}  // namespace
