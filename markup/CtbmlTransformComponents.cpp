/*
 * Gives the eight transform components one shared implementation, in which they differ only by tag
 * and default value.
 */
#include "markup/CtbmlTransformComponents.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlVectorComponent::kAttrX = "x";
const std::string CtbmlVectorComponent::kAttrY = "y";
const std::string CtbmlVectorComponent::kAttrZ = "z";
const std::string CtbmlTranslation::kTag = "T";
const std::string CtbmlRotation::kTag = "R";
const std::string CtbmlScaling::kTag = "S";
const std::string CtbmlRotationPivot::kTag = "RP";
const std::string CtbmlRotationCompensation::kTag = "RPC";
const std::string CtbmlRotationAxis::kTag = "RA";
const std::string CtbmlScalingPivot::kTag = "SP";
const std::string CtbmlScalingCompensation::kTag = "SPC";

// Starting all three values at the default makes a new component count as default until a setter
// changes one.
CtbmlVectorComponent::CtbmlVectorComponent(const std::string& tag, double defaultValue)
    : CxmlElement(tag),
      m_default(defaultValue),
      m_x(defaultValue),
      m_y(defaultValue),
      m_z(defaultValue) {}

// Plain floating-point comparison: -0 equals 0, and any other value, however small (or a NaN),
// differs and is written.
bool CtbmlVectorComponent::IsDefault() const {
  return m_x == m_default && m_y == m_default && m_z == m_default;
}

void CtbmlVectorComponent::WriteAttributes(CxmlFormatter& formatter) const {
  // These tests mirror IsDefault, so a component that is not default has at least one attribute.
  // Scaling of 1, 2, 1 fails the test on y and is written with "y" alone.
  if (m_x != m_default) formatter.WriteRealAttribute(kAttrX, m_x, 0);
  if (m_y != m_default) formatter.WriteRealAttribute(kAttrY, m_y, 0);
  if (m_z != m_default) formatter.WriteRealAttribute(kAttrZ, m_z, 0);
}
