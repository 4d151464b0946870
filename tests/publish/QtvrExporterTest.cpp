// The export driver: companion names, tiling, refusals, clean-up, hot-spot links, previews and the
// cube export.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "database/CtbCachedMap.h"
#include "database/CtbHotSpot.h"
#include "database/CtbMapIterator.h"
#include "publish/QtvrExporter.h"
#include "publish/QtvrMovieWriter.h"
#include "tests/publish/PublishTestSupport.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using namespace publishtest;
using testsupport::ReadFileBytes;

struct CompanionCase {
  const char* name;
  std::string path, movie, tiles;
};

class CompanionNames : public testing::TestWithParam<CompanionCase> {};

TEST_P(CompanionNames, OnlyATrailingMovOfAnyCaseNamesTheMovie) {
  const CompanionCase& c = GetParam();
  QtvrExporter::CompanionNames names = QtvrExporter::MakeCompanionNames(c.path);
  EXPECT_EQ(names.movie, c.movie);
  EXPECT_EQ(names.tiles, c.tiles);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CompanionNames,
    testing::Values(CompanionCase{"Lower", "/out/pano.mov", "/out/pano.mov", "/out/pano.til"},
                    CompanionCase{"NoExtension", "/out/pano", "/out/pano.mov", "/out/pano.til"},
                    CompanionCase{"Capitals", "/out/PANO.MOV", "/out/PANO.MOV", "/out/PANO.til"},
                    CompanionCase{"MovInAFolderName", "/films.mov/pano", "/films.mov/pano.mov", "/films.mov/pano.til"},
                    CompanionCase{"MovInsideTheName", "/out/a.movie", "/out/a.movie.mov", "/out/a.movie.til"}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return std::string(info.param.name); });

TEST(CompanionNames, PreviewAndHotSpotFilesSitBesideTheTiles) {
  QtvrExporter::CompanionNames names = QtvrExporter::MakeCompanionNames("/out/pano.mov");
  EXPECT_EQ(names.preview, "/out/pano.pre");
  EXPECT_EQ(names.hotSpots, "/out/pano.hsp");
}

class CylinderExport : public BoundSettings {
 protected:
  void Prepare(QtvrExporter& exporter) {
    Live().SetMakePreview(false);
    settings.FillExportParameters(exporter);
  }
};

struct TilingCase {
  const char* name;
  int length;
  bool autoTiling;
  int storedColumns, storedRows;
  int rows;
};

class CylinderTiling : public CylinderExport, public testing::WithParamInterface<TilingCase> {};

TEST_P(CylinderTiling, RowsFollowTheAutomaticTileSizeButNeverFallBelowTwentyFour) {
  const TilingCase& c = GetParam();
  Live().SetAutoTiling(c.autoTiling);
  Live().SetAutoTileSize(400);
  Live().SetTileWidth(c.storedColumns);
  Live().SetTileHeight(c.storedRows);
  QtvrExporter exporter;
  Prepare(exporter);
  auto image = Gradient(8, c.length);
  ASSERT_TRUE(exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(folder.File("pano.mov")), -180, 180,
                                      -90, 90, nullptr));
  EXPECT_EQ(exporter.GetTileRows(), c.rows);
  EXPECT_EQ(exporter.GetTileColumns(), 1);
  std::string report = AtomReport(folder.File("pano.mov"));
  EXPECT_TRUE(HasLine(report, "pdat imageFramesY=" + std::to_string(c.rows))) << report;
}

INSTANTIATE_TEST_SUITE_P(Lengths, CylinderTiling,
                         testing::Values(TilingCase{"Auto4800", 4800, true, 1, 1, 24},
                                         TilingCase{"Auto12000", 12000, true, 1, 1, 30},
                                         TilingCase{"StoredOneByThree", 4800, false, 3, 1, 24},
                                         TilingCase{"StoredZeros", 4800, false, 0, 0, 24},
                                         TilingCase{"AutoSizeZero", 4800, true, 1, 1, 24}),
                         [](const testing::TestParamInfo<TilingCase>& info) { return std::string(info.param.name); });

