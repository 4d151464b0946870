/*
 * Turns a marker's fields into the attributes of an "M" element and decides which tracking child
 * the marker keeps. Values equal to the defaults in the class are left out, so absence in the file
 * stands for the default; only "x" and "y" are written regardless. The two Create methods share
 * one rule through GetTrackingKind: a slot is filled only while both are empty.
 */
#include "markup/CtbmlMarker.h"

#include "markup/CtbmlElementSupport.h"
#include "markup/CtbmlTracking.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlMarker::kTag = "M";
const std::string CtbmlMarker::kAttrI = "i";
const std::string CtbmlMarker::kAttrK = "k";
const std::string CtbmlMarker::kAttrX = "x";
const std::string CtbmlMarker::kAttrY = "y";
const std::string CtbmlMarker::kAttrRe = "re";
const std::string CtbmlMarker::kAttrTt = "tt";
const std::string CtbmlMarker::kAttrTm = "tm";
const std::string CtbmlMarker::kAttrCf = "cf";
const std::string CtbmlMarker::kAttrCs = "cs";
// The fallback code 6 is also the initial m_kind and the value WriteAttributes leaves out; change
// all three together.
const CxmlKeywordTable CtbmlMarker::kKindKeywords({"b", "i", "a", "e", "p", "s", "m", "f"}, 6);
const CxmlKeywordTable CtbmlMarker::kTrackingModeKeywords({"n", "fw", "bw", "bd"}, 1);

namespace {
constexpr uint32_t kPositionPrecision = 100;  // "x", "y" and "re" to hundredths
}  // namespace

CtbmlMarker::CtbmlMarker() : CxmlElement(kTag) {}
CtbmlMarker::~CtbmlMarker() = default;

const std::string& CtbmlMarker::KindToString(int code) { return kKindKeywords.ToString(code); }
int CtbmlMarker::StringToKind(const std::string& text) { return kKindKeywords.ToCode(text); }
const std::string& CtbmlMarker::TrackingModeToString(int code) {
  return kTrackingModeKeywords.ToString(code);
}
int CtbmlMarker::StringToTrackingMode(const std::string& text) {
  return kTrackingModeKeywords.ToCode(text);
}

int CtbmlMarker::GetTrackingKind() const {
  if (m_trackingPattern.Get()) return kPatternTracking;
  if (m_trackingArea.Get()) return kAreaTracking;
  return kNoTracking;
}

CtbmlTrackingPattern* CtbmlMarker::CreateTrackingPattern() {
  // Both slots are checked, not just this one. After CreateTrackingArea, this still returns a new
  // pattern, but GetTrackingPattern stays null and GetTrackingKind stays 1.
  const bool keep = GetTrackingKind() == kNoTracking;
  CtbmlTrackingPattern* pattern = CtbmlAttachNewChild<CtbmlTrackingPattern>(*this);
  if (keep) m_trackingPattern.Offer(pattern);
  return pattern;
}

CtbmlTrackingArea* CtbmlMarker::CreateTrackingArea() {
  const bool keep = GetTrackingKind() == kNoTracking;
  CtbmlTrackingArea* area = CtbmlAttachNewChild<CtbmlTrackingArea>(*this);
  if (keep) m_trackingArea.Offer(area);
  return area;
}

// A marker with every field untouched still counts as content, so it is not left out as default.
bool CtbmlMarker::IsDefault() const { return false; }

void CtbmlMarker::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (m_kind != 6) formatter.WriteStringAttribute(kAttrK, KindToString(m_kind));
  formatter.WriteRealAttribute(kAttrX, m_x, kPositionPrecision);
  formatter.WriteRealAttribute(kAttrY, m_y, kPositionPrecision);
  if (CxmlRealDiffers(m_re, 0.0)) formatter.WriteRealAttribute(kAttrRe, m_re, kPositionPrecision);
  if (CxmlRealDiffers(m_tt, 0.0)) formatter.WriteRealAttribute(kAttrTt, m_tt, 0);
  if (m_trackingMode != 1)
    formatter.WriteStringAttribute(kAttrTm, TrackingModeToString(m_trackingMode));
  // m_cf starts true, so "cf" appears in the file only as false.
  if (!m_cf) formatter.WriteBoolAttribute(kAttrCf, m_cf);
  if (CxmlRealDiffers(m_cs, 0.0)) formatter.WriteRealAttribute(kAttrCs, m_cs, 0);
}
