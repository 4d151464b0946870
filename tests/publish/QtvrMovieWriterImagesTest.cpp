// The movie writers that tile images themselves (from pixel maps and from image files) and the
// version 1 panorama movie, read back by the independent atom reader and by ffprobe.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbPngSaver.h"
#include "platform/QtMovie.h"
#include "platform/QtMovieCodecs.h"
#include "publish/QtvrMovieWriter.h"
#include "publish/QtvrTiles.h"
#include "tests/publish/PublishTestSupport.h"

namespace {

using namespace plat;
using namespace publishtest;
using testsupport::HaveProgram;
using testsupport::RunCommand;

// The reader's report with every sample's bytes.
std::string ReportWithData(const std::string& path) {
  int status = 0;
  // Standard error is folded into the captured text, so a Python traceback appears in the failure
  // message. A non-zero status is recorded as a failure, but the text is still returned and the
  // caller carries on.
  std::string out = RunCommand(std::string("python3 '") + VELQUIN_SOURCE_DIR + "/tests/tools/qt_atom_reader.py' --data '" +
                                   path + "' 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// Turns a sample's hexadecimal text into bytes, two digits at a time. Tracks count from 1 and
// samples from 0. Empty text gives an empty vector, so callers assert the size before they index.
// Writing the bound as i + 1 < size avoids the unsigned wrap that size - 1 would cause on empty
// text.
std::vector<uint8_t> SampleBytes(const std::string& report, int track, int sample) {
  const std::string hex = ValueOf(report, "data " + std::to_string(track) + " " + std::to_string(sample) + " ");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Pixels kept with their row table, as a pixel map.
struct Pixels {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> bytes;
  // Points into bytes. Moving a Pixels keeps both heap buffers and so these pointers, but a copy's
  // table would still point at the source's pixels.
  std::vector<const uint8_t*> rows;

  // Pixels start at zero and rows have no padding. Widening to size_t before multiplying keeps the
  // product out of int arithmetic.
  Pixels(int w, int h, int c) : width(w), height(h), channels(c), bytes(size_t(w) * h * c) {
    for (int y = 0; y < h; ++y) rows.push_back(bytes.data() + size_t(y) * w * c);
  }
  uint8_t* At(int x, int y) { return bytes.data() + (size_t(y) * width + x) * channels; }
  // The map borrows the row table, so this object must outlive it. One channel means 8-bit values;
  // any other count is labelled BGRA and therefore has to be 4.
  QtPixMap Map() const {
    return QtPixMap{rows.data(), width, height, channels == 1 ? kQtPixelFormat8 : kQtPixelFormatBGRA};
  }
};

// A face whose every pixel says where it is: blue = x, green = y, red = 40 x face.
Pixels Face(int size, int face) {
  // The largest red is 40 x 5 = 200, so six faces fit a byte, and x and y stay distinct for sizes
  // up to 256. A tile cut from the wrong face or place thus shows up in its colours.
  Pixels p(size, size, 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* px = p.At(x, y);
      px[0] = uint8_t(x);
      px[1] = uint8_t(y);
      px[2] = uint8_t(40 * face);
      px[3] = 255;
    }
  return p;
}

// Each face has its own range, for example 80 to 82 for face 5, so values from another face are
// recognisable. The diagonal pattern exposes a tile shifted by one pixel.
Pixels Values(int width, int height, int face) {
  Pixels p(width, height, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *p.At(x, y) = uint8_t(face * 16 + (x + y) % 3);
  return p;
}

// Settings shared by the tests, which override what they need. The duration of 3600 divides evenly
// by the tile counts used here: 24 tiles last 150 each, 12 last 300.
QtvrMovieParameters Block(int columns, int rows) {
  QtvrMovieParameters block;
  block.imageTileColumns = columns;
  block.imageTileRows = rows;
  // Uncompressed samples let a test compare pixels exactly, which JPEG would not.
  block.imageCodecType = int32_t(kQtRawCodecType);
  block.imageCodecQuality = 1024;
  block.nodeDuration = 3600;
  block.fullTurn = 1;
  block.imageMinimumPan = 0;
  block.imageMaximumPan = 360;
  block.windowWidth = 320;
  block.windowHeight = 240;
  block.minimumPixelZooming = 2;
  block.defaultPixelZooming = 1;
  return block;
}

// googletest builds a new fixture for each test, so every test works with its own folder object
// and the checks on leftover files don't see another test's output.
class TilingWriters : public testing::Test {
 protected:
  std::string Output() const { return folder.File("pano.mov"); }
  testsupport::TempFolder folder;
};

// Six 9 x 9 faces in 2 x 2 tiles overlap by one pixel: 5 x 5 tiles starting at 0 and 4.
TEST_F(TilingWriters, ACubeFromPixelMapsOverlapsItsTilesByOnePixel) {
  std::vector<Pixels> faces, values, previews;
  std::array<QtPixMap, 6> faceMaps, valueMaps, previewMaps;
  for (int f = 0; f < 6; ++f) {
    faces.push_back(Face(9, f));
    values.push_back(Values(9, 9, f));
    previews.push_back(Face(5, f));
  }
  // The maps are taken once the vectors have stopped growing, and the vectors stay alive until the
  // writer returns because the maps only borrow their pixels.
  for (int f = 0; f < 6; ++f) {
    faceMaps[f] = faces[f].Map();
    valueMaps[f] = values[f].Map();
    previewMaps[f] = previews[f].Map();
  }
  ASSERT_EQ(WriteQtvrPanoramaMovieFromPixMaps(Block(2, 2), faceMaps, &valueMaps, &previewMaps, QtFileSpec{Output()}),
            kQtNoError);
  // Only the movie may remain, so any intermediate file has to be gone by the time the writer
  // returns.
  EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"pano.mov"});
  const std::string report = ReportWithData(Output());
  // Tracks: QuickTime VR, panorama, preview, image, hot spots; 24 tiles each lasting 3600 / 24.
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=3 height=3 samples=24 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("track 4 id=4 media=vide enabled=0 width=5 height=5 samples=24 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("track 5 id=5 media=vide enabled=0 width=5 height=5 samples=24 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  // Sample 23 is the last of 24. Its size is 5 x 5 pixels x 3 bytes = 75, and its duration 3600 /
  // 24 = 150.
  EXPECT_EQ(CountLinesStartingWith(report, "sample 4 23 size=75 duration=150 "), 1) << report;
  // The preview is expected as JPEG even though the block asks for the raw codec, so that setting
  // governs the image track and not this one.
  EXPECT_EQ(CountLinesStartingWith(report, "stsd 3 jpeg"), 1) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "stsd 4 raw "), 1) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "stsd 5 raw "), 1) << report;
  // The order matters: the full image track is referenced before the preview, although its track
  // number is higher.
  EXPECT_TRUE(HasLine(report, "tref 2 imgt 4 3")) << report;
  EXPECT_TRUE(HasLine(report, "tref 2 hott 5")) << report;
  EXPECT_TRUE(HasLine(report, "pdat panoType=cube")) << report;
  // Sizes count whole tiles, shared pixels included: 8 tiles x 5 = 40 across, and 2 rows x 5 = 10
  // for the hot-spot height below, though a face is only 9 pixels high.
  EXPECT_TRUE(HasLine(report, "pdat imageSizeX=40")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesX=8")) << report;
  EXPECT_TRUE(HasLine(report, "pdat hotSizeY=10")) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "cufa "), 24) << report;

  // Face 3, bottom-right tile (sample 3 x 4 + 3): columns and rows 4 to 8, stored as R G B rows.
  const std::vector<uint8_t> tile = SampleBytes(report, 4, 15);
  ASSERT_EQ(tile.size(), 75u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t* rgb = &tile[size_t(y * 5 + x) * 3];
      // Red 40 x 3 = 120 identifies the face. Green and blue start at 4, the row and column shared
      // with the neighbouring tiles. The source pixels are B G R A, so this also checks the
      // reordering.
      EXPECT_EQ(rgb[0], 120) << x << "," << y;
      EXPECT_EQ(rgb[1], 4 + y) << x << "," << y;
      EXPECT_EQ(rgb[2], 4 + x) << x << "," << y;
    }
  // The hot-spot values of face 5's top-right tile come through exactly.
  const std::vector<uint8_t> spots = SampleBytes(report, 5, 21);
  ASSERT_EQ(spots.size(), 25u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(spots[size_t(y * 5 + x)], 5 * 16 + (4 + x + y) % 3) << x << "," << y;
}

