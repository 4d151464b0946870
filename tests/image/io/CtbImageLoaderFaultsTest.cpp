// How the loaders meet unusual, damaged and hostile files: headers honoured, sizes checked against
// what the file holds, short reads refused, and damaged files failing cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::DamagedCopy;
using imagefiletest::HaveMagick;
using imagefiletest::Load;
using imagefiletest::Magick;
using imagefiletest::MagickPixels;
using imagefiletest::OurPixels;
using imagefiletest::RunTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// The registry's one read of a file: its image, and whether its loader filled in missing pixels.
struct Read {
  std::unique_ptr<CtbImage> image;
  bool pixelsMissing = false;
};

Read ReadImage(const std::string& path) {
  const CtbLoadedImage read = CtbImageLoaderRegistry().ReadImage(path.c_str());
  return {std::unique_ptr<CtbImage>(read.image), read.pixelsMissing};
}

// The file read as the working size reads it, asking for half its size at the scale
// `eighths` / 8, which a JPEG whose sides that scale keeps whole then decodes at.
Read ReadReduced(const std::string& path, int eighths) {
  const CtbLoadedImage read = CtbImageLoaderRegistry().ReadReduced(
      path.c_str(), [eighths](int width, int height, int& leastWidth, int& leastHeight) {
        leastWidth = width * eighths / 8 / 2;
        leastHeight = height * eighths / 8 / 2;
      });
  return {std::unique_ptr<CtbImage>(read.image), read.pixelsMissing};
}

std::string Le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

// A bitmap built field by field: `info` extra header bytes beyond the classic 40 (V4/V5 headers),
// `colors` palette entries, `gap` bytes between the palette and the pixels, rows as given.
std::string Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t colorsUsed,
                   const std::string& palette, size_t extraHeader, size_t gap, const std::string& pixels) {
  const uint32_t headerSize = uint32_t(40 + extraHeader);
  const uint32_t offset = uint32_t(14 + headerSize + palette.size() + gap);
  std::string out = "BM" + Le32(uint32_t(offset + pixels.size())) + Le16(0) + Le16(0) + Le32(offset);
  out += Le32(headerSize) + Le32(uint32_t(width)) + Le32(uint32_t(height)) + Le16(1) + Le16(bits) +
         Le32(0) + Le32(uint32_t(pixels.size())) + Le32(0) + Le32(0) + Le32(colorsUsed) + Le32(0);
  std::string extra(extraHeader, '\0');
  if (extraHeader >= 16) extra.replace(12, 4, Le32(0xFF000000));  // V4/V5: an alpha mask
  out += extra + palette + std::string(gap, '\x55') + pixels;
  return out;
}

TEST(BmpLoader, HonoursHeaderSizePaletteCountAndDataOffset) {
  TempFolder folder;
  // 3 x 2, 8 bits, a V5 header (124 bytes), two palette entries, 7 bytes before the pixels, stored
  // top-down (negative height). Rows are padded to 4 bytes.
  std::string palette = std::string("\x10\x20\x30\x00", 4) + std::string("\xA0\xB0\xC0\x00", 4);
  std::string pixels = std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x01\x00\x00", 4);
  std::string path = folder.Write("v5.bmp", Bitmap(3, -2, 8, 2, palette, 84, 7, pixels));
  std::unique_ptr<CtbImage> image = Load(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor);
  auto& colour = static_cast<CtbImageT<CtbColor>&>(*image);
  EXPECT_EQ(colour.Row(0)[0], CtbColor(0x30, 0x20, 0x10));
  EXPECT_EQ(colour.Row(0)[1], CtbColor(0xC0, 0xB0, 0xA0));
  EXPECT_EQ(colour.Row(1)[0], CtbColor(0xC0, 0xB0, 0xA0));
  EXPECT_EQ(colour.Row(1)[2], CtbColor(0x30, 0x20, 0x10));
}

TEST(BmpLoader, OneBitImagesFollowTheirPalette) {
  TempFolder folder;
  // Width 10: the two last pixels of a row come from the top bits of its second byte. Index 0 is
  // white here, so a set bit is black.
  std::string palette = std::string("\xFF\xFF\xFF\x00", 4) + std::string("\x00\x00\x00\x00", 4);
  std::string pixels = std::string("\xF0\x40\x00\x00", 4);
  std::unique_ptr<CtbImage> image = Load(folder.Write("one.bmp", Bitmap(10, 1, 1, 0, palette, 0, 0, pixels)));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelGray8);
  const unsigned char* row = image->GetRows()[0];
  EXPECT_EQ(std::vector<int>(row, row + 10), (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255, 255, 0}));
}

TEST(BmpLoader, ThirtyTwoBitsWithoutAlphaAreOpaqueWhenTheHeaderSaysSo) {
  TempFolder folder;
  std::string pixels = std::string("\x01\x02\x03\x00", 4);
  std::string withMask = Bitmap(1, 1, 32, 0, "", 84, 0, pixels);
  withMask.replace(14 + 52, 4, Le32(0));  // V5 alpha mask 0: the fourth byte is unused
  std::unique_ptr<CtbImage> image = Load(folder.Write("v5.bmp", withMask));
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<CtbImageT<CtbRGBA>&>(*image).Row(0)[0], CtbRGBA(3, 2, 1, 255));
  // The classic header keeps the fourth byte as alpha.
  image = Load(folder.Write("classic.bmp", Bitmap(1, 1, 32, 0, "", 0, 0, pixels)));
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<CtbImageT<CtbRGBA>&>(*image).Row(0)[0], CtbRGBA(3, 2, 1, 0));
}

