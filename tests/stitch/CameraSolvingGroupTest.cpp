// Re-solving the rotations of whole groups, re-anchoring unstitched shots, the focal check and the
// alignment residuals, judged against the synthetic cameras that made the correspondences.
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/stitch/CameraSolvingTestRig.h"

namespace {

using namespace solvetest;

std::vector<int32_t> IdsOf(const Rig& rig) {
  std::vector<int32_t> ids;
  for (const auto& [id, c] : rig.truth) ids.push_back(id);
  return ids;
}

// Five shots in a row and one above them, all linked where they overlap.
void AddFan(Rig& rig, double k = 0) {
  rig.Add(1, 0, 0, 700, k);
  rig.Add(2, 35, 2, 700, k, 3);
  rig.Add(3, 70, -2, 700, k);
  rig.Add(4, 105, 0, 700, k, -4);
  rig.Add(5, 140, 3, 700, k);
  rig.Add(6, 50, 35, 700, k);
}

TEST(GroupRotations, AreRecoveredRelativeToTheFirstShot) {
  for (double k : {0.0, -0.08}) {
    Rig rig;
    AddFan(rig, k);
    const MatchMap matches = rig.Matches();
    rig.FillMosaic(matches);
    for (int32_t id : {2, 3, 4, 5, 6}) rig.mosaic.GetCamera(id).rotation = RotationOf(id * 7, -id, 2 * id);

    Computation computation;
    ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, IdsOf(rig), rig.truth[1].rotation, matches)) << k;
    for (const auto& [id, c] : rig.truth)
      EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(id).rotation, c.rotation), 1e-9) << "shot " << id << " k " << k;
  }
}

// A few matches that locked onto the wrong place (here one in forty of every pair, 12 pixels off) do
// not pull the turns: the pair turns are solved again without them.
TEST(GroupRotations, MatchesFarFromTheirPairsTurnAreLeftOut) {
  Rig rig;
  AddFan(rig);
  MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  for (auto& [id, points] : matches) {
    int n = 0;
    for (auto& [pointId, p] : points)
      if (++n % 40 == 0) p = CtbVect2<double>(p.x + 12, p.y - 5);
  }
  Computation computation;
  ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, IdsOf(rig), rig.truth[1].rotation, matches));
  for (const auto& [id, c] : rig.truth) EXPECT_LT(AngleBetween(rig.mosaic.GetCamera(id).rotation, c.rotation), 0.005) << id;
}

TEST(GroupRotations, FollowTheReferenceRotation) {
  Rig rig;
  AddFan(rig);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  // The whole group turned by `turn` explains the same correspondences.
  const CtbMatrix33 turn = RotationOf(-30, 10, 5);
  Computation computation;
  ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, IdsOf(rig), rig.truth[1].rotation * turn, matches));
  for (const auto& [id, c] : rig.truth)
    EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(id).rotation, c.rotation * turn), 1e-9) << "shot " << id;
}

TEST(GroupRotations, AGroupOfOneKeepsItsRotation) {
  Rig rig;
  rig.Add(4, 20, 10, 700, 0, 7);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  Computation computation;
  EXPECT_TRUE(computation.SolveGroupRotations(rig.mosaic, {4}, rig.truth[4].rotation, matches));
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(4).rotation, rig.truth[4].rotation), 1e-15);
  EXPECT_TRUE(computation.SolveGroupRotations(rig.mosaic, {}, CtbMatrix33(), matches));
}

// Three shared points make no pair rotation: the second shot is out of reach of the first and, the
// collapse test passing for two shots, takes the reference rotation.
TEST(GroupRotations, AShotReachedByOnlyThreePointsTakesTheReference) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 30, 0);
  MatchMap matches = rig.Matches();
  ShotPointMap kept;
  for (const auto& [id, p] : matches[2])
    if (matches[1].count(id) && kept.size() < 3) kept[id] = p;
  matches[2] = kept;
  rig.FillMosaic(matches, 1, 3);
  ASSERT_TRUE(rig.mosaic.IsLinked(1, 2));
  Computation computation;
  ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, {1, 2}, rig.truth[1].rotation, matches));
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(2).rotation, rig.truth[1].rotation), 1e-15);
}

