// Hostile files against the reader's bounds: whatever a file spends its bytes on (empty attributes,
// elements of every kind, one long value, long text, byte blocks, ranges, nesting), the parse
// takes less than 1 GB at the default bounds. Measured here at the bounds divided by 32, on files
// of that scale, through a probe that counts every allocation of the program (the XML library's
// included): each stays under 32 MB, read or refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

constexpr int kScale = 32;
constexpr size_t kFileBytes = (size_t{64} << 20) / kScale;  // the scaled bound on the file
constexpr size_t kMemoryBound = (size_t{1} << 30) / kScale;

std::string ProbePath() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/markup_memory_probe";
}

// The body repeated between the head and the tail until the file nearly reaches the bound.
std::string Filled(const std::string& head, const std::string& body, const std::string& tail) {
  std::string text = head;
  const size_t room = kFileBytes - head.size() - tail.size() - 16;
  text.reserve(kFileBytes);
  while (text.size() + body.size() < room) text += body;
  return text + tail;
}

std::string EmptyAttributes() {
  std::string element = "<X";
  for (int i = 0; i < 50; ++i) element += " a" + std::to_string(i) + "=\"\"";
  return element + "/>";
}

std::string EveryTag() {
  std::string elements;
  for (const char* tag : {"SHOT", "CINF", "CFRM", "PAN", "MOSAIC", "STITCH", "L", "RSYS", "HS",
                          "CTR", "MTL", "SOBJ", "EQPR", "IPLN", "MPLN", "MRK", "PREFS"}) {
    elements += std::string("<") + tag + "/>";
  }
  return elements;
}

struct HostileCase {
  const char* name;
  std::string (*make)();
};

const HostileCase kHostile[] = {
    {"EmptyAttributes", [] { return Filled("<TBML>", EmptyAttributes(), "</TBML>"); }},
    {"ElementsOfEveryKind", [] { return Filled("<TBML>", EveryTag(), "</TBML>"); }},
    {"OneLongValue",
     [] { return "<TBML><SHOT n=\"" + std::string(kFileBytes - 64, 'n') + "\"/></TBML>"; }},
    {"OneLongUnknownValue",
     [] { return "<TBML><SHOT q=\"" + std::string(kFileBytes - 64, 'q') + "\"/></TBML>"; }},
    {"LongText", [] { return "<TBML>" + std::string(kFileBytes - 64, 't') + "</TBML>"; }},
    {"TextInManyChunks", [] { return Filled("<TBML>", "a&amp;<![CDATA[b]]>", "</TBML>"); }},
    {"ByteBlock",
     [] {
       return "<TBML><PREFS><VBLOB n=\"b\" s=\"4000000000\">" +
              std::string(kFileBytes - 96, 'A') + "</VBLOB></PREFS></TBML>";
     }},
    {"Ranges",
     [] {
       return Filled("<TBML><SOBJ><MESH>", "<F v=\"0-4000000000\" n=\"0-999999\"/>",
                     "</MESH></SOBJ></TBML>");
     }},
    {"DeepNesting",
     [] {
       std::string text;
       for (int i = 0; i < 255; ++i) text += "<X a=\"" + std::string(1000, 'v') + "\">";
       return text;
     }},
};

class MarkupMemoryBounds : public testing::TestWithParam<HostileCase> {};

TEST_P(MarkupMemoryBounds, ParseStaysUnderTheBound) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("hostile.tbs", GetParam().make());
  int status = -1;
  const std::string output = testsupport::RunCommand(
      ProbePath() + " '" + path + "' " + std::to_string(kScale) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << output;
  std::istringstream fields(output);
  size_t peak = 0;
  int read = -1;
  ASSERT_TRUE(fields >> peak >> read) << output;
  EXPECT_LT(peak, kMemoryBound) << (read ? "read" : "refused");
}

INSTANTIATE_TEST_SUITE_P(Files, MarkupMemoryBounds, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
