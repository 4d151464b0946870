// What the TGA and SGI savers share with every saver: a failed save leaves the previous file as it
// was, the image given is never changed, and the test tool writes both formats.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbSgiSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "tests/image/io/FormatFileTestSupport.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using formattest::Pattern;
using formattest::PixelBytes;
using imagefiletest::HaveMagick;
using imagefiletest::Magick;
using imagefiletest::RunTool;
using imagefiletest::ExpectFailedSaveKeepsThePreviousFile;
using testsupport::ReadFileBytes;
using testsupport::TempFolder;

std::unique_ptr<CtbImageSaver> Savers(int which) {
  switch (which) {
    case 0: return std::make_unique<CtbTGASaver>(false);
    case 1: return std::make_unique<CtbTGASaver>(true);
    default: return std::make_unique<CtbSGISaver>();
  }
}

TEST(FormatSavers, FailedSaveKeepsThePreviousFile) {
  TempFolder folder;
  std::unique_ptr<CtbImage> big = Pattern(kPixelColor, 300, 300, 1);
  std::unique_ptr<CtbImage> small = Pattern(kPixelColor, 3, 3, 2);
  for (int which = 0; which < 3; ++which) {
    std::unique_ptr<CtbImageSaver> saver = Savers(which);
    SCOPED_TRACE(which);
    ExpectFailedSaveKeepsThePreviousFile(*saver, small.get(), big.get(), folder.File("picture"));
  }
}

TEST(FormatSavers, NeverChangeTheImage) {
  TempFolder folder;
  for (PixelTypeId type : {kPixelRGBA16, kPixelGray16, kPixelRGBA}) {
    std::unique_ptr<CtbImage> image = Pattern(type, 9, 5, 4, true);
    std::unique_ptr<CtbImage> copy(image->Clone());
    for (int which = 0; which < 3; ++which) {
      // Built by appending: GCC 12 warns falsely (-Wrestrict) on "f" + std::string in Release builds.
      std::string name = "f";
      name += std::to_string(which);
      EXPECT_TRUE(Savers(which)->Save(image.get(), folder.File(name)));
    }
    EXPECT_EQ(PixelBytes(*image), PixelBytes(*copy)) << type;
  }
}

TEST(FormatSavers, TheToolWritesTgaAndSgi) {
  if (!HaveMagick()) GTEST_SKIP() << "ImageMagick missing";
  TempFolder folder;
  ASSERT_TRUE(Magick("rose: 'PNG24:" + folder.File("rose.png") + "'"));
  std::string source = "'";  // appended, clear of GCC 12's false -Wrestrict as above
  source += folder.File("rose.png");
  source += "' ";
  ASSERT_EQ(RunTool(source + "'" + folder.File("raw.tga") + "' tga"), 0);
  ASSERT_EQ(RunTool(source + "'" + folder.File("rle.tga") + "' tga rle=1"), 0);
  ASSERT_EQ(RunTool(source + "'" + folder.File("r.sgi") + "' sgi"), 0);
  EXPECT_EQ(ReadFileBytes(folder.File("raw.tga"))[2], 2);
  EXPECT_EQ(ReadFileBytes(folder.File("rle.tga"))[2], 10);
  std::unique_ptr<CtbImage> rose = imagefiletest::Load(folder.File("rose.png"));
  ASSERT_TRUE(rose);
  for (const char* name : {"raw.tga", "rle.tga", "r.sgi"}) {
    std::unique_ptr<CtbImage> back = imagefiletest::Load(folder.File(name));
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(PixelBytes(*back), PixelBytes(*rose)) << name;
  }
}

}  // namespace
