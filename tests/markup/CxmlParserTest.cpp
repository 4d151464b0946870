#include "markup/CxmlParser.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "markup/CxmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxrsParser.h"
#include "tests/support/TempFolder.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// Keeps what reaches the sinks.
class RecordingParser : public CxmlParser {
public:
  struct Report {
    std::string kind;
    int line;
    std::string message;
  };
  void OnWarning(int line, const std::string& message) override {
    reports.push_back({"warning", line, message});
  }
  void OnError(int line, const std::string& message) override {
    reports.push_back({"error", line, message});
  }
  void OnFatalError(int line, const std::string& message) override {
    reports.push_back({"fatal", line, message});
  }
  void OnException(const std::string& message) override {
    reports.push_back({"exception", 0, message});
  }
  std::vector<Report> reports;
};

std::string Write(const CxmlDocument& document) {
  std::ostringstream out;
  CxmlFormatter formatter(out, true);
  formatter.WriteDocument(document);
  return out.str();
}

class CxmlParserTest : public testing::Test {
protected:
  bool ParseText(const std::string& text, CxmlDocument& document) {
    return parser.Parse(folder.Write("in.xml", text), document);
  }

  testsupport::TempFolder folder;
  RecordingParser parser;
};

TEST_F(CxmlParserTest, RootAttributesBecomeGenericAttributes) {
  CxmlDocument document;
  ASSERT_TRUE(ParseText(std::string(kDeclaration) + "<R b=\"2\" a=\"x &amp; y\"/>", document));
  const CxmlElement* root = document.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetTag(), "R");
  ASSERT_EQ(root->GetAttributeCount(), 2);
  EXPECT_EQ(root->GetAttribute(0).GetName(), "b");
  EXPECT_EQ(root->GetAttribute(1).GetValue(), "x & y");
  EXPECT_EQ(parser.GetDocument(), &document);
  EXPECT_TRUE(parser.reports.empty());
}

TEST_F(CxmlParserTest, IndentationAddsNoTextAndLooseTextGoesToTheParent) {
  CxmlDocument document;
  ASSERT_TRUE(ParseText(std::string(kDeclaration) +
                            "<R>\r\n\t<A>\n\t\t<B/>\n\t</A>\n  between\n\t<C>inner  text</C> tail\n</R>\n",
                        document));
  const CxmlElement* root = document.GetRoot();
  EXPECT_EQ(root->GetText(), "between tail");
  EXPECT_EQ(root->GetChild(0)->GetText(), "");
  EXPECT_EQ(root->GetChild(1)->GetText(), "inner text");
  EXPECT_EQ(Write(document), std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" "
                                         "standalone=\"yes\"?>\n") +
                                 "<R>\nbetween tail\n\t<A>\n\t\t<B/>\n\t</A>\n"
                                 "\t<C>inner text</C>\n</R>\n");
}

TEST_F(CxmlParserTest, CdataArrivesAsText) {
  CxmlDocument document;
  ASSERT_TRUE(ParseText("<R><![CDATA[a <b> & c]]></R>", document));
  EXPECT_EQ(document.GetRoot()->GetText(), "a <b> & c");
}

TEST_F(CxmlParserTest, SyntaxErrorFailsWithItsLineAndKeepsWhatWasRead) {
  CxmlDocument document;
  EXPECT_FALSE(ParseText(std::string(kDeclaration) + "<R>\n<A/>\n<B/>\n</X>\n", document));
  ASSERT_NE(document.GetRoot(), nullptr);
  EXPECT_EQ(document.GetRoot()->GetChildCount(), 2);
  ASSERT_EQ(parser.reports.size(), 1u);
  EXPECT_EQ(parser.reports[0].kind, "fatal");
  EXPECT_EQ(parser.reports[0].line, 5);
  EXPECT_FALSE(parser.reports[0].message.empty());
}

TEST_F(CxmlParserTest, DocumentWithARootKeepsNothing) {
  CxmlDocument document;
  CxmlElement* root = document.CreateRoot("MINE");
  EXPECT_TRUE(ParseText("<R a=\"1\"><A/>text</R>", document));
  EXPECT_EQ(document.GetRoot(), root);
  EXPECT_EQ(root->GetChildCount(), 0);
  EXPECT_EQ(root->GetText(), "");
}

TEST_F(CxmlParserTest, MissingFileFails) {
  CxmlDocument document;
  EXPECT_FALSE(parser.Parse(folder.File("absent.xml"), document));
  EXPECT_EQ(document.GetRoot(), nullptr);
  EXPECT_FALSE(parser.reports.empty());
}

// A path that looks like a URL is a file name like any other, never something to fetch.
TEST_F(CxmlParserTest, PathIsNeverTakenForAUrl) {
  CxmlDocument document;
  EXPECT_FALSE(parser.Parse("http://127.0.0.1:9/project.xml", document));
  EXPECT_EQ(document.GetRoot(), nullptr);
}

// The markup's texts are UTF-8 whatever the file's encoding: a character ISO-8859-1 lacks comes
// back as itself, whether the file holds it as bytes or as a reference.
TEST_F(CxmlParserTest, TextsAreUtf8WhateverTheFilesEncoding) {
  CxmlDocument document;
  const std::string path = folder.Write("Caf\xC3\xA9.xml",
                                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                    "<R p=\"Z\xC3\xBCrich &#x4E2D; \xE4\xB8\xAD\">\xC2\xA9</R>"));
  ASSERT_TRUE(parser.Parse(path, document));
  EXPECT_EQ(document.GetRoot()->GetAttribute(0).GetValue(), "Z\xC3\xBCrich \xE4\xB8\xAD \xE4\xB8\xAD");
  EXPECT_EQ(document.GetRoot()->GetText(), "\xC2\xA9");
  CxmlDocument latin;
  ASSERT_TRUE(ParseText(std::string(kDeclaration) + "<R p=\"\xE9&#x3A9;&#x1F304;\">\xFF&#x1F304;</R>", latin));
  EXPECT_EQ(latin.GetRoot()->GetAttribute(0).GetValue(), "\xC3\xA9\xCE\xA9\xF0\x9F\x8C\x84");
  EXPECT_EQ(latin.GetRoot()->GetText(), "\xC3\xBF\xF0\x9F\x8C\x84");
}

// A long text of characters beyond the Basic Multilingual Plane (two UTF-16 units each), which the
// library hands over in several chunks: every character comes back whole, wherever a chunk ends,
// and so does a value as long.
TEST_F(CxmlParserTest, CharactersBeyondTheBasicPlaneSurviveTheLibrarysChunks) {
  const std::string sunrise = "\xF0\x9F\x8C\x84";  // U+1F304
  for (const int offset : {0, 1, 2, 3}) {
    for (const bool references : {false, true}) {
      SCOPED_TRACE("offset " + std::to_string(offset) + (references ? ", references" : ", bytes"));
      std::string text(static_cast<size_t>(offset), 'x');
      std::string expected = text;
      for (int i = 0; i < 20000; ++i) {
        text += references ? "&#x1F304;" : sunrise;
        expected += sunrise;
      }
      const std::string declaration = references ? kDeclaration : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
      CxmlDocument document;
      ASSERT_TRUE(ParseText(declaration + "<R v=\"" + text + "\">" + text + "</R>", document));
      EXPECT_TRUE(document.GetRoot()->GetText() == expected);
      EXPECT_TRUE(document.GetRoot()->GetAttribute(0).GetValue() == expected);
    }
  }
}

// An external entity, parameter entity or DTD is never read: the entities read as nothing (the
// secret read as DTD text would be a syntax error), and the DTD's attribute defaults never appear.
TEST_F(CxmlParserTest, ExternalEntitiesAndDtdAreNotLoaded) {
  const std::string secret = folder.Write("secret.txt", "SECRET");
  folder.Write("defaults.dtd", "<!ATTLIST R extra CDATA \"from-dtd\">");
  CxmlDocument document;
  ASSERT_TRUE(ParseText(std::string(kDeclaration) + "<!DOCTYPE R SYSTEM \"defaults.dtd\" [\n" +
                            "<!ENTITY x SYSTEM \"file://" + secret + "\">\n" +
                            "<!ENTITY y SYSTEM \"http://127.0.0.1:9/remote.txt\">\n" +
                            "<!ENTITY % p SYSTEM \"file://" + secret + "\">\n%p;\n]>\n" +
                            "<R a=\"1\">before &x; &y; after</R>\n",
                        document));
  const CxmlElement* root = document.GetRoot();
  EXPECT_EQ(root->GetText().find("SECRET"), std::string::npos);
  EXPECT_NE(root->GetText().find("before"), std::string::npos);
  ASSERT_EQ(root->GetAttributeCount(), 1);
  EXPECT_EQ(root->GetAttribute(0).GetName(), "a");
}

// Internal entities still work within bounds; nested expansions beyond them are refused.
TEST_F(CxmlParserTest, EntityExpansionIsBounded) {
  CxmlDocument small;
  ASSERT_TRUE(ParseText("<!DOCTYPE R [<!ENTITY e \"ok\">]><R v=\"&e;\">&e;</R>", small));
  EXPECT_EQ(small.GetRoot()->GetAttribute(0).GetValue(), "ok");
  EXPECT_EQ(small.GetRoot()->GetText(), "ok");

  std::string laughs = "<!DOCTYPE R [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<R a=\"&l9;\">&l9;</R>\n";
  CxmlDocument bomb;
  EXPECT_FALSE(ParseText(laughs, bomb));
  EXPECT_FALSE(parser.reports.empty());
}

TEST_F(CxmlParserTest, LongEntityValueIsRefused) {
  CxmlDocument document;
  EXPECT_FALSE(ParseText("<!DOCTYPE R [<!ENTITY big \"" + std::string(100000, 'x') +
                             "\">]>\n<R>&big;</R>",
                         document));
  ASSERT_FALSE(parser.reports.empty());
  EXPECT_EQ(parser.reports.back().kind, "fatal");
}

// Character and predefined references are no entity expansions: any number of them is fine.
TEST_F(CxmlParserTest, ManyCharacterReferencesAreRead) {
  std::string text = "<R>";
  for (int i = 0; i < 30000; ++i) text += "&amp;&#65;";
  text += "</R>";
  CxmlDocument document;
  ASSERT_TRUE(ParseText(text, document));
  EXPECT_EQ(document.GetRoot()->GetText().size(), 60000u);
}

// A factory that reads an integer list, as the typed factories do.
class ListReadingParser : public RecordingParser {
public:
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override {
    for (int i = 0; i < element->GetAttributeCount(); ++i) {
      if (element->GetAttribute(i).GetName() == "l") {
        ToIntList(element->GetAttribute(i).GetValue(), list);
      }
    }
    return CxmlParser::CreateElement(element, parent);
  }
  CxmlIntList list;
};

TEST_F(CxmlParserTest, AbsurdRangeIsAReadErrorAtItsLine) {
  ListReadingParser lists;
  CxmlDocument document;
  EXPECT_FALSE(lists.Parse(folder.Write("lists.xml", "<R>\n<A l=\"1-3\"/>\n<B l=\"1-4294967295\"/>\n</R>"),
                           document));
  EXPECT_EQ(lists.list, (CxmlIntList{1, 2, 3, 1}));
  ASSERT_EQ(lists.reports.size(), 1u);
  EXPECT_EQ(lists.reports[0].kind, "error");
  EXPECT_EQ(lists.reports[0].line, 3);
  // The whole file was still read.
  EXPECT_EQ(document.GetRoot()->GetChildCount(), 2);

  // The budget is the parse's: the next parse starts afresh.
  CxmlDocument again;
  EXPECT_TRUE(lists.Parse(folder.Write("ok.xml", "<R l=\"1-100\"/>"), again));
}

// A factory that refuses an element drops it with its subtree, without an error.
class RefusingParser : public RecordingParser {
public:
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override {
    if (element->GetTag() == "NO") return nullptr;
    return CxmlParser::CreateElement(element, parent);
  }
};

TEST_F(CxmlParserTest, RefusedElementDropsItsSubtree) {
  RefusingParser refusing;
  CxmlDocument document;
  ASSERT_TRUE(refusing.Parse(folder.Write("r.xml", "<R><NO>text<A/><B>x</B></NO><YES/></R>"),
                             document));
  const CxmlElement* root = document.GetRoot();
  ASSERT_EQ(root->GetChildCount(), 1);
  EXPECT_EQ(root->GetChild(0)->GetTag(), "YES");
  EXPECT_EQ(root->GetText(), "");
}

// A factory that fails ends the parse as a fatal error at the element's line.
class ThrowingParser : public RecordingParser {
public:
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override {
    if (element->GetTag() == "BAD\xC3\xA9") throw std::out_of_range("no such index");
    return CxmlParser::CreateElement(element, parent);
  }
};

TEST_F(CxmlParserTest, FailingFactoryEndsTheParse) {
  ThrowingParser throwing;
  CxmlDocument document;
  EXPECT_FALSE(throwing.Parse(
      folder.Write("t.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R>\n<A/>\n<BAD\xE9/>\n<C/>\n</R>"),
      document));
  ASSERT_EQ(throwing.reports.size(), 1u);
  EXPECT_EQ(throwing.reports[0].kind, "fatal");
  EXPECT_EQ(throwing.reports[0].line, 4);
  EXPECT_NE(throwing.reports[0].message.find("BAD\xC3\xA9"), std::string::npos);
  EXPECT_NE(throwing.reports[0].message.find("no such index"), std::string::npos);
  EXPECT_EQ(document.GetRoot()->GetChildCount(), 1);
}

