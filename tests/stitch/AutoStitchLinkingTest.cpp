// Pair linking and the ways a run ends: a pair without candidates changes nothing, the first link
// places one shot unturned and the other turned from it, a partial row in one-row mode asks once
// whether to close by force, and overlapping scans of a flat page are stitched without any ring
// closing, those of a printed sheet from a few registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/CtbMatrix33.h"
#include "tests/stitch/AutoStitchRig.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/RotationSeams.h"
#include "tests/support/ScannedSheet.h"
#include "tests/support/SceneCameraParameters.h"

namespace {

using autostitchtest::Event;
using autostitchtest::RecordingAutoStitch;
using autostitchtest::Scene;

TEST(AutoStitchLinking, APairWithoutCandidatesFailsAtOnceAndChangesNothing) {
  RecordingAutoStitch computation;
  double focal = 500, distortion = 0;
  computation.focal = &focal;
  computation.distortion = &distortion;
  computation.levelCountA = 1;
  computation.levelCountB = 2;
  CqlAutoStitchDataMap data;
  data[1] = std::make_unique<CqlAutoStitchData>();
  data[2] = std::make_unique<CqlAutoStitchData>();
  CtbMosaic mosaic;
  EXPECT_FALSE(computation.LinkPair(mosaic, {1, 2}, data));
  EXPECT_EQ(mosaic.GetShotCount(), 0);
  EXPECT_TRUE(computation.events.empty());
  EXPECT_TRUE(computation.matchMap.empty());
  EXPECT_EQ(computation.questions, 0);
  // Only the empty lists it looked up are left behind.
  EXPECT_TRUE(data[1]->pairResults[2].empty());
  EXPECT_TRUE(data[2]->pairResults[1].empty());
}

TEST(AutoStitchLinking, TheFirstLinkPlacesOneShotUnturnedAndTheOtherTurnedFromIt) {
  Scene scene = autostitchtest::SmallScene();
  scene.Add(scene.View(10, 1, 0));
  scene.Add(scene.View(40, -1, 1.5));
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion), 9);
  ASSERT_EQ(computation.Count(Event::kPlaced), 2);
  const Event& first = computation.events[2];
  const Event& second = computation.events[3];
  ASSERT_EQ(first.kind, Event::kPlaced);
  ASSERT_EQ(second.kind, Event::kPlaced);
  EXPECT_NE(first.shot, second.shot);
  EXPECT_TRUE(first.camera.rotation == CtbMatrix33());
  EXPECT_EQ(first.camera.principalX, scene.width / 2.0);
  EXPECT_EQ(first.camera.principalY, scene.height / 2.0);
  // The second is turned from the first as the scene turns it.
  const CtbMatrix33 found = second.camera.rotation * first.camera.rotation.Transpose();
  const CtbMatrix33 truth = testsupport::RelativeRotation(scene.views[size_t(first.shot - 1)],
                                                          scene.views[size_t(second.shot - 1)]);
  EXPECT_LT(testsupport::RotationGapDegrees(found, truth), 0.2);
  EXPECT_EQ(mosaic.CountStitched(), 2);
  EXPECT_TRUE(mosaic.IsLinked(1, 2));
  // The correspondences of the link stay for later adjustments.
  EXPECT_EQ(computation.matchMap.size(), 2u);
  EXPECT_FALSE(computation.matchMap[1].empty());
  // One last adjustment, reported once with every camera; nothing asked.
  EXPECT_EQ(computation.Count(Event::kAskedForceClose), 0);
  ASSERT_EQ(computation.Count(Event::kAdjusted), 1);
  EXPECT_FALSE(computation.events.back().final);
  EXPECT_EQ(computation.events.back().cameras, 2);
}

