// The lens correction value searched on a pair of shots: the values tried, stopping, and giving back
// every image.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/stitch/CameraSolvingTestRig.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

using namespace solvetest;
using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

// Two overlapping shots in a mosaic, their images with the computation's supplier.
struct Pair {
  explicit Pair(int stopAtQuestion = -1) : computation(stopAtQuestion) {}

  // Flat grey images: every lens value scores alike.
  void AddFlat() {
    Rig rig;
    rig.Add(1, 0, 0);
    rig.Add(2, 25, 0);
    for (int32_t id : {1, 2}) {
      mosaic.AddShot(640, 480, id, 0, 1, nullptr, 1, 2, ParametersOf(rig.truth[id]));
      auto image = std::make_unique<GreyImage>(640, 480, true);
      computation.SetShotImage(id, std::move(image));
    }
  }
  // Colour views of the synthetic world.
  void AddTextured() {
    static const testsupport::SyntheticWorld world(3, 2048);
    for (int32_t id : {1, 2}) {
      testsupport::SceneCamera view;
      view.WithSize(320, 240).WithTurn(id == 1 ? 0 : 20, 0, 0);
      view.focal = 300;
      mosaic.AddShot(320, 240, id, 0, 1, nullptr, 1, 1, testsupport::CameraParametersOf(view));
      computation.SetShotImage(id, world.RenderColour(view));
    }
  }

  Computation computation;
  CtbMosaic mosaic;
};

// The coarse scan tries 0, 0.1, ..., 1.5; with every score equal the first stays best, and the fine
// scan then covers [0, 0.1) in steps of 0.01.
TEST(DistortionCalibration, TriesSixteenCoarseAndTenFineValuesFromZero) {
  Pair pair;
  pair.AddFlat();
  EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 2, ShotPointMap()), 0.0);
  EXPECT_EQ(pair.computation.progress, std::vector<int>(26, 1));
  EXPECT_EQ(pair.computation.questions, 26);
  EXPECT_EQ(pair.computation.imageAcquires, 2);
  EXPECT_EQ(pair.computation.Outstanding(), 0);
  EXPECT_EQ(pair.computation.unknownReleases, 0);
}

struct StopCase {
  std::string name;
  int stopAt;
};

class DistortionCalibrationStop : public testing::TestWithParam<StopCase> {};

TEST_P(DistortionCalibrationStop, AnswersMinusOneAndGivesEveryImageBack) {
  Pair pair(GetParam().stopAt);
  pair.AddFlat();
  EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 2, ShotPointMap()), -1.0);
  EXPECT_EQ(pair.computation.questions, GetParam().stopAt);
  EXPECT_FALSE(pair.computation.AskedAfterStop());
  EXPECT_EQ(int(pair.computation.progress.size()), GetParam().stopAt);
  EXPECT_EQ(pair.computation.imageAcquires, 2);
  EXPECT_EQ(pair.computation.Outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(CameraSolving, DistortionCalibrationStop,
                         testing::Values(StopCase{"AtTheFirstValue", 1}, StopCase{"InTheCoarseScan", 7},
                                         StopCase{"InTheFineScan", 20}, StopCase{"AtTheLastValue", 26}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(DistortionCalibration, AMissingShotOrImageGivesMinusOne) {
  {
    Pair pair;
    pair.AddFlat();
    pair.computation.FailShot(2);
    EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 2, ShotPointMap()), -1.0);
    EXPECT_EQ(pair.computation.Outstanding(), 0);
    EXPECT_EQ(pair.computation.questions, 0);
  }
  {
    Pair pair;
    pair.AddFlat();
    EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 9, ShotPointMap()), -1.0);
    EXPECT_EQ(pair.computation.imageAcquires, 0);
  }
}

// The lens quality places the second shot's points by the first shot's size: shots of two sizes
// cannot be measured.
TEST(DistortionCalibration, ShotsOfDifferentSizesGiveMinusOne) {
  Pair pair;
  pair.AddFlat();
  pair.computation.SetShotImage(2, std::make_unique<GreyImage>(480, 640, true));
  EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 2, ShotPointMap()), -1.0);
  EXPECT_EQ(pair.computation.questions, 0);
  EXPECT_EQ(pair.computation.imageAcquires, 2);
  EXPECT_EQ(pair.computation.Outstanding(), 0);
}

// With no points given, the second shot's corners are found and the values scored at them (a full
// scan registers the pair 52 times; two values show the path and that every image comes back).
TEST(DistortionCalibration, ScoresATexturedPairAtItsOwnCorners) {
  Pair pair(2);
  pair.AddTextured();
  EXPECT_EQ(pair.computation.CalibrateDistortionPair(pair.mosaic, 1, 2, ShotPointMap()), -1.0);
  EXPECT_EQ(pair.computation.progress.size(), 2u);
  EXPECT_EQ(pair.computation.imageAcquires, 2);
  EXPECT_EQ(pair.computation.Outstanding(), 0);
}

}  // namespace
