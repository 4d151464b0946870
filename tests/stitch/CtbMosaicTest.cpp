/*
 * Checks the collection of shots in a mosaic: their properties, their groups and the links between
 * pairs. MakeMosaic builds most of the mosaics from id and group pairs, and each test then edits
 * one and reads it back through the getters or by iterating. Three rules recur: the mosaic keeps
 * its own deep copy of equalization tables, a link is stored on both shots and must change on
 * both, and calls with an absent id leave the mosaic as it was.
 */
#include "stitch/CtbMosaic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

CtbCameraParameters CameraWithFocal(double focal) {
  CtbCameraParameters camera;
  camera.focal = focal;
  return camera;
}

// A mosaic of the given ids and groups, every shot 640 x 480.
CtbMosaic* MakeMosaic(const std::vector<std::pair<int, int>>& idsAndGroups) {
  // The caller owns the result; the tests put it in a unique_ptr at once. Each shot's focal length
  // is 600 plus its id, so the cameras differ from shot to shot.
  auto* mosaic = new CtbMosaic;
  for (const auto& [id, group] : idsAndGroups) {
    mosaic->AddShot(640, 480, id, 0, group, nullptr, 1.0f, 4, CameraWithFocal(600 + id));
  }
  return mosaic;
}

TEST(CtbMosaicTest, AddShotKeepsEveryPropertyAndCopiesTheCamera) {
  CtbIndexTableMap tables;
  tables.Set(9, new CtbIndexTable(256, true));
  CtbCameraParameters camera = CameraWithFocal(812.5);
  camera.distortion = -0.05;
  camera.principalX = 319.5;
  camera.flag = true;

  CtbMosaic mosaic;
  mosaic.AddShot(639.9, 479.2, 4, 2, 3, &tables, 0.25f, 5, camera);
  ASSERT_TRUE(mosaic.HasShot(4));
  // The size is kept as given, fractions included, while the width and height getters cut it down
  // to whole pixels: 639.9 gives 639, not 640.
  EXPECT_EQ(mosaic.GetImageSize(4), std::make_pair(639.9, 479.2));
  EXPECT_EQ(mosaic.GetImageWidth(4), 639);
  EXPECT_EQ(mosaic.GetImageHeight(4), 479);
  EXPECT_EQ(mosaic.GetOverlayMode(4), 2);
  EXPECT_EQ(mosaic.GetGroup(4), 3);
  EXPECT_EQ(mosaic.GetEqualizationFactor(4), 0.25f);
  EXPECT_EQ(mosaic.GetPyramidLevels(4), 5);
  EXPECT_TRUE(mosaic.GetCamera(4) == camera);

  // The tables are the mosaic's own copy.
  ASSERT_NE(mosaic.GetPairEqualizations(4), nullptr);
  EXPECT_NE(mosaic.GetPairEqualizations(4), &tables);
  EXPECT_NE(mosaic.GetPairEqualizations(4)->Find(9), tables.Find(9));
  // Replacing the table under key 9 deletes the original. A mosaic sharing it would now read freed
  // memory or a count of 2 instead of 256.
  tables.Set(9, new CtbIndexTable(2, false));
  EXPECT_EQ(mosaic.GetPairEqualizations(4)->Find(9)->GetCount(), 256u);

  // The camera is changed in place through the reference, and wholly by SetCamera.
  mosaic.GetCamera(4).focal = 1000;
  EXPECT_EQ(mosaic.GetCamera(4).focal, 1000);
  mosaic.SetCamera(4, CameraWithFocal(50));
  EXPECT_TRUE(mosaic.GetCamera(4) == CameraWithFocal(50));
}

TEST(CtbMosaicTest, IteratesInAscendingIdOrder) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{30, 0}, {-4, 1}, {12, 2}, {0, 0}}));
  std::string order;
  for (const auto& [id, shot] : *mosaic) order += std::to_string(id) + "/" + std::to_string(shot.group) + " ";
  EXPECT_EQ(order, "-4/1 0/0 12/2 30/0 ");
  EXPECT_EQ(mosaic->GetShotCount(), 4);
  const CtbMosaic& view = *mosaic;
  // LowerBound gives the first shot whose id is not below the argument: of -4, 0, 12 and 30,
  // asking for 1 yields 12, and asking for 31 yields the end.
  EXPECT_EQ((*view.LowerBound(1)).first, 12);
  EXPECT_TRUE(view.LowerBound(31) == view.end());
}

// One set of shots with the answers expected for it. The next group is one above the largest group
// but at least 1, and only shots in groups above 0 count as stitched.
struct GroupCase {
  std::string name;
  std::vector<std::pair<int, int>> shots;  // id, group
  int nextGroup;
  int stitched;
  std::set<int> groups;
};

class MosaicGroupsTest : public testing::TestWithParam<GroupCase> {};