// A row that turns 264 degrees: its two ends are far apart along the links but do not overlap, so
// the one-row mode asks whether to close by force; refused, the ring stays open.
TEST(AutoStitchLinking, APartialRowAsksOnceWhetherToCloseByForce) {
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 7; ++k) scene.Add(scene.View(44.0 * k, k % 2 ? 1.0 : -1.0, 0));
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, true, focal, distortion), 9);
  EXPECT_EQ(mosaic.CountStitched(), 7);
  EXPECT_FALSE(mosaic.IsLinked(1, 7));
  EXPECT_EQ(computation.Count(Event::kAskedForceClose), 1);
  EXPECT_EQ(computation.events.back().kind, Event::kAdjusted);
  EXPECT_FALSE(computation.events.back().final);
  for (int32_t id = 1; id < 7; ++id) EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, id, id + 1), 0.35) << id;
}

// A full turn taken as one row: the last shot's stitching closes the ring, with no question asked.
TEST(AutoStitchLinking, AFullTurnInOneRowClosesWithoutAsking) {
  const Scene scene = autostitchtest::RingScene();
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, true, focal, distortion), 8);
  EXPECT_EQ(mosaic.CountStitched(), 10);
  EXPECT_TRUE(mosaic.IsLinked(10, 1));
  EXPECT_EQ(computation.Count(Event::kAskedForceClose), 0);
  int ringAdjustments = 0;
  for (const Event& e : computation.events) ringAdjustments += e.kind == Event::kAdjusted && e.final;
  EXPECT_GE(ringAdjustments, 1);
  for (int32_t a = 1; a <= 10; ++a) EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, a, a % 10 + 1), 0.2) << a;
}

// In one row taken around a full turn, a shot that no pair links (here a blank one) is placed by the
// mean turn between linked neighbours, from the neighbour before it, after every link was made.
TEST(AutoStitchLinking, AShotThatNoPairLinksIsPlacedByTheTurnBetweenNeighbours) {
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 8; ++k) scene.Add(scene.View(45.0 * k, 1.0, 0.5));
  RecordingAutoStitch computation;
  scene.Load(computation);
  auto grey = std::make_unique<CtbImageT<CtbColor>>(scene.width, scene.height);
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) grey->Row(y)[x] = CtbColor(128, 128, 128);
  computation.SetShotImage(5, std::move(grey));
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  const int result = computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, true, focal, distortion);
  EXPECT_TRUE(result == 8 || result == 9) << result;
  ASSERT_EQ(mosaic.CountStitched(), 8);
  std::vector<int32_t> placed;
  for (const Event& e : computation.events)
    if (e.kind == Event::kPlaced) placed.push_back(e.shot);
  ASSERT_EQ(placed.size(), 8u);
  EXPECT_EQ(placed.back(), 5);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 4, 5), 1.0);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 5, 6), 1.0);
  // The placement grid's points are correspondences, not the shot's own points.
  EXPECT_TRUE(fine[5].empty());
  EXPECT_FALSE(computation.matchMap[5].empty());
}

// Scans of one flat page overlap by shifts alone; with a practically infinite focal length no ring is
// closed, the last adjustment still runs, and the shifts come out as turns of the same size.
TEST(AutoStitchLinking, ScansOfAFlatPageAreStitchedWithoutClosingARing) {
  testsupport::SceneCamera page;
  page.WithSize(900, 600);
  page.focal = 700;
  const auto sheet = testsupport::SyntheticWorld(8, 4400).RenderColour(page);
  const int offsets[3][2] = {{0, 0}, {280, 20}, {560, 5}};
  RecordingAutoStitch computation;
  CqlShotOrientationMap shots;
  for (int k = 0; k < 3; ++k) {
    auto scan = std::make_unique<CtbImageT<CtbColor>>(340, 300);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 340; ++x) scan->Row(y)[x] = sheet->Row(y + offsets[k][1])[x + offsets[k][0]];
    computation.SetShotImage(k + 1, std::move(scan));
    shots[k + 1] = 0;
  }
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = 999999.0, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, shots, coarse, fine, {}, false, focal, distortion), 9);
  EXPECT_EQ(mosaic.CountStitched(), 3);
  EXPECT_EQ(computation.Count(Event::kAskedForceClose), 0);
  for (const Event& e : computation.events) EXPECT_FALSE(e.kind == Event::kAdjusted && e.final);
  // A shift of d pixels is a turn of d / f radians about the vertical axis.
  for (int32_t id = 2; id <= 3; ++id) {
    const CtbMatrix33 turn = mosaic.GetCamera(id).rotation * mosaic.GetCamera(1).rotation.Transpose();
    const double f = mosaic.GetCamera(1).focal;
    // Turning the view right by d / f moves the page left by d pixels.
    EXPECT_NEAR(-turn.m[2] * f, double(offsets[id - 1][0]), 1.0) << id;
    EXPECT_NEAR(-turn.m[5] * f, double(offsets[id - 1][1]), 1.0) << id;
  }
}

