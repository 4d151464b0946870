#include "platform/PlatIcon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// One picture of an icon file: a bitmap header, the palette, the colour rows bottom up and the mask.
std::vector<uint8_t> Dib(int size, int bits, const std::vector<uint32_t>& palette,
                         const std::function<uint32_t(int, int)>& value, const std::function<bool(int, int)>& clear) {
  std::vector<uint8_t> b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(size));
  Put32(b, static_cast<uint32_t>(2 * size));
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(bits));
  for (int i = 0; i < 6; ++i) Put32(b, i == 4 ? static_cast<uint32_t>(palette.size()) : 0u);
  for (uint32_t c : palette) Put32(b, c);
  const int rowBytes = ((size * bits + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int x = 0; x < size; ++x) {
      const uint32_t v = value(x, y);
      if (bits == 32) {
        for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(v);
      } else if (bits == 4) {
        row[x / 2] |= static_cast<uint8_t>(v << (x % 2 ? 0 : 4));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  const int maskBytes = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskBytes), 0);
    for (int x = 0; x < size; ++x)
      if (clear(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

std::vector<uint8_t> IconFile(const std::vector<std::pair<int, std::vector<uint8_t>>>& pictures) {
  std::vector<uint8_t> b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(pictures.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(pictures.size());
  for (const auto& [size, data] : pictures) {
    b.push_back(static_cast<uint8_t>(size));
    b.push_back(static_cast<uint8_t>(size));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<uint32_t>(data.size()));
    Put32(b, offset);
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& picture : pictures) b.insert(b.end(), picture.second.begin(), picture.second.end());
  return b;
}

// A 16-pixel picture of 8 bits (red left half, blue right half, the top row transparent) and a
// 32-pixel one of 32 bits with its own alpha.
std::vector<uint8_t> TwoSizes() {
  const auto small = Dib(16, 8, {0x00FF0000u, 0x000000FFu}, [](int x, int) { return x < 8 ? 0u : 1u; },
                         [](int, int y) { return y == 0; });
  const auto big = Dib(32, 32, {}, [](int x, int y) { return (static_cast<uint32_t>(x * 8) << 24) | (y << 8) | 0x10; },
                       [](int, int) { return false; });
  return IconFile({{16, small}, {32, big}});
}

TEST(IconFiles, EachSizeComesFromItsOwnPicture) {
  const std::vector<uint8_t> file = TwoSizes();
  auto small = plat::DecodeIcon(file.data(), file.size(), 16);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Pixel(0, 5), 0xFFFF0000u);
  EXPECT_EQ(small->Pixel(15, 5), 0xFF0000FFu);
  EXPECT_EQ(small->Pixel(3, 0) >> 24, 0u);  // the mask makes the top row transparent
  auto big = plat::DecodeIcon(file.data(), file.size(), 32);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Pixel(2, 7), (16u << 24) | (7u << 8) | 0x10u);  // alpha from the picture itself
  // 48: no larger picture, so the largest is scaled up; 8: the nearest larger (16) scaled down.
  auto scaled = plat::DecodeIcon(file.data(), file.size(), 48);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->width, 48);
  EXPECT_EQ(scaled->Pixel(3, 10), big->Pixel(2, 6));
  auto tiny = plat::DecodeIcon(file.data(), file.size(), 8);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->Pixel(7, 4), 0xFF0000FFu);
}

TEST(IconFiles, DamagedFilesGiveNoIcon) {
  std::vector<uint8_t> file = TwoSizes();
  EXPECT_EQ(plat::DecodeIcon(file.data(), 5, 16), nullptr);
  std::vector<uint8_t> notIcon = file;
  notIcon[2] = 2;  // a cursor file
  EXPECT_EQ(plat::DecodeIcon(notIcon.data(), notIcon.size(), 16), nullptr);
  // A directory entry pointing beyond the file is skipped: the other size serves.
  std::vector<uint8_t> badEntry = file;
  badEntry[6 + 12] = 0xFF;
  badEntry[6 + 15] = 0x7F;
  auto fallback = plat::DecodeIcon(badEntry.data(), badEntry.size(), 16);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->width, 16);
  // A picture cut short in its rows.
  std::vector<uint8_t> cut(file.begin(), file.begin() + 6 + 32 + 200);
  cut[4] = 1;
  EXPECT_EQ(plat::DecodeIcon(cut.data(), cut.size(), 16), nullptr);
  // A picture claiming an enormous width.
  std::vector<uint8_t> huge = file;
  huge[6 + 32 + 4 + 2] = 0x7F;
  EXPECT_EQ(plat::DecodeIcon(huge.data(), huge.size(), 16)->width, 16);  // the 32-pixel picture, scaled
  EXPECT_EQ(plat::LoadIconFile("/nonexistent/custom.ico", 32), nullptr);
}

