// The two elements whose text carries values: the lookup table (decimal bytes, 16 to a line) and
// the binary object (base64 in a CDATA section). Their written layout, their reading of text
// delivered in pieces cut anywhere, and the bytes checked against Python's base64 module.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ElementClassesTestSupport.h"
#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CxmlFormatter.h"
#include "tests/support/TempFolder.h"

namespace {

using elementtests::Written;

std::vector<uint8_t> LookupValues(const CtbmlLookupTable& table) {
  std::vector<uint8_t> values;
  for (int i = 0; i < table.GetValueCount(); ++i) values.push_back(table.GetValue(i));
  return values;
}

// Lines of a written element, without their line feeds.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

TEST(ElementClassesLookupTable, SixteenValuesALineRightAligned) {
  for (int count : {16, 17, 256}) {
    CtbmlLookupTable table;
    for (int i = 0; i < count; ++i) table.AddValue(static_cast<uint8_t>(i * 37));
    const std::vector<std::string> lines = Lines(Written(table));
    const size_t valueLines = static_cast<size_t>((count + 15) / 16);
    ASSERT_EQ(lines.size(), valueLines + 2) << count;
    EXPECT_EQ(lines.front(), "<LUT>");
    EXPECT_EQ(lines.back(), "</LUT>");
    for (size_t line = 0; line < valueLines; ++line) {
      const size_t values = std::min<size_t>(16, static_cast<size_t>(count) - line * 16);
      EXPECT_EQ(lines[line + 1].size(), values * 4) << count << " line " << line;
    }
  }
  CtbmlLookupTable table;
  table.AddValue(5);
  table.AddValue(42);
  EXPECT_EQ(Lines(Written(table))[1], "  5  42 ");
}

TEST(ElementClassesLookupTable, ReadingDigitRuns) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<uint8_t> values;
  };
  const Case cases[] = {
      {{"\n  0   7 255 \n"}, {0, 7, 255}},
      {{"1,2;3"}, {1, 2, 3}},
      {{"-5"}, {5}},
      {{"256 300"}, {0, 44}},
      {{"0 255 256,7"}, {0, 255, 0, 7}},
      {{"abc\n\t"}, {}},
      // A number cut between two pieces stays one number.
      {{"1 2", "55 3"}, {1, 255, 3}},
      {{"12", "3", "4 5"}, {210, 5}},  // 1234 % 256
      {{"7 ", "8"}, {7, 8}},
      {{"7", " 8"}, {7, 8}},
      {{"", "9", ""}, {9}},
      // Only the last digits decide the low byte, however long the run grows.
      {{"1000000", "00000", "256"}, {0}},
      {{"99999999999999999999"}, {static_cast<uint8_t>(99999999u % 256u)}},
  };
  for (const Case& c : cases) {
    CtbmlLookupTable table;
    for (const std::string& piece : c.pieces) table.AddCharacters(piece);
    std::string joined;
    for (const std::string& piece : c.pieces) joined += piece + "|";
    EXPECT_EQ(LookupValues(table), c.values) << joined;
  }
}

TEST(ElementClassesLookupTable, ValuesAddedAfterTextCloseTheLastRun) {
  CtbmlLookupTable table;
  table.AddCharacters("1 2");
  table.AddValue(9);
  table.AddCharacters("3");
  EXPECT_EQ(LookupValues(table), (std::vector<uint8_t>{1, 2, 9, 3}));
  EXPECT_THROW(table.GetValue(4), std::out_of_range);
  table.ClearValues();
  table.AddCharacters("4");
  EXPECT_EQ(LookupValues(table), (std::vector<uint8_t>{4}));
}

TEST(ElementClassesLookupTable, WrittenTextReadsBackTheSameValues) {
  std::mt19937 random(7);
  CtbmlLookupTable table;
  for (int i = 0; i < 300; ++i) table.AddValue(static_cast<uint8_t>(random()));
  const std::string written = Written(table);
  const std::string text = written.substr(5, written.size() - 5 - 7);  // between the tags
  // Pieces cut at every seventh byte, so many numbers are split.
  CtbmlLookupTable read;
  for (size_t at = 0; at < text.size(); at += 7) read.AddCharacters(text.substr(at, 7));
  EXPECT_EQ(LookupValues(read), LookupValues(table));
}

std::vector<uint8_t> SomeBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The base64 characters of a written blob, in order.
std::string Base64Of(const std::string& written) {
  const size_t start = written.find("<![CDATA[");
  const size_t end = written.find("]]>");
  std::string text;
  for (char c : written.substr(start + 9, end - start - 9))
    if (c != '\n' && c != '\t') text += c;
  return text;
}

TEST(ElementClassesBinaryObject, SetDataPadsToWholeGroups) {
  struct Case {
    uint32_t count;
    uint32_t dataLength;
    std::vector<size_t> lineLengths;
  };
  const Case cases[] = {{4, 6, {8}}, {45, 45, {60}}, {46, 48, {60, 4}}, {90, 90, {60, 60}}};
  for (const Case& c : cases) {
    CtbmlBinaryObject blob;
    blob.SetName("b");
    const std::vector<uint8_t> bytes = SomeBytes(c.count, c.count);
    blob.SetData(bytes.data(), c.count);
    EXPECT_EQ(blob.GetSize(), c.count);
    ASSERT_EQ(blob.GetDataLength(), c.dataLength);
    for (uint32_t i = c.count; i < c.dataLength; ++i) EXPECT_EQ(blob.GetData()[i], 0);
    EXPECT_EQ(blob.GetBytes(), bytes);

    const std::vector<std::string> lines = Lines(Written(blob));
    // Start tag, the section's opening, the groups, the section's end, the end tag.
    ASSERT_EQ(lines.size(), c.lineLengths.size() + 4) << c.count;
    EXPECT_EQ(lines[0], "<VBLOB n=\"b\" s=\"" + std::to_string(c.count) + "\">");
    EXPECT_EQ(lines[1], "<![CDATA[");
    for (size_t i = 0; i < c.lineLengths.size(); ++i)
      EXPECT_EQ(lines[i + 2].size(), c.lineLengths[i]) << c.count;
    EXPECT_EQ(lines[lines.size() - 2], "]]>");
    EXPECT_EQ(lines.back(), "</VBLOB>");
  }
}

