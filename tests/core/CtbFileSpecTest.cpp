/*
 * Checks how a file specification turns native paths, Windows or POSIX, into one portable text
 * form and back, and what it derives from that form. The first tests cover the static conversions,
 * then drive lookup, splitting into parts, type codes, parents, equality and relative paths, and
 * the last ones open real files in a temporary folder. A spec converts to a string in portable
 * form, which is what most expectations compare. Two pieces of state are shared by the whole
 * process, the drive table and the default creator, and the tests that set them put them back.
 */
#include "core/CtbFileSpec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/CtbPath.h"
#include "platform/PlatDrives.h"
#include "platform/PlatFiles.h"
#include "tests/support/TempFolder.h"

namespace {

std::string S(const CtbString& s) { return s.ToStdString(); }

// Installs a drive table for one test and removes it afterwards.
class FakeDrives {
 public:
  // The table is global to the process, so an instance must stay alive for as long as the test
  // resolves paths; its destructor leaves an empty table for the next test.
  explicit FakeDrives(std::vector<plat::DriveDescription> drives) {
    plat::SetDrivesForTesting(std::move(drives));
  }
  ~FakeDrives() { plat::SetDrivesForTesting({}); }
};

// A row that has to hold in both directions.
struct PathPair {
  const char* native;
  const char* portable;
};

}  // namespace

TEST(CtbFileSpecPortable, NativeAndPortableFormsTable) {
  // A portable share reads share|server, so a bar inside a name has to be escaped or it would look
  // like that separator. The escapes are %25 for the percent sign, %26 for the ampersand and %40
  // for the bar; the last is a convention of this format, not the character's code. Rows with
  // backslashes and rows with slashes both come back in their own style, because the root of the
  // portable path tells which one applies.
  const PathPair roundTrips[] = {
      {"C:\\Photos\\a.jpg", "/C:/Photos/a.jpg"},
      {"\\\\server\\share\\a.jpg", "/share|server/a.jpg"},
      {"\\\\server\\share\\Photos\\", "/share|server/Photos/"},
      {"C:\\100% & more\\a|b.jpg", "/C:/100%25 %26 more/a%40b.jpg"},
      {"/tmp/x/a.jpg", "/tmp/x/a.jpg"},
      {"/tmp/100% & more/a|b.jpg", "/tmp/100%25 %26 more/a%40b.jpg"},
      {"/", "/"},
      {"Photos/a.jpg", "Photos/a.jpg"},
      {"a|b.jpg", "a%40b.jpg"},  // a bar in a relative name stays a plain relative path
      {"", ""},
  };
  for (const PathPair& p : roundTrips) {
    EXPECT_EQ(S(CtbFileSpec::NativeToPortable(p.native, false)), p.portable) << p.native;
    EXPECT_EQ(S(CtbFileSpec::PortableToNative(p.portable)), p.native) << p.portable;
  }
  // One way only: Windows-form relative paths and volume labels.
  EXPECT_EQ(S(CtbFileSpec::NativeToPortable("Photos\\a.jpg", false)), "Photos/a.jpg");
  // The label form loses its marker on the way, so only a drive carrying that label could lead
  // back to it.
  EXPECT_EQ(S(CtbFileSpec::NativeToPortable("\\\\???\\LABEL\\Photos\\", false)), "/LABEL/Photos/");
  // Without drives or volumes, an absolute portable path that names no drive or share is POSIX.
  EXPECT_EQ(S(CtbFileSpec::PortableToNative("/LABEL/Photos/")), "/LABEL/Photos/");
  // The second argument says that the path is a folder, which adds the closing slash if it is
  // absent.
  EXPECT_EQ(S(CtbFileSpec::NativeToPortable("C:\\Photos", true)), "/C:/Photos/");
  EXPECT_EQ(S(CtbFileSpec::NativeToPortable("/tmp/x", true)), "/tmp/x/");
}

TEST(CtbFileSpecPortable, EscapesRoundTrip) {
  // Names that already look like escapes are the hard cases. "%26" becomes "%2526"; decoding %25
  // before %26 would turn that into an ampersand instead of the original three characters.
  const char* names[] = {"100% & more", "a|b", "%26", "%2540", "&|%", "%%", "plain", ""};
  for (const char* name : names) {
    CtbString escaped = CtbFileSpec::EscapeName(name);
    EXPECT_EQ(escaped.Find(u"|", 0), -1) << name;
    EXPECT_EQ(escaped.Find(u"&", 0), -1) << name;
    EXPECT_EQ(S(CtbFileSpec::UnescapeName(escaped)), name);
  }
  EXPECT_EQ(S(CtbFileSpec::EscapeName("100% & more")), "100%25 %26 more");
  EXPECT_EQ(S(CtbFileSpec::EscapeName("a|b")), "a%40b");
}

