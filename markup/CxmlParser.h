#pragma once
// Reads an XML file into a CxmlDocument through the SAX interface of the XML library. For every start
// tag a generic element holding the tag and all attributes as text is handed to the virtual factory,
// which may keep it, replace it by a typed element, or refuse it, and decides where it goes in the
// tree. Character data goes to the innermost open element. Warnings, errors and fatal errors reach the
// sinks with their line numbers; errors and fatal errors make the parse fail.
//
// Reading is safe on any file: no external DTD is loaded and no external entity is fetched (such
// entities read as empty), entity declarations and expansions are bounded, and so are the size of
// the file, the depth of the tree, the number of elements and the memory the tree takes; a file
// beyond a bound is refused as a fatal error at the line where it went beyond it.
//
// A tag or attribute name that ISO-8859-1 cannot hold could not be written again: such an element
// is left out with its subtree, and such an attribute is left out, each with a warning.
#include <cstdint>
#include <string>

#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlTranscoder.h"

// The bounds of one parse; the defaults are far beyond any project or preferences file, and keep the
// memory a parse takes, the XML library's own buffers included, well under 1 GB whatever the file.
struct CxmlParseLimits {
  // The memory an element and an attribute take in the tree beyond their texts; every element and
  // attribute read is charged at least this against maxKeptBytes.
  static constexpr int64_t kElementCost = 256;
  static constexpr int64_t kAttributeCost = 96;
  // Each member a range adds to a list is charged this (the member and the copy a typed list keeps).
  static constexpr int64_t kRangeMemberCost = 8;
  // Ranges may always add this many members, and as many as the file has bytes when it is larger.
  static constexpr uint64_t kRangeMembersPerFile = uint64_t{1} << 20;

  int maxDepth = 256;                          // open elements at once
  int64_t maxElements = 2'000'000;             // start tags in the file
  // Bytes kept in the tree: character data, names and values, and the fixed costs above. This
  // bounds the document, however the file spends its bytes.
  int64_t maxKeptBytes = int64_t{256} << 20;
  // Bytes of the file. The XML library builds an attribute value whole, in several buffers of two
  // bytes a character, before it reaches us: only a bound on the file bounds those.
  int64_t maxFileBytes = int64_t{64} << 20;
  // List members that ranges may add, all lists together; the budget of one parse is this or
  // the larger of kRangeMembersPerFile and the file's size in bytes, whichever is less.
  uint64_t maxRangeMembers = CxmlTranscoder::kDefaultRangeBudget;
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

  // Whether a parse within `limits` would take the text of a file this system wrote (a formatter's
  // output: no comments or sections, attribute values in double quotes): false, with the bound it
  // goes beyond in `why`, when it would be refused. Every charge is counted at least as the parse
  // counts it, so a text that passes is never refused for its size; writers check a file with it
  // before it replaces an older one.
  static bool FitsLimits(const std::string& text, const CxmlParseLimits& limits, std::string& why);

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
