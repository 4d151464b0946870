/*
 * Checks CtbImageSequence and its file-name helpers against names, pixels and ranges worked out in
 * the tests. The name tests turn patterns into formats, formats into frame names, and a single
 * path back into a pattern with its frame range. The numbered-file tests then write small grey
 * frames whose samples encode frame, row and column, and follow them through opening, loading, the
 * shared cache, field selection and closing. The film tests have ffmpeg make an AVI file and
 * compare the sequence's frames with ffmpeg's own decoding, then patch the stream header to move
 * the range. They are skipped when ffmpeg is missing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>

#include "core/CtbCacheManager.h"
#include "image/CtbDeinterlace.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageSequence.h"
#include "tests/image/io/ImageFileTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using imagefiletest::LargestDifference;
using imagefiletest::OurPixels;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

std::string Str(const CtbString& s) { return s.ToStdString(); }

TEST(SequenceNames, PatternToFormat) {
  struct Case { const char* pattern; const char* format; };
  // The first run of # becomes a zero-padded number as wide as the run, and a later run stays as
  // text. A star becomes an unpadded %d, and a literal percent sign is doubled so that formatting
  // gives it back once.
  for (Case c : {Case{"img####.tif", "img%04d.tif"}, Case{"a*b.png", "a%db.png"},
                 Case{"shot##_##.tif", "shot%02d_##.tif"}, Case{"plain.tif", "plain.tif"},
                 Case{"", ""}, Case{"50%_###.jpg", "50%%_%03d.jpg"}})
    EXPECT_EQ(Str(SequencePatternToFormat(c.pattern)), c.format) << c.pattern;
}

TEST(SequenceNames, FrameNames) {
  struct Case { int frame; const char* pattern; int first, last, step; const char* name; };
  // A frame has a name only if it lies in the range and on a step: from 10 by 2, frame 13 falls
  // between steps and 22 is past the end, so both give an empty name. In n### the minus sign
  // counts towards the width, which is why -4 becomes -04.
  for (Case c : {Case{12, "img####.tif", 10, 20, 2, "img0012.tif"}, Case{13, "img####.tif", 10, 20, 2, ""},
                 Case{22, "img####.tif", 10, 20, 2, ""}, Case{1, "take[abc].tif", 0, 2, 1, "takeb.tif"},
                 Case{7, "img%04d.tif", 0, 9, 1, "img0007.tif"}, Case{7, "a*b", 0, 9, 1, "a7b"},
                 Case{3, "shot##_##.tif", 0, 9, 1, "shot03_##.tif"}, Case{-4, "n###", -9, 0, 1, "n-04"},
                 // The list has no character for frame 5.
                 Case{5, "take[abc].tif", 0, 9, 1, ""}, Case{1, "take[ab.tif", 0, 9, 1, ""},
                 // A step below 1 counts as 1 instead of dividing by it.
                 Case{4, "f#", 0, 9, 0, "f4"}, Case{4, "", 0, 9, 1, ""}})
    EXPECT_EQ(Str(MakeSequenceFrameName(c.frame, c.pattern, c.first, c.last, c.step)), c.name)
        << c.pattern << " " << c.frame;
}

// File and folder names are never printf formats: their '%' characters stay as they are.
TEST(SequenceNames, PercentSignsInNamesAreText) {
  EXPECT_EQ(Str(MakeSequenceFrameName(5, "/tmp/100%s %n/frame##.png", 0, 9, 1)), "/tmp/100%s %n/frame05.png");
  // A plain %d is a frame placeholder even in the folder part, so 50%d becomes 505 for frame 5.
  // Other percent sequences, such as %s and %n above, are copied unchanged.
  EXPECT_EQ(Str(MakeSequenceFrameName(5, "/tmp/50%d/still.png", 5, 5, 1)), "/tmp/505/still.png");
  EXPECT_EQ(Str(MakeSequenceFrameName(5, "/tmp/%s%s%s%s.png", 5, 5, 1)), "/tmp/%s%s%s%s.png");
  // Taken as a printf format, this width would ask for almost a billion characters, so the text
  // has to pass through untouched.
  EXPECT_EQ(Str(MakeSequenceFrameName(5, "/tmp/%999999999d.png", 5, 5, 1)), "/tmp/%999999999d.png");
}

TEST(SequenceNames, DetectWithoutScan) {
  struct Case { const char* path; const char* pattern; int number; };
  // The number is taken from the file name only, so dir9 is ignored. A leading zero fixes the
  // width (07 gives ##), while a number without one gives a star.
  for (Case c : {Case{"clip7.tif", "clip*.tif", 7}, Case{"clip07.tif", "clip##.tif", 7},
                 Case{"/a/dir9/name.tif", "/a/dir9/name.tif", 0}, Case{"/x/shot120", "/x/shot*", 120}}) {
    // Starting from -1 shows that both values are written even when the name holds no number,
    // where 0 is expected.
    int first = -1, last = -1;
    EXPECT_EQ(Str(DetectNumberedSequence(c.path, first, last, false)), c.pattern);
    EXPECT_EQ(first, c.number);
    EXPECT_EQ(last, c.number);
  }
  EXPECT_EQ(Str(DetectNumberedSequence("clip07.tif")), "clip##.tif");
}

TEST(SequenceNames, DetectScansTheFolderUpToTheFirstGap) {
  TempFolder folder;
  // Writes img0012 to img0020 without 0016, so the numbers form two runs, 12 to 15 and 17 to 20.
  for (int n = 12; n <= 20; ++n)
    if (n != 16) folder.Write("img00" + std::to_string(n) + ".tif", "x");
  // Three digits do not fit the four-digit pattern, so this file must not extend the range.
  folder.Write("img012.tif", "other width");
  int first = 0, last = 0;
  EXPECT_EQ(Str(DetectNumberedSequence(folder.File("img0013.tif").c_str(), first, last, true)),
            folder.File("img####.tif"));
  // The range starts at the number of the given path, although 12 exists as well, and ends before
  // the gap at 16.
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 15);
  // A path that does not exist starts the range at the smallest number found.
  DetectNumberedSequence(folder.File("img0099.tif").c_str(), first, last, true);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(last, 15);
  // Any width: numbers with a leading zero are not part of a '*' sequence.
  folder.Write("v1.png", "x");
  folder.Write("v2.png", "x");
  folder.Write("v03.png", "x");
  DetectNumberedSequence(folder.File("v1.png").c_str(), first, last, true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
}

TEST(SequenceFiles, IsAviFileReadsTheRiffHeader) {
  TempFolder folder;
  // The explicit length of 12 keeps the zero bytes, at which a plain C string would end. The
  // decision rests on RIFF at byte 0 and the form type at byte 8; the size field between them may
  // be zero.
  EXPECT_TRUE(IsAviFile(folder.Write("a.avi", std::string("RIFF\0\0\0\0AVIX", 12)).c_str()));
  EXPECT_TRUE(IsAviFile(folder.Write("b.avi", std::string("RIFF\x10\0\0\0AVI ", 12)).c_str()));
  EXPECT_FALSE(IsAviFile(folder.Write("c.wav", std::string("RIFF\0\0\0\0WAVE", 12)).c_str()));
  EXPECT_FALSE(IsAviFile(folder.Write("d.avi", "RIFF\0\0\0\0AV")));
  EXPECT_FALSE(IsAviFile(folder.File("missing.avi").c_str()));
}

// Grey frame n of 4 x 8 pixels: pixel (x, y) is 10 n + 20 y + x.
std::string GreyFrame(int n) {
  // For frames 1 to 5 the largest sample is 50 + 140 + 3 = 193, so every value fits in one
  // unsigned byte.
  std::string pixels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) pixels.push_back(char(10 * n + 20 * y + x));
  return "P5 4 8 255\n" + pixels;
}

// Each test gets its own fixture object, and so its own folder holding f01.pgm to f05.pgm.
class NumberedSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 5; ++n) folder.Write("f0" + std::to_string(n) + ".pgm", GreyFrame(n));
  }
  TempFolder folder;
};

TEST_F(NumberedSequence, OpensAndServesFramesThroughTheCache) {
  // After the pattern come the first frame, last frame, step, field mode and accepted pixel types.
  CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 1, 0, 63);
  EXPECT_TRUE(sequence.IsOpen());
  EXPECT_EQ(sequence.GetWidth(), 4);
  EXPECT_EQ(sequence.GetHeight(), 8);
  EXPECT_EQ(Str(sequence.GetImageName(3)), folder.File("f03.pgm"));
  CtbImage* three = sequence.GetImage(3);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->GetRows()[2][1], 10 * 3 + 40 + 1);
  EXPECT_TRUE(sequence.IsImageCached(3));
  EXPECT_EQ(sequence.GetImage(3), three);  // the cached object itself
  EXPECT_FALSE(sequence.GetImage(6));
  EXPECT_FALSE(sequence.GetImage(0));

  EXPECT_TRUE(sequence.RemoveImage(3));
  EXPECT_FALSE(sequence.IsImageCached(3));
  // Frame 4 was never loaded, so there is nothing to remove and the result is false.
  EXPECT_FALSE(sequence.RemoveImage(4));
  ASSERT_TRUE(sequence.GetImage(3));
  EXPECT_TRUE(sequence.IsImageCached(3));

  // Setting the field mode to its value keeps the cache; a new value flushes it.
  sequence.SetFieldMode(0);
  EXPECT_TRUE(sequence.IsImageCached(3));
  sequence.SetFieldMode(1);
  EXPECT_FALSE(sequence.IsImageCached(3));
  EXPECT_FALSE(sequence.IsImageCached(1));

  EXPECT_EQ(sequence.Close(), 0);
  // A second Close has nothing to close and returns -1. Closing resets the size, but the requested
  // pixel types survive it.
  EXPECT_EQ(sequence.Close(), -1);
  EXPECT_EQ(sequence.GetWidth(), 0);
  EXPECT_EQ(sequence.GetPixelTypes(), 63);
}

// Opening while open starts from nothing: the new files' size and pictures, none of the old frames.
TEST_F(NumberedSequence, OpeningAgainForgetsTheFramesOfThePreviousOpening) {
  std::string pixels(6 * 3, '\x77');
  folder.Write("g01.pgm", "P5 6 3 255\n" + pixels);
  CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 1, 0, 63);
  // Loads frame 1 of the old files, a number the new files use too. An entry left in the cache
  // would come back below as a 4 x 8 picture instead of the 6 x 3 one.
  ASSERT_TRUE(sequence.GetImage(1));
  ASSERT_EQ(sequence.OpenNumbered(folder.File("g##.pgm").c_str(), 1, 1, 1, 0), 0);
  EXPECT_EQ(sequence.GetWidth(), 6);
  EXPECT_EQ(sequence.GetHeight(), 3);
  CtbImage* image = sequence.GetImage(1);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 6);
  EXPECT_EQ(image->GetRows()[0][0], 0x77);
  EXPECT_FALSE(sequence.GetImage(2));

  // And from numbered files to a film and back: a failed film leaves nothing open.
  EXPECT_EQ(sequence.Open(folder.Write("x.avi", "RIFF....AVI nothing here"), 0), -1);
  EXPECT_FALSE(sequence.IsOpen());
  EXPECT_FALSE(sequence.GetImage(1));
}

// A held frame stays in the cache however small its budget, until it is released; holds count.
TEST_F(NumberedSequence, HeldFramesAreNeverEvicted) {
  CtbCacheManager& cache = CtbCacheManager::Global();
  // The cache is shared by the whole process, so its budget is remembered here and put back at the
  // end for the tests that follow.
  const int percent = cache.GetMemoryPercent();
  cache.SetMemoryPercent(0);  // every addition evicts every other unlocked object
  {
    CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 1, 0, 63);
    CtbImage* one = sequence.GetFrame(1);
    CtbImage* two = sequence.GetFrame(2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(sequence.GetFrame(2), two);  // a second hold of the same image
    // GetImage takes no hold, unlike GetFrame, so each of these frames can be evicted when the
    // next one arrives.
    for (int n = 3; n <= 5; ++n) ASSERT_TRUE(sequence.GetImage(n));
    EXPECT_FALSE(sequence.IsImageCached(3));
    // Read through the held pointers: freed images would show under AddressSanitizer.
    EXPECT_EQ(one->GetRows()[1][2], 10 * 1 + 20 + 2);
    EXPECT_EQ(two->GetRows()[7][3], 10 * 2 + 140 + 3);
    EXPECT_TRUE(sequence.IsImageCached(1));
    EXPECT_TRUE(sequence.IsImageCached(2));

    EXPECT_TRUE(sequence.ReleaseFrame(1));
    // Frame 1 was held once, so a second release finds no hold and returns false. Frame 2 was held
    // twice and needs two releases.
    EXPECT_FALSE(sequence.ReleaseFrame(1));
    EXPECT_TRUE(sequence.ReleaseFrame(2));
    // This load triggers the eviction: frame 1 is now unlocked and goes, while frame 2 still has
    // one hold and stays.
    ASSERT_TRUE(sequence.GetImage(3));
    EXPECT_FALSE(sequence.IsImageCached(1));
    EXPECT_TRUE(sequence.IsImageCached(2));  // still held once
    EXPECT_EQ(two->GetRows()[0][0], 20);

    // A flush (a new field mode) leaves a held frame to its holder; its release then lets it go.
    const size_t before = cache.GetCount();
    sequence.SetFieldMode(1);
    EXPECT_EQ(two->GetRows()[0][1], 21);
    EXPECT_TRUE(sequence.ReleaseFrame(2));
    EXPECT_LT(cache.GetCount(), before);
    EXPECT_FALSE(sequence.ReleaseFrame(2));
  }
  cache.SetMemoryPercent(percent);
}

TEST_F(NumberedSequence, PixelTypesAreConverted) {
  // With 2 as the accepted pixel types, the grey files have to be converted to colour on loading.
  CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 1, 0, 2);
  CtbImage* image = sequence.GetImage(2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetPixelType(), kPixelColor);
}

TEST_F(NumberedSequence, SingleFileAndFailedOpens) {
  // A name without a placeholder serves as a single picture: with first and last both 7, frame 7
  // is f02.pgm itself.
  CtbImageSequence still(folder.File("f02.pgm").c_str(), 7, 7, 1, 0, 3);
  EXPECT_TRUE(still.IsOpen());
  EXPECT_EQ(Str(still.GetImageName(7)), folder.File("f02.pgm"));
  ASSERT_TRUE(still.GetImage(7));

  CtbImageSequence missing(folder.File("g##.pgm").c_str(), 1, 5, 1, 0, 3);
  // A constructor returns no status, so a failed opening shows only in the state: not open, width
  // 0 and an empty pattern.
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetWidth(), 0);
  EXPECT_EQ(Str(missing.GetPattern()), "");
  CtbImageSequence empty;
  EXPECT_EQ(empty.OpenNumbered("", 1, 2, 1, 0), -1);
  // Copies are never open.
  CtbImageSequence copy(still);
  EXPECT_FALSE(copy.IsOpen());
}

TEST_F(NumberedSequence, RegionFieldFollowsTheWholeFrame) {
  CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 1, 1, 63);
  // Drops whatever opening left in the cache, so that the region cannot be cut from a whole frame
  // kept there.
  sequence.Flush();
  // Rows 3 to 7 of frame 4, keeping the frame's even rows: the region's odd rows.
  CtbImage* region = sequence.GetImageRegion(4, 0, 3, 4, 5);
  ASSERT_TRUE(region);
  CtbImageT<CtbGrayT<unsigned char>> expected(4, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) expected.Row(y)[x] = static_cast<unsigned char>(40 + 20 * (y + 3) + x);
  // The region starts at odd row 3, which swaps the parity: frame rows 4 and 6 are region rows 1
  // and 3. The expected picture therefore keeps its odd rows to match a frame that keeps its even
  // ones.
  Deinterlace(&expected, false, true);
  EXPECT_EQ(OurPixels(*region, "gray", 8), OurPixels(expected, "gray", 8));
}

TEST_F(NumberedSequence, StreamOutputDescribesTheSequence) {
  CtbImageSequence sequence(folder.File("f##.pgm").c_str(), 1, 5, 2, 2, 3);
  std::ostringstream out;
  out << sequence;
  // The pattern is printed in its format form, with ## as %02d, followed by first, last and step.
  // Field mode 2 appears as -odd.
  EXPECT_EQ(out.str(), "\t4\t8\tf( \"" + folder.File("f%02d.pgm") + "\" )\tb( 1 5 2 )\t-odd\n");
}

// AVI films: frame n of the sequence is ffmpeg's frame n.
struct FilmCase { const char* codec; int tolerance; };

// The parameter's codec is a set of ffmpeg output options, and its tolerance is the largest
// difference allowed in any 8-bit sample.
class AviSequence : public ::testing::TestWithParam<FilmCase> {};

TEST_P(AviSequence, FrameNEqualsFfmpegFrameN) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  const std::string film = folder.File("film.avi");
  int status = 0;
  // At a width of 45, a bgr24 row has 135 bytes, not a multiple of four, so row padding in the
  // film has to be handled correctly.
  RunCommand(std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=45x30:rate=5 -frames:v 10 ") +
                 GetParam().codec + " '" + film + "' 2>&1", &status);
  ASSERT_EQ(status, 0);
  // The reference is decoded from the film, not from the test source, so what the encoder lost
  // does not count as a difference. Error output is not merged in here, since messages would mix
  // with the pixel bytes.
  std::string frames = RunCommand("ffmpeg -v error -i '" + film + "' -f rawvideo -pix_fmt rgb24 -", &status);
  ASSERT_EQ(frames.size(), 10u * 45 * 30 * 3);

  EXPECT_TRUE(IsAviFile(film.c_str()));
  CtbImageSequence sequence(film.c_str(), 0, 3);
  ASSERT_TRUE(sequence.IsOpen());
  EXPECT_TRUE(sequence.IsFromAvi());
  EXPECT_EQ(sequence.GetWidth(), 45);
  EXPECT_EQ(sequence.GetHeight(), 30);
  EXPECT_EQ(sequence.GetFirstFrame(), 0);
  EXPECT_EQ(sequence.GetLastFrame(), 9);
  for (int n : {0, 4, 9}) {
    CtbImage* image = sequence.GetImage(n);
    ASSERT_TRUE(image) << n;
    // A frame takes 45 x 30 x 3 = 4050 bytes, so frame 4 starts at byte 16200 of the decoded
    // output.
    EXPECT_LE(LargestDifference(OurPixels(*image, "rgb", 8), frames.substr(size_t(n) * 45 * 30 * 3, 45 * 30 * 3)),
              GetParam().tolerance)
        << n;
  }
  EXPECT_FALSE(sequence.GetImage(10));
  CtbImage* region = sequence.GetImageRegion(4, 10, 5, 20, 10);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->GetWidth(), 20);

  // A stream that starts at position 5 numbers its frames 5 to 14.
  std::string bytes = ReadFileBytes(film);
  size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  // Past the 4-byte tag and 4-byte size, the stream's start position is at offset 28 of the
  // header. It is little-endian, so setting its first byte turns a start of 0 into 5.
  bytes[strh + 8 + 28] = 5;
  CtbImageSequence shifted(folder.Write("shifted.avi", bytes).c_str(), 0, 3);
  EXPECT_EQ(shifted.GetFirstFrame(), 5);
  EXPECT_EQ(shifted.GetLastFrame(), 14);
  ASSERT_TRUE(shifted.GetImage(9));
  // Only the numbering moves, not the pictures: frame 9 of the shifted film is 9 - 5 = 4 in the
  // original.
  EXPECT_EQ(OurPixels(*shifted.GetImage(9), "rgb", 8), OurPixels(*sequence.GetImage(4), "rgb", 8));
}

// The three raw layouts, 24-bit, palette and 32-bit, must match exactly. Motion JPEG gets some
// slack because decoders may round differently.
INSTANTIATE_TEST_SUITE_P(Codecs, AviSequence,
                         ::testing::Values(FilmCase{"-c:v rawvideo -pix_fmt bgr24", 0},
                                           FilmCase{"-c:v rawvideo -pix_fmt pal8", 0},
                                           FilmCase{"-c:v rawvideo -pix_fmt bgra", 0},
                                           FilmCase{"-c:v mjpeg -q:v 2", 12}));

// A film starting at the largest frame number ends there too: its range is computed without
// overflow.
TEST(AviSequenceOpen, AFilmStartingAtTheLastFrameNumberEndsThere) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  const std::string film = folder.File("film.avi");
  RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=16x8:rate=5 -frames:v 3 -c:v rawvideo "
             "-pix_fmt bgr24 '" + film + "' 2>&1");
  std::string bytes = ReadFileBytes(film);
  const size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  // These little-endian bytes are 0x7FFFFFFF, or INT32_MAX. Replacing four bytes with four keeps
  // all later offsets valid.
  bytes.replace(strh + 8 + 28, 4, "\xFF\xFF\xFF\x7F");
  CtbImageSequence sequence;
  ASSERT_EQ(sequence.Open(folder.Write("late.avi", bytes), 0), 0);
  EXPECT_EQ(sequence.GetFirstFrame(), INT32_MAX);
  // Three frames would run to INT32_MAX + 2, so the range is cut off at the largest number and
  // only the first picture can be reached.
  EXPECT_EQ(sequence.GetLastFrame(), INT32_MAX);
  EXPECT_TRUE(sequence.GetImage(INT32_MAX));
}

TEST(AviSequenceOpen, FilesThatAreNoFilmsFailToOpen) {
  TempFolder folder;
  CtbImageSequence sequence;
  // The text has RIFF at byte 0 and AVI at byte 8, so it passes for a film by its signature;
  // opening has to fail on the absent stream data.
  EXPECT_EQ(sequence.Open(folder.Write("x.avi", "RIFF....AVI nothing here"), 0), -1);
  EXPECT_FALSE(sequence.IsOpen());
  EXPECT_EQ(sequence.GetWidth(), 0);
  EXPECT_EQ(sequence.Open("", 0), -1);
}

}  // namespace
