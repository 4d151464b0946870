#include "markup/CtbmlCameraFrame.h"

#include "markup/CtbmlTransformComponents.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlCameraFrame::kTag = "CFRM";
const std::string CtbmlCameraFrame::kAttrN = "n";
const std::string CtbmlCameraFrame::kAttrT = "t";
const std::string CtbmlCameraFrame::kAttrCf = "cf";
const std::string CtbmlCameraFrame::kAttrFovx = "fovx";
const std::string CtbmlCameraFrame::kAttrRd = "rd";
const std::string CtbmlCameraFrame::kAttrHd = "hd";
const std::string CtbmlCameraFrame::kAttrPr = "pr";
const std::string CtbmlCameraFrame::kAttrPpx = "ppx";
const std::string CtbmlCameraFrame::kAttrPpy = "ppy";

CtbmlCameraFrame::CtbmlCameraFrame() : CxmlElement(kTag) {}
CtbmlCameraFrame::~CtbmlCameraFrame() = default;

CtbmlTranslation* CtbmlCameraFrame::CreateTranslation() { return m_translation.Create(*this); }
CtbmlRotation* CtbmlCameraFrame::CreateRotation() { return m_rotation.Create(*this); }

bool CtbmlCameraFrame::IsDefault() const { return false; }

void CtbmlCameraFrame::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  if (m_time != 0) formatter.WriteUIntAttribute(kAttrT, static_cast<uint32_t>(m_time));
  if (m_cf) formatter.WriteBoolAttribute(kAttrCf, m_cf);
  formatter.WriteRealAttribute(kAttrFovx, m_fovX, 0);
  if (CxmlRealDiffers(m_rd, 0.0)) formatter.WriteRealAttribute(kAttrRd, m_rd, 0);
  if (CxmlRealDiffers(m_hd, -1.0)) formatter.WriteRealAttribute(kAttrHd, m_hd, 0);
  if (CxmlRealDiffers(m_pr, 1.0)) formatter.WriteRealAttribute(kAttrPr, m_pr, 0);
  if (CxmlRealDiffers(m_principalPointX, 0.5))
    formatter.WriteRealAttribute(kAttrPpx, m_principalPointX, 0);
  if (CxmlRealDiffers(m_principalPointY, 0.5))
    formatter.WriteRealAttribute(kAttrPpy, m_principalPointY, 0);
}
