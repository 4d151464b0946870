// Reading a program's output: a value is found on whichever line it stands, the first and the last
// (with or without its line end) included, and lines are matched whole.
#include "tests/support/ProgramOutput.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/XServerTest.h"

namespace {

using testsupport::HasLine;
using testsupport::NumberOf;
using testsupport::ValueOf;

// One case of the parameterised test: a program's output that holds the line "dialog x 301"
// somewhere. The name ends up in the test's own name, so it must be unique and made of letters and
// digits.
struct Placement {
  const char* name;
  std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Placement's namespace;
// failures then show the case's name.
void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }

// "dialog x 301" wherever it stands among other lines.
std::vector<Placement> Placements() {
  return {{"OnlyLine", "dialog x 301"},
          {"OnlyLineWithItsEnd", "dialog x 301\n"},
          {"FirstLine", "dialog x 301\nready\nbox 1 2 3 4\n"},
          {"LastLineWithoutItsEnd", "ready\nbox 1 2 3 4\ndialog x 301"},
          {"LastLineWithItsEnd", "ready\nbox 1 2 3 4\ndialog x 301\n"},
          {"MiddleLine", "ready\ndialog x 301\nbox 1 2 3 4\n"},
          {"CarriageReturns", "ready\r\ndialog x 301\r\nbox 1 2 3 4\r\n"},
          {"AfterEmptyLines", "\n\n\ndialog x 301\n\n"}};
}

class ValueOnAnyLine : public ::testing::TestWithParam<Placement> {};

TEST_P(ValueOnAnyLine, IsFoundWholeWhereverItStands) {
  const std::string& output = GetParam().output;
  EXPECT_EQ(ValueOf(output, "dialog x"), "301");
  EXPECT_EQ(NumberOf(output, "dialog x"), 301);
  EXPECT_TRUE(HasLine(output, "dialog x 301"));
  // Here the key is the first word alone, so the rest of the line, "x 301", is the value, while
  // ValueOf above takes the two-word key "dialog x".
  EXPECT_EQ(testsupport::LineValues(output)["dialog"], "x 301");
  // The two cases made of the dialog line alone have no box to read.
  if (output.find("box") != std::string::npos) {
    const testsupport::Box box = testsupport::BoxAfter(output, "box");
    EXPECT_EQ(box.x, 1);
    EXPECT_EQ(box.height, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, ValueOnAnyLine, ::testing::ValuesIn(Placements()),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(ProgramOutput, BoxAfterReadsABoxOnTheFirstLine) {
  const testsupport::Box box = testsupport::BoxAfter("choice 4 10 20 30 40\nready\n", "choice 4");
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.y, 20);
  EXPECT_EQ(box.width, 30);
  EXPECT_EQ(box.height, 40);
  // "choice 4" also begins "choice 40", but the key must end at a space, so no box is found and
  // the width stays 0.
  EXPECT_EQ(testsupport::BoxAfter("choice 40 1 2 3 4\n", "choice 4").width, 0);
}

TEST(ProgramOutput, LinesMatchWholeNeverInsideAnotherLine) {
  const std::string output = "unclosed 12\nxsent 5\nresult 10\n";
  // "closed 1" does occur inside "unclosed 12", so a plain substring search would wrongly succeed
  // here.
  EXPECT_FALSE(HasLine(output, "closed 1"));
  EXPECT_FALSE(HasLine(output, "result 1"));
  EXPECT_FALSE(ValueOf(output, "sent").has_value());
  EXPECT_FALSE(testsupport::HasLineStarting(output, "sent "));
  EXPECT_TRUE(testsupport::HasLineStarting(output, "result "));
  EXPECT_EQ(NumberOf(output, "closed", -7), -7);
}

TEST(ProgramOutput, TheFirstOfRepeatedKeysIsTheValueAndAllAreListed) {
  const std::string output = "value 1 2\nother\nvalue 3 4";
  // The second value stands on a last line without a line end and must still be listed.
  EXPECT_EQ(ValueOf(output, "value"), "1 2");
  EXPECT_EQ(testsupport::ValuesOf(output, "value"), (std::vector<std::string>{"1 2", "3 4"}));
}

TEST(ProgramOutput, AFieldIsReadAfterItsLabelAndColonOnAnyLine) {
  const std::string xwininfo =
      "  Map State: IsViewable\n  Border width: 0\n  Width: 160\n  Absolute upper-left X:  40";
  EXPECT_EQ(testsupport::FieldOf(xwininfo, "Map State"), "IsViewable");
  EXPECT_EQ(testsupport::FieldOf(xwininfo, "Width"), "160");
  EXPECT_EQ(testsupport::FieldOf(xwininfo, "Absolute upper-left X"), "40");
  // Labels are matched with their case and only at the start of a line, so neither "Width" nor
  // "Border width" answers to "width".
  EXPECT_EQ(testsupport::FieldOf(xwininfo, "width"), "");
  EXPECT_EQ(testsupport::FieldOf(xwininfo, "Height"), "");
}

TEST(ProgramOutput, ANumberIsReadOnlyWhereTheValueStartsWithOne) {
  // Parsing stops at the blank after -5, and the trailing "of 7" is ignored.
  EXPECT_EQ(NumberOf("page -5 of 7\n", "page"), -5);
  EXPECT_EQ(NumberOf("page five\n", "page", 99), 99);
  // The key is there with an empty value, so no digit is read and the fallback is returned; in the
  // next check the line itself is absent.
  EXPECT_EQ(NumberOf("page \n", "page", 99), 99);
  EXPECT_EQ(NumberOf("", "page", 99), 99);
}

TEST(ProgramOutput, LinesInARowFollowOneAnotherWhole) {
  const std::string output = "result 1\nquality 85\ntype 3";
  EXPECT_TRUE(testsupport::HasLinesInARow(output, {"result 1", "quality 85", "type 3"}));
  EXPECT_TRUE(testsupport::HasLinesInARow(output, {"quality 85"}));
  // Both lines occur in this order, but "quality 85" stands between them.
  EXPECT_FALSE(testsupport::HasLinesInARow(output, {"result 1", "type 3"}));
  EXPECT_FALSE(testsupport::HasLinesInARow(output, {"result 1", "quality 8"}));
  EXPECT_TRUE(testsupport::OutputLines("").empty());
}

}  // namespace
