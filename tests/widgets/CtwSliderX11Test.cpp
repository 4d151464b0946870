#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using testsupport::Box;
using testsupport::Screenshot;

// The slider probe on a virtual X server, driven through the X server alone.
class SliderOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/widget_slider_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe; once its window shows, takes the screenshot `before`, lets `user` (shell
  // commands with $W the window and $TX $TY the middle of the slider's thumb) act, takes the
  // screenshot `after`, and ends the dialog with Escape. Answers the probe's output.
  std::string Run(const std::string& user, const std::string& before, const std::string& after) {
    return testsupport::RunProbeWithScreenshots(folder, probe,
        "read TX TY TW TH <<< \"$(sed -n 's/^thumb //p' $OUT)\"\n"
        "TX=$((TX + TW / 2)); TY=$((TY + TH / 2))",
        user, before, after);
  }

  // The doubles of the "value" lines, in order.
  static std::vector<double> Values(const std::string& output) {
    std::vector<double> values;
    for (const std::string& line : testsupport::ValuesOf(output, "value")) {
      std::istringstream in(line);
      int id = 0, whole = 0;
      double value = 0.0;
      if (in >> id >> whole >> value && id == 5000401) values.push_back(value);
    }
    return values;
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(SliderOnX, DraggingTheThumbMovesTheBoundValueAndTheClassicLookDrawsSliderAndBars) {
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string before = toolsDir + "/screenshots/slider_and_bars.png";
  const std::string after = toolsDir + "/screenshots/slider_dragged.png";
  // Drag the thumb 142 pixels to the right in steps, through the X server.
  const std::string output =
      Run("xdotool mousemove --window $W $TX $TY mousedown 1\n"
          "for d in 20 40 80 142; do xdotool mousemove --window $W $((TX + d)) $TY; sleep 0.05; done\n"
          "xdotool mouseup 1",
          before, after);
  ASSERT_TRUE(testsupport::HasLine(output, "result 0")) << output;

  // The slider runs 0..100 over 300 pixels less its margins and thumb: 2.84 pixels a unit. From
  // 30 (answered by the data server), 142 pixels bring it to about 80; each step was sent.
  const std::vector<double> values = Values(output);
  ASSERT_FALSE(values.empty()) << output;
  for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_NEAR(values.back(), (87 + 142 - 2) / 2.84, 1e-4) << output;
  EXPECT_EQ(testsupport::ValueOf(output, "position"), "79.929577") << output;

  std::map<std::string, Box> boxes = testsupport::Boxes(output);
  for (const char* name : {"slider", "thumb", "hbar", "vbar", "hthumb"}) ASSERT_EQ(boxes.count(name), 1u) << name;
  const Box slider = boxes["slider"], thumb = boxes["thumb"], hbar = boxes["hbar"], vbar = boxes["vbar"],
            hthumb = boxes["hthumb"];
  EXPECT_EQ(thumb.x, slider.x + 87);
  EXPECT_EQ(thumb.width, 12);

  ClfWindowsLAF look;
  auto colour = [&](int index) { return look.GetLookColor(index); };
  const Screenshot s = testsupport::ReadScreenshot(before);
  ASSERT_GT(s.width, vbar.x + vbar.width);
  // The slider's etched groove across its middle: shadow, dark shadow, light, highlight.
  const int groove = slider.y + 2 + (slider.height - 4 - 4) / 2;
  const int gx = slider.x + 200;
  EXPECT_EQ(s.At(gx, groove), colour(19));
  EXPECT_EQ(s.At(gx, groove + 1), colour(20));
  EXPECT_EQ(s.At(gx, groove + 2), colour(17));
  EXPECT_EQ(s.At(gx, groove + 3), colour(18));
  EXPECT_EQ(s.At(gx, groove - 1), colour(12));
  // Its raised thumb: highlight at the top left, dark shadow at the bottom right, the face inside.
  EXPECT_EQ(s.At(thumb.x, thumb.y), colour(18));
  EXPECT_EQ(s.At(thumb.x + thumb.width - 1, thumb.y + thumb.height - 1), colour(20));
  EXPECT_EQ(s.At(thumb.x + 5, thumb.y + 8), colour(12));
  // The horizontal bar: a raised arrow at each end, the track beyond the thumb in colour 25, the
  // thumb raised.
  EXPECT_EQ(s.At(hbar.x, hbar.y), colour(17));
  EXPECT_EQ(s.At(hbar.x + hbar.width - 13, hbar.y), colour(17));
  EXPECT_EQ(s.At(hthumb.x + hthumb.width + 5, hbar.y + 6), colour(25));
  EXPECT_EQ(s.At(hthumb.x, hthumb.y), colour(18));
  EXPECT_EQ(s.At(hthumb.x + 6, hthumb.y + 6), colour(12));
  // The vertical bar's arrows, and the corner left between the two bars.
  EXPECT_EQ(s.At(vbar.x, vbar.y), colour(17));
  EXPECT_EQ(s.At(vbar.x, vbar.y + vbar.height - 13), colour(17));
  EXPECT_EQ(s.At(vbar.x + 6, hbar.y + 6), colour(12));
  // The arrows' glyphs are drawn in the button text colour.
  int glyph = 0;
  for (int y = hbar.y + 2; y < hbar.y + 11; ++y)
    for (int x = hbar.x + 2; x < hbar.x + 11; ++x) glyph += s.At(x, y) == colour(14);
  EXPECT_GT(glyph, 4);

  // After the drag the thumb stands at PixelOf (79.93), about 229 pixels in, and the groove shows
  // where it was.
  ASSERT_TRUE(testsupport::HasLineStarting(output, "thumbpixel ")) << output;
  const int moved = slider.x + static_cast<int>(testsupport::NumberOf(output, "thumbpixel"));
  EXPECT_NEAR(moved, slider.x + 229, 1);
  const Screenshot d = testsupport::ReadScreenshot(after);
  EXPECT_EQ(d.At(moved, thumb.y), colour(18));
  EXPECT_EQ(d.At(moved + 5, thumb.y + 8), colour(12));
  EXPECT_EQ(d.At(thumb.x + 5, groove + 1), colour(20));
}

}  // namespace
