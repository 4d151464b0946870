#pragma once
// CtbPath: static functions on paths held in CtbString values: splitting, the absolute test, the
// program's, temporary and settings folders, temporary files, creating folders, and directories in
// a portable form ('/' separators, a leading '/' when absolute, a trailing '/') that a project file
// can store relative to itself.
//
// Native paths are POSIX here. Paths in the Windows form (a drive letter, "\\server\share", '\'
// separators) are still understood, so that project files written on Windows load: a path on a
// drive or a share, which names nothing of this machine, keeps '\' separators and compares without
// regard to case; any other path, relative ones written with '\' included, names a file of this
// machine, takes '/' and compares exactly, as its file system does.
#include "core/CtbString.h"

class CtbPath {
 public:
  // Splits like the C library's path splitter, with both '\' and '/' as separators: drive (a
  // letter and ':'), directory (up to the last separator), name, extension (from the last '.' of
  // the final component, dot included). Always true.
  static bool Split(const CtbString& path, CtbString& drive, CtbString& directory, CtbString& name,
                    CtbString& extension);
  // True when the directory part begins with a separator (C:\x, \\server\share\x, /tmp/x).
  static bool IsAbsolute(const CtbString& path);
  static CtbString AbsoluteOrEmpty(const CtbString& path);
  // The absolute form of a path (relative ones from the current folder). False, with `full`
  // emptied, when none can be formed.
  static bool GetFullPath(const CtbString& path, CtbString& full);
  // A relative path made absolute from the current folder; an empty or absolute path, or one
  // whose current folder is unknown, as given.
  static CtbString MakeAbsolute(const CtbString& path);
  // MakeAbsolute, with every ".." climbing from the folder the path has reached as the file system
  // climbs (symbolic links followed), so that the path names the file that opening it opens.
  static CtbString MakeAbsoluteAsReached(const CtbString& path);
  static CtbString GetFileName(const CtbString& path);
  static CtbString GetFileTitle(const CtbString& path);
  static CtbString GetDirectory(const CtbString& path);
  static CtbString GetDirectoryOrEmpty(const CtbString& path);

  // Folders of this machine, each ending with '/'; the empty text when the system cannot tell.
  static CtbString GetTempDirectory();
  // Creates a new empty file named "tb" + unique characters in the directory (the temporary folder
  // when it is empty) and answers its path; the empty text when no file could be made.
  static CtbString GetTempFileName(CtbString directory);
  // This user's settings folder; the program's folder when there is none.
  static CtbString GetAppDataDirectory();
  static CtbString GetModuleDirectory();
  static CtbString GetApplicationDirectory();

  // Portable and native directory forms. The native form of a drive or share path has '\'
  // separators (/C:/x/ is C:\x\, ///server/share/ is \\server\share\); that of any other path
  // has '/' (//x/, the portable form of a rooted \x\, is /x/).
  static CtbString ToPortableDirectory(const CtbString& directory, bool relative);
  static CtbString ToNativePath(const CtbString& portable);

  static CtbString ReplaceChar(const CtbString& text, char16_t from, char16_t to);
  static int FindNoCase(const CtbString& text, const CtbString& pattern, int start);

  // Relative directories and paths. Bases are native; relative forms are portable.
  static CtbString ResolveRelativeDirectory(const CtbString& relative, const CtbString& base);
  static CtbString MakeRelativeDirectory(const CtbString& directory, const CtbString& base);
  static CtbString ResolveRelativePath(const CtbString& relative, const CtbString& basePath);
  static CtbString MakeRelativePath(const CtbString& path, const CtbString& basePath);
  // MakeRelativePath, except that an absolute path on a drive or a share that has nothing in common
  // with the base stays as it is named: its absolute portable form (/C:/x/, ///server/share/) would
  // name a file on neither system.
  static CtbString MakeRelativePathOrAsNamed(const CtbString& path, const CtbString& basePath);
  // A file's path as it is to be written beside the base (a project): followed by the file system
  // from the base's folder, however that is named (through symbolic links or not), it reaches that
  // very file. The relation of the two as the file system reaches them (MakeAbsoluteAsReached)
  // keeps the names given, links among them, and is written when it reaches the file and climbs no
  // higher than the relation between their real folders (every link followed, the file's own name
  // kept), which is written otherwise: there every ".." is a real climb. A file that is not there,
  // or a base whose folder is not, gets the relation as reached; a drive or share path stays as
  // named (MakeRelativePathOrAsNamed).
  static CtbString MakeRelativePathAsReached(const CtbString& path, const CtbString& basePath);
  static CtbString MakeRelativePathByComponents(const CtbString& base, const CtbString& target);

  // Creates every missing folder level of the path. False when a level cannot be made or a file
  // stands where a folder is wanted; levels already made stay.
  static bool CreateDirectories(const CtbString& path);

  // Path forms. A path begins with a drive when (after one optional leading '/') it starts with a
  // letter and ':'. It is in the Windows form when it begins with a drive or holds a '\'.
  static bool BeginsWithDrive(const CtbString& path);
  static bool IsWindowsForm(const CtbString& path);
  // The separator to add to a path: '\' for the Windows form, '/' otherwise.
  static char16_t SeparatorFor(const CtbString& path);
  // Windows paths (drives and shares) compare without regard to case; POSIX paths exactly.
  static bool ComparesWithoutCase(const CtbString& path);
  // The absolute portable directory c expressed relative to the absolute portable directory d:
  // the remainder of c when it lies inside d, "../" per level when d lies inside c, else "../" per
  // level of d below their common folder followed by the rest of c; c itself when they share no
  // more than the leading '/'.
  static CtbString RelatePortableDirectories(const CtbString& c, const CtbString& d);
  // The directory `base` (ending with a separator) climbed one level for every ".." in `relative`,
  // followed by what comes after the last ".." and its separator. Climbing stops early where the
  // folder has no parent or `mayClimb(folder, parent)` refuses the step.
  using ClimbTest = bool (*)(const CtbString& folder, const CtbString& parent);
  static CtbString ClimbParentReferences(const CtbString& relative, const CtbString& base,
                                         ClimbTest mayClimb);
  // Find, without regard to case when `ignoreCase`.
  static int FindPath(const CtbString& text, const CtbString& pattern, int start, bool ignoreCase);
};