struct RefusalCase {
  // Becomes the suffix of the generated test's name, so it must be unique and made of characters
  // googletest accepts there.
  const char* name;
  int type;
  int columns, rows;
  int width, height;
  int images;
  bool lastWider;  // the last image one pixel wider than the others
};

// The parameter interface is added on its own because TilingWriters already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class TilingRefusals : public TilingWriters, public testing::WithParamInterface<RefusalCase> {};

TEST_P(TilingRefusals, ImagesTheTilesDoNotCoverAreRefusedAndLeaveNoFile) {
  const RefusalCase& c = GetParam();
  std::vector<Pixels> pixels;
  std::vector<QtPixMap> maps;
  // The bool adds 0 or 1 to the width, so with lastWider a 9-pixel sixth face becomes 10. The
  // pixels stay zero, because the refusal depends on sizes and counts alone.
  for (int i = 0; i < c.images; ++i) pixels.emplace_back(c.width + (c.lastWider && i == c.images - 1), c.height, 4);
  for (const Pixels& p : pixels) maps.push_back(p.Map());
  EXPECT_EQ(WriteQtvrMovieFromPixMaps(Block(c.columns, c.rows), c.type, maps, {}, {}, QtFileSpec{Output()}),
            kQtParamErr);
  EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

// Two overlapping tiles need an odd side, as 2 x 5 - 1 = 9, so 10 can't be covered. A cube needs
// six faces of one size and a cylinder a single image. A height of 100 in 24 rows leaves a
// remainder of 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, TilingRefusals,
    testing::Values(RefusalCase{"CubeSideNotCoveredWithOverlap", kQtvrCube, 2, 2, 10, 10, 6, false},
                    RefusalCase{"CubeFacesOfTwoSizes", kQtvrCube, 2, 2, 9, 9, 6, true},
                    RefusalCase{"CubeWithFiveFaces", kQtvrCube, 1, 1, 8, 8, 5, false},
                    RefusalCase{"CylinderHeightNotAMultipleOfTheRows", kQtvrVerticalCylinder, 1, 24, 8, 100, 1, false},
                    RefusalCase{"CylinderWithTwoImages", kQtvrVerticalCylinder, 1, 1, 8, 8, 2, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A cylinder read from PNG files: JPEG strips ffprobe decodes, exact hot-spot values, no preview
// when the preview list names no file.
TEST_F(TilingWriters, ACylinderFromImageFilesIsCutIntoItsRows) {
  auto panorama = Gradient(40, 240);
  CtbImageT<CtbGrayT<unsigned char>> spots(40, 240, true);
  // Marks one pixel per row on a diagonal that wraps every 40 rows, so a strip's position can be
  // told from where its marks fall.
  for (int y = 0; y < 240; ++y) spots.Row(y)[y % 40] = 7;
  CtbPNGSaver png;
  ASSERT_TRUE(png.Save(panorama.get(), folder.File("pano.png")));
  ASSERT_TRUE(png.Save(&spots, folder.File("spots.png")));
  // 240 rows in 24 strips make each strip 10 high; a cylinder's strips don't overlap.
  QtvrMovieParameters block = Block(1, 24);
  block.imageCodecType = int32_t(kQtJpegCodecType);
  block.imageCodecQuality = 768;
  const QtFileSpec image{folder.File("pano.png")}, hotSpots{folder.File("spots.png")}, noPreview{""};
  ASSERT_EQ(WriteQtvrCylinderMovieFromFiles(block, image, &hotSpots, &noPreview, QtFileSpec{Output()}), kQtNoError);
  const std::string report = ReportWithData(Output());
  // With no preview track the image moves up to track 3 and the hot spots to track 4.
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=40 height=10 samples=24 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  // QuickTime VR, panorama, image and hot spots; a fifth track would mean that a preview was
  // written.
  EXPECT_EQ(CountLinesStartingWith(report, "track "), 4) << report;
  EXPECT_TRUE(HasLine(report, "pdat panoType=vcyl")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageSizeY=240")) << report;
  // f = 240 / 360 x 57.2958; the tilts follow from the strip width.
  EXPECT_NEAR(NumberOf(report, "pdat maxTilt="), std::atan(39 / (2 * 240 / 360.0 * 57.29577951308232)) * 57.29577951308232,
              1e-3);
  const std::vector<uint8_t> strip = SampleBytes(report, 4, 2);  // rows 20 to 29
  // One byte per value: 40 x 10 = 400.
  ASSERT_EQ(strip.size(), 400u);
  // Row 20 of the panorama is marked in column 20 and row 29 in column 29. The neighbouring zero
  // checked below shows that the mark hasn't spread.
  EXPECT_EQ(strip[size_t(0 * 40 + 20)], 7);
  EXPECT_EQ(strip[size_t(9 * 40 + 29)], 7);
  EXPECT_EQ(strip[size_t(0 * 40 + 21)], 0);
  // The hot-spot track's description gives its values' depth, 8 (the 16-bit field after the
  // description's fixed fields and its 32-byte name).
  const std::string entry = "stsd 4 raw  ";  // the codec type "raw " and a space
  const size_t hotSpotEntry = report.find(entry);
  ASSERT_NE(hotSpotEntry, std::string::npos) << report;
  // The description is printed in hexadecimal, two characters a byte, so 2 x 66 skips 66 bytes,
  // and the four characters read are one big-endian 16-bit number.
  EXPECT_EQ(report.substr(hotSpotEntry + entry.size() + 2 * 66, 4), "0008") << report;
  // Comes after the checks that need only the atom reader, so a machine without ffprobe still runs
  // those.
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  const std::string probe = RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                       "stream=codec_name,width,height,nb_frames -of default=noprint_wrappers=1 '" +
                                       Output() + "' 2>&1");
  EXPECT_TRUE(testsupport::HasLine(probe, "codec_name=mjpeg")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "width=40")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "height=10")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "nb_frames=24")) << probe;
}

