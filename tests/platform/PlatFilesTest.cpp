/*
 * Checks the path and file functions against real folders, files and symbolic links made in a
 * temporary folder. The main contrast is between FullPath, which works on the text of a path
 * alone, and FolderResolvedPath, which asks the file system where the folder really is. The
 * remaining tests cover making temporary files and folders, telling kinds of path apart, and
 * deciding whether two names lead to one file.
 */
#include "platform/PlatFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/TempFolder.h"

TEST(PlatFiles, FullPathResolvesDotsByText) {
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"/a/b/../c", "/a/c"},      {"/a/./b/", "/a/b/"},  {"/../..", "/"},
      {"/a//b", "/a/b"},          {"/", "/"},            {"/a/b/..", "/a"},
  };
  // A trailing slash in the path survives, as in "/a/b/", but a final ".." leaves none: "/a/b/.."
  // gives "/a". Going up from the root stays at the root.
  for (const Case& c : cases) {
    std::optional<std::string> full = plat::FullPath(c.path);
    ASSERT_TRUE(full.has_value()) << c.path;
    EXPECT_EQ(*full, c.full) << c.path;
  }
  std::optional<std::string> current = plat::CurrentFolder();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(plat::FullPath("."), plat::FullPath(*current));
  // When the tests run in the root folder, the current folder already ends in a slash, and adding
  // "/y" would expect "//y".
  EXPECT_EQ(plat::FullPath("x/../y"), *current + (*current == "/" ? "y" : "/y"));
}

TEST(PlatFiles, TempFilesAreNewAndFoldersAreMade) {
  testsupport::TempFolder temp;
  std::optional<std::string> first = plat::MakeTempFile(temp.Path(), "tb");
  std::optional<std::string> second = plat::MakeTempFile(temp.Path() + "/", "tb");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Searching backwards from position 0 can only match at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(first->rfind(temp.Path() + "/tb", 0), 0u);
  EXPECT_EQ(plat::StatPath(*first), plat::PathKind::File);
  EXPECT_FALSE(plat::MakeTempFile(temp.File("missing"), "tb").has_value());
  EXPECT_TRUE(plat::MakeFolder(temp.File("sub")));
  // The folder exists from the line before, and making it again counts as a failure.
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
  // The mask drops the file type bits and leaves the permissions: 0700 lets the owner alone in.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(plat::MakeTempFolder(temp.File("missing"), "tb").has_value());
}

// Every folder of the answer is a real one, whatever links and ".." the path went through, while
// its own name stays as given, existing or not, link or not.
TEST(PlatFiles, FolderResolvedPathFollowsEveryLinkOfTheFolderAndKeepsTheName) {
  testsupport::TempFolder temp;
  // The temporary folder may itself be reached through a link, so the expected paths are built on
  // its real name. With a null buffer realpath allocates the result, which has to be freed.
  char* real = realpath(temp.Path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string root = real;
  std::free(real);
  ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/real/photos").c_str(), 0700), 0);
  // Both link targets are relative to the folder holding the link: home leads to real, and
  // real/pics to real/photos.
  ASSERT_EQ(symlink("real", (root + "/home").c_str()), 0);
  ASSERT_EQ(symlink("photos", (root + "/real/pics").c_str()), 0);
  struct Case {
    std::string path;
    std::string resolved;
  } cases[] = {
      {root + "/home/photos/a.jpg", root + "/real/photos/a.jpg"},
      {root + "/home/pics/a.jpg", root + "/real/photos/a.jpg"},
      {root + "/home/photos/../pics", root + "/real/pics"},
      {root + "/home/./photos//missing.jpg", root + "/real/photos/missing.jpg"},
      {root + "/home/photos/", root + "/real/photos/"},
      {root + "/home/photos/..", root + "/real/"},
      {root + "/home", root + "/home"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> resolved = plat::FolderResolvedPath(c.path);
    ASSERT_TRUE(resolved.has_value()) << c.path;
    EXPECT_EQ(*resolved, c.resolved) << c.path;
  }
  {
    // The current folder is really real/photos, so ".." is real. Worked out on the text of
    // home/pics it would have been home.
    testsupport::InFolder here(root + "/home/pics");
    EXPECT_EQ(plat::FolderResolvedPath("../a.jpg"), root + "/real/a.jpg");
    EXPECT_EQ(plat::FolderResolvedPath("a.jpg"), root + "/real/photos/a.jpg");
  }
  // A missing last name is accepted above, but a missing folder on the way leaves nothing to
  // resolve.
  EXPECT_FALSE(plat::FolderResolvedPath(root + "/home/gone/a.jpg").has_value());
  EXPECT_FALSE(plat::FolderResolvedPath(root + "/real/pics/a.jpg/b.jpg").has_value());
}

TEST(PlatFiles, SameFileFollowsLinksAndNeedsBothFiles) {
  testsupport::TempFolder temp;
  const std::string file = temp.Write("a.jpg", "a");
  // The contents equal those of a.jpg, so a comparison by content would wrongly call the two files
  // the same.
  const std::string other = temp.Write("b.jpg", "a");
  ASSERT_EQ(symlink("a.jpg", temp.File("link.jpg").c_str()), 0);
  EXPECT_TRUE(plat::SameFile(file, temp.File("link.jpg")));
  EXPECT_TRUE(plat::SameFile(file, temp.Path() + "/./a.jpg"));
  EXPECT_TRUE(plat::SameFile(file, file));
  EXPECT_FALSE(plat::SameFile(file, other));
  EXPECT_FALSE(plat::SameFile(file, temp.File("missing.jpg")));
  // Even one name given twice is not the same file when nothing exists under it.
  EXPECT_FALSE(plat::SameFile(temp.File("missing.jpg"), temp.File("missing.jpg")));
}
