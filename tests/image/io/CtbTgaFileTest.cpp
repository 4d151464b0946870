// TGA files: the loader's decoders, orientations and colour maps, the saver's byte layout and
// run-length packets, round trips of every pixel type, agreement with ImageMagick (and ffmpeg) both
// ways, and files that end early or are damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbTgaLoader.h"
#include "image/io/CtbTgaSaver.h"
#include "tests/image/io/FormatFileTestSupport.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using formattest::Le16;
using formattest::LoadBytes;
using formattest::LoadRegionOf;
using formattest::Pattern;
using formattest::PixelBytes;
using imagefiletest::Convert;
using imagefiletest::HaveMagick;
using imagefiletest::Magick;
using imagefiletest::OurPixels;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// The defaults describe a file with no colour map. first is the index value that the map's entry 0
// answers to, length counts entries and bits is the size of one entry.
struct MapSpec {
  uint16_t first = 0;
  uint16_t length = 0;
  uint8_t bits = 0;
};

// Builds the 18 header bytes in file order, with multi-byte fields low byte first. It writes
// lengths but no payload, so a caller that passes idLength or a map must append the ID first, then
// the map, then the pixels. The image type lands at offset 2, which the probe test overwrites in
// its buffer.
std::string TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor,
                      MapSpec map = {}, uint8_t idLength = 0) {
  std::string out;
  out += char(idLength);
  // The has-a-map flag follows from the length alone, so {0, 0, 24} yields a colour-mapped image
  // type with the flag clear and an entry size still set.
  out += char(map.length ? 1 : 0);
  out += char(type);
  out += Le16(map.first) + Le16(map.length) + char(map.bits);
  // The first two words are the picture's x and y origin, kept at zero; width and height follow.
  out += Le16(0) + Le16(0) + Le16(w) + Le16(h);
  out += char(depth);
  out += char(descriptor);
  return out;
}

// Takes red, green, blue but emits them in the file's order, so Bgr(255, 0, 0) is the bytes 00 00
// FF. The brace list keeps zero bytes that a string literal would stop at.
std::string Bgr(uint8_t r, uint8_t g, uint8_t b) { return std::string{char(b), char(g), char(r)}; }

// The cast is unchecked: the image must really hold CtbColor pixels, which is why tests assert
// GetPixelType() before calling it. Row 0 is the top of the picture.
CtbColor ColourAt(CtbImage& image, int x, int y) { return static_cast<CtbImageT<CtbColor>&>(image).Row(y)[x]; }

// ImageMagick keeps a TGA file's rows in stored order and notes the orientation; -auto-orient
// turns them into the picture the header describes.
std::string MagickUpright(const std::string& path, const std::string& map) {
  // A failed command is turned into an empty string, so callers see missing output rather than a
  // partial picture.
  int status = 0;
  std::string out = RunCommand(Convert() + " '" + path + "' -auto-orient -depth 8 " + map + ":-", &status);
  return status == 0 ? out : std::string();
}

// Bit 0x20 of the descriptor means the top row is stored first, and bit 0x10 means columns run
// right to left. The four cases store one picture in four different ways, so the same four colour
// checks must hold for them all. Four distinct colours make any swapped axis show.
TEST(TgaLoader, RowOrderAndColumnOrderFollowTheDescriptor) {
  TempFolder folder;
  // A 2 x 2 picture: top row red, green; bottom row blue, white.
  const std::string top = Bgr(255, 0, 0) + Bgr(0, 255, 0), bottom = Bgr(0, 0, 255) + Bgr(255, 255, 255);
  const std::string topMirrored = Bgr(0, 255, 0) + Bgr(255, 0, 0);
  const std::string bottomMirrored = Bgr(255, 255, 255) + Bgr(0, 0, 255);
  const struct {
    uint8_t descriptor;
    std::string data;
  } cases[] = {{0x00, bottom + top},
               {0x20, top + bottom},
               {0x10, bottomMirrored + topMirrored},
               {0x30, topMirrored + bottomMirrored}};
  for (const auto& c : cases) {
    std::unique_ptr<CtbImage> image = LoadBytes(folder, "o.tga", TgaHeader(2, 2, 2, 24, c.descriptor) + c.data);
    ASSERT_TRUE(image) << int(c.descriptor);
    ASSERT_EQ(image->GetPixelType(), kPixelColor);
    EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(255, 0, 0)) << int(c.descriptor);
    EXPECT_EQ(ColourAt(*image, 1, 0), CtbColor(0, 255, 0)) << int(c.descriptor);
    EXPECT_EQ(ColourAt(*image, 0, 1), CtbColor(0, 0, 255)) << int(c.descriptor);
    EXPECT_EQ(ColourAt(*image, 1, 1), CtbColor(255, 255, 255)) << int(c.descriptor);
  }
}

