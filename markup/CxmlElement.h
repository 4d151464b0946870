#pragma once
// The generic markup element: a tag, the attributes no typed class converted, the owned children and
// the character text. Every typed element of the project markup derives from it and keeps whatever
// it does not understand here, so a document read and written again keeps its unknown attributes and
// elements. All strings are UTF-8 text.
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
  CxmlAttribute* AddAttribute(std::string name, std::string value);
  CxmlAttribute* AddAttribute(const CxmlAttribute& attribute);
  CxmlAttribute* AddAttribute(CxmlAttribute&& attribute);
  // Moves the record's name and value out, leaving both empty: for a factory that keeps the
  // attributes of an element it is about to discard, without copying long values.
  CxmlAttribute TakeAttribute(int index);

  // Children in document order. An index outside 0..count-1 throws std::out_of_range.
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  CxmlElement* GetChild(int index);
  const CxmlElement* GetChild(int index) const;
  // Creates a generic child with the tag, appends it and returns it.
  CxmlElement* AddChild(const std::string& tag);
  // Appends the element and takes it over; null is ignored. Should the append fail for want of
  // memory, the exception leaves the element with the caller.
  CxmlElement* AddChild(CxmlElement* element);

  // Replaces the text; the fold of AddCharacters starts afresh after it.
  void SetText(const std::string& text) {
    m_text = text;
    m_separatorDue = false;
    m_textColumn = 0;
  }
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
  // Takes one chunk of character data from the reader and folds it into the text: each run of
  // spaces, TABs and line feeds becomes one separator, white space at the start and at the end of
  // the element's text is dropped, and a separator that falls due at or past column 80 becomes a
  // line feed, so long texts come back as lines without breaking words. The fold carries over
  // from chunk to chunk: the element's whole text is folded once, however the reader split it, and
  // folding a folded text again changes nothing.
  virtual void AddCharacters(const std::string& chunk);

private:
  std::string m_tag;
  std::vector<std::unique_ptr<CxmlAttribute>> m_attributes;
  std::vector<std::unique_ptr<CxmlElement>> m_children;
  std::string m_text;
  // The fold's state between chunks: white space seen since the last character kept, and the
  // characters kept since the text began or since the last line feed the fold put.
  bool m_separatorDue = false;
  int m_textColumn = 0;
};
