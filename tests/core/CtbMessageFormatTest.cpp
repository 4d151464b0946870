/*
 * Checks that a message text is formatted only when its conversions match the arguments given, and
 * that a loaded text which does not match gives way to the built-in one. The table cases call
 * FormatMessageArguments directly and store no messages. The last test goes through the shared
 * CtbMessageServer, so it clears that table before filling it and again before checking the
 * built-in texts.
 */
#include "core/CtbMessageFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CtbMessageServer.h"

namespace {

struct FormatCase {
  const char* name;
  const char* format;
  std::vector<CtbMessageArgument> arguments;
  // Expected return value. Where it is false, result is empty, because a refused format must also
  // empty the output.
  bool fits;
  const char* result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class MessageFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(MessageFormat, FormatsOnlyWhatFitsTheArguments) {
  const FormatCase& c = GetParam();
  // Starts non-empty so that a refused format which left the output untouched would be noticed.
  CtbString out("stale");
  EXPECT_EQ(FormatMessageArguments(CtbString(c.format), c.arguments, out), c.fits);
  EXPECT_EQ(out.ToStdString(), c.result);
}

// The closing lambda makes the case name part of the test name, so names must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageFormat,
    testing::Values(
        FormatCase{"Plain", "No conversion, 100%% sure", {}, true, "No conversion, 100% sure"},
        FormatCase{"IntRange", "%s must be an integer between %d and %d.",
                   {CtbString("Blending"), 0, 100}, true,
                   "Blending must be an integer between 0 and 100."},
        FormatCase{"RealRange", "%s must be between %g and %g.", {"Gamma", 0.1, 2.5}, true,
                   "Gamma must be between 0.1 and 2.5."},
        FormatCase{"FlagsWidthPrecision", "[%-5s|%05d|%+.2f]", {"ab", 42, 3.14159}, true,
                   "[ab   |00042|+3.14]"},
        FormatCase{"ExtraArgumentsIgnored", "%s only", {"one", 2, 3.0}, true, "one only"},
        FormatCase{"UnicodeLabel", "%s!", {CtbString(u"Fl\u00e4che")}, true, "Fl\u00e4che!"},
        FormatCase{"TooFewArguments", "%s and %s", {"one"}, false, ""},
        FormatCase{"WrongKind", "%d items", {"text"}, false, ""},
        FormatCase{"IntegerForReal", "%g", {3}, false, ""},
        FormatCase{"WritesThroughN", "%s%n", {"x", 1}, false, ""},
        FormatCase{"StarWidth", "%*d", {5, 1}, false, ""},
        FormatCase{"LengthModifier", "%ld", {5}, false, ""},
        FormatCase{"HugeWidth", "%99999d", {5}, false, ""},
        FormatCase{"TrailingPercent", "50%", {}, false, ""}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(MessageFormatText, UsesTheBuiltInTextWhenTheLoadedOneDoesNotFit) {
  CtbMessageServer& server = CtbMessageServer::GetInstance();
  server.Clear();
  server.SetMessage(1000004, CtbString("%s soll zwischen %d und %d liegen."));
  EXPECT_EQ(FormatMessageText(1000004, {"Blending", 0, 100}),
            "Blending soll zwischen 0 und 100 liegen.");
  // A translation that would read a number as a text pointer is not used.
  server.SetMessage(1000004, CtbString("%s %s %s %s"));
  EXPECT_EQ(FormatMessageText(1000004, {"Blending", 0, 100}),
            "Blending must be an integer between 0 and 100.");
  server.Clear();
  EXPECT_EQ(FormatMessageText(1000016, {"\"Name\""}), "\"Name\" is a reserved keyword.");
  EXPECT_EQ(FormatMessageText(987654321, {"x"}), "");
}

}  // namespace
