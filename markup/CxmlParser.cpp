#include "markup/CxmlParser.h"

#include <sys/stat.h>

#include <algorithm>

#include "markup/CxrsParser.h"

CxmlParser::CxmlParser() = default;

CxmlParser::~CxmlParser() = default;

bool CxmlParser::Parse(const std::string& path, CxmlDocument& document) {
  m_document = &document;
  // Ranges may add members in proportion to the file, so a short list cannot demand gigabytes.
  uint64_t rangeBudget = CxmlParseLimits::kRangeMembersPerFile;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && status.st_size > 0) {
    rangeBudget = std::max(rangeBudget, static_cast<uint64_t>(status.st_size));
  }
  ResetValueChecks(std::min(rangeBudget, m_limits.maxRangeMembers));
  CxrsParser handler(*this);
  return handler.Parse(path);
}

CxmlElement* CxmlParser::CreateElement(CxmlElement* element, CxmlElement* parent) {
  if (parent != nullptr) return parent->AddChild(element);
  if (m_document != nullptr && m_document->SetRoot(element)) return element;
  return nullptr;
}

void CxmlParser::OnWarning(int, const std::string&) {}

void CxmlParser::OnError(int, const std::string&) {}

void CxmlParser::OnFatalError(int, const std::string&) {}

void CxmlParser::OnException(const std::string&) {}
