// The JPEG saver codes a large baseline image in bands over the cores and joins them with restart
// markers: the file must decode, with libjpeg and with ImageMagick, to exactly the pixels of the same
// image coded in one piece, and be the same file whatever the thread count. Settings the bands cannot
// keep exact (progressive, optimised tables, smoothing) and small images are coded in one piece, byte
// for byte as libjpeg codes them.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace jpegbands {

// Sharp edges, gradients and hashed noise, so that every coefficient band and both colour halvings
// are at work.
std::unique_ptr<CtbImage> Pattern(int width, int height, bool colour) {
  auto noise = [](uint32_t x, uint32_t y, uint32_t c) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h >> 27;
  };
  auto value = [&](int x, int y, int c) {
    const int edge = ((x / 37 + y / 23) % 2) * 90;
    return static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + edge + int(noise(x, y, c))) & 255);
  };
  if (colour) {
    auto image = std::make_unique<CtbImageT<CtbColor>>(width, height, false);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image->Row(y)[x] = CtbColor(value(x, y, 0), value(x, y, 1), value(x, y, 2));
    return image;
  }
  auto image = std::make_unique<CtbImageT<CtbGrayT<unsigned char>>>(width, height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image->Row(y)[x].value = value(x, y, 1);
  return image;
}

struct Settings {
  int quality = 85;
  bool progressive = false;
  bool optimize = false;
  int smoothing = 0;
};

