#include "markup/CxmlFormatter.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"

namespace {

constexpr int kRealDigits = 6;

// The byte put for a character the file cannot hold, as the reader puts it for a character outside
// ISO-8859-1.
constexpr char kReplacement = '?';

// Control characters other than TAB, line feed and carriage return may not stand in an XML 1.0
// document, not even as character references; a file holding one would be refused when read.
bool IsForbiddenControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

void AppendEscapedValue(const std::string& value, std::string& out) {
  for (char c : value) {
    if (IsForbiddenControl(c)) {
      out += kReplacement;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c; break;
    }
  }
}

void AppendEscapedText(const std::string& text, std::string& out) {
  for (char c : text) {
    if (IsForbiddenControl(c)) {
      out += kReplacement;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // A carriage return would come back as a line feed once the reader normalises line ends.
      case '\r': out += "&#13;"; break;
      default: out += c; break;
    }
  }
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
    m_output << "?>\n<!DOCTYPE " << root->GetTag() << " SYSTEM \"" << document.GetDtdName()
             << ".dtd\">";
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
  m_output << '<' << element.GetTag();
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
    m_output << "</" << element.GetTag() << '>';
    WriteLineEnd();
  } else if (element.HasText()) {
    m_output << '>';
    element.WriteText(*this);
    m_output << "</" << element.GetTag() << '>';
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
  std::string section = "<![CDATA[";
  section.reserve(content.size() + 12);
  size_t from = 0;
  for (size_t end = content.find(kEnd); end != std::string::npos; end = content.find(kEnd, from)) {
    section.append(content, from, end + 2 - from);
    section += "]]><![CDATA[";
    from = end + 2;
  }
  section.append(content, from, std::string::npos);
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
  text += name;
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