TEST(CtbFileSpecPortable, ReplaceNoCaseFirstOrAll) {
  EXPECT_EQ(S(CtbFileSpec::ReplaceNoCase("aXbxc", "x", "--", false)), "a--bxc");
  EXPECT_EQ(S(CtbFileSpec::ReplaceNoCase("aXbxc", "x", "--", true)), "a--b--c");
  // The search goes on behind the inserted text. Three letters become six; searching the
  // replacement again would never end.
  EXPECT_EQ(S(CtbFileSpec::ReplaceNoCase("aaa", "a", "aa", true)), "aaaaaa");
  EXPECT_EQ(S(CtbFileSpec::ReplaceNoCase("abc", "z", "y", true)), "abc");
}

// With no drive to match, each lookup hands its argument back unchanged, so callers get a usable
// path in either case.
TEST(CtbFileSpecPortable, SharesAndVolumesStayWithoutDrives) {
  FakeDrives none({});
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\server\\share\\a.jpg")), "\\\\server\\share\\a.jpg");
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\???\\LABEL\\Photos\\")), "\\\\???\\LABEL\\Photos\\");
  EXPECT_EQ(S(CtbFileSpec::UniversalPath("X:\\a.jpg")), "X:\\a.jpg");
  EXPECT_EQ(S(CtbFileSpec::VolumeLabelPath("E:\\a.jpg")), "E:\\a.jpg");
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("/tmp/a.jpg")), "/tmp/a.jpg");
}

TEST(CtbFileSpecPortable, SharesAndVolumesMapToTheDrivesThatCarryThem) {
  // Each row gives the drive's root, its kind, the share behind it and its volume label. The label
  // is in lower case on purpose: the lookups below ask for LABEL.
  FakeDrives drives({
      {"A:\\", plat::DriveType::Removable, "", "FLOPPY"},
      {"E:\\", plat::DriveType::CdRom, "", "label"},
      {"X:\\", plat::DriveType::Remote, "\\\\server\\share\\", ""},
  });
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\server\\share\\a.jpg")), "X:\\a.jpg");
  // Server and share names match without regard to case.
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\SERVER\\Share\\a.jpg")), "X:\\a.jpg");
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\???\\LABEL\\Photos\\")), "E:\\Photos\\");
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\other\\share\\a.jpg")), "\\\\other\\share\\a.jpg");
  // Removable drives are never asked.
  EXPECT_EQ(S(CtbFileSpec::ResolveVolumePath("\\\\???\\FLOPPY\\a.jpg")), "\\\\???\\FLOPPY\\a.jpg");
  EXPECT_EQ(S(CtbFileSpec::UniversalPath("X:\\dir\\a.jpg")), "\\\\server\\share\\dir\\a.jpg");
  // The other direction copies the label as the drive spells it, hence lower case here.
  EXPECT_EQ(S(CtbFileSpec::VolumeLabelPath("E:\\dir\\a.jpg")), "\\\\???\\label\\dir\\a.jpg");
  // For a bare drive root the result ends at the label, without a closing backslash.
  EXPECT_EQ(S(CtbFileSpec::VolumeLabelPath("E:\\")), "\\\\???\\label");
  // A file on a network drive is stored by its share, one on a CD by its label.
  EXPECT_EQ(S(CtbFileSpec("X:\\dir\\a.jpg", false).GetStorablePath()), "/share|server/dir/a.jpg");
  EXPECT_EQ(S(CtbFileSpec("E:\\dir\\", false).GetStorablePath()), "/label/dir/");
  // Reading goes the other way: the share is looked up in the drive table and comes back as the
  // letter that carries it.
  EXPECT_EQ(S(CtbFileSpec("/share|server/a.jpg", true).GetNativePath()), "X:\\a.jpg");
}

