/*
 * Turns hot spots and their link addresses into attributes, and maps link type and target between
 * integer codes and markup words. A hot spot writes just the fields that differ from those of a
 * new one, so an untouched hot spot has no attributes. Its outline and address are child elements
 * and take no part in WriteAttributes.
 */
#include "markup/CtbmlHotSpot.h"

#include "markup/CtbmlContourMask.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlURLAddress::kTag = "URL";
const std::string CtbmlURLAddress::kAttrT = "t";
const std::string CtbmlURLAddress::kAttrA = "a";
// A code is a word's position in the list, so "http" is 0 and "other" is 3; reordering the words
// would change what stored codes mean. A type word that is not listed reads as 0 and so goes back
// out as "http".
const CxmlKeywordTable CtbmlURLAddress::kTypeKeywords({"http", "mail", "ftp", "other"}, 0);
const std::string CtbmlHotSpot::kTag = "HS";
const std::string CtbmlHotSpot::kAttrD = "d";
const std::string CtbmlHotSpot::kAttrTg = "tg";
const std::string CtbmlHotSpot::kAttrTn = "tn";
const std::string CtbmlHotSpot::kAttrQt = "qt";
const std::string CtbmlHotSpot::kAttrC = "c";
const std::string CtbmlHotSpot::kAttrP = "p";
const std::string CtbmlHotSpot::kAttrT = "t";
const std::string CtbmlHotSpot::kAttrF = "f";
const CxmlKeywordTable CtbmlHotSpot::kTargetKeywords({"same", "new", "name", "plug", "play"}, 1);

CtbmlURLAddress::CtbmlURLAddress() : CxmlElement(kTag) {}
CtbmlURLAddress::~CtbmlURLAddress() = default;

const std::string& CtbmlURLAddress::TypeToString(int code) { return kTypeKeywords.ToString(code); }
int CtbmlURLAddress::StringToType(const std::string& text) { return kTypeKeywords.ToCode(text); }

bool CtbmlURLAddress::IsDefault() const { return false; }

void CtbmlURLAddress::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrT, TypeToString(m_type));
  // An empty address is dropped while the type stays, so a new address element still carries "t".
  if (!m_address.empty()) formatter.WriteStringAttribute(kAttrA, m_address);
}

CtbmlHotSpot::CtbmlHotSpot() : CxmlElement(kTag) {}
CtbmlHotSpot::~CtbmlHotSpot() = default;

const std::string& CtbmlHotSpot::TargetToString(int code) { return kTargetKeywords.ToString(code); }
int CtbmlHotSpot::StringToTarget(const std::string& text) { return kTargetKeywords.ToCode(text); }

CtbmlContourMask* CtbmlHotSpot::CreateContourMask() { return m_contourMask.Create(*this); }

bool CtbmlHotSpot::IsDefault() const { return false; }

void CtbmlHotSpot::WriteAttributes(CxmlFormatter& formatter) const {
  if (!m_description.empty()) formatter.WriteStringAttribute(kAttrD, m_description);
  // Code 1, "new", is both the initial target and the fallback for an unknown word, so neither
  // case writes "tg"; code 2 writes "name".
  if (m_target != 1) formatter.WriteStringAttribute(kAttrTg, TargetToString(m_target));
  if (!m_targetName.empty()) formatter.WriteStringAttribute(kAttrTn, m_targetName);
  if (m_qt) formatter.WriteBoolAttribute(kAttrQt, m_qt);
  if (m_c) formatter.WriteBoolAttribute(kAttrC, m_c);
  if (CxmlRealDiffers(m_pan, 0.0)) formatter.WriteRealAttribute(kAttrP, m_pan, 0);
  if (CxmlRealDiffers(m_tilt, 0.0)) formatter.WriteRealAttribute(kAttrT, m_tilt, 0);
  if (CxmlRealDiffers(m_fov, 0.0)) formatter.WriteRealAttribute(kAttrF, m_fov, 0);
}
