// The wizard as a user starts it, on a virtual X server: velquin-host opens its window and starts
// the wizard with two photos; the wizard's window shows the Welcome page above the host; Escape
// asks whether to quit, and a click on Yes ends both programs, after which the wizard's settings
// are in the settings store. Everything is driven through the X server alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CbrevRegistry.h"
#include "app/CbrevResources.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "platform/PlatRegistry.h"
#include "platform/WindowPrompter.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using testsupport::Screenshot;

class WizardOnX : public apptest::AppTest {
 protected:
  void SetUp() override {
    const std::string missing =
        testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "xprop", "import", "convert", "identify",
                                     "compare"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    bin = toolsDir + "/../bin";
    if (!testsupport::HaveProgram(bin + "/velquin-host") || !testsupport::HaveProgram(bin + "/velquin"))
      GTEST_SKIP() << "the wizard's programs are not built";
  }

  std::string toolsDir;
  std::string bin;
};

TEST_F(WizardOnX, TheHostStartsTheWizardWhichShowsTheWelcomePageAndEndsOnQuit) {
  const std::string first = Photo("first.ppm", 64, 48);
  const std::string second = Photo("second.ppm", 64, 48);
  const std::string config = folder.File("config");
  testsupport::RunCommand("mkdir -p " + config + " " + toolsDir + "/screenshots");
  const std::string shot = toolsDir + "/screenshots/wizard_welcome.png";
  const std::string boxShot = toolsDir + "/screenshots/wizard_quit_question.png";

  // Where Yes stands in the question's box.
  const plat::WindowPrompter::Layout box =
      plat::WindowPrompter::Measure("Are you sure you want to quit?", plat::kPromptIconInformation,
                                    plat::kPromptButtonsYesNo);
  ASSERT_EQ(box.buttons.size(), 2u);
  const int yesX = (box.buttons[0].left + box.buttons[0].right) / 2;
  const int yesY = (box.buttons[0].top + box.buttons[0].bottom) / 2;

  const std::string script =
      "export VELQUIN_CONFIG_DIR=" + config + "\n" + bin + "/velquin-host " + first + " " + second +
      " > " + folder.File("host.txt") + " 2>&1 & pid=$!\n"
      "for i in $(seq 300); do W=$(xdotool search --name '^Velquin$' 2>/dev/null | head -1)\n"
      "  [ -n \"$W\" ] && xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "H=$(xdotool search --name '^Velquin host$' | head -1)\n"
      "sleep 0.5\n"
      "echo window $W; echo host $H\n"
      "xwininfo -id $W | sed -n 's/^  Width: /width /p; s/^  Height: /height /p'\n"
      "xprop -id $W WM_TRANSIENT_FOR | sed -n 's/.*window id # /transient /p'\n"
      // The page is painted once two screenshots in a row agree and its background is not black.
      "for i in $(seq 50); do import -window $W " + shot + "; sleep 0.2; import -window $W " + folder.File("again.png") +
      "\n  n=$(compare -metric AE " + shot + " " + folder.File("again.png") + " null: 2>&1)\n"
      "  c=$(convert " + shot + " -format '%[fx:p{20,200}.r+p{20,200}.g+p{20,200}.b]' info:)\n"
      "  [ \"$n\" = 0 ] && [ \"$c\" != 0 ] && break; done\n"
      "xdotool mousemove --window $W 20 200; xdotool windowfocus --sync $W; xdotool key Escape\n"
      "for i in $(seq 200); do B=$(xdotool search --name '^Velquin$' | grep -v \"^$W$\" | head -1)\n"
      "  [ -n \"$B\" ] && xwininfo -id $B 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "sleep 0.3\n"
      "echo box $B\n"
      "xwininfo -id $B | sed -n 's/^  Width: /boxwidth /p; s/^  Height: /boxheight /p'\n"
      "import -window $B " + boxShot + "\n"
      "xdotool mousemove --window $B " + std::to_string(yesX) + " " + std::to_string(yesY) + " click 1\n"
      "for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
      "kill $pid 2>/dev/null; wait $pid; echo status $?\n";
  const std::string file = folder.Write("user.sh", script);
  const std::string output =
      testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1");
  std::map<std::string, std::string> v = testsupport::LineValues(output);

  // Both programs ended, with status 0.
  EXPECT_EQ(v["status"], "0") << output << testsupport::ReadFileBytes(folder.File("host.txt"));
  // The wizard's window: 600 x 480, titled "Velquin", transient for the host's window.
  EXPECT_EQ(v["width"], "600") << output;
  EXPECT_EQ(v["height"], "480") << output;
  ASSERT_FALSE(v["host"].empty()) << output;
  EXPECT_EQ(std::strtoul(v["transient"].c_str(), nullptr, 0), std::strtoul(v["host"].c_str(), nullptr, 10)) << output;
  // The question's box has the size of its text, icon and two buttons.
  EXPECT_EQ(v["boxwidth"], std::to_string(box.width)) << output;
  EXPECT_EQ(v["boxheight"], std::to_string(box.height)) << output;

  // The Welcome page on the screenshot.
  const Screenshot s = testsupport::ReadScreenshot(shot);
  ASSERT_EQ(s.width, 600);
  ASSERT_EQ(s.height, 480);
  RegisterWizardResources();
  std::unique_ptr<plat::GdiBitmap> banner = plat::LoadBitmapResource(149, false);
  ASSERT_NE(banner, nullptr);
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{300, 50}, std::pair{420, 100}, std::pair{595, 108}}) {
    const uint32_t p = banner->Pixel(x, y);
    EXPECT_EQ(s.At(x, y), CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) << x << "," << y;
  }
  const CtbColor page = s.At(20, 200);
  const auto ink = [](const CtbColor& c) { return c.red < 64 && c.green < 64 && c.blue < 64; };
  // The heading "Welcome to Velquin!" and the description below it, in black.
  EXPECT_GT(s.Count(4, 134, 596, 154, ink), 60);
  EXPECT_GT(s.Count(4, 154, 596, 214, ink), 200);
  // The three project buttons are pictures on the page.
  const auto picture = [&](const CtbColor& c) { return !(c == page); };
  EXPECT_GT(s.Count(110, 225, 190, 305, picture), 1500);
  EXPECT_GT(s.Count(260, 215, 340, 315, picture), 3000);
  EXPECT_GT(s.Count(410, 225, 490, 305, picture), 3000);
  // Quit and Help: classic raised buttons with their labels.
  ClfWindowsLAF look;
  for (int left : {4, 78}) {
    EXPECT_EQ(s.At(left, 453), look.GetLookColor(18)) << left;
    EXPECT_EQ(s.At(left + 69, 475), look.GetLookColor(20)) << left;
    EXPECT_GT(s.Count(left + 10, 457, left + 60, 472, ink), 15) << left;
  }

  // The wizard's settings were written when it ended.
  plat::RegistryStore written(config + "/registry");
  const std::string key = GetWizardProductKey().ToStdString();
  const auto number = [&](const char* name) -> long {
    const std::optional<plat::RegistryValue> value = written.QueryValue(key, name);
    if (!value || value->bytes.size() != 4) return -1;
    return value->bytes[0] | value->bytes[1] << 8 | value->bytes[2] << 16 | value->bytes[3] << 24;
  };
  EXPECT_EQ(number("Render Height"), 250);
  EXPECT_EQ(number("High Definition Height"), 600);
  EXPECT_EQ(number("JPEG Quality"), 50);
  EXPECT_EQ(number("Bandwidth"), 56);
  const std::optional<plat::RegistryValue> focal = written.QueryValue(key, "Default Focal");
  ASSERT_TRUE(focal.has_value());
  EXPECT_EQ(std::string(focal->bytes.begin(), focal->bytes.end()), std::string("40", 3));
}

