#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "core/CtbString.h"
#include "database/CtbCamera.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/Rotations.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbPngSaver.h"
#include "scene/CsgCamera.h"
#include "scene/CsgCameraEditors.h"
#include "scene/CsgDrawContext.h"
#include "scene/CtbBoundingBox.h"
#include "tests/support/TempFolder.h"

namespace {

using V3 = CtbVect3<double>;
constexpr double kPi = std::numbers::pi;

void ExpectNear(const V3& a, const V3& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct Window {
  double left, right, bottom, top;
};

Window FilmWindow(const CsgCamera& camera) {
  Window w{};
  double n, f;
  camera.GetFrustum(w.left, w.right, w.bottom, w.top, n, f);
  return w;
}

V3 Eye(CsgCamera& camera) { return camera.LocalToWorldPoint(V3(0, 0, 0)); }
V3 ViewDirection(CsgCamera& camera) { return camera.LocalToWorldDirection(V3(0, 0, -1)); }

// ---------------------------------------------------------------------------------------------------
// Film window

struct FilmWindowCase {
  const char* name;
  double aspect;
  Window request;
  Window expected;
};

void PrintTo(const FilmWindowCase& c, std::ostream* os) { *os << c.name; }

class FilmWindowFit : public ::testing::TestWithParam<FilmWindowCase> {};

// The image window is (-2, 2, -1, 1) once scaled to the near plane.
TEST_P(FilmWindowFit, TheWindowIsFittedIntoTheImageWindow) {
  const FilmWindowCase& c = GetParam();
  CsgCamera camera;
  camera.SetFrustum(-0.5, 0.5, -0.5, 0.5, 0.01, 5000);
  const double toImagePlane = camera.GetImagePlaneDistance() / camera.GetNear();
  camera.SetImagePlaneRect(-2 * toImagePlane, 2 * toImagePlane, -toImagePlane, toImagePlane);
  camera.SetViewAspect(c.aspect);
  CsgShotCamEditor(&camera).SetFilmWindow(c.request.left, c.request.right, c.request.bottom, c.request.top);
  const Window w = FilmWindow(camera);
  EXPECT_NEAR(w.left, c.expected.left, 1e-9);
  EXPECT_NEAR(w.right, c.expected.right, 1e-9);
  EXPECT_NEAR(w.bottom, c.expected.bottom, 1e-9);
  EXPECT_NEAR(w.top, c.expected.top, 1e-9);
  EXPECT_EQ(camera.GetNear(), 0.01);
  EXPECT_EQ(camera.GetFar(), 5000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilmWindowFit,
    ::testing::Values(
        // The top overflow of 1 moves the window down; its width becomes 4 and it ends at 2.
        FilmWindowCase{"OverflowAtTheTopAndRight", 2, {0, 2, 0, 2}, {-2, 2, -1, 1}},
        FilmWindowCase{"InsideKeepsItsHeightAndTakesTheAspect", 1, {-0.5, 0.5, -0.25, 0.25}, {-0.25, 0.25, -0.25, 0.25}},
        FilmWindowCase{"OverflowAtTheBottomMovesUp", 1, {0, 1, -1.5, -0.5}, {0, 1, -1, 0}},
        FilmWindowCase{"TallerThanTheImageIsCut", 1, {-1, 1, -3, 3}, {-1, 1, -1, 1}},
        FilmWindowCase{"WiderThanTheImageIsCentred", 3, {0, 1, -1, 1}, {-3, 3, -1, 1}},
        FilmWindowCase{"OverflowAtTheLeftMovesRight", 1, {-2.5, -1.5, -0.5, 0.5}, {-2, -1, -0.5, 0.5}}),
    [](const ::testing::TestParamInfo<FilmWindowCase>& info) { return std::string(info.param.name); });

TEST(ShotCamEditor, TheFilmWindowMovesOnAnImagePointAndBack) {
  CsgCamera camera;
  const double d = camera.GetImagePlaneDistance();
  camera.SetImagePlaneRect(-2 * d, 2 * d, -d, d);  // (-0.02, 0.02, -0.01, 0.01) on the near plane
  camera.SetFrustum(-0.002, 0.002, -0.002, 0.002, 0.01, 5000);
  CsgShotCamEditor editor(&camera);
  editor.CentreFilmWindowOn(0.5 * d, -0.25 * d);
  Window w = FilmWindow(camera);
  EXPECT_NEAR((w.left + w.right) / 2, 0.005, 1e-12);
  EXPECT_NEAR((w.bottom + w.top) / 2, -0.0025, 1e-12);
  EXPECT_NEAR(w.top - w.bottom, 0.004, 1e-12);
  // Near the image's corner the window stays inside.
  editor.CentreFilmWindowOn(2 * d, d);
  w = FilmWindow(camera);
  EXPECT_NEAR(w.right, 0.02, 1e-12);
  EXPECT_NEAR(w.top, 0.01, 1e-12);
  EXPECT_NEAR(w.top - w.bottom, 0.004, 1e-12);
  // A wider aspect widens the window about its centre.
  editor.SetAspectAndRefit(2);
  w = FilmWindow(camera);
  EXPECT_NEAR(w.right - w.left, 0.008, 1e-12);
  EXPECT_NEAR(w.right, 0.02, 1e-12);
  editor.ResetFilmWindow();
  w = FilmWindow(camera);
  EXPECT_NEAR(w.left, -0.02, 1e-12);
  EXPECT_NEAR(w.right, 0.02, 1e-12);
  EXPECT_NEAR(w.bottom, -0.01, 1e-12);
  EXPECT_NEAR(w.top, 0.01, 1e-12);
}

TEST(ShotCamEditor, FramingABoxCentresTheFilmWindowOnItsProjectedCentre) {
  CsgCamera camera;  // at (0, 0, 10) looking down -z, near plane 0.01
  const double d = camera.GetImagePlaneDistance();
  camera.SetImagePlaneRect(-0.5 * d, 0.5 * d, -0.5 * d, 0.5 * d);  // +-0.005 on the near plane
  CsgShotCamEditor(&camera).FrameBox(CtbBoundingBox(0.5, 0, 0, 1, 1, 1));
  // The centre lies at 0.0005 on the near plane; the x and y ends 0.001 from it, the z end nearer.
  const Window w = FilmWindow(camera);
  EXPECT_NEAR(w.left, -0.0005, 1e-12);
  EXPECT_NEAR(w.right, 0.0015, 1e-12);
  EXPECT_NEAR(w.bottom, -0.001, 1e-12);
  EXPECT_NEAR(w.top, 0.001, 1e-12);
}

// ---------------------------------------------------------------------------------------------------
// Shots

// A 640 x 480 photograph taken from (1, 2, 3), turned by a pan, a tilt and a roll, focal 800.
class ShotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shot_.SetName(CtbString("Photo 7"));
    shot_.SetImageSize(640, 480);
    shot_.id = 0x01000007;
    parameters_.focal = 800;
    parameters_.aspect = 1.1;
    parameters_.principalX = 320;
    parameters_.principalY = 240;
    parameters_.distortion = 0;
    parameters_.centre = V3(1, 2, 3);
    parameters_.rotation = EulerToMatrixZYX(0.3, -0.5, 0.2);  // world to camera
    ASSERT_TRUE(shot_.GetCamera().SetFrame(0, parameters_));
  }
  // The photograph's pixel of a world point, by the pinhole rule (camera frame: x right, y down).
  CtbVect2<double> ShotPixel(const V3& world) const {
    const V3 c = parameters_.rotation.MultVect(world - parameters_.centre);
    return CtbVect2<double>(parameters_.focal * c.x / c.z + parameters_.principalX,
                            parameters_.focal * parameters_.aspect * c.y / c.z + parameters_.principalY);
  }

  CtbShot shot_;
  CtbCameraParameters parameters_;
};

TEST_F(ShotFixture, AShotCameraSeesTheWorldAsThePhotographDoes) {
  CsgCamera camera;
  CsgDrawContext context(&camera);
  CsgShotCamEditor editor(&camera);
  editor.ShowShot(context, shot_);
  ExpectNear(camera.GetTransform().GetTranslation(), V3(1, 2, 3), 1e-12);
  EXPECT_TRUE(camera.IsPositioned());
  EXPECT_TRUE(editor.IsImagePlaneShown());
  EXPECT_EQ(editor.GetShownShotId(), 0x01000007);
  EXPECT_EQ(camera.GetShotName(), CtbString("Photo 7"));
  EXPECT_EQ(camera.GetImageWidth(), 640);
  EXPECT_EQ(camera.GetImageHeight(), 480);

  // The view axis is the photograph's optical axis.
  const V3 axis = parameters_.rotation.Transpose().MultVect(V3(0, 0, 1));
  ExpectNear(ViewDirection(camera), axis, 1e-12);
  // Every world point lands on the photograph's pixel of it, through the image plane and through the
  // camera's own projection.
  for (const V3& offset : {V3(0, 0, 10), V3(2, -1, 8), V3(-3, 2, 12), V3(1.5, 1.5, 6)}) {
    const V3 world = parameters_.centre + parameters_.rotation.Transpose().MultVect(offset);
    const CtbVect2<double> expected = ShotPixel(world);
    const CtbVect2<double> pixel = camera.WorldToImagePixel(world);
    EXPECT_NEAR(pixel.x, expected.x, 1e-6);
    EXPECT_NEAR(pixel.y, expected.y, 1e-6);
    const V3 onPlane = camera.ImagePixelToWorld(expected);
    const V3 ray = onPlane - parameters_.centre;
    const V3 toWorld = world - parameters_.centre;
    EXPECT_NEAR(ray.Cross(toWorld).Dot(ray.Cross(toWorld)), 0.0, 1e-6 * ray.Dot(ray) * toWorld.Dot(toWorld));
  }
  // The vertical field of view is the photograph's: 2 atan(240 / (800 * 1.1)).
  const double halfAngle = std::atan(240.0 / (800 * 1.1));
  const Window w = FilmWindow(camera);
  EXPECT_NEAR(w.top / camera.GetNear(), std::tan(halfAngle), 1e-12);
  EXPECT_NEAR(editor.ComputeShotFieldOfView(shot_), 2 * halfAngle * 180 / kPi, 1e-9);
}

TEST_F(ShotFixture, TheShotsLensModelIsTakenWithItsDistortion) {
  parameters_.distortion = -0.08;
  ASSERT_TRUE(shot_.GetCamera().SetFrame(0, parameters_));
  CsgCamera camera;
  CsgShotCamEditor(&camera).SetFromShot(shot_);
  EXPECT_EQ(camera.GetDistortedModel().GetDistortion(), -0.08);
  EXPECT_EQ(camera.GetIdealModel().GetDistortion(), 0.0);
  EXPECT_EQ(camera.GetDistortedModel().GetIntrinsicRows()[0], 800);
}

TEST_F(ShotFixture, AShotAtTheOriginIsNotPositionedAndAShotWithoutSizeKeepsTheImageWindow) {
  parameters_.centre = V3(0, 0, 0);
  ASSERT_TRUE(shot_.GetCamera().SetFrame(0, parameters_));
  CsgCamera camera;
  CsgShotCamEditor editor(&camera);
  editor.SetFromShot(shot_);
  EXPECT_FALSE(camera.IsPositioned());

  CtbShot empty;
  CsgCamera other;
  other.SetImagePlaneRect(-4, 4, -3, 3);
  const double before = 2 * std::atan(FilmWindow(other).top / other.GetNear()) * 180 / kPi;
  const double degrees = CsgShotCamEditor(&other).ComputeShotFieldOfView(empty);
  EXPECT_NEAR(degrees, before, 1e-9);
  double x0, x1, y0, y1;
  other.GetImagePlaneRect(x0, x1, y0, y1);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 3);
}

