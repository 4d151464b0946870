#include "core/CtbPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/PlatFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// Points $TMPDIR at a folder for the lifetime of the object.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  bool had_ = false;
  std::string saved_;
};

std::string S(const CtbString& s) { return s.ToStdString(); }

// The path with every symbolic link followed; empty when it names nothing.
std::string RealPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string result = real != nullptr ? real : "";
  std::free(real);
  return result;
}

}  // namespace

TEST(CtbPathSplit, PartsTable) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"C:\\Photos\\a.jpg", "C:", "\\Photos\\", "a", ".jpg"},
      {"/tmp/x/a.b.jpg", "", "/tmp/x/", "a.b", ".jpg"},
      {"\\\\server\\share\\x.tif", "", "\\\\server\\share\\", "x", ".tif"},
      {"C:file.tif", "C:", "", "file", ".tif"},
      {"dir.d/file", "", "dir.d/", "file", ""},
      {"mixed\\and/sep.png", "", "mixed\\and/", "sep", ".png"},
      {"noext", "", "", "noext", ""},
      {"/tmp/folder/", "", "/tmp/folder/", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    CtbString drive("junk"), directory("junk"), name("junk"), extension("junk");
    EXPECT_TRUE(CtbPath::Split(c.path, drive, directory, name, extension));
    EXPECT_EQ(S(drive), c.drive) << c.path;
    EXPECT_EQ(S(directory), c.directory) << c.path;
    EXPECT_EQ(S(name), c.name) << c.path;
    EXPECT_EQ(S(extension), c.extension) << c.path;
  }
  EXPECT_EQ(S(CtbPath::GetFileName("/tmp/x/a.jpg")), "a.jpg");
  EXPECT_EQ(S(CtbPath::GetFileTitle("C:\\x\\a.jpg")), "a");
  EXPECT_EQ(S(CtbPath::GetDirectory("C:\\x\\a.jpg")), "C:\\x\\");
  EXPECT_EQ(S(CtbPath::GetDirectory("/tmp/x/a.jpg")), "/tmp/x/");
  EXPECT_EQ(S(CtbPath::GetDirectoryOrEmpty("")), "");
}

TEST(CtbPathSplit, AbsoluteTable) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {
      {"", false},           {"C:\\x", true},    {"C:x", false},   {"C:file.tif", false},
      {"x\\y", false},       {"\\\\server\\share\\x", true},       {"/tmp/x", true},
      {"/", true},           {"tmp/x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CtbPath::IsAbsolute(c.path), c.absolute) << c.path;
    EXPECT_EQ(S(CtbPath::AbsoluteOrEmpty(c.path)), c.absolute ? c.path : "") << c.path;
  }
}

TEST(CtbPathForms, PortableAndNativeTable) {
  struct Case {
    const char* directory;
    bool relative;
    const char* portable;
  } toPortable[] = {
      {"C:\\Photos\\Set1", false, "/C:/Photos/Set1/"},
      {"C:\\Photos\\Set1", true, "C:/Photos/Set1/"},
      {"\\images\\", false, "//images/"},
      {"/tmp/x", false, "/tmp/x/"},
      {"/tmp/x/", false, "/tmp/x/"},
      {"", false, ""},
  };
  for (const Case& c : toPortable) {
    EXPECT_EQ(S(CtbPath::ToPortableDirectory(c.directory, c.relative)), c.portable) << c.directory;
  }
  struct NativeCase {
    const char* portable;
    const char* native;
  } toNative[] = {
      {"/C:/Photos/", "C:\\Photos\\"},
      {"/tmp/x/", "/tmp/x/"},           // a POSIX path is its own portable form
      {"/tmp/x/a.jpg", "/tmp/x/a.jpg"},
      {"//images/", "/images/"},
      {"Photos/a.jpg", "Photos/a.jpg"},
      {"C:\\Pano\\Images/", "C:\\Pano\\Images\\"},
      {"///srv/share/", "\\\\srv\\share\\"},
      {"\\\\srv\\share/x/", "\\\\srv\\share\\x\\"},
      // Any other path in the Windows form names a file of this machine.
      {"Photos\\a.jpg", "Photos/a.jpg"},
      {"/home/u/pano/img\\", "/home/u/pano/img/"},
      {"\\images\\", "/images/"},
      {"/\\images\\", "/images/"},
      {"", ""},
  };
  for (const NativeCase& c : toNative) {
    EXPECT_EQ(S(CtbPath::ToNativePath(c.portable)), c.native) << c.portable;
  }
}

