// Angular distances along the links of a mosaic and the end shots of its chain of stitched shots.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "stitch/CqlStitchingComputationAuto.h"
#include "tests/support/SyntheticScene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A shot of the mosaic looking along pan and tilt (degrees); group 0 leaves it unstitched.
void AddShot(CtbMosaic& mosaic, int id, double pan, double tilt = 0, int group = 1) {
  testsupport::SceneCamera view;
  view.WithTurn(pan, tilt, 0);
  CtbMatrix33 rotation;
  view.Rotation().CopyTo(rotation);
  mosaic.AddShot(640, 480, id, 0, group, nullptr, 1.0f, 3, CtbCameraParameters(320, 240, 500, 0, rotation));
}

void LinkChain(CtbMosaic& mosaic, const std::vector<int>& ids) {
  for (size_t k = 0; k + 1 < ids.size(); ++k) mosaic.Link(ids[k], ids[k + 1]);
}

TEST(AngleBetweenVectors, AnglesAcrossTheRange) {
  struct Case {
    const char* name;
    CtbVect3<double> u, v;
    double expected;
  };
  const double tiny = 1e-9;
  const Case cases[] = {
      {"perpendicular", {1, 0, 0}, {0, 3, 0}, kPi / 2},
      {"parallel, different lengths", {0, 0, 2}, {0, 0, 5}, 0},
      {"opposite", {1, 1, 0}, {-2, -2, 0}, kPi},
      {"sixty degrees", {1, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0}, kPi / 3},
      {"tiny angle", {0, 0, 1}, {std::sin(tiny), 0, std::cos(tiny)}, tiny},
      {"zero vector", {0, 0, 0}, {1, 0, 0}, kPi / 2},
  };
  for (const Case& c : cases) {
    const double angle = CqlStitchingComputationAuto::AngleBetweenVectors(c.u, c.v);
    EXPECT_NEAR(angle, c.expected, std::max(1e-12, c.expected * 1e-6)) << c.name;
  }
}

TEST(AngularDistances, DirectLinksAndChains) {
  CtbMosaic mosaic;
  AddShot(mosaic, 1, 0);
  AddShot(mosaic, 2, 20);
  AddShot(mosaic, 3, 45);
  AddShot(mosaic, 4, 100);  // linked to nothing
  LinkChain(mosaic, {1, 2, 3});
  CqlAngularDistanceTable table;
  CqlStitchingComputationAuto::ComputeAngularDistances(mosaic, table);
  EXPECT_NEAR(table[1][2], 20, 1e-9);
  EXPECT_NEAR(table[2][1], 20, 1e-9);
  EXPECT_NEAR(table[2][3], 25, 1e-9);
  EXPECT_NEAR(table[1][3], 45, 1e-9);
  EXPECT_NEAR(table[3][1], 45, 1e-9);
  for (int id : {1, 2, 3, 4}) EXPECT_EQ(table[id][id], 0.0);
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(table[id][4], -1.0);
    EXPECT_EQ(table[4][id], -1.0);
  }
  EXPECT_EQ(table.size(), 4u);
  for (const auto& [id, row] : table) EXPECT_EQ(row.size(), 4u);
}

TEST(AngularDistances, RingTakesTheShorterWayRound) {
  CtbMosaic mosaic;
  for (int k = 0; k < 6; ++k) AddShot(mosaic, k + 1, 60.0 * k);
  LinkChain(mosaic, {1, 2, 3, 4, 5, 6, 1});
  CqlAngularDistanceTable table;
  CqlStitchingComputationAuto::ComputeAngularDistances(mosaic, table);
  EXPECT_NEAR(table[1][6], 60, 1e-9);
  EXPECT_NEAR(table[1][5], 120, 1e-9);
  EXPECT_NEAR(table[1][4], 180, 1e-9);
  EXPECT_NEAR(table[2][6], 120, 1e-9);
  EXPECT_NEAR(table[3][6], 180, 1e-9);
}

TEST(AngularDistances, ShortcutIsPreferredOverALongerChain) {
  CtbMosaic mosaic;
  AddShot(mosaic, 1, 0);
  AddShot(mosaic, 2, 30);
  AddShot(mosaic, 3, 60, 40);
  AddShot(mosaic, 4, 50);
  LinkChain(mosaic, {1, 2, 3, 4});
  mosaic.Link(2, 4);
  CqlAngularDistanceTable table;
  CqlStitchingComputationAuto::ComputeAngularDistances(mosaic, table);
  EXPECT_NEAR(table[1][4], 50, 1e-9);  // 30 + 20 through 2, not through the tilted shot 3
}

TEST(AngularDistances, LinkedShotsLookingTheSameWayCountAsUnlinked) {
  CtbMosaic mosaic;
  AddShot(mosaic, 1, 10);
  AddShot(mosaic, 2, 10);
  AddShot(mosaic, 3, 40);
  LinkChain(mosaic, {1, 2, 3});
  CqlAngularDistanceTable table;
  CqlStitchingComputationAuto::ComputeAngularDistances(mosaic, table);
  EXPECT_EQ(table[1][2], 0.0);
  EXPECT_NEAR(table[2][3], 30, 1e-9);
  EXPECT_EQ(table[1][3], -1.0);
}

TEST(EndShots, EndsOfChainsRingsAndSmallMosaics) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> shots;  // id, pan; every shot stitched unless listed below
    std::vector<int> unstitched;
    std::vector<std::vector<int>> chains;
    std::vector<int> ends;
  };
  const Case cases[] = {
      {"chain of five", {{1, 0}, {2, 30}, {3, 60}, {4, 90}, {5, 120}}, {}, {{1, 2, 3, 4, 5}}, {5, 1}},
      {"chain entered in the middle", {{1, 60}, {2, 30}, {3, 0}, {4, 90}}, {}, {{3, 2, 1, 4}}, {4, 3}},
      {"ring of six", {{1, 0}, {2, 60}, {3, 120}, {4, 180}, {5, 240}, {6, 300}}, {}, {{1, 2, 3, 4, 5, 6, 1}}, {4, 1}},
      {"one stitched shot", {{2, 0}, {5, 30}, {7, 60}}, {2, 7}, {}, {2}},
      {"two stitched and a lower unstitched", {{1, 0}, {3, 30}, {4, 60}}, {1}, {{3, 4}}, {1, 3}},
      {"nothing stitched", {{4, 0}, {6, 30}}, {4, 6}, {}, {4}},
      {"empty mosaic", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    CtbMosaic mosaic;
    for (const auto& [id, pan] : c.shots) {
      const bool stitched = std::find(c.unstitched.begin(), c.unstitched.end(), id) == c.unstitched.end();
      AddShot(mosaic, id, pan, 0, stitched ? 1 : 0);
    }
    for (const auto& chain : c.chains) LinkChain(mosaic, chain);
    CqlAngularDistanceTable table;
    CqlEndShotList ends{99};  // ends are appended
    CqlStitchingComputationAuto::FindEndShots(mosaic, table, ends);
    std::vector<int> expected{99};
    expected.insert(expected.end(), c.ends.begin(), c.ends.end());
    EXPECT_EQ(ends, expected) << c.name;
    EXPECT_EQ(table.size(), c.shots.size()) << c.name;
  }
}

}  // namespace
