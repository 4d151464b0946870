// Cylindrical pair refinement, judged on views of the synthetic world: the cylinder image shows what
// the view shows in each direction, and the registration of two such images recovers the turn
// between the two views.
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "stitch/CqlStitchingComputationAuto.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;
using testsupport::SceneMatrix;

constexpr double kPi = 3.14159265358979323846;

class AutoComputation : public CqlStitchingComputationAuto,
                        public testsupport::RecordingProgress,
                        public testsupport::FakeImageSource {};

const testsupport::SyntheticWorld& World() {
  static const testsupport::SyntheticWorld world(11, 1024);
  return world;
}

// Views of 320 x 240 with the principal point on the pixel the cylinder is centred on, and a
// computation whose run has the views' focal length and distortion.
struct CylinderScene {
  AutoComputation computation;
  double focalLength = 350;
  double distortionValue = 0;

  explicit CylinderScene(double k = 0) : distortionValue(k) {
    computation.focal = &focalLength;
    computation.distortion = &distortionValue;
    computation.levelCountA = 2;
  }

  SceneCamera View(double panDegrees, double tiltDegrees, double rollDegrees) const {
    SceneCamera view;
    view.WithSize(320, 240).WithTurn(panDegrees, tiltDegrees, rollDegrees);
    view.cx = 160;
    view.cy = 120;
    view.focal = focalLength;
    view.k = distortionValue;
    return view;
  }

  void Add(int id, const SceneCamera& view) { computation.SetShotImage(id, World().RenderColour(view)); }
};

// Bilinear sample of one channel in double precision: the reference the cylinder is judged by.
double Sample(const CtbImageT<CtbColor>& image, double x, double y, int channel) {
  const auto value = [&](int xi, int yi) {
    const CtbColor& p = image.Row(yi)[xi];
    return double(channel == 0 ? p.red : channel == 1 ? p.green : p.blue);
  };
  const int xi = std::min(int(x), image.GetWidth() - 2), yi = std::min(int(y), image.GetHeight() - 2);
  const double fx = x - xi, fy = y - yi;
  return (value(xi, yi) * (1 - fx) + value(xi + 1, yi) * fx) * (1 - fy) +
         (value(xi, yi + 1) * (1 - fx) + value(xi + 1, yi + 1) * fx) * fy;
}