TEST(CtbPathForms, ReplaceCharAndFindIgnoreCase) {
  EXPECT_EQ(S(CtbPath::ReplaceChar("aAbA", u'a', u'x')), "xxbx");
  EXPECT_EQ(S(CtbPath::ReplaceChar("aAb", u'a', u'A')), "AAb");  // terminates
  EXPECT_EQ(CtbPath::FindNoCase("C:\\Photos", "PHOTOS", 0), 3);
  EXPECT_EQ(CtbPath::FindNoCase("C:\\Photos", "PHOTOS", 4), -1);
}

struct RelativeCase {
  const char* directory;
  const char* base;
  const char* expected;
};

TEST(CtbPathRelative, MakeRelativeDirectoryTable) {
  const RelativeCase cases[] = {
      {"C:\\Projects\\Pano\\Images\\", "C:\\Projects\\Pano\\", "Images/"},
      {"C:\\Projects\\Pano\\Images\\", "C:\\Projects\\Pano\\Images\\", ""},
      {"C:\\Projects\\", "C:\\Projects\\Pano\\Images\\", "../../"},
      {"c:\\projects\\a\\", "C:\\Projects\\B\\", "../a/"},
      {"D:\\Photos\\", "C:\\Projects\\", "/D:/Photos/"},
      {"C:\\a\\b\\", "C:\\a\\bc\\", "../b/"},
      {"C:\\photos\\2003\\", "C:\\projects\\pano\\", "../../photos/2003/"},
      {"/home/u/photos/2003/", "/home/u/projects/pano/", "../../photos/2003/"},
      {"/home/u/pano/img/", "/home/u/pano/", "img/"},
      {"/srv/photos/", "/home/u/", "/srv/photos/"},
      // POSIX folders differing only in case are different folders.
      {"/home/u/Photos/", "/home/u/photos/", "../Photos/"},
      {"", "C:\\x\\", ""},
      {"C:\\x\\", "", "/C:/x/"},
  };
  for (const RelativeCase& c : cases) {
    EXPECT_EQ(S(CtbPath::MakeRelativeDirectory(c.directory, c.base)), c.expected)
        << c.directory << " against " << c.base;
  }
}

TEST(CtbPathRelative, ResolveRelativeDirectoryTable) {
  const RelativeCase cases[] = {
      // directory here is the relative directory
      {"../Images/", "C:\\Projects\\Pano\\", "C:\\Projects\\Images\\"},
      {"Images/", "C:\\Projects\\Pano\\", "C:\\Projects\\Pano\\Images\\"},
      {"../../photos/2003/", "C:\\projects\\pano\\", "C:\\photos\\2003\\"},
      {"../../../../x/", "C:\\a\\", "C:\\x\\"},  // climbing stops at the root
      {"/D:/Photos/", "C:\\Projects\\", "D:\\Photos\\"},
      {"../photos/", "/home/u/pano/", "/home/u/photos/"},
      {"img/", "/home/u/pano/", "/home/u/pano/img/"},
      {"/srv/photos/", "/home/u/", "/srv/photos/"},
      {"../../../x/", "/a/", "/x/"},
      {"..", "/home/u/pano/", "/home/u/"},
      {"Images/", "", ""},
      // Written on Windows, relative to a folder of this machine.
      {"..\\photos\\", "/home/u/pano/", "/home/u/photos/"},
      {"img\\sub\\", "/home/u/pano/", "/home/u/pano/img/sub/"},
      {"..\\Images\\", "C:\\Projects\\Pano\\", "C:\\Projects\\Images\\"},
      {"\\\\srv\\share\\", "/home/u/", "\\\\srv\\share\\"},
  };
  for (const RelativeCase& c : cases) {
    EXPECT_EQ(S(CtbPath::ResolveRelativeDirectory(c.directory, c.base)), c.expected)
        << c.directory << " on " << c.base;
  }
}

TEST(CtbPathRelative, FilePathsRoundTrip) {
  const RelativeCase cases[] = {
      // path, base path (a project file), relative form
      {"C:\\Photos\\2003\\a.jpg", "C:\\Projects\\pano.tbml", "../Photos/2003/a.jpg"},
      {"C:\\Projects\\img\\a.jpg", "C:\\Projects\\", "img/a.jpg"},
      {"/home/u/photos/a.jpg", "/home/u/pano/p.tbml", "../photos/a.jpg"},
      {"/home/u/pano/a.jpg", "/home/u/pano/p.tbml", "a.jpg"},
      {"/srv/a.jpg", "/home/u/p.tbml", "/srv/a.jpg"},
  };
  for (const RelativeCase& c : cases) {
    CtbString relative = CtbPath::MakeRelativePath(c.directory, c.base);
    EXPECT_EQ(S(relative), c.expected) << c.directory;
    EXPECT_EQ(S(CtbPath::ResolveRelativePath(relative, c.base)), c.directory) << c.directory;
  }
  EXPECT_EQ(S(CtbPath::ResolveRelativePath("a/b.jpg", "")), "a/b.jpg");
}

