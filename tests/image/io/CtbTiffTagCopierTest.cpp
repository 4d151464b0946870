// The TIFF tag copier: reading directories and their values, merging the tags of a photo into a
// result without carrying over values that point into the photo's file, rewriting the result with a
// private directory and a preview, byte orders on both sides, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbString.h"
#include "image/CtbImage.h"
#include "image/io/CtbTiffSaver.h"
#include "image/io/CtbTiffTagCopier.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::Load;
using imagefiletest::OurPixels;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

struct Field {
  int tag;
  int type;
  uint32_t count;
  std::string value;  // in the file's byte order
};

// Writes small TIFF files field by field in either byte order.
class TiffWriter {
public:
  explicit TiffWriter(bool big) : m_big(big) {}

  std::string U16(uint32_t v) const {
    return m_big ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  }
  std::string U32(uint32_t v) const {
    return m_big ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
  }
  Field Short(int tag, std::vector<uint32_t> values) const {
    std::string bytes;
    for (uint32_t v : values) bytes += U16(v);
    return {tag, 3, uint32_t(values.size()), bytes};
  }
  Field Long(int tag, std::vector<uint32_t> values) const {
    std::string bytes;
    for (uint32_t v : values) bytes += U32(v);
    return {tag, 4, uint32_t(values.size()), bytes};
  }
  Field Rational(int tag, uint32_t numerator, uint32_t denominator) const {
    return {tag, 5, 1, U32(numerator) + U32(denominator)};
  }
  Field Ascii(int tag, const std::string& text) const { return {tag, 2, uint32_t(text.size() + 1), text + '\0'}; }
  static Field Raw(int tag, int type, const std::string& bytes) { return {tag, type, uint32_t(bytes.size()), bytes}; }

  // The tags of an uncompressed 16-bit RGB image whose one strip starts at `strip`.
  std::vector<Field> Image16(uint32_t width, uint32_t height, uint32_t strip = 8) const {
    return {Long(256, {width}), Long(257, {height}), Short(258, {16, 16, 16}), Short(259, {1}), Short(262, {2}),
            Long(273, {strip}), Short(277, {3}), Long(278, {height}), Long(279, {width * height * 6}),
            Short(284, {1})};
  }
  // Samples red 1000 x + 7, green 2000 y + 3, blue 40000 in the file's byte order.
  std::string Pixels16(uint32_t width, uint32_t height) const {
    std::string out;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) out += U16(1000 * x + 7) + U16(2000 * y + 3) + U16(40000);
    return out;
  }

  // Header, `pixels` at offset 8, the main directory and its values, then (when there are private
  // fields, pointed to by a tag 34954) the private directory and its values.
  std::string Build(std::vector<Field> main, const std::vector<Field>& privateFields, const std::string& pixels) const {
    std::string out = (m_big ? "MM" : "II") + U16(42) + U32(0) + pixels;
    if (out.size() & 1) out += '\0';
    if (!privateFields.empty()) main.push_back({34954, 13, 1, U32(0)});
    std::stable_sort(main.begin(), main.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    size_t pointerAt = 0;
    out.replace(4, 4, U32(uint32_t(out.size())));
    Directory(out, main, &pointerAt);
    if (!privateFields.empty()) {
      if (out.size() & 1) out += '\0';
      out.replace(pointerAt, 4, U32(uint32_t(out.size())));
      Directory(out, privateFields, nullptr);
    }
    return out;
  }

private:
  void Directory(std::string& out, const std::vector<Field>& fields, size_t* pointerAt) const {
    const size_t valuesAt = out.size() + 2 + 12 * fields.size() + 4;
    std::string values;
    out += U16(uint32_t(fields.size()));
    for (const Field& f : fields) {
      out += U16(uint32_t(f.tag)) + U16(uint32_t(f.type)) + U32(f.count);
      if (f.value.size() <= 4) {
        out += f.value + std::string(4 - f.value.size(), '\0');
      } else {
        out += U32(uint32_t(valuesAt + values.size()));
        values += f.value;
        if (values.size() & 1) values += '\0';
      }
      if (f.tag == 34954 && pointerAt) *pointerAt = out.size() - 4;
    }
    out += U32(0) + values;
  }

  bool m_big;
};

