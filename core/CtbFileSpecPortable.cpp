// The portable path form of file specifications: conversions to and from native paths, shares and
// volume labels, splitting, and relative paths.
#include <string>

#include "core/CtbFileSpec.h"
#include "core/CtbPath.h"
#include "platform/PlatDrives.h"

namespace {

bool IsLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// Two characters decide: "C:" and "C:a.jpg" pass as well as "C:\a.jpg", because no separator is
// asked for.
bool HasDriveAtStart(const CtbString& path) {
  return path.GetLength() >= 2 && IsLetter(path.GetAt(0)) && path.GetAt(1) == u':';
}

// The server and the share (or volume label) of a path that begins with two '\'.
void ServerAndShare(const CtbString& path, CtbString& server, CtbString& share) {
  // The search starts at 2 to step over the leading pair. In "\\server\share\a.jpg" serverEnd is 8
  // and shareEnd is 14, which gives "server" and "share"; a path that ends after the server leaves
  // the share empty.
  int serverEnd = path.Find(u"\\", 2);
  if (serverEnd < 0) {
    server = path.Mid(2);
    share.Empty();
    return;
  }
  server = path.Mid(2, serverEnd - 2);
  int shareEnd = path.Find(u"\\", serverEnd + 1);
  share = path.Mid(serverEnd + 1, shareEnd < 0 ? -1 : shareEnd - serverEnd - 1);
}

const CtbString kVolumePrefix(u"\\\\???\\");

// A portable folder that is the top of a drive or share: climbing stops there.
bool IsPortableDriveOrShareRoot(const CtbString& folder) {
  // The next '/' after the leading one has to be the last character. "/C:/" passes; "/C:/Photos/"
  // does not, since its second '/' is at 3 and its last character at 10.
  if (folder.GetAt(0) != u'/' || folder.Find(u"/", 1) != folder.GetLength() - 1) return false;
  return CtbPath::BeginsWithDrive(folder) || folder.Find(u"|", 1) >= 0;
}

}  // namespace

CtbString CtbFileSpec::EscapeName(const CtbString& text) {
  // '%' goes first, because the two steps below put in '%' signs of their own that must not be
  // escaped again.
  CtbString result = ReplaceNoCase(text, u"%", u"%25", true);
  result = ReplaceNoCase(result, u"|", u"%40", true);
  return ReplaceNoCase(result, u"&", u"%26", true);
}

CtbString CtbFileSpec::UnescapeName(const CtbString& text) {
  // Undoes EscapeName in reverse order, with %25 last. The name "%40" is escaped to "%2540" and
  // comes back whole; decoding %25 first would turn it into "%40" and then into a bar.
  CtbString result = ReplaceNoCase(text, u"%26", u"&", true);
  result = ReplaceNoCase(result, u"%40", u"|", true);
  return ReplaceNoCase(result, u"%25", u"%", true);
}

bool CtbFileSpec::IsAbsoluteNative(const CtbString& native) {
  if (native.GetAt(0) == u'/') return true;  // POSIX
  return native.GetLength() >= 2 &&
         (HasDriveAtStart(native) || (native.GetAt(0) == u'\\' && native.GetAt(1) == u'\\'));
}

bool CtbFileSpec::StartsWithSlash(const CtbString& portable) { return portable.GetAt(0) == u'/'; }

int CtbFileSpec::FindNoCase(const CtbString& text, const CtbString& pattern, int start) {
  return CtbPath::FindNoCase(text, pattern, start);
}

CtbString CtbFileSpec::ReplaceNoCase(const CtbString& text, const CtbString& oldText,
                                     const CtbString& newText, bool all) {
  // An empty pattern would not move the position forward after a hit, so the loop below could run
  // without end.
  if (oldText.IsEmpty()) return text;
  CtbString result;
  int current = 0;
  // Each search continues in the source text after the last hit, so inserted text is not searched
  // again. That lets EscapeName replace "%" by "%25", which contains the pattern.
  for (int hit = FindNoCase(text, oldText, 0); hit >= 0;
       hit = FindNoCase(text, oldText, current)) {
    result += text.Mid(current, hit - current) + newText;
    current = hit + oldText.GetLength();
    if (!all) break;
  }
  return result + text.Mid(current);
}

CtbString CtbFileSpec::ReplaceChar(const CtbString& text, char16_t from, char16_t to) {
  return CtbPath::ReplaceChar(text, from, to);
}

