/*
 * The tests read the table that BuiltInMessages() returns and compare it with numbers and wordings
 * written out here by hand. Two helpers look entries up by id, while the other tests walk the
 * whole table to check its order, its id ranges and the bytes of its texts. No test changes the
 * table or depends on another having run. A text that is added, dropped or reworded therefore
 * usually needs the matching change in these lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/CtbBuiltInMessages.h"

namespace {

// Searches linearly for the id. A missing id records a failure but does not stop the test; the
// empty string returned then fails the caller's comparison too, and the remaining cases still run.
std::string TextOf(int32_t id) {
  for (const CtbBuiltInMessage& m : BuiltInMessages())
    if (m.id == id) return m.text;
  ADD_FAILURE() << "no built-in text for " << id;
  return {};
}

bool Has(int32_t id) {
  auto all = BuiltInMessages();
  return std::any_of(all.begin(), all.end(),
                     [id](const CtbBuiltInMessage& m) { return m.id == id; });
}

// Strict ascent also rules out duplicates, so a search by id can match one entry at most.
TEST(BuiltInMessages, IdsAscendStrictlyAndEveryIdHasText) {
  auto all = BuiltInMessages();
  ASSERT_FALSE(all.empty());
  for (size_t i = 0; i < all.size(); ++i) {
    // Must be fatal: strlen on the next line may not be given a null pointer.
    ASSERT_NE(all[i].text, nullptr) << all[i].id;
    EXPECT_GT(std::strlen(all[i].text), 0u) << all[i].id;
    if (i > 0) {
      EXPECT_LT(all[i - 1].id, all[i].id) << "after " << all[i - 1].id;
    }
  }
}

// A range of ids, both ends included, and how many texts it holds. The count can be below the
// span: 4000000 to 4000025 covers 26 numbers but holds 25 texts.
struct Block {
  int32_t first;
  int32_t last;
  size_t count;
};

TEST(BuiltInMessages, EachBlockHoldsItsNumberOfTexts) {
  const Block blocks[] = {
      {100000, 100047, 48},     {150001, 150005, 5},      {200000, 200027, 28},
      {201000, 201024, 25},     {202000, 202009, 10},     {203000, 203004, 5},
      {204000, 204001, 2},      {205000, 205009, 10},     {206000, 206010, 11},
      {208000, 208007, 8},      {209000, 209004, 5},      {210000, 210002, 3},
      {211000, 211005, 6},      {212000, 213000, 3},      {1000000, 1000017, 18},
      {2000000, 2000036, 37},   {4000000, 4000025, 25},   {5000000, 5000088, 89},
      {6000000, 6000020, 21},   {9000000, 9000032, 33},   {14000006, 14000015, 10},
      {20000000, 20000036, 30}, {20000500, 20000505, 6},  {20000600, 20000601, 2},
      {20001000, 20001013, 13}, {20002000, 20002010, 11}, {20003000, 20003002, 3},
      {20004000, 20004016, 17}, {20005000, 20005000, 1},  {20006000, 20006022, 22},
      {20007000, 20007007, 8},
  };
  auto all = BuiltInMessages();
  size_t total = 0;
  for (const Block& b : blocks) {
    size_t n = std::count_if(all.begin(), all.end(), [&](const CtbBuiltInMessage& m) {
      return m.id >= b.first && m.id <= b.last;
    });
    EXPECT_EQ(n, b.count) << "block " << b.first << "-" << b.last;
    // The blocks do not overlap, so no text is counted twice. A text with an id outside them, say
    // 300000, would make the table one larger than this sum.
    total += b.count;
  }
  // Every text lies in one of the blocks.
  EXPECT_EQ(all.size(), total);
  EXPECT_EQ(all.size(), 515u);
}

TEST(BuiltInMessages, UnusedNumbersInsideBlocksHaveNoText) {
  // The first eight ids are gaps within a block; 150000 stands just before the block that begins
  // at 150001.
  for (int32_t id : {4000023, 20000008, 20000021, 20000025, 20000030, 20000033, 20001002, 20006021,
                     150000, 212002})
    EXPECT_FALSE(Has(id)) << id;
}

struct TextCase {
  int32_t id;
  const char* text;
};

TEST(BuiltInMessages, TextsReadExactly) {
  // \xC2\xB0 is the degree sign in UTF-8. A hex escape swallows every hex digit that follows, so a
  // digit or a letter from A to F directly after it would need a split literal.
  const TextCase cases[] = {
      {100000, "#\nExpands this button\nExpand"},
      {100002, "&OK"},
      {100008, "&New\nCreate a new document\nNew"},
      {100013, "Recent File\nOpen this document"},
      {100047, "Select &All\nSelect the entire document\nSelect All"},
      {150001, "&File"},
      {200017, "# Frames"},
      {212001, "Cancelling..."},
      {1000006, "%s is a boolean value: must be 0 or 1."},
      {1000015, "Cannot find the file %s\nPlease reinstall the application."},
      {4000016, "0\xC2\xB0"},
      {4000017, "90\xC2\xB0 CW"},
      {4000018, "90\xC2\xB0 CCW"},
      {4000019, "180\xC2\xB0"},
      {5000050, "Change Focal & Distortion"},
      {6000011, "An error occurred while loading image file %s"},
      {5000066, "http://"},
      {9000014, "Normal (50%)"},
      {14000007, "%s internal error. Aborting."},
      {14000008, "%d.%d.%d (Build %d)"},
      {20000000, "Velquin"},
      {20000017,
       "This panorama could not be assembled. Please check that you have loaded the images in the "
       "right "
       "order."},
      {20000501, "Preparing shots (%d/%d)"},
      {20001004,
       "A panorama is made of a series of images taken at the same level. It can be a full "
       "360\xC2\xB0 "
       "panorama or only a partial panorama thus making an impressive wide photograph."},
      {20002010, "Sorry, you can only add %d images."},
      {20004003, "<< New"},
      {20006018, "<- Hit this button to refresh the file size and download time"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TextOf(c.id), c.text) << c.id;
}

TEST(BuiltInMessages, NonAsciiTextsAreTheTurnsThe360AndTheCredits) {
  for (const CtbBuiltInMessage& m : BuiltInMessages()) {
    // Where char is signed, a byte such as 0xC2 is negative and would pass as below 0x80 without
    // the cast.
    bool ascii = std::all_of(m.text, m.text + std::strlen(m.text),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    bool expected = (m.id >= 4000016 && m.id <= 4000019) || m.id == 20001004 ||
                    (m.id >= 20007000 && m.id <= 20007007);  // credits begin with a copyright sign
    // Checks both directions: a listed id must hold a non-ASCII byte, and an id not listed must
    // hold none.
    EXPECT_EQ(!ascii, expected) << m.id;
  }
}

// Texts the user reads: a full turn is written with the degree sign, as the image turns are, not
// with the ordinal indicator that looks like it.
TEST(BuiltInMessages, NoTextMisspellsOccurredOrWritesDegreesWithTheOrdinalIndicator) {
  for (const CtbBuiltInMessage& m : BuiltInMessages()) {
    const std::string text = m.text;
    EXPECT_EQ(text.find("occured"), std::string::npos) << m.id << ": " << text;
    EXPECT_EQ(text.find("\xC2\xBA"), std::string::npos) << m.id << ": " << text;
  }
}

// The expected welcome is built from the title entry, so changing the name in one of the two texts
// alone fails here.
TEST(BuiltInMessages, ThirdPartnerWelcomeNamesThatEditionsTitle) {
  std::string title = TextOf(20000035);
  EXPECT_EQ(TextOf(20001013),
            "Welcome to " + title +
                "\nChoose Help > Contents to get details on how to shoot your pictures.");
}

}  // namespace
