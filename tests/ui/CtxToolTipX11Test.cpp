// Tooltips in a real program on a virtual X server, driven through the X server alone: a tooltip
// that shows over its dialog is part of the dialog's window as the screen shows it, so that a
// screenshot of that window shows the tip's background and text (a separate window above it would
// come out black there), and a tip that would pass the window's edge is kept inside it.
#include <gtest/gtest.h>

#include <string>

#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "tests/support/XServerTest.h"

namespace {

using testsupport::Box;

class ToolTipOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    probe = testsupport::ToolsDir() + "/tooltip_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }
  static CtbColor Colour(int sysColour) {
    const uint32_t p = plat::PixelOf(plat::GetSysColor(sysColour));
    return CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  testsupport::TempFolder folder;
  std::string probe;
};

TEST_F(ToolTipOnX, AScreenshotOfTheWindowUnderATipShowsTheTipsBackgroundAndText) {
  const std::string zoomShot = folder.File("zoom.png");
  const std::string fitShot = folder.File("fit.png");
  // The pointer rests on a button until its tip shows, then a screenshot of the dialog's window.
  const std::string rest =
      "rest() { xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2))\n"
      "  for i in $(seq 100); do grep -q \"^tooltip $5\" $OUT && break; sleep 0.05; done; sleep 0.3; }\n";
  const std::string output = testsupport::RunProbeWithScreenshots(
      folder, probe,
      rest + "read ZX ZY ZW ZH <<< \"$(sed -n 's/^zoom //p' $OUT)\"\n"
             "read FX FY FW FH <<< \"$(sed -n 's/^fit //p' $OUT)\"\n",
      "rest $ZX $ZY $ZW $ZH zoom\nimport -window $W " + zoomShot + "\nrest $FX $FY $FW $FH fit\n",
      folder.File("before.png"), fitShot);

  const Box dialog = testsupport::BoxAfter(output, "dialog");
  const Box fit = testsupport::BoxAfter(output, "fit");
  const CtbColor background = Colour(plat::kColorInfoBk);
  const auto ink = [](const CtbColor& c) { return c.red < 64 && c.green < 64 && c.blue < 64; };
  for (const char* name : {"zoom", "fit"}) {
    const Box tip = testsupport::BoxAfter(output, std::string("tooltip ") + name);
    ASSERT_GT(tip.width, 20) << name << "\n" << output;
    // Wholly inside the dialog's window.
    EXPECT_GE(tip.x, dialog.x) << name;
    EXPECT_GE(tip.y, dialog.y) << name;
    EXPECT_LE(tip.x + tip.width, dialog.x + dialog.width) << name;
    EXPECT_LE(tip.y + tip.height, dialog.y + dialog.height) << name;
    // In the screenshot of that window: the tip's background around its dark text.
    const testsupport::Screenshot s =
        testsupport::ReadScreenshot(std::string(name) == std::string("zoom") ? folder.File("zoom.png") : fitShot);
    ASSERT_EQ(s.width, dialog.width) << name;
    const Box inWindow{tip.x - dialog.x, tip.y - dialog.y, tip.width, tip.height};
    const int area = tip.width * tip.height;
    EXPECT_GT(s.Count(inWindow, background), area / 2) << name;
    EXPECT_GT(s.Count(inWindow.x + 4, inWindow.y + 4, inWindow.x + tip.width - 4, inWindow.y + tip.height - 4, ink),
              15)
        << name;
    EXPECT_LT(s.Count(inWindow, CtbColor(0, 0, 0)), area / 4) << name;
  }
  // The tip of the button in the corner moved left of the right edge and above the pointer.
  const Box fitTip = testsupport::BoxAfter(output, "tooltip fit");
  EXPECT_EQ(fitTip.x + fitTip.width, dialog.x + dialog.width);
  EXPECT_LT(fitTip.y + fitTip.height, fit.y + fit.height / 2);
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;
}

}  // namespace
