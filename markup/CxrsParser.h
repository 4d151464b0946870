#pragma once
// The SAX handler of one CxmlParser::Parse: builds elements from start tags, passes character data
// to the innermost open element, keeps the stack of open elements and counts errors. It also answers
// every external entity with an empty text, so nothing is ever fetched, and enforces the parse's
// bounds by ending the parse with a fatal error.
#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/sax/HandlerBase.hpp>

#include "markup/CxmlParser.h"

class CxrsParser : public xercesc::HandlerBase {
public:
  explicit CxrsParser(CxmlParser& owner);
  ~CxrsParser() override;

  // Reads the file; true when the error count stayed 0.
  bool Parse(const std::string& path);
  int GetErrorCount() const { return m_errorCount; }

  void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const name) override;
  void setDocumentLocator(const xercesc::Locator* const locator) override;
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId,
                                      const XMLCh* const systemId) override;
  void warning(const xercesc::SAXParseException& exception) override;
  void error(const xercesc::SAXParseException& exception) override;
  void fatalError(const xercesc::SAXParseException& exception) override;

  // Passes a library exception that ended the parse to the owner's sink, and counts it.
  virtual void ReportException(const xercesc::XMLException& exception);

  // The text after the first "Message:" of a library message (a leading space kept), or the whole
  // message when it has none.
  static std::string StripLibraryPrefix(const std::string& message);

  // Ends the parse as a fatal error at the current line; called when a bound is passed.
  [[noreturn]] void Refuse(const std::string& message);

private:
  int CurrentLine() const;
  // Adds to the memory the tree takes; beyond the bound the parse ends.
  void Charge(uint64_t bytes);
  void ReportValueErrors(int errorsBefore);

  CxmlParser& m_owner;
  std::vector<CxmlElement*> m_stack;  // open elements, root first; null for refused ones
  int m_errorCount = 0;
  const xercesc::Locator* m_locator = nullptr;
  int64_t m_elementCount = 0;
  int64_t m_keptBytes = 0;
  std::string m_text;  // reused transcoding buffer
  // Why and where a bound ended the parse, kept until the parse has unwound.
  bool m_refused = false;
  int m_refusalLine = 0;
  std::string m_refusalMessage;
};
