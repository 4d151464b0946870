// Overlap lists, placement, groups, unstitching and the bookkeeping of stitching, on views of the
// synthetic world whose true cameras are known.
#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/stitch/ShotStitchingTestRig.h"

namespace {

using namespace stitchtest;
using testsupport::SceneCamera;

// ---------------------------------------------------------------------------------------------
// Overlap lists

TEST(FindOverlappingShots, AShotAloneOverlapsNothing) {
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 4, View(0), Content::kNone);
  // Both outputs start with stale values, so the expectations hold only if the call clears the
  // list and overwrites the count even when it finds no neighbour and answers -1.
  CqlStitchingComputationBasic::ShotOverlaps list{{9, 0.5}};
  int count = 7;
  EXPECT_EQ(c.FindOverlappingShots(mosaic, 4, 0.1, list, count), -1);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(count, 0);
}

TEST(FindOverlappingShots, ListsTheSharesOfTheShotThatEachNeighbourCovers) {
  Computation c;
  CtbMosaic mosaic;
  const SceneCamera centre = View(0);
  const std::vector<std::pair<int32_t, SceneCamera>> others = {
      {2, View(-20)}, {3, View(12, 5)}, {5, View(40)}, {6, View(150)}, {8, View(0, 30, 320, 240)}};
  AddView(mosaic, c, 1, centre, Content::kNone);
  for (const auto& [id, view] : others) AddView(mosaic, c, id, view, Content::kNone);

  CqlStitchingComputationBasic::ShotOverlaps list;
  int count = 0;
  const int32_t best = c.FindOverlappingShots(mosaic, 1, 0.05, list, count);

  double bestShare = 0;
  int32_t expectedBest = -1;
  int overlapping = 0;
  for (const auto& [id, view] : others) {
    const double share = OverlapShare(centre, view);
    // The count takes in any neighbour with some overlap, however small, while the list holds only
    // those that reach the threshold passed in. The two totals can therefore differ, and they are
    // checked separately.
    if (share > 0) ++overlapping;
    SCOPED_TRACE("shot " + std::to_string(id) + ", true share " + std::to_string(share));
    // The threshold asked for is 0.05 and a listed share may be off by 0.01, so only a true share
    // under 0.04 is sure to be absent from the list.
    if (share < 0.04) {
      EXPECT_EQ(list.count(id), 0u);
      continue;
    }
    ASSERT_EQ(list.count(id), 1u);
    EXPECT_NEAR(list[id], share, 0.01);
    if (share > bestShare) {
      bestShare = share;
      expectedBest = id;
    }
  }
  EXPECT_EQ(count, overlapping);
  EXPECT_EQ(best, expectedBest);
  // Overlaps come from cameras and picture sizes alone. The views were added without images, and
  // asking for one here would be a needless load.
  EXPECT_EQ(c.imageAcquires, 0);
}

// A neighbour covering 12 % of a shot: counted at 15 % but not listed, so stitching refuses it, while
// placement (10 %) links it.
TEST(FindOverlappingShots, ANeighbourOfTwelvePercentIsPlacedButNotStitched) {
  Computation c;
  CtbMosaic mosaic;
  const SceneCamera a = View(0);
  const SceneCamera b = View(PanForShare(a, 0.12));
  AddView(mosaic, c, 1, a, Content::kGrey);
  AddView(mosaic, c, 2, b, Content::kGrey, 1);

  CqlStitchingComputationBasic::ShotOverlaps list;
  int count = 0;
  EXPECT_EQ(c.FindOverlappingShots(mosaic, 1, 0.15, list, count), -1);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(list.empty());

  MatchMap matches;
  EXPECT_EQ(c.StitchShot(mosaic, 1, false, false, {}, {}, matches, nullptr, false), kStitchOverlapsTooSmall);
  // The refusal has to come before any image is fetched, although both shots do have one.
  EXPECT_EQ(c.imageAcquires, 0);
  ShotPointMap points;
  EXPECT_EQ(c.PlaceShot(mosaic, 1, points, matches, nullptr), kStitchSuccess);
  EXPECT_TRUE(mosaic.IsLinked(1, 2));
  // Shot 1 had no group; placing it puts it in group 1, that of the partner it was linked with.
  EXPECT_EQ(mosaic.GetGroup(1), 1);
}

