#pragma once
// Reads an XML file into a CxmlDocument through the SAX interface of the XML library. For every start
// tag a generic element holding the tag and all attributes as text is handed to the virtual factory,
// which may keep it, replace it by a typed element, or refuse it, and decides where it goes in the
// tree. Character data goes to the innermost open element. Warnings, errors and fatal errors reach the
// sinks with their line numbers; errors and fatal errors make the parse fail.
//
// Reading is safe on any file: no external DTD is loaded and no external entity is fetched (such
// entities read as empty), entity declarations and expansions are bounded, and so are the depth of
// the tree, the number of elements and the bytes of text kept; a file beyond a bound is refused as
// a fatal error at the line where it went beyond it.
#include <cstdint>
#include <string>

#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlTranscoder.h"

// The bounds of one parse; the defaults are far beyond any project or preferences file.
struct CxmlParseLimits {
  int maxDepth = 256;                          // open elements at once
  int64_t maxElements = 2'000'000;             // start tags in the file
  int64_t maxTextBytes = int64_t{256} << 20;   // character data and attribute values kept
  uint64_t maxRangeMembers = CxmlTranscoder::kDefaultRangeBudget;  // list members from ranges
  uint64_t maxEntityExpansions = 1'000;        // expansions of entities the file declares
  uint64_t maxEntityValueLength = 4'096;       // characters of one declared entity's value
};

class CxmlParser : public CxmlTranscoder {
public:
  CxmlParser();
  ~CxmlParser() override;

  // Reads the file into the document; true when no error was counted. The elements built before a
  // failure stay in the document; callers discard it.
  bool Parse(const std::string& path, CxmlDocument& document);

  // The document of the last Parse (kept after it); factories use it to find or set the root.
  CxmlDocument* GetDocument() const { return m_document; }

  void SetLimits(const CxmlParseLimits& limits) { m_limits = limits; }
  const CxmlParseLimits& GetLimits() const { return m_limits; }

  // The factory. With a parent, appends the element to it; without one, makes it the root when the
  // document has none, and refuses it (null) otherwise. A subclass returns typed elements for the
  // tags it knows and falls back on this for the others. The reader deletes the generic element it
  // passed in whenever the result is another element.
  virtual CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent);

  // Sinks for the library's reports; they do nothing here.
  virtual void OnWarning(int line, const std::string& message);
  virtual void OnError(int line, const std::string& message);
  virtual void OnFatalError(int line, const std::string& message);
  virtual void OnException(const std::string& message);

protected:
  CxmlDocument* m_document = nullptr;

private:
  CxmlParseLimits m_limits;
};
