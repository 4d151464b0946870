#include "core/CtbPath.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"

namespace {

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool IsLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

CtbString Lowered(CtbString text) {
  text.MakeLower();
  return text;
}

CtbString Repeated(const CtbString& text, int times) {
  CtbString result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

int CountOf(const CtbString& text, char16_t unit, int from) {
  int count = 0;
  for (int i = from; i < text.GetLength(); ++i) count += text.GetAt(i) == unit ? 1 : 0;
  return count;
}

// The directory cut at its separators; empty components (a leading '/', doubled separators) are
// left out.
std::vector<CtbString> Components(const CtbString& directory) {
  std::vector<CtbString> parts;
  CtbString part;
  for (int i = 0; i < directory.GetLength(); ++i) {
    char16_t unit = directory.GetAt(i);
    if (IsSeparator(unit)) {
      if (!part.IsEmpty()) parts.push_back(part);
      part.Empty();
    } else {
      part += unit;
    }
  }
  if (!part.IsEmpty()) parts.push_back(part);
  return parts;
}

// Removes "." components, then each ".." together with the component before it, unless it comes
// first or follows another "..".
void Simplify(std::vector<CtbString>& parts) {
  std::erase(parts, CtbString("."));
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == ".." && parts[i - 1] != "..") {
        parts.erase(parts.begin() + static_cast<long>(i - 1), parts.begin() + static_cast<long>(i + 1));
        changed = true;
        break;
      }
    }
  }
}

// A drive or a share: a root of Windows, which holds no folder of this machine.
bool NamesAWindowsRoot(const CtbString& path) {
  return CtbPath::BeginsWithDrive(path) || path.Left(2) == "\\\\";
}

// How many folders a relative path climbs before it descends; an absolute path, which relates
// nothing, climbs past them all.
int ClimbsOf(const CtbString& relative) {
  if (CtbPath::IsAbsolute(relative)) return std::numeric_limits<int>::max();
  int climbs = 0;
  while (relative.Find(u"../", 3 * climbs) == 3 * climbs) ++climbs;
  return climbs;
}

}  // namespace

bool CtbPath::BeginsWithDrive(const CtbString& path) {
  int first = path.GetAt(0) == u'/' ? 1 : 0;
  return path.GetLength() >= first + 2 && IsLetter(path.GetAt(first)) && path.GetAt(first + 1) == u':';
}

bool CtbPath::IsWindowsForm(const CtbString& path) {
  return BeginsWithDrive(path) || path.Find(u"\\", 0) >= 0;
}

char16_t CtbPath::SeparatorFor(const CtbString& path) { return IsWindowsForm(path) ? u'\\' : u'/'; }

bool CtbPath::ComparesWithoutCase(const CtbString& path) {
  if (IsWindowsForm(path)) return true;
  // A share in the portable form: "/share|server/...".
  int first = path.GetAt(0) == u'/' ? 1 : 0;
  int end = path.Find(u"/", first);
  int bar = path.Find(u"|", first);
  return bar >= 0 && (end < 0 || bar < end);
}

int CtbPath::FindPath(const CtbString& text, const CtbString& pattern, int start, bool ignoreCase) {
  return ignoreCase ? FindNoCase(text, pattern, start) : text.Find(pattern, start);
}

bool CtbPath::Split(const CtbString& path, CtbString& drive, CtbString& directory, CtbString& name,
                    CtbString& extension) {
  int rest = 0;
  if (path.GetLength() >= 2 && IsLetter(path.GetAt(0)) && path.GetAt(1) == u':') {
    drive = path.Left(2);
    rest = 2;
  } else {
    drive.Empty();
  }
  int lastSeparator = -1;
  for (int i = rest; i < path.GetLength(); ++i) {
    if (IsSeparator(path.GetAt(i))) lastSeparator = i;
  }
  int nameStart = lastSeparator >= 0 ? lastSeparator + 1 : rest;
  directory = path.Mid(rest, nameStart - rest);
  CtbString file = path.Mid(nameStart);
  int dot = file.ReverseFind(u".");
  if (dot >= 0) {
    name = file.Left(dot);
    extension = file.Mid(dot);
  } else {
    name = file;
    extension.Empty();
  }
  return true;
}

