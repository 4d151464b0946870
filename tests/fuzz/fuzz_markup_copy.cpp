// Copies of project-markup files: the input read with the project parser and written, the copy read
// and written again. Whatever the input, a copy that was written must read back, and the copy of the
// copy must be the copy, byte for byte; either failing ends the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "markup/CtbmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "project/CtbmlParser.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Reads the file and writes the document, as the copy tool does; false when it cannot be read.
bool Copy(const std::string& path, std::string& copy) {
  CxmlParseLimits limits;
  limits.maxElements = 20000;
  limits.maxKeptBytes = int64_t{16} << 20;
  CtbmlDocument document;
  CtbmlParser parser;
  parser.SetLimits(limits);
  if (!parser.Parse(path, document) || document.GetRoot() == nullptr) return false;
  std::ostringstream text;
  CxmlFormatter formatter(text, false);
  formatter.WriteDocument(document);
  copy = text.str();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::PrivateFile& file = fuzzinput::InputFile();
  std::string first;
  if (!Copy(file.Write(data, size), first)) return 0;

  static fuzzinput::PrivateFile copyFile;
  std::string second;
  if (!Copy(copyFile.Write(reinterpret_cast<const uint8_t*>(first.data()), first.size()),
            second)) {
    std::fprintf(stderr, "the copy does not read back:\n%s\n", first.c_str());
    std::abort();
  }
  if (second != first) {
    std::fprintf(stderr, "the copy of the copy differs:\n%s\n---\n%s\n", first.c_str(),
                 second.c_str());
    std::abort();
  }
  return 0;
}
