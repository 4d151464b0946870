// Levelling the mosaic layout, judged on synthetic rows of shots whose whole set leans by known
// angles: the levelled view must bring the shots' top corners to one elevation and their bottom
// corners to another, in the output the orientation type asks for.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneMatrix;

class AutoComputation : public CqlStitchingComputationAuto,
                        public testsupport::RecordingProgress,
                        public testsupport::FakeImageSource {};

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A row of shots that all lean together. Upright rows turn about the vertical axis (y); sideways
// rows, shot with the camera on its side, turn about the camera's x axis. The lean is the turn that
// a level view must undo: about x by `tilt` and about z by `roll` for an upright row, about y by
// `tilt` and about z by `roll` for a sideways one.
struct LeaningRow {
  bool sideways = false;
  double tilt = 0;
  double roll = 0;
  double focal = 700;
  std::vector<double> turns = {-1.0, -0.5, 0.0, 0.5, 1.0};  // radians, one shot each

  // Camera to world of each shot.
  std::vector<SceneMatrix> CameraToWorld() const {
    const SceneMatrix lean = sideways ? SceneMatrix::RotationY(-tilt) * SceneMatrix::RotationZ(-roll)
                                      : SceneMatrix::RotationX(-tilt) * SceneMatrix::RotationZ(-roll);
    std::vector<SceneMatrix> out;
    for (double turn : turns) out.push_back(lean * (sideways ? SceneMatrix::RotationX(turn) : SceneMatrix::RotationY(turn)));
    return out;
  }

  void Fill(CtbMosaic& mosaic) const {
    int id = 3;
    for (const SceneMatrix& c : CameraToWorld()) {
      CtbCameraParameters camera;
      camera.focal = focal;
      camera.principalX = kWidth / 2.0;
      camera.principalY = kHeight / 2.0;
      c.Transpose().CopyTo(camera.rotation);
      mosaic.AddShot(kWidth, kHeight, id, 0, 1, nullptr, 1.0f, 1, camera);
      id += 2;
    }
  }

  // The elevation of each shot's corners in the output of the view `rotation`, by corner: out[k][i]
  // is corner k of shot i, the corners in the order top-left, top-right, bottom-right, bottom-left.
  std::vector<std::vector<double>> CornerElevations(const CtbMatrix33& rotation) const {
    const double corners[4][2] = {{0, 0}, {kWidth - 1, 0}, {kWidth - 1, kHeight - 1}, {0, kHeight - 1}};
    SceneMatrix view;
    std::copy(rotation.m, rotation.m + 9, view.m);
    std::vector<std::vector<double>> out(4);
    for (const SceneMatrix& c : CameraToWorld()) {
      for (int k = 0; k < 4; ++k) {
        const double ray[3] = {(corners[k][0] - kWidth / 2.0) / focal, (corners[k][1] - kHeight / 2.0) / focal, 1};
        double world[3], output[3];
        c.Apply(ray, world);
        view.Apply(world, output);
        const double n = std::sqrt(output[0] * output[0] + output[1] * output[1] + output[2] * output[2]);
        out[k].push_back(std::asin(output[1] / n));
      }
    }
    return out;
  }

  // Radians between the highest and the lowest output elevation of one corner over all shots, for
  // the corner where they lie furthest apart: 0 when the panorama's edges run level in the output.
  double HorizonScatter(const CtbMatrix33& rotation) const {
    double scatter = 0;
    for (const std::vector<double>& e : CornerElevations(rotation))
      scatter = std::max(scatter, *std::max_element(e.begin(), e.end()) - *std::min_element(e.begin(), e.end()));
    return scatter;
  }
};