std::string Bytes(const std::vector<unsigned char>& data) { return std::string(data.begin(), data.end()); }

// A photo: a 2 x 2 image with resolution, page number, software and artist tags, pointers to EXIF,
// GPS and sub-directories, and the private directory with its entries 2000 and 2002.
std::string Photo(bool big) {
  TiffWriter w(big);
  std::vector<Field> fields = w.Image16(2, 2);
  fields.push_back(w.Rational(282, 300, 1));
  fields.push_back(w.Rational(283, 150, 1));
  fields.push_back(w.Short(296, {2}));
  fields.push_back(w.Short(297, {3, 7}));
  fields.push_back(w.Short(274, {3}));
  fields.push_back(w.Ascii(305, "Scanner 1.0"));
  fields.push_back(w.Ascii(315, "Someone"));
  fields.push_back(w.Long(330, {8}));
  fields.push_back(w.Long(34665, {8}));
  fields.push_back(w.Long(34853, {8}));
  return w.Build(fields, {TiffWriter::Raw(2000, 7, "private!!!"), TiffWriter::Raw(2002, 1, "oldprev!")},
                 w.Pixels16(2, 2));
}

// What tiffdump prints for the directory at `offset` (0: the first), one line per entry.
std::string Dump(const std::string& path, int64_t offset = 0) {
  int status = 0;
  std::string out = RunCommand("tiffdump " + (offset ? "-o " + std::to_string(offset) + " " : std::string()) +
                                   "'" + path + "' 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The value tiffdump shows between < and > on the line of a tag.
std::string DumpedValue(const std::string& dump, int tag) {
  const std::string start = std::to_string(tag) + " (0x";
  for (const std::string& line : testsupport::OutputLines(dump)) {
    if (line.compare(0, start.size(), start) != 0) continue;
    const size_t open = line.find('<'), close = line.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    return line.substr(open + 1, close - open - 1);
  }
  return "";
}

uint32_t Number(const std::string& bytes, size_t at, bool big) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + i])) << (8 * (big ? 3 - i : i));
  return v;
}

TEST(TiffTagCopier, RefusesFilesThatAreNotTiff) {
  TempFolder folder;
  TiffWriter w(false);
  std::string good = w.Build(w.Image16(1, 1), {}, w.Pixels16(1, 1));
  std::string mixed = good, number = good;
  mixed[1] = 'M';
  number[2] = 43;
  CtbTiffTagCopier copier;
  EXPECT_TRUE(copier.ReadFile(folder.Write("good.tif", good).c_str()));
  for (const std::string& bytes : {mixed, number, std::string(), std::string("II*")}) {
    CtbTiffTagCopier other;
    EXPECT_FALSE(other.ReadFile(folder.Write("bad.tif", bytes).c_str()));
    EXPECT_EQ(other.GetEntryCount(), 0);
  }
}

class TiffByteOrders : public ::testing::TestWithParam<bool> {};

// Values of up to 4 bytes are the entry's own value bytes; longer ones are read from their offset.
TEST_P(TiffByteOrders, ValuesUpToFourBytesAreInline) {
  TempFolder folder;
  TiffWriter w(GetParam());
  std::vector<Field> fields = w.Image16(1, 1);
  fields.push_back(w.Ascii(305, "abc"));
  fields.push_back(w.Ascii(315, "abcd"));
  fields.push_back(w.Short(297, {3, 7}));
  fields.push_back(w.Short(50000, {1, 2, 3}));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(folder.Write("t.tif", w.Build(fields, {}, w.Pixels16(1, 1))).c_str()));
  EXPECT_EQ(copier.GetEntryCount(), 14);
  EXPECT_EQ(Bytes(copier.FindTag(305)->data), std::string("abc\0", 4));
  EXPECT_EQ(Bytes(copier.FindTag(315)->data), std::string("abcd\0", 5));
  EXPECT_EQ(Bytes(copier.FindTag(297)->data), w.U16(3) + w.U16(7));
  EXPECT_EQ(Bytes(copier.FindTag(50000)->data), w.U16(1) + w.U16(2) + w.U16(3));
  EXPECT_EQ(copier.FindTag(50000)->count, 3u);
  EXPECT_EQ(copier.FindTag(50000)->type, 3);
  EXPECT_EQ(copier.FindTag(12345), nullptr);
  copier.RemoveTag(305);
  EXPECT_FALSE(copier.HasTag(305));
  EXPECT_EQ(copier.GetEntryCount(), 13);
}

