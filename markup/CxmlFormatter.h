#pragma once
// Writes a markup document as XML text: the declaration, then the root and its subtree, one element
// per line, optionally indented with TABs. Typed element classes call the attribute operations from
// their WriteAttributes; the formatter writes the generic attributes, the text and the children.
//
// The markup's texts are UTF-8; the file is ISO-8859-1, byte for byte where a text holds only
// characters of that encoding. Every other character of a value or a text is written as a character
// reference to its code point ("&#x7167;", "&#x1F304;"), which any XML reader gives back as that
// character. Names cannot hold references: a tag or attribute name is written in ISO-8859-1, a
// character beyond it as '?'.
//
// Values are escaped here, once: '&', '<', '>' and '"' in attribute values (and TAB, line feed and
// carriage return as character references, which attribute-value normalisation would otherwise turn
// into spaces), '&', '<', '>' and carriage return in text. The other control characters below 0x20,
// which an XML 1.0 file cannot hold in any form, are written as '?', and so are U+FFFE, U+FFFF and
// a byte that begins no UTF-8 character, so that every file written can be read again. Callers
// hand over plain text, never entity references, so any name or path can be saved and read back.
// Numbers are written the same way whatever the process locale.
#include <cstdint>
#include <ostream>
#include <string>

#include "markup/CxmlAttribute.h"
#include "markup/CxmlTranscoder.h"

class CxmlDocument;
class CxmlElement;

class CxmlFormatter {
public:
  CxmlFormatter(std::ostream& output, bool indent);
  virtual ~CxmlFormatter();
  CxmlFormatter(const CxmlFormatter&) = delete;
  CxmlFormatter& operator=(const CxmlFormatter&) = delete;

  // The indentation depth; elements with structured text indent their lines by it.
  int GetDepth() const { return m_depth; }

  // The declaration and the root's subtree; the root is written even when it is at its defaults.
  void WriteDocument(const CxmlDocument& document);
  // One element and its subtree, when IsWritten; children that are not written are left out, and
  // an element none of whose children is written closes as an empty element.
  void WriteElement(const CxmlElement& element);
  // False when the element holds nothing but defaults and is left out with its subtree: its
  // IsDefault is true and it has no generic attribute, no generic text and no child that is
  // written. Whatever a class does not know (what the reader kept of a file) is never a default.
  static bool IsWritten(const CxmlElement& element);
  // Writes character text, escaped.
  void WriteText(const std::string& text);
  // Writes the content as one CDATA section, unescaped; a "]]>" inside it is split across two
  // sections so that the section cannot end early, and a character ISO-8859-1 lacks is written as
  // a reference between two sections.
  void WriteCData(const std::string& content);

  void WriteAttribute(const CxmlAttribute& attribute);
  void WriteStringAttribute(const std::string& name, const std::string& value);
  void WriteIntAttribute(const std::string& name, int32_t value);
  void WriteUIntAttribute(const std::string& name, uint32_t value);
  // The value rounded to floor(p * v + 0.5) / p when the precision p is not 0 and p * v is below
  // 2^52 in magnitude (beyond, rounding cannot change it), then written with six significant
  // digits in the shorter of fixed and exponent notation.
  void WriteRealAttribute(const std::string& name, double value, uint32_t precision);
  void WriteBoolAttribute(const std::string& name, bool value);
  // Members as unsigned decimals separated by single spaces; with compress set, every run of three
  // or more consecutive members is written first-last.
  void WriteIntListAttribute(const std::string& name, const CxmlIntList& list, bool compress);

  // The value texts of the writing forms, for callers that need one outside an attribute. A real
  // that is not finite is written as 0.
  static std::string FormatReal(double value, uint32_t precision);
  static std::string FormatIntList(const CxmlIntList& list, bool compress);

private:
  void WriteWrittenElement(const CxmlElement& element);
  void WriteLineEnd();
  void WriteIndent();
  // The list writer: members go through AddListValue, and FlushListRun writes the open run.
  void AddListValue(uint32_t value, std::string& buffer);
  void FlushListRun(std::string& buffer);
  void AddListItem(const std::string& item, std::string& buffer);

  std::ostream& m_output;
  const bool m_indent;
  int m_depth = 0;
  // List writer state, set at the start of every list attribute.
  uint32_t m_runStart = 0;
  uint32_t m_runEnd = 0;
  bool m_runOpen = false;
  bool m_firstItem = true;
  bool m_compress = false;
};

// Writes the document with indentation and returns the stream.
std::ostream& WriteXmlDocument(std::ostream& output, const CxmlDocument& document);
