#include "markup/CxmlFormatter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"
#include "tests/support/TempFolder.h"

namespace {

const char kStandalone[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

std::string Write(const CxmlDocument& document, bool indent) {
  std::ostringstream out;
  CxmlFormatter formatter(out, indent);
  formatter.WriteDocument(document);
  return out.str();
}

// An element that holds only defaults, with whatever children it was given.
class DefaultElement : public CxmlElement {
public:
  DefaultElement() : CxmlElement("D") {}
  bool IsDefault() const override { return true; }
};

// An element with two typed attributes, written before the generic ones.
class TypedElement : public CxmlElement {
public:
  TypedElement() : CxmlElement("T") {}
  void WriteAttributes(CxmlFormatter& formatter) const override {
    formatter.WriteUIntAttribute("u", 7);
    formatter.WriteRealAttribute("r", 0.5, 0);
  }
};

TEST(CxmlFormatterLayout, DocumentWithoutRootIsOneLine) {
  CxmlDocument document;
  EXPECT_EQ(Write(document, true), kStandalone);
}

TEST(CxmlFormatterLayout, DtdNameDeclaresTheDocumentType) {
  CxmlDocument document("plan");
  document.CreateRoot("TBML");
  EXPECT_EQ(Write(document, true),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<!DOCTYPE TBML SYSTEM \"plan.dtd\">\n"
            "<TBML/>\n");
}

// One tree written with and without indentation: empty elements end in "/>", a text-only element
// stands on one line, a parent's text stands on its own line before the children, default
// subtrees are left out, typed attributes come before generic ones.
TEST(CxmlFormatterLayout, ElementsTextAndIndentation) {
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("R");
  root->AddAttribute("g", "1");
  root->SetText("about");
  CxmlElement* typed = root->AddChild(new TypedElement);
  typed->AddAttribute("x", "y");
  typed->AddChild("G")->SetText("leaf");
  CxmlElement* skipped = root->AddChild(new DefaultElement);
  skipped->AddChild(new DefaultElement);
  root->AddChild("E");

  EXPECT_EQ(Write(document, true), std::string(kStandalone) +
                                       "<R g=\"1\">\n"
                                       "about\n"
                                       "\t<T u=\"7\" r=\"0.5\" x=\"y\">\n"
                                       "\t\t<G>leaf</G>\n"
                                       "\t</T>\n"
                                       "\t<E/>\n"
                                       "</R>\n");
  EXPECT_EQ(Write(document, false), std::string(kStandalone) +
                                        "<R g=\"1\">\n"
                                        "about\n"
                                        "<T u=\"7\" r=\"0.5\" x=\"y\">\n"
                                        "<G>leaf</G>\n"
                                        "</T>\n"
                                        "<E/>\n"
                                        "</R>\n");
}

// What a class does not know is never a default: a default element holding a generic attribute,
// generic text or a child that is written is written, with that content.
TEST(CxmlFormatterLayout, DefaultElementWithUnknownContentIsWritten) {
  struct Case {
    const char* name;
    void (*fill)(CxmlElement& element);
    const char* written;
  };
  const Case cases[] = {
      {"Nothing", [](CxmlElement&) {}, ""},
      {"DefaultChild", [](CxmlElement& e) { e.AddChild(new DefaultElement); }, ""},
      {"Attribute", [](CxmlElement& e) { e.AddAttribute("foo", "1"); }, "<D foo=\"1\"/>\n"},
      {"Text", [](CxmlElement& e) { e.SetText("t"); }, "<D>t</D>\n"},
      {"Child", [](CxmlElement& e) { e.AddChild("Keep"); }, "<D>\n<Keep/>\n</D>\n"},
      {"GrandChild", [](CxmlElement& e) { e.AddChild(new DefaultElement)->AddChild("Keep"); },
       "<D>\n<D>\n<Keep/>\n</D>\n</D>\n"},
  };
  for (const Case& c : cases) {
    CxmlDocument document;
    CxmlElement* root = document.CreateRoot("R");
    c.fill(*root->AddChild(new DefaultElement));
    const std::string body = *c.written ? std::string(">\n") + c.written + "</R>\n" : "/>\n";
    EXPECT_EQ(Write(document, false), std::string(kStandalone) + "<R" + body) << c.name;
  }
}

// The form of an element follows the children actually written, so that a copy of a copy is
// the same: an element whose children are all left out closes as an empty element.
TEST(CxmlFormatterLayout, ElementWhoseChildrenAreAllLeftOutIsEmpty) {
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("R");
  CxmlElement* parent = root->AddChild("P");
  parent->AddChild(new DefaultElement);
  parent->AddChild(new DefaultElement);
  CxmlElement* texted = root->AddChild("T");
  texted->SetText("words");
  texted->AddChild(new DefaultElement);
  EXPECT_EQ(Write(document, true),
            std::string(kStandalone) + "<R>\n\t<P/>\n\t<T>words</T>\n</R>\n");
}

// A file without its root could not be read: the root is written even at its defaults.
TEST(CxmlFormatterLayout, RootAtItsDefaultsIsWritten) {
  CxmlDocument document;
  CxmlElement* root = new DefaultElement;
  ASSERT_TRUE(document.SetRoot(root));
  root->AddChild(new DefaultElement);
  EXPECT_EQ(Write(document, true), std::string(kStandalone) + "<D/>\n");
}

TEST(CxmlFormatterLayout, WriteXmlDocumentIndents) {
  CxmlDocument document;
  document.CreateRoot("R")->AddChild("A")->AddChild("B");
  std::ostringstream out;
  EXPECT_EQ(&WriteXmlDocument(out, document), &out);
  EXPECT_NE(out.str().find("\n\t\t<B/>\n"), std::string::npos);
}

TEST(CxmlFormatterAttributes, EachKindHasItsForm) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteStringAttribute("s", "a b");
  formatter.WriteIntAttribute("i", -5);
  formatter.WriteUIntAttribute("u", 4294967295u);
  formatter.WriteRealAttribute("r", 0.125, 100);
  formatter.WriteBoolAttribute("t", true);
  formatter.WriteBoolAttribute("f", false);
  formatter.WriteIntListAttribute("c", {1, 2, 3, 5}, true);
  formatter.WriteIntListAttribute("p", {1, 2, 3, 5}, false);
  formatter.WriteAttribute(CxmlAttribute("e", ""));
  EXPECT_EQ(out.str(),
            " s=\"a b\" i=\"-5\" u=\"4294967295\" r=\"0.13\" t=\"1\" f=\"0\" c=\"1-3 5\""
            " p=\"1 2 3 5\" e=\"\"");
}

// Values and text are escaped once, by the formatter; an entity reference that a caller put into a
// value is therefore data and is escaped like any other text.
TEST(CxmlFormatterEscaping, ValuesAndTextEscapedOnce) {
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("R");
  root->AddAttribute("v", "a&b<c>d\"e'f");
  root->AddAttribute("ref", "&amp;");
  root->AddAttribute("ws", "1\t2\n3\r4");
  root->SetText("x & y < z > \"q\"\r");
  EXPECT_EQ(Write(document, false),
            std::string(kStandalone) +
                "<R v=\"a&amp;b&lt;c&gt;d&quot;e'f\" ref=\"&amp;amp;\" ws=\"1&#9;2&#10;3&#13;4\">"
                "x &amp; y &lt; z &gt; \"q\"&#13;</R>\n");
}

// Control characters other than TAB, line feed and carriage return cannot stand in an XML 1.0
// file in any form: they are written as '?', as a character outside ISO-8859-1 reads, in values
// and in text alike, and the file stays readable.
TEST(CxmlFormatterEscaping, ForbiddenControlCharactersBecomeReplacements) {
  std::string controls;
  std::string expected;
  for (int c = 1; c < 0x20; ++c) {
    controls += static_cast<char>(c);
    expected += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : c == '\r' ? "&#13;" : "?";
  }
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("R");
  root->AddAttribute("v", controls + "\x7F");
  root->SetText(std::string("a\x0B") + '\0' + "b");
  EXPECT_EQ(Write(document, false),
            std::string(kStandalone) + "<R v=\"" + expected + "\x7F\">a??b</R>\n");
}

// The markup's texts are UTF-8 and the file ISO-8859-1: a character of that encoding is its one
// byte, any other one reference to its code point, in values, in text and in a CDATA section (where
// it stands between two sections); what no XML 1.0 file holds is '?', and so is a byte that begins
// no UTF-8 character. A name cannot hold a reference: what ISO-8859-1 lacks there is '?'.
struct EncodingCase {
  const char* label;
  std::string text;      // UTF-8
  std::string written;   // in the file
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.label; }

const EncodingCase kEncodingCases[] = {
    {"Ascii", "a.jpg", "a.jpg"},
    {"LatinOneKeepsItsByte", "Stra\xC3\x9F" "e \xC3\xA9\xC3\xBF", "Stra\xDF" "e \xE9\xFF"},
    {"C1ControlsKeepTheirByte", "\xC2\x80\xC2\x9F", "\x80\x9F"},
    {"FirstBeyondLatinOne", "\xC4\x80", "&#x100;"},
    {"Greek", "\xCE\xA9\xCE\xBC", "&#x3A9;&#x3BC;"},
    {"Chinese", "\xE7\x85\xA7\xE7\x89\x87 2", "&#x7167;&#x7247; 2"},
    {"LastOfTheBasicPlane", "\xEF\xBF\xBD", "&#xFFFD;"},
    {"BeyondTheBasicPlaneIsOneReference", "\xF0\x9F\x8C\x84", "&#x1F304;"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", "&#x10FFFF;"},
    {"NonCharactersNoFileHolds", "\xEF\xBF\xBE\xEF\xBF\xBF", "??"},
    {"ByteThatBeginsNoCharacter", "caf\xE9.jpg", "caf?.jpg"},
    {"CutSequence", "\xE7\x85", "??"},
    {"OverlongForm", "\xC0\xAF", "??"},
    {"EncodedSurrogate", "\xED\xA0\x80", "???"},
    {"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", "????"},
};

class CxmlFormatterEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(CxmlFormatterEncoding, ValuesTextAndSections) {
  const EncodingCase& c = GetParam();
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("R");
  root->AddAttribute("v", c.text);
  root->AddChild("T")->SetText(c.text);
  EXPECT_EQ(Write(document, false),
            std::string(kStandalone) + "<R v=\"" + c.written + "\">\n<T>" + c.written + "</T>\n</R>\n");

  std::ostringstream section;
  CxmlFormatter formatter(section, false);
  formatter.WriteCData(c.text);
  std::string expected = c.written;
  for (size_t at = expected.find("&#"); at != std::string::npos; at = expected.find("&#", at)) {
    const size_t end = expected.find(';', at) + 1;
    expected.insert(end, "<![CDATA[");
    expected.insert(at, "]]>");
    at = end + 3 + 9;
  }
  EXPECT_EQ(section.str(), "<![CDATA[" + expected + "]]>");
}

INSTANTIATE_TEST_SUITE_P(Characters, CxmlFormatterEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(CxmlFormatterNames, AreWrittenInIsoLatinOneWithoutReferences) {
  CxmlDocument document("plan\xC3\xA9");
  CxmlElement* root = document.CreateRoot("R\xC3\xA9");
  root->AddAttribute("n\xC3\xBC", "1");
  root->AddAttribute("n\xCE\xA9", "2");
  root->AddChild("K\xC3\xA9")->SetText("t");
  EXPECT_EQ(Write(document, false),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<!DOCTYPE R\xE9 SYSTEM \"plan\xE9.dtd\">\n"
            "<R\xE9 n\xFC=\"1\" n?=\"2\">\n<K\xE9>t</K\xE9>\n</R\xE9>\n");
}

// xmllint, an independent parser, accepts what we write, ISO-8859-1 bytes and references included,
// and reads the characters we meant.
TEST(CxmlFormatterEscaping, XmllintAcceptsTheOutput) {
  if (!testsupport::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("TBML");
  root->AddAttribute("path", "Caf\xC3\xA9/Z\xC3\xBCrich.jpg");
  root->AddAttribute("odd", "<&>\"'\t\n");
  // 照片 Ωμέγα Żółw/日出 🌄.jpg
  const std::string beyond = "\xE7\x85\xA7\xE7\x89\x87 \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
                             "\xC5\xBB\xC3\xB3\xC5\x82w/\xE6\x97\xA5\xE5\x87\xBA \xF0\x9F\x8C\x84.jpg";
  root->AddAttribute("img", beyond);
  CxmlElement* child = root->AddChild("NOTE");
  child->SetText("fish & chips <b> \xC2\xA9 " + beyond);
  root->AddChild("E");
  testsupport::TempFolder folder;
  const std::string path = folder.File("doc.xml");
  {
    std::ofstream file(path, std::ios::binary);
    WriteXmlDocument(file, document);
  }
  int status = -1;
  testsupport::RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  // xmllint reads the Latin-1 bytes and the references as the characters we meant (and ends its
  // output with a line feed).
  const auto value = [&](const std::string& expression) {
    return testsupport::RunCommand("xmllint --xpath '" + expression + "' '" + path + "'", &status);
  };
  EXPECT_EQ(value("string(/TBML/@path)"), "Caf\xC3\xA9/Z\xC3\xBCrich.jpg\n");
  EXPECT_EQ(value("string(/TBML/@odd)"), "<&>\"'\t\n\n");
  EXPECT_EQ(value("string(/TBML/@img)"), beyond + "\n");
  EXPECT_EQ(value("string(/TBML/NOTE)"), "fish & chips <b> \xC2\xA9 " + beyond + "\n");
  // Re-encoded to UTF-8 by xmllint, the file is the same document.
  const std::string utf8 =
      testsupport::RunCommand("xmllint --encode UTF-8 '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(utf8.find("img=\"" + beyond + "\""), std::string::npos) << utf8;
}

}  // namespace
