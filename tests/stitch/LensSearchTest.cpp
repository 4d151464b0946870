// The global adjustment's search for the common focal length and distortion, judged against the
// synthetic cameras that made the correspondences.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlShotCorrespondences.h"
#include "stitch/CqlLensSearch.h"
#include "tests/stitch/CameraSolvingTestRig.h"

namespace {

using namespace solvetest;

// Seven shots in two rows, linked where they overlap, with the true lens; the mosaic's cameras then
// get `startFocal` and `startK` and rotations a little off.
void BuildTwoRows(Rig& rig, MatchMap& matches, double trueFocal, double trueK, double startFocal, double startK) {
  int32_t id = 1;
  for (double pan : {0.0, 30.0, 60.0, 90.0}) rig.Add(id++, pan, 0, trueFocal, trueK, pan / 30);
  for (double pan : {15.0, 45.0, 75.0}) rig.Add(id++, pan, 25, trueFocal, trueK);
  matches = rig.Matches();
  rig.FillMosaic(matches);
  for (auto [shotId, shot] : rig.mosaic) {
    shot.camera.focal = startFocal;
    shot.camera.distortion = startK;
    if (shotId != 1) shot.camera.rotation = RotationOf(0.3 * shotId, -0.2, 0.1) * shot.camera.rotation;
  }
}

double WorstRotationError(const Rig& rig) {
  double worst = 0;
  for (const auto& [id, c] : rig.truth) worst = std::fmax(worst, AngleBetween(rig.mosaic.GetCamera(id).rotation, c.rotation));
  return worst;
}

TEST(LensSearch, RecoversTheFocalLengthFromEightyPercent) {
  Rig rig;
  MatchMap matches;
  BuildTwoRows(rig, matches, 700, 0, 560, 0);
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, false, matches, adjusted), kStitchSuccess);
  EXPECT_TRUE(adjusted);
  for (const auto& [id, shot] : rig.mosaic) {
    EXPECT_NEAR(shot.camera.focal, 700, 7) << id;
    EXPECT_EQ(shot.camera.distortion, 0) << id;
  }
  EXPECT_LT(WorstRotationError(rig), 0.1);
}

struct DistortionCase {
  std::string name;
  bool searchFocal;
  double startFocal;
};

class LensSearchDistortion : public testing::TestWithParam<DistortionCase> {};

TEST_P(LensSearchDistortion, RecoversBarrelDistortion) {
  const DistortionCase& c = GetParam();
  Rig rig;
  MatchMap matches;
  BuildTwoRows(rig, matches, 700, -0.08, c.startFocal, 0);
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, c.searchFocal, true, matches, adjusted), kStitchSuccess);
  EXPECT_TRUE(adjusted);
  for (const auto& [id, shot] : rig.mosaic) {
    EXPECT_NEAR(shot.camera.distortion, -0.08, 0.01) << id;
    EXPECT_NEAR(shot.camera.focal, 700, 7) << id;
  }
  EXPECT_LT(WorstRotationError(rig), 0.1);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, LensSearchDistortion,
                         testing::Values(DistortionCase{"DistortionOnly", false, 700},
                                         DistortionCase{"FocalAndDistortion", true, 630}),
                         [](const testing::TestParamInfo<DistortionCase>& info) { return info.param.name; });

// From exact correspondences the adjustment goes all the way: started 5 % off the focal length and
// without the barrel distortion, it stops where the correspondences put them, not a step short.
// The bounds of a plausible lens are set for shots of the working size (about 640 x 480 pixels): a
// larger shot of the same angles of view has its focal length, in its own pixels, as many times
// longer as its side, and must be solved as the working size's is.
struct ShotSizeCase {
  std::string name;
  double scale;  // the shots' side over the working size's
  double fieldDegrees;  // across the shots' width
};

void PrintTo(const ShotSizeCase& c, std::ostream* os) { *os << c.name; }

class LensSearchShotSize : public testing::TestWithParam<ShotSizeCase> {};

TEST_P(LensSearchShotSize, FindsTheSameFieldOfViewAtEverySize) {
  const ShotSizeCase& c = GetParam();
  Rig rig;
  rig.width = int(640 * c.scale);
  rig.height = int(480 * c.scale);
  const double trueFocal = rig.width / 2.0 / std::tan(c.fieldDegrees / 2 * 3.14159265358979323846 / 180);
  MatchMap matches;
  BuildTwoRows(rig, matches, trueFocal, -0.05, 0.8 * trueFocal, 0);
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess);
  for (const auto& [id, shot] : rig.mosaic) {
    EXPECT_NEAR(shot.camera.focal, trueFocal, 0.01 * trueFocal) << id;
    EXPECT_NEAR(shot.camera.distortion, -0.05, 0.01) << id;
  }
  EXPECT_LT(WorstRotationError(rig), 0.1);
  // The residuals carry no penalty for a focal length within the bounds at the shots' size.
  std::vector<double> residuals;
  EXPECT_LT(computation.ComputeAlignmentResiduals(rig.mosaic, residuals, matches), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, LensSearchShotSize,
                         testing::Values(ShotSizeCase{"WorkingSize", 1, 50},
                                         ShotSizeCase{"TwentyFourMegapixels", 8.84, 50},
                                         ShotSizeCase{"FortyFourMegapixels", 12, 50}),
                         [](const testing::TestParamInfo<ShotSizeCase>& info) { return info.param.name; });