TEST(BmpLoader, CompressedBitmapsAreRefusedByTheProbe) {
  TempFolder folder;
  std::string rle = Bitmap(2, 2, 8, 0, std::string(1024, '\0'), 0, 0, std::string("\x00\x01", 2));
  rle.replace(14 + 16, 4, Le32(1));  // BI_RLE8
  EXPECT_FALSE(Load(folder.Write("rle.bmp", rle)));
}

// Sizes read from headers are checked against the file before anything is allocated: a file that
// claims more pixels than it holds is refused, and so is a size beyond the image cap.
TEST(Loaders, RefuseSizesTheFileCannotHold) {
  TempFolder folder;
  EXPECT_FALSE(Load(folder.Write("huge.bmp", Bitmap(60000, 60000, 24, 0, "", 0, 0, std::string(64, '\0')))));
  EXPECT_FALSE(Load(folder.Write("tall.bmp", Bitmap(4, 1000, 24, 0, "", 0, 0, std::string(48, '\0')))));
  EXPECT_FALSE(Load(folder.Write("huge.pgm", "P5 100000 100000 255\n" + std::string(64, '\0'))));
  EXPECT_FALSE(Load(folder.Write("short.ppm", "P6 4 4 255\n" + std::string(47, '\0'))));
  EXPECT_TRUE(Load(folder.Write("full.ppm", "P6 4 4 255\n" + std::string(48, '\0'))));

  if (!HaveMagick()) return;
  // A JPEG whose frame header claims 65000 x 65000 pixels is over the cap.
  ASSERT_TRUE(Magick("rose: '" + folder.File("r.jpg") + "'"));
  std::string jpeg = ReadFileBytes(folder.File("r.jpg"));
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg.replace(sof + 5, 4, "\xFD\xE8\xFD\xE8");
  EXPECT_FALSE(Load(folder.Write("huge.jpg", jpeg)));
  // A PNG whose header claims 20000 x 20000 pixels (within the image cap): far more than its compressed data can hold.
  ASSERT_TRUE(Magick("rose: 'PNG24:" + folder.File("r.png") + "'"));
  std::string png = ReadFileBytes(folder.File("r.png"));
  png.replace(16, 8, std::string("\0\0\x4E\x20\0\0\x4E\x20", 8));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  png.replace(29, 4, std::string{char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)});
  EXPECT_FALSE(Load(folder.Write("huge.png", png)));
  // A TIFF whose strips cannot hold the size its tags claim.
  if (!testsupport::HaveProgram("tiffset")) return;
  ASSERT_TRUE(Magick("rose: -compress None '" + folder.File("big.tif") + "'"));
  RunCommand("tiffset -s 257 40000 '" + folder.File("big.tif") + "'");
  EXPECT_FALSE(Load(folder.File("big.tif")));
}

// A little-endian TIFF, its tags written as given: (tag, type, count, value) with the value in
// place (type 4 LONG: one value; type 3 SHORT: one, or two as low | high << 16). A LONG value
// 0xFFFFFFFF stands for the offset of the data that follows the directory.
std::string Tiff(const std::vector<std::array<uint32_t, 4>>& tags, const std::string& strip) {
  const uint32_t ifd = 8;
  const uint32_t data = ifd + 2 + 12 * uint32_t(tags.size()) + 4;
  std::string out = "II" + Le16(42) + Le32(ifd) + Le16(uint16_t(tags.size()));
  for (const auto& [tag, type, count, value] : tags) {
    out += Le16(uint16_t(tag)) + Le16(uint16_t(type)) + Le32(count);
    out += type == 3 ? Le16(uint16_t(value)) + Le16(uint16_t(value >> 16))
                     : Le32(value == 0xFFFFFFFF ? data : value);
  }
  return out + Le32(0) + strip;
}

// The frame header of a JPEG made to claim another size, and the file cut `keep` bytes into its
// first scan's data.
std::string JpegClaiming(std::string jpeg, uint16_t width, uint16_t height, size_t keep) {
  size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) sof = jpeg.find("\xFF\xC2");
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sof == std::string::npos || sos == std::string::npos) return std::string();
  jpeg.replace(sof + 5, 4, std::string{char(height >> 8), char(height), char(width >> 8), char(width)});
  const size_t scan = sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
  return jpeg.substr(0, scan + keep);
}