bool CtbPath::IsAbsolute(const CtbString& path) {
  if (path.IsEmpty()) return false;
  CtbString drive, directory, name, extension;
  Split(path, drive, directory, name, extension);
  return IsSeparator(directory.GetAt(0)) && !directory.IsEmpty();
}

CtbString CtbPath::AbsoluteOrEmpty(const CtbString& path) {
  return IsAbsolute(path) ? path : CtbString();
}

bool CtbPath::GetFullPath(const CtbString& path, CtbString& full) {
  // A Windows drive or share path is already as full as this system can make it.
  if ((BeginsWithDrive(path) && IsAbsolute(path)) || path.Left(2) == "\\\\") {
    full = path;
    return true;
  }
  std::optional<std::string> expanded = plat::FullPath(path.ToStdString());
  if (!expanded) {
    full.Empty();
    return false;
  }
  full = *expanded;
  return true;
}

CtbString CtbPath::MakeAbsolute(const CtbString& path) {
  // A Windows drive path has no current folder here.
  if (path.IsEmpty() || IsAbsolute(path) || BeginsWithDrive(path)) return path;
  CtbString full;
  return GetFullPath(path, full) ? full : path;
}

CtbString CtbPath::MakeAbsoluteAsReached(const CtbString& path) {
  // Windows paths name nothing of this file system.
  if (path.IsEmpty() || NamesAWindowsRoot(path)) return path;
  std::optional<std::string> reached = plat::ReachedPath(path.ToStdString());
  return reached ? CtbString(*reached) : path;
}

CtbString CtbPath::MakeRelativePathAsReached(const CtbString& path, const CtbString& basePath) {
  const CtbString reached = MakeAbsoluteAsReached(path);
  const CtbString reachedBase = MakeAbsoluteAsReached(basePath);
  // Related by text, the two keep the names they were given, symbolic links among them. But each
  // ".." of that relation climbs from where the base's folder really is, not from the folder before
  // it in the text when a link leads there.
  const CtbString asNamed = MakeRelativePathOrAsNamed(reached, reachedBase);
  if (reached.IsEmpty() || reachedBase.IsEmpty() || NamesAWindowsRoot(reached) || NamesAWindowsRoot(reachedBase))
    return asNamed;
  const std::optional<std::string> file = plat::FolderResolvedPath(reached.ToStdString());
  const std::optional<std::string> base = plat::FolderResolvedPath(reachedBase.ToStdString());
  // A file that is not there cannot be followed to.
  if (!file || !base || plat::StatPath(reached.ToStdString()) == plat::PathKind::Missing) return asNamed;
  // Between the real folders of the two every ".." is a real climb. The relation by text is kept
  // only when it reaches the file from the base's folder and climbs no higher.
  const CtbString real = MakeRelativePath(CtbString(*file), CtbString(*base));
  const CtbString followed = IsAbsolute(asNamed) ? asNamed : GetDirectory(reachedBase) + asNamed;
  if (ClimbsOf(asNamed) <= ClimbsOf(real) && plat::SameFile(followed.ToStdString(), reached.ToStdString()))
    return asNamed;
  return real;
}

CtbString CtbPath::GetFileName(const CtbString& path) {
  CtbString drive, directory, name, extension;
  Split(path, drive, directory, name, extension);
  return name + extension;
}

CtbString CtbPath::GetFileTitle(const CtbString& path) {
  CtbString drive, directory, name, extension;
  Split(path, drive, directory, name, extension);
  return name;
}

CtbString CtbPath::GetDirectory(const CtbString& path) {
  CtbString drive, directory, name, extension;
  Split(path, drive, directory, name, extension);
  return drive + directory;
}

CtbString CtbPath::GetDirectoryOrEmpty(const CtbString& path) {
  return path.IsEmpty() ? CtbString() : GetDirectory(path);
}

namespace {
CtbString AsFolder(const std::string& folder) {
  if (folder.empty()) return CtbString();
  CtbString result(folder);
  if (result.GetAt(result.GetLength() - 1) != u'/') result += u'/';
  return result;
}
}  // namespace

CtbString CtbPath::GetTempDirectory() { return AsFolder(plat::TempFolder()); }

CtbString CtbPath::GetTempFileName(CtbString directory) {
  std::string folder = directory.IsEmpty() ? plat::TempFolder() : directory.ToStdString();
  std::optional<std::string> file = plat::MakeTempFile(folder, "tb");
  return file ? CtbString(*file) : CtbString();
}

