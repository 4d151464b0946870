/*
 * Holds a path as a portable string, the object itself being that string, together with a type and
 * a creator code. The constructors all end in Build, which brings the text to one form, settles
 * the type, then fits the closing '/' to it. File system calls convert back to the native form on
 * each use. The part setters split the path, swap one part and build a whole new specification, so
 * the type is settled again after each change.
 */
#include "core/CtbFileSpec.h"

#include <cstring>

#include "core/CtbPath.h"
#include "platform/PlatDrives.h"
#include "platform/PlatFiles.h"

namespace {

// A function-local static, so it is ready even when another static's initialiser builds a
// specification. Specifications copy the value when their creator is set, so a later change does
// not reach existing ones.
uint32_t& DefaultCreator() {
  static uint32_t creator = kFileTypeUnknown;
  return creator;
}

bool EndsWith(const CtbString& text, char16_t unit) {
  return !text.IsEmpty() && text.GetAt(text.GetLength() - 1) == unit;
}

}  // namespace

// ---- File-type table -------------------------------------------------------------------------

CtbFileTypeTable::CtbFileTypeTable() {
  static const struct {
    const char* extension;
    const char* code;
  } kEntries[] = {
      {"", "???@"},      {".", "???@"},     {".tif", "TIFF"},  {".tiff", "TIFF"}, {".bmp", ".BMP"},
      {".jpg", "JPEG"},  {".jpeg", "JPEG"}, {".png", "PNG "},  {".tga", "TPIC"},  {".gif", "GIFf"},
      {".sgi", ".SGI"},  {".dxf", ".DXF"},  {".dwg", ".DWG"},  {".obj", "WOBJ"},  {".wrl", "VRML"},
      {".iff", "ILBM"},  {".ma", "MA  "},   {".atl", ".ATL"},  {".tbs", "TQLP"},  {".tql", "TQLT"},
      {".lens", "LENS"}, {".tbw", "TBSW"},  {".tbi", "TBIM"},  {".tbml", "TBML"}, {".tbio", "TBIO"},
      {".cam", "TBCA"},  {".dir", "MV85"},  {".w3d", "SW3D"},  {".ini", "pref"},  {".txt", "TEXT"},
      {".sit", "SIT!"},
  };
  for (const auto& entry : kEntries) {
    const char* c = entry.code;
    // Packs the four characters with the first in the highest byte, so "TIFF" becomes 0x54494646.
    // The cast to unsigned char keeps a character above 127 from sign-extending over the other
    // bytes.
    codes_[CtbString(entry.extension)] =
        (static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
        (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
        (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
        static_cast<uint32_t>(static_cast<unsigned char>(c[3]));
  }
}

void CtbFileTypeTable::Add(CtbString extension, uint32_t code) {
  // The table's keys carry their dot, so "abc" is stored as ".abc". An empty extension stays
  // empty, since it is a key of its own for names without one.
  if (!extension.IsEmpty() && extension.GetAt(0) != u'.') extension = CtbString(u".") + extension;
  codes_[extension] = code;
}

uint32_t CtbFileTypeTable::Lookup(const CtbString& extension) const {
  // Walks the whole map instead of using find, so that case is ignored whatever order the map
  // keeps: ".TIF" matches ".tif".
  for (const auto& [key, code] : codes_) {
    if (key.EqualsNoCase(extension)) return code;
  }
  return kFileTypeUnknown;
}

CtbFileTypeTable& CtbFileTypeTable::Global() {
  static CtbFileTypeTable table;
  return table;
}

// ---- Construction ----------------------------------------------------------------------------

CtbFileSpec::CtbFileSpec() { Build(CtbString(), true, kFileTypeUnknown, kFileTypeUnknown); }

CtbFileSpec::CtbFileSpec(const CtbString& path, bool isPortable, uint32_t type, uint32_t creator) {
  Build(path, isPortable, type, creator);
}

CtbFileSpec::CtbFileSpec(const CtbString& path, uint32_t type, uint32_t creator, bool isPortable) {
  Build(path, isPortable, type, creator);
}

CtbFileSpec::CtbFileSpec(CtbString root, CtbString directory, CtbString name, bool isPortable,
                         uint32_t type, uint32_t creator) {
  // Stays empty on the way in because the name is expected to carry its extension already, as the
  // setters pass it. The parts are taken by value since NormalizeParts may rewrite them.
  CtbString extension;
  NormalizeParts(isPortable ? kPortableMode : kNativeMode, root, directory, name, extension);
  Build(root + directory + name, isPortable, type, creator);
}

CtbFileSpec::CtbFileSpec(CtbString root, CtbString directory, CtbString name, uint32_t type,
                         uint32_t creator, bool isPortable)
    : CtbFileSpec(std::move(root), std::move(directory), std::move(name), isPortable, type,
                  creator) {}

void CtbFileSpec::Build(const CtbString& path, bool isPortable, uint32_t type, uint32_t creator) {
  // Portable input also goes through the native form, so both kinds of input are stored by the
  // same conversion.
  const CtbString native = isPortable ? PortableToNative(path) : path;
  CtbString::operator=(NativeToPortable(native, false));
  requestedType_ = type;
  // Must come after the text is stored, which ResolveType reads, and before the closing '/' is
  // adjusted, since that '/' is one of the signs of a folder.
  resolvedType_ = ResolveType();

  CtbString& stored = *this;
  if (IsFolder()) {
    // The empty path stays empty: with a '/' it would name the root of the file system.
    if (!stored.IsEmpty() && !EndsWith(stored, u'/')) stored += u'/';
  } else if (EndsWith(stored, u'/')) {
    // A requested file type outweighs a closing '/' in the text, so the '/' is dropped.
    stored.Truncate(stored.GetLength() - 1);
  }
  while (stored.Left(2) == "./" && stored != "./") stored.Delete(0, 2);
  SetCreator(creator);
}

uint32_t CtbFileSpec::ResolveType() const {
  // The first answer wins: a requested type, then a folder found on disk, then a closing '/', then
  // the extension. An existing folder named "scans.tif" is therefore a folder and not an image.
  // With no type requested, building a non-empty path costs a file system query.
  if (requestedType_ != kFileTypeUnknown) return requestedType_;
  if (!IsEmpty() && plat::StatPath(StatablePath().ToStdString()) == plat::PathKind::Folder) {
    return kFileTypeFolder;
  }
  // Catches folders that do not exist yet, which the query above cannot recognise.
  if (EndsWith(*this, u'/')) return kFileTypeFolder;
  CtbString drive, directory, name, extension;
  CtbPath::Split(*this, drive, directory, name, extension);
  return CtbFileTypeTable::Global().Lookup(extension);
}

// ---- Codes -----------------------------------------------------------------------------------

void CtbFileSpec::SetCreator(uint32_t code) {
  // An unknown code on a file is replaced by the current default, while a folder keeps it as
  // unknown. This needs the type to be settled, so Build calls it last.
  creator_ = (code == kFileTypeUnknown && !IsFolder()) ? DefaultCreator() : code;
}

void CtbFileSpec::SetDefaultCreator(uint32_t code) { DefaultCreator() = code; }

// ---- The file system -------------------------------------------------------------------------

CtbString CtbFileSpec::GetNativePath() const { return ResolveVolumePath(PortableToNative(*this)); }

CtbString CtbFileSpec::StatablePath() const {
  CtbString native = GetNativePath();
  // A root keeps its separator: "C:\" (3 units) or "/".
  const int keep = CtbPath::IsWindowsForm(native) ? 3 : 1;
  // Folders are stored with a closing separator, which some systems' stat calls reject. "C:\pics\"
  // loses it, while "C:\" has just the 3 units to keep and stays whole.
  if (native.GetLength() > keep && (EndsWith(native, u'\\') || EndsWith(native, u'/'))) {
    native.Truncate(native.GetLength() - 1);
  }
  return native;
}

CtbString CtbFileSpec::GetStorablePath() const {
  CtbString native = PortableToNative(*this);
  // A mapped drive letter or a disc's letter can differ on another machine, so such paths are
  // rewritten by network name or volume label before they are stored. Other drives keep their
  // path.
  switch (plat::QueryDriveType(GetRoot(kNativeMode).ToStdString())) {
    case plat::DriveType::Remote:
      native = UniversalPath(native);
      break;
    case plat::DriveType::CdRom:
      native = VolumeLabelPath(native);
      break;
    default:
      break;
  }
  return NativeToPortable(native, IsFolder());
}

bool CtbFileSpec::Exists() const {
  if (IsEmpty()) return false;
  return plat::StatPath(StatablePath().ToStdString()) != plat::PathKind::Missing;
}

FILE* CtbFileSpec::Open(const char* mode) const {
  if (IsEmpty() || mode == nullptr) return nullptr;
  FILE* file = std::fopen(GetNativePath().ToStdString().c_str(), mode);
  // The type is applied after a successful open in a 'w' mode, when the file is new or emptied.
  // Append and read modes leave it alone. The caller closes the returned file.
  if (file != nullptr && std::strchr(mode, 'w') != nullptr) ApplyFileType();
  return file;
}

// ---- Relations between specifications ----------------------------------------------------------

CtbFileSpec CtbFileSpec::GetAbsolute() const {
  if (IsAbsolute()) return *this;
  CtbString full;
  // When no full path can be had, the specification comes back unchanged, so the result may still
  // be relative. On success the type and creator are not passed on to the new one.
  if (!CtbPath::GetFullPath(GetNativePath(), full)) return *this;
  return CtbFileSpec(full, false);
}

bool CtbFileSpec::operator==(const CtbFileSpec& other) const {
  const CtbString mine = GetAbsolute().GetNativePath();
  const CtbString theirs = other.GetAbsolute().GetNativePath();
  // One side on a file system that ignores case is enough to compare both without it. Types and
  // creators play no part in equality.
  if (CtbPath::ComparesWithoutCase(mine) || CtbPath::ComparesWithoutCase(theirs)) {
    return mine.EqualsNoCase(theirs);
  }
  return static_cast<const CtbString&>(mine) == static_cast<const CtbString&>(theirs);
}

bool CtbFileSpec::IsRoot() const {
  if (!IsFolder()) return false;
  return CtbFileSpec(GetRoot(kPortableMode), true) == *this;
}

CtbFileSpec CtbFileSpec::GetParent() const {
  if (IsEmpty()) return CtbFileSpec(CtbString(u"../"), true, kFileTypeFolder, kFileTypeUnknown);
  // A root is its own parent, so a loop that climbs must stop at IsRoot and not wait for an empty
  // path.
  if (IsRoot()) return *this;
  CtbString path = *this;
  // Cutting the last part off "../" would go down instead of up, so another step is added: "../"
  // becomes "../../".
  if (path.ReverseFind(u"../") == path.GetLength() - 3) {
    path += CtbString(u"../");
  } else {
    // The closing '/' goes first, so that in "a/b/" the last part to cut is "b" and not the empty
    // text after it.
    if (path.GetLength() > 1 && EndsWith(path, u'/')) path.Truncate(path.GetLength() - 1);
    path = CtbPath::GetDirectory(path);
  }
  return CtbFileSpec(path, true, kFileTypeFolder, kFileTypeUnknown);
}

CtbFileSpec CtbFileSpec::Combine(const CtbFileSpec& base, const CtbFileSpec& relative) {
  const CtbString& basePath = base;
  const CtbString& relativePath = relative;
  if (basePath.IsEmpty() || basePath == u"./") return relative;
  if (relativePath.IsEmpty() || relativePath == u"./") return base;
  const CtbString native = relative.IsFolder() ? ResolveRelativeDirectory(relative, base)
                                               : ResolveRelativePath(relative, base);
  // Passes the requested type and not the resolved one, so an unknown type is settled anew at the
  // combined location, where a folder may exist.
  return CtbFileSpec(native, false, relative.requestedType_, relative.creator_);
}

CtbFileSpec CtbFileSpec::MakeRelative(const CtbFileSpec& spec, const CtbString& base) {
  if (base.IsEmpty() || spec.IsEmpty()) return spec;
  // Both paths are compared in native form, so the base must be given in portable form. The
  // relative result is then read as portable.
  const CtbString native = PortableToNative(spec);
  const CtbString nativeBase = PortableToNative(base);
  const CtbString relative = spec.IsFolder() ? MakeRelativeDirectory(native, nativeBase)
                                             : MakeRelativePath(native, nativeBase);
  return CtbFileSpec(relative, true, spec.requestedType_, spec.creator_);
}

// ---- Parts -----------------------------------------------------------------------------------

void CtbFileSpec::Split(CtbString& root, CtbString& directory, CtbString& name,
                        CtbString& extension, int mode) const {
  // The split runs on the native form in both modes, but only native mode resolves the volume
  // first. Portable mode converts root and directory back as paths, and escapes name and extension
  // as plain names.
  SplitNative(mode == kNativeMode ? GetNativePath() : PortableToNative(*this), root, directory, name,
              extension);
  if (mode == kPortableMode) {
    root = NativeToPortable(root, true);
    directory = NativeToPortable(directory, true);
    name = EscapeName(name);
    extension = EscapeName(extension);
  }
  NormalizeParts(mode, root, directory, name, extension);
}

CtbString CtbFileSpec::GetRoot(int mode) const {
  CtbString root, directory, name, extension;
  Split(root, directory, name, extension, mode);
  return root;
}

CtbString CtbFileSpec::GetDirectory(int mode) const {
  CtbString root, directory, name, extension;
  Split(root, directory, name, extension, mode);
  return directory;
}

CtbString CtbFileSpec::GetFileName() const {
  CtbString root, directory, name, extension;
  Split(root, directory, name, extension, kPortableMode);
  return name + extension;
}

void CtbFileSpec::SetRoot(const CtbString& root, int mode) {
  CtbString oldRoot, directory, name, extension;
  Split(oldRoot, directory, name, extension, mode);
  *this = CtbFileSpec(root, directory, name + extension, mode == kPortableMode, requestedType_,
                      creator_);
}

void CtbFileSpec::SetDirectory(const CtbString& directory, int mode) {
  CtbString root, oldDirectory, name, extension;
  Split(root, oldDirectory, name, extension, mode);
  *this = CtbFileSpec(root, directory, name + extension, mode == kPortableMode, requestedType_,
                      creator_);
}

// The name must bring its own extension, since the old one is dropped: setting "b" on "a.tif"
// gives "b". A requested type is kept even if the new extension suggests another; an unknown one
// follows the new name.
void CtbFileSpec::SetFileName(const CtbString& name) {
  CtbString root, directory, oldName, extension;
  Split(root, directory, oldName, extension, kPortableMode);
  *this = CtbFileSpec(root, directory, name, true, requestedType_, creator_);
}
