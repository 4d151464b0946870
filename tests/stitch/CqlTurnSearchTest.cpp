// The turn between two shots found by comparing their pixels over the overlap: it recovers the
// true turn whatever each shot's exposure and the lens's fall-off of light, and it stands only
// where the overlap shows one turn (not between shots that share nothing, nor on a pattern that
// repeats, nor where the overlap pins it along a line only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "image/CtbPyramid.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CqlTurnSearch.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/PhotoSphere.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;
using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kFocal = 300;  // 56 degrees across
constexpr double kPi = 3.14159265358979323846;

SceneCamera View(double pan, double tilt, double roll) {
  SceneCamera camera;
  camera.WithSize(kWidth, kHeight).WithTurn(pan, tilt, roll);
  camera.focal = kFocal;
  return camera;
}

// The view's light times `gain` and the fourth power of the cosine of each pixel's angle off the
// axis, as a photograph on automatic exposure records it.
std::unique_ptr<GreyImage> Exposed(std::unique_ptr<GreyImage> image, const SceneCamera& camera, double gain) {
  for (int y = 0; y < image->GetHeight(); ++y)
    for (int x = 0; x < image->GetWidth(); ++x) {
      const double r2 = (std::pow(x - camera.cx, 2) + std::pow(y - camera.cy, 2)) / (camera.focal * camera.focal);
      const double falloff = 1 / ((1 + r2) * (1 + r2));
      auto& p = image->Row(y)[x];
      p = (unsigned char)(std::clamp(std::lround(p.value * gain * falloff), 0L, 255L));
    }
  return image;
}

CqlTurnSearchShot ShotOf(const GreyImage& image) { return CqlTurnSearchShot(image, image.GetWidth(), image.GetHeight()); }

struct TurnCase {
  const char* name;
  double pan, tilt, roll;  // of the second view, degrees; the first looks straight ahead
  double gainA, gainB;
};

