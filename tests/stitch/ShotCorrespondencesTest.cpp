// The correspondences gathered once for the camera solves of a lens search: which pairs and points
// they hold, the camera rays kept per lens, and the solves and residuals over them, which must give
// exactly what walking the point maps gives, on one core or on all of them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "core/CtbThreadPool.h"
#include "geometry/CameraGeometry.h"
#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlShotCorrespondences.h"
#include "tests/stitch/CameraSolvingTestRig.h"

namespace {

using namespace solvetest;

// A full turn of 9 shots, tilted a little up and down, linked where they overlap, with the lens and
// the rotations a little off what made the (noisy) matches; the lens's principal point `offset`
// pixels from the middle of the image, where the mosaic's cameras start it.
void BuildRing(Rig& rig, MatchMap& matches, CtbVect2<double> offset = CtbVect2<double>(0, 0)) {
  rig.directions = SphereDirections(2500);
  for (int i = 0; i < 9; ++i) {
    testsupport::SyntheticCamera& c = rig.Add(3 + 2 * i, 40.0 * i, (i % 3) * 4.0, 430, 0.03, i % 2);
    c.cx += offset.x;
    c.cy += offset.y;
  }
  matches = WithNoise(rig.Matches(), 1.0, 12345);
  rig.FillMosaic(matches);
  for (auto [id, shot] : rig.mosaic) {
    shot.camera.focal = 455;
    shot.camera.distortion = 0.01;
    shot.camera.principalX = rig.width / 2.0;
    shot.camera.principalY = rig.height / 2.0;
    shot.camera.rotation = RotationOf(0.2 * (id % 5), -0.3, 0.1) * shot.camera.rotation;
  }
}

// Everything the solves write, bit for bit.
std::map<int32_t, CtbCameraParameters> CamerasOf(const CtbMosaic& mosaic) {
  std::map<int32_t, CtbCameraParameters> cameras;
  for (const auto& [id, shot] : mosaic) cameras.emplace(id, shot.camera);
  return cameras;
}

// Runs `body` with the pool at `threads` threads, every step of the solves spread over them however
// small, then puts the pool and the limits back.
template <class Body>
void WithThreads(int threads, Body body) {
  CtbThreadPool::Instance().SetThreadCount(threads);
  SetSerialWorkScale(0);
  body();
  SetSerialWorkScale(1);
  CtbThreadPool::Instance().SetThreadCount(0);
}

TEST(ShotCorrespondences, HoldTheSharedPointsOfLinkedPairsInIdOrder) {
  Rig rig;
  for (int32_t id : {1, 2, 3}) rig.Add(id, 0, 0);
  rig.mosaic.AddShot(640, 480, 1, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[1]));
  rig.mosaic.AddShot(640, 480, 2, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[2]));
  rig.mosaic.AddShot(640, 480, 3, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[3]));
  rig.mosaic.Link(1, 2);
  rig.mosaic.Link(2, 3);
  MatchMap matches;
  matches[1] = {{5, {1, 1}}, {7, {2, 2}}, {9, {3, 3}}, {11, {4, 4}}};
  matches[2] = {{4, {10, 10}}, {7, {20, 20}}, {11, {40, 40}}, {12, {50, 50}}};
  matches[3] = {{5, {100, 100}}, {12, {500, 500}}};
  matches[8] = {{7, {0, 0}}};  // no such shot

  const CqlShotCorrespondences all(rig.mosaic, matches);
  EXPECT_EQ(all.Shots(), (std::vector<int32_t>{1, 2, 3}));
  // 1 and 3 share point 5 but are not linked.
  ASSERT_EQ(all.Pairs().size(), 2u);
  EXPECT_EQ(all.PairAt(0, 2), nullptr);
  EXPECT_EQ(all.PairAt(1, 0), nullptr);
  const CqlShotCorrespondences::Pair* p12 = all.PairAt(0, 1);
  const CqlShotCorrespondences::Pair* p23 = all.PairAt(1, 2);
  ASSERT_TRUE(p12 != nullptr && p23 != nullptr);
  EXPECT_EQ(&all.Pairs()[0], p12);
  // Only the points some pair uses are kept: 7 and 11 of shot 1; 7, 11 and 12 of shot 2; 12 of shot 3.
  EXPECT_EQ(all.Pixels(0), (std::vector<CtbVect2<double>>{{2, 2}, {4, 4}}));
  EXPECT_EQ(all.Pixels(1), (std::vector<CtbVect2<double>>{{20, 20}, {40, 40}, {50, 50}}));
  EXPECT_EQ(all.Pixels(2), (std::vector<CtbVect2<double>>{{500, 500}}));
  EXPECT_EQ(p12->firstPoints, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(p12->secondPoints, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(p23->firstPoints, (std::vector<uint32_t>{2}));
  EXPECT_EQ(p23->secondPoints, (std::vector<uint32_t>{0}));

  // A list of shots in an order of its own: positions follow the list.
  const CqlShotCorrespondences listed(rig.mosaic, {3, 2}, matches);
  EXPECT_EQ(listed.PositionOf(3), 0);
  EXPECT_EQ(listed.PositionOf(1), -1);
  ASSERT_EQ(listed.Pairs().size(), 1u);
  EXPECT_EQ(listed.Pixels(0), (std::vector<CtbVect2<double>>{{500, 500}}));
  EXPECT_EQ(listed.Pixels(1), (std::vector<CtbVect2<double>>{{50, 50}}));

  // Every point is scored unless named as holding shots only; those stay in their pairs.
  EXPECT_TRUE(p12->Scored(0) && p12->Scored(1) && p23->Scored(0));
  const PointIdSet heldOnly{11, 5};
  const CqlShotCorrespondences held(rig.mosaic, matches, &heldOnly);
  ASSERT_EQ(held.Pairs().size(), 2u);
  const CqlShotCorrespondences::Pair* h12 = held.PairAt(0, 1);
  const CqlShotCorrespondences::Pair* h23 = held.PairAt(1, 2);
  ASSERT_TRUE(h12 != nullptr && h23 != nullptr);
  EXPECT_EQ(h12->firstPoints, p12->firstPoints);
  EXPECT_TRUE(h12->Scored(0));
  EXPECT_FALSE(h12->Scored(1));
  EXPECT_TRUE(h23->Scored(0));
}

TEST(ShotCorrespondences, BalancedChunksRunEveryItemOnce) {
  for (const double serialBelow : {0.0, 1e12}) {
    WithThreads(4, [&] {
      std::vector<int> runs(37, 0);
      RunInBalancedChunks(37, [](int i) { return double(i % 5); }, serialBelow, [&](int i) { ++runs[size_t(i)]; });
      EXPECT_EQ(runs, std::vector<int>(37, 1)) << serialBelow;
    });
  }
  RunInBalancedChunks(0, [](int) { return 1.0; }, 0, [](int) { FAIL(); });
}

// The rays two pixels at a time are those of the plain form, bit for bit, for any count (an odd last
// pixel included), lens and pixel, beyond the image and at its centre, and not-a-number alike.
TEST(ShotCorrespondences, RaysInPairsAreThePlainRaysBitForBit) {
  std::vector<CtbVect2<double>> pixels;
  for (double y : {-35.5, 0.0, 17.25, 239.25, 479.5, 2210.0})
    for (double x : {-800.0, 0.0, 1.0 / 3, 321.5, 639.9, 1e6}) pixels.emplace_back(x, y);
  pixels.emplace_back(std::numeric_limits<double>::quiet_NaN(), 3.0);
  pixels.emplace_back(5.0, std::numeric_limits<double>::infinity());
  struct Lens {
    double cx, cy, aspect, focal, k;
  };
  const Lens lenses[] = {{321.5, 239.25, 1.07, 1234.567, 0.0},
                         {320, 240, 1, 430, 0.08},
                         {300.25, 251.5, 0.93, 11.5, -0.3},
                         {0, 0, 1, 4321.125, 4.5}};
  for (const Lens& lens : lenses)
    for (size_t count = 0; count <= pixels.size(); ++count) {
      std::vector<CtbVect3<double>> plain(count), paired(count);
      PixelsToUnitRays({lens.cx, lens.cy}, lens.aspect, lens.focal, lens.k, pixels.data(), count, plain.data());
      PixelsToUnitRaysInPairs({lens.cx, lens.cy}, lens.aspect, lens.focal, lens.k, pixels.data(), count,
                              paired.data());
      if (count == 0) continue;
      ASSERT_EQ(std::memcmp(plain.data(), paired.data(), count * sizeof(CtbVect3<double>)), 0)
          << lens.focal << " " << count;
    }
}

TEST(ShotCorrespondences, RaysFollowTheLensOfEachShot) {
  Rig rig;
  MatchMap matches;
  BuildRing(rig, matches);
  CqlShotCorrespondences correspondences(rig.mosaic, matches);
  const auto expectRaysOfCameras = [&] {
    for (int s = 0; s < correspondences.ShotCount(); ++s) {
      const CtbDisto1Camera camera = rig.mosaic.GetCamera(correspondences.Shots()[size_t(s)]).GetCamera();
      const std::vector<CtbVect2<double>>& pixels = correspondences.Pixels(s);
      ASSERT_EQ(correspondences.Rays(s).size(), pixels.size());
      for (size_t k = 0; k < pixels.size(); ++k)
        ASSERT_EQ(correspondences.Rays(s)[k], CtbDisto1Camera::PixelToCameraRay(camera, pixels[k])) << s << " " << k;
    }
  };
  WithThreads(4, [&] { correspondences.UpdateRays(rig.mosaic); });
  expectRaysOfCameras();
  // A new lens on one shot, a new rotation on another (rays in the camera do not turn with it).
  rig.mosaic.GetCamera(5).distortion = 0.2;
  rig.mosaic.GetCamera(7).focal = 610;
  rig.mosaic.GetCamera(9).rotation = RotationOf(3, 4, 5);
  correspondences.UpdateRays(rig.mosaic);
  expectRaysOfCameras();
}

// The residuals are the sums of the world-ray gaps of each shot's correspondences, walked pair by
// pair in ascending ids: exactly, not nearly, whatever the thread count.
TEST(ShotCorrespondences, ResidualsOverAllCoresAreThePlainSumsOfTheRayGaps) {
  Rig rig;
  MatchMap matches;
  BuildRing(rig, matches);
  std::vector<int32_t> ids;
  for (const auto& [id, shot] : rig.mosaic) ids.push_back(id);
  std::vector<double> expected(ids.size(), 0.0);
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) {
      if (!rig.mosaic.IsLinked(ids[i], ids[j])) continue;
      const CtbDisto1Camera a = rig.mosaic.GetCamera(ids[i]).GetCamera();
      const CtbDisto1Camera b = rig.mosaic.GetCamera(ids[j]).GetCamera();
      for (const auto& [id, pixel] : matches.at(ids[i])) {
        const auto other = matches.at(ids[j]).find(id);
        if (other == matches.at(ids[j]).end()) continue;
        const CtbVect3<double> gap =
            CtbDisto1Camera::PixelToWorldRay(a, pixel) - CtbDisto1Camera::PixelToWorldRay(b, other->second);
        const double e = std::sqrt(gap.Dot(gap));
        expected[i] += e;
        expected[j] += e;
      }
    }
  for (int threads : {1, 4}) {
    WithThreads(threads, [&] {
      Computation computation;
      std::vector<double> residuals;
      computation.ComputeAlignmentResiduals(rig.mosaic, residuals, matches);
      EXPECT_EQ(residuals, expected) << threads;
      CqlShotCorrespondences correspondences(rig.mosaic, matches);
      computation.ComputeAlignmentResiduals(rig.mosaic, residuals, correspondences);
      EXPECT_EQ(residuals, expected) << threads;
    });
  }
}