TEST_F(TilingWriters, AnImageFileThatCannotBeReadFailsAndLeavesAnEarlierMovie) {
  // Known contents make any write to the destination visible, including one made before the input
  // turns out to be unusable.
  folder.Write("pano.mov", "earlier movie");
  folder.Write("noise.png", "not an image");
  const QtvrMovieParameters block = Block(1, 1);
  const QtFileSpec missing{folder.File("absent.png")}, noise{folder.File("noise.png")};
  EXPECT_EQ(WriteQtvrCylinderMovieFromFiles(block, missing, nullptr, nullptr, QtFileSpec{Output()}), kQtParamErr);
  EXPECT_EQ(WriteQtvrHorizontalCylinderMovieFromFiles(block, noise, nullptr, nullptr, QtFileSpec{Output()}),
            kQtParamErr);
  EXPECT_EQ(testsupport::ReadFileBytes(Output()), "earlier movie");
  // The exact set of names also rules out a temporary file left by either failed call.
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"noise.png", "pano.mov"}));
}

TEST_F(TilingWriters, AHorizontalCylinderIsFlaggedAndRunsAlongItsColumns) {
  Pixels panorama = Face(48, 1);
  QtvrMovieParameters block = Block(12, 1);
  ASSERT_EQ(WriteQtvrHorizontalCylinderMovieFromPixMaps(block, panorama.Map(), nullptr, nullptr, QtFileSpec{Output()}),
            kQtNoError);
  const std::string report = AtomReport(Output());
  EXPECT_TRUE(HasLine(report, "pdat panoType=hcyl")) << report;
  EXPECT_TRUE(HasLine(report, "pdat flags=1")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesX=12")) << report;
  // 48 columns in 12 tiles make each 4 wide at the full height of 48. Without a preview the image
  // is track 3.
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=4 height=48 samples=12 scale=3600 duration=3600"),
            std::string::npos)
      << report;
}

