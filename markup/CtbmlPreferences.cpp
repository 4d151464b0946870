/*
 * Writes named values of five kinds and builds the container that holds them. Each value class
 * emits its name first and then its value, picking the formatter call that suits its type. No
 * attribute is compared with a default, so a value that was never filled in still produces an
 * empty name and its initial value. The container has no attributes of its own and contributes
 * only its children.
 */
#include "markup/CtbmlPreferences.h"

#include "markup/CtbmlBinaryObject.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlIntegerValue::kTag = "VINT";
const std::string CtbmlIntegerValue::kAttrN = "n";
const std::string CtbmlIntegerValue::kAttrV = "v";
const std::string CtbmlBooleanValue::kTag = "VBOOL";
const std::string CtbmlBooleanValue::kAttrN = "n";
const std::string CtbmlBooleanValue::kAttrV = "v";
const std::string CtbmlRealValue::kTag = "VREAL";
const std::string CtbmlRealValue::kAttrN = "n";
const std::string CtbmlRealValue::kAttrV = "v";
const std::string CtbmlStringValue::kTag = "VSTR";
const std::string CtbmlStringValue::kAttrN = "n";
const std::string CtbmlStringValue::kAttrV = "v";
const std::string CtbmlColorValue::kTag = "VCLR";
const std::string CtbmlColorValue::kAttrN = "n";
const std::string CtbmlColorValue::kAttrR = "r";
const std::string CtbmlColorValue::kAttrG = "g";
const std::string CtbmlColorValue::kAttrB = "b";
const std::string CtbmlPreferences::kTag = "PREFS";

CtbmlIntegerValue::CtbmlIntegerValue() : CxmlElement(kTag) {}
CtbmlIntegerValue::~CtbmlIntegerValue() = default;
bool CtbmlIntegerValue::IsDefault() const { return false; }
void CtbmlIntegerValue::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteIntAttribute(kAttrV, m_value);
}

CtbmlBooleanValue::CtbmlBooleanValue() : CxmlElement(kTag) {}
CtbmlBooleanValue::~CtbmlBooleanValue() = default;
bool CtbmlBooleanValue::IsDefault() const { return false; }
void CtbmlBooleanValue::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteBoolAttribute(kAttrV, m_value);
}

CtbmlRealValue::CtbmlRealValue() : CxmlElement(kTag) {}
CtbmlRealValue::~CtbmlRealValue() = default;
bool CtbmlRealValue::IsDefault() const { return false; }
void CtbmlRealValue::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  // The last argument of 0 asks for no rounding, so the number is written as it is stored.
  formatter.WriteRealAttribute(kAttrV, m_value, 0);
}

CtbmlStringValue::CtbmlStringValue() : CxmlElement(kTag) {}
CtbmlStringValue::~CtbmlStringValue() = default;
bool CtbmlStringValue::IsDefault() const { return false; }
void CtbmlStringValue::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  formatter.WriteStringAttribute(kAttrV, m_value);
}

CtbmlColorValue::CtbmlColorValue() : CxmlElement(kTag) {}
CtbmlColorValue::~CtbmlColorValue() = default;
bool CtbmlColorValue::IsDefault() const { return false; }
void CtbmlColorValue::WriteAttributes(CxmlFormatter& formatter) const {
  formatter.WriteStringAttribute(kAttrN, m_name);
  // The channels are bytes but go through the integer writer, so full red is written as the number
  // 255 and not as a single character.
  formatter.WriteIntAttribute(kAttrR, m_red);
  formatter.WriteIntAttribute(kAttrG, m_green);
  formatter.WriteIntAttribute(kAttrB, m_blue);
}

CtbmlPreferences::CtbmlPreferences() : CxmlElement(kTag) {}
// Defaulted here rather than in the header because the binary object type is complete at this
// point; in the header the list's destructor would be instantiated with only a forward
// declaration.
CtbmlPreferences::~CtbmlPreferences() = default;
// Creating the child needs its full definition, which is why this Add method alone is not inline
// in the header. The element passes itself as the parent.
CtbmlBinaryObject* CtbmlPreferences::AddBinaryObject() { return m_binaryObjects.Add(*this); }
bool CtbmlPreferences::IsDefault() const { return false; }
// The body is empty on purpose: everything this element stores lives in child elements.
void CtbmlPreferences::WriteAttributes(CxmlFormatter&) const {}
