#include "markup/CxmlElement.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "markup/CxmlDocument.h"

namespace {

struct ChunkCase {
  const char* name;
  std::string chunk;
  std::string text;
};

std::string HundredWords() {
  std::string words;
  for (int i = 0; i < 100; ++i) words += i == 0 ? "w" : " w";
  return words;
}

std::string Words(int count) {
  std::string words;
  for (int i = 0; i < count; ++i) words += i == 0 ? "w" : " w";
  return words;
}

class CharacterNormalisation : public testing::TestWithParam<ChunkCase> {};

TEST_P(CharacterNormalisation, ChunkBecomesText) {
  CxmlElement element("E");
  element.AddCharacters(GetParam().chunk);
  EXPECT_EQ(element.GetText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, CharacterNormalisation,
    testing::Values(
        ChunkCase{"RunsBecomeOneSpaceAndTheEndsNothing", "  a  b\t\nc ", "a b c"},
        ChunkCase{"OnlyWhiteSpaceAddsNothing", " \t\n \n\t ", ""},
        ChunkCase{"CarriageReturnIsKept", "a\rb", "a\rb"},
        ChunkCase{"LongTextBreaksAtColumn80", HundredWords(),
                  Words(41) + "\n" + Words(41) + "\n" + Words(18)},
        ChunkCase{"WordLongerThanALineIsNotBroken",
                  std::string(100, 'x') + " y z", std::string(100, 'x') + "\ny z"}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return info.param.name; });

// The element's text is folded as a whole: where the reader split it changes nothing, a blank at
// the start of a chunk separates it from the text before, and white space at the end of the text
// (the layout before an end tag or a child) leaves nothing.
TEST(CxmlElementCharacters, TheWholeTextIsFoldedHoweverItIsSplit) {
  struct Split {
    std::vector<std::string> chunks;
    std::string text;
  };
  const Split splits[] = {
      {{"ab ", " cd"}, "ab cd"},
      {{"ab", "cd"}, "abcd"},
      {{"one", "two", " three"}, "onetwo three"},
      {{"\ntext\n\t", "\n"}, "text"},
      {{"a", " ", "", "\t", "b "}, "a b"},
  };
  for (const Split& split : splits) {
    CxmlElement element("E");
    for (const std::string& chunk : split.chunks) element.AddCharacters(chunk);
    EXPECT_EQ(element.GetText(), split.text) << split.chunks.size();
  }

  // A long text wraps at the same places in one chunk or in chunks of any length.
  const std::string words = HundredWords();
  CxmlElement whole("E");
  whole.AddCharacters(words);
  for (size_t size : {1u, 3u, 7u, 64u}) {
    CxmlElement pieces("E");
    for (size_t at = 0; at < words.size(); at += size) pieces.AddCharacters(words.substr(at, size));
    EXPECT_EQ(pieces.GetText(), whole.GetText()) << size;
  }
  // Folding a folded text again, with the layout a writer puts around it, changes nothing.
  CxmlElement again("E");
  again.AddCharacters("\n" + whole.GetText() + "\n\t\t");
  EXPECT_EQ(again.GetText(), whole.GetText());
}

TEST(CxmlElementCharacters, SetAndAppendKeepTextUnchanged) {
  CxmlElement element("E");
  element.SetText("  a\t");
  element.AppendText("\n b");
  EXPECT_EQ(element.GetText(), "  a\t\n b");
  EXPECT_TRUE(element.HasText());
  EXPECT_FALSE(CxmlElement("F").HasText());
}

// Counts destructions so that a test can see each element deleted exactly once.
class CountedElement : public CxmlElement {
public:
  explicit CountedElement(int* deletions) : CxmlElement("C"), m_deletions(deletions) {}
  ~CountedElement() override { ++*m_deletions; }

private:
  int* m_deletions;
};

TEST(CxmlElementOwnership, DestroyingTheDocumentDeletesEveryDescendantOnce) {
  int deletions = 0;
  {
    CxmlDocument document;
    CxmlElement* root = document.CreateRoot("R");
    CxmlElement* child = root->AddChild(new CountedElement(&deletions));
    child->AddChild(new CountedElement(&deletions));
    root->AddChild("G")->AddChild(new CountedElement(&deletions));
    EXPECT_EQ(root->AddChild(nullptr), nullptr);
    EXPECT_EQ(root->GetChildCount(), 2);
  }
  EXPECT_EQ(deletions, 3);
}

TEST(CxmlElementOwnership, AttributesAndChildrenKeepTheirOrderAndBounds) {
  CxmlElement element("E");
  element.AddAttribute("b", "2");
  const CxmlAttribute copy("a", "1");
  CxmlAttribute* added = element.AddAttribute(copy);
  EXPECT_NE(added, &copy);
  ASSERT_EQ(element.GetAttributeCount(), 2);
  EXPECT_EQ(element.GetAttribute(0).GetName(), "b");
  EXPECT_EQ(element.GetAttribute(1).GetValue(), "1");
  EXPECT_THROW(element.GetAttribute(2), std::out_of_range);
  EXPECT_THROW(element.GetAttribute(-1), std::out_of_range);

  element.AddChild("X");
  element.AddChild("Y");
  EXPECT_EQ(element.GetChild(1)->GetTag(), "Y");
  EXPECT_THROW(element.GetChild(2), std::out_of_range);
  EXPECT_THROW(element.GetChild(-1), std::out_of_range);
}

TEST(CxmlDocumentRoot, IsSetOnceAndNeverReplaced) {
  CxmlDocument document("plan");
  EXPECT_EQ(document.GetDtdName(), "plan");
  EXPECT_EQ(document.GetRoot(), nullptr);
  CxmlElement* root = document.CreateRoot("TBML");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(document.CreateRoot("OTHER"), nullptr);
  CxmlElement other("OTHER");
  EXPECT_FALSE(document.SetRoot(&other));
  EXPECT_EQ(document.GetRoot(), root);

  CxmlDocument empty;
  EXPECT_EQ(empty.GetDtdName(), "");
  EXPECT_FALSE(empty.SetRoot(nullptr));
  EXPECT_TRUE(empty.SetRoot(new CxmlElement("R")));
  EXPECT_EQ(empty.GetRoot()->GetTag(), "R");
}

}  // namespace
