// Edits in a real program on a virtual X server, driven through the X server only: typing reaches
// the data server on Enter, text copied from an edit pastes into another program and back, the
// spin button steps the integer edit, the context menu shows painted on the screen, Escape in an
// edit ends the dialog around it, and a screenshot shows the classic look. A paste from a program
// that sends its text slowly leaves the window painted, and Escape gives the paste up (held down,
// its repeats and release reach nothing else; released in another program, the next Escape is the
// dialog's again). A paste from a program that never answers asks it once. Keys of a Russian and a
// Greek keyboard layout type their letters, a dead key composing its accented letter. A character
// beyond 16 bits pasted from another program goes in whole between the letters around the caret.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "tests/support/XServerTest.h"
#include "widgets/look/ClfWindowsLAF.h"

namespace {

using Rect = testsupport::Box;

using testsupport::Screenshot;

class EditOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xclip", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    toolsDir = testsupport::ToolsDir();
    probe = toolsDir + "/widget_edit_probe";
    if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  }

  static Rect EditRect(const std::string& output, int id) {
    return testsupport::BoxAfter(output, "edit " + std::to_string(id));
  }

  // The user's script up to the first input: starts the probe ($pid, its output in `out`), waits
  // until its window $W is shown and painted, and reads each edit's rectangle in it ($E1X $E1Y
  // $E1W $E1H for the first, and so on).
  std::string OpeningLines(const std::string& out) const {
    return testsupport::ScriptWaits() + probe + " > " + out + " 2>&1 & pid=$!\n"
           "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
           "W=$(sed -n 's/^window //p' " + out + ")\n"
           "for n in 1 2 3; do read -r X Y WIDTH HEIGHT <<< \"$(sed -n \"s/^edit $n //p\" " + out + ")\"\n"
           "  eval \"E${n}X=$X E${n}Y=$Y E${n}W=$WIDTH E${n}H=$HEIGHT\"; done\n"
           "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
           "until_painted $W $((E2X + E2W - 10)) $((E2Y + E2H / 2))\n";
  }

  // Clicks into the second edit of the focused dialog.
  static std::string ClickIntoSecondEdit() {
    return "xdotool windowfocus --sync $W\n"
           "xdotool mousemove --window $W $((E2X + E2W / 2)) $((E2Y + E2H / 2)) click 1\n"
           "sleep 0.2\n";
  }

  // Starts the clipboard probe in the background as another program ($`name`), with `arguments`
  // and its output in `file`, and waits for its line that starts with `ready`.
  std::string OtherProgram(const std::string& name, const std::string& arguments, const std::string& file,
                           const std::string& ready) const {
    return toolsDir + "/x11_clipboard_probe " + arguments + " > " + file + " 2>&1 & " + name + "=$!\n"
           "until_line " + file + " '^" + ready + "'\n";
  }

  // Runs the user's script on a virtual X server; answers what it printed.
  std::string RunAsUser(const std::string& script) {
    const std::string file = folder.Write("user.sh", script);
    return testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", nullptr);
  }

  // The end of the user's script, once it has ended the dialog: waits for the probe to end, ends
  // it and the programs `others` otherwise, and prints `files`.
  static std::string ClosingLines(const std::string& others, const std::string& files) {
    return "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
           "kill $pid " + others + " 2>/dev/null; wait $pid " + others + "; cat " + files + "\n";
  }

  testsupport::TempFolder folder;
  std::string toolsDir;
  std::string probe;
};