// Column i of a w-pixel cylinder of horizontal field `fov` looks at longitude (2 i / w - 1) fov / 2;
// row r lies (r - h / 2) fov / w below the centre on the unit cylinder.
TEST(CylinderWarp, EachPixelShowsWhatTheViewShowsInItsDirection) {
  CylinderScene scene(0.04);
  const SceneCamera view = scene.View(12, 4, 3);
  scene.Add(5, view);
  const auto shot = World().RenderColour(view);

  const std::unique_ptr<CtbImageT<CtbColor>> cylinder = scene.computation.WarpToCylinder(5);
  ASSERT_TRUE(cylinder);
  ASSERT_EQ(cylinder->GetWidth(), 320);
  ASSERT_EQ(cylinder->GetHeight(), 240);
  EXPECT_EQ(scene.computation.Outstanding(), 0);

  const int w = 320, h = 240;
  const double fov = 2 * std::atan(160 / scene.focalLength);
  const SceneMatrix cameraToWorld = view.Rotation().Transpose();
  int inside = 0, outside = 0, worst = 0;
  for (int r = 0; r < h; ++r) {
    for (int i = 0; i < w; ++i) {
      const double theta = (2.0 * i / w - 1) * fov / 2;
      const double axes[3] = {std::sin(theta), (r - h / 2.0) * fov / w, std::cos(theta)};
      double world[3];
      cameraToWorld.Apply(axes, world);
      CtbVect2<double> p;
      ASSERT_TRUE(view.PixelOfDirection(world, p));
      const CtbColor got = cylinder->Row(r)[i];
      if (view.Contains(p, 0.5)) {
        ++inside;
        for (int channel = 0; channel < 3; ++channel) {
          const int value = channel == 0 ? got.red : channel == 1 ? got.green : got.blue;
          worst = std::max(worst, int(std::lround(std::fabs(value - Sample(*shot, p.x, p.y, channel)))));
        }
      } else if (p.x < -0.5 || p.y < -0.5 || p.x > w + 0.5 || p.y > h + 0.5) {
        ++outside;
        EXPECT_EQ(got, CtbColor(0, 0, 0)) << "row " << r << " column " << i;
      }
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_GT(inside, 60000);
  // The cylinder's corners reach beyond the view's top and bottom edges.
  EXPECT_GT(outside, 20);
}

TEST(CylinderWarp, AShotWithoutAnImageGivesNone) {
  CylinderScene scene;
  scene.Add(5, scene.View(0, 0, 0));
  scene.computation.FailShot(5);
  EXPECT_FALSE(scene.computation.WarpToCylinder(5));
  EXPECT_FALSE(scene.computation.WarpToCylinder(6));
  EXPECT_EQ(scene.computation.Outstanding(), 0);
}

TEST(CylinderWarp, BeforeARunHasAFocalLengthNothingIsWarped) {
  AutoComputation computation;
  computation.SetShotImage(5, World().RenderColour(SceneCamera().WithSize(64, 48)));
  EXPECT_FALSE(computation.WarpToCylinder(5));
  EXPECT_EQ(computation.Outstanding(), 0);
}

// The angles of R_b R_a^T = Rz(roll) Ry(pan) Rx(tilt), from the scene's own rotations.
struct Turn {
  double pan, tilt, roll;
};
Turn RelativeTurn(const SceneCamera& a, const SceneCamera& b) {
  const SceneMatrix r = b.Rotation() * a.Rotation().Transpose();
  return {-std::asin(r(2, 0)), std::atan2(r(2, 1), r(2, 2)), std::atan2(r(1, 0), r(0, 0))};
}

double Degrees(double radians) { return radians * 180 / kPi; }

struct RefineCase {
  std::string name;
  double panA, tiltA, rollA;  // degrees
  double panB, tiltB, rollB;
  double startError;  // degrees added to every true angle to make the start
};

void PrintTo(const RefineCase& c, std::ostream* os) { *os << c.name; }

class RefinesAPair : public testing::TestWithParam<RefineCase> {};

TEST_P(RefinesAPair, RecoversTheTurnBetweenTheViews) {
  const RefineCase& c = GetParam();
  CylinderScene scene;
  const SceneCamera a = scene.View(c.panA, c.tiltA, c.rollA);
  const SceneCamera b = scene.View(c.panB, c.tiltB, c.rollB);
  scene.Add(1, a);
  scene.Add(2, b);
  const Turn truth = RelativeTurn(a, b);
  const double e = c.startError * kPi / 180;
  double pan = truth.pan + e, tilt = truth.tilt - e, roll = truth.roll + e;

  scene.computation.RefinePairOnCylinders(1, 2, pan, tilt, roll);

  // A pan is a plain shift on the cylinder; a tilt moves the sides of the view less than its centre
  // (by the cosine of their longitude), which the one vertical shift averages out to a few
  // hundredths of the tilt.
  EXPECT_NEAR(Degrees(pan), Degrees(truth.pan), 0.05);
  EXPECT_NEAR(Degrees(tilt), Degrees(truth.tilt), 0.03 + 0.05 * std::fabs(Degrees(truth.tilt)));
  EXPECT_NEAR(Degrees(roll), Degrees(truth.roll), 0.05);
  EXPECT_EQ(scene.computation.imageAcquires, 2);
  EXPECT_EQ(scene.computation.Outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(CylinderRefinement, RefinesAPair,
                         testing::Values(RefineCase{"PanOnly", 0, 0, 0, 4, 0, 0, 0.8},
                                         RefineCase{"PanTiltAndRoll", 0, 0, 0, 3, -1.5, 1.2, 0.6},
                                         RefineCase{"FromAnUnevenPairOfViews", 20, 5, -1, 23, 4, 0.5, 0.5}),
                         [](const testing::TestParamInfo<RefineCase>& info) { return info.param.name; });

TEST(CylinderRefinement, AFitThatDoesNotMatchLeavesTheAngles) {
  CylinderScene scene;
  scene.Add(1, scene.View(0, 0, 0));
  scene.Add(2, scene.View(180, 30, 0));
  double pan = 0.01, tilt = -0.02, roll = 0.003;
  scene.computation.RefinePairOnCylinders(1, 2, pan, tilt, roll);
  EXPECT_EQ(pan, 0.01);
  EXPECT_EQ(tilt, -0.02);
  EXPECT_EQ(roll, 0.003);
  EXPECT_EQ(scene.computation.Outstanding(), 0);
}

TEST(CylinderRefinement, AMissingImageLeavesTheAnglesAndReleasesTheOther) {
  for (int missing : {1, 2}) {
    CylinderScene scene;
    scene.Add(1, scene.View(0, 0, 0));
    scene.Add(2, scene.View(3, 0, 0));
    scene.computation.FailShot(missing);
    double pan = 0.05, tilt = 0.0, roll = 0.0;
    scene.computation.RefinePairOnCylinders(1, 2, pan, tilt, roll);
    EXPECT_EQ(pan, 0.05) << missing;
    EXPECT_EQ(tilt, 0.0);
    EXPECT_EQ(roll, 0.0);
    EXPECT_EQ(scene.computation.imageAcquires, 2) << missing;
    EXPECT_EQ(scene.computation.Outstanding(), 0);
  }
}

TEST(CylinderRefinement, BeforeARunHasChosenItsPyramidNothingIsRefined) {
  CylinderScene scene;
  scene.Add(1, scene.View(0, 0, 0));
  scene.Add(2, scene.View(3, 0, 0));
  scene.computation.levelCountA = -1;
  double pan = 0.05, tilt = 0.0, roll = 0.0;
  scene.computation.RefinePairOnCylinders(1, 2, pan, tilt, roll);
  EXPECT_EQ(pan, 0.05);
  EXPECT_EQ(scene.computation.Outstanding(), 0);
}

}  // namespace
