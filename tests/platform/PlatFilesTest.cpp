#include "platform/PlatFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempFolder.h"

TEST(PlatFiles, FullPathResolvesDotsByText) {
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"/a/b/../c", "/a/c"},      {"/a/./b/", "/a/b/"},  {"/../..", "/"},
      {"/a//b", "/a/b"},          {"/", "/"},            {"/a/b/..", "/a"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> full = plat::FullPath(c.path);
    ASSERT_TRUE(full.has_value()) << c.path;
    EXPECT_EQ(*full, c.full) << c.path;
  }
  std::optional<std::string> current = plat::CurrentFolder();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(plat::FullPath("."), plat::FullPath(*current));
  EXPECT_EQ(plat::FullPath("x/../y"), *current + (*current == "/" ? "y" : "/y"));
}

TEST(PlatFiles, TempFilesAreNewAndFoldersAreMade) {
  testsupport::TempFolder temp;
  std::optional<std::string> first = plat::MakeTempFile(temp.Path(), "tb");
  std::optional<std::string> second = plat::MakeTempFile(temp.Path() + "/", "tb");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->rfind(temp.Path() + "/tb", 0), 0u);
  EXPECT_EQ(plat::StatPath(*first), plat::PathKind::File);
  EXPECT_FALSE(plat::MakeTempFile(temp.File("missing"), "tb").has_value());
  EXPECT_TRUE(plat::MakeFolder(temp.File("sub")));
  EXPECT_FALSE(plat::MakeFolder(temp.File("sub")));
  EXPECT_EQ(plat::StatPath(temp.File("sub")), plat::PathKind::Folder);
  EXPECT_EQ(plat::StatPath(temp.File("none")), plat::PathKind::Missing);
  EXPECT_EQ(plat::StatPath(""), plat::PathKind::Missing);
}

TEST(PlatFiles, TempFoldersAreNewAndPrivate) {
  testsupport::TempFolder temp;
  std::optional<std::string> first = plat::MakeTempFolder(temp.Path(), "tb");
  std::optional<std::string> second = plat::MakeTempFolder(temp.Path() + "/", "tb");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->rfind(temp.Path() + "/tb", 0), 0u);
  EXPECT_EQ(plat::StatPath(*first), plat::PathKind::Folder);
  struct stat st;
  ASSERT_EQ(stat(first->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(plat::MakeTempFolder(temp.File("missing"), "tb").has_value());
}