// Points of the first shot all at one pixel: the pair's rotation cannot be told, so it counts as the
// identity with its full weight.
TEST(GroupRotations, APairWithDegenerateRaysCountsAsTheIdentity) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 30, 0);
  MatchMap matches;
  for (int id = 0; id < 6; ++id) {
    matches[1][id] = CtbVect2<double>(500, 240);
    matches[2][id] = CtbVect2<double>(50 + 40 * id, 100 + 25 * id);
  }
  rig.FillMosaic(matches);
  const CtbMatrix33 reference = RotationOf(3, 4, 5);
  Computation computation;
  ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, {1, 2}, reference, matches));
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(1).rotation, reference), 1e-15);
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(2).rotation, reference), 1e-15);
}

struct CollapseCase {
  std::string name;
  int shots;
  bool accepted;
};

class GroupCollapse : public testing::TestWithParam<CollapseCase> {};

// Shots that nothing ties together all come out with the reference rotation: a few such neighbours
// are tolerated, more (6, or n - 3 when that is larger) without any pair to vouch for them are not.
TEST_P(GroupCollapse, IsRefusedBeyondTheAllowance) {
  const CollapseCase& c = GetParam();
  Rig rig;
  for (int i = 0; i < c.shots; ++i) rig.Add(10 + i, 40.0 * i, 0);
  rig.FillMosaic(MatchMap(), 1, 1u << 30);
  Computation computation;
  const CtbMatrix33 reference = RotationOf(5, 5, 5);
  EXPECT_EQ(computation.SolveGroupRotations(rig.mosaic, IdsOf(rig), reference, MatchMap()), c.accepted);
  for (const auto& [id, truth] : rig.truth)
    EXPECT_EQ(rig.mosaic.GetCamera(id).rotation, c.accepted ? reference : truth.rotation) << id;
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, GroupCollapse,
                         testing::Values(CollapseCase{"SevenShotsSixCollapsed", 7, true},
                                         CollapseCase{"EightShotsSevenCollapsed", 8, false},
                                         CollapseCase{"NineShotsEightCollapsed", 9, false},
                                         CollapseCase{"TenShotsNineCollapsed", 10, false}),
                         [](const testing::TestParamInfo<CollapseCase>& info) { return info.param.name; });

// The fan solved from turned starting rotations with the given pairs unlinked: every shot's rotation.
std::map<int32_t, CtbMatrix33> SolvedFan(const std::vector<std::pair<int32_t, int32_t>>& unlinked) {
  Rig rig;
  AddFan(rig, -0.05);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  for (const auto& [a, b] : unlinked) rig.mosaic.Unlink(a, b);
  for (int32_t id : {2, 3, 4, 5, 6}) rig.mosaic.GetCamera(id).rotation = RotationOf(id * 5, -id, id);
  Computation computation;
  computation.SolveGroupRotations(rig.mosaic, IdsOf(rig), rig.truth[1].rotation, matches);
  std::map<int32_t, CtbMatrix33> rotations;
  for (const auto& [id, c] : rig.truth) rotations[id] = rig.mosaic.GetCamera(id).rotation;
  return rotations;
}

struct LinksCase {
  std::string name;
  std::vector<std::pair<int32_t, int32_t>> unlinked;
};

class GroupOfOtherLinks : public testing::TestWithParam<LinksCase> {};

