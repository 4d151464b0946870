/*
 * Names the rectangle element and its attributes, and writes its four edges as reals.
 */
#include "markup/CtbmlRectangle.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlRectangle::kTag = "RECT";
const std::string CtbmlRectangle::kAttrL = "l";
const std::string CtbmlRectangle::kAttrR = "r";
const std::string CtbmlRectangle::kAttrT = "t";
const std::string CtbmlRectangle::kAttrB = "b";

CtbmlRectangle::CtbmlRectangle() : CxmlElement(kTag) {}
CtbmlRectangle::~CtbmlRectangle() = default;

// A rectangle with all four edges at 0 still counts as content, so it is kept in the file.
bool CtbmlRectangle::IsDefault() const { return false; }

void CtbmlRectangle::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteRealAttribute(kAttrL, m_left, 0);
  formatter.WriteRealAttribute(kAttrR, m_right, 0);
  formatter.WriteRealAttribute(kAttrT, m_top, 0);
  formatter.WriteRealAttribute(kAttrB, m_bottom, 0);
}