TEST(TgaLoader, PixelDepthsBecomeTheirImageTypes) {
  TempFolder folder;
  // 16-bit words: 0x7FFF is white, 0x0421 has 1 in every 5-bit channel (8 after widening), bit 15
  // is ignored; red is in bits 10-14.
  std::unique_ptr<CtbImage> image =
      LoadBytes(folder, "16.tga", TgaHeader(2, 4, 1, 16, 0) + Le16(0x7FFF) + Le16(0x0421) + Le16(0xFC00) + Le16(0x801F));
  // 0xFC00 and 0x801F both have bit 15 set, yet must come out as plain red and plain blue. A
  // channel of 31 widens to 255, not 248.
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor);
  EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(255, 255, 255));
  EXPECT_EQ(ColourAt(*image, 1, 0), CtbColor(8, 8, 8));
  EXPECT_EQ(ColourAt(*image, 2, 0), CtbColor(255, 0, 0));
  EXPECT_EQ(ColourAt(*image, 3, 0), CtbColor(0, 0, 255));

  // Descriptor 8 declares eight alpha bits. The stored order is blue 1, green 2, red 3, alpha 4,
  // hence CtbRGBA(3, 2, 1, 4).
  image = LoadBytes(folder, "32.tga", TgaHeader(2, 1, 1, 32, 8) + std::string("\x01\x02\x03\x04", 4));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelRGBA);
  EXPECT_EQ(static_cast<CtbImageT<CtbRGBA>&>(*image).Row(0)[0], CtbRGBA(3, 2, 1, 4));

  image = LoadBytes(folder, "g.tga", TgaHeader(3, 3, 1, 8, 0) + "\x05\x80\xFF");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelGray8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image->GetRows()[0]), 3), "\x05\x80\xFF");

  // Depths that do not fit the image type have no decoder: refused rather than made of no pixels.
  EXPECT_FALSE(LoadBytes(folder, "g16.tga", TgaHeader(3, 1, 1, 16, 0) + Le16(7)));
  // These files carry all the bytes their headers call for, so a null result comes from the depth
  // and not from data running out.
  EXPECT_FALSE(LoadBytes(folder, "m16.tga", TgaHeader(1, 1, 1, 16, 0, {0, 1, 24}) + Bgr(1, 2, 3) + Le16(0)));
  EXPECT_FALSE(LoadBytes(folder, "c8.tga", TgaHeader(2, 1, 1, 8, 0) + "\x01"));
  EXPECT_FALSE(LoadBytes(folder, "c15.tga", TgaHeader(2, 1, 1, 15, 0) + Le16(1)));
}

// An index is looked up at index minus first: with first 10, the byte 0x0B picks entry 1, which is
// (40, 50, 60). The last two pixels sit just outside the map on either side.
TEST(TgaLoader, ColourMapsHonourTheirFirstEntryAndEntrySize) {
  TempFolder folder;
  // Three 24-bit entries standing for indexes 10, 11 and 12.
  const std::string map24 = Bgr(10, 20, 30) + Bgr(40, 50, 60) + Bgr(70, 80, 90);
  std::unique_ptr<CtbImage> image =
      LoadBytes(folder, "m.tga", TgaHeader(1, 5, 1, 8, 0, {10, 3, 24}) + map24 + "\x0A\x0B\x0C\x09\x0D");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor);
  EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(10, 20, 30));
  EXPECT_EQ(ColourAt(*image, 1, 0), CtbColor(40, 50, 60));
  EXPECT_EQ(ColourAt(*image, 2, 0), CtbColor(70, 80, 90));
  // Indexes outside the map give black, never memory past the map.
  EXPECT_EQ(ColourAt(*image, 3, 0), CtbColor(0, 0, 0));
  // Index 13 gives 13 - 10 = 3, the first position past a three-entry map. Index 9 falls one below
  // the start, where an unsigned subtraction would wrap to a huge offset.
  EXPECT_EQ(ColourAt(*image, 4, 0), CtbColor(0, 0, 0));

  // 32-bit entries lose their alpha; 16-bit entries widen like 16-bit pixels.
  image = LoadBytes(folder, "m32.tga", TgaHeader(1, 1, 1, 8, 0, {0, 1, 32}) + std::string("\x01\x02\x03\x04\x00", 5));
  ASSERT_TRUE(image);
  EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(3, 2, 1));
  // The indexes are 1 then 0, so the second entry, 0x7C00, shows up first as red. The explicit
  // length of 2 keeps the zero index, which would otherwise end the literal.
  image = LoadBytes(folder, "m16.tga", TgaHeader(1, 2, 1, 8, 0, {0, 2, 16}) + Le16(0x0421) + Le16(0x7C00) + std::string("\x01\x00", 2));
  ASSERT_TRUE(image);
  EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(255, 0, 0));
  EXPECT_EQ(ColourAt(*image, 1, 0), CtbColor(8, 8, 8));

  // A map of no entries, and entry sizes the loader cannot read, are refused.
  EXPECT_FALSE(LoadBytes(folder, "m0.tga", TgaHeader(1, 1, 1, 8, 0, {0, 0, 24}) + std::string(1, '\0')));
  // Two one-byte entries and an index are all present, so it is the 8-bit entry size that gets
  // refused.
  EXPECT_FALSE(LoadBytes(folder, "m8.tga", TgaHeader(1, 1, 1, 8, 0, {0, 2, 8}) + std::string("\x01\x02\x00", 3)));
  // A true-colour file skips a map it carries.
  image = LoadBytes(folder, "skip.tga", TgaHeader(2, 1, 1, 24, 0, {0, 2, 24}) + Bgr(9, 9, 9) + Bgr(8, 8, 8) + Bgr(1, 2, 3));
  ASSERT_TRUE(image);
  // If the six map bytes were not stepped over, this pixel would read (9, 9, 9).
  EXPECT_EQ(ColourAt(*image, 0, 0), CtbColor(1, 2, 3));
}

