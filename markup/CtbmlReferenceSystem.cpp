/*
 * Names three elements that together describe a coordinate frame and writes their attributes. Each
 * writer covers its own fields only; the axes and the distance held by a system are elements with
 * writers of their own. Several attributes are skipped while they hold their starting value, so
 * those tests must agree with the member initialisers in the header.
 */
#include "markup/CtbmlReferenceSystem.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlReferenceAxis::kTag = "RAXIS";
const std::string CtbmlReferenceAxis::kAttrA = "a";
const std::string CtbmlReferenceAxis::kAttrL1 = "l1";
const std::string CtbmlReferenceAxis::kAttrL2 = "l2";
const std::string CtbmlReferenceAxis::kAttrL3 = "l3";
const CxmlKeywordTable CtbmlReferenceAxis::kAxisKeywords({"x", "y", "z"}, 0);
const std::string CtbmlReferenceDistance::kTag = "RDST";
const std::string CtbmlReferenceDistance::kAttrD = "d";
const std::string CtbmlReferenceDistance::kAttrL1 = "l1";
const std::string CtbmlReferenceDistance::kAttrL2 = "l2";
const std::string CtbmlReferenceSystem::kTag = "RSYS";
const std::string CtbmlReferenceSystem::kAttrI = "i";
const std::string CtbmlReferenceSystem::kAttrN = "n";
const std::string CtbmlReferenceSystem::kAttrL0 = "l0";

CtbmlReferenceAxis::CtbmlReferenceAxis() : CxmlElement(kTag) {}
CtbmlReferenceAxis::~CtbmlReferenceAxis() = default;

const std::string& CtbmlReferenceAxis::AxisToString(int code) {
  return kAxisKeywords.ToString(code);
}
int CtbmlReferenceAxis::StringToAxis(const std::string& text) { return kAxisKeywords.ToCode(text); }

bool CtbmlReferenceAxis::IsDefault() const { return false; }

void CtbmlReferenceAxis::WriteAttributes(CxmlFormatter& formatter) const {
  // Written even at the starting code 0. For the locator ids below, 0 stands for no locator and
  // drops the attribute: ids 5, 0 and 7 give "l1" and "l3" but no "l2".
  formatter.WriteStringAttribute(kAttrA, AxisToString(m_axis));
  if (m_locator1Id != 0) formatter.WriteUIntAttribute(kAttrL1, static_cast<uint32_t>(m_locator1Id));
  if (m_locator2Id != 0) formatter.WriteUIntAttribute(kAttrL2, static_cast<uint32_t>(m_locator2Id));
  if (m_locator3Id != 0) formatter.WriteUIntAttribute(kAttrL3, static_cast<uint32_t>(m_locator3Id));
}

CtbmlReferenceDistance::CtbmlReferenceDistance() : CxmlElement(kTag) {}
CtbmlReferenceDistance::~CtbmlReferenceDistance() = default;

bool CtbmlReferenceDistance::IsDefault() const { return false; }

void CtbmlReferenceDistance::WriteAttributes(CxmlFormatter& formatter) const {
  // The 1.0 must match the starting value of m_distance: a distance of 1 stays implicit, while 2.5
  // is written.
  if (CxmlRealDiffers(m_distance, 1.0)) formatter.WriteRealAttribute(kAttrD, m_distance, 0);
  // Both ends are written without a test, so an unset locator shows up as 0 here, where an axis
  // would omit it.
  formatter.WriteUIntAttribute(kAttrL1, static_cast<uint32_t>(m_locator1Id));
  formatter.WriteUIntAttribute(kAttrL2, static_cast<uint32_t>(m_locator2Id));
}

CtbmlReferenceSystem::CtbmlReferenceSystem() : CxmlElement(kTag) {}
CtbmlReferenceSystem::~CtbmlReferenceSystem() = default;

bool CtbmlReferenceSystem::IsDefault() const { return false; }

void CtbmlReferenceSystem::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  if (m_originLocatorId != 0)
    formatter.WriteUIntAttribute(kAttrL0, static_cast<uint32_t>(m_originLocatorId));
}
