#pragma once
// The reading side of the markup's value texts (reals, integers, booleans, integer and byte lists),
// and the conversions between the markup's texts and the 16-bit characters of the XML library and
// of the system's strings. Every text of the markup (tags, names, values, character data) is UTF-8;
// the file it is written to is ISO-8859-1, and the formatter writes there each character that
// encoding lacks as a character reference. Numbers are read the same way whatever the process
// locale.
//
// Integer lists may hold ranges ("1-3 5" reads 1, 2, 3, 5). A range is expanded member by member,
// so a text such as "1-4294967295" could demand billions of members: every transcoder keeps a
// budget of members that ranges may add, and a range beyond it adds nothing and is recorded as a
// value error, which the reader turns into a read error of the file.
#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

using CxmlIntList = std::vector<int32_t>;
using CxmlByteList = std::vector<uint8_t>;

// What stands for a character that a text cannot hold: a unit or byte that is no whole character
// (an unpaired surrogate, a byte that begins no UTF-8 sequence).
constexpr char kMarkupReplacement = '?';

// The UTF-8 form of count UTF-16 units, whatever the locale: a pair of surrogates is the one
// character it encodes, an unpaired surrogate is '?'. A null pointer or a count of 0 gives an empty
// string; an embedded zero ends the text.
void TranscodeXmlChars(const XMLCh* chars, XMLSize_t count, std::string& output);
// The same for a zero-terminated string (null gives an empty string).
void TranscodeXmlString(const XMLCh* text, std::string& output);
// True when ISO-8859-1 holds every character of the zero-terminated string (null is empty): only
// such a name can be written again, as names cannot hold character references.
bool FitsIso88591(const XMLCh* text);

// The markup's texts and the system's 16-bit strings meet here, whatever the process locale. An
// unpaired surrogate (which no markup text can hold) becomes '?', and so does each byte of a text
// that begins no whole, shortest UTF-8 sequence of a character.
std::string Utf8FromUtf16(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);

class CxmlTranscoder {
public:
  // Members that ranges may add to the lists of one parse, all lists together.
  static constexpr uint64_t kDefaultRangeBudget = uint64_t{1} << 24;

  CxmlTranscoder();
  virtual ~CxmlTranscoder();

  // The C library's decimal-to-floating conversion of the text's leading number (leading white
  // space skipped); 0 when the text holds none, or none that is finite ("nan", "inf", "1e400").
  static double ToReal(const std::string& text);
  // Leading white space, an optional sign, then decimal digits accumulated in 32 bits with
  // wrap-around, so the unsigned text of any 32-bit pattern reads back as that pattern; 0 when
  // there are no digits.
  static int32_t ToInt(const std::string& text);
  // ToInt, for colour components and byte-list items; the caller keeps the low 8 bits.
  static int32_t ToByte(const std::string& text);
  // ToInt of the text is not 0.
  static bool ToBool(const std::string& text);
  // Appends one byte per run of decimal digits (its low 8 bits); everything else only ends a run.
  static void ToByteList(const std::string& text, CxmlByteList& list);
  // Appends the members of a plain or run-compressed list to the caller's list: numbers are
  // separated by any non-digit, "a-b" adds a+1..b after a when b is greater, and nothing when it
  // is not. A range beyond the remaining budget adds nothing and counts as a value error.
  void ToIntList(const std::string& text, CxmlIntList& list);

  // Members that ranges may still add.
  uint64_t GetRangeBudget() const { return m_rangeBudget; }
  // Value errors met since the last reset (ranges refused), and what the last one was.
  int GetValueErrorCount() const { return m_valueErrorCount; }
  const std::string& GetLastValueError() const { return m_lastValueError; }
  // Restores the range budget and forgets the value errors; the reader does so at each parse.
  void ResetValueChecks(uint64_t rangeBudget = kDefaultRangeBudget);

private:
  void AddListNumber(uint32_t number, CxmlIntList& list);

  uint32_t m_pendingRangeStart = 0;  // start of the range a hyphen opened, valid while pending
  bool m_rangePending = false;
  uint32_t m_lastValue = 0;          // the number most recently added to a list
  uint64_t m_rangeBudget = kDefaultRangeBudget;  // members ranges may still add
  int m_valueErrorCount = 0;
  std::string m_lastValueError;
};
