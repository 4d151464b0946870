// A tool bar with a multi-choice button in a real program on a virtual X server, driven through the
// X server alone: a press on the button's arrow opens its choices in a window of their own, and
// releasing over a choice at the end of the drag sends that choice's command to the main frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using Rect = testsupport::Box;

class ToolBarOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/toolbar_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(ToolBarOnX, APressOnTheArrowOpensTheChoicesInAWindowAndTheReleaseOverOnePicksIt) {
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string shot = toolsDir + "/screenshots/toolbar_choices.png";
  const std::string out = folder.File("probe.txt");
  const std::string script =
      probe + " > " + out + " 2>&1 & pid=$!\n"
      "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
      "W=$(sed -n 's/^window //p' " + out + ")\n"
      "read MX MY MW MH <<< \"$(sed -n 's/^multichoice //p' " + out + ")\"\n"
      "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "sleep 0.3\n"
      // The press in the bottom-right corner, on the arrow.
      "xdotool mousemove --window $W $((MX + MW - 4)) $((MY + MH - 4)) mousedown 1\n"
      "for i in $(seq 200); do grep -q '^choice' " + out + " && break; sleep 0.05; done\n"
      "PW=$(sed -n 's/^popupwindow //p' " + out + ")\n"
      "xwininfo -id $PW | sed -n 's/^ *\\(Map State\\|Override Redirect State\\|Absolute upper-left [XY]\\): */xwininfo \\1: /p'\n"
      "sleep 0.2\n"
      "import -window root " + shot + "\n"
      // Dragged into the popup and released over the second choice.
      "read CX CY CW CH <<< \"$(sed -n 's/^choice 4 //p' " + out + ")\"\n"
      "xdotool mousemove $((CX + CW / 2)) $((CY + CH / 2))\n"
      "sleep 0.2\n"
      "xdotool mouseup 1\n"
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
      "kill $pid 2>/dev/null; wait $pid; cat " + out + "\n";
  const std::string file = folder.Write("user.sh", script);
  const std::string output = testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1");

  // The choice's command reached the frame, and nothing else did.
  EXPECT_TRUE(testsupport::HasLine(output, "command 41002")) << output;
  EXPECT_FALSE(testsupport::HasLine(output, "command 41001")) << output;
  EXPECT_FALSE(testsupport::HasLine(output, "command 41003")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "result 1")) << output;

  // The popup is a mapped window of its own, left alone by window managers, under the button.
  EXPECT_TRUE(testsupport::HasLine(output, "xwininfo Map State: IsViewable")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "xwininfo Override Redirect State: yes")) << output;
  const Rect origin = testsupport::BoxAfter(output, "origin");
  const Rect button = testsupport::BoxAfter(output, "multichoice");
  const Rect popup = testsupport::BoxAfter(output, "popup");
  ASSERT_GT(popup.height, 0) << output;
  EXPECT_EQ(testsupport::ValueOf(output, "xwininfo Absolute upper-left X:"), std::to_string(origin.x + button.x))
      << output;
  EXPECT_EQ(testsupport::ValueOf(output, "xwininfo Absolute upper-left Y:"),
            std::to_string(origin.y + button.y + button.height))
      << output;

  // The screenshot shows the three choices one under the other, each with its letter on the face.
  const testsupport::Screenshot s = testsupport::ReadScreenshot(shot);
  ASSERT_EQ(s.rgb.size(), static_cast<size_t>(3 * s.width * s.height));
  const CtbColor face = ClfWindowsLAF().GetLookColor(12);
  for (const char* key : {"choice 2", "choice 4", "choice 6"}) {
    const Rect c = testsupport::BoxAfter(output, key);
    ASSERT_GT(c.width, 0) << key << output;
    EXPECT_EQ(c.x, popup.x + (popup.width - c.width) / 2) << key;
    int ink = 0;
    for (int y = c.y + 4; y < c.y + c.height - 4; ++y)
      for (int x = c.x + 4; x < c.x + c.width - 4; ++x) ink += !(s.At(x, y) == face);
    EXPECT_GT(ink, 10) << key;
  }
}

}  // namespace
