/*
 * Names the ruler element, writes its name and creates its children, whose full types are included
 * here.
 */
#include "markup/CtbmlRuler.h"

#include "markup/CtbmlTransform.h"
#include "markup/CtbmlVertex.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlRuler::kTag = "RULER";
const std::string CtbmlRuler::kAttrN = "n";

CtbmlRuler::CtbmlRuler() : CxmlElement(kTag) {}
CtbmlRuler::~CtbmlRuler() = default;

CtbmlTransform* CtbmlRuler::CreateTransform() { return m_transform.Create(*this); }
CtbmlVertex* CtbmlRuler::AddVertex() { return m_vertices.Add(*this); }

bool CtbmlRuler::IsDefault() const { return false; }

void CtbmlRuler::WriteAttributes(CxmlFormatter& formatter) const {
  // An unnamed ruler has no attributes, yet it is still kept because IsDefault returns false.
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
}
