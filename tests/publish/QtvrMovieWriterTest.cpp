// The movie writer's own rules: view limits, cube faces, the panorama sample and the work file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/QtMovieAtoms.h"
#include "publish/QtvrMovieWriter.h"
#include "tests/publish/PublishTestSupport.h"

namespace {

using namespace plat;

QtvrTrackInfo VerticalCylinder(int frameWidth, int frameHeight) {
  QtvrTrackInfo info;
  info.panoramaType = kQtvrVerticalCylinder;
  info.imageFrameWidth = frameWidth;
  info.imageFrameHeight = frameHeight;
  return info;
}

QtvrMovieParameters TwentyFourRows() {
  QtvrMovieParameters block;
  block.imageTileColumns = 1;
  block.imageTileRows = 24;
  block.nodeDuration = 3600;
  block.fullTurn = 1;
  block.imageMinimumPan = 0;
  block.imageMaximumPan = 360;
  block.windowHeight = 480;
  block.minimumPixelZooming = 2;
  block.defaultPixelZooming = 1;
  block.maximumFieldOfView = 120;
  block.defaultFieldOfView = 45;
  return block;
}

TEST(AdjustQtvrViewLimits, ACylinderWithoutTiltsGetsThemFromItsFocalLength) {
  QtvrMovieParameters block = TwentyFourRows();
  AdjustQtvrViewLimits(block, VerticalCylinder(600, 100));
  // f = 2400 / 360 x 57.2958 = 381.97 pixels per radian.
  EXPECT_NEAR(block.imageMaximumTilt, 38.10, 0.01);
  EXPECT_NEAR(block.imageMinimumTilt, -38.10, 0.01);
  EXPECT_NEAR(block.minimumFieldOfView, 2 * std::atan(239.5 / 763.94) * 57.29578, 0.01);
  EXPECT_NEAR(block.minimumFieldOfView, 34.8, 0.05);
  EXPECT_NEAR(block.maximumFieldOfView, 76.2, 0.01);
  EXPECT_FLOAT_EQ(block.defaultFieldOfView, 45);
}

TEST(AdjustQtvrViewLimits, EqualPanLimitsMeanAFullTurnAndNoDurationMeansTwoSeconds) {
  QtvrMovieParameters block = TwentyFourRows();
  block.imageMinimumPan = block.imageMaximumPan = 12;
  block.fullTurn = 0;
  block.nodeDuration = 0;
  AdjustQtvrViewLimits(block, VerticalCylinder(600, 100));
  EXPECT_FLOAT_EQ(block.imageMinimumPan, 0);
  EXPECT_FLOAT_EQ(block.imageMaximumPan, 360);
  EXPECT_EQ(block.fullTurn, 1);
  EXPECT_EQ(block.nodeDuration, 7200);
}

TEST(AdjustQtvrViewLimits, TheDefaultFieldOfViewStaysWithinTheLimits) {
  QtvrMovieParameters block = TwentyFourRows();
  block.imageMinimumTilt = -50;
  block.imageMaximumTilt = 70;
  block.minimumFieldOfView = 10;
  block.maximumFieldOfView = 120;
  block.defaultFieldOfView = 200;
  AdjustQtvrViewLimits(block, VerticalCylinder(600, 100));
  EXPECT_FLOAT_EQ(block.maximumFieldOfView, 120);
  EXPECT_FLOAT_EQ(block.defaultFieldOfView, 120);
  block.defaultFieldOfView = 3;
  AdjustQtvrViewLimits(block, VerticalCylinder(600, 100));
  EXPECT_FLOAT_EQ(block.defaultFieldOfView, 10);
}

TEST(AdjustQtvrViewLimits, ACubeWithoutAMaximumTakesTheTiltRangeUpToOneHundredTwenty) {
  QtvrMovieParameters block = TwentyFourRows();
  block.imageTileRows = 1;
  block.maximumFieldOfView = 0;
  block.minimumFieldOfView = 0;
  block.defaultFieldOfView = 0;
  QtvrTrackInfo info;
  info.panoramaType = kQtvrCube;
  info.imageFrameWidth = info.imageFrameHeight = 512;
  AdjustQtvrViewLimits(block, info);
  EXPECT_FLOAT_EQ(block.imageMinimumTilt, -90);
  EXPECT_FLOAT_EQ(block.imageMaximumTilt, 90);
  EXPECT_FLOAT_EQ(block.maximumFieldOfView, 120);
  // f = (512 - 1) / 2; the minimum at zoom 2, the default at zoom 1.
  EXPECT_NEAR(block.minimumFieldOfView, FieldOfViewForZoom(255.5, 480, 2), 1e-4);
  EXPECT_NEAR(block.defaultFieldOfView, FieldOfViewForZoom(255.5, 480, 1), 1e-4);
}

TEST(FillQtvrCubicFace, QuarterTurnsScaleTheQuaternionByTheRootOfTheRows) {
  QtvrCubicFace face = FillQtvrCubicFace(0, 2, 0, -90, 3, 4, 2, 3);
  EXPECT_NEAR(face.w, 2 * std::cos(M_PI / 4), 1e-6);
  EXPECT_NEAR(face.y, 2 * -std::sin(M_PI / 4), 1e-6);
  EXPECT_FLOAT_EQ(face.x, 0);
  EXPECT_FLOAT_EQ(face.centreX, (2 * 2 - 3 + 1) * 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(face.centreY, 4 - 2 * 3 - 1);
  // Half of -180 degrees: the cosine is below 1e-8 and reads as 0.
  EXPECT_FLOAT_EQ(FillQtvrCubicFace(0, 1, 0, -180, 1, 1, 0, 0).w, 0);
  EXPECT_FLOAT_EQ(FillQtvrCubicFace(0, 0, 0, 90, 1, 1, 0, 0).x, 0);
}

TEST(WriteQtvrPanoSampleAtom, HoldsNoReferenceEntryWithoutAPreview) {
  QtvrMovieParameters block = TwentyFourRows();
  QtvrTrackInfo info = VerticalCylinder(600, 100);
  info.imageReferenceIndex = 1;
  std::vector<uint8_t> sample;
  ASSERT_EQ(WriteQtvrPanoSampleAtom(block, info, &sample), kQtNoError);
  QtAtomContainer container;
  ASSERT_TRUE(container.Parse(sample.data(), sample.size()));
  std::vector<QtOSType> types;
  for (QtAtom atom : container.Children(kQtParentIsContainer)) types.push_back(container.GetAtomType(atom));
  EXPECT_EQ(types, (std::vector<QtOSType>{QtFourCC("pdat"), QtFourCC("pcon"), QtFourCC("tcon"), QtFourCC("fcon")}));
  EXPECT_EQ(container.GetAtomData(container.Children(kQtParentIsContainer)[0]).size(), 84u);

  info.previewReferenceIndex = 2;
  ASSERT_EQ(WriteQtvrPanoSampleAtom(block, info, &sample), kQtNoError);
  ASSERT_TRUE(container.Parse(sample.data(), sample.size()));
  QtAtom tref = container.FindChildById(kQtParentIsContainer, QtFourCC("tref"), 1);
  ASSERT_GE(tref, 0);
  EXPECT_EQ(container.GetAtomData(tref), (std::vector<uint8_t>{'i', 'm', 'g', 't', 0x80, 0, 0, 0, 0, 2}));
}

TEST(MakeTempMovieSpec, AppendsTheWorkSuffixWithinTwoHundredFiftyFiveBytes) {
  EXPECT_EQ(MakeTempMovieSpec(QtFileSpec{"/out/pano.mov"}).path, "/out/pano.mov.MV~");
  QtFileSpec longName{"/out/" + std::string(254, 'n')};
  QtFileSpec work = MakeTempMovieSpec(longName);
  EXPECT_EQ(work.Name().size(), 255u);
  EXPECT_EQ(work.Name().substr(251), ".MV~");
}

TEST(WriteQtvrMovie, AMissingTilesMovieFailsAndLeavesNoFile) {
  testsupport::TempFolder folder;
  QtvrMovieParameters block = TwentyFourRows();
  block.windowWidth = 640;
  QtError error = WriteQtvrCylinderMovie(block, QtFileSpec{folder.File("absent.til")}, nullptr, nullptr,
                                         QtFileSpec{folder.File("pano.mov")});
  EXPECT_NE(error, kQtNoError);
  EXPECT_TRUE(publishtest::FolderEntries(folder.Path()).empty());
}

}  // namespace
