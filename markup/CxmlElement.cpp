#include "markup/CxmlElement.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "markup/CxmlFormatter.h"

namespace {

// Column at or past which the next separator of a chunk becomes a line feed.
constexpr int kWrapColumn = 80;

template <typename Sequence>
void CheckIndex(const Sequence& sequence, int index, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= sequence.size()) {
    throw std::out_of_range(what);
  }
}

}  // namespace

CxmlElement::CxmlElement(std::string tag) : m_tag(std::move(tag)) {}

CxmlElement::~CxmlElement() {
  m_attributes.clear();
  m_children.clear();
}

const CxmlAttribute& CxmlElement::GetAttribute(int index) const {
  CheckIndex(m_attributes, index, "CxmlElement::GetAttribute: index out of range");
  return *m_attributes[static_cast<size_t>(index)];
}

CxmlAttribute* CxmlElement::AddAttribute(std::string name, std::string value) {
  return AddAttribute(CxmlAttribute(std::move(name), std::move(value)));
}

CxmlAttribute* CxmlElement::AddAttribute(const CxmlAttribute& attribute) {
  return AddAttribute(CxmlAttribute(attribute));
}

CxmlAttribute* CxmlElement::AddAttribute(CxmlAttribute&& attribute) {
  m_attributes.push_back(std::make_unique<CxmlAttribute>(std::move(attribute)));
  return m_attributes.back().get();
}

CxmlAttribute CxmlElement::TakeAttribute(int index) {
  CheckIndex(m_attributes, index, "CxmlElement::TakeAttribute: index out of range");
  return std::move(*m_attributes[static_cast<size_t>(index)]);
}

CxmlElement* CxmlElement::GetChild(int index) {
  CheckIndex(m_children, index, "CxmlElement::GetChild: index out of range");
  return m_children[static_cast<size_t>(index)].get();
}

const CxmlElement* CxmlElement::GetChild(int index) const {
  CheckIndex(m_children, index, "CxmlElement::GetChild: index out of range");
  return m_children[static_cast<size_t>(index)].get();
}

CxmlElement* CxmlElement::AddChild(const std::string& tag) {
  return AddChild(new CxmlElement(tag));
}

CxmlElement* CxmlElement::AddChild(CxmlElement* element) {
  if (element == nullptr) return nullptr;
  // Room is made before ownership passes, so a failed allocation leaves the element with the caller.
  if (m_children.size() == m_children.capacity()) {
    m_children.reserve(std::max<size_t>(4, 2 * m_children.capacity()));
  }
  m_children.emplace_back(element);
  return element;
}

bool CxmlElement::IsDefault() const { return false; }

void CxmlElement::WriteAttributes(CxmlFormatter&) const {}

bool CxmlElement::HasText() const { return !m_text.empty(); }

void CxmlElement::AddCharacters(const std::string& chunk) {
  // The fold carries over from one chunk to the next, so the text does not depend on where the
  // XML library split it. A separator is put only when a character follows it, so white space at the
  // start or the end of the element's text leaves nothing.
  m_text.reserve(m_text.size() + chunk.size());
  for (char c : chunk) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!m_text.empty()) m_separatorDue = true;
      continue;
    }
    if (m_separatorDue) {
      m_separatorDue = false;
      if (m_textColumn >= kWrapColumn) {
        m_text += '\n';
        m_textColumn = 0;
      } else {
        m_text += ' ';
        ++m_textColumn;
      }
    }
    m_text += c;
    // Columns count characters: the bytes that continue a character's UTF-8 sequence take none.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++m_textColumn;
  }
}

void CxmlElement::WriteText(CxmlFormatter& formatter) const { formatter.WriteText(m_text); }
