/*
 * Holds a profile, sections of entries that are strings or 32-bit integers, in memory and in a
 * text file. Section lines look like [name], entries like name=i:5 or name=s:text, with special
 * characters escaped. Load replaces the values in memory, the getters read only those, and each
 * write saves the whole file. Load therefore has to come before the first write, or the file is
 * replaced by just the entries written since.
 */
#include "ui/CtkProfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/PlatBoundedRead.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatReplacingFile.h"

namespace {

std::string Utf8(const CtbString& text) { return static_cast<const char*>(text); }

// Keeps each name and value on one line and free of bare delimiters: "a=b" becomes "a\=b". An
// entry name that begins with '[' is written with a backslash first, so Load does not take it for
// a section.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      case '=': out += "\\="; break;
      case '[': out += "\\["; break;
      case ']': out += "\\]"; break;
      default: out += c;
    }
  }
  return out;
}

constexpr int kToTheEnd = -1;

// Reads an escaped run up to an unescaped `stop` (or the end; kToTheEnd reads the rest of the
// line); `pos` ends after the stop.
std::string Unescape(const std::string& line, size_t& pos, int stop) {
  std::string out;
  while (pos < line.size()) {
    const char c = line[pos++];
    // The cast matters: as a signed char the byte 0xFF would be -1, equal to kToTheEnd, and would
    // cut the text short.
    if (static_cast<unsigned char>(c) == stop) return out;
    if (c != '\\' || pos >= line.size()) {
      out += c;
      continue;
    }
    const char e = line[pos++];
    // Any other escaped character stands for itself, which covers the backslash, '=' and the
    // brackets.
    out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
  }
  return out;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  std::string partial;
  std::stringstream parts(folder);
  std::string part;
  if (folder[0] == '/') partial = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    partial += part;
    // Builds the path step by step: "/a/b" makes "/a", then "/a/b". A name that exists already is
    // no failure.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    partial += '/';
  }
  return true;
}

}  // namespace

CtkProfile::CtkProfile(std::string path) : m_path(std::move(path)) {}

std::string CtkProfile::PathForName(const CtbString& profileName) {
  std::string name = Utf8(profileName);
  // Keeps the name a single path component; "a/b" and "a_b" thus share one file.
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  // True for an empty name too, which becomes "_"; ".." becomes "_..".
  if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return plat::ConfigFolder() + "/" + name + ".profile";
}

bool CtkProfile::Load() {
  m_values.clear();
  // Larger than any profile written here: refused whole, never read in part.
  const plat::BoundedRead file = plat::ReadFileUpTo(m_path, kMaxFileSize);
  // A missing file counts as an empty profile. errno has to be read right after the call, before
  // anything else can change it.
  if (file.status == plat::BoundedReadStatus::kCannotOpen) return errno == ENOENT;
  if (file.status != plat::BoundedReadStatus::kRead) return false;
  std::istringstream lines(file.text);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t pos = 0;
    if (line[0] == '[') {
      pos = 1;
      section = Unescape(line, pos, ']');
      continue;
    }
    const std::string entry = Unescape(line, pos, '=');
    // In "size=i:5" pos is 5 after the '=', with the type at 5, the colon at 6 and the value from
    // 7. A line without '=' leaves pos at its end and is skipped.
    if (pos + 2 > line.size() || line[pos + 1] != ':') continue;
    const char type = line[pos];
    pos += 2;
    if (type == 'i') {
      int32_t value = 0;
      const auto [end, error] = std::from_chars(line.data() + pos, line.data() + line.size(), value);
      // The number must fill the rest of the line, else the entry is dropped. A repeated entry
      // takes the last value.
      if (error == std::errc() && end == line.data() + line.size()) m_values[section][entry] = value;
    } else if (type == 's') {
      m_values[section][entry] = Unescape(line, pos, kToTheEnd);
    }
  }
  return true;
}

CtbString CtkProfile::GetString(const CtbString& section, const CtbString& entry, const CtbString& fallback) const {
  const auto s = m_values.find(Utf8(section));
  if (s == m_values.end()) return fallback;
  const auto e = s->second.find(Utf8(entry));
  if (e == s->second.end()) return fallback;
  if (const auto* text = std::get_if<std::string>(&e->second)) return CtbString(text->c_str());
  CtbString number;
  number.FormatInt(std::get<int32_t>(e->second));
  return number;
}

int32_t CtkProfile::GetInt(const CtbString& section, const CtbString& entry, int32_t fallback) const {
  const auto s = m_values.find(Utf8(section));
  if (s == m_values.end()) return fallback;
  const auto e = s->second.find(Utf8(entry));
  if (e == s->second.end()) return fallback;
  if (const auto* value = std::get_if<int32_t>(&e->second)) return *value;
  // A string read as a number, as the profile reader of the original system does.
  const std::string& text = std::get<std::string>(e->second);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12px" gives 12 and "abc" gives 0; the fallback is only for entries that do not exist.
  return error == std::errc() ? value : 0;
}

bool CtkProfile::WriteString(const CtbString& section, const CtbString& entry, const CtbString& value) {
  // The value in memory is changed even when saving fails and false is answered.
  m_values[Utf8(section)][Utf8(entry)] = Utf8(value);
  return Save();
}

bool CtkProfile::WriteInt(const CtbString& section, const CtbString& entry, int32_t value) {
  m_values[Utf8(section)][Utf8(entry)] = value;
  return Save();
}

bool CtkProfile::Save() const {
  const size_t slash = m_path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(m_path.substr(0, slash))) return false;
  // Written from memory alone, so lines that Load skipped are gone after a save.
  std::string text;
  for (const auto& [section, entries] : m_values) {
    text += "[" + Escape(section) + "]\n";
    for (const auto& [entry, value] : entries) {
      text += Escape(entry) + "=";
      if (const auto* number = std::get_if<int32_t>(&value)) text += "i:" + std::to_string(*number);
      else text += "s:" + Escape(std::get<std::string>(value));
      text += "\n";
    }
  }
  // A profile the next load would refuse is not written.
  if (text.size() > kMaxFileSize) return false;
  return plat::ReplaceFileContents(m_path, text).empty();
}