TEST(LensSearch, ReachesTheLensExactCorrespondencesGive) {
  for (double k : {0.0, 0.08}) {
    Rig rig;
    MatchMap matches;
    BuildTwoRows(rig, matches, 700, k, 735, 0);
    Computation computation;
    bool adjusted = false;
    ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess) << k;
    for (const auto& [id, shot] : rig.mosaic) {
      EXPECT_NEAR(shot.camera.focal, 700, 0.0005 * 700) << id << " k " << k;
      EXPECT_NEAR(shot.camera.distortion, k, 0.001) << id << " k " << k;
    }
    EXPECT_LT(WorstRotationError(rig), 0.01) << k;
  }
}

TEST(LensSearch, WithoutAParameterToSearchNothingIsDone) {
  Rig rig;
  MatchMap matches;
  BuildTwoRows(rig, matches, 700, 0, 560, 0);
  Computation computation;
  bool adjusted = false;
  EXPECT_EQ(computation.AdjustMosaic(rig.mosaic, false, false, matches, adjusted), kStitchUnspecifiedFailure);
  EXPECT_FALSE(adjusted);
  EXPECT_EQ(rig.mosaic.GetCamera(3).focal, 560);
}

// 150 pixels on a 480-pixel short side is a 7.5 mm lens: raised to the 10 mm equivalent, 200 pixels.
TEST(LensSearch, ALensShorterThanTenMillimetresIsRaisedToIt) {
  Rig rig;
  MatchMap matches;
  BuildTwoRows(rig, matches, 150, 0, 120, 0);
  Computation computation;
  bool adjusted = false;
  EXPECT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchFocalTooSmall);
  EXPECT_FALSE(adjusted);
  for (const auto& [id, shot] : rig.mosaic) EXPECT_DOUBLE_EQ(shot.camera.focal, 200) << id;
}

// Nine shots in one group that nothing ties together: every solve collapses.
void BuildUnsolvable(Rig& rig) {
  for (int i = 0; i < 9; ++i) rig.Add(10 + i, 40.0 * i, 0, 700, 0.02);
  rig.FillMosaic(MatchMap(), 1, 1u << 30);
}

TEST(LensSearch, WhenNoTrialSolvesTheStartingLensStays) {
  for (const bool fineOnly : {false, true}) {
    Rig rig;
    BuildUnsolvable(rig);
    Computation computation;
    bool adjusted = fineOnly;
    EXPECT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, MatchMap(), adjusted), kStitchUnspecifiedFailure);
    EXPECT_EQ(adjusted, fineOnly);
    for (const auto& [id, shot] : rig.mosaic) {
      EXPECT_EQ(shot.camera.focal, 700) << id;
      EXPECT_EQ(shot.camera.distortion, 0.02) << id;
    }
  }
}

// Trials re-solve the groups they can; when no lens is found every camera is put back as it was.
TEST(LensSearch, AFailedAdjustmentLeavesEveryCameraAsItWas) {
  Rig rig;
  BuildUnsolvable(rig);
  rig.Add(30, 0, -60);
  rig.Add(31, 35, -60);
  const MatchMap matches = rig.Matches();
  for (int32_t id : {30, 31}) rig.mosaic.AddShot(640, 480, id, 0, 2, nullptr, 1, 2, ParametersOf(rig.truth[id]));
  rig.mosaic.Link(30, 31);
  rig.mosaic.GetCamera(31).rotation = RotationOf(40, -55, 3);
  std::map<int32_t, CtbCameraParameters> before;
  for (const auto& [id, shot] : rig.mosaic) before.emplace(id, shot.camera);

  Computation computation;
  bool adjusted = false;
  EXPECT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchUnspecifiedFailure);
  for (const auto& [id, shot] : rig.mosaic) EXPECT_EQ(shot.camera, before.at(id)) << id;
}

