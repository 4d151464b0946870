// A widget's popup on a virtual X server, driven through the X server alone: the press on a button
// opens the popup as a real override-redirect window under the button, showing the widget; a
// press inside it leaves it open, a click elsewhere or Escape closes it and its X window goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/XServerTest.h"

namespace {

class PopupOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    probe = testsupport::ToolsDir() + "/widget_popup_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe on a virtual X server. Once its dialog shows, `user` runs with $W the dialog's
  // window, $AX $AY the middle of the button, and the functions `opened` (waits for the popup:
  // $P its X window, $PX $PY $PW $PH its place) and `closed_count`. Answers the script's output
  // followed by the probe's.
  std::string Run(const std::string& user) {
    const std::string out = folder.File("probe.txt");
    const std::string script =
        probe + " > " + out + " 2>&1 & pid=$!\n"
        "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
        "W=$(sed -n 's/^window //p' " + out + ")\n"
        "read AX AY AW AH <<< \"$(sed -n 's/^anchor //p' " + out + ")\"\n"
        "AX=$((AX + AW / 2)); AY=$((AY + AH / 2))\n"
        "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "opened() {\n"
        "  for i in $(seq 100); do grep -q '^popup' " + out + " && break; sleep 0.05; done\n"
        "  read P PX PY PW PH <<< \"$(sed -n 's/^popup //p' " + out + " | tail -1)\"\n"
        "  for i in $(seq 100); do xwininfo -id $P 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "}\n"
        "closed_count() { grep -c '^closed' " + out + "; }\n"
        "wait_closed() { for i in $(seq 100); do [ $(closed_count) -ge $1 ] && break; sleep 0.05; done; }\n" +
        user + "\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
        "kill $pid 2>/dev/null; wait $pid; echo '--- probe'; cat " + out + "\n";
    const std::string file = folder.Write("user.sh", script);
    return testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1");
  }

  // The value after a label in the output ("label: value"); empty when missing.
  static std::string Value(const std::string& output, const std::string& label) {
    return testsupport::FieldOf(output, label);
  }

  testsupport::TempFolder folder;
  std::string probe;
};

TEST_F(PopupOnX, APressOnTheButtonOpensARealPopupWindowUnderItAndAClickElsewhereClosesIt) {
  const std::string shot = folder.File("popup.png");
  const std::string output = Run(
      "xdotool mousemove $AX $AY click 1\n"
      "opened\n"
      "echo \"shown: $PX $PY $PW $PH\"\n"
      "xwininfo -id $P\n"
      "sleep 0.3\n"
      "import -window $P " + shot + "\n"
      "echo \"pixels: $(convert " + shot + " -depth 8 -unique-colors txt:- | tail -n +2 | wc -l)"
      " $(convert " + shot + " -crop 1x1+$((PW / 2))+$((PH / 2)) -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\\{6\\}')\"\n"
      // A press inside the popup leaves it open.
      "xdotool mousemove $((PX + 10)) $((PY + 10)) click 1\n"
      "sleep 0.5\n"
      "echo \"closed after the press inside: $(closed_count)\"\n"
      // A click elsewhere in the dialog closes it, and its X window goes.
      "xdotool mousemove --window $W 300 250 click 1\n"
      "wait_closed 1\n"
      "echo \"closed after the click elsewhere: $(closed_count)\"\n"
      "sleep 0.2\n"
      "xwininfo -id $P >/dev/null 2>&1 && echo 'window after closing: still there' || echo 'window after closing: gone'\n"
      "xdotool windowfocus --sync $W; xdotool key Escape\n");
  // Under the button (40, 40, 120 x 23 in a dialog at the screen's origin), the panel's size.
  EXPECT_EQ(Value(output, "shown"), "40 63 160 100") << output;
  // What the X server says of the window: shown, left alone by window managers, there.
  EXPECT_EQ(Value(output, "Map State"), "IsViewable") << output;
  EXPECT_EQ(Value(output, "Override Redirect State"), "yes") << output;
  EXPECT_EQ(Value(output, "Absolute upper-left X"), "40") << output;
  EXPECT_EQ(Value(output, "Absolute upper-left Y"), "63") << output;
  EXPECT_EQ(Value(output, "Width"), "160") << output;
  EXPECT_EQ(Value(output, "Height"), "100") << output;
  // Its pixels, read back from the server: the panel's one colour.
  EXPECT_EQ(Value(output, "pixels"), "1 #C828A0") << output;
  EXPECT_TRUE(testsupport::HasLine(output, "panel press")) << output;
  EXPECT_EQ(Value(output, "closed after the press inside"), "0") << output;
  EXPECT_EQ(Value(output, "closed after the click elsewhere"), "1") << output;
  EXPECT_EQ(Value(output, "window after closing"), "gone") << output;
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;
}

TEST_F(PopupOnX, EscapeClosesThePopupAndLeavesTheDialogRunning) {
  const std::string output = Run(
      "xdotool windowfocus --sync $W\n"
      "xdotool mousemove $AX $AY click 1\n"
      "opened\n"
      "xdotool key Escape\n"
      "wait_closed 1\n"
      "sleep 0.3\n"
      "echo \"closed after Escape: $(closed_count)\"\n"
      "xwininfo -id $P >/dev/null 2>&1 && echo 'window after Escape: still there' || echo 'window after Escape: gone'\n"
      "kill -0 $pid 2>/dev/null && echo 'dialog after Escape: running' || echo 'dialog after Escape: ended'\n"
      // The next Escape reaches the dialog.
      "xdotool key Escape\n");
  EXPECT_EQ(Value(output, "closed after Escape"), "1") << output;
  EXPECT_EQ(Value(output, "window after Escape"), "gone") << output;
  EXPECT_EQ(Value(output, "dialog after Escape"), "running") << output;
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;
}

}  // namespace
