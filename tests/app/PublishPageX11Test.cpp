// The publish page on a real X server, where the cylinder is drawn through the server's OpenGL in
// a surface of its own over the wizard's window: the probe shows the page with a panorama
// delivered as the stitch delivers it, and the user, through the X server alone, flips it twice,
// switches to the cylinder and back, switches to it again and presses Next. The flat view must
// come back where the cylinder was, and the save page must not be covered by the cylinder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/XServerTest.h"

namespace {

using testsupport::Box;
using testsupport::Screenshot;

class PublishPageOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing =
        testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert", "identify", "compare"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/publish_page_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
    testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  }

  std::string Shot(const std::string& name) const { return toolsDir + "/screenshots/publish_" + name + ".png"; }

  // The panorama's own colours: blue 90 with the green of its top (200) or bottom (40) half.
  static bool Panorama(const CtbColor& c) { return c.blue == 90 && (c.green == 200 || c.green == 40); }
  static int Count(const Screenshot& s, const Box& b, const std::function<bool(const CtbColor&)>& wanted) {
    return s.Count(b.x, b.y, b.x + b.width, b.y + b.height, wanted);
  }
  static int Differences(const Screenshot& a, const Screenshot& b, const Box& box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) n += !(a.At(x, y) == b.At(x, y));
    return n;
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(PublishPageOnX, FlipAndTheViewSwitchShowWhatTheyShouldAndTheCylinderLeavesWithThePage) {
  const std::string out = folder.File("probe.txt");
  // shot NAME REF same|diff: takes the window's screenshot NAME once the inside of the view (without
  // its frame and scroll bars) is the same as (or differs from) that of the screenshot REF, or
  // after ten seconds.
  // The cylinder draws through the server's OpenGL.
  const std::string script = testsupport::WithoutLeakCheck() +
      "OUT=" + out + "\n" + probe + " " + folder.File("registry") + " > $OUT 2>&1 & pid=$!\n"
      "for i in $(seq 400); do grep -q '^ready' $OUT && break; sleep 0.05; done\n"
      "W=$(sed -n 's/^window //p' $OUT)\n"
      "read VX VY VW VH <<< \"$(sed -n 's/^view //p' $OUT)\"\n"
      "read SX SY SW SH <<< \"$(sed -n 's/^switch //p' $OUT)\"\n"
      "read FX FY FW FH <<< \"$(sed -n 's/^flip //p' $OUT)\"\n"
      "read NX NY NW NH <<< \"$(sed -n 's/^next //p' $OUT)\"\n"
      "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "view() { convert $1 -crop $((VW - 30))x$((VH - 30))+$((VX + 4))+$((VY + 4)) +repage $2; }\n"
      "shot() {\n"
      "  for i in $(seq 50); do\n"
      "    import -window $W $1; view $1 " + folder.File("now.png") + "; view $2 " + folder.File("ref.png") + "\n"
      "    n=$(compare -metric AE " + folder.File("now.png") + " " + folder.File("ref.png") + " null: 2>&1)\n"
      "    if [ \"$3\" = same ] && [ \"$n\" = 0 ]; then return; fi\n"
      "    if [ \"$3\" = diff ] && [ \"$n\" != 0 ]; then return; fi\n"
      "    sleep 0.2\n"
      "  done\n"
      "}\n"
      "click() { xdotool mousemove --window $W $1 $2 click 1; xdotool mousemove --window $W 300 60; }\n"
      "for i in $(seq 50); do import -window $W " + Shot("flat") + "\n"
      "  convert " + Shot("flat") + " -format \"%[pixel:p{$((VX + VW / 2)),$((VY + VH / 2 - 20))}]\" info: | grep -q ',90)' && break\n"
      "  sleep 0.2; done\n"
      "sleep 0.3; import -window $W " + Shot("flat") + "\n"
      "click $((FX + FW / 2)) $((FY + FH / 2)); shot " + Shot("flipped") + " " + Shot("flat") + " diff\n"
      "sleep 0.5; import -window $W " + Shot("flipped") + "\n"
      "click $((FX + FW / 2)) $((FY + FH / 2)); shot " + Shot("flipped_twice") + " " + Shot("flat") + " same\n"
      "click $((SX + SW / 2)) $((SY + SH / 2)); shot " + Shot("cylinder") + " " + Shot("flat") + " diff\n"
      "sleep 0.5; import -window $W " + Shot("cylinder") + "\n"
      "click $((SX + SW / 2)) $((SY + SH / 2)); shot " + Shot("flat_again") + " " + Shot("flat") + " same\n"
      "click $((SX + SW / 2)) $((SY + SH / 2)); shot " + folder.File("cylinder_again.png") + " " + Shot("flat") +
      " diff\n"
      "click $((NX + NW / 2)) $((NY + NH / 2)); shot " + Shot("next") + " " + folder.File("cylinder_again.png") +
      " diff\n"
      "sleep 0.5; import -window $W " + Shot("next") + "\n"
      "xdotool windowfocus --sync $W; xdotool key Escape\n"
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
      "kill $pid 2>/dev/null; wait $pid; echo status $?; cat $OUT\n";
  const std::string file = folder.Write("user.sh", script);
  const std::string output =
      testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1");

  ASSERT_TRUE(testsupport::HasLine(output, "status 0")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "page 6")) << "Next went on to the save page\n" << output;
  EXPECT_TRUE(testsupport::HasLine(output, "flip 0")) << "two flips leave the setting as it was\n" << output;
  const Box view = testsupport::BoxAfter(output, "view");
  ASSERT_GT(view.width, 100) << output;
  ASSERT_GT(view.height, 100) << output;
  // The inside of the view, without its frame and scroll bars, and points about its middle.
  const Box inside{view.x + 4, view.y + 4, view.width - 30, view.height - 30};
  const int area = inside.width * inside.height;
  const int mx = view.x + view.width / 2, my = view.y + view.height / 2;

  const Screenshot flat = testsupport::ReadScreenshot(Shot("flat"));
  ASSERT_GT(flat.width, view.x + view.width) << output;
  EXPECT_GT(Count(flat, inside, Panorama), area / 2) << "the panorama fills the flat view";
  EXPECT_EQ(flat.At(mx, my - 40).green, 200) << "its top half above";
  EXPECT_EQ(flat.At(mx, my + 40).green, 40);
  EXPECT_LT(flat.At(mx - 200, my).red, flat.At(mx + 200, my).red) << "its left on the left";

  const Screenshot flipped = testsupport::ReadScreenshot(Shot("flipped"));
  EXPECT_EQ(flipped.At(mx, my - 40).green, 40) << "turned: the bottom half above";
  EXPECT_GT(flipped.At(mx - 200, my).red, flipped.At(mx + 200, my).red) << "and its right on the left";
  EXPECT_EQ(Differences(testsupport::ReadScreenshot(Shot("flipped_twice")), flat, inside), 0)
      << "flipped twice, the view is as it was";

  const Screenshot cylinder = testsupport::ReadScreenshot(Shot("cylinder"));
  EXPECT_GT(Differences(cylinder, flat, inside), area / 10) << "the cylinder shows in place of the flat view";
  EXPECT_EQ(cylinder.At(mx, my).blue, 90) << "the panorama on the cylinder";
  EXPECT_EQ(Differences(testsupport::ReadScreenshot(Shot("flat_again")), flat, inside), 0)
      << "the flat view is back, the cylinder's surface gone";

  const Screenshot next = testsupport::ReadScreenshot(Shot("next"));
  EXPECT_LT(Count(next, inside, Panorama), area / 100) << "the save page is not covered by the cylinder";
}

}  // namespace
