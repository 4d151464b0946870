#include "markup/CtbmlTracking.h"

#include "markup/CtbmlRectangle.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlTrackingPattern::kTag = "TKP";
const std::string CtbmlTrackingPattern::kAttrO = "o";
const std::string CtbmlTrackingArea::kTag = "TKA";
const std::string CtbmlTrackingArea::kAttrO = "o";

CtbmlTrackingPattern::CtbmlTrackingPattern() : CxmlElement(kTag) {}
CtbmlTrackingPattern::~CtbmlTrackingPattern() = default;
CtbmlRectangle* CtbmlTrackingPattern::CreateRectangle() { return m_rectangle.Create(*this); }
bool CtbmlTrackingPattern::IsDefault() const { return false; }
void CtbmlTrackingPattern::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_o != 7) formatter.WriteUIntAttribute(kAttrO, m_o);
}

CtbmlTrackingArea::CtbmlTrackingArea() : CxmlElement(kTag) {}
CtbmlTrackingArea::~CtbmlTrackingArea() = default;
CtbmlRectangle* CtbmlTrackingArea::CreateRectangle() { return m_rectangle.Create(*this); }
bool CtbmlTrackingArea::IsDefault() const { return false; }
void CtbmlTrackingArea::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_o != 15) formatter.WriteUIntAttribute(kAttrO, m_o);
}
