// Maya IFF image files: what the saver writes byte for byte, what an independent reader finds in
// it, round trips of every pixel type, the chunk and tile layouts the loader reads, and damaged files
// failing cleanly without running past the data or round in circles.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbIffSaver.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::DamagedCopy;
using imagefiletest::Load;
using imagefiletest::OurPixels;
using imagefiletest::Pattern;
using imagefiletest::ExpectFailedSaveKeepsThePreviousFile;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

std::string Be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return Be16(uint16_t(v >> 16)) + Be16(uint16_t(v)); }

// A chunk: tag, size, contents, zero padding to a multiple of 4.
std::string Chunk(const std::string& tag, const std::string& contents) {
  return tag + Be32(uint32_t(contents.size())) + contents + std::string((4 - contents.size() % 4) % 4, '\0');
}
std::string Form(const std::string& type, const std::string& chunks) { return Chunk("FOR4", type + chunks); }
std::string BitmapHeader(uint32_t w, uint32_t h, uint32_t flags, uint16_t bytes, uint16_t tiles,
                         uint32_t compression = 0) {
  return Chunk("TBHD", Be32(w) + Be32(h) + Be16(1) + Be16(1) + Be32(flags) + Be16(bytes) + Be16(tiles) +
                           Be32(compression) + Be32(0) + Be32(0));
}
std::string Tile(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const std::string& pixels) {
  return Chunk("RGBA", Be16(x1) + Be16(y1) + Be16(x2) + Be16(y2) + pixels);
}
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(char(v));
  return out;
}

// Samples of an image as the tests compare them: grey or red, green, blue, alpha, at the image's depth.
std::string Samples(const CtbImage& image) {
  const int channels = image.GetChannelCount();
  return OurPixels(const_cast<CtbImage&>(image), channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba",
                   image.GetBitsPerChannel());
}

std::vector<int> Values(const std::string& samples) {
  std::vector<int> out;
  for (char ch : samples) out.push_back(uint8_t(ch));
  return out;
}

TEST(IffSaver, OneColourPixelFile) {
  TempFolder folder;
  CtbImageT<CtbColor> image(1, 1);
  image.Row(0)[0] = CtbColor(30, 20, 10);
  ASSERT_TRUE(CtbTDISaver().Save(&image, folder.File("one.iff")));
  const std::string expected =
      "FOR4" + Be32(4 + 12 + 40 + 32) + "CIMG" + "FVER" + Be32(4) + Be16(1) + Be16(1) + "TBHD" + Be32(32) +
      Be32(1) + Be32(1) + Be16(1) + Be16(1) + Be32(1) + Be16(0) + Be16(1) + Be32(0) + Be32(0) + Be32(0) +
      "FOR4" + Be32(4 + 20) + "TBMP" + "RGBA" + Be32(11) + Be16(0) + Be16(0) + Be16(0) + Be16(0) +
      Bytes({10, 20, 30, 0});
  EXPECT_EQ(ReadFileBytes(folder.File("one.iff")), expected);
}

TEST(IffSaver, RgbaPixelIsAlphaBlueGreenRed) {
  TempFolder folder;
  CtbImageT<CtbRGBA> image(1, 1);
  image.Row(0)[0] = CtbRGBA(3, 2, 1, 4);
  ASSERT_TRUE(CtbTDISaver().Save(&image, folder.File("one.iff")));
  const std::string bytes = ReadFileBytes(folder.File("one.iff"));
  ASSERT_EQ(bytes.size(), 96u);
  EXPECT_EQ(bytes.substr(92), Bytes({4, 1, 2, 3}));
  EXPECT_EQ(bytes.substr(44, 4), Be32(3));  // flags: RGB and alpha
}

// An independent reader (Python's struct module) walks the chunks the saver wrote and decodes the
// tile into the same samples as ours, for every pixel type.
TEST(IffSaver, IndependentReaderFindsTheLayout) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  TempFolder folder;
  const std::string script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
