/*
 * Writes the two upper levels of a shot's equalisation markup as attributes. A pair puts out its
 * eight attributes whatever their values, while the function above it leaves out "b" at its
 * initial value. Neither counts as default, so an element with nothing set is still kept.
 */
#include "markup/CtbmlEqualizationFunction.h"

#include "markup/CtbmlLookupTable.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlPairEqualizationFunc::kTag = "EQPR";
const std::string CtbmlPairEqualizationFunc::kAttrI = "i";
const std::string CtbmlPairEqualizationFunc::kAttrMl = "ml";
const std::string CtbmlPairEqualizationFunc::kAttrW = "w";
const std::string CtbmlPairEqualizationFunc::kAttrH = "h";
const std::string CtbmlPairEqualizationFunc::kAttrX = "x";
const std::string CtbmlPairEqualizationFunc::kAttrY = "y";
const std::string CtbmlPairEqualizationFunc::kAttrDx = "dx";
const std::string CtbmlPairEqualizationFunc::kAttrDy = "dy";
const std::string CtbmlEqualizationFunction::kTag = "EQLZ";
const std::string CtbmlEqualizationFunction::kAttrB = "b";

namespace {
// Rounding precisions of a pair's reals.
constexpr uint32_t kHundredths = 100;
// Finer than the hundredths used for the other reals: a shift of 0.00125 keeps its digits, where a
// precision of 100 would round it to 0.
constexpr uint32_t kShiftPrecision = 100000000;
}  // namespace

CtbmlPairEqualizationFunc::CtbmlPairEqualizationFunc() : CxmlElement(kTag) {}
CtbmlPairEqualizationFunc::~CtbmlPairEqualizationFunc() = default;

CtbmlLookupTable* CtbmlPairEqualizationFunc::AddLookupTable() { return m_lookupTables.Add(*this); }

bool CtbmlPairEqualizationFunc::IsDefault() const { return false; }

// Nothing is compared with a default, so a new pair writes its id 0 and its "ml" of -1 too. The
// integers are cast to uint32_t and are expected not to be negative.
void CtbmlPairEqualizationFunc::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  formatter.WriteRealAttribute(kAttrMl, m_ml, kHundredths);
  formatter.WriteUIntAttribute(kAttrW, static_cast<uint32_t>(m_width));
  formatter.WriteUIntAttribute(kAttrH, static_cast<uint32_t>(m_height));
  formatter.WriteRealAttribute(kAttrX, m_x, kHundredths);
  formatter.WriteRealAttribute(kAttrY, m_y, kHundredths);
  formatter.WriteRealAttribute(kAttrDx, m_dx, kShiftPrecision);
  formatter.WriteRealAttribute(kAttrDy, m_dy, kShiftPrecision);
}

CtbmlEqualizationFunction::CtbmlEqualizationFunction() : CxmlElement(kTag) {}
CtbmlEqualizationFunction::~CtbmlEqualizationFunction() = default;

bool CtbmlEqualizationFunction::IsDefault() const { return false; }

void CtbmlEqualizationFunction::WriteAttributes(CxmlFormatter& formatter) const {
  // The 0.0 has to match the initialiser of m_b, since a missing "b" stands for the value a new
  // element holds.
  if (CxmlRealDiffers(m_b, 0.0)) formatter.WriteRealAttribute(kAttrB, m_b, 0);
}
