#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbBmpSaver.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::HaveMagick;
using imagefiletest::LargestDifference;
using imagefiletest::Load;
using imagefiletest::Magick;
using imagefiletest::MagickPixels;
using imagefiletest::OurPixels;
using imagefiletest::ExpectFailedSaveKeepsThePreviousFile;
using imagefiletest::RunTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// Sources ImageMagick writes as lossless PNG files, which the tool loads through the registry.
struct Source {
  const char* name;
  const char* make;
};
const Source kColour{"PNG24:colour.png", "rose:"};
const Source kRGBA{"PNG32:rgba.png", "rose: -alpha set -channel A -fx 'i/w' +channel"};
const Source kGrey{"grey.png", "rose: -colorspace Gray -depth 8 -define png:color-type=0"};
const Source kGrey16{"grey16.png", "-size 70x46 gradient:black-white -depth 16 -define png:color-type=0"};
const Source kColour16{"PNG48:colour16.png", "-size 70x46 gradient:'#102030'-'#f0d0e7' -depth 16"};

struct SaveCase {
  Source source;
  const char* saver;  // the tool's format and options
  const char* output;
  const char* map;    // samples compared
  int depth;
  int tolerance;      // largest difference allowed (8-bit comparisons); -1: lossy, see kJpegMean
};

// JPEG is lossy, and libjpeg's default halving of the colour resolution moves the sharp edges of
// the small test photo a lot: the bound is on the mean difference (ImageMagick's own encoding with
// the same settings is off by 4.3 on average; swapped red and blue would be off by far more).
constexpr double kJpegMean = 5.0;

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.source.name << " -> " << c.output; }

std::string PathOf(const TempFolder& folder, const char* spec) {
  std::string s = spec;
  size_t colon = s.find(':');
  return folder.File(colon == std::string::npos ? s : s.substr(colon + 1));
}

class SaversAgreeWithImageMagick : public ::testing::TestWithParam<SaveCase> {};

