#include "markup/CxmlFormatter.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"
#include "platform/PlatText.h"

namespace {

constexpr int kRealDigits = 6;

// Control characters other than TAB, line feed and carriage return may not stand in an XML 1.0
// document, not even as character references; a file holding one would be refused when read.
bool IsForbiddenControl(char32_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The two characters beyond the controls that XML 1.0 does not hold in any form either.
bool IsNonCharacter(char32_t c) { return c == 0xFFFE || c == 0xFFFF; }

// A character the file's encoding lacks, as a reference to its code point (one reference for a
// character beyond the Basic Multilingual Plane, never one for each half of its UTF-16 pair).
void AppendReference(char32_t c, std::string& out) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(c), 16);
  out += "&#x";
  for (const char* d = digits; d != result.ptr; ++d) {
    out += static_cast<char>(*d >= 'a' ? *d - 'a' + 'A' : *d);
  }
  out += ';';
}

// Appends the UTF-8 text in the file's encoding: ASCII through `escape` (which writes the markup's
// reserved characters), the rest of ISO-8859-1 as its one byte, every other character as a
// reference. What the file cannot hold in any form (a forbidden control, a non-character, a byte
// that begins no character) is '?', so that every file written reads again.
template <typename Escape>
void AppendInFileEncoding(const std::string& text, std::string& out, Escape escape) {
  for (size_t i = 0; i < text.size();) {
    // Most of what a project holds is numbers and ASCII names: their bytes need no decoding.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x80) {
      escape(static_cast<char>(byte), out);
      ++i;
      continue;
    }
    const char32_t c = plat::NextUtf8Character(text, i);
    if (c == plat::kNotACharacter || IsForbiddenControl(c) || IsNonCharacter(c)) {
      out += kMarkupReplacement;
    } else if (c < 0x80) {
      escape(static_cast<char>(c), out);
    } else if (c <= 0xFF) {
      out += static_cast<char>(c);
    } else {
      AppendReference(c, out);
    }
  }
}

void EscapeValueCharacter(char c, std::string& out) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    // Attribute-value normalisation would turn these into spaces.
    case '\t': out += "&#9;"; break;
    case '\n': out += "&#10;"; break;
    case '\r': out += "&#13;"; break;
    default: out += c; break;
  }
}

void EscapeTextCharacter(char c, std::string& out) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    // A carriage return would come back as a line feed once the reader normalises line ends.
    case '\r': out += "&#13;"; break;
    default: out += c; break;
  }
}

void AppendEscapedValue(const std::string& value, std::string& out) {
  AppendInFileEncoding(value, out, EscapeValueCharacter);
}

void AppendEscapedText(const std::string& text, std::string& out) {
  AppendInFileEncoding(text, out, EscapeTextCharacter);
}

// A tag or attribute name in the file's encoding. A name cannot hold a reference: the reader keeps
// only names that ISO-8859-1 holds, and what else a caller names is '?'.
void AppendName(const std::string& name, std::string& out) {
  size_t ascii = 0;
  while (ascii < name.size() && static_cast<unsigned char>(name[ascii]) < 0x80) ++ascii;
  out.append(name, 0, ascii);
  for (size_t i = ascii; i < name.size();) {
    const char32_t c = plat::NextUtf8Character(name, i);
    out += c <= 0xFF ? static_cast<char>(c) : kMarkupReplacement;
  }
}

std::string NameInFileEncoding(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  AppendName(name, out);
  return out;
}

