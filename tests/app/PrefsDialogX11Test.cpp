// The preferences dialog in a real program on a virtual X server, driven through the X server only:
// a new quality typed into its field, "Full Sphere " clicked and OK pressed reach the document; a
// quality out of range is refused in the message box, after which the field takes the keys again;
// Escape closes with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/XServerTest.h"

namespace {

class PrefsOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    probe = testsupport::ToolsDir() + "/prefs_dialog_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  // Runs the probe with the user's actions (a shell fragment using the window $W and the
  // rectangles $QX $QY $QW $QH of the quality field, $SX $SY $SW $SH of "Full Sphere " and
  // $OX $OY $OW $OH of OK) and returns its output.
  std::string Run(const std::string& actions) {
    const std::string out = folder.File("probe.txt");
    const std::string script =
        "OUT=" + out + "\n"
        "'" + probe + "' '" + folder.File("registry") + "' > " + out + " 2>&1 & pid=$!\n"
        "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
        "W=$(sed -n 's/^window //p' " + out + ")\n"
        "read QX QY QW QH <<< \"$(sed -n 's/^quality //p' " + out + ")\"\n"
        "read SX SY SW SH <<< \"$(sed -n 's/^sphere //p' " + out + ")\"\n"
        "read OX OY OW OH <<< \"$(sed -n 's/^ok //p' " + out + ")\"\n"
        "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
        "sleep 0.3\n"
        "xdotool windowfocus --sync $W\n" +
        actions +
        "for i in $(seq 100); do grep -q '^result' " + out + " && break; sleep 0.05; done\n"
        "kill $pid 2>/dev/null; wait $pid; cat " + out + "\n";
    const std::string file = folder.Write("user.sh", script);
    return testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", nullptr);
  }

  // The values the probe prints when the dialog ends, from its "result" line on (the field's
  // rectangle printed at the start is also a "quality" line): each key's first line there.
  static void ExpectEnd(const std::string& output, const std::vector<std::pair<std::string, std::string>>& expected) {
    const std::vector<std::string> lines = testsupport::OutputLines(output);
    size_t from = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("result ", 0) == 0) from = i;
    std::string end;
    for (size_t i = from; i < lines.size(); ++i) end += lines[i] + "\n";
    for (const auto& [key, value] : expected) EXPECT_EQ(testsupport::ValueOf(end, key), value) << key << "\n" << output;
  }

  testsupport::TempFolder folder;
  std::string probe;
};

TEST_F(PrefsOnX, TypedValuesAndACheckedBoxReachTheDocumentOnOk) {
  const std::string output = Run(
      // A double click selects the whole quality, the keys replace it.
      "xdotool mousemove --window $W $((QX + QW / 2)) $((QY + QH / 2)) click --repeat 2 --delay 60 1\n"
      "sleep 0.2\n"
      "xdotool type --delay 50 85\n"
      "xdotool mousemove --window $W $((SX + SW / 2)) $((SY + SH / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool mousemove --window $W $((OX + OW / 2)) $((OY + OH / 2)) click 1\n");
  ExpectEnd(output, {{"result", "1"}, {"quality", "85"}, {"type", "3"}, {"focal", "35.5"}, {"height", "300"}});
}

TEST_F(PrefsOnX, AQualityOutOfRangeIsRefusedInAMessageBoxAndTheFieldTakesTheKeysAgain) {
  const std::string output = Run(
      "xdotool mousemove --window $W $((QX + QW / 2)) $((QY + QH / 2)) click --repeat 2 --delay 60 1\n"
      "sleep 0.2\n"
      "xdotool type --delay 50 101\n"
      "xdotool mousemove --window $W $((OX + OW / 2)) $((OY + OH / 2)) click 1\n"
      // The box opens and takes the keys: Return answers its OK.
      "for i in $(seq 100); do grep -q '^prompt' \"$OUT\" && break; sleep 0.05; done\n"
      "sleep 0.5\n"
      "xdotool key Return\n"
      "sleep 0.5\n"
      // Back in the dialog, the quality field has the focus with its text selected: the keys
      // replace it, and Return is OK.
      "xdotool type --delay 50 7\n"
      "xdotool key Return\n");
  EXPECT_EQ(testsupport::ValuesOf(output, "prompt"),
            std::vector<std::string>{"Please enter an integer between 1 and 100."})
      << output;
  ExpectEnd(output, {{"result", "1"}, {"quality", "7"}, {"type", "1"}});
}

TEST_F(PrefsOnX, EscapeClosesWithNothingWritten) {
  const std::string output = Run(
      "xdotool mousemove --window $W $((QX + QW / 2)) $((QY + QH / 2)) click --repeat 2 --delay 60 1\n"
      "sleep 0.2\n"
      "xdotool type --delay 50 90\n"
      "xdotool mousemove --window $W $((SX + SW / 2)) $((SY + SH / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool key Escape\n");
  ExpectEnd(output, {{"result", "2"}, {"quality", "70"}, {"type", "1"}, {"focal", "35.5"}, {"height", "300"}});
}

}  // namespace