// A group of as many shots linked otherwise, solved after another on the same thread, comes out as it
// does on a thread that solved nothing before; so does the first group solved once more after it.
TEST_P(GroupOfOtherLinks, IsSolvedAsOnAFreshThread) {
  const LinksCase& c = GetParam();
  std::map<int32_t, CtbMatrix33> fresh;
  std::thread([&] { fresh = SolvedFan(c.unlinked); }).join();
  const std::map<int32_t, CtbMatrix33> whole = SolvedFan({});
  EXPECT_EQ(SolvedFan(c.unlinked), fresh);
  EXPECT_EQ(SolvedFan({}), whole);
  EXPECT_NE(fresh, whole);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, GroupOfOtherLinks,
                         testing::Values(LinksCase{"FirstTwoApart", {{1, 2}}},
                                         LinksCase{"UpperShotOnOneSide", {{2, 6}}},
                                         LinksCase{"MiddleCut", {{2, 3}, {3, 4}}}),
                         [](const testing::TestParamInfo<LinksCase>& info) { return info.param.name; });

TEST(AllRotations, EveryGroupIsSolvedFromItsOwnReference) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 35, 0);
  rig.Add(7, 180, 0);
  rig.Add(8, 215, 0);
  const MatchMap matches = rig.Matches();
  for (int32_t id : {1, 2}) rig.mosaic.AddShot(640, 480, id, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[id]));
  for (int32_t id : {7, 8}) rig.mosaic.AddShot(640, 480, id, 0, 2, nullptr, 1, 2, ParametersOf(rig.truth[id]));
  rig.mosaic.Link(1, 2);
  rig.mosaic.Link(7, 8);
  rig.mosaic.GetCamera(2).rotation = RotationOf(10, 10, 10);
  rig.mosaic.GetCamera(8).rotation = RotationOf(-10, 10, 10);

  Computation computation;
  ASSERT_TRUE(computation.SolveAllRotations(rig.mosaic, {}, {}, matches));
  for (const auto& [id, c] : rig.truth)
    EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(id).rotation, c.rotation), 1e-9) << "shot " << id;

  CtbMosaic empty;
  EXPECT_FALSE(computation.SolveAllRotations(empty, {}, {}, matches));
}

// A group that fails does not keep the later groups from being solved; the answer is false and a
// lens change is put back, while the solved group keeps its new rotations.
TEST(AllRotations, AFailedGroupLeavesTheOthersSolved) {
  Rig rig;
  for (int i = 0; i < 9; ++i) rig.Add(10 + i, 40.0 * i, 60);
  rig.Add(30, 0, 0);
  rig.Add(31, 35, 0);
  const MatchMap matches = rig.Matches();
  for (int i = 0; i < 9; ++i)
    rig.mosaic.AddShot(640, 480, 10 + i, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[10 + i]));
  for (int32_t id : {30, 31}) rig.mosaic.AddShot(640, 480, id, 0, 2, nullptr, 1, 2, ParametersOf(rig.truth[id]));
  rig.mosaic.Link(30, 31);
  rig.mosaic.GetCamera(31).rotation = RotationOf(10, 10, 10);

  Computation computation;
  EXPECT_FALSE(computation.SolveAllRotations(rig.mosaic, {}, {}, matches));
  EXPECT_LT(MaxDifference(rig.mosaic.GetCamera(31).rotation, rig.truth[31].rotation), 1e-9);
  EXPECT_EQ(rig.mosaic.GetCamera(12).rotation, rig.truth[12].rotation);

  EXPECT_FALSE(computation.ApplyFocalDistortion(rig.mosaic, {{30, 650}, {12, 650}}, {{31, 0.1}}, matches));
  EXPECT_EQ(rig.mosaic.GetCamera(30).focal, 700);
  EXPECT_EQ(rig.mosaic.GetCamera(12).focal, 700);
  EXPECT_EQ(rig.mosaic.GetCamera(31).distortion, 0);
}

// The direction a pixel shows through a shot of the mosaic.
CtbVect3<double> DirectionAt(const CtbMosaic& mosaic, int32_t id, const CtbVect2<double>& pixel) {
  return CtbDisto1Camera::PixelToWorldRay(mosaic.GetCamera(id).GetCamera(), pixel);
}