tree, header, tile = [], None, None
def walk(start, end, depth):
    global header, tile
    pos = start
    while pos + 8 <= end:
        tag, size = struct.unpack('>4sI', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        assert len(body) == size and pos + 8 + size <= end
        if tag == b'FOR4':
            tree.append('%s%s %d %s' % (' ' * depth, tag.decode(), size, body[:4].decode()))
            walk(pos + 12, pos + 8 + size, depth + 1)
        else:
            tree.append('%s%s %d' % (' ' * depth, tag.decode(), size))
            if tag == b'TBHD':
                header = struct.unpack('>IIHHIHHIII', body)
            if tag == b'RGBA':
                tile = (struct.unpack('>HHHH', body[:8]), body[8:])
        pos = (pos + 8 + size + 3) & ~3
    assert pos >= end
walk(0, len(data), 0)
w, h, num, den, flags, wide, tiles, compression, _, _ = header
channels = (3 if flags & 1 else 0) + (1 if flags & 2 else 0) or 1
(x1, y1, x2, y2), pixels = tile
assert (x1, y1, x2, y2) == (0, 0, w - 1, h - 1) and tiles == 1 and compression == 0
size = 2 if wide else 1
fmt = '>' + ('H' if wide else 'B') * channels
rows = []
for y in range(h):  # rows from the bottom
    row = b''
    for x in range(w):
        at = (y * w + x) * channels * size
        v = struct.unpack(fmt, pixels[at:at + channels * size])
        if channels == 3: v = (v[2], v[1], v[0])                # blue, green, red
        if channels == 4: v = (v[3], v[2], v[1], v[0])          # alpha, blue, green, red
        row += struct.pack('<' + ('H' if wide else 'B') * channels, *v)
    rows.insert(0, row)
print('\n'.join(tree))
print(w, h, flags, wide)
print(b''.join(rows).hex())
)";
  folder.Write("read.py", script);
  std::unique_ptr<CtbImage> images[] = {Pattern<CtbGrayT<unsigned char>>(5, 3), Pattern<CtbColor>(5, 3),
                                        Pattern<CtbRGBA>(5, 3), Pattern<CtbGrayT<unsigned short>>(5, 3),
                                        Pattern<CtbColor16>(5, 3), Pattern<CtbRGBA16>(5, 3)};
  for (auto& image : images) {
    ASSERT_TRUE(CtbTDISaver().Save(image.get(), folder.File("p.iff")));
    int status = 0;
    std::string out = RunCommand("python3 '" + folder.File("read.py") + "' '" + folder.File("p.iff") + "'", &status);
    ASSERT_EQ(status, 0) << out;
    const int p = image->GetChannelCount() * image->GetBitsPerChannel() / 8;
    const int tileSize = 8 + 15 * p, padded = (tileSize + 3) & ~3;
    const int flags = image->GetChannelCount() == 1 ? 0 : image->GetChannelCount() == 3 ? 1 : 3;
    std::string hex;
    for (char ch : Samples(*image)) {
      const char* digits = "0123456789abcdef";
      hex += digits[uint8_t(ch) >> 4], hex += digits[uint8_t(ch) & 15];
    }
    EXPECT_EQ(out, "FOR4 " + std::to_string(4 + 12 + 40 + 20 + padded) + " CIMG\n FVER 4\n TBHD 32\n FOR4 " +
                       std::to_string(12 + padded) + " TBMP\n  RGBA " + std::to_string(tileSize) + "\n5 3 " +
                       std::to_string(flags) + " " + (image->GetBitsPerChannel() == 16 ? "1" : "0") + "\n" +
                       hex + "\n");
  }
}

TEST(IffFiles, EveryPixelTypeRoundTrips) {
  TempFolder folder;
  std::unique_ptr<CtbImage> images[] = {Pattern<CtbGrayT<unsigned char>>(13, 7), Pattern<CtbColor>(13, 7),
                                        Pattern<CtbRGBA>(13, 7), Pattern<CtbGrayT<unsigned short>>(13, 7),
                                        Pattern<CtbColor16>(13, 7), Pattern<CtbRGBA16>(13, 7)};
  for (auto& image : images) {
    ASSERT_TRUE(CtbTDISaver().Save(image.get(), folder.File("t.iff")));
    std::unique_ptr<CtbImage> back = Load(folder.File("t.iff"));
    ASSERT_TRUE(back) << image->GetPixelType();
    ASSERT_EQ(back->GetPixelType(), image->GetPixelType());
    EXPECT_EQ(Samples(*back), Samples(*image)) << image->GetPixelType();
  }
}