CtbString CtbPath::GetAppDataDirectory() {
  CtbString folder = AsFolder(plat::ConfigFolder());
  return folder.IsEmpty() ? GetModuleDirectory() : folder;
}

CtbString CtbPath::GetModuleDirectory() {
  std::string program = plat::ExecutablePath();
  return program.empty() ? CtbString() : GetDirectory(CtbString(program));
}

CtbString CtbPath::GetApplicationDirectory() { return GetModuleDirectory(); }

CtbString CtbPath::ToPortableDirectory(const CtbString& directory, bool relative) {
  if (directory.IsEmpty()) return CtbString();
  CtbString result = directory;
  if (!relative && result.GetAt(0) != u'/') result = CtbString(u"/") + result;
  result = ReplaceChar(result, u'\\', u'/');
  if (result.GetAt(result.GetLength() - 1) != u'/') result += u'/';
  return result;
}

CtbString CtbPath::ToNativePath(const CtbString& portable) {
  if (portable.IsEmpty()) return CtbString();
  if (portable.Left(2) == "\\\\") return ReplaceChar(portable, u'/', u'\\');  // a share as Windows names it
  // A '\' separates as it did where the project was written on Windows.
  CtbString path = ReplaceChar(portable, u'\\', u'/');
  if (path.Left(3) == "///") return ReplaceChar(path.Mid(1), u'/', u'\\');  // ///server/share/ -> \\server\share\ .
  if (path.Left(2) == "//") path = path.Mid(1);  // the portable form of a rooted \x\ : the POSIX root.
  if (path.GetAt(0) == u'/' && BeginsWithDrive(path)) path = path.Mid(1);  // /C:/x/ -> C:\x\ .
  // A drive keeps the Windows form; any other path names a file of this machine.
  return BeginsWithDrive(path) ? ReplaceChar(path, u'/', u'\\') : path;
}

CtbString CtbPath::ReplaceChar(const CtbString& text, char16_t from, char16_t to) {
  CtbString result = text;
  const CtbString pattern(1, from);
  int index = FindNoCase(result, pattern, 0);
  while (index >= 0) {
    result[index] = to;
    // Searching again after the unit written keeps a replacement that equals the replaced unit
    // without regard to case from looping forever.
    index = FindNoCase(result, pattern, index + 1);
  }
  return result;
}

int CtbPath::FindNoCase(const CtbString& text, const CtbString& pattern, int start) {
  return Lowered(text).Find(Lowered(pattern), start);
}

CtbString CtbPath::ResolveRelativeDirectory(const CtbString& relative, const CtbString& base) {
  if (base.IsEmpty()) return base;
  if (IsAbsolute(relative)) return ToNativePath(relative);
  if (relative.Find(u"..", 0) < 0) return ToNativePath(base + relative);
  // A drive root stays the root: climbing on to the bare drive "C:" would name a drive-relative
  // place instead.
  return ToNativePath(ClimbParentReferences(relative, base, [](const CtbString&, const CtbString& up) {
    return IsSeparator(up.GetAt(up.GetLength() - 1));
  }));
}

CtbString CtbPath::ClimbParentReferences(const CtbString& relative, const CtbString& base,
                                         ClimbTest mayClimb) {
  int occurrences = 0;
  int last = -1;
  for (int hit = relative.Find(u"..", 0); hit >= 0; hit = relative.Find(u"..", hit + 1)) {
    ++occurrences;
    last = hit;
  }
  CtbString folder = base;
  for (int i = 0; i < occurrences; ++i) {
    CtbString up = GetDirectoryOrEmpty(folder.Left(folder.GetLength() - 1));
    if (up.IsEmpty() || !mayClimb(folder, up)) break;
    folder = up;
  }
  // What follows the last ".." and its separator ("" when the ".." ends the text).
  int rest = std::min(last + 3, relative.GetLength());
  return folder + relative.Mid(rest);
}

CtbString CtbPath::MakeRelativeDirectory(const CtbString& directory, const CtbString& base) {
  const CtbString c = ToPortableDirectory(directory, false);
  const CtbString d = ToPortableDirectory(base, false);
  if (directory.IsEmpty() || base.IsEmpty()) return c;
  return RelatePortableDirectories(c, d);
}