// A failed solve must score worse than any solved trial, whatever the trial values: near a
// distortion of -1 it must not look like a fit, so no search claims one.
TEST(LensSearch, AFailedSolveNeverLooksLikeTheBestFit) {
  Rig rig;
  BuildUnsolvable(rig);
  Computation computation;
  const MatchMap none;
  CqlLensSearch search;
  search.Init(&computation, &rig.mosaic, &none);
  search.searchDistortion = true;
  EXPECT_FALSE(search.GridSearch(700, 0.02, false));
  EXPECT_FALSE(search.GridSearch(700, -0.95, true));
  EXPECT_FALSE(search.Minimize(700, -0.99));
  EXPECT_EQ(search.Run(false), kStitchUnspecifiedFailure);
  for (const auto& [id, shot] : rig.mosaic) EXPECT_EQ(shot.camera.distortion, 0.02) << id;
  EXPECT_GT(CqlLensSearch::kFailedSolveResidual, 1e9);
}

// A full turn of twelve shots 30 degrees apart, the lens's principal point `offset` pixels from the
// middle of the image; the mosaic's cameras start with it in the middle, the focal length 5 % long
// and the rotations a little off.
void BuildOffCentreTurn(Rig& rig, MatchMap& matches, CtbVect2<double> offset, int count = 12) {
  for (int i = 0; i < count; ++i) {
    testsupport::SyntheticCamera& c = rig.Add(i + 1, 30.0 * i, i % 2 ? 1.5 : -1.0, 700, 0.03, i % 3 ? 0.5 : -0.7);
    c.cx += offset.x;
    c.cy += offset.y;
  }
  matches = rig.Matches();
  rig.FillMosaic(matches);
  for (auto [shotId, shot] : rig.mosaic) {
    shot.camera.focal = 735;
    shot.camera.distortion = 0;
    shot.camera.principalX = rig.width / 2.0;
    shot.camera.principalY = rig.height / 2.0;
    if (shotId != 1) shot.camera.rotation = RotationOf(0.3 * shotId, -0.2, 0.1) * shot.camera.rotation;
  }
}

// The largest distance, over a grid of the image, between where shot a's pixel lies in shot b by
// the mosaic's cameras and where it truly lies, for shots that both see it.
double LargestSeam(const Rig& rig) {
  double worst = 0;
  for (const auto& [a, ta] : rig.truth)
    for (const auto& [b, tb] : rig.truth) {
      if (a == b) continue;
      const CtbDisto1Camera ca = rig.mosaic.GetCamera(a).GetCamera(), cb = rig.mosaic.GetCamera(b).GetCamera();
      for (double y = 10; y < rig.height; y += 20)
        for (double x = 10; x < rig.width; x += 20) {
          const CtbVect3<double> direction = ta.DirectionOfPixel(CtbVect2<double>(x, y));
          CtbVect2<double> truth;
          if (!rig.Sees(tb, direction, truth)) continue;
          const CtbVect2<double> found = cb.Project(CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y)));
          worst = std::fmax(worst, std::hypot(found.x - truth.x, found.y - truth.y));
        }
    }
  return worst;
}

// The focal length, in pixels, of a lens `degrees` across `width` pixels.
double FocalOfField(int width, double degrees) { return width / 2.0 / std::tan(degrees / 2 * kDegree); }

// Sets the rig's shots to `width` x `height` with about `pointsPerShot` points in each: the sphere's
// points over a shot's solid angle, about its width times its height in radians.
void SizeNarrowShots(Rig& rig, int width, int height, double fieldDegrees, int pointsPerShot) {
  rig.width = width;
  rig.height = height;
  const double across = fieldDegrees * kDegree;
  rig.directions = SphereDirections(int(pointsPerShot * 4 * kPi / (across * across * height / width)));
}

// Narrow views in a row, turned about the vertical axis, with matches half a pixel off each way, the
// search started from a lens of 27 degrees. The residuals are gaps between rays, angles, which
// shrink as the focal length grows whatever the matches say: minimised as they are, they pull the
// lens to the longest the bounds allow. The matches tell the focal length through the way a turn
// bends the picture (a point's height grows towards the far side of the overlap), a few pixels of
// the shots' own across the overlap, and the search must find it there, at every shot size.
struct NarrowRowCase {
  std::string name;
  int count, width, height;
  double fieldDegrees;  // across the shots' width
};

void PrintTo(const NarrowRowCase& c, std::ostream* os) { *os << c.name; }

class LensSearchNarrowRow : public testing::TestWithParam<NarrowRowCase> {};