// The four parts put together give the path again: root and directory keep their closing separator
// and the extension keeps its dot. A UNC root includes the share, and a relative path has an empty
// root.
TEST(CtbFileSpecParts, SplitAndNormalizeTables) {
  struct Case {
    const char* path;
    const char* root;
    const char* directory;
    const char* name;
    const char* extension;
  } split[] = {
      {"C:\\Photos\\a.jpg", "C:\\", "Photos\\", "a", ".jpg"},
      {"\\\\server\\share\\dir\\a.jpg", "\\\\server\\share\\", "dir\\", "a", ".jpg"},
      {"/tmp/x/a.jpg", "/", "tmp/x/", "a", ".jpg"},
      {"x/a.jpg", "", "x/", "a", ".jpg"},
  };
  for (const Case& c : split) {
    CtbString root, directory, name, extension;
    CtbFileSpec::SplitNative(c.path, root, directory, name, extension);
    EXPECT_EQ(S(root), c.root) << c.path;
    EXPECT_EQ(S(directory), c.directory) << c.path;
    EXPECT_EQ(S(name), c.name) << c.path;
    EXPECT_EQ(S(extension), c.extension) << c.path;
  }
  CtbString root("/C:"), directory("dir"), name("a"), extension("jpg");
  // Works on its arguments in place, adding the separators and the dot that are absent. The bars
  // in the expectation only mark where one part ends.
  CtbFileSpec::NormalizeParts(CtbFileSpec::kPortableMode, root, directory, name, extension);
  EXPECT_EQ(S(root + u'|' + directory + u'|' + name + u'|' + extension), "/C:/|dir/|a|.jpg");
  root = "C:";
  // A leading separator is taken off the directory because the root already ends with one;
  // otherwise the joined path would have two.
  directory = "\\Photos";
  CtbFileSpec::NormalizeParts(CtbFileSpec::kNativeMode, root, directory, name, extension);
  EXPECT_EQ(S(root + u'|' + directory), "C:\\|Photos\\");
  root = "/tmp";
  directory = "x";
  // The root decides the separator: native mode still uses slashes here because "/tmp" is a POSIX
  // root.
  CtbFileSpec::NormalizeParts(CtbFileSpec::kNativeMode, root, directory, name, extension);
  EXPECT_EQ(S(root + u'|' + directory), "/tmp/|x/");
}

TEST(CtbFileSpecParts, SplitModesAndSetters) {
  CtbFileSpec spec("/C:/Photos/a.jpg", true);
  EXPECT_EQ(S(spec.GetRoot(CtbFileSpec::kPortableMode)), "/C:/");
  EXPECT_EQ(S(spec.GetDirectory(CtbFileSpec::kPortableMode)), "Photos/");
  EXPECT_EQ(S(spec.GetRoot(CtbFileSpec::kNativeMode)), "C:\\");
  EXPECT_EQ(S(spec.GetDirectory(CtbFileSpec::kNativeMode)), "Photos\\");
  EXPECT_EQ(S(spec.GetFileName()), "a.jpg");

  CtbFileSpec renamed = spec;
  // The type follows the new extension, so no separate SetType is needed after a rename.
  renamed.SetFileName("b.png");
  EXPECT_EQ(S(renamed), "/C:/Photos/b.png");
  EXPECT_EQ(renamed.GetType(), MakeFourCharCode("PNG "));
  CtbFileSpec moved = spec;
  moved.SetDirectory("Other", CtbFileSpec::kPortableMode);
  EXPECT_EQ(S(moved), "/C:/Other/a.jpg");
  // The mode describes the argument, not the stored path: a native "D:" is kept as "/D:/".
  moved.SetRoot("D:", CtbFileSpec::kNativeMode);
  EXPECT_EQ(S(moved), "/D:/Other/a.jpg");

  CtbFileSpec posix("/tmp/x/a.jpg", false);
  EXPECT_EQ(S(posix.GetRoot(CtbFileSpec::kPortableMode)), "/");
  posix.SetFileName("b.jpg");
  EXPECT_EQ(S(posix), "/tmp/x/b.jpg");
  // Only the slash is the root of a POSIX path, so "tmp/x/" is all directory and "y/z/" replaces
  // the whole of it.
  posix.SetDirectory("y/z/", CtbFileSpec::kNativeMode);
  EXPECT_EQ(S(posix), "/y/z/b.jpg");
  // Two constructors take the same parts; one has the flag before the two codes, the other after
  // them. Both supply the separators between the parts.
  EXPECT_EQ(S(CtbFileSpec("/tmp", "x", "a.jpg", false, kFileTypeUnknown, kFileTypeUnknown)),
            "/tmp/x/a.jpg");
  EXPECT_EQ(S(CtbFileSpec("C:", "x", "a.jpg", kFileTypeUnknown, kFileTypeUnknown, false)),
            "/C:/x/a.jpg");
}

