/*
 * Writes movies and atom containers, reads them back, and checks the results for samples,
 * durations, references, user data and error codes. Well-formed movies come from the library's own
 * calls, in the order create, track, media, samples, insert, store, close; they are then judged by
 * ffprobe, ffmpeg, a Python atom reader or the library's own reader. Movies with unusual or broken
 * sample tables are put together byte by byte by string helpers that bypass the library's writer,
 * so that its reader is tested alone. Files live in a temporary folder made per test. The switch
 * for movie services is shared by the whole process, so the test that turns it off also turns it
 * on again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/QtMovie.h"
#include "platform/QtMovieAtoms.h"
#include "platform/QtMovieCodecs.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace plat;
using testsupport::HasLine;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempFolder;

// Runs the Python atom reader on a movie and returns what it prints. The reader shares no code
// with the C++ library, so an error made alike in its writer and its reader cannot hide here.
std::string AtomReport(const std::string& path) {
  int status = 0;
  std::string out = RunCommand(std::string("PYTHONIOENCODING=utf-8 python3 '") + VELQUIN_SOURCE_DIR + "/tests/tools/qt_atom_reader.py' '" +
                                   path + "' 2>&1",
                               &status);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function that
  // returns a string cannot do. After a failure the caller still gets the text.
  EXPECT_EQ(status, 0) << out;
  return out;
}


// Asks ffprobe for the given entries of the video streams, printed as one "key=value" line each
// without section wrappers. The exit status is not looked at; an error arrives as text in place of
// the expected lines.
std::string Probe(const std::string& path, const std::string& entries) {
  return RunCommand("ffprobe -v error -select_streams v -show_entries " + entries +
                    " -of default=noprint_wrappers=1 '" + path + "' 2>&1");
}

// A BGRA picture whose colour changes with the frame number: red grows, blue is fixed.
struct Frame {
  // The names in the initialiser list and the body are the parameters, which hide the members of
  // the same names. The cast to size_t comes first so that the product is not computed in int.
  Frame(int width, int height, int number) : width(width), height(height), pixels(size_t(width) * height * 4) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        p[0] = 200;                       // blue
        // Runs from 0 at the left edge to just under 255: with a width of 64, column 40 gives 40 x
        // 255 / 64 = 159 and column 63 gives 251.
        p[1] = uint8_t(x * 255 / width);  // green ramp
        // Wraps at 256, so frame numbers up to 25 give distinct rising reds (frame 25 is 250),
        // while frame 26 would fall back to 4.
        p[2] = uint8_t(number * 10);      // red
        p[3] = 255;
      }
    // Row pointers are taken after the pixel buffer has its final size; resizing it later would
    // leave them dangling. A copied Frame would also hold rows that point into the original's
    // pixels.
    for (int y = 0; y < height; ++y) rows.push_back(&pixels[size_t(y) * width * 4]);
  }
  // The map borrows the row table and the pixels, so it may be used only while this Frame lives. A
  // temporary Frame is good enough within the single call that takes its map.
  QtPixMap Map() const { return QtPixMap{rows.data(), width, height, kQtPixelFormatBGRA}; }
  int width, height;
  std::vector<uint8_t> pixels;
  std::vector<const uint8_t*> rows;
};

// A movie of `frames` JPEG frames of 64 x 16 pixels lasting 600 units each, stored in `path`.
void WriteVideoMovie(const std::string& path, int frames, QtOSType codec = kQtJpegCodecType) {
  // The assertions below leave only this helper when they fail; the calling test records the
  // failure but carries on with whatever file is there.
  QtFileSpec spec;
  // The result is ignored on purpose of the flow here: for a path with no file yet the call
  // returns kQtFileNotFound, yet it still fills the spec that creation then uses.
  QtMakeFileSpec(path, &spec);
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  // The delete flag lets a test write the same path twice, as the colour test does once per codec;
  // without it an existing file gives kQtDuplicateFile.
  ASSERT_EQ(QtCreateMovieFile(spec, QtFourCC("TVOD"), -2, kQtCreateDeleteCurrentFile | kQtCreateDontCreateResFile,
                              &ref, &movie),
            kQtNoError);
  QtTrack* track = nullptr;
  // Track sizes are 16.16 fixed point, so 64 << 16 means 64 pixels. The atom reader reports them
  // back as width=64 height=16.
  ASSERT_EQ(movie->NewTrack(64 << 16, 16 << 16, 0, &track), kQtNoError);
  QtMedia* media = nullptr;
  ASSERT_EQ(track->NewMedia(kQtVideoMediaType, 600, &media), kQtNoError);
  ASSERT_EQ(media->BeginEdits(), kQtNoError);
  for (int i = 0; i < frames; ++i) {
    Frame frame(64, 16, i);
    std::vector<uint8_t> data;
    QtImageDescription description;
    // The rectangle is given as top, left, bottom, right, so {0, 0, 16, 64} covers the full 64 x
    // 16 picture. Depth 0 leaves the choice to the codec; for JPEG the stored description then
    // says 24.
    ASSERT_EQ(QtCompressImage(frame.Map(), QtLongRect{0, 0, 16, 64}, 768, codec, 0, &data, &description), kQtNoError);
    ASSERT_EQ(media->AddSample(data.data(), data.size(), 600, description.ToSampleDescription()), kQtNoError);
  }
  ASSERT_EQ(media->EndEdits(), kQtNoError);
  // Comes after the samples are added because the length inserted is the media's duration: three
  // frames of 600 units give 1800. The track shows the media from time 0 at normal rate.
  ASSERT_EQ(track->InsertMedia(0, 0, media->GetDuration(), 1.0), kQtNoError);
  movie->SetUserDataItem(QtFourCC("ctyp"), {'q', 't', 'v', 'r'});
  ASSERT_EQ(movie->AddUserDataText(QtFourCC("\xA9nam"), "Harbour", 1, 0), kQtNoError);
  ASSERT_EQ(QtAddMovieToStorage(movie.get(), ref, -1), kQtNoError);
  ASSERT_EQ(QtCloseMovieFile(ref), kQtNoError);
}

// Sizes count the 20-byte header and everything nested inside: the leaf is 20 + 3 = 23, its parent
// 20 + 23 = 43 and the root 20 + 43 = 63. The 12-byte container header lies outside the root's
// size.
TEST(QtAtomContainer, SerialisesTheHeaderTheRootAndEachAtomsTwentyByteHeader) {
  QtAtomContainer container;
  QtAtom parent = -1;
  ASSERT_EQ(container.InsertChild(kQtParentIsContainer, QtFourCC("vrnp"), 1, 1, nullptr, 0, &parent), kQtNoError);
  const uint8_t leaf[3] = {7, 8, 9};
  QtAtom atom = -1;
  // An id of 0 asks the container to choose one. This is the first "nloc" under its parent, so it
  // gets 1, which the expected bytes and the lookup below rely on.
  ASSERT_EQ(container.InsertChild(parent, QtFourCC("nloc"), 0, 0, leaf, 3, &atom), kQtNoError);
  EXPECT_EQ(container.GetAtomId(atom), 1);

  const std::vector<uint8_t> expected = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                    // container header
      0, 0, 0, 63, 's', 'e', 'a', 'n', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0,  // root, one child
      0, 0, 0, 43, 'v', 'r', 'n', 'p', 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0,  // parent, one child
      0, 0, 0, 23, 'n', 'l', 'o', 'c', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,  // leaf
      7, 8, 9};
  EXPECT_EQ(container.Serialize(), expected);

  // Parsing starts from the handwritten bytes rather than from Serialize's result, so reading is
  // checked against the layout itself.
  QtAtomContainer read;
  ASSERT_TRUE(read.Parse(expected.data(), expected.size()));
  QtAtom readParent = read.FindChildById(kQtParentIsContainer, QtFourCC("vrnp"), 1);
  ASSERT_GE(readParent, 0);
  EXPECT_EQ(read.GetAtomData(read.FindChildById(readParent, QtFourCC("nloc"), 1)),
            std::vector<uint8_t>(leaf, leaf + 3));
}

TEST(QtAtomContainer, GivesNewIdsFromOneUpPerTypeAndRefusesATakenId) {
  QtAtomContainer container;
  QtAtom a = -1, b = -1, c = -1;
  container.InsertChild(kQtParentIsContainer, QtFourCC("impn"), 0, 0, "x", 1, &a);
  container.InsertChild(kQtParentIsContainer, QtFourCC("impn"), 0, 0, "y", 1, &b);
  container.InsertChild(kQtParentIsContainer, QtFourCC("vrsg"), 0, 0, "z", 1, &c);
  EXPECT_EQ(container.GetAtomId(a), 1);
  EXPECT_EQ(container.GetAtomId(b), 2);
  EXPECT_EQ(container.GetAtomId(c), 1);
  // Id 2 was handed to the second "impn" above, so asking for it by number must fail. The "vrsg"
  // atom's id 1 was no clash because ids are counted apart for each type.
  EXPECT_NE(container.InsertChild(kQtParentIsContainer, QtFourCC("impn"), 2, 0, "w", 1), kQtNoError);
  // A leaf cannot become a parent.
  EXPECT_NE(container.InsertChild(a, QtFourCC("abcd"), 1, 0, "v", 1), kQtNoError);
}

TEST(QtAtomContainer, RefusesTruncatedAndOversizedBytes) {
  QtAtomContainer container;
  container.InsertChild(kQtParentIsContainer, QtFourCC("pdat"), 1, 1, "abcd", 4);
  std::vector<uint8_t> bytes = container.Serialize();
  QtAtomContainer read;
  // One byte short, the root still claims its full 20 + 20 + 4 = 44 bytes, more than the buffer
  // has after the container header.
  EXPECT_FALSE(read.Parse(bytes.data(), bytes.size() - 1));
  // The index skips the 12-byte container header and the 20-byte root header, then reaches the low
  // byte of the child's big-endian size. That size was 20 + 4 = 24.
  bytes[12 + 20 + 3] = 200;  // the child claims more than its parent holds
  EXPECT_FALSE(read.Parse(bytes.data(), bytes.size()));
}

TEST(QtMovieFile, JpegVideoTrackIsReadByFfprobeAsMjpegWithItsFramesAndDuration) {
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  TempFolder folder;
  std::string path = folder.File("clip.mov");
  WriteVideoMovie(path, 24);
  std::string probe = Probe(path, "stream=codec_name,width,height,nb_frames,duration");
  EXPECT_TRUE(testsupport::HasLine(probe, "codec_name=mjpeg")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "width=64")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "height=16")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "nb_frames=24")) << probe;
  // Both the movie and its media count 600 units a second, so 24 frames of 600 units last 24
  // seconds.
  EXPECT_TRUE(testsupport::HasLine(probe, "duration=24.000000")) << probe;
  // The title is movie-wide user data rather than a property of the video stream, so it needs a
  // query of the format's tags, which Probe does not make.
  std::string tags = RunCommand("ffprobe -v error -show_entries format_tags=title -of default=noprint_wrappers=1 '" +
                                path + "' 2>&1");
  EXPECT_NE(tags.find("Harbour"), std::string::npos) << tags;
}

TEST(QtMovieFile, DecodedFramesCarryTheCompressedColours) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  TempFolder folder;
  std::string path = folder.File("clip.mov");
  WriteVideoMovie(path, 5);
  for (QtOSType codec : {kQtJpegCodecType, kQtRawCodecType}) {
    // Replaces the file of the previous pass, so each codec is decoded from a movie of its own.
    WriteVideoMovie(path, 5, codec);
    std::string raw = folder.File("frame.rgb");
    // ffmpeg counts n from 0, so frame 4 is the fifth and last, whose red is 4 x 10 = 40. The
    // comma is escaped because a bare one would separate two filters, and -y lets the second pass
    // overwrite the first pass's output.
    RunCommand("ffmpeg -v error -y -i '" + path + "' -vf 'select=eq(n\\,4)' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
               raw + "' 2>&1");
    std::string bytes = ReadFileBytes(raw);
    // Three bytes a pixel make 3072 bytes. Stopping here on any other size keeps the pixel read
    // below inside the buffer when ffmpeg produced no frame.
    ASSERT_EQ(bytes.size(), size_t(64 * 16 * 3)) << QtFourCCText(codec);
    // Pixel (40, 8): red 40, green 40 x 255 / 64 = 159, blue 200, within JPEG's error.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + (8 * 64 + 40) * 3;
    EXPECT_NEAR(p[0], 40, 8) << QtFourCCText(codec);
    EXPECT_NEAR(p[1], 159, 8) << QtFourCCText(codec);
    EXPECT_NEAR(p[2], 200, 8) << QtFourCCText(codec);
  }
}

TEST(QtMovieFile, IndependentReaderFindsTheSampleTableAndUserData) {
  TempFolder folder;
  std::string path = folder.File("clip.mov");
  WriteVideoMovie(path, 3);
  std::string report = AtomReport(path);
  EXPECT_TRUE(HasLine(report, "top ftyp")) << report;
  EXPECT_TRUE(HasLine(report, "top moov")) << report;
  EXPECT_TRUE(HasLine(report, "movie scale=600 duration=1800")) << report;
  EXPECT_NE(report.find("track 1 id=1 media=vide enabled=1 width=64 height=16 samples=3 scale=600 duration=1800"),
            std::string::npos)
      << report;
  // The hexadecimal digits are the four bytes of "qtvr": 71, 74, 76, 72.
  EXPECT_TRUE(HasLine(report, "udta ctyp 71747672")) << report;
  // '©nam': length 7, region 0, "Harbour".
  EXPECT_TRUE(HasLine(report, "udta \xC2\xA9nam 00070000486172626f7572")) << report;
}

TEST(QtMovieFile, ReadingBackGivesTheSameSamplesDescriptionsAndReferences) {
  TempFolder folder;
  QtFileSpec spec;
  QtMakeFileSpec(folder.File("refs.mov"), &spec);
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  ASSERT_EQ(QtCreateMovieFile(spec, 0, -2, kQtCreateDeleteCurrentFile, &ref, &movie), kQtNoError);
  QtTrack* a = nullptr;
  QtTrack* b = nullptr;
  QtTrack* c = nullptr;
  // Volume is 8.8 fixed point, so 0x100 is full volume, 1.0. It is read back from both files
  // further down.
  movie->NewTrack(1 << 16, 1 << 16, 0x100, &a);
  movie->NewTrack(1 << 16, 1 << 16, 0, &b);
  movie->NewTrack(1 << 16, 1 << 16, 0, &c);
  int32_t index = 0;
  // The index returned counts from 1 within one reference type. Adding b again under "imgt" gives
  // back its old index 1 and no new entry, and "hott" starts its own count at 1, although c is
  // already second under "imgt".
  ASSERT_EQ(a->AddReference(b, QtFourCC("imgt"), &index), kQtNoError);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(a->AddReference(c, QtFourCC("imgt"), &index), kQtNoError);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(a->AddReference(b, QtFourCC("imgt"), &index), kQtNoError);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(a->AddReference(c, QtFourCC("hott"), &index), kQtNoError);
  EXPECT_EQ(index, 1);
  for (QtTrack* track : {a, b, c}) {
    QtMedia* media = nullptr;
    ASSERT_EQ(track->NewMedia(QtFourCC("pano"), 3600, &media), kQtNoError);
    media->BeginEdits();
    // The track's id goes into the first byte, so the three samples differ and a sample read from
    // the wrong track would show.
    std::vector<uint8_t> sample = {uint8_t(track->GetId()), 2, 3};
    QtSampleDescription description{QtFourCC("qtvr"), {9, 9}};
    ASSERT_EQ(media->AddSample(sample.data(), sample.size(), 3600, description), kQtNoError);
    media->EndEdits();
    ASSERT_EQ(track->InsertMedia(0, 0, 3600, 1.0), kQtNoError);
  }
  // Only the middle track is switched off, so that the flag is seen to stay with its own track
  // after reading.
  b->SetEnabled(false);
  movie->SetTimeScale(3600);
  ASSERT_EQ(QtAddMovieToStorage(movie.get(), ref, -1), kQtNoError);
  QtCloseMovieFile(ref);

  std::unique_ptr<QtMovie> flattened =
      QtFlattenMovieData(movie.get(), kQtFlattenAddMovieToDataFork | kQtFlattenDontInterleave |
                                          kQtFlattenMovieResourceFirst,
                         QtFileSpec{folder.File("flat.mov")}, QtFourCC("TVOD"), -1, kQtCreateDeleteCurrentFile);
  ASSERT_NE(flattened, nullptr);
  std::string report = AtomReport(folder.File("flat.mov"));
  // The flag for the movie resource first puts the movie's atoms ahead of the sample data.
  EXPECT_LT(report.find("top moov"), report.find("top mdat")) << report;
  EXPECT_TRUE(HasLine(report, "tref 1 imgt 2 3")) << report;
  EXPECT_TRUE(HasLine(report, "tref 1 hott 3")) << report;

  // The plain file and the flattened one go through the same checks: where the sample data sits
  // must make no difference to what is read.
  for (const std::string& name : {std::string("refs.mov"), std::string("flat.mov")}) {
    QtMakeFileSpec(folder.File(name), &spec);
    ASSERT_EQ(QtOpenMovieFile(spec, &ref), kQtNoError);
    std::unique_ptr<QtMovie> read;
    ASSERT_EQ(QtNewMovieFromFile(ref, &read), kQtNoError) << name;
    // The file reference is closed as soon as the movie is loaded; the samples fetched below must
    // not depend on it staying open.
    QtCloseMovieFile(ref);
    ASSERT_EQ(read->GetTrackCount(), 3);
    EXPECT_EQ(read->GetTimeScale(), 3600);
    EXPECT_EQ(read->GetTrack(1)->GetReferences(QtFourCC("imgt")), (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(read->GetTrack(2)->IsEnabled());
    EXPECT_TRUE(read->GetTrack(3)->IsEnabled());
    EXPECT_EQ(read->GetTrack(1)->GetVolume(), 0x100);
    for (int t = 1; t <= 3; ++t) {
      std::vector<uint8_t> data;
      QtSampleDescription description;
      int32_t duration = 0;
      // Time 100 lies inside the one sample, which covers 0 up to 3600. The lookup takes any time
      // a sample covers, and the duration returned is the whole sample's, not what is left of it.
      ASSERT_EQ(read->GetTrack(t)->GetMedia()->GetSample(100, &data, &description, &duration), kQtNoError);
      EXPECT_EQ(data, (std::vector<uint8_t>{uint8_t(t), 2, 3}));
      EXPECT_EQ(description, (QtSampleDescription{QtFourCC("qtvr"), {9, 9}}));
      EXPECT_EQ(duration, 3600);
      // There is no second sample to step to, which is reported as -1.
      EXPECT_EQ(read->GetTrack(t)->GetMedia()->GetNextInterestingTime(0), -1);
    }
  }
}

TEST(QtMovieFile, NextInterestingTimeStepsThroughTheSamples) {
  TempFolder folder;
  WriteVideoMovie(folder.File("clip.mov"), 4);
  QtFileSpec spec;
  QtMakeFileSpec(folder.File("clip.mov"), &spec);
  int16_t ref = 0;
  ASSERT_EQ(QtOpenMovieFile(spec, &ref), kQtNoError);
  std::unique_ptr<QtMovie> movie;
  ASSERT_EQ(QtNewMovieFromFile(ref, &movie), kQtNoError);
  QtCloseMovieFile(ref);
  QtMedia* media = movie->GetFirstTrackOfType(kQtVideoMediaType)->GetMedia();
  std::vector<int64_t> times;
  // Ends when the call returns -1 after the last sample, which starts at 1800. Zero is pushed
  // first because the call gives only times later than the one passed in.
  for (int64_t t = 0; t >= 0; t = media->GetNextInterestingTime(t)) times.push_back(t);
  EXPECT_EQ(times, (std::vector<int64_t>{0, 600, 1200, 1800}));
  QtSampleDescription description;
  // 1799 is the last unit of the third sample, which covers 1200 up to 1800. Null output pointers
  // are allowed for the parts not wanted.
  ASSERT_EQ(media->GetSample(1799, nullptr, &description, nullptr), kQtNoError);
  QtImageDescription image;
  ASSERT_TRUE(QtImageDescription::FromSampleDescription(description, &image));
  EXPECT_EQ(image.codecType, kQtJpegCodecType);
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 16);
  EXPECT_EQ(image.depth, 24);
  EXPECT_EQ(image.name, "Photo - JPEG");
}

// Samples copied by reference from a movie file are written from that file, byte for byte, even
// after the movie they came from is gone and its file deleted; samples held in memory are copied.
TEST(QtMovieFile, SamplesCopiedByReferenceAreWrittenWithTheBytesOfTheirSource) {
  TempFolder folder;
  WriteVideoMovie(folder.File("tiles.mov"), 3);
  QtFileSpec spec;
  QtMakeFileSpec(folder.File("tiles.mov"), &spec);
  // Declared outside the block below because it must outlive the source movie: it is compared with
  // the written file at the end.
  std::vector<std::vector<uint8_t>> expected;
  QtMovie target;
  QtTrack* track = nullptr;
  QtMedia* copy = nullptr;
  ASSERT_EQ(target.NewTrack(64 << 16, 16 << 16, 0, &track), kQtNoError);
  // The copy counts 3600 units a second where the source counts 600, so its samples get a duration
  // of their own, 1200, instead of the source's 600.
  ASSERT_EQ(track->NewMedia(kQtVideoMediaType, 3600, &copy), kQtNoError);
  ASSERT_EQ(copy->BeginEdits(), kQtNoError);
  {
    int16_t ref = 0;
    ASSERT_EQ(QtOpenMovieFile(spec, &ref), kQtNoError);
    std::unique_ptr<QtMovie> source;
    ASSERT_EQ(QtNewMovieFromFile(ref, &source), kQtNoError);
    QtCloseMovieFile(ref);
    const QtMedia& media = *source->GetFirstTrackOfType(kQtVideoMediaType)->GetMedia();
    for (int64_t time = 0; time >= 0; time = media.GetNextInterestingTime(time)) {
      std::vector<uint8_t> bytes;
      ASSERT_EQ(media.GetSample(time, &bytes, nullptr, nullptr), kQtNoError);
      expected.push_back(bytes);
      int32_t sourceDuration = 0;
      // The duration passed in is that of the new sample; the source sample's own duration comes
      // back through the last argument.
      ASSERT_EQ(copy->AddSampleReference(media, time, 1200, &sourceDuration), kQtNoError);
      EXPECT_EQ(sourceDuration, 600);
    }
    // The source has three samples of 600 units, so 1800 is its end and no sample covers it.
    EXPECT_EQ(copy->AddSampleReference(media, 1800, 1200), kQtParamErr);
  }
  // Runs after the block has destroyed the source movie, so neither the movie nor its file name is
  // there when the target is flattened.
  ASSERT_EQ(QtDeleteMovieFile(spec), kQtNoError);
  // A sample the source holds in memory.
  QtMovie memoryMovie;
  QtTrack* memoryTrack = nullptr;
  QtMedia* memory = nullptr;
  memoryMovie.NewTrack(64 << 16, 16 << 16, 0, &memoryTrack);
  memoryTrack->NewMedia(kQtVideoMediaType, 600, &memory);
  memory->BeginEdits();
  std::vector<uint8_t> jpeg;
  QtImageDescription description;
  ASSERT_EQ(QtCompressImage(Frame(64, 16, 9).Map(), QtLongRect{0, 0, 16, 64}, 768, kQtJpegCodecType, 0, &jpeg,
                            &description),
            kQtNoError);
  // Must be pushed before the next call, which moves the buffer away.
  expected.push_back(jpeg);
  ASSERT_EQ(memory->AddSample(std::move(jpeg), 600, description.ToSampleDescription()), kQtNoError);
  ASSERT_EQ(copy->AddSampleReference(*memory, 0, 1200), kQtNoError);
  ASSERT_EQ(copy->EndEdits(), kQtNoError);
  // Four samples from two movies carry equal descriptions, and the copy keeps one description for
  // them all.
  ASSERT_EQ(copy->GetDescriptions().size(), 1u);
  ASSERT_EQ(track->InsertMedia(0, 0, copy->GetDuration(), 1.0), kQtNoError);

  ASSERT_NE(QtFlattenMovieData(&target, kQtFlattenAddMovieToDataFork | kQtFlattenMovieResourceFirst,
                               QtFileSpec{folder.File("copy.mov")}, QtFourCC("TVOD"), -1, kQtCreateDeleteCurrentFile),
            nullptr);
  int16_t ref = 0;
  QtMakeFileSpec(folder.File("copy.mov"), &spec);
  ASSERT_EQ(QtOpenMovieFile(spec, &ref), kQtNoError);
  std::unique_ptr<QtMovie> read;
  ASSERT_EQ(QtNewMovieFromFile(ref, &read), kQtNoError);
  QtCloseMovieFile(ref);
  const QtMedia& written = *read->GetFirstTrackOfType(kQtVideoMediaType)->GetMedia();
  ASSERT_EQ(written.GetSampleCount(), 4);
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> bytes;
    int32_t duration = 0;
    // Samples in the written movie start at 0, 1200, 2400 and 3600, in the order they were added:
    // three from the file, then the one from memory.
    ASSERT_EQ(written.GetSample(i * 1200, &bytes, nullptr, &duration), kQtNoError);
    EXPECT_EQ(bytes, expected[size_t(i)]) << "sample " << i;
    EXPECT_EQ(duration, 1200);
  }
  // The whole output is compared, so an extra warning from ffprobe would fail this too.
  EXPECT_EQ(Probe(folder.File("copy.mov"), "stream=codec_name,nb_frames"), "codec_name=mjpeg\nnb_frames=4\n");
}

TEST(QtMovieFile, CreationKeepsAnExistingFileUnlessAskedToReplaceIt) {
  TempFolder folder;
  std::string path = folder.Write("taken.mov", "user data");
  QtFileSpec spec;
  EXPECT_EQ(QtMakeFileSpec(path, &spec), kQtNoError);
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  // With no flags an existing file is left alone. The file's content is read afterwards because an
  // error code by itself would not show that it was untouched.
  EXPECT_EQ(QtCreateMovieFile(spec, 0, -2, 0, &ref, &movie), kQtDuplicateFile);
  EXPECT_EQ(ReadFileBytes(path), "user data");
  EXPECT_EQ(QtMakeFileSpec(folder.File("absent.mov"), &spec), kQtFileNotFound);
  EXPECT_EQ(QtMakeFileSpec("", &spec), kQtBadName);
  EXPECT_EQ(QtMakeFileSpec(folder.File(std::string(256, 'n')), &spec), kQtBadName);
}

TEST(QtMovieFile, UnreadableFilesAreRefused) {
  TempFolder folder;
  // The length is given because the literal holds zero bytes, which would otherwise end the
  // string. The outer atom claims 16 bytes, which is right, but the "mvhd" inside claims 64 where
  // 8 are left.
  std::string path = folder.Write("junk.mov", std::string("\0\0\0\x10moov\0\0\0\x40mvhd", 16));
  QtFileSpec spec;
  QtMakeFileSpec(path, &spec);
  int16_t ref = 0;
  // Opening must succeed on bad content: the atoms are judged when the movie is loaded, and there
  // the error is expected.
  ASSERT_EQ(QtOpenMovieFile(spec, &ref), kQtNoError);
  std::unique_ptr<QtMovie> movie;
  EXPECT_EQ(QtNewMovieFromFile(ref, &movie), kQtInvalidMovie);
  EXPECT_EQ(movie, nullptr);
  QtCloseMovieFile(ref);
}

// A movie file written atom by atom: one video track whose samples are `samples`, placed in the
// chunks at `chunkOffsets` (from the start of the sample data) by the sample-to-chunk `runs`
// (first chunk, samples a chunk, description). `claimedSamples` replaces the sample count.
struct ChunkRun {
  // A run holds from its first chunk up to the next run's first chunk, or to the last chunk when
  // none follows. Chunks and descriptions are numbered from 1.
  uint32_t firstChunk, perChunk, description;
};
// Wraps a body in a 32-bit big-endian size and a four-character type. The size includes these 8
// bytes, so a 12-byte body gives 20. Nesting calls nests atoms, with the inner sizes already
// settled.
std::string Atom(const char* type, const std::string& body) {
  std::string out;
  const uint32_t size = uint32_t(body.size() + 8);
  for (int shift = 24; shift >= 0; shift -= 8) out += char((size >> shift) & 0xFF);
  return out + std::string(type, 4) + body;
}
// Four bytes, most significant first, as the movie format stores its numbers: 600 becomes 00 00 02
// 58.
std::string U32(uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
  return out;
}
std::string HandMadeMovie(const std::vector<std::string>& samples, const std::vector<ChunkRun>& runs,
                          const std::vector<uint32_t>& chunkOffsets, int64_t claimedSamples = -1) {
  const std::string head = Atom("ftyp", "qt  " + U32(0) + "qt  ");
  std::string data;
  for (const auto& sample : samples) data += sample;
  // Chunk offsets in the file count from its first byte: the "ftyp" atom takes 20 bytes and the
  // "mdat" header 8, so sample data starts at 28. Placing the data before "moov" keeps this
  // independent of the size of the tables.
  const uint32_t base = uint32_t(head.size() + 8);
  std::string stsc = U32(0) + U32(uint32_t(runs.size()));
  for (const ChunkRun& run : runs) stsc += U32(run.firstChunk) + U32(run.perChunk) + U32(run.description);
  // The second zero is the constant sample size; zero means that one size per sample follows. A
  // claimed count changes this field alone, so the entries that follow and the time table still
  // match the real samples.
  std::string stsz = U32(0) + U32(0) + U32(uint32_t(claimedSamples >= 0 ? claimedSamples : int64_t(samples.size())));
  for (const auto& sample : samples) stsz += U32(uint32_t(sample.size()));
  std::string stco = U32(0) + U32(uint32_t(chunkOffsets.size()));
  for (uint32_t offset : chunkOffsets) stco += U32(base + offset);
  const std::string description = Atom("jpeg", std::string(6, '\0') + std::string("\0\1", 2) + std::string(70, '\0'));
  const std::string stbl =
      Atom("stbl", Atom("stsd", U32(0) + U32(1) + description) +
                       Atom("stts", U32(0) + U32(1) + U32(uint32_t(samples.size())) + U32(100)) + Atom("stsc", stsc) +
                       Atom("stsz", stsz) + Atom("stco", stco));
  const std::string mdia = Atom("mdia", Atom("mdhd", std::string(12, '\0') + U32(600) + U32(0) + U32(0)) +
                                            Atom("hdlr", std::string(8, '\0') + "vide" + std::string(13, '\0')) +
                                            Atom("minf", stbl));
  // The leading 1 is the flag for an enabled track, and the 1 after the two dates is the track id.
  // The body comes to 84 bytes, with 16 x 8 pixels in 16.16 fixed point at its end.
  const std::string tkhd =
      Atom("tkhd", U32(1) + std::string(8, '\0') + U32(1) + std::string(60, '\0') + U32(16 << 16) + U32(8 << 16));
  const std::string mvhd = Atom("mvhd", std::string(12, '\0') + U32(600) + std::string(84, '\0'));
  return head + Atom("mdat", data) + Atom("moov", mvhd + Atom("trak", tkhd + mdia));
}

// Loads a movie and hands back null with the reason in `error` when that fails. The file is closed
// whether or not loading worked; after a failed open there is nothing to close.
std::unique_ptr<QtMovie> ReadMovie(const std::string& path, QtError* error) {
  QtFileSpec spec;
  QtMakeFileSpec(path, &spec);
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  *error = QtOpenMovieFile(spec, &ref);
  if (*error != kQtNoError) return movie;
  *error = QtNewMovieFromFile(ref, &movie);
  QtCloseMovieFile(ref);
  return movie;
}

TEST(QtMovieReading, RunsOfEmptyChunksArePassedOverAndEachSampleKeepsItsBytes) {
  TempFolder folder;
  // Chunk 1 holds "one" and "two!", 3 + 4 = 7 bytes, so chunk 4 starts at offset 7. The empty
  // chunks share that offset and take up no data.
  const std::vector<std::string> samples = {"one", "two!", "three", "4"};
  // Chunk 1 holds two samples, chunks 2 and 3 none, chunk 4 the last two.
  const std::string path = folder.Write(
      "runs.mov", HandMadeMovie(samples, {{1, 2, 1}, {2, 0, 1}, {4, 2, 1}}, {0, 7, 7, 7}));
  QtError error = 0;
  std::unique_ptr<QtMovie> movie = ReadMovie(path, &error);
  ASSERT_EQ(error, kQtNoError);
  const QtMedia* media = movie->GetTrack(1)->GetMedia();
  ASSERT_EQ(media->GetSampleCount(), 4);
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> bytes;
    int32_t duration = 0;
    ASSERT_EQ(media->GetSample(100 * k, &bytes, nullptr, &duration), kQtNoError);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), samples[size_t(k)]);
    EXPECT_EQ(duration, 100);
  }
}

// A table of many runs over many empty chunks is walked once: reading it takes no longer than its
// size (the walk that looked up the run of every chunk in the whole table did not end in hours).
TEST(QtMovieReading, ManyRunsOfEmptyChunksAreWalkedOnce) {
  TempFolder folder;
  // Runs 1 to 100000 give one empty chunk each, except that the last of them also covers the
  // chunks up to 199999. Searching every run for every chunk would take up to 200000 x 100001
  // steps, about 20 billion.
  constexpr uint32_t kChunks = 200000, kRuns = 100000;
  std::vector<ChunkRun> runs;
  for (uint32_t r = 1; r <= kRuns; ++r) runs.push_back({r, 0, 1});
  // The sample sits in the very last chunk, so the reader has to pass over all the empty ones to
  // reach it.
  runs.push_back({kChunks, 1, 1});
  const std::string path =
      folder.Write("empty-runs.mov", HandMadeMovie({"last"}, runs, std::vector<uint32_t>(kChunks, 0)));
  QtError error = 0;
  std::unique_ptr<QtMovie> movie = ReadMovie(path, &error);
  ASSERT_EQ(error, kQtNoError);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(movie->GetTrack(1)->GetMedia()->GetSample(0, &bytes, nullptr, nullptr), kQtNoError);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "last");
}

struct BrokenTable {
  // Becomes part of the test's name, where gtest accepts only letters, digits and underscores.
  const char* name;
  std::vector<ChunkRun> runs;
  std::vector<uint32_t> chunks;
  // -1 writes the true number of samples; any count from 0 up is written in its place.
  int64_t claimedSamples;
};

class QtMovieBrokenTables : public testing::TestWithParam<BrokenTable> {};

TEST_P(QtMovieBrokenTables, AreRefused) {
  TempFolder folder;
  const std::string path = folder.Write(
      "broken.mov", HandMadeMovie({"ab", "cd"}, GetParam().runs, GetParam().chunks, GetParam().claimedSamples));
  QtError error = 0;
  // Evaluated before the error is checked, since this call is what fills it in.
  EXPECT_EQ(ReadMovie(path, &error), nullptr);
  EXPECT_EQ(error, kQtInvalidMovie);
}

// The movie has two samples of two bytes, and each row breaks one rule. 1 << 24 samples are
// claimed over two size entries; runs start at chunks 1, 3, 2; chunk 1 belongs to no run;
// description 2 is named where one exists; one chunk of one sample leaves the second without a
// place; and the last row has no runs at all.
INSTANTIATE_TEST_SUITE_P(
    Table, QtMovieBrokenTables,
    testing::Values(BrokenTable{"MoreSamplesThanTheTableHolds", {{1, 1, 1}}, {0, 2}, 1 << 24},
                    BrokenTable{"RunsOutOfOrder", {{1, 1, 1}, {3, 1, 1}, {2, 1, 1}}, {0, 2, 2}, -1},
                    BrokenTable{"FirstRunAfterChunkOne", {{2, 1, 1}}, {0, 2}, -1},
                    BrokenTable{"NoSuchDescription", {{1, 1, 2}}, {0, 2}, -1},
                    BrokenTable{"TooFewChunks", {{1, 1, 1}}, {0}, -1},
                    BrokenTable{"NoRuns", {}, {0, 2}, -1}),
    [](const testing::TestParamInfo<BrokenTable>& info) { return std::string(info.param.name); });

// A movie of `tracks` video tracks whose sample-size tables give every sample the same size: each
// track claims `samples` samples in one chunk at the start of `dataBytes` bytes of sample data.
std::string ConstantSizeMovie(uint32_t constantSize, uint32_t samples, int tracks, size_t dataBytes) {
  const std::string head = Atom("ftyp", "qt  " + U32(0) + "qt  ");
  const uint32_t base = uint32_t(head.size() + 8);
  const std::string description = Atom("jpeg", std::string(6, '\0') + std::string("\0\1", 2) + std::string(70, '\0'));
  // With a constant size the "stsz" atom carries no entries, so a huge count adds nothing to the
  // file. One run puts all the samples into a single chunk at the start of the data.
  const std::string stbl =
      Atom("stbl", Atom("stsd", U32(0) + U32(1) + description) +
                       Atom("stts", U32(0) + U32(1) + U32(samples) + U32(100)) +
                       Atom("stsc", U32(0) + U32(1) + U32(1) + U32(samples) + U32(1)) +
                       Atom("stsz", U32(0) + U32(constantSize) + U32(samples)) +
                       Atom("stco", U32(0) + U32(1) + U32(base)));
  const std::string mdia = Atom("mdia", Atom("mdhd", std::string(12, '\0') + U32(600) + U32(0) + U32(0)) +
                                            Atom("hdlr", std::string(8, '\0') + "vide" + std::string(13, '\0')) +
                                            Atom("minf", stbl));
  std::string traks;
  // The tracks differ only in their ids. They share one media atom and so the same chunk offset,
  // which makes them claim the same bytes.
  for (int t = 1; t <= tracks; ++t)
    traks += Atom("trak", Atom("tkhd", U32(1) + std::string(8, '\0') + U32(uint32_t(t)) + std::string(60, '\0') +
                                          U32(16 << 16) + U32(8 << 16)) +
                              mdia);
  const std::string mvhd = Atom("mvhd", std::string(12, '\0') + U32(600) + std::string(84, '\0'));
  return head + Atom("mdat", std::string(dataBytes, '\x55')) + Atom("moov", mvhd + traks);
}

struct ConstantSizes {
  const char* name;
  uint32_t constantSize;
  uint32_t samples;
  int tracks;
  size_t dataBytes;
  // Whether the reader is expected to accept the movie; if not, it must return null and
  // kQtInvalidMovie.
  bool loads;
};

class QtMovieConstantSizes : public testing::TestWithParam<ConstantSizes> {};

// Each sample read is kept in memory, so a movie claims no more samples than its file has room for:
// one-byte samples, or many tracks claiming the same bytes, would let a small file take gigabytes.
TEST_P(QtMovieConstantSizes, ClaimNoMoreSamplesThanTheFileHoldsRoomFor) {
  const ConstantSizes& c = GetParam();
  TempFolder folder;
  const std::string path =
      folder.Write("constant.mov", ConstantSizeMovie(c.constantSize, c.samples, c.tracks, c.dataBytes));
  QtError error = 0;
  std::unique_ptr<QtMovie> movie = ReadMovie(path, &error);
  if (!c.loads) {
    EXPECT_EQ(movie, nullptr);
    EXPECT_EQ(error, kQtInvalidMovie);
    return;
  }
  ASSERT_EQ(error, kQtNoError);
  ASSERT_EQ(movie->GetTrackCount(), c.tracks);
  // The last track is the one looked at, so the earlier tracks must have loaded without using up
  // what it needs.
  const QtMedia* media = movie->GetTrack(c.tracks)->GetMedia();
  ASSERT_EQ(media->GetSampleCount(), int32_t(c.samples));
  std::vector<uint8_t> bytes;
  // Reads the final sample, which starts at 100 x (samples - 1): with 256 samples, at 25500. The
  // data is filled with 0x55 throughout.
  ASSERT_EQ(media->GetSample(100 * int64_t(c.samples - 1), &bytes, nullptr, nullptr), kQtNoError);
  EXPECT_EQ(bytes, std::vector<uint8_t>(c.constantSize, 0x55));
}

// Rows one to three each claim exactly the 4096 bytes stored, yet only the 16-byte samples load,
// so fitting the data is not enough. Four tracks claim 4 x 1024 x 16 = 65536 bytes over 16384
// stored and still load; forty claim 2621440 over 65536 and are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, QtMovieConstantSizes,
    testing::Values(ConstantSizes{"OneByteSamples", 1, 4096, 1, 4096, false},
                    ConstantSizes{"EightByteSamples", 8, 512, 1, 4096, false},
                    ConstantSizes{"SixteenByteSamplesFillingTheData", 16, 256, 1, 4096, true},
                    ConstantSizes{"FourTracksSharingTheirBytes", 16, 1024, 4, 16384, true},
                    ConstantSizes{"FortyTracksSharingTheirBytes", 16, 4096, 40, 65536, false}),
    [](const testing::TestParamInfo<ConstantSizes>& info) { return std::string(info.param.name); });

TEST(QtMovieServices, SwitchedOffTheyMakeNoFilesAndListNoCompressors) {
  TempFolder folder;
  // This setting outlasts the test, so the checks up to the line that restores it are EXPECTs: an
  // ASSERT that failed would return early and leave the services off for later tests.
  QtSetMovieServicesEnabled(false);
  QtFileSpec spec{folder.File("off.mov")};
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  EXPECT_EQ(QtEnterMovies(), kQtNotAvailable);
  EXPECT_EQ(QtCreateMovieFile(spec, 0, -2, kQtCreateDeleteCurrentFile, &ref, &movie), kQtNotAvailable);
  // The error alone would not show that creation stopped before touching the disk.
  EXPECT_FALSE(QtFileExists(spec));
  std::vector<uint8_t> list;
  EXPECT_EQ(QtGetCodecNameList(&list, 1), kQtNotAvailable);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(QtFindNextComponent(0, kQtImageCompressorKind, kQtJpegCodecType, 0), 0u);
  QtSetMovieServicesEnabled(true);
  EXPECT_EQ(QtEnterMovies(), kQtNoError);
}

TEST(QtCompressors, ListHoldsPhotoJpegThenNoneInFortyFourByteEntries) {
  std::vector<uint8_t> list;
  ASSERT_EQ(QtGetCodecNameList(&list, 1), kQtNoError);
  // A two-byte big-endian count is followed by the entries, so two compressors make 2 + 88 = 90
  // bytes.
  ASSERT_EQ(list.size(), 2u + 2 * 44);
  EXPECT_EQ(list[0] * 256 + list[1], 2);
  const uint8_t* first = &list[2];
  EXPECT_EQ(std::string(first + 4, first + 8), "jpeg");
  // The name is stored as a length byte and then its characters, without a terminating zero.
  // "Photo - JPEG" has 12.
  EXPECT_EQ(first[8], 12);
  EXPECT_EQ(std::string(first + 9, first + 9 + 12), "Photo - JPEG");
  const uint8_t* second = &list[2 + 44];
  EXPECT_EQ(std::string(second + 4, second + 8), "raw ");
  EXPECT_EQ(std::string(second + 9, second + 9 + second[8]), "None");
}

TEST(QtCompressors, InstancesKeepTheirSettingsAndRefuseForeignBlocks) {
  QtComponent jpeg = QtFindNextComponent(0, kQtImageCompressorKind, kQtJpegCodecType, 0);
  QtComponent raw = QtFindNextComponent(0, kQtImageCompressorKind, kQtRawCodecType, 0);
  ASSERT_NE(jpeg, 0u);
  ASSERT_NE(raw, 0u);
  // A search starts after the component passed in, and 0 starts from the beginning. Nothing after
  // the first JPEG compressor matches, so the result is 0.
  EXPECT_EQ(QtFindNextComponent(jpeg, kQtImageCompressorKind, kQtJpegCodecType, 0), 0u);
  EXPECT_EQ(QtFindNextComponent(0, kQtImageCompressorKind, QtFourCC("smc "), 0), 0u);
  QtComponentInstance instance = QtOpenComponent(jpeg);
  ASSERT_NE(instance, 0u);
  std::vector<uint8_t> settings;
  ASSERT_EQ(QtImageCodecGetSettings(instance, &settings), kQtNoError);
  ASSERT_EQ(settings.size(), 8u);
  settings[3] = 1;  // progressive
  EXPECT_EQ(QtImageCodecSetSettings(instance, settings), kQtNoError);
  std::vector<uint8_t> again;
  QtImageCodecGetSettings(instance, &again);
  EXPECT_EQ(again, settings);
  // JPEG settings are a block of 8 bytes; one of another length is refused with kQtParamErr.
  EXPECT_EQ(QtImageCodecSetSettings(instance, {1, 2, 3}), kQtParamErr);
  EXPECT_EQ(QtImageCodecRequestSettings(instance), kQtNotAvailable);
  EXPECT_EQ(QtCloseComponent(instance), kQtNoError);
  // A closed instance is no longer accepted, even by a call that only reads.
  EXPECT_EQ(QtImageCodecGetSettings(instance, &again), kQtParamErr);

  QtComponentInstance rawInstance = QtOpenComponent(raw);
  QtImageCodecGetSettings(rawInstance, &again);
  // The vector still held the JPEG block, so this shows that the call clears it for a codec
  // without settings.
  EXPECT_TRUE(again.empty());
  QtCloseComponent(rawInstance);
}

TEST(QtCompressors, GreyDepthAndRectanglesAreHonoured) {
  Frame frame(64, 16, 3);
  std::vector<uint8_t> data;
  QtImageDescription description;
  // Top 4, left 8, bottom 12, right 40: the result is 40 - 8 = 32 wide and 12 - 4 = 8 high. At one
  // grey byte a pixel, with no padding between rows, that makes 256 bytes.
  ASSERT_EQ(QtCompressImage(frame.Map(), QtLongRect{4, 8, 12, 40}, 512, kQtRawCodecType, kQtDepthGrey8, &data,
                            &description),
            kQtNoError);
  EXPECT_EQ(description.width, 32);
  EXPECT_EQ(description.height, 8);
  EXPECT_EQ(description.depth, kQtDepthGrey8);
  ASSERT_EQ(data.size(), 32u * 8u);
  // Luma of (red 30, green 8 x 255 / 64 = 31, blue 200).
  EXPECT_EQ(data[0], (9798 * 30 + 19235 * 31 + 3736 * 200 + 16384) >> 15);
  // Bottom 17 is one row beyond the 16-row picture, and the call fails instead of trimming the
  // rectangle.
  EXPECT_EQ(QtCompressImage(frame.Map(), QtLongRect{0, 0, 17, 64}, 512, kQtRawCodecType, 0, &data, &description),
            kQtParamErr);
  EXPECT_EQ(QtCompressImage(frame.Map(), QtLongRect{0, 0, 16, 64}, 512, QtFourCC("cvid"), 0, &data, &description),
            kQtNoCodec);
  int32_t bound = 0;
  // The bound is asked for with the same size, depth and quality as the compression that follows,
  // so the real output has to fit within it.
  ASSERT_EQ(QtGetMaxCompressionSize(64, 16, 0, 1024, kQtJpegCodecType, &bound), kQtNoError);
  ASSERT_EQ(QtCompressImage(frame.Map(), QtLongRect{0, 0, 16, 64}, 1024, kQtJpegCodecType, 0, &data, &description),
            kQtNoError);
  EXPECT_LE(data.size(), size_t(bound));
}

}  // namespace