// The turn each orientation type puts in front of the levelled view.
SceneMatrix OrientationTurn(int type) {
  switch (type) {
    case 1: return {{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    case 2: return {{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    case 3: return {{-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    default: return {};
  }
}

CtbMatrix33 ToMatrix(const SceneMatrix& m) {
  CtbMatrix33 out;
  m.CopyTo(out);
  return out;
}

double LargestGap(const CtbMatrix33& a, const CtbMatrix33& b) {
  double gap = 0;
  for (int i = 0; i < 9; ++i) gap = std::max(gap, std::fabs(a.m[i] - b.m[i]));
  return gap;
}

struct LevelCase {
  std::string name;
  int orientationType;
  double tilt;
  double roll;
  // Start view: turns about x, y and z applied as Rz Ry Rx (only the heading may matter).
  double startX = 0, startZ = 0;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LevelsLeaningRows : public testing::TestWithParam<LevelCase> {};

// The leans lie on the search grid, so the level view is found exactly: the horizon comes level to
// rounding, and the result is the stated turn of the orientation type in front of the view that
// undoes the lean.
TEST_P(LevelsLeaningRows, HorizonComesLevelUnderTheStatedTurn) {
  const LevelCase& c = GetParam();
  LeaningRow row;
  row.sideways = c.orientationType == 1 || c.orientationType == 2;
  row.tilt = c.tilt;
  row.roll = c.roll;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  ASSERT_GT(row.HorizonScatter(CtbMatrix33::Identity()), 0.05) << "the row must lean to begin with";

  AutoComputation computation;
  CtbMatrix33 rotation = ToMatrix(SceneMatrix::RotationZ(c.startZ) * SceneMatrix::RotationX(c.startX));
  computation.ComputeMosaicLayout(mosaic, rotation, c.orientationType, false);

  EXPECT_LT(row.HorizonScatter(rotation), 1e-9);
  const SceneMatrix undoLean = row.sideways ? SceneMatrix::RotationZ(c.roll) * SceneMatrix::RotationY(c.tilt)
                                            : SceneMatrix::RotationZ(c.roll) * SceneMatrix::RotationX(c.tilt);
  EXPECT_LT(LargestGap(rotation, ToMatrix(OrientationTurn(c.orientationType) * undoLean)), 1e-9);
  EXPECT_EQ(computation.imageAcquires, 0);
}

INSTANTIATE_TEST_SUITE_P(
    MosaicLayout, LevelsLeaningRows,
    testing::Values(LevelCase{"Upright", 0, 0.12, -0.07}, LevelCase{"HalfTurn", 3, -0.2, 0.15},
                    LevelCase{"QuarterTurn", 1, 0.08, 0.1}, LevelCase{"QuarterTurnBack", 2, -0.1, -0.3},
                    LevelCase{"UprightFromATiltedAndRolledStart", 0, 0.05, 0.2, 0.3, -0.25},
                    LevelCase{"RollAtTheLowestAcceptedValue", 0, 0.1, -0.49},
                    LevelCase{"TiltOneStepInsideTheRange", 0, -0.34, 0.02}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST(MosaicLayout, LeanBetweenGridValuesIsLevelledToWithinTheGrid) {
  LeaningRow row;
  row.tilt = 0.1234;
  row.roll = -0.0567;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  AutoComputation computation;
  CtbMatrix33 rotation;
  computation.ComputeMosaicLayout(mosaic, rotation, 0, false);

  // Half a grid step off in both angles at most, which leaves the horizon level within about half
  // a degree across two radians of panorama.
  const SceneMatrix truth = SceneMatrix::RotationZ(row.roll) * SceneMatrix::RotationX(row.tilt);
  EXPECT_LT(LargestGap(rotation, ToMatrix(truth)), 0.008);
  EXPECT_LT(row.HorizonScatter(rotation), 0.01);
  EXPECT_GT(row.HorizonScatter(CtbMatrix33::Identity()), 0.1);
}

struct UnchangedCase {
  std::string name;
  double tilt;
  double roll;
};

void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }

class KeepsTheRotation : public testing::TestWithParam<UnchangedCase> {};

// A lean at or beyond the edge of the search grid cannot be told from a lean the grid cuts short:
// the view is left as the caller had it.
TEST_P(KeepsTheRotation, WhenTheBestAngleIsOnTheEdgeOfTheGrid) {
  LeaningRow row;
  row.tilt = GetParam().tilt;
  row.roll = GetParam().roll;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  AutoComputation computation;
  const CtbMatrix33 start = ToMatrix(SceneMatrix::RotationY(0.0) * SceneMatrix::RotationX(0.01));
  CtbMatrix33 rotation = start;
  computation.ComputeMosaicLayout(mosaic, rotation, 0, false);
  EXPECT_EQ(rotation, start);
}

INSTANTIATE_TEST_SUITE_P(MosaicLayout, KeepsTheRotation,
                         testing::Values(UnchangedCase{"TiltAboveTheRange", 0.4, 0.0},
                                         UnchangedCase{"TiltBelowTheRange", -0.45, 0.1},
                                         UnchangedCase{"TiltOnTheLastValueTried", 0.34, 0.0},
                                         UnchangedCase{"TiltOnTheFirstValueTried", -0.35, 0.0},
                                         UnchangedCase{"RollOnTheFirstValueTried", 0.1, -0.5},
                                         UnchangedCase{"RollBeyondTheRange", 0.0, 0.7}),
                         [](const testing::TestParamInfo<UnchangedCase>& info) { return info.param.name; });

// Scanned documents: a practically infinite focal length, where the search keeps to a hair's
// breadth of tilt but still finds the roll of a skewed page.
TEST(MosaicLayout, DocumentModeFindsTheRollWithinAHairOfTilt) {
  LeaningRow row;
  row.focal = 20000;
  row.turns = {-0.03, -0.015, 0.0, 0.015, 0.03};
  row.tilt = 0.0001;
  row.roll = 0.1;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  AutoComputation computation;
  CtbMatrix33 rotation;
  computation.ComputeMosaicLayout(mosaic, rotation, 0, true);
  const SceneMatrix truth = SceneMatrix::RotationZ(row.roll) * SceneMatrix::RotationX(row.tilt);
  EXPECT_LT(LargestGap(rotation, ToMatrix(truth)), 1e-9);
  EXPECT_LT(row.HorizonScatter(rotation), 1e-9);
}

TEST(MosaicLayout, DocumentModeLeavesATiltBeyondItsRangeAlone) {
  LeaningRow row;
  row.focal = 20000;
  row.turns = {-0.03, -0.015, 0.0, 0.015, 0.03};
  row.tilt = 0.01;
  row.roll = 0.1;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  AutoComputation computation;

  CtbMatrix33 documentRotation;
  computation.ComputeMosaicLayout(mosaic, documentRotation, 0, true);
  EXPECT_EQ(documentRotation, CtbMatrix33::Identity());

  // The ordinary search reaches it.
  CtbMatrix33 rotation;
  computation.ComputeMosaicLayout(mosaic, rotation, 0, false);
  EXPECT_LT(LargestGap(rotation, ToMatrix(SceneMatrix::RotationZ(row.roll) * SceneMatrix::RotationX(row.tilt))),
            1e-9);
}

// A view turned more than a quarter turn round the vertical (the middle of a row that spans more
// than half a turn from its first shot) keeps its heading: levelled as the mirror heading, the
// output would face away from the row's middle and split the panorama at its edges.
TEST(MosaicLayout, AViewTurnedPastAQuarterTurnKeepsItsHeading) {
  LeaningRow row;
  row.turns = {-0.5, 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0};
  CtbMosaic mosaic;
  row.Fill(mosaic);
  AutoComputation computation;
  for (const double heading : {1.2, 2.1, -2.3, 3.0}) {
    SCOPED_TRACE(heading);
    for (const int type : {0, 3}) {
      SCOPED_TRACE(type);
      // A level row: the levelled view is the start, the orientation's turn in front of it.
      const CtbMatrix33 start = ToMatrix(OrientationTurn(type) * SceneMatrix::RotationY(heading));
      CtbMatrix33 rotation = start;
      computation.ComputeMosaicLayout(mosaic, rotation, type, false);
      EXPECT_LT(LargestGap(rotation, start), 1e-9);
    }
  }
}

TEST(MosaicLayout, NothingToLevelLeavesTheRotation) {
  AutoComputation computation;
  const CtbMatrix33 start = ToMatrix(SceneMatrix::RotationX(0.2) * SceneMatrix::RotationZ(0.1));

  CtbMatrix33 rotation = start;
  CtbMosaic empty;
  computation.ComputeMosaicLayout(empty, rotation, 0, false);
  EXPECT_EQ(rotation, start);

  // An orientation type without a known turn.
  LeaningRow row;
  row.tilt = 0.1;
  CtbMosaic mosaic;
  row.Fill(mosaic);
  for (int type : {-1, 4}) {
    rotation = start;
    computation.ComputeMosaicLayout(mosaic, rotation, type, false);
    EXPECT_EQ(rotation, start) << type;
  }
}

}  // namespace
