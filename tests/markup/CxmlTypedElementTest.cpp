// The pattern every typed element class follows, on a small sample class: typed attributes with
// defaults, written in schema order and only when they differ from their default where the class
// says so; keyword enumerations with a fallback code; single children and child lists that only
// give typed access to children the base owns.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlKeywordTable.h"
#include "markup/CxmlTypedChildren.h"

namespace {

class SampleLeaf : public CxmlElement {
public:
  SampleLeaf() : CxmlElement("LEAF") {}
  bool IsDefault() const override { return false; }
};

class SampleSlot : public CxmlElement {
public:
  SampleSlot() : CxmlElement("ONE") {}
  bool IsDefault() const override { return false; }
};

// Codes start at 1 and the fallback is 2, the middle entry "cube", so falling back cannot be
// mistaken for taking the first keyword.
const CxmlKeywordTable kShapes({"pln", "cube", "cyl"}, 2);

class SampleElement : public CxmlElement {
public:
  SampleElement() : CxmlElement("SAMPLE") {}

  // A code outside the table gives an empty string, not the fallback keyword.
  static const std::string& ShapeToString(int32_t code) { return kShapes.ToString(code); }
  static int32_t StringToShape(const std::string& text) { return kShapes.ToCode(text); }

  void SetShape(int32_t code) { m_shape = code; }
  void SetName(const std::string& name) { m_name = name; }
  void SetScale(double scale) { m_scale = scale; }
  void SetFlag(bool flag) { m_flag = flag; }
  void AddNumber(int32_t number) { m_numbers.push_back(number); }

  // Creates the leaf as a child of this element and remembers it in the typed list. The base owns
  // it, so the returned pointer must not be deleted.
  SampleLeaf* AddLeaf() { return m_leaves.Add(*this); }
  int GetLeafCount() const { return m_leaves.GetCount(); }
  SampleLeaf* GetLeaf(size_t index) { return m_leaves.Get(index); }
  const SampleLeaf* GetLeaf(size_t index) const { return m_leaves.Get(index); }
  // Each call attaches a new child, even when the slot is already filled; Get keeps returning the
  // first.
  SampleSlot* CreateOne() { return m_one.Create(*this); }
  SampleSlot* GetOne() { return m_one.Get(); }

  bool IsDefault() const override { return false; }
  // The order of these statements is the order in the output, whatever order the setters were
  // called in.
  void WriteAttributes(CxmlFormatter& formatter) const override {
    // Only the fallback is left out. Code 0 is outside the table yet differs from 2, so it is
    // written as an empty k.
    if (m_shape != kShapes.GetFallbackCode()) {
      formatter.WriteStringAttribute("k", ShapeToString(m_shape));
    }
    if (!m_name.empty()) formatter.WriteStringAttribute("n", m_name);
    formatter.WriteUIntAttribute("w", m_width);  // always written
    // The comparison uses the value before formatting: 1.0004 differs from 1.0 and is written,
    // though its text is "1". NaN counts as not differing and is left out.
    if (CxmlRealDiffers(m_scale, 1.0)) formatter.WriteRealAttribute("s", m_scale, 1000);
    if (m_flag) formatter.WriteBoolAttribute("f", m_flag);
    if (!m_numbers.empty()) formatter.WriteIntListAttribute("l", m_numbers, true);
  }

private:
  // Must equal the fallback code of kShapes, or an untouched element would write k.
  int32_t m_shape = 2;
  std::string m_name;
  uint32_t m_width = 0;
  double m_scale = 1.0;
  bool m_flag = false;
  CxmlIntList m_numbers;
  // These two members only index children held by the base, which is why leaves, slot and unknown
  // tags share one order in the output.
  CxmlChildList<SampleLeaf> m_leaves;
  CxmlChildSlot<SampleSlot> m_one;
};

// Even without indentation each element ends with a newline, so the expected strings contain "\n".
std::string WriteElement(const CxmlElement& element) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteElement(element);
  return out.str();
}

// The setter is a plain function pointer, so the lambdas in the table must not capture anything.
struct AttributeCase {
  const char* name;
  void (*set)(SampleElement&);
  const char* written;
};

class TypedAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(TypedAttributes, WrittenInSchemaOrderWhenNotDefault) {
  SampleElement element;
  GetParam().set(element);
  EXPECT_EQ(WriteElement(element), GetParam().written);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedAttributes,
    testing::Values(
        AttributeCase{"DefaultsShowOnlyRequired", [](SampleElement&) {}, "<SAMPLE w=\"0\"/>\n"},
        AttributeCase{"KeywordOfCode", [](SampleElement& e) { e.SetShape(3); },
                      "<SAMPLE k=\"cyl\" w=\"0\"/>\n"},
        AttributeCase{"CodeOutsideTableIsEmpty", [](SampleElement& e) { e.SetShape(0); },
                      "<SAMPLE k=\"\" w=\"0\"/>\n"},
        AttributeCase{"RealJustOffDefaultStillWritten",
                      [](SampleElement& e) { e.SetScale(1.0004); }, "<SAMPLE w=\"0\" s=\"1\"/>\n"},
        AttributeCase{"NaNCountsAsDefault",
                      [](SampleElement& e) { e.SetScale(std::numeric_limits<double>::quiet_NaN()); },
                      "<SAMPLE w=\"0\"/>\n"},
        AttributeCase{"SchemaOrderWhateverTheSetOrder",
                      [](SampleElement& e) {
                        // The setters run almost in reverse of the written order, and the
                        // consecutive numbers 4, 5, 6 come out as the range "4-6".
                        e.AddNumber(4);
                        e.AddNumber(5);
                        e.AddNumber(6);
                        e.SetFlag(true);
                        e.SetName("a&b");
                        e.SetShape(1);
                      },
                      "<SAMPLE k=\"pln\" n=\"a&amp;b\" w=\"0\" f=\"1\" l=\"4-6\"/>\n"}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

TEST(TypedKeywords, ExactMatchOrFallback) {
  EXPECT_EQ(SampleElement::StringToShape("pln"), 1);
  EXPECT_EQ(SampleElement::StringToShape("cyl"), 3);
  // Wrong case, surrounding spaces, a longer word, a prefix and empty text all miss, so matching
  // neither trims nor shortens.
  for (const char* text : {"PLN", " pln", "pln ", "", "cylinder", "cy"}) {
    EXPECT_EQ(SampleElement::StringToShape(text), 2) << '"' << text << '"';
  }
  // The table ends at 3, so 4 is the first code past it.
  EXPECT_EQ(SampleElement::ShapeToString(4), "");
  EXPECT_EQ(SampleElement::ShapeToString(-1), "");
}

// Typed and generic children are created alternately; grouping them by type when writing would put
// both leaves together and fail here.
TEST(TypedChildren, CreatedInterleavedAreWrittenInCreationOrder) {
  SampleElement element;
  element.AddLeaf()->AddAttribute("i", "1");
  SampleSlot* first = element.CreateOne();
  element.AddLeaf()->AddAttribute("i", "2");
  element.AddChild("UNKNOWN");
  EXPECT_EQ(WriteElement(element),
            "<SAMPLE w=\"0\">\n<LEAF i=\"1\"/>\n<ONE/>\n<LEAF i=\"2\"/>\n<UNKNOWN/>\n</SAMPLE>\n");
  EXPECT_EQ(element.GetOne(), first);
  EXPECT_EQ(element.GetLeafCount(), 2);
  EXPECT_EQ(element.GetLeaf(1)->GetAttribute(0).GetValue(), "2");
  // Two leaves, one slot element and the unknown tag: the base counts them all, while GetLeafCount
  // gives 2.
  EXPECT_EQ(element.GetChildCount(), 4);
}

TEST(TypedChildren, SecondCreateAttachesASecondChildAndSlotKeepsTheFirst) {
  SampleElement element;
  EXPECT_EQ(element.GetOne(), nullptr);
  SampleSlot* first = element.CreateOne();
  SampleSlot* second = element.CreateOne();
  EXPECT_NE(first, second);
  // The second element can be reached through its returned pointer or the base's children, but not
  // through the slot.
  EXPECT_EQ(element.GetOne(), first);
  EXPECT_EQ(element.GetChildCount(), 2);
  EXPECT_EQ(WriteElement(element), "<SAMPLE w=\"0\">\n<ONE/>\n<ONE/>\n</SAMPLE>\n");
}

// An index equal to the count must throw, both on an empty list and after one leaf was added.
TEST(TypedChildren, IndexAtTheCountThrows) {
  SampleElement element;
  EXPECT_EQ(element.GetLeafCount(), 0);
  EXPECT_THROW(element.GetLeaf(0), std::out_of_range);
  element.AddLeaf();
  // The const reference selects the const overload of GetLeaf, so both overloads have their bounds
  // checked.
  const SampleElement& constElement = element;
  EXPECT_NE(constElement.GetLeaf(0), nullptr);
  EXPECT_THROW(constElement.GetLeaf(1), std::out_of_range);
}

}  // namespace
