#include "core/CtbMessageServer.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/CtbBuiltInMessages.h"
#include "platform/PlatMessagePrompter.h"

namespace {

// A message line holds at most this many bytes before its line feed. Longer lines are skipped
// whole: cutting one could split a multibyte character or leave a truncated translation behind.
constexpr size_t kMaxLineBytes = 1022;

// The set trimmed off lines, texts and stored messages.
const char16_t kBlanks[] = u" \t\n";

const char kInvalidMessageFile[] =
    "Invalid message file. The application will revert to default language settings (English).";

enum class LineResult { kLine, kTooLong, kEnd };

// Reads the next line without its line feed. A carriage return before the line feed (or before the
// end of the file) is dropped, so files written with Windows line ends read like any other. Only
// what a valid line can hold is kept in memory, however long the line is.
LineResult ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::getc(file);
  if (c == EOF) return LineResult::kEnd;
  // Room for the longest line and its carriage return, plus one byte that marks it as too long.
  const size_t keep = kMaxLineBytes + 2;
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    if (line.size() < keep) line.push_back(static_cast<char>(c));
  }
  if (line.size() < keep && !line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > kMaxLineBytes ? LineResult::kTooLong : LineResult::kLine;
}

// Opens a message file for reading; null when it cannot be opened or is not a file (a folder opens
// for reading on this system but holds no lines).
std::FILE* OpenMessageFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Editors that save UTF-8 may put a byte-order mark before the first line; it is no part of the
// line, whose id would otherwise not be read.
void SkipByteOrderMark(std::FILE* file) {
  unsigned char head[3];
  if (std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 0xEF && head[1] == 0xBB &&
      head[2] == 0xBF)
    return;
  std::rewind(file);
}

bool IsCSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' ||
         unit == u'\r';
}

// The id at the start of a line, read as the C library's atoi reads it: leading white space, an
// optional sign, decimal digits, anything after them ignored. 0 when there are no digits, and for
// a number outside the 32-bit range, which no message can carry.
int32_t ParseId(const CtbString& line, int end) {
  int i = 0;
  while (i < end && IsCSpace(line.GetAt(i))) ++i;
  bool negative = false;
  if (i < end && (line.GetAt(i) == u'+' || line.GetAt(i) == u'-')) {
    negative = line.GetAt(i) == u'-';
    ++i;
  }
  int64_t value = 0;
  for (; i < end && line.GetAt(i) >= u'0' && line.GetAt(i) <= u'9'; ++i) {
    value = value * 10 + (line.GetAt(i) - u'0');
    if (value > int64_t{INT32_MAX} + 1) return 0;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

// Replaces each backslash followed by a lower-case 'n' with a line feed; nothing else is an escape.
CtbString Unescape(const CtbString& text) {
  std::u16string units;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    char16_t unit = text.GetAt(i);
    if (unit == u'\\' && i + 1 < length && text.GetAt(i + 1) == u'n') {
      units.push_back(u'\n');
      ++i;
    } else {
      units.push_back(unit);
    }
  }
  return CtbString(units);
}

}  // namespace

CtbMessageServer& CtbMessageServer::GetInstance() {
  static CtbMessageServer instance;
  return instance;
}

CtbMessageServer::~CtbMessageServer() = default;

CtbString CtbMessageServer::GetMessage(int id) const {
  auto found = messages_.find(id);
  return found != messages_.end() ? found->second : CtbString();
}

bool CtbMessageServer::FindMessage(int id, CtbString& text) const {
  auto found = messages_.find(id);
  if (found == messages_.end()) return false;
  text = found->second;
  return true;
}

void CtbMessageServer::SetMessage(int id, const CtbString& text) {
  CtbString& stored = messages_[id];
  stored = text;
  stored.TrimLeft(CtbString(kBlanks));
}

void CtbMessageServer::Clear() {
  messages_.clear();
}

bool CtbMessageServer::LoadFile(const CtbString& path) {
  Clear();
  return ReadFile(path, true);
}

bool CtbMessageServer::ReadFile(const CtbString& path, bool overwrite) {
  CtbString narrowPath = path;
  std::FILE* file = OpenMessageFile(narrowPath.ToMultiByte());
  if (file == nullptr) return false;

  SkipByteOrderMark(file);
  const CtbString blanks(kBlanks);
  std::string bytes;
  for (LineResult result; (result = ReadLine(file, bytes)) != LineResult::kEnd;) {
    if (result == LineResult::kTooLong) continue;
    // The line ends at its first zero byte.
    CtbString line(bytes.c_str());
    line.TrimLeft(blanks);
    line.TrimRight(blanks);
    if (line.GetLength() < 2) continue;
    if (line.GetAt(0) == u'/' && line.GetAt(1) == u'/') continue;

    int separator = line.Find(CtbString(u" "), 0);
    if (separator < 0) separator = line.Find(CtbString(u"\t"), 0);
    if (separator < 0) continue;

    int32_t id = ParseId(line, separator);
    if (id == 0) continue;
    if (!overwrite && messages_.count(id) != 0) continue;

    CtbString text = line.Mid(separator + 1, -1);
    text.TrimLeft(blanks);
    // Stored as read: a text that begins with an escaped line feed keeps it.
    messages_[id] = Unescape(text);
  }
  std::fclose(file);
  return true;
}

bool ValidateMessageTable() {
  if (HasAllDefaultMessages()) return true;
  CtbMessageServer::GetInstance().Clear();
  RegisterDefaultMessages();
  // This text cannot come from the table: the table is what failed.
  plat::CurrentMessagePrompter().Prompt(kInvalidMessageFile, plat::kPromptIconExclamation,
                                        plat::kPromptButtonsOk, 1, plat::kPromptNoHelpContext);
  return false;
}
