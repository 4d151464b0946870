// OpenGL on a display whose connection ends while a surface and a current context exist on it
// (kept to the end of the process): the server killed, the connection broken, or the display
// closed by the program. The process ends as Xlib ends it on a lost connection (its message,
// status 1) or normally after the close, and the OpenGL layer's cleanup at exit never touches the
// display or context that went (a sanitizer report would end it with its own status).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

TEST(GlOnX, TheEndOfTheDisplayConnectionLeavesNothingToTouchAtExit) {
  if (!testsupport::HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/gl_lost_display_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  testsupport::TempFolder folder;
  const std::string out = folder.File("probe.txt");
  // The server is the Xvfb that xvfb-run started, the parent of this script.
  const std::string killServer =
      "for s in /proc/[0-9]*/stat; do read -r p c st pp rest < $s 2>/dev/null || continue\n"
      "  [ \"$pp\" = \"$PPID\" ] && [ \"$c\" = \"(Xvfb)\" ] && server=$p; done\n"
      "kill $server\n";
  struct Case {
    const char* what;
    std::string script;
    int status;
    const char* says;
  } cases[] = {
      {"the server goes away",
       "'" + probe + "' wait > " + out + " 2>&1 & pid=$!\n"
       "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n" + killServer +
           "wait $pid; status=$?; cat " + out + "; exit $status\n",
       1, "broken"},
      {"the connection breaks", "'" + probe + "' close 2>&1\n", 1, "broken"},
      {"the program closes the display", "'" + probe + "' end 2>&1\n", 0, "display closed"},
  };
  for (const Case& c : cases) {
    const std::string file = folder.Write("end.sh", c.script);
    int status = 0;
    // Mesa's GLX driver keeps allocations for the life of the process: no leak check.
    const std::string output = testsupport::RunCommand(
        "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"\n" + testsupport::XvfbRun() + "bash " + file + " 2>&1", &status);
    EXPECT_EQ(status, c.status) << c.what << "\n" << output;
    EXPECT_NE(output.find("drawing"), std::string::npos) << c.what << "\n" << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.what << "\n" << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << c.what << "\n" << output;
    EXPECT_EQ(output.find("still running"), std::string::npos) << c.what << "\n" << output;
  }
}

}  // namespace
