#include "markup/CtbmlContourMask.h"

#include "markup/CtbmlVertex.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlContourMask::kTag = "CTR";
const std::string CtbmlContourMask::kAttrI = "i";
const std::string CtbmlContourMask::kAttrN = "n";
const std::string CtbmlContourMask::kAttrT = "t";
const std::string CtbmlContourMask::kAttrV = "v";
const CxmlKeywordTable CtbmlContourMask::kTypeKeywords({"p2d", "p3d"}, 0);

CtbmlContourMask::CtbmlContourMask() : CxmlElement(kTag) {}
CtbmlContourMask::~CtbmlContourMask() = default;

const std::string& CtbmlContourMask::TypeToString(int code) { return kTypeKeywords.ToString(code); }
int CtbmlContourMask::StringToType(const std::string& text) { return kTypeKeywords.ToCode(text); }

CtbmlVertex* CtbmlContourMask::AddVertex() { return m_vertices.Add(*this); }

bool CtbmlContourMask::IsDefault() const { return false; }

void CtbmlContourMask::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteStringAttribute(kAttrT, TypeToString(m_type));
  if (m_v) formatter.WriteBoolAttribute(kAttrV, m_v);
}
