// Reads a project-markup file (a project or a preferences file) with the project parser and writes
// the document back with the markup writer, without indentation, the way projects are saved. The
// tests drive it on hand-written files to see what the reader keeps and how the writer lays it out.
//
//   markup_copy_tool <input file> <output file>
//
// Exit status: 0 read and written; 1 the input could not be read (or held no element), 2 the
// output could not be written, 3 bad arguments. Every failure prints one line on standard error,
// and so does every warning of the reader (such as an element it left out), which fails nothing.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "markup/CtbmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "project/CtbmlParser.h"

namespace {

// The text on one line, so that each failure is one line of output.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The parser with its reports kept (the first error met is the reason a read fails), printing
// each warning as it comes.
class ReportingParser : public CtbmlReportingParser {
 public:
  explicit ReportingParser(std::string path) : m_path(std::move(path)) {}

  void OnWarning(int line, const std::string& message) override {
    std::cerr << "markup_copy_tool: " << OneLine(m_path) << ": line " << line
              << ": warning: " << OneLine(message) << '\n';
  }

 private:
  std::string m_path;
};

int Fail(int status, const std::string& path, const std::string& reason) {
  std::cerr << "markup_copy_tool: " << OneLine(path) << ": " << OneLine(reason) << '\n';
  return status;
}

int Copy(const std::string& input, const std::string& output) {
  CtbmlDocument document;
  ReportingParser parser(input);
  if (!parser.Parse(input, document)) {
    return Fail(1, input, parser.Reason().empty() ? "the file could not be read" : parser.Reason());
  }
  if (document.GetRoot() == nullptr) return Fail(1, input, "the file holds no element");

  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  if (!file) return Fail(2, output, "the file could not be created");
  CxmlFormatter formatter(file, false);
  formatter.WriteDocument(document);
  file.flush();
  file.close();
  if (file.fail()) return Fail(2, output, "the file could not be written");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: markup_copy_tool <input file> <output file>\n";
    return 3;
  }
  try {
    return Copy(argv[1], argv[2]);
  } catch (const std::exception& exception) {
    return Fail(1, argv[1], exception.what());
  }
}
