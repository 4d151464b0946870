#include <gtest/gtest.h>

#include <string>

#include "tests/support/XServerTest.h"

namespace {

// The OpenGL area on the X11 back end under a virtual server: the rule picks a double-buffered
// configuration with deep depth among the display's, the frame is drawn and presented (read back
// from the buffer and from the server), and an exclusive-or band drawn twice leaves it unchanged.
TEST(CtbglAreaX11, AttachesDrawsPresentsAndErasesAnXorBand) {
  if (!testsupport::HaveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string probe = testsupport::ToolsDir() + "/gl_area_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  int status = 0;
  const std::string out = testsupport::RunCommand(
      testsupport::WithoutLeakCheck() + testsupport::XvfbRun() + probe + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"ok the area attaches", "has the best score", "ok double-buffered with",
                           "ok presented frame", "ok the server shows it in the window",
                           "ok a band drawn twice leaves the frame unchanged", "ok and so does the server's window"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find("FAILED"), std::string::npos) << out;
}

}  // namespace
