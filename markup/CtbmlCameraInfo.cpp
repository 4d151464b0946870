#include "markup/CtbmlCameraInfo.h"

#include "markup/CtbmlCameraConstraint.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlCameraInfo::kTag = "CINF";
const std::string CtbmlCameraInfo::kAttrI = "i";
const std::string CtbmlCameraInfo::kAttrN = "n";
const std::string CtbmlCameraInfo::kAttrSw = "sw";
const std::string CtbmlCameraInfo::kAttrSh = "sh";
const std::string CtbmlCameraInfo::kAttrFbs = "fbs";
const std::string CtbmlCameraInfo::kAttrFbw = "fbw";
const std::string CtbmlCameraInfo::kAttrFbh = "fbh";
const std::string CtbmlCameraInfo::kAttrFovs = "fovs";
const std::string CtbmlCameraInfo::kAttrFovx = "fovx";
const std::string CtbmlCameraInfo::kAttrDs = "ds";
const std::string CtbmlCameraInfo::kAttrRd = "rd";
const std::string CtbmlCameraInfo::kAttrHd = "hd";
const std::string CtbmlCameraInfo::kAttrPps = "pps";
const std::string CtbmlCameraInfo::kAttrPpx = "ppx";
const std::string CtbmlCameraInfo::kAttrPpy = "ppy";
const std::string CtbmlCameraInfo::kAttrA = "a";
const CxmlKeywordTable CtbmlCameraInfo::kStatusKeywords({"k", "c", "v", "i"}, 0);

CtbmlCameraInfo::CtbmlCameraInfo() : CxmlElement(kTag) {}
CtbmlCameraInfo::~CtbmlCameraInfo() = default;

const std::string& CtbmlCameraInfo::StatusToString(int code) {
  return kStatusKeywords.ToString(code);
}
int CtbmlCameraInfo::StringToStatus(const std::string& text) {
  return kStatusKeywords.ToCode(text);
}

CtbmlCameraConstraint* CtbmlCameraInfo::AddCameraConstraint() {
  return m_cameraConstraints.Add(*this);
}

bool CtbmlCameraInfo::IsDefault() const { return false; }

void CtbmlCameraInfo::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteUIntAttribute(kAttrSw, static_cast<uint32_t>(m_sw));
  formatter.WriteUIntAttribute(kAttrSh, static_cast<uint32_t>(m_sh));
  if (m_filmBackStatus != 1)
    formatter.WriteStringAttribute(kAttrFbs, StatusToString(m_filmBackStatus));
  if (CxmlRealDiffers(m_filmBackWidth, 32.0))
    formatter.WriteRealAttribute(kAttrFbw, m_filmBackWidth, 0);
  if (CxmlRealDiffers(m_filmBackHeight, 24.0))
    formatter.WriteRealAttribute(kAttrFbh, m_filmBackHeight, 0);
  if (m_fovStatus != 2) formatter.WriteStringAttribute(kAttrFovs, StatusToString(m_fovStatus));
  if (CxmlRealDiffers(m_fovX, 50.0)) formatter.WriteRealAttribute(kAttrFovx, m_fovX, 0);
  if (m_distortionStatus != 1)
    formatter.WriteStringAttribute(kAttrDs, StatusToString(m_distortionStatus));
  if (CxmlRealDiffers(m_rd, 0.0)) formatter.WriteRealAttribute(kAttrRd, m_rd, 0);
  if (CxmlRealDiffers(m_hd, -1.0)) formatter.WriteRealAttribute(kAttrHd, m_hd, 0);
  if (m_principalPointStatus != 1)
    formatter.WriteStringAttribute(kAttrPps, StatusToString(m_principalPointStatus));
  if (CxmlRealDiffers(m_principalPointX, 0.5))
    formatter.WriteRealAttribute(kAttrPpx, m_principalPointX, 0);
  if (CxmlRealDiffers(m_principalPointY, 0.5))
    formatter.WriteRealAttribute(kAttrPpy, m_principalPointY, 0);
  if (CxmlRealDiffers(m_aspectRatio, 1.0)) formatter.WriteRealAttribute(kAttrA, m_aspectRatio, 0);
}