TEST(ElementClassesBinaryObject, NothingWrittenWithoutDataOrSize) {
  CtbmlBinaryObject blob;
  blob.SetName("empty");
  EXPECT_EQ(blob.GetData(), nullptr);
  EXPECT_EQ(Written(blob), "");
  const uint8_t one = 1;
  blob.SetData(&one, 1);
  EXPECT_NE(Written(blob), "");
  blob.SetData(&one, 0);
  EXPECT_EQ(blob.GetSize(), 0u);
  EXPECT_EQ(blob.GetData(), nullptr);
  EXPECT_EQ(Written(blob), "");
}

TEST(ElementClassesBinaryObject, AgreesWithPythonBase64) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  testsupport::TempFolder folder;
  for (size_t count : {1u, 2u, 3u, 44u, 45u, 46u, 1000u}) {
    const std::vector<uint8_t> bytes = SomeBytes(count, static_cast<unsigned>(count) + 100);
    const std::string path =
        folder.Write("blob" + std::to_string(count), std::string(bytes.begin(), bytes.end()));

    // What we write: the data padded to whole groups, so Python's text of the padded bytes.
    CtbmlBinaryObject blob;
    blob.SetData(bytes.data(), static_cast<uint32_t>(count));
    int status = 1;
    const std::string padded = testsupport::RunCommand(
        "python3 -c 'import base64,sys; d=open(sys.argv[1],\"rb\").read(); "
        "d+=bytes((3-len(d)%3)%3); sys.stdout.write(base64.b64encode(d).decode())' " + path,
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Base64Of(Written(blob)), padded) << count;

    // What we read: Python's own text, padding characters and line breaks included.
    const std::string python = testsupport::RunCommand(
        "python3 -c 'import base64,sys; "
        "sys.stdout.write(base64.encodebytes(open(sys.argv[1],\"rb\").read()).decode())' " + path,
        &status);
    ASSERT_EQ(status, 0);
    CtbmlBinaryObject read;
    read.AddCharacters(python);
    read.SetSize(static_cast<uint32_t>(count));
    EXPECT_EQ(read.GetBytes(), bytes) << count;
  }
}

TEST(ElementClassesBinaryObject, TextInPiecesDecodesLikeOnePiece) {
  const std::vector<uint8_t> bytes = SomeBytes(200, 3);
  CtbmlBinaryObject blob;
  blob.SetData(bytes.data(), 200);
  const std::string written = Written(blob);
  const std::string text = written.substr(written.find("<![CDATA[") + 9);
  const std::string content = text.substr(0, text.find("]]>"));

  for (size_t piece : {1u, 2u, 3u, 5u, 61u}) {
    CtbmlBinaryObject read;
    for (size_t at = 0; at < content.size(); at += piece)
      read.AddCharacters(content.substr(at, piece));
    read.SetSize(200);
    EXPECT_EQ(read.GetBytes(), bytes) << piece;
  }
  CtbmlBinaryObject spaced;
  spaced.AddCharacters("AQ\nI\tD B");  // 01 02 03 with a line break, a tab and a blank inside
  spaced.SetSize(3);
  EXPECT_EQ(spaced.GetBytes(), (std::vector<uint8_t>{1, 2, 3}));
}

// The reader hands over a chunk per CDATA section and per character reference: 200,000 chunks of
// one group each decode without copying the bytes decoded so far for every chunk (which took
// minutes).
TEST(ElementClassesBinaryObject, TwoHundredThousandChunksDecode) {
  constexpr size_t kChunks = 200000;
  CtbmlBinaryObject read;
  for (size_t i = 0; i < kChunks; ++i) read.AddCharacters(i % 2 == 0 ? "AQID" : "BAUG");
  read.SetSize(static_cast<uint32_t>(kChunks * 3));
  const std::vector<uint8_t> bytes = read.GetBytes();
  ASSERT_EQ(bytes.size(), kChunks * 3);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ElementClassesBinaryObject, BytesOfAShortLastGroupAreWrittenAgain) {
  // Text with padding characters decodes to 5 bytes; writing it again keeps all five, in a last
  // group completed with a zero byte.
  CtbmlBinaryObject read;
  read.SetName("b");
  read.AddCharacters("AQIDBAU=");
  read.SetSize(5);
  ASSERT_EQ(read.GetBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Base64Of(Written(read)), "AQIDBAUA");

  CtbmlBinaryObject again;
  again.AddCharacters(Base64Of(Written(read)));
  again.SetSize(5);
  EXPECT_EQ(again.GetBytes(), read.GetBytes());
}

TEST(ElementClassesBinaryObject, ShortTextGivesOnlyTheDecodedBytes) {
  CtbmlBinaryObject damaged;
  damaged.AddCharacters("AQID");  // three bytes
  damaged.SetSize(1000);          // claims far more
  EXPECT_EQ(damaged.GetDataLength(), 3u);
  EXPECT_EQ(damaged.GetBytes(), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace

namespace {

TEST(ElementClassesCData, SectionEndInsideTheContentIsSplit) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteCData("a]]>b<&");
  EXPECT_EQ(out.str(), "<![CDATA[a]]]]><![CDATA[>b<&]]>");
}

}  // namespace
