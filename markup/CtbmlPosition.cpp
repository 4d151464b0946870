/*
 * Writes the three coordinates without testing them for zero, so a locator at the origin still
 * gets x, y and z, each as 0.
 */
#include "markup/CtbmlPosition.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlPosition::kTag = "P";
const std::string CtbmlPosition::kAttrX = "x";
const std::string CtbmlPosition::kAttrY = "y";
const std::string CtbmlPosition::kAttrZ = "z";

CtbmlPosition::CtbmlPosition() : CxmlElement(kTag) {}
CtbmlPosition::~CtbmlPosition() = default;

bool CtbmlPosition::IsDefault() const { return false; }

void CtbmlPosition::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteRealAttribute(kAttrX, m_x, 0);
  formatter.WriteRealAttribute(kAttrY, m_y, 0);
  formatter.WriteRealAttribute(kAttrZ, m_z, 0);
}