// ---------------------------------------------------------------------------------------------
// Placement

struct PlaceRefusal {
  // Becomes the suffix of the generated test name, so it has to be unique within the suite and
  // made of letters, digits or underscores only.
  std::string name;
  // When true, shot 2 starts in group 3; otherwise it gets group 0, which stands for a shot not
  // yet stitched, and the mosaic has nothing to place against.
  bool anyStitched;
  int32_t shot;
  // Pan of shot 2 in degrees; shot 1 looks along pan 0, so this is also the angle between the two.
  double otherPan;
  StitchStatus expected;
};

class PlaceShotRefusal : public ::testing::TestWithParam<PlaceRefusal> {};

TEST_P(PlaceShotRefusal, ChangesNothing) {
  const PlaceRefusal& r = GetParam();
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kNone);
  AddView(mosaic, c, 2, View(r.otherPan), Content::kNone, r.anyStitched ? 3 : 0);
  // One foreign point and a counter of 500 are put in beforehand, so that a refusal which clears
  // the points, adds grid points or uses up ids is noticed.
  ShotPointMap points{{77, CtbVect2<double>(1, 2)}};
  MatchMap matches;
  int counter = 500;
  EXPECT_EQ(c.PlaceShot(mosaic, r.shot, points, matches, &counter), r.expected);
  EXPECT_EQ(points.size(), 1u);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(counter, 500);
  EXPECT_FALSE(mosaic.IsLinked(1, 2));
  EXPECT_EQ(mosaic.GetGroup(1), 0);
}

// A view reaches atan(320 / 700) = 24.6 degrees to either side. At pan 46 the partner's near edge
// is 21.4 degrees off the shot's axis, about column 275 of the 320 right of the centre. That
// leaves some 45 of 640 columns, or 7 %, which is under the 10 % that placement asks for. At pan
// 120 nothing is shared. The first two cases use pan 20, where the overlap is ample, so their
// refusal has another cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceShotRefusal,
    ::testing::Values(PlaceRefusal{"NoShotStitched", false, 1, 20, kStitchUnspecifiedFailure},
                      PlaceRefusal{"AbsentShot", true, 9, 20, kStitchUnspecifiedFailure},
                      PlaceRefusal{"NoOverlap", true, 1, 120, kStitchNoOverlappingShots},
                      PlaceRefusal{"OverlapBelowTenPercent", true, 1, 46, kStitchOverlapsTooSmall}),
    [](const ::testing::TestParamInfo<PlaceRefusal>& info) { return info.param.name; });