// What we write must read back in ImageMagick with the pixels ImageMagick reads from the source.
TEST_P(SaversAgreeWithImageMagick, WrittenFileReadsBackInImageMagick) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  const SaveCase& c = GetParam();
  TempFolder folder;
  std::string source = PathOf(folder, c.source.name);
  std::string spec = c.source.name;
  std::string prefix = spec.find(':') == std::string::npos ? "" : spec.substr(0, spec.find(':') + 1);
  ASSERT_TRUE(Magick(std::string(c.source.make) + " '" + prefix + source + "'"));
  std::string output = folder.File(c.output);
  ASSERT_EQ(RunTool("'" + source + "' '" + output + "' " + c.saver), 0);

  std::string expected = MagickPixels(source, c.map, c.depth);
  std::string written = MagickPixels(output, c.map, c.depth);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(written.size(), expected.size());
  if (c.depth == 16)
    EXPECT_TRUE(written == expected);
  else if (c.tolerance < 0)
    EXPECT_LE(imagefiletest::MeanDifference(written, expected), kJpegMean);
  else
    EXPECT_LE(LargestDifference(written, expected), c.tolerance);

  // And our own loader reads back what ImageMagick reads.
  std::unique_ptr<CtbImage> back = Load(output);
  ASSERT_TRUE(back);
  if (c.depth == 16)
    EXPECT_TRUE(OurPixels(*back, c.map, c.depth) == written);
  else
    EXPECT_LE(LargestDifference(OurPixels(*back, c.map, c.depth), written), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Savers, SaversAgreeWithImageMagick,
    ::testing::Values(
        SaveCase{kColour, "jpeg quality=95", "colour.jpg", "rgb", 8, -1},
        SaveCase{kColour, "jpeg quality=95 progressive=1 optimize=1", "progressive.jpg", "rgb", 8, -1},
        SaveCase{kRGBA, "jpeg quality=95", "rgba.jpg", "rgb", 8, -1},
        SaveCase{kGrey, "jpeg quality=95", "grey.jpg", "gray", 8, -1},
        SaveCase{kGrey16, "jpeg quality=95 smoothing=150", "grey16.jpg", "gray", 8, -1},
        // Lossless formats: exact, but for 16-bit images narrowed to 8 bits (ImageMagick rounds,
        // we keep the high byte).
        SaveCase{kColour, "bmp", "colour.bmp", "rgb", 8, 0},
        SaveCase{kRGBA, "bmp", "rgba.bmp", "rgb", 8, 0},
        SaveCase{kGrey, "bmp", "grey.bmp", "gray", 8, 0},
        SaveCase{kColour16, "bmp", "colour16.bmp", "rgb", 8, 1},
        SaveCase{kColour, "pnm", "colour.ppm", "rgb", 8, 0},
        SaveCase{kGrey, "pnm", "grey.pgm", "gray", 8, 0},
        SaveCase{kRGBA, "pnm", "rgba.ppm", "rgb", 8, 0},
        SaveCase{kGrey16, "pnm", "grey16.pgm", "gray", 8, 1},
        SaveCase{kColour, "tiff", "colour.tif", "rgb", 8, 0},
        SaveCase{kColour, "tiff compression=1", "lzw.tif", "rgb", 8, 0},
        SaveCase{kColour, "tiff compression=2", "packbits.tif", "rgb", 8, 0},
        SaveCase{kRGBA, "tiff compression=1", "rgba.tif", "rgba", 8, 0},
        SaveCase{kGrey, "tiff", "grey.tif", "gray", 8, 0},
        SaveCase{kGrey16, "tiff compression=2", "grey16.tif", "gray", 16, 0},
        SaveCase{kColour16, "tiff compression=1", "colour16.tif", "rgb", 16, 0},
        SaveCase{kColour, "png level=9", "colour.png", "rgb", 8, 0},
        SaveCase{kColour, "png interlaced=1", "interlaced.png", "rgb", 8, 0},
        SaveCase{kRGBA, "png", "rgba.png", "rgba", 8, 0},
        SaveCase{kGrey, "png", "grey.png", "gray", 8, 0},
        SaveCase{kGrey16, "png", "grey16.png", "gray", 16, 0},
        SaveCase{kColour16, "png interlaced=1", "colour16.png", "rgb", 16, 0}),
    [](const auto& info) {
      std::string name = info.param.output;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A small colour image whose pixel (x, y) is (red 10x + y, green 100, blue 200 - y).
std::unique_ptr<CtbImageT<CtbColor>> SmallColour(int w, int h) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Row(y)[x] = CtbColor(uint8_t(10 * x + y), 100, uint8_t(200 - y));
  return image;
}

uint32_t Le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8 | uint8_t(s[at + 2]) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(BmpSaver, WritesHeadersAndPaddedRowsBottomUp) {
  TempFolder folder;
  auto image = SmallColour(3, 2);
  ASSERT_TRUE(CtbBMPSaver().Save(image.get(), folder.File("a.bmp")));
  std::string bytes = ReadFileBytes(folder.File("a.bmp"));
  ASSERT_EQ(bytes.size(), 78u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bytes, 2), 78u);
  EXPECT_EQ(Le32(bytes, 10), 54u);
  EXPECT_EQ(Le32(bytes, 34), 24u);  // image size: rows of 12 bytes
  // The first file row is the bottom image row (y = 1): blue 199, green 100, red 1.
  EXPECT_EQ(uint8_t(bytes[54]), 199);
  EXPECT_EQ(uint8_t(bytes[55]), 100);
  EXPECT_EQ(uint8_t(bytes[56]), 1);

  CtbImageT<CtbGrayT<unsigned char>> grey(5, 1, true);
  ASSERT_TRUE(CtbBMPSaver().Save(&grey, folder.File("g.bmp")));
  bytes = ReadFileBytes(folder.File("g.bmp"));
  EXPECT_EQ(Le32(bytes, 10), 1078u);
  EXPECT_EQ(Le32(bytes, 46), 256u);
  EXPECT_EQ(uint8_t(bytes[54 + 4 * 77]), 77);  // the grey ramp
  EXPECT_EQ(bytes.size(), 1078u + 8u);
}

TEST(PnmSaver, WritesHeaderThenRedFirstSamples) {
  TempFolder folder;
  auto image = SmallColour(2, 1);
  ASSERT_TRUE(CtbPNMSaver().Save(image.get(), folder.File("a.ppm")));
  EXPECT_EQ(ReadFileBytes(folder.File("a.ppm")),
            std::string("P6\n2 1\n255\n") + std::string("\x00\x64\xC8\x0A\x64\xC8", 6));
}

TEST(PngSaver, CompressionLevelIsLimitedAndKept) {
  TempFolder folder;
  auto image = SmallColour(4, 4);
  CtbPNGSaver low(-3), high(12);
  ASSERT_TRUE(low.Save(image.get(), folder.File("low.png")));
  ASSERT_TRUE(high.Save(image.get(), folder.File("high.png")));
  EXPECT_EQ(low.compressionLevel, 0);
  EXPECT_EQ(high.compressionLevel, 9);
  std::unique_ptr<CtbPNGSaver> clone(high.Clone());
  EXPECT_EQ(clone->compressionLevel, 9);
}