TEST(IffSaver, RefusesWhatTheFileCannotHold) {
  TempFolder folder;
  CtbImageT<CtbGrayT<float>> floats(2, 2, true);
  CtbImageT<CtbGrayT<unsigned char>> wide(65537, 1, true);
  CtbImageT<CtbColor> empty(0, 0);
  EXPECT_FALSE(CtbTDISaver().Save(&floats, folder.File("f.iff")));
  EXPECT_FALSE(CtbTDISaver().Save(&wide, folder.File("w.iff")));
  EXPECT_FALSE(CtbTDISaver().Save(&empty, folder.File("e.iff")));
  EXPECT_FALSE(CtbTDISaver().Save(nullptr, folder.File("n.iff")));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  CtbImageT<CtbGrayT<unsigned char>> widest(65536, 1, true);
  EXPECT_TRUE(CtbTDISaver().Save(&widest, folder.File("widest.iff")));
}

TEST(IffLoader, RawRgbaTileIsUprightWithAlphaFirst) {
  TempFolder folder;
  // 1 x 2: the first tile row is the bottom row.
  std::string file = Form("CIMG", BitmapHeader(1, 2, 3, 0, 1) +
                                      Form("TBMP", Tile(0, 0, 0, 1, Bytes({40, 10, 20, 30, 41, 11, 21, 31}))));
  std::unique_ptr<CtbImage> image = Load(folder.Write("a.iff", file));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelRGBA);
  EXPECT_EQ(Values(Samples(*image)), (std::vector<int>{31, 21, 11, 41, 30, 20, 10, 40}));
}

// Chunks before the header, forms before the bitmap form and chunks in it that are no tiles are passed
// over; tiles may be raw or run-length encoded and each fills its own rectangle.
TEST(IffLoader, TilesRawAndRunLengthAmongOtherChunks) {
  TempFolder folder;
  const std::string raw = Tile(0, 0, 1, 1, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // Four planes (alpha, blue, green, red) of four bytes, each one repeat packet.
  const std::string packed = Tile(2, 0, 3, 1, Bytes({0x83, 90, 0x83, 91, 0x83, 92, 0x83, 93}));
  std::string file = Form("CIMG", Chunk("FVER", Be16(1) + Be16(1)) + Chunk("AUTH", "someone") +
                                      BitmapHeader(4, 2, 3, 0, 2, 1) + Form("ZBUF", Chunk("XXXX", "abc")) +
                                      Chunk("DATE", "today") +
                                      Form("TBMP", raw + Chunk("ZBUF", std::string(20, '\x7F')) + packed));
  std::unique_ptr<CtbImage> image = Load(folder.Write("m.iff", file));
  ASSERT_TRUE(image);
  // Top row: tile row 1 of both tiles; red, green, blue, alpha.
  EXPECT_EQ(Values(Samples(*image)),
            (std::vector<int>{12, 11, 10, 9, 16, 15, 14, 13, 93, 92, 91, 90, 93, 92, 91, 90,  //
                              4, 3, 2, 1, 8, 7, 6, 5, 93, 92, 91, 90, 93, 92, 91, 90}));
}

TEST(IffLoader, SixteenBitRunLengthPlanesCombineHighAndLowBytes) {
  TempFolder folder;
  // 4 x 1 colour, 16 bits: planes of four bytes: high blue, green, red, then low blue, green, red.
  const std::string planes = Bytes({0x03, 0x12, 0x34, 0x56, 0x78, 0x83, 0x9A, 0x83, 0xBC,  //
                                    0x03, 0x01, 0x02, 0x03, 0x04, 0x83, 0xDE, 0x83, 0xF0});
  std::string file = Form("CIMG", BitmapHeader(4, 1, 1, 1, 1, 1) + Form("TBMP", Tile(0, 0, 3, 0, planes)));
  std::unique_ptr<CtbImage> image = Load(folder.Write("w.iff", file));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor16);
  auto& colour = static_cast<CtbImageT<CtbColor16>&>(*image);
  EXPECT_EQ(colour.Row(0)[0], CtbColor16(0xBCF0, 0x9ADE, 0x1201));
  EXPECT_EQ(colour.Row(0)[3], CtbColor16(0xBCF0, 0x9ADE, 0x7804));
}

TEST(IffLoader, RunPastThePlaneEndsItWithoutError) {
  TempFolder folder;
  // A grey plane of 8 bytes: seven from the first packet; the second would give two more, so the
  // plane ends with its last byte untouched.
  std::string file = Form("CIMG", BitmapHeader(4, 2, 0, 0, 1, 1) +
                                      Form("TBMP", Tile(0, 0, 3, 1, Bytes({0x86, 50, 0x81, 60}))));
  std::unique_ptr<CtbImage> image = Load(folder.Write("o.iff", file));
  ASSERT_TRUE(image);
  EXPECT_EQ(Values(Samples(*image)), (std::vector<int>{50, 50, 50, 0, 50, 50, 50, 50}));
}

