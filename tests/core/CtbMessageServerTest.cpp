/*
 * Exercises the message table from the bytes of a message file up to the decision whether the
 * loaded texts can be used. Tests write a file into a temporary folder, load it over an emptied
 * table or read it into the existing one, and look at the result by id. Validation then either
 * keeps a table that has the built-in ids or replaces it with the built-in texts and prompts once.
 * The table is a single shared object, so the fixture clears it around each test; a
 * RecordingPrompter has to exist before validation runs to catch the prompt.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "platform/PlatMessagePrompter.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TempFolder.h"

namespace {

const char kInvalidFilePrompt[] =
    "Invalid message file. The application will revert to default language settings (English).";

class MessageServer : public ::testing::Test {
 protected:
  void SetUp() override { server_.Clear(); }
  void TearDown() override { server_.Clear(); }

  // Writes `bytes` as a message file and loads it into the cleared table.
  bool Load(const std::string& bytes) {
    return server_.LoadFile(CtbString(folder_.Write("QZ_Velquin.strings", bytes)));
  }
  // Unlike Load, this adds to the table as it stands; overwrite decides whether the file or the
  // existing text wins for an id already present.
  bool Read(const std::string& bytes, bool overwrite) {
    return server_.ReadFile(CtbString(folder_.Write("more.strings", bytes)), overwrite);
  }
  // Gives an empty text for an id that is not stored, so a test for absence has to use Has
  // instead.
  std::u16string Text(int id) const { return server_.GetMessage(id).Units(); }
  bool Has(int id) const {
    CtbString ignored;
    return server_.FindMessage(id, ignored);
  }

  // Every built-in id with the text `textOf(id)`, escaped as a message file writes line feeds.
  template <typename TextOf>
  static std::string BuiltInFile(TextOf textOf, int skippedId = 0) {
    std::string file = "// Velquin messages\n";
    for (const CtbBuiltInMessage& m : BuiltInMessages()) {
      // The default 0 leaves nothing out, since a message file cannot store a text under id 0.
      if (m.id == skippedId) continue;
      std::string text = textOf(m);
      std::string escaped;
      // Only line feeds are escaped. A backslash is copied as it is, so a text holding a backslash
      // followed by the letter n would come back with a line feed.
      for (char c : text) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
      file += std::to_string(m.id) + " " + escaped + "\n";
    }
    return file;
  }

  CtbMessageServer& server_ = CtbMessageServer::GetInstance();
  testsupport::TempFolder folder_;
};

struct LineCase {
  const char* behaviour;
  // A std::string rather than a pointer, so that a case can carry a zero byte in the middle; that
  // case passes its length, 8, explicitly.
  std::string line;
  // For a skipped line, the id a laxer parser might have stored it under: 4294967297 is 2^32 + 1,
  // which would wrap to 1 in 32 bits.
  int id;
  const char16_t* text;  // null: the line is skipped
};

TEST_F(MessageServer, LinesFollowTheMessageFileGrammar) {
  // A line splits at its first blank, or at its first tab if it has no blank, once leading blanks
  // are dropped. In "9\tword with blank" the split therefore falls after "word", which is lost
  // with the id part, and the text is "with blank". The id is read from the leading number of the
  // first part, so "15abc" gives 15.
  const LineCase cases[] = {
      {"id, blank, one letter", "12 x", 12, u"x"},
      {"single character", "7", 7, nullptr},
      {"id followed only by blanks", "12   ", 12, nullptr},
      {"blanks around id and text", "   7    several   blanks here   ", 7,
       u"several   blanks here"},
      {"tab separates when there is no blank", "8\tword", 8, u"word"},
      {"a blank anywhere wins over a tab", "9\tword with blank", 9, u"with blank"},
      {"blank and tab after the separator", "26 \t text", 26, u"text"},
      {"id zero", "0 zero", 0, nullptr},
      {"no leading digits", "abc 5", 5, nullptr},
      {"negative id", "-5 negative", -5, u"negative"},
      {"plus sign", "+6 plus", 6, u"plus"},
      {"digits followed by letters", "15abc text", 15, u"text"},
      {"id out of the 32-bit range", "4294967297 big", 1, nullptr},
      {"comment with blank", "// 13 comment", 13, nullptr},
      {"comment without blank", "//13 comment", 13, nullptr},
      {"slashes later belong to the text", "14 a // b", 14, u"a // b"},
      {"backslash n is a line feed", "16 a\\nb", 16, u"a\nb"},
      {"lone backslash at the end stays", "17 end\\", 17, u"end\\"},
      {"two backslashes then n", "18 two\\\\n", 18, u"two\\\n"},
      {"two backslashes stay two", "19 \\\\x", 19, u"\\\\x"},
      {"escaped line feed leads the text", "20 \\nlead", 20, u"\nlead"},
      {"only lower-case n escapes", "21 upper \\N \\t", 21, u"upper \\N \\t"},
      {"tab inside the text", "22 a\tb", 22, u"a\tb"},
      {"line ends at a zero byte", std::string("23 ab\0cd", 8), 23, u"ab"},
      {"UTF-8 text", "24 90\xC2\xB0 CW", 24, u"90\u00B0 CW"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Load empties the table first, so a text left by an earlier case cannot satisfy this one: id
    // 12 is stored by the first case and must be absent in the third.
    ASSERT_TRUE(Load(c.line + "\n99 end\n"));
    if (c.text != nullptr) {
      EXPECT_EQ(Text(c.id), c.text);
    } else {
      EXPECT_FALSE(Has(c.id));
    }
    EXPECT_EQ(Text(99), u"end");  // reading goes on after the line
  }
}

TEST_F(MessageServer, WindowsLineEndsReadLikeUnixOnes) {
  const char* lines[] = {"// comment", "",        "12 x",          "17 end\\",
                         "16 a\\nb",   "8\tword", "30 trailing  ", "31 last"};
  std::string unixFile, windowsFile;
  for (const char* line : lines) {
    unixFile += std::string(line) + "\n";
    windowsFile += std::string(line) + "\r\n";
  }
  ASSERT_TRUE(Load(unixFile));
  // Copied out now because the next Load replaces the table.
  std::u16string expected[] = {Text(12), Text(17), Text(16), Text(8), Text(30), Text(31)};
  // Fixed values for the two lines whose ends matter most, so that two equally wrong readings
  // cannot pass by matching each other.
  EXPECT_EQ(expected[1], u"end\\");
  EXPECT_EQ(expected[4], u"trailing");

  ASSERT_TRUE(Load(windowsFile));
  int ids[] = {12, 17, 16, 8, 30, 31};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(ids[i]), expected[i]) << ids[i];

  // The last line without a line end, in either form.
  ASSERT_TRUE(Load("1 a\r\n2 b"));
  EXPECT_EQ(Text(2), u"b");
  ASSERT_TRUE(Load("1 a\r\n2 b\r"));
  EXPECT_EQ(Text(2), u"b");
}

// A UTF-8 byte-order mark before the first line is not part of it; anywhere else it is text.
TEST_F(MessageServer, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  ASSERT_TRUE(Load(mark + "12 first\n13 second\n"));
  EXPECT_EQ(Text(12), u"first");
  EXPECT_EQ(Text(13), u"second");

  ASSERT_TRUE(Load("12 first\n" + mark + "13 second\n"));
  // Here the mark's three bytes stand before the digits, so the line has no leading id and is
  // skipped.
  EXPECT_FALSE(Has(13));

  // A whole translation saved with the mark, its first line a message, stays in use.
  testsupport::RecordingPrompter prompter;
  auto fileText = [](const CtbBuiltInMessage& m) { return "file " + std::to_string(m.id); };
  std::string file = BuiltInFile(fileText);
  // Cutting off the comment line puts the mark directly before an id. If it were not skipped, that
  // id would be missing and validation would fail.
  ASSERT_TRUE(Load(mark + file.substr(file.find('\n') + 1)));
  EXPECT_TRUE(ValidateMessageTable());
  EXPECT_TRUE(prompter.Prompts().empty());
}

TEST_F(MessageServer, LinesLongerThanTheLineLimitAreSkippedWhole) {
  std::string longest = "30 " + std::string(1019, 'a');            // 1022 bytes
  // If the line were cut after 1023 bytes and its rest read as a new line, " 32 c" would turn up
  // as message 32.
  std::string tooLong = "31 " + std::string(1020, 'b') + " 32 c";  // 1028 bytes
  std::string oneOver = "34 " + std::string(1020, 'd');            // 1023 bytes
  // Far beyond the limit, to show that skipping goes on to the real line end and message 36 is
  // still read.
  std::string huge = "35 " + std::string(100000, 'e');
  ASSERT_TRUE(
      Load(longest + "\r\n" + tooLong + "\n33 after\n" + oneOver + "\r\n" + huge + "\n36 end"));
  EXPECT_EQ(Text(30).size(), 1019u);
  EXPECT_FALSE(Has(31));
  EXPECT_FALSE(Has(32));
  EXPECT_EQ(Text(33), u"after");
  EXPECT_FALSE(Has(34));
  EXPECT_FALSE(Has(35));
  EXPECT_EQ(Text(36), u"end");
}

TEST_F(MessageServer, LoadFileLetsTheLaterLineWinAndClearsFirst) {
  server_.SetMessage(5, CtbString("before"));
  ASSERT_TRUE(Load("40 first\n40 second\n"));
  EXPECT_EQ(Text(40), u"second");
  EXPECT_FALSE(Has(5));
}

TEST_F(MessageServer, ReadFileWithoutOverwriteKeepsTheFirstText) {
  server_.SetMessage(41, CtbString("kept"));
  // The first text wins both against the table (41) and between two lines of the same file (40).
  ASSERT_TRUE(Read("41 ignored\n40 first\n40 second\n", false));
  EXPECT_EQ(Text(41), u"kept");
  EXPECT_EQ(Text(40), u"first");
}

TEST_F(MessageServer, ReadFileWithOverwriteReplacesAndClearsNothing) {
  server_.SetMessage(41, CtbString("old"));
  server_.SetMessage(42, CtbString("untouched"));
  ASSERT_TRUE(Read("41 new\n", true));
  EXPECT_EQ(Text(41), u"new");
  EXPECT_EQ(Text(42), u"untouched");
}

TEST_F(MessageServer, AFileThatCannotBeOpenedFails) {
  server_.SetMessage(42, CtbString("untouched"));
  EXPECT_FALSE(server_.ReadFile(CtbString(folder_.File("missing.strings")), true));
  EXPECT_EQ(Text(42), u"untouched");

  // On Linux a folder can be opened for reading and fails only on the read itself, so a successful
  // open is not enough.
  EXPECT_FALSE(server_.ReadFile(CtbString(folder_.Path()), true));  // a folder
  EXPECT_EQ(Text(42), u"untouched");

  // LoadFile clears the table even when it fails, unlike ReadFile, so the earlier text is gone
  // afterwards.
  EXPECT_FALSE(server_.LoadFile(CtbString(folder_.File("missing.strings"))));
  EXPECT_FALSE(Has(42));
}

TEST_F(MessageServer, AnIdWithoutTextReadsEmptyAndFindLeavesTheOutputAlone) {
  EXPECT_TRUE(server_.GetMessage(123).IsEmpty());
  CtbString out("unchanged");
  EXPECT_FALSE(server_.FindMessage(123, out));
  EXPECT_EQ(out.Units(), u"unchanged");

  server_.SetMessage(123, CtbString("found"));
  EXPECT_TRUE(server_.FindMessage(123, out));
  EXPECT_EQ(out.Units(), u"found");
}

TEST_F(MessageServer, SetMessageDropsLeadingBlanksOnlyAndReplaces) {
  // A line feed and a tab count as leading blanks here, whereas an escaped line feed at the start
  // of a file's text is kept.
  server_.SetMessage(50, CtbString(u"\n\t  text "));
  EXPECT_EQ(Text(50), u"text ");
  server_.SetMessage(50, CtbString(u"other"));
  EXPECT_EQ(Text(50), u"other");
  server_.Clear();
  EXPECT_FALSE(Has(50));
}

TEST_F(MessageServer, ACompleteFileIsUsedAloneWithoutPrompt) {
  testsupport::RecordingPrompter prompter;
  auto fileText = [](const CtbBuiltInMessage& m) {
    return "file " + std::to_string(m.id) + "\nline";
  };
  ASSERT_TRUE(Load(BuiltInFile(fileText) + "777 extra\n"));

  EXPECT_TRUE(ValidateMessageTable());
  EXPECT_TRUE(prompter.Prompts().empty());
  EXPECT_EQ(Text(150001), u"file 150001\nline");
  EXPECT_EQ(Text(777), u"extra");
}

TEST_F(MessageServer, AFileMissingOneBuiltInIdIsReplacedByTheBuiltInTextsWithOnePrompt) {
  testsupport::RecordingPrompter prompter;
  auto fileText = [](const CtbBuiltInMessage&) { return std::string("translated"); };
  ASSERT_TRUE(Load(BuiltInFile(fileText, 20000035) + "777 extra\n"));

  // False means the table was replaced, not that it is unusable: the checks below find it
  // complete.
  EXPECT_FALSE(ValidateMessageTable());
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  const testsupport::RecordedPrompt& prompt = prompter.Prompts()[0];
  EXPECT_EQ(prompt.text, kInvalidFilePrompt);
  EXPECT_EQ(prompt.icon, plat::kPromptIconExclamation);
  EXPECT_EQ(prompt.buttons, plat::kPromptButtonsOk);
  EXPECT_EQ(prompt.defaultButton, 1);
  EXPECT_EQ(prompt.helpContext, plat::kPromptNoHelpContext);

  // Exactly the built-in texts: nothing of the file is merged in.
  EXPECT_FALSE(Has(777));
  EXPECT_EQ(Text(150001), u"&File");
  EXPECT_EQ(Text(20002010), u"Sorry, you can only add %d images.");
  EXPECT_TRUE(HasAllDefaultMessages());

  // Once valid, validating again shows nothing more.
  EXPECT_TRUE(ValidateMessageTable());
  EXPECT_EQ(prompter.Prompts().size(), 1u);
}

TEST_F(MessageServer, AMissingFileFallsBackToTheBuiltInTextsWithOnePrompt) {
  testsupport::RecordingPrompter prompter;
  EXPECT_FALSE(server_.LoadFile(CtbString(folder_.File("QZ_Velquin.strings"))));
  EXPECT_FALSE(ValidateMessageTable());
  // The failed load and the validation together show one prompt, not one each.
  EXPECT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(Text(100002), u"&OK");
}

TEST_F(MessageServer, BuiltInTextsSurviveAWriteAndReadOfTheMessageFile) {
  ASSERT_TRUE(Load(BuiltInFile([](const CtbBuiltInMessage& m) { return std::string(m.text); })));
  ASSERT_TRUE(HasAllDefaultMessages());
  // Among these are texts with line feeds and with a degree sign, which depend on the escaping and
  // on UTF-8 decoding.
  std::u16string fromFile[4] = {Text(100008), Text(4000018), Text(20001004), Text(20001011)};
  server_.Clear();
  RegisterDefaultMessages();
  EXPECT_EQ(fromFile[0], Text(100008));
  EXPECT_EQ(fromFile[1], Text(4000018));
  EXPECT_EQ(fromFile[2], Text(20001004));
  EXPECT_EQ(fromFile[3], Text(20001011));
}

TEST_F(MessageServer, RegisteredBuiltInTextsReadAsSixteenBitText) {
  RegisterDefaultMessages();
  EXPECT_TRUE(HasAllDefaultMessages());
  EXPECT_EQ(Text(150001), u"&File");
  EXPECT_EQ(Text(100008), u"&New\nCreate a new document\nNew");
  EXPECT_EQ(Text(100013), u"Recent File\nOpen this document");
  EXPECT_EQ(Text(100002), u"&OK");
  // The degree sign is one 16-bit unit, not the two bytes it takes in UTF-8.
  EXPECT_EQ(Text(4000016), u"0\u00B0");
  EXPECT_EQ(Text(4000018), u"90\u00B0 CCW");
  EXPECT_NE(Text(20001004).find(u"360\u00B0 panorama"), std::u16string::npos);
  EXPECT_FALSE(Text(20000035).empty());
}

TEST_F(MessageServer, RegisteringTwiceChangesNothing) {
  RegisterDefaultMessages();
  std::u16string once[3] = {Text(100000), Text(5000084), Text(20007007)};
  RegisterDefaultMessages();
  EXPECT_EQ(Text(100000), once[0]);
  EXPECT_EQ(Text(5000084), once[1]);
  EXPECT_EQ(Text(20007007), once[2]);
}

TEST_F(MessageServer, AnyMissingBuiltInIdMakesTheTableIncomplete) {
  auto all = BuiltInMessages();
  // Both ends, their neighbourhood and the middle, to catch a check that starts late or stops
  // early. Index 200 needs a list of more than 200 entries.
  const size_t probes[] = {0, 1, 200, all.size() / 2, all.size() - 9, all.size() - 1};
  for (size_t probe : probes) {
    server_.Clear();
    for (size_t i = 0; i < all.size(); ++i) {
      if (i != probe) server_.SetMessage(all[i].id, CtbString("x"));
    }
    // Brings the number of stored messages back up to the length of the list, so a check that only
    // compared counts would wrongly pass.
    server_.SetMessage(424242, CtbString("outside the list"));
    EXPECT_FALSE(HasAllDefaultMessages()) << "without " << all[probe].id;
    // Adding just the missing id completes the table, which shows that nothing else caused the
    // failure.
    server_.SetMessage(all[probe].id, CtbString("x"));
    EXPECT_TRUE(HasAllDefaultMessages());
  }
}

}  // namespace