TEST_P(MosaicGroupsTest, CountsAndNumbersGroups) {
  const GroupCase& c = GetParam();
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic(c.shots));
  EXPECT_EQ(mosaic->GetNextGroup(), c.nextGroup);
  EXPECT_EQ(mosaic->CountStitched(), c.stitched);
  // The set starts with a group no shot has, so the comparison fails unless CollectGroups empties
  // it first. Its return value is the next free group, the same as GetNextGroup.
  std::set<int> groups = {99};
  EXPECT_EQ(mosaic->CollectGroups(groups), c.nextGroup);
  EXPECT_EQ(groups, c.groups);
  for (const auto& [id, group] : c.shots) EXPECT_EQ(mosaic->IsStitched(id), group > 0) << "shot " << id;
}

// In the last case the groups 7, 2 and 7 give 8 as the next group, three stitched shots and a set
// of two. The negative case shows that -2 is collected as a group but neither counts as stitched
// nor pulls the next group below 1.
INSTANTIATE_TEST_SUITE_P(
    Groups, MosaicGroupsTest,
    testing::Values(GroupCase{"Empty", {}, 1, 0, {}},
                    GroupCase{"ZeroZeroThree", {{1, 0}, {2, 0}, {3, 3}}, 4, 1, {0, 3}},
                    GroupCase{"AllUnstitched", {{1, 0}, {2, 0}}, 1, 0, {0}},
                    GroupCase{"NegativeGroupsAreNotStitched", {{1, -2}, {2, 0}}, 1, 0, {-2, 0}},
                    GroupCase{"LargestWinsWhateverTheOrder", {{1, 7}, {2, 2}, {3, 7}}, 8, 3, {2, 7}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

TEST(CtbMosaicTest, IsStitchedOfAnAbsentIdIsFalse) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 5}}));
  EXPECT_FALSE(mosaic->IsStitched(2));
  EXPECT_TRUE(mosaic->IsStitched(1));
}

TEST(CtbMosaicTest, RenameGroupMovesOnlyThatGroup) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 2}, {2, 3}, {3, 2}, {4, 0}}));
  mosaic->RenameGroup(2, 5);
  EXPECT_EQ(mosaic->GetGroup(1), 5);
  EXPECT_EQ(mosaic->GetGroup(2), 3);
  EXPECT_EQ(mosaic->GetGroup(3), 5);
  EXPECT_EQ(mosaic->GetGroup(4), 0);
  // Renaming to 0 unstitches the whole group. Shots 1 and 3 leave group 5, so shot 2 in group 3 is
  // the only one still stitched.
  mosaic->RenameGroup(5, 0);
  EXPECT_EQ(mosaic->CountStitched(), 1);
  mosaic->SetGroup(4, 9);
  EXPECT_EQ(mosaic->GetNextGroup(), 10);
}

// Unlinking clears the flag on both sides but leaves the entry, so a pair that was never linked
// can be told from one that was unlinked. Code that asks about links must therefore read the flag
// and not just look for the entry.
TEST(CtbMosaicTest, LinksAreSymmetricAndUnlinkKeepsTheEntries) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}, {2, 1}, {3, 1}}));
  mosaic->Link(1, 2);
  EXPECT_TRUE(mosaic->IsLinked(1, 2));
  EXPECT_TRUE(mosaic->IsLinked(2, 1));
  EXPECT_TRUE(mosaic->HasActiveLink(2));
  EXPECT_FALSE(mosaic->HasActiveLink(3));

  mosaic->Unlink(1, 2);
  EXPECT_FALSE(mosaic->IsLinked(1, 2));
  EXPECT_FALSE(mosaic->IsLinked(2, 1));
  EXPECT_FALSE(mosaic->HasActiveLink(1));
  int entries = 0;
  for (const auto& [id, shot] : *mosaic) {
    entries += static_cast<int>(shot.links.size());
    if (id == 1) {
      EXPECT_EQ(shot.links.count(2), 1u);
    }
    if (id == 2) {
      EXPECT_EQ(shot.links.count(1), 1u);
    }
  }
  // One entry in shot 1 and one in shot 2 survive the unlinking; shot 3 has none yet.
  EXPECT_EQ(entries, 2);

  // Unlink of a pair never linked records the pair, unset, on both sides.
  mosaic->Unlink(3, 1);
  EXPECT_FALSE(mosaic->IsLinked(1, 3));
  mosaic->Link(3, 1);
  EXPECT_TRUE(mosaic->IsLinked(1, 3));
}

TEST(CtbMosaicTest, RemovingAShotDropsEveryLinkToIt) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}, {2, 1}, {3, 1}}));
  mosaic->Link(1, 2);
  // This leaves an unset entry for shot 2 in shot 3. Removing shot 2 must delete such entries as
  // well as the active ones, or a later shot with the same id would inherit them.
  mosaic->Unlink(3, 2);
  mosaic->Link(1, 3);
  EXPECT_TRUE(mosaic->RemoveShot(2));
  EXPECT_FALSE(mosaic->HasShot(2));
  EXPECT_EQ(mosaic->GetShotCount(), 2);
  for (const auto& [id, shot] : *mosaic) EXPECT_EQ(shot.links.count(2), 0u) << "shot " << id;
  EXPECT_TRUE(mosaic->IsLinked(1, 3));
  EXPECT_TRUE(mosaic->IsLinked(3, 1));
}