// 255 is the longest ID the one-byte length can state, and a length read as a signed char would
// turn it into -1. The filler 'x' bytes differ from both pixels, so a wrong offset is visible.
TEST(TgaLoader, ImageIdIsSkipped) {
  TempFolder folder;
  std::unique_ptr<CtbImage> image =
      LoadBytes(folder, "id.tga", TgaHeader(3, 2, 1, 8, 0, {}, 255) + std::string(255, 'x') + "\x11\x22");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetRows()[0][0], 0x11);
  EXPECT_EQ(image->GetRows()[0][1], 0x22);
}

// In a packet's first byte the top bit marks a run and the low seven bits hold the count less one.
// 0x83 is therefore a run of 3 + 1 = 4 pixels and 0x01 a raw packet of two. The decoder has to
// carry what is left of a packet into the next row.
TEST(TgaLoader, RunLengthPacketsContinueAcrossRows) {
  TempFolder folder;
  // 3 x 2 grey, bottom row first: a run of four 7s covers the bottom row and the start of the top
  // row, then a raw packet of two values ends it.
  std::unique_ptr<CtbImage> image = LoadBytes(folder, "rle.tga", TgaHeader(11, 3, 2, 8, 0) + "\x83\x07\x01\x08\x09");
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image->GetRows()[1]), 3), "\x07\x07\x07");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image->GetRows()[0]), 3), "\x07\x08\x09");
  // A run-length colour-mapped file reads its indexes through the map.
  image = LoadBytes(folder, "rlem.tga", TgaHeader(9, 2, 1, 8, 0, {1, 1, 24}) + Bgr(5, 6, 7) + "\x81\x01");
  // 0x81 repeats index 1 twice. The map's first index is 1, so that is entry 0 and not a miss.
  ASSERT_TRUE(image);
  EXPECT_EQ(ColourAt(*image, 1, 0), CtbColor(5, 6, 7));
}

// Each short file stops inside a different part. The raw file has 11 of the 12 pixel bytes, the
// first run-length file covers 3 of 4 pixels, and the second breaks off inside the colour of its
// run. The others lack map entries, ID bytes or the last header byte.
TEST(TgaLoader, FilesThatEndEarlyGiveNull) {
  TempFolder folder;
  EXPECT_FALSE(LoadBytes(folder, "raw.tga", TgaHeader(2, 2, 2, 24, 0) + std::string(11, '\x01')));
  EXPECT_FALSE(LoadBytes(folder, "rle.tga", TgaHeader(10, 2, 2, 24, 0) + "\x82" + Bgr(1, 2, 3)));
  EXPECT_FALSE(LoadBytes(folder, "run.tga", TgaHeader(10, 2, 2, 24, 0) + "\x83\x01\x02"));
  EXPECT_FALSE(LoadBytes(folder, "map.tga", TgaHeader(1, 1, 1, 8, 0, {0, 4, 24}) + Bgr(1, 2, 3)));
  EXPECT_FALSE(LoadBytes(folder, "id.tga", TgaHeader(3, 1, 1, 8, 0, {}, 40) + "abc"));
  EXPECT_FALSE(LoadBytes(folder, "header.tga", TgaHeader(2, 2, 2, 24, 0).substr(0, 17)));
  // A header that claims far more pixels than the file can hold is refused before allocating.
  EXPECT_FALSE(LoadBytes(folder, "huge.tga", TgaHeader(2, 65535, 65535, 32, 0) + std::string(64, '\0')));
  // A run packet of 32-bit pixels takes 5 bytes and yields at most 128 pixels, so 64 bytes hold 12
  // whole packets, or 1536 pixels, against the 4294836225 claimed. The size check for run-length
  // files has to allow for that expansion.
  EXPECT_FALSE(LoadBytes(folder, "hugerle.tga", TgaHeader(10, 65535, 65535, 32, 0) + std::string(64, '\xFF')));
}

