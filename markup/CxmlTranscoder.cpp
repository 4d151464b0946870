#include "markup/CxmlTranscoder.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "platform/PlatText.h"

namespace {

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
  output = plat::Utf16ToUtf8(chars, count, kMarkupReplacement);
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

std::string Utf8FromUtf16(const std::u16string& text) {
  // An embedded zero ends the text here as it does in the library's strings.
  return plat::Utf16ToUtf8(text, kMarkupReplacement);
}

std::u16string Utf16FromUtf8(const std::string& text) {
  return plat::Utf8ToUtf16(text, kMarkupReplacement);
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
