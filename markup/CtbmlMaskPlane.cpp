/*
 * Writes the mask plane's attributes and tells whether there is anything to write. Both methods
 * compare the same seven fields with the same defaults, so a plane that IsDefault calls default
 * would write no attribute at all.
 */
#include "markup/CtbmlMaskPlane.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlMaskPlane::kTag = "MPLN";
const std::string CtbmlMaskPlane::kAttrImg = "img";
const std::string CtbmlMaskPlane::kAttrB = "b";
const std::string CtbmlMaskPlane::kAttrE = "e";
const std::string CtbmlMaskPlane::kAttrS = "s";
const std::string CtbmlMaskPlane::kAttrIm = "im";
const std::string CtbmlMaskPlane::kAttrV = "v";
const std::string CtbmlMaskPlane::kAttrC = "c";
// The fallback 1 equals the initial m_im, so a plane set from unknown text is written without
// "im".
const CxmlKeywordTable CtbmlMaskPlane::kImKeywords({"n", "e", "o"}, 1);
const CxmlKeywordTable CtbmlMaskPlane::kChannelKeywords({"a", "r", "g", "b"}, 2);

CtbmlMaskPlane::CtbmlMaskPlane() : CxmlElement(kTag) {}
CtbmlMaskPlane::~CtbmlMaskPlane() = default;

const std::string& CtbmlMaskPlane::ImToString(int code) { return kImKeywords.ToString(code); }
int CtbmlMaskPlane::StringToIm(const std::string& text) { return kImKeywords.ToCode(text); }
const std::string& CtbmlMaskPlane::ChannelToString(int code) {
  return kChannelKeywords.ToString(code);
}
int CtbmlMaskPlane::StringToChannel(const std::string& text) {
  return kChannelKeywords.ToCode(text);
}

// Each term is the opposite of a condition in WriteAttributes. A new attribute needs both, or a
// plane that differs only in that attribute would be left out of the file.
bool CtbmlMaskPlane::IsDefault() const {
  return m_imageFile.empty() && m_begin == 0 && m_end == 0 && m_step == 1 && m_im == 1 &&
         !m_value && m_channel == 2;
}

void CtbmlMaskPlane::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_imageFile.empty()) formatter.WriteStringAttribute(kAttrImg, m_imageFile);
  if (m_begin != 0) formatter.WriteUIntAttribute(kAttrB, static_cast<uint32_t>(m_begin));
  if (m_end != 0) formatter.WriteUIntAttribute(kAttrE, static_cast<uint32_t>(m_end));
  // The default step is 1, not 0, so a step of 0 is written out.
  if (m_step != 1) formatter.WriteUIntAttribute(kAttrS, static_cast<uint32_t>(m_step));
  if (m_im != 1) formatter.WriteStringAttribute(kAttrIm, ImToString(m_im));
  if (m_value) formatter.WriteBoolAttribute(kAttrV, m_value);
  if (m_channel != 2) formatter.WriteStringAttribute(kAttrC, ChannelToString(m_channel));
}