// Probe is a loose test, so a positive answer does not promise that Load succeeds. The text file
// passes for type 2, but its first byte, 'a', claims a 97-byte ID in a file of 39 bytes.
TEST(TgaLoader, ProbeTakesTheFooterOrTheImageType) {
  TempFolder folder;
  // Any file with a small third byte is taken as TGA and decoded as one, even when it is not.
  EXPECT_FALSE(LoadBytes(folder, "text.txt", "ab\x02 is not a picture at all, just words"));
  // An unknown image type is accepted when the file ends with the TGA 2.0 footer, and then fails.
  std::string odd = TgaHeader(32, 1, 1, 24, 0) + Bgr(1, 2, 3) + formattest::Le32(0) + formattest::Le32(0) +
                    std::string("TRUEVISION-XFILE.\0", 18);
  TGALoader loader;
  FILE* file = fopen(folder.Write("odd.tga", odd).c_str(), "rb");
  ASSERT_TRUE(file);
  // The buffer is larger than either file, so fread comes back short and its count must equal the
  // whole file size.
  unsigned char header[256] = {};
  ASSERT_EQ(fread(header, 1, sizeof header, file), odd.size());
  EXPECT_TRUE(loader.Probe(file, header, "odd.tga"));
  // The unique_ptr takes over whatever Load returns, so an unexpected image is freed even when the
  // check fails.
  EXPECT_FALSE(std::unique_ptr<CtbImage>(loader.Load(file)));
  fclose(file);
  // Without the footer, the image type alone decides.
  const std::string plain = TgaHeader(4, 1, 1, 24, 0) + Bgr(1, 2, 3);
  file = fopen(folder.Write("plain.bin", plain).c_str(), "rb");
  ASSERT_TRUE(file);
  // The buffer must be cleared because this file is 21 bytes and the previous one was 47. Bytes 21
  // to 46 would otherwise still hold the old footer.
  std::fill(std::begin(header), std::end(header), 0);
  ASSERT_EQ(fread(header, 1, sizeof header, file), plain.size());
  EXPECT_FALSE(loader.Probe(file, header, "plain.bin"));
  // Only the buffer changes; the file on disk still says type 4. Probe therefore judges the type
  // from the header bytes it is handed.
  header[2] = 10;
  EXPECT_TRUE(loader.Probe(file, header, "plain.bin"));
  fclose(file);
}