TEST_P(LensSearchNarrowRow, FindsTheFocalLengthTheMatchesTell) {
  const NarrowRowCase& c = GetParam();
  const auto focalOf = [&c](double degrees) { return FocalOfField(c.width, degrees); };
  Rig rig;
  SizeNarrowShots(rig, c.width, c.height, c.fieldDegrees, 400);
  const double trueFocal = focalOf(c.fieldDegrees);
  for (int i = 0; i < c.count; ++i) rig.Add(i + 1, (i - (c.count - 1) / 2.0) * 0.7 * c.fieldDegrees, 0, trueFocal);
  const MatchMap matches = WithNoise(rig.Matches(), 1.0, 4242);
  rig.FillMosaic(matches);
  for (auto [id, shot] : rig.mosaic) shot.camera.focal = focalOf(27);
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess);
  // The distortion is not judged: on views this narrow it moves a corner by a fifth of a pixel at most.
  for (const auto& [id, shot] : rig.mosaic) EXPECT_NEAR(shot.camera.focal, trueFocal, 0.02 * trueFocal) << id;
  EXPECT_LT(LargestSeam(rig), 1.0);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, LensSearchNarrowRow,
                         testing::Values(NarrowRowCase{"FourSixteenDegreeViewsOf640x480", 4, 640, 480, 16},
                                         NarrowRowCase{"FiveTenDegreeViewsOf640x480", 5, 640, 480, 10},
                                         NarrowRowCase{"FourSixteenDegreeViewsOf1600x1200", 4, 1600, 1200, 16}),
                         [](const testing::TestParamInfo<NarrowRowCase>& info) { return info.param.name; });

// Rows of five views turned about the vertical axis, neighbours overlapping by 30 %, with matches a
// quarter of a pixel off each way and one in ten of every shot's points mismatched, 30 pixels off in
// any direction (points that locked onto the wrong place, as fine or repeated detail gives). The
// search must find the lens the matches tell at every size and field of view: within 1 % where the
// overlap bends enough to tell it (16 degrees and wider), within 3 % on narrower views. Scored by
// the gaps between rays times each trial's focal length, the mismatched points pulled the rows wide
// (30 and 40 degrees at 320 x 240 by 2 to 3 %, narrow views by 5 to 30 %): a pixel off the middle of
// the picture spans a smaller angle the wider the view, so that the same mismatch weighs less the
// shorter the trial lens.
struct NoisyRowCase {
  std::string name;
  int width, height;
  double fieldDegrees;  // across the shots' width
  double tolerance;     // on the focal length found, as a fraction of the true one
};

void PrintTo(const NoisyRowCase& c, std::ostream* os) { *os << c.name; }

class LensSearchNoisyRow : public testing::TestWithParam<NoisyRowCase> {};

// The matches with one in `every` of each shot's points moved `distance` pixels in a direction of
// its own, the same for a given seed.
MatchMap WithMismatches(MatchMap matches, int every, double distance, uint32_t seed) {
  uint32_t state = seed;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / 16777216.0;
  };
  for (auto& [shot, points] : matches)
    for (auto& [id, pixel] : points)
      if (next() * every < 1) {
        const double direction = 2 * kPi * next();
        pixel.x += distance * std::cos(direction);
        pixel.y += distance * std::sin(direction);
      }
  return matches;
}

TEST_P(LensSearchNoisyRow, FindsTheLensTheMatchesTell) {
  const NoisyRowCase& c = GetParam();
  const auto focalOf = [&c](double degrees) { return FocalOfField(c.width, degrees); };
  Rig rig;
  SizeNarrowShots(rig, c.width, c.height, c.fieldDegrees, 600);
  const double trueFocal = focalOf(c.fieldDegrees);
  for (int i = 0; i < 5; ++i) rig.Add(i + 1, (i - 2) * 0.7 * c.fieldDegrees, 0, trueFocal);
  const MatchMap matches = WithMismatches(WithNoise(rig.Matches(), 0.5, 4242), 10, 30, 99);
  rig.FillMosaic(matches);
  for (auto [id, shot] : rig.mosaic) shot.camera.focal = focalOf(1.2 * c.fieldDegrees);
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess);
  for (const auto& [id, shot] : rig.mosaic)
    EXPECT_NEAR(shot.camera.focal, trueFocal, c.tolerance * trueFocal) << id;
}

INSTANTIATE_TEST_SUITE_P(
    CameraSolving, LensSearchNoisyRow,
    testing::Values(NoisyRowCase{"ThirtyDegreeViewsOf320x240", 320, 240, 30, 0.01},
                    NoisyRowCase{"FortyDegreeViewsOf320x240", 320, 240, 40, 0.01},
                    NoisyRowCase{"SixtyDegreeViewsOf320x240", 320, 240, 60, 0.01},
                    NoisyRowCase{"ThirtyDegreeViewsOf640x480", 640, 480, 30, 0.01},
                    NoisyRowCase{"TenDegreeViewsOf640x480", 640, 480, 10, 0.03},
                    NoisyRowCase{"SixteenDegreeViewsOf2000x1500", 2000, 1500, 16, 0.01},
                    NoisyRowCase{"TenDegreeViewsOf2000x1500", 2000, 1500, 10, 0.03},
                    NoisyRowCase{"EightDegreeViewsOf6000x4000", 6000, 4000, 8, 0.03},
                    NoisyRowCase{"SixteenDegreeViewsOf6000x4000", 6000, 4000, 16, 0.01},
                    NoisyRowCase{"SixtyDegreeViewsOf6000x4000", 6000, 4000, 60, 0.01}),
    [](const testing::TestParamInfo<NoisyRowCase>& info) { return info.param.name; });

