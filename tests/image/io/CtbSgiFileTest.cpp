// SGI image files: the loader's channel order, sample widths and run-length layouts, the saver's
// byte layout, round trips of every pixel type, agreement with ImageMagick both ways, and files
// that end early or are damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbSgiSaver.h"
#include "tests/image/io/FormatFileTestSupport.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using formattest::Be16;
using formattest::Be32;
using formattest::LoadBytes;
using formattest::LoadRegionOf;
using formattest::Pattern;
using formattest::PixelBytes;
using imagefiletest::HaveMagick;
using imagefiletest::Magick;
using imagefiletest::MagickPixels;
using imagefiletest::OurPixels;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// The result is 512 bytes: 12 for the fields up to z, 8 for the two Be32 values and 492 zeros.
// Tests append samples or tables straight after it, and they compare it with the first 512 bytes
// of saved files, so a field added here must come out of the zero padding. Files with two-byte
// samples pass 65535 for pixmax in place of the default.
std::string SgiHeader(uint8_t storage, uint8_t bpc, uint16_t dimension, uint16_t x, uint16_t y, uint16_t z,
                      uint32_t pixmax = 255) {
  std::string out = Be16(474) + char(storage) + char(bpc) + Be16(dimension) + Be16(x) + Be16(y) + Be16(z) +
                    Be32(0) + Be32(pixmax);
  return out + std::string(492, '\0');
}

// Encodes one row: runs of three or more equal bytes as run packets, the rest as literal packets,
// then the end byte.
std::string EncodeRow(const std::string& row) {
  // Worked example: the row 01 01 01 01 02 becomes 04 01 (four times 01), 81 02 (one literal), 00
  // (end). An empty row gives the end byte alone.
  std::string out;
  size_t i = 0;
  while (i < row.size()) {
    // The run stops at 127 because the count has seven bits; 128 would set the top bit, which
    // marks a literal packet. A run of 150 equal bytes therefore becomes two packets, of 127 and
    // 23.
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i] && run < 127) ++run;
    // A pair of equal bytes stays among the literals, since a run packet takes two bytes itself
    // and would save nothing.
    if (run >= 3) {
      out += char(run);
      out += row[i];
      i += run;
      continue;
    }
    size_t start = i, count = 0;
    while (i < row.size() && count < 127) {
      // Ends the literal packet where a run of three begins, so 03 04 05 05 05 gives 82 03 04 and
      // then 03 05. The test cannot succeed on the first pass, because such a run would have been
      // taken above; count is thus at least 1 and the outer loop moves forward.
      if (i + 2 < row.size() && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
      ++i, ++count;
    }
    out += char(0x80 | count);
    out += row.substr(start, count);
  }
  // A zero count byte ends the row. A zero can also be a sample value, so a reader must tell the
  // two apart by position within the packets.
  return out + '\0';
}

// A run-length file of the channel rows (`rows[z][r]`, file row r from the bottom), stored row by
// row (every channel of row 0, then row 1 ...) or channel by channel.
std::string RunLengthFile(uint16_t width, const std::vector<std::vector<std::string>>& rows, bool rowByRow) {
  // Needs at least one channel, and the same number of rows in each, because the first channel's
  // row count is used for all. The width goes into the header unchecked, so the strings must have
  // that length.
  const size_t zsize = rows.size(), ysize = rows[0].size();
  // Both tables are indexed by channel and then row, z * ysize + r, whichever order the data is
  // stored in. The storage order shows in the offsets alone.
  std::vector<uint32_t> starts(zsize * ysize), lengths(zsize * ysize);
  std::string data;
  // The packet data follows the header and two tables of four-byte entries, one of each per
  // channel row: for 3 channels of 3 rows it begins at 512 + 8 * 9 = 584.
  const uint32_t base = uint32_t(512 + 8 * zsize * ysize);
  for (size_t a = 0; a < (rowByRow ? ysize : zsize); ++a)
    for (size_t b = 0; b < (rowByRow ? zsize : ysize); ++b) {
      // The outer loop counts rows when storing row by row and channels otherwise. With 3 channels
      // of 3 rows stored row by row, the second piece of data is row 0 of channel 1 and is
      // recorded in entry 1 * 3 + 0 = 3.
      const size_t r = rowByRow ? a : b, z = rowByRow ? b : a;
      const std::string encoded = EncodeRow(rows[z][r]);
      // The offset must be taken before the row is appended, while data.size() is still the
      // position where the row will begin.
      starts[z * ysize + r] = base + uint32_t(data.size());
      lengths[z * ysize + r] = uint32_t(encoded.size());
      data += encoded;
    }
  std::string out = SgiHeader(1, 1, zsize == 1 ? 2 : 3, width, uint16_t(ysize), uint16_t(zsize));
  // The whole offset table comes before the length table; the entries are not interleaved in
  // pairs.
  for (uint32_t s : starts) out += Be32(s);
  for (uint32_t l : lengths) out += Be32(l);
  return out + data;
}

