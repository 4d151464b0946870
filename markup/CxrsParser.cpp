#include "markup/CxrsParser.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "markup/CxmlPlatformInit.h"

namespace {

// The library prefixes its messages with where they come from; the text after this mark is the
// message proper.
constexpr char kMessageMark[] = "Message:";

// The path's bytes as 16-bit characters, one per byte; used only to name the file in messages.
std::u16string PathForMessages(const std::string& path) {
  std::u16string wide;
  for (char c : path) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

// Reads the file through a descriptor opened on the path's bytes as they are: the path never goes
// through a character conversion, and it is never taken for a URL to fetch.
// Past the parse's bound on the file's size it ends the parse.
class FileStream : public xercesc::BinInputStream {
public:
  FileStream(int fd, bool* readFailed, CxrsParser& handler, int64_t maxBytes)
      : m_fd(fd), m_readFailed(readFailed), m_handler(handler), m_maxBytes(maxBytes) {}
  ~FileStream() override { close(m_fd); }

  XMLFilePos curPos() const override { return m_position; }
  const XMLCh* getContentType() const override { return nullptr; }

  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    ssize_t count;
    do {
      count = read(m_fd, toFill, maxToRead);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
      // Ends the input; the parse then fails on the truncated text, and the failure is counted.
      *m_readFailed = true;
      return 0;
    }
    m_position += static_cast<XMLFilePos>(count);
    if (m_position > static_cast<XMLFilePos>(m_maxBytes)) {
      m_handler.Refuse("the file is larger than " + std::to_string(m_maxBytes) + " bytes");
    }
    return static_cast<XMLSize_t>(count);
  }

private:
  int m_fd;
  bool* m_readFailed;
  CxrsParser& m_handler;
  int64_t m_maxBytes;
  XMLFilePos m_position = 0;
};

class FileSource : public xercesc::InputSource {
public:
  FileSource(const std::string& path, bool* readFailed, CxrsParser& handler, int64_t maxBytes)
      : xercesc::InputSource(PathForMessages(path).c_str()), m_path(path),
        m_readFailed(readFailed), m_handler(handler), m_maxBytes(maxBytes) {}

  xercesc::BinInputStream* makeStream() const override {
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return new FileStream(fd, m_readFailed, m_handler, m_maxBytes);
  }

private:
  std::string m_path;
  bool* m_readFailed;
  CxrsParser& m_handler;
  int64_t m_maxBytes;
};

// The library's SAX parser with entity declarations checked: a declared entity whose value is longer
// than the bound ends the parse, so expansions (bounded in number by the security manager) cannot
// grow a document beyond their product.
class BoundedSaxParser : public xercesc::SAXParser {
public:
  BoundedSaxParser(CxrsParser& handler, uint64_t maxEntityValueLength)
      : xercesc::SAXParser(nullptr), m_handler(handler),
        m_maxEntityValueLength(maxEntityValueLength) {}

  void entityDecl(const xercesc::DTDEntityDecl& declaration, const bool isParameterEntity,
                  const bool isIgnored) override {
    if (declaration.getValueLen() > m_maxEntityValueLength) {
      m_handler.Refuse("an entity declares a value of " +
                       std::to_string(declaration.getValueLen()) + " characters");
    }
    xercesc::SAXParser::entityDecl(declaration, isParameterEntity, isIgnored);
  }

private:
  CxrsParser& m_handler;
  uint64_t m_maxEntityValueLength;
};

// The line of the file on which its byte at `offset` (counted from 0) lies: 1 plus the line ends
// before it.
int LineAtByte(const std::string& path, int64_t offset) {
  int line = 1;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return line;
  char buffer[65536];
  int64_t left = offset;
  while (left > 0) {
    const ssize_t count = read(fd, buffer, static_cast<size_t>(std::min<int64_t>(left, sizeof buffer)));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) line += buffer[i] == '\n' ? 1 : 0;
    left -= count;
  }
  close(fd);
  return line;
}

}  // namespace

CxrsParser::CxrsParser(CxmlParser& owner) : m_owner(owner) {}

