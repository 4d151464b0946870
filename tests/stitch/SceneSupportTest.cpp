// The engine tests place shots by the synthetic scene's cameras and feed them through the fakes;
// these checks keep the two sides of that agreement honest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/CtbDisto1Camera.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace {

using testsupport::SceneCamera;

TEST(SceneSupportTest, CameraRecordProjectsLikeTheScene) {
  SceneCamera view;
  view.WithSize(800, 600).WithTurn(25, -10, 4);
  view.focal = 650;
  view.aspect = 1.02;
  view.k = -0.08;
  const CtbDisto1Camera camera = testsupport::CameraParametersOf(view).GetCamera();
  for (double x : {0.0, 133.0, 400.0, 799.0}) {
    for (double y : {0.0, 300.0, 599.0}) {
      double d[3];
      view.DirectionOfPixel(x, y, d);
      const CtbVect2<double> p = camera.Project(CtbVect3<double>(d[0], d[1], d[2]));
      EXPECT_NEAR(p.x, x, 1e-6);
      EXPECT_NEAR(p.y, y, 1e-6);
    }
  }
}

TEST(SceneSupportTest, ToneScalesAndBendsTheLevels) {
  const testsupport::SyntheticWorld world;
  SceneCamera plain, toned;
  plain.WithSize(64, 48);
  toned.WithSize(64, 48).WithTone(1.2, 0.8);
  SceneCamera spread = toned;
  spread.WithTone(1, 1).contrast = 2;
  auto c = world.RenderGrey(spread);
  auto a = world.RenderGrey(plain);
  auto b = world.RenderGrey(toned);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The tone acts on the unrounded scene level, so half a level of the plain view's rounding
      // comes on top of the recorded level's own.
      const double level = a->Row(y)[x].value;
      EXPECT_NEAR(b->Row(y)[x].value, std::fmin(255, 255 * 1.2 * std::pow(level / 255.0, 0.8)), 1.2);
      EXPECT_NEAR(c->Row(y)[x].value, std::clamp(128 + 2 * (level - 128), 0.0, 255.0), 1.6);
    }
  }
}

TEST(SceneSupportTest, FakeImageSourceCountsAndChecksReleases) {
  testsupport::FakeImageSource source;
  source.SetShotImage(1, std::make_unique<CtbImageT<CtbColor>>(4, 4, true));
  source.SetShotMask(1, std::make_unique<CtbImageT<CtbGrayT<unsigned char>>>(4, 4, true));
  CtbImage* image = source.AcquireShotImage(1, 0);
  CtbImage* mask = source.AcquireShotMask(1, 0);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(source.AcquireShotImage(2, 0), nullptr);
  EXPECT_EQ(source.Outstanding(), 2);
  source.ReleaseShotImage(image);
  source.ReleaseShotMask(mask);
  source.ReleaseShotImage(image);
  EXPECT_EQ(source.Outstanding(), 0);
  EXPECT_EQ(source.unknownReleases, 1);
  source.FailShot(1);
  EXPECT_EQ(source.AcquireShotImage(1, 0), nullptr);
  EXPECT_EQ(source.imageAcquires, 3);
}

}  // namespace