// After a lens change an unstitched shot is turned so that each pixel that showed a direction under
// its old lens shows what the nearest stitched shot now shows at the pixel where that direction would
// appear under the old lens and the stitched shot's re-solved rotation.
TEST(AllRotations, AnUnstitchedShotKeepsItsPlaceNextToItsNearestAnchor) {
  Rig rig;
  AddFan(rig);
  rig.Add(9, 150, -20);  // nearest to shot 5
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  rig.mosaic.SetGroup(9, 0);
  for (int32_t id : IdsOf(rig))
    if (id != 5) rig.mosaic.Unlink(id, 9);
  const CtbMatrix33 before9 = rig.mosaic.GetCamera(9).rotation;

  Computation computation;
  ASSERT_EQ(computation.SetCommonFocalDistortion(rig.mosaic, true, 760, true, -0.05, matches), kStitchSuccess);
  EXPECT_EQ(rig.mosaic.GetCamera(9).focal, 760);
  EXPECT_EQ(rig.mosaic.GetCamera(9).distortion, -0.05);
  EXPECT_GT(AngleBetween(rig.mosaic.GetCamera(9).rotation, before9), 0.5);

  // Shot 5 under its new rotation with the old lens.
  testsupport::SyntheticCamera old5 = rig.truth[5];
  old5.rotation = rig.mosaic.GetCamera(5).rotation;
  int compared = 0;
  for (int y = 0; y < 480; y += 40)
    for (int x = 0; x < 640; x += 40) {
      const CtbVect2<double> pixel9(x, y);
      CtbVect2<double> pixel5;
      if (!rig.Sees(old5, rig.truth[9].DirectionOfPixel(pixel9), pixel5)) continue;
      const CtbVect3<double> gap = DirectionAt(rig.mosaic, 9, pixel9) - DirectionAt(rig.mosaic, 5, pixel5);
      EXPECT_LT(std::sqrt(gap.Dot(gap)), 2e-3) << x << ", " << y;
      ++compared;
    }
  EXPECT_GT(compared, 10);
}

TEST(FocalCheck, RefusesALensShorterThanTenMillimetresOnTheShortSide) {
  Rig rig;
  AddFan(rig);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  Computation computation;
  // 199 x 24 / 480 = 9.95 mm: refused before anything changes.
  EXPECT_EQ(computation.CheckFocal(rig.mosaic, {{1, 700}, {3, 199}}, {{1, 0.2}}, matches), kStitchFocalTooSmall);
  EXPECT_EQ(rig.mosaic.GetCamera(1).focal, 700);
  EXPECT_EQ(rig.mosaic.GetCamera(1).distortion, 0);
  EXPECT_EQ(computation.CheckFocal(rig.mosaic, {{2, std::nan("")}}, {}, matches), kStitchFocalTooSmall);
  // 200 x 24 / 480 = 10 mm exactly: accepted and applied.
  EXPECT_EQ(computation.CheckFocal(rig.mosaic, {{3, 200}}, {{3, 0.1}}, matches), kStitchSuccess);
  EXPECT_EQ(rig.mosaic.GetCamera(3).focal, 200);
  EXPECT_EQ(rig.mosaic.GetCamera(3).distortion, 0.1);
}

TEST(FocalCheck, AFailedResolvePutsTheLensBack) {
  Rig rig;
  for (int i = 0; i < 9; ++i) rig.Add(10 + i, 40.0 * i, 0);
  rig.FillMosaic(MatchMap(), 1, 1u << 30);  // nothing ties the group: its solve collapses
  Computation computation;
  EXPECT_EQ(computation.SetCommonFocalDistortion(rig.mosaic, true, 900, true, -0.1, MatchMap()),
            kStitchUnspecifiedFailure);
  for (const auto& [id, c] : rig.truth) {
    EXPECT_EQ(rig.mosaic.GetCamera(id).focal, 700);
    EXPECT_EQ(rig.mosaic.GetCamera(id).distortion, 0);
  }
}