TEST_F(EditOnX, TypingCopyingPastingAndSpinningGoThroughTheXServer) {
  testsupport::RunCommand("mkdir -p " + toolsDir + "/screenshots");
  const std::string shot = toolsDir + "/screenshots/edits.png";
  const std::string out = folder.File("probe.txt");
  const std::string copied = folder.File("copied.txt");
  const std::string menuShot = toolsDir + "/screenshots/edit_menu.png";
  // The user: types at the end of the first edit and presses Enter; copies the first edit's text
  // (Ctrl+A, Ctrl+C) and reads it with xclip; puts a text on the clipboard with xclip and pastes it
  // into the second edit (Ctrl+V, Enter); clicks the upper half of the integer edit's spin button;
  // opens the first edit's context menu with the right button, looks at the screen and closes the
  // menu with Escape; clicks into the second edit and presses Escape.
  const std::string script =
      OpeningLines(out) +
      "xdotool windowfocus --sync $W\n"
      "xdotool mousemove --window $W $((E1X + E1W / 2)) $((E1Y + E1H / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool key End\n"
      "xdotool type --delay 30 ' typed'\n"
      "xdotool key Return\n"
      "until_line " + out + " '^sent 5000001'\n"
      "sleep 0.3\n"
      "import -window $W " + shot + "\n"
      "xdotool key ctrl+a ctrl+c\n"
      "until_clipboard " + copied + "\n"
      "echo copied after $SECONDS s\n"
      "printf 'from xclip' | xclip -i -selection clipboard\n"
      "sleep 0.5\n"
      "xdotool mousemove --window $W $((E2X + E2W / 2)) $((E2Y + E2H / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool key ctrl+v Return\n"
      "until_line " + out + " '^sent 5000002'\n"
      "xdotool mousemove --window $W $((E3X + E3W - 8)) $((E3Y + 5)) click 1\n"
      "until_line " + out + " '^sent 5000003'\n"
      "xdotool mousemove --window $W $((E1X + 10)) $((E1Y + E1H / 2)) click 3\n"
      "sleep 0.5\n"
      // The screen as the user sees it: a screenshot of the dialog's window alone leaves out the
      // menu's window, which lies over it.
      "import -window root " + menuShot + "\n"
      "xwininfo -root -tree | grep '(\"velquin\" \"Velquin\")' | grep -v \"$(printf '0x%x' $W) \" |"
      " sed -E 's/.* ([0-9]+)x([0-9]+)\\+(-?[0-9]+)\\+(-?[0-9]+) .*/menu \\3 \\4 \\1 \\2/' | head -1\n"
      "xdotool key Escape\n"
      "sleep 0.3\n"
      "xdotool mousemove --window $W $((E2X + E2W / 2)) $((E2Y + E2H / 2)) click 1\n"
      "sleep 0.2\n"
      "xdotool key Escape\n" +
      ClosingLines("", out);
  const std::string output = RunAsUser(script);

  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000001 text first typed")) << output;
  EXPECT_EQ(testsupport::RunCommand("cat " + copied), "first typed") << output;
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text from xclip")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000003 int 6")) << output;
  // The context menu on the screen: its own background and its texts, nothing left black.
  const Rect menu = testsupport::BoxAfter(output, "menu");
  ASSERT_GT(menu.width, 40) << output;
  ASSERT_GT(menu.height, 40) << output;
  const Screenshot screen = testsupport::ReadScreenshot(menuShot);
  ASSERT_GE(screen.width, menu.x + menu.width);
  const uint32_t face = plat::PixelOf(plat::GetSysColor(plat::kColorMenu));
  const CtbColor menuColour((face >> 16) & 0xFF, (face >> 8) & 0xFF, face & 0xFF);
  const Rect inside{menu.x + 3, menu.y + 3, menu.width - 6, menu.height - 6};
  EXPECT_GT(screen.Count(inside, menuColour), inside.width * inside.height / 2) << menuShot;
  EXPECT_GT(screen.Count(inside, CtbColor(0, 0, 0)), 10) << menuShot;
  EXPECT_LT(screen.Count(inside, CtbColor(0, 0, 0)), inside.width * inside.height / 10) << menuShot;
  // Escape in the edit closed the dialog, which ended with 0.
  EXPECT_TRUE(testsupport::HasLine(output, "result 0")) << output;

  // The screenshot after Enter: the first edit's classic sunken edge, its white field, and its
  // whole text selected (the focus is in it).
  const Rect first = EditRect(output, 1), third = EditRect(output, 3);
  ASSERT_GT(first.width, 0) << output;
  const Screenshot s = testsupport::ReadScreenshot(shot);
  ASSERT_GT(s.width, first.x + first.width);
  ClfWindowsLAF look;
  EXPECT_EQ(s.At(first.x, first.y), look.GetLookColor(19));
  EXPECT_EQ(s.At(first.x + first.width - 1, first.y + first.height - 1), look.GetLookColor(18));
  EXPECT_EQ(s.At(first.x + first.width - 10, first.y + first.height / 2), look.GetLookColor(0));
  EXPECT_GT(s.Count({first.x + 3, first.y + 3, 60, first.height - 6}, look.GetLookColor(3)), 100);
  // The integer edit's spin button: the button face with black arrows on it.
  const Rect spin{third.x + third.width - 2 - 13, third.y + 2, 13, third.height - 4};
  EXPECT_GT(s.Count(spin, look.GetLookColor(12)), 40);
  EXPECT_GT(s.Count(spin, CtbColor(0, 0, 0)), 6);
}

