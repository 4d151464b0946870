// Rotations from matched rays and the rotation of a newly stitched shot, judged against the synthetic
// cameras that made the correspondences.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/CtbQuaternion.h"
#include "tests/stitch/CameraSolvingTestRig.h"

namespace {

using namespace solvetest;
using testsupport::RodriguesRotation;
using RayList = CqlStitchingComputationBasic::RayList;

// Scales by the reciprocal length, so a zero vector would give non-finite components. The vectors
// passed here have a z of at least 0.7 before scaling.
CtbVect3<double> Unit(const CtbVect3<double>& v) { return v * (1 / std::sqrt(v.Dot(v))); }

// Unit rays spread over a cone of directions, deterministic.
RayList SomeRays(int n) {
  RayList rays;
  // Each ray depends on its index alone, so a shorter list is a prefix of a longer one:
  // SomeRays(4) holds the first four rays of SomeRays(5), and two calls with the same n agree
  // exactly.
  for (int i = 0; i < n; ++i)
    rays.push_back(Unit(CtbVect3<double>(std::sin(1.7 * i) * 0.6, std::cos(2.3 * i) * 0.5, 1 + 0.3 * std::sin(0.9 * i))));
  return rays;
}

RayList Rotated(const CtbMatrix33& r, const RayList& rays) {
  RayList out;
  for (const auto& ray : rays) out.push_back(r.MultVect(ray));
  return out;
}

struct RotationCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and hold
  // only letters, digits or underscores.
  std::string name;
  CtbMatrix33 rotation;
  int rays;
};

class RotationFromExactRays : public testing::TestWithParam<RotationCase> {};

TEST_P(RotationFromExactRays, IsRecoveredToRoundOff) {
  const RotationCase& c = GetParam();
  const RayList first = SomeRays(c.rays);
  const RayList second = Rotated(c.rotation, first);
  // No rotation is the zero matrix, so a solver that returned true without writing its result
  // would fail in every case, Identity included.
  CtbMatrix33 r = CtbMatrix33::Zero();
  ASSERT_TRUE(CqlStitchingComputationBasic::SolveRotationFromRays(first, second, r));
  EXPECT_LT(MaxDifference(r, c.rotation), 1e-9);
  // Checks the direction of the mapping ray by ray: r must take first to second, not the reverse.
  for (size_t k = 0; k < first.size(); ++k) {
    const CtbVect3<double> gap = r.MultVect(first[k]) - second[k];
    EXPECT_LT(std::sqrt(gap.Dot(gap)), 1e-9) << "ray " << k;
  }
}

