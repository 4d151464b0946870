/*
 * Writes the mosaic, its render area and its horizon, and creates those children whose types the
 * header only declares. Repeatable children go through Add and single ones through Create, each
 * attached to the element it is called on. Most attributes are skipped at their defaults, and the
 * horizon can drop out as a whole, which makes its IsDefault depend on its rotation child as well.
 */
#include "markup/CtbmlMosaic.h"

#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlPanorama.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlTransformComponents.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlRenderArea::kTag = "RDA";
const std::string CtbmlRenderArea::kAttrW = "w";
const std::string CtbmlRenderArea::kAttrH = "h";
const std::string CtbmlRenderArea::kAttrK = "k";
// The fallback 1 is also the initial m_projection and the code that WriteAttributes leaves out, so
// unknown text ends up as no "k" at all.
const CxmlKeywordTable CtbmlRenderArea::kProjectionKeywords({"pln", "cyl", "sph"}, 1);
const std::string CtbmlHorizon::kTag = "HZ";
const std::string CtbmlHorizon::kAttrEf = "ef";
const std::string CtbmlMosaic::kTag = "MOSAIC";
const std::string CtbmlMosaic::kAttrN = "n";
const std::string CtbmlMosaic::kAttrCi = "ci";
const std::string CtbmlMosaic::kAttrSl = "sl";
const std::string CtbmlMosaic::kAttrGcu = "gcu";
const std::string CtbmlMosaic::kAttrGcl = "gcl";

namespace {
constexpr uint32_t kGainPrecision = 100;  // "gcu" and "gcl" to hundredths
}  // namespace

CtbmlRenderArea::CtbmlRenderArea() : CxmlElement(kTag) {}
CtbmlRenderArea::~CtbmlRenderArea() = default;

const std::string& CtbmlRenderArea::ProjectionToString(int code) {
  return kProjectionKeywords.ToString(code);
}
int CtbmlRenderArea::StringToProjection(const std::string& text) {
  return kProjectionKeywords.ToCode(text);
}

CtbmlRectangle* CtbmlRenderArea::CreateRectangle() { return m_rectangle.Create(*this); }

bool CtbmlRenderArea::IsDefault() const { return false; }

void CtbmlRenderArea::WriteAttributes(CxmlFormatter& formatter) const {
  // Width and height are written even when 0; only the projection has a default that may be left
  // out.
  formatter.WriteUIntAttribute(kAttrW, static_cast<uint32_t>(m_width));
  formatter.WriteUIntAttribute(kAttrH, static_cast<uint32_t>(m_height));
  if (m_projection != 1) formatter.WriteStringAttribute(kAttrK, ProjectionToString(m_projection));
}

CtbmlHorizon::CtbmlHorizon() : CxmlElement(kTag) {}
CtbmlHorizon::~CtbmlHorizon() = default;

CtbmlRotation* CtbmlHorizon::CreateRotation() { return m_rotation.Create(*this); }

bool CtbmlHorizon::IsDefault() const {
  // The null test comes first because a horizon may have no rotation. With ef true and a rotation
  // that is not default, the result is false, so the element is written for its child's sake
  // although it has no attribute of its own.
  return m_ef && (!m_rotation.Get() || m_rotation.Get()->IsDefault());
}

void CtbmlHorizon::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_ef) formatter.WriteBoolAttribute(kAttrEf, m_ef);
}

CtbmlMosaic::CtbmlMosaic() : CxmlElement(kTag) {}
CtbmlMosaic::~CtbmlMosaic() = default;

CtbmlStitching* CtbmlMosaic::AddStitching() { return m_stitchings.Add(*this); }
CtbmlCameraFrame* CtbmlMosaic::AddCameraFrame() { return m_cameraFrames.Add(*this); }
CtbmlHotSpot* CtbmlMosaic::AddHotSpot() { return m_hotSpots.Add(*this); }
CtbmlPanorama* CtbmlMosaic::CreatePanorama() { return m_panorama.Create(*this); }

// A mosaic is written even when empty, unlike its horizon.
bool CtbmlMosaic::IsDefault() const { return false; }

void CtbmlMosaic::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  if (m_cameraInfoId != 0)
    formatter.WriteUIntAttribute(kAttrCi, static_cast<uint32_t>(m_cameraInfoId));
  if (!m_shotList.empty()) formatter.WriteIntListAttribute(kAttrSl, m_shotList, true);
  // Both values default to 1.0, so 0.0 is written and a missing attribute means 1.0.
  if (CxmlRealDiffers(m_gcu, 1.0)) formatter.WriteRealAttribute(kAttrGcu, m_gcu, kGainPrecision);
  if (CxmlRealDiffers(m_gcl, 1.0)) formatter.WriteRealAttribute(kAttrGcl, m_gcl, kGainPrecision);
}
