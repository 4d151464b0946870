/*
 * Keeps keys and their named values in one text file and holds none of them in memory between
 * calls. Each query or change parses the whole file into a map of maps through Read; a change
 * edits that map and hands it to Write, which replaces the file. Read and Write must agree on the
 * line format, so the escaping and hex helpers come in pairs that undo one another. A failed Read
 * stops a change before Write, so a store that exists but cannot be read is not overwritten.
 */
#include "platform/PlatRegistry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/PlatBoundedRead.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"
#include "platform/PlatReplacingFile.h"

namespace plat {
namespace {

// The store is text: "K name" opens a key, "V name type hex" holds one value of the key above it.
// Names are written with '%' escapes for '%', spaces and control bytes, so any name reads back.
std::string EscapeName(const std::string& name) {
  // The loop takes bytes as unsigned, so those from 0x80 up are neither mistaken for control bytes
  // nor used as a negative index here. "A B" becomes "A%20B", which keeps the name one field when
  // Read splits the line at spaces.
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if (c <= ' ' || c == '%' || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  // An empty name would leave no field on the line, so it is written as a lone "%". No other name
  // can give that, since a real '%' is written "%25".
  return out.empty() ? std::string("%") : out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool UnescapeName(const std::string& text, std::string& out) {
  out.clear();
  if (text == "%") return true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two digits after the '%'; a name cut off inside one is refused, and Read
    // then skips its line.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool DecodeHex(const std::string& text, std::vector<unsigned char>& bytes) {
  // "-" stands for no bytes, because an empty field could not be told from a missing one.
  if (text == "-") {
    bytes.clear();
    return true;
  }
  if (text.size() % 2 != 0) return false;
  bytes.resize(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    // The bytes may be partly filled at this point; the caller drops the value when the result is
    // false.
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return true;
}

std::string EncodeHex(const std::vector<unsigned char>& bytes) {
  static const char* kHex = "0123456789abcdef";
  if (bytes.empty()) return "-";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

RegistryStore::RegistryStore(std::string path) : m_path(std::move(path)) {}

std::string RegistryStore::DefaultPath() {
  const std::string folder = ConfigFolder();
  if (folder.empty()) return std::string();
  // For a folder /a/b/c the loop tries /a and /a/b, and the call after it makes /a/b/c. The search
  // starts at position 1 to pass over the root slash. Failures to make a folder are not reported
  // here; they show up when the store is written.
  if (StatPath(folder) == PathKind::Missing) {
    // Parents first: the settings folder may sit several levels below an existing one.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
      if (StatPath(folder.substr(0, slash)) == PathKind::Missing) MakeFolder(folder.substr(0, slash));
    MakeFolder(folder);
  }
  return folder + "/registry";
}

// Every key passes through here before lookup or storage, so "Software\Maker\" and
// "software\maker" reach the same entry. Value names are not folded and must match exactly.
std::string RegistryStore::Fold(const std::string& key) {
  std::string folded = key;
  for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
  while (!folded.empty() && folded.back() == '\\') folded.pop_back();
  return folded;
}

bool RegistryStore::Read(Keys& keys) const {
  keys.clear();
  // Larger than any store written here: refused whole, never read in part (nor replaced).
  const BoundedRead file = ReadFileUpTo(m_path, kMaxFileSize);
  // A missing file counts as an empty store, which lets the first SetValue create it. A file that
  // is there but cannot be opened is a failure instead.
  if (file.status == BoundedReadStatus::kCannotOpen) return StatPath(m_path) == PathKind::Missing;
  if (file.status != BoundedReadStatus::kRead) return false;
  std::istringstream lines(file.text);
  std::string line;
  // Points into the map while more keys are added; this holds because std::map does not move its
  // elements on insertion.
  Key* current = nullptr;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string tag, name;
    fields >> tag >> name;
    std::string decoded;
    if (tag == "K" && UnescapeName(name, decoded)) {
      // A key listed twice is merged into one entry, and for a repeated value name the later line
      // wins.
      current = &keys[Fold(decoded)];
    } else if (tag == "V" && current && UnescapeName(name, decoded)) {
      uint32_t type = 0;
      std::string hex;
      fields >> type >> hex;
      RegistryValue value;
      // Any type number other than kDword is read as kString, and the next Write stores it as
      // that.
      value.type = type == uint32_t(RegistryType::kDword) ? RegistryType::kDword : RegistryType::kString;
      // The stream test fails when the type is not a number or the hex field is missing, so such a
      // line adds no value.
      if (fields && DecodeHex(hex, value.bytes)) (*current)[decoded] = std::move(value);
    }
    // Anything else is a damaged line: it is skipped, the rest of the store still reads.
  }
  return true;
}

bool RegistryStore::Write(const Keys& keys) const {
  if (m_path.empty()) return false;
  std::ostringstream text;
  for (const auto& [key, values] : keys) {
    text << "K " << EscapeName(key) << "\n";
    for (const auto& [name, value] : values)
      text << "V " << EscapeName(name) << ' ' << uint32_t(value.type) << ' ' << EncodeHex(value.bytes) << "\n";
  }
  // A store the next read would refuse is not written.
  if (text.str().size() > kMaxFileSize) return false;
  return ReplaceFileContents(m_path, text.str()).empty();
}

bool RegistryStore::OpenKey(const std::string& key, bool create) {
  Keys keys;
  if (!Read(keys)) return false;
  if (keys.count(Fold(key))) return true;
  if (!create) return false;
  // Indexing alone inserts the key with no values; Write then gives it a "K" line of its own, so
  // an empty key lasts.
  keys[Fold(key)];
  return Write(keys);
}

std::optional<RegistryValue> RegistryStore::QueryValue(const std::string& key, const std::string& name) const {
  Keys keys;
  if (!Read(keys)) return std::nullopt;
  const auto k = keys.find(Fold(key));
  if (k == keys.end()) return std::nullopt;
  const auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

bool RegistryStore::SetValue(const std::string& key, const std::string& name, const RegistryValue& value) {
  Keys keys;
  if (!Read(keys)) return false;
  keys[Fold(key)][name] = value;
  return Write(keys);
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  Keys keys;
  if (!Read(keys)) return false;
  const auto k = keys.find(Fold(key));
  // Nothing is written when there was nothing to remove. A key that loses its last value stays in
  // the store.
  if (k == keys.end() || k->second.erase(name) == 0) return false;
  return Write(keys);
}

}  // namespace plat