// Region loading must find the right bytes for any stored order, so each file is loaded whole,
// cropped in memory and compared with the region read straight from disk.
TEST(TgaLoader, RegionsEqualCropsOfTheWholeImage) {
  TempFolder folder;
  std::unique_ptr<CtbImage> colour = Pattern(kPixelColor, 9, 7, 5);
  std::string rows;  // bottom row first
  // Pixel memory goes into the file as it is: 9 pixels of 3 bytes make 27, with no row padding.
  // This relies on CtbColor being laid out blue, green, red, like the file.
  for (int y = 6; y >= 0; --y) rows.append(reinterpret_cast<char*>(colour->GetRows()[y]), 27);
  // The same picture stored in each of the four orders, and a colour-mapped file.
  std::vector<std::string> files;
  files.push_back(folder.Write("b.tga", TgaHeader(2, 9, 7, 24, 0) + rows));
  std::string topFirst;
  for (int y = 0; y < 7; ++y) topFirst.append(reinterpret_cast<char*>(colour->GetRows()[y]), 27);
  files.push_back(folder.Write("t.tga", TgaHeader(2, 9, 7, 24, 0x20) + topFirst));
  std::string mirrored;
  // Descriptor 0x10 keeps the bottom row first but reverses the columns, so whole pixels are
  // copied from x = 8 down to 0, leaving the byte order inside a pixel alone.
  for (int y = 6; y >= 0; --y)
    for (int x = 8; x >= 0; --x) mirrored.append(reinterpret_cast<char*>(colour->GetRows()[y]) + 3 * x, 3);
  files.push_back(folder.Write("m.tga", TgaHeader(2, 9, 7, 24, 0x10) + mirrored));
  std::string map;
  for (int i = 0; i < 200; ++i) map += Bgr(uint8_t(i), uint8_t(3 * i), uint8_t(255 - i));
  std::string indexes;
  // The 63 indexes are one per pixel of the 9 x 7 picture and stay within 5 to 204, the range the
  // map covers. As 37 and 200 share no factor, no index repeats, and a region taken from the wrong
  // place cannot match by chance.
  for (int i = 0; i < 63; ++i) indexes += char(5 + (i * 37) % 200);
  files.push_back(folder.Write("map.tga", TgaHeader(1, 9, 7, 8, 0x20, {5, 200, 24}) + map + indexes));
  ASSERT_TRUE(CtbTGASaver(true).Save(colour.get(), folder.File("rle.tga")));
  files.push_back(folder.File("rle.tga"));

  for (const std::string& path : files) {
    std::unique_ptr<CtbImage> whole(imagefiletest::Load(path));
    ASSERT_TRUE(whole) << path;
    // The mapped file holds a picture of its own, so it is checked only against its own crops.
    if (path.find("map") == std::string::npos) {
      EXPECT_EQ(PixelBytes(*whole), PixelBytes(*colour)) << path;
    }
    struct Rect { int x, y, w, h; };
    // The rectangles are the full image, an inner part, the single last pixel, and two full-width
    // rows.
    for (Rect r : {Rect{0, 0, 9, 7}, Rect{2, 1, 4, 5}, Rect{8, 6, 1, 1}, Rect{0, 3, 9, 2}}) {
      std::unique_ptr<CtbImage> region = LoadRegionOf(path, r.x, r.y, r.w, r.h);
      ASSERT_TRUE(region) << path;
      std::unique_ptr<CtbImage> crop(whole->Crop(r.x, r.y, r.w, r.h));
      EXPECT_EQ(PixelBytes(*region), PixelBytes(*crop)) << path << " " << r.x << "," << r.y;
    }
    // Raw files refuse a rectangle that leaves the image.
    if (path.find("rle") == std::string::npos) {
      // Columns 5 to 9 are asked for, but the last column is 8, so the rectangle overshoots by
      // one.
      EXPECT_FALSE(LoadRegionOf(path, 5, 0, 5, 1)) << path;
    }
  }
}

