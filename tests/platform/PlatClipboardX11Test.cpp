// The X11 clipboard against xclip on a virtual display: large texts sent in parts (INCR).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

TEST(ClipboardX11, LargeTextsSentInPartsPasteWholeAndLimitedReadsTakeTheirStart) {
  for (const char* program : {"xvfb-run", "xclip"})
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/x11_clipboard_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  testsupport::TempFolder folder;
  const std::string home = "'" + folder.Path() + "'";
  int status = 0;
  const std::string out = testsupport::RunCommand("HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                                      " VELQUIN_CONFIG_DIR=" + home + " TMPDIR=" + home + " " +
                                                      testsupport::XvfbRun() + probe + " 2>&1",
                                                  &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok a text sent in parts pastes whole", "ok the other program's text is available",
                           "ok a read limited to 1000 units", "ok after a limited read the whole text pastes",
                           "ok a text over the bound is refused whole", "ok a limited read of it takes its start"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace
