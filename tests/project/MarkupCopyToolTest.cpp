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

// Copies keep what they read and settle at once: for each input the copy reads back, the copy of
// the copy is byte for byte the copy, and xmllint accepts it. Where the first copy is known, it is
// checked too (the part after the project's start tag).
struct CopyCase {
  const char* name;
  std::string input;
  std::string copy;  // empty: not checked
  bool warns = false;  // the reader says that it left something out
};

std::string Iso(const std::string& body, const char* version = "1.0") {
  return std::string("<?xml version=\"") + version + "\" encoding=\"ISO-8859-1\"?>\n" + body;
}

std::string Words(int count) {
  std::string words;
  for (int i = 0; i < count; ++i) words += (i ? " w" : "w") + std::to_string(i);
  return words;
}

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
    "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n";

const CopyCase kCopyCases[] = {
    {"UnknownContentUnderADefaultElement",
     Iso("<TBML><SHOT><MPLN foo=\"1\"><Keep/></MPLN></SHOT></TBML>"),
     kHead + "<SHOT w=\"0\" h=\"0\">\n<MPLN foo=\"1\">\n<Keep/>\n</MPLN>\n</SHOT>\n</TBML>\n"},
    {"ChildrenAllLeftOut", Iso("<TBML><CFRM fovx=\"1\"><R x=\"0\" y=\"0\" z=\"0\"/></CFRM></TBML>"),
     kHead + "<CFRM fovx=\"1\"/>\n</TBML>\n"},
    {"RootAtItsDefaults", Iso("<MPLN/>"),
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<MPLN/>\n"},
    {"BlankAtTheStartOfAChunk", Iso("<TBML><NOTE>one<![CDATA[two]]> three</NOTE></TBML>"),
     kHead + "<NOTE>onetwo three</NOTE>\n</TBML>\n"},
    {"TextBeforeChildren", Iso("<TBML><NOTE>text <Keep/> </NOTE></TBML>"),
     kHead + "<NOTE>\ntext\n<Keep/>\n</NOTE>\n</TBML>\n"},
    {"LongTextSplitByTheLibrary",
     Iso("<TBML><NOTE>" + Words(20) + "<![CDATA[ " + Words(30) + "]]>&#32;" + Words(40) +
         "&amp; end</NOTE></TBML>"),
     ""},
    {"ControlCharactersOfAnXml11File",
     Iso("<TBML><NOTE a=\"&#1;x&#31;\">&#2;y&#11;</NOTE></TBML>", "1.1"),
     kHead + "<NOTE a=\"?x?\">?y?</NOTE>\n</TBML>\n"},
    {"NamesOutsideIso88591",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TBML><\xC4\x80/><K \xC4\x81=\"1\" b=\"\xC4\x82\"/></TBML>",
     kHead + "<K b=\"&#x102;\"/>\n</TBML>\n", true},
    {"HugeRealValue", Iso("<TBML><EQPR i=\"1\" ml=\"1e306\"/></TBML>"),
     kHead + "<EQPR i=\"1\" ml=\"1e+306\" w=\"0\" h=\"0\" x=\"0\" y=\"0\" dx=\"0\" dy=\"0\"/>\n"
             "</TBML>\n"},
};

class MarkupCopies : public testing::TestWithParam<CopyCase> {};

TEST_P(MarkupCopies, CopyReadsBackAndTheCopyOfTheCopyIsTheSame) {
  testsupport::TempFolder folder;
  const std::string input = folder.Write("in.tbs", GetParam().input);
  ToolRun run = RunTool(Quoted(input) + " " + Quoted(folder.File("a.tbs")));
  ASSERT_EQ(run.status, 0) << run.errors;
  if (GetParam().warns) {
    EXPECT_NE(run.errors.find("warning: the element"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("warning: the attribute"), std::string::npos) << run.errors;
  } else {
    EXPECT_EQ(run.errors, "");
  }
  const std::string copy = testsupport::ReadFileBytes(folder.File("a.tbs"));
  if (!GetParam().copy.empty()) {
    EXPECT_EQ(copy, GetParam().copy);
  }
  run = RunTool(Quoted(folder.File("a.tbs")) + " " + Quoted(folder.File("b.tbs")));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("b.tbs")), copy);
  if (testsupport::HaveProgram("xmllint")) {
    int status = -1;
    const std::string lint =
        testsupport::RunCommand("xmllint --noout " + Quoted(folder.File("a.tbs")) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, MarkupCopies, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                           return std::string(info.param.name);
                         });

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
