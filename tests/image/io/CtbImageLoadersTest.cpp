/*
 * Holds the image loaders to ImageMagick's reading of the same files. A table gives the convert
 * arguments that make each file and the pixel type and precision to expect; the parameterised test
 * writes the file, loads it, and compares type, size and samples with what ImageMagick reads back.
 * Both sides read the same file, so loss from writing it does not count as a difference. A
 * separate test checks the TIFF loader's channel rotation on images in memory and needs no
 * ImageMagick.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbTiffLoader.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::HaveMagick;
using imagefiletest::LargestDifference;
using imagefiletest::Load;
using imagefiletest::Magick;
using imagefiletest::MagickPixels;
using imagefiletest::OurPixels;
using testsupport::TempFolder;

// Sources ImageMagick draws: its built-in 70 x 46 photo, and gradients with real 16-bit values.
const char* const kPhoto = "rose:";
// The alpha of column i is i/70, from 0 at the left to 69/70 at the right. The closing +channel
// ends the restriction to alpha, so later options act on the colours again.
const char* const kPhotoWithAlpha = "rose: -alpha set -channel A -fx 'i/w' +channel";
// Over 46 rows the grey changes by about 65535 / 45 = 1456 a row. That is 0x05B0, whose two bytes
// differ, so a loader that dropped the low byte or swapped the two would not match.
const char* const kGrey16 = "-size 70x46 gradient:black-white -depth 16";
const char* const kColour16 = "-size 70x46 gradient:'#102030'-'#f0d0e7' -depth 16";

struct FileCase {
  const char* file;    // name of the file ImageMagick writes (its format prefix included)
  std::string make;    // convert arguments before the output name
  const char* map;     // samples compared: "gray", "rgb" or "rgba"
  int depth;           // 8 or 16
  PixelTypeId type;    // pixel type our loader gives
  // Applies at depth 8 only; samples of depth 16 have to be equal.
  int tolerance;       // largest sample difference allowed
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a case instead
// of the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

// Cuts off the format prefix: "PNG24:rgb8.png" gives "rgb8.png", and a name without a colon comes
// back unchanged.
std::string FileName(const char* file) {
  std::string name = file;
  size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

class LoadersAgreeWithImageMagick : public ::testing::TestWithParam<FileCase> {};

TEST_P(LoadersAgreeWithImageMagick, SamePixelsAsImageMagickReads) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  const FileCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.File(FileName(c.file));
  // ImageMagick reads the format from the start of its output argument, so the prefix, colon
  // included, has to stand before the whole path and not before the file name. The loader gets the
  // path without it.
  std::string prefix = std::string(c.file).find(':') == std::string::npos
                           ? ""
                           : std::string(c.file).substr(0, std::string(c.file).find(':') + 1);
  ASSERT_TRUE(Magick(c.make + " '" + prefix + path + "'"));

  std::unique_ptr<CtbImage> image = Load(path);
  ASSERT_TRUE(image) << c.file;
  EXPECT_EQ(image->GetPixelType(), c.type);
  EXPECT_EQ(image->GetWidth(), 70);
  EXPECT_EQ(image->GetHeight(), 46);
  std::string theirs = MagickPixels(path, c.map, c.depth);
  std::string ours = OurPixels(*image, c.map, c.depth);
  // Two empty strings would count as equal, so a comparison without samples has to fail here.
  // Equal lengths then let the samples be compared pair by pair.
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(ours.size(), theirs.size());
  if (c.depth == 16) {
    // EXPECT_TRUE rather than EXPECT_EQ keeps the raw samples out of the failure message: 70 * 46
    // pixels of three 16-bit channels are 19320 bytes.
    EXPECT_TRUE(ours == theirs) << c.file << ": 16-bit samples differ";
  } else {
    EXPECT_LE(LargestDifference(ours, theirs), c.tolerance) << c.file;
  }
}

const std::string P(const char* s) { return s; }

// The expected type need not mirror the file's layout. TIFF colour maps hold 16-bit entries, so
// palette TIFFs are expected as 16-bit colour, while palette PNGs become 8-bit colour, or RGBA
// when the palette has alpha. Grey with alpha is expected as plain grey, and only its grey samples
// are compared. The JPEG cases alone have a tolerance of 1; the others must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoadersAgreeWithImageMagick,
    ::testing::Values(
        // JPEG: the same library decodes both sides.
        FileCase{"grey.jpg", P(kPhoto) + " -colorspace Gray -quality 92", "gray", 8, kPixelGray8, 1},
        FileCase{"colour.jpg", P(kPhoto) + " -quality 92", "rgb", 8, kPixelColor, 1},
        FileCase{"progressive.jpg", P(kPhoto) + " -interlace JPEG", "rgb", 8, kPixelColor, 1},
        // PNG
        FileCase{"grey1.png", P(kPhoto) + " -colorspace Gray -threshold 50% -depth 1 -define png:color-type=0 -define png:bit-depth=1", "gray", 8, kPixelGray8, 0},
        FileCase{"grey8.png", P(kPhoto) + " -colorspace Gray -depth 8 -define png:color-type=0", "gray", 8, kPixelGray8, 0},
        FileCase{"grey16.png", P(kGrey16) + " -define png:color-type=0", "gray", 16, kPixelGray16, 0},
        FileCase{"greyalpha.png", P(kPhotoWithAlpha) + " -colorspace Gray -define png:color-type=4", "gray", 8, kPixelGray8, 0},
        FileCase{"PNG24:rgb8.png", P(kPhoto), "rgb", 8, kPixelColor, 0},
        FileCase{"PNG48:rgb16.png", P(kColour16), "rgb", 16, kPixelColor16, 0},
        FileCase{"PNG32:rgba8.png", P(kPhotoWithAlpha), "rgba", 8, kPixelRGBA, 0},
        FileCase{"PNG64:rgba16.png", P(kPhotoWithAlpha) + " -depth 16", "rgba", 16, kPixelRGBA16, 0},
        FileCase{"PNG8:palette.png", P(kPhoto) + " -colors 50", "rgb", 8, kPixelColor, 0},
        FileCase{"PNG8:palettealpha.png", P(kPhoto) + " -alpha set -channel A -fx 'i<35?0:1' +channel -colors 50", "rgba", 8, kPixelRGBA, 0},
        FileCase{"PNG24:interlaced.png", P(kPhoto) + " -interlace PNG", "rgb", 8, kPixelColor, 0},
        // TIFF
        FileCase{"contig8.tif", P(kPhoto) + " -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"planar8.tif", P(kPhoto) + " -interlace Plane -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"lzw.tif", P(kPhoto) + " -compress LZW", "rgb", 8, kPixelColor, 0},
        FileCase{"packbits.tif", P(kPhoto) + " -compress RLE", "rgb", 8, kPixelColor, 0},
        FileCase{"planarlzw16.tif", P(kColour16) + " -interlace Plane -compress LZW", "rgb", 16, kPixelColor16, 0},
        FileCase{"rgb16.tif", P(kColour16) + " -compress None", "rgb", 16, kPixelColor16, 0},
        FileCase{"grey16.tif", P(kGrey16) + " -compress None", "gray", 16, kPixelGray16, 0},
        FileCase{"grey8.tif", P(kPhoto) + " -colorspace Gray -depth 8 -compress None", "gray", 8, kPixelGray8, 0},
        FileCase{"rgba8.tif", P(kPhotoWithAlpha) + " -compress None", "rgba", 8, kPixelRGBA, 0},
        FileCase{"palette.tif", P(kPhoto) + " -colors 50 -type Palette -compress None", "rgb", 16, kPixelColor16, 0},
        FileCase{"tiled.tif", P(kPhoto) + " -define tiff:tile-geometry=16x16 -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"tiledplanarlzw16.tif", P(kColour16) + " -define tiff:tile-geometry=32x16 -interlace Plane -compress LZW", "rgb", 16, kPixelColor16, 0},
        FileCase{"tiledpalette.tif", P(kPhoto) + " -colors 50 -type Palette -define tiff:tile-geometry=16x32 -compress None", "rgb", 16, kPixelColor16, 0},
        FileCase{"miniswhite.tif", P(kPhoto) + " -colorspace Gray -depth 8 -define tiff:photometric=min-is-white -compress None", "gray", 8, kPixelGray8, 0},
        // BMP: classic headers, and the V5 headers ImageMagick writes by default
        FileCase{"BMP3:bits1.bmp", P(kPhoto) + " -monochrome", "gray", 8, kPixelGray8, 0},
        FileCase{"BMP3:bits4.bmp", P(kPhoto) + " -colors 16 -type Palette -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"BMP3:bits8.bmp", P(kPhoto) + " -colors 200 -type Palette -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"BMP3:bits24.bmp", P(kPhoto) + " -type TrueColor", "rgb", 8, kPixelColor, 0},
        FileCase{"BMP:v5bits8.bmp", P(kPhoto) + " -colors 200 -type Palette -compress None", "rgb", 8, kPixelColor, 0},
        FileCase{"BMP:v5bits24.bmp", P(kPhoto) + " -type TrueColor", "rgb", 8, kPixelColor, 0},
        FileCase{"BMP:v5bits32.bmp", P(kPhotoWithAlpha) + " -type TrueColorAlpha", "rgba", 8, kPixelRGBA, 0},
        // PNM
        FileCase{"PGM:grey.pgm", P(kPhoto) + " -colorspace Gray -depth 8", "gray", 8, kPixelGray8, 0},
        FileCase{"PPM:colour.ppm", P(kPhoto) + " -depth 8", "rgb", 8, kPixelColor, 0},
        FileCase{"PGM:grey16.pgm", P(kGrey16), "gray", 16, kPixelGray16, 0},
        FileCase{"PPM:colour16.ppm", P(kColour16), "rgb", 16, kPixelColor16, 0}),
    [](const auto& info) {
      // Case names may hold only letters, digits and underscores and must be unique, so
      // "PNG24:rgb8.png" becomes "rgb8_png". The prefix is dropped, so two entries must not differ
      // in prefix alone.
      std::string name = FileName(info.param.file);
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Moving the first channel last turns every four-channel pixel (c0, c1, c2, c3) into (c1, c2, c3,
// c0), at 8 and 16 bits; images of other pixel types, and no image, are left alone.
TEST(TiffLoader, MoveFirstChannelLastRotatesFourChannelPixelsOnly) {
  CtbImageT<CtbRGBA> rgba(3, 2);
  CtbImageT<CtbRGBA16> rgba16(3, 2);
  CtbImageT<CtbColor> colour(3, 2);
  for (int y = 0; y < 2; ++y) {
    unsigned char* bytes = rgba.GetRows()[y];
    uint16_t* words = reinterpret_cast<uint16_t*>(rgba16.GetRows()[y]);
    unsigned char* colourBytes = colour.GetRows()[y];
    // Each row has 3 pixels of 4 channels. Row 0 holds 1 to 12 and row 1 holds 11 to 22; the
    // 16-bit values are 1000 times these, at most 22000, so they still fit.
    for (int i = 0; i < 12; ++i) {
      bytes[i] = static_cast<unsigned char>(10 * y + i + 1);
      words[i] = static_cast<uint16_t>(1000 * (10 * y + i + 1));
    }
    for (int i = 0; i < 9; ++i) colourBytes[i] = static_cast<unsigned char>(i + 1);
  }
  TIFFLoader::MoveFirstChannelLast(&rgba);
  TIFFLoader::MoveFirstChannelLast(&rgba16);
  TIFFLoader::MoveFirstChannelLast(&colour);
  TIFFLoader::MoveFirstChannelLast(nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // For y = 1 and x = 2 this is 10 + 8 + 1 = 19, so the pixel 19, 20, 21, 22 has to read 20,
      // 21, 22, 19.
      const int first = 10 * y + 4 * x + 1;  // the pixel's channels were first .. first + 3
      const unsigned char* p = rgba.GetRows()[y] + 4 * x;
      EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{first + 1, first + 2, first + 3, first}));
      // The cast comes before the offset, so 4 * x steps over 16-bit channels, not bytes.
      const uint16_t* w = reinterpret_cast<const uint16_t*>(rgba16.GetRows()[y]) + 4 * x;
      EXPECT_EQ(std::vector<int>(w, w + 4),
                (std::vector<int>{1000 * (first + 1), 1000 * (first + 2), 1000 * (first + 3), 1000 * first}));
    }
  // A three-channel row is 9 bytes, filled with 1 to 9; rotating it in groups of three or four
  // would change this order.
  const unsigned char* c = colour.GetRows()[1];
  EXPECT_EQ(std::vector<int>(c, c + 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
