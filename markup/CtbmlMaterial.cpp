/*
 * Writes materials and their texture maps, and keeps one child per material as its colour or its
 * map. GetKind reads the slots, and both Create methods consult it before filling one, so the
 * first child made settles the kind.
 */
#include "markup/CtbmlMaterial.h"

#include "markup/CtbmlColor.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlTextureMap::kTag = "MAP";
const std::string CtbmlTextureMap::kAttrImg = "img";
const std::string CtbmlTextureMap::kAttrSl = "sl";
const std::string CtbmlMaterial::kTag = "MTL";
const std::string CtbmlMaterial::kAttrI = "i";
const std::string CtbmlMaterial::kAttrN = "n";
const std::string CtbmlMaterial::kAttrA = "a";

CtbmlTextureMap::CtbmlTextureMap() : CxmlElement(kTag) {}
CtbmlTextureMap::~CtbmlTextureMap() = default;

bool CtbmlTextureMap::IsDefault() const { return false; }

void CtbmlTextureMap::WriteAttributes(CxmlFormatter& formatter) const {
  // The image name is written even when empty, while the shot list is left out when it has no
  // entries.
  formatter.WriteStringAttribute(kAttrImg, m_imageFile);
  if (!m_shotList.empty()) formatter.WriteIntListAttribute(kAttrSl, m_shotList, true);
}

CtbmlMaterial::CtbmlMaterial() : CxmlElement(kTag) {}
CtbmlMaterial::~CtbmlMaterial() = default;

int CtbmlMaterial::GetKind() const {
  if (m_color.Get()) return kColorKind;
  if (m_textureMap.Get()) return kTextureMapKind;
  return kNoKind;
}

CtbmlColor* CtbmlMaterial::CreateColor() {
  // A colour made after a texture map is attached and returned but not kept: GetKind stays 1 and
  // GetColor stays null.
  const bool keep = GetKind() == kNoKind;
  CtbmlColor* color = CtbmlAttachNewChild<CtbmlColor>(*this);
  if (keep) m_color.Offer(color);
  return color;
}

CtbmlTextureMap* CtbmlMaterial::CreateTextureMap() {
  const bool keep = GetKind() == kNoKind;
  CtbmlTextureMap* map = CtbmlAttachNewChild<CtbmlTextureMap>(*this);
  if (keep) m_textureMap.Offer(map);
  return map;
}

// An untouched material is still written, so its place among its siblings is not lost.
bool CtbmlMaterial::IsDefault() const { return false; }

void CtbmlMaterial::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  // The default is 1.0, so a value of 0.0 has to be written to survive.
  if (CxmlRealDiffers(m_a, 1.0)) formatter.WriteRealAttribute(kAttrA, m_a, 0);
}