TEST(TiffSaver, AlphaIsAnUnassociatedExtraSample) {
  if (!testsupport::HaveProgram("tiffinfo")) GTEST_SKIP() << "tiffinfo missing";
  TempFolder folder;
  CtbImageT<CtbRGBA> rgba(4, 3, true);
  auto colour = SmallColour(4, 3);
  ASSERT_TRUE(CtbTIFFSaver(2).Save(&rgba, folder.File("rgba.tif")));
  ASSERT_TRUE(CtbTIFFSaver(2).Save(colour.get(), folder.File("colour.tif")));
  std::string info = RunCommand("tiffinfo '" + folder.File("rgba.tif") + "' 2>&1");
  EXPECT_NE(info.find("Extra Samples: 1<unassoc-alpha>"), std::string::npos) << info;
  EXPECT_NE(info.find("PackBits"), std::string::npos) << info;
  info = RunCommand("tiffinfo '" + folder.File("colour.tif") + "' 2>&1");
  EXPECT_EQ(info.find("Extra Samples"), std::string::npos) << info;
}

// A JPEG saver whose caller sets no quality writes at quality 85: the file equals one written at 85
// and ImageMagick's estimate of its quantisation tables says 85.
TEST(JpegSaver, DefaultQualityIs85) {
  TempFolder folder;
  auto image = SmallColour(64, 48);
  ASSERT_TRUE(CtbJPGSaver().Save(image.get(), folder.File("default.jpg")));
  ASSERT_TRUE(CtbJPGSaver(85).Save(image.get(), folder.File("85.jpg")));
  ASSERT_TRUE(CtbJPGSaver(75).Save(image.get(), folder.File("75.jpg")));
  const std::string written = ReadFileBytes(folder.File("default.jpg"));
  EXPECT_EQ(written, ReadFileBytes(folder.File("85.jpg")));
  EXPECT_NE(written, ReadFileBytes(folder.File("75.jpg")));
  if (!HaveMagick()) return;
  EXPECT_EQ(RunCommand(imagefiletest::Convert() + " '" + folder.File("default.jpg") + "' -format %Q info:"), "85");
}

// Every saver: a float image is refused before any file is made, and a missing folder gives false.
TEST(Savers, RefuseFloatImagesAndMissingFolders) {
  TempFolder folder;
  CtbImageT<CtbGrayT<float>> floats(4, 4, true);
  auto colour = SmallColour(4, 4);
  std::unique_ptr<CtbImageSaver> savers[] = {
      std::make_unique<CtbJPGSaver>(), std::make_unique<CtbBMPSaver>(), std::make_unique<CtbPNMSaver>(),
      std::make_unique<CtbTIFFSaver>(), std::make_unique<CtbPNGSaver>()};
  for (auto& saver : savers) {
    EXPECT_FALSE(saver->Save(&floats, folder.File("float.img")));
    EXPECT_FALSE(saver->Save(colour.get(), folder.File("missing/colour.img")));
    EXPECT_FALSE(saver->Save(nullptr, folder.File("null.img")));
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// Saving over a file replaces it only when the new file is complete: a save that fails (here the
// file-size limit stops the writes) leaves the old file as it was and nothing beside it.
TEST(Savers, FailedSaveKeepsThePreviousFile) {
  TempFolder folder;
  auto big = SmallColour(300, 300);
  auto small = SmallColour(3, 3);
  std::unique_ptr<CtbImageSaver> savers[] = {
      std::make_unique<CtbJPGSaver>(100), std::make_unique<CtbBMPSaver>(), std::make_unique<CtbPNMSaver>(),
      std::make_unique<CtbTIFFSaver>(), std::make_unique<CtbPNGSaver>(0)};
  for (auto& saver : savers)
    ExpectFailedSaveKeepsThePreviousFile(*saver, small.get(), big.get(), folder.File("picture"));
}

TEST(Savers, NeverChangeTheImage) {
  TempFolder folder;
  CtbImageT<CtbRGBA16> image(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) image.Row(y)[x] = CtbRGBA16(uint16_t(1000 * x), 7, uint16_t(300 * y), 65535);
  std::unique_ptr<CtbImage> copy(image.Clone());
  std::unique_ptr<CtbImageSaver> savers[] = {
      std::make_unique<CtbJPGSaver>(), std::make_unique<CtbBMPSaver>(), std::make_unique<CtbPNMSaver>(),
      std::make_unique<CtbTIFFSaver>(1), std::make_unique<CtbPNGSaver>()};
  int n = 0;
  for (auto& saver : savers) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "f" + std::string in Release builds.
    std::string name = "f";
    name += std::to_string(n++);
    EXPECT_TRUE(saver->Save(&image, folder.File(name)));
  }
  EXPECT_EQ(OurPixels(image, "rgba", 16), OurPixels(*copy, "rgba", 16));
}

}  // namespace