// Files that claim far more than they hold, or sizes whose products overflow 64 bits: each is
// refused (or loads) without a sanitizer report and without one allocation near the size it
// claims. The tool runs each with allocations above 256 MB made fatal, so a loader that trusts
// the claim ends with the sanitizer's status instead of 1 ("cannot load").
TEST(Loaders, HostileSizesAreRefusedWithinThePixelBudget) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  ASSERT_TRUE(Magick("rose: -quality 95 '" + folder.File("r.jpg") + "'"));
  ASSERT_TRUE(Magick("rose: -quality 95 -interlace JPEG '" + folder.File("p.jpg") + "'"));
  // A 1 x 1 PNG whose text chunk, after a sound header, declares 2^31 - 1 bytes.
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const std::string ihdr = "IHDR" + std::string("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13);
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + ihdr +
                          be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), 17))) +
                          be32(0x7FFFFFFF) + "tEXtComment";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"jpeg_26000x27000.jpg", JpegClaiming(ReadFileBytes(folder.File("r.jpg")), 26000, 27000, 4)},
      {"jpeg_progressive_16000x16000.jpg",
       JpegClaiming(ReadFileBytes(folder.File("p.jpg")), 16000, 16000, 4)},
      {"png_text_2GB.png", png},
      {"pnm_2147483647x2147483647x6.ppm", "P6 2147483647 2147483647 65535\n" + std::string(64, '\0')},
      {"bmp_32bit_7FFFFFFF.bmp", Bitmap(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, "", 0, 0, std::string(64, '\0'))},
      // Two LZW strips of 8 bytes each (strips of this size are still a 64-bit count for libtiff).
      {"tiff_4000000000x300000000_rgba16.tif",
       Tiff({{256, 4, 1, 4000000000u}, {257, 4, 1, 300000000u}, {258, 3, 1, 16}, {259, 3, 1, 5},
             {262, 3, 1, 2}, {273, 3, 2, 134 | 142 << 16}, {277, 3, 1, 4}, {278, 4, 1, 150000000u},
             {279, 3, 2, 8 | 8 << 16}, {338, 3, 1, 2}},
            std::string(16, '\0'))},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const std::string path = folder.Write(c.name, c.bytes);
    EXPECT_FALSE(Load(path)) << c.name;
    CtbImageLoaderRegistry registry;
    delete registry.LoadRegion(path.c_str(), 0, 2147483000, 1, 1);
    delete registry.LoadRegion(path.c_str(), 0, 0, 1, 1);
    const int status = RunTool("'" + path + "' - info", "allocator_may_return_null=0:max_allocation_size_mb=256");
    EXPECT_EQ(status, 1) << c.name;
  }
}

// libjpeg's own decoding of a whole file, every row read: grey, or blue-green-red.
std::vector<std::string> LibraryDecode(const std::string& path) {
  std::vector<std::string> rows;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return rows;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  errors.emit_message = [](j_common_ptr, int) {};
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  std::string row(size_t(info.output_width) * size_t(info.output_components), '\0');
  while (info.output_scanline < info.output_height) {
    JSAMPROW out = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_read_scanlines(&info, &out, 1);
    rows.push_back(row);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return rows;
}

// A photo cut short loads as the library completes it, whole and in regions, though the rows below
// the end of the data are no longer decoded one by one; the read that loads it knows that pixels
// are missing (cut in the first scan's data, a quarter and three fifths in, and in the last byte of
// the last scan's data with the end marker), and the whole photo misses none.
TEST(JpegLoader, CutFilesLoadAsTheLibraryCompletesThemAndAreKnownDamaged) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  const char* kinds[] = {"-sampling-factor 2x2", "-sampling-factor 1x1", "-sampling-factor 2x1",
                         "-colorspace Gray", "-interlace JPEG"};
  int n = 0;
  for (const char* kind : kinds) {
    const std::string whole = folder.File("whole" + std::to_string(n++) + ".jpg");
    ASSERT_TRUE(Magick("rose: -resize 333x250! -quality 90 " + std::string(kind) + " '" + whole + "'"));
    const std::string bytes = ReadFileBytes(whole);
    const size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_EQ(bytes.rfind("\xFF\xD9"), bytes.size() - 2);
    EXPECT_FALSE(ReadImage(whole).pixelsMissing) << kind;
    for (size_t cut : {scan + 40, bytes.size() / 4, bytes.size() * 3 / 5, bytes.size() - 3}) {
      const std::string path = folder.Write("cut.jpg", bytes.substr(0, cut));
      const std::vector<std::string> expected = LibraryDecode(path);
      const Read read = ReadImage(path);
      EXPECT_TRUE(read.pixelsMissing) << kind << " cut at " << cut;
      const std::unique_ptr<CtbImage>& image = read.image;
      ASSERT_TRUE(image) << kind << " cut at " << cut;
      ASSERT_EQ(size_t(image->GetHeight()), expected.size());
      const size_t rowBytes = expected[0].size();
      for (int y = 0; y < image->GetHeight(); ++y)
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(image->GetRows()[y]), rowBytes), expected[y])
            << kind << " cut at " << cut << ", row " << y;
      CtbImageLoaderRegistry registry;
      std::unique_ptr<CtbImage> region(registry.LoadRegion(path.c_str(), 7, 150, 300, 100));
      ASSERT_TRUE(region);
      const size_t pixelBytes = rowBytes / 333;
      for (int y = 0; y < 100; ++y)
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(region->GetRows()[y]), 300 * pixelBytes),
                  expected[size_t(150 + y)].substr(7 * pixelBytes, 300 * pixelBytes))
            << kind << " cut at " << cut << ", region row " << y;
    }
  }
}

// The kinds of JPEG file a camera or an editor writes, encoded by libjpeg itself: one interleaved
// scan (colour, or grey), a progressive file of ten scans, restart markers every four blocks, and
// a sequential file of one scan per component.
enum class JpegKind { kBaseline, kGrey, kProgressive, kRestartMarkers, kOneScanPerComponent };

const char* JpegKindName(JpegKind kind) {
  static const char* const kNames[] = {"Baseline", "Grey", "Progressive", "RestartMarkers", "OneScanPerComponent"};
  return kNames[int(kind)];
}