TEST_F(CylinderExport, AColourImageIsRefusedAndLeavesNoFileBehind) {
  QtvrExporter exporter;
  Prepare(exporter);
  CtbImageT<CtbColor> colour(8, 240, true);
  EXPECT_EQ(exporter.WriteCylinderMovie(&colour, nullptr, nullptr, CtbString(folder.File("pano.mov")), -180, 180,
                                        -90, 90, nullptr),
            plat::kQtParamErr);
  EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST_F(CylinderExport, CompanionNamesTakenByUserFilesAreLeftAlone) {
  folder.Write("pano.til", "keep me");
  folder.Write("pano.mov.MV~", "and me");
  QtvrExporter exporter;
  Prepare(exporter);
  auto image = Gradient(8, 240);
  ASSERT_TRUE(exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(folder.File("pano.mov")), -180, 180,
                                      -90, 90, nullptr));
  EXPECT_EQ(ReadFileBytes(folder.File("pano.til")), "keep me");
  EXPECT_EQ(ReadFileBytes(folder.File("pano.mov.MV~")), "and me");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.til", "pano.mov.MV~", "pano.mov"}));
}

TEST_F(CylinderExport, AFailedExportKeepsAnEarlierMovieOfThatName) {
  folder.Write("pano.mov", "an earlier movie");
  QtvrExporter exporter;
  Prepare(exporter);
  CtbImageT<CtbColor> colour(8, 240, true);
  EXPECT_FALSE(exporter.ExportCylinder(&colour, nullptr, nullptr, CtbString(folder.File("pano.mov")), -180, 180, -90,
                                       90, nullptr));
  EXPECT_EQ(ReadFileBytes(folder.File("pano.mov")), "an earlier movie");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.mov"}));
}

using testsupport::FileSizeLimit;

// The link at `path`, or empty when there is none.
std::string LinkAt(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// What is at the movie's name before a failed export, which it must find there afterwards.
enum class AtTheName { kNothing, kEarlierMovie, kLinkToAFolder, kLinkIntoAMissingFolder };

struct FailedExport {
  const char* name;
  AtTheName before;
  bool fullDisk;  // else the movie cannot be put at its name
};

class FailedCylinderExports : public CylinderExport, public testing::WithParamInterface<FailedExport> {};

TEST_P(FailedCylinderExports, LeaveTheMoviesNameAsItWasAndNoFileBehind) {
  const FailedExport& c = GetParam();
  const std::string movie = folder.File("pano.mov");
  std::set<std::string> entries;
  switch (c.before) {
    case AtTheName::kNothing:
      break;
    case AtTheName::kEarlierMovie:
      folder.Write("pano.mov", "an earlier movie");
      entries = {"pano.mov"};
      break;
    case AtTheName::kLinkToAFolder:
      ASSERT_EQ(mkdir(folder.File("album").c_str(), 0755), 0);
      ASSERT_EQ(symlink("album", movie.c_str()), 0);
      entries = {"album", "pano.mov"};
      break;
    case AtTheName::kLinkIntoAMissingFolder:
      ASSERT_EQ(symlink("missing/pano.mov", movie.c_str()), 0);
      entries = {"pano.mov"};
      break;
  }
  QtvrExporter exporter;
  Prepare(exporter);
  auto image = Gradient(8, 240);
  {
    std::unique_ptr<FileSizeLimit> limit(c.fullDisk ? new FileSizeLimit(512) : nullptr);
    EXPECT_FALSE(
        exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(movie), -180, 180, -90, 90, nullptr));
  }
  EXPECT_EQ(FolderEntries(folder.Path()), entries);
  if (c.before == AtTheName::kEarlierMovie) {
    EXPECT_EQ(ReadFileBytes(movie), "an earlier movie");
  }
  if (c.before == AtTheName::kLinkToAFolder) {
    EXPECT_EQ(LinkAt(movie), "album");
    EXPECT_TRUE(FolderEntries(folder.File("album")).empty());
  }
  if (c.before == AtTheName::kLinkIntoAMissingFolder) {
    EXPECT_EQ(LinkAt(movie), "missing/pano.mov");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCylinderExports,
    testing::Values(FailedExport{"NothingOnAFullDisk", AtTheName::kNothing, true},
                    FailedExport{"AnEarlierMovieOnAFullDisk", AtTheName::kEarlierMovie, true},
                    FailedExport{"ALinkToAFolder", AtTheName::kLinkToAFolder, false},
                    FailedExport{"ALinkIntoAMissingFolder", AtTheName::kLinkIntoAMissingFolder, false}),
    [](const testing::TestParamInfo<FailedExport>& info) { return std::string(info.param.name); });

TEST_F(CylinderExport, PanLimitsBecomeImageExtentConstraintsAndDefaults) {
  QtvrExporter exporter;
  Prepare(exporter);
  auto image = Gradient(60, 480);
  ASSERT_TRUE(exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(folder.File("part.mov")), -90, 90,
                                      -30, 30, nullptr));
  std::string report = AtomReport(folder.File("part.mov"));
  EXPECT_NEAR(NumberOf(report, "pdat minPan="), 90, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat maxPan="), 270, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat defPan="), 180, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat defTilt="), 0, 1e-4);
  // Pan constraints 90 and 270, tilt constraints -30 and 30, as big-endian floats.
  EXPECT_TRUE(HasLine(report, "qt pano pcon id=1 data=42b4000043870000")) << report;
  EXPECT_TRUE(HasLine(report, "qt pano tcon id=1 data=c1f0000041f00000")) << report;
}

