// File names as bytes: narrow text that does not decode in the user's encoding keeps every byte
// through 16-bit text and back, valid text converts as it always did, and what is shown names the
// bytes that do not decode.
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

}  // namespace