std::string CxrsParser::StripLibraryPrefix(const std::string& message) {
  const size_t mark = message.find(kMessageMark);
  if (mark == std::string::npos) return message;
  return message.substr(mark + sizeof kMessageMark - 1);
}

CxrsParser::~CxrsParser() = default;

bool CxrsParser::Parse(const std::string& path) {
  CxmlPlatformInit::Initialize();
  m_stack.clear();
  m_elementCount = 0;
  m_keptBytes = 0;
  m_locator = nullptr;

  const CxmlParseLimits& limits = m_owner.GetLimits();
  // A file known to be beyond its bound is refused before the library reads any of it: refused
  // from within the library's first read, it would lose what it had set up for the file.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<int64_t>(status.st_size) > limits.maxFileBytes) {
    m_owner.OnFatalError(LineAtByte(path, limits.maxFileBytes),
                         "the file is larger than " + std::to_string(limits.maxFileBytes) + " bytes");
    return false;
  }
  xercesc::SecurityManager security;
  security.setEntityExpansionLimit(static_cast<XMLSize_t>(limits.maxEntityExpansions));
  m_refused = false;
  bool readFailed = false;
  {
    auto parser = std::make_unique<BoundedSaxParser>(*this, limits.maxEntityValueLength);
    parser->setDocumentHandler(this);
    parser->setErrorHandler(this);
    parser->setEntityResolver(this);
    parser->setDTDHandler(this);  // also puts entity declarations through the bound
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    parser->setSecurityManager(&security);
    m_errorCount = 0;
    try {
      FileSource source(path, &readFailed, *this, limits.maxFileBytes);
      parser->parse(source);
    } catch (const xercesc::OutOfMemoryException&) {
      m_owner.OnException("out of memory");
      ++m_errorCount;
    } catch (const xercesc::XMLException& exception) {
      ReportException(exception);
    } catch (const xercesc::SAXException& exception) {
      if (m_refused) {
        m_owner.OnFatalError(m_refusalLine, m_refusalMessage);
      } else {
        std::string message;
        TranscodeXmlString(exception.getMessage(), message);
        m_owner.OnException(message);
      }
      ++m_errorCount;
    }
  }
  if (readFailed) {
    m_owner.OnException("the file could not be read");
    ++m_errorCount;
  }
  m_stack.clear();
  m_locator = nullptr;
  return m_errorCount < 1;
}

void CxrsParser::Refuse(const std::string& message) {
  m_refused = true;
  m_refusalLine = CurrentLine();
  m_refusalMessage = message;
  // The message stays here: it may hold UTF-8 bytes of a tag, which the exception's own conversion
  // from the local code page could refuse.
  throw xercesc::SAXException();
}

int CxrsParser::CurrentLine() const {
  return m_locator != nullptr ? static_cast<int>(m_locator->getLineNumber()) : 0;
}

void CxrsParser::Charge(uint64_t bytes) {
  m_keptBytes += static_cast<int64_t>(bytes);
  if (m_keptBytes > m_owner.GetLimits().maxKeptBytes) {
    Refuse("the file needs more memory than " +
           std::to_string(m_owner.GetLimits().maxKeptBytes) + " bytes");
  }
}