TEST_F(CylinderExport, APreviewIsRenderedGreyAndReferencedFromThePanoramaSample) {
  Live().SetMakePreview(true);
  Live().SetPreviewSize(12);
  QtvrExporter exporter;
  settings.FillExportParameters(exporter);
  auto image = Gradient(24, 480);
  ASSERT_TRUE(exporter.ExportCylinder(image.get(), nullptr, nullptr, CtbString(folder.File("pano.mov")), -180, 180,
                                      -90, 90, nullptr));
  std::string report = AtomReport(folder.File("pano.mov"));
  // Tracks: VR, panorama, preview (12 x 240 in 24 rows), image.
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=12 height=10 samples=24"), std::string::npos)
      << report;
  EXPECT_TRUE(HasLine(report, "tref 2 imgt 4 3")) << report;
  EXPECT_TRUE(HasLine(report, "qt pano tref id=1 data=696d6774800000000002")) << report;
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.mov"}));
}

TEST_F(CylinderExport, HotSpotsBecomeAtomsWithTheirLinksAndAValueTrack) {
  CtbCachedMap<CtbContour*> contours;
  CtbHotSpot linked;
  linked.SetFillValue(7);
  linked.SetDescription("Harbour");
  linked.SetUrl("pano2.htm");
  linked.addressType = CtbHotSpot::kAddressOther;
  linked.SetTargetKind(CtbHotSpot::kTargetNew);
  CtbHotSpot bare;
  bare.SetFillValue(9);
  bare.SetDescription("Tower");
  bare.addressType = CtbHotSpot::kAddressOther;
  bare.SetTargetKind(CtbHotSpot::kTargetSame);
  contours.File(1, &linked);
  contours.File(2, &bare);
  CtbMapIterator<CtbContour*> iterator(&contours);

  QtvrExporter exporter;
  Prepare(exporter);
  auto image = Gradient(8, 240);
  CtbImageT<CtbGrayT<unsigned char>> values(8, 240, true);
  ASSERT_TRUE(exporter.ExportCylinder(image.get(), nullptr, &values, CtbString(folder.File("pano.mov")), -180, 180,
                                      -90, 90, &iterator));
  std::string report = AtomReport(folder.File("pano.mov"));
  EXPECT_TRUE(HasLine(report, "pdat hotSpotRef=1")) << report;
  EXPECT_TRUE(HasLine(report, "tref 2 hott 4")) << report;
  // "<pano2.htm> T<_blank> " in the url atom of hot spot 7; hot spot 9 has no link.
  const std::string link = "<pano2.htm> T<_blank> ";
  std::string hex;
  for (char ch : link) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", uint8_t(ch));
    hex += buffer;
  }
  EXPECT_TRUE(HasLine(report, "qt node hspa/hots/url  id=1 data=" + hex)) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "qt node hspa/hots/url "), 1) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "qt node hspa/hots id=7 "), 1) << report;
  EXPECT_EQ(CountLinesStartingWith(report, "qt node hspa/hots id=9 "), 1) << report;
  // 'url ' type for the linked one, 'undf' for the other; the name atom holds usage 1 and the text.
  EXPECT_NE(report.find("qt node hspa/hots/hsin id=1 data=0002000075726c2000000001"), std::string::npos) << report;
  EXPECT_NE(report.find("qt node hspa/hots/hsin id=1 data=00020000756e646600000001"), std::string::npos) << report;
  EXPECT_TRUE(HasLine(report, "qt node hspa/hots/vrsg id=1 data=00010007486172626f7572")) << report;
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"pano.mov"}));
}

