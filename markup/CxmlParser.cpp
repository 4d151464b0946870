#include "markup/CxmlParser.h"

#include "markup/CxrsParser.h"

CxmlParser::CxmlParser() = default;

CxmlParser::~CxmlParser() = default;

bool CxmlParser::Parse(const std::string& path, CxmlDocument& document) {
  m_document = &document;
  ResetValueChecks(m_limits.maxRangeMembers);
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
