// The characters of the X keyboard's key symbols, for typing where no input method opens: Latin-1
// and Unicode symbols, the keypad's characters, and the older national sets, each symbol its own
// character; keys that type nothing give no character.
#include <gtest/gtest.h>

#include <string>

#include "platform/X11KeysymText.h"

namespace {

// Looks up one keysym at a time with plat::KeysymToCharacter and compares the result with a table
// row. A row holds the keysym and the character it must give, with 0 standing for no character.
// The rows sample both the symbols that type something and those that must be refused, and each
// row runs as a test of its own.
struct SymbolCase {
  // Becomes the last part of the generated test name, so it must be unique in the table and free
  // of spaces and punctuation.
  const char* name;
  unsigned long keysym;
  char32_t character;
};

class KeysymCharacters : public testing::TestWithParam<SymbolCase> {};

// Both sides are compared as integers, so a failure shows code values and 0 needs no special case.
TEST_P(KeysymCharacters, GiveTheCharacterTheSymbolStandsFor) {
  EXPECT_EQ(static_cast<uint32_t>(plat::KeysymToCharacter(GetParam().keysym)),
            static_cast<uint32_t>(GetParam().character));
}

// Unicode symbols are the code point plus 0x1000000: 0x10003C0 gives 0x3C0. By the same sum
// 0x100D800 is the surrogate 0xD800, 0x1110000 is 0x110000, one past the last code point 0x10FFFF,
// and 0x1000085 is the control 0x85, so all three give 0. The older sets follow no such sum, as
// 0x6D0 is U+043F while 0x6DF is U+044A.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysymCharacters,
    testing::Values(
        SymbolCase{"LatinLetter", 0x61, U'a'}, SymbolCase{"Space", 0x20, U' '},
        SymbolCase{"LatinOneEAcute", 0xE9, U'\u00E9'}, SymbolCase{"LatinOneLastLetter", 0xFF, U'\u00FF'},
        SymbolCase{"LatinTwoAOgonek", 0x1A1, U'\u0104'}, SymbolCase{"LatinTwoTCedilla", 0x1FE, U'\u0163'},
        SymbolCase{"LatinThreeGCircumflex", 0x2F8, U'\u011D'}, SymbolCase{"LatinFourSmallEMacron", 0x3BA, U'\u0113'},
        SymbolCase{"KanaA", 0x4B1, U'\u30A2'}, SymbolCase{"ArabicAlef", 0x5C7, U'\u0627'},
        SymbolCase{"CyrillicPe", 0x6D0, U'\u043F'}, SymbolCase{"CyrillicCapitalZhe", 0x6F6, U'\u0416'},
        SymbolCase{"CyrillicHardSign", 0x6DF, U'\u044A'}, SymbolCase{"UkrainianYi", 0x6A7, U'\u0457'},
        SymbolCase{"GreekAlpha", 0x7E1, U'\u03B1'}, SymbolCase{"GreekCapitalOmega", 0x7D9, U'\u03A9'},
        SymbolCase{"GreekEtaWithTonos", 0x7B3, U'\u03AE'}, SymbolCase{"GreekFinalSigma", 0x7F3, U'\u03C2'},
        SymbolCase{"TechnicalIntegral", 0x8BF, U'\u222B'}, SymbolCase{"PublishingEmDash", 0xAA9, U'\u2014'},
        SymbolCase{"HebrewAlef", 0xCE0, U'\u05D0'}, SymbolCase{"ThaiKoKai", 0xDA1, U'\u0E01'},
        SymbolCase{"HangulKiyeog", 0xEA1, U'\u3131'}, SymbolCase{"LatinNineOE", 0x13BC, U'\u0152'},
        SymbolCase{"EuroSign", 0x20AC, U'\u20AC'},
        SymbolCase{"UnicodeSymbol", 0x10003C0, U'\u03C0'}, SymbolCase{"UnicodeBeyondSixteenBits", 0x101F600, U'\U0001F600'},
        SymbolCase{"KeypadDigit", 0xFFB7, U'7'}, SymbolCase{"KeypadMultiply", 0xFFAA, U'*'},
        SymbolCase{"KeypadEquals", 0xFFBD, U'='},
        // Keys and symbols that stand for no character.
        SymbolCase{"UnicodeSurrogate", 0x100D800, 0}, SymbolCase{"UnicodeBeyondTheLast", 0x1110000, 0},
        SymbolCase{"UnicodeControl", 0x1000085, 0}, SymbolCase{"UnusedLegacySymbol", 0x6A0, 0},
        SymbolCase{"Return", 0xFF0D, 0}, SymbolCase{"ShiftKey", 0xFFE1, 0}, SymbolCase{"FunctionKey", 0xFFBE, 0},
        SymbolCase{"DeadAcute", 0xFE51, 0}, SymbolCase{"Nothing", 0, 0}),
    [](const testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

}  // namespace
