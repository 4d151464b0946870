/*
 * Writes a locator's own fields as attributes, leaving out those at their initial value, and
 * converts the "u" code to and from its word. Position and colour are child elements, created here
 * because their classes are complete in this file. A locator is kept even when it has nothing to
 * write.
 */
#include "markup/CtbmlLocator.h"

#include "markup/CtbmlColor.h"
#include "markup/CtbmlPosition.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlLocator::kTag = "L";
const std::string CtbmlLocator::kAttrI = "i";
const std::string CtbmlLocator::kAttrN = "n";
const std::string CtbmlLocator::kAttrU = "u";
const std::string CtbmlLocator::kAttrA = "a";
const std::string CtbmlLocator::kAttrD = "d";
const CxmlKeywordTable CtbmlLocator::kUKeywords({"n", "k", "p", "a"}, 3);

CtbmlLocator::CtbmlLocator() : CxmlElement(kTag) {}
CtbmlLocator::~CtbmlLocator() = default;

const std::string& CtbmlLocator::UToString(int code) { return kUKeywords.ToString(code); }
int CtbmlLocator::StringToU(const std::string& text) { return kUKeywords.ToCode(text); }

CtbmlPosition* CtbmlLocator::CreatePosition() { return m_position.Create(*this); }
CtbmlColor* CtbmlLocator::CreateColor() { return m_color.Create(*this); }

bool CtbmlLocator::IsDefault() const { return false; }

void CtbmlLocator::WriteAttributes(CxmlFormatter& formatter) const {
  if (m_id != 0) formatter.WriteUIntAttribute(kAttrI, static_cast<uint32_t>(m_id));
  if (!m_name.empty()) formatter.WriteStringAttribute(kAttrN, m_name);
  // Code 3 is the last word, "a". An unknown word also reads as 3, so it is not written back.
  if (m_u != 3) formatter.WriteStringAttribute(kAttrU, UToString(m_u));
  if (m_a) formatter.WriteBoolAttribute(kAttrA, m_a);
  // The test is the reverse of the one for "a" because m_d starts true: only a false "d" needs
  // writing.
  if (!m_d) formatter.WriteBoolAttribute(kAttrD, m_d);
}