struct OrderCase {
  bool resultBig;
  bool photoBig;
};

class TiffMerges : public ::testing::TestWithParam<OrderCase> {};

// The photo's tags that the result lacks are merged, swapped into the result's byte order by type;
// pointers into the photo's file are left out; the result keeps its own values, its pixels and its
// byte order, and gains the private directory with the photo's entry 2000 and a new preview. libtiff's
// tools read the file and show all of it.
TEST_P(TiffMerges, MergedTagsAndPrivateDirectoryPassTheTiffTools) {
  if (!HaveProgram("tiffinfo") || !HaveProgram("tiffdump")) GTEST_SKIP() << "libtiff tools missing";
  TempFolder folder;
  const OrderCase c = GetParam();
  TiffWriter w(c.resultBig);
  std::vector<Field> fields = w.Image16(5, 3);
  fields.push_back(w.Short(274, {1}));
  const std::string result = folder.Write("result.tif", w.Build(fields, {}, w.Pixels16(5, 3)));
  const std::string photo = folder.Write("photo.tif", Photo(c.photoBig));

  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(result.c_str()));
  ASSERT_TRUE(copier.MergeFile(photo.c_str()));
  for (int pointer : {330, 34665, 34853}) EXPECT_FALSE(copier.HasTag(pointer)) << pointer;
  EXPECT_EQ(Bytes(copier.FindTag(274)->data), w.U16(1) + w.U16(0));  // the result's orientation stays
  const std::string output = folder.File("output.tif");
  ASSERT_TRUE(copier.WriteFile(result.c_str(), output.c_str()));
  copier.FinishFile(result.c_str(), output.c_str());

  int status = 0;
  std::string info = RunCommand("tiffinfo '" + output + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Software: Scanner 1.0"), std::string::npos) << info;
  EXPECT_NE(info.find("Artist: Someone"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Page Number: 3-7"), std::string::npos) << info;
  EXPECT_NE(info.find("Orientation: row 0 top, col 0 lhs"), std::string::npos) << info;
  // The private directory's tag is unknown to libtiff, and said so; nothing else is amiss.
  const std::string unknown = "TIFFReadDirectory: Warning, Unknown field with tag 34954 (0x888a) encountered.\n";
  ASSERT_NE(info.find(unknown), std::string::npos) << info;
  EXPECT_EQ(info.replace(info.find(unknown), unknown.size(), "").find("Warning"), std::string::npos) << info;
  EXPECT_EQ(ReadFileBytes(output).substr(0, 2), c.resultBig ? "MM" : "II");

  const std::string dump = Dump(output);
  for (const char* gone : {"(330)", "(34665)", "(34853)", "\n2000 (", "\n2002 ("})
    EXPECT_EQ(dump.find(gone), std::string::npos) << gone << dump;
  const std::string pointer = DumpedValue(dump, 34954);
  ASSERT_FALSE(pointer.empty()) << dump;
  const std::string privateDump = Dump(output, std::stoll(pointer, nullptr, 0));
  EXPECT_NE(privateDump.find("2000 (0x7d0) UNDEFINED (7) 10<0x70 0x72 0x69 0x76"), std::string::npos) << privateDump;
  // The preview of a 5 x 3 image is the image itself: 90 bytes of samples and 220 of record heads.
  EXPECT_NE(privateDump.find("2002 (0x7d2) BYTE (1) 310<"), std::string::npos) << privateDump;

  std::unique_ptr<CtbImage> before = Load(result), after = Load(output);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(OurPixels(*after, "rgb", 16), OurPixels(*before, "rgb", 16));
}

INSTANTIATE_TEST_SUITE_P(TiffTagCopier, TiffMerges,
                         ::testing::Values(OrderCase{false, true}, OrderCase{true, false}, OrderCase{false, false},
                                           OrderCase{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.resultBig ? "Big" : "Little") + "ResultFrom" +
                                  (info.param.photoBig ? "Big" : "Little") + "Photo";
                         });

INSTANTIATE_TEST_SUITE_P(TiffTagCopier, TiffByteOrders, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Big" : "Little"); });

// The preview records: four named records, counts in the file's byte order, the samples of each line
// as its reds, greens and blues, 16-bit big-endian.
TEST(TiffTagCopier, PreviewRecordsOfASavedResult) {
  TempFolder folder;
  CtbImageT<CtbColor16> image(200, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 200; ++x) image.Row(y)[x] = CtbColor16(uint16_t(300 * x + 1), uint16_t(1000 * y + 2), 4242);
  const std::string result = folder.File("result.tif");
  ASSERT_TRUE(CtbTIFFSaver().Save(&image, result));
  const std::string photo = folder.Write("photo.tif", Photo(true));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(result.c_str()) && copier.MergeFile(photo.c_str()));
  ASSERT_TRUE(copier.WriteFile(result.c_str(), result.c_str()));  // rewritten in place

  CtbTiffTagCopier reread;
  ASSERT_TRUE(reread.ReadFile(result.c_str()));
  ASSERT_TRUE(reread.FindTag(2000) && reread.FindTag(2002));
  EXPECT_EQ(Bytes(reread.FindTag(2000)->data), "private!!!");
  const std::string preview = Bytes(reread.FindTag(2002)->data);
  const uint32_t size = 200 * 50 * 6;
  ASSERT_EQ(preview.size(), 220 + size);
  const char* names[] = {"low_res_size_in_bytes", "low_res_num_of_lines", "low_res_num_of_pixels_in_line",
                         "low_res_data"};
  const uint32_t values[] = {size, 50, 200};
  size_t at = 0;
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(preview.substr(at, 4), "PKTS");
    EXPECT_EQ(Number(preview, at + 4, true), 1u);
    EXPECT_EQ(preview.substr(at + 8, 32), names[r] + std::string(32 - strlen(names[r]), '\0'));
    EXPECT_EQ(Number(preview, at + 40, true), 0u);
    EXPECT_EQ(Number(preview, at + 44, true), 0u);
    const uint32_t payload = Number(preview, at + 48, true);
    at += 52;
    if (r < 3) {
      EXPECT_EQ(payload, 4u);
      EXPECT_EQ(Number(preview, at, false), values[r]);  // our saver writes little-endian files
    } else {
      ASSERT_EQ(payload, size);
    }
    at += payload;
  }
  // Line 10: its reds, then its greens, then its blues.
  auto sample = [&](int line, int plane, int x) {
    size_t p = 220 + size_t(line) * 1200 + size_t(plane) * 400 + size_t(x) * 2;
    return uint8_t(preview[p]) << 8 | uint8_t(preview[p + 1]);
  };
  EXPECT_EQ(sample(10, 0, 7), 300 * 7 + 1);
  EXPECT_EQ(sample(10, 1, 7), 1000 * 10 + 2);
  EXPECT_EQ(sample(10, 2, 199), 4242);
  std::unique_ptr<CtbImage> back = Load(result);
  ASSERT_TRUE(back);
  EXPECT_EQ(OurPixels(*back, "rgb", 16), OurPixels(image, "rgb", 16));
}

TEST(TiffTagCopier, PreviewSizeKeepsTheShape) {
  struct Case {
    int width, height, pixels, lines;
  };
  const Case cases[] = {{4000, 3000, 800, 600}, {1000, 2000, 300, 600}, {500, 400, 500, 400},
                        {300, 300, 300, 300},   {10000, 10, 800, 0},    {640, 1000, 384, 600}};
  for (const Case& c : cases) {
    int pixels = -1, lines = -1;
    CtbTiffTagCopier::PreviewSize(c.width, c.height, pixels, lines);
    EXPECT_EQ(pixels, c.pixels) << c.width << " x " << c.height;
    EXPECT_EQ(lines, c.lines) << c.width << " x " << c.height;
  }
}

// A result larger than the preview gets an 800 x 600 preview of three 16-bit channels: libtiff's
// dump of the written private directory counts 2880000 bytes of samples and 220 of record heads
// in entry 2002.
TEST(TiffTagCopier, PreviewOfALargeResultIsEightHundredBySixHundred) {
  if (!HaveProgram("tiffdump")) GTEST_SKIP() << "libtiff tools missing";
  TempFolder folder;
  CtbImageT<CtbColor16> image(1000, 750, true);
  const std::string result = folder.File("result.tif");
  ASSERT_TRUE(CtbTIFFSaver().Save(&image, result));
  const std::string photo = folder.Write("photo.tif", Photo(false));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(result.c_str()) && copier.MergeFile(photo.c_str()));
  ASSERT_TRUE(copier.WriteFile(result.c_str(), result.c_str()));
  const std::string pointer = DumpedValue(Dump(result), 34954);
  ASSERT_FALSE(pointer.empty());
  const std::string privateDump = Dump(result, std::stoll(pointer, nullptr, 0));
  EXPECT_NE(privateDump.find("2002 (0x7d2) BYTE (1) 2880220<"), std::string::npos) << privateDump;
}

