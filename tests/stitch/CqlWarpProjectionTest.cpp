// The warpers' flattened projection: the placement of a point within the shot's image, which may
// skip the distortion for a point far outside, answers what the full mapping answers; directions
// from angles taken once are the projection's own.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/CtbCameraParameters.h"
#include "stitch/CqlWarper.h"

namespace {

struct ShotCase {
  const char* name;
  double distortion;
  double principalX, principalY;
};

void PrintTo(const ShotCase& c, std::ostream* out) { *out << c.name; }

class ProjectionPlacementTest : public ::testing::TestWithParam<ShotCase> {};

// The placement must answer what the full mapping answers: no point where it maps none, inside with
// the same position where that lands in the width x height image, outside otherwise. Counts where the
// point landed.
void ExpectPlacement(bool mapped, double mx, double my, CqlProjection::Placement placement, double wx, double wy,
                     int width, int height, int& inside, int& outside) {
  if (!mapped) {
    ASSERT_EQ(placement, CqlProjection::kNoPoint);
  } else if (mx >= 0 && mx < width && my >= 0 && my < height) {
    ASSERT_EQ(placement, CqlProjection::kInside);
    ASSERT_EQ(wx, mx);
    ASSERT_EQ(wy, my);
    ++inside;
  } else {
    ASSERT_EQ(placement, CqlProjection::kOutside);
    ++outside;
  }
}

TEST_P(ProjectionPlacementTest, AnswersWhatTheFullMappingAnswersOverTheWholeSphere) {
  const ShotCase& c = GetParam();
  constexpr int kWidth = 320, kHeight = 240;
  CtbMatrix33 turn;
  const double a = 0.4, b = 0.25;
  const double rows[9] = {std::cos(a), 0, -std::sin(a), std::sin(a) * std::sin(b), std::cos(b),
                          std::cos(a) * std::sin(b), std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b)};
  std::copy(rows, rows + 9, turn.m);
  CtbCameraParameters camera(c.principalX, c.principalY, 260, c.distortion, turn);
  for (CqlProjection::Kind kind : {CqlProjection::kSphere, CqlProjection::kCylinder}) {
    CqlProjection p;
    p.kind = kind;
    p.outputWidth = 720;
    p.outputHeight = 360;
    // The output turned a little about the vertical.
    const double yaw[9] = {std::cos(0.3), 0, std::sin(0.3), 0, 1, 0, -std::sin(0.3), 0, std::cos(0.3)};
    std::copy(yaw, yaw + 9, p.outputRotation.m);
    FillShotCamera(p, camera.GetCamera());
    const CqlOutputDirections directions(p, 0, 0, 720, 360, 720.0, 360.0);
    int inside = 0, outside = 0;
    for (int y = 0; y <= 360; ++y)
      for (int x = 0; x <= 720; ++x) {
        const double u = x / 720.0, v = y / 360.0;
        // The directions from angles taken once are the projection's own, bit for bit.
        const CtbVect3<double> d = p.Direction(u, v), e = directions.At(x, y);
        ASSERT_TRUE(d.x == e.x && d.y == e.y && d.z == e.z) << x << ", " << y;
        double mx = 0, my = 0, wx = 0, wy = 0;
        const bool mapped = p.Map(u, v, mx, my);
        const CqlProjection::Placement placement = p.MapWithin(u, v, kWidth, kHeight, wx, wy);
        ASSERT_NO_FATAL_FAILURE(ExpectPlacement(mapped, mx, my, placement, wx, wy, kWidth, kHeight, inside, outside))
            << x << ", " << y;
      }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
  }
}

// Directions of points in a band across the image's border, where the distortion decides whether a
// point lands inside: the placement must still answer what the full mapping answers, point for point.
TEST_P(ProjectionPlacementTest, AnswersWhatTheFullMappingAnswersAcrossTheImageBorder) {
  const ShotCase& c = GetParam();
  constexpr int kWidth = 320, kHeight = 240;
  CtbMatrix33 turn;
  const double a = -0.2, b = 0.1;
  const double rows[9] = {std::cos(a), 0, -std::sin(a), std::sin(a) * std::sin(b), std::cos(b),
                          std::cos(a) * std::sin(b), std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b)};
  std::copy(rows, rows + 9, turn.m);
  const CtbDisto1Camera camera = CtbCameraParameters(c.principalX, c.principalY, 260, c.distortion, turn).GetCamera();
  // The rays are those of the undistorted camera: the distortion then moves their points across the
  // border, by up to tens of pixels.
  const CtbDisto1Camera plain =
      CtbCameraParameters(c.principalX, c.principalY, 260, 0, turn).GetCamera();
  CqlProjection p;
  p.kind = CqlProjection::kSphere;
  FillShotCamera(p, camera);
  int inside = 0, outside = 0;
  const auto check = [&](double x, double y) {
    const CtbVect3<double> d = CtbDisto1Camera::PixelToWorldRay(plain, CtbVect2<double>(x, y));
    double mx = 0, my = 0, wx = 0, wy = 0;
    const bool mapped = p.Project(d, mx, my);
    const CqlProjection::Placement placement = p.PlaceWithin(d, kWidth, kHeight, wx, wy);
    ASSERT_NO_FATAL_FAILURE(ExpectPlacement(mapped, mx, my, placement, wx, wy, kWidth, kHeight, inside, outside))
        << x << ", " << y;
  };
  constexpr double kBand = 60, kStep = 0.37;
  for (double t = -kBand; t <= kBand; t += kStep) {
    for (double s = -kBand; s <= kWidth + kBand; s += 4 * kStep) {
      check(s, t);
      check(s, kHeight + t);
    }
    for (double s = -kBand; s <= kHeight + kBand; s += 4 * kStep) {
      check(t, s);
      check(kWidth + t, s);
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Shots, ProjectionPlacementTest,
    ::testing::Values(ShotCase{"NoDistortion", 0, 160, 120}, ShotCase{"Barrel", -0.04, 160, 120},
                      ShotCase{"StrongBarrel", -0.6, 170, 110},
                      // Past r of about 0.12 the cubic has one real root, a negative one: the point turns over
                      // to the other side of the principal point, where some land in the image.
                      ShotCase{"FoldedBarrel", -10.0, 160, 120}, ShotCase{"Pincushion", 0.08, 150, 125},
                      ShotCase{"StrongPincushion", 0.9, 160, 120},
                      ShotCase{"PrincipalPointOffTheImage", -0.04, -40, 300},
                      ShotCase{"PrincipalPointOnTheBorder", 0.05, 320, 0}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

}  // namespace