// The image coded in one piece by libjpeg itself, with the saver's settings.
std::string CodeInOnePiece(const CtbImage& image, const Settings& settings) {
  const bool colour = image.GetPixelType() == kPixelColor;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(image.GetWidth());
  info.image_height = JDIMENSION(image.GetHeight());
  info.input_components = colour ? 3 : 1;
  info.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, settings.quality, TRUE);
  info.optimize_coding = settings.optimize ? TRUE : FALSE;
  if (settings.smoothing > 0) info.smoothing_factor = settings.smoothing;
  if (settings.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const int rowBytes = image.GetWidth() * (colour ? 3 : 1);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    const unsigned char* row = colour ? reinterpret_cast<const unsigned char*>(
                                            static_cast<const CtbImageT<CtbColor>&>(image).Row(y))
                                      : reinterpret_cast<const unsigned char*>(
                                            static_cast<const CtbImageT<CtbGrayT<unsigned char>>&>(image).Row(y));
    std::vector<unsigned char> copy(row, row + rowBytes);
    JSAMPROW rows[1] = {copy.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string coded(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return coded;
}

// libjpeg's decoding of a coded file: its samples row after row.
std::vector<unsigned char> Decode(const std::string& coded, int& width, int& height) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(coded.data()), static_cast<unsigned long>(coded.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  width = int(info.output_width);
  height = int(info.output_height);
  const size_t rowBytes = size_t(info.output_width) * size_t(info.output_components);
  std::vector<unsigned char> samples(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = samples.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return samples;
}

// How many times a two-byte marker occurs.
int CountMarker(const std::string& coded, unsigned char first, unsigned char last) {
  int count = 0;
  for (size_t i = 0; i + 1 < coded.size(); ++i)
    if (static_cast<unsigned char>(coded[i]) == 0xFF && static_cast<unsigned char>(coded[i + 1]) >= first &&
        static_cast<unsigned char>(coded[i + 1]) <= last)
      ++count;
  return count;
}

struct BandCase {
  const char* name;
  int width, height;
  bool colour;
  int quality;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class JpegBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(JpegBands, DecodeToThePixelsOfTheOnePieceFile) {
  const BandCase& c = GetParam();
  testsupport::TempFolder folder;
  const auto image = Pattern(c.width, c.height, c.colour);
  const std::string banded = folder.File("banded.jpg"), whole = folder.File("whole.jpg");
  ASSERT_TRUE(CtbJPGSaver(c.quality).Save(image.get(), banded));
  const std::string bandedBytes = testsupport::ReadFileBytes(banded);
  const std::string wholeBytes = CodeInOnePiece(*image, Settings{c.quality});
  {
    std::FILE* f = std::fopen(whole.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wholeBytes.data(), 1, wholeBytes.size(), f);
    std::fclose(f);
  }
  // Coded in bands: one restart interval, a restart marker between every two bands.
  EXPECT_EQ(CountMarker(bandedBytes, 0xDD, 0xDD), 1);
  EXPECT_GE(CountMarker(bandedBytes, 0xD0, 0xD7), 1);

  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<unsigned char> fromBands = Decode(bandedBytes, w1, h1);
  const std::vector<unsigned char> fromWhole = Decode(wholeBytes, w2, h2);
  EXPECT_EQ(w1, c.width);
  EXPECT_EQ(h1, c.height);
  ASSERT_EQ(fromBands.size(), fromWhole.size());
  EXPECT_TRUE(fromBands == fromWhole);
  // Our loader reads it too, at its size.
  const std::unique_ptr<CtbImage> loaded = imagefiletest::Load(banded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetWidth(), c.width);
  EXPECT_EQ(loaded->GetHeight(), c.height);

  // Another decoder agrees.
  if (imagefiletest::HaveMagick()) {
    const char* map = c.colour ? "rgb" : "gray";
    const std::string magickBands = imagefiletest::MagickPixels(banded, map, 8);
    ASSERT_FALSE(magickBands.empty());
    EXPECT_TRUE(magickBands == imagefiletest::MagickPixels(whole, map, 8));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saver, JpegBands,
    ::testing::Values(BandCase{"colour_rows_not_a_multiple_of_16", 1501, 917, true, 85},
                      BandCase{"colour_wide_and_low", 9000, 123, true, 92},
                      BandCase{"colour_one_row_past_a_band", 1024, 513, true, 85},
                      BandCase{"grey", 2000, 1001, false, 75},
                      BandCase{"colour_quality_100", 1200, 900, true, 100}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST(JpegBands, TheFileIsTheSameOnOneThreadAndOnMany) {
  testsupport::TempFolder folder;
  const auto image = Pattern(1700, 1300, true);
  CtbThreadPool& pool = CtbThreadPool::Instance();
  const int threads = pool.GetThreadCount();
  pool.SetThreadCount(1);
  ASSERT_TRUE(CtbJPGSaver().Save(image.get(), folder.File("one.jpg")));
  pool.SetThreadCount(4);
  ASSERT_TRUE(CtbJPGSaver().Save(image.get(), folder.File("four.jpg")));
  pool.SetThreadCount(threads);
  const std::string one = testsupport::ReadFileBytes(folder.File("one.jpg"));
  EXPECT_GT(CountMarker(one, 0xD0, 0xD7), 0);
  EXPECT_TRUE(one == testsupport::ReadFileBytes(folder.File("four.jpg")));
}

// What the bands cannot code exactly, and images too small to share out, are coded in one piece:
// the very bytes libjpeg writes.
TEST(JpegBands, OtherSettingsAndSmallImagesAreCodedInOnePiece) {
  struct Case {
    const char* name;
    int width, height;
    bool colour;
    Settings settings;
  };
  const Case cases[] = {
      {"small colour", 640, 480, true, Settings{}},
      {"small grey", 900, 500, false, Settings{}},
      {"progressive", 1600, 1200, true, Settings{85, true, false, 0}},
      {"optimised tables", 1600, 1200, true, Settings{85, false, true, 0}},
      {"smoothing", 1600, 1200, true, Settings{85, false, false, 30}},
  };
  testsupport::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Pattern(c.width, c.height, c.colour);
    const std::string path = folder.File("file.jpg");
    ASSERT_TRUE(CtbJPGSaver(c.settings.quality, c.settings.progressive, c.settings.optimize, c.settings.smoothing)
                    .Save(image.get(), path));
    const std::string written = testsupport::ReadFileBytes(path);
    EXPECT_EQ(CountMarker(written, 0xDD, 0xDD), 0);
    EXPECT_TRUE(written == CodeInOnePiece(*image, c.settings));
  }
}

}  // namespace jpegbands
