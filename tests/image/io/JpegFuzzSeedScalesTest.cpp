// The JPEG fuzzing harness reads each input at the loader's reduced scales: the sizes it asks for
// must select each of them on its seeds, else the fuzzer never reaches that decode.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbJpegLoader.h"
#include "tests/fuzz/FuzzScales.h"

namespace {

std::vector<std::string> Seeds() {
  const std::string folder = std::string(VELQUIN_SOURCE_DIR) + "/tests/fuzz/seeds/fuzz_jpeg_loader";
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') paths.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  return paths;
}

TEST(JpegFuzzSeedScales, EverySeedIsDecodedAtEachReducedScale) {
  const std::vector<std::string> seeds = Seeds();
  ASSERT_GE(seeds.size(), 4u);
  for (const std::string& path : seeds) {
    for (int eighths : fuzzinput::kJpegEighths) {
      SCOPED_TRACE(path + " at " + std::to_string(eighths) + "/8");
      FILE* file = std::fopen(path.c_str(), "rb");
      ASSERT_NE(file, nullptr);
      unsigned char header[256] = {};
      const size_t got = std::fread(header, 1, sizeof header, file);
      ASSERT_GT(got, 2u);
      JPGLoader loader;
      ASSERT_TRUE(loader.Probe(file, header, path.c_str()));
      const CtbLoadedImage read = loader.ReadReduced(file, fuzzinput::LeastForEighths(eighths));
      std::fclose(file);
      const std::unique_ptr<CtbImage> image(read.image);
      ASSERT_NE(image, nullptr);
      EXPECT_FALSE(read.pixelsMissing);
      EXPECT_EQ(image->GetWidth() * 8, read.fileWidth * eighths);
      EXPECT_EQ(image->GetHeight() * 8, read.fileHeight * eighths);
    }
  }
}

}  // namespace