TEST(IconFiles, AFullDirectoryDecodesOnlyThePictureChosen) {
  // 65,535 entries all naming one 256-pixel picture whose last pixel lies beyond its palette: the
  // picture is checked entry by entry, but only the one chosen is decoded, and the stray pixel
  // comes out black instead of failing the file.
  const auto picture = Dib(256, 8, {0x0000FF00u}, [](int x, int y) { return x == 255 && y == 255 ? 1u : 0u; },
                           [](int, int) { return false; });
  constexpr uint32_t kCount = 65535;
  const uint32_t offset = 6 + 16 * kCount;
  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<uint16_t>(kCount));
  for (uint32_t i = 0; i < kCount; ++i) {
    for (uint8_t b : {0, 0, 0, 0}) file.push_back(b);  // 256 by 256
    Put16(file, 1);
    Put16(file, 8);
    Put32(file, static_cast<uint32_t>(picture.size()));
    Put32(file, offset);
  }
  file.insert(file.end(), picture.begin(), picture.end());
  auto icon = plat::DecodeIcon(file.data(), file.size(), 256);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(icon->Pixel(255, 255), 0xFF000000u);
}

TEST(IconFiles, EntriesInsideTheDirectoryOrBeyondTheFileAreSkipped) {
  std::vector<uint8_t> file = TwoSizes();
  // The 16-pixel entry points into the directory itself: the 32-pixel picture serves, scaled.
  std::vector<uint8_t> intoDirectory = file;
  intoDirectory[6 + 12] = 6;
  intoDirectory[6 + 13] = 0;
  auto icon = plat::DecodeIcon(intoDirectory.data(), intoDirectory.size(), 16);
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->Pixel(0, 5), 0xFFFF0000u);
  // A directory claiming more entries than the file holds is refused outright.
  std::vector<uint8_t> claims = file;
  claims[4] = 0xFF;
  claims[5] = 0xFF;
  EXPECT_EQ(plat::DecodeIcon(claims.data(), claims.size(), 16), nullptr);
}

TEST(IconFiles, ReadsWhatImageMagickWrites) {
  const bool real = access("/usr/bin/convert", X_OK) == 0;
  if (!real) GTEST_SKIP() << "ImageMagick is not installed";
  testsupport::TempFolder folder;
  const std::string path = folder.File("custom.ico");
  int status = 0;
  testsupport::RunCommand("/usr/bin/convert -size 32x32 xc:none -fill '#FF0000' -draw 'rectangle 4,4 27,27' "
                          "-define icon:auto-resize=32,16 " + path + " 2>&1",
                          &status);
  ASSERT_EQ(status, 0);
  auto big = plat::LoadIconFile(path, 32);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Pixel(16, 16), 0xFFFF0000u);
  EXPECT_EQ(big->Pixel(1, 1) >> 24, 0u);
  auto small = plat::LoadIconFile(path, 16);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width, 16);
  EXPECT_EQ(small->Pixel(8, 8), 0xFFFF0000u);
}

TEST(IconFiles, ResourcesAreLoadedByTheirBuilders) {
  plat::RegisterIconResource(10007, [](int size) {
    auto icon = std::make_unique<plat::Icon>();
    icon->width = icon->height = size;
    icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(size) * size);
    return icon;
  });
  EXPECT_EQ(plat::LoadIconResource(10007, 16)->width, 16);
  EXPECT_EQ(plat::LoadIconResource(10008, 16), nullptr);
}

}  // namespace
