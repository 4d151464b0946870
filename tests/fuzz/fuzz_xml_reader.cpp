// The XML reader: the input parsed into a document with the default bounds, then with tight ones
// (so that the refusals at each bound run too).
#include <cstdint>

#include "markup/CxmlDocument.h"
#include "markup/CxmlParser.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  {
    CxmlParser parser;
    CxmlDocument document;
    parser.Parse(path, document);
  }
  CxmlParseLimits tight;
  tight.maxDepth = 4;
  tight.maxElements = 16;
  tight.maxKeptBytes = 256;
  tight.maxRangeMembers = 64;
  tight.maxEntityExpansions = 8;
  tight.maxEntityValueLength = 32;
  CxmlParser parser;
  parser.SetLimits(tight);
  CxmlDocument document;
  parser.Parse(path, document);
  return 0;
}