TEST(LensSearchPrincipalPoint, IsFoundWithTheFocalLengthAndDistortion) {
  Rig rig;
  MatchMap matches;
  BuildOffCentreTurn(rig, matches, CtbVect2<double>(8, -5));
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess);
  for (const auto& [id, shot] : rig.mosaic) {
    EXPECT_NEAR(shot.camera.principalX, 328, 0.01) << id;
    EXPECT_NEAR(shot.camera.principalY, 235, 0.01) << id;
    EXPECT_NEAR(shot.camera.focal, 700, 0.0005 * 700) << id;
    EXPECT_NEAR(shot.camera.distortion, 0.03, 0.001) << id;
  }
  EXPECT_LT(WorstRotationError(rig), 0.01);
  EXPECT_LT(LargestSeam(rig), 0.05);
}

// The lens the user fixed (the focal length not searched) keeps its principal point, and so does a
// mosaic of too few shots to tell it, whose adjustment is the focal length and distortion alone.
TEST(LensSearchPrincipalPoint, StaysWhereItIsWithTheFocalLengthFixedOrTooFewShots) {
  struct Case {
    const char* name;
    bool searchFocal;
    int count;
  };
  for (const Case& c : {Case{"focal fixed", false, 12}, Case{"three shots", true, 3}}) {
    Rig rig;
    MatchMap matches;
    BuildOffCentreTurn(rig, matches, CtbVect2<double>(8, -5), c.count);
    Computation computation;
    bool adjusted = false;
    ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, c.searchFocal, true, matches, adjusted), kStitchSuccess) << c.name;
    for (const auto& [id, shot] : rig.mosaic) {
      EXPECT_EQ(shot.camera.principalX, 320) << c.name << " " << id;
      EXPECT_EQ(shot.camera.principalY, 240) << c.name << " " << id;
    }
  }
}

// A shot placed since the last adjustment starts with the principal point in the middle of its
// image while the others have the one found before: the adjustment gives every shot the one point.
TEST(LensSearchPrincipalPoint, AShotPlacedWithItInTheMiddleTakesTheOneOfTheOthers) {
  Rig rig;
  MatchMap matches;
  BuildOffCentreTurn(rig, matches, CtbVect2<double>(0.4, -0.3));
  // Matches a pixel off at most: one point fits them no better than the two did.
  matches = WithNoise(matches, 1.0, 777);
  for (auto [id, shot] : rig.mosaic) {
    shot.camera.focal = 700;
    shot.camera.distortion = 0.03;
    shot.camera.principalX = id == 7 ? 320 : 320.4;
    shot.camera.principalY = id == 7 ? 240 : 239.7;
  }
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted), kStitchSuccess);
  const CtbCameraParameters& first = rig.mosaic.GetCamera(1);
  EXPECT_NEAR(first.principalX, 320.4, 0.3);
  EXPECT_NEAR(first.principalY, 239.7, 0.3);
  for (const auto& [id, shot] : rig.mosaic) {
    EXPECT_EQ(shot.camera.principalX, first.principalX) << id;
    EXPECT_EQ(shot.camera.principalY, first.principalY) << id;
  }
}

// Without an offset to find, the principal point stays exactly in the middle: the adjustment gives
// what it gave before the point was searched.
TEST(LensSearchPrincipalPoint, ACentredLensGivesTheCamerasOfTheLensSearchAlone) {
  Rig searched, alone;
  MatchMap matches;
  BuildOffCentreTurn(searched, matches, CtbVect2<double>(0, 0));
  BuildOffCentreTurn(alone, matches, CtbVect2<double>(0, 0));
  Computation computation;
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(searched.mosaic, true, true, matches, adjusted), kStitchSuccess);
  CqlLensSearch search;
  search.Init(&computation, &alone.mosaic, &matches);
  search.tolerance = 1e-9;
  search.searchFocal = true;
  search.searchDistortion = true;
  ASSERT_EQ(search.Run(false), kStitchSuccess);
  for (const auto& [id, shot] : searched.mosaic) EXPECT_EQ(shot.camera, alone.mosaic.GetCamera(id)) << id;
}

