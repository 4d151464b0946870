#include "markup/CxmlDocument.h"

CxmlDocument::CxmlDocument() = default;

CxmlDocument::CxmlDocument(std::string dtdName) : m_dtdName(std::move(dtdName)) {}

CxmlDocument::~CxmlDocument() = default;

CxmlElement* CxmlDocument::CreateRoot(const std::string& tag) {
  if (m_root) return nullptr;
  m_root = std::make_unique<CxmlElement>(tag);
  return m_root.get();
}

bool CxmlDocument::SetRoot(CxmlElement* element) {
  if (m_root || element == nullptr) return false;
  m_root.reset(element);
  return true;
}