TEST_F(ShotFixture, TheFreeEditorPlacesACameraLikeTheShotEditor) {
  CsgCamera shotCamera, freeCamera;
  CsgShotCamEditor(&shotCamera).SetFromShot(shot_);
  CsgFreeCamEditor(&freeCamera).SetFromShotCamera(shot_.GetCamera());
  ExpectNear(freeCamera.GetTransform().GetTranslation(), V3(1, 2, 3), 1e-12);
  ExpectNear(freeCamera.GetTransform().GetRotation(), shotCamera.GetTransform().GetRotation(), 1e-12);
}

TEST_F(ShotFixture, AnUnlockedCopyIsNamedAfterItsSourceAndShowsNoImage) {
  CsgCamera source;
  source.SetName(CtbString("Cam"));
  source.GetTransform().SetTranslation(V3(4, 5, 6));
  CsgCamera copy;
  CsgFreeCamEditor(&copy).MakeUnlockedCopy(source, nullptr);
  EXPECT_EQ(copy.GetName(), CtbString("Cam (Unlocked)"));
  ExpectNear(copy.GetTransform().GetTranslation(), V3(4, 5, 6), 0);

  CsgDrawContext context(&source);
  CsgShotCamEditor(&source).ShowShot(context, shot_);
  CsgCamera fromShot;
  CsgFreeCamEditor(&fromShot).MakeUnlockedCopy(source, &shot_);
  EXPECT_EQ(fromShot.GetName(), CtbString("Cam (Unlocked)"));
  EXPECT_FALSE(fromShot.HasImagePlane());
  ExpectNear(fromShot.GetTransform().GetTranslation(), V3(1, 2, 3), 1e-12);
  EXPECT_NEAR(FilmWindow(fromShot).top / fromShot.GetNear(), 240.0 / (800 * 1.1), 1e-12);
}