// The half turn has a trace of 1 + 2cos(180°) = -1, the lowest a rotation can have, where a
// quaternion's scalar part vanishes. Two rays suffice in the last case because they are not
// parallel: the first fixes all but the turn about itself, and the second fixes that.
INSTANTIATE_TEST_SUITE_P(
    CameraSolving, RotationFromExactRays,
    testing::Values(RotationCase{"Identity", CtbMatrix33(), 10},
                    RotationCase{"SmallTurn", RodriguesRotation(CtbVect3<double>(0.2, 1, 0.1), 0.01), 10},
                    RotationCase{"QuarterTurnAboutX", RodriguesRotation(CtbVect3<double>(1, 0, 0), kPi / 2), 6},
                    RotationCase{"HalfTurnAboutADiagonal", RodriguesRotation(CtbVect3<double>(1, -1, 0), kPi), 8},
                    RotationCase{"PanTiltRoll", RotationOf(130, -40, 25), 50},
                    RotationCase{"TwoRaysAreEnough", RotationOf(-70, 10, 5), 2}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  RayList first;
  RayList second;
};

class RotationFromRaysRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(RotationFromRaysRefused, LeavesTheRotationAlone) {
  const RefusedCase& c = GetParam();
  // A value that is neither zero nor the identity, so a refused solve that reset its output would
  // show up in the exact comparison below.
  const CtbMatrix33 sentinel = RotationOf(10, 20, 30);
  CtbMatrix33 r = sentinel;
  EXPECT_FALSE(CqlStitchingComputationBasic::SolveRotationFromRays(c.first, c.second, r));
  EXPECT_EQ(r, sentinel);
}

const CtbVect3<double> kAxis = Unit(CtbVect3<double>(0.1, 0.2, 1));

// Parallel or opposite rays lie on one line and leave the turn about it undetermined. In those two
// cases the second list is well spread, so the refusal has to come from the first.
INSTANTIATE_TEST_SUITE_P(
    CameraSolving, RotationFromRaysRefused,
    testing::Values(RefusedCase{"NoPair", {}, {}},
                    RefusedCase{"OnePair", SomeRays(1), SomeRays(1)},
                    RefusedCase{"ListsOfDifferentLengths", SomeRays(5), SomeRays(4)},
                    RefusedCase{"FirstRaysAllIdentical", {kAxis, kAxis, kAxis, kAxis}, SomeRays(4)},
                    RefusedCase{"FirstRaysParallelAndOpposite", {kAxis, kAxis * -1.0, kAxis}, SomeRays(3)}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A shot whose rotation was wrong gets the one its linked neighbours' correspondences imply.
struct NewShotCase {
  std::string name;
  // Distortion coefficient given to all four shots, both for projecting the points and in the
  // mosaic's camera parameters.
  double k;
};

class CameraFromMatches : public testing::TestWithParam<NewShotCase> {};

TEST_P(CameraFromMatches, RecoversTheShotsTrueRotation) {
  Rig rig;
  const double k = GetParam().k;
  rig.Add(1, 0, 0, 700, k);
  rig.Add(2, 35, 5, 700, k);
  rig.Add(3, 70, -5, 700, k, 4);
  rig.Add(4, 35, 40, 700, k);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  // FillMosaic has just stored the true cameras, so the error is put in afterwards. rig.truth
  // keeps the right rotation (pan 35, tilt 5) for the comparison.
  rig.mosaic.GetCamera(2).rotation = RotationOf(20, 20, 20);

  Computation computation;
  ASSERT_TRUE(computation.SolveCameraFromMatches(rig.mosaic, 2, matches.at(2), matches));
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(2).rotation, rig.truth[2].rotation), 1e-9);
  // The neighbours are only read, so their rotations must be exactly equal to what was stored,
  // with no tolerance.
  for (int32_t other : {1, 3, 4}) EXPECT_EQ(rig.mosaic.GetCamera(other).rotation, rig.truth[other].rotation);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, CameraFromMatches,
                         testing::Values(NewShotCase{"NoDistortion", 0.0}, NewShotCase{"BarrelDistortion", -0.08}),
                         [](const testing::TestParamInfo<NewShotCase>& info) { return info.param.name; });

TEST(CameraSolving, OnlyLinkedNeighboursSharingFourPointsCount) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 30, 0);
  rig.Add(3, -30, 0);
  MatchMap matches = rig.Matches();
  // Shot 2 shares exactly three points with its linked neighbour 1; shot 3 shares many but is not
  // linked.
  ShotPointMap kept;
  for (const auto& [id, p] : matches[1])
    if (matches[2].count(id) && kept.size() < 3) kept[id] = p;
  matches[1] = kept;
  // With 6000 directions no pair can share 2^30 points, so this adds the shots without linking
  // any. The one link wanted is made by hand on the next line.
  rig.FillMosaic(rig.Matches(), 1, 1u << 30);
  rig.mosaic.Link(1, 2);
  const CtbMatrix33 wrong = RotationOf(25, 3, 1);
  rig.mosaic.GetCamera(2).rotation = wrong;

  Computation computation;
  // No neighbour qualifies, so the call must report failure and keep the stored rotation, even
  // though that rotation is wrong.
  EXPECT_FALSE(computation.SolveCameraFromMatches(rig.mosaic, 2, matches.at(2), matches));
  EXPECT_EQ(rig.mosaic.GetCamera(2).rotation, wrong);
  // Shot 99 is not in the mosaic; the points passed are those of a real shot, so the unknown id is
  // what differs.
  EXPECT_FALSE(computation.SolveCameraFromMatches(rig.mosaic, 99, matches.at(2), matches));
}