// Pins the exact bytes of a small file, then reads part of them back through the loader. The parts
// are 18 header bytes, 2 x 2 x 4 = 16 pixel bytes, a 495-byte extension area and a 26-byte footer,
// 555 in all.
TEST(TgaSaver, RawRgbaLayoutHeaderExtensionAndFooter) {
  TempFolder folder;
  CtbImageT<CtbRGBA> image(2, 2);
  image.Row(0)[0] = CtbRGBA(1, 2, 3, 4);
  image.Row(0)[1] = CtbRGBA(5, 6, 7, 8);
  image.Row(1)[0] = CtbRGBA(9, 10, 11, 12);
  image.Row(1)[1] = CtbRGBA(13, 14, 15, 16);
  // Taken ahead of the save to compare with the stored stamp. Minutes and seconds are left
  // unchecked below, since the clock can tick in between.
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(CtbTGASaver().Save(&image, folder.File("a.tga")));
  const std::string bytes = ReadFileBytes(folder.File("a.tga"));
  ASSERT_EQ(bytes.size(), 555u);
  EXPECT_EQ(bytes.substr(0, 18), TgaHeader(2, 2, 2, 32, 8));
  // Bottom row first, blue-green-red-alpha.
  EXPECT_EQ(bytes.substr(18, 16), std::string("\x0B\x0A\x09\x0C\x0F\x0E\x0D\x10\x03\x02\x01\x04\x07\x06\x05\x08", 16));
  // The area starts at 18 + 16 = 34, the offset the footer must name.
  const std::string ext = bytes.substr(34, 495);
  EXPECT_EQ(ext.substr(0, 2), Le16(495));
  EXPECT_EQ(ext.substr(2, 365), std::string(365, '\0'));
  // Bytes 367 to 378 are passed over here. They hold the date and time as six 16-bit words, which
  // vary from run to run and are checked through the loader instead.
  EXPECT_EQ(ext.substr(379, 47), std::string(47, '\0'));
  EXPECT_EQ(ext.substr(426, 41), "TAMBLoR" + std::string(34, '\0'));
  EXPECT_EQ(ext.substr(467, 3), Le16(100) + " ");
  EXPECT_EQ(ext.substr(470, 25), std::string(4, '\0') + Le16(1) + Le16(1) + Le16(1000) + Le16(1000) +
                                     std::string(12, '\0') + "\x03");
  // The footer begins at 34 + 495 = 529. Its first word points to the extension area, and the zero
  // after it says there is no developer area. The signature's 18 bytes include the dot and the
  // closing zero.
  EXPECT_EQ(bytes.substr(529), formattest::Le32(34) + formattest::Le32(0) + std::string("TRUEVISION-XFILE.\0", 18));

  // The loader reads the extension area back; its date is the local date of the save.
  TGALoader loader;
  FILE* file = fopen(folder.File("a.tga").c_str(), "rb");
  ASSERT_TRUE(file);
  // Works on a freshly opened file, with no Probe or Load call on this loader first.
  ASSERT_TRUE(loader.ReadExtensionArea(file));
  fclose(file);
  const tga::ExtensionArea& e = loader.GetExtensionArea();
  std::tm local;
  ASSERT_TRUE(localtime_r(&before, &local));
  EXPECT_EQ(e.size, 495);
  // tm_mon counts from 0 and tm_year from 1900, while the file stores the month from 1 and the
  // full year.
  EXPECT_EQ(e.dateTime[0], local.tm_mon + 1);
  EXPECT_EQ(e.dateTime[1], local.tm_mday);
  EXPECT_EQ(e.dateTime[2], local.tm_year + 1900);
  EXPECT_EQ(e.dateTime[3], local.tm_hour);
  EXPECT_EQ(std::string(e.softwareId), "TAMBLoR");
  EXPECT_EQ(e.gammaNumerator, 1000);
  EXPECT_EQ(e.attributesType, 3);

  // Colour and grey images say no alpha.
  CtbImageT<CtbColor> colour(1, 1);
  ASSERT_TRUE(CtbTGASaver().Save(&colour, folder.File("c.tga")));
  const std::string c = ReadFileBytes(folder.File("c.tga"));
  ASSERT_EQ(c.size(), 18u + 3 + 495 + 26);
  EXPECT_EQ(c.substr(0, 18), TgaHeader(2, 1, 1, 24, 0));
  // The last byte of the extension area tells what the alpha channel means: 3 for the RGBA file
  // above, 0 here.
  EXPECT_EQ(c[18 + 3 + 494], '\0');
}

// Runs are cut at 128 pixels, so 300 equal pixels become 128 + 128 + 44, and the last header is
// 0x80 + 43 = 0xAB. A pixel left without an equal neighbour goes into a raw packet: 129 equal
// pixels give a full run and then 00 03.
TEST(TgaSaver, RunLengthPackets) {
  TempFolder folder;
  const struct {
    const char* name;
    std::vector<uint8_t> row;
    std::string packets;
  } cases[] = {
      {"300 equal", std::vector<uint8_t>(300, 7), std::string("\xFF\x07\xFF\x07\xAB\x07", 6)},
      {"A A B", {1, 1, 2}, std::string("\x81\x01\x00\x02", 4)},
      {"129 equal", std::vector<uint8_t>(129, 3), std::string("\xFF\x03\x00\x03", 4)},
      {"single", {9}, std::string("\x00\x09", 2)},
      {"B A A", {2, 1, 1}, std::string("\x00\x02\x81\x01", 4)},
  };
  for (const auto& c : cases) {
    CtbImageT<CtbGrayT<unsigned char>> image(int(c.row.size()), 1);
    std::copy(c.row.begin(), c.row.end(), image.GetRows()[0]);
    ASSERT_TRUE(CtbTGASaver(true).Save(&image, folder.File("r.tga")));
    const std::string bytes = ReadFileBytes(folder.File("r.tga"));
    EXPECT_EQ(bytes.substr(0, 18), TgaHeader(11, uint16_t(c.row.size()), 1, 8, 0)) << c.name;
    // What remains after taking off the header, the extension area and the footer is the packet
    // data alone.
    EXPECT_EQ(bytes.substr(18, bytes.size() - 18 - 495 - 26), c.packets) << c.name;
  }
  // Alternating pixels: raw packets of at most 128 pixels, and none spans two rows.
  CtbImageT<CtbGrayT<unsigned char>> alternating(300, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 300; ++x) alternating.GetRows()[y][x] = uint8_t(x % 2);
  ASSERT_TRUE(CtbTGASaver(true).Save(&alternating, folder.File("alt.tga")));
  const std::string bytes = ReadFileBytes(folder.File("alt.tga"));
  // A row of 300 splits into raw packets of 128, 128 and 44 pixels, so it costs 300 + 3 bytes.
  ASSERT_EQ(bytes.size(), 18u + 2 * (300 + 3) + 495 + 26);
  for (size_t row = 0; row < 2; ++row) {
    const size_t at = 18 + row * 303;
    // A full raw packet takes 1 + 128 = 129 bytes, which puts the row's headers at offsets 0, 129
    // and 258. The last one holds 44 - 1 = 43.
    EXPECT_EQ(uint8_t(bytes[at]), 127);
    EXPECT_EQ(uint8_t(bytes[at + 129]), 127);
    EXPECT_EQ(uint8_t(bytes[at + 258]), 43);
  }
}

