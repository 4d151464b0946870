// The X11 clipboard against other programs on a virtual display: large texts sent in parts (INCR)
// by xclip, and a slow sender whose transfer a paste gave up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// The clipboard probe's output on a virtual display of its own, run with `arguments`, in a home of
// its own; its exit status in `status`. Empty when a program it needs is missing (the test skips).
std::string RunProbe(const std::string& arguments, int& status, std::string& missing) {
  for (const char* program : {"xvfb-run", "xclip"})
    if (!testsupport::HaveProgram(program)) missing = program;
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_clipboard_probe";
  if (!testsupport::HaveProgram(probe)) missing = "the probe tool";
  if (!missing.empty()) return "";
  testsupport::TempFolder folder;
  const std::string home = "'" + folder.Path() + "'";
  return testsupport::RunCommand("HOME=" + home + " XDG_CONFIG_HOME=" + home + " VELQUIN_CONFIG_DIR=" + home +
                                     " TMPDIR=" + home + " " + testsupport::XvfbRun() + probe + arguments + " 2>&1",
                                 &status);
}

TEST(ClipboardX11, LargeTextsSentInPartsPasteWholeAndLimitedReadsTakeTheirStart) {
  int status = 0;
  std::string missing;
  const std::string out = RunProbe("", status, missing);
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok a text sent in parts pastes whole", "ok the other program's text is available",
                           "ok a read limited to 1000 units", "ok after a limited read the whole text pastes",
                           "ok a text over the bound is refused whole", "ok a limited read of it takes its start"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

TEST(ClipboardX11, ATransferGivenUpMixesNothingIntoTheNextPasteAndAsksItsSenderForNoMore) {
  int status = 0;
  std::string missing;
  const std::string out = RunProbe(" given-up", status, missing);
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok a paste from an owner too slow for it is given up",
                           "ok the first owner sent its first part to the reader that gave it up",
                           "ok the next paste is the next owner's text alone", "ok both owners are through",
                           "ok the first owner was asked for no part after its first"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace
