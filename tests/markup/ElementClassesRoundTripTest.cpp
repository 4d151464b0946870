// The document with every tag, written, read back and written again: the second file equals the
// first byte for byte; the texts that carry values (lookup tables, the binary object) are read back
// into their classes; names and paths holding the characters the markup reserves come back as they
// were.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ElementClassesSample.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlParser.h"
#include "tests/support/TempFolder.h"

namespace {

std::string WrittenDocument(const CxmlDocument& document) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteDocument(document);
  return out.str();
}

// Reads the two tags whose text carries values into their classes, attached as plain children;
// every other tag stays a generic element with its attributes as text.
class TextElementParser : public CxmlParser {
 public:
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override {
    if (parent == nullptr) return CxmlParser::CreateElement(element, parent);
    if (element->GetTag() == CtbmlLookupTable::kTag) {
      auto* table = new CtbmlLookupTable();
      parent->AddChild(table);
      for (int i = 0; i < element->GetAttributeCount(); ++i) {
        const CxmlAttribute& attribute = element->GetAttribute(i);
        if (attribute.GetName() == CtbmlLookupTable::kAttrC)
          table->SetChannel(CtbmlLookupTable::StringToChannel(attribute.GetValue()));
        else
          table->AddAttribute(attribute);
      }
      return table;
    }
    if (element->GetTag() == CtbmlBinaryObject::kTag) {
      auto* blob = new CtbmlBinaryObject();
      parent->AddChild(blob);
      for (int i = 0; i < element->GetAttributeCount(); ++i) {
        const CxmlAttribute& attribute = element->GetAttribute(i);
        if (attribute.GetName() == CtbmlBinaryObject::kAttrN)
          blob->SetName(attribute.GetValue());
        else if (attribute.GetName() == CtbmlBinaryObject::kAttrS)
          blob->SetSize(static_cast<uint32_t>(ToInt(attribute.GetValue())));
        else
          blob->AddAttribute(attribute);
      }
      return blob;
    }
    return CxmlParser::CreateElement(element, parent);
  }
};

// The first element of a tag in document order, or null.
const CxmlElement* FindFirst(const CxmlElement& element, const std::string& tag) {
  if (element.GetTag() == tag) return &element;
  for (int i = 0; i < element.GetChildCount(); ++i)
    if (const CxmlElement* found = FindFirst(*element.GetChild(i), tag)) return found;
  return nullptr;
}

std::string AttributeText(const CxmlElement& element, const std::string& name) {
  for (int i = 0; i < element.GetAttributeCount(); ++i)
    if (element.GetAttribute(i).GetName() == name) return element.GetAttribute(i).GetValue();
  return "<absent>";
}

TEST(ElementClassesRoundTrip, WrittenReadAndWrittenAgainByteForByte) {
  CtbmlDocument original;
  elementtests::FillEveryTag(original);
  const std::string first = WrittenDocument(original);
  testsupport::TempFolder folder;
  const std::string path = folder.Write("every.tbs", first);

  CxmlDocument read;
  TextElementParser parser;
  ASSERT_TRUE(parser.Parse(path, read));
  ASSERT_NE(read.GetRoot(), nullptr);
  EXPECT_EQ(WrittenDocument(read), first);

  // The lookup tables and the binary object came back into their classes.
  const auto* table = dynamic_cast<const CtbmlLookupTable*>(FindFirst(*read.GetRoot(), "LUT"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetChannel(), 3);
  ASSERT_EQ(table->GetValueCount(), 3);
  EXPECT_EQ(table->GetValue(2), 255);
  const auto* blob = dynamic_cast<const CtbmlBinaryObject*>(FindFirst(*read.GetRoot(), "VBLOB"));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->GetName(), "Codec Settings");
  EXPECT_EQ(blob->GetBytes(), elementtests::SampleBlobBytes());

  // Reserved characters survive: names, paths, hot-spot texts and addresses.
  const CxmlElement& root = *read.GetRoot();
  EXPECT_EQ(AttributeText(*FindFirst(root, "SHOT"), "n"), elementtests::ReservedName());
  EXPECT_EQ(AttributeText(*FindFirst(root, "VSTR"), "n"), elementtests::ReservedName());
  EXPECT_EQ(AttributeText(*FindFirst(root, "IPLN"), "img"), "/photos/Z\xC3\xBCrich <1>.jpg");
  EXPECT_EQ(AttributeText(root, "path"), "/home/user/Caf\xC3\xA9/project.tbs");
  EXPECT_EQ(AttributeText(*FindFirst(root, "HS"), "d"), "Door <main> & \"exit\"");
  EXPECT_EQ(AttributeText(*FindFirst(root, "URL"), "a"), "http://example.org/?a=1&b=2");
  EXPECT_EQ(AttributeText(*FindFirst(root, "MPLN"), "img"), "mask & more.png");
}

TEST(ElementClassesRoundTrip, LookupTableTextCutByAnEntityStaysWhole) {
  // A character reference inside the numbers makes the reader hand the text over in pieces.
  testsupport::TempFolder folder;
  const std::string path = folder.Write(
      "lut.tbs",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
      "<TBML><LUT>12&#51;4 25&#54; 1<![CDATA[0]]>1</LUT></TBML>\n");
  CxmlDocument read;
  TextElementParser parser;
  ASSERT_TRUE(parser.Parse(path, read));
  const auto* table = dynamic_cast<const CtbmlLookupTable*>(FindFirst(*read.GetRoot(), "LUT"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetValueCount(), 3);
  EXPECT_EQ(table->GetValue(0), 1234 % 256);
  EXPECT_EQ(table->GetValue(1), 0);  // 256
  EXPECT_EQ(table->GetValue(2), 101);
}

}  // namespace