CtbString CtbFileSpec::NativeToPortable(const CtbString& native, bool folder) {
  if (native.IsEmpty()) return CtbString();
  const bool absolute = IsAbsoluteNative(native);
  const bool posixAbsolute = native.GetAt(0) == u'/';
  // Escaping has to come before the share is rewritten: a bar in a name is "%40" by then, so the
  // bare bar put in below can only mean a share.
  CtbString path = EscapeName(native);
  if (path.Left(2) == "\\\\") {
    CtbString server, share;
    ServerAndShare(path, server, share);
    if (server != "???") {
      CtbString unc = CtbString(u"\\\\") + server + u'\\' + share;
      path = ReplaceNoCase(path, unc, share + u'|' + server, false);
    } else {
      path = ReplaceNoCase(path, kVolumePrefix + share, share, false);
    }
  }
  path = ReplaceChar(path, u'\\', u'/');
  // A POSIX absolute path already begins with its '/'.
  if (absolute && !posixAbsolute) path = CtbString(u"/") + path;
  if (folder && path.GetAt(path.GetLength() - 1) != u'/') path += u'/';
  return path;
}

// The reverse of NativeToPortable for drives and shares. Unescaping is the last step on each
// route, so an escaped bar in a name is not taken for the mark of a share.
CtbString CtbFileSpec::PortableToNative(const CtbString& portable) {
  if (portable.IsEmpty()) return CtbString();
  const bool absolute = StartsWithSlash(portable);
  CtbString path = absolute ? portable.Mid(1) : portable;
  const bool drive = absolute && HasDriveAtStart(path);
  if (drive) return UnescapeName(ReplaceChar(path, u'/', u'\\'));
  if (path.Find(u"|", 0) >= 0) {
    // A share: share|server -> \\server\share.
    path = ReplaceChar(path, u'/', u'\\');
    // For "share|server\a.jpg" bar is 5 and serverEnd is 12, so share is "share", server is
    // "server" and the result "\\server\share\a.jpg". With no separator after the server, the rest
    // of the path is the server.
    int bar = path.Find(u"|", 0);
    int serverEnd = path.Find(u"\\", bar);
    CtbString share = path.Left(bar);
    CtbString server = path.Mid(bar + 1, serverEnd < 0 ? -1 : serverEnd - bar - 1);
    path = ReplaceNoCase(path, share + u'|' + server, CtbString(u"\\\\") + server + u'\\' + share,
                         false);
    return UnescapeName(path);
  }
  // Anything else, absolute or relative, is a POSIX path already: the Windows reading of an
  // absolute "/LABEL/..." as a volume label has no meaning here.
  return UnescapeName(portable);
}

// Looks for a local drive that stands for the same share or volume by asking for the share name or
// label of each drive root in turn. The first match replaces the prefix; without one the path
// comes back as it was.
CtbString CtbFileSpec::ResolveVolumePath(const CtbString& native) {
  if (native.GetLength() < 2 || native.Left(2) != "\\\\") return native;
  CtbString server, share;
  ServerAndShare(native, server, share);
  for (const std::string& driveRoot : plat::LogicalDriveRoots()) {
    const CtbString root(driveRoot);
    if (server != "???") {
      CtbString prefix = CtbString(u"\\\\") + server + u'\\' + share + u'\\';
      if (UniversalPath(root).EqualsNoCase(prefix)) return ReplaceNoCase(native, prefix, root, false);
    } else {
      if (VolumeLabelPath(root).EqualsNoCase(kVolumePrefix + share)) {
        return ReplaceNoCase(native, kVolumePrefix + share + u'\\', root, false);
      }
    }
  }
  return native;
}

// Rewrites a drive path with the network name of its drive. A path without a drive, a removable
// drive and a drive with no such name give back the input, so callers need no error check.
CtbString CtbFileSpec::UniversalPath(const CtbString& native) {
  if (!HasDriveAtStart(native)) return native;
  CtbString root, directory, name, extension;
  SplitNative(native, root, directory, name, extension);
  const std::string driveRoot = root.ToStdString();
  if (plat::QueryDriveType(driveRoot) == plat::DriveType::Removable) return native;
  const std::string universal = plat::QueryUniversalName(driveRoot);
  if (universal.empty()) return native;
  return CtbString(universal) + directory + name + extension;
}

CtbString CtbFileSpec::VolumeLabelPath(const CtbString& native) {
  if (!HasDriveAtStart(native)) return native;
  CtbString root, directory, name, extension;
  SplitNative(native, root, directory, name, extension);
  const std::string driveRoot = root.ToStdString();
  if (plat::QueryDriveType(driveRoot) == plat::DriveType::Removable) return native;
  const std::string label = plat::QueryVolumeLabel(driveRoot);
  if (label.empty()) return native;
  CtbString result = kVolumePrefix + CtbString(label);
  const CtbString rest = directory + name + extension;
  if (!rest.IsEmpty()) result += CtbString(u"\\") + rest;
  return result;
}

