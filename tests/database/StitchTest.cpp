#include "database/CtbStitch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/CtbBinaryRecord.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"

namespace {

TEST(Stitch, NewStitchDefaults) {
  CtbStitch stitch;
  EXPECT_EQ(stitch.GetShotCount(), 0);
  EXPECT_TRUE(stitch.GetShotIterator().IsDone());
  EXPECT_EQ(*stitch.GetFocal(), 0.0);
  EXPECT_EQ(*stitch.GetDistortion(), 0.0);
  EXPECT_EQ(stitch.focalState, CtbStitch::kFocalFree);
  EXPECT_EQ(stitch.distortionState, CtbStitch::kDistortionFree);
  EXPECT_EQ(stitch.calibrationValue, -1.0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(stitch.horizonRotation[r][c], r == c ? 1.0 : 0.0);
  }
  EXPECT_TRUE(stitch.panoramaCamera == CtbCameraParameters());
  EXPECT_TRUE(stitch.groups.empty());
}

struct GroupCase {
  const char* name;
  std::vector<int> members;
  std::vector<std::pair<int, int>> links;  // links[a][b] = true
  std::map<int, int> expectedGroups;       // member -> group number (0: none)
  std::set<int> expectedGroupSet;
};

class StitchGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(StitchGroups, FollowTheRecordedLinks) {
  const GroupCase& c = GetParam();
  std::map<int, std::unique_ptr<CtbShot>> shots;
  CtbStitch stitch;
  for (int id : c.members) {
    shots[id] = std::make_unique<CtbShot>();
    stitch.members[id] = shots[id].get();
  }
  for (const auto& [a, b] : c.links) stitch.links[a][b] = true;
  stitch.ComputeGroups();
  for (const auto& [id, group] : c.expectedGroups) EXPECT_EQ(shots[id]->GetGroup(), group) << "shot " << id;
  EXPECT_EQ(stitch.groups, c.expectedGroupSet);
  int grouped = 0;
  for (const auto& [id, group] : c.expectedGroups) grouped += group != 0;
  EXPECT_EQ(stitch.CountGroupedShots(), grouped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StitchGroups,
    testing::Values(
        GroupCase{"AloneAndAPair", {5, 7, 9}, {{5, 5}, {7, 9}, {9, 7}}, {{5, 1}, {7, 2}, {9, 2}}, {1, 2}},
        GroupCase{"OneWayLinkLeavesTheSourceOut", {7, 9}, {{7, 9}}, {{7, 0}, {9, 1}}, {1}},
        GroupCase{"UnlinkedMemberUsesUpANumber", {3}, {}, {{3, 0}}, {1}},
        GroupCase{"RingReachesBackToItsStart", {1, 2, 3, 4}, {{1, 2}, {2, 3}, {3, 1}},
                  {{1, 1}, {2, 1}, {3, 1}, {4, 0}}, {1, 2}},
        GroupCase{"SelfLinkedAndLinkedToAnotherIsNotAlone", {2, 4}, {{2, 2}, {2, 4}, {4, 2}},
                  {{2, 1}, {4, 1}}, {1}},
        GroupCase{"TwoSeparatePairs", {1, 2, 3, 4}, {{1, 2}, {2, 1}, {3, 4}, {4, 3}},
                  {{1, 1}, {2, 1}, {3, 2}, {4, 2}}, {1, 2}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(Stitch, ComputeGroupsClearsTheSelfLinkOfAShotStitchedAlone) {
  CtbShot alone;
  CtbStitch stitch;
  stitch.members[5] = &alone;
  stitch.links[5][5] = true;
  stitch.links[8][9] = true;  // links of non-members are kept as recorded
  stitch.ComputeGroups();
  EXPECT_FALSE(stitch.IsLinked(5, 5));
  EXPECT_TRUE(stitch.IsLinked(8, 9));
  EXPECT_FALSE(stitch.IsLinked(9, 8));
  EXPECT_FALSE(stitch.IsLinked(1, 2));
}

TEST(Stitch, ContainsOnlyItsMembers) {
  CtbDatabase database(true);
  auto* member = new CtbShot();
  auto* other = new CtbShot();
  const int memberId = database.AddShot(member, false);
  database.AddShot(other, false);
  CtbStitch stitch;
  stitch.members[memberId] = member;
  EXPECT_TRUE(stitch.ContainsShot(member));
  EXPECT_FALSE(stitch.ContainsShot(other));
  CtbMapIterator<CtbShot*> it = stitch.GetShotIterator();
  ASSERT_FALSE(it.IsDone());
  EXPECT_EQ(it.GetKey(), memberId);
  EXPECT_EQ(it.Current(), member);
}

struct TempStream {
  TempStream() : file(std::tmpfile()) {}
  ~TempStream() {
    if (file) std::fclose(file);
  }
  FILE* file;
};

TEST(Stitch, BinaryDumpReadsBackIntoTheSameDatabase) {
  CtbDatabase database(true);
  auto* a = new CtbShot();
  auto* b = new CtbShot();
  const int idA = database.AddShot(a, false);
  const int idB = database.AddShot(b, false);
  b->SetGroup(3);

  CtbStitch stitch;
  stitch.members[idA] = a;
  stitch.members[idB] = b;
  stitch.links[idA][idB] = true;
  stitch.links[idB][idA] = false;
  stitch.panoramaCamera.focal = 777;
  stitch.focal = 1500.5;
  stitch.distortion = -0.01;
  stitch.focalState = CtbStitch::kFocalFlat;
  stitch.distortionState = CtbStitch::kDistortionFixed;

  TempStream stream;
  ASSERT_NE(stream.file, nullptr);
  ASSERT_TRUE(stitch.WriteBinary(stream.file));
  std::rewind(stream.file);
  CtbStitch copy;
  ASSERT_TRUE(copy.ReadBinary(stream.file, database));
  EXPECT_EQ(copy.members, stitch.members);
  EXPECT_EQ(copy.links, stitch.links);
  EXPECT_EQ(copy.groups, (std::set<int>{3}));
  EXPECT_TRUE(copy.panoramaCamera == stitch.panoramaCamera);
  EXPECT_EQ(copy.focal, 1500.5);
  EXPECT_EQ(copy.distortion, -0.01);
  EXPECT_EQ(copy.focalState, CtbStitch::kFocalFlat);
  EXPECT_EQ(copy.distortionState, CtbStitch::kDistortionFixed);

  // A truncated dump fails.
  std::rewind(stream.file);
  const long size = [&] {
    std::fseek(stream.file, 0, SEEK_END);
    return std::ftell(stream.file);
  }();
  std::rewind(stream.file);
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream.file), bytes.size());
  TempStream shorter;
  std::fwrite(bytes.data(), 1, bytes.size() - 3, shorter.file);
  std::rewind(shorter.file);
  CtbStitch partial;
  EXPECT_FALSE(partial.ReadBinary(shorter.file, database));
}

TEST(Stitch, ADumpOfAnotherVersionIsRefusedAfterItsFirstInt) {
  TempStream stream;
  WriteRecordInt32(stream.file, 2);
  WriteRecordInt32(stream.file, 0);
  std::rewind(stream.file);
  CtbDatabase database(true);
  CtbStitch stitch;
  EXPECT_FALSE(stitch.ReadBinary(stream.file, database));
  EXPECT_EQ(std::ftell(stream.file), 4);
}

}  // namespace
