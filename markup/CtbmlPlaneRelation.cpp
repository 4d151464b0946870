/*
 * Writes one plane relation as attributes and converts its two coded values, the axis and the
 * status, to and from their keywords. The axis is written in every case; the other attributes
 * appear only when they differ from the initial member values, so a fresh element carries just the
 * axis.
 */
#include "markup/CtbmlPlaneRelation.h"

#include "markup/CxmlFormatter.h"
#include "markup/CxmlTypedChildren.h"

const std::string CtbmlPlaneRelation::kTag = "PREL";
const std::string CtbmlPlaneRelation::kAttrN = "n";
const std::string CtbmlPlaneRelation::kAttrRs = "rs";
const std::string CtbmlPlaneRelation::kAttrA = "a";
const std::string CtbmlPlaneRelation::kAttrIs = "is";
const std::string CtbmlPlaneRelation::kAttrV = "v";
const std::string CtbmlPlaneRelation::kAttrLl = "ll";
const std::string CtbmlPlaneRelation::kAttrEf = "ef";
const CxmlKeywordTable CtbmlPlaneRelation::kAxisKeywords({"x", "y", "z"}, 0);
// An unknown status reads as 1, the same value that WriteAttributes leaves out, so such a keyword
// is not written back.
const CxmlKeywordTable CtbmlPlaneRelation::kStatusKeywords({"u", "e", "k"}, 1);

CtbmlPlaneRelation::CtbmlPlaneRelation() : CxmlElement(kTag) {}
CtbmlPlaneRelation::~CtbmlPlaneRelation() = default;

const std::string& CtbmlPlaneRelation::AxisToString(int code) {
  return kAxisKeywords.ToString(code);
}
int CtbmlPlaneRelation::StringToAxis(const std::string& text) { return kAxisKeywords.ToCode(text); }
const std::string& CtbmlPlaneRelation::IsToString(int code) {
  return kStatusKeywords.ToString(code);
}
int CtbmlPlaneRelation::StringToIs(const std::string& text) { return kStatusKeywords.ToCode(text); }

bool CtbmlPlaneRelation::IsDefault() const { return false; }

void CtbmlPlaneRelation::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  // Id 0 means no reference system. The id is signed but written as unsigned, so it has to be
  // non-negative: -1 would come out as 4294967295.
  if (m_referenceSystemId != 0)
    formatter.WriteUIntAttribute(kAttrRs, static_cast<uint32_t>(m_referenceSystemId));
  formatter.WriteStringAttribute(kAttrA, AxisToString(m_axis));
  if (m_is != 1) formatter.WriteStringAttribute(kAttrIs, IsToString(m_is));
  // CxmlRealDiffers decides what counts as zero here, and the final 0 asks for the value without
  // rounding.
  if (CxmlRealDiffers(m_v, 0.0)) formatter.WriteRealAttribute(kAttrV, m_v, 0);
  if (!m_locatorNumbers.empty()) formatter.WriteIntListAttribute(kAttrLl, m_locatorNumbers, true);
  if (!m_ef) formatter.WriteBoolAttribute(kAttrEf, m_ef);
}
