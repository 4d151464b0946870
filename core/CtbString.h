#pragma once
// CtbString: the one string type of the system. The text is a sequence of 16-bit units (UTF-16);
// narrow text enters and leaves through conversions in the user's locale (UTF-8 in practice), and
// the string keeps its last narrow conversion so that a `const char*` can be handed to C library and
// system calls. Strings are values: pass and return them by copy.
//
// Departures from a fixed-buffer design: conversions and formatting measure their output and size
// their buffers for it, so long texts are never cut or written past an end; an out-of-range
// operator[] hands out a scratch unit of the string itself, never a shared unit every empty string
// reads.
#include <concepts>
#include <cstdio>
#include <iosfwd>
#include <string>

class CtbString {
 public:
  // "Up to the end of the text" wherever a count is taken.
  static constexpr int kToEnd = -1;

  CtbString() = default;
  CtbString(const char* text);
  CtbString(const std::string& text);
  CtbString(const char16_t* text);
  CtbString(const std::u16string& text);
  CtbString(const CtbString& other);
  CtbString(CtbString&& other) noexcept;
  // count copies of one unit; a negative or too large count throws std::length_error.
  CtbString(int count, char16_t unit);
  // count copies of one narrow character converted in the user's locale; a byte that is not a
  // whole character (0, a lead byte) gives the empty text.
  CtbString(int count, char ch);
  virtual ~CtbString();

  CtbString& operator=(const char* text);
  CtbString& operator=(const std::string& text);
  CtbString& operator=(const char16_t* text);
  CtbString& operator=(const std::u16string& text);
  CtbString& operator=(const CtbString& other);
  CtbString& operator=(CtbString&& other) noexcept;

  // Access.
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  // The unit at index for 0 <= index <= length (the terminator at length); 0 outside.
  char16_t GetAt(int index) const;
  // A writable unit of the text for index < length. Any other index (negative ones included)
  // gives a scratch unit of this string that reads 0 and whose writes change no text.
  template <std::integral Index>
  char16_t& operator[](Index index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= text_.size()) return OutOfRangeUnit();
    return text_[static_cast<size_t>(index)];
  }
  // Reading a const string: the unit, or 0 outside the text.
  template <std::integral Index>
  char16_t operator[](Index index) const {
    if (index < 0 || static_cast<unsigned long long>(index) >= text_.size()) return 0;
    return text_[static_cast<size_t>(index)];
  }
  const char16_t* GetWideText() const { return text_.c_str(); }
  operator const char16_t*() const { return text_.c_str(); }
  const std::u16string& Units() const { return text_; }

  // Conversions and numbers. The narrow copy is rebuilt on every call and stays valid until the
  // next conversion, assignment or destruction of this string. Units the locale cannot represent
  // (an unpaired surrogate) give an empty copy.
  const char* ToMultiByte() const;
  operator const char*() const { return ToMultiByte(); }
  std::string ToStdString() const;
  // Numbers are read with '.' as decimal point whatever the process locale is.
  double ToDouble() const;
  int ToInt() const;

  // printf-style formatting of narrow arguments (pass other strings as `const char*`), with '.'
  // as decimal point. Returns the string itself.
  CtbString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  CtbString& FormatInt(int value);
  CtbString& FormatDouble(double value);

  CtbString& operator+=(const CtbString& other);
  CtbString& operator+=(char16_t unit);

  // Only the 26 unaccented Latin letters change case.
  void MakeUpper();
  void MakeLower();

  bool operator==(const CtbString& other) const { return text_ == other.text_; }
  bool operator==(const char* other) const;
  bool operator==(const std::string& other) const;
  bool operator==(const char16_t* other) const;
  bool operator==(const std::u16string& other) const { return text_ == other; }
  bool operator!=(const CtbString& other) const { return !(*this == other); }
  bool operator!=(const char* other) const { return !(*this == other); }
  bool operator!=(const std::string& other) const { return !(*this == other); }
  bool operator!=(const char16_t* other) const { return !(*this == other); }
  bool operator!=(const std::u16string& other) const { return !(*this == other); }
  bool EqualsNoCase(const CtbString& other) const;
  bool operator<(const CtbString& other) const { return text_ < other.text_; }
  bool operator<=(const CtbString& other) const { return text_ <= other.text_; }
  bool operator>(const CtbString& other) const { return text_ > other.text_; }
  bool operator>=(const CtbString& other) const { return text_ >= other.text_; }

  // Substrings. A start past the end throws std::out_of_range; a negative count takes the rest.
  CtbString Mid(int first, int count = kToEnd) const;
  CtbString Left(int count) const;
  CtbString Right(int count) const;

  // Searches answer a unit index or -1.
  int Find(const CtbString& pattern, int start = 0) const;
  int ReverseFind(const CtbString& pattern, int fromEnd = 0) const;
  int FindOneOf(const CtbString& set, int start = 0) const;
  int ReverseFindOneOf(const CtbString& set, int start = kToEnd) const;
  int FindNotOneOf(const CtbString& set, int start = 0) const;

  // Editing in place. Positions past the end throw std::out_of_range and leave the text as it was.
  void Empty();
  void Truncate(int position);
  void Delete(int index, int count = 1);
  void TrimLeft(CtbString set);
  void TrimRight(CtbString set);

  // Binary record: a little-endian signed 32-bit unit count, then (when the count is not 0) the
  // units and a 0 terminator, 16 bits each, little-endian.
  bool Write(FILE* file) const;
  bool Read(FILE* file);

 private:
  char16_t& OutOfRangeUnit();
  void DropNarrowCopy() const;
  void AssignNarrow(const char* text);

  std::u16string text_;
  // The last narrow conversion, owned; null until asked for.
  mutable char* narrow_ = nullptr;
  // Handed out by operator[] for indexes outside the text; reset to 0 each time.
  char16_t outOfRange_ = 0;
};

CtbString operator+(const CtbString& left, const CtbString& right);
CtbString operator+(const CtbString& left, char16_t unit);

std::ostream& operator<<(std::ostream& stream, const CtbString& text);
std::wostream& operator<<(std::wostream& stream, const CtbString& text);

template <>
struct std::hash<CtbString> {
  size_t operator()(const CtbString& text) const noexcept {
    return std::hash<std::u16string>()(text.Units());
  }
};