TEST(SgiLoader, ChannelsGoToRedGreenBlueAlphaAndRowsStartAtTheBottom) {
  TempFolder folder;
  // 2 x 2, verbatim: for each channel, the bottom row then the top row.
  std::string rgb = SgiHeader(0, 1, 3, 2, 2, 3) + "\x01\x02\x03\x04" + "\x11\x12\x13\x14" + "\x21\x22\x23\x24";
  std::unique_ptr<CtbImage> image = LoadBytes(folder, "c.sgi", rgb);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor);
  auto& colour = static_cast<CtbImageT<CtbColor>&>(*image);
  EXPECT_EQ(colour.Row(0)[0], CtbColor(0x03, 0x13, 0x23));  // the top row is the last file row
  // The bottom right pixel is the second sample of the first file row in each channel.
  EXPECT_EQ(colour.Row(1)[1], CtbColor(0x02, 0x12, 0x22));

  // These literals are appended as C strings, which end at the first zero byte, so their sample
  // values are all nonzero. Data with zeros in it needs a std::string built with an explicit
  // length, as in the run-length tests below.
  std::string rgba = SgiHeader(0, 1, 3, 1, 1, 4) + "\x01\x02\x03\x04";
  image = LoadBytes(folder, "a.sgi", rgba);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelRGBA);
  EXPECT_EQ(static_cast<CtbImageT<CtbRGBA>&>(*image).Row(0)[0], CtbRGBA(1, 2, 3, 4));

  // Two-byte samples are stored high byte first: 12 34 must load as 0x1234 on any machine.
  image = LoadBytes(folder, "g16.sgi", SgiHeader(0, 2, 2, 2, 1, 1, 65535) + "\x12\x34\xFF\x01");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelGray16);
  EXPECT_EQ(static_cast<CtbImageT<CtbGrayT<unsigned short>>&>(*image).Row(0)[0], 0x1234);
  EXPECT_EQ(static_cast<CtbImageT<CtbGrayT<unsigned short>>&>(*image).Row(0)[1], 0xFF01);

  image = LoadBytes(folder, "c16.sgi", SgiHeader(0, 2, 3, 1, 1, 3, 65535) + "\x01\x02\x03\x04\x05\x06");
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<CtbImageT<CtbColor16>&>(*image).Row(0)[0], CtbColor16(0x0102, 0x0304, 0x0506));
}

TEST(SgiLoader, HeadersOutsideTheReadKindsAreRefused) {
  TempFolder folder;
  // More than the verbatim 2 x 2 headers below call for (4 bytes for one channel of single bytes,
  // 12 at three bytes a sample), so these are not refused for want of samples.
  const std::string pixels(64, '\x10');
  // The control case: the same pixels load under a supported header, and the 60 bytes left over
  // are no error.
  EXPECT_TRUE(LoadBytes(folder, "ok.sgi", SgiHeader(0, 1, 2, 2, 2, 1) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "dim1.sgi", SgiHeader(0, 1, 1, 2, 2, 1) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "dim4.sgi", SgiHeader(0, 1, 4, 2, 2, 1) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "bpc3.sgi", SgiHeader(0, 3, 2, 2, 2, 1) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "z2.sgi", SgiHeader(0, 1, 3, 2, 2, 2) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "rle16.sgi", SgiHeader(1, 2, 2, 2, 2, 1) + pixels));
  EXPECT_FALSE(LoadBytes(folder, "storage2.sgi", SgiHeader(2, 1, 2, 2, 2, 1) + pixels));
  // The header must be whole, and so must the samples it announces.
  EXPECT_FALSE(LoadBytes(folder, "short.sgi", SgiHeader(0, 1, 2, 2, 2, 1).substr(0, 511)));
  // Four samples are announced and three are there.
  EXPECT_FALSE(LoadBytes(folder, "few.sgi", SgiHeader(0, 1, 2, 2, 2, 1) + "\x01\x02\x03"));
  // The header announces 65535 * 65535 * 4 samples of two bytes, about 34 GB, which does not fit
  // in 32 bits; the load must fail against a file of 576 bytes.
  EXPECT_FALSE(LoadBytes(folder, "huge.sgi", SgiHeader(0, 2, 3, 65535, 65535, 4) + pixels));
}

