/*
 * Tests the AVI reader by comparing the frames it delivers with ffmpeg's decoding of the same
 * film. MakeFilm has ffmpeg encode a small test pattern into a temporary folder, and FfmpegFrames
 * or a patched copy of the file's bytes then supplies what the reader is measured against.
 * BitmapPixel hides the bitmap's padding, palette and row order, so that pixels can be compared
 * with ffmpeg's tightly packed, top-down output. Tests that need a film skip when ffmpeg is
 * missing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PlatAviReader.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// At 24 bits a row has 99 bytes of pixels and takes 100; at 8 bits 33 become 36. A reader that
// confused the two lengths would skew every row after the first.
constexpr int kWidth = 33;  // odd, so that 8 and 24-bit rows carry padding
constexpr int kHeight = 17;
constexpr int kFrames = 4;

// Makes a short test-pattern film with ffmpeg; "" when ffmpeg fails.
std::string MakeFilm(const TempFolder& folder, const std::string& name, const std::string& codec) {
  std::string path = folder.File(name);
  int status = 0;
  // The -y matters where one folder gets the same film name twice, as in the damage test's loop
  // over codecs: ffmpeg then overwrites instead of asking.
  RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(kWidth) + "x" +
                 std::to_string(kHeight) + ":rate=5 -frames:v " + std::to_string(kFrames) + " " +
                 codec + " '" + path + "' 2>&1",
             &status);
  return status == 0 ? path : std::string();
}

// ffmpeg's own decoding of every frame, top row first, as blue-green-red (-alpha) bytes.
std::string FfmpegFrames(const std::string& path, const char* pixelFormat) {
  int status = 0;
  // Standard error is not merged in here, unlike in MakeFilm: the output is the pixel data itself,
  // and a message in it would shift every byte after it.
  std::string out = RunCommand(std::string("ffmpeg -v error -i '") + path +
                                   "' -f rawvideo -pix_fmt " + pixelFormat + " -",
                               &status);
  return status == 0 ? out : std::string();
}

// The top byte is widened before its shift because p[3] promotes to a signed int, which a value of
// 0x80 or more would overflow when moved up 24 bits.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Pixel (x, y) of a packed bitmap as blue, green, red (and alpha for 32 bits); y counts from the top.
std::vector<uint8_t> BitmapPixel(const std::vector<uint8_t>& bmp, int x, int y) {
  const uint8_t* h = bmp.data();
  int width = static_cast<int>(Le32(h + 4));
  int height = static_cast<int>(Le32(h + 8));
  int bits = h[14];
  // The palette's entry count is taken as written in the header, so an 8-bit bitmap has to state
  // it: with 0 the pixels would be looked for where the palette begins.
  uint32_t colors = Le32(h + 32);
  const uint8_t* pixels = h + Le32(h) + 4 * colors;
  // Rows are stored bottom first: with 17 rows, y = 0 is stored row 16 and y = 16 is stored row 0.
  const uint8_t* row = pixels + plat::PackedRowBytes(width, bits) * (height - 1 - y);
  if (bits == 8) {
    const uint8_t* entry = h + Le32(h) + 4 * row[x];
    return {entry[0], entry[1], entry[2]};
  }
  int n = bits / 8;
  return std::vector<uint8_t>(row + n * x, row + n * x + n);
}

struct FilmCase {
  // Serves as the film's file name too; the part before the dot names the test.
  const char* name;
  // Pasted unquoted into the command line, so it can hold several arguments.
  const char* codec;
  int bits;             // of the delivered bitmaps
  const char* compare;  // ffmpeg pixel format to compare with
  int tolerance;        // largest channel difference allowed
};

class AviReaderFilms : public ::testing::TestWithParam<FilmCase> {};

TEST_P(AviReaderFilms, FrameNEqualsFfmpegFrameN) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  const FilmCase& c = GetParam();
  TempFolder folder;
  std::string path = MakeFilm(folder, c.name, c.codec);
  ASSERT_FALSE(path.empty());
  std::string reference = FfmpegFrames(path, c.compare);
  const int n = c.bits == 32 ? 4 : 3;
  // Guards the indexing below: 4 frames of 33 x 17 pixels make 6732 bytes at 3 a pixel, 8976 at 4.
  ASSERT_EQ(reference.size(), size_t(kFrames) * kWidth * kHeight * n);

  plat::AviReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.Info().width, kWidth);
  EXPECT_EQ(reader.Info().height, kHeight);
  EXPECT_EQ(reader.Info().start, 0);
  EXPECT_EQ(reader.Info().length, kFrames);
  EXPECT_EQ(reader.Info().bitsPerPixel, c.bits);

  std::vector<uint8_t> bmp;
  for (int f = 0; f < kFrames; ++f) {
    ASSERT_TRUE(reader.GetFrame(f, bmp)) << "frame " << f;
    // BitmapPixel counts rows from the bottom, so a top-down bitmap, whose height is negative,
    // must stop the test here.
    ASSERT_EQ(Le32(bmp.data() + 8), uint32_t(kHeight));  // delivered bottom-up
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::vector<uint8_t> got = BitmapPixel(bmp, x, y);
        // The reference has no row padding. For frame 1, x = 3, y = 2 and 3 bytes a pixel the
        // offset is ((17 + 2) * 33 + 3) * 3 = 1890.
        const uint8_t* want = reinterpret_cast<const uint8_t*>(reference.data()) +
                              ((size_t(f) * kHeight + y) * kWidth + x) * n;
        for (int k = 0; k < n; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
      }
    EXPECT_LE(worst, c.tolerance) << "frame " << f;
  }
  EXPECT_FALSE(reader.GetFrame(kFrames, bmp));
  EXPECT_FALSE(reader.GetFrame(-1, bmp));
}

// The JPEG decoders of libjpeg and ffmpeg round their transforms and upsample chroma differently.
INSTANTIATE_TEST_SUITE_P(
    Codecs, AviReaderFilms,
    ::testing::Values(FilmCase{"rgb24.avi", "-c:v rawvideo -pix_fmt bgr24", 24, "bgr24", 0},
                      FilmCase{"pal8.avi", "-c:v rawvideo -pix_fmt pal8", 8, "bgr24", 0},
                      FilmCase{"bgra.avi", "-c:v rawvideo -pix_fmt bgra", 32, "bgra", 0},
                      FilmCase{"mjpeg.avi", "-c:v mjpeg -q:v 3", 24, "bgr24", 12}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Cut at the dot because googletest allows only letters, digits and underscores in a
      // parameter's name.
      return name.substr(0, name.find('.'));
    });

TEST(AviReader, StreamStartShiftsFramePositions) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  std::string path = MakeFilm(folder, "film.avi", "-c:v rawvideo -pix_fmt bgr24");
  ASSERT_FALSE(path.empty());
  std::string bytes = ReadFileBytes(path);
  size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  // The 8 skips the chunk's tag and size, the 28 the header fields before dwStart. Only the low
  // byte of the little-endian value is written.
  bytes[strh + 8 + 28] = 5;  // dwStart of the video stream
  std::string shifted = folder.Write("shifted.avi", bytes);

  plat::AviReader plain, moved;
  ASSERT_TRUE(plain.Open(path));
  ASSERT_TRUE(moved.Open(shifted));
  EXPECT_EQ(moved.Info().start, 5);
  std::vector<uint8_t> a, b;
  // Position 0 now lies before the film; position 7 is its frame 2, since 7 - 5 = 2.
  EXPECT_FALSE(moved.GetFrame(0, b));
  ASSERT_TRUE(plain.GetFrame(2, a));
  ASSERT_TRUE(moved.GetFrame(7, b));
  EXPECT_EQ(a, b);
}

// Positions are 32-bit: a film starting at the largest one holds only the frames that have a
// position, so start + length - 1 never overflows.
TEST(AviReader, FramesBeyondTheLastPositionAreNotCounted) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  std::string path = MakeFilm(folder, "film.avi", "-c:v rawvideo -pix_fmt bgr24");
  ASSERT_FALSE(path.empty());
  std::string bytes = ReadFileBytes(path);
  size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  bytes.replace(strh + 8 + 28, 4, "\xFF\xFF\xFF\x7F");  // dwStart 0x7FFFFFFF
  plat::AviReader reader;
  ASSERT_TRUE(reader.Open(folder.Write("late.avi", bytes)));
  EXPECT_EQ(reader.Info().start, INT32_MAX);
  // Only the first of the four frames has a position; the second would need INT32_MAX + 1.
  EXPECT_EQ(reader.Info().length, 1);
  std::vector<uint8_t> frame;
  EXPECT_TRUE(reader.GetFrame(INT32_MAX, frame));
}

// A Motion-JPEG film whose frames claim far more pixels than their few bytes can hold decodes none
// of them (nothing is allocated for them).
TEST(AviReader, MotionJpegFramesClaimingMoreThanTheyHoldAreRefused) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  std::string path = MakeFilm(folder, "film.avi", "-c:v mjpeg");
  ASSERT_FALSE(path.empty());
  std::string bytes = ReadFileBytes(path);
  // The length is given because the value ends in zero bytes, at which a plain literal would stop.
  const std::string side("\x80\x3E\x00\x00", 4);  // 16000, little-endian
  size_t strf = bytes.find("strf");
  ASSERT_NE(strf, std::string::npos);
  // Width and height lie 4 and 8 bytes into the bitmap header that the strf chunk holds. They are
  // changed together with the JPEG sizes below, so that container and frames agree on 16000 x
  // 16000.
  bytes.replace(strf + 8 + 4, 4, side);
  bytes.replace(strf + 8 + 8, 4, side);
  int frames = 0;
  for (size_t sof = bytes.find("\xFF\xC0"); sof != std::string::npos; sof = bytes.find("\xFF\xC0", sof + 2)) {
    // After the two marker bytes come a two-byte length and one byte of precision, then height and
    // width, big-endian: 0x3E80 is 16000.
    bytes.replace(sof + 5, 4, "\x3E\x80\x3E\x80");
    ++frames;
  }
  // One marker per frame shows that every frame was patched and that no chance match elsewhere was
  // overwritten.
  ASSERT_EQ(frames, kFrames);
  plat::AviReader reader;
  ASSERT_TRUE(reader.Open(folder.Write("claims.avi", bytes)));
  EXPECT_EQ(reader.Info().width, 16000);
  std::vector<uint8_t> frame;
  for (int f = 0; f < kFrames; ++f) {
    EXPECT_FALSE(reader.GetFrame(f, frame)) << f;
    EXPECT_TRUE(frame.empty());
  }
}

TEST(AviReader, RefusesWhatIsNotAnAviFilm) {
  TempFolder folder;
  plat::AviReader reader;
  EXPECT_FALSE(reader.Open(folder.File("missing.avi")));
  EXPECT_FALSE(reader.Open(folder.Write("empty.avi", "")));
  // A well-formed RIFF header of another form type; its length is explicit because of the embedded
  // zeros.
  EXPECT_FALSE(reader.Open(folder.Write("wave.wav", std::string("RIFF\x04\0\0\0WAVE", 12))));
  EXPECT_FALSE(reader.IsOpen());
}

TEST(AviReader, OtherCodecsFailToOpen) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  // The container is an ordinary AVI, so the refusal has to come from the codec.
  std::string path = MakeFilm(folder, "mpeg4.avi", "-c:v mpeg4");
  ASSERT_FALSE(path.empty());
  plat::AviReader reader;
  EXPECT_FALSE(reader.Open(path));
}

// Every cut and a spread of damaged bytes: the reader answers, fails or succeeds, without faults.
TEST(AviReader, TruncatedAndCorruptedFilmsFailCleanly) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  for (const char* codec : {"-c:v rawvideo -pix_fmt pal8", "-c:v mjpeg"}) {
    std::string path = MakeFilm(folder, "source.avi", codec);
    ASSERT_FALSE(path.empty());
    std::string bytes = ReadFileBytes(path);
    std::vector<uint8_t> bmp;
    // Steps of 97 bytes, from the empty file on, put cuts at odd offsets inside headers and
    // frames, not just at chunk borders.
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
      plat::AviReader reader;
      if (reader.Open(folder.Write("cut.avi", bytes.substr(0, cut))))
        for (int f = 0; f < kFrames; ++f) reader.GetFrame(f, bmp);
    }
    // A fixed seed, set anew for each codec, makes the same damage on every run, so a failing
    // round can be repeated.
    uint32_t state = 12345;
    for (int round = 0; round < 60; ++round) {
      std::string damaged = bytes;
      for (int k = 0; k < 8; ++k) {
        state = state * 1103515245u + 12345u;
        // Position and value come from the upper bits, as the low bits of such a generator repeat
        // after short periods.
        damaged[(state >> 8) % damaged.size()] = static_cast<char>(state >> 24);
      }
      plat::AviReader reader;
      if (reader.Open(folder.Write("damaged.avi", damaged)))
        for (int f = 0; f < kFrames; ++f) reader.GetFrame(f, bmp);
    }
  }
  // Results are ignored above, since damage may leave a film readable; the test fails only if the
  // reader crashes or a sanitizer stops it.
  SUCCEED();
}

}  // namespace
