#include "markup/CtbmlColor.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlColor::kTag = "C";
const std::string CtbmlColor::kAttrR = "r";
const std::string CtbmlColor::kAttrG = "g";
const std::string CtbmlColor::kAttrB = "b";

CtbmlColor::CtbmlColor() : CxmlElement(kTag) {}
CtbmlColor::~CtbmlColor() = default;

bool CtbmlColor::IsDefault() const { return false; }

void CtbmlColor::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteIntAttribute(kAttrR, m_red);
  formatter.WriteIntAttribute(kAttrG, m_green);
  formatter.WriteIntAttribute(kAttrB, m_blue);
}
