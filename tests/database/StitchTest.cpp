#include "database/CtbStitch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/CtbBinaryRecord.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "geometry/CtbMatrix33.h"
#include "tests/support/TempFolder.h"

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

// Groups as first written: the transitive closure of the links among the members by three nested
// loops over them, then groups from the smallest unassigned member along the closed links.
std::map<int, int> GroupsByClosure(const std::vector<int>& memberIds, CtbStitch::LinkMap links,
                                   std::map<int, int> groupOf, std::set<int>& groupSet) {
  std::set<int> members(memberIds.begin(), memberIds.end());
  int group = 1;
  std::set<int> unassigned;
  for (int k : members) {
    bool self = false, other = false;
    for (const auto& [j, linked] : links[k]) {
      if (linked) (j == k ? self : other) = true;
    }
    if (self && !other) {
      links[k][k] = false;
      groupSet.insert(group);
      groupOf[k] = group++;
    } else {
      unassigned.insert(k);
    }
  }
  for (int i : members)
    for (int k : members)
      for (int j : members) links[j][k] = links[j][k] || (links[j][i] && links[i][k]);
  while (!unassigned.empty()) {
    const int f = *unassigned.begin();
    for (const auto& [x, linked] : links[f]) {
      if (!linked || members.count(x) == 0) continue;
      groupOf[x] = group;
      unassigned.erase(x);
    }
    unassigned.erase(f);
    groupSet.insert(group++);
  }
  return groupOf;
}

TEST(Stitch, ComputeGroupsAgreesWithTheTransitiveClosureOnRandomLinks) {
  uint32_t state = 99;
  const auto random = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int count = 1 + static_cast<int>(random(12));
    const int density = 1 + static_cast<int>(random(4));
    std::vector<int> ids;
    std::map<int, std::unique_ptr<CtbShot>> shots;
    CtbStitch stitch;
    std::map<int, int> before;
    for (int i = 0; i < count; ++i) {
      const int id = 3 * i + static_cast<int>(random(3));
      ids.push_back(id);
      shots[id] = std::make_unique<CtbShot>();
      shots[id]->SetGroup(static_cast<int>(random(3)) * 10);  // groups from an earlier computation
      before[id] = shots[id]->GetGroup();
      stitch.members[id] = shots[id].get();
    }
    for (int a : ids) {
      for (int b : ids) {
        if (static_cast<int>(random(12)) < density) stitch.links[a][b] = random(5) != 0;
      }
      if (random(6) == 0) stitch.links[a][1000 + a] = true;  // a link to a shot outside the stitch
    }
    std::set<int> expectedSet;
    const std::map<int, int> expected = GroupsByClosure(ids, stitch.links, before, expectedSet);
    CtbStitch::LinkMap expectedLinks = stitch.links;
    for (int id : ids) {
      bool self = false, other = false;
      for (const auto& [j, linked] : expectedLinks[id]) {
        if (linked) (j == id ? self : other) = true;
      }
      if (self && !other) expectedLinks[id][id] = false;
    }
    stitch.ComputeGroups();
    for (int id : ids) EXPECT_EQ(shots[id]->GetGroup(), expected.at(id)) << "shot " << id;
    EXPECT_EQ(stitch.groups, expectedSet);
    for (int a : ids) {
      for (int b : ids) EXPECT_EQ(stitch.IsLinked(a, b), expectedLinks[a][b]) << a << "->" << b;
    }
  }
}

TEST(Stitch, ComputeGroupsOfALongBackwardChainEndsInTheLastGroup) {
  // A chain backwards, n -> n-1 -> ... -> 1: no member reaches one above it, so every member starts a
  // group that takes all below it, and the last of them, started by n, keeps them all.
  constexpr int kCount = 3000;
  std::vector<std::unique_ptr<CtbShot>> shots;
  CtbStitch stitch;
  for (int id = 1; id <= kCount; ++id) {
    shots.push_back(std::make_unique<CtbShot>());
    stitch.members[id] = shots.back().get();
    if (id > 1) stitch.links[id][id - 1] = true;
  }
  stitch.ComputeGroups();
  for (int id = 1; id < kCount; ++id) ASSERT_EQ(shots[id - 1]->GetGroup(), kCount) << id;
  EXPECT_EQ(shots[kCount - 1]->GetGroup(), 0);
  EXPECT_EQ(stitch.groups.size(), static_cast<size_t>(kCount));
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


// Runs the independent reader of the database's dumps (tests/database/dump_reader.py) on a file.
std::string ReadDumpIndependently(const std::string& kind, const std::string& path, int* status) {
  const std::string script = std::string(VELQUIN_SOURCE_DIR) + "/tests/database/dump_reader.py";
  return testsupport::RunCommand("python3 '" + script + "' " + kind + " '" + path + "' 2>&1", status);
}

TEST(Stitch, BinaryDumpIsReadByAnIndependentReader) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
  CtbDatabase database(true);
  auto* a = new CtbShot();
  auto* b = new CtbShot();
  ASSERT_TRUE(database.InsertShot(a, (1 << 24) | 3, false));
  ASSERT_TRUE(database.InsertShot(b, (1 << 24) | 9, false));
  CtbStitch stitch;
  stitch.members[3] = a;
  stitch.members[9] = b;
  stitch.links[3][9] = true;
  stitch.links[3][3] = false;
  stitch.links[9][3] = true;
  stitch.panoramaCamera.focal = 812.5;
  stitch.panoramaCamera.distortion = -0.03125;
  stitch.panoramaCamera.aspect = 1.25;
  stitch.panoramaCamera.rotation = CtbMatrix33(0, -1, 0, 1, 0, 0, 0, 0, 1);
  stitch.panoramaCamera.centre = CtbVect3<double>(1.5, -2, 0.25);
  stitch.panoramaCamera.principalX = 320.5;
  stitch.panoramaCamera.principalY = 240.75;
  stitch.panoramaCamera.flag = true;
  stitch.focal = 1500.5;
  stitch.distortion = -0.01;
  stitch.focalState = CtbStitch::kFocalFlat;
  stitch.distortionState = CtbStitch::kDistortionFixed;
  testsupport::TempFolder folder;
  const std::string path = folder.File("stitch.bin");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const bool written = stitch.WriteBinary(file);
  ASSERT_EQ(std::fclose(file), 0);
  ASSERT_TRUE(written);

  int status = -1;
  const std::string fields = ReadDumpIndependently("stitch", path, &status);
  ASSERT_EQ(status, 0) << fields;
  EXPECT_EQ(fields,
            "version 1\n"
            "member 3 16777219\n"
            "member 9 16777225\n"
            "link 3 3 0\n"
            "link 3 9 1\n"
            "link 9 3 1\n"
            "camera 812.5 -0.03125 1.25 0.0 -1.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 1.5 -2.0 0.25 320.5 240.75 1\n"
            "focal 1500.5\n"
            "distortion -0.01\n"
            "focal-state 2\n"
            "distortion-state 1\n");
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