// Codes are four characters wide, with short extensions put in upper case and padded with blanks,
// as .ma shows. A name without an extension counts as a folder, while an extension the table lacks
// gives the unknown code. Add accepts the extension with or without its dot, and a second entry
// for the same extension replaces the first.
TEST(CtbFileSpecTypes, TableLookupIgnoresCaseAndAcceptsNewEntries) {
  CtbFileTypeTable table;
  EXPECT_EQ(table.Lookup(".JPG"), MakeFourCharCode("JPEG"));
  EXPECT_EQ(table.Lookup(".tiff"), 0x54494646u);
  EXPECT_EQ(table.Lookup(""), kFileTypeFolder);
  EXPECT_EQ(table.Lookup("."), kFileTypeFolder);
  EXPECT_EQ(table.Lookup(".ma"), MakeFourCharCode("MA  "));
  EXPECT_EQ(table.Lookup(".xyz"), kFileTypeUnknown);
  table.Add("xyz", MakeFourCharCode("XYZ1"));
  EXPECT_EQ(table.Lookup(".XYZ"), MakeFourCharCode("XYZ1"));
  table.Add(".jpg", MakeFourCharCode("JPG2"));
  EXPECT_EQ(table.Lookup(".jpg"), MakeFourCharCode("JPG2"));
}

TEST(CtbFileSpecTypes, ResolutionAndTrailingSeparators) {
  const uint32_t kText = MakeFourCharCode("TEXT");
  const uint32_t kCreator = MakeFourCharCode("VLQN");
  // Static state that each later spec sees, so the last line of the test resets it.
  CtbFileSpec::SetDefaultCreator(kCreator);
  CtbFileSpec jpeg("C:\\Photos\\a.JPG", false);
  EXPECT_EQ(jpeg.GetType(), MakeFourCharCode("JPEG"));
  EXPECT_EQ(jpeg.GetCreator(), kCreator);
  CtbFileSpec folder("C:\\Photos", false);
  EXPECT_TRUE(folder.IsFolder());
  // A folder always ends with a slash, so one is added when the type comes out as folder.
  EXPECT_EQ(S(folder), "/C:/Photos/");
  // The default creator is for files only.
  EXPECT_EQ(folder.GetCreator(), kFileTypeUnknown);
  EXPECT_EQ(S(CtbFileSpec("/C:/Photos", true, kFileTypeFolder)), "/C:/Photos/");
  // An explicit type beats the trailing slash, which is then removed. Without a type the slash
  // wins, and the same text two lines down is a folder in spite of its .txt.
  EXPECT_EQ(S(CtbFileSpec("/C:/notes.txt/", true, kText)), "/C:/notes.txt");
  EXPECT_TRUE(CtbFileSpec("/C:/notes.txt/", true).IsFolder());
  EXPECT_EQ(S(CtbFileSpec("/C:/notes.txt/", true)), "/C:/notes.txt/");
  EXPECT_EQ(CtbFileSpec("a.xyz", true).GetType(), kFileTypeUnknown);
  EXPECT_EQ(S(CtbFileSpec("./a.tif", true)), "a.tif");
  EXPECT_EQ(S(CtbFileSpec("././a.tif", true)), "a.tif");
  // Leading "./" is removed as often as it occurs, but not when nothing else would remain: the
  // current folder must stay different from the empty specification.
  EXPECT_EQ(S(CtbFileSpec("./", true)), "./");
  // The empty specification does not turn into the root of the file system.
  EXPECT_EQ(S(CtbFileSpec()), "");
  CtbFileSpec later("a.jpg", true);
  later.SetType(kText);
  // SetType does not displace the code that the .jpg extension gives.
  EXPECT_EQ(later.GetType(), MakeFourCharCode("JPEG"));
  CtbFileSpec::SetDefaultCreator(kFileTypeUnknown);
}

TEST(CtbFileSpecTypes, ExistingFoldersAndExtensionlessFiles) {
  testsupport::TempFolder temp;
  std::string readme = temp.Write("README", "text");
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(temp.File("pics.jpg"))));
  // The file exists on disk, yet having no extension is enough to make it a folder.
  EXPECT_TRUE(CtbFileSpec(readme, false).IsFolder());  // by the table
  CtbFileSpec dottedFolder(temp.File("pics.jpg"), false);
  // Here the extension alone would say JPEG, but a directory of that name exists and that decides.
  // The directory therefore has to be created before the spec is built.
  EXPECT_TRUE(dottedFolder.IsFolder());  // by the file system
  EXPECT_EQ(S(dottedFolder), temp.File("pics.jpg") + "/");
}

