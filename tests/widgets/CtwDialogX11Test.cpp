#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

// A button's rectangle as the probe reports it.
struct Shown {
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
};

using testsupport::Screenshot;

class DialogOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/widget_dialog_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe on a virtual X server; once its window shows, takes a screenshot and lets
  // `user` (xdotool commands, $W the window, $OKX $OKY the middle of OK) end the dialog. Answers
  // the probe's output.
  std::string Run(const std::string& user, const std::string& shot) {
    const std::string out = folder.File("probe.txt");
    const std::string script =
        probe + " > " + out + " 2>&1 & pid=$!\n"
        "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
        "W=$(sed -n 's/^window //p' " + out + ")\n"
        "read OKX OKY OKW OKH <<< \"$(sed -n 's/^button 10004 [^ ]* //p' " + out + ")\"\n"
        "OKX=$((OKX + OKW / 2)); OKY=$((OKY + OKH / 2))\n"
        "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "import -window $W " + shot + "\n" + user + "\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
        "kill $pid 2>/dev/null; wait $pid; cat " + out + "\n";
    const std::string file = folder.Write("user.sh", script);
    int status = 0;
    const std::string output =
        testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", &status);
    return output;
  }

  static std::map<int, Shown> Buttons(const std::string& output) {
    std::map<int, Shown> buttons;
    for (const std::string& line : testsupport::ValuesOf(output, "button")) {
      std::istringstream in(line);
      int id = 0;
      Shown b;
      if (in >> id >> b.text >> b.x >> b.y >> b.width >> b.height) buttons[id] = b;
    }
    return buttons;
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(DialogOnX, AClickOnOkEndsTheDialogWithOneAndTheButtonsShowTheirClassicFrames) {
  // The screenshot is kept beside the test programs.
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string shot = toolsDir + "/screenshots/modal_dialog.png";
  const std::string output = Run("xdotool mousemove --window $W $OKX $OKY click 1", shot);
  EXPECT_TRUE(testsupport::HasLine(output, "result 1")) << output;

  // Where the buttons stand: OK, Cancel, Apply from the left, 75 x 23, 12 pixels apart and from
  // the right and bottom edges of the client area.
  const testsupport::Box client = testsupport::BoxAfter(output, "client");
  const int width = client.x, height = client.y;
  const std::map<int, Shown> buttons = Buttons(output);
  ASSERT_EQ(buttons.size(), 3u) << output;
  const char* texts[] = {"OK", "Cancel", "Apply"};
  for (int i = 0; i < 3; ++i) {
    const Shown& b = buttons.at(10004 + i);
    EXPECT_EQ(b.text, texts[i]);
    EXPECT_EQ(b.width, 75);
    EXPECT_EQ(b.height, 23);
    EXPECT_EQ(b.x, width - 12 - 75 - (2 - i) * 87) << b.text;
    EXPECT_EQ(b.y, height - 12 - 23) << b.text;
  }

  // The screenshot: each button's classic raised frame and its text in the middle.
  const Screenshot s = testsupport::ReadScreenshot(shot);
  ASSERT_EQ(s.width, width);
  ASSERT_EQ(s.height, height);
  ClfWindowsLAF look;
  const CtbColor face = look.GetLookColor(12);
  for (const auto& [id, b] : buttons) {
    EXPECT_EQ(s.At(b.x, b.y), look.GetLookColor(18)) << b.text;
    EXPECT_EQ(s.At(b.x + b.width - 1, b.y + b.height - 1), look.GetLookColor(20)) << b.text;
    EXPECT_EQ(s.At(b.x + b.width - 2, b.y + b.height - 2), look.GetLookColor(19)) << b.text;
    int text = 0, margin = 0;
    for (int y = b.y + 3; y < b.y + b.height - 3; ++y) {
      for (int x = b.x + 3; x < b.x + b.width - 3; ++x) {
        const bool ink = !(s.At(x, y) == face);
        if (x >= b.x + 10 && x < b.x + b.width - 10) text += ink;
        else margin += ink;
      }
    }
    EXPECT_GT(text, 20) << b.text;
    EXPECT_EQ(margin, 0) << b.text;
  }
  // The set's first page above the buttons: its white panel.
  EXPECT_EQ(s.At(300, 200), CtbColor(255, 255, 255));
}

TEST_F(DialogOnX, EscapeEndsTheDialogWithZero) {
  const std::string output = Run("xdotool windowfocus --sync $W; xdotool key Escape", folder.File("escape.png"));
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;
}

}  // namespace
