// project_tool: one summary line for a project opened through the main kernel, a copy saved through
// it, missing images reported without failing, and one error line saying why for a file it cannot
// open.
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

// A project the kernel refuses gives one line that says why, and a failure.
TEST(ProjectTool, ARefusedFileGivesOneLineSayingWhyAndAFailure) {
  TempFolder folder;
  const struct {
    const char* file;
    const char* text;
    const char* why;
  } cases[] = {
      {"cut.tbs", "<?xml version=\"1.0\"?>\n<TBML><SHOT", "line 2: unexpected end of input"},
      {"other.tbs", "<OTHER/>", "the file holds no project"},
      {"list.tbs", "<TBML><SHOT i=\"1\" w=\"8\" h=\"6\"/><MOSAIC sl=\"1,4\"/></TBML>",
       "the mosaic lists shot 4, which the file does not hold"},
      {"ruler.tbs", "<TBML><RULER><V x=\"1\"/></RULER></TBML>", "a ruler has fewer than its two ends"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.Write(c.file, c.text);
    int status = -1;
    const std::string out = RunCommand(Tool() + " '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 1) << c.file;
    EXPECT_EQ(out, "project_tool: cannot load " + path + ": " + c.why + "\n") << c.file;
  }
  // A file that is not there: the reader's own words, after the path.
  int status = -1;
  const std::string missing = folder.File("missing.tbs");
  const std::string out = RunCommand(Tool() + " '" + missing + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.rfind("project_tool: cannot load " + missing + ": ", 0), 0u) << out;
  EXPECT_GT(out.size(), ("project_tool: cannot load " + missing + ": \n").size()) << out;
}

}  // namespace