TEST_F(EditOnX, WhileAnotherProgramSendsAPasteSlowlyTheWindowStaysPaintedAndAHeldEscapeGivesItUp) {
  const std::string out = folder.File("probe.txt");
  const std::string owner = folder.File("owner.txt");
  // Another program owns the clipboard and sends its text in 40 parts, a quarter of a second apart
  // (ten seconds in all). The user: clicks into the empty second edit and pastes (Ctrl+V); while the
  // parts come, a window covers the whole screen and goes again, and the dialog must show its
  // pixels again before the text is through; then holds Escape down for a moment, long enough for
  // it to repeat, which gives the paste up (and neither its repeats nor its release reach the
  // dialog); types "x" and Enter, which the edit sends; and ends the dialog with Escape.
  const std::string script =
      OpeningLines(out) + "PX=$((E2X + E2W - 10)); PY=$((E2Y + E2H / 2))\n" + ClickIntoSecondEdit() +
      OtherProgram("owner", "slow-owner 40 250 3", owner, "owner ready") +
      "xdotool key ctrl+v\n"
      "until_line " + owner + " '^uncovered'\n"
      "until_painted $W $PX $PY\n"
      "echo \"painted again after part $(grep -c '^part' " + owner + "), finished $(grep -c '^finished' " + owner +
      ")\"\n"
      "xdotool keydown Escape\n"
      "sleep 1.5\n"
      "xdotool keyup Escape\n"
      "until_line " + owner + " '^stopped\\|^finished'\n"
      "xdotool type x\n"
      "xdotool key Return\n"
      "until_line " + out + " '^sent 5000002\\|^result'\n"
      "xdotool key Escape\n" +
      ClosingLines("$owner", out + " " + owner);
  const std::string output = RunAsUser(script);
  SCOPED_TRACE(output);

  // The dialog showed its pixels again while the text still came.
  const std::string painted = testsupport::ValueOf(output, "painted again after part").value_or("");
  EXPECT_NE(painted.find(", finished 0"), std::string::npos);
  // Escape ended the paste with parts still to come, and nothing was pasted.
  EXPECT_FALSE(testsupport::HasLineStarting(output, "finished after part"));
  const long long stopped = testsupport::NumberOf(output, "stopped after part");
  EXPECT_GE(stopped, 3);
  EXPECT_LT(stopped, 40);
  // The dialog still answers, and the held Escape was not its key: typing reaches the edit, and the
  // Escape after it ends the dialog.
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text x"));
  EXPECT_TRUE(testsupport::HasLine(output, "result 0"));
}

TEST_F(EditOnX, AnEscapeThatGaveUpAPasteAndWasReleasedInAnotherProgramLeavesTheNextEscapeToTheDialog) {
  const std::string out = folder.File("probe.txt");
  const std::string owner = folder.File("owner.txt");
  const std::string other = folder.File("other.txt");
  // Another program owns the clipboard and sends its text in parts, a quarter of a second apart,
  // for minutes; a third program shows a window. The user: pastes into the second edit (Ctrl+V);
  // while the parts come, presses Escape, which gives the paste up, and before releasing it gives
  // the focus to the other program's window, where Escape is released; once the owner has stopped
  // sending, comes back to the dialog and presses Escape, which ends it; then types "x" and Enter,
  // which the dialog, were it still there, would send.
  const std::string script =
      OpeningLines(out) + OtherProgram("other", "window", other, "window") +
      "O=$(sed -n 's/^window //p' " + other + ")\n" + ClickIntoSecondEdit() +
      OtherProgram("owner", "slow-owner 1000 250 0", owner, "owner ready") +
      "xdotool key ctrl+v\n"
      "until_line " + owner + " '^part 1$'\n"
      "xdotool keydown Escape\n"
      "xdotool windowfocus --sync $O\n"
      "xdotool keyup Escape\n"
      "until_line " + owner + " '^stopped\\|^finished'\n"
      "xdotool windowfocus --sync $W\n"
      "xdotool key Escape\n"
      "xdotool type x\n"
      "xdotool key Return\n"
      "until_line " + out + " '^result\\|^sent 5000002'\n"
      "xdotool key Escape\n" +
      ClosingLines("$owner $other", out + " " + owner);
  const std::string output = RunAsUser(script);
  SCOPED_TRACE(output);

  // Escape gave the paste up, with parts still to come.
  EXPECT_FALSE(testsupport::HasLineStarting(output, "finished after part"));
  EXPECT_TRUE(testsupport::HasLineStarting(output, "stopped after part"));
  // The Escape pressed after coming back ended the dialog: the typing after it reached no edit.
  EXPECT_TRUE(testsupport::HasLine(output, "result 0"));
  EXPECT_FALSE(testsupport::HasLineStarting(output, "sent 5000002"));
}

