#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using testsupport::Box;
using testsupport::Screenshot;

// How many pixels of the rectangle (left, top, width, height) have the colour.
int CountIn(const Screenshot& shot, int left, int top, int width, int height, const CtbColor& colour) {
  return shot.Count(Box{left, top, width, height}, colour);
}

// The probe of the check boxes, radio buttons, static text, separator, progress bar, picture radio
// buttons and picture on a
// virtual X server, driven through the X server alone.
class ValueWidgetsOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/widget_values_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe; once its window shows, takes the screenshot `before`, lets `user` (shell
  // commands with $W the window and $UX $UY the middle of the unchecked box's glyph) act, takes
  // the screenshot `after`, and ends the dialog with Escape. Answers the probe's output.
  std::string Run(const std::string& user, const std::string& before, const std::string& after) {
    return testsupport::RunProbeWithScreenshots(folder, probe,
        "read UX UY UW UH <<< \"$(sed -n 's/^unchecked //p' $OUT)\"\n"
        "UX=$((UX + 6)); UY=$((UY + UH / 2))",
        user, before, after);
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(ValueWidgetsOnX, TheClassicLookDrawsEachValueWidgetAndAClickChecksTheBox) {
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string before = toolsDir + "/screenshots/value_widgets.png";
  const std::string after = toolsDir + "/screenshots/value_widgets_clicked.png";
  const std::string output = Run("xdotool mousemove --window $W $UX $UY click 1", before, after);
  ASSERT_TRUE(testsupport::HasLine(output, "result 0")) << output;

  // The click turned the unchecked box on and sent its new state, and nothing else was sent.
  EXPECT_TRUE(testsupport::HasLineStarting(output, "value 5000502 1 ")) << output;
  EXPECT_EQ(testsupport::ValuesOf(output, "value").size(), 1u) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "unchecked 1")) << output;

  std::map<std::string, Box> boxes = testsupport::Boxes(output);
  for (const char* name : {"checked", "unchecked", "radio0", "radio1", "radio2", "static", "separator", "progress",
                           "picradio0", "picradio1", "picture"})
    ASSERT_EQ(boxes.count(name), 1u) << name;

  ClfWindowsLAF look;
  auto colour = [&](int index) { return look.GetLookColor(index); };
  const CtbColor window = colour(0), mark = colour(2);
  ASSERT_NE(window, mark);
  const Screenshot s = testsupport::ReadScreenshot(before);
  ASSERT_GT(s.width, boxes["separator"].x + boxes["separator"].width);

  // A glyph is a 13-pixel square at the left of its button, centred from top to bottom; inside
  // the check box's sunken two-pixel edge lies a 9-pixel white box.
  auto glyphTop = [](const Box& b) { return b.y + (b.height - 13) / 2; };
  auto inside = [&](const Screenshot& shot, const Box& b, const CtbColor& c) {
    return CountIn(shot, b.x + 2, glyphTop(b) + 2, 9, 9, c);
  };
  const Box checked = boxes["checked"], unchecked = boxes["unchecked"];
  // The box that is on: white around a dark check mark. The box that is off: white only.
  EXPECT_GT(inside(s, checked, window), 40);
  EXPECT_GE(inside(s, checked, mark), 12);
  EXPECT_EQ(inside(s, unchecked, window), 81);
  // Its sunken edge: shadow at the top left, highlight at the bottom right.
  EXPECT_EQ(s.At(unchecked.x, glyphTop(unchecked)), colour(19));
  EXPECT_EQ(s.At(unchecked.x + 12, glyphTop(unchecked) + 12), colour(18));
  // After the click the same check mark shows in the box that was off.
  const Screenshot c = testsupport::ReadScreenshot(after);
  EXPECT_EQ(inside(c, unchecked, mark), inside(s, checked, mark));
  EXPECT_EQ(inside(c, checked, mark), inside(s, checked, mark));

  // The chosen radio button (choice 1) has the dark dot in its white middle; the others are empty
  // and drawn alike.
  auto dark = [&](const Box& b) { return CountIn(s, b.x + 3, glyphTop(b) + 3, 7, 7, mark); };
  auto white = [&](const Box& b) { return CountIn(s, b.x + 3, glyphTop(b) + 3, 7, 7, window); };
  const Box radio0 = boxes["radio0"], radio1 = boxes["radio1"], radio2 = boxes["radio2"];
  EXPECT_GE(dark(radio1), dark(radio0) + 8);
  EXPECT_EQ(dark(radio0), dark(radio2));
  EXPECT_EQ(white(radio0), white(radio2));
  EXPECT_GT(white(radio0), 20);
  EXPECT_EQ(white(radio1) + dark(radio1) - dark(radio0), white(radio0));

  // The static text: its name in the button-text colour on the face.
  const Box label = boxes["static"];
  EXPECT_GT(CountIn(s, label.x, label.y, label.width, label.height, colour(14)), 20);
  EXPECT_EQ(s.At(label.x + label.width - 2, label.y + 1), colour(12));

  // The separator: an etched line, a shadow row over a highlight row, across its width.
  const Box separator = boxes["separator"];
  int etched = -1;
  for (int y = separator.y; y + 1 < separator.y + separator.height && etched < 0; ++y) {
    if (CountIn(s, separator.x + 4, y, separator.width - 8, 1, colour(19)) == separator.width - 8 &&
        CountIn(s, separator.x + 4, y + 1, separator.width - 8, 1, colour(18)) == separator.width - 8)
      etched = y;
  }
  EXPECT_GE(etched, 0) << "no etched line in the separator";

  // The progress bar at 40 of 0..100: inside its two-pixel frame (shadow at the top left), the
  // fill covers 40% of the bar's 295 pixels, 118, and stops there.
  const Box progress = boxes["progress"];
  const int middle = progress.y + progress.height / 2;
  EXPECT_EQ(s.At(progress.x, progress.y), colour(19));
  EXPECT_EQ(s.At(progress.x + progress.width - 1, progress.y + progress.height - 1), colour(18));
  const int filled = CountIn(s, progress.x + 2, middle, progress.width - 5, 1, colour(3));
  EXPECT_EQ(filled, 118);
  EXPECT_EQ(s.At(progress.x + 2, middle), colour(3));
  EXPECT_EQ(s.At(progress.x + 2 + 117, middle), colour(3));
  EXPECT_NE(s.At(progress.x + 2 + 118, middle), colour(3));
  EXPECT_EQ(CountIn(s, progress.x + 2, progress.y + 2, 118, progress.height - 4, colour(3)), 118 * (progress.height - 4));

  // The picture radio buttons show their 10-pixel blue square in the middle; the chosen one
  // (choice 0) is sunken into the checked fill, the other lies flat on the face.
  const CtbColor blue(0, 0, 255);
  for (const char* name : {"picradio0", "picradio1"}) {
    const Box b = boxes[name];
    EXPECT_EQ(CountIn(s, b.x, b.y, b.width, b.height, blue), 100) << name;
    EXPECT_EQ(CountIn(s, b.x + b.width / 2 - 5, b.y + b.height / 2 - 5, 10, 10, blue), 100) << name;
  }
  const Box chosen = boxes["picradio0"], other = boxes["picradio1"];
  EXPECT_EQ(s.At(chosen.x, chosen.y), colour(19));
  EXPECT_NE(s.At(chosen.x + 4, chosen.y + 4), colour(12));
  EXPECT_EQ(s.At(other.x, other.y), colour(12));
  EXPECT_EQ(s.At(other.x + 4, other.y + 4), colour(12));

  // The picture: the wide image scaled into the 104-pixel square as 100 by 50 across the middle,
  // inside a sunken frame that hugs it; the bands above and below are the face.
  const Box picture = boxes["picture"];
  const CtbColor red(220, 10, 10);
  EXPECT_EQ(CountIn(s, picture.x + 2, picture.y + 27, 100, 50, red), 100 * 50);
  EXPECT_EQ(CountIn(s, picture.x, picture.y, picture.width, picture.height, red), 100 * 50);
  EXPECT_EQ(s.At(picture.x, picture.y + 25), colour(19));
  EXPECT_EQ(s.At(picture.x, picture.y), colour(12));
  EXPECT_EQ(s.At(picture.x + 50, picture.y + picture.height - 1), colour(12));
}

}  // namespace