TEST(SgiLoader, RunLengthFilesReadInEitherStorageOrder) {
  TempFolder folder;
  // 5 x 3 RGB with runs and literals; the expected picture from a verbatim file of the same rows.
  std::vector<std::vector<std::string>> rows = {
      {"\x01\x01\x01\x01\x02", "\x03\x04\x05\x05\x05", "\x09\x09\x09\x09\x09"},
      {"\x10\x11\x12\x13\x14", "\x15\x15\x15\x16\x17", "\x18\x19\x1A\x1A\x1A"},
      {"\x20\x20\x20\x20\x20", "\x21\x22\x23\x24\x25", "\x26\x26\x26\x27\x27"}};
  // Verbatim data runs channel after channel, bottom row first, which is the order of the nested
  // vectors, so plain concatenation gives the file.
  std::string verbatim = SgiHeader(0, 1, 3, 5, 3, 3);
  for (const auto& channel : rows)
    for (const auto& row : channel) verbatim += row;
  std::unique_ptr<CtbImage> expected = LoadBytes(folder, "v.sgi", verbatim);
  ASSERT_TRUE(expected);
  for (bool rowByRow : {true, false}) {
    const std::string path = folder.Write("r.sgi", RunLengthFile(5, rows, rowByRow));
    std::unique_ptr<CtbImage> image = imagefiletest::Load(path);
    ASSERT_TRUE(image) << rowByRow;
    EXPECT_EQ(PixelBytes(*image), PixelBytes(*expected)) << rowByRow;
    struct Rect { int x, y, w, h; };
    // In image coordinates, from the top: the whole picture, an inner part, the last pixel of the
    // top row and the whole bottom row. The single pixel makes the loader step through packets:
    // its green row is stored as 82 18 19 03 1A 00, and column 4 is the third sample of the run.
    for (Rect r : {Rect{0, 0, 5, 3}, Rect{1, 1, 3, 2}, Rect{4, 0, 1, 1}, Rect{0, 2, 5, 1}}) {
      std::unique_ptr<CtbImage> region = LoadRegionOf(path, r.x, r.y, r.w, r.h);
      ASSERT_TRUE(region);
      std::unique_ptr<CtbImage> crop(expected->Crop(r.x, r.y, r.w, r.h));
      EXPECT_EQ(PixelBytes(*region), PixelBytes(*crop)) << rowByRow << " " << r.x << "," << r.y;
      // The verbatim reader must cut out the same rectangle, so both storage kinds are held to the
      // crop of the full picture.
      std::unique_ptr<CtbImage> verbatimRegion = LoadRegionOf(folder.File("v.sgi"), r.x, r.y, r.w, r.h);
      ASSERT_TRUE(verbatimRegion);
      EXPECT_EQ(PixelBytes(*verbatimRegion), PixelBytes(*crop));
    }
    // Columns 3 to 5 reach one past a width of 5, and row -1 lies above the picture. Such regions
    // are refused, not clipped.
    EXPECT_FALSE(LoadRegionOf(path, 3, 0, 3, 1));
    EXPECT_FALSE(LoadRegionOf(path, 0, -1, 1, 1));
  }
}

