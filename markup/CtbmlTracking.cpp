/*
 * Implements the two tracking elements through one shared base, which is told the tag and the
 * default.
 */
#include "markup/CtbmlTracking.h"

#include "markup/CtbmlRectangle.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlTrackingBox::kAttrO = "o";
const std::string CtbmlTrackingPattern::kTag = "TKP";
const std::string CtbmlTrackingArea::kTag = "TKA";

CtbmlTrackingBox::CtbmlTrackingBox(const std::string& tag, uint32_t defaultO)
    : CxmlElement(tag), m_defaultO(defaultO), m_o(defaultO) {}
CtbmlTrackingBox::~CtbmlTrackingBox() = default;
CtbmlRectangle* CtbmlTrackingBox::CreateRectangle() { return m_rectangle.Create(*this); }
bool CtbmlTrackingBox::IsDefault() const { return false; }
void CtbmlTrackingBox::WriteAttributes(CxmlFormatter& formatter) const {
  // The comparison uses the default of the element's own kind: 15 is left out for an area but
  // written for a pattern, and 7 the other way round.
  if (m_o != m_defaultO) formatter.WriteUIntAttribute(kAttrO, m_o);
}

CtbmlTrackingPattern::CtbmlTrackingPattern() : CtbmlTrackingBox(kTag, 7) {}
CtbmlTrackingArea::CtbmlTrackingArea() : CtbmlTrackingBox(kTag, 15) {}
