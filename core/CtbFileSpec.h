#pragma once
// CtbFileSpec: a file or folder named by a portable path, with a four-character type code and a
// creator code. The string it derives from is the portable path: '/' separators, a trailing '/'
// for a folder, and for an absolute path a first component that is a drive ("/C:/Photos/a.jpg"),
// a network share ("/share|server/a.jpg") or a volume label. Names are escaped so that the bar can
// mark the share.
//
// On this system native paths are POSIX, and a POSIX absolute path is its own portable form (up to
// the escapes), so it round-trips unchanged. Windows-form paths (drive letters, "\\server\share",
// "\\???\LABEL") keep their rules so that project files written on Windows load; shares and volume
// labels map to no local drive here, so such paths stay as they are. A portable "/LABEL/..." is read
// as the POSIX path it also is.
#include <cstdint>
#include <cstdio>
#include <map>

#include "core/CtbString.h"

// Four characters in a 32-bit value, the first in the most significant byte ("TIFF" = 0x54494646).
constexpr uint32_t MakeFourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
constexpr uint32_t kFileTypeUnknown = MakeFourCharCode("????");
constexpr uint32_t kFileTypeFolder = MakeFourCharCode("???@");

// The process-wide map from extension ('.' included) to type code.
class CtbFileTypeTable {
 public:
  CtbFileTypeTable();
  // A '.' is put in front of a non-empty extension that lacks one; an existing entry takes the code.
  void Add(CtbString extension, uint32_t code);
  // The code of the first entry, in key order, equal to the extension without regard to case;
  // kFileTypeUnknown when none is.
  uint32_t Lookup(const CtbString& extension) const;

  static CtbFileTypeTable& Global();

 private:
  std::map<CtbString, uint32_t> codes_;
};

class CtbFileSpec : public CtbString {
 public:
  // Part modes of Split and its relatives.
  static constexpr int kNativeMode = 0;    // shares and volumes mapped to drives, native separators
  static constexpr int kPortableMode = 1;  // portable parts, names escaped

  CtbFileSpec();
  CtbFileSpec(const CtbString& path, bool isPortable, uint32_t type = kFileTypeUnknown,
              uint32_t creator = kFileTypeUnknown);
  CtbFileSpec(const CtbString& path, uint32_t type, uint32_t creator, bool isPortable);
  // root + directory + name (with its extension), each normalised first.
  CtbFileSpec(CtbString root, CtbString directory, CtbString name, bool isPortable, uint32_t type,
              uint32_t creator);
  CtbFileSpec(CtbString root, CtbString directory, CtbString name, uint32_t type, uint32_t creator,
              bool isPortable);

  uint32_t GetType() const { return resolvedType_; }
  bool IsFolder() const { return resolvedType_ == kFileTypeFolder; }
  uint32_t GetCreator() const { return creator_; }
  // Takes effect when the specification is next rebuilt.
  void SetType(uint32_t code) { requestedType_ = code; }
  // An unknown creator on a file takes the default creator.
  void SetCreator(uint32_t code);
  static void SetDefaultCreator(uint32_t code);

  bool IsAbsolute() const { return StartsWithSlash(*this); }
  bool IsRelative() const { return !IsAbsolute(); }
  CtbString GetNativePath() const;
  CtbString GetStorablePath() const;
  bool Exists() const;
  // fopen of the native path; null on failure.
  FILE* Open(const char* mode) const;
  bool ApplyFileType() const { return true; }

  CtbFileSpec GetAbsolute() const;
  // Same place: the native paths of both absolute forms, compared without regard to case for
  // Windows paths and exactly for POSIX ones.
  bool operator==(const CtbFileSpec& other) const;
  bool operator!=(const CtbFileSpec& other) const { return !(*this == other); }
  bool IsRoot() const;
  CtbFileSpec GetParent() const;
  static CtbFileSpec Combine(const CtbFileSpec& base, const CtbFileSpec& relative);
  static CtbFileSpec MakeRelative(const CtbFileSpec& spec, const CtbString& base);

  void Split(CtbString& root, CtbString& directory, CtbString& name, CtbString& extension,
             int mode) const;
  CtbString GetRoot(int mode) const;
  CtbString GetDirectory(int mode) const;
  CtbString GetFileName() const;
  void SetRoot(const CtbString& root, int mode);
  void SetDirectory(const CtbString& directory, int mode);
  void SetFileName(const CtbString& name);

  // Portable and native forms.
  static CtbString NativeToPortable(const CtbString& native, bool folder);
  static CtbString PortableToNative(const CtbString& portable);
  static CtbString ResolveVolumePath(const CtbString& native);
  static CtbString UniversalPath(const CtbString& native);
  static CtbString VolumeLabelPath(const CtbString& native);
  static CtbString EscapeName(const CtbString& text);
  static CtbString UnescapeName(const CtbString& text);
  static void SplitNative(const CtbString& path, CtbString& root, CtbString& directory,
                          CtbString& name, CtbString& extension);
  static void NormalizeParts(int mode, CtbString& root, CtbString& directory, CtbString& name,
                             CtbString& extension);
  static bool IsAbsoluteNative(const CtbString& native);
  static bool StartsWithSlash(const CtbString& portable);
  static int FindNoCase(const CtbString& text, const CtbString& pattern, int start);
  static CtbString ReplaceNoCase(const CtbString& text, const CtbString& oldText,
                                 const CtbString& newText, bool all);
  static CtbString ReplaceChar(const CtbString& text, char16_t from, char16_t to);
  static CtbString GetNativeDirectory(const CtbString& native);
  static CtbString GetNativeFileName(const CtbString& native);
  static CtbString ResolveRelativeDirectory(const CtbString& relative, const CtbString& base);
  static CtbString MakeRelativeDirectory(const CtbString& directory, const CtbString& base);
  static CtbString ResolveRelativePath(const CtbString& relative, const CtbString& basePath);
  static CtbString MakeRelativePath(const CtbString& path, const CtbString& basePath);

 private:
  void Build(const CtbString& path, bool isPortable, uint32_t type, uint32_t creator);
  uint32_t ResolveType() const;
  // The native path as stat takes it: one trailing separator removed, except from a root.
  CtbString StatablePath() const;

  uint32_t requestedType_ = kFileTypeUnknown;
  uint32_t resolvedType_ = kFileTypeUnknown;
  uint32_t creator_ = kFileTypeUnknown;
};