// Scans of a printed sheet (wood-grain paper under lines of text, a photograph in the middle), two
// by two, each laid a little askew: the text and the grain give every pair thousands of chance
// proposals, piled where the scans would overlap most, and the true overlap's proposals lie in none
// of the fullest bins of the vote. The pairs link from a few registrations, each scan turned and
// shifted as it was laid.
TEST(AutoStitchLinking, ScansOfAPrintedSheetLinkFromAFewRegistrations) {
  testsupport::ScannedSheetSettings settings;
  settings.columns = 2;
  settings.rows = 2;
  settings.width = 320;
  settings.height = 448;
  settings.photo = std::string(testsupport::kWallpaperFolder) + "/LadyBird.jpg";
  testsupport::ScannedSheet sheet = testsupport::ScanSheet(settings);
  ASSERT_EQ(sheet.scans.size(), 4u);
  RecordingAutoStitch computation;
  CqlShotOrientationMap shots;
  for (int k = 0; k < 4; ++k) {
    computation.SetShotImage(k + 1, std::move(sheet.scans[size_t(k)]));
    shots[k + 1] = 0;
  }
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = 999999.0, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, shots, coarse, fine, {}, false, focal, distortion), 9);
  ASSERT_EQ(mosaic.CountStitched(), 4);
  // Every candidate of the fullest bins was registered in turn before: 1,001 registrations here.
  EXPECT_LE(computation.candidateRegistrationsRun, 40);
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  const double f = mosaic.GetCamera(1).focal;
  for (int32_t id = 2; id <= 4; ++id) {
    const size_t k = size_t(id - 1);
    // Scan 1's middle lies in scan k at R(-skew k) (middle 1 - middle k) from k's middle, and scan 1
    // is turned by skew 1 - skew k in it.
    const CtbMatrix33 turn = mosaic.GetCamera(id).rotation * mosaic.GetCamera(1).rotation.Transpose();
    const double c = std::cos(sheet.skews[k] * kRadiansPerDegree), s = std::sin(sheet.skews[k] * kRadiansPerDegree);
    const double dx = sheet.middleX[0] - sheet.middleX[k], dy = sheet.middleY[0] - sheet.middleY[k];
    EXPECT_NEAR(turn.m[2] * f, c * dx + s * dy, 0.5) << id;
    EXPECT_NEAR(turn.m[5] * f, -s * dx + c * dy, 0.5) << id;
    EXPECT_NEAR(std::atan2(turn.m[3], turn.m[0]) / kRadiansPerDegree, sheet.skews[0] - sheet.skews[k], 0.1) << id;
  }
}

}  // namespace

// A portrait shot in a row of landscape ones keeps its own size and principal point, and is placed
// where it was taken; the shot after it follows.
TEST(AutoStitchMixedSizes, APortraitShotInALandscapeRowIsPlacedWhereItWasTaken) {
  Scene scene = autostitchtest::SmallScene();
  for (int k = 0; k < 3; ++k) {
    autostitchtest::SceneCamera view = scene.View(28.0 * k, k == 1 ? 1.0 : -1.0, 0.4 * k);
    if (k == 1) {
      view.WithSize(scene.height, scene.width);
      view.cx = scene.height / 2.0;
      view.cy = scene.width / 2.0;
    }
    scene.Add(view);
  }
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion), 9);
  ASSERT_EQ(mosaic.CountStitched(), 3);
  EXPECT_EQ(mosaic.GetImageWidth(2), scene.height);
  EXPECT_EQ(mosaic.GetImageHeight(2), scene.width);
  EXPECT_EQ(mosaic.GetCamera(2).principalX, scene.height / 2.0);
  EXPECT_EQ(mosaic.GetCamera(2).principalY, scene.width / 2.0);
  for (int32_t id : {1, 3}) {
    EXPECT_EQ(mosaic.GetImageWidth(id), scene.width) << id;
    EXPECT_EQ(mosaic.GetCamera(id).principalX, scene.width / 2.0) << id;
  }
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 1, 2), 0.2);
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 2, 3), 0.2);
  // The two landscape shots meet only through the portrait one, so their turn carries both links'
  // errors; a shot taken for the landscape size would be about ten degrees off.
  EXPECT_LT(autostitchtest::RelativeTurnError(mosaic, scene, 1, 3), 0.4);
  EXPECT_EQ(computation.Outstanding(), 0);
}