// Version 1 movies.

// A tile movie as the exporter writes it: one video track of the image's tiles, rows from the top.
void WriteTileMovie(const std::string& path, const QtPixMap& image, int rows, QtOSType codec, int16_t depth) {
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  ASSERT_EQ(QtCreateMovieFile(QtFileSpec{path}, QtFourCC("TVOD"), -2, 0x90000000u, &ref, &movie), kQtNoError);
  const int tileHeight = image.height / rows;
  QtTrack* track = nullptr;
  QtMedia* media = nullptr;
  // Track dimensions are 16.16 fixed point, hence the shift: 16 pixels become 1048576. The track
  // is one tile high, not the whole image.
  ASSERT_EQ(movie->NewTrack(image.width << 16, tileHeight << 16, 0, &track), kQtNoError);
  ASSERT_EQ(track->NewMedia(kQtVideoMediaType, 600, &media), kQtNoError);
  std::vector<QtvrTile> tiles;
  // The rectangle runs top, left, bottom, right. For a 16 x 16 image in 4 rows, the second tile is
  // {4, 0, 8, 16}.
  for (int r = 0; r < rows; ++r) tiles.push_back(QtvrTile{0, QtLongRect{r * tileHeight, 0, (r + 1) * tileHeight, image.width}});
  // QuickTime media accept new samples only between these two calls. The media goes into the track
  // afterwards, because its duration is known only once the samples are in.
  media->BeginEdits();
  ASSERT_EQ(AddCompressedTiles(media, {image}, tiles, codec, 1024, depth, 150), kQtNoError);
  media->EndEdits();
  ASSERT_EQ(track->InsertMedia(0, 0, media->GetDuration(), 1.0), kQtNoError);
  // The movie's description is stored while the file is still open, since without it the samples
  // can't be found as a movie.
  ASSERT_EQ(QtAddMovieToStorage(movie.get(), ref, -1), kQtNoError);
  QtCloseMovieFile(ref);
}

