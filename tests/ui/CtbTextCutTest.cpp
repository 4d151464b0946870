// Names cut in their middle to fit their room: as many whole characters as fit, the beginning and
// the end with an ellipsis between them, the end keeping a number that tells a set's names apart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ui/CtbTextCut.h"

namespace {

// One pixel a character as a font gives it: a mark that combines and a joiner take no room.
int Width(const CtbString& text) {
  int width = 0;
  const std::u16string& units = text.Units();
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xDC00 && u <= 0xDFFF) continue;  // the second unit of a pair
    if ((u >= 0x0300 && u <= 0x036F) || u == 0x200D || u == 0xFE0F) continue;
    ++width;
  }
  return width;
}

struct CutCase {
  const char* name;
  const char* text;  // UTF-8
  int room;
  const char* cut;   // UTF-8
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutInMiddleTable : public testing::TestWithParam<CutCase> {};

TEST_P(CutInMiddleTable, KeepsTheBeginningAndTheEndOfWholeCharacters) {
  const CutCase& c = GetParam();
  const CtbString cut = CutInMiddle(CtbString(std::string(c.text)), c.room, Width);
  EXPECT_EQ(cut, CtbString(std::string(c.cut)));
  EXPECT_LE(Width(cut), std::max(c.room, 0));
}

// "\xE2\x80\xA6" is the ellipsis; "\xCC\x81" a combining acute accent; "\xF0\x9F\x98\x80" a face
// (a pair of units); "\xE2\x80\x8D" a zero-width joiner.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutInMiddleTable,
    testing::Values(
        CutCase{"FitsExactly", "dusk 1.jpg", 10, "dusk 1.jpg"},
        CutCase{"FitsWithRoomToSpare", "p1.jpg", 40, "p1.jpg"},
        CutCase{"TooLongKeepsItsNumberAndExtension", "the harbour at dusk 12.jpg", 13, "the ha\xE2\x80\xA6" "12.jpg"},
        CutCase{"AnOddCountGivesTheEndTheLargerHalf", "the harbour at dusk 12.jpg", 12, "the h\xE2\x80\xA6" "12.jpg"},
        CutCase{"GreekNamesOfASet",
                "\xCE\xA0\xCE\xB1\xCE\xBD\xCE\xBF\xCF\x81\xCE\xB1\xCE\xBC\xCE\xB9\xCE\xBA\xCE\xAE "
                "\xCF\x86\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAF\xCE\xB1 3.jpg",
                11, "\xCE\xA0\xCE\xB1\xCE\xBD\xCE\xBF\xCF\x81\xE2\x80\xA6" "3.jpg"},
        CutCase{"PairsStayWhole", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80 7.jpg", 8,
                "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xE2\x80\xA6" "7.jpg"},
        CutCase{"APairRightAtTheCut", "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "cdef", 7,
                "ab\xF0\x9F\x98\x80\xE2\x80\xA6" "def"},
        CutCase{"AccentsStayWithTheirLetters", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "12.jpg",
                10, "e\xCC\x81" "e\xCC\x81" "e\xCC\x81\xE2\x80\xA6" "12.jpg"},
        CutCase{"AJoinedSequenceIsOneCharacter",
                "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "abcdefgh", 7,
                "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "\xE2\x80\xA6" "gh"},
        // Photos of a set differ in a number near the end of their names: the end keeps it whole before
        // the beginning keeps anything.
        CutCase{"ANumberNearTheEndBeforeTheBeginning", "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAE "
                "\xCF\x80\xCE\xB1\xCF\x81\xCE\xB1\xCE\xBB\xCE\xAF\xCE\xB1\xCF\x82 0117.jpg", 9, "\xE2\x80\xA6" "0117.jpg"},
        CutCase{"TheBeginningOnceTheNumberIsKept", "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAE "
                "\xCF\x80\xCE\xB1\xCF\x81\xCE\xB1\xCE\xBB\xCE\xAF\xCE\xB1\xCF\x82 0117.jpg", 11,
                "\xCE\xA0\xCF\x81\xE2\x80\xA6" "0117.jpg"},
        CutCase{"LessRoomThanTheNumberKeepsTheEnd", "\xCE\xA0\xCF\x81\xCE\xBF\xCE\xB2\xCE\xBF\xCE\xBB\xCE\xAE "
                "\xCF\x80\xCE\xB1\xCF\x81\xCE\xB1\xCE\xBB\xCE\xAF\xCE\xB1\xCF\x82 0117.jpg", 8, "\xE2\x80\xA6" "117.jpg"},
        CutCase{"AShortWordAfterTheNumber", "IMG_0042 copy.jpg", 15, "I\xE2\x80\xA6" "0042 copy.jpg"},
        CutCase{"NoExtension", "scan 1234", 6, "s\xE2\x80\xA6" "1234"},
        // A number far from the end, or one in the extension, weighs no more than the beginning.
        CutCase{"ANumberFarFromTheEnd", "1 sunset over the lake.jpg", 13, "1 suns\xE2\x80\xA6" "ke.jpg"},
        CutCase{"ADigitInTheExtension", "sunset over the lake.mp4", 9, "suns\xE2\x80\xA6" ".mp4"},
        CutCase{"RoomForOneEachSide", "abcdef", 3, "a\xE2\x80\xA6" "f"},
        CutCase{"RoomForTheEllipsisAlone", "abcdef", 2, "\xE2\x80\xA6"},
        CutCase{"RoomForOne", "abcdef", 1, "\xE2\x80\xA6"},
        CutCase{"NoRoom", "abcdef", 0, ""}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