// A 333 x 250 picture of noise over gradients, so that every byte of the data tells in the pixels;
// or one of another size.
std::string NoiseJpeg(JpegKind kind, int width = 333, int height = 250) {
  const bool grey = kind == JpegKind::kGrey;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &data, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_scan_info scans[3] = {};
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&info);
  if (kind == JpegKind::kRestartMarkers) info.restart_interval = 4;
  if (kind == JpegKind::kOneScanPerComponent) {
    for (int c = 0; c < 3; ++c) scans[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
    info.scan_info = scans;
    info.num_scans = 3;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(size_t(width) * size_t(info.input_components));
  uint32_t state = 7;
  while (info.next_scanline < info.image_height) {
    for (size_t x = 0; x < row.size(); ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = static_cast<unsigned char>((x / 3 + info.next_scanline) / 2 + (state >> 28) * 4);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return bytes;
}

// Where each scan's entropy-coded data begins (after its header) and ends (at the next marker that
// is not a restart marker).
std::vector<std::pair<size_t, size_t>> ScanData(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> scans;
  for (size_t sos = bytes.find("\xFF\xDA"); sos != std::string::npos; sos = bytes.find("\xFF\xDA", sos + 2)) {
    size_t end = sos + 2 + size_t(uint8_t(bytes[sos + 2]) << 8 | uint8_t(bytes[sos + 3]));
    const size_t begin = end;
    while (end + 1 < bytes.size() &&
           !(bytes[end] == '\xFF' && bytes[end + 1] != '\0' && (uint8_t(bytes[end + 1]) & 0xF8) != 0xD0))
      ++end;
    scans.emplace_back(begin, end);
  }
  return scans;
}

// The samples of a file as ImageMagick decodes it.
std::string MagickSamples(const std::string& path, JpegKind kind) {
  return MagickPixels(path, kind == JpegKind::kGrey ? "gray" : "rgb", 8);
}

// What a copy of a file may hold after its data where its writer stopped early or went on: the space
// a download reserved, read as zeros (1 MiB), or bytes of something else (never 0xFF, so that they
// hold no marker).
const std::string& ZeroFill() {
  static const std::string fill(size_t(1) << 20, '\0');
  return fill;
}

const std::string& Junk() {
  static const std::string junk = [] {
    std::string bytes(3000, '\0');
    uint32_t state = 11;
    for (char& b : bytes) {
      state = state * 1664525u + 1013904223u;
      b = char(std::min<uint32_t>(state >> 24, 0xFE));
    }
    return bytes;
  }();
  return junk;
}

const std::string kEndMarker = "\xFF\xD9";

std::string WithoutEndMarker(const std::string& b) { return b.substr(0, b.size() - 2); }

// A whole image whose file lost its end marker (both bytes, or the last), whose sequential scan
// header names the spectral range 0 to 62 (libjpeg warns that it is not sequential and decodes the
// blocks whole), or whose file goes on with zeros or junk after its last scan (with or without its
// end marker between them), holds every pixel: it loads pixel for pixel as the original, as
// ImageMagick decodes both alike, and the read that loads it misses nothing.
struct WholeEdit {
  const char* name;
  std::string (*edit)(std::string bytes);
  bool sequentialOnly;
};

const WholeEdit kWholeEdits[] = {
    {"WithoutItsEndMarker", [](std::string b) { return b.substr(0, b.size() - 2); }, false},
    {"WithoutTheLastByteOfItsEndMarker", [](std::string b) { return b.substr(0, b.size() - 1); }, false},
    {"WithSpectralEnd62InItsScanHeader",
     [](std::string b) {
       const size_t sos = b.find("\xFF\xDA");
       b[sos + 4 + 1 + 2 * size_t(uint8_t(b[sos + 4])) + 1] = 62;
       return b;
     },
     true},
    {"FollowedByZeros", [](std::string b) { return b + ZeroFill(); }, false},
    {"WithoutItsEndMarkerFollowedByZeros", [](std::string b) { return WithoutEndMarker(b) + ZeroFill(); }, false},
    {"WithoutItsEndMarkerFollowedByZerosAndAnEndMarker",
     [](std::string b) { return WithoutEndMarker(b) + ZeroFill() + kEndMarker; }, false},
    {"FollowedByJunk", [](std::string b) { return b + Junk(); }, false},
    {"WithoutItsEndMarkerFollowedByJunk", [](std::string b) { return WithoutEndMarker(b) + Junk(); }, false},
};

class WholeJpegTest : public testing::TestWithParam<std::tuple<JpegKind, WholeEdit>> {};

TEST_P(WholeJpegTest, LoadsAsItsFileHoldsItAndMissesNoPixel) {
  const auto [kind, edit] = GetParam();
  if (edit.sequentialOnly && kind == JpegKind::kProgressive) GTEST_SKIP() << "a progressive scan's range is its own";
  TempFolder folder;
  const std::string bytes = NoiseJpeg(kind);
  ASSERT_EQ(bytes.rfind("\xFF\xD9"), bytes.size() - 2);
  const std::string original = folder.Write("original.jpg", bytes);
  const std::string edited = folder.Write("edited.jpg", edit.edit(bytes));
  const Read whole = ReadImage(original), read = ReadImage(edited);
  ASSERT_TRUE(whole.image && read.image);
  EXPECT_FALSE(read.pixelsMissing);
  EXPECT_EQ(OurPixels(*read.image, "rgb", 8), OurPixels(*whole.image, "rgb", 8));
  if (HaveMagick()) {
    const std::string magick = MagickSamples(original, kind);
    ASSERT_FALSE(magick.empty());
    EXPECT_EQ(MagickSamples(edited, kind), magick);
  }
}

INSTANTIATE_TEST_SUITE_P(KindsAndEdits, WholeJpegTest,
                         testing::Combine(testing::Values(JpegKind::kBaseline, JpegKind::kGrey, JpegKind::kProgressive,
                                                          JpegKind::kRestartMarkers, JpegKind::kOneScanPerComponent),
                                          testing::ValuesIn(kWholeEdits)),
                         [](const testing::TestParamInfo<WholeJpegTest::ParamType>& info) {
                           return std::string(JpegKindName(std::get<0>(info.param))) + std::get<1>(info.param).name;
                         });

// The size of the files decoded at a reduced scale: sides that 3/8, 5/8 and 6/8 keep whole, as the
// reduced decode needs.
constexpr int kScaledWidth = 336, kScaledHeight = 248;

// Decoded at a reduced scale, as photos loaded to their working size are, a whole file with the
// same endings misses nothing either, and gives the pixels its original gives at that scale.
class WholeJpegAtEveryScaleTest : public testing::TestWithParam<std::tuple<JpegKind, WholeEdit, int>> {};

TEST_P(WholeJpegAtEveryScaleTest, LoadsAsItsOriginalAtThatScaleAndMissesNoPixel) {
  const auto [kind, edit, eighths] = GetParam();
  if (edit.sequentialOnly && kind == JpegKind::kProgressive) GTEST_SKIP() << "a progressive scan's range is its own";
  TempFolder folder;
  const std::string bytes = NoiseJpeg(kind, kScaledWidth, kScaledHeight);
  const std::string original = folder.Write("original.jpg", bytes);
  const std::string edited = folder.Write("edited.jpg", edit.edit(bytes));
  const Read whole = ReadReduced(original, eighths), read = ReadReduced(edited, eighths);
  ASSERT_TRUE(whole.image && read.image);
  EXPECT_EQ(read.image->GetWidth(), kScaledWidth * eighths / 8);
  EXPECT_EQ(read.image->GetHeight(), kScaledHeight * eighths / 8);
  EXPECT_FALSE(read.pixelsMissing);
  EXPECT_EQ(OurPixels(*read.image, "rgb", 8), OurPixels(*whole.image, "rgb", 8));
}

INSTANTIATE_TEST_SUITE_P(KindsEditsAndScales, WholeJpegAtEveryScaleTest,
                         testing::Combine(testing::Values(JpegKind::kBaseline, JpegKind::kGrey, JpegKind::kProgressive,
                                                          JpegKind::kRestartMarkers, JpegKind::kOneScanPerComponent),
                                          testing::ValuesIn(kWholeEdits), testing::Values(3, 5, 6)),
                         [](const testing::TestParamInfo<WholeJpegAtEveryScaleTest::ParamType>& info) {
                           return std::string(JpegKindName(std::get<0>(info.param))) + std::get<1>(info.param).name +
                                  "At" + std::to_string(std::get<2>(info.param)) + "Eighths";
                         });

// A real scan may itself end in a run of zero bytes: a flat mid-grey picture coded with tables made
// for it has one code for its only DC difference (0) and one for its only AC symbol (the end of
// block), and both are a single 0 bit, so that its whole scan is zeros up to the end marker (64
// blocks of 2 bits: no padding). The decoder reads every one of them; the photo misses nothing.
TEST(JpegLoader, AScanOfNothingButZeroBitsIsWhole) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &data, &size);
  info.image_width = 128;
  info.image_height = 32;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(128, 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::free(data);
  const auto scans = ScanData(bytes);
  ASSERT_EQ(scans.size(), 1u);
  const std::string scan = bytes.substr(scans[0].first, scans[0].second - scans[0].first);
  ASSERT_EQ(scan, std::string(16, '\0'));
  ASSERT_EQ(scans[0].second, bytes.size() - 2);

  TempFolder folder;
  const Read read = ReadImage(folder.Write("flat.jpg", bytes));
  ASSERT_TRUE(read.image);
  EXPECT_FALSE(read.pixelsMissing);
  for (int y = 0; y < 32; ++y)
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(read.image->GetRows()[y]), 128), std::string(128, char(128))) << y;
}

