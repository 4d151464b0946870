// The check that a stitched row joins its photographs where they show the same scene, in the stitch
// the wizard runs: views cut from a real photograph as a camera turning on its tripod sees them (the
// product's view maker), a whole row and the same row with a view missing between two that then do
// not overlap, with and without high definition; and views of a plain sky with soft clouds, whose
// sensor noise is as large as the scene's own spread. A row with a photograph the stitch left out
// is refused too. Mosaics and scanned documents are checked as rows are: a view laid over
// neighbours that show another part of the scene, or placed apart from all the others, is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRowSeams.h"
#include "app/CbrevStitchRun.h"
#include "app/kernel/CqlkKernel.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "geometry/Rotations.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CloudySky.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/ScannedSheet.h"
#include "tests/support/SyntheticScene.h"

// The helpers have a namespace of their own: in a batched build this file shares one unit with others.
namespace {
namespace rowseams {

constexpr const char* kSource = "/usr/share/backgrounds/mate/nature/Dune.jpg";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ProgramsDir() {
  const char* tools = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(tools ? tools : VELQUIN_TOOLS_DIR) + "/../bin";
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The load page's stitch of a one-row panorama, as the wizard runs it, over views written to files.
class RowStitchTest : public apptest::AppTest {
 protected:
  // The stitch of the views named (1 the first); the document stays for the test to look at. A
  // mosaic or a scanned document (`projectType`) has its views in the load grid row by row,
  // `columns` to a row.
  int Stitch(const std::vector<int>& which, bool highDefinition, int projectType = CbrevDoc::kPanorama,
             int columns = 0) {
    doc = std::make_unique<CbrevDoc>(preferences);
    doc->projectType = projectType;
    doc->SetHighDefinition(highDefinition);
    doc->GetKernel().SetAnimationFrameMilliseconds(0);
    std::list<CtbString> paths;
    for (int k : which) paths.push_back(CtbString(views.at(size_t(k - 1))));
    doc->GetKernel().LoadImages(paths, 0, false);
    CqlShotPairList pairs;
    if (projectType == CbrevDoc::kPanorama) {
      CbrevLoadGrid::PrepareOneRow(*doc, pairs);
    } else {
      std::vector<int> ids;
      for (CtbMapIterator<CtbShot*> it = doc->GetKernel().GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
        ids.push_back(it.GetKey());
      CbrevLoadGrid slots;
      slots.PlaceInRows(ids, columns);
      EXPECT_EQ(slots.PrepareStitch(*doc, pairs, [] { return true; }), CbrevLoadGrid::Check::kReady);
    }
    run = std::make_unique<CbrevStitchRun>(*doc);
    run->Prepare();
    return run->Stitch(pairs);
  }

  // A photograph of noise, like no view, as a JPEG file of `width` x `height`; its path.
  std::string Stranger(const std::string& name, int width, int height) {
    CtbImageT<CtbColor> noise(width, height, true);
    uint32_t state = 7;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        state = state * 1103515245u + 12345u;
        CtbColor& p = noise.Row(y)[x];
        p.red = uint8_t(state >> 24);
        p.green = uint8_t(state >> 16);
        p.blue = uint8_t(state >> 8);
      }
    const std::string path = folder.File(name);
    EXPECT_TRUE(CtbJPGSaver(90).Save(&noise, path));
    return path;
  }

  std::vector<std::string> LeftOutFiles() {
    std::vector<std::string> names;
    for (int id : run->GetLeftOutShots()) names.push_back(FileOf(id));
    return names;
  }

  std::string FileOf(int shotId) {
    const CtbShot* shot = doc->GetKernel().GetDatabase()->GetShot(shotId);
    return shot ? NameOf(shot->GetImageFile().ToStdString()) : std::string();
  }

  // The ids of the stitch's shots, in the order their photographs were loaded.
  std::vector<int> ShotIds() {
    std::vector<int> ids;
    for (const auto& entry : doc->GetKernel().GetSelectedStitch()->members) ids.push_back(int(entry.first));
    return ids;
  }

  std::vector<std::string> views;
  std::unique_ptr<CbrevDoc> doc;
  std::unique_ptr<CbrevStitchRun> run;
};

class RowSeamsTest : public RowStitchTest {
 protected:
  void SetUp() override {
    if (::access(kSource, R_OK) != 0) GTEST_SKIP() << kSource << " missing";
    // Four views, 40 degrees wide and turned 18.7 degrees apart: the second and the fourth, 37.3
    // degrees apart, hardly meet.
    ::mkdir(folder.File("views").c_str(), 0755);
    int status = -1;
    const std::string list = testsupport::RunCommand(
        Quoted(ProgramsDir() + "/wizard_flow_tool_views") + " " + kSource + " " + Quoted(folder.File("views")) + " 4",
        &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) views.push_back(line);
    ASSERT_EQ(views.size(), 4u);
  }
};

struct RowCase {
  const char* name;
  std::vector<int> views;
  bool highDefinition;
  // The pair the check finds joined where the scene differs, by file name; empty for a row that joins.
  const char* first;
  const char* second;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowSeamsCases : public RowSeamsTest, public testing::WithParamInterface<RowCase> {};

TEST_P(RowSeamsCases, TheStitchOfARowIsAssembledOnlyWhereItsPhotographsJoin) {
  const RowCase& c = GetParam();
  const int result = Stitch(c.views, c.highDefinition);
  if (std::string(c.first).empty()) {
    EXPECT_EQ(result, CbrevStitchRun::kDone);
    EXPECT_EQ(run->PlacedShots(), int(c.views.size()));
    EXPECT_FALSE(run->GetUnjoinedPair());
    return;
  }
  // The stitch places every view along the row all the same; the join of the two is what is wrong.
  EXPECT_EQ(run->PlacedShots(), int(c.views.size()));
  EXPECT_EQ(result, CbrevStitchRun::kNotAssembled);
  const std::optional<std::pair<int, int>> pair = run->GetUnjoinedPair();
  ASSERT_TRUE(pair);
  EXPECT_EQ(FileOf(pair->first), c.first);
  EXPECT_EQ(FileOf(pair->second), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RowSeamsCases,
    testing::Values(RowCase{"WholeRow", {1, 2, 3, 4}, false, "", ""},
                    RowCase{"WholeRowInHighDefinition", {1, 2, 3, 4}, true, "", ""},
                    RowCase{"ThreeOfARowThatJoin", {2, 3, 4}, false, "", ""},
                    RowCase{"RowWithAGap", {1, 2, 4}, false, "view-2.jpg", "view-4.jpg"},
                    RowCase{"RowWithAGapInHighDefinition", {1, 2, 4}, true, "view-2.jpg", "view-4.jpg"}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// A row holds every photograph given: one the stitch left out (it keeps the longest run of them it
// could join) is a gap, and the row is refused, naming it. The stitch of a whole row is taken as
// one that left out its end view, or one in its middle, and its placement is checked again.
struct LeftOutCase {
  const char* name;
  int leftOut;  // the view taken out of the stitch, 1 the first
};

void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

class RowsWithAPhotoLeftOut : public RowSeamsTest, public testing::WithParamInterface<LeftOutCase> {};

TEST_P(RowsWithAPhotoLeftOut, AreNotAssembled) {
  const LeftOutCase& c = GetParam();
  ASSERT_EQ(Stitch({1, 2, 3, 4}, false), CbrevStitchRun::kDone);
  EXPECT_TRUE(run->GetLeftOutShots().empty());
  const int id = ShotIds().at(size_t(c.leftOut - 1));
  CqlkKernel& kernel = doc->GetKernel();
  kernel.GetDatabase()->GetShot(id)->SetGroup(0);
  ASSERT_TRUE(kernel.RemoveShotFromStitch(kernel.GetSelectedStitch(), id));
  EXPECT_EQ(run->CheckPlacement(), CbrevStitchRun::kNotAssembled);
  EXPECT_EQ(LeftOutFiles(), std::vector<std::string>{"view-" + std::to_string(c.leftOut) + ".jpg"});
}

INSTANTIATE_TEST_SUITE_P(Table, RowsWithAPhotoLeftOut,
                         testing::Values(LeftOutCase{"TheEndView", 4}, LeftOutCase{"AViewInTheMiddle", 2}),
                         [](const testing::TestParamInfo<LeftOutCase>& info) { return std::string(info.param.name); });

// A row with a photograph of another scene in it is refused too, whether the stitch leaves the
// stranger out or lays it beside the views.
TEST_F(RowSeamsTest, ARowWithAPhotographOfAnotherSceneIsNotAssembled) {
  views.push_back(Stranger("stranger.jpg", 480, 360));
  EXPECT_EQ(Stitch({1, 2, 5, 3, 4}, false), CbrevStitchRun::kNotAssembled);
}

// The check reads the shots the stitch worked on, as the kernel holds them, and never the files
// again: photographs changed on disk after they were loaded do not change its answer.
TEST_F(RowSeamsTest, ReadsTheShotsAsStitchedNotTheirFiles) {
  ASSERT_EQ(Stitch({1, 2, 3, 4}, false), CbrevStitchRun::kDone);
  // Each file now holds another view: read again, every pair would be joined where the scene differs.
  const std::string first = testsupport::ReadFileBytes(views[0]);
  for (size_t k = 0; k + 1 < views.size(); ++k)
    folder.Write("views/" + NameOf(views[k]), testsupport::ReadFileBytes(views[k + 1]));
  folder.Write("views/" + NameOf(views.back()), first);
  EXPECT_FALSE(CbrevRowSeams(doc->GetKernel()).FirstUnjoinedPair());
}

// Views of a plain sky with soft clouds, whose sensor noise is of the size of the scene's own
// spread: a row placed right must pass however noisy its photographs, and one that joins parts of
// the sky that differ must not. The views are 40 degrees wide and turned 18.7 degrees apart: the
// second and the fourth, 37.4 degrees apart, hardly meet.
constexpr double kSkyField = 40;
constexpr double kSkyStep = 18.7;

// The clouds of the rows the stitch places: faint, but with edges enough for it to match.
testsupport::CloudySky FaintClouds() { return testsupport::CloudySky(1, 25, 1.5); }

// The view of `sky` turned `pan` degrees, `width` x `height`, with grey sensor noise of `noise` levels.
std::unique_ptr<CtbImageT<CtbColor>> SkyView(const testsupport::CloudySky& sky, double pan, int width, int height,
                                             double noise, uint64_t seed) {
  testsupport::SceneCamera camera;
  camera.WithSize(width, height).WithTurn(pan, 0, 0);
  camera.focal = width / 2.0 / std::tan(testsupport::DegreesToRadians(kSkyField / 2));
  return sky.Render(camera, noise, seed);
}

class SkyRowSeamsTest : public RowStitchTest {
 protected:
  // Four views of `sky`, written as the camera's JPEG files.
  void WriteViews(const testsupport::CloudySky& sky, int width, int height, double noise) {
    ::mkdir(folder.File("sky").c_str(), 0755);
    for (int k = 0; k < 4; ++k) {
      const std::string path = folder.File("sky/view-" + std::to_string(k + 1) + ".jpg");
      const auto view = SkyView(sky, k * kSkyStep, width, height, noise, uint64_t(k + 1));
      ASSERT_TRUE(CtbJPGSaver(90).Save(view.get(), path)) << path;
      views.push_back(path);
    }
  }

  // The figures of each pair of neighbours, for the failure messages.
  std::string Figures() {
    std::ostringstream out;
    CbrevRowSeams seams(doc->GetKernel());
    const std::vector<int> ids = ShotIds();
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
      const CbrevRowSeams::Agreement agreement = seams.Compare(ids[i], ids[i + 1]);
      out << FileOf(ids[i]) << " and " << FileOf(ids[i + 1]) << ": correlation " << agreement.correlation
          << ", least " << agreement.least << (agreement.plain ? " (too plain to tell)" : "") << "\n";
    }
    return out.str();
  }
};

struct SkyCase {
  const char* name;
  double noise;
  std::vector<int> views;
  // The pair the check finds joined where the scene differs; empty for a row that joins.
  const char* first;
  const char* second;
};

void PrintTo(const SkyCase& c, std::ostream* os) { *os << c.name; }

class SkyRowSeamsCases : public SkyRowSeamsTest, public testing::WithParamInterface<SkyCase> {};

// Photographs of 1280 x 960 through the stitch in high definition, where the check reads them at
// their own size, with all their noise.
TEST_P(SkyRowSeamsCases, NoiseDoesNotHideTheSameSkyNorMakeAGapPass) {
  const SkyCase& c = GetParam();
  WriteViews(FaintClouds(), 1280, 960, c.noise);
  const int result = Stitch(c.views, true);
  ASSERT_EQ(run->PlacedShots(), int(c.views.size()));
  if (std::string(c.first).empty()) {
    EXPECT_EQ(result, CbrevStitchRun::kDone) << Figures();
    EXPECT_FALSE(run->GetUnjoinedPair());
    return;
  }
  EXPECT_EQ(result, CbrevStitchRun::kNotAssembled) << Figures();
  const std::optional<std::pair<int, int>> pair = run->GetUnjoinedPair();
  ASSERT_TRUE(pair);
  EXPECT_EQ(FileOf(pair->first), c.first);
  EXPECT_EQ(FileOf(pair->second), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkyRowSeamsCases,
    testing::Values(SkyCase{"NoiseOf8Levels", 8, {1, 2, 3}, "", ""},
                    SkyCase{"NoiseOf8LevelsWithAGap", 8, {1, 2, 4}, "view-2.jpg", "view-4.jpg"}),
    [](const testing::TestParamInfo<SkyCase>& info) { return std::string(info.param.name); });

// Plainer skies than the stitch can match, and other parts of the sky, judged where a row of clouds
// the stitch did match was placed: each shot's image, as the kernel holds it, becomes the view of
// the same camera (or of another) over the plainer sky, with its noise. One stitch serves the table.
struct HeldSkyCase {
  const char* name;
  double cloudLevels;
  double noise;
  double pans[3];  // degrees, of the views that replace the three shots'
  // The pair the check finds joined where the scene differs (1 the first shot); 0 for a row that joins.
  int first;
  int second;
};

TEST_F(SkyRowSeamsTest, OnlyTheScenesOwnStructureCounts) {
  const HeldSkyCase cases[] = {
      {"faint clouds, noise of 5 levels", 15, 5, {0, kSkyStep, 2 * kSkyStep}, 0, 0},
      {"faint clouds, noise of 8 levels", 15, 8, {0, kSkyStep, 2 * kSkyStep}, 0, 0},
      {"fainter clouds, noise of 8 levels", 8, 8, {0, kSkyStep, 2 * kSkyStep}, 0, 0},
      {"a gap", 15, 8, {0, kSkyStep, 3 * kSkyStep}, 2, 3},
      {"another part of the sky", 15, 8, {0, 180, 2 * kSkyStep}, 1, 2},
      // Nothing but the blue's brightening and the noise: too plain to tell a gap.
      {"a cloudless sky, too plain to tell", 0, 8, {0, kSkyStep, 3 * kSkyStep}, 0, 0},
  };
  WriteViews(testsupport::CloudySky(1, 60, 4), 640, 480, 0);
  ASSERT_EQ(Stitch({1, 2, 3}, false), CbrevStitchRun::kDone);
  const std::vector<int> ids = ShotIds();
  ASSERT_EQ(ids.size(), 3u);
  CqlkKernel& kernel = doc->GetKernel();
  for (const HeldSkyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::CloudySky plainer(1, c.cloudLevels, 1.5);
    for (size_t k = 0; k < ids.size(); ++k) {
      CtbImage* held = kernel.AcquireShotImage(ids[k], 0);
      auto* colour = dynamic_cast<CtbImageT<CtbColor>*>(held);
      ASSERT_TRUE(colour);
      const auto view = SkyView(plainer, c.pans[k], colour->GetWidth(), colour->GetHeight(), c.noise, k + 1);
      for (int y = 0; y < colour->GetHeight(); ++y)
        std::copy(view->Row(y), view->Row(y) + colour->GetWidth(), colour->Row(y));
      kernel.ReleaseShotImage(held);
    }
    const std::optional<std::pair<int, int>> pair = CbrevRowSeams(kernel).FirstUnjoinedPair();
    if (c.first == 0) {
      EXPECT_FALSE(pair) << Figures();
      continue;
    }
    ASSERT_TRUE(pair) << Figures();
    EXPECT_EQ(pair->first, ids[size_t(c.first - 1)]);
    EXPECT_EQ(pair->second, ids[size_t(c.second - 1)]);
  }
}

// Mosaics and scanned documents are checked as rows are. A grid of three by two stitched right
// passes; with two of its views' cameras swapped, each lies over neighbours that show another part
// of the scene, and with one turned by three times its field of view, it overlaps none of the
// others: each is refused. A view is turned about its own vertical axis, which in a document's flat
// mode (a focal length of a million pixels) moves it across the sheet.
struct PlacedGridCase {
  const char* name;
  int projectType;
};

void PrintTo(const PlacedGridCase& c, std::ostream* os) { *os << c.name; }

class PlacedGrids : public RowStitchTest, public testing::WithParamInterface<PlacedGridCase> {
 protected:
  void SetUp() override {
    ::mkdir(folder.File("views").c_str(), 0755);
    if (GetParam().projectType == CbrevDoc::kMosaic) {
      if (::access(kSource, R_OK) != 0) GTEST_SKIP() << kSource << " missing";
      int status = -1;
      const std::string list = testsupport::RunCommand(Quoted(ProgramsDir() + "/wizard_flow_tool_views") + " " +
                                                           kSource + " " + Quoted(folder.File("views")) + " 3 2",
                                                       &status);
      ASSERT_EQ(status, 0) << list;
      std::istringstream in(list);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) views.push_back(line);
    } else {
      testsupport::ScannedSheetSettings settings;
      settings.width = 480;
      settings.height = 672;
      const testsupport::ScannedSheet sheet = testsupport::ScanSheet(settings);
      for (size_t k = 0; k < sheet.scans.size(); ++k) {
        const std::string path = folder.File("views/scan-" + std::to_string(k + 1) + ".jpg");
        ASSERT_TRUE(sheet.scans[k] && CtbJPGSaver(92).Save(sheet.scans[k].get(), path)) << path;
        views.push_back(path);
      }
    }
    ASSERT_EQ(views.size(), 6u);
  }

  CtbCameraParameters Camera(int id) {
    CtbCameraParameters camera;
    EXPECT_TRUE(doc->GetKernel().GetDatabase()->GetShot(id)->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame));
    return camera;
  }
  void SetCamera(int id, const CtbCameraParameters& camera) {
    doc->GetKernel().GetDatabase()->GetShot(id)->GetCamera().SetParameters(camera, CtbCamera::kFirstFrame);
  }
};

TEST_P(PlacedGrids, AreAssembledOnlyWhereEveryViewJoinsItsNeighbours) {
  ASSERT_EQ(Stitch({1, 2, 3, 4, 5, 6}, false, GetParam().projectType, 3), CbrevStitchRun::kDone);
  ASSERT_EQ(run->PlacedShots(), 6);
  EXPECT_TRUE(run->GetLeftOutShots().empty());
  const std::vector<int> ids = ShotIds();
  ASSERT_EQ(ids.size(), 6u);
  const CtbCameraParameters first = Camera(ids[0]), second = Camera(ids[1]), third = Camera(ids[2]);
  {
    SCOPED_TRACE("the first and the third view swapped");
    SetCamera(ids[0], third);
    SetCamera(ids[2], first);
    EXPECT_EQ(run->CheckPlacement(), CbrevStitchRun::kNotAssembled);
    EXPECT_TRUE(run->GetUnjoinedPair());
    SetCamera(ids[0], first);
    SetCamera(ids[2], third);
    EXPECT_EQ(run->CheckPlacement(), CbrevStitchRun::kDone);
  }
  {
    SCOPED_TRACE("the second view turned three fields of view away");
    CtbCameraParameters away = second;
    const double field = 2 * std::atan(0.5 * doc->GetKernel().GetDatabase()->GetShot(ids[1])->GetWidth() / second.focal);
    const double turn = 3 * field;
    away.rotation = EulerToMatrixZYX(0, turn, 0) * second.rotation;
    SetCamera(ids[1], away);
    EXPECT_EQ(run->CheckPlacement(), CbrevStitchRun::kNotAssembled);
    EXPECT_EQ(run->GetLoneShot(), std::optional<int>(ids[1]));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlacedGrids,
                         testing::Values(PlacedGridCase{"Mosaic", CbrevDoc::kMosaic},
                                         PlacedGridCase{"ScannedDocument", CbrevDoc::kDocument}),
                         [](const testing::TestParamInfo<PlacedGridCase>& info) { return std::string(info.param.name); });

}  // namespace rowseams
}  // namespace