// Every pixel type saves and loads back: 8-bit types exactly, 16-bit types as their 8-bit
// narrowing, raw and run-length alike.
TEST(TgaSaver, RoundTripsEveryPixelType) {
  TempFolder folder;
  const struct {
    PixelTypeId type;
    PixelTypeId written;
  } cases[] = {{kPixelGray8, kPixelGray8}, {kPixelColor, kPixelColor}, {kPixelRGBA, kPixelRGBA},
               {kPixelGray16, kPixelGray8}, {kPixelColor16, kPixelColor}, {kPixelRGBA16, kPixelRGBA}};
  for (const auto& c : cases)
    for (bool rle : {false, true}) {
      // A width of 131 is more than one packet can hold, so run-length rows have to be split.
      std::unique_ptr<CtbImage> image = Pattern(c.type, 131, 17, 11 + c.type, true);
      const std::string path = folder.File("p.tga");
      ASSERT_TRUE(CtbTGASaver(rle).Save(image.get(), path));
      std::unique_ptr<CtbImage> back = imagefiletest::Load(path);
      ASSERT_TRUE(back) << c.type << " " << rle;
      ASSERT_EQ(back->GetPixelType(), c.written);
      // The expected pixels come from the library's own converter, so the saver must narrow 16-bit
      // samples to exactly the same values.
      std::unique_ptr<CtbImage> expected(imageio::ConvertedCopy(*image, c.written));
      EXPECT_EQ(PixelBytes(*back), PixelBytes(*expected)) << c.type << " " << rle;
    }
}

TEST(TgaSaver, RefusesWhatItCannotWriteBeforeMakingAFile) {
  TempFolder folder;
  CtbImageT<CtbGrayT<float>> floats(4, 4, true);
  EXPECT_FALSE(CtbTGASaver().Save(&floats, folder.File("f.tga")));
  EXPECT_FALSE(CtbTGASaver(true).Save(&floats, folder.File("f.tga")));
  // The header's width field has 16 bits; 65536 would wrap to 0, so 65535 is the widest image that
  // can be written.
  CtbImageT<CtbGrayT<unsigned char>> wide(65536, 1);
  EXPECT_FALSE(CtbTGASaver().Save(&wide, folder.File("w.tga")));
  EXPECT_FALSE(CtbTGASaver().Save(nullptr, folder.File("n.tga")));
  // This has to come after the refused saves: an empty folder shows that none of them left a file
  // behind, not even an empty one.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  CtbImageT<CtbColor> colour(2, 2, true);
  // Here the image is fine but the directory does not exist, so the failure comes from opening the
  // file.
  EXPECT_FALSE(CtbTGASaver().Save(&colour, folder.File("missing/c.tga")));
  // A clone must keep the run-length setting, or copies of a saver would quietly write raw files.
  std::unique_ptr<CtbTGASaver> clone(CtbTGASaver(true).Clone());
  EXPECT_TRUE(clone->runLength);
}

TEST(TgaFiles, ImageMagickReadsOurFiles) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  for (PixelTypeId type : {kPixelGray8, kPixelColor, kPixelRGBA})
    for (bool rle : {false, true}) {
      std::unique_ptr<CtbImage> image = Pattern(type, 70, 46, 3 + type, true);
      const std::string path = folder.File("ours.tga");
      ASSERT_TRUE(CtbTGASaver(rle).Save(image.get(), path));
      // The channel list matches the saved type, so alpha takes part in the comparison only for
      // RGBA.
      const std::string map = type == kPixelGray8 ? "gray" : type == kPixelColor ? "rgb" : "rgba";
      const std::string theirs = MagickUpright(path, map);
      // Stops when the conversion failed, before an empty string is compared as if it were pixels.
      ASSERT_FALSE(theirs.empty()) << type << " " << rle;
      EXPECT_EQ(theirs, OurPixels(*image, map, 8)) << type << " " << rle;
    }
}