// Ring recognition on placed cameras: the cycle of links must wind once about the axis the cameras
// turn about, whichever way the first camera was held; a view that sees the pole closes nothing.
struct RingCase {
  const char* name;
  std::vector<std::array<double, 3>> views;      // pan, tilt, roll in degrees; ids 1, 2, ...
  std::vector<std::pair<int32_t, int32_t>> links;
  int32_t asked;
  bool closed;
};

class LinkClosedRingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(LinkClosedRingTest, CountsOnlyCyclesAroundTheTurnAxis) {
  const RingCase& c = GetParam();
  const Scene scene = autostitchtest::SmallScene();
  std::vector<autostitchtest::SceneCamera> views;
  for (const auto& [pan, tilt, roll] : c.views) views.push_back(scene.View(pan, tilt, roll));
  // The run's frame is the first shot's camera.
  CtbMosaic mosaic;
  for (size_t k = 0; k < views.size(); ++k) {
    CtbCameraParameters camera(scene.width / 2.0, scene.height / 2.0, scene.focal, 0,
                               testsupport::RelativeRotation(views[0], views[k]));
    mosaic.AddShot(scene.width, scene.height, int32_t(k) + 1, 0, 1, nullptr, 1.0f, 3, camera);
  }
  for (const auto& [a, b] : c.links) mosaic.Link(a, b);
  RecordingAutoStitch computation;
  EXPECT_EQ(computation.LinkClosedRing(mosaic, c.asked), c.closed);
}