// The minimiser's difference columns evaluated at once (the lens parts of their trials solved side
// by side, the rotations put in place one trial after another), alone or with the step at whose
// point they are taken (the columns of a step turned down rewound), leave every camera exactly as the
// trials evaluated one after another do, on one thread and on several: with the principal point
// searched (four columns), with one or two lens values, with a shot outside the group (turned after
// its nearest anchor) and when no trial solves.
TEST(LensSearch, ColumnsAtOnceGiveTheCamerasOfOneTrialAfterAnother) {
  struct Case {
    const char* name;
    std::function<void(Rig&, MatchMap&)> build;
    bool focal, distortion, centre;
  };
  const Case cases[] = {
      {"principal point", [](Rig& rig, MatchMap& matches) { BuildOffCentreTurn(rig, matches, CtbVect2<double>(8, -5)); },
       true, true, true},
      {"focal length", [](Rig& rig, MatchMap& matches) { BuildTwoRows(rig, matches, 700, 0, 560, 0); }, true, false,
       false},
      {"focal length and distortion",
       [](Rig& rig, MatchMap& matches) { BuildTwoRows(rig, matches, 700, 0.05, 660, 0); }, true, true, false},
      {"a shot outside the group",
       [](Rig& rig, MatchMap& matches) {
         BuildTwoRows(rig, matches, 700, 0.05, 660, 0);
         rig.Add(8, 105, 5, 700, 0.05);
         rig.mosaic.AddShot(640, 480, 8, 0, 0, nullptr, 1, 2, ParametersOf(rig.truth[8]));
         rig.mosaic.GetCamera(8).focal = 660;
       },
       true, true, false},
      {"no trial solves", [](Rig& rig, MatchMap&) { BuildUnsolvable(rig); }, true, true, false},
  };
  for (const Case& c : cases) {
    struct Result {
      StitchStatus status;
      std::map<int32_t, CtbCameraParameters> cameras;
    };
    const auto run = [&](bool atOnce, int threads, bool withSteps) {
      CtbThreadPool::Instance().SetThreadCount(threads);
      SetSerialWorkScale(0);
      Rig rig;
      MatchMap matches;
      c.build(rig, matches);
      Computation computation;
      CqlLensSearch search;
      search.Init(&computation, &rig.mosaic, &matches);
      search.tolerance = 1e-9;
      search.searchFocal = c.focal;
      search.searchDistortion = c.distortion;
      search.searchPrincipalPoint = c.centre;
      search.columnsAtOnce = atOnce;
      search.stepsWithColumnsUpTo = withSteps ? 4 : 0;
      Result result{search.Run(false), {}};
      for (const auto& [id, shot] : rig.mosaic) result.cameras.emplace(id, shot.camera);
      SetSerialWorkScale(1);
      CtbThreadPool::Instance().SetThreadCount(0);
      return result;
    };
    const Result alone = run(false, 1, false);
    for (const int threads : {1, 4})
      for (const bool withSteps : {false, true}) {
        const Result atOnce = run(true, threads, withSteps);
        const char* how = withSteps ? " threads, steps with their columns" : " threads";
        EXPECT_EQ(atOnce.status, alone.status) << c.name << ", " << threads << how;
        EXPECT_EQ(atOnce.cameras, alone.cameras) << c.name << ", " << threads << how;
      }
  }
}

// A search run again, on another mosaic or after the links changed, gathers the correspondences of
// its trials evaluated at once anew: it gives the cameras of a search of its own.
TEST(LensSearch, ARunAgainGathersItsTrialsCorrespondencesAnew) {
  const auto search = [](CqlLensSearch& lens, Computation& computation, Rig& rig, const MatchMap& matches) {
    lens.Init(&computation, &rig.mosaic, &matches);
    lens.tolerance = 1e-9;
    lens.searchFocal = true;
    lens.searchDistortion = true;
    lens.stepsWithColumnsUpTo = 2;
    EXPECT_EQ(lens.Run(false), kStitchSuccess);
  };
  Computation computation;
  Rig fresh, first, second;
  MatchMap freshMatches, firstMatches, secondMatches;
  BuildTwoRows(fresh, freshMatches, 700, 0.05, 660, 0);
  BuildOffCentreTurn(first, firstMatches, CtbVect2<double>(0, 0));
  BuildTwoRows(second, secondMatches, 700, 0.05, 660, 0);
  CqlLensSearch alone, again;
  search(alone, computation, fresh, freshMatches);
  search(again, computation, first, firstMatches);
  search(again, computation, second, secondMatches);
  for (const auto& [id, shot] : fresh.mosaic) EXPECT_EQ(shot.camera, second.mosaic.GetCamera(id)) << id;

  // The same mosaic with a link fewer, run again by the search that ran on all its links.
  Rig linked, unlinked;
  MatchMap linkedMatches, unlinkedMatches;
  BuildTwoRows(linked, linkedMatches, 700, 0.05, 660, 0);
  BuildTwoRows(unlinked, unlinkedMatches, 700, 0.05, 660, 0);
  CqlLensSearch reused, own;
  search(reused, computation, linked, linkedMatches);
  for (const auto& [id, shot] : unlinked.mosaic) linked.mosaic.SetCamera(id, shot.camera);
  ASSERT_TRUE(linked.mosaic.IsLinked(1, 2));
  linked.mosaic.Unlink(1, 2);
  unlinked.mosaic.Unlink(1, 2);
  EXPECT_EQ(reused.Run(false), kStitchSuccess);
  search(own, computation, unlinked, unlinkedMatches);
  for (const auto& [id, shot] : unlinked.mosaic) EXPECT_EQ(shot.camera, linked.mosaic.GetCamera(id)) << id;
}