// A damaged row never leaves samples of another row in the image: it fails the load.
TEST(SgiLoader, DamagedRunLengthRowsFail) {
  TempFolder folder;
  std::vector<std::vector<std::string>> rows = {{"\x01\x02\x03\x04", "\x05\x05\x05\x05"}};
  const std::string good = RunLengthFile(4, rows, true);
  ASSERT_TRUE(LoadBytes(folder, "good.sgi", good));
  // The picture has one channel of two rows: two offsets at 512, two lengths at 520, and packet
  // data from 528.
  const size_t tables = 512, data = 512 + 16;
  // Points both rows at the same encoded bytes, so a single string decides whether the file loads.
  // Each row must decode to exactly 4 samples.
  auto withRow = [&](const std::string& encoded) {
    std::string file = SgiHeader(1, 1, 2, 4, 2, 1) + Be32(uint32_t(data)) + Be32(uint32_t(data)) +
                       Be32(uint32_t(encoded.size())) + Be32(uint32_t(encoded.size()));
    return file + encoded;
  };
  EXPECT_TRUE(LoadBytes(folder, "same.sgi", withRow(std::string("\x04\x07\x00", 3))));  // rows may share data
  // In turn: three samples before the end byte; 3 + 2 = 5 samples for a width of 4; a literal
  // packet of four with two bytes left; and a run count whose value byte lies past the row's
  // length.
  EXPECT_FALSE(LoadBytes(folder, "few.sgi", withRow(std::string("\x03\x07\x00", 3))));
  EXPECT_FALSE(LoadBytes(folder, "many.sgi", withRow(std::string("\x03\x07\x02\x07\x00", 5))));
  EXPECT_FALSE(LoadBytes(folder, "literal.sgi", withRow(std::string("\x84\x01\x02", 3))));
  EXPECT_FALSE(LoadBytes(folder, "runend.sgi", withRow(std::string("\x82\x01\x02\x02", 4))));
  // Offsets and lengths must lie within the file.
  std::string bad = good;
  // The first row's offset now equals the file size, the first position that is no longer inside
  // the file.
  bad.replace(tables, 4, Be32(uint32_t(good.size())));
  EXPECT_FALSE(LoadBytes(folder, "offset.sgi", bad));
  bad = good;
  // Eight bytes into the tables is the first entry of the length table; 1000 bytes from offset 528
  // run far past the end.
  bad.replace(tables + 8, 4, Be32(1000));
  EXPECT_FALSE(LoadBytes(folder, "length.sgi", bad));
  // Cuts the file after both offsets and the first length, so the tables themselves are
  // incomplete.
  EXPECT_FALSE(LoadBytes(folder, "tables.sgi", good.substr(0, tables + 12)));
}

TEST(SgiSaver, WritesTheHeaderThenChannelAfterChannelFromTheBottom) {
  TempFolder folder;
  CtbImageT<CtbColor> colour(2, 1);
  colour.Row(0)[0] = CtbColor(1, 2, 3);
  colour.Row(0)[1] = CtbColor(4, 5, 6);
  ASSERT_TRUE(CtbSGISaver().Save(&colour, folder.File("c.sgi")));
  std::string bytes = ReadFileBytes(folder.File("c.sgi"));
  // 512 bytes of header plus 2 pixels in 3 channels of one byte.
  ASSERT_EQ(bytes.size(), 518u);
  EXPECT_EQ(bytes.substr(0, 512), SgiHeader(0, 1, 3, 2, 1, 3, 255));
  EXPECT_EQ(bytes.substr(512), std::string("\x01\x04\x02\x05\x03\x06", 6));

  CtbImageT<CtbRGBA16> rgba(2, 2);
  rgba.Row(0)[0] = CtbRGBA16(0x0102, 0x0304, 0x0506, 0x0708);
  rgba.Row(0)[1] = CtbRGBA16(0x1112, 0x1314, 0x1516, 0x1718);
  rgba.Row(1)[0] = CtbRGBA16(0x2122, 0x2324, 0x2526, 0x2728);
  rgba.Row(1)[1] = CtbRGBA16(0x3132, 0x3334, 0x3536, 0x3738);
  ASSERT_TRUE(CtbSGISaver().Save(&rgba, folder.File("a.sgi")));
  bytes = ReadFileBytes(folder.File("a.sgi"));
  // 2 x 2 pixels in 4 channels of two bytes make 32 bytes after the header.
  ASSERT_EQ(bytes.size(), 512u + 8 * 4);
  EXPECT_EQ(bytes.substr(0, 512), SgiHeader(0, 2, 3, 2, 2, 4, 65535));
  // Red: bottom row, then top row; alpha comes last.
  EXPECT_EQ(bytes.substr(512, 8), std::string("\x21\x22\x31\x32\x01\x02\x11\x12", 8));
  // A channel takes 2 * 2 * 2 = 8 bytes, so alpha, the fourth, begins 24 bytes into the samples.
  EXPECT_EQ(bytes.substr(512 + 24, 8), std::string("\x27\x28\x37\x38\x07\x08\x17\x18", 8));

  // The grey pixels are given no values here, so just the headers are compared: one channel is
  // written with dimension 2, and pixmax follows the sample width.
  CtbImageT<CtbGrayT<unsigned char>> grey(3, 1);
  ASSERT_TRUE(CtbSGISaver().Save(&grey, folder.File("g.sgi")));
  EXPECT_EQ(ReadFileBytes(folder.File("g.sgi")).substr(0, 512), SgiHeader(0, 1, 2, 3, 1, 1, 255));
  CtbImageT<CtbGrayT<unsigned short>> grey16(3, 1);
  ASSERT_TRUE(CtbSGISaver().Save(&grey16, folder.File("g16.sgi")));
  EXPECT_EQ(ReadFileBytes(folder.File("g16.sgi")).substr(0, 512), SgiHeader(0, 2, 2, 3, 1, 1, 65535));
}

