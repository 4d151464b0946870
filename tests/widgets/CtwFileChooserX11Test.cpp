// The widget-made file chooser in a real program on a virtual X server, driven through the X server
// only: a double click opens a folder whose name has a blank and an accent, a click and a Ctrl+click
// choose two photos, Return confirms; Escape in a second run cancels. A name typed on a Russian
// keyboard in the file name field opens that photo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/XServerTest.h"

namespace {

std::string Ppm(int width, int height) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  bytes.append(static_cast<size_t>(width) * height * 3, '\x50');
  return bytes;
}

class ChooserOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/file_chooser_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
    ::mkdir(folder.File("root").c_str(), 0755);
    ::mkdir(folder.File("root/My Photos é").c_str(), 0755);
    ::mkdir(folder.File("root/Other").c_str(), 0755);
    for (const char* name : {"a.ppm", "b.ppm", "c.ppm"}) folder.Write(std::string("root/My Photos é/") + name, Ppm(64, 48));
  }

  // Runs the probe on the root folder with the user's actions (a shell fragment using $W, the list
  // rectangles $FX $FY $LX $LY and the rows' frame $F and height $H) and returns its output.
  std::string Run(const std::string& actions) {
    const std::string out = folder.File("probe.txt");
    const std::string script =
        "'" + probe + "' '" + folder.File("root") + "' > " + out + " 2>&1 & pid=$!\n"
        "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
        "W=$(sed -n 's/^window //p' " + out + ")\n"
        "read FX FY FW FH <<< \"$(sed -n 's/^list folders //p' " + out + ")\"\n"
        "read LX LY LW LH <<< \"$(sed -n 's/^list files //p' " + out + ")\"\n"
        "read F H <<< \"$(sed -n 's/^rows //p' " + out + ")\"\n"
        "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "xdotool windowfocus --sync $W\n" +
        actions +
        "for i in $(seq 100); do grep -q '^result' " + out + " && break; sleep 0.05; done\n"
        "kill $pid 2>/dev/null; wait $pid; cat " + out + "\n";
    const std::string file = folder.Write("user.sh", script);
    return testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", nullptr);
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(ChooserOnX, PhotosAreOpenedWithTheMouseAndTheKeyboard) {
  // Folder rows: "..", "My Photos é", "Other"; file rows: a.ppm, b.ppm, c.ppm.
  const std::string output = Run(
      "xdotool mousemove --window $W $((FX + 40)) $((FY + F + H + H / 2)) click --repeat 2 --delay 60 1\n"
      "sleep 0.4\n"
      "xdotool mousemove --window $W $((LX + 40)) $((LY + F + H / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool keydown ctrl mousemove --window $W $((LX + 40)) $((LY + F + 2 * H + H / 2)) click 1 keyup ctrl\n"
      "sleep 0.3\n"
      "xdotool key Return\n");
  const std::string photos = folder.File("root/My Photos é/");
  EXPECT_TRUE(testsupport::HasLine(output, "result 1")) << output;
  EXPECT_EQ(testsupport::ValuesOf(output, "path"), (std::vector<std::string>{photos + "a.ppm", photos + "c.ppm"}))
      << output;
}

TEST_F(ChooserOnX, EscapeCancels) {
  const std::string output = Run(
      "xdotool mousemove --window $W $((LX + 40)) $((LY + 5)) click 1\n"
      "sleep 0.2\n"
      "xdotool key Escape\n");
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;
  EXPECT_FALSE(testsupport::HasLineStarting(output, "path ")) << output;
}

TEST_F(ChooserOnX, ANameTypedOnARussianKeyboardOpensThatPhoto) {
  if (!testsupport::HaveProgram("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  folder.Write("root/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.ppm", Ppm(64, 48));  // фото.ppm
  // The user switches the keyboard to the Russian layout, types the name in the file name field,
  // switches back to type the extension and presses Return.
  const std::string output = Run(
      "setxkbmap ru\n"
      "sleep 0.5\n"
      "xdotool key --delay 30 Cyrillic_ef Cyrillic_o Cyrillic_te Cyrillic_o\n"
      "setxkbmap us\n"
      "sleep 0.5\n"
      "xdotool type --delay 30 .ppm\n"
      "xdotool key Return\n");
  EXPECT_TRUE(testsupport::HasLine(output, "result 1")) << output;
  EXPECT_EQ(testsupport::ValuesOf(output, "path"),
            std::vector<std::string>{folder.File("root/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.ppm")})
      << output;
}

}  // namespace
