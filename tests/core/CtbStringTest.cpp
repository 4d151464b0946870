/*
 * Pins down a string that holds UTF-16 units and converts to and from narrow text, which is UTF-8
 * in these tests. Lengths and positions count units, so an emoji counts as two. Searches report
 * failure with -1, whereas substring and editing calls throw on a position outside the text.
 * Conversions and indexing hand out pointers and references into a string, so several tests check
 * how long these last and what a write through them can reach. Two helpers use temporary C streams
 * to compare stored records byte by byte.
 */
#include "core/CtbString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies the narrow text at once, so that the result does not depend on the buffer kept by the
// string.
std::string Narrow(const CtbString& s) { return std::string(s.ToMultiByte()); }

// Bytes written by a callback into a temporary C stream.
template <typename WriteFn>
std::string StreamBytes(WriteFn write) {
  FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  write(file);
  std::fflush(file);
  std::string bytes;
  std::rewind(file);
  // An int and not a char, so that a 0xFF byte in a record is not mistaken for EOF.
  int ch;
  while ((ch = std::fgetc(file)) != EOF) bytes.push_back(static_cast<char>(ch));
  std::fclose(file);
  return bytes;
}

// A C stream that reads the given bytes.
FILE* StreamOf(const std::string& bytes) {
  // The caller has to close the stream.
  FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

}  // namespace