// The grid points of a placed shot land in each partner where the true cameras put them, and only
// those inside the partner's own image are kept, even when the partner is smaller than the shot.
TEST(PlaceShot, KeepsTheGridPointsThatFallInsideEachPartner) {
  Computation c;
  CtbMosaic mosaic;
  const SceneCamera shot = View(0);
  SceneCamera small = View(15, 4, 320, 240);
  // Half the size with half the focal length gives the same angle of view at half the scale. A
  // point mapped to x = 400 would fit the shot's width but lies outside this 320-pixel partner, so
  // testing against the wrong picture's size shows up.
  small.focal = 350;
  const SceneCamera wide = View(-25);
  AddView(mosaic, c, 5, shot, Content::kNone);
  AddView(mosaic, c, 6, small, Content::kNone, 2);
  AddView(mosaic, c, 7, wide, Content::kNone);

  ShotPointMap points;
  MatchMap matches;
  int counter = 1000;
  ASSERT_EQ(c.PlaceShot(mosaic, 5, points, matches, &counter), kStitchSuccess);
  // The whole 21 x 21 grid uses up ids, 1000 + 441, including those of points that are dropped
  // afterwards.
  EXPECT_EQ(counter, 1441);

  std::set<int> used;
  for (const auto& [partnerId, partner] : {std::pair<int32_t, SceneCamera>{6, small}, {7, wide}}) {
    SCOPED_TRACE("partner " + std::to_string(partnerId));
    const CtbMatrix33 truth = testsupport::GroundTruthHomography(shot, partner);
    int expected = 0, unsure = 0;
    for (int i = 0; i < 21; ++i) {
      for (int j = 0; j < 21; ++j) {
        // Ids run down each column of the grid before moving to the next: i = 2, j = 3 gives 1000
        // + 42 + 3 = 1045.
        const int id = 1000 + 21 * i + j;
        // The divisions are integer ones and must stay so, multiplication first, to give the same
        // whole pixels as the grid. For i = 2, j = 3 this is x = 15 + 1280 / 21 = 75 and y = 11 +
        // 1440 / 21 = 79.
        const double x = 640 / 42 + (i * 640) / 21, y = 480 / 42 + (j * 480) / 21;
        // The sign of w tells the two sides of the partner apart: dividing by a negative w would
        // still give a plausible pixel, but for a direction behind the camera.
        const double w = truth.m[6] * x + truth.m[7] * y + truth.m[8];
        const double X = (truth.m[0] * x + truth.m[1] * y + truth.m[2]) / w;
        const double Y = (truth.m[3] * x + truth.m[4] * y + truth.m[5]) / w;
        // Kept when the position truncated toward zero is a pixel of the partner.
        const bool inside = w > 0 && X > -1 && Y > -1 && X < partner.width && Y < partner.height;
        // The lower borders are at -1 rather than 0, because -0.7 truncates to pixel 0 while -1.2
        // truncates to -1. Within 0.01 of a border rounding may decide either way, so both answers
        // are accepted there, for at most two points per partner.
        const bool nearEdge = std::min({std::abs(X + 1), std::abs(Y + 1), std::abs(X - partner.width),
                                        std::abs(Y - partner.height)}) < 0.01;
        if (nearEdge) ++unsure;
        const auto found = matches[partnerId].find(id);
        if (found == matches[partnerId].end()) {
          EXPECT_TRUE(!inside || nearEdge) << "point " << id << " at " << X << "," << Y << " was dropped";
          continue;
        }
        // Collected over both partners, since a point seen by just one of them must still remain
        // among the shot's points.
        used.insert(id);
        EXPECT_TRUE(inside || nearEdge) << "point " << id << " at " << X << "," << Y << " was kept";
        EXPECT_NEAR(found->second.x, X, 0.05);
        EXPECT_NEAR(found->second.y, Y, 0.05);
        if (inside) ++expected;
      }
    }
    // Guards against an empty success: if no point were inside, the checks in the loop would pass
    // without comparing a position.
    EXPECT_GT(expected, 20);
    EXPECT_LE(unsure, 2);
    EXPECT_TRUE(mosaic.IsLinked(5, partnerId));
  }
  // Ids kept by no partner are erased from the shot's points; the others keep their grid positions.
  std::set<int> kept;
  for (const auto& [id, p] : points) kept.insert(id);
  EXPECT_EQ(kept, used);
  // The placed shot joins the group of its last grouped partner, and so does the ungrouped one.
  EXPECT_EQ(mosaic.GetGroup(5), 2);
  EXPECT_EQ(mosaic.GetGroup(7), 2);
}

// Through a very wide partner, grid points more than 90 degrees off its axis would be mapped by the
// homography onto the opposite side of its picture; they are behind it and not kept.
TEST(PlaceShot, KeepsNoPointBehindThePartner) {
  Computation c;
  CtbMosaic mosaic;
  const SceneCamera shot = View(0);
  SceneCamera wide = View(80);
  // With 28 pixels of focal length the view reaches atan(320 / 28) = 85 degrees to either side.
  // Its axis is 80 degrees from the shot's, so the shot's far edge is at 80 + 24.6 = 104.6
  // degrees, behind the partner, while the near part of the shot is well inside its picture.
  wide.focal = 28;
  AddView(mosaic, c, 1, shot, Content::kNone);
  AddView(mosaic, c, 2, wide, Content::kNone, 1);
  ShotPointMap points;
  MatchMap matches;
  ASSERT_EQ(c.PlaceShot(mosaic, 1, points, matches, nullptr), kStitchSuccess);
  int behind = 0, kept = 0;
  // After placement the points hold only ids that some partner kept. Shot 2 is the sole partner,
  // so each of them must have a match there and none may be behind it.
  for (const auto& [id, p] : points) {
    double d[3];
    shot.DirectionOfPixel(p.x, p.y, d);
    CtbVect2<double> seen;
    const bool inFront = wide.PixelOfDirection(d, seen);
    if (!inFront) ++behind;
    ASSERT_EQ(matches[2].count(id), 1u);
    if (inFront) {
      ++kept;
      EXPECT_NEAR(matches[2][id].x, seen.x, 0.05);
      EXPECT_NEAR(matches[2][id].y, seen.y, 0.05);
    }
  }
  EXPECT_EQ(behind, 0);
  EXPECT_GT(kept, 100);
}