// A drive or share path that relates to nothing of the base stays as named; every other path is
// MakeRelativePath's. Either reads back as the path written from.
TEST(CtbPathRelative, ADriveOrSharePathOutsideTheBaseStaysAsNamed) {
  const RelativeCase cases[] = {
      // path, base path (a project file), written
      {"C:\\photos\\a.jpg", "/home/u/pano/p.tbs", "C:\\photos\\a.jpg"},
      {"\\\\srv\\share\\a.jpg", "/home/u/pano/p.tbs", "\\\\srv\\share\\a.jpg"},
      {"C:\\Photos\\2003\\a.jpg", "C:\\Projects\\pano.tbml", "../Photos/2003/a.jpg"},
      {"/home/u/photos/a.jpg", "/home/u/pano/p.tbs", "../photos/a.jpg"},
      {"/srv/a.jpg", "/home/u/p.tbs", "/srv/a.jpg"},
      // Relative to a drive's current folder, the path would read back relative to the project.
      {"C:x\\a.jpg", "/home/u/pano/p.tbs", "/C:x/a.jpg"},
  };
  for (const RelativeCase& c : cases) {
    const CtbString written = CtbPath::MakeRelativePathOrAsNamed(c.directory, c.base);
    EXPECT_EQ(S(written), c.expected) << c.directory;
    EXPECT_EQ(S(CtbPath::MakeRelativePathAsReached(c.directory, c.base)), c.expected) << c.directory;
    EXPECT_EQ(S(CtbPath::ResolveRelativePath(written, c.base)), c.directory) << c.directory;
  }
}

TEST(CtbPathRelative, ByComponentsTable) {
  const RelativeCase cases[] = {
      // base, target, result
      {"C:\\a\\b\\p.tbml", "C:\\a\\c\\x.jpg", "..\\c\\x.jpg"},
      {"C:\\a\\p.tbml", "C:\\a\\c\\x.jpg", ".\\c\\x.jpg"},
      {"C:\\a\\p.tbml", "C:\\b\\x.jpg", "C:\\b\\x.jpg"},
      {"C:\\a\\.\\b\\..\\p.tbml", "C:\\a\\x.jpg", ".\\x.jpg"},
      {"C:\\a\\p.tbml", "D:\\a\\x.jpg", "D:\\a\\x.jpg"},
      {"a\\p.tbml", "C:\\a\\x.jpg", "C:\\a\\x.jpg"},
      {"/home/u/pano/p.tbml", "/home/u/photos/x.jpg", "../photos/x.jpg"},
      {"/home/u/p.tbml", "/home/u/x.jpg", "./x.jpg"},
      {"/home/p.tbml", "/srv/x.jpg", "/srv/x.jpg"},
  };
  for (const RelativeCase& c : cases) {
    EXPECT_EQ(S(CtbPath::MakeRelativePathByComponents(c.directory, c.base)), c.expected)
        << c.directory << " -> " << c.base;
  }
}

TEST(CtbPathFolders, TempFileIsNewAndEmptyInTheTempFolder) {
  testsupport::TempFolder folder;
  ScopedTmpdir tmpdir(folder.Path());
  EXPECT_EQ(S(CtbPath::GetTempDirectory()), folder.Path() + "/");
  CtbString first = CtbPath::GetTempFileName(CtbString());
  CtbString second = CtbPath::GetTempFileName(CtbString(folder.Path()));
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_NE(first, second);
  EXPECT_EQ(S(CtbPath::GetDirectory(first)), folder.Path() + "/");
  EXPECT_EQ(CtbPath::GetFileName(first).Left(2), "tb");
  EXPECT_EQ(plat::StatPath(S(first)), plat::PathKind::File);
  EXPECT_EQ(testsupport::ReadFileBytes(S(first)), "");
}

TEST(CtbPathFolders, TempFileInAMissingFolderIsTheEmptyText) {
  testsupport::TempFolder folder;
  EXPECT_TRUE(CtbPath::GetTempFileName(CtbString(folder.File("missing"))).IsEmpty());
}

