// File names as bytes: narrow text that does not decode in the user's encoding keeps every byte
// through 16-bit text and back, valid text converts as it always did, and what is shown names the
// bytes that do not decode. The locale-free conversions between UTF-16 and UTF-8 that the clipboard
// and the markup share: pairs are one character, and what is no whole character becomes the
// caller's replacement.
#include <gtest/gtest.h>

#include <string>

#include "platform/GdiFont.h"
#include "platform/PlatText.h"

namespace {

struct NarrowBytes {
  const char* name;
  std::string narrow;
  std::u16string units;
  std::string shown;
};

class TextKeepingBytes : public testing::TestWithParam<NarrowBytes> {};

TEST_P(TextKeepingBytes, TurnBackIntoTheSameBytesAndShowTheirEscapes) {
  const NarrowBytes& c = GetParam();
  std::u16string units;
  plat::NarrowToUtf16KeepingBytes(c.narrow.c_str(), units);
  EXPECT_EQ(units, c.units);
  std::string back;
  EXPECT_TRUE(plat::Utf16ToNarrowKeepingBytes(units, back));
  EXPECT_EQ(back, c.narrow);
  EXPECT_EQ(plat::EscapeUndecodableBytes(c.narrow), c.shown);
  // The drawn text shows the same characters as the shown form (which is valid text).
  EXPECT_EQ(plat::ShownCodePoints(c.narrow.data(), int(c.narrow.size())),
            plat::ShownCodePoints(c.shown.data(), int(c.shown.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextKeepingBytes,
    testing::Values(
        NarrowBytes{"Ascii", "/tmp/a.jpg", u"/tmp/a.jpg", "/tmp/a.jpg"},
        NarrowBytes{"ValidUtf8IsUnchanged", "/tmp/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.jpg",
                    u"/tmp/\u00E9t\u00E9 \U0001F600.jpg", "/tmp/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.jpg"},
        NarrowBytes{"LatinOneName", "/cards/caf\xE9.jpg", u"/cards/caf\xDCE9.jpg", "/cards/caf\\xE9.jpg"},
        NarrowBytes{"EveryHighByteAlone", "\x80\xBF\xC0\xFF", u"\xDC80\xDCBF\xDCC0\xDCFF", "\\x80\\xBF\\xC0\\xFF"},
        NarrowBytes{"CutSequenceAtTheEnd", "ab\xE2\x82", u"ab\xDCE2\xDC82", "ab\\xE2\\x82"},
        NarrowBytes{"EncodedEscapeUnitIsNotAnEscape", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9", "\\xED\\xB3\\xA9"},
        NarrowBytes{"OverlongForm", "\xC0\xAF", u"\xDCC0\xDCAF", "\\xC0\\xAF"},
        // U+F2CB2 is the pair DB8B DCB2: its second unit lies in the escapes' range but is no escape.
        NarrowBytes{"PairWhoseSecondUnitLooksLikeAnEscape", "\xF3\xB2\xB2\xB2\xB2",
                    u"\xDB8B\xDCB2\xDCB2", "\xF3\xB2\xB2\xB2\\xB2"},
        NarrowBytes{"Empty", "", u"", ""}),
    [](const testing::TestParamInfo<NarrowBytes>& info) { return std::string(info.param.name); });

// Units that are neither text the encoding holds nor escapes of bytes still fail.
TEST(TextKeepingBytesBack, OtherLoneSurrogatesAreRefused) {
  std::string out = "x";
  EXPECT_FALSE(plat::Utf16ToNarrowKeepingBytes(u"a\xD800" "b", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(plat::Utf16ToNarrowKeepingBytes(u"a\xDC7F", out));
  // A zero unit ends the text, as a terminator does.
  EXPECT_TRUE(plat::Utf16ToNarrowKeepingBytes(std::u16string(u"ab\0\xDCE9", 4), out));
  EXPECT_EQ(out, "ab");
}

struct Utf16Text {
  const char* name;
  std::u16string units;
  std::string utf8;  // with '?' for each unit that is no whole character
};

class Utf16ToUtf8Conversion : public testing::TestWithParam<Utf16Text> {};

TEST_P(Utf16ToUtf8Conversion, DecodesPairsAndReplacesWhatIsNoCharacter) {
  const Utf16Text& c = GetParam();
  EXPECT_EQ(plat::Utf16ToUtf8(c.units, U'?'), c.utf8);
  // The clipboard's replacement, U+FFFD, stands where the markup's '?' does.
  std::string marked;
  for (char b : c.utf8) marked += b == '?' ? std::string("\xEF\xBF\xBD") : std::string(1, b);
  EXPECT_EQ(plat::Utf16ToUtf8(c.units.data(), c.units.size(), U'\xFFFD'), marked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf16ToUtf8Conversion,
    testing::Values(
        Utf16Text{"Ascii", u"photo 1.jpg", "photo 1.jpg"},
        Utf16Text{"TwoAndThreeBytes", u"\u00E9\u03C0\u043F\u20AC", "\xC3\xA9\xCF\x80\xD0\xBF\xE2\x82\xAC"},
        Utf16Text{"Pair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        Utf16Text{"LastCharacter", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        Utf16Text{"LoneHigh", u"a\xD83D" "b", "a?b"},
        Utf16Text{"HighAtTheEnd", u"a\xD83D", "a?"},
        Utf16Text{"LoneLow", u"\xDE00" "a", "?a"},
        Utf16Text{"PairReversed", u"\xDE00\xD83D", "??"},
        Utf16Text{"TwoHighsThenLow", u"\xD83D\xD83D\xDE00", "?\xF0\x9F\x98\x80"},
        Utf16Text{"ZeroEndsTheText", std::u16string(u"ab\0cd", 5), "ab"},
        Utf16Text{"Empty", u"", ""}),
    [](const testing::TestParamInfo<Utf16Text>& info) { return std::string(info.param.name); });

TEST(Utf16Character, AnUnpairedSurrogateIsNoCharacterAndMovesOneUnit) {
  const std::u16string units = u"\xD83D\xDE00\xD83Dx";
  size_t i = 0;
  EXPECT_EQ(plat::NextUtf16Character(units.data(), units.size(), i), U'\U0001F600');
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(plat::NextUtf16Character(units.data(), units.size(), i), plat::kNotACharacter);
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(plat::NextUtf16Character(units.data(), units.size(), i), U'x');
  EXPECT_EQ(i, 4u);
  // A pair cut by the count is a lone high surrogate.
  i = 0;
  EXPECT_EQ(plat::NextUtf16Character(units.data(), 1, i), plat::kNotACharacter);
  EXPECT_EQ(i, 1u);
}

TEST(Utf8ToUtf16Conversion, ReplacesEachByteThatBeginsNoCharacter) {
  EXPECT_EQ(plat::Utf8ToUtf16("a\xCF\x80\xF0\x9F\x98\x80", U'?'), u"a\u03C0\U0001F600");
  EXPECT_EQ(plat::Utf8ToUtf16("\xC0\xAFx\xED\xA0\x80", U'?'), u"??x???");
  EXPECT_EQ(plat::Utf8ToUtf16("\xE2\x82", U'\xFFFD'), u"\xFFFD\xFFFD");
  EXPECT_EQ(plat::Utf8ToUtf16(std::string("a\0b", 3), U'?'), std::u16string(u"a\0b", 3));
}

}  // namespace
