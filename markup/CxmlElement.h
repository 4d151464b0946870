#pragma once
// The generic markup element: a tag, the attributes no typed class converted, the owned children and
// the character text. Every typed element of the project markup derives from it and keeps whatever
// it does not understand here, so a document read and written again keeps its unknown attributes and
// elements. All strings are 8-bit ISO-8859-1 text.
#include <memory>
#include <string>
#include <vector>

#include "markup/CxmlAttribute.h"

class CxmlFormatter;

class CxmlElement {
public:
  explicit CxmlElement(std::string tag);
  // Deletes the attributes, then every child (through its own destructor).
  virtual ~CxmlElement();
  CxmlElement(const CxmlElement&) = delete;
  CxmlElement& operator=(const CxmlElement&) = delete;

  const std::string& GetTag() const { return m_tag; }
  void SetTag(const std::string& tag) { m_tag = tag; }

  // Generic attributes, in order of addition (the order they are written in). An index outside
  // 0..count-1 throws std::out_of_range.
  int GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }
  const CxmlAttribute& GetAttribute(int index) const;
  CxmlAttribute* AddAttribute(const std::string& name, const std::string& value);
  CxmlAttribute* AddAttribute(const CxmlAttribute& attribute);

  // Children in document order. An index outside 0..count-1 throws std::out_of_range.
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  CxmlElement* GetChild(int index);
  const CxmlElement* GetChild(int index) const;
  // Creates a generic child with the tag, appends it and returns it.
  CxmlElement* AddChild(const std::string& tag);
  // Appends the element and takes it over; null is ignored. Should the append fail for want of
  // memory, the exception leaves the element with the caller.
  CxmlElement* AddChild(CxmlElement* element);

  void SetText(const std::string& text) { m_text = text; }
  void AppendText(const std::string& text) { m_text += text; }
  const std::string& GetText() const { return m_text; }

  // True when the element holds nothing but defaults; the writer then leaves it out with its whole
  // subtree. The generic element is always written.
  virtual bool IsDefault() const;
  // Writes the typed attributes through the formatter; the generic element has none.
  virtual void WriteAttributes(CxmlFormatter& formatter) const;
  virtual bool HasText() const;
  // Hands the text to the formatter as it is held.
  virtual void WriteText(CxmlFormatter& formatter) const;
  // Takes one chunk of character data from the reader: each run of spaces, TABs and line feeds
  // becomes one separator, leading white space of the chunk is dropped, and a separator that falls
  // due at or past column 80 of the chunk's text becomes a line feed, so long texts come back as
  // lines without breaking words. Nothing carries over from one chunk to the next.
  virtual void AddCharacters(const std::string& chunk);

private:
  std::string m_tag;
  std::vector<std::unique_ptr<CxmlAttribute>> m_attributes;
  std::vector<std::unique_ptr<CxmlElement>> m_children;
  std::string m_text;
};