// A file some of whose pixels are not in it loads as the library completes it, and the read that
// loads it says so: its data cut in the middle, in the last bytes of its last scan (the end marker
// gone as well), before its last scan (the scans it has show an image all the same), or broken by
// a marker amid its longest scan's data (the blocks after it are made up). So does a copy whose
// end was never written: cut at half, 90 or 97 % of its bytes and filled with zeros (which decode
// as valid codes, so the library never says that bits were missing), with or without an end marker
// after them, or cut with an end marker put straight after the cut.
struct MissingCut {
  const char* name;
  std::string (*edit)(std::string bytes);
  bool multiScanOnly;
};

const MissingCut kMissingCuts[] = {
    {"CutInTheMiddle", [](std::string b) { return b.substr(0, b.size() / 2); }, false},
    {"CutInTheLastBytesOfItsLastScan", [](std::string b) { return b.substr(0, b.size() - 3); }, false},
    {"CutBeforeItsLastScan", [](std::string b) { return b.substr(0, b.rfind("\xFF\xDA")); }, true},
    {"WithAMarkerAmidItsData",
     [](std::string b) {
       const auto scans = ScanData(b);
       const auto longest = *std::max_element(scans.begin(), scans.end(), [](auto x, auto y) {
         return x.second - x.first < y.second - y.first;
       });
       return b.replace((longest.first + longest.second) / 2, 2, "\xFF\xD3");
     },
     false},
    {"CutInTheMiddleThenAnEndMarker", [](std::string b) { return b.substr(0, b.size() / 2) + kEndMarker; }, false},
    {"CutAtHalfAndFilledWithZeros", [](std::string b) { return b.substr(0, b.size() / 2) + ZeroFill(); }, false},
    {"CutAt90PercentAndFilledWithZeros", [](std::string b) { return b.substr(0, b.size() * 9 / 10) + ZeroFill(); },
     false},
    {"CutAt97PercentAndFilledWithZeros", [](std::string b) { return b.substr(0, b.size() * 97 / 100) + ZeroFill(); },
     false},
    {"CutAtHalfAndFilledWithZerosThenAnEndMarker",
     [](std::string b) { return b.substr(0, b.size() / 2) + ZeroFill() + kEndMarker; }, false},
    {"CutAt90PercentAndFilledWithZerosThenAnEndMarker",
     [](std::string b) { return b.substr(0, b.size() * 9 / 10) + ZeroFill() + kEndMarker; }, false},
    {"CutAt97PercentAndFilledWithZerosThenAnEndMarker",
     [](std::string b) { return b.substr(0, b.size() * 97 / 100) + ZeroFill() + kEndMarker; }, false},
};