// The whole adjustment (many trials, each re-solving the ring's rotations from its pairs) on one core
// and on several gives the same cameras, bit for bit; so does a group solve with its shots listed in
// an order of their own.
TEST(ShotCorrespondences, AdjustmentOverAllCoresGivesTheOneThreadCameras) {
  std::map<int32_t, CtbCameraParameters> adjusted[2], group[2];
  for (int run = 0; run < 2; ++run) {
    WithThreads(run == 0 ? 1 : 4, [&] {
      Rig rig;
      MatchMap matches;
      BuildRing(rig, matches);
      Computation computation;
      std::vector<int32_t> reversed;
      for (const auto& [id, shot] : rig.mosaic) reversed.insert(reversed.begin(), id);
      const std::map<int32_t, CtbCameraParameters> before = CamerasOf(rig.mosaic);
      ASSERT_TRUE(computation.SolveGroupRotations(rig.mosaic, reversed, rig.truth[3].rotation, matches));
      group[run] = CamerasOf(rig.mosaic);
      for (const auto& [id, camera] : before) rig.mosaic.SetCamera(id, camera);
      bool done = false;
      ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, done), kStitchSuccess);
      adjusted[run] = CamerasOf(rig.mosaic);
      EXPECT_NEAR(rig.mosaic.GetCamera(3).focal, 430, 1);
    });
  }
  EXPECT_EQ(group[0], group[1]);
  EXPECT_EQ(adjusted[0], adjusted[1]);
}

// The same with the lens centre off the middle, which the adjustment then solves as well.
TEST(ShotCorrespondences, AdjustmentOfTheLensCentreOverAllCoresGivesTheOneThreadCameras) {
  std::map<int32_t, CtbCameraParameters> adjusted[2];
  for (int run = 0; run < 2; ++run) {
    WithThreads(run == 0 ? 1 : 4, [&] {
      Rig rig;
      MatchMap matches;
      BuildRing(rig, matches, CtbVect2<double>(7, -5));
      Computation computation;
      bool done = false;
      ASSERT_EQ(computation.AdjustMosaic(rig.mosaic, true, true, matches, done), kStitchSuccess);
      adjusted[run] = CamerasOf(rig.mosaic);
      EXPECT_NEAR(rig.mosaic.GetCamera(3).principalX, 327, 0.5);
      EXPECT_NEAR(rig.mosaic.GetCamera(3).principalY, 235, 0.5);
    });
  }
  EXPECT_EQ(adjusted[0], adjusted[1]);
}

}  // namespace