TEST(CtbPathFolders, ProgramAndSettingsFolders) {
  CtbString program = CtbPath::GetModuleDirectory();
  ASSERT_FALSE(program.IsEmpty());
  EXPECT_TRUE(CtbPath::IsAbsolute(program));
  EXPECT_EQ(program.Right(1), "/");
  EXPECT_EQ(CtbPath::GetApplicationDirectory(), program);
  setenv("VELQUIN_CONFIG_DIR", "/some/where", 1);
  EXPECT_EQ(S(CtbPath::GetAppDataDirectory()), "/some/where/");
  unsetenv("VELQUIN_CONFIG_DIR");
}

TEST(CtbPathFolders, FullPathOfRelativeAndDottedPaths) {
  std::optional<std::string> current = plat::CurrentFolder();
  ASSERT_TRUE(current.has_value());
  CtbString full;
  EXPECT_TRUE(CtbPath::GetFullPath("a/./b/../c.jpg", full));
  EXPECT_EQ(S(full), (*current == "/" ? "" : *current) + "/a/c.jpg");
  EXPECT_TRUE(CtbPath::GetFullPath("/tmp/x/../y/", full));
  EXPECT_EQ(S(full), "/tmp/y/");
  EXPECT_TRUE(CtbPath::GetFullPath("C:\\x\\a.jpg", full));
  EXPECT_EQ(S(full), "C:\\x\\a.jpg");
}

// A path as the file system reaches it, from several starting folders: each ".." climbs from the
// folder reached (through a symbolic link, from where the link leads), names after the last ".."
// are kept, and a path without ".." is the plain absolute one. A folder that is not there is
// climbed by text.
TEST(CtbPathFolders, AbsolutePathAsTheFileSystemReachesIt) {
  testsupport::TempFolder folder;
  const std::string root = RealPathOf(folder.Path());
  ASSERT_FALSE(root.empty());
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(root + "/photos/lake-row/deeper")));
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(root + "/velquin")));
  ASSERT_EQ(symlink((root + "/photos/lake-row").c_str(), (root + "/velquin/row").c_str()), 0);
  const struct {
    const char* start;  // under the root
    std::string given;
    const char* reached;  // under the root
  } cases[] = {
      {"velquin", "../photos/lake-row/x.jpg", "/photos/lake-row/x.jpg"},
      {"velquin", root + "/velquin/../photos/lake-row/x.jpg", "/photos/lake-row/x.jpg"},
      {"photos", "./lake-row/x.jpg", "/photos/lake-row/x.jpg"},
      {"photos/lake-row", "x.jpg", "/photos/lake-row/x.jpg"},
      {"photos/lake-row/deeper", "../../lake-row/./deeper/y.jpg", "/photos/lake-row/deeper/y.jpg"},
      {"", "photos/lake-row/deeper/y.jpg", "/photos/lake-row/deeper/y.jpg"},
      // The link leads to photos/lake-row: its ".." is photos, not velquin.
      {"velquin", "row/../x.jpg", "/photos/x.jpg"},
      {"", root + "/velquin/row/deeper/../x.jpg", "/photos/lake-row/x.jpg"},
      // Without "..", the link keeps its name.
      {"velquin", "row/x.jpg", "/velquin/row/x.jpg"},
      {"velquin", "gone/../x.jpg", "/velquin/x.jpg"},
  };
  for (const auto& c : cases) {
    testsupport::InFolder here(root + "/" + c.start);
    EXPECT_EQ(S(CtbPath::MakeAbsoluteAsReached(CtbString(c.given))), root + c.reached) << c.start << " " << c.given;
  }
  EXPECT_EQ(S(CtbPath::MakeAbsoluteAsReached(CtbString("C:\\x\\..\\a.jpg"))), "C:\\x\\..\\a.jpg");
  EXPECT_EQ(S(CtbPath::MakeAbsoluteAsReached(CtbString())), "");
}