void CxrsParser::startElement(const XMLCh* const name, xercesc::AttributeList& attributes) {
  const CxmlParseLimits& limits = m_owner.GetLimits();
  if (static_cast<int64_t>(m_stack.size()) >= limits.maxDepth) {
    Refuse("elements are nested more than " + std::to_string(limits.maxDepth) + " deep");
  }
  if (++m_elementCount > limits.maxElements) {
    Refuse("the file holds more than " + std::to_string(limits.maxElements) + " elements");
  }
  // Inside an element that was left out or refused, nothing is built.
  if (!m_stack.empty() && m_stack.back() == nullptr) {
    m_stack.push_back(nullptr);
    return;
  }

  std::string tag;
  TranscodeXmlString(name, tag);
  if (!FitsIso88591(name)) {
    m_owner.OnWarning(CurrentLine(), "the element " + tag +
                                         " is left out: its name has characters outside "
                                         "ISO-8859-1");
    m_stack.push_back(nullptr);
    return;
  }
  Charge(CxmlParseLimits::kElementCost + tag.size());
  auto generic = std::make_unique<CxmlElement>(std::move(tag));
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    const XMLCh* attributeName = attributes.getName(i);
    std::string attributeText;
    TranscodeXmlString(attributeName, attributeText);
    if (!FitsIso88591(attributeName)) {
      m_owner.OnWarning(CurrentLine(), "the attribute " + attributeText + " of " +
                                           generic->GetTag() +
                                           " is left out: its name has characters outside "
                                           "ISO-8859-1");
      continue;
    }
    std::string value;
    TranscodeXmlString(attributes.getValue(i), value);
    Charge(CxmlParseLimits::kAttributeCost + attributeText.size() + value.size());
    generic->AddAttribute(std::move(attributeText), std::move(value));
  }

  CxmlElement* parent = m_stack.empty() ? nullptr : m_stack.back();
  const int valueErrorsBefore = m_owner.GetValueErrorCount();
  const uint64_t rangeBudgetBefore = m_owner.GetRangeBudget();
  CxmlElement* result = nullptr;
  try {
    result = m_owner.CreateElement(generic.get(), parent);
  } catch (const std::exception& exception) {
    // A factory that fails has not kept the generic element; the parse ends there.
    Refuse("the element " + generic->GetTag() + " could not be built: " + exception.what());
  }
  if (result == generic.get()) generic.release();
  ReportValueErrors(valueErrorsBefore);
  m_stack.push_back(result);
  Charge((rangeBudgetBefore - m_owner.GetRangeBudget()) * CxmlParseLimits::kRangeMemberCost);
}

void CxrsParser::ReportValueErrors(int errorsBefore) {
  const int errors = m_owner.GetValueErrorCount() - errorsBefore;
  if (errors <= 0) return;
  m_owner.OnError(CurrentLine(), m_owner.GetLastValueError());
  m_errorCount += errors;
}

void CxrsParser::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (m_stack.empty() || m_stack.back() == nullptr) return;
  TranscodeXmlChars(chars, length, m_text);
  Charge(m_text.size());
  m_stack.back()->AddCharacters(m_text);
}

void CxrsParser::endElement(const XMLCh* const) {
  if (!m_stack.empty()) m_stack.pop_back();
}

void CxrsParser::setDocumentLocator(const xercesc::Locator* const locator) {
  m_locator = locator;
}

xercesc::InputSource* CxrsParser::resolveEntity(const XMLCh* const, const XMLCh* const systemId) {
  // Every external entity and DTD reads as an empty text: nothing is opened or fetched.
  static const XMLByte kNothing[] = {0};
  static const XMLCh kNoName[] = {0};
  return new xercesc::MemBufInputSource(kNothing, 0, systemId != nullptr ? systemId : kNoName,
                                        false);
}

void CxrsParser::warning(const xercesc::SAXParseException& exception) {
  std::string message;
  TranscodeXmlString(exception.getMessage(), message);
  m_owner.OnWarning(static_cast<int>(exception.getLineNumber()), StripLibraryPrefix(message));
}

void CxrsParser::error(const xercesc::SAXParseException& exception) {
  std::string message;
  TranscodeXmlString(exception.getMessage(), message);
  m_owner.OnError(static_cast<int>(exception.getLineNumber()), StripLibraryPrefix(message));
  ++m_errorCount;
}

void CxrsParser::fatalError(const xercesc::SAXParseException& exception) {
  std::string message;
  TranscodeXmlString(exception.getMessage(), message);
  m_owner.OnFatalError(static_cast<int>(exception.getLineNumber()), StripLibraryPrefix(message));
  ++m_errorCount;
}

void CxrsParser::ReportException(const xercesc::XMLException& exception) {
  std::string message;
  TranscodeXmlString(exception.getMessage(), message);
  m_owner.OnException(message);
  ++m_errorCount;
}
