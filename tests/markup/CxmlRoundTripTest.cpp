// A document with every kind of value, typed and generic elements, unknown tags and attributes,
// reserved characters, ISO-8859-1 text and text beyond it is written, read back through a typed
// factory and written again: the two files are identical, and an independent parser accepts them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "markup/CxmlDocument.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlParser.h"
#include "markup/CxmlTypedChildren.h"
#include "tests/support/TempFolder.h"

namespace {

// Codes count from 1 in list order: "pln" is 1, "cyl" 2, "sph" 3. The last argument makes 1 the
// fallback code.
const CxmlKeywordTable kModes({"pln", "cyl", "sph"}, 1);

// One attribute of every value kind; a byte list as its text.
class ValuesElement : public CxmlElement {
public:
  // The initial values below matter when reading too: an attribute missing from the file leaves
  // its field as constructed.
  ValuesElement() : CxmlElement("VALUES") {}

  std::string name;
  int32_t integer = 0;
  uint32_t unsignedInteger = 0;
  uint8_t byte = 0;
  double real = 0.0;
  bool flag = false;
  int32_t mode = 1;
  CxmlIntList plain;
  CxmlIntList compressed;
  CxmlByteList bytes;

  bool IsDefault() const override { return false; }
  // Only values with a field of their own are written here; unknown attributes are held by the
  // base class.
  void WriteAttributes(CxmlFormatter& formatter) const override {
    formatter.WriteStringAttribute("n", name);
    formatter.WriteIntAttribute("i", integer);
    formatter.WriteUIntAttribute("u", unsignedInteger);
    formatter.WriteIntAttribute("b", byte);
    // The written form is shorter than the double: 1234.5678 comes back as 1234.57, which then
    // writes as the same text again.
    formatter.WriteRealAttribute("r", real, 1000);
    formatter.WriteBoolAttribute("f", flag);
    // Leaving out the fallback loses nothing, since a freshly built element already has mode 1.
    if (mode != kModes.GetFallbackCode()) formatter.WriteStringAttribute("m", kModes.ToString(mode));
    // The last argument chooses between single numbers (false) and runs joined as ranges (true),
    // where 7, 8, 9, 10 becomes "7-10".
    formatter.WriteIntListAttribute("pl", plain, false);
    formatter.WriteIntListAttribute("cl", compressed, true);
  }
  bool HasText() const override { return !bytes.empty(); }
  void WriteText(CxmlFormatter& formatter) const override {
    std::string text;
    // The separator goes in front of every value but the first, giving "0 9 255 16".
    // std::to_string sees the byte promoted to int, so it yields digits and not a character.
    for (uint8_t value : bytes) text += (text.empty() ? "" : " ") + std::to_string(value);
    formatter.WriteText(text);
  }
  // Text is converted straight into the list and the base never gets it, so HasText and WriteText
  // must both work from bytes.
  void AddCharacters(const std::string& chunk) override { CxmlTranscoder::ToByteList(chunk, bytes); }
};

class ProjectRoot : public CxmlElement {
public:
  ProjectRoot() : CxmlElement("TBML") {}
  // The new element is attached to this root as a child; the list member gives typed access to it,
  // so callers must not delete it.
  ValuesElement* AddValues() { return m_values.Add(*this); }
  int GetValuesCount() const { return m_values.GetCount(); }
  const ValuesElement* GetValues(size_t index) const { return m_values.Get(index); }

private:
  CxmlChildList<ValuesElement> m_values;
};

// Builds the typed elements it knows, converting their attributes; keeps unknown attributes and
// tags generic.
class TypedParser : public CxmlParser {
public:
  // Receives a generic element with its attributes already in place and returns the one to use in
  // the tree. On the typed paths the generic element is only read, never freed here.
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override {
    // Without the parent check, a TBML nested deeper would also try to become the document root.
    if (element->GetTag() == "TBML" && parent == nullptr) {
      auto* root = new ProjectRoot;
      CopyAttributes(*element, *root);
      // A refused root still belongs to this method, so it is deleted before null is returned.
      if (!GetDocument()->SetRoot(root)) {
        delete root;
        return nullptr;
      }
      return root;
    }
    // The cast gives null for a null parent as well as for another type, so VALUES at the top or
    // under an unknown tag stays generic.
    auto* project = dynamic_cast<ProjectRoot*>(parent);
    if (element->GetTag() == "VALUES" && project != nullptr) {
      ValuesElement* values = project->AddValues();
      for (int i = 0; i < element->GetAttributeCount(); ++i) {
        const CxmlAttribute& attribute = element->GetAttribute(i);
        const std::string& key = attribute.GetName();
        const std::string& value = attribute.GetValue();
        // Each known key goes to its field and is not kept as a generic attribute, otherwise it
        // would be held twice. The final branch keeps the rest, such as "unknown".
        if (key == "n") values->name = value;
        else if (key == "i") values->integer = ToInt(value);
        else if (key == "u") values->unsignedInteger = static_cast<uint32_t>(ToInt(value));
        else if (key == "b") values->byte = static_cast<uint8_t>(ToByte(value) & 0xFF);
        else if (key == "r") values->real = ToReal(value);
        else if (key == "f") values->flag = ToBool(value);
        else if (key == "m") values->mode = kModes.ToCode(value);
        else if (key == "pl") ToIntList(value, values->plain);
        else if (key == "cl") ToIntList(value, values->compressed);
        else values->AddAttribute(attribute);
      }
      return values;
    }
    return CxmlParser::CreateElement(element, parent);
  }

private:
  // Copies in order, so "v" stays attribute 0 and "path" attribute 1, as the test expects.
  static void CopyAttributes(const CxmlElement& from, CxmlElement& to) {
    for (int i = 0; i < from.GetAttributeCount(); ++i) to.AddAttribute(from.GetAttribute(i));
  }
};

// Caf\u00E9/Z\u00FCrich & <Sons> "quoted" 'single' \u00A9 \u7167\u7247 \U0001F304.jpg, in UTF-8 as every text of the markup.
const std::string kAwkward =
    "Caf\xC3\xA9/Z\xC3\xBCrich & <Sons> \"quoted\" 'single' \xC2\xA9 \xE7\x85\xA7\xE7\x89\x87 \xF0\x9F\x8C\x84.jpg";

// Fills the document with limits and awkward cases. The document holds the root and the root its
// children, so none of the pointers is freed here.
void BuildDocument(CxmlDocument& document) {
  auto* root = new ProjectRoot;
  document.SetRoot(root);
  root->AddAttribute("v", "1.2.1");
  root->AddAttribute("path", kAwkward);
  ValuesElement* values = root->AddValues();
  values->name = kAwkward;
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int literal.
  values->integer = -2147483647 - 1;
  values->unsignedInteger = 4294967295u;
  values->byte = 200;
  values->real = 1234.5678;
  values->flag = true;
  values->mode = 3;
  // Descending, repeated and negative numbers show that order and duplicates survive.
  values->plain = {5, 4, 3, 3, -1};
  // Mixes runs with a lone number: 1 to 3, then 5, then 7 to 10.
  values->compressed = {1, 2, 3, 5, 7, 8, 9, 10};
  values->bytes = {0, 9, 255, 16};
  values->AddAttribute("unknown", "kept <as> is & \"whole\"");
  // Placed between the two VALUES elements, so the order of typed and generic children is checked
  // as well.
  CxmlElement* unknown = root->AddChild("FUTURE");
  unknown->AddAttribute("x", "1");
  unknown->AddChild("NOTE")->SetText("a text with & and < and > in it, and \xC3\xA9 \xCE\xA9");
  // An XML parser turns a literal tab or newline in an attribute into a space, so these two
  // survive only if written as character references.
  unknown->AddChild("DEEPER")->AddChild("DEEPEST")->AddAttribute("y", "\t\n");
  ValuesElement* defaults = root->AddValues();
  defaults->name = "";
  root->AddChild("EMPTY");
}

std::string WriteToString(const CxmlDocument& document, bool indent) {
  std::ostringstream out;
  CxmlFormatter formatter(out, indent);
  formatter.WriteDocument(document);
  return out.str();
}

class RoundTrip : public testing::TestWithParam<bool> {};

TEST_P(RoundTrip, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  const bool indent = GetParam();
  CxmlDocument original;
  BuildDocument(original);
  const std::string first = WriteToString(original, indent);

  testsupport::TempFolder folder;
  const std::string path = folder.Write("project.xml", first);
  TypedParser parser;
  CxmlDocument read;
  // Stops the test on failure, since everything below depends on a filled document.
  ASSERT_TRUE(parser.Parse(path, read));
  const std::string second = WriteToString(read, indent);
  EXPECT_EQ(second, first);

  // Equal text alone would also result if every element had stayed generic; the cast and the field
  // checks prove that the typed classes were used.
  auto* root = dynamic_cast<ProjectRoot*>(read.GetRoot());
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetValuesCount(), 2);
  const ValuesElement* values = root->GetValues(0);
  EXPECT_EQ(values->name, kAwkward);
  EXPECT_EQ(root->GetAttribute(1).GetValue(), kAwkward);
  EXPECT_EQ(values->integer, -2147483647 - 1);
  EXPECT_EQ(values->unsignedInteger, 4294967295u);
  EXPECT_EQ(values->byte, 200);
  EXPECT_EQ(values->real, 1234.57);
  EXPECT_TRUE(values->flag);
  EXPECT_EQ(values->mode, 3);
  EXPECT_EQ(values->plain, (CxmlIntList{5, 4, 3, 3, -1}));
  EXPECT_EQ(values->compressed, (CxmlIntList{1, 2, 3, 5, 7, 8, 9, 10}));
  EXPECT_EQ(values->bytes, (CxmlByteList{0, 9, 255, 16}));
  // One attribute is left because the known keys went into fields and only "unknown" was kept.
  ASSERT_EQ(values->GetAttributeCount(), 1);
  EXPECT_EQ(values->GetAttribute(0).GetValue(), "kept <as> is & \"whole\"");
  // Child 1 is FUTURE: children are counted over all types, while GetValues counts VALUES elements
  // only.
  const CxmlElement* unknown = root->GetChild(1);
  EXPECT_EQ(unknown->GetChild(0)->GetText(), "a text with & and < and > in it, and \xC3\xA9 \xCE\xA9");
  EXPECT_EQ(unknown->GetChild(1)->GetChild(0)->GetAttribute(0).GetValue(), "\t\n");

  // The outside check runs only where the program is installed. Its error output is merged into
  // the captured text, so a failure shows the reason.
  if (testsupport::HaveProgram("xmllint")) {
    int status = -1;
    const std::string output = testsupport::RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
  }
}

// Runs the test with indent false and true, named Flat and Indented.
INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Indented" : "Flat";
                         });

}  // namespace