TEST(SgiSaver, RoundTripsEveryPixelType) {
  TempFolder folder;
  for (PixelTypeId type : {kPixelGray8, kPixelColor, kPixelRGBA, kPixelGray16, kPixelColor16, kPixelRGBA16}) {
    std::unique_ptr<CtbImage> image = Pattern(type, 37, 13, 100 + type);
    ASSERT_TRUE(CtbSGISaver().Save(image.get(), folder.File("p.sgi")));
    std::unique_ptr<CtbImage> back = imagefiletest::Load(folder.File("p.sgi"));
    ASSERT_TRUE(back) << type;
    EXPECT_EQ(back->GetPixelType(), type);
    EXPECT_EQ(PixelBytes(*back), PixelBytes(*image)) << type;
    // Image row y is file row 12 - y in a picture 13 high, so rows 3 to 9 are read from file rows
    // 9 down to 3.
    std::unique_ptr<CtbImage> region = LoadRegionOf(folder.File("p.sgi"), 5, 3, 20, 7);
    ASSERT_TRUE(region);
    std::unique_ptr<CtbImage> crop(image->Crop(5, 3, 20, 7));
    EXPECT_EQ(PixelBytes(*region), PixelBytes(*crop)) << type;
  }
}

TEST(SgiSaver, RefusesWhatItCannotWriteBeforeMakingAFile) {
  TempFolder folder;
  CtbImageT<CtbGrayT<float>> floats(4, 4, true);
  EXPECT_FALSE(CtbSGISaver().Save(&floats, folder.File("f.sgi")));
  // The header's sizes have two bytes, so 65535 is the largest side; 65536 would be cut to 0.
  CtbImageT<CtbGrayT<unsigned char>> tall(1, 65536);
  EXPECT_FALSE(CtbSGISaver().Save(&tall, folder.File("t.sgi")));
  EXPECT_FALSE(CtbSGISaver().Save(nullptr, folder.File("n.sgi")));
  // This check must stand before the last save below: it shows that the three refusals left
  // nothing in the folder, not even a partial file.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  CtbImageT<CtbColor> colour(2, 2, true);
  // Here the image itself is fine, but its folder does not exist, so the failure comes from making
  // the file.
  EXPECT_FALSE(CtbSGISaver().Save(&colour, folder.File("missing/c.sgi")));
}

