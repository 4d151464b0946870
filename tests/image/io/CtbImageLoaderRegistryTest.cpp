/*
 * Checks how the loader registry picks a loader and what it gives for whole images, regions and
 * sizes. The first tests use small files written by hand to fix the probe order and the null
 * results for input that cannot be read or recognised. The region tests have ImageMagick write one
 * photo in several formats, then compare region reads with crops of the full load. The size test
 * writes its files with the project's own savers, so it runs without ImageMagick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbBmpLoader.h"
#include "image/io/CtbCineonLoader.h"
#include "image/io/CtbIffLoader.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbPicLoader.h"
#include "image/io/CtbPngLoader.h"
#include "image/io/CtbPnmLoader.h"
#include "image/io/CtbQtLoader.h"
#include "image/io/CtbSgiLoader.h"
#include "image/io/CtbTgaLoader.h"
#include "image/io/CtbTiffLoader.h"
#include "image/io/CtbBmpSaver.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::HaveMagick;
using imagefiletest::Load;
using imagefiletest::Magick;
using imagefiletest::OurPixels;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// Takes ownership of the pointer the registry returns. The registry dies on return, so the image
// has to be usable without it.
std::unique_ptr<CtbImage> LoadRegion(const std::string& path, int x, int y, int w, int h) {
  CtbImageLoaderRegistry registry;
  return std::unique_ptr<CtbImage>(registry.LoadRegion(path.c_str(), x, y, w, h));
}

TEST(LoaderRegistry, ProbeOrderKeepsAPlaceForEveryFormat) {
  CtbImageLoaderRegistry registry;
  ASSERT_EQ(CtbImageLoaderRegistry::kLoaderPlaces, 11);
  // LoaderAt gives a base pointer, so a cast yields null, and its check fails, when the place is
  // empty or holds another loader. The checks are not in index order but together cover places 0
  // to 10.
  EXPECT_TRUE(dynamic_cast<SGILoader*>(registry.LoaderAt(0)));
  EXPECT_TRUE(dynamic_cast<PICTLoader*>(registry.LoaderAt(1)));
  EXPECT_TRUE(dynamic_cast<TDILoader*>(registry.LoaderAt(2)));
  EXPECT_TRUE(dynamic_cast<CINLoader*>(registry.LoaderAt(5)));
  EXPECT_TRUE(dynamic_cast<TGALoader*>(registry.LoaderAt(9)));
  EXPECT_TRUE(dynamic_cast<PNMLoader*>(registry.LoaderAt(3)));
  EXPECT_TRUE(dynamic_cast<BMPLoader*>(registry.LoaderAt(4)));
  EXPECT_TRUE(dynamic_cast<TIFFLoader*>(registry.LoaderAt(6)));
  EXPECT_TRUE(dynamic_cast<JPGLoader*>(registry.LoaderAt(7)));
  EXPECT_TRUE(dynamic_cast<PNGLoader*>(registry.LoaderAt(8)));
  EXPECT_TRUE(dynamic_cast<QTLoader*>(registry.LoaderAt(10)));
  EXPECT_EQ(registry.LoaderAt(11), nullptr);
  EXPECT_EQ(registry.LoaderAt(-1), nullptr);
}

TEST(LoaderRegistry, PathsThatCannotBeReadGiveNull) {
  TempFolder folder;
  CtbImageLoaderRegistry registry;
  EXPECT_EQ(registry.Load(nullptr), nullptr);
  EXPECT_EQ(registry.Load(""), nullptr);
  EXPECT_EQ(registry.Load(folder.File("missing.png").c_str()), nullptr);
  EXPECT_EQ(registry.LoadRegion("", 0, 0, 1, 1), nullptr);
  // A file that exists can still be too short to identify: one has no bytes, the other only half
  // of the two-character mark that opens a PNM file.
  EXPECT_EQ(registry.Load(folder.Write("empty", "").c_str()), nullptr);
  EXPECT_EQ(registry.Load(folder.Write("tiny", "P").c_str()), nullptr);
}

TEST(LoaderRegistry, UnrecognisedFormatsReachTheImporterAndGiveNull) {
  TempFolder folder;
  // The explicit length of 14 keeps the zero bytes; without it the string would end at the first
  // zero, after 7 bytes.
  EXPECT_FALSE(Load(folder.Write("a.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14))));
  EXPECT_FALSE(Load(folder.Write("notes.txt", "just some text that is no picture at all\n")));
}

TEST(LoaderRegistry, TheFirstLoaderThatAcceptsDecidesEvenWhenItsReadFails) {
  TempFolder folder;
  // "P5" makes it a PNM file; its header does not parse, and no other loader is asked.
  EXPECT_FALSE(Load(folder.Write("text.pgm", "P5 is the name of this paragraph\n")));
}

TEST(LoaderRegistry, ShortFilesAreProbedOnTheirRealBytes) {
  TempFolder folder;
  // The header takes 11 bytes and the samples 8, so the file is only 19 bytes long. At width 4,
  // row 1 column 3 is sample 1 * 4 + 3 = 7 counted from zero, whose value is 8.
  std::unique_ptr<CtbImage> image = Load(folder.Write("small.pgm", "P5\n4\n2\n255\n\x01\x02\x03\x04\x05\x06\x07\x08"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 2);
  EXPECT_EQ(image->GetRows()[1][3], 8);
}

class RegionReads : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests can count
    // on the files below being there.
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(Magick("rose: 'PNG24:" + folder.File("r.png") + "'"));
    ASSERT_TRUE(Magick("rose: '" + folder.File("r.jpg") + "'"));
    ASSERT_TRUE(Magick("rose: -depth 8 '" + folder.File("r.ppm") + "'"));
    ASSERT_TRUE(Magick("rose: -type TrueColor 'BMP3:" + folder.File("r.bmp") + "'"));
    ASSERT_TRUE(Magick("rose: -compress None '" + folder.File("plain.tif") + "'"));
    ASSERT_TRUE(Magick("rose: -compress LZW '" + folder.File("lzw.tif") + "'"));
    ASSERT_TRUE(Magick("rose: -compress None -interlace Plane '" + folder.File("planar.tif") + "'"));
    ASSERT_TRUE(Magick("rose: -colors 40 -type Palette -compress None '" + folder.File("palette.tif") + "'"));
    ASSERT_TRUE(Magick("rose: -define tiff:tile-geometry=16x16 -compress None '" + folder.File("tiled.tif") + "'"));
    ASSERT_TRUE(Magick("rose: -define tiff:tile-geometry=16x16 -compress LZW -interlace Plane '" + folder.File("tiledlzw.tif") + "'"));
  }
  TempFolder folder;
};

// Every loader's own region read, and the base read (load and crop), give the crop of the whole image.
TEST_F(RegionReads, RegionEqualsCropOfTheWholeImage) {
  for (const char* name : {"r.png", "r.jpg", "r.ppm", "r.bmp", "plain.tif", "lzw.tif", "planar.tif", "palette.tif", "tiled.tif", "tiledlzw.tif"}) {
    std::unique_ptr<CtbImage> whole = Load(folder.File(name));
    ASSERT_TRUE(whole) << name;
    struct Rect { int x, y, w, h; };
    // The photo is 70 x 46. The second rectangle covers columns 13 to 32 and rows 7 to 17, so with
    // 16 x 16 tiles it needs pieces of three tile columns and two tile rows. The third is the last
    // pixel, and the fourth ends exactly on the bottom edge.
    for (Rect r : {Rect{0, 0, 70, 46}, Rect{13, 7, 20, 11}, Rect{69, 45, 1, 1}, Rect{0, 30, 70, 16}}) {
      std::unique_ptr<CtbImage> region = LoadRegion(folder.File(name), r.x, r.y, r.w, r.h);
      ASSERT_TRUE(region) << name;
      std::unique_ptr<CtbImage> crop(whole->Crop(r.x, r.y, r.w, r.h));
      ASSERT_TRUE(crop);
      EXPECT_EQ(region->GetPixelType(), whole->GetPixelType()) << name;
      EXPECT_EQ(OurPixels(*region, "rgba", 16), OurPixels(*crop, "rgba", 16)) << name << " " << r.x << "," << r.y;
    }
  }
}

TEST_F(RegionReads, RectanglesOutsideTheImage) {
  // Loaders with their own region read refuse a rectangle that leaves the image ...
  for (const char* name : {"r.jpg", "r.ppm", "plain.tif"}) {
    // This asks for columns 1 to 70, one past the last column, 69.
    EXPECT_FALSE(LoadRegion(folder.File(name), 1, 0, 70, 10)) << name;
    EXPECT_FALSE(LoadRegion(folder.File(name), -1, 0, 5, 5)) << name;
  }
  // ... the base read crops, which gives an empty image.
  std::unique_ptr<CtbImage> empty = LoadRegion(folder.File("r.png"), 60, 40, 20, 20);
  // The rectangle starts inside the image but would end at 80 x 60. The result is neither null nor
  // the 10 x 6 overlap, but an image without pixels.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->IsEmpty());
  // A rectangle of zero width is an empty image for the JPEG loader.
  std::unique_ptr<CtbImage> none = LoadRegion(folder.File("r.jpg"), 5, 5, 0, 3);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsEmpty());
}

// The size a load would give, read from the header where the format allows (JPEG, PNG, TIFF) and
// by a whole read elsewhere (here BMP); nothing for a file that is no image or whose header is cut.
TEST(RegistryReadSize, GivesTheSizeALoadGivesInEveryFormat) {
  TempFolder folder;
  // Width and height differ, so a swap of the two would show. The largest channel values, 36 * 6 =
  // 216 and 20 * 11 = 220, fit in a byte without wrapping.
  CtbImageT<CtbColor> image(37, 21, true);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) image.Row(y)[x] = CtbColor(uint8_t(x * 6), uint8_t(y * 11), uint8_t(x ^ y));
  CtbJPGSaver jpeg(90);
  CtbPNGSaver png;
  CtbTIFFSaver tiff;
  CtbBMPSaver bmp;
  CtbImageLoaderRegistry registry;
  const std::pair<const char*, CtbImageSaver*> savers[] = {{"a.jpg", &jpeg}, {"a.png", &png}, {"a.tif", &tiff},
                                                          {"a.bmp", &bmp}};
  for (const auto& [name, saver] : savers) {
    SCOPED_TRACE(name);
    const std::string path = folder.File(name);
    ASSERT_TRUE(saver->Save(&image, path));
    int width = 0, height = 0;
    EXPECT_TRUE(registry.ReadSize(path.c_str(), width, height));
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 21);
    // Cut within its header, the file gives no size.
    const std::string bytes = ReadFileBytes(path);
    // Twenty bytes keep the signature but not the full size: a PNG's width ends at byte 20 with
    // the height still to come, and a BMP's width starts at byte 18 and is cut in half.
    const std::string cut = folder.Write(std::string("cut-") + name, bytes.substr(0, 20));
    width = height = 0;
    // Only the return value is tested; what a failed call leaves in width and height is not fixed
    // here.
    EXPECT_FALSE(registry.ReadSize(cut.c_str(), width, height));
  }
  const std::string text = folder.Write("notes.jpg", "not a picture");
  int width = 0, height = 0;
  EXPECT_FALSE(registry.ReadSize(text.c_str(), width, height));
}

}  // namespace
