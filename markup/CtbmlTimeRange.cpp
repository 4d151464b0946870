/*
 * Names the time range element and writes its start and duration as integers.
 */
#include "markup/CtbmlTimeRange.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlTimeRange::kTag = "TRNG";
const std::string CtbmlTimeRange::kAttrT = "t";
const std::string CtbmlTimeRange::kAttrD = "d";

CtbmlTimeRange::CtbmlTimeRange() : CxmlElement(kTag) {}
CtbmlTimeRange::~CtbmlTimeRange() = default;

bool CtbmlTimeRange::IsDefault() const { return false; }

void CtbmlTimeRange::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteIntAttribute(kAttrT, m_time);
  // A missing "d" stands for 1, so time 0 with duration 1 gives only "t".
  if (m_duration != 1) formatter.WriteIntAttribute(kAttrD, m_duration);
}