TEST(CtbStringConstruction, EmptyStringsShowATerminatorNeverNull) {
  CtbString empty;
  ASSERT_NE(empty.GetWideText(), nullptr);
  EXPECT_EQ(empty.GetWideText()[0], 0);
  // The cast chooses between the narrow and the wide overload. Null counts as empty text, in
  // construction and in assignment.
  EXPECT_TRUE(CtbString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(CtbString(static_cast<const char16_t*>(nullptr)).IsEmpty());
  CtbString s("text");
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CtbStringConstruction, RepeatedUnitsAndNarrowCharacters) {
  EXPECT_EQ(CtbString(3, u'x'), u"xxx");
  EXPECT_TRUE(CtbString(0, u'x').IsEmpty());
  // A negative count is refused instead of turning into a huge unsigned one.
  EXPECT_THROW(CtbString(-1, u'x'), std::length_error);
  EXPECT_EQ(CtbString(2, 'a'), "aa");
  // Repeating a zero character gives an empty string, not four embedded terminators.
  EXPECT_TRUE(CtbString(4, '\0').IsEmpty());
  // The lead byte of a two-byte UTF-8 character is not a whole character.
  EXPECT_TRUE(CtbString(4, '\xC3').IsEmpty());
}

TEST(CtbStringConversion, NonAsciiNarrowTextBecomesUtf16Units) {
  // The literal is split before the e because a hex escape would otherwise take that letter as one
  // more digit.
  CtbString s("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");  // Grüße € 😀
  EXPECT_EQ(s, u"Gr\u00FC\u00DFe \u20AC \U0001F600");
  EXPECT_EQ(s.GetLength(), 10);  // the emoji is a surrogate pair
  EXPECT_EQ(Narrow(s), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
}

// File names are bytes: one that is not valid text in the user's encoding (a Latin-1 name under a
// UTF-8 locale) keeps each byte that does not decode as a unit of its own, and gives the same bytes
// back, so that it still names its file.
struct UndecodableName {
  // This becomes part of the test's name, so it must be unique and made of characters that
  // GoogleTest accepts there.
  const char* name;
  std::string narrow;
  std::u16string units;
};

class CtbStringUndecodableBytes : public testing::TestWithParam<UndecodableName> {};

TEST_P(CtbStringUndecodableBytes, AreKeptAsUnitsOfTheirOwnAndGiveTheSameBytesBack) {
  const CtbString s(GetParam().narrow);
  EXPECT_EQ(s, GetParam().units);
  EXPECT_EQ(Narrow(s), GetParam().narrow);
  EXPECT_STREQ(s.ToMultiByte(), GetParam().narrow.c_str());
}

// A byte that does not decode becomes the unit 0xDC00 plus its value, so E9 is kept as DCE9. The
// bytes ED B3 A9 would decode to that very unit; they are escaped one by one, because otherwise
// they would come back as the single byte E9. Overlong forms such as C0 AF count as undecodable
// too, so they do not turn into a slash.
INSTANTIATE_TEST_SUITE_P(
    Table, CtbStringUndecodableBytes,
    testing::Values(UndecodableName{"LatinOneLetter", "caf\xE9.jpg", u"caf\xDCE9.jpg"},
                    UndecodableName{"HighestByte", "ab\xFF" "cd", u"ab\xDCFF" "cd"},
                    UndecodableName{"LoneLeadByteAtTheEnd", "\xC3", u"\xDCC3"},
                    UndecodableName{"LoneContinuationByte", "a\x80z", u"a\xDC80z"},
                    UndecodableName{"ValidAndInvalidMixed", "\xC3\xA9t\xE9", u"\u00E9t\xDCE9"},
                    UndecodableName{"EncodedSurrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
                    UndecodableName{"OverlongSlash", "a\xC0\xAF" "b", u"a\xDCC0\xDCAF" "b"},
                    UndecodableName{"CutFourByteCharacter", "\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"}),
    [](const testing::TestParamInfo<UndecodableName>& info) { return std::string(info.param.name); });

TEST(CtbStringConversion, UnrepresentableUnitsGiveAnEmptyNarrowCopy) {
  // D800 is the first half of a surrogate pair with no second half after it, so it has no narrow
  // form. One such unit empties the whole narrow copy, not just its own place in it.
  CtbString lone(std::u16string(u"a") + char16_t(0xD800) + u"b");
  EXPECT_EQ(lone.GetLength(), 3);
  EXPECT_STREQ(lone.ToMultiByte(), "");
}

TEST(CtbStringConversion, LongTextsOfThreeByteCharactersConvertWhole) {
  // Far beyond any fixed buffer, and three narrow bytes for every unit.
  std::string narrow;
  for (int i = 0; i < 40000; ++i) narrow += "\xE2\x82\xAC";
  CtbString s(narrow);
  ASSERT_EQ(s.GetLength(), 40000);
  EXPECT_EQ(s.GetAt(39999), u'\u20AC');
  EXPECT_EQ(std::strlen(s.ToMultiByte()), narrow.size());
  EXPECT_EQ(Narrow(s), narrow);
}

TEST(CtbStringConversion, NarrowCopySurvivesEditsUntilTheNextConversion) {
  CtbString s("abc");
  const char* before = s.ToMultiByte();
  // The edit leaves the earlier narrow copy alone. The next ToMultiByte on the same string may
  // replace it, so the old pointer must not be read after that.
  s += u'd';
  EXPECT_STREQ(before, "abc");
  EXPECT_STREQ(s.ToMultiByte(), "abcd");
  CtbString copy(s);
  EXPECT_STREQ(copy.ToMultiByte(), "abcd");
}

TEST(CtbStringConversion, AStringTakesItsOwnNarrowCopyOrUnits) {
  CtbString s(u"\u00E9t\u00E9");
  // The argument points into a buffer owned by s itself, so the assignment must finish reading it
  // before that buffer is changed or released.
  s = s.ToMultiByte();
  EXPECT_EQ(s, u"\u00E9t\u00E9");
  s = std::string(s.ToMultiByte());
  EXPECT_EQ(s, u"\u00E9t\u00E9");
  // Here too an argument lies in a buffer of s, so the result has to be complete before the old
  // text is given up.
  s.Format("%s-%s", static_cast<const char*>(s), "x");
  EXPECT_EQ(s, u"\u00E9t\u00E9-x");
  s = s.GetWideText();
  EXPECT_EQ(s, u"\u00E9t\u00E9-x");
}

TEST(CtbStringConversion, NumbersReadLikeTheCLibrary) {
  EXPECT_DOUBLE_EQ(CtbString("  2.5x").ToDouble(), 2.5);
  EXPECT_DOUBLE_EQ(CtbString("abc").ToDouble(), 0.0);
  EXPECT_EQ(CtbString(" -42 apples").ToInt(), -42);
  EXPECT_EQ(CtbString("").ToInt(), 0);
  // Values beyond the range of int stop at its limits instead of wrapping round.
  EXPECT_EQ(CtbString("99999999999").ToInt(), INT_MAX);
  EXPECT_EQ(CtbString("-99999999999").ToInt(), INT_MIN);
}

TEST(CtbStringFormat, NumbersAndText) {
  CtbString s;
  EXPECT_EQ(s.FormatInt(-7), "-7");
  // Six decimals are written even for a whole number, as with %f.
  EXPECT_EQ(s.FormatDouble(1), "1.000000");
  EXPECT_EQ(s.FormatDouble(2.5), "2.500000");
  CtbString name("Gr\xC3\xBC\xC3\x9F" "e");
  // A variadic call does not convert its arguments to text, so the string has to be cast to const
  // char* explicitly.
  EXPECT_EQ(s.Format("%s #%03d", static_cast<const char*>(name), 7), u"Gr\u00FC\u00DFe #007");
}

TEST(CtbStringFormat, LongOutputIsNeverCut) {
  std::string big(100000, 'q');
  CtbString s;
  s.Format("<%s>%d", big.c_str(), 12);
  // The four extra units are the two angle brackets and the two digits of 12.
  ASSERT_EQ(s.GetLength(), 100000 + 4);
  EXPECT_EQ(s.Left(2), "<q");
  EXPECT_EQ(s.Right(4), "q>12");
  // A short format after a long one leaves nothing of the long one behind.
  EXPECT_EQ(s.Format("%s", "x"), "x");
}

TEST(CtbStringAccess, GetAtAndIndexingInsideTheText) {
  CtbString s("abc");
  EXPECT_EQ(s.GetAt(0), u'a');
  // Reading at the length, past it or before the start gives 0 and does not throw, unlike Mid.
  EXPECT_EQ(s.GetAt(3), 0);
  EXPECT_EQ(s.GetAt(4), 0);
  EXPECT_EQ(s.GetAt(-1), 0);
  s[1] = u'X';
  EXPECT_EQ(s, "aXc");
  const CtbString& constant = s;
  // This compiles only if the index operator takes a size_t without ambiguity.
  EXPECT_EQ(constant[size_t{2}], u'c');
  EXPECT_EQ(constant[3], 0);
  EXPECT_EQ(constant[-1], 0);
}

TEST(CtbStringAccess, OutOfRangeIndexNeverReachesSharedOrOwnText) {
  CtbString empty;
  CtbString s("abc");
  for (long long index : {3LL, 4LL, -1LL, 1000000LL}) {
    // An index outside the text gives a reference to a zero unit that is part of neither string.
    // The write below is therefore lost, and the next access outside the text must read 0 again.
    char16_t& unit = s[index];
    EXPECT_EQ(unit, 0) << index;
    unit = u'!';
    char16_t& fromEmpty = empty[index];
    EXPECT_EQ(fromEmpty, 0) << index;
    fromEmpty = u'!';
  }
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_TRUE(empty.IsEmpty());
  // An exclamation mark would show up here if a write had reached a terminator shared between
  // empty strings.
  EXPECT_EQ(CtbString().GetWideText()[0], 0);
  EXPECT_EQ(CtbString("").GetWideText()[0], 0);
  EXPECT_EQ(empty.GetWideText()[0], 0);
}

TEST(CtbStringAccess, CopyIsIndependentOfEarlierReferences) {
  CtbString s("abc");
  // The reference is taken before the copy is made. If the copy shared its buffer with s, the
  // later write through the reference would change both.
  char16_t& unit = s[0];
  CtbString copy(s);
  unit = u'z';
  EXPECT_EQ(copy, "abc");
  EXPECT_EQ(s, "zbc");
}

struct FindCase {
  const char* text;
  const char* pattern;
  // Where a forward search begins; the table for ReverseFind uses it as a distance from the end.
  int start;
  int expected;
};

TEST(CtbStringSearch, FindTable) {
  // An empty pattern matches at any start from 0 to the length, so 6 gives 6 and 7 fails. A
  // negative start fails for every pattern, the empty one included.
  const FindCase cases[] = {
      {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 2, 4},  {"abcabc", "bc", 5, -1},
      {"abcabc", "x", 0, -1},  {"abcabc", "", 6, 6},    {"abcabc", "", 7, -1},
      {"abcabc", "", -1, -1},  {"abcabc", "a", -1, -1}, {"abcabc", "a", 6, -1},
      {"ab", "abc", 0, -1},    {"", "", 0, 0},          {"", "a", 0, -1},
      {"aaa", "aa", 1, 1},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(CtbString(c.text).Find(c.pattern, c.start), c.expected)
        << c.text << " / " << c.pattern << " from " << c.start;
  }
}

TEST(CtbStringSearch, ReverseFindTable) {
  // A match may begin no later than length - 1 - fromEnd. For "bc" with 2 that is 6 - 1 - 2 = 3,
  // so the match at 4 is passed over for the one at 1. With 0, or with the length or more, the
  // whole text is searched, which is why the empty pattern gives 6 there but 3 for a distance of
  // 2.
  const FindCase cases[] = {
      // start here means fromEnd
      {"abcabc", "bc", 0, 4},   {"abcabc", "c", 0, 5},    {"abcabc", "c", 1, 2},
      {"abcabc", "bc", 1, 4},   {"abcabc", "bc", 2, 1},   {"abcabc", "abc", 0, 3},
      {"abcabc", "bc", 6, 4},   {"abcabc", "bc", 99, 4},  {"abcabc", "x", 0, -1},
      {"abcabc", "", 0, 6},     {"abcabc", "", 2, 3},     {"abcabc", "", 6, 6},
      {"ab", "abc", 0, -1},     {"abcabc", "a", 5, 0},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(CtbString(c.text).ReverseFind(c.pattern, c.start), c.expected)
        << c.text << " / " << c.pattern << " fromEnd " << c.start;
  }
}

TEST(CtbStringSearch, SetSearchesTable) {
  CtbString s("a.b/c");
  EXPECT_EQ(s.FindOneOf("/.", 0), 1);
  EXPECT_EQ(s.FindOneOf("/.", 2), 3);
  EXPECT_EQ(s.FindOneOf("", 0), -1);
  EXPECT_EQ(s.FindOneOf("/", 5), -1);
  EXPECT_EQ(s.FindOneOf("/", -1), -1);
  EXPECT_EQ(s.ReverseFindOneOf("/.", 99), 3);
  // The distance counts from the end as in ReverseFind: 5 - 1 - 2 = 2 is the first index looked
  // at, and the dot before it is found. Both 99 and -1 search the whole text.
  EXPECT_EQ(s.ReverseFindOneOf("/.", 2), 1);
  EXPECT_EQ(s.ReverseFindOneOf("/.", -1), 3);
  EXPECT_EQ(s.ReverseFindOneOf("", 4), -1);
  EXPECT_EQ(CtbString().ReverseFindOneOf("a", 0), -1);
  EXPECT_EQ(s.FindNotOneOf("a.", 0), 2);
  // No unit belongs to an empty set, so the start itself is the answer, while FindOneOf with an
  // empty set finds nothing.
  EXPECT_EQ(s.FindNotOneOf("", 3), 3);
  EXPECT_EQ(s.FindNotOneOf("abc./", 0), -1);
  EXPECT_EQ(s.FindNotOneOf("a", 5), -1);
  EXPECT_EQ(s.FindNotOneOf("a", -2), -1);
}

TEST(CtbStringSubstrings, MidLeftRightAndTheirEdges) {
  CtbString s("hello");
  EXPECT_EQ(s.Mid(1, 3), "ell");
  // A negative count means everything up to the end, and one that is too large is cut to what is
  // there.
  EXPECT_EQ(s.Mid(1, -1), "ello");
  EXPECT_EQ(s.Mid(1, -5), "ello");
  EXPECT_EQ(s.Mid(3, 99), "lo");
  // The position just past the last unit is still valid and gives empty text; only 6 is out of
  // range.
  EXPECT_EQ(s.Mid(5, 5), "");
  EXPECT_THROW(s.Mid(6, 1), std::out_of_range);
  EXPECT_THROW(s.Mid(-1, 1), std::out_of_range);
  EXPECT_EQ(s.Left(2), "he");
  EXPECT_EQ(s.Left(9), "hello");
  EXPECT_EQ(s.Left(-1), "hello");
  EXPECT_EQ(s.Right(2), "lo");
  EXPECT_EQ(s.Right(9), "hello");
  EXPECT_EQ(s.Right(0), "");
  EXPECT_THROW(s.Right(-1), std::out_of_range);
  // 5 - INT_MIN does not fit in an int, so the refusal must not depend on a subtraction that can
  // overflow.
  EXPECT_THROW(s.Right(INT_MIN), std::out_of_range);
  EXPECT_EQ(s, "hello");
}

TEST(CtbStringEditing, TruncateAndDeleteEdges) {
  CtbString s("hello");
  s.Truncate(5);
  EXPECT_EQ(s, "hello");
  // Truncate can only shorten. A length beyond the present one throws, and the text stays as it
  // was.
  EXPECT_THROW(s.Truncate(6), std::out_of_range);
  EXPECT_THROW(s.Truncate(-1), std::out_of_range);
  EXPECT_EQ(s, "hello");
  s.Truncate(3);
  EXPECT_EQ(s, "hel");
  CtbString d("abcdef");
  d.Delete(1, 2);
  EXPECT_EQ(d, "adef");
  d.Delete(2, 0);
  EXPECT_EQ(d, "adef");
  d.Delete(2, 99);
  EXPECT_EQ(d, "ad");
  // Only "ad" is left by now, so position 3 lies past the end.
  EXPECT_THROW(d.Delete(3, 1), std::out_of_range);
  EXPECT_THROW(d.Delete(-1, 1), std::out_of_range);
  // As in Mid, a negative count reaches to the end.
  d.Delete(0, -1);
  EXPECT_TRUE(d.IsEmpty());
}

TEST(CtbStringEditing, TrimTable) {
  // Each side is trimmed on a copy of its own, so left and right hold the results of separate
  // calls. Text made up only of units from the set becomes empty either way, and an empty set
  // removes nothing.
  struct Case {
    const char* text;
    const char* set;
    const char* left;
    const char* right;
  } cases[] = {
      {"\t\t", " \t\n", "", ""},
      {"  a b \n", " \t\n", "a b \n", "  a b"},
      {"ab", " \t\n", "ab", "ab"},
      {"  ab  ", "", "  ab  ", "  ab  "},
      {"", " ", "", ""},
  };
  for (const Case& c : cases) {
    CtbString left(c.text), right(c.text);
    left.TrimLeft(c.set);
    right.TrimRight(c.set);
    EXPECT_EQ(left, c.left) << '"' << c.text << '"';
    EXPECT_EQ(right, c.right) << '"' << c.text << '"';
  }
}

TEST(CtbStringEditing, ConcatenationAndCase) {
  CtbString s("ab");
  // Source and target are the same string here, so growing the buffer must not spoil the text
  // still to be copied.
  s += s;
  EXPECT_EQ(s, "abab");
  s += CtbString();
  EXPECT_EQ(s, "abab");
  EXPECT_EQ(CtbString("x") + CtbString("y") + u'z', "xyz");
  // Only ASCII letters change case; the accented ones stay as they are in both directions.
  CtbString mixed(u"aZ\u00E9\u00C9-");
  mixed.MakeUpper();
  EXPECT_EQ(mixed, u"AZ\u00E9\u00C9-");
  mixed.MakeLower();
  EXPECT_EQ(mixed, u"az\u00E9\u00C9-");
}

TEST(CtbStringCompare, EqualityOrderAndCase) {
  CtbString abc("abc");
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE(abc == std::string("abc"));
  EXPECT_TRUE(abc == u"abc");
  EXPECT_TRUE(abc == std::u16string(u"abc"));
  EXPECT_TRUE(abc != "abcd");
  EXPECT_TRUE(CtbString("ABC").EqualsNoCase("abc"));
  // The comparison folds ASCII letters only, in line with MakeUpper and MakeLower.
  EXPECT_FALSE(CtbString(u"\u00C9").EqualsNoCase(CtbString(u"\u00E9")));
  EXPECT_FALSE(CtbString("ab").EqualsNoCase("abc"));
  // A string that is the beginning of another sorts before it.
  EXPECT_LT(CtbString("ab"), CtbString("abc"));
  EXPECT_LT(CtbString("abc"), CtbString("abd"));
  EXPECT_GT(CtbString(u"\uFFFF"), CtbString("z"));  // units compare as unsigned numbers
  EXPECT_LE(abc, CtbString("abc"));
  EXPECT_GE(abc, CtbString("abc"));
}

TEST(CtbStringRecord, LayoutIsCountThenUnitsWithTerminator) {
  // An empty string is stored as its count alone, with no terminator after it.
  EXPECT_EQ(StreamBytes([](FILE* f) { EXPECT_TRUE(CtbString().Write(f)); }),
            std::string("\0\0\0\0", 4));
  // The count takes four bytes, lowest first, and leaves out the terminator. Two units make 4 + 2
  // * 2 + 2 = 10 bytes. The length is passed to std::string because the record contains zero
  // bytes.
  EXPECT_EQ(StreamBytes([](FILE* f) { EXPECT_TRUE(CtbString(u"a\u20AC").Write(f)); }),
            std::string("\x02\0\0\0" "a\0" "\xAC\x20" "\0\0", 10));
}

TEST(CtbStringRecord, RoundTripAndEmptyRecordEmptiesAString) {
  CtbString original(u"Gr\u00FC\u00DFe \U0001F600");
  // The two records lie back to back, so reading the first has to consume its terminator as well,
  // or the second would begin two bytes too early.
  std::string bytes = StreamBytes([&](FILE* f) {
    original.Write(f);
    CtbString().Write(f);
  });
  FILE* file = StreamOf(bytes);
  CtbString read("previous");
  EXPECT_TRUE(read.Read(file));
  EXPECT_EQ(read, original);
  EXPECT_TRUE(read.Read(file));
  EXPECT_TRUE(read.IsEmpty());
  // Nothing is left in the stream, so a third read fails.
  EXPECT_FALSE(read.Read(file));
  std::fclose(file);
}

TEST(CtbStringRecord, BadRecordsFailAndLeaveTheTextAlone) {
  const std::string records[] = {
      std::string("\x02\0", 2),                     // short count
      std::string("\x03\0\0\0" "a\0b\0", 8),        // short units
      std::string("\xFF\xFF\xFF\xFF", 4),           // negative count
      std::string("\xFF\xFF\xFF\x7F" "a\0", 6),     // claims far more than the file holds
  };
  for (const std::string& record : records) {
    FILE* file = StreamOf(record);
    // The old text may be replaced only once a whole record has been read, so each of these
    // failures must leave it in place.
    CtbString s("kept");
    EXPECT_FALSE(s.Read(file));
    EXPECT_EQ(s, "kept");
    std::fclose(file);
  }
}

TEST(CtbStringStreams, NarrowAndWideStreams) {
  std::ostringstream narrow;
  narrow << CtbString(u"\u00E9t\u00E9");
  EXPECT_EQ(narrow.str(), "\xC3\xA9t\xC3\xA9");
  std::wostringstream wide;
  // Where wchar_t has 32 bits, the surrogate pair has to reach the stream as one character.
  wide << CtbString(u"a\U0001F600");
  EXPECT_EQ(wide.str(), L"a\U0001F600");
}
