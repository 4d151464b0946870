#pragma once
// A markup document: an optional DTD name (empty for a standalone document) and one owned root
// element, which is never replaced once set.
#include <memory>
#include <string>

#include "markup/CxmlElement.h"

class CxmlDocument {
public:
  CxmlDocument();
  explicit CxmlDocument(std::string dtdName);
  // Deletes the root and with it the whole tree.
  virtual ~CxmlDocument();
  CxmlDocument(const CxmlDocument&) = delete;
  CxmlDocument& operator=(const CxmlDocument&) = delete;

  const std::string& GetDtdName() const { return m_dtdName; }
  void SetDtdName(const std::string& name) { m_dtdName = name; }

  CxmlElement* GetRoot() { return m_root.get(); }
  const CxmlElement* GetRoot() const { return m_root.get(); }
  // Makes a generic root with the tag; null, and nothing changes, when there is a root already.
  CxmlElement* CreateRoot(const std::string& tag);
  // Takes the element over as the root when there is none yet; otherwise (or for null) returns
  // false and the element stays with the caller.
  bool SetRoot(CxmlElement* element);

private:
  std::string m_dtdName;
  std::unique_ptr<CxmlElement> m_root;
};