CtbString CtbPath::RelatePortableDirectories(const CtbString& c, const CtbString& d) {
  const bool ignoreCase = ComparesWithoutCase(c) || ComparesWithoutCase(d);

  if (FindPath(c, d, 0, ignoreCase) == 0) return c.Mid(d.GetLength());

  if (FindPath(d, c, 0, ignoreCase) == 0) {
    const CtbString rest = d.Mid(c.GetLength());
    int levels = 0;
    for (int i = 0; i < rest.GetLength();) {
      if (rest.Find(u"../", i) == i) {
        --levels;
        i += 3;
      } else {
        if (rest.GetAt(i) == u'/') ++levels;
        ++i;
      }
    }
    return Repeated(u"../", levels);
  }

  int common = 0;
  const int shorter = std::min(c.GetLength(), d.GetLength());
  while (common < shorter) {
    char16_t a = c.GetAt(common), b = d.GetAt(common);
    if (ignoreCase) {
      CtbString pair = CtbString(1, a) + b;
      pair.MakeLower();
      a = pair.GetAt(0);
      b = pair.GetAt(1);
    }
    if (a != b) break;
    ++common;
  }
  // The common part ends at a separator, never inside a name.
  const int m = c.Left(common).ReverseFind(u"/") + 1;
  if (m <= 1) return c;
  return Repeated(u"../", CountOf(d, u'/', m)) + c.Mid(m);
}

CtbString CtbPath::ResolveRelativePath(const CtbString& relative, const CtbString& basePath) {
  if (relative.IsEmpty() || basePath.IsEmpty()) return ToNativePath(relative);
  return ResolveRelativeDirectory(GetDirectoryOrEmpty(relative), GetDirectoryOrEmpty(basePath)) +
         GetFileName(relative);
}

CtbString CtbPath::MakeRelativePath(const CtbString& path, const CtbString& basePath) {
  return MakeRelativeDirectory(GetDirectory(path), GetDirectory(basePath)) + GetFileName(path);
}

CtbString CtbPath::MakeRelativePathOrAsNamed(const CtbString& path, const CtbString& basePath) {
  const CtbString relative = MakeRelativePath(path, basePath);
  // A drive-relative path (C:x) reads back relative to the project: it keeps the portable form.
  return NamesAWindowsRoot(path) && IsAbsolute(path) && IsAbsolute(relative) ? path : relative;
}

CtbString CtbPath::MakeRelativePathByComponents(const CtbString& base, const CtbString& target) {
  CtbString baseDrive, baseDirectory, baseName, baseExtension;
  CtbString drive, directory, name, extension;
  Split(base, baseDrive, baseDirectory, baseName, baseExtension);
  Split(target, drive, directory, name, extension);
  if (!IsAbsolute(base) || !IsAbsolute(target) || baseDrive != drive) return target;

  std::vector<CtbString> from = Components(baseDirectory);
  std::vector<CtbString> to = Components(directory);
  Simplify(from);
  Simplify(to);
  size_t shared = 0;
  while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;

  const char16_t separator = SeparatorFor(target);
  CtbString result;
  if (shared == 0) {
    result = drive + separator;
  } else if (shared == from.size()) {
    result = CtbString(u".") + separator;
  } else {
    for (size_t i = shared; i < from.size(); ++i) result += CtbString(u"..") + separator;
  }
  for (size_t i = shared; i < to.size(); ++i) result += to[i] + separator;
  return result + name + extension;
}

bool CtbPath::CreateDirectories(const CtbString& path) {
  if (path.IsEmpty()) return true;
  // Drives and shares do not exist on this system, so nothing can be made under them.
  if (NamesAWindowsRoot(path)) return false;
  CtbString folder = ReplaceChar(path, u'\\', u'/');
  if (folder.GetAt(folder.GetLength() - 1) != u'/') folder += u'/';
  for (int i = 0; i < folder.GetLength(); ++i) {
    if (folder.GetAt(i) != u'/') continue;
    const std::string level = folder.Left(i + 1).ToStdString();
    switch (plat::StatPath(level)) {
      case plat::PathKind::Folder:
        continue;
      case plat::PathKind::File:
        return false;
      case plat::PathKind::Missing:
        // Another process may make the same level meanwhile; what counts is that it is a folder.
        if (!plat::MakeFolder(level) && plat::StatPath(level) != plat::PathKind::Folder) return false;
        break;
    }
  }
  return true;
}