// Malformed chunk structures fail: chunks that claim more than their form or the file holds, headers
// or bitmap forms that never come, tiles outside the picture or fewer than announced.
TEST(IffLoader, MalformedStructuresFail) {
  TempFolder folder;
  const std::string tile = Tile(0, 0, 1, 0, Bytes({1, 2}));
  const std::string good = Form("CIMG", BitmapHeader(2, 1, 0, 0, 1) + Form("TBMP", tile));
  ASSERT_TRUE(Load(folder.Write("good.iff", good)));

  std::string oversized = good;
  oversized.replace(4, 4, Be32(0xFFFFFFF0));  // the image form claims far more than the file
  std::string inner = good;
  inner.replace(12 + 4, 4, Be32(200));  // the header claims more than its form
  const std::string cases[] = {
      oversized,
      inner,
      Form("CIMX", BitmapHeader(2, 1, 0, 0, 1) + Form("TBMP", tile)),                     // not an image
      Form("CIMG", Chunk("FVER", "1111") + Form("TBMP", tile)),                          // no header
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 1) + Form("TBMX", tile)),                    // no bitmap form
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 2) + Form("TBMP", tile)) + tile,             // a tile short
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 1) + Form("TBMP", Tile(1, 0, 2, 0, Bytes({1, 2})))),  // outside
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 1) + Form("TBMP", Tile(1, 0, 0, 0, Bytes({1, 2})))),  // reversed
      Form("CIMG", BitmapHeader(2, 1, 0, 2, 1) + Form("TBMP", tile)),                    // 3 bytes a channel
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 1, 2) + Form("TBMP", tile)),                 // unknown compression
      Form("CIMG", BitmapHeader(2, 1, 0, 0, 0) + Form("TBMP", "")),                      // no tiles
      Form("CIMG", BitmapHeader(60000, 60000, 3, 1, 1) + Form("TBMP", tile)),            // more than the file
      Form("CIMG", Chunk("TBHD", std::string(20, '\0')) + Form("TBMP", tile)),           // header too short
      // Run-length data that ends before the plane is full.
      Form("CIMG", BitmapHeader(4, 1, 0, 0, 1) + Form("TBMP", Tile(0, 0, 3, 0, Bytes({0x81, 9})))),
  };
  int n = 0;
  for (const std::string& bytes : cases) EXPECT_FALSE(Load(folder.Write("bad.iff", bytes))) << n++;
}

// Files cut anywhere fail; files with random damage end (with an image or null) inside their bounds.
TEST(IffLoader, TruncatedAndCorruptedFilesFailCleanly) {
  TempFolder folder;
  std::unique_ptr<CtbImage> image = Pattern<CtbRGBA16>(6, 5);
  ASSERT_TRUE(CtbTDISaver().Save(image.get(), folder.File("s.iff")));
  const std::string saved = ReadFileBytes(folder.File("s.iff"));
  const std::string packed =
      Form("CIMG", Chunk("FVER", "1111") + BitmapHeader(4, 2, 3, 0, 2, 1) +
                       Form("TBMP", Tile(0, 0, 1, 1, Bytes({0x83, 90, 0x83, 91, 0x83, 92, 0x83, 93})) +
                                        Chunk("ZBUF", "zzzz") +
                                        Tile(2, 0, 3, 1, Bytes({0x83, 1, 0x03, 2, 3, 4, 5, 0x83, 6, 0x83, 7}))));
  ASSERT_TRUE(Load(folder.Write("p.iff", packed)));
  for (const std::string& bytes : {saved, packed})
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(Load(folder.Write("cut.iff", bytes.substr(0, length)))) << length;

  CtbImageLoaderRegistry registry;
  uint32_t state = 7;
  for (const std::string& bytes : {saved, packed})
    for (int round = 0; round < 300; ++round)
      delete registry.Load(folder.Write("bad.iff", DamagedCopy(bytes, state, 3, 4)).c_str());
}

// A save that fails (here the file-size limit stops the writes) leaves the previous file as it was
// and nothing beside it.
TEST(IffSaver, FailedSaveKeepsThePreviousFile) {
  TempFolder folder;
  std::unique_ptr<CtbImage> small = Pattern<CtbColor>(3, 3), big = Pattern<CtbRGBA>(300, 300);
  CtbTDISaver saver;
  ExpectFailedSaveKeepsThePreviousFile(saver, small.get(), big.get(), folder.File("picture.iff"));
}

}  // namespace
