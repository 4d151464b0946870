/*
 * Turns the fields of a shot into attributes and creates its child elements. Width and height are
 * always written; the other attributes appear only when they differ from their starting value.
 * Those starting values stand both in the tests here and in the header's member initialisers, and
 * the two must stay equal.
 */
#include "markup/CtbmlShot.h"

#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlMaskPlane.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlShot::kTag = "SHOT";
const std::string CtbmlShot::kAttrI = "i";
const std::string CtbmlShot::kAttrN = "n";
const std::string CtbmlShot::kAttrCi = "ci";
const std::string CtbmlShot::kAttrW = "w";
const std::string CtbmlShot::kAttrH = "h";
const std::string CtbmlShot::kAttrVup = "vup";
const std::string CtbmlShot::kAttrZ = "z";
const std::string CtbmlShot::kAttrTf = "tf";
const std::string CtbmlShot::kAttrRow = "row";
const std::string CtbmlShot::kAttrCol = "col";
// Unknown text reads as the code m_orientation starts with, so a shot given that code is written
// without "vup".
const CxmlKeywordTable CtbmlShot::kOrientationKeywords({"n", "r90cw", "r180", "r90ccw"}, 1);

namespace {
// Only the written text is limited; the members keep the full double, so a position may come back
// from a file slightly changed.
constexpr uint32_t kPositionPrecision = 1000;  // "row" and "col" to thousandths
}  // namespace

CtbmlShot::CtbmlShot() : CxmlElement(kTag) {}
CtbmlShot::~CtbmlShot() = default;

const std::string& CtbmlShot::OrientationToString(int code) {
  return kOrientationKeywords.ToString(code);
}
int CtbmlShot::StringToOrientation(const std::string& text) {
  return kOrientationKeywords.ToCode(text);
}

CtbmlTimeRange* CtbmlShot::CreateTimeRange() { return m_timeRange.Create(*this); }
CtbmlCameraFrame* CtbmlShot::AddCameraFrame() { return m_cameraFrames.Add(*this); }
CtbmlImagePlane* CtbmlShot::CreateImagePlane() { return m_imagePlane.Create(*this); }
CtbmlMaskPlane* CtbmlShot::CreateMaskPlane() { return m_maskPlane.Create(*this); }

bool CtbmlShot::IsDefault() const { return false; }

void CtbmlShot::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  if (m_cameraInfoId != 0)
    formatter.WriteUIntAttribute(kAttrCi, static_cast<uint32_t>(m_cameraInfoId));
  formatter.WriteUIntAttribute(kAttrW, static_cast<uint32_t>(m_width));
  formatter.WriteUIntAttribute(kAttrH, static_cast<uint32_t>(m_height));
  // The 1 is the starting value of m_orientation; code 0 is not treated as unset and is written.
  if (m_orientation != 1)
    formatter.WriteStringAttribute(kAttrVup, OrientationToString(m_orientation));
  if (CxmlRealDiffers(m_z, 0.0)) formatter.WriteRealAttribute(kAttrZ, m_z, 0);
  // Only false is ever written; a missing "tf" stands for true, the starting value of m_tf.
  if (!m_tf) formatter.WriteBoolAttribute(kAttrTf, m_tf);
  if (CxmlRealDiffers(m_row, 0.0))
    formatter.WriteRealAttribute(kAttrRow, m_row, kPositionPrecision);
  if (CxmlRealDiffers(m_column, 0.0))
    formatter.WriteRealAttribute(kAttrCol, m_column, kPositionPrecision);
}
