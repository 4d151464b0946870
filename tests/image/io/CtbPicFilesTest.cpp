// Softimage PIC files: what the saver writes byte for byte, what an independent reader finds in it,
// round trips of every pixel type, the packet layouts and encodings the loader reads, and damaged
// files failing cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbPicSaver.h"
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

// A picture header as the format lays it out: magic, version, comment, id, size, ratio, fields.
std::string Header(uint16_t width, uint16_t height, uint16_t fields = 3) {
  std::string h("\x53\x80\xF6\x34", 4);
  h += std::string("\x3F\x80\x00\x00", 4) + std::string(80, '\0') + "PICT" + Be16(width) + Be16(height) +
       std::string("\x3F\x80\x00\x00", 4) + Be16(fields) + Be16(0);
  return h;
}

// Packets: (chained, bits, type, channels) each.
std::string Packet(int chained, int bits, int type, int channels) {
  return std::string{char(chained), char(bits), char(type), char(channels)};
}

std::string Rgba(const CtbImage& image) { return OurPixels(const_cast<CtbImage&>(image), "rgba", 8); }

TEST(PicSaver, OneColourPixelIsHeaderPacketAndThreeBytes) {
  TempFolder folder;
  CtbImageT<CtbColor> image(1, 1);
  image.Row(0)[0] = CtbColor(10, 20, 30);
  ASSERT_TRUE(CtbPICTSaver().Save(&image, folder.File("one.pic")));
  std::string comment = "TAMBLoR" + std::string(73, '\0');
  std::string expected = std::string("\x53\x80\xF6\x34", 4) + std::string("\x3F\x80\x00\x00", 4) + comment +
                         "PICT" + Be16(1) + Be16(1) + std::string("\x3F\x80\x00\x00", 4) + Be16(3) + Be16(0) +
                         Packet(0, 8, 0, 0xE0) + "\x0A\x14\x1E";
  EXPECT_EQ(ReadFileBytes(folder.File("one.pic")), expected);
  EXPECT_EQ(expected.size(), 111u);
}

TEST(PicSaver, OneRgbaPixelPutsAlphaAfterTheColours) {
  TempFolder folder;
  CtbImageT<CtbRGBA> image(1, 1);
  image.Row(0)[0] = CtbRGBA(10, 20, 30, 40);
  ASSERT_TRUE(CtbPICTSaver().Save(&image, folder.File("one.pic")));
  std::string bytes = ReadFileBytes(folder.File("one.pic"));
  ASSERT_EQ(bytes.size(), 116u);
  EXPECT_EQ(bytes.substr(104), Packet(1, 8, 0, 0xE0) + Packet(0, 8, 0, 0x10) + "\x0A\x14\x1E\x28");
}

// An independent reader (Python's struct module) parses what the saver wrote.
TEST(PicSaver, IndependentReaderFindsTheLayout) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  TempFolder folder;
  std::unique_ptr<CtbImage> image = Pattern<CtbRGBA>(5, 3);
  ASSERT_TRUE(CtbPICTSaver().Save(image.get(), folder.File("p.pic")));
  const std::string script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
magic, version, comment, ident, w, h, ratio, fields, pad = struct.unpack('>4sf80s4sHHfHH', data[:104])
assert magic == bytes([0x53, 0x80, 0xF6, 0x34])
print(version, comment.rstrip(b'\0').decode(), ident.decode(), w, h, ratio, fields, pad)
pos, packets = 104, []
while True:
    chained, bits, kind, channels = struct.unpack('>BBBB', data[pos:pos + 4])
    pos += 4
    packets.append((bits, kind, channels))
    if not chained:
        break
print(packets)
out = []
for y in range(h):
    for bits, kind, channels in packets:
        n = 3 if channels == 0xE0 else 1
        out.append(data[pos:pos + w * n].hex())
        pos += w * n
print(' '.join(out))
print(len(data) - pos)
)";
  folder.Write("read.py", script);
  int status = 0;
  std::string out = RunCommand("python3 '" + folder.File("read.py") + "' '" + folder.File("p.pic") + "'", &status);
  ASSERT_EQ(status, 0) << out;
  // Each row: the red-green-blue triples, then the alphas.
  std::string rows;
  auto& rgba = static_cast<CtbImageT<CtbRGBA>&>(*image);
  const char* hex = "0123456789abcdef";
  auto put = [&](uint8_t v) { rows += hex[v >> 4], rows += hex[v & 15]; };
  for (int y = 0; y < 3; ++y) {
    if (y) rows += ' ';
    for (int x = 0; x < 5; ++x) put(rgba.Row(y)[x].red), put(rgba.Row(y)[x].green), put(rgba.Row(y)[x].blue);
    rows += ' ';
    for (int x = 0; x < 5; ++x) put(rgba.Row(y)[x].alpha);
  }
  EXPECT_EQ(out, "1.0 TAMBLoR PICT 5 3 1.0 3 0\n[(8, 0, 224), (8, 0, 16)]\n" + rows + "\n0\n");
}