// A row of five views in which the third and fourth were never matched: the fourth was placed
// beside the third from the cameras alone (PlaceShot: a grid of its pixels and their images in the
// third through the lens and turns of the moment), as the automatic stitch places a shot no pair
// links, with the run's first guess at the lens, 27 degrees. Those points say that lens fits
// exactly; the search must hold the fourth shot by them and find the lens the matches of the
// other pairs tell, as it does without the placement: within 1 % at 16 degrees and wider, 3 %
// narrower. Scored, they pulled the lens towards the guess: 2,797 pixels for 3,658 at 10 degrees,
// 6,764 for 7,115 at 16.
// The same rows as the noisy ones: a name, the shots' size and field, the tolerance on the lens.
using PlacedRowCase = NoisyRowCase;

class LensSearchPlacedShot : public testing::TestWithParam<PlacedRowCase> {};

TEST_P(LensSearchPlacedShot, FindsTheLensTheMatchesTellNotTheOneAShotWasPlacedWith) {
  const PlacedRowCase& c = GetParam();
  const auto focalOf = [&c](double degrees) { return FocalOfField(c.width, degrees); };
  Rig rig;
  SizeNarrowShots(rig, c.width, c.height, c.fieldDegrees, 600);
  const double trueFocal = focalOf(c.fieldDegrees), guess = focalOf(27);
  const double step = 0.7 * c.fieldDegrees;
  for (int i = 0; i < 5; ++i) rig.Add(i + 1, (i - 2) * step, 0, trueFocal);
  MatchMap matches = WithNoise(rig.Matches(), 0.5, 4242);
  // The fourth shot shares no matched point with the third.
  for (const auto& [id, pixel] : matches[3]) matches[4].erase(id);
  rig.FillMosaic(matches);
  ASSERT_FALSE(rig.mosaic.IsLinked(3, 4));
  // Every shot on the guessed lens; the fourth turned from the third so that its middle lands
  // where it truly lies in the third.
  for (auto [id, shot] : rig.mosaic) shot.camera.focal = guess;
  CtbCameraParameters fourth = rig.mosaic.GetCamera(4);
  fourth.rotation = RotationOf(std::atan(trueFocal * std::tan(step * kDegree) / guess) / kDegree, 0);
  rig.mosaic.SetCamera(4, fourth);
  Computation computation;
  ShotPointMap placed;
  int nextId = int(rig.directions.size());
  ASSERT_EQ(computation.PlaceShot(rig.mosaic, 4, placed, matches, &nextId), kStitchSuccess);
  ASSERT_TRUE(rig.mosaic.IsLinked(3, 4));
  PointIdSet heldOnly;
  for (const auto& [id, pixel] : placed) {
    matches[4][id] = pixel;
    heldOnly.insert(id);
  }
  bool adjusted = false;
  ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, adjusted, &heldOnly), kStitchSuccess);
  for (const auto& [id, shot] : rig.mosaic)
    EXPECT_NEAR(shot.camera.focal, trueFocal, c.tolerance * trueFocal) << id;
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, LensSearchPlacedShot,
                         testing::Values(PlacedRowCase{"TenDegreeViewsOf640x480", 640, 480, 10, 0.03},
                                         PlacedRowCase{"SixteenDegreeViewsOf2000x1500", 2000, 1500, 16, 0.01},
                                         PlacedRowCase{"ThirtyDegreeViewsOf640x480", 640, 480, 30, 0.01}),
                         [](const testing::TestParamInfo<PlacedRowCase>& info) { return info.param.name; });

TEST(LensSearch, AnEmptyMosaicHasNoLens) {
  CtbMosaic empty;
  Computation computation;
  bool adjusted = false;
  EXPECT_EQ(computation.AdjustMosaic(empty, true, true, MatchMap(), adjusted), kStitchUnspecifiedFailure);
}