TEST(PlaceShot, ANullCounterNumbersFromZero) {
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kNone);
  AddView(mosaic, c, 2, View(10), Content::kNone, 1);
  ShotPointMap points;
  MatchMap matches;
  ASSERT_EQ(c.PlaceShot(mosaic, 1, points, matches, nullptr), kStitchSuccess);
  ASSERT_FALSE(points.empty());
  // Only the range 0 to 21 * 21 - 1 = 440 can be checked, not the exact first and last ids,
  // because points that miss the partner leave gaps.
  EXPECT_GE(points.begin()->first, 0);
  EXPECT_LE(points.rbegin()->first, 440);
}

// ---------------------------------------------------------------------------------------------
// Groups, links and unstitching

TEST(JoinGroups, AnEmptySetGivesTheShotANewGroup) {
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kNone, 4);
  AddView(mosaic, c, 2, View(90), Content::kNone);
  c.JoinGroups(mosaic, {}, 2);
  // A new group takes the number after the highest in use, here 4 + 1.
  EXPECT_EQ(mosaic.GetGroup(2), 5);
  EXPECT_EQ(mosaic.GetGroup(1), 4);
}

TEST(JoinGroups, EveryGroupMetJoinsThatOfTheLastGroupedPartner) {
  Computation c;
  CtbMosaic mosaic;
  // Shot 1 is in group 3 with shot 6; partners 2 (group 7), 3 (ungrouped), 4 (group 5), 5 (ungrouped).
  const int groups[] = {3, 7, 0, 5, 0, 3, 9};
  for (int id = 1; id <= 7; ++id) AddView(mosaic, c, id, View(10 * id), Content::kNone, groups[id - 1]);
  c.JoinGroups(mosaic, {2, 3, 4, 5}, 1);
  // Partner 5 comes last but has no group, so partner 4 decides and group 5 wins. Shot 6 is not
  // among the partners; it follows because all of group 3, shot 1's former group, is moved. Shot 7
  // shares no group with anyone named and keeps 9.
  for (int id : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(mosaic.GetGroup(id), 5) << "shot " << id;
  EXPECT_EQ(mosaic.GetGroup(7), 9);
}

TEST(CountLinkedPairs, EachLinkCountsTwice) {
  Computation c;
  CtbMosaic mosaic;
  for (int id = 1; id <= 3; ++id) AddView(mosaic, c, id, View(10 * id), Content::kNone);
  EXPECT_EQ(c.CountLinkedPairs(mosaic), 0);
  mosaic.Link(1, 3);
  // The link is seen once from shot 1 and once from shot 3. The totals of StitchAll use the same
  // double count, so the two have to change together.
  EXPECT_EQ(c.CountLinkedPairs(mosaic), 2);
  mosaic.Link(2, 3);
  EXPECT_EQ(c.CountLinkedPairs(mosaic), 4);
}

struct UnstitchCase {
  std::string name;
  std::vector<std::pair<int, int>> links;
  // Also defines which shots exist: the test adds one view for each key, so every id used in the
  // links must appear here.
  std::map<int, int> groupsBefore;
  int32_t shot;
  // Group 0 is expected for the shot taken out.
  std::map<int, int> groupsAfter;
};

class UnstitchShotCase : public ::testing::TestWithParam<UnstitchCase> {};

TEST_P(UnstitchShotCase, SplitsTheGroupIntoItsConnectedParts) {
  const UnstitchCase& u = GetParam();
  Computation c;
  CtbMosaic mosaic;
  for (const auto& [id, group] : u.groupsBefore) AddView(mosaic, c, id, View(10 * id), Content::kNone, group);
  for (const auto& [a, b] : u.links) mosaic.Link(a, b);
  ASSERT_TRUE(c.UnstitchShot(mosaic, u.shot));
  for (const auto& [id, group] : u.groupsAfter) EXPECT_EQ(mosaic.GetGroup(id), group) << "shot " << id;
  // Leaving the group is not enough: a link left behind would still join the shot to its old
  // neighbours.
  for (const auto& [id, group] : u.groupsBefore) EXPECT_FALSE(mosaic.IsLinked(id, u.shot));
  for (const auto& [a, b] : u.links)
    if (a != u.shot && b != u.shot) {
      EXPECT_TRUE(mosaic.IsLinked(a, b));
    }
}

// The part with the lowest id keeps the old number, and new numbers start above the highest group
// of the whole mosaic, not of the group being split. In the star, shot 1 keeps 2 while shots 5 and
// 7 get 6 + 1 and 6 + 2. Where the rest stays connected, no new number is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnstitchShotCase,
    ::testing::Values(
        // a - b - c in group 2: a keeps 2, c gets a new group, b leaves.
        UnstitchCase{"MiddleOfAChain", {{1, 2}, {2, 3}}, {{1, 2}, {2, 2}, {3, 2}}, 2, {{1, 2}, {2, 0}, {3, 3}}},
        UnstitchCase{"EndOfAChain", {{1, 2}, {2, 3}}, {{1, 2}, {2, 2}, {3, 2}}, 1, {{1, 0}, {2, 2}, {3, 2}}},
        // A star around 4 with another group 6 present: the parts get 7 and 8 in id order.
        UnstitchCase{"CentreOfAStar",
                     {{1, 4}, {4, 5}, {4, 7}, {2, 3}},
                     {{1, 2}, {2, 6}, {3, 6}, {4, 2}, {5, 2}, {7, 2}},
                     4,
                     {{1, 2}, {2, 6}, {3, 6}, {4, 0}, {5, 7}, {7, 8}}},
        // A ring stays one group.
        UnstitchCase{"OneShotOfARing",
                     {{1, 2}, {2, 3}, {3, 4}, {4, 1}},
                     {{1, 3}, {2, 3}, {3, 3}, {4, 3}},
                     3,
                     {{1, 3}, {2, 3}, {3, 0}, {4, 3}}}),
    [](const ::testing::TestParamInfo<UnstitchCase>& info) { return info.param.name; });