class MissingPixelsJpegTest : public testing::TestWithParam<std::tuple<JpegKind, MissingCut>> {};

TEST_P(MissingPixelsJpegTest, LoadsAsTheLibraryCompletesItAndTheReadKnowsPixelsMissing) {
  const auto [kind, cut] = GetParam();
  const bool multiScan = kind == JpegKind::kProgressive || kind == JpegKind::kOneScanPerComponent;
  if (cut.multiScanOnly && !multiScan) GTEST_SKIP() << "one scan";
  TempFolder folder;
  const std::string path = folder.Write("cut.jpg", cut.edit(NoiseJpeg(kind)));
  const Read read = ReadImage(path);
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->GetWidth(), 333);
  EXPECT_TRUE(read.pixelsMissing);
  std::unique_ptr<CtbImage> loaded = Load(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(OurPixels(*loaded, "rgb", 8), OurPixels(*read.image, "rgb", 8));
}

INSTANTIATE_TEST_SUITE_P(KindsAndCuts, MissingPixelsJpegTest,
                         testing::Combine(testing::Values(JpegKind::kBaseline, JpegKind::kGrey, JpegKind::kProgressive,
                                                          JpegKind::kRestartMarkers, JpegKind::kOneScanPerComponent),
                                          testing::ValuesIn(kMissingCuts)),
                         [](const testing::TestParamInfo<MissingPixelsJpegTest::ParamType>& info) {
                           return std::string(JpegKindName(std::get<0>(info.param))) + std::get<1>(info.param).name;
                         });

// Decoded at a reduced scale, as photos loaded to their working size are, the read knows the same.
class MissingPixelsJpegAtEveryScaleTest : public testing::TestWithParam<std::tuple<JpegKind, MissingCut, int>> {};

TEST_P(MissingPixelsJpegAtEveryScaleTest, TheReadKnowsPixelsMissing) {
  const auto [kind, cut, eighths] = GetParam();
  const bool multiScan = kind == JpegKind::kProgressive || kind == JpegKind::kOneScanPerComponent;
  if (cut.multiScanOnly && !multiScan) GTEST_SKIP() << "one scan";
  TempFolder folder;
  const Read read =
      ReadReduced(folder.Write("cut.jpg", cut.edit(NoiseJpeg(kind, kScaledWidth, kScaledHeight))), eighths);
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->GetWidth(), kScaledWidth * eighths / 8);
  EXPECT_TRUE(read.pixelsMissing);
}

INSTANTIATE_TEST_SUITE_P(KindsCutsAndScales, MissingPixelsJpegAtEveryScaleTest,
                         testing::Combine(testing::Values(JpegKind::kBaseline, JpegKind::kGrey, JpegKind::kProgressive,
                                                          JpegKind::kRestartMarkers, JpegKind::kOneScanPerComponent),
                                          testing::ValuesIn(kMissingCuts), testing::Values(3, 5, 6)),
                         [](const testing::TestParamInfo<MissingPixelsJpegAtEveryScaleTest::ParamType>& info) {
                           return std::string(JpegKindName(std::get<0>(info.param))) + std::get<1>(info.param).name +
                                  "At" + std::to_string(std::get<2>(info.param)) + "Eighths";
                         });

