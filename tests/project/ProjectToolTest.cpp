// project_tool: one summary line for a project opened through the main kernel, a copy saved through
// it, missing images reported without failing, and one error line for a file it cannot open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/CtbProjectWriter.h"
#include "tests/project/SampleProject.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

std::string Tool() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/project_tool";
}

std::string SaveSample(const TempFolder& folder) {
  CtbDatabase db(true);
  sample_project::FillProject(db, folder.Path());
  EXPECT_TRUE(sample_project::WritePhotos(folder.Path()));
  const std::string path = folder.File("trip.tbs");
  EXPECT_TRUE(CtbProjectWriter::SaveProjectFile(db, CtbString(path), 2, -1, false));
  return path;
}

TEST(ProjectTool, PrintsTheSummaryAndSavesTheProject) {
  TempFolder folder;
  const std::string path = SaveSample(folder);
  int status = -1;
  const std::string out = RunCommand(Tool() + " '" + path + "' '" + folder.File("again.tbs") + "' 2>/dev/null", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "project shots 3 stitches 1 markers 2 meshes 1 modified 0\n");
  EXPECT_NE(ReadFileBytes(folder.File("again.tbs")).find("<MOSAIC n=\"Panorama\" sl=\"1-3\">"), std::string::npos);
}

TEST(ProjectTool, ReportsMissingImagesWithoutFailing) {
  TempFolder folder;
  const std::string path = SaveSample(folder);
  ASSERT_EQ(std::remove(folder.File("images/b.jpg").c_str()), 0);
  int status = -1;
  const std::string out = RunCommand(Tool() + " '" + path + "' '" + folder.File("again.tbs") + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  // The report on standard error and the summary on standard output, in whichever order they came.
  EXPECT_TRUE(testsupport::HasLine(out, "project_tool: missing image images/b.jpg")) << out;
  // The shot still names its file.
  EXPECT_NE(ReadFileBytes(folder.File("again.tbs")).find("<IPLN img=\"images/b.jpg\"/>"), std::string::npos);
  EXPECT_TRUE(testsupport::HasLineStarting(out, "project shots 3 stitches 1 markers 2 meshes 1 modified ")) << out;
}

TEST(ProjectTool, ADamagedFileGivesOneLineAndAFailure) {
  TempFolder folder;
  const std::string bad = folder.Write("bad.tbs", "<?xml version=\"1.0\"?><TBML><SHOT");
  int status = -1;
  const std::string out = RunCommand(Tool() + " '" + bad + "' 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(out, "project_tool: cannot load " + bad + "\n");
}

}  // namespace