TEST(TgaFiles, WeReadImageMagickFiles) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  // The options are pasted into a shell command, so the -fx formulas need their single quotes. The
  // file names matter later on: raw.tga, maprle.tga and alpharle.tga are opened again after the
  // loop.
  const struct {
    const char* name;
    const char* options;
    const char* map;
  } cases[] = {
      {"raw.tga", "", "rgb"},
      {"rle.tga", "-compress RLE", "rgb"},
      {"top.tga", "-orient TopLeft", "rgb"},
      {"alpha.tga", "-alpha set -channel A -fx 'i/w' +channel", "rgba"},
      {"alpharle.tga", "-alpha set -channel A -fx 'j/h' +channel -compress RLE", "rgba"},
      {"grey.tga", "-colorspace Gray", "gray"},
      {"greyrle.tga", "-colorspace Gray -compress RLE", "gray"},
      {"map.tga", "-colors 60 -type Palette", "rgb"},
      {"maprle.tga", "-colors 60 -type Palette -compress RLE", "rgb"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.File(c.name);
    ASSERT_TRUE(Magick(std::string("rose: ") + c.options + " '" + path + "'")) << c.name;
    std::unique_ptr<CtbImage> image = imagefiletest::Load(path);
    ASSERT_TRUE(image) << c.name;
    // Both sides decode the same file, so the palette reduction or grey conversion done while
    // writing it cannot cause a difference.
    EXPECT_EQ(OurPixels(*image, c.map, 8), MagickUpright(path, c.map)) << c.name;
  }
  // Its run-length files, cut and damaged, fail cleanly too (they have no footer: the pixels end
  // the file).
  for (const char* name : {"maprle.tga", "alpharle.tga"}) {
    const std::string bytes = ReadFileBytes(folder.File(name));
    formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, name, bytes, 18, bytes.size(), 20, 10);
  }
  // ffmpeg, a second reader, sees the plain file's picture the same way.
  if (!testsupport::HaveProgram("ffmpeg")) return;
  // Without ffmpeg the test has already returned, counted as passed and not skipped, because the
  // ImageMagick checks have run by then.
  int status = 0;
  const std::string ffmpeg = RunCommand("ffmpeg -loglevel error -i '" + folder.File("raw.tga") +
                                            "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null",
                                        &status);
  ASSERT_EQ(status, 0);
  std::unique_ptr<CtbImage> image = imagefiletest::Load(folder.File("raw.tga"));
  ASSERT_TRUE(image);
  EXPECT_EQ(OurPixels(*image, "rgb", 8), ffmpeg);
}

TEST(TgaFiles, TruncatedAndDamagedFilesFailCleanly) {
  TempFolder folder;
  const struct {
    const char* name;
    PixelTypeId type;
    bool rle;
  } saved[] = {{"grey.tga", kPixelGray8, false}, {"colour.tga", kPixelColor, true}, {"rgba.tga", kPixelRGBA, true}};
  for (const auto& s : saved) {
    std::unique_ptr<CtbImage> image = Pattern(s.type, 23, 9, 1, true);
    ASSERT_TRUE(CtbTGASaver(s.rle).Save(image.get(), folder.File(s.name)));
    const std::string bytes = ReadFileBytes(folder.File(s.name));
    // The two offsets bound the pixel data. The range stops before the extension area and footer,
    // 495 + 26 bytes, because a cut there would leave all the pixels in place.
    formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, s.name, bytes, 18, bytes.size() - 495 - 26, 5, 4);
  }
  std::string map;
  for (int i = 0; i < 16; ++i) map += Bgr(uint8_t(16 * i), 0, 0);
  // 16 entries of 3 bytes make a 48-byte map, so the indexes start at 18 + 48 = 66. The undamaged
  // file is valid: 32 indexes for 8 x 4 pixels, all below 16.
  std::string mapped = TgaHeader(1, 8, 4, 8, 0x20, {0, 16, 24}) + map;
  for (int i = 0; i < 32; ++i) mapped += char(i % 16);
  formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "map.tga", mapped, 18 + 48, mapped.size(), 5, 4);
  std::string mappedRle = TgaHeader(9, 8, 4, 8, 0, {0, 16, 24}) + map;
  // Seven bytes describe one row of eight: 83 05 is a run of four pixels with index 5, and 03
  // introduces four raw indexes. Four repeats fill the 8 x 4 picture exactly, so a cut anywhere in
  // them loses pixels.
  for (int i = 0; i < 4; ++i) mappedRle += std::string("\x83\x05\x03\x01\x02\x03\x04", 7);
  formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "maprle.tga", mappedRle, 18 + 48, mappedRle.size(), 5, 4);
}

}  // namespace
