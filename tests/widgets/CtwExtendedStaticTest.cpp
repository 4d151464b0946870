/*
 * Checks a widget that shows wrapped, scrolling text, in two halves. The parameterised cases call
 * its static line breaker alone with a made-up measure, so they need no window and no font. The
 * fixture's tests create the widget in a driver's host window, set its text through its name, pump
 * the driver before looking at the result, and then count text-coloured pixels or read the view
 * size and scroll position. Expected places are worked out from the widget's own margin, line
 * height and line gap.
 */
#include "widgets/CtwExtendedStatic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WidgetDriver.h"

namespace {

using testsupport::WidgetDriver;

struct WrapCase {
  const char* name;
  const char* text;
  int width;  // ten pixels a character
  // The space at a wrap belongs to neither line, and an empty text gives no line at all, not one
  // empty line.
  std::vector<std::string> lines;
};

class WrapCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, BreakAtSpacesAndLineFeedsOnly) {
  // At ten pixels a character "one two" measures 70 and still fits a width of 70, while "one two
  // three" measures 130 and wraps before "three".
  const auto measure = [](const CtbString& s) { return 10 * s.GetLength(); };
  std::vector<std::string> lines;
  for (const CtbString& line : CtwExtendedStatic::WrapLines(CtbString(GetParam().text), GetParam().width, measure))
    lines.push_back(line.ToMultiByte());
  EXPECT_EQ(lines, GetParam().lines);
}

// The lambda turns each case's name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapCases,
    ::testing::Values(WrapCase{"Empty", "", 100, {}},
                      WrapCase{"FitsOnOneLine", "one two three", 200, {"one two three"}},
                      WrapCase{"BreaksAfterTwo", "one two three", 70, {"one two", "three"}},
                      WrapCase{"LeadingCarriageReturn", "\rabc", 100, {"", "abc"}},
                      WrapCase{"TwoLineFeedsMakeAnEmptyLine", "a\n\nb", 100, {"a", "", "b"}},
                      WrapCase{"CarriageReturnLineFeedIsTwoBreaks", "a\r\nb", 100, {"a", "", "b"}},
                      WrapCase{"AWideWordIsKeptWhole", "abcdefghij", 30, {"abcdefghij"}},
                      WrapCase{"AWideWordInTheMiddle", "aa bbbbbbbbbb cc", 50, {"aa", "bbbbbbbbbb", "cc"}},
                      WrapCase{"FeedThenWrap", "one two\nthree four", 70, {"one two", "three", "four"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ExtendedStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text = new CtwExtendedStatic();
    // A failed assertion here keeps the test body from running with a widget that has no window.
    ASSERT_TRUE(text->Create(&ui.Host(), CtbString(), CtbRect(10, 10, 210, 110), 5));
    ui.Pump();
  }
  CtbRect Client() {
    CtbRect r;
    text->GetClientRect(r);
    return r;
  }
  WidgetDriver ui;
  CtwExtendedStatic* text = nullptr;
};

TEST_F(ExtendedStaticTest, IsASunkenReadOnlyBoxWithASmallVerticalBar) {
  EXPECT_TRUE(text->HasStyle(0x10));
  EXPECT_TRUE(text->HasStyle(kCtwVerticalBar));
  EXPECT_TRUE(text->HasStyle(kCtwSmallBars));
  EXPECT_TRUE(text->HasStyle(kCtwReadOnlyLook));
  EXPECT_FALSE(text->AcceptsFocus());
}

TEST_F(ExtendedStaticTest, AnEmptyTextScrollsOverTheBoxAndDrawsNothing) {
  const CtbRect c = Client();
  const int m = text->GetMargin();
  // The margin terms of the height cancel: the view is as tall as the client area but two margins
  // narrower.
  EXPECT_EQ(text->GetViewSize(), CtbSize(c.Width() - 2 * m, c.Height() - 2 * m + 2 * m));
  EXPECT_EQ(ui.CountPixels(*text, CtbRect(c.left, c.top, c.right, c.bottom), ui.LookColor(14)), 0);
}

TEST_F(ExtendedStaticTest, WithMarginZeroTheFirstLineStartsAtTheTopLeft) {
  text->SetMargin(0);
  text->SetName(CtbString("Wide words here"));
  ui.Pump();
  const CtbRect c = Client();
  const int h = text->GetLineHeight();
  ASSERT_GT(h, 0);
  const CtbColor ink = ui.LookColor(14);
  EXPECT_GT(ui.CountPixels(*text, CtbRect(c.left, c.top, c.left + 20, c.top + h), ink), 0);
  // No ink below the first line also shows that all three words fitted on it.
  EXPECT_EQ(ui.CountPixels(*text, CtbRect(c.left, c.top + h, c.right, c.bottom), ink), 0);
}

TEST_F(ExtendedStaticTest, LongTextWrapsIntoLinesAPitchApartAndScrollsByLinesWithTheWheel) {
  std::string words;
  for (int i = 0; i < 120; ++i) words += "word ";
  text->SetName(CtbString(words.c_str()));
  ui.Pump();
  const int h = text->GetLineHeight(), pitch = h + text->GetLineGap();
  const CtbRect c = Client();
  const CtbColor ink = ui.LookColor(14);
  // The second line is inked, the gap between the first two is not.
  const int m = text->GetMargin();
  EXPECT_GT(ui.CountPixels(*text, CtbRect(c.left, c.top + m + pitch, c.right, c.top + m + pitch + h), ink), 0);
  EXPECT_EQ(ui.CountPixels(*text, CtbRect(c.left, c.top + m + h, c.right, c.top + m + pitch), ink), 0);
  EXPECT_GT(text->GetViewSize().cy, c.Height());
  // The wheel reaches the window with the keyboard focus.
  ui.Focus(*text);
  ui.Wheel(*text, -1);
  // One notch moves by the line height alone, without the gap, so less than a pitch when there is
  // a gap.
  EXPECT_EQ(text->GetScrollPosition().y, h);
  ui.Wheel(*text, 1);
  EXPECT_EQ(text->GetScrollPosition().y, 0);
}

TEST_F(ExtendedStaticTest, AppendTextAddsToTheName) {
  text->SetName(CtbString("one"));
  // The blank comes with the appended text; no separator is put in.
  text->AppendText(CtbString(" two"));
  EXPECT_EQ(text->GetName(), CtbString("one two"));
}

}  // namespace
