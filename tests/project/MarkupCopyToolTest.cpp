// The copy tool over the file with every tag: the copy is the expected file, the copy of the copy
// is the same file, xmllint accepts it, and inputs that cannot be read or outputs that cannot be
// written end with a non-zero status and one line on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

std::string DataPath(const std::string& name) {
  return std::string(VELQUIN_SOURCE_DIR) + "/tests/project/data/" + name;
}

std::string ToolPath() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/markup_copy_tool";
}

struct ToolRun {
  int status = -1;
  std::string errors;  // standard error
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  run.errors =
      testsupport::RunCommand(ToolPath() + " " + arguments + " 2>&1 >/dev/null", &run.status);
  return run;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(MarkupCopyTool, CopyOfTheFixtureIsTheExpectedFileAndCopyingAgainChangesNothing) {
  testsupport::TempFolder folder;
  const std::string first = folder.File("first.tbs");
  const std::string second = folder.File("second.tbs");

  ToolRun run = RunTool(Quoted(DataPath("every_tag.tbs")) + " " + Quoted(first));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::string copy = testsupport::ReadFileBytes(first);
  EXPECT_EQ(copy, testsupport::ReadFileBytes(DataPath("every_tag.expected.tbs")));

  run = RunTool(Quoted(first) + " " + Quoted(second));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(testsupport::ReadFileBytes(second), copy);

  if (testsupport::HaveProgram("xmllint")) {
    int status = -1;
    const std::string lint =
        testsupport::RunCommand("xmllint --noout " + Quoted(first) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
  }
}

TEST(MarkupCopyTool, AnElementWhoseChildrenAreAllLeftOutClosesAsEmptyOnTheSecondCopy) {
  // The writer keeps the start and end tags of an element that has children, even when every
  // child is left out; the copy of such a copy holds the element without children.
  testsupport::TempFolder folder;
  const std::string input =
      folder.Write("in.tbs",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
                   "<TBML><CFRM fovx=\"1\"><R x=\"0\" y=\"0\" z=\"0\"/></CFRM></TBML>\n");
  ASSERT_EQ(RunTool(Quoted(input) + " " + Quoted(folder.File("a.tbs"))).status, 0);
  ASSERT_EQ(RunTool(Quoted(folder.File("a.tbs")) + " " + Quoted(folder.File("b.tbs"))).status, 0);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
      "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n";
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("a.tbs")),
            head + "<CFRM fovx=\"1\">\n</CFRM>\n</TBML>\n");
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("b.tbs")),
            head + "<CFRM fovx=\"1\"/>\n</TBML>\n");
}

TEST(MarkupCopyTool, FailuresExitNonZeroWithOneLine) {
  testsupport::TempFolder folder;
  const std::string text = testsupport::ReadFileBytes(DataPath("every_tag.tbs"));
  const std::string truncated = folder.Write("truncated.tbs", text.substr(0, text.size() / 2));
  const std::string garbage = folder.Write("garbage.tbs", "not markup at all\n");
  const std::string empty = folder.Write("empty.tbs", "");
  struct Case {
    const char* name;
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"missing input", Quoted(folder.File("none.tbs")) + " " + Quoted(folder.File("o1")), 1},
      {"truncated input", Quoted(truncated) + " " + Quoted(folder.File("o2")), 1},
      {"not markup", Quoted(garbage) + " " + Quoted(folder.File("o3")), 1},
      {"empty input", Quoted(empty) + " " + Quoted(folder.File("o4")), 1},
      {"output in a missing folder",
       Quoted(DataPath("every_tag.tbs")) + " " + Quoted(folder.File("no/such/folder/o.tbs")), 2},
      {"one argument", Quoted(DataPath("every_tag.tbs")), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  }
}

}  // namespace
