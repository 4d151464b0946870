/*
 * Implements a string value around one UTF-16 buffer, text_, which searches, edits and comparisons
 * work on directly. Narrow input is converted by AssignNarrow into a separate buffer before
 * anything is replaced; narrow output is built by ToStdString, and ToMultiByte keeps a copy of
 * that in narrow_, which the string owns. Assignments and the destructor release that copy through
 * DropNarrowCopy, whereas in-place edits leave it alone. Write and Read exchange the units with a
 * binary file without going through the narrow encoding.
 */
#include "core/CtbString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "platform/PlatText.h"

namespace {

// Shifts only A to Z, by 32, so the result does not depend on the locale: 'A' (65) becomes 'a'
// (97), while an accented capital stays as it is.
char16_t LowerUnit(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

char16_t UpperUnit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

bool InSet(char16_t unit, const std::u16string& set) {
  return set.find(unit) != std::u16string::npos;
}

void ThrowOutOfRange(const char* what) { throw std::out_of_range(what); }

// Shifting the unsigned value fixes the byte order whatever the machine's own is: 258 is written
// as 2, 1, 0, 0.
bool WriteLittleEndian32(FILE* file, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                            static_cast<unsigned char>(bits >> 16),
                            static_cast<unsigned char>(bits >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

}  // namespace

CtbString::CtbString(const char* text) { AssignNarrow(text); }

CtbString::CtbString(const std::string& text) { AssignNarrow(text.c_str()); }

CtbString::CtbString(const char16_t* text) {
  // A null pointer gives the empty text; std::u16string itself must not be given one.
  if (text != nullptr) text_ = text;
}

CtbString::CtbString(const std::u16string& text) : text_(text) {}

// Only the text is copied. narrow_ starts as null in the new object, so two strings never own, and
// later free, the same buffer.
CtbString::CtbString(const CtbString& other) : text_(other.text_) {}

CtbString::CtbString(CtbString&& other) noexcept : text_(std::move(other.text_)) {
  // A moved-from std::u16string holds an unspecified value, so clearing it makes the source
  // reliably empty.
  other.text_.clear();
}

CtbString::CtbString(int count, char16_t unit) {
  // Cast to size_t, a negative count would turn into a huge one, hence the test before the cast.
  if (count < 0) throw std::length_error("CtbString: negative count");
  text_.assign(static_cast<size_t>(count), unit);
}

CtbString::CtbString(int count, char ch) {
  const char single[2] = {ch, '\0'};
  std::u16string converted;
  // This test comes before the one on count, so a byte that does not convert gives the empty text
  // even with a negative count. A ch of 0 makes single an empty C string, which yields no unit.
  if (!plat::UserNarrowToUtf16(single, converted) || converted.size() != 1) return;
  if (count < 0) throw std::length_error("CtbString: negative count");
  text_.assign(static_cast<size_t>(count), converted[0]);
}

CtbString::~CtbString() { DropNarrowCopy(); }

CtbString& CtbString::operator=(const char* text) {
  // The text may be this string's own narrow copy: convert it before that copy is freed.
  AssignNarrow(text);
  return *this;
}

CtbString& CtbString::operator=(const std::string& text) {
  AssignNarrow(text.c_str());
  return *this;
}

CtbString& CtbString::operator=(const char16_t* text) {
  DropNarrowCopy();
  if (text == nullptr) {
    text_.clear();
  } else {
    text_ = std::u16string(text);  // the text may be this string's own units
  }
  return *this;
}

CtbString& CtbString::operator=(const std::u16string& text) {
  DropNarrowCopy();
  text_ = text;
  return *this;
}

CtbString& CtbString::operator=(const CtbString& other) {
  DropNarrowCopy();
  if (this != &other) text_ = other.text_;
  return *this;
}

CtbString& CtbString::operator=(CtbString&& other) noexcept {
  DropNarrowCopy();
  // Without this test, assigning a string to itself would end with its text cleared.
  if (this != &other) {
    text_ = std::move(other.text_);
    other.text_.clear();
  }
  return *this;
}

void CtbString::AssignNarrow(const char* text) {
  // Conversion stops at the first 0 byte, as for any C string. A byte that does not decode is kept
  // as a unit of its own (an escape that turns back into the byte), so that a file name that is not
  // valid text in the user's encoding still names its file when converted back.
  std::u16string converted;
  plat::NarrowToUtf16KeepingBytes(text, converted);
  DropNarrowCopy();
  text_ = std::move(converted);
}

// Const because ToMultiByte is; narrow_ is mutable for that. Setting it to null keeps a second
// call from freeing the buffer again, and delete[] on null does nothing.
void CtbString::DropNarrowCopy() const {
  delete[] narrow_;
  narrow_ = nullptr;
}

char16_t CtbString::GetAt(int index) const {
  // An index equal to the length passes, since c_str() has its terminating 0 there.
  if (index < 0 || static_cast<size_t>(index) > text_.size()) return 0;
  return text_.c_str()[index];
}

char16_t& CtbString::OutOfRangeUnit() {
  // Clears what an earlier caller may have written, so each out-of-range access starts from 0.
  // References handed out before refer to this same unit.
  outOfRange_ = 0;
  return outOfRange_;
}

// Although const, this replaces narrow_, so two threads must not call it on the same string at
// once. The implicit conversion to const char* comes through here too.
const char* CtbString::ToMultiByte() const {
  DropNarrowCopy();
  std::string converted = ToStdString();
  narrow_ = new char[converted.size() + 1];
  std::memcpy(narrow_, converted.c_str(), converted.size() + 1);
  return narrow_;
}

std::string CtbString::ToStdString() const {
  // Escapes of bytes that did not decode give those bytes back.
  std::string converted;
  if (!plat::Utf16ToNarrowKeepingBytes(text_, converted)) converted.clear();
  return converted;
}

double CtbString::ToDouble() const { return plat::ParseDoubleInCLocale(ToStdString().c_str()); }

int CtbString::ToInt() const { return plat::ParseIntInCLocale(ToStdString().c_str()); }

CtbString& CtbString::Format(const char* format, ...) {
  // The formatted text is measured first and held in a buffer of its own size, so no length of
  // output can overrun it.
  std::string formatted;
  va_list arguments;
  va_start(arguments, format);
  // An argument may be this string's own narrow copy, as in s.Format("%s", s.ToMultiByte()). It is
  // still alive here, because the copy is dropped only after the output is complete.
  bool ok = plat::FormatInCLocale(formatted, format, arguments);
  va_end(arguments);
  if (ok) {
    AssignNarrow(formatted.c_str());
  } else {
    // A failed format leaves the string empty, not with its previous text.
    DropNarrowCopy();
    text_.clear();
  }
  return *this;
}

CtbString& CtbString::FormatInt(int value) { return Format("%d", value); }

// %lf prints six decimals: 1.5 becomes "1.500000".
CtbString& CtbString::FormatDouble(double value) { return Format("%lf", value); }

CtbString& CtbString::operator+=(const CtbString& other) {
  // narrow_ is not touched, so a pointer obtained earlier from ToMultiByte still reads the text as
  // it was before the append.
  text_ += other.text_;
  return *this;
}

CtbString& CtbString::operator+=(char16_t unit) {
  text_ += unit;
  return *this;
}

void CtbString::MakeUpper() {
  for (char16_t& unit : text_) unit = UpperUnit(unit);
}

void CtbString::MakeLower() {
  for (char16_t& unit : text_) unit = LowerUnit(unit);
}

bool CtbString::operator==(const char* other) const { return *this == CtbString(other); }

bool CtbString::operator==(const std::string& other) const { return *this == CtbString(other); }

bool CtbString::operator==(const char16_t* other) const {
  // Null compares as the empty text, matching the constructor.
  return text_ == (other != nullptr ? other : u"");
}

bool CtbString::EqualsNoCase(const CtbString& other) const {
  // Equal lengths let the loop index both texts with one counter.
  if (text_.size() != other.text_.size()) return false;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (LowerUnit(text_[i]) != LowerUnit(other.text_[i])) return false;
  }
  return true;
}

// A start equal to the length is allowed and gives the empty text. On "abcdef", Mid(2, 3) gives
// "cde", Mid(4, 10) gives "ef" and Mid(7) throws.
CtbString CtbString::Mid(int first, int count) const {
  if (first < 0 || static_cast<size_t>(first) > text_.size()) ThrowOutOfRange("CtbString::Mid");
  size_t length = count < 0 ? std::u16string::npos : static_cast<size_t>(count);
  return CtbString(text_.substr(static_cast<size_t>(first), length));
}

CtbString CtbString::Left(int count) const { return Mid(0, count); }

// A count above the length gives the whole text: 3 units and a count of 10 make start -7, raised
// to 0. A negative count puts start past the end and throws, unlike in Left, where it takes
// everything. The 64-bit type keeps the subtraction from overflowing.
CtbString CtbString::Right(int count) const {
  long long start = static_cast<long long>(text_.size()) - count;
  if (start > static_cast<long long>(text_.size())) ThrowOutOfRange("CtbString::Right");
  return Mid(static_cast<int>(std::max(start, 0LL)), kToEnd);
}

int CtbString::Find(const CtbString& pattern, int start) const {
  const int length = GetLength();
  const int patternLength = pattern.GetLength();
  // An empty pattern matches right at start, even at the end of the text.
  if (patternLength == 0) return (start >= 0 && start <= length) ? start : -1;
  if (start < 0 || start >= length || length - start < patternLength) return -1;
  size_t found = text_.find(pattern.text_, static_cast<size_t>(start));
  return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

// fromEnd sets the last index where a match may begin, length - fromEnd - 1. For "abc" in
// "abcabc", fromEnd 0 sets no limit and finds 3; fromEnd 3 gives limit 2 and finds 0; fromEnd 6
// gives -1, which again means no limit, and finds 3.
int CtbString::ReverseFind(const CtbString& pattern, int fromEnd) const {
  const long long length = GetLength();
  const long long patternLength = pattern.GetLength();
  long long limit = fromEnd == 0 ? -1 : length - fromEnd - 1;
  const bool limited = limit >= 0;  // a limit below 0 wraps to no limit at all
  if (patternLength == 0) return static_cast<int>(limited && limit <= length ? limit : length);
  if (patternLength > length) return -1;
  // The last index at which the whole pattern still fits.
  long long begin = length - patternLength;
  if (limited) begin = std::min(begin, limit);
  size_t found = text_.rfind(pattern.text_, static_cast<size_t>(begin));
  return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int CtbString::FindOneOf(const CtbString& set, int start) const {
  if (set.IsEmpty() || start < 0 || start >= GetLength()) return -1;
  size_t found = text_.find_first_of(set.text_, static_cast<size_t>(start));
  return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int CtbString::ReverseFindOneOf(const CtbString& set, int start) const {
  if (set.IsEmpty() || IsEmpty()) return -1;
  int last = GetLength() - 1;
  // A negative start means the last unit, and one past the end is lowered to it, whereas FindOneOf
  // answers -1 for both.
  if (start >= 0) last = std::min(start, last);
  for (int i = last; i >= 0; --i) {
    if (InSet(text_[static_cast<size_t>(i)], set.text_)) return i;
  }
  return -1;
}

int CtbString::FindNotOneOf(const CtbString& set, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  // No unit belongs to an empty set, so the first one examined already qualifies.
  if (set.IsEmpty()) return start;
  size_t found = text_.find_first_not_of(set.text_, static_cast<size_t>(start));
  return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

void CtbString::Empty() { text_.clear(); }

void CtbString::Truncate(int position) {
  // Besides rejecting bad positions, this keeps resize from lengthening the text with 0 units.
  if (position < 0 || static_cast<size_t>(position) > text_.size()) {
    ThrowOutOfRange("CtbString::Truncate");
  }
  text_.resize(static_cast<size_t>(position));
}

void CtbString::Delete(int index, int count) {
  if (index < 0 || static_cast<size_t>(index) > text_.size()) ThrowOutOfRange("CtbString::Delete");
  size_t length = count < 0 ? std::u16string::npos : static_cast<size_t>(count);
  // erase stops at the end of the text, so a count that is too large is harmless: Delete(4, 10) on
  // "abcdef" leaves "abcd".
  text_.erase(static_cast<size_t>(index), length);
}

void CtbString::TrimLeft(CtbString set) {
  if (set.IsEmpty()) return;
  // The set is a collection of units, not a prefix: trimming "yxxa" with "xy" leaves "a".
  size_t first = text_.find_first_not_of(set.text_);
  if (first == std::u16string::npos) {
    text_.clear();
  } else if (first > 0) {
    text_.erase(0, first);
  }
}

void CtbString::TrimRight(CtbString set) {
  if (set.IsEmpty()) return;
  size_t last = text_.find_last_not_of(set.text_);
  if (last == std::u16string::npos) {
    text_.clear();
  } else {
    text_.resize(last + 1);
  }
}

bool CtbString::Write(FILE* file) const {
  // The limit leaves room for the terminator, so count + 1 still fits a signed 32-bit integer.
  if (file == nullptr || text_.size() > static_cast<size_t>(INT32_MAX) - 1) return false;
  const int32_t count = static_cast<int32_t>(text_.size());
  if (!WriteLittleEndian32(file, count)) return false;
  // An empty text is the four count bytes alone, with no terminator; Read relies on the same rule.
  // "Hi" takes 10 bytes: 4 for the count, 4 for the units and 2 for the terminator.
  if (count == 0) return true;
  std::vector<unsigned char> bytes;
  bytes.reserve(2 * (text_.size() + 1));
  for (char16_t unit : text_) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Units are collected in a local buffer and assigned at the end, so a failed read leaves the text
// unchanged, though the file position may have moved.
bool CtbString::Read(FILE* file) {
  if (file == nullptr) return false;
  unsigned char countBytes[4];
  if (std::fread(countBytes, 1, 4, file) != 4) return false;
  const int32_t count = static_cast<int32_t>(
      static_cast<uint32_t>(countBytes[0]) | (static_cast<uint32_t>(countBytes[1]) << 8) |
      (static_cast<uint32_t>(countBytes[2]) << 16) | (static_cast<uint32_t>(countBytes[3]) << 24));
  if (count < 0) return false;  // never written by Write
  if (count == 0) {
    *this = CtbString();
    return true;
  }
  // The units arrive in pieces, so a count that claims more than the file holds ends in a short
  // read instead of one allocation of the claimed size.
  constexpr size_t kPieceUnits = 65536;
  const size_t total = static_cast<size_t>(count) + 1;
  std::u16string units;
  std::vector<unsigned char> piece;
  while (units.size() < total) {
    // A count of 100000 makes total 100001, read as pieces of 65536 and 34465 units.
    size_t want = std::min(kPieceUnits, total - units.size());
    piece.resize(2 * want);
    if (std::fread(piece.data(), 1, piece.size(), file) != piece.size()) return false;
    for (size_t i = 0; i < want; ++i) {
      units.push_back(static_cast<char16_t>(piece[2 * i] | (piece[2 * i + 1] << 8)));
    }
  }
  // Drops the terminator and ends the text at the first 0 unit. If there is none, find gives npos,
  // the largest size_t, and the minimum falls back to count.
  units.resize(std::min(units.find(u'\0'), static_cast<size_t>(count)));
  *this = units;
  return true;
}

CtbString operator+(const CtbString& left, const CtbString& right) {
  CtbString result(left);
  result += right;
  return result;
}

CtbString operator+(const CtbString& left, char16_t unit) {
  CtbString result(left);
  result += unit;
  return result;
}

std::ostream& operator<<(std::ostream& stream, const CtbString& text) {
  return stream << text.ToStdString();
}

std::wostream& operator<<(std::wostream& stream, const CtbString& text) {
  const std::u16string& units = text.Units();
  // There is no increment here because NextUtf16Character moves i past what it read; at remembers
  // where that began.
  for (size_t i = 0; i < units.size();) {
    const size_t at = i;
    char32_t code = plat::NextUtf16Character(units.data(), units.size(), i);
    // An unpaired surrogate is written as it stands, as a wide stream can hold it.
    if (code == plat::kNotACharacter) code = units[at];
    stream << static_cast<wchar_t>(code);
  }
  return stream;
}
