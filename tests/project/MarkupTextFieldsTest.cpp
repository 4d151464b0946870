// Every text field of the project elements, read from a file into its typed field and written
// again, holding every character 1-255 and a few outside ISO-8859-1: the copy is read by an
// independent reader (Python's xml.etree) and by ours. Every character comes back as itself (those
// ISO-8859-1 lacks were written as references), except the control characters XML 1.0 forbids,
// which come back as '?', one for each character.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "markup/CtbmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "project/CtbmlParser.h"
#include "tests/support/TempFolder.h"

namespace {

// The tags and attributes whose values the parser keeps in typed text fields.
const std::vector<std::pair<std::string, std::string>> kTextFields = {
    {"CCSTR", "n"}, {"CFRM", "n"},   {"CINF", "n"},     {"CTR", "n"},   {"HS", "d"},
    {"HS", "tn"},   {"IPLN", "img"}, {"L", "n"},        {"MAP", "img"}, {"MOSAIC", "n"},
    {"MPLN", "img"}, {"MTL", "n"},   {"PAN", "path"},   {"PREL", "n"},  {"RSYS", "n"},
    {"RULER", "n"}, {"SHOT", "n"},   {"SOBJ", "n"},     {"TBML", "app"}, {"TBML", "path"},
    {"TBML", "v"},  {"URL", "a"},    {"VBLOB", "n"},    {"VBOOL", "n"}, {"VCLR", "n"},
    {"VINT", "n"},  {"VREAL", "n"},  {"VSTR", "n"},     {"VSTR", "v"},
};

// Every character 1-255 as a character reference (an XML 1.1 file may hold them all), then
// U+0100, U+20AC and U+1F600.
std::string EveryCharacter(char tag) {
  std::string text(1, tag);
  for (int c = 1; c < 256; ++c) text += "&#" + std::to_string(c) + ";";
  return text + "&#x100;&#x20AC;&#x1F600;";
}

// The code points of what the copy holds for that value.
std::string ExpectedCodes(char tag) {
  std::vector<int> held = {static_cast<unsigned char>(tag)};
  for (int c = 1; c < 256; ++c) {
    const bool forbidden = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    held.push_back(forbidden ? '?' : c);
  }
  for (int c : {0x100, 0x20AC, 0x1F600}) held.push_back(c);
  std::string codes;
  for (int c : held) {
    if (!codes.empty()) codes += ',';
    codes += std::to_string(c);
  }
  return codes;
}

TEST(MarkupTextFields, EveryTextFieldKeepsWhatTheFileCanHold) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  // One element per tag, each value its own leading letter so that a mix-up shows.
  std::map<std::string, std::string> attributes;
  std::map<std::pair<std::string, std::string>, char> letters;
  char letter = 'A';
  for (const auto& [tag, name] : kTextFields) {
    letters[{tag, name}] = letter;
    attributes[tag] += " " + name + "=\"" + EveryCharacter(letter) + "\"";
    letter = letter == 'Z' ? 'a' : static_cast<char>(letter + 1);
  }
  std::string body = "<TBML" + attributes["TBML"] + ">\n";
  for (const auto& [tag, text] : attributes) {
    if (tag == "TBML") continue;
    // A byte block is written only when it holds bytes.
    body += "<" + tag + text + (tag == "VBLOB" ? " s=\"3\">AQID</VBLOB>\n" : "/>\n");
  }
  body += "</TBML>\n";
  testsupport::TempFolder folder;
  const std::string input =
      folder.Write("in.tbs", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n" + body);

  CtbmlDocument document;
  CtbmlParser parser;
  ASSERT_TRUE(parser.Parse(input, document));
  const std::string copy = folder.File("copy.tbs");
  {
    std::ofstream file(copy, std::ios::binary);
    CxmlFormatter formatter(file, false);
    formatter.WriteDocument(document);
  }

  const std::string script = folder.Write(
      "list.py",
      "import sys, xml.etree.ElementTree as T\n"
      "for e in T.parse(sys.argv[1]).getroot().iter():\n"
      "    for n, v in e.attrib.items():\n"
      "        print(e.tag, n, ','.join(str(ord(c)) for c in v))\n");
  int status = -1;
  const std::string listed =
      testsupport::RunCommand("python3 '" + script + "' '" + copy + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << listed;
  for (const auto& [field, tag] : letters) {
    EXPECT_TRUE(testsupport::HasLine(listed, field.first + " " + field.second + " " + ExpectedCodes(tag)))
        << field.first << " " << field.second << "\n" << listed;
  }

  // Ours reads the copy, and writes it again unchanged.
  CtbmlDocument again;
  CtbmlParser second;
  ASSERT_TRUE(second.Parse(copy, again));
  std::ostringstream rewritten;
  CxmlFormatter formatter(rewritten, false);
  formatter.WriteDocument(again);
  EXPECT_EQ(rewritten.str(), testsupport::ReadFileBytes(copy));

  if (testsupport::HaveProgram("xmllint")) {
    const std::string lint = testsupport::RunCommand("xmllint --noout '" + copy + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
  }
}

}  // namespace