// The sanitizers end a program with their own status, so a report fails the tests above.
TEST(Loaders, SanitizerReportsEndAProgramWithTheirOwnStatus) {
#if defined(__SANITIZE_ADDRESS__)
  int status = 0;
  RunCommand(imagefiletest::ToolPath("sanitizer_probe") + " overflow 2>&1", &status);
  EXPECT_EQ(status, 99);
  RunCommand(imagefiletest::ToolPath("sanitizer_probe") + " heap 2>&1", &status);
  EXPECT_EQ(status, 98);
#elif defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own status, with the build's suppressions in force: they leave our threads'
  // races reported, also where one of the two racing additions runs in a function Mesa calls back
  // (Mesa's frames below ours in that stack).
  int status = 0;
  RunCommand(imagefiletest::ToolPath("sanitizer_probe") + " race 2>&1", &status);
  EXPECT_EQ(status, 66);
  // The build links Mesa's off-screen driver, so the probe always reaches the race: its other
  // statuses say why it did not (4: no driver, 5: the driver never called back, 0: unreported).
  const std::string output = RunCommand(imagefiletest::ToolPath("sanitizer_probe") + " race-under-gl 2>&1", &status);
  EXPECT_EQ(status, 66) << "a race of our own under Mesa's frames was not reported:\n" << output;
#else
  GTEST_SKIP() << "built without sanitizers";
#endif
}

TEST(PnmLoader, HeaderParsing) {
  TempFolder folder;
  std::unique_ptr<CtbImage> image = Load(folder.Write("c.pgm", "P5\n# a comment\n2 # more\n1\n#\n255\n\x07\x09"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetRows()[0][1], 9);
  EXPECT_FALSE(Load(folder.Write("eof.pgm", "P5\n2 1\n# runs to the end")));
  EXPECT_FALSE(Load(folder.Write("letters.pgm", "P5\n2 x 255\n\x01\x02")));
  // A maximum above 255 means two-byte samples (big-endian), read into a 16-bit image.
  image = Load(folder.Write("wide.pgm", "P5 2 1 65535\n\x12\x34\xFF\xFE"));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelGray16);
  EXPECT_EQ(static_cast<CtbImageT<CtbGrayT<unsigned short>>&>(*image).Row(0)[0], 0x1234);
  // Other maximum values are scaled to the full range.
  image = Load(folder.Write("fifteen.pgm", "P5 2 1 15\n\x0F\x05"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetRows()[0][0], 255);
  EXPECT_EQ(image->GetRows()[0][1], 85);
  // "P6" red is red.
  image = Load(folder.Write("red.ppm", std::string("P6 1 1 255\n\xFF\x00\x00", 14)));
  ASSERT_TRUE(image);
  EXPECT_EQ(static_cast<CtbImageT<CtbColor>&>(*image).Row(0)[0], CtbColor(255, 0, 0));
}

TEST(PngLoader, DamagedAncillaryChunkIsOnlyAWarning) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  ASSERT_TRUE(Magick("rose: -set comment 'a note' 'PNG24:" + folder.File("a.png") + "'"));
  std::string png = ReadFileBytes(folder.File("a.png"));
  size_t text = png.find("tEXt");
  ASSERT_NE(text, std::string::npos);
  png[text + 6] ^= 0x20;  // the chunk's CRC no longer matches
  std::unique_ptr<CtbImage> image = Load(folder.Write("b.png", png));
  ASSERT_TRUE(image);
  EXPECT_EQ(OurPixels(*image, "rgb", 8), MagickPixels(folder.File("a.png"), "rgb", 8));
  // A damaged signature after the fourth byte passes the probe and fails in the library.
  png = ReadFileBytes(folder.File("a.png"));
  png[5] = 'x';
  EXPECT_FALSE(Load(folder.Write("c.png", png)));
}

TEST(Loaders, FormatsBeyondTheTypeTablesGiveNull) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  ASSERT_TRUE(Magick("rose: -colorspace CMYK '" + folder.File("cmyk.jpg") + "'"));
  ASSERT_TRUE(Magick("rose: -colorspace CMYK -compress None '" + folder.File("cmyk.tif") + "'"));
  ASSERT_TRUE(Magick("rose: -monochrome -depth 1 -compress None '" + folder.File("bilevel.tif") + "'"));
  EXPECT_FALSE(Load(folder.File("cmyk.jpg")));
  EXPECT_FALSE(Load(folder.File("cmyk.tif")));
  EXPECT_FALSE(Load(folder.File("bilevel.tif")));
}

// Where a file's pixel data ends: a PNG's last image data chunk, a JPEG's last scan (its end marker
// follows), a TIFF's strips here (its directory follows them); the other formats' run to the end.
size_t PixelDataEnd(const std::string& bytes) {
  if (bytes.compare(0, 4, std::string("II*\0", 4)) == 0)
    return size_t(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 | uint32_t(uint8_t(bytes[7])) << 24);
  if (bytes.compare(0, 2, "\xFF\xD8") == 0) return bytes.rfind("\xFF\xD9");
  if (bytes.compare(1, 3, "PNG") == 0) {
    size_t end = std::string::npos;
    for (size_t at = 8; at + 8 <= bytes.size();) {
      const size_t length = size_t(uint8_t(bytes[at]) << 24 | uint8_t(bytes[at + 1]) << 16 |
                                   uint8_t(bytes[at + 2]) << 8 | uint8_t(bytes[at + 3]));
      if (bytes.compare(at + 4, 4, "IDAT") == 0) end = at + 8 + length;
      at += 12 + length;
    }
    return end;
  }
  return bytes.size();
}