// A root is its own parent, so walking upwards must stop at IsRoot and not wait for an empty path.
// A path made only of "../" cannot be shortened and gets another "../", and the empty path,
// standing for the current folder, does the same. "ab/" has the empty path as its parent, which
// still counts as a folder.
TEST(CtbFileSpecRelations, ParentsAndRoots) {
  struct Case {
    const char* portable;
    const char* parent;
  } cases[] = {
      {"/C:/a/b/", "/C:/a/"},       {"../", "../../"},  {"", "../"},
      {"/C:/", "/C:/"},             {"/", "/"},         {"/tmp/x/a.jpg", "/tmp/x/"},
      {"/tmp/x/", "/tmp/"},         {"/ab/", "/"},      {"ab/", ""},
  };
  for (const Case& c : cases) {
    CtbFileSpec parent = CtbFileSpec(c.portable, true).GetParent();
    EXPECT_EQ(S(parent), c.parent) << c.portable;
    EXPECT_TRUE(parent.IsFolder()) << c.portable;
  }
  EXPECT_TRUE(CtbFileSpec("/", true).IsRoot());
  EXPECT_TRUE(CtbFileSpec("/C:/", true).IsRoot());
  EXPECT_FALSE(CtbFileSpec("/tmp/", true).IsRoot());
  EXPECT_FALSE(CtbFileSpec("/C:/a.jpg", true).IsRoot());
}

TEST(CtbFileSpecRelations, EqualityFollowsTheFileSystemsCaseRule) {
  // Paths with a drive letter compare without regard to case, POSIX paths exactly.
  EXPECT_TRUE(CtbFileSpec("c:\\photos\\a.jpg", false) == CtbFileSpec("C:\\Photos\\A.JPG", false));
  EXPECT_TRUE(CtbFileSpec("/tmp/a.jpg", false) == CtbFileSpec("/tmp/a.jpg", true));
  EXPECT_TRUE(CtbFileSpec("/tmp/A.jpg", false) != CtbFileSpec("/tmp/a.jpg", false));
  std::optional<std::string> current = plat::CurrentFolder();
  ASSERT_TRUE(current.has_value());
  // A relative spec is completed with the current folder before it is compared, so the result
  // depends on the process's working directory.
  EXPECT_TRUE(CtbFileSpec("a.jpg", true) == CtbFileSpec(*current + "/a.jpg", false));
  EXPECT_EQ(S(CtbFileSpec("sub/a.jpg", true).GetAbsolute()),
            S(CtbFileSpec::NativeToPortable(CtbString(*current + "/sub/a.jpg"), false)));
}

// Each row is combined, then made relative to the same base again, which should return the text it
// started from. The third row cannot: from /C:/Projects/ the first "../" reaches the root and the
// other two have no effect, so one "../" is enough on the way back. An absolute second path
// replaces the base entirely and is not made relative again.
TEST(CtbFileSpecRelations, CombineAndMakeRelativeTable) {
  struct Case {
    const char* base;      // portable folder
    const char* relative;  // portable
    const char* native;    // combined, native
    const char* relativeAgain = nullptr;  // MakeRelative of the result, when not `relative`
  } cases[] = {
      {"/C:/Program/", "data/a.ini", "C:\\Program\\data\\a.ini"},
      {"/C:/Projects/Pano/", "../Images/", "C:\\Projects\\Images\\"},
      {"/C:/Projects/", "../../../x/a.jpg", "C:\\x\\a.jpg", "../x/a.jpg"},
      {"/share|server/p/", "../a%26b.jpg", "\\\\server\\share\\a&b.jpg"},
      {"/home/u/pano/", "../photos/a.jpg", "/home/u/photos/a.jpg"},
      {"/home/u/pano/", "img/", "/home/u/pano/img/"},
      {"/home/u/pano/", "/srv/a.jpg", "/srv/a.jpg"},
      {"/home/u/pano/", "100%25 %26 more.jpg", "/home/u/pano/100% & more.jpg"},
  };
  for (const Case& c : cases) {
    CtbFileSpec base(c.base, true);
    CtbFileSpec relative(c.relative, true);
    CtbFileSpec combined = CtbFileSpec::Combine(base, relative);
    EXPECT_EQ(S(combined.GetNativePath()), c.native) << c.base << " + " << c.relative;
    // Whether the result is a folder comes from the relative part; the base is a folder in each
    // row.
    EXPECT_EQ(combined.IsFolder(), relative.IsFolder()) << c.relative;
    if (!relative.IsAbsolute()) {
      EXPECT_EQ(S(CtbFileSpec::MakeRelative(combined, base)),
                c.relativeAgain ? c.relativeAgain : c.relative)
          << c.base << " + " << c.relative;
    }
  }
  CtbFileSpec relative("data/a.ini", true);
  EXPECT_EQ(S(CtbFileSpec::Combine(CtbFileSpec("./", true), relative)), "data/a.ini");
  EXPECT_EQ(S(CtbFileSpec::Combine(CtbFileSpec("/C:/x/", true), CtbFileSpec("./", true))), "/C:/x/");
  EXPECT_EQ(S(CtbFileSpec::MakeRelative(relative, CtbString())), "data/a.ini");
  // No relative path leads from one drive to another, so the target stays absolute.
  EXPECT_EQ(S(CtbFileSpec::MakeRelative(CtbFileSpec("/D:/a.jpg", true), "/C:/x/")), "/D:/a.jpg");
  // The base may name a file: q.tbml is dropped first, and the way from /tmp/p/ to /tmp/a/ is one
  // step up.
  EXPECT_EQ(S(CtbFileSpec::MakeRelative(CtbFileSpec("/tmp/a/b.jpg", true), "/tmp/p/q.tbml")),
            "../a/b.jpg");
}

