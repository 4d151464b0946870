/*
 * Writes an image plane and its frames as attributes and converts the projection, face and "im"
 * codes to and from their markup words. Each attribute is tested against the value a new object
 * holds and left out when equal, so the markup carries just the deviations. Frames, markers, masks
 * and the equalisation function are child elements and are not touched by WriteAttributes.
 */
#include "markup/CtbmlImagePlane.h"

#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlMarker.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlImageFrame::kTag = "IFRM";
const std::string CtbmlImageFrame::kAttrT = "t";
const std::string CtbmlImageFrame::kAttrF = "f";
const std::string CtbmlImageFrame::kAttrRl = "rl";
// Positions in the list are the codes: "na" is 0, "f" is 1 and "d" is 6. A further word belongs at
// the end, since one put in earlier would shift the codes after it.
const CxmlKeywordTable CtbmlImageFrame::kFaceKeywords({"na", "f", "r", "b", "l", "u", "d"}, 1);
const std::string CtbmlImagePlane::kTag = "IPLN";
const std::string CtbmlImagePlane::kAttrK = "k";
const std::string CtbmlImagePlane::kAttrImg = "img";
const std::string CtbmlImagePlane::kAttrB = "b";
const std::string CtbmlImagePlane::kAttrE = "e";
const std::string CtbmlImagePlane::kAttrS = "s";
const std::string CtbmlImagePlane::kAttrIm = "im";
const std::string CtbmlImagePlane::kAttrG = "g";
const CxmlKeywordTable CtbmlImagePlane::kProjectionKeywords({"pln", "cube", "cyl", "ccyl", "sph"},
                                                            1);
const CxmlKeywordTable CtbmlImagePlane::kImKeywords({"n", "e", "o"}, 1);

namespace {
constexpr uint32_t kGPrecision = 100;
}  // namespace

CtbmlImageFrame::CtbmlImageFrame() : CxmlElement(kTag) {}
CtbmlImageFrame::~CtbmlImageFrame() = default;

const std::string& CtbmlImageFrame::FaceToString(int code) { return kFaceKeywords.ToString(code); }
int CtbmlImageFrame::StringToFace(const std::string& text) { return kFaceKeywords.ToCode(text); }

// Children are added here, where the marker and mask classes are complete; the header only names
// them.
CtbmlMarker* CtbmlImageFrame::AddMarker() { return m_markers.Add(*this); }
CtbmlContourMask* CtbmlImageFrame::AddContourMask() { return m_contourMasks.Add(*this); }

bool CtbmlImageFrame::IsDefault() const { return false; }

void CtbmlImageFrame::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_time != 0) formatter.WriteUIntAttribute(kAttrT, static_cast<uint32_t>(m_time));
  if (m_face != 1) formatter.WriteStringAttribute(kAttrF, FaceToString(m_face));
  if (m_rl != 0) formatter.WriteUIntAttribute(kAttrRl, static_cast<uint32_t>(m_rl));
}

CtbmlImagePlane::CtbmlImagePlane() : CxmlElement(kTag) {}
CtbmlImagePlane::~CtbmlImagePlane() = default;

const std::string& CtbmlImagePlane::ProjectionToString(int code) {
  return kProjectionKeywords.ToString(code);
}
int CtbmlImagePlane::StringToProjection(const std::string& text) {
  return kProjectionKeywords.ToCode(text);
}
const std::string& CtbmlImagePlane::ImToString(int code) { return kImKeywords.ToString(code); }
int CtbmlImagePlane::StringToIm(const std::string& text) { return kImKeywords.ToCode(text); }

CtbmlEqualizationFunction* CtbmlImagePlane::CreateEqualizationFunction() {
  return m_equalizationFunction.Create(*this);
}

// Even an untouched plane does not count as default, so it is kept although it would write no
// attribute.
bool CtbmlImagePlane::IsDefault() const { return false; }

void CtbmlImagePlane::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_projection != 1) formatter.WriteStringAttribute(kAttrK, ProjectionToString(m_projection));
  if (!m_imageFile.empty()) formatter.WriteStringAttribute(kAttrImg, m_imageFile);
  if (m_begin != 0) formatter.WriteUIntAttribute(kAttrB, static_cast<uint32_t>(m_begin));
  if (m_end != 0) formatter.WriteUIntAttribute(kAttrE, static_cast<uint32_t>(m_end));
  // The step is compared with 1, not with 0 like the two range ends: a step of 0 is written, a
  // step of 1 is not.
  if (m_step != 1) formatter.WriteUIntAttribute(kAttrS, static_cast<uint32_t>(m_step));
  if (m_im != 1) formatter.WriteStringAttribute(kAttrIm, ImToString(m_im));
  // Starts at 1 rather than 0, and the precision of 100 rounds it to hundredths: 2.256 goes out as
  // 2.26.
  if (CxmlRealDiffers(m_g, 1.0)) formatter.WriteRealAttribute(kAttrG, m_g, kGPrecision);
}