// A PNG ends with its closing chunk: a copy without it is refused even where every image data
// chunk is whole (the copy stopped after them, or after the ancillary chunks that follow them, or
// went on with zeros), while bytes after the closing chunk change nothing.
TEST(PngLoader, AFileWithoutItsClosingChunkIsRefusedThoughItsImageDataIsWhole) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  ASSERT_TRUE(Magick("rose: -resize 200x150! -set comment 'a note' 'PNG24:" + folder.File("a.png") + "'"));
  const std::string png = ReadFileBytes(folder.File("a.png"));
  const size_t dataEnd = PixelDataEnd(png), closing = png.rfind("IEND");
  ASSERT_NE(closing, std::string::npos);
  ASSERT_EQ(closing + 8, png.size());
  ASSERT_LT(dataEnd, closing - 4) << "ancillary chunks follow the image data";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"after its image data", png.substr(0, dataEnd)},
      {"after its ancillary chunks", png.substr(0, closing - 4)},
      {"zeros after its image data", png.substr(0, dataEnd) + std::string(65536, '\0')},
      {"its closing chunk's checksum cut", png.substr(0, png.size() - 1)},
  };
  for (const Case& c : cases) {
    const Read read = ReadImage(folder.Write("cut.png", c.bytes));
    EXPECT_FALSE(read.image) << c.name;
  }
  const Read whole = ReadImage(folder.Write("junk.png", png + Junk()));
  ASSERT_TRUE(whole.image);
  EXPECT_FALSE(whole.pixelsMissing);
  EXPECT_EQ(OurPixels(*whole.image, "rgb", 8), MagickPixels(folder.File("a.png"), "rgb", 8));
}

// Truncated and damaged files of every format: every load ends, with an image or null, and never
// reads or writes out of bounds (the tests run under AddressSanitizer). Files cut in the header, in
// the middle or one byte short of the end of their pixel data fail, but for JPEG, whose library
// completes a cut file from the data it has: the read that loads it then knows pixels missing (and
// a whole file's read not).
TEST(Loaders, TruncatedAndCorruptedFilesFailCleanly) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  struct Sample {
    const char* spec;
    bool cutFails;
  };
  const Sample samples[] = {
      {"r.jpg", false}, {"JPEG:p.jpg -interlace JPEG", false}, {"PNG24:r.png", true},
      {"PNG8:p.png", true}, {"PNG24:i.png -interlace PNG", true}, {"r.tif -compress None", true},
      {"l.tif -compress LZW", true}, {"k.tif -compress RLE", true}, {"s.tif -interlace Plane -compress None", true},
      {"t.tif -define tiff:tile-geometry=16x16 -compress LZW", true},
      {"BMP3:b24.bmp -type TrueColor", true}, {"BMP3:b8.bmp -colors 100 -type Palette -compress None", true},
      {"BMP3:b4.bmp -colors 16 -type Palette -compress None", true}, {"BMP3:b1.bmp -monochrome", true},
      {"BMP:b32.bmp -alpha set -type TrueColorAlpha", true}, {"PGM:r.pgm", true}, {"PPM:r.ppm", true}};
  for (const Sample& s : samples) {
    std::string spec = s.spec;
    std::string name = spec.substr(0, spec.find(' '));
    std::string options = spec.find(' ') == std::string::npos ? "" : spec.substr(spec.find(' '));
    std::string file = name.substr(name.find(':') + 1);
    ASSERT_TRUE(Magick("rose:" + options + " '" + (name.find(':') == std::string::npos ? "" : name.substr(0, name.find(':') + 1)) + folder.File(file) + "'"));
    const std::string bytes = ReadFileBytes(folder.File(file));
    ASSERT_FALSE(bytes.empty());

    CtbImageLoaderRegistry registry;
    const Read whole = ReadImage(folder.File(file));
    EXPECT_TRUE(whole.image && !whole.pixelsMissing) << file;
    const size_t dataEnd = PixelDataEnd(bytes);
    ASSERT_LT(dataEnd, bytes.size() + 1) << file;
    ASSERT_GT(dataEnd, bytes.size() / 2) << file;
    for (size_t length : {size_t(12), bytes.size() / 2, dataEnd - 1}) {
      const std::string path = folder.Write("cut_" + file, bytes.substr(0, length));
      const Read cut = ReadImage(path);
      if (s.cutFails) {
        EXPECT_FALSE(cut.image) << file << " cut at " << length;
      } else if (cut.image) {
        EXPECT_EQ(cut.image->GetWidth(), 70) << file << " cut at " << length;
        EXPECT_TRUE(cut.pixelsMissing) << file << " cut at " << length;
      }
    }

    const std::string damaged = folder.File("damaged_" + file);
    for (size_t length = 0; length < bytes.size(); length += 1 + bytes.size() / 23) {
      folder.Write("damaged_" + file, bytes.substr(0, length));
      delete registry.Load(damaged.c_str());
      delete registry.LoadRegion(damaged.c_str(), 3, 4, 20, 10);
    }
    uint32_t state = 2024;
    for (int round = 0; round < 25; ++round) {
      folder.Write("damaged_" + file, DamagedCopy(bytes, state, 6));
      delete registry.Load(damaged.c_str());
      delete registry.LoadRegion(damaged.c_str(), 3, 4, 20, 10);
    }
  }
}

}  // namespace