// Every pixel type reads back as the colour or RGBA image the saver made of it.
TEST(PicFiles, EveryPixelTypeRoundTrips) {
  TempFolder folder;
  struct Case {
    std::unique_ptr<CtbImage> image;
    PixelTypeId loaded;
  };
  Case cases[] = {{Pattern<CtbGrayT<unsigned char>>(7, 5), kPixelColor},
                  {Pattern<CtbColor>(7, 5), kPixelColor},
                  {Pattern<CtbRGBA>(7, 5), kPixelRGBA},
                  {Pattern<CtbGrayT<unsigned short>>(7, 5), kPixelColor},
                  {Pattern<CtbColor16>(7, 5), kPixelColor},
                  {Pattern<CtbRGBA16>(7, 5), kPixelRGBA}};
  for (const Case& c : cases) {
    const std::string path = folder.File("t.pic");
    ASSERT_TRUE(CtbPICTSaver().Save(c.image.get(), path)) << c.image->GetPixelType();
    std::unique_ptr<CtbImage> back = Load(path);
    ASSERT_TRUE(back) << c.image->GetPixelType();
    ASSERT_EQ(back->GetPixelType(), c.loaded);
    std::unique_ptr<CtbImage> expected(imageio::ConvertedCopy(*c.image, c.loaded));
    EXPECT_EQ(Rgba(*back), Rgba(*expected)) << c.image->GetPixelType();
  }
  // A grey image is saved with equal red, green and blue.
  auto grey = Pattern<CtbGrayT<unsigned char>>(3, 1);
  ASSERT_TRUE(CtbPICTSaver().Save(grey.get(), folder.File("g.pic")));
  std::string bytes = ReadFileBytes(folder.File("g.pic"));
  const unsigned char* g = grey->GetRows()[0];
  EXPECT_EQ(bytes.substr(108), std::string({char(g[0]), char(g[0]), char(g[0]), char(g[1]), char(g[1]),
                                            char(g[1]), char(g[2]), char(g[2]), char(g[2])}));
}

TEST(PicSaver, RefusesWhatThePictureCannotHold) {
  TempFolder folder;
  CtbImageT<CtbGrayT<float>> floats(2, 2, true);
  CtbImageT<CtbGrayT<unsigned char>> wide(65536, 1, true);
  EXPECT_FALSE(CtbPICTSaver().Save(&floats, folder.File("f.pic")));
  EXPECT_FALSE(CtbPICTSaver().Save(&wide, folder.File("w.pic")));
  EXPECT_FALSE(CtbPICTSaver().Save(nullptr, folder.File("n.pic")));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  // A picture without rows is its header and packet alone.
  CtbImageT<CtbColor> empty(4, 0);
  ASSERT_TRUE(CtbPICTSaver().Save(&empty, folder.File("e.pic")));
  EXPECT_EQ(ReadFileBytes(folder.File("e.pic")).size(), 108u);
}

struct LayoutCase {
  const char* name;
  std::string packets;
  std::string pixels;  // one row of two pixels
  PixelTypeId type;
  std::vector<int> rgba;  // red, green, blue(, alpha) of both pixels
};

class PicLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PicLayouts, PacketsPlaceTheirChannels) {
  TempFolder folder;
  const LayoutCase& c = GetParam();
  std::unique_ptr<CtbImage> image = Load(folder.Write("l.pic", Header(2, 1) + c.packets + c.pixels));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), c.type);
  std::string got = OurPixels(*image, c.type == kPixelRGBA ? "rgba" : "rgb", 8);
  std::vector<int> values;
  for (char ch : got) values.push_back(uint8_t(ch));
  EXPECT_EQ(values, c.rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Pic, PicLayouts,
    ::testing::Values(
        LayoutCase{"rgb", Packet(0, 8, 0, 0xE0), "\x01\x02\x03\x04\x05\x06", kPixelColor, {1, 2, 3, 4, 5, 6}},
        LayoutCase{"rgb_alpha", Packet(1, 8, 0, 0xE0) + Packet(0, 8, 0, 0x10), "\x01\x02\x03\x04\x05\x06\x07\x08",
                   kPixelRGBA, {1, 2, 3, 7, 4, 5, 6, 8}},
        LayoutCase{"separate", Packet(1, 8, 0, 0x80) + Packet(1, 8, 0, 0x40) + Packet(0, 8, 0, 0x20),
                   "\x01\x02\x03\x04\x05\x06", kPixelColor, {1, 3, 5, 2, 4, 6}},
        LayoutCase{"blue_first", Packet(1, 8, 0, 0x20) + Packet(0, 8, 0, 0xC0), "\x01\x02\x03\x04\x05\x06",
                   kPixelColor, {3, 4, 1, 5, 6, 2}},
        // Mixed run-length: a repeat (count byte above 128) and a literal run (below 128).
        LayoutCase{"mixed", Packet(1, 8, 2, 0xE0) + Packet(0, 8, 0, 0x10),
                   std::string("\x81\xFF\xFF\xFF", 4) + "\x09\x08", kPixelRGBA, {255, 255, 255, 9, 255, 255, 255, 8}},
        LayoutCase{"mixed_literal", Packet(0, 8, 2, 0xE0), std::string("\x01\x01\x02\x03\xFF\xFE\xFD", 7),
                   kPixelColor, {1, 2, 3, 255, 254, 253}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PicLoader, LongRunRepeatsOnePixel) {
  TempFolder folder;
  // 300 pixels from one run: code 128, then the count 300 big-endian, then the pixel.
  std::string file = Header(300, 1) + Packet(0, 8, 2, 0xE0) + std::string("\x80\x01\x2C\xFF\x00\x7F", 6);
  std::unique_ptr<CtbImage> image = Load(folder.Write("long.pic", file));
  ASSERT_TRUE(image);
  auto& colour = static_cast<CtbImageT<CtbColor>&>(*image);
  for (int x = 0; x < 300; ++x) ASSERT_EQ(colour.Row(0)[x], CtbColor(255, 0, 127)) << x;
}

TEST(PicLoader, ProbeRefusesWhatItCannotPlace) {
  TempFolder folder;
  const std::string pixels(6, '\x11');
  const std::string files[] = {
      Header(2, 1, 1) + Packet(0, 8, 0, 0xE0) + pixels,                          // odd field only
      Header(2, 1) + Packet(0, 16, 0, 0xE0) + pixels + pixels,                   // 16 bits per channel
      Header(2, 1) + Packet(1, 8, 0, 0xE0) + Packet(0, 8, 0, 0x80) + pixels,    // red twice
      Header(2, 1) + Packet(1, 8, 0, 0xC0) + Packet(0, 8, 0, 0x10) + pixels,    // no blue
      Header(2, 1) + Packet(1, 8, 0, 0xE0),                                      // chain cut short
      Header(2, 1).substr(0, 100),                                               // header cut short
  };
  CtbImageLoaderRegistry registry;
  CptbLoader* pic = registry.LoaderAt(1);
  ASSERT_TRUE(pic);
  for (const std::string& bytes : files) {
    const std::string path = folder.Write("r.pic", bytes);
    FILE* file = fopen(path.c_str(), "rb");
    unsigned char header[256] = {};
    ASSERT_EQ(fread(header, 1, 4, file), 4u);
    EXPECT_FALSE(pic->Probe(file, header, path.c_str()));
    fclose(file);
  }
}

// A file that ends inside its pixels fails, whatever the encoding; so does a run that would reach past
// its section, and a header that claims more rows than the file holds.
TEST(PicLoader, ShortAndDamagedFilesFail) {
  TempFolder folder;
  std::unique_ptr<CtbImage> image = Pattern<CtbRGBA>(9, 6);
  ASSERT_TRUE(CtbPICTSaver().Save(image.get(), folder.File("raw.pic")));
  const std::string raw = ReadFileBytes(folder.File("raw.pic"));
  // Two runs a row: 5 pixels repeated, then 4 literal ones; alpha raw.
  std::string rle = Header(9, 6) + Packet(1, 8, 2, 0xE0) + Packet(0, 8, 0, 0x10);
  for (int y = 0; y < 6; ++y) rle += std::string("\x84\x01\x02\x03\x03", 5) + std::string(12, char(y)) + std::string(9, '\x40');
  ASSERT_TRUE(Load(folder.Write("rle.pic", rle)));
  for (const std::string& bytes : {raw, rle})
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(Load(folder.Write("cut.pic", bytes.substr(0, length)))) << length;

  std::string overrun = rle;
  overrun[112] = char(0x85);  // six pixels in the first run, then four literals: ten in a row of nine
  EXPECT_FALSE(Load(folder.Write("over.pic", overrun)));
  EXPECT_FALSE(Load(folder.Write("tall.pic", Header(60000, 60000) + Packet(0, 8, 0, 0xE0) + std::string(64, '\0'))));
  EXPECT_FALSE(Load(folder.Write("packed.pic", Header(60000, 60000) + Packet(0, 8, 2, 0xE0) + std::string(64, '\0'))));

  // Random damage: every load ends, with an image or null, inside the file's bounds (ASan watches).
  CtbImageLoaderRegistry registry;
  uint32_t state = 99;
  for (const std::string& bytes : {raw, rle})
    for (int round = 0; round < 200; ++round)
      delete registry.Load(folder.Write("bad.pic", DamagedCopy(bytes, state, 4, 104)).c_str());
}

// A save that fails (here the file-size limit stops the writes) leaves the previous file as it was
// and nothing beside it.
TEST(PicSaver, FailedSaveKeepsThePreviousFile) {
  TempFolder folder;
  std::unique_ptr<CtbImage> small = Pattern<CtbColor>(3, 3), big = Pattern<CtbRGBA>(300, 300);
  CtbPICTSaver saver;
  ExpectFailedSaveKeepsThePreviousFile(saver, small.get(), big.get(), folder.File("picture.pic"));
}

}  // namespace
