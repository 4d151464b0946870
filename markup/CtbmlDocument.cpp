#include "markup/CtbmlDocument.h"

#include "markup/CtbmlProject.h"

CtbmlDocument::CtbmlDocument() : CxmlDocument(std::string()) {}

CtbmlDocument::~CtbmlDocument() = default;

CtbmlProject* CtbmlDocument::CreateProject() {
  auto* project = new CtbmlProject();
  if (GetRoot() == nullptr && SetRoot(project)) m_project = project;
  return project;  // unattached (the caller's) when the document had a root already
}