// A photo related to a project is written so that the file system, following the written path from
// the project's folder as the project is named, reaches that very photo, with symbolic links above
// the project, above the photos or both, and the project named through a link or not: every ".."
// of the written path climbs from where the folder really is. Of two such ways, the nearer is
// written, and the names given when they are as near (a link inside the project's folder stays).
TEST(CtbPathFolders, APhotoRelatedToAProjectIsReachedFromTheProjectsFolder) {
  testsupport::TempFolder folder;
  const std::string root = RealPathOf(folder.Path());
  ASSERT_FALSE(root.empty());
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(root + "/real/home/u/proj")));
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(root + "/real/home/u/photos")));
  const std::string photo = folder.Write("real/home/u/photos/a.jpg", "photo");
  ASSERT_EQ(symlink("real/home", (root + "/home").c_str()), 0);
  ASSERT_EQ(symlink("real/home/u/proj", (root + "/work").c_str()), 0);
  ASSERT_EQ(symlink("real/home/u/photos", (root + "/pics").c_str()), 0);
  ASSERT_EQ(symlink("../photos", (root + "/real/home/u/proj/shots").c_str()), 0);
  ASSERT_EQ(symlink("photos", (root + "/real/home/u/side").c_str()), 0);
  struct stat target;
  ASSERT_EQ(stat(photo.c_str(), &target), 0);
  const struct {
    const char* start;  // under the root
    std::string photo;
    std::string project;  // not made: a project is related before it is written
    const char* named;
  } cases[] = {
      // A link above both, the project named through it and the photo through it and "..".
      {"", root + "/home/u/proj/../photos/a.jpg", root + "/home/u/proj/p.tbs", "../photos/a.jpg"},
      {"", root + "/home/u/photos/a.jpg", root + "/home/u/proj/p.tbs", "../photos/a.jpg"},
      // A link above the project only.
      {"", root + "/real/home/u/photos/a.jpg", root + "/home/u/proj/p.tbs", "../photos/a.jpg"},
      {"", root + "/real/home/u/photos/a.jpg", root + "/work/p.tbs", "../photos/a.jpg"},
      {"", root + "/work/../photos/a.jpg", root + "/work/p.tbs", "../photos/a.jpg"},
      // A link above the photos only.
      {"", root + "/home/u/photos/a.jpg", root + "/real/home/u/proj/p.tbs", "../photos/a.jpg"},
      {"", root + "/pics/a.jpg", root + "/real/home/u/proj/p.tbs", "../photos/a.jpg"},
      // Links above both, each through another.
      {"", root + "/home/u/photos/a.jpg", root + "/work/p.tbs", "../photos/a.jpg"},
      {"", root + "/pics/a.jpg", root + "/home/u/proj/p.tbs", "../photos/a.jpg"},
      // A link inside the project's folder keeps its name, as does one as near as the real folder.
      {"", root + "/home/u/proj/shots/a.jpg", root + "/home/u/proj/p.tbs", "shots/a.jpg"},
      {"", root + "/real/home/u/side/a.jpg", root + "/real/home/u/proj/p.tbs", "../side/a.jpg"},
      // Relative names, from a folder reached through a link.
      {"home/u/proj", "../photos/a.jpg", "p.tbs", "../photos/a.jpg"},
      {"work", "shots/a.jpg", "../proj/p.tbs", "shots/a.jpg"},
      {"pics", "a.jpg", "../../../../work/p.tbs", "../photos/a.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ": " + c.photo + " from " + c.project);
    const std::string start = root + "/" + c.start;
    testsupport::InFolder here(start);
    const std::string written = S(CtbPath::MakeRelativePathAsReached(CtbString(c.photo), CtbString(c.project)));
    EXPECT_EQ(written, c.named);
    // Followed from the project's folder as named, by the file system.
    const std::string project = c.project[0] == '/' ? c.project : start + "/" + c.project;
    const std::string followed = written[0] == '/' ? written : S(CtbPath::GetDirectory(CtbString(project))) + written;
    struct stat reached;
    EXPECT_TRUE(stat(followed.c_str(), &reached) == 0 && reached.st_dev == target.st_dev &&
                reached.st_ino == target.st_ino)
        << followed << " reaches no file or another";
  }
}

TEST(CtbPathFolders, CreateDirectoriesMakesNestedLevels) {
  testsupport::TempFolder folder;
  std::string nested = folder.File("a/b/c");
  EXPECT_TRUE(CtbPath::CreateDirectories(CtbString(nested)));
  EXPECT_EQ(plat::StatPath(nested), plat::PathKind::Folder);
  EXPECT_TRUE(CtbPath::CreateDirectories(CtbString(nested + "/")));  // already there
  EXPECT_TRUE(CtbPath::CreateDirectories(CtbString(folder.File("a/d\\e"))));
  EXPECT_EQ(plat::StatPath(folder.File("a/d/e")), plat::PathKind::Folder);
}

TEST(CtbPathFolders, CreateDirectoriesFailsWhereNoFolderCanBe) {
  testsupport::TempFolder folder;
  folder.Write("file", "x");
  EXPECT_FALSE(CtbPath::CreateDirectories(CtbString(folder.File("file"))));
  EXPECT_FALSE(CtbPath::CreateDirectories(CtbString(folder.File("file/sub"))));
  EXPECT_FALSE(CtbPath::CreateDirectories("C:\\Photos\\new"));
  EXPECT_FALSE(CtbPath::CreateDirectories("\\\\server\\share\\new"));
}
