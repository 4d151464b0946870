// The movie export of a rendered panorama, end to end: the file ffprobe sees, the VR atoms an
// independent reader finds, and what is left in the folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "publish/QtvrPanoramaExport.h"
#include "tests/publish/PublishTestSupport.h"

namespace {

using namespace publishtest;
using testsupport::HaveProgram;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;

class PanoramaExport : public BoundSettings {
 protected:
  // Exports a 2400 x 600 gradient panorama as the wizard does and answers the movie's path.
  std::string ExportWizardPanorama() {
    panorama = Gradient(2400, 600);
    CtbImageT<CtbColor> colour(*panorama);
    std::string path = folder.File("pano.mov");
    EXPECT_TRUE(ExportPanoramaMovie(settings, colour, CtbString(path), -180, 180, 85));
    return path;
  }
  std::unique_ptr<CtbImageT<CtbRGBA>> panorama;
};

TEST_F(PanoramaExport, FfprobeSeesTwentyFourMjpegFramesOfSixHundredByHundredLastingOneSecond) {
  if (!HaveProgram("ffprobe")) GTEST_SKIP() << "ffprobe missing";
  std::string path = ExportWizardPanorama();
  std::string probe = RunCommand("ffprobe -v error -select_streams v -show_entries "
                                 "stream=codec_name,width,height,nb_frames,duration -of default=noprint_wrappers=1 '" +
                                 path + "' 2>&1");
  EXPECT_TRUE(testsupport::HasLine(probe, "codec_name=mjpeg")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "width=600")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "height=100")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "nb_frames=24")) << probe;
  EXPECT_TRUE(testsupport::HasLine(probe, "duration=1.000000")) << probe;
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.mov"}));
}

TEST_F(PanoramaExport, AnIndependentReaderFindsTheVrTracksAndTheirAtoms) {
  std::string report = AtomReport(ExportWizardPanorama());
  // Tracks in order: QuickTime VR, panorama, image.
  EXPECT_NE(report.find("track 1 id=1 media=qtvr enabled=1 width=780 height=600 samples=1 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("track 2 id=2 media=pano enabled=1 width=780 height=600 samples=1 scale=3600"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=600 height=100 samples=24 scale=3600 duration=3600"),
            std::string::npos)
      << report;
  EXPECT_TRUE(HasLine(report, "tref 1 pano 2")) << report;
  EXPECT_TRUE(HasLine(report, "tref 2 imgt 3")) << report;
  EXPECT_TRUE(HasLine(report, "udta ctyp 71747672")) << report;  // 'qtvr'
  EXPECT_EQ(CountLinesStartingWith(report, "udta \xC2\xA9swr"), 1) << report;

  // World: header version 2.0, default node 1; two imaging atoms (motion, then static); the node.
  EXPECT_TRUE(HasLine(report, "qt world vrsc id=1 data=000200000000000000000001000000000000000000000000")) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "qt world imgp/impn "), 2) << report;
  EXPECT_TRUE(HasLine(report, "qt world imgp/impn id=1 data=0002000000000002000000070000000200000200000000010000000000000000000000000000000000000000000000000000000000000000"))
      << report;
  EXPECT_NE(ValueOf(report, "qt world vrnp/vrni/nloc id=1 data="), "") << report;
  EXPECT_TRUE(HasLine(report, "qt node ndhd id=1 data=0002000070616e6f0000000100000000000000000000000000000000")) << report;

  // The panorama sample: a vertical cylinder in 1 x 24 frames over a full turn.
  EXPECT_TRUE(HasLine(report, "pdat panoType=vcyl")) << report;
  EXPECT_TRUE(HasLine(report, "pdat flags=0")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesX=1")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesY=24")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageSizeX=600")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageSizeY=2400")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageRef=1")) << report;
  EXPECT_TRUE(HasLine(report, "pdat hotSpotRef=0")) << report;
  EXPECT_NEAR(NumberOf(report, "pdat minPan="), 0.0, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat maxPan="), 360.0, 1e-4);
  // f = 2400 / 360 x 57.2958 = 381.97; tilt = atan(599 / (2 f)) = 38.10 degrees.
  EXPECT_NEAR(NumberOf(report, "pdat minTilt="), -38.10, 0.01);
  EXPECT_NEAR(NumberOf(report, "pdat maxTilt="), 38.10, 0.01);
  // The stored limits: minimum 5, maximum lowered to the tilt range, default 45.
  EXPECT_NEAR(NumberOf(report, "pdat minFov="), 5.0, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat maxFov="), 76.20, 0.01);
  EXPECT_NEAR(NumberOf(report, "pdat defFov="), 45.0, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat defPan="), 180.0, 1e-4);
  // No preview: no reference entry in the sample; the constraints are there.
  EXPECT_EQ(CountLinesStartingWith(report, "qt pano tref "), 0) << report;
  EXPECT_NE(ValueOf(report, "qt pano pcon id=1 data="), "") << report;
  EXPECT_NE(ValueOf(report, "qt pano tcon id=1 data="), "") << report;
  EXPECT_NE(ValueOf(report, "qt pano fcon id=1 data="), "") << report;
}

TEST_F(PanoramaExport, StoresTheChosenCompressorAndQualityInThePreferences) {
  ExportWizardPanorama();
  EXPECT_EQ(Live().GetCodecType(), int32_t(plat::QtFourCC("jpeg")));
  EXPECT_EQ(Live().GetCodecQuality(), 4);  // 85 x 0.05, rounded
  EXPECT_FALSE(Live().GetMakePreview());
  EXPECT_EQ(Live().GetWindowsWidth(), 780);
  EXPECT_EQ(Live().GetWindowsHeight(), 600);
}

TEST_F(PanoramaExport, TheFirstFrameTurnedBackShowsTheStartOfThePanUprightAndUnmirrored) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  std::string path = ExportWizardPanorama();
  std::string raw = folder.File("frame0.rgb");
  RunCommand("ffmpeg -v error -y -i '" + path + "' -frames:v 1 -vf transpose=clock -f rawvideo -pix_fmt rgb24 '" +
             raw + "' 2>&1");
  std::string bytes = ReadFileBytes(raw);
  // The first tile, turned a quarter clockwise, is the panorama's rightmost 100 columns: 100 x 600.
  ASSERT_EQ(bytes.size(), size_t(100 * 600 * 3));
  auto at = [&](int x, int y, int c) { return int(uint8_t(bytes[(size_t(y) * 100 + x) * 3 + c])); };
  for (auto [x, y] : {std::pair{5, 10}, std::pair{95, 10}, std::pair{5, 590}, std::pair{50, 300}}) {
    const CtbRGBA expected = panorama->Row(y)[2300 + x];
    EXPECT_NEAR(at(x, y, 0), expected.red, 12) << x << "," << y;
    EXPECT_NEAR(at(x, y, 1), expected.green, 12) << x << "," << y;
    EXPECT_NEAR(at(x, y, 2), expected.blue, 12) << x << "," << y;
  }
}

TEST_F(PanoramaExport, WithoutMovieServicesNothingIsWritten) {
  plat::QtSetMovieServicesEnabled(false);
  auto image = Gradient(240, 60);
  std::string path = folder.File("pano.mov");
  EXPECT_FALSE(ExportPanoramaMovie(settings, *image, CtbString(path), -180, 180, 85));
  plat::QtSetMovieServicesEnabled(true);
  EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

}  // namespace