void CtbFileSpec::SplitNative(const CtbString& path, CtbString& root, CtbString& directory,
                              CtbString& name, CtbString& extension) {
  CtbPath::Split(path, root, directory, name, extension);
  // CtbPath::Split can leave the server and share in the directory. "\\server\share\Photos\" is
  // divided after the separator at 14 into the root "\\server\share\" and the directory "Photos\";
  // with no separator after the share, the whole directory becomes the root.
  if (root.IsEmpty() && directory.Left(2) == "\\\\") {
    int serverEnd = directory.Find(u"\\", 2);
    int shareEnd = serverEnd < 0 ? -1 : directory.Find(u"\\", serverEnd + 1);
    if (shareEnd >= 0) {
      root = directory.Left(shareEnd + 1);
      directory = directory.Mid(shareEnd + 1);
    } else {
      root = directory;
      directory.Empty();
    }
  } else if (root.IsEmpty() && directory.GetAt(0) == u'/') {
    // A POSIX absolute path: its root is "/".
    root = u"/";
    directory = directory.Mid(1);
  }
  NormalizeParts(kNativeMode, root, directory, name, extension);
}

// Sets the separators so that root + directory + name + extension can be joined without further
// checks: root and directory end in one when not empty, and the directory gives up one at its
// front. Empty parts stay empty, so a relative path does not turn into an absolute one.
void CtbFileSpec::NormalizeParts(int mode, CtbString& root, CtbString& directory, CtbString& name,
                                 CtbString& extension) {
  (void)name;  // the name is left as it is
  char16_t separator = u'/';
  // Native parts use '/' unless the root or the directory shows the Windows form; portable parts
  // use '/' whatever they contain.
  if (mode != kPortableMode && (CtbPath::IsWindowsForm(root) || directory.Find(u"\\", 0) >= 0)) {
    separator = u'\\';
  }
  if (!root.IsEmpty() && root.GetAt(root.GetLength() - 1) != separator) root += separator;
  if (!directory.IsEmpty() && directory.GetAt(0) == separator) directory = directory.Mid(1);
  if (!directory.IsEmpty() && directory.GetAt(directory.GetLength() - 1) != separator) {
    directory += separator;
  }
  if (!extension.IsEmpty() && extension.GetAt(0) != u'.') extension = CtbString(u".") + extension;
}

CtbString CtbFileSpec::GetNativeDirectory(const CtbString& native) {
  CtbString root, directory, name, extension;
  SplitNative(native, root, directory, name, extension);
  return root + directory;
}

CtbString CtbFileSpec::GetNativeFileName(const CtbString& native) {
  CtbString root, directory, name, extension;
  SplitNative(native, root, directory, name, extension);
  return name + extension;
}

// Takes portable folders and returns a native one. The base has to end in '/', because the two are
// simply joined when there is no ".." to resolve; an absolute relative path ignores the base, but
// an empty base gives an empty result even then.
CtbString CtbFileSpec::ResolveRelativeDirectory(const CtbString& relative, const CtbString& base) {
  if (base.IsEmpty()) return base;
  if (StartsWithSlash(relative)) return PortableToNative(relative);
  if (relative.Find(u"..", 0) < 0) return PortableToNative(base + relative);
  return PortableToNative(CtbPath::ClimbParentReferences(
      relative, base,
      [](const CtbString& folder, const CtbString&) { return !IsPortableDriveOrShareRoot(folder); }));
}

// Takes native folders and returns a portable one. Both are converted first, so they are compared
// with the same separators and escapes; if either is empty, the directory is returned in portable
// form without being related to the base.
CtbString CtbFileSpec::MakeRelativeDirectory(const CtbString& directory, const CtbString& base) {
  const CtbString c = NativeToPortable(directory, true);
  const CtbString d = NativeToPortable(base, true);
  if (directory.IsEmpty() || base.IsEmpty()) return c;
  return CtbPath::RelatePortableDirectories(c, d);
}

CtbString CtbFileSpec::ResolveRelativePath(const CtbString& relative, const CtbString& basePath) {
  if (relative.IsEmpty() || basePath.IsEmpty()) return PortableToNative(relative);
  // The directory comes back native and already unescaped, so the file name is unescaped
  // separately before it is joined on.
  return ResolveRelativeDirectory(CtbPath::GetDirectoryOrEmpty(relative),
                                  CtbPath::GetDirectoryOrEmpty(basePath)) +
         UnescapeName(CtbPath::GetFileName(relative));
}

// The counterpart of ResolveRelativePath: native paths go in, a portable path comes out. The name
// is escaped here because MakeRelativeDirectory escapes only the folder part.
CtbString CtbFileSpec::MakeRelativePath(const CtbString& path, const CtbString& basePath) {
  return MakeRelativeDirectory(GetNativeDirectory(path), GetNativeDirectory(basePath)) +
         EscapeName(GetNativeFileName(path));
}
