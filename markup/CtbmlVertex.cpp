#include "markup/CtbmlVertex.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlVertex::kTag = "V";
const std::string CtbmlVertex::kAttrX = "x";
const std::string CtbmlVertex::kAttrY = "y";
const std::string CtbmlVertex::kAttrZ = "z";

CtbmlVertex::CtbmlVertex() : CxmlElement(kTag) {}
CtbmlVertex::~CtbmlVertex() = default;

bool CtbmlVertex::IsDefault() const { return false; }

void CtbmlVertex::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteRealAttribute(kAttrX, m_x, 0);
  formatter.WriteRealAttribute(kAttrY, m_y, 0);
  formatter.WriteRealAttribute(kAttrZ, m_z, 0);
}
