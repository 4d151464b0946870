#pragma once
// Helpers of the image-file tests: ImageMagick's reading of a file as raw samples, the same samples
// taken from one of our images, test patterns, damaged copies of a file, saving under a file-size
// limit, and the path of the test tool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSaver.h"
#include "tests/support/TempFolder.h"

namespace imagefiletest {

// ImageMagick's convert itself, so that nothing between the test and it changes what it reads.
inline std::string Convert() {
  return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

inline bool HaveMagick() { return access("/usr/bin/convert", X_OK) == 0 || testsupport::HaveProgram("convert"); }

// Runs convert with the arguments; true when it succeeded.
inline bool Magick(const std::string& args) {
  int status = 0;
  testsupport::RunCommand(Convert() + " " + args + " 2>&1", &status);
  return status == 0;
}

// ImageMagick's reading of a file as raw samples: `map` is "gray", "rgb" or "rgba", `depth` 8 or 16
// (16-bit samples little-endian). Empty when ImageMagick cannot read it.
inline std::string MagickPixels(const std::string& path, const std::string& map, int depth) {
  int status = 0;
  std::string out = testsupport::RunCommand(Convert() + " '" + path + "' -depth " +
                                                std::to_string(depth) + " -endian LSB " + map + ":-",
                                            &status);
  return status == 0 ? out : std::string();
}

// Our image's samples in the same form: grey, or red-green-blue(-alpha) per pixel, 8 or 16 bits
// (16-bit images narrowed to their high byte for depth 8; 8-bit images widened by c x 257 for 16).
inline std::string OurPixels(CtbImage& image, const std::string& map, int depth) {
  const int channels = image.GetChannelCount();
  const int bits = image.GetBitsPerChannel();
  const int wanted = map == "gray" ? 1 : map == "rgb" ? 3 : 4;
  static const int kOrder[4] = {2, 1, 0, 3};  // red, green, blue, alpha in a blue-first pixel
  std::string out;
  unsigned char** rows = image.GetRows();
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      for (int c = 0; c < wanted; ++c) {
        int channel = channels == 1 ? 0 : kOrder[c];
        unsigned value = 0;
        if (c == 3 && channels < 4) value = bits == 8 ? 255 : 65535;
        else if (bits == 8) value = rows[y][x * channels + channel];
        else {
          uint16_t word;
          std::memcpy(&word, rows[y] + 2 * (x * channels + channel), 2);
          value = word;
        }
        if (depth == 8 && bits == 16) value >>= 8;
        if (depth == 16 && bits == 8) value *= 257;
        out.push_back(static_cast<char>(value & 0xFF));
        if (depth == 16) out.push_back(static_cast<char>(value >> 8));
      }
  return out;
}

// Largest difference between two equally long sample strings of 8-bit samples (-1 when the lengths
// differ).
inline int LargestDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))));
  return worst;
}

// Mean absolute difference of two equally long strings of 8-bit samples (a large value when the
// lengths differ).
inline double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
  return sum / double(a.size());
}

// Channel k of pixel (x, y) of the test patterns: differs between neighbours and in both bytes of
// 16-bit channels.
inline unsigned Sample(int x, int y, int k, unsigned range) {
  return (unsigned(x * 7 + y * 31 + k * 3 + 1) * 2654435761u >> 8) % range;
}

// A w x h image of pixel type P whose channels are the samples above.
template <class P>
std::unique_ptr<CtbImage> Pattern(int w, int h) {
  using C = typename PixelTraits<P>::Channel;
  auto image = std::make_unique<CtbImageT<P>>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      C c[PixelTraits<P>::kChannels];
      for (int k = 0; k < PixelTraits<P>::kChannels; ++k) c[k] = C(Sample(x, y, k, sizeof(C) == 1 ? 256 : 65536));
      std::memcpy(&image->Row(y)[x], c, sizeof(P));
    }
  return image;
}

// A copy of `bytes` with `changes` bytes at or after `from` overwritten by pseudo-random values;
// `state` carries the generator from one copy to the next.
inline std::string DamagedCopy(const std::string& bytes, uint32_t& state, int changes, size_t from = 0) {
  std::string bad = bytes;
  for (int k = 0; k < changes; ++k) {
    state = state * 1664525u + 1013904223u;
    bad[from + (state >> 8) % (bad.size() - from)] = char(state >> 24);
  }
  return bad;
}

// The saver's answer when it saves with the process's file-size limit lowered to `limit` bytes.
// SIGXFSZ is ignored meanwhile, so a write past the limit fails instead of ending the process.
inline bool SaveUnderFileSizeLimit(CtbImageSaver& saver, const CtbImage* image, const std::string& path,
                                   rlim_t limit) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{}, lowered{};
  getrlimit(RLIMIT_FSIZE, &saved);
  lowered = saved;
  lowered.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &lowered);
  const bool ok = saver.Save(image, path);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  return ok;
}

// Saves `small` as `path`, then lets a save of `big` fail (the file-size limit stops its writes):
// the previous file must stay as it was, with nothing left beside it. A successful save then
// replaces the file and keeps its mode. The file is removed at the end, so savers can take turns.
inline void ExpectFailedSaveKeepsThePreviousFile(CtbImageSaver& saver, const CtbImage* small,
                                                 const CtbImage* big, const std::string& path) {
  ASSERT_TRUE(saver.Save(small, path));
  const std::string before = testsupport::ReadFileBytes(path);
  chmod(path.c_str(), 0640);

  EXPECT_FALSE(SaveUnderFileSizeLimit(saver, big, path, 4096));
  EXPECT_EQ(testsupport::ReadFileBytes(path), before);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

  ASSERT_TRUE(saver.Save(big, path));
  EXPECT_NE(testsupport::ReadFileBytes(path), before);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::filesystem::remove(path);
}

inline std::unique_ptr<CtbImage> Load(const std::string& path) {
  CtbImageLoaderRegistry registry;
  return std::unique_ptr<CtbImage>(registry.Load(path.c_str()));
}

// A test tool; by default the one that loads through the registry and saves through a chosen saver.
inline std::string ToolPath(const std::string& name = "imagefile_tool") {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/" + name;
}

// Runs the image-file tool; `asanOptions` are added to AddressSanitizer's options for this run.
inline int RunTool(const std::string& args, const std::string& asanOptions = "") {
  int status = 0;
  const std::string environment =
      asanOptions.empty() ? "" : "ASAN_OPTIONS=\"${ASAN_OPTIONS}:" + asanOptions + "\" ";
  testsupport::RunCommand(environment + ToolPath() + " " + args + " 2>&1", &status);
  return status;
}

}  // namespace imagefiletest
