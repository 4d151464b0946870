// The check after the final adjustment that every placed pair's shared points meet through the
// solved cameras. A shot whose registrations with its neighbours tell different places for it (on a
// repeating texture, or joined by a turn to a view it does not overlap) is left out, with the shots
// the turn search placed from it; a mosaic whose contradictions do not settle is refused; a mosaic
// whose points all agree keeps every shot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "geometry/Rotations.h"
#include "tests/stitch/AutoStitchRig.h"

namespace placedpaircheck {

constexpr double kRadians = 3.14159265358979323846 / 180;
constexpr int kWidth = 640, kHeight = 480;
constexpr double kFocal = 600;
constexpr int kColumns = 3;
constexpr int32_t kShots = 9;

// A pair's registration that put shot b's view of a's points turned by this much (degrees) about
// the vertical from where they lie, and a's view of b's points turned back as far.
struct WrongRegistration {
  int32_t a, b;
  double degrees;
};

struct PairCheckCase {
  const char* name;
  std::vector<WrongRegistration> wrong;
  std::vector<std::pair<int32_t, int32_t>> placedByTurn;  // (shot, placed from)
  bool agreed;
  std::set<int32_t> leftOut;
};

void PrintTo(const PairCheckCase& c, std::ostream* os) { *os << c.name; }

// Three rows of three views, 30 degrees apart across and 25 between the rows: shot k + 1 is row
// k / 3 (the top one first), column k % 3.
CtbCameraParameters TrueCamera(int32_t shot) {
  const int k = shot - 1;
  const double pan = (k % kColumns - 1) * 30 * kRadians, tilt = (1 - k / kColumns) * 25 * kRadians;
  return CtbCameraParameters(kWidth / 2.0, kHeight / 2.0, kFocal, 0, EulerToMatrixZYX(tilt, pan, 0));
}

class PlacedPairCheck : public testing::TestWithParam<PairCheckCase> {};

TEST_P(PlacedPairCheck, LeavesOutTheShotsThePointsContradictOrRefuses) {
  const PairCheckCase& c = GetParam();
  autostitchtest::RecordingAutoStitch computation;
  CqlShotOrientationMap shots;
  for (int32_t id = 1; id <= kShots; ++id) shots[id] = 0;
  computation.shotMap = &shots;
  double focal = kFocal, distortion = 0;
  computation.focal = &focal;
  computation.distortion = &distortion;

  CtbMosaic mosaic;
  for (int32_t id = 1; id <= kShots; ++id) mosaic.AddShot(kWidth, kHeight, id, 0, 1, nullptr, 1.0f, 3, TrueCamera(id));
  // Each shot's points, a grid over its picture, wherever another shot sees them (or a wrong
  // registration says it does).
  for (int32_t owner = 1; owner <= kShots; ++owner) {
    const CtbDisto1Camera lens = TrueCamera(owner).GetCamera();
    int32_t id = computation.FirstPointId(owner);
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 9; ++j, ++id) {
        const CtbVect2<double> p((i + 0.5) * kWidth / 12, (j + 0.5) * kHeight / 9);
        const CtbVect3<double> ray = CtbDisto1Camera::PixelToWorldRay(lens, p);
        for (int32_t other = 1; other <= kShots; ++other) {
          if (other == owner) continue;
          double turn = 0;
          for (const WrongRegistration& w : c.wrong) {
            if (w.a == owner && w.b == other) turn = w.degrees * kRadians;
            if (w.b == owner && w.a == other) turn = -w.degrees * kRadians;
          }
          const CtbMatrix33 axes = TrueCamera(other).rotation * EulerToMatrixZYX(0, turn, 0);
          if (axes.m[6] * ray.x + axes.m[7] * ray.y + axes.m[8] * ray.z <= 0) continue;
          CtbCameraParameters seen = TrueCamera(other);
          seen.rotation = axes;
          const CtbVect2<double> q = seen.GetCamera().Project(ray);
          if (!(q.x >= 0 && q.y >= 0 && q.x < kWidth && q.y < kHeight)) continue;
          computation.matchMap[owner][id] = p;
          computation.matchMap[other][id] = q;
          mosaic.Link(owner, other);
        }
      }
  }
  for (const auto& [shot, from] : c.placedByTurn) computation.placedByTurnFrom[shot] = from;

  EXPECT_EQ(computation.LeaveOutContradictedShots(mosaic), c.agreed);
  if (c.agreed) {
    for (int32_t id = 1; id <= kShots; ++id) EXPECT_EQ(mosaic.IsStitched(id), !c.leftOut.count(id)) << id;
    // No point of a shot left out holds the others any more.
    for (int32_t gone : c.leftOut) {
      EXPECT_FALSE(computation.matchMap.count(gone)) << gone;
      for (const auto& [shot, points] : computation.matchMap)
        for (const auto& [id, position] : points)
          EXPECT_FALSE(id >= computation.FirstPointId(gone) && id < computation.FirstPointId(gone + 1)) << shot;
    }
  }
  computation.shotMap = nullptr;
  computation.focal = nullptr;
  computation.distortion = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacedPairCheck,
    testing::Values(
        PairCheckCase{"EveryPairAgrees", {}, {}, true, {}},
        // Shot 6 (middle right) registered with shot 5 and with shot 2 each at a place of its own,
        // and rightly with shots 3 and 9: its points seen in them contradict each other, and only
        // its leaving settles them.
        PairCheckCase{"AShotRegisteredAtTwoWrongPlacesIsLeftOut", {{6, 5, 9}, {6, 2, -7}}, {}, true, {6}},
        // Shot 7 was placed by the turn search from shot 6: nothing else holds it.
        PairCheckCase{"AShotPlacedByATurnFromOneLeftOutGoesWithIt", {{6, 5, 9}, {6, 2, -7}}, {{7, 6}}, true, {6, 7}},
        // Every row's joins registered at wrong places: more than a quarter of the shots would
        // have to go, and nothing placed can be trusted.
        PairCheckCase{"AMosaicOfContradictionsIsRefused",
                      {{1, 2, 8}, {2, 3, -7}, {4, 5, 6}, {5, 6, -9}, {7, 8, 7}, {8, 9, -8}},
                      {},
                      false,
                      {}}),
    [](const testing::TestParamInfo<PairCheckCase>& info) { return std::string(info.param.name); });

}  // namespace placedpaircheck