// The same bits, or both not a number (no width keeps one's payload apart from another's).
bool SameErrorBits(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// The errors of a pair's correspondences and the terms of its points, at every width the processor
// has, are the plain form's bit for bit: any count (tails of every length), points met more than once
// and out of order, lenses with and without distortion, shots turned little, much and half round,
// rays pointing opposite ways (unexplained) beside explained ones in one run, and pixels that are not
// numbers.
TEST(LensSearchErrors, EveryWidthGivesThePlainErrorsBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const LensSearchLens lenses[] = {{321.5, 239.25, 1234.567, 1320.987, 0.0},
                                   {320, 240, 430, 430, 0.08},
                                   {300.25, 251.5, 11.5, 10.7, -0.3}};
  std::vector<CtbVect2<double>> pixels;
  for (double y : {-35.5, 0.0, 17.25, 479.5})
    for (double x : {-800.0, 1.0 / 3, 321.5, 639.9, 1e6}) pixels.emplace_back(x, y);
  pixels.emplace_back(nan, 3.0);
  pixels.emplace_back(5.0, inf);
  // Each lens's principal point: its ray runs along the axis.
  const size_t centres = pixels.size();
  for (const LensSearchLens& lens : lenses) pixels.emplace_back(lens.cx, lens.cy);
  const size_t points = pixels.size();
  const CtbMatrix33 turns[] = {RotationOf(0, 0), RotationOf(2, -1, 0.5), RotationOf(75, 20, -10), RotationOf(180, 0)};

  std::vector<int> widths{1};
  for (int lanes : {2, 4})
    if (lanes <= LensSearchWidestLanes()) widths.push_back(lanes);
  size_t unexplained = 0, explained = 0;
  for (size_t la = 0; la < std::size(lenses); ++la)
    for (size_t lb = 0; lb < std::size(lenses); ++lb) {
      const LensSearchLens& lensA = lenses[la];
      const LensSearchLens& lensB = lenses[lb];
      std::vector<CtbVect3<double>> raysA(points), raysB(points);
      PixelsToUnitRays({lensA.cx, lensA.cy}, lensA.fy / lensA.fx, lensA.fx, lensA.k, pixels.data(), points,
                       raysA.data());
      PixelsToUnitRays({lensB.cx, lensB.cy}, lensB.fy / lensB.fx, lensB.fx, lensB.k, pixels.data(), points,
                       raysB.data());
      std::vector<uint32_t> first, second;
      for (size_t k = 0; k < 3 * points; ++k) {
        // The axes of both shots, twice in a row: opposite once the second is turned half round.
        if (k == 5 || k == 6 || k == 17) {
          first.push_back(uint32_t(centres + la));
          second.push_back(uint32_t(centres + lb));
        }
        first.push_back(uint32_t(k % points));
        second.push_back(uint32_t((7 * k + 3) % points));
      }
      std::vector<LensPointTerms> plainTermsA(points), plainTermsB(points);
      LensPointTermsInLanes(lensA, pixels.data(), raysA.data(), points, plainTermsA.data(), 1);
      LensPointTermsInLanes(lensB, pixels.data(), raysB.data(), points, plainTermsB.data(), 1);
      for (const CtbMatrix33& turn : turns) {
        std::vector<double> plain;
        for (size_t k = 0; k < first.size(); ++k) {
          plain.push_back(ReprojectionError(lensA, pixels[first[k]], raysA[first[k]], lensB, pixels[second[k]],
                                            raysB[second[k]], turn));
          (plain.back() == 2e6 ? unexplained : explained) += 1;
        }
        for (int lanes : widths) {
          std::vector<LensPointTerms> termsA(points), termsB(points);
          // Every length of run, so that each tail of a vector is met.
          for (size_t count = 0; count <= points; ++count) {
            LensPointTermsInLanes(lensA, pixels.data(), raysA.data(), count, termsA.data(), lanes);
            for (size_t i = 0; i < count; ++i)
              for (int e = 0; e < 6; ++e) {
                const double* got = e < 4 ? &termsA[i].plane[e] : &termsA[i].along[e - 4];
                const double* want = e < 4 ? &plainTermsA[i].plane[e] : &plainTermsA[i].along[e - 4];
                ASSERT_TRUE(SameErrorBits(*got, *want)) << lanes << " lens " << la << " point " << i << " term " << e;
              }
          }
          LensPointTermsInLanes(lensB, pixels.data(), raysB.data(), points, termsB.data(), lanes);
          for (size_t count = 0; count <= first.size(); ++count) {
            std::vector<double> errors(count + 1, -1.0);
            ReprojectionErrorsInLanes(raysA.data(), termsA.data(), first.data(), raysB.data(), termsB.data(),
                                      second.data(), count, turn, errors.data(), lanes);
            for (size_t k = 0; k < count; ++k)
              ASSERT_TRUE(SameErrorBits(errors[k], plain[k]))
                  << lanes << " lanes, lenses " << la << lb << ", " << count << " correspondences, #" << k << ": "
                  << errors[k] << " against " << plain[k];
            // Nothing is written past the last.
            EXPECT_EQ(errors[count], -1.0) << lanes << " " << count;
          }
        }
      }
    }
  EXPECT_GT(unexplained, 0u);
  EXPECT_GT(explained, 10 * unexplained);
}

}  // namespace