TEST(UnstitchShot, RefusesAnUnstitchedOrAbsentShot) {
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kNone, 0);
  AddView(mosaic, c, 2, View(10), Content::kNone, 2);
  // Shot 1 has a link but group 0. The group decides whether a shot counts as stitched, so the
  // call is refused and the link has to survive.
  mosaic.Link(1, 2);
  EXPECT_FALSE(c.UnstitchShot(mosaic, 1));
  EXPECT_FALSE(c.UnstitchShot(mosaic, 3));
  EXPECT_TRUE(mosaic.IsLinked(1, 2));
  EXPECT_EQ(mosaic.GetGroup(2), 2);
}

// ---------------------------------------------------------------------------------------------
// Stitching one shot: the answers that need no registration

TEST(StitchShot, TheFirstShotSolvedBecomesTheReferenceWithoutItsImage) {
  Computation c;
  CtbMosaic mosaic;
  // Odd sizes show that the principal point is halved as a real number: 639 / 2 has to give 319.5,
  // where integer division would give 319.
  SceneCamera odd = View(0, 0, 639, 479);
  CtbCameraParameters camera = testsupport::CameraParametersOf(odd);
  // A centre away from the origin makes the reset to zero visible; the rotation, in contrast, must
  // come through unchanged.
  camera.centre = CtbVect3<double>(1, 2, 3);
  AddView(mosaic, c, 3, odd, Content::kGrey, 0, &camera);
  AddView(mosaic, c, 4, View(20), Content::kGrey);
  MatchMap matches;
  EXPECT_EQ(c.StitchShot(mosaic, 3, false, true, {}, {}, matches, nullptr, false), kStitchSuccess);
  const CtbCameraParameters& after = mosaic.GetCamera(3);
  EXPECT_EQ(after.centre.x, 0);
  EXPECT_EQ(after.centre.z, 0);
  EXPECT_EQ(after.principalX, 319.5);
  EXPECT_EQ(after.principalY, 239.5);
  EXPECT_EQ(after.rotation, camera.rotation);
  EXPECT_EQ(mosaic.GetGroup(3), 1);
  // Solving the reference touches that shot alone, even though shot 4 overlaps it.
  EXPECT_EQ(mosaic.GetGroup(4), 0);
  EXPECT_EQ(c.imageAcquires, 0);
  EXPECT_TRUE(matches.empty());
}