TEST(LibraryMessages, TextAfterTheMarkReachesTheSink) {
  EXPECT_EQ(CxrsParser::StripLibraryPrefix("Error at file x, line 3 Message: bad token"),
            " bad token");
  EXPECT_EQ(CxrsParser::StripLibraryPrefix("Message:a Message: b"), "a Message: b");
  EXPECT_EQ(CxrsParser::StripLibraryPrefix("expected an end tag"), "expected an end tag");
  EXPECT_EQ(CxrsParser::StripLibraryPrefix("Message:"), "");
}

long MaxResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes about 100 MB: a head, then the unit repeated, then a tail.
std::string WriteLargeFile(const testsupport::TempFolder& folder, const std::string& name,
                           const std::string& head, const std::string& unit,
                           const std::string& tail) {
  const std::string path = folder.File(name);
  std::ofstream file(path, std::ios::binary);
  file << head;
  std::string block;
  while (block.size() < (1u << 20)) block += unit;
  for (int i = 0; i < 100; ++i) file << block;
  file << tail;
  return path;
}

struct LargeCase {
  const char* name;
  std::string head;
  std::string unit;
  std::string tail;
};

class LargeFiles : public testing::TestWithParam<LargeCase> {};

// 100 MB of nested or repeated elements is refused early, with a fatal error at a line, and the
// memory the parse takes stays far below what the whole file would need as elements. The element
// bound is lowered from its default so that the repeated case ends after a few megabytes: the
// mechanism is the same, and the default bound would build two million elements first.
TEST_P(LargeFiles, RefusedWithoutExhaustingMemory) {
  testsupport::TempFolder folder;
  const std::string path =
      WriteLargeFile(folder, "large.xml", GetParam().head, GetParam().unit, GetParam().tail);
  const long before = MaxResidentKilobytes();
  RecordingParser parser;
  CxmlParseLimits limits;
  limits.maxElements = 100'000;
  parser.SetLimits(limits);
  {
    CxmlDocument document;
    EXPECT_FALSE(parser.Parse(path, document));
  }
  const long grown = MaxResidentKilobytes() - before;
  EXPECT_LT(grown, 256L * 1024) << "kilobytes";
  ASSERT_FALSE(parser.reports.empty());
  EXPECT_EQ(parser.reports.back().kind, "fatal");
  EXPECT_GT(parser.reports.back().line, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LargeFiles,
    testing::Values(LargeCase{"Nested", "<R>", "<A b=\"1\">", ""},
                    LargeCase{"Repeated", "<R>\n", "<A b=\"1\"/>\n", "</R>\n"}),
    [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

// Text and attribute values count against one budget; the bound of a parse can be set.
TEST(ParseLimits, TextBeyondTheBudgetIsRefused) {
  testsupport::TempFolder folder;
  const std::string words(300000, 'w');
  const std::string path =
      folder.Write("text.xml", "<R a=\"" + words + "\">\n<T>" + words + "</T>\n<T>" + words +
                                   "</T>\n<T>" + words + "</T>\n</R>");
  RecordingParser parser;
  CxmlParseLimits limits;
  limits.maxKeptBytes = 1000000;
  parser.SetLimits(limits);
  CxmlDocument document;
  EXPECT_FALSE(parser.Parse(path, document));
  ASSERT_FALSE(parser.reports.empty());
  EXPECT_EQ(parser.reports.back().kind, "fatal");
  EXPECT_EQ(parser.reports.back().line, 4);

  limits.maxKeptBytes = 2000000;
  parser.SetLimits(limits);
  CxmlDocument whole;
  EXPECT_TRUE(parser.Parse(path, whole));
}

}  // namespace

namespace {

// Names the XML library reads but ISO-8859-1 cannot hold could not be written again: the element
// is left out with its subtree, the attribute alone, each with a warning; the rest is kept.
TEST_F(CxmlParserTest, NamesOutsideIso88591AreLeftOutWithAWarning) {
  CxmlDocument document;
  ASSERT_TRUE(ParseText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<R>\n<\xC4\x80 a=\"1\"><K/>text</\xC4\x80>\n"
                        "<E \xC4\x81=\"1\" b=\"2\"/>\n<\xC3\xA9/>\n</R>",
                        document));
  const CxmlElement* root = document.GetRoot();
  ASSERT_EQ(root->GetChildCount(), 2);
  const CxmlElement* kept = root->GetChild(0);
  EXPECT_EQ(kept->GetTag(), "E");
  ASSERT_EQ(kept->GetAttributeCount(), 1);
  EXPECT_EQ(kept->GetAttribute(0).GetName(), "b");
  EXPECT_EQ(root->GetChild(1)->GetTag(), "\xC3\xA9");
  EXPECT_EQ(root->GetText(), "");
  ASSERT_EQ(parser.reports.size(), 2u);
  EXPECT_EQ(parser.reports[0].kind, "warning");
  EXPECT_EQ(parser.reports[0].line, 3);
  EXPECT_EQ(parser.reports[1].kind, "warning");
  EXPECT_EQ(parser.reports[1].line, 4);
  // What was kept is written back as a file that reads again.
  const std::string copy = folder.Write("copy.xml", Write(document));
  CxmlDocument again;
  EXPECT_TRUE(parser.Parse(copy, again));
}

// A root left out leaves no element to take its place: the document has no root.
TEST_F(CxmlParserTest, RootWithANameOutsideIso88591LeavesTheDocumentEmpty) {
  CxmlDocument document;
  EXPECT_TRUE(ParseText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<\xC4\x80><A/><B/></\xC4\x80>",
                        document));
  EXPECT_EQ(document.GetRoot(), nullptr);
}

// Every element and attribute costs memory beyond its bytes: empty attributes count too.
TEST(ParseLimits, EmptyAttributesAndElementsAreChargedAFixedCost) {
  testsupport::TempFolder folder;
  std::string text = "<R>";
  for (int i = 0; i < 1000; ++i) {
    text += "<a";
    for (int j = 0; j < 10; ++j) text += " a" + std::to_string(j) + "=\"\"";
    text += "/>";
  }
  text += "</R>";
  const std::string path = folder.Write("empty.xml", text);
  // The names and values alone take about 30 KB, the fixed costs about a megabyte.
  CxmlParseLimits limits;
  limits.maxKeptBytes = 500000;
  RecordingParser parser;
  parser.SetLimits(limits);
  CxmlDocument document;
  EXPECT_FALSE(parser.Parse(path, document));
  ASSERT_FALSE(parser.reports.empty());
  EXPECT_EQ(parser.reports.back().kind, "fatal");

  limits.maxKeptBytes = 2000000;
  parser.SetLimits(limits);
  CxmlDocument whole;
  EXPECT_TRUE(parser.Parse(path, whole));
}

TEST(ParseLimits, FileBeyondItsBoundIsRefused) {
  testsupport::TempFolder folder;
  const std::string path =
      folder.Write("long.xml", "<R v=\"" + std::string(100000, 'x') + "\"/>");
  CxmlParseLimits limits;
  limits.maxFileBytes = 50000;
  RecordingParser parser;
  parser.SetLimits(limits);
  CxmlDocument document;
  EXPECT_FALSE(parser.Parse(path, document));
  ASSERT_FALSE(parser.reports.empty());
  EXPECT_EQ(parser.reports.back().kind, "fatal");
  EXPECT_NE(parser.reports.back().message.find("larger than 50000 bytes"), std::string::npos);

  limits.maxFileBytes = 200000;
  parser.SetLimits(limits);
  CxmlDocument whole;
  EXPECT_TRUE(parser.Parse(path, whole));
}

// A short file cannot make its ranges expand to hundreds of megabytes: ranges may add about a
// million members, or as many as the file has bytes.
TEST(ParseLimits, RangeBudgetFollowsTheFileSize) {
  testsupport::TempFolder folder;
  ListReadingParser lists;
  CxmlDocument document;
  EXPECT_FALSE(lists.Parse(folder.Write("short.xml", "<R l=\"1-16777215\"/>"), document));
  EXPECT_EQ(lists.list, (CxmlIntList{1}));

  ListReadingParser allowed;
  CxmlDocument fits;
  EXPECT_TRUE(allowed.Parse(folder.Write("fits.xml", "<R l=\"0-1000000\"/>"), fits));
  EXPECT_EQ(allowed.list.size(), 1000001u);
}

// Members added by ranges are charged against the memory bound.
TEST(ParseLimits, RangeMembersAreCharged) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("ranges.xml", "<R><A l=\"0-100000\"/></R>");
  ListReadingParser lists;
  CxmlParseLimits limits;
  limits.maxKeptBytes = 400000;
  lists.SetLimits(limits);
  CxmlDocument document;
  EXPECT_FALSE(lists.Parse(path, document));
  ASSERT_FALSE(lists.reports.empty());
  EXPECT_EQ(lists.reports.back().kind, "fatal");
}

}  // namespace
