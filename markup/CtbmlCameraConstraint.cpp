#include "markup/CtbmlCameraConstraint.h"

#include "markup/CtbmlTimeRange.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlCameraConstraint::kTag = "CCSTR";
const std::string CtbmlCameraConstraint::kAttrN = "n";
const std::string CtbmlCameraConstraint::kAttrK = "k";
const std::string CtbmlCameraConstraint::kAttrIs = "is";
const std::string CtbmlCameraConstraint::kAttrFovx = "fovx";
const std::string CtbmlCameraConstraint::kAttrA = "a";
const std::string CtbmlCameraConstraint::kAttrEf = "ef";
const CxmlKeywordTable CtbmlCameraConstraint::kKindKeywords({"f", "pan", "pln", "d"}, 1);
const CxmlKeywordTable CtbmlCameraConstraint::kStatusKeywords({"u", "e", "k"}, 1);
const CxmlKeywordTable CtbmlCameraConstraint::kAxisKeywords({"x", "y", "z"}, 0);

CtbmlCameraConstraint::CtbmlCameraConstraint() : CxmlElement(kTag) {}
CtbmlCameraConstraint::~CtbmlCameraConstraint() = default;

const std::string& CtbmlCameraConstraint::KindToString(int code) {
  return kKindKeywords.ToString(code);
}
int CtbmlCameraConstraint::StringToKind(const std::string& text) {
  return kKindKeywords.ToCode(text);
}
const std::string& CtbmlCameraConstraint::IsToString(int code) {
  return kStatusKeywords.ToString(code);
}
int CtbmlCameraConstraint::StringToIs(const std::string& text) {
  return kStatusKeywords.ToCode(text);
}
const std::string& CtbmlCameraConstraint::AxisToString(int code) {
  return kAxisKeywords.ToString(code);
}
int CtbmlCameraConstraint::StringToAxis(const std::string& text) {
  return kAxisKeywords.ToCode(text);
}

CtbmlTimeRange* CtbmlCameraConstraint::AddTimeRange() { return m_timeRanges.Add(*this); }

bool CtbmlCameraConstraint::IsDefault() const { return false; }

void CtbmlCameraConstraint::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  if (m_kind != 1) formatter.WriteStringAttribute(kAttrK, KindToString(m_kind));
  if (m_is != 1) formatter.WriteStringAttribute(kAttrIs, IsToString(m_is));
  if (CxmlRealDiffers(m_fovx, 0.0)) formatter.WriteRealAttribute(kAttrFovx, m_fovx, 0);
  if (m_axis != 0) formatter.WriteStringAttribute(kAttrA, AxisToString(m_axis));
  if (!m_ef) formatter.WriteBoolAttribute(kAttrEf, m_ef);
}
