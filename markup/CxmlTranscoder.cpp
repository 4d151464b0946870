#include "markup/CxmlTranscoder.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The byte put for a character ISO-8859-1 cannot hold.
constexpr char kReplacement = '?';

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, for reading numbers the same way whatever locale the process runs in.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

void TranscodeXmlChars(const XMLCh* chars, XMLSize_t count, std::string& output) {
  output.clear();
  if (chars == nullptr || count == 0) return;
  XMLSize_t length = 0;
  while (length < count && chars[length] != 0) ++length;
  // ISO-8859-1 holds the characters up to 0xFF, one byte each, as their codes.
  output.reserve(length);
  for (XMLSize_t i = 0; i < length; ++i) {
    const XMLCh unit = chars[i];
    if (unit <= 0xFF) {
      output += static_cast<char>(unit);
      continue;
    }
    output += kReplacement;
    // A character outside the basic plane is one character, held in two units.
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) ++i;
  }
}

void TranscodeXmlString(const XMLCh* text, std::string& output) {
  XMLSize_t count = 0;
  if (text != nullptr) {
    while (text[count] != 0) ++count;
  }
  TranscodeXmlChars(text, count, output);
}

bool FitsIso88591(const XMLCh* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (*text > 0xFF) return false;
  }
  return true;
}

std::string Iso88591FromUtf16(const std::u16string& text) {
  static_assert(sizeof(XMLCh) == sizeof(char16_t), "the library's characters are UTF-16 units");
  std::string bytes;
  // An embedded zero ends the text here as it does in the library's strings.
  TranscodeXmlChars(reinterpret_cast<const XMLCh*>(text.data()), text.size(), bytes);
  return bytes;
}

std::u16string Utf16FromIso88591(const std::string& text) {
  std::u16string units;
  units.reserve(text.size());
  for (char c : text) units += static_cast<char16_t>(static_cast<unsigned char>(c));
  return units;
}

CxmlTranscoder::CxmlTranscoder() = default;

CxmlTranscoder::~CxmlTranscoder() = default;

double CxmlTranscoder::ToReal(const std::string& text) {
  const double value = strtod_l(text.c_str(), nullptr, CLocale());
  // "nan", "inf" and numbers beyond the largest double read as no number: the writer puts 0 for a
  // value that is not finite, so such a text reads as what the next save writes for it, and a file
  // read, saved and read again holds the same values.
  return std::isfinite(value) ? value : 0.0;
}

int32_t CxmlTranscoder::ToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t CxmlTranscoder::ToByte(const std::string& text) { return ToInt(text); }

bool CxmlTranscoder::ToBool(const std::string& text) { return ToInt(text) != 0; }

void CxmlTranscoder::ToByteList(const std::string& text, CxmlByteList& list) {
  size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    list.push_back(static_cast<uint8_t>(ToByte(text.substr(start, i - start)) & 0xFF));
  }
}

void CxmlTranscoder::ToIntList(const std::string& text, CxmlIntList& list) {
  m_rangePending = false;
  bool haveDigits = false;
  bool numberRead = false;  // a hyphen opens a range only after a number of this list
  uint32_t number = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      // The same wrap-around accumulation as ToInt of the digit run.
      number = number * 10u + static_cast<uint32_t>(c - '0');
      haveDigits = true;
      continue;
    }
    if (haveDigits) {
      AddListNumber(number, list);
      numberRead = true;
      haveDigits = false;
      number = 0;
    }
    if (c == '-' && numberRead) {
      m_pendingRangeStart = m_lastValue;
      m_rangePending = true;
    }
  }
  if (haveDigits) AddListNumber(number, list);
  m_rangePending = false;
}

void CxmlTranscoder::AddListNumber(uint32_t number, CxmlIntList& list) {
  m_lastValue = number;
  if (!m_rangePending) {
    list.push_back(static_cast<int32_t>(number));
    return;
  }
  m_rangePending = false;
  const uint32_t start = m_pendingRangeStart;
  if (number <= start) return;
  const uint64_t members = uint64_t{number} - start;
  if (members > m_rangeBudget) {
    ++m_valueErrorCount;
    m_lastValueError = "integer range " + std::to_string(start) + "-" + std::to_string(number) +
                       " is too long";
    return;
  }
  m_rangeBudget -= members;
  for (uint32_t value = start + 1;; ++value) {
    list.push_back(static_cast<int32_t>(value));
    if (value == number) break;
  }
}

void CxmlTranscoder::ResetValueChecks(uint64_t rangeBudget) {
  m_rangeBudget = rangeBudget;
  m_valueErrorCount = 0;
  m_lastValueError.clear();
}
