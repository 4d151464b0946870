// Cineon files: the log-to-linear table, the packed words, the header checks, rectangles, files
// written by ImageMagick, and files that end early or are damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbCineonLoader.h"
#include "tests/image/io/FormatFileTestSupport.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using formattest::Be32;
using formattest::LoadBytes;
using formattest::LoadRegionOf;
using formattest::PixelBytes;
using imagefiletest::Convert;
using imagefiletest::HaveMagick;
using imagefiletest::Magick;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

uint32_t Word(int red, int green, int blue) {
  return uint32_t(red) << 22 | uint32_t(green) << 12 | uint32_t(blue) << 2;
}

// A file of the one layout the loader reads: 1024 header bytes, then the words, rows from the top.
std::string CineonFile(uint32_t width, uint32_t height, const std::vector<uint32_t>& words) {
  std::string h(1024, '\0');
  h.replace(0, 4, "\x80\x2A\x5F\xD7");
  h.replace(4, 4, Be32(1024));
  h[192] = 0;   // orientation
  h[193] = 3;   // channels
  for (int c = 0; c < 3; ++c) {
    const size_t d = 196 + 28 * size_t(c);
    h[d + 2] = 10;
    h.replace(d + 4, 4, Be32(width));
    h.replace(d + 8, 4, Be32(height));
  }
  h[681] = 5;  // packing: three 10-bit codes in a 32-bit word
  for (uint32_t w : words) h += Be32(w);
  return h;
}

std::vector<uint32_t> Ramp(size_t count) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < count; ++i)
    words.push_back(Word(int((i * 37) % 1024), int((i * 101 + 5) % 1024), int((1023 - i * 13) % 1024)));
  return words;
}

CtbColor16 PixelAt(CtbImage& image, int x, int y) { return static_cast<CtbImageT<CtbColor16>&>(image).Row(y)[x]; }

// What the conversion predicts for a code, computed here on its own: reference white 685, black
// 95, 0.002 density per code over negative gamma 0.6 and display gamma 1.7, soft clip over the 70
// codes below white reaching full scale at 965.
int Predicted(int code) {
  auto p = [](double c) { return std::pow(10.0, (c - 685) * 0.002 / 0.6 / 1.7); };
  const double gain = 65535 / (1 - p(95)), offset = gain - 65535;
  double v;
  if (code < 95) v = 0;
  else if (code <= 615) v = gain * p(code) - offset;
  else {
    const double knee = gain * p(615) - offset;
    v = std::pow(code - 615.0, 0.7) * (65535 - knee) / std::pow(350.0, 0.7) + knee;
  }
  return int(std::lround(std::min(65535.0, std::max(0.0, v))));
}

TEST(CineonLoader, LogToLinearTable) {
  EXPECT_EQ(CINLoader::LogToLinear(95), 0);
  EXPECT_EQ(CINLoader::LogToLinear(96), 22);
  EXPECT_EQ(CINLoader::LogToLinear(200), 2977);
  EXPECT_EQ(CINLoader::LogToLinear(615), 46447);
  EXPECT_EQ(CINLoader::LogToLinear(685), 52634);
  for (int c = 0; c <= 95; ++c) EXPECT_EQ(CINLoader::LogToLinear(c), 0) << c;
  for (int c = 96; c <= 965; ++c) EXPECT_GT(CINLoader::LogToLinear(c), CINLoader::LogToLinear(c - 1)) << c;
  for (int c = 965; c < 1024; ++c) EXPECT_EQ(CINLoader::LogToLinear(c), 65535) << c;
  for (int c = 0; c < 1024; ++c) EXPECT_EQ(CINLoader::LogToLinear(c), Predicted(c)) << c;
}

TEST(CineonLoader, WordsUnpackThroughTheTable) {
  TempFolder folder;
  std::unique_ptr<CtbImage> image =
      LoadBytes(folder, "w.cin", CineonFile(2, 1, {Word(685, 95, 1023), Word(200, 96, 615) | 3}));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetPixelType(), kPixelColor16);
  EXPECT_EQ(PixelAt(*image, 0, 0), CtbColor16(52634, 0, 65535));
  EXPECT_EQ(PixelAt(*image, 1, 0), CtbColor16(2977, 22, 46447));  // the two unused bits are ignored
}

