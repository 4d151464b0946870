#include "database/CtbCamera.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CtbCameraParameters ParametersWithFocal(double focal) {
  CtbCameraParameters p;
  p.focal = focal;
  return p;
}

TEST(Camera, WithoutFramesEveryAccessorFailsOrGivesItsDefault) {
  CtbCamera camera;
  double focal = 123.0;
  EXPECT_FALSE(camera.HasFrame(-1));
  EXPECT_FALSE(camera.GetFocal(focal, -1));
  EXPECT_EQ(focal, 123.0) << "a failed getter leaves its output";
  EXPECT_EQ(camera.GetFirstFocal(), 0.0);
  EXPECT_EQ(camera.GetFirstAspect(), 0.0);
  EXPECT_EQ(camera.GetFirstDistortion(), 0.0);
  EXPECT_FALSE(camera.GetFirstFlag());
  EXPECT_EQ(camera.GetFirstPrincipalPoint(), CtbVect2<double>(0.0, 0.0));
  EXPECT_EQ(camera.GetFirstCentre(), CtbVect3<double>(0.0, 0.0, 0.0));
  EXPECT_EQ(camera.GetFirstRotation(), CtbMatrix33::Identity());
  EXPECT_FALSE(camera.SetFocal(500.0, -1));
  EXPECT_FALSE(camera.SetFrame(-1, CtbCameraParameters())) << "-1 is never a frame number";
  EXPECT_EQ(camera.Count(), 0) << "setters create no frame";
  EXPECT_EQ(camera.GetCameraDeviceId(), 0);
}

TEST(Camera, FrameMinusOneResolvesToTheLowestFrame) {
  CtbCamera camera;
  camera.SetFrame(2, ParametersWithFocal(200.0));
  camera.SetFrame(0, ParametersWithFocal(100.0));
  camera.SetFrame(5, ParametersWithFocal(500.0));

  double focal = 0.0;
  ASSERT_TRUE(camera.GetFocal(focal, -1));
  EXPECT_EQ(focal, 100.0);
  EXPECT_EQ(camera.GetFirstFocal(), 100.0);
  EXPECT_FALSE(camera.SetFocal(800.0, 3));
  EXPECT_TRUE(camera.SetFocal(800.0, -1));

  const struct {
    int frame;
    double focal;
  } expected[] = {{0, 800.0}, {2, 200.0}, {5, 500.0}};
  for (const auto& e : expected) {
    ASSERT_TRUE(camera.GetFocal(focal, e.frame));
    EXPECT_EQ(focal, e.focal) << "frame " << e.frame;
  }
  EXPECT_TRUE(camera.IsCachedOn(5)) << "the frame looked up last is remembered";
}

TEST(Camera, SetFrameReplacesEveryFieldOfAnExistingFrame) {
  CtbCamera camera;
  CtbCameraParameters first;
  first.flag = true;
  first.aspect = 2.0;
  first.centre = CtbVect3<double>(1, 2, 3);
  camera.SetFrame(4, first);
  camera.SetFrame(4, ParametersWithFocal(321.0));
  CtbCameraParameters read;
  ASSERT_TRUE(camera.GetParameters(read, 4));
  EXPECT_EQ(read, ParametersWithFocal(321.0));
  EXPECT_FALSE(read.flag);
  EXPECT_EQ(camera.Count(), 1);
}

TEST(Camera, SettersAndGettersReachOneFrameOnly) {
  CtbCamera camera;
  camera.SetFrame(1, CtbCameraParameters());
  camera.SetFrame(7, CtbCameraParameters());
  const CtbMatrix33 rotation(0, -1, 0, 1, 0, 0, 0, 0, 1);
  EXPECT_TRUE(camera.SetDistortion(0.25, 7));
  EXPECT_TRUE(camera.SetAspect(1.5, 7));
  EXPECT_TRUE(camera.SetFlag(true, 7));
  EXPECT_TRUE(camera.SetPrincipalPoint(320.0, 240.0, 7));
  EXPECT_TRUE(camera.SetCentre(CtbVect3<double>(4, 5, 6), 7));
  EXPECT_TRUE(camera.SetRotation(rotation, 7));

  double distortion = 0, aspect = 0, x = 0, y = 0;
  bool flag = false;
  CtbVect3<double> centre;
  CtbMatrix33 readRotation;
  ASSERT_TRUE(camera.GetDistortion(distortion, 7));
  ASSERT_TRUE(camera.GetAspect(aspect, 7));
  ASSERT_TRUE(camera.GetFlag(flag, 7));
  ASSERT_TRUE(camera.GetPrincipalPoint(x, y, 7));
  ASSERT_TRUE(camera.GetCentre(centre, 7));
  ASSERT_TRUE(camera.GetRotation(readRotation, 7));
  EXPECT_EQ(distortion, 0.25);
  EXPECT_EQ(aspect, 1.5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(x, 320.0);
  EXPECT_EQ(y, 240.0);
  EXPECT_EQ(centre, CtbVect3<double>(4, 5, 6));
  EXPECT_EQ(readRotation, rotation);

  CtbCameraParameters untouched;
  ASSERT_TRUE(camera.GetParameters(untouched, -1));
  EXPECT_EQ(untouched, CtbCameraParameters()) << "frame 1 keeps its defaults";

  CtbCameraParameters whole = ParametersWithFocal(900.0);
  whole.flag = true;
  EXPECT_TRUE(camera.SetParameters(whole, 1));
  EXPECT_TRUE(camera.GetFirstFlag());
  EXPECT_FALSE(camera.SetParameters(whole, 3));
}

TEST(Camera, Disto1CameraIsBuiltFromTheFrame) {
  CtbCamera camera;
  CtbCameraParameters p = ParametersWithFocal(1000.0);
  p.principalX = 320.0;
  p.principalY = 240.0;
  camera.SetFrame(0, p);
  CtbDisto1Camera built;
  ASSERT_TRUE(camera.GetDisto1Camera(built, -1));
  // On the optical axis a direction lands on the principal point; off it, the focal scales the offset.
  const CtbVect2<double> centre = built.Project(CtbVect3<double>(0.0, 0.0, 1.0));
  const CtbVect2<double> offAxis = built.Project(CtbVect3<double>(0.1, 0.0, 1.0));
  EXPECT_NEAR(centre.x, 320.0, 1e-9);
  EXPECT_NEAR(centre.y, 240.0, 1e-9);
  EXPECT_NEAR(offAxis.x, 420.0, 1e-9);
  EXPECT_FALSE(camera.GetDisto1Camera(built, 9));
}

TEST(Camera, KeepsAnyDeviceIdAndIsDeletedThroughEitherBase) {
  auto camera = std::make_unique<CtbCamera>();
  camera->SetCameraDeviceId(MakeElementId(kElementKindCameraDevice, 77));
  EXPECT_EQ(camera->GetCameraDeviceId(), MakeElementId(kElementKindCameraDevice, 77));
  camera->SetFrame(0, CtbCameraParameters());
  CtbCachedMap<CtbCameraParameters>* asFrames = camera.release();
  delete asFrames;  // ASan reports a partial destruction

  CtbElement* asElement = new CtbCamera();
  delete asElement;
}

}  // namespace