struct StitchRefusal {
  std::string name;
  int32_t shot;
  double otherPan;
  bool linked;
  StitchStatus expected;
};

class StitchShotRefusal : public ::testing::TestWithParam<StitchRefusal> {};

TEST_P(StitchShotRefusal, AnswersWithoutTouchingAnImage) {
  const StitchRefusal& r = GetParam();
  Computation c;
  CtbMosaic mosaic;
  // Both shots already have a group, so shot 1 is not taken as the reference, which would succeed
  // without looking at any overlap.
  AddView(mosaic, c, 1, View(0), Content::kGrey, 1);
  AddView(mosaic, c, 2, View(r.otherPan), Content::kGrey, 1);
  if (r.linked) mosaic.Link(1, 2);
  // Kept by value: a reference into the mosaic would follow a change, and the comparison below
  // could never fail.
  const CtbCameraParameters before = mosaic.GetCamera(1);
  MatchMap matches;
  EXPECT_EQ(c.StitchShot(mosaic, r.shot, false, true, {}, {}, matches, nullptr, false), r.expected);
  EXPECT_EQ(c.imageAcquires, 0);
  EXPECT_EQ(mosaic.GetCamera(1), before);
  EXPECT_TRUE(matches.empty());
}

// At pan 43 about 87 of 640 columns are shared, some 13 %: enough for placement at 10 %, but too
// little for stitching at 15 %. The linked case overlaps amply at pan 20 and is refused only
// because no unlinked neighbour is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, StitchShotRefusal,
    ::testing::Values(StitchRefusal{"AbsentShot", 7, 20, false, kStitchUnspecifiedFailure},
                      StitchRefusal{"NoOverlap", 1, 100, false, kStitchNoOverlappingShots},
                      StitchRefusal{"OverlapBelowFifteenPercent", 1, 43, false, kStitchOverlapsTooSmall},
                      StitchRefusal{"AlreadyLinkedWithEveryNeighbour", 1, 20, true, kStitchAlreadyStitched}),
    [](const ::testing::TestParamInfo<StitchRefusal>& info) { return info.param.name; });

// An image supplier that runs out of memory for one shot.
class ExhaustedSource : public Computation {
public:
  explicit ExhaustedSource(int32_t shot) : shot_(shot) {}
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    // Thrown before the base is reached, so the failed request adds nothing to the counts kept
    // there, and other shots are still supplied.
    if (shot == shot_) throw std::bad_alloc();
    return Computation::AcquireShotImage(shot, reserved);
  }

private:
  int32_t shot_;
};

TEST(StitchShot, RunningOutOfMemoryFailsAndGivesBackWhatItHeld) {
  ExhaustedSource c(2);
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kGrey);
  AddView(mosaic, c, 2, View(20), Content::kGrey, 1);
  MatchMap matches, placed;
  // The exception must not escape to the caller; it comes back as an ordinary status.
  EXPECT_EQ(c.StitchShot(mosaic, 1, false, false, {}, {}, matches, nullptr, false), kStitchUnspecifiedFailure);
  // Stitching everything places the shot whose registration could not run.
  EXPECT_EQ(c.StitchAll(mosaic, {}, {}, placed, matches, nullptr), 0);
  EXPECT_EQ(mosaic.GetGroup(1), 1);
  EXPECT_FALSE(c.EqualizeShot(mosaic, 1, -1, 0, 0));
  // A failed equalisation leaves no half-filled entry for the shot.
  EXPECT_EQ(mosaic.GetPairEqualizations(1), nullptr);
  // Shows that images really were handed out, without which a balance of 0 would prove nothing.
  EXPECT_GT(c.imageAcquires, 0);
  EXPECT_EQ(c.Outstanding(), 0);
}

// ---------------------------------------------------------------------------------------------
// Stitching a whole mosaic: counting, placement when nothing registers, and ending

