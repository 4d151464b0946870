// The automatic stitch of a full turn taken through a lens whose principal point lies off the middle
// of the image, as most lenses' does by a few pixels: the final adjustment finds the point, and the
// seams between every pair of views that overlap stay within a fraction of a pixel. Taken at the
// middle, the point leaves the views three apart across the ring's closing several pixels off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "tests/stitch/AutoStitchRig.h"

namespace {

using autostitchtest::RecordingAutoStitch;
using autostitchtest::Scene;

struct LensCase {
  const char* name;
  double offsetX, offsetY;  // the principal point, pixels from the middle of the image
  double k;                 // the lens's radial distortion
};

void PrintTo(const LensCase& c, std::ostream* os) { *os << c.name; }

// Fourteen views 25.7 degrees apart (a field of 60 degrees: each overlaps the two on either side).
Scene OffCentreRing(const LensCase& c) {
  Scene s = autostitchtest::SmallScene();
  for (int k = 0; k < 14; ++k) {
    autostitchtest::SceneCamera view = s.View(360.0 / 14 * k, k % 2 ? 1.5 : -1.0, k % 3 == 0 ? 0.7 : -0.4);
    view.cx += c.offsetX;
    view.cy += c.offsetY;
    view.k = c.k;
    s.Add(view);
  }
  return s;
}

// The largest seam error: over a grid of each view's pixels that another view also shows, the
// distance between where the solved cameras put the pixel in the other view and where it truly is.
double LargestSeam(const CtbMosaic& mosaic, const Scene& scene) {
  double worst = 0;
  const int n = int(scene.views.size());
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      if (a == b || !mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const autostitchtest::SceneCamera& va = scene.views[size_t(a - 1)];
      const autostitchtest::SceneCamera& vb = scene.views[size_t(b - 1)];
      const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
      for (int y = 6; y < va.height; y += 12)
        for (int x = 6; x < va.width; x += 12) {
          double direction[3];
          va.DirectionOfPixel(x, y, direction);
          CtbVect2<double> truth;
          if (!vb.PixelOfDirection(direction, truth) || !vb.Contains(truth, 6)) continue;
          const CtbVect2<double> found = cb.Project(CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y)));
          worst = std::max(worst, std::hypot(found.x - truth.x, found.y - truth.y));
        }
    }
  return worst;
}

class AutoStitchLensCentre : public ::testing::TestWithParam<LensCase> {};

TEST_P(AutoStitchLensCentre, TheFinalAdjustmentFindsThePrincipalPointAndTheSeamsMeet) {
  const LensCase& c = GetParam();
  const Scene scene = OffCentreRing(c);
  RecordingAutoStitch computation;
  scene.Load(computation);
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double focal = scene.focal * 1.03, distortion = 0;
  EXPECT_EQ(computation.AutoStitch(mosaic, scene.Shots(), coarse, fine, {}, false, focal, distortion), 8);
  ASSERT_EQ(mosaic.CountStitched(), 14);
  // One lens for every shot: the same principal point on all.
  const CtbCameraParameters& first = mosaic.GetCamera(1);
  for (const auto& [id, shot] : mosaic) {
    EXPECT_EQ(shot.camera.principalX, first.principalX) << id;
    EXPECT_EQ(shot.camera.principalY, first.principalY) << id;
  }
  EXPECT_NEAR(first.principalX, scene.views[0].cx, 0.25);
  EXPECT_NEAR(first.principalY, scene.views[0].cy, 0.25);
  EXPECT_NEAR(focal, scene.focal, 0.001 * scene.focal);
  EXPECT_NEAR(distortion, c.k, 0.005);
  EXPECT_LT(LargestSeam(mosaic, scene), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Lenses, AutoStitchLensCentre,
                         ::testing::Values(LensCase{"RightAndUp", 9, -6, 0}, LensCase{"LeftAndDownBarrel", -7, 5, 0.05}),
                         [](const ::testing::TestParamInfo<LensCase>& info) { return std::string(info.param.name); });

}  // namespace
