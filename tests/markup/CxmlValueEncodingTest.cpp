// The text forms of the markup's values: what the formatter writes and what the transcoder reads.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "markup/CxmlFormatter.h"
#include "markup/CxmlTranscoder.h"
#include "tests/support/TempFolder.h"

namespace {

// One row gives a double, the rounding to apply and the exact text expected. The name becomes part
// of the test's name through the lambda at the end of the table, so it has to be unique and made
// of letters, digits or underscores.
struct RealCase {
  const char* name;
  double value;
  // Steps per unit: 100 keeps hundredths and 1000 thousandths, while 0 asks for no rounding before
  // the six-digit form.
  uint32_t precision;
  const char* text;
};

// Empty fixture: it just ties the rows of the table below to the test body.
class RealWriting : public testing::TestWithParam<RealCase> {};

// The two stages show in 12345.678 at 100: hundredths give 12345.68, then six significant digits
// leave 12345.7. Halves go towards positive infinity, not away from zero: 0.125 is 12.5 hundredths
// and becomes 13, while -0.125 is -12.5 and becomes -12. Eighths are exact in binary, so both rows
// are true ties.
TEST_P(RealWriting, RoundsThenKeepsSixSignificantDigits) {
  EXPECT_EQ(CxmlFormatter::FormatReal(GetParam().value, GetParam().precision), GetParam().text);
}

// The exponent rows pin the two switching points of the %g style: below 0.0001 and from a million
// up. In the row with the largest precision, 1e300 times 4000000000 would be 4e309, beyond the
// range of a double, so a plain multiply, round and divide would end in infinity.
INSTANTIATE_TEST_SUITE_P(
    Reals, RealWriting,
    testing::Values(RealCase{"Half", 2.5, 0, "2.5"},
                    RealCase{"ThirdUnrounded", 1.0 / 3.0, 0, "0.333333"},
                    RealCase{"ThirdToThousandths", 1.0 / 3.0, 1000, "0.333"},
                    RealCase{"RoundsUpToOne", 0.9999999, 100, "1"},
                    RealCase{"HalfRoundsUp", 0.125, 100, "0.13"},
                    RealCase{"NegativeHalfRoundsUp", -0.125, 100, "-0.12"},
                    RealCase{"RoundingNeverAddsDigits", 12345.678, 100, "12345.7"},
                    RealCase{"SixDigits", 622.2222, 0, "622.222"},
                    RealCase{"SmallUsesExponent", 1e-7, 0, "1e-07"},
                    RealCase{"BelowTenThousandthUsesExponent", 0.00005, 0, "5e-05"},
                    RealCase{"MillionUsesExponent", 1234567.0, 0, "1.23457e+06"},
                    RealCase{"JustBelowMillionIsFixed", 999999.0, 0, "999999"},
                    RealCase{"Zero", 0.0, 0, "0"},
                    RealCase{"NegativeInteger", -42.0, 10, "-42"},
                    // Rounding cannot change a value this large: it is written as it is.
                    RealCase{"HugeValueIsNotRounded", 1e306, 100, "1e+306"},
                    RealCase{"HugeNegativeValueIsNotRounded", -1e306, 100, "-1e+306"},
                    RealCase{"LargePrecisionOnLargeValue", 1e300, 4000000000u, "1e+300"},
                    // No reader takes "nan" or "inf" back as the value written.
                    RealCase{"NotANumberIsZero", std::numeric_limits<double>::quiet_NaN(), 0, "0"},
                    RealCase{"NegativeNotANumberIsZero", -std::numeric_limits<double>::quiet_NaN(), 100, "0"},
                    RealCase{"InfinityIsZero", std::numeric_limits<double>::infinity(), 0, "0"},
                    RealCase{"NegativeInfinityIsZero", -std::numeric_limits<double>::infinity(), 10, "0"}),
    [](const testing::TestParamInfo<RealCase>& info) { return info.param.name; });

// One list with both of its text forms. The members are signed, yet the text shows them as
// unsigned 32-bit numbers, so -1 stands as 4294967295.
struct ListCase {
  const char* name;
  CxmlIntList members;
  const char* plain;
  const char* compressed;
};

class IntListWriting : public testing::TestWithParam<ListCase> {};

// The flag selects the compressed form, in which three or more members rising by one fold into
// first-last. Two neighbours stay apart, as in 4 5, and repeats or falling members fold into
// nothing.
TEST_P(IntListWriting, PlainAndCompressedForms) {
  EXPECT_EQ(CxmlFormatter::FormatIntList(GetParam().members, false), GetParam().plain);
  EXPECT_EQ(CxmlFormatter::FormatIntList(GetParam().members, true), GetParam().compressed);
}

// Each form is read into a list of its own, because ToIntList appends to what the list already
// holds.
TEST_P(IntListWriting, BothFormsReadBackAsTheMembers) {
  CxmlTranscoder transcoder;
  CxmlIntList plain;
  transcoder.ToIntList(GetParam().plain, plain);
  EXPECT_EQ(plain, GetParam().members);
  CxmlIntList compressed;
  transcoder.ToIntList(GetParam().compressed, compressed);
  EXPECT_EQ(compressed, GetParam().members);
}

// The wrap row would be a run of four if compared as signed numbers. As unsigned text the range
// would be 4294967294-1, which falls and so could not be read back; the members are therefore
// written singly.
INSTANTIATE_TEST_SUITE_P(
    Lists, IntListWriting,
    testing::Values(ListCase{"RunsAndSingles", {1, 2, 3, 5, 7, 8}, "1 2 3 5 7 8", "1-3 5 7 8"},
                    ListCase{"PairStaysPair", {4, 5}, "4 5", "4 5"},
                    ListCase{"TripleBecomesRange", {4, 5, 6}, "4 5 6", "4-6"},
                    ListCase{"Repeats", {3, 3}, "3 3", "3 3"},
                    ListCase{"Descending", {5, 4, 3}, "5 4 3", "5 4 3"},
                    ListCase{"Empty", {}, "", ""},
                    ListCase{"ZeroStartsARun", {0, 1, 2}, "0 1 2", "0-2"},
                    ListCase{"NegativeAsUnsigned", {-1}, "4294967295", "4294967295"},
                    ListCase{"NoRunAcrossTheWrap",
                             {-2, -1, 0, 1},
                             "4294967294 4294967295 0 1",
                             "4294967294 4294967295 0 1"}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// Texts for the reader alone, several of them in forms the formatter does not produce, such as a
// hyphen with no number after it.
struct ListReadCase {
  const char* name;
  const char* text;
  CxmlIntList members;
};

// The plain TEST cases below share this name but not this fixture: the parameterised ones register
// as Texts/IntListReading, the plain ones as IntListReading.
class IntListReading : public testing::TestWithParam<ListReadCase> {};

// The zero error count matters as much as the list: loose punctuation and falling or open ranges
// are tolerated, not reported.
TEST_P(IntListReading, ExpandsRanges) {
  CxmlTranscoder transcoder;
  CxmlIntList list;
  transcoder.ToIntList(GetParam().text, list);
  EXPECT_EQ(list, GetParam().members);
  EXPECT_EQ(transcoder.GetValueErrorCount(), 0);
}

// A number is added as soon as it is read, and a hyphen then adds what follows it up to the next
// number. So 1-3-5 gives 1, then 2 3, then 4 5, and 5-4 leaves just the 5 because nothing lies
// above it.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntListReading,
    testing::Values(ListReadCase{"RangeAndSingle", "1-3 5", {1, 2, 3, 5}},
                    ListReadCase{"Pair", "7 8", {7, 8}},
                    ListReadCase{"ChainedRanges", "1-3-5", {1, 2, 3, 4, 5}},
                    ListReadCase{"FallingRange", "5-4", {5}},
                    ListReadCase{"EmptyRange", "5-5", {5}},
                    ListReadCase{"OpenRange", "2-", {2}},
                    ListReadCase{"AnySeparator", "1,2;;3", {1, 2, 3}},
                    ListReadCase{"HyphenBeforeAnyNumber", "-3 4", {3, 4}},
                    ListReadCase{"Nothing", " ", {}}),
    [](const testing::TestParamInfo<ListReadCase>& info) { return info.param.name; });

// If the last number read were kept between calls, -4 would continue from the 2 and add 3 as well.
TEST(IntListReading, AppendsToTheCallersList) {
  CxmlTranscoder transcoder;
  CxmlIntList list{9};
  transcoder.ToIntList("1-2", list);
  transcoder.ToIntList("-4", list);  // a hyphen opens no range from an earlier list
  EXPECT_EQ(list, (CxmlIntList{9, 1, 2, 4}));
}

// Refusing the range keeps its first number and the reading goes on, so 1 and 7 both arrive. The
// error text has to quote the range so that the user can find it in the file.
TEST(IntListReading, AbsurdRangeIsRefusedAsAValueError) {
  CxmlTranscoder transcoder;
  CxmlIntList list;
  transcoder.ToIntList("1-4294967295 7", list);
  EXPECT_EQ(list, (CxmlIntList{1, 7}));
  EXPECT_EQ(transcoder.GetValueErrorCount(), 1);
  EXPECT_NE(transcoder.GetLastValueError().find("1-4294967295"), std::string::npos);
}

// The limit counts numbers added by ranges, across calls, and not the numbers written out in the
// text.
TEST(IntListReading, RangesShareOneBudget) {
  CxmlTranscoder transcoder;
  transcoder.ResetValueChecks(10);
  CxmlIntList list;
  transcoder.ToIntList("1-6", list);   // 5 added by the range
  transcoder.ToIntList("1-6", list);   // 5 more: the budget is spent
  EXPECT_EQ(transcoder.GetValueErrorCount(), 0);
  transcoder.ToIntList("1-2", list);
  EXPECT_EQ(transcoder.GetValueErrorCount(), 1);
  // Six and six from the accepted ranges, plus the 1 that begins the refused one.
  EXPECT_EQ(list.size(), 13u);
  // A reset without an argument also clears the error count, so one transcoder can serve several
  // files.
  transcoder.ResetValueChecks();
  EXPECT_EQ(transcoder.GetValueErrorCount(), 0);
}

// The same text goes through both scalar readers, which shows how the boolean follows from the
// integer.
struct ScalarCase {
  const char* name;
  const char* text;
  int32_t integer;
  bool boolean;
};

class ScalarReading : public testing::TestWithParam<ScalarCase> {};

// A boolean is true when the integer read is not zero: 2 is true, the word true has no digits and
// is false, and 4294967296 wraps to 0 and is false too.
TEST_P(ScalarReading, IntegerAndBoolean) {
  EXPECT_EQ(CxmlTranscoder::ToInt(GetParam().text), GetParam().integer);
  EXPECT_EQ(CxmlTranscoder::ToBool(GetParam().text), GetParam().boolean);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScalarReading,
    testing::Values(ScalarCase{"One", "1", 1, true},
                    ScalarCase{"Zero", "0", 0, false},
                    ScalarCase{"Two", "2", 2, true},
                    ScalarCase{"Word", "true", 0, false},
                    ScalarCase{"Empty", "", 0, false},
                    ScalarCase{"LeadingSpaceAndSign", " \t-17x", -17, true},
                    ScalarCase{"Plus", "+5", 5, true},
                    ScalarCase{"LargestUnsigned", "4294967295", -1, true},
                    ScalarCase{"WrapsAround", "4294967296", 0, false}),
    [](const testing::TestParamInfo<ScalarCase>& info) { return info.param.name; });

// Goes through the signed member type in both directions; the 32 bits must survive although the
// number passes through as -1.
TEST(ValueReading, UnsignedPatternRoundTrips) {
  const uint32_t value = 4294967295u;
  std::string written = CxmlFormatter::FormatIntList({static_cast<int32_t>(value)}, false);
  EXPECT_EQ(written, "4294967295");
  EXPECT_EQ(static_cast<uint32_t>(CxmlTranscoder::ToInt(written)), value);
}

// Leading blanks and trailing letters are ignored, and text with no number gives 0. The second
// text is what the formatter writes for 1234567, so the value comes back as 1234570: six digits
// are all that the file keeps.
TEST(ValueReading, RealsReadTheLeadingNumber) {
  EXPECT_EQ(CxmlTranscoder::ToReal("  2.5e1xyz"), 25.0);
  EXPECT_EQ(CxmlTranscoder::ToReal("1.23457e+06"), 1234570.0);
  EXPECT_EQ(CxmlTranscoder::ToReal("abc"), 0.0);
  EXPECT_EQ(CxmlTranscoder::ToReal(""), 0.0);
  EXPECT_EQ(CxmlTranscoder::ToReal("-0.12"), -0.12);
}

// What the writer puts for a value that is not finite is 0: a text that gives none reads as 0, as
// a text without a number does, so that a file read and saved holds what it read.
TEST(ValueReading, ANumberThatIsNotFiniteReadsAsNone) {
  // Covers the words a C library would accept as well as numbers too large for a double. The last
  // text combines leading blank, overflow and trailing letters.
  for (const char* text : {"nan", "-nan", "NaN(1)", "inf", "-inf", "infinity", "1e400", "-1e400", " 1e309xyz"})
    EXPECT_EQ(CxmlTranscoder::ToReal(text), 0.0) << text;
  // The largest and smallest doubles are numbers.
  EXPECT_EQ(CxmlTranscoder::ToReal("1.7976931348623157e308"), 1.7976931348623157e308);
  // This value is subnormal, and strtod may report a range error for such results, so the error
  // flag alone cannot decide what counts as not finite.
  EXPECT_EQ(CxmlTranscoder::ToReal("4.9e-324"), 4.9e-324);
}

// Like the integer list, it appends. Numbers keep their low eight bits, so 256 becomes 0, and
// blanks and commas both separate.
TEST(ValueReading, ByteListTakesEveryDigitRun) {
  CxmlByteList bytes{1};
  CxmlTranscoder::ToByteList("0 255 256,7", bytes);
  EXPECT_EQ(bytes, (CxmlByteList{1, 0, 255, 0, 7}));
}

// Numbers keep their text form under a locale whose decimal separator is a comma. When the machine
// has none installed, one is compiled into a temporary folder.
TEST(ValueReading, NumbersIgnoreTheProcessLocale) {
  testsupport::TempFolder folder;
  // A null result means the locale is missing and leaves the current one unchanged.
  const char* chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (chosen == nullptr && testsupport::HaveProgram("localedef")) {
    int status = 0;
    testsupport::RunCommand("localedef -i de_DE -f UTF-8 '" + folder.File("de_DE.UTF-8") +
                                "' 2>/dev/null",
                            &status);
    // The C library looks for locales under LOCPATH, so it is set just for the one call that loads
    // the compiled locale. Whether that call succeeds decides the outcome; the status of localedef
    // is not consulted.
    setenv("LOCPATH", folder.Path().c_str(), 1);
    chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
    unsetenv("LOCPATH");
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma available";
  // Without a comma here the checks below would pass and prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  const std::string written = CxmlFormatter::FormatReal(1234.5, 0);
  const double read = CxmlTranscoder::ToReal("1234.5");
  // The locale belongs to the whole process. Both results are taken first and the C locale is put
  // back before they are compared, so later tests do not run under the German one.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(written, "1234.5");
  EXPECT_EQ(read, 1234.5);
}

}  // namespace
