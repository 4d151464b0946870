#pragma once
// Settings files of the INI kind: "[Section]" lines open sections, "key=value" lines inside them
// give values, lines starting with ';' are comments, other lines are ignored. Section and key
// names compare without case; surrounding blanks are trimmed, and a value wrapped in one pair of
// double quotes loses them. When a section or a key appears twice, the first one holds.
//
// The file is outside input: it is read whole only when it is no larger than kMaxFileSize, and a
// file holding a NUL byte, a line longer than kMaxLineLength or a section header without its ']'
// is refused as damaged (nothing of it is kept).
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace plat {

class IniFile {
 public:
  enum class Status { kOk, kMissing, kTooLarge, kDamaged };
  static constexpr size_t kMaxFileSize = size_t(1) << 20;
  static constexpr size_t kMaxLineLength = 4096;

  // Reads a file; anything read before is forgotten.
  Status Load(const std::string& path);
  // Reads a text as the content of a file.
  Status Parse(std::string_view text);
  Status GetStatus() const { return m_status; }
  // The 1-based line where a damaged text went wrong (0 when it did not).
  int GetErrorLine() const { return m_errorLine; }

  bool HasKey(std::string_view section, std::string_view key) const;
  // The value of a key, or the default; at most capacity - 1 characters of it are kept, as a
  // buffer of that capacity would hold (capacity 0 keeps all).
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                        size_t capacity = 0) const;
  // The value read as a decimal integer (optional sign, digits up to the first other character;
  // 0 without digits, limited to the int range), or the default when the key is missing.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;

 private:
  static std::string Lower(std::string_view text);
  std::map<std::string, std::map<std::string, std::string>> m_sections;
  Status m_status = Status::kMissing;
  int m_errorLine = 0;
};

}  // namespace plat