TEST(CineonLoader, HeadersOfOtherLayoutsAreRefused) {
  TempFolder folder;
  const std::string good = CineonFile(2, 2, Ramp(4));
  ASSERT_TRUE(LoadBytes(folder, "good.cin", good));
  // Only the first channel descriptor counts.
  std::string second = good;
  second[196 + 28 + 2] = 8;
  second.replace(196 + 28 + 4, 4, Be32(99));
  EXPECT_TRUE(LoadBytes(folder, "second.cin", second));
  const struct {
    const char* name;
    size_t at;
    std::string bytes;
  } refusals[] = {
      {"orientation", 192, "\x01"}, {"grey", 193, "\x01"},      {"bits", 198, "\x08"},
      {"interleave", 680, "\x01"},  {"packing", 681, std::string(1, '\0')},   {"sign", 682, "\x01"},
      {"sense", 683, "\x01"},       {"line padding", 684, Be32(4)}, {"image padding", 688, Be32(4)},
      {"past the end", 4, Be32(2000)}, {"too wide", 200, Be32(3)}, {"huge", 204, Be32(0x40000000)},
  };
  for (const auto& r : refusals) {
    std::string bad = good;
    bad.replace(r.at, r.bytes.size(), r.bytes);
    EXPECT_FALSE(LoadBytes(folder, "bad.cin", bad)) << r.name;
  }
  EXPECT_FALSE(LoadBytes(folder, "header.cin", good.substr(0, 1000)));
  // Sizes whose product does not even fit 64 bits.
  std::string huge = good;
  huge.replace(200, 8, Be32(0xFFFFFFFF) + Be32(0xFFFFFFFF));
  EXPECT_FALSE(LoadBytes(folder, "huge.cin", huge));
  EXPECT_FALSE(LoadRegionOf(folder.File("huge.cin"), 0, 0, 1, 1));
}

TEST(CineonLoader, RegionsReadTheirRowsOnly) {
  TempFolder folder;
  const std::vector<uint32_t> words = Ramp(7 * 5);
  const std::string path = folder.Write("r.cin", CineonFile(7, 5, words));
  std::unique_ptr<CtbImage> whole = imagefiletest::Load(path);
  ASSERT_TRUE(whole);
  std::unique_ptr<CtbImage> corner = LoadRegionOf(path, 0, 0, 2, 1);
  ASSERT_TRUE(corner);
  EXPECT_EQ(PixelAt(*corner, 1, 0), CtbColor16(CINLoader::LogToLinear(37), CINLoader::LogToLinear(106),
                                               CINLoader::LogToLinear(1010)));
  struct Rect { int x, y, w, h; };
  for (Rect r : {Rect{0, 0, 7, 5}, Rect{2, 1, 3, 3}, Rect{6, 4, 1, 1}}) {
    std::unique_ptr<CtbImage> region = LoadRegionOf(path, r.x, r.y, r.w, r.h);
    ASSERT_TRUE(region);
    std::unique_ptr<CtbImage> crop(whole->Crop(r.x, r.y, r.w, r.h));
    EXPECT_EQ(PixelBytes(*region), PixelBytes(*crop)) << r.x << "," << r.y;
  }
  EXPECT_FALSE(LoadRegionOf(path, 5, 0, 3, 1));
  EXPECT_FALSE(LoadRegionOf(path, 0, -1, 1, 1));
}

// ImageMagick writes 10-bit Cineon files; we must read them as its codes through the table. Its
// codes come from its own reading with the colour space pinned, so that it keeps them as they are
// (scaled to 16 bits).
TEST(CineonFiles, WeReadImageMagickFilesThroughTheTable) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  const std::string path = folder.File("rose.cin");
  ASSERT_TRUE(Magick("rose: -depth 10 '" + path + "'"));
  std::unique_ptr<CtbImage> image = imagefiletest::Load(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetWidth(), 70);
  ASSERT_EQ(image->GetHeight(), 46);
  int status = 0;
  const std::string codes = RunCommand(
      Convert() + " '" + path + "' -set colorspace sRGB -depth 16 -endian LSB rgb:-", &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(codes.size(), size_t(70 * 46 * 6));
  std::string predicted;
  for (size_t i = 0; i < codes.size(); i += 2) {
    const int scaled = uint8_t(codes[i]) | uint8_t(codes[i + 1]) << 8;
    const int value = Predicted(int(std::lround(scaled * 1023.0 / 65535.0)));
    predicted += char(value & 0xFF);
    predicted += char(value >> 8);
  }
  EXPECT_TRUE(imagefiletest::OurPixels(*image, "rgb", 16) == predicted);
}

TEST(CineonFiles, TruncatedAndDamagedFilesFailCleanly) {
  TempFolder folder;
  const std::string bytes = CineonFile(13, 6, Ramp(13 * 6));
  formattest::ExpectTruncatedAndDamagedCopiesFailCleanly(folder, "c.cin", bytes, 1024, bytes.size(), 5, 4);
}

}  // namespace
