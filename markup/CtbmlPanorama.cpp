/*
 * Turns the output settings of a mosaic into XML attributes and defines the keyword tables behind
 * the coded ones. A keyword goes through a StringTo function into an int code, stays in a member
 * as that code, and comes back as text through the matching ToString function when WriteAttributes
 * runs. Most attributes are left out while they hold their default, so the defaults tested here
 * have to agree with the member initialisers in the header. The stitching element at the end works
 * the same way with plain shot numbers instead of keywords.
 */
#include "markup/CtbmlPanorama.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlPanorama::kTag = "PAN";
const std::string CtbmlPanorama::kAttrPf = "pf";
// The trailing 9 is the code that an unrecognised keyword maps to. It is also the initial value of
// m_panoramaFormat and the value WriteAttributes skips, so all three have to change together; the
// other tables below are tied to their members in the same way.
const CxmlKeywordTable CtbmlPanorama::kPanoramaFormatKeywords({"qt4", "qt5", "sw3d", "vrml", "cube",
                                                               "cyl", "ccyl", "sph", "pln"},
                                                              9);
const std::string CtbmlPanorama::kAttrIf = "if";
const CxmlKeywordTable CtbmlPanorama::kImageFormatKeywords({"jpg", "iff", "pic", "png", "ppm",
                                                            "sgi", "tga", "tif"},
                                                           1);
const std::string CtbmlPanorama::kAttrSf = "sf";
const CxmlKeywordTable CtbmlPanorama::kSfKeywords({"none", "normal", "more", "most"}, 1);
const std::string CtbmlPanorama::kAttrRm = "rm";
const CxmlKeywordTable CtbmlPanorama::kRenderModeKeywords({"blnd", "warp"}, 2);
const std::string CtbmlPanorama::kAttrPath = "path";
const std::string CtbmlPanorama::kAttrFx = "fx";
const std::string CtbmlPanorama::kAttrVw = "vw";
const std::string CtbmlPanorama::kAttrVh = "vh";
const std::string CtbmlPanorama::kAttrCx = "cx";
const CxmlKeywordTable CtbmlPanorama::kCxKeywords({"num", "tb"}, 2);
const std::string CtbmlPanorama::kAttrW = "w";
const std::string CtbmlPanorama::kAttrH = "h";
const std::string CtbmlPanorama::kAttrCam = "cam";

const std::string CtbmlStitching::kTag = "STITCH";
const std::string CtbmlStitching::kAttrS1 = "s1";
const std::string CtbmlStitching::kAttrS2 = "s2";

CtbmlPanorama::CtbmlPanorama() : CxmlElement(kTag) {}
CtbmlPanorama::~CtbmlPanorama() = default;

const std::string& CtbmlPanorama::PanoramaFormatToString(int code) {
  return kPanoramaFormatKeywords.ToString(code);
}
int CtbmlPanorama::StringToPanoramaFormat(const std::string& text) {
  return kPanoramaFormatKeywords.ToCode(text);
}
const std::string& CtbmlPanorama::ImageFormatToString(int code) {
  return kImageFormatKeywords.ToString(code);
}
int CtbmlPanorama::StringToImageFormat(const std::string& text) {
  return kImageFormatKeywords.ToCode(text);
}
const std::string& CtbmlPanorama::SfToString(int code) { return kSfKeywords.ToString(code); }
int CtbmlPanorama::StringToSf(const std::string& text) { return kSfKeywords.ToCode(text); }
const std::string& CtbmlPanorama::RenderModeToString(int code) {
  return kRenderModeKeywords.ToString(code);
}
int CtbmlPanorama::StringToRenderMode(const std::string& text) {
  return kRenderModeKeywords.ToCode(text);
}
const std::string& CtbmlPanorama::CxToString(int code) { return kCxKeywords.ToString(code); }
int CtbmlPanorama::StringToCx(const std::string& text) { return kCxKeywords.ToCode(text); }

bool CtbmlPanorama::IsDefault() const { return false; }

// Each condition compares a member with its initial value, so a freshly built element writes only
// vw and vh, both as 0. The order of the statements is the order in which attributes reach the
// formatter.
void CtbmlPanorama::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_panoramaFormat != 9)
    formatter.WriteStringAttribute(kAttrPf, PanoramaFormatToString(m_panoramaFormat));
  if (m_imageFormat != 1)
    formatter.WriteStringAttribute(kAttrIf, ImageFormatToString(m_imageFormat));
  if (m_sf != 1) formatter.WriteStringAttribute(kAttrSf, SfToString(m_sf));
  if (m_renderMode != 2) formatter.WriteStringAttribute(kAttrRm, RenderModeToString(m_renderMode));
  if (!m_path.empty()) formatter.WriteStringAttribute(kAttrPath, m_path);
  // The flag starts out true, so it reaches the file only as false; cam at the end is the mirror
  // case and appears only as true.
  if (!m_fx) formatter.WriteBoolAttribute(kAttrFx, m_fx);
  // There is no test here or on the next line, so a 0 in vw or vh is written, while a 0 in w or h
  // below is dropped.
  formatter.WriteUIntAttribute(kAttrVw, m_vw);
  formatter.WriteUIntAttribute(kAttrVh, m_vh);
  if (m_cx != 2) formatter.WriteStringAttribute(kAttrCx, CxToString(m_cx));
  if (m_width != 0) formatter.WriteUIntAttribute(kAttrW, m_width);
  if (m_height != 0) formatter.WriteUIntAttribute(kAttrH, m_height);
  if (m_cam) formatter.WriteBoolAttribute(kAttrCam, m_cam);
}

CtbmlStitching::CtbmlStitching() : CxmlElement(kTag) {}
CtbmlStitching::~CtbmlStitching() = default;

bool CtbmlStitching::IsDefault() const { return false; }

void CtbmlStitching::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteUIntAttribute(kAttrS1, m_shot1Id);
  // Shot number 0 means no linked shot: ids 3 and 0 write s1 alone, ids 3 and 7 write both. The
  // first id has no such reserved value and is written even when it is 0.
  if (m_shot2Id != 0) formatter.WriteUIntAttribute(kAttrS2, m_shot2Id);
}
