/*
 * Parses INI text into a map of sections, each a map of keys to values, and answers lookups from
 * it. Load checks the size and hands the file's text to Parse, which fills a local map and moves
 * it into m_sections only after the last line, so a refused text leaves the object empty. Names
 * are lowered by the same helper when stored and when looked up, which is what makes lookups
 * ignore case. GetInt builds on HasKey and GetString.
 */
#include "platform/PlatIniFile.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>

#include "platform/PlatBoundedRead.h"

namespace plat {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string IniFile::Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

IniFile::Status IniFile::Load(const std::string& path) {
  m_sections.clear();
  m_errorLine = 0;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return m_status = Status::kMissing;
  // Refuses an oversized file before reading any of it; S_ISREG above has already turned away
  // folders and pipes, so st_size is a real length.
  if (static_cast<unsigned long long>(info.st_size) > kMaxFileSize) return m_status = Status::kTooLarge;
  // The file may have grown since it was measured.
  const BoundedRead file = ReadFileUpTo(path, kMaxFileSize);
  if (file.status == BoundedReadStatus::kTooLarge) return m_status = Status::kTooLarge;
  if (file.status != BoundedReadStatus::kRead) return m_status = Status::kMissing;
  return Parse(file.text);
}

IniFile::Status IniFile::Parse(std::string_view text) {
  m_sections.clear();
  m_errorLine = 0;
  if (text.size() > kMaxFileSize) return m_status = Status::kTooLarge;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::map<std::string, std::map<std::string, std::string>> sections;
  // Points at the map that receives keys, and stays null until the first section header, so keys
  // above it are dropped. Inserting further sections does not move std::map nodes, so the pointer
  // stays good.
  std::map<std::string, std::string>* current = nullptr;
  std::map<std::string, std::string> repeated;
  int lineNumber = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    start = end + 1;
    // The length is measured before trimming, so blanks and a trailing carriage return count
    // towards the limit.
    if (line.size() > kMaxLineLength || line.find('\0') != std::string_view::npos) {
      m_errorLine = lineNumber;
      return m_status = Status::kDamaged;
    }
    line = Trim(line);
    if (line.empty() || line.front() == ';') {
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) {
        m_errorLine = lineNumber;
        return m_status = Status::kDamaged;
      }
      const std::string name = Lower(Trim(line.substr(1, close - 1)));
      // A section seen before keeps what it had: the repeat is read into nothing.
      if (sections.count(name)) {
        repeated.clear();
        current = &repeated;
      } else {
        current = &sections[name];
      }
    } else if (current) {
      const size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        std::string_view value = Trim(line.substr(equals + 1));
        // Runs after trimming, so blanks inside the quotes survive. The size test leaves a lone
        // quote as it is, while a value of two quotes becomes empty.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // emplace does nothing when the key exists, which keeps the first value. The split is at
        // the first '=': "a=b=c" gives key "a" and value "b=c".
        current->emplace(Lower(Trim(line.substr(0, equals))), std::string(value));
      }
    }
    if (end == text.size()) break;
  }
  m_sections = std::move(sections);
  return m_status = Status::kOk;
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  auto s = m_sections.find(Lower(section));
  return s != m_sections.end() && s->second.count(Lower(key)) != 0;
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                               size_t capacity) const {
  std::string value(fallback);
  auto s = m_sections.find(Lower(section));
  if (s != m_sections.end()) {
    auto k = s->second.find(Lower(key));
    if (k != s->second.end()) value = k->second;
  }
  // The cut applies to the fallback too: with capacity 8, a value of ten characters keeps seven.
  if (capacity > 0 && value.size() > capacity - 1) value.resize(capacity - 1);
  return value;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  if (!HasKey(section, key)) return fallback;
  const std::string text = GetString(section, key, "");
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at 2147483648 on each digit keeps the next multiplication within long long
    // however many digits follow. The limit is one above INT_MAX so that "-2147483648" still gives
    // INT_MIN exactly, while the same digits without a sign are lowered to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

}  // namespace plat
