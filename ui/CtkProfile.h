#pragma once
// The application's profile: framework settings kept between runs, as sections of named values
// that keep their types (32-bit integers and strings). The profile is one text file in the user's
// settings folder, named after the application's profile name; every write saves the whole file
// (a new file renamed over the old one, so a failed save keeps the previous profile).
//
// File format, one line each: "[section]" opens a section; "name=i:123" or "name=s:text" is a value
// of that section. In names and texts a backslash escapes a backslash, "=", "[", "]" and stands for
// a line feed ("\n"), carriage return ("\r") or NUL ("\0"), so that every value read is written
// back whole. Unreadable lines are skipped. A file larger than kMaxFileSize is refused whole, and a
// save that would make one is not written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "core/CtbString.h"

class CtkProfile {
 public:
  static constexpr size_t kMaxFileSize = size_t(1) << 20;

  // A profile kept in a file; nothing is read until Load.
  explicit CtkProfile(std::string path);
  // The file of a profile name in the settings folder: characters that could leave the folder
  // ("/", and a name of only dots) become "_".
  static std::string PathForName(const CtbString& profileName);

  // Reads the file; a missing file is an empty profile (true). False when it cannot be read.
  bool Load();
  const std::string& GetPath() const { return m_path; }

  CtbString GetString(const CtbString& section, const CtbString& entry, const CtbString& fallback) const;
  int32_t GetInt(const CtbString& section, const CtbString& entry, int32_t fallback) const;
  // Sets the value and saves the file; false when the file could not be written (the value is
  // still kept for this run).
  bool WriteString(const CtbString& section, const CtbString& entry, const CtbString& value);
  bool WriteInt(const CtbString& section, const CtbString& entry, int32_t value);

 private:
  using Value = std::variant<int32_t, std::string>;
  bool Save() const;

  std::string m_path;
  // Section, then entry, in UTF-8.
  std::map<std::string, std::map<std::string, Value>> m_values;
};