TEST(CameraOfShot, TheFirstCameraShowingTheShotIsFound) {
  CtbDatabase database(false);
  const int shotId = database.AddShot(new CtbShot, false);
  auto* plain = new CsgCamera;
  auto* first = new CsgCamera;
  auto* second = new CsgCamera;
  database.AddEntity(plain, false);
  database.AddEntity(first, false);
  database.AddEntity(second, false);
  CsgDrawContext context(plain);
  first->SetImagePlane(CtbString("a.png"), -1, 1, -1, 1, 4, 4, shotId, context);
  second->SetImagePlane(CtbString("a.png"), -1, 1, -1, 1, 4, 4, shotId, context);
  EXPECT_EQ(FindCameraOfShot(shotId, database), first);
  EXPECT_EQ(FindCameraOfShot(shotId + 1, database), nullptr);
  EXPECT_EQ(GetShotOfCamera(*first, database), database.GetShot(shotId));
  EXPECT_EQ(GetShotOfCamera(*plain, database), nullptr);
  plain->SetImagePlane(CtbString("a.png"), -1, 1, -1, 1, 4, 4, -1, context);
  EXPECT_EQ(GetShotOfCamera(*plain, database), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Free camera

TEST(FreeCamEditor, ADollyNeverBringsTheTargetNearerThanHalfAUnit) {
  CsgCamera camera;
  camera.GetTransform().SetTranslation(V3(1, 1, 1));
  camera.GetTransform().SetRotation(V3(0, kPi / 2, 0));  // looking down -x
  camera.SetTargetDistanceValue(1);
  CsgFreeCamEditor editor(&camera);
  editor.SaveState();
  editor.Dolly(-0.9);
  ExpectNear(Eye(camera), V3(0.5, 1, 1), 1e-12);  // 0.5 forward, not 0.9
  EXPECT_NEAR(camera.GetTargetDistance(), 0.5, 1e-12);
  ExpectNear(camera.GetTargetPoint(), V3(0, 1, 1), 1e-12);
  // Each step of a drag starts from the saved state.
  editor.Dolly(0.5);
  editor.Dolly(1.0);
  ExpectNear(Eye(camera), V3(2, 1, 1), 1e-12);
  EXPECT_NEAR(camera.GetTargetDistance(), 2, 1e-12);
  editor.RestoreState();
  ExpectNear(Eye(camera), V3(1, 1, 1), 1e-12);
}

TEST(FreeCamEditor, ARollTurnsTheUpAboutTheViewAndAnOrbitTurnsAboutTheTarget) {
  CsgCamera camera;  // at (0, 0, 10), target distance 10, looking at the origin
  CsgFreeCamEditor editor(&camera);
  editor.Roll(kPi / 2);
  ExpectNear(ViewDirection(camera), V3(0, 0, -1), 1e-12);
  ExpectNear(camera.LocalToWorldDirection(V3(0, 1, 0)), V3(1, 0, 0), 1e-12);
  ExpectNear(Eye(camera), V3(0, 0, 10), 1e-12);

  CsgCamera orbiting;
  CsgFreeCamEditor orbit(&orbiting);
  orbit.SaveState();
  orbit.Orbit(kPi / 4, 0);
  orbit.Orbit(kPi / 2, 0);  // from the saved state, not on top of the first
  ExpectNear(Eye(orbiting), V3(10, 0, 0), 1e-9);
  ExpectNear(ViewDirection(orbiting), V3(-1, 0, 0), 1e-12);
  ExpectNear(orbiting.GetTargetPoint(), V3(0, 0, 0), 1e-9);
  orbit.Orbit(0, -kPi / 4);  // pitch down about the camera's own x axis
  ExpectNear(Eye(orbiting), V3(0, 10 * std::sqrt(0.5), 10 * std::sqrt(0.5)), 1e-9);
  ExpectNear(orbiting.GetTargetPoint(), V3(0, 0, 0), 1e-9);
}

TEST(FreeCamEditor, TheFieldOfViewFromAnAngleAFocalLengthAndAnAspect) {
  CsgCamera camera;
  camera.SetFrustum(-0.1, 0.1, -0.1, 0.1, 1, 100);
  camera.SetViewAspect(1.5);
  CsgFreeCamEditor editor(&camera);
  editor.SetFieldOfView(90);
  Window w = FilmWindow(camera);
  EXPECT_NEAR(w.left, -1.5, 1e-12);
  EXPECT_NEAR(w.right, 1.5, 1e-12);
  EXPECT_NEAR(w.bottom, -1, 1e-12);
  EXPECT_NEAR(w.top, 1, 1e-12);
  EXPECT_EQ(camera.GetFar(), 100);
  editor.SetFocalLength(50, 24);
  w = FilmWindow(camera);
  EXPECT_NEAR(w.top, 0.24, 1e-12);
  EXPECT_NEAR(w.right, 0.36, 1e-12);
  EXPECT_NEAR(editor.WorldPerUnit(0.48), 100, 1e-9);
  editor.SetAspect(2);
  w = FilmWindow(camera);
  EXPECT_NEAR(w.left, -0.48, 1e-12);
  EXPECT_NEAR(w.right, 0.48, 1e-12);
  EXPECT_NEAR(w.top, 0.24, 1e-12);
  EXPECT_EQ(camera.GetViewAspect(), 2);
}

struct LookAtCase {
  const char* name;
  V3 eye;
  V3 target;
  V3 expectedAngles;
};

void PrintTo(const LookAtCase& c, std::ostream* os) { *os << c.name; }

class LookAtAngles : public ::testing::TestWithParam<LookAtCase> {};

TEST_P(LookAtAngles, TheCameraTurnsToTheTargetWithItsUpKept) {
  const LookAtCase& c = GetParam();
  CsgCamera camera;
  camera.GetTransform().SetTranslation(c.eye);
  camera.GetTransform().SetRotation(V3(0.4, 0.2, -0.3));
  CsgFreeCamEditor(&camera).LookAt(c.target, V3(0, 1, 0));
  ExpectNear(camera.GetTransform().GetRotation(), c.expectedAngles, 1e-12);
  ExpectNear(camera.GetTargetPoint(), c.target, 1e-9);
  const V3 d = c.target - c.eye;
  EXPECT_NEAR(camera.GetTargetDistance(), std::sqrt(d.Dot(d)), 1e-12);
  // The camera's x axis stays level and its up points up.
  EXPECT_NEAR(camera.LocalToWorldDirection(V3(1, 0, 0)).y, 0, 1e-12);
  EXPECT_GT(camera.LocalToWorldDirection(V3(0, 1, 0)).y, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookAtAngles,
    ::testing::Values(LookAtCase{"AlongMinusZ", V3(0, 0, 10), V3(0, 0, 0), V3(0, 0, 0)},
                      LookAtCase{"TurnedLeft", V3(10, 0, 10), V3(0, 0, 0), V3(0, kPi / 4, 0)},
                      LookAtCase{"DownAtFortyFive", V3(0, 10, 10), V3(0, 0, 0), V3(-kPi / 4, 0, 0)},
                      LookAtCase{"UpAndRound", V3(3, -4, 0), V3(3, 0, -4), V3(kPi / 4, 0, 0)},
                      // Targets level with the eye in z: the camera's x axis lies along z.
                      LookAtCase{"LevelUpRight", V3(0, 0, 10), V3(5, 5, 10), V3(kPi / 4, -kPi / 2, 0)},
                      LookAtCase{"LevelUpLeft", V3(1, 2, -3), V3(-2, 6, -3), V3(std::atan2(0.8, 0.6), kPi / 2, 0)},
                      LookAtCase{"LevelDownLeft", V3(0, 0, 0), V3(-4, -3, 0), V3(std::atan2(-0.6, 0.8), kPi / 2, 0)}),
    [](const ::testing::TestParamInfo<LookAtCase>& info) { return std::string(info.param.name); });

TEST(FreeCamEditor, FramingABoxLevelWithTheEyeLooksAtIt) {
  CsgCamera camera;  // at (0, 0, 10)
  CsgFreeCamEditor(&camera).FrameBox(CtbBoundingBox(4, 3, 10, 1, 1, 1));
  // The box's centre lies straight ahead of the camera, whatever distance the fit chose.
  const V3 ahead = camera.WorldToLocalPoint(V3(4, 3, 10));
  EXPECT_NEAR(ahead.x, 0, 1e-9);
  EXPECT_NEAR(ahead.y, 0, 1e-9);
  EXPECT_LT(ahead.z, 0);
  ExpectNear(camera.GetTargetPoint(), V3(4, 3, 10), 1e-9);
}

TEST(FreeCamEditor, LookingAtTheEyeItselfStepsBackFirst) {
  CsgCamera camera;
  camera.GetTransform().SetTranslation(V3(1, 1, 1));
  CsgFreeCamEditor(&camera).LookAt(V3(1, 1, 1), V3(0, 0, 0));
  ExpectNear(Eye(camera), V3(6, 6, 6), 1e-12);
  ExpectNear(camera.GetTargetPoint(), V3(1, 1, 1), 1e-9);
}

TEST(FreeCamEditor, FitSizeMovesToTheDistanceWhereTheSizeFillsTheFilmWindow) {
  CsgCamera camera;  // at (0, 0, 10), target distance 10
  camera.SetFrustum(-0.5, 0.5, -0.25, 0.25, 1, 1000);  // half angles atan(0.5) across, atan(0.25) up
  CsgFreeCamEditor editor(&camera);
  editor.FitSize(2, 1);  // both fill at distance 2
  ExpectNear(Eye(camera), V3(0, 0, 2), 1e-12);
  EXPECT_NEAR(camera.GetTargetDistance(), 2, 1e-12);
  editor.FitSize(1, 3);  // the height decides: 6
  ExpectNear(Eye(camera), V3(0, 0, 6), 1e-12);
  // The size's top edge at the target projects onto the top of the view.
  const CtbVect4 top = camera.ProjectToNormalized(CtbVect4(0, 1.5, 0, 1));
  EXPECT_NEAR(top.y, 1, 1e-12);
}

TEST(FreeCamEditor, FramingABoxLooksAtItsCentreFromWhereTwiceItsSizeFits) {
  CsgCamera camera;
  camera.GetTransform().SetTranslation(V3(1, 2, 20));
  camera.SetFrustum(-0.5, 0.5, -0.5, 0.5, 1, 1000);
  CsgFreeCamEditor(&camera).FrameBox(CtbBoundingBox(1, 2, 3, 1, 2, 0.5));
  ExpectNear(camera.GetTargetPoint(), V3(1, 2, 3), 1e-9);
  EXPECT_NEAR(camera.GetTargetDistance(), 4, 1e-12);  // 4 units across at half-angle tangent 0.5
  ExpectNear(Eye(camera), V3(1, 2, 7), 1e-9);
}

TEST(FreeCamEditor, AnImageFileSetsTheImagePlaneToItsProportions) {
  testsupport::TempFolder folder;
  CtbImageT<CtbColor> image(40, 20, true);
  const std::string path = folder.File("plate.png");
  ASSERT_TRUE(CtbPNGSaver().Save(&image, path));
  CsgCamera camera;
  camera.SetFrustum(-0.002, 0.002, -0.001, 0.001, 0.01, 5000);
  CsgDrawContext context(&camera);
  CsgFreeCamEditor editor(&camera);
  editor.FitImagePlaneToFile(context, CtbString(folder.File("missing.png")), 5);
  EXPECT_FALSE(camera.HasImagePlane());
  editor.FitImagePlaneToFile(context, CtbString(path), 5);
  ASSERT_TRUE(camera.HasImagePlane());
  double x0, x1, y0, y1;
  camera.GetImagePlaneRect(x0, x1, y0, y1);
  const double e = 0.001 * camera.GetImagePlaneDistance() / 0.01;
  EXPECT_NEAR(y1, e, 1e-9);
  EXPECT_NEAR(y0, -e, 1e-9);
  EXPECT_NEAR(x1, 2 * e, 1e-9);
  EXPECT_EQ(camera.GetImageWidth(), 40);
  EXPECT_EQ(camera.GetTextureId(), 5);
  EXPECT_EQ(camera.GetImageFileName(), CtbString(path));
}

}  // namespace