std::vector<std::array<double, 3>> Row(int count, double step, double tilt, double roll) {
  std::vector<std::array<double, 3>> views;
  for (int k = 0; k < count; ++k) views.push_back({step * k, tilt, roll});
  return views;
}
std::vector<std::pair<int32_t, int32_t>> Chain(int32_t first, int32_t last, bool closing) {
  std::vector<std::pair<int32_t, int32_t>> links;
  for (int32_t id = first; id < last; ++id) links.push_back({id, id + 1});
  if (closing) links.push_back({last, first});
  return links;
}
// A row, then one view straight up linked with every shot of the row.
RingCase RowWithZenith(const char* name, int count, double step, double tilt, int32_t asked) {
  RingCase c{name, Row(count, step, tilt, 0), Chain(1, count, false), asked, false};
  c.views.push_back({0, 90, 0});
  for (int32_t id = 1; id <= count; ++id) c.links.push_back({id, count + 1});
  return c;
}
RingCase Grid() {
  RingCase c{"GridOfThreeRows", {}, {}, 5, false};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) c.views.push_back({-36.0 + 36 * column, 28.0 - 28 * row, 0});
  for (int32_t id = 1; id <= 9; ++id) {
    if (id % 3 != 0) c.links.push_back({id, id + 1});
    if (id <= 6) c.links.push_back({id, id + 3});
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkClosedRingTest,
    ::testing::Values(RingCase{"LevelFullTurn", Row(10, 36, 0, 0), Chain(1, 10, true), 10, true},
                      RingCase{"LevelPartialRow", Row(8, 36, 0, 0), Chain(1, 8, false), 8, false},
                      RingCase{"SidewaysFullTurn", Row(12, 30, 0, 90), Chain(1, 12, true), 12, true},
                      RingCase{"SidewaysTiltedFullTurn", Row(12, 30, 20, -90), Chain(1, 12, true), 7, true},
                      RingCase{"TiltedFullTurn", Row(10, 36, 45, 0), Chain(1, 10, true), 10, true},
                      RowWithZenith("LevelPartialRowWithAViewOfThePole", 8, 35, 0, 9),
                      RowWithZenith("TiltedPartialRowWithAViewOfThePole", 7, 40, 45, 9),
                      RowWithZenith("TiltedPartialRowEndingNearThePole", 7, 40, 45, 7), Grid()),
    [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

// The linking of placed pairs, once the walk has placed a row: four views 36 degrees apart (each
// neighbour sharing two fifths) and a fifth below the first two that touches the second at a
// corner, placed at their true cameras, the walk having linked 1-2, 3-4 and 1-5 only.
TEST(AutoStitchLinking, PlacedPairsThatShareAFifthAreLinkedAndNothingElse) {
  Scene scene = autostitchtest::SmallScene();
  scene.Add(scene.View(0, 0, 0));
  scene.Add(scene.View(36, 1, 0.5));
  scene.Add(scene.View(72, -1, -0.5));
  scene.Add(scene.View(108, 0.5, 0));
  scene.Add(scene.View(14, -40, 0));
  const double cornerShare = std::max(testsupport::SharedGridFraction(scene.views[1], scene.views[4]),
                                      testsupport::SharedGridFraction(scene.views[4], scene.views[1]));
  ASSERT_GT(cornerShare, 0.02);
  ASSERT_LT(cornerShare, 0.2);
  RecordingAutoStitch computation;
  scene.Load(computation);
  const CqlShotOrientationMap shots = scene.Shots();
  double focal = scene.focal, distortion = 0;
  computation.shotMap = &shots;
  computation.focal = &focal;
  computation.distortion = &distortion;
  CqlStitchingComputationAuto::ChooseLevelCounts(scene.width, scene.height, computation.levelCountA,
                                                 computation.levelCountB);
  CtbMosaic mosaic;
  CqlAutoStitchDataMap data;
  for (int32_t id = 1; id <= 5; ++id) {
    mosaic.AddShot(scene.width, scene.height, id, 0, 1, nullptr, 1.0f, computation.levelCountA,
                   testsupport::CameraParametersOf(scene.views[size_t(id - 1)]));
    data[id] = std::make_unique<CqlAutoStitchData>();
    data[id]->imageWidth = scene.width;
    data[id]->imageHeight = scene.height;
  }
  mosaic.Link(1, 2);
  mosaic.Link(3, 4);
  mosaic.Link(1, 5);

  EXPECT_TRUE(computation.LinkOverlappingPlacedPairs(mosaic, data));
  EXPECT_TRUE(mosaic.IsLinked(2, 3));
  EXPECT_EQ(CqlStitchingComputationBasic::CountLinkedPairs(mosaic), 2 * 4);
  EXPECT_FALSE(mosaic.IsLinked(2, 5));
  // No camera turned: the adjustment that follows does that.
  for (int32_t id = 1; id <= 5; ++id) {
    const CtbCameraParameters truth = testsupport::CameraParametersOf(scene.views[size_t(id - 1)]);
    EXPECT_TRUE(mosaic.GetCamera(id).rotation == truth.rotation) << "shot " << id;
  }
  // The new link's matches lie where the true cameras put them.
  int matches = 0;
  for (const auto& [id, p] : computation.matchMap[2]) {
    const auto there = computation.matchMap[3].find(id);
    if (there == computation.matchMap[3].end()) continue;
    double direction[3];
    scene.views[1].DirectionOfPixel(p.x, p.y, direction);
    CtbVect2<double> truth;
    ASSERT_TRUE(scene.views[2].PixelOfDirection(direction, truth));
    EXPECT_LT(std::hypot(there->second.x - truth.x, there->second.y - truth.y), 0.5) << "point " << id;
    ++matches;
  }
  EXPECT_GE(matches, 20);
}
