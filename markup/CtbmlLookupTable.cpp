/*
 * Converts a lookup table between a list of bytes and the element's text. WriteText lays the
 * values out in lines, and AddCharacters parses text piece by piece onto the end of the same list.
 * Between pieces m_openRun holds the digits that ended the last one; while it is not empty, the
 * last entry of m_values comes from those digits and may still be replaced. AddValue and
 * ClearValues therefore empty it when they change the list.
 */
#include "markup/CtbmlLookupTable.h"

#include <algorithm>
#include <stdexcept>

#include "markup/CxmlFormatter.h"

const std::string CtbmlLookupTable::kTag = "LUT";
const std::string CtbmlLookupTable::kAttrC = "c";
const CxmlKeywordTable CtbmlLookupTable::kChannelKeywords({"l", "r", "g", "b"}, 1);

namespace {
constexpr size_t kValuesPerLine = 16;
// Eight is the smallest count that works: 10^7 is not a multiple of 256, so with seven digits kept
// the dropped ones could still change the low byte.
constexpr size_t kDigitsDecidingLowByte = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

CtbmlLookupTable::CtbmlLookupTable() : CxmlElement(kTag) {}
CtbmlLookupTable::~CtbmlLookupTable() = default;

const std::string& CtbmlLookupTable::ChannelToString(int code) {
  return kChannelKeywords.ToString(code);
}
int CtbmlLookupTable::StringToChannel(const std::string& text) {
  return kChannelKeywords.ToCode(text);
}

void CtbmlLookupTable::AddValue(uint8_t value) {
  // Closes the run. After the text "12" and AddValue(5), a further piece "3" gives 12, 5, 3; with
  // the run still open it would drop the 5 and read 123.
  m_openRun.clear();
  m_values.push_back(value);
}

uint8_t CtbmlLookupTable::GetValue(unsigned index) const {
  if (index >= m_values.size()) throw std::out_of_range("invalid vector<T> subscript");
  return m_values[index];
}

void CtbmlLookupTable::ClearValues() {
  // A run left open here would make the next piece that starts with a digit call pop_back on an
  // empty vector.
  m_openRun.clear();
  m_values.clear();
}

bool CtbmlLookupTable::IsDefault() const { return m_channel == 1 && m_values.empty(); }

void CtbmlLookupTable::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_channel != 1) formatter.WriteStringAttribute(kAttrC, ChannelToString(m_channel));
}

bool CtbmlLookupTable::HasText() const { return !m_values.empty(); }

void CtbmlLookupTable::WriteText(CxmlFormatter& formatter) const {
  const std::string lineStart = "\n" + std::string(static_cast<size_t>(formatter.GetDepth()), '\t');
  std::string text;
  // Four characters per value, plus line starts for the full lines, a partial one and the closing
  // line: 17 values need 1 + 2 = 3.
  text.reserve(m_values.size() * 4 + (m_values.size() / kValuesPerLine + 2) * lineStart.size());
  for (size_t i = 0; i < m_values.size(); ++i) {
    if (i % kValuesPerLine == 0) text += lineStart;
    const std::string digits = std::to_string(m_values[i]);
    // A byte has at most three digits, so the count cannot drop below 0; 7 gets two blanks in
    // front.
    text.append(3 - digits.size(), ' ');
    text += digits;
    text += ' ';
  }
  text += lineStart;
  formatter.WriteText(text);
}

void CtbmlLookupTable::AddCharacters(const std::string& chunk) {
  // Leaves an open run open, and keeps front() below from being called on an empty string.
  if (chunk.empty()) return;
  std::string text;
  if (!m_openRun.empty() && IsDigit(chunk.front())) {
    // The last value read is continued by this piece: read it again with its new digits.
    m_values.pop_back();
    text = m_openRun;
  }
  text += chunk;
  // Relies on the values being appended. For "12" and then "34 5", the 12 has been removed and the
  // text is "1234 5", which adds 210 (1234 mod 256) and 5.
  CxmlTranscoder::ToByteList(text, m_values);

  // Scans the joined text, not the new piece alone, so a number cut into "1", "2" and "3" grows
  // from 1 to 12 to 123.
  size_t runStart = text.size();
  while (runStart > 0 && IsDigit(text[runStart - 1])) --runStart;
  const size_t runLength = text.size() - runStart;
  // Without a digit at the end the length is 0 and substr gives an empty string, which closes the
  // run. A final "1234567890" leaves "34567890".
  m_openRun = text.substr(text.size() - std::min(runLength, kDigitsDecidingLowByte));
}