class Version1Movie : public TilingWriters {
 protected:
  // The base's folder and the image and spots members are initialised before this body runs, so
  // the tile movies can be written here.
  Version1Movie() {
    WriteTileMovie(folder.File("pano.til"), image.Map(), 4, kQtJpegCodecType, 0);
    WriteTileMovie(folder.File("pano.hsp"), spots.Map(), 4, kQtRawCodecType, 8);
    // Must agree with the tile movies above, which hold one column of 4 rows.
    block = Block(1, 4);
    block.imageMinimumTilt = -30;
    block.imageMaximumTilt = 30;
    block.minimumFieldOfView = 10;
    block.maximumFieldOfView = 60;
    block.defaultPan = 45.5f;
    block.defaultTilt = -12.25f;
    block.defaultFieldOfView = 50;
  }
  // The hot spots have the same 16 x 16 size as this image, so both cut into four 16 x 4 tiles.
  Pixels image = Face(16, 2);
  Pixels spots = Values(16, 16, 1);
  QtvrMovieParameters block;
};

TEST_F(Version1Movie, HoldsTheCopiedTracksAndAPanoramaTrackDescribingThem) {
  const QtFileSpec hotSpots{folder.File("pano.hsp")};
  ASSERT_EQ(WriteQtvr1PanoramaMovie(block, QtFileSpec{folder.File("pano.til")}, &hotSpots, QtFileSpec{Output()}),
            kQtNoError);
  const std::string report = AtomReport(Output());
  // The two tile tracks come first and are disabled; only the panorama track after them is
  // enabled, and it refers to them by number.
  EXPECT_NE(report.find("track 1 id=1 media=vide enabled=0 width=16 height=4 samples=4 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("track 2 id=2 media=vide enabled=0 width=16 height=4 samples=4"), std::string::npos) << report;
  EXPECT_NE(report.find("track 3 id=3 media=STpn enabled=1 width=320 height=240 samples=1 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_TRUE(HasLine(report, "udta ctyp 5354706e")) << report;  // 'STpn'
  // Most values follow from the fixture: tiltTop is the maximum tilt, the zoom limits are the
  // fields of view 10 and 60, and imageSizeY is 4 tiles x 4 rows = 16.
  const char* expected[] = {
      "pano1 size=152",       "pano1 format=pano",       "pano1 major=0",          "pano1 imageTrack=1",
      "pano1 lowResTrack=0",  "pano1 hotSpotTrack=2",    "pano1 panStart=0.0000",  "pano1 panEnd=360.0000",
      "pano1 tiltTop=30.0000", "pano1 tiltBottom=-30.0000", "pano1 minZoom=10.0000", "pano1 maxZoom=60.0000",
      "pano1 imageSizeX=16",  "pano1 imageSizeY=16",     "pano1 frameCount=4",     "pano1 imageFramesX=1",
      "pano1 imageFramesY=4", "pano1 imageDepth=32",     "pano1 hotSizeX=16",      "pano1 hotSizeY=16",
      "pano1 hotFramesX=1",   "pano1 hotFramesY=4",      "pano1 hotDepth=8",       "pano1 reservedZero=1",
      "phdr size=64",         "phdr type=pHdr",          "phdr node=0",            "phdr maxPan=360.0000",
      "phdr minTilt=-30.0000", "phdr maxZoom=60.0000",   "phdr tail=0 0 0 0"};
  for (const char* line : expected) EXPECT_TRUE(HasLine(report, line)) << line << "\n" << report;
  // 16.16 angles: x 65536, plus a half, truncated toward zero (so -12.25 loses its last unit).
  EXPECT_TRUE(HasLine(report, "phdr defPanRaw=2981888")) << report;
  EXPECT_TRUE(HasLine(report, "phdr defTiltRaw=-802815")) << report;
  EXPECT_TRUE(HasLine(report, "phdr defZoomRaw=3276800")) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "track "), 3) << "no QuickTime VR track";
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  // Starts as a failure, so the check can't pass on a status that was never set.
  int status = -1;
  RunCommand("ffprobe -v error '" + Output() + "'", &status);
  EXPECT_EQ(status, 0);
}

TEST_F(Version1Movie, ReplacesAnEarlierMovieOnlyWhenItSucceeds) {
  folder.Write("pano.mov", "earlier movie");
  // Any error is accepted; what matters is that the earlier movie and the folder stay as they
  // were.
  EXPECT_NE(WriteQtvr1PanoramaMovie(block, QtFileSpec{folder.File("absent.til")}, nullptr, QtFileSpec{Output()}),
            kQtNoError);
  EXPECT_EQ(testsupport::ReadFileBytes(Output()), "earlier movie");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.hsp", "pano.mov", "pano.til"}));

  ASSERT_EQ(WriteQtvr1PanoramaMovie(block, QtFileSpec{folder.File("pano.til")}, nullptr, QtFileSpec{Output()}),
            kQtNoError);
  const std::string report = AtomReport(Output());
  EXPECT_TRUE(HasLine(report, "pano1 hotSpotTrack=0")) << report;
  // The hot-spot size is still filled in without a hot-spot track; a track number of 0 is what
  // marks its absence.
  EXPECT_TRUE(HasLine(report, "pano1 hotSizeX=16")) << report;
  // The copied image track and the panorama track.
  EXPECT_EQ(CountLinesStartingWith(report, "track "), 2) << report;
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.hsp", "pano.mov", "pano.til"}));
}

TEST(QtvrFixedAngle, RoundsByAddingAHalfAndTruncatingTowardZero) {
  EXPECT_EQ(QtvrFixedAngle(1.0f), 65536);
  // -65536 + 0.5 = -65535.5, which truncates to -65535, so whole negative angles end one unit
  // nearer zero.
  EXPECT_EQ(QtvrFixedAngle(-1.0f), -65535);
  EXPECT_EQ(QtvrFixedAngle(0.0f), 0);
  // 1e9 x 65536 is far beyond 32 bits; such angles are held at the limits, since converting them
  // directly would be undefined.
  EXPECT_EQ(QtvrFixedAngle(1e9f), INT32_MAX);
  EXPECT_EQ(QtvrFixedAngle(-1e9f), INT32_MIN);
}

}  // namespace