TEST(TiffTagCopier, MakerNoteKeepsItsOffsetBytesAndIsNotCopied) {
  TempFolder folder;
  TiffWriter w(false);
  std::vector<Field> fields = w.Image16(2, 2);
  const std::string note(1000, 'N');
  fields.push_back(TiffWriter::Raw(37500, 7, note));
  const std::string result = folder.Write("r.tif", w.Build(fields, {}, w.Pixels16(2, 2)));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(result.c_str()));
  const std::string offsetBytes = Bytes(copier.FindTag(37500)->data);
  ASSERT_EQ(offsetBytes.size(), 4u);
  ASSERT_TRUE(copier.MergeFile(folder.Write("p.tif", Photo(false)).c_str()));
  ASSERT_TRUE(copier.WriteFile(result.c_str(), folder.File("out.tif").c_str()));
  CtbTiffTagCopier reread;
  ASSERT_TRUE(reread.ReadFile(folder.File("out.tif").c_str()));
  EXPECT_EQ(Bytes(reread.FindTag(37500)->data), offsetBytes);
  // The note's bytes are in the file once: in the copied rest of the result, not as a new value.
  const std::string out = ReadFileBytes(folder.File("out.tif"));
  EXPECT_NE(out.find(note), std::string::npos);
  EXPECT_EQ(out.find(note, out.find(note) + 1), std::string::npos);

  // A photo's long MakerNote would point into the photo's file: it is not merged.
  CtbTiffTagCopier plain;
  ASSERT_TRUE(plain.ReadFile(folder.Write("plain.tif", w.Build(w.Image16(2, 2), {}, w.Pixels16(2, 2))).c_str()));
  ASSERT_TRUE(plain.MergeFile(result.c_str()));
  EXPECT_FALSE(plain.HasTag(37500));
}