template <typename Integer>
std::string FormatInteger(Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

CxmlFormatter::CxmlFormatter(std::ostream& output, bool indent)
    : m_output(output), m_indent(indent) {}

CxmlFormatter::~CxmlFormatter() = default;

void CxmlFormatter::WriteLineEnd() { m_output << '\n'; }

void CxmlFormatter::WriteIndent() {
  for (int i = 0; i < m_depth; ++i) m_output << '\t';
}

void CxmlFormatter::WriteDocument(const CxmlDocument& document) {
  m_output << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"";
  const CxmlElement* root = document.GetRoot();
  if (root == nullptr) {
    m_output << " standalone=\"yes\"?>";
    WriteLineEnd();
    m_output.flush();
    return;
  }
  if (!document.GetDtdName().empty()) {
    m_output << "?>\n<!DOCTYPE " << NameInFileEncoding(root->GetTag()) << " SYSTEM \""
             << NameInFileEncoding(document.GetDtdName()) << ".dtd\">";
  } else {
    m_output << " standalone=\"yes\"?>";
  }
  WriteLineEnd();
  // The root is written even at its defaults: a file without it could not be read as a document.
  WriteWrittenElement(*root);
  m_output.flush();
}

bool CxmlFormatter::IsWritten(const CxmlElement& element) {
  if (!element.IsDefault()) return true;
  // What the element's class does not know is never a default: generic attributes, generic text,
  // and any child that is itself written.
  if (element.GetAttributeCount() > 0 || !element.GetText().empty()) return true;
  for (int i = 0; i < element.GetChildCount(); ++i) {
    if (IsWritten(*element.GetChild(i))) return true;
  }
  return false;
}

void CxmlFormatter::WriteElement(const CxmlElement& element) {
  if (!IsWritten(element)) return;
  WriteWrittenElement(element);
}

void CxmlFormatter::WriteWrittenElement(const CxmlElement& element) {
  WriteIndent();
  const std::string tag = NameInFileEncoding(element.GetTag());
  m_output << '<' << tag;
  element.WriteAttributes(*this);
  for (int i = 0; i < element.GetAttributeCount(); ++i) WriteAttribute(element.GetAttribute(i));
  // The form follows the children actually written, so a copy of the copy keeps it.
  int firstWritten = 0;
  while (firstWritten < element.GetChildCount() && !IsWritten(*element.GetChild(firstWritten))) {
    ++firstWritten;
  }
  if (firstWritten < element.GetChildCount()) {
    m_output << '>';
    WriteLineEnd();
    if (element.HasText()) {
      element.WriteText(*this);
      WriteLineEnd();
    }
    if (m_indent) ++m_depth;
    WriteWrittenElement(*element.GetChild(firstWritten));
    for (int i = firstWritten + 1; i < element.GetChildCount(); ++i) {
      WriteElement(*element.GetChild(i));
    }
    if (m_indent) --m_depth;
    WriteIndent();
    m_output << "</" << tag << '>';
    WriteLineEnd();
  } else if (element.HasText()) {
    m_output << '>';
    element.WriteText(*this);
    m_output << "</" << tag << '>';
    WriteLineEnd();
  } else {
    m_output << "/>";
    WriteLineEnd();
  }
}

void CxmlFormatter::WriteText(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscapedText(text, escaped);
  m_output << escaped;
}

void CxmlFormatter::WriteCData(const std::string& content) {
  static const std::string kEnd = "]]>";
  static const std::string kStart = "<![CDATA[";
  std::string section = kStart;
  section.reserve(content.size() + 12);
  for (size_t i = 0; i < content.size();) {
    // A "]]>" inside is split across two sections, so that the section cannot end early.
    if (content.compare(i, kEnd.size(), kEnd) == 0) {
      section += "]]" + kEnd + kStart + ">";
      i += kEnd.size();
      continue;
    }
    const char32_t c = plat::NextUtf8Character(content, i);
    if (c == plat::kNotACharacter || IsForbiddenControl(c) || IsNonCharacter(c)) {
      section += kMarkupReplacement;
    } else if (c <= 0xFF) {
      section += static_cast<char>(c);
    } else {
      // A section holds no references: the character stands between two sections.
      section += kEnd;
      AppendReference(c, section);
      section += kStart;
    }
  }
  section += kEnd;
  m_output << section;
}

void CxmlFormatter::WriteAttribute(const CxmlAttribute& attribute) {
  WriteStringAttribute(attribute.GetName(), attribute.GetValue());
}

void CxmlFormatter::WriteStringAttribute(const std::string& name, const std::string& value) {
  std::string text;
  text.reserve(name.size() + value.size() + 4);
  text += ' ';
  AppendName(name, text);
  text += "=\"";
  AppendEscapedValue(value, text);
  text += '"';
  m_output << text;
}

void CxmlFormatter::WriteIntAttribute(const std::string& name, int32_t value) {
  WriteStringAttribute(name, FormatInteger(value));
}

void CxmlFormatter::WriteUIntAttribute(const std::string& name, uint32_t value) {
  WriteStringAttribute(name, FormatInteger(value));
}

void CxmlFormatter::WriteRealAttribute(const std::string& name, double value,
                                       uint32_t precision) {
  WriteStringAttribute(name, FormatReal(value, precision));
}

void CxmlFormatter::WriteBoolAttribute(const std::string& name, bool value) {
  WriteStringAttribute(name, value ? "1" : "0");
}

void CxmlFormatter::WriteIntListAttribute(const std::string& name, const CxmlIntList& list,
                                          bool compress) {
  m_compress = compress;
  m_firstItem = true;
  m_runOpen = false;
  m_runStart = m_runEnd = 0;
  std::string buffer;
  for (int32_t member : list) AddListValue(static_cast<uint32_t>(member), buffer);
  FlushListRun(buffer);
  WriteStringAttribute(name, buffer);
}

std::string CxmlFormatter::FormatReal(double value, uint32_t precision) {
  // From 2^52 on every double is a whole number, so rounding there could only add the error of
  // the half added (or overflow to infinity); such values, infinities and NaN stay as they are.
  constexpr double kWholeFrom = 4503599627370496.0;  // 2^52
  // "nan" and "inf" are no numbers to the readers of these files (nor to older versions of ours): a
  // value that is not finite, which only a damaged or hostile project can lead to, is written as 0,
  // so that every file written reads back as it was written.
  if (!std::isfinite(value)) return "0";
  if (precision != 0) {
    const double p = static_cast<double>(precision);
    const double scaled = p * value;
    if (std::fabs(scaled) < kWholeFrom) value = std::floor(scaled + 0.5) / p;
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kRealDigits);
  return std::string(buffer, result.ptr);
}

std::string CxmlFormatter::FormatIntList(const CxmlIntList& list, bool compress) {
  std::ostringstream unused;
  CxmlFormatter formatter(unused, false);
  formatter.WriteIntListAttribute("v", list, compress);
  // The attribute reads ' v="..."'; the list text is what stands between the quotes.
  std::string attribute = unused.str();
  return attribute.substr(4, attribute.size() - 5);
}

void CxmlFormatter::AddListValue(uint32_t value, std::string& buffer) {
  if (!m_compress) {
    AddListItem(FormatInteger(value), buffer);
    return;
  }
  // A run never wraps past the largest value, where the next member would be 0 and the reader
  // could not expand the range again.
  if (m_runOpen && m_runEnd != UINT32_MAX && value == m_runEnd + 1) {
    m_runEnd = value;
    return;
  }
  FlushListRun(buffer);
  m_runStart = m_runEnd = value;
  m_runOpen = true;
}

void CxmlFormatter::FlushListRun(std::string& buffer) {
  if (!m_runOpen) return;
  m_runOpen = false;
  if (m_runEnd == m_runStart) {
    AddListItem(FormatInteger(m_runStart), buffer);
  } else if (m_runEnd == m_runStart + 1) {
    AddListItem(FormatInteger(m_runStart), buffer);
    AddListItem(FormatInteger(m_runEnd), buffer);
  } else {
    AddListItem(FormatInteger(m_runStart) + "-" + FormatInteger(m_runEnd), buffer);
  }
}

void CxmlFormatter::AddListItem(const std::string& item, std::string& buffer) {
  if (!m_firstItem) buffer += ' ';
  m_firstItem = false;
  buffer += item;
}

std::ostream& WriteXmlDocument(std::ostream& output, const CxmlDocument& document) {
  CxmlFormatter formatter(output, true);
  formatter.WriteDocument(document);
  return output;
}
