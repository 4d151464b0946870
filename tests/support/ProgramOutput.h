#pragma once
// Reading what a program or a script printed, line by line: a value stands on a line of its own
// after its key ("page 5", "dialog x 301"), and is found on any line, the first and the last (with
// or without its line end) included. Lines are matched whole, so that "closed 1" is never found
// inside "unclosed 12", and a line's "\r" before its "\n" is not part of it.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The lines of the output, without their ends; a last line without a "\n" counts, an empty output
// has none.
inline std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

// True when one of the output's lines is exactly `line`.
inline bool HasLine(const std::string& output, const std::string& line) {
  for (const std::string& l : OutputLines(output))
    if (l == line) return true;
  return false;
}

// True when one of the output's lines starts with `prefix`.
inline bool HasLineStarting(const std::string& output, const std::string& prefix) {
  for (const std::string& l : OutputLines(output))
    if (l.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// True when the lines follow one another, each whole, somewhere in the output (for the lines one
// program writes one after the other).
inline bool HasLinesInARow(const std::string& output, const std::vector<std::string>& wanted) {
  const std::vector<std::string> lines = OutputLines(output);
  if (wanted.empty()) return true;
  for (size_t i = 0; i + wanted.size() <= lines.size(); ++i) {
    size_t k = 0;
    while (k < wanted.size() && lines[i + k] == wanted[k]) ++k;
    if (k == wanted.size()) return true;
  }
  return false;
}

// What follows the key and a space on every line that starts with them, in order; the key may
// itself hold spaces ("dialog x").
inline std::vector<std::string> ValuesOf(const std::string& output, const std::string& key) {
  std::vector<std::string> values;
  const std::string start = key + " ";
  for (const std::string& l : OutputLines(output))
    if (l.compare(0, start.size(), start) == 0) values.push_back(l.substr(start.size()));
  return values;
}

// What follows the key and a space on the first line that starts with them; nothing when no line
// does.
inline std::optional<std::string> ValueOf(const std::string& output, const std::string& key) {
  const std::vector<std::string> values = ValuesOf(output, key);
  if (values.empty()) return std::nullopt;
  return values.front();
}

// The value of a "label: value" field (as xwininfo prints them: "  Map State: IsViewable") on the
// first line that, leading blanks passed over, starts with the label and a colon; the value's own
// leading blanks are passed over. Empty when no line has the field.
inline std::string FieldOf(const std::string& output, const std::string& label) {
  const std::string start = label + ":";
  for (const std::string& l : OutputLines(output)) {
    const size_t text = l.find_first_not_of(" \t");
    if (text == std::string::npos || l.compare(text, start.size(), start) != 0) continue;
    const size_t value = l.find_first_not_of(" \t", text + start.size());
    return value == std::string::npos ? std::string() : l.substr(value);
  }
  return std::string();
}

// The whole number that starts the value of ValueOf; `otherwise` when there is no such line or the
// value does not start with a number.
inline long long NumberOf(const std::string& output, const std::string& key, long long otherwise = -1) {
  const std::optional<std::string> value = ValueOf(output, key);
  if (!value) return otherwise;
  const char* begin = value->c_str();
  char* end = nullptr;
  const long long n = std::strtoll(begin, &end, 10);
  return end == begin ? otherwise : n;
}

}  // namespace testsupport
