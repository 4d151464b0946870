// Files dragged from another program on a virtual X server, through the X drag-and-drop protocol
// only: a folder offered as a file URI (with a web URI beside it) is accepted and its photos are
// loaded, the sub-folder's left out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

TEST(DropOnX, AFolderDraggedFromAnotherProgramLoadsItsPhotos) {
  for (const char* program : {"xvfb-run", "xwininfo"}) {
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
  }
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  const std::string probe = std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/xdnd_drop_probe";
  if (!testsupport::HaveProgram(probe)) GTEST_SKIP() << "the probe tool is not built";
  testsupport::TempFolder folder;
  ::mkdir(folder.File("My trip").c_str(), 0755);
  ::mkdir(folder.File("My trip/sub").c_str(), 0755);
  folder.Write("My trip/a.jpg", "a");
  folder.Write("My trip/été.tif", "b");
  folder.Write("My trip/sub/c.jpg", "c");
  // The URI as a file manager writes it: blanks and accents escaped.
  const std::string uri = "file://" + folder.File("My%20trip");
  const std::string out = folder.File("target.txt");
  const std::string script =
      "'" + probe + "' target > " + out + " 2>&1 & pid=$!\n"
      "for i in $(seq 200); do grep -q '^ready' " + out + " && break; sleep 0.05; done\n"
      "W=$(sed -n 's/^window //p' " + out + ")\n"
      "for i in $(seq 200); do xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.05; done\n"
      "'" + probe + "' source $W '" + uri + "' 'http://example.org/x.jpg'\n"
      "wait $pid; cat " + out + "\n";
  const std::string file = folder.Write("drag.sh", script);
  const std::string output =
      testsupport::RunCommand(testsupport::XvfbRun() + "bash " + file + " 2>&1", nullptr);
  // The source's lines and the target's, in whatever order the two programs wrote them.
  EXPECT_TRUE(testsupport::HasLine(output, "status 1")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "finished 1")) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "loaded " + folder.File("My trip/a.jpg"))) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "loaded " + folder.File("My trip/été.tif"))) << output;
  EXPECT_EQ(output.find("c.jpg"), std::string::npos) << output;
  EXPECT_TRUE(testsupport::HasLine(output, "drop 1")) << output;
}

}  // namespace