TEST(FocalCheck, NoFlagChangesNothing) {
  Rig rig;
  AddFan(rig);
  rig.FillMosaic(rig.Matches());
  rig.mosaic.GetCamera(2).rotation = RotationOf(1, 2, 3);
  Computation computation;
  EXPECT_EQ(computation.SetCommonFocalDistortion(rig.mosaic, false, 100, false, 0.5, rig.Matches()), kStitchSuccess);
  EXPECT_EQ(rig.mosaic.GetCamera(2).rotation, RotationOf(1, 2, 3));
  EXPECT_EQ(rig.mosaic.GetCamera(2).focal, 700);
  CtbMosaic empty;
  EXPECT_EQ(computation.SetCommonFocalDistortion(empty, true, 100, true, 0.5, rig.Matches()), kStitchSuccess);
}

TEST(AlignmentResiduals, AreZeroWhenTheCamerasExplainEveryCorrespondence) {
  for (double k : {0.0, -0.08}) {
    Rig rig;
    AddFan(rig, k);
    const MatchMap matches = rig.Matches();
    rig.FillMosaic(matches);
    Computation computation;
    std::vector<double> residuals;
    EXPECT_LT(computation.ComputeAlignmentResiduals(rig.mosaic, residuals, matches), 1e-9) << k;
    EXPECT_EQ(residuals.size(), 6u);
  }
}

TEST(AlignmentResiduals, SumTheRayGapsOfEveryLinkedPairOnBothShots) {
  Rig rig;
  AddFan(rig);
  const MatchMap matches = rig.Matches();
  rig.FillMosaic(matches);
  const double turn = 0.5 * kDegree;
  rig.mosaic.GetCamera(5).rotation = RotationOf(0.5, 0) * rig.truth[5].rotation;
  Computation computation;
  std::vector<double> residuals;
  const double total = computation.ComputeAlignmentResiduals(rig.mosaic, residuals, matches);
  // Shot 5 is linked with 4 only; each shared point, near the turn's equator, is off by about the
  // chord of the turn.
  const double chord = 2 * std::sin(turn / 2);
  const size_t shared = Rig::Shared(matches, 5, 4) + Rig::Shared(matches, 5, 6);
  EXPECT_NEAR(residuals[4], chord * double(shared), 0.1 * chord * double(shared));
  EXPECT_NEAR(residuals[3] + residuals[5], residuals[4], 1e-9);
  EXPECT_LT(residuals[0] + residuals[1] + residuals[2], 1e-9);
  double squares = 0;
  for (double r : residuals) squares += r * r;
  EXPECT_DOUBLE_EQ(total, std::sqrt(squares));
}

struct PenaltyCase {
  std::string name;
  double focal;
  double penalty;
};

class FocalPenalty : public testing::TestWithParam<PenaltyCase> {};

TEST_P(FocalPenalty, IsAddedToThatShotOnly) {
  Rig rig;
  rig.Add(1, 0, 0);
  rig.Add(2, 30, 0);
  rig.FillMosaic(MatchMap(), 1, 1u << 30);
  rig.mosaic.GetCamera(2).focal = GetParam().focal;
  Computation computation;
  std::vector<double> residuals;
  EXPECT_DOUBLE_EQ(computation.ComputeAlignmentResiduals(rig.mosaic, residuals, MatchMap()), GetParam().penalty);
  EXPECT_EQ(residuals, (std::vector<double>{0, GetParam().penalty}));
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, FocalPenalty,
                         testing::Values(PenaltyCase{"FivePixels", 5, 125}, PenaltyCase{"TenPixels", 10, 0},
                                         PenaltyCase{"SixThousandPixels", 6000, 0},
                                         PenaltyCase{"SixThousandTenPixels", 6010, 50}),
                         [](const testing::TestParamInfo<PenaltyCase>& info) { return info.param.name; });

}  // namespace