TEST(StitchAll, CountingAddsTheUnlinkedOverlappingPairsAndChangesNothing) {
  Computation c;
  CtbMosaic mosaic;
  AddView(mosaic, c, 1, View(0), Content::kGrey);
  AddView(mosaic, c, 2, View(20), Content::kGrey);
  AddView(mosaic, c, 3, View(120), Content::kGrey);
  MatchMap placed, matches;
  // A non-null last argument makes StitchAll count the work instead of doing it. The result is
  // added to what is there: shots 1 and 2 overlap and count twice, 5 + 2 = 7, while shot 3 at pan
  // 120 adds nothing.
  int work = 5;
  EXPECT_EQ(c.StitchAll(mosaic, {}, {}, placed, matches, &work), 0);
  EXPECT_EQ(work, 7);
  // Once linked, the pair is no longer work to do, so the second count adds 0 and the total stays
  // at 7.
  mosaic.Link(1, 2);
  EXPECT_EQ(c.StitchAll(mosaic, {}, {}, placed, matches, &work), 0);
  EXPECT_EQ(work, 7);
  EXPECT_EQ(mosaic.CountStitched(), 0);
  EXPECT_EQ(c.imageAcquires, 0);
  EXPECT_TRUE(placed.empty());
  EXPECT_TRUE(matches.empty());
}

// With no image to register, the lowest id becomes the reference and every other shot is placed
// from its camera, the best-overlapping first; placed points take ids above every fine point.
TEST(StitchAll, PlacesEveryShotWhenNoPairRegisters) {
  Computation c;
  CtbMosaic mosaic;
  // Views 49 degrees wide and 30 apart overlap their direct neighbours only, so the shots form a
  // chain and each can be placed only after the one before it.
  for (int i = 0; i < 4; ++i) AddView(mosaic, c, 10 + i, View(30 * i), Content::kNone);
  MatchMap fine{{11, {{4000, CtbVect2<double>(50, 50)}, {4321, CtbVect2<double>(60, 60)}}}};
  MatchMap placed, matches;
  EXPECT_EQ(c.StitchAll(mosaic, {}, fine, placed, matches, nullptr), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mosaic.GetGroup(10 + i), 1) << "shot " << 10 + i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(mosaic.IsLinked(10 + i, 11 + i)) << "pair " << i;
  EXPECT_EQ(mosaic.GetCamera(10).principalX, 320);

  std::set<int> ids;
  for (const auto& [shot, points] : placed) {
    for (const auto& [id, p] : points) {
      // When all points are merged for solving they are stored by shot and id, placed ones last,
      // so a placed point that reused a fine id would overwrite the fine point.
      EXPECT_GT(id, 4321);
      EXPECT_TRUE(ids.insert(id).second) << "id " << id << " placed twice";
    }
  }
  EXPECT_FALSE(ids.empty());
  // Progress: the reference counts 1, each placement the links it made (twice each).
  EXPECT_EQ(c.totalProgress, 1 + c.CountLinkedPairs(mosaic));
  // The one progress step without a report is that of the reference, which makes no link.
  EXPECT_EQ(c.stitchedReports.size(), c.progress.size() - 1);
  EXPECT_EQ(c.Outstanding(), 0);
}

// A shot that overlaps nothing can be neither stitched nor placed: the stitching fails instead of
// repeating its rounds until the user stops it.
TEST(StitchAll, FailsWhenARoundCanNeitherStitchNorPlaceAnyShot) {
  // The two pans fail for different reasons: at 180 the shot overlaps nothing, while at 66 it is
  // 46 degrees from shot 2 and shares about 7 %, too little to place.
  for (const double pan : {180.0, 66.0}) {
    SCOPED_TRACE("lonely shot at pan " + std::to_string(pan));
    // The stop at question 100000 is a safety net: an endless loop would end in a failed test
    // instead of a hang. Zero stops answered and fewer than 50 questions show that the run ended
    // by itself.
    Computation c(100000);
    CtbMosaic mosaic;
    AddView(mosaic, c, 1, View(0), Content::kNone);
    AddView(mosaic, c, 2, View(20), Content::kNone);
    AddView(mosaic, c, 3, View(pan), Content::kNone);
    MatchMap placed, matches;
    EXPECT_EQ(c.StitchAll(mosaic, {}, {}, placed, matches, nullptr), 2);
    EXPECT_EQ(c.stopsAnswered, 0);
    EXPECT_LT(c.questions, 50);
    // The failure does not undo what was reached before it: the two shots that fit together keep
    // their group.
    EXPECT_EQ(mosaic.GetGroup(1), 1);
    EXPECT_EQ(mosaic.GetGroup(2), 1);
    EXPECT_EQ(mosaic.GetGroup(3), 0);
  }
}