TEST_F(EditOnX, APasteFromAnOwnerThatNeverAnswersAsksItOnceAndTheNextPasteAsksAgain) {
  const std::string out = folder.File("probe.txt");
  const std::string first = folder.File("first.txt");
  const std::string next = folder.File("next.txt");
  // Another program owns the clipboard and answers no request for it. The user: pastes into the
  // second edit (Ctrl+V) and types "x" and Enter, which the edit sends once the paste has given the
  // owner up; a second program that never answers takes the clipboard, and the user pastes and
  // types twice more ("y", "z"); at last xclip takes the clipboard, which ends the second owner.
  // Each owner lists the requests it received before it lost the clipboard.
  const std::string script =
      OpeningLines(out) + ClickIntoSecondEdit() + OtherProgram("first", "silent-owner", first, "owner ready") +
      "xdotool key ctrl+v; xdotool type x; xdotool key Return\n"
      "until_line " + out + " '^sent 5000002'\n" +
      OtherProgram("next", "silent-owner", next, "owner ready") +
      "wait $first\n"
      "xdotool key ctrl+v; xdotool type y; xdotool key Return\n"
      "until_line " + out + " '^sent 5000002 text y$'\n"
      "xdotool key ctrl+v; xdotool type z; xdotool key Return\n"
      "until_line " + out + " '^sent 5000002 text z$'\n"
      "printf 'done' | xclip -i -selection clipboard\n"
      "wait $next\n"
      "xdotool key Escape\n" +
      ClosingLines("", out);
  const std::string output = RunAsUser(script);
  const std::string firstOwner = testsupport::RunCommand("cat " + first);
  const std::string nextOwner = testsupport::RunCommand("cat " + next);
  SCOPED_TRACE(output + "first owner:\n" + firstOwner + "next owner:\n" + nextOwner);

  // Every paste gave up and pasted nothing: the typing after each reached the edit (in place of
  // the text before it, which Enter left selected).
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text x"));
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text y"));
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text z"));
  // The first paste asked the first owner once, for its list of targets, and nothing more after it
  // went unanswered; the next two pastes each asked the next owner once again.
  EXPECT_EQ(testsupport::ValuesOf(firstOwner, "request"), std::vector<std::string>{"TARGETS"});
  EXPECT_EQ(testsupport::ValuesOf(nextOwner, "request"), (std::vector<std::string>{"TARGETS", "TARGETS"}));
  EXPECT_TRUE(testsupport::HasLine(nextOwner, "clipboard taken by another program"));
}

TEST_F(EditOnX, KeysOfCyrillicAndGreekLayoutsTypeTheirLetters) {
  if (!testsupport::HaveProgram("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  const std::string out = folder.File("probe.txt");
  // The user's keyboard has the Russian layout when the dialog opens: clicks into the second edit,
  // types "привет" on the keys of that layout and presses Enter. Then switches to the Greek layout
  // (the dialog still open), types "Αθήνα" over the selected text, the accented letter with the
  // dead acute key before its letter, and presses Enter; ends the dialog with Escape.
  const std::string script =
      "setxkbmap ru\n" + OpeningLines(out) + ClickIntoSecondEdit() +
      "xdotool key --delay 30 Cyrillic_pe Cyrillic_er Cyrillic_i Cyrillic_ve Cyrillic_ie Cyrillic_te Return\n"
      "until_line " + out + " '^sent 5000002'\n"
      "setxkbmap gr\n"
      "sleep 0.5\n"
      "xdotool key --delay 30 Greek_ALPHA Greek_theta dead_acute Greek_eta Greek_nu Greek_alpha Return\n"
      "until_line " + out + " '^sent 5000002 text [^п]'\n"
      "xdotool key Escape\n" +
      ClosingLines("", out);
  const std::string output = RunAsUser(script);
  SCOPED_TRACE(output);
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"));
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"));
  EXPECT_TRUE(testsupport::HasLine(output, "result 0"));
}

TEST_F(EditOnX, ACharacterBeyondSixteenBitsPastedFromAnotherProgramGoesInBetweenTheLettersAround) {
  const std::string out = folder.File("probe.txt");
  // The user: puts U+1F600 on the clipboard with xclip (UTF8_STRING F0 9F 98 80), clicks into the
  // second edit, types "AB", moves the caret between the letters, pastes (Ctrl+V), presses Enter;
  // ends the dialog with Escape.
  const std::string script =
      OpeningLines(out) +
      "printf '\\360\\237\\230\\200' | xclip -i -selection clipboard\n"
      "sleep 0.5\n" +
      ClickIntoSecondEdit() +
      "xdotool type --delay 30 AB\n"
      "xdotool key Left ctrl+v Return\n"
      "until_line " + out + " '^sent 5000002'\n"
      "xdotool key Escape\n" +
      ClosingLines("", out);
  const std::string output = RunAsUser(script);
  SCOPED_TRACE(output);
  EXPECT_TRUE(testsupport::HasLine(output, "sent 5000002 text A\xF0\x9F\x98\x80" "B"));
  EXPECT_TRUE(testsupport::HasLine(output, "result 0"));
}

}  // namespace