class TurnSearchRecovers : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnSearchRecovers, TheTrueTurnOfOverlappingViews) {
  const TurnCase& c = GetParam();
  const testsupport::SyntheticWorld world(3);
  const SceneCamera a = View(0, 0, 0), b = View(c.pan, c.tilt, c.roll);
  const auto imageA = Exposed(world.RenderGrey(a), a, c.gainA);
  const auto imageB = Exposed(world.RenderGrey(b), b, c.gainB);
  const CqlTurnSearchResult found = SearchTurn(ShotOf(*imageA), ShotOf(*imageB), kFocal);
  ASSERT_TRUE(found.found);
  EXPECT_TRUE(CqlStitchingComputationAuto::TurnSearchStands(found))
      << "score " << found.score << ", elsewhere " << found.nextScore;
  EXPECT_LT(testsupport::RotationGapDegrees(found.turn, testsupport::RelativeRotation(a, b)), 0.1);
  EXPECT_NEAR(found.shared, testsupport::SharedFraction(b, a), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Views, TurnSearchRecovers,
                         ::testing::Values(TurnCase{"HalfToTheRight", 28, 0.5, 0.3, 1, 1},
                                           TurnCase{"AFifthToTheLeftDarker", -44, -1, 1, 1.1, 0.7},
                                           TurnCase{"AboveAndRolled", 2, 26, -3.5, 0.9, 1.2},
                                           TurnCase{"BelowRight", 20, -20, 2, 1, 0.8}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// Overlaps of a sixth or a seventh of a shot: at the coarsest level (80 x 60 pixels here) the whole
// overlap lies within the reach of the band-pass's wide blurs (15 and 18 pixels), where they saw
// the border pixel repeated past the image in place of the scene; the turn is found all the same.
INSTANTIATE_TEST_SUITE_P(SmallOverlaps, TurnSearchRecovers,
                         ::testing::Values(TurnCase{"ASixthToTheRight", 47, 1, 0.5, 1, 1.1},
                                           TurnCase{"ASixthBelow", 2, -37, -1, 0.9, 1},
                                           TurnCase{"ASeventhAboveBrighter", -1, 37.5, 1.5, 0.8, 1.2}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(TurnSearch, ViewsThatShareNothingGiveNoTurnThatStands) {
  const testsupport::SyntheticWorld world(5);
  for (double pan : {70.0, 120.0, 180.0}) {
    const SceneCamera a = View(0, 0, 0), b = View(pan, 4, -2);
    const auto imageA = world.RenderGrey(a), imageB = world.RenderGrey(b);
    const CqlTurnSearchResult found = SearchTurn(ShotOf(*imageA), ShotOf(*imageB), kFocal);
    EXPECT_FALSE(CqlStitchingComputationAuto::TurnSearchStands(found))
        << "pan " << pan << ": score " << found.score << ", elsewhere " << found.nextScore;
  }
}

// Stripes that repeat every 6 degrees of longitude, over a faint texture: turns a period apart
// match alike, and none stands.
TEST(TurnSearch, APatternThatRepeatsGivesNoTurnThatStands) {
  const testsupport::SyntheticWorld world(7);
  auto render = [&](const SceneCamera& camera) {
    auto image = world.RenderGrey(camera);
    for (int y = 0; y < camera.height; ++y)
      for (int x = 0; x < camera.width; ++x) {
        double d[3];
        camera.DirectionOfPixel(x, y, d);
        const double longitude = std::atan2(d[0], d[2]) * 180 / 3.14159265358979323846;
        auto& p = image->Row(y)[x];
        p = (unsigned char)std::lround(128 + 80 * std::sin(2 * 3.14159265358979323846 * longitude / 6) +
                                       0.1 * (p.value - 128));
      }
    return image;
  };
  const SceneCamera a = View(0, 0, 0), b = View(30, 0, 0);
  const auto imageA = render(a), imageB = render(b);
  const CqlTurnSearchResult found = SearchTurn(ShotOf(*imageA), ShotOf(*imageB), kFocal);
  EXPECT_FALSE(CqlStitchingComputationAuto::TurnSearchStands(found))
      << "score " << found.score << ", elsewhere " << found.nextScore;
  // It fails to stand for the reason the pattern gives: a turn that matches as well as a true one
  // does, and another peak that matches nearly as well (within the margin of 0.15 a turn must
  // clear).
  ASSERT_TRUE(found.found);
  EXPECT_GE(found.score, 0.7);
  EXPECT_GT(found.nextScore, found.score - 0.15) << "score " << found.score;
}

// Overlaps that pin the turn along a line only: level bands a few grey levels apart, as a slow change
// of brightness from top to bottom leaves in a photograph of a plain wall or sky (the turn may slide
// along them), and rings round a point (it may turn about the point). Each view has its own faint noise. The turn
// found there scores as well as a true one, and as well a few pixels along the line: it does not
// stand. Over the detail of a scene the same bands and rings give a turn that stands.
struct PlainOverlapCase {
  const char* name;
  double bands;   // grey levels from a band of 2 degrees of latitude to the next, 0 for none
  double rings;   // the rings' contrast, grey levels, 0 for none
  double detail;  // the weight of the synthetic world's detail
  bool stands;
};

void PrintTo(const PlainOverlapCase& c, std::ostream* os) { *os << c.name; }

class TurnSearchOfPlainOverlaps : public ::testing::TestWithParam<PlainOverlapCase> {};

TEST_P(TurnSearchOfPlainOverlaps, StandsOnlyWhereTheTurnIsPinnedEveryWay) {
  const PlainOverlapCase& c = GetParam();
  const testsupport::SyntheticWorld world(3);
  // The rings' middle lies in the overlap of the two views, 14 degrees right and 3 up.
  const double middle[3] = {std::sin(14 * kPi / 180) * std::cos(3 * kPi / 180), -std::sin(3 * kPi / 180),
                            std::cos(14 * kPi / 180) * std::cos(3 * kPi / 180)};
  auto render = [&](const SceneCamera& camera, uint32_t seed) {
    auto image = world.RenderGrey(camera);
    uint32_t noise = seed;
    for (int y = 0; y < camera.height; ++y)
      for (int x = 0; x < camera.width; ++x) {
        double d[3];
        camera.DirectionOfPixel(x, y, d);
        const double latitude = std::asin(std::clamp(d[1], -1.0, 1.0)) * 180 / kPi;
        const double fromMiddle =
            std::acos(std::clamp(d[0] * middle[0] + d[1] * middle[1] + d[2] * middle[2], -1.0, 1.0)) * 180 / kPi;
        noise = noise * 1664525u + 1013904223u;
        auto& p = image->Row(y)[x];
        const double level = 140 + c.bands * std::floor(latitude / 2) + c.rings * std::sin(2 * kPi * fromMiddle / 2.5) +
                             c.detail * (p.value - 128.0) + ((noise >> 16) % 3) - 1.0;
        p = (unsigned char)std::clamp(std::lround(level), 0L, 255L);
      }
    return image;
  };
  const SceneCamera a = View(0, 0, 0), b = View(28, 0.5, 0.3);
  const auto imageA = render(a, 1), imageB = render(b, 2);
  const CqlTurnSearchResult found = SearchTurn(ShotOf(*imageA), ShotOf(*imageB), kFocal);
  ASSERT_TRUE(found.found);
  EXPECT_GE(found.score, 0.7) << "elsewhere " << found.nextScore << ", along " << found.ridgeScore;
  EXPECT_EQ(CqlStitchingComputationAuto::TurnSearchStands(found), c.stands)
      << "score " << found.score << ", elsewhere " << found.nextScore << ", along " << found.ridgeScore;
  if (c.stands)
    EXPECT_LT(testsupport::RotationGapDegrees(found.turn, testsupport::RelativeRotation(a, b)), 0.1);
  else
    EXPECT_GT(found.ridgeScore, found.score - 0.04) << "score " << found.score;
}

INSTANTIATE_TEST_SUITE_P(Table, TurnSearchOfPlainOverlaps,
                         ::testing::Values(PlainOverlapCase{"BandsOfAGradient", 3, 0, 0, false},
                                           PlainOverlapCase{"RingsRoundAPoint", 0, 20, 0, false},
                                           PlainOverlapCase{"BandsOverDetail", 3, 0, 1, true},
                                           PlainOverlapCase{"RingsOverDetail", 0, 20, 1, true}),
                         [](const ::testing::TestParamInfo<PlainOverlapCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TurnSearch, AShotTooSmallOrWithoutFocalFindsNothing) {
  const testsupport::SyntheticWorld world(3);
  const auto image = world.RenderGrey(View(0, 0, 0));
  const GreyImage tiny(6, 5);
  EXPECT_TRUE(CqlTurnSearchShot(tiny, 6, 5).Levels().empty());
  EXPECT_FALSE(SearchTurn(ShotOf(*image), CqlTurnSearchShot(tiny, 6, 5), kFocal).found);
  EXPECT_FALSE(SearchTurn(ShotOf(*image), ShotOf(*image), 0).found);
  EXPECT_FALSE(SearchTurn(ShotOf(*image), ShotOf(*image), std::nan("")).found);
  EXPECT_FALSE(SearchTurn(ShotOf(*image), ShotOf(*image), std::numeric_limits<double>::infinity()).found);
}

// A garden's rows of leaves, 45 degrees apart in views of 768 x 576 at 65 degrees (the lens centre
// where the search takes it), searched from the shots' first pyramids as the stitch searches them.
// The pre-smoothing of those pyramids darkens a frame of a few pixels, and within the reach of the
// search's blurs that frame drew the turns found up to 0.34 degree (three and a half pixels) from
// the true ones, and left some pairs without a turn that stands.
TEST(TurnSearch, RowsOfLeavesFromTheirFirstPyramidsComeWithinAPixelOfTheirTrueTurns) {
  const std::string photo = testsupport::FindWallpaperPhoto({"nature/Garden.jpg"});
  ASSERT_FALSE(photo.empty()) << "the mate-backgrounds package provides the photo nature/Garden.jpg";
  const int width = 768, height = 576;
  const double focal = (width / 2.0) / std::tan(65.0 / 2 * kPi / 180);
  const std::unique_ptr<testsupport::PhotoSphere> world =
      testsupport::PhotoSphere::Load(photo, int(2 * kPi * focal));
  ASSERT_TRUE(world);
  auto view = [&](double pan) {
    SceneCamera camera;
    camera.WithSize(width, height).WithTurn(pan, 0, 0);
    camera.focal = focal;
    camera.cx = width / 2.0;
    camera.cy = height / 2.0;
    return camera;
  };
  auto searched = [&](const SceneCamera& camera) {
    auto pyramid =
        CqlStitchingComputationAuto::MakeFirstPyramid(std::make_unique<GreyImage>(*world->RenderColour(camera)), 2);
    return CqlStitchingComputationAuto::TurnSearchShotOf(*pyramid, width, height);
  };
  for (double pan : {0.0, 90.0, 180.0}) {
    const SceneCamera a = view(pan), b = view(pan + 45);
    const auto shotA = searched(a), shotB = searched(b);
    ASSERT_TRUE(shotA && shotB);
    const CqlTurnSearchResult found = SearchTurn(*shotA, *shotB, focal);
    ASSERT_TRUE(found.found) << "pan " << pan;
    EXPECT_TRUE(CqlStitchingComputationAuto::TurnSearchStands(found))
        << "pan " << pan << ": score " << found.score << ", elsewhere " << found.nextScore;
    // A pixel is 0.095 degree.
    EXPECT_LT(testsupport::RotationGapDegrees(found.turn, testsupport::RelativeRotation(a, b)), 0.05)
        << "pan " << pan;
  }
}

// ---- Refining a turn from where two placed shots' cameras put it ----

struct NearbyCase {
  const char* name;
  double pan, tilt, roll;        // of the second view, degrees; the first looks straight ahead
  double offPan, offTilt, offRoll;  // how far the turn refined from lies off the true one, degrees
};

class TurnRefinement : public ::testing::TestWithParam<NearbyCase> {};

// From a turn a few pixels off, the refinement on the two finest levels comes to the true turn
// (as close as the whole search does), and stands: it searched nowhere else.
TEST_P(TurnRefinement, ComesFromATurnNearbyToTheTrueTurn) {
  const NearbyCase& c = GetParam();
  const testsupport::SyntheticWorld world(3);
  const SceneCamera a = View(0, 0, 0), b = View(c.pan, c.tilt, c.roll);
  const auto imageA = world.RenderGrey(a), imageB = world.RenderGrey(b);
  const CtbMatrix33 near =
      testsupport::RelativeRotation(a, View(c.pan + c.offPan, c.tilt + c.offTilt, c.roll + c.offRoll));
  const CtbMatrix33 truth = testsupport::RelativeRotation(a, b);
  ASSERT_GT(testsupport::RotationGapDegrees(near, truth), 0.3);
  const CqlTurnSearchResult found = RefineTurn(ShotOf(*imageA), ShotOf(*imageB), kFocal, near);
  ASSERT_TRUE(found.found);
  EXPECT_TRUE(CqlStitchingComputationAuto::TurnSearchStands(found)) << "score " << found.score;
  EXPECT_EQ(found.nextScore, -1);
  EXPECT_LT(testsupport::RotationGapDegrees(found.turn, truth), 0.1);
  EXPECT_NEAR(found.shared, testsupport::SharedFraction(b, a), 0.05);
}

// Offsets of 0.4 to 0.6 degrees: 2 to 3 pixels of these 320-pixel views.
INSTANTIATE_TEST_SUITE_P(Views, TurnRefinement,
                         ::testing::Values(NearbyCase{"HalfToTheRight", 28, 0.5, 0.3, 0.4, -0.3, 0},
                                           NearbyCase{"AboveAndRolled", 2, 26, -3.5, -0.3, 0.2, 0.5},
                                           NearbyCase{"BelowRight", 20, -20, 2, 0.3, 0.4, -0.4}),
                         [](const ::testing::TestParamInfo<NearbyCase>& info) { return std::string(info.param.name); });

TEST(TurnRefinement, AShotWithoutLevelsOrAFocalThatIsNotFiniteFindsNothing) {
  const testsupport::SyntheticWorld world(3);
  const auto image = world.RenderGrey(View(0, 0, 0));
  const GreyImage tiny(6, 5);
  const CtbMatrix33 none;
  EXPECT_FALSE(RefineTurn(ShotOf(*image), CqlTurnSearchShot(tiny, 6, 5), kFocal, none).found);
  for (double focal : {0.0, -kFocal, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(RefineTurn(ShotOf(*image), ShotOf(*image), focal, none).found) << "focal " << focal;
}

// ---- Placing the shots left out ----

class PlacementComputation : public CqlStitchingComputationAuto,
                             public testsupport::RecordingProgress,
                             public testsupport::FakeImageSource {
public:
  explicit PlacementComputation(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
};

// Two shots placed where they were taken and four left out that share nothing with them (nor
// with each other), as the run holds them once the corners have placed what they could: every
// pair of a left-out and a placed shot is searched, and none gives a turn that stands.
class LeftOutShots : public ::testing::Test {
protected:
  static constexpr int kLevels = 3;
  static constexpr int kPlaced = 2;
  static constexpr int kPairs = 8;

  LeftOutShots() {
    const testsupport::SyntheticWorld world(11);
    const SceneCamera views[] = {View(0, 0, 0), View(28, 1, 0), View(100, -3, 1), View(160, 6, 0),
                                 View(220, -2, -1), View(290, 4, 2)};
    int32_t id = 1;
    for (const SceneCamera& view : views) {
      auto d = std::make_unique<CqlAutoStitchData>();
      d->firstPyramid = std::make_unique<CtbPyramid>(world.RenderGrey(view).release(), kLevels, true);
      d->imageWidth = kWidth;
      d->imageHeight = kHeight;
      data_[id] = std::move(d);
      if (id <= kPlaced)
        mosaic_.AddShot(kWidth, kHeight, id, 0, 1, nullptr, 1.0f, kLevels, testsupport::CameraParametersOf(view));
      ++id;
    }
  }
  ~LeftOutShots() override { CtbThreadPool::Instance().SetThreadCount(0); }

  // The search step of a run with the focal length `focal`, on `threads` threads (0: all cores).
  bool Search(PlacementComputation& computation, double focal, int threads = 1) {
    CtbThreadPool::Instance().SetThreadCount(threads);
    focal_ = focal;
    computation.focal = &focal_;
    computation.distortion = &distortion_;
    computation.levelCountA = computation.levelCountB = kLevels;
    int32_t newShot = -1;
    const bool placed = computation.PlaceLeftOutShotByTurnSearch(mosaic_, data_, newShot);
    EXPECT_EQ(mosaic_.GetShotCount(), kPlaced);
    return placed;
  }

  CqlAutoStitchDataMap data_;
  CtbMosaic mosaic_;
  double focal_ = kFocal;
  double distortion_ = 0;
};

TEST_F(LeftOutShots, EveryPairIsSearchedOnceAndTheSinkAskedAfterEach) {
  PlacementComputation computation;
  EXPECT_FALSE(Search(computation, kFocal));
  EXPECT_EQ(int(computation.turnSearches.size()), kPairs);
  EXPECT_EQ(computation.questions, kPairs);
  // Searched again (as the run does after each shot placed), no pair is searched twice.
  EXPECT_FALSE(Search(computation, kFocal));
  EXPECT_EQ(int(computation.turnSearches.size()), kPairs);
}

// Each pair takes tens of milliseconds and more: a stop asked for between two pairs ends the
// search there, not after the whole batch.
TEST_F(LeftOutShots, AStopEndsTheSearchAtTheNextPair) {
  for (int stopAt : {1, 3, kPairs - 1}) {
    PlacementComputation computation(stopAt);
    EXPECT_FALSE(Search(computation, kFocal));
    EXPECT_TRUE(computation.runStopped) << "stop at " << stopAt;
    // One thread searches a pair, then asks: one search per question.
    EXPECT_EQ(int(computation.turnSearches.size()), stopAt);
    EXPECT_EQ(computation.questions, stopAt);
    EXPECT_FALSE(computation.AskedAfterStop());
  }
}

TEST_F(LeftOutShots, AllCoresGiveTheOneThreadResult) {
  PlacementComputation serial, parallel;
  EXPECT_FALSE(Search(serial, kFocal, 1));
  EXPECT_FALSE(Search(parallel, kFocal, 0));
  EXPECT_EQ(parallel.questions, serial.questions);
  ASSERT_EQ(parallel.turnSearches.size(), serial.turnSearches.size());
  for (const auto& [pair, found] : serial.turnSearches) {
    SCOPED_TRACE("pair " + std::to_string(pair.first) + "-" + std::to_string(pair.second));
    const CqlTurnSearchResult& other = *parallel.turnSearches.at(pair);
    EXPECT_EQ(other.found, found->found);
    EXPECT_EQ(other.score, found->score);
    EXPECT_EQ(other.nextScore, found->nextScore);
    EXPECT_EQ(other.coarseScore, found->coarseScore);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(other.turn.m[k], found->turn.m[k]);
  }
}

// A placed shot has been searched against every shot left out once the search is done: only the
// shots left out keep their search pyramids (a couple of megabytes each, outside the cache).
TEST_F(LeftOutShots, OnlyTheShotsLeftOutKeepTheirSearchPyramids) {
  PlacementComputation computation;
  EXPECT_FALSE(Search(computation, kFocal));
  std::vector<int32_t> kept;
  for (const auto& [shot, pyramid] : computation.turnSearchShots) {
    ASSERT_NE(pyramid, nullptr);
    kept.push_back(shot);
  }
  EXPECT_EQ(kept, (std::vector<int32_t>{3, 4, 5, 6}));
}

TEST_F(LeftOutShots, AFocalLengthThatIsNotFiniteSearchesNothing) {
  for (double focal : {std::numeric_limits<double>::infinity(), std::nan(""), 0.0, -kFocal}) {
    PlacementComputation computation;
    EXPECT_FALSE(Search(computation, focal)) << "focal " << focal;
    EXPECT_TRUE(computation.turnSearches.empty()) << "focal " << focal;
    EXPECT_TRUE(computation.turnSearchShots.empty()) << "focal " << focal;
  }
}

}  // namespace

namespace {

// ---- Linking placed pairs by their pixels ----

// Four shots in a row, each turned 30 degrees from the last (half of a shot shared), placed at
// their true cameras as the walk over the scored pairs leaves them; the three neighbouring pairs
// are the ones no registration linked. The shots have no corners (as shots of a sky may not): the
// points that link them take ids of each shot's own, not those of the first shot's corners.
class PlacedPairs : public ::testing::Test {
protected:
  static constexpr int kLevels = 3;

  PlacedPairs() {
    const testsupport::SyntheticWorld world(11);
    int32_t id = 1;
    for (double pan : {0.0, 30.0, 60.0, 90.0}) {
      views_.push_back(View(pan, 0.5 * id, 0.3 * id));
      auto d = std::make_unique<CqlAutoStitchData>();
      d->firstPyramid = std::make_unique<CtbPyramid>(world.RenderGrey(views_.back()).release(), kLevels, true);
      d->imageWidth = kWidth;
      d->imageHeight = kHeight;
      data_[id] = std::move(d);
      mosaic_.AddShot(kWidth, kHeight, id, 0, 1, nullptr, 1.0f, kLevels,
                      testsupport::CameraParametersOf(views_.back()));
      shots_[id] = 0;
      ++id;
    }
  }

  bool Link(PlacementComputation& computation) {
    computation.shotMap = &shots_;
    computation.focal = &focal_;
    computation.distortion = &distortion_;
    computation.levelCountA = computation.levelCountB = kLevels;
    return computation.LinkPlacedPairsByTurnSearch(mosaic_, data_, pairs_);
  }

  std::vector<SceneCamera> views_;
  CqlShotOrientationMap shots_;
  CqlAutoStitchDataMap data_;
  CtbMosaic mosaic_;
  const std::vector<std::pair<int32_t, int32_t>> pairs_{{1, 2}, {2, 3}, {3, 4}};
  double focal_ = kFocal;
  double distortion_ = 0;
};

// Each pair is linked by points of its first shot and their images in the second where the true
// cameras put them; the sink is asked after each pair, and no search pyramid is kept afterwards.
TEST_F(PlacedPairs, EachIsLinkedWherePixelsAndCamerasAgree) {
  PlacementComputation computation;
  EXPECT_TRUE(Link(computation));
  EXPECT_EQ(computation.questions, 3);
  EXPECT_TRUE(computation.turnSearchShots.empty());
  for (const auto& [a, b] : pairs_) {
    SCOPED_TRACE("pair " + std::to_string(a) + "-" + std::to_string(b));
    EXPECT_TRUE(mosaic_.IsLinked(a, b));
    int points = 0;
    for (const auto& [id, p] : computation.matchMap[a]) {
      const auto there = computation.matchMap[b].find(id);
      if (there == computation.matchMap[b].end()) continue;
      double direction[3];
      views_[size_t(a - 1)].DirectionOfPixel(p.x, p.y, direction);
      CtbVect2<double> truth;
      ASSERT_TRUE(views_[size_t(b - 1)].PixelOfDirection(direction, truth));
      EXPECT_LT(std::hypot(there->second.x - truth.x, there->second.y - truth.y), 0.5) << "point " << id;
      ++points;
    }
    EXPECT_GE(points, 9);
  }
}

// A stop asked for after a pair ends the work there: no link is made from a run that stopped.
TEST_F(PlacedPairs, AStopEndsTheSearchAtTheNextPair) {
  for (int stopAt : {1, 2}) {
    CtbThreadPool::Instance().SetThreadCount(1);
    PlacementComputation computation(stopAt);
    EXPECT_FALSE(Link(computation));
    CtbThreadPool::Instance().SetThreadCount(0);
    EXPECT_TRUE(computation.runStopped) << "stop at " << stopAt;
    EXPECT_EQ(computation.questions, stopAt);
    EXPECT_FALSE(computation.AskedAfterStop());
    EXPECT_TRUE(computation.turnSearchShots.empty());
    for (const auto& [a, b] : pairs_) EXPECT_FALSE(mosaic_.IsLinked(a, b));
  }
}

// A shot placed two degrees off: its pixels give a turn that the cameras do not, and its pairs stay
// unlinked rather than held at either.
TEST_F(PlacedPairs, APairWhosePixelsDisagreeWithItsCamerasStaysUnlinked) {
  mosaic_.GetCamera(3).rotation = testsupport::CameraParametersOf(View(62, 1.5, 0.9)).rotation;
  PlacementComputation computation;
  EXPECT_TRUE(Link(computation));
  EXPECT_TRUE(mosaic_.IsLinked(1, 2));
  EXPECT_FALSE(mosaic_.IsLinked(2, 3));
  EXPECT_FALSE(mosaic_.IsLinked(3, 4));
}

}  // namespace
