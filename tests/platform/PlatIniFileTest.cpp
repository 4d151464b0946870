/*
 * Feeds settings text to IniFile, from memory through Parse and from disk through Load, and reads
 * it back by section and key. Both calls answer with a Status, and the lookups take a fallback for
 * what is absent. Texts with a fault share one parameterised test, which also checks the reported
 * line and that no key survives the refusal.
 */
#include "platform/PlatIniFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace {

using plat::IniFile;

// Mixes line ends, stray spaces, a repeated key and a repeated section. The second Bitmap and the
// "[ buttons ]" section are there to lose against the earlier ones, so their order matters to the
// answers expected below.
const char kGood[] =
    "; a skin\r\n"
    "[Buttons]\r\n"
    "Bitmap = Sample\\button.bmp\r\n"
    "TopHeight=4\n"
    "  leftwidth  =  -3  \n"
    "Tile=7 pixels\n"
    "Quoted=\"  spaced  \"\n"
    "Empty=\n"
    "NoEquals\n"
    "Bitmap=second.bmp\n"
    "[ buttons ]\n"
    "FrameCount=9\n"
    "[Colours]\n"
    "ButtonFace=255 0 0\n";

TEST(IniFileReading, SectionsAndKeysCompareWithoutCaseAndTheFirstOneHolds) {
  IniFile ini;
  ASSERT_EQ(ini.Parse(kGood), IniFile::Status::kOk);
  EXPECT_EQ(ini.GetString("buttons", "BITMAP", "none"), "Sample\\button.bmp");
  EXPECT_EQ(ini.GetInt("Buttons", "TopHeight", 0), 4);
  EXPECT_EQ(ini.GetInt("Buttons", "LeftWidth", 0), -3);
  EXPECT_EQ(ini.GetInt("Buttons", "Tile", 0), 7);  // digits up to the first other character
  EXPECT_EQ(ini.GetString("Buttons", "Quoted", ""), "  spaced  ");
  EXPECT_TRUE(ini.HasKey("Buttons", "Empty"));
  EXPECT_EQ(ini.GetInt("Buttons", "Empty", 5), 0);  // present without digits
  EXPECT_EQ(ini.GetInt("Buttons", "FrameCount", -1), -1);  // the second [buttons] is not read
  EXPECT_EQ(ini.GetInt("Buttons", "Missing", -1), -1);
  EXPECT_EQ(ini.GetString("Nowhere", "Bitmap", "fallback"), "fallback");
  EXPECT_EQ(ini.GetString("Colours", "ButtonFace", "0 0 0"), "255 0 0");
}

TEST(IniFileReading, ValuesAreCutToTheBufferTheyAreReadInto) {
  IniFile ini;
  ASSERT_EQ(ini.Parse("[S]\nK=0123456789abcdefXYZ\n"), IniFile::Status::kOk);
  // A size of 16 gives 15 of the 19 characters, as one place goes to the terminator.
  EXPECT_EQ(ini.GetString("S", "K", "", 16), "0123456789abcde");
  EXPECT_EQ(ini.GetString("S", "K", ""), "0123456789abcdefXYZ");
}

TEST(IniFileReading, NumbersBeyondTheIntRangeAreLimited) {
  IniFile ini;
  ASSERT_EQ(ini.Parse("[S]\nBig=99999999999999999999\nSmall=-99999999999999999999\n"), IniFile::Status::kOk);
  EXPECT_EQ(ini.GetInt("S", "Big", 0), 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
  // literal would give a wider type.
  EXPECT_EQ(ini.GetInt("S", "Small", 0), -2147483647 - 1);
}

struct DamagedCase {
  const char* name;
  std::string text;
  IniFile::Status status;
  // Counted from 1, and 0 when no single line is at fault, as with a text that is too large.
  int line;
};

class DamagedIniFiles : public ::testing::TestWithParam<DamagedCase> {};

// The first two lines of each text are valid, so a parser that kept what it had read before the
// fault would fail the last check.
TEST_P(DamagedIniFiles, AreRefusedWholeWithTheLineAtFault) {
  const DamagedCase& c = GetParam();
  IniFile ini;
  EXPECT_EQ(ini.Parse(c.text), c.status);
  EXPECT_EQ(ini.GetErrorLine(), c.line);
  EXPECT_FALSE(ini.HasKey("Buttons", "Bitmap"));  // nothing of it is kept
}

// The zero byte needs the explicit length (10 + 13 + 4 = 27), or the string would end in front of
// it. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedIniFiles,
    ::testing::Values(
        DamagedCase{"NulByte", std::string("[Buttons]\nBitmap=a.bmp\nX=\0\n", 27), IniFile::Status::kDamaged, 3},
        DamagedCase{"UnclosedSection", "[Buttons]\nBitmap=a.bmp\n[Tabs\nImage=b.bmp\n", IniFile::Status::kDamaged, 3},
        DamagedCase{"LongLine", "[Buttons]\nBitmap=a.bmp\nX=" + std::string(5000, 'x') + "\n",
                    IniFile::Status::kDamaged, 3},
        DamagedCase{"TooLarge", "[Buttons]\nBitmap=a.bmp\n" + std::string(IniFile::kMaxFileSize, '\n'),
                    IniFile::Status::kTooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileLoading, FilesAreReadAndMissingOrHugeOnesRefused) {
  testsupport::TempFolder folder;
  IniFile ini;
  EXPECT_EQ(ini.Load(folder.File("absent.uis")), IniFile::Status::kMissing);
  EXPECT_EQ(ini.Load(folder.Path()), IniFile::Status::kMissing);  // a folder is no file
  const std::string good = folder.Write("good.uis", kGood);
  EXPECT_EQ(ini.Load(good), IniFile::Status::kOk);
  EXPECT_EQ(ini.GetInt("Buttons", "TopHeight", 0), 4);
  // The valid section in front makes the text 8 bytes larger than the limit and gives the check
  // for "B" something to find if part of the file were kept.
  const std::string huge = folder.Write("huge.uis", "[A]\nB=1\n" + std::string(IniFile::kMaxFileSize, ' '));
  EXPECT_EQ(ini.Load(huge), IniFile::Status::kTooLarge);
  EXPECT_FALSE(ini.HasKey("A", "B"));
  EXPECT_FALSE(ini.HasKey("Buttons", "TopHeight"));  // the previous file is forgotten
}

}  // namespace