TEST_F(WizardOnX, TheWizardWithoutAHostSaysSoAndEndsWithAnError) {
  int status = 0;
  const std::string output = testsupport::RunCommand(
      "env -u DISPLAY VELQUIN_CONFIG_DIR=" + folder.File("config") + " " + bin + "/velquin a.jpg 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("Unable to find host application."), std::string::npos) << output;
  EXPECT_FALSE(plat::RegistryStore(folder.File("config") + "/registry").QueryValue(GetWizardProductKey().ToStdString(),
                                                                                    "Render Height"));
}

// The host hands every photo to the wizard in the command line's own form, "file=" and the photo's
// absolute path: a name that looks like an option, or that starts with "file=" itself, reaches the
// wizard whole, and a relative path does not depend on the wizard's folder.
TEST_F(WizardOnX, TheHostHandsEachPhotoAsFileAndItsAbsolutePath) {
  const std::string arguments = folder.File("arguments.txt");
  const std::string wizard =
      folder.Write("wizard.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\n");
  testsupport::RunCommand("chmod +x '" + wizard + "'; mkdir -p '" + folder.File("home") + "'");
  const std::string script = "cd '" + folder.Path() + "'\nexport VELQUIN_CONFIG_DIR='" + folder.File("config") +
                             "' HOME='" + folder.File("home") + "' XDG_CONFIG_HOME='" + folder.File("home/.config") +
                             "'\n'" + bin + "/velquin-host' --wizard '" + wizard +
                             "' -p1.jpg file=b.jpg sub/c.jpg /photos/d.jpg -- --wizard\necho status $?\n";
  const std::string output =
      testsupport::RunCommand(testsupport::XvfbRun() + "bash '" + folder.Write("user.sh", script) + "' 2>&1");
  EXPECT_EQ(testsupport::LineValues(output)["status"], "0") << output;
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFileBytes(arguments));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u) << output << testsupport::ReadFileBytes(arguments);
  EXPECT_EQ(lines[0], "-hwnd");
  EXPECT_GT(std::strtoul(lines[1].c_str(), nullptr, 10), 0u);
  // The folder as the host's working folder names it (symbolic links resolved).
  const std::string here = std::filesystem::canonical(folder.Path()).string() + "/";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"file=" + here + "-p1.jpg", "file=" + here + "file=b.jpg",
                                      "file=" + here + "sub/c.jpg", "file=/photos/d.jpg", "file=" + here + "--wizard"}));
}

}  // namespace
