#pragma once
// Helpers for tests that drive our programs on a virtual X server: the folder of the test tools,
// the check that the X programs are installed, rectangles the probes print, and screenshots read
// back through ImageMagick.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "image/CtbPixelTypes.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

// The folder holding the test tools: VELQUIN_TOOLS_DIR from the environment, else the build's own.
inline std::string ToolsDir() {
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  return tools ? tools : VELQUIN_TOOLS_DIR;
}

// The first of the programs that is not on the PATH; empty when all are.
inline std::string MissingProgram(std::initializer_list<const char*> programs) {
  for (const char* program : programs) {
    if (!HaveProgram(program)) return program;
  }
  return {};
}

// A shell line that turns the leak checker off for the programs started after it. Mesa's GLX
// driver keeps allocations for the life of a process that draws through the server's OpenGL, and
// the leak checker cannot tell them from ours; the off-screen tests check our side for leaks.
inline std::string WithoutLeakCheck() { return "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"\n"; }

// A rectangle in window pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The rectangles of every "name x y width height" line of a probe's output, by name.
inline std::map<std::string, Box> Boxes(const std::string& output) {
  std::map<std::string, Box> boxes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string name;
    Box b;
    if (in >> name >> b.x >> b.y >> b.width >> b.height) boxes[name] = b;
  }
  return boxes;
}

// What follows the first word of every line of a program's output, by that word ("page 5" gives
// "page" -> "5"); a later line of the same word wins, lines without a space are passed over.
inline std::map<std::string, std::string> LineValues(const std::string& output) {
  std::map<std::string, std::string> values;
  for (const std::string& line : OutputLines(output)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

// The numbers after the key on the first line that starts with the key and a space (the key may
// itself hold spaces: "choice 4"), as many of x, y, width and height as the line has ("origin 4 5"
// gives a box at (4, 5) without a size); an empty box when there is no such line.
inline Box BoxAfter(const std::string& output, const std::string& key) {
  Box r;
  const std::optional<std::string> value = ValueOf(output, key);
  if (!value) return r;
  std::istringstream in(*value);
  in >> r.x >> r.y >> r.width >> r.height;
  return r;
}

// A screenshot read back through ImageMagick.
struct Screenshot {
  int width = 0, height = 0;
  std::string rgb;
  CtbColor At(int x, int y) const {
    const size_t i = 3 * (static_cast<size_t>(y) * width + x);
    return CtbColor(static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2]));
  }
  // How many pixels of the rectangle have the colour.
  int Count(const Box& r, const CtbColor& colour) const {
    return Count(r.x, r.y, r.x + r.width, r.y + r.height, [&](const CtbColor& c) { return c == colour; });
  }
  // How many pixels from (left, top) up to but not including (right, bottom) are wanted.
  int Count(int left, int top, int right, int bottom, const std::function<bool(const CtbColor&)>& wanted) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += wanted(At(x, y));
    return n;
  }
};

// Reads a PNG file through `identify` and `convert`.
inline Screenshot ReadScreenshot(const std::string& png) {
  Screenshot s;
  std::istringstream size(RunCommand("identify -format '%w %h' " + png));
  size >> s.width >> s.height;
  s.rgb = RunCommand("convert " + png + " -depth 8 rgb:-");
  return s;
}

// Shell functions for the scripts of the X server tests, so that a script waits for what the screen
// or a program shows rather than for a fixed time (a sanitized build on a loaded machine is many
// times slower than an optimised one on a quiet machine). Each waits two minutes at the most.
//   until_unlike W X0 Y0 X1 Y1 ...   until none of the pixels (X1, Y1), ... of window W has the
//                                    colour of its pixel (X0, Y0)
//   until_painted W X Y              until the pixel (X, Y) of window W is no longer black: a new
//                                    top-level window shows black until its first paint
//   until_line FILE PATTERN          until a line of FILE matches the grep pattern
//   until_clipboard FILE             until the clipboard holds a text, written to FILE
inline std::string ScriptWaits() {
  return R"sh(until_unlike() {
  local w=$1 shot format="" i first rest colour unlike
  shift
  local -a points=("$@")
  for ((i = 0; i < ${#points[@]}; i += 2)); do format+="%[hex:p{${points[i]},${points[i+1]}}] "; done
  shot=$(mktemp --suffix=.png)
  for i in $(seq 1200); do
    if import -window "$w" "$shot" 2>/dev/null; then
      read -r first rest <<<"$(convert "$shot" -format "$format" info: 2>/dev/null)"
      unlike=1
      for colour in $rest; do [ "$colour" = "$first" ] && unlike=0; done
      [ -n "$first" ] && [ -n "$rest" ] && [ "$unlike" = 1 ] && break
    fi
    sleep 0.1
  done
  rm -f "$shot"
}
until_painted() {
  local shot colour i
  shot=$(mktemp --suffix=.png)
  for i in $(seq 1200); do
    if import -window "$1" "$shot" 2>/dev/null; then
      colour=$(convert "$shot" -format "%[hex:p{$2,$3}]" info: 2>/dev/null)
      case "$colour" in "" | 000000*) ;; *) break ;; esac
    fi
    sleep 0.1
  done
  rm -f "$shot"
}
until_line() {
  local i
  for i in $(seq 1200); do grep -q -e "$2" "$1" 2>/dev/null && break; sleep 0.1; done
}
until_clipboard() {
  local i
  for i in $(seq 1200); do xclip -o -selection clipboard > "$1" 2>/dev/null && [ -s "$1" ] && break; sleep 0.1; done
}
)sh";
}

// Runs a probe dialog on a virtual X server, driven through the X server alone: once the probe
// says "ready" and its window $W is viewable, runs `setup` (shell lines that may read the probe's
// output file $OUT), takes the screenshot `before`, runs `user`, takes the screenshot `after` and
// ends the dialog with Escape. Answers the probe's output.
inline std::string RunProbeWithScreenshots(const TempFolder& folder, const std::string& probe, const std::string& setup,
                                           const std::string& user, const std::string& before,
                                           const std::string& after) {
  const std::string out = folder.File("probe.txt");
  const std::string script =
      "OUT=" + out + "\n" + probe + " > $OUT 2>&1 & pid=$!\n"
      "for i in $(seq 200); do grep -q '^ready' $OUT && break; sleep 0.05; done\n"
      "W=$(sed -n 's/^window //p' $OUT)\n" + setup + "\n"
      "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "sleep 0.3\n"
      "import -window $W " + before + "\n" + user + "\n"
      "sleep 0.3\n"
      "import -window $W " + after + "\n"
      "xdotool windowfocus --sync $W; xdotool key Escape\n"
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
      "kill $pid 2>/dev/null; wait $pid; cat $OUT\n";
  const std::string file = folder.Write("user.sh", script);
  int status = 0;
  return RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", &status);
}

}  // namespace testsupport