TEST(CtbFileSpecFiles, PosixFileRoundTripsAndIsFound) {
  testsupport::TempFolder temp;
  ASSERT_TRUE(CtbPath::CreateDirectories(CtbString(temp.File("x"))));
  const std::string path = temp.Write("x/a.jpg", "jpeg bytes");
  CtbFileSpec spec(path, false);
  EXPECT_EQ(S(spec), path);  // the portable form of a plain POSIX path is the path
  EXPECT_TRUE(spec.IsAbsolute());
  EXPECT_EQ(spec.GetType(), MakeFourCharCode("JPEG"));
  EXPECT_EQ(S(spec.GetNativePath()), path);
  EXPECT_EQ(S(spec.GetStorablePath()), path);
  // The string is the portable form, so it must be read back with the flag set to true; as a
  // native path its escapes would be taken literally.
  CtbFileSpec again(CtbString(spec), true);
  EXPECT_EQ(S(again.GetNativePath()), path);
  EXPECT_TRUE(again == spec);
  EXPECT_TRUE(spec.Exists());
  FILE* file = spec.Open("rb");
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  // Asks for 16 bytes and gets the 10 in the file; the zeroed rest of the buffer ends the string
  // compared below.
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 10u);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer), "jpeg bytes");

  CtbFileSpec folder = spec.GetParent();
  EXPECT_EQ(S(folder), temp.File("x") + "/");
  EXPECT_TRUE(folder.Exists());
  EXPECT_TRUE(CtbFileSpec("/", true).Exists());
}

TEST(CtbFileSpecFiles, NamesWithEscapedCharactersReachTheRightFile) {
  testsupport::TempFolder temp;
  const std::string path = temp.Write("100% & more|x.jpg", "data");
  CtbFileSpec spec(path, false);
  // Opening has to go through the native path: the escaped text names a file that is not on disk.
  EXPECT_NE(S(spec), path);  // escaped in the portable form
  EXPECT_EQ(S(spec.GetNativePath()), path);
  EXPECT_TRUE(spec.Exists());
  FILE* file = spec.Open("rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

TEST(CtbFileSpecFiles, MissingFilesAndWriting) {
  testsupport::TempFolder temp;
  CtbFileSpec missing(temp.File("missing.jpg"), false);
  EXPECT_FALSE(missing.Exists());
  EXPECT_EQ(missing.Open("rb"), nullptr);
  EXPECT_FALSE(CtbFileSpec().Exists());
  // An empty spec fails to open instead of falling back to the current folder.
  EXPECT_EQ(CtbFileSpec().Open("rb"), nullptr);
  EXPECT_FALSE(CtbFileSpec("C:\\Photos\\a.jpg", false).Exists());

  FILE* file = missing.Open("wb");
  ASSERT_NE(file, nullptr);
  EXPECT_GE(std::fputs("new", file), 0);
  // Closing writes out the buffered text, so it has to come before the file is read back.
  EXPECT_EQ(std::fclose(file), 0);
  // The same object said false before: existence is asked of the disk on each call and not
  // remembered.
  EXPECT_TRUE(missing.Exists());
  EXPECT_EQ(testsupport::ReadFileBytes(temp.File("missing.jpg")), "new");
}