// The link between the remaining shots must survive, and false tells the caller that nothing was
// removed.
TEST(CtbMosaicTest, RemovingAnAbsentShotChangesNothing) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}, {2, 0}}));
  mosaic->Link(1, 2);
  EXPECT_FALSE(mosaic->RemoveShot(7));
  EXPECT_EQ(mosaic->GetShotCount(), 2);
  EXPECT_TRUE(mosaic->IsLinked(2, 1));
}

// The new shot starts without links, and the entries for id 2 in shots 1 and 3 go too. Otherwise
// the neighbours would claim a link that the replacement knows nothing of.
TEST(CtbMosaicTest, AddingAPresentIdReplacesTheShotAndItsLinks) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}, {2, 1}, {3, 1}}));
  mosaic->Link(1, 2);
  mosaic->Link(2, 3);
  mosaic->AddShot(100, 50, 2, 1, 6, nullptr, 0.5f, 2, CameraWithFocal(42));
  EXPECT_EQ(mosaic->GetShotCount(), 3);
  EXPECT_EQ(mosaic->GetImageWidth(2), 100);
  EXPECT_EQ(mosaic->GetGroup(2), 6);
  EXPECT_EQ(mosaic->GetCamera(2).focal, 42);
  EXPECT_FALSE(mosaic->HasActiveLink(2));
  for (const auto& [id, shot] : *mosaic) EXPECT_EQ(shot.links.count(2), 0u) << "shot " << id;
}

TEST(CtbMosaicTest, ReplacingAShotWithItsOwnTablesKeepsThem) {
  CtbIndexTableMap tables;
  tables.Set(3, new CtbIndexTable(16, true));
  CtbMosaic mosaic;
  mosaic.AddShot(10, 10, 1, 0, 1, &tables, 1.0f, 3, CtbCameraParameters());
  // The argument points into the very shot being replaced, so the tables must be copied before the
  // old shot is destroyed. Freeing first would copy from released memory.
  mosaic.AddShot(10, 10, 1, 0, 1, mosaic.GetPairEqualizations(1), 1.0f, 3, CtbCameraParameters());
  ASSERT_NE(mosaic.GetPairEqualizations(1), nullptr);
  EXPECT_EQ(mosaic.GetPairEqualizations(1)->Find(3)->GetCount(), 16u);
  // The same overlap in the setter: the old tables may be freed only once the new copy exists.
  mosaic.SetPairEqualizations(1, mosaic.GetPairEqualizations(1));
  EXPECT_EQ(mosaic.GetPairEqualizations(1)->Find(3)->GetCount(), 16u);
}

// A null argument removes the shot's tables, and the getter then returns null, as it does for a
// shot added without any.
TEST(CtbMosaicTest, SetPairEqualizationsCopiesOrClears) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}}));
  EXPECT_EQ(mosaic->GetPairEqualizations(1), nullptr);
  CtbIndexTableMap tables;
  tables.Set(2, new CtbIndexTable(8, true));
  mosaic->SetPairEqualizations(1, &tables);
  ASSERT_NE(mosaic->GetPairEqualizations(1), nullptr);
  EXPECT_NE(mosaic->GetPairEqualizations(1)->Find(2), tables.Find(2));
  mosaic->SetPairEqualizations(1, nullptr);
  EXPECT_EQ(mosaic->GetPairEqualizations(1), nullptr);
}

TEST(CtbMosaicTest, AbsentIdsAddNothing) {
  std::unique_ptr<CtbMosaic> mosaic(MakeMosaic({{1, 1}}));
  // One present id is not enough: a link to an absent shot must not leave a one-sided entry in
  // shot 1.
  mosaic->Link(1, 5);
  mosaic->Unlink(5, 1);
  mosaic->SetGroup(5, 3);
  mosaic->SetCamera(5, CameraWithFocal(1));
  mosaic->SetPairEqualizations(5, nullptr);
  EXPECT_FALSE(mosaic->IsLinked(1, 5));
  EXPECT_FALSE(mosaic->IsLinked(5, 1));
  EXPECT_FALSE(mosaic->HasActiveLink(1));
  // An absent id reads as group 0, the same answer as for an unstitched shot, so HasShot is needed
  // to tell the two apart.
  EXPECT_EQ(mosaic->GetGroup(5), 0);
  EXPECT_EQ(mosaic->GetShotCount(), 1);
  EXPECT_TRUE(mosaic->begin() != mosaic->end());
  // Checks for entries of any kind, since the Unlink above would have recorded an unset one if
  // both shots had been present.
  for (const auto& [id, shot] : *mosaic) EXPECT_TRUE(shot.links.empty());
}

}  // namespace