TEST(CameraSolving, ANeighbourWithDegenerateRaysVotesForTheIdentity) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 30, 0);
  MatchMap matches;
  for (int id = 0; id < 5; ++id) {
    // Five shared ids reach FillMosaic's default of four, so the shots are linked, yet shot 1's
    // five rays coincide and determine no rotation.
    matches[1][id] = CtbVect2<double>(400, 200);  // one pixel seen five times
    matches[2][id] = CtbVect2<double>(100 + 20 * id, 50 + 30 * id);
  }
  rig.FillMosaic(matches);
  Computation computation;
  ASSERT_TRUE(computation.SolveCameraFromMatches(rig.mosaic, 2, matches.at(2), matches));
  // An identity relative rotation hands shot 2 the rotation of neighbour 1, replacing the 30
  // degree pan it started with.
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(2).rotation, rig.truth[1].rotation), 1e-12);
}

// Near a half turn the quaternion of a rotation flips sign under a tiny change. Two neighbours whose
// estimates fall on either side must still average to the rotation between them, not to noise.
TEST(CameraSolving, EstimatesOfOppositeQuaternionSignAverageToTheRotation) {
  const CtbMatrix33 halfTurn = RodriguesRotation(CtbVect3<double>(1, -1, 0), kPi);
  const double epsilon = 1e-4;
  const CtbMatrix33 seenFrom1 = halfTurn * RodriguesRotation(CtbVect3<double>(0, 0, 1), epsilon);
  const CtbMatrix33 seenFrom2 = halfTurn * RodriguesRotation(CtbVect3<double>(0, 0, 1), -epsilon);
  // Guards the premise: both rotations lie within epsilon of the half turn, but their quaternions
  // must point in nearly opposite directions, so that a plain sum would almost cancel. Without
  // this the test could pass without exercising the sign handling.
  ASSERT_LT(QuaternionDot(QuaternionFromMatrix(seenFrom1), QuaternionFromMatrix(seenFrom2)), 0);

  Rig rig;
  // Add returns a reference to the stored camera, so the assignment replaces the rotation it built
  // from pan and tilt.
  rig.Add(1, 0, 0).rotation = halfTurn * RotationOf(20, 0);
  rig.Add(2, 0, 0).rotation = halfTurn * RotationOf(-20, 0);
  rig.Add(3, 0, 0).rotation = seenFrom1;
  const MatchMap truthFrom1 = rig.Matches();
  // Only shot 3's true camera changes between the two Matches calls, so shots 1 and 2 keep their
  // pixels while shot 3's shift slightly.
  rig.truth[3].rotation = seenFrom2;
  const MatchMap truthFrom2 = rig.Matches();
  // Shot 3's points: those it shares with 1 as 1's data says, those it shares with 2 as 2's data
  // says, under separate ids.
  MatchMap matches;
  // Ids are direction indices below 6000, so the shifted ids cannot collide with the plain ones.
  // Shots 1 and 2 then share no id and stay unlinked, and each gives shot 3 a separate estimate.
  const int32_t offset = 100000;
  for (const auto& [id, p] : truthFrom1.at(1))
    if (truthFrom1.at(3).count(id)) {
      matches[1][id] = p;
      matches[3][id] = truthFrom1.at(3).at(id);
    }
  for (const auto& [id, p] : truthFrom2.at(2))
    if (truthFrom2.at(3).count(id)) {
      matches[2][id + offset] = p;
      matches[3][id + offset] = truthFrom2.at(3).at(id);
    }
  ASSERT_GT(matches[1].size(), 50u);
  ASSERT_GT(matches[2].size(), 50u);
  rig.FillMosaic(matches);
  ASSERT_FALSE(rig.mosaic.IsLinked(1, 2));
  // FillMosaic stored seenFrom2 for shot 3; overwriting it keeps the solver from starting at a
  // nearly correct answer.
  rig.mosaic.GetCamera(3).rotation = CtbMatrix33();

  Computation computation;
  ASSERT_TRUE(computation.SolveCameraFromMatches(rig.mosaic, 3, matches.at(3), matches));
  // AngleBetween returns degrees, so the bound of 2e-4 radians is converted, to about 0.0115
  // degrees.
  EXPECT_LT(AngleBetween(rig.mosaic.GetCamera(3).rotation, halfTurn), 2 * epsilon / kDegree);
}

}  // namespace
