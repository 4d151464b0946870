#include "markup/CxmlKeywordTable.h"

namespace {
// Built on first use, so tables of other classes may be used while the program starts.
const std::string& NoKeyword() {
  static const std::string empty;
  return empty;
}
}  // namespace

CxmlKeywordTable::CxmlKeywordTable(std::initializer_list<const char*> keywords,
                                   int32_t fallbackCode)
    : m_keywords(keywords.begin(), keywords.end()), m_fallbackCode(fallbackCode) {}

const std::string& CxmlKeywordTable::ToString(int32_t code) const {
  if (code < 1 || code > GetCount()) return NoKeyword();
  return m_keywords[static_cast<size_t>(code - 1)];
}

int32_t CxmlKeywordTable::ToCode(const std::string& text) const {
  for (size_t i = 0; i < m_keywords.size(); ++i) {
    if (m_keywords[i] == text) return static_cast<int32_t>(i + 1);
  }
  return m_fallbackCode;
}
