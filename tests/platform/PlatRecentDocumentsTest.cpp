/*
 * Drives RecentDocuments against list files in temporary folders, so the user's own list is not
 * touched. Add reads the list, enters the document with its type and application, and writes the
 * list back; Files, MimeType, Applications and UseCount then show what it holds. Add answers false
 * when it cannot do this, and a list it cannot parse keeps its bytes. The last test covers how the
 * default path is chosen, which depends on the process environment and on a static override, so it
 * has to put the environment back.
 */
#include "platform/PlatRecentDocuments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

using plat::RecentDocuments;
using testsupport::TempFolder;

// A list another program wrote: one picture, opened by a viewer.
constexpr const char* kOtherProgramsList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/someone/holiday.jpg" added="2024-05-01T10:00:00Z" modified="2024-05-01T10:00:00Z" visited="2024-05-01T10:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/jpeg"/>
        <bookmark:applications>
          <bookmark:application name="Viewer" exec="&apos;viewer %u&apos;" modified="2024-05-01T10:00:00Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

TEST(RecentDocuments, AFirstDocumentMakesTheListAndItsFolder) {
  TempFolder folder;
  const std::string project = folder.Write("trip.tbs", "project");
  // The "data" folder does not exist yet, so Add has to create it before it can write the list.
  RecentDocuments recent(folder.File("data/recently-used.xbel"));
  EXPECT_TRUE(recent.Files().empty()) << "no list yet";
  ASSERT_TRUE(recent.Add(project, "application/x-test", "Tester", "tester %f"));
  EXPECT_EQ(recent.Files(), std::vector<std::string>{project});
  EXPECT_EQ(recent.MimeType(project), "application/x-test");
  EXPECT_EQ(recent.Applications(project), std::vector<std::string>{"Tester"});
  EXPECT_EQ(recent.UseCount(project, "Tester"), 1);
  // The file is the desktop's bookmark format, as an independent XML reader sees it.
  if (testsupport::HaveProgram("xmllint")) {
    int status = -1;
    // The single quotes keep the shell from interpreting the XPath and the list's path. xmllint
    // ends its result with a newline, hence the one in the expected text.
    const std::string href = testsupport::RunCommand(
        "xmllint --xpath 'string(/xbel/bookmark/@href)' '" + recent.GetPath() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(href, "file://" + project + "\n");
  }
}

TEST(RecentDocuments, AddingAgainCountsAUseAndKeepsWhatOtherProgramsListed) {
  TempFolder folder;
  const std::string list = folder.Write("recently-used.xbel", kOtherProgramsList);
  // The space in the name has to survive the trip into a file URI and back into a plain path.
  const std::string project = folder.Write("a b.tbs", "project");
  RecentDocuments recent(list);
  ASSERT_TRUE(recent.Add(project, "application/x-test", "Tester", "tester %f"));
  // The second Add must find the existing entry and raise its count to 2. A second entry would
  // show up as a third file below.
  ASSERT_TRUE(recent.Add(project, "application/x-test", "Tester", "tester %f"));
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the comma.
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{"/home/someone/holiday.jpg", project}));
  EXPECT_EQ(recent.UseCount(project, "Tester"), 2);
  EXPECT_EQ(recent.UseCount("/home/someone/holiday.jpg", "Viewer"), 3);
  EXPECT_EQ(recent.MimeType("/home/someone/holiday.jpg"), "image/jpeg");
  EXPECT_EQ(recent.UseCount(project, "Viewer"), 0);
}

TEST(RecentDocuments, ARelativePathIsListedAsTheAbsoluteFile) {
  TempFolder folder;
  const std::string project = folder.Write("relative.tbs", "project");
  RecentDocuments recent(folder.File("recently-used.xbel"));
  // Declared after the folder, so it is destroyed before the folder is.
  testsupport::InFolder inside(folder.Path());
  ASSERT_TRUE(recent.Add("./relative.tbs", "application/x-test", "Tester", "tester %f"));
  EXPECT_EQ(recent.Files(), std::vector<std::string>{project});
}

TEST(RecentDocuments, AListThatCannotBeReadOrWrittenIsLeftAsItWas) {
  TempFolder folder;
  const std::string project = folder.Write("trip.tbs", "project");
  // Cut off inside a tag, so it is not well-formed XML. Writing a fresh list over it would destroy
  // whatever could still be recovered, which is why Add must refuse.
  const std::string broken = folder.Write("recently-used.xbel", "<xbel><bookmark href=");
  EXPECT_FALSE(RecentDocuments(broken).Add(project, "application/x-test", "Tester", "tester %f"));
  EXPECT_EQ(testsupport::ReadFileBytes(broken), "<xbel><bookmark href=");
  EXPECT_TRUE(RecentDocuments(broken).Files().empty());

  // Here the list's parent is the regular file written above, so no folder can be made there.
  EXPECT_FALSE(RecentDocuments(folder.File("recently-used.xbel/inside")).Add(project, "a/b", "Tester", "t"));
  EXPECT_FALSE(RecentDocuments(folder.File("list.xbel")).Add("", "a/b", "Tester", "t"));
  EXPECT_FALSE(RecentDocuments("").Add(project, "a/b", "Tester", "t"));
}

TEST(RecentDocuments, TheDefaultListIsInTheUsersDataFolderUnlessATestSetsOne) {
  const char* oldData = std::getenv("XDG_DATA_HOME");
  // Copied at once, because a later setenv may invalidate the pointer getenv returned. The
  // pointers themselves serve afterwards only to tell whether the variable was set.
  const std::string savedData = oldData ? oldData : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/of/someone", 1);
  EXPECT_EQ(RecentDocuments::DefaultPath(), "/data/of/someone/recently-used.xbel");
  // A relative value is ignored, and the path is built from HOME as if the variable were unset.
  setenv("XDG_DATA_HOME", "relative/folder", 1);
  EXPECT_EQ(RecentDocuments::DefaultPath(), "/home/someone/.local/share/recently-used.xbel");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(RecentDocuments::DefaultPath(), "/home/someone/.local/share/recently-used.xbel");
  // The override wins over both environment variables.
  RecentDocuments::SetDefaultPath("/tmp/list.xbel");
  EXPECT_EQ(RecentDocuments::DefaultPath(), "/tmp/list.xbel");
  RecentDocuments::SetDefaultPath("");
  EXPECT_EQ(RecentDocuments::DefaultPath(), "/home/someone/.local/share/recently-used.xbel");
  // XDG_DATA_HOME is already unset at this point, so it needs restoring only if it had a value,
  // while HOME was overwritten and must be removed if it had none. The checks above are EXPECTs so
  // that a failure still reaches these lines; an ASSERT would return early and leave the changed
  // environment to later tests.
  if (oldData) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