struct LinkCase {
  const char* name;
  int addressType;
  int targetKind;
  bool viewLink;
  std::string link;
};

class HotSpotLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(HotSpotLinks, CarryTheTargetAndEmbeddingParameters) {
  const LinkCase& c = GetParam();
  CtbHotSpot hotSpot;
  hotSpot.SetUrl("pano2.htm");
  hotSpot.addressType = c.addressType;
  hotSpot.SetTargetKind(c.targetKind);
  hotSpot.SetTarget("side");
  hotSpot.SetViewLink(c.viewLink);
  hotSpot.SetViewFlag(true);
  hotSpot.SetViewPan(30);
  hotSpot.SetViewTilt(0);
  hotSpot.SetViewFov(60);
  EXPECT_EQ(QtvrExporter::BuildHotSpotLink(hotSpot), c.link);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HotSpotLinks,
    testing::Values(LinkCase{"NewWindow", CtbHotSpot::kAddressOther, CtbHotSpot::kTargetNew, false,
                             "<pano2.htm> T<_blank> "},
                    LinkCase{"HttpPrefix", CtbHotSpot::kAddressHttp, CtbHotSpot::kTargetNew, false,
                             "<http://pano2.htm> T<_blank> "},
                    LinkCase{"SameWindowIsTheAddressAlone", CtbHotSpot::kAddressOther, CtbHotSpot::kTargetSame, false,
                             "pano2.htm"},
                    LinkCase{"NamedFrame", CtbHotSpot::kAddressFtp, CtbHotSpot::kTargetName, false,
                             "<ftp://pano2.htm> T<side> "},
                    LinkCase{"ViewInPlugIn", CtbHotSpot::kAddressOther, CtbHotSpot::kTargetPlug, true,
                             "<pano2.htm> T<myself> E<CONTROLLER=TRUE PAN=\"150\" FOV=\"60\">"},
                    LinkCase{"ViewInPlayerByMail", CtbHotSpot::kAddressMail, CtbHotSpot::kTargetPlay, true,
                             "<mailto:pano2.htm> T<quicktimeplayer> E<CONTROLLER=TRUE PAN=\"150\" FOV=\"60\">"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(BlurPreview, WeighsTheCentreTwentyFiveAndTheNeighboursOneInsideTheImage) {
  CtbImageT<CtbRGBA> image(3, 3, true);
  image.Row(1)[1] = CtbRGBA(240, 0, 0, 0);
  std::unique_ptr<CtbImage> blurred(QtvrExporter::BlurPreview(image));
  ASSERT_NE(blurred, nullptr);
  auto* rows = blurred->GetRows();
  // The centre: 25 x 240 / (25 + 8) = 181; a corner sees the centre once: 240 / (25 + 8) = 7.
  EXPECT_EQ(rows[1][4 * 1 + 2], 181);
  EXPECT_EQ(rows[0][2], 7);
  EXPECT_EQ(rows[0][0], 0);
  CtbImageT<CtbColor> colour(3, 3, true);
  EXPECT_EQ(QtvrExporter::BlurPreview(colour), nullptr);
}

class CubeExport : public BoundSettings {
 protected:
  plat::QtError ExportCube(int faceSize, int previewFaceSize, bool cancelled) {
    QtvrExporter exporter;
    settings.FillExportParameters(exporter);
    plat::QtError error = exporter.BeginCube(CtbString(folder.File("cube.mov")), faceSize, previewFaceSize, false);
    if (error != plat::kQtNoError) return error;
    for (int face = 0; face < 6; ++face) {
      auto image = Gradient(faceSize, faceSize);
      auto preview = Gradient(previewFaceSize > 0 ? previewFaceSize : 4, previewFaceSize > 0 ? previewFaceSize : 4);
      error = exporter.AddCubeFace(image.get(), preview.get(), nullptr);
      if (error != plat::kQtNoError) return error;
    }
    return exporter.WriteMovie(cancelled, nullptr);
  }
};

TEST_F(CubeExport, SixFacesMakeACubeNodeWithItsViewAndFaceAtoms) {
  Live().SetMakePreview(false);
  Live().SetFovMaximum(150);
  Live().SetTiltMinimum(-60);
  Live().SetTileWidth(2);
  Live().SetTileHeight(2);
  ASSERT_EQ(ExportCube(64, 0, false), plat::kQtNoError);
  std::string report = AtomReport(folder.File("cube.mov"));
  EXPECT_TRUE(HasLine(report, "pdat panoType=cube")) << report;
  EXPECT_TRUE(HasLine(report, "pdat flags=1")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesX=8")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesY=2")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageSizeX=256")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageSizeY=64")) << report;
  // The view limits: 'pdat' is capped for older players, 'cuvw' keeps the block's values.
  EXPECT_NEAR(NumberOf(report, "pdat maxFov="), 90, 1e-4);
  EXPECT_NEAR(NumberOf(report, "cuvw maxFov="), 150, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat minTilt="), -45, 1e-4);
  EXPECT_NEAR(NumberOf(report, "pdat maxTilt="), 45, 1e-4);
  EXPECT_NEAR(NumberOf(report, "cuvw minTilt="), -60, 1e-4);
  // Six faces of 2 x 2 tiles; the first face's top-left tile and the top face's.
  EXPECT_EQ(CountLinesStartingWith(report, "cufa "), 24) << report;
  EXPECT_TRUE(HasLine(report, "cufa 0 w=1.4142 x=0.0000 y=0.0000 z=0.0000 cx=-1.0000 cy=1.0000 aspect=1.0000 "
                              "skew=0.0000"))
      << report;
  EXPECT_TRUE(HasLine(report, "cufa 16 w=1.0000 x=1.0000 y=0.0000 z=0.0000 cx=-1.0000 cy=1.0000 aspect=1.0000 "
                              "skew=0.0000"))
      << report;
  EXPECT_NE(report.find("track 3 id=3 media=vide enabled=0 width=32 height=32 samples=24"), std::string::npos)
      << report;
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"cube.mov"}));
}