TEST(SgiFiles, ImageMagickReadsOurFiles) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  const struct {
    PixelTypeId type;
    const char* map;
    int depth;
  } cases[] = {{kPixelGray8, "gray", 8},   {kPixelColor, "rgb", 8},    {kPixelRGBA, "rgba", 8},
               {kPixelGray16, "gray", 16}, {kPixelColor16, "rgb", 16}, {kPixelRGBA16, "rgba", 16}};
  for (const auto& c : cases) {
    std::unique_ptr<CtbImage> image = Pattern(c.type, 70, 46, 7 + c.type);
    ASSERT_TRUE(CtbSGISaver().Save(image.get(), folder.File("ours.sgi")));
    const std::string theirs = MagickPixels(folder.File("ours.sgi"), c.map, c.depth);
    ASSERT_FALSE(theirs.empty()) << c.type;
    EXPECT_EQ(theirs, OurPixels(*image, c.map, c.depth)) << c.type;
  }
}

// ImageMagick writes the source picture as SGI; we must read the picture it wrote. The expected
// samples are ImageMagick's reading of a lossless PNG copy of the source (its own reader of 16-bit
// grey SGI files mistakes them for colour-mapped ones).
TEST(SgiFiles, WeReadImageMagickFiles) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  const struct {
    const char* name;
    const char* source;
    const char* options;
    const char* map;
    int depth;
  } cases[] = {
      {"rle.sgi", "rose: -depth 8", "-compress RLE", "rgb", 8},
      {"raw.sgi", "rose: -depth 8", "-compress None", "rgb", 8},
      {"grey.sgi", "rose: -colorspace Gray -depth 8", "-compress RLE", "gray", 8},
      {"alpha.sgi", "rose: -alpha set -channel A -fx 'i/w' +channel -depth 8", "-compress RLE", "rgba", 8},
      {"wide.sgi", "-size 70x46 gradient:'#102030'-'#f0d0e7' -depth 16", "-compress None", "rgb", 16},
      {"wideg.sgi", "-size 70x46 gradient:black-white -colorspace Gray -depth 16", "-compress None", "gray", 16},
  };
  for (const auto& c : cases) {
    const std::string png = folder.File("source.png"), path = folder.File(c.name);
    // The source is rendered once, to PNG, and the SGI file is made from that copy. The expected
    // samples and the file under test thus start from the same pixels.
    ASSERT_TRUE(Magick(std::string(c.source) + " '" + png + "'")) << c.name;
    ASSERT_TRUE(Magick("'" + png + "' " + c.options + " '" + path + "'")) << c.name;
    std::unique_ptr<CtbImage> image = imagefiletest::Load(path);
    ASSERT_TRUE(image) << c.name;
    const std::string expected = MagickPixels(png, c.map, c.depth);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(OurPixels(*image, c.map, c.depth) == expected) << c.name;
  }
  // Its run-length file, cut and damaged, fails cleanly too.
  const std::string bytes = ReadFileBytes(folder.File("alpha.sgi"));
  formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "alpha.sgi", bytes, 520,
                                                         bytes.size(), 20, 10);
}

TEST(SgiFiles, TruncatedAndDamagedFilesFailCleanly) {
  TempFolder folder;
  // The narrowest and the widest pixels: one byte for 8-bit grey, eight for 16-bit RGBA. The files
  // are 701 and 2024 bytes long.
  for (PixelTypeId type : {kPixelGray8, kPixelRGBA16}) {
    std::unique_ptr<CtbImage> image = Pattern(type, 21, 9, 3);
    ASSERT_TRUE(CtbSGISaver().Save(image.get(), folder.File("v.sgi")));
    const std::string bytes = ReadFileBytes(folder.File("v.sgi"));
    formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "v.sgi", bytes, 30, bytes.size(), 5, 4);
  }
  std::vector<std::vector<std::string>> rows(3, std::vector<std::string>(6));
  for (size_t z = 0; z < 3; ++z)
    for (size_t r = 0; r < 6; ++r) rows[z][r] = std::string(7, char('a' + z)) + "xyz" + std::string(150, char(r));
  for (bool rowByRow : {true, false}) {
    const std::string bytes = RunLengthFile(160, rows, rowByRow);
    // 512 + 8 * 18 = 656 is where the packet data begins: header, then an offset and a length for
    // each of 3 * 6 channel rows.
    formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "r.sgi", bytes, 512 + 8 * 18, bytes.size(), 5, 4);
  }
}

}  // namespace