TEST(StitchAll, AnEmptyMosaicIsDone) {
  Computation c;
  CtbMosaic mosaic;
  MatchMap placed, matches;
  // Having nothing to do counts as success, not as a round without progress, which answers 2.
  EXPECT_EQ(c.StitchAll(mosaic, {}, {}, placed, matches, nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Feature preparation

TEST(PrepareShotFeatures, CountersAdvancePastTheIdsUsed) {
  Computation c;
  const SceneCamera view = View(10, 5);
  const auto grey = World().RenderGrey(view);
  ShotPointMap coarse, fine;
  int next = 100, nextFine = 5000;
  ASSERT_TRUE(c.PrepareShotFeatures(*grey, 1, 2, coarse, fine, &next, &nextFine));
  ASSERT_GE(coarse.size(), 200u);
  ASSERT_GE(fine.size(), 200u);
  EXPECT_EQ(coarse.begin()->first, 100);
  // The counter moves by exactly the number of points stored, so the next shot can be numbered
  // from it without repeating an id.
  EXPECT_EQ(next, 100 + int(coarse.size()));
  EXPECT_EQ(fine.begin()->first, 5000);
  EXPECT_EQ(nextFine, 5000 + int(fine.size()));
  // Coarse points lie on the half-size level, fine points on the full image.
  for (const auto& [id, p] : coarse) {
    EXPECT_LT(p.x, 320);
    EXPECT_LT(p.y, 240);
  }
  double farthest = 0;
  for (const auto& [id, p] : fine) farthest = std::max(farthest, p.x);
  // Half-size coordinates end at 320, so a fine point beyond 400 proves that these are in
  // full-size pixels.
  EXPECT_GT(farthest, 400);
  EXPECT_EQ(c.totalProgress, 3);

  // Sets that are already filled are kept, and their counters left alone.
  ShotPointMap coarse2 = coarse, fine2 = fine;
  // Extracting again would number from 9 and move both counters, so unchanged values show that the
  // filled sets were left as they were.
  int next2 = 9, nextFine2 = 9;
  ASSERT_TRUE(c.PrepareShotFeatures(*grey, 1, 2, coarse2, fine2, &next2, &nextFine2));
  EXPECT_EQ(coarse2, coarse);
  EXPECT_EQ(fine2, fine);
  EXPECT_EQ(next2, 9);
  EXPECT_EQ(nextFine2, 9);
}

TEST(PrepareShotFeatures, FewCoarseCornersGiveTheFinePointsScaledUnderTheirIds) {
  Computation c;
  // A flat colour picture with one small textured patch: too few corners at half size.
  const auto patch = World().RenderColour(View(0, 0, 64, 64));
  CtbImageT<CtbColor> picture(400, 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const bool inPatch = x >= 150 && x < 214 && y >= 100 && y < 164;
      picture.Row(y)[x] = inPatch ? patch->Row(y - 100)[x - 150] : CtbColor(90, 90, 90);
    }
  }
  ShotPointMap coarse, fine;
  int next = 7;
  // The fine counter is null here. The fine points take their ids from the coarse counter, which
  // then moves by their number, because both sets share the same ids.
  ASSERT_TRUE(c.PrepareShotFeatures(picture, 1, 2, coarse, fine, &next, nullptr));
  ASSERT_FALSE(fine.empty());
  EXPECT_EQ(fine.begin()->first, 7);
  EXPECT_EQ(next, 7 + int(fine.size()));
  ASSERT_EQ(coarse.size(), fine.size());
  for (const auto& [id, p] : fine) {
    ASSERT_EQ(coarse.count(id), 1u);
    // Exact comparison is sound: halving a floating-point number of this size loses no digits.
    EXPECT_EQ(coarse[id].x, p.x / 2);
    EXPECT_EQ(coarse[id].y, p.y / 2);
  }
}

}  // namespace
