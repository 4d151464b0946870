#pragma once
// The keywords of one keyword enumeration of the markup: code 1 is the first keyword, 2 the second
// and so on. A code outside 1..N is written as the empty keyword; a text that matches no keyword
// (exactly: same length, same bytes, case significant, no trimming) reads as the enumeration's
// fallback code. Element classes keep one table per enumeration as a constant built at start-up
// and give their <Enum>ToString and StringTo<Enum> functions through it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CxmlKeywordTable {
public:
  CxmlKeywordTable(std::initializer_list<const char*> keywords, int32_t fallbackCode);

  // The keyword of a 1-based code, or the empty string.
  const std::string& ToString(int32_t code) const;
  // The code of the first keyword equal to the text, or the fallback code.
  int32_t ToCode(const std::string& text) const;

  int32_t GetCount() const { return static_cast<int32_t>(m_keywords.size()); }
  int32_t GetFallbackCode() const { return m_fallbackCode; }

private:
  std::vector<std::string> m_keywords;
  int32_t m_fallbackCode;
};