TEST_F(CubeExport, ACancelledExportLeavesNothing) {
  Live().SetMakePreview(true);
  EXPECT_EQ(ExportCube(32, 0, true), plat::kQtUserCanceled);
  EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST_F(CubeExport, AMovieThatCannotBePutAtItsNameLeavesWhatIsThere) {
  ASSERT_EQ(mkdir(folder.File("album").c_str(), 0755), 0);
  ASSERT_EQ(symlink("album", folder.File("cube.mov").c_str()), 0);
  EXPECT_NE(ExportCube(32, 0, false), plat::kQtNoError);
  EXPECT_EQ(LinkAt(folder.File("cube.mov")), "album");
  EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"album", "cube.mov"}));
}

TEST_F(CubeExport, ASuppliedPreviewOfSizeZeroTurnsThePreviewOff) {
  Live().SetMakePreview(true);
  Live().SetPreviewSource(1);
  ASSERT_EQ(ExportCube(32, 0, false), plat::kQtNoError);
  std::string report = AtomReport(folder.File("cube.mov"));
  EXPECT_EQ(CountLinesStartingWith(report, "track "), 3) << report;
}

TEST_F(CubeExport, AFaceSmallerThanHalfTheAutomaticTileStillGetsOneTile) {
  Live().SetMakePreview(false);
  Live().SetAutoTiling(true);
  Live().SetAutoTileSize(400);
  ASSERT_EQ(ExportCube(32, 0, false), plat::kQtNoError);
  std::string report = AtomReport(folder.File("cube.mov"));
  EXPECT_TRUE(HasLine(report, "pdat imageFramesX=4")) << report;
  EXPECT_TRUE(HasLine(report, "pdat imageFramesY=1")) << report;
}

}  // namespace