TEST(TiffTagCopier, MergingTagsThatAllExistChangesNothing) {
  TempFolder folder;
  const std::string photo = folder.Write("p.tif", Photo(true));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(photo.c_str()));
  std::vector<std::string> before;
  for (int i = 0; i < copier.GetEntryCount(); ++i)
    before.push_back(std::to_string(copier.EntryAt(i).tag) + ":" + Bytes(copier.EntryAt(i).data));
  ASSERT_TRUE(copier.MergeFile(photo.c_str()));
  std::vector<std::string> after;
  for (int i = 0; i < copier.GetEntryCount(); ++i)
    after.push_back(std::to_string(copier.EntryAt(i).tag) + ":" + Bytes(copier.EntryAt(i).data));
  EXPECT_EQ(after, before);
}

TEST(TiffTagCopier, WritesNothingWithoutThePrivateDataOrWhenTheImageDataWouldMove) {
  TempFolder folder;
  TiffWriter w(false);
  const std::string result = folder.Write("r.tif", w.Build(w.Image16(2, 2), {}, w.Pixels16(2, 2)));
  CtbTiffTagCopier copier;
  ASSERT_TRUE(copier.ReadFile(result.c_str()));
  EXPECT_FALSE(copier.WriteFile(result.c_str(), folder.File("out.tif").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.tif")));

  // A file whose strip follows its directory: the rewrite would move the strip away from its offset.
  std::string late = w.Build(w.Image16(2, 2, 0), {}, "");
  late = w.Build(w.Image16(2, 2, uint32_t(late.size())), {}, "") + w.Pixels16(2, 2);
  const std::string lateFile = folder.Write("late.tif", late);
  ASSERT_TRUE(Load(lateFile));
  CtbTiffTagCopier lateCopier;
  ASSERT_TRUE(lateCopier.ReadFile(lateFile.c_str()) && lateCopier.MergeFile(folder.Write("p.tif", Photo(false)).c_str()));
  EXPECT_FALSE(lateCopier.WriteFile(lateFile.c_str(), folder.File("out.tif").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.tif")));
}

// Counts and offsets are checked against the file's length before anything is read or allocated;
// damaged files fail (or read) cleanly, and a directory that cannot be read empties the collection.
TEST(TiffTagCopier, CountsAreBoundedByTheFile) {
  TempFolder folder;
  TiffWriter w(true);
  std::vector<Field> fields = w.Image16(2, 2);
  std::string good = w.Build(fields, {}, w.Pixels16(2, 2));
  const uint32_t directory = Number(good, 4, true);
  std::string hugeCount = good, manyEntries = good, farOffset = good, farDirectory = good;
  hugeCount.replace(directory + 2 + 2 * 12 + 4, 4, w.U32(0x40000000));  // BitsPerSample: a billion SHORTs
  manyEntries.replace(directory, 2, w.U16(65535));
  farOffset.replace(directory + 2 + 2 * 12 + 8, 4, w.U32(0xFFFFFFF0));
  farDirectory.replace(4, 4, w.U32(0x7FFFFFF0));
  for (const std::string& bytes : {hugeCount, manyEntries, farOffset, farDirectory}) {
    CtbTiffTagCopier copier;
    ASSERT_TRUE(copier.ReadFile(folder.Write("good.tif", good).c_str()));
    EXPECT_FALSE(copier.ReadFile(folder.Write("bad.tif", bytes).c_str()));
    EXPECT_EQ(copier.GetEntryCount(), bytes == farDirectory ? int(fields.size()) : 0);
  }

  const std::string photo = Photo(false);
  const std::string result = w.Build(fields, {}, w.Pixels16(2, 2));
  for (size_t length = 0; length < photo.size(); ++length) {
    CtbTiffTagCopier copier;
    copier.MergeFile(folder.Write("cut.tif", photo.substr(0, length)).c_str());
  }
  uint32_t state = 5;
  for (int round = 0; round < 300; ++round) {
    std::string bad = round % 2 ? photo : result;
    for (int k = 0; k < 3; ++k) {
      state = state * 1664525u + 1013904223u;
      bad[(state >> 8) % bad.size()] = char(state >> 24);
    }
    const std::string path = folder.Write(round % 2 ? "photo.tif" : "result.tif", bad);
    CtbTiffTagCopier copier;
    copier.ReadFile(folder.Write("r.tif", result).c_str());
    copier.MergeFile(folder.Write("p.tif", photo).c_str());
    copier.MergeFile(path.c_str());
    copier.WriteFile(path.c_str(), folder.File("out.tif").c_str());
  }
}

}  // namespace
