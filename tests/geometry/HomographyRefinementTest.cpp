/*
 * Checks that RefinePointThroughHomography pulls a predicted match onto the true one, using wave
 * textures rendered so that the answer is known in closed form. Each positive test renders image 2
 * by sampling the texture at the inverse of the motion under test, starts b away from the true
 * match, and compares the result with the forward-mapped point. The failure table checks the
 * return value and that b keeps its exact value. ScalePointMap is tested separately at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/HomographyRefinement.h"
#include "geometry/PatchMatching.h"
#include "tests/geometry/WaveTexture.h"

using namespace geometrytest;

namespace {

// Leaves room around every expected match: the farthest coordinate is about 85, the y of the first
// rotated case.
constexpr int kSize = 110;

// Image 2 pixel q shows image 1's content at H^-1 q, for the affine H = [L | t].
struct Affine {
  double l00, l01, l10, l11, tx, ty;
  CtbMatrix33 Matrix() const { return CtbMatrix33(l00, l01, tx, l10, l11, ty, 0, 0, 1); }
  void Map(double x, double y, double& u, double& v) const {
    u = l00 * x + l01 * y + tx;
    v = l10 * x + l11 * y + ty;
  }
  // Inverts the 2 x 2 part through its determinant, which must not be zero; for a Similarity it is
  // scale squared.
  void Unmap(double x, double y, double& u, double& v) const {
    const double det = l00 * l11 - l01 * l10, dx = x - tx, dy = y - ty;
    u = (l11 * dx - l01 * dy) / det;
    v = (-l10 * dx + l00 * dy) / det;
  }
};

Affine Similarity(double angle, double scale, double tx, double ty) {
  const double c = scale * std::cos(angle), s = scale * std::sin(angle);
  return {c, -s, s, c, tx, ty};
}

}  // namespace

TEST(HomographyRefinement, IdentityAndAShiftedImageMoveThePointByTheShift) {
  const CtbColorImage image1 = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbColorImage image2 =
      RenderColor(WaveTexture(), kSize, kSize, [](int x, int y, double& u, double& v) { u = x - 3, v = y; });
  const float a[2] = {50, 50};
  float b[2] = {50, 50};
  ASSERT_TRUE(RefinePointThroughHomography(image1, image2, CtbMatrix33::Identity(), a, b, 5));
  EXPECT_NEAR(b[0], 53, 0.05);
  EXPECT_NEAR(b[1], 50, 0.05);
}

TEST(HomographyRefinement, MovesAPoorPredictionOntoTheTrueMatchUnderRotationAndScale) {
  struct Case {
    Affine h;
    float error[2];  // of the prediction
  };
  const Case cases[] = {
      {Similarity(0.3, 1.2, -8, 12), {1.5f, -1.0f}},
      {Similarity(-0.5, 0.85, -3, 41), {-2.0f, 2.5f}},
      {Similarity(0.0, 1.0, 2.25, -1.5), {3.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "error " << c.error[0] << ", " << c.error[1]);
    const CtbColorImage image1 = RenderColor(WaveTexture(), kSize, kSize, Identity);
    const CtbColorImage image2 = RenderColor(WaveTexture(), kSize, kSize,
                                             [&](int x, int y, double& u, double& v) { c.h.Unmap(x, y, u, v); });
    const float a[2] = {52.5f, 47.25f};
    double tx, ty;
    c.h.Map(a[0], a[1], tx, ty);
    // Offsets the exact match by the case's error, so the refinement has to recover up to 3 pixels
    // on an axis.
    float b[2] = {float(tx) + c.error[0], float(ty) + c.error[1]};
    ASSERT_TRUE(RefinePointThroughHomography(image1, image2, c.h.Matrix(), a, b, 6));
    EXPECT_NEAR(b[0], tx, 0.15);
    EXPECT_NEAR(b[1], ty, 0.15);
  }
}

TEST(HomographyRefinement, GreyImagesSearchTwoPixelsAroundThePrediction) {
  const CtbGrayImage image1 = RenderGray(WaveTexture(), kSize, kSize, Identity);
  const CtbGrayImage image2 =
      RenderGray(WaveTexture(), kSize, kSize, [](int x, int y, double& u, double& v) { u = x - 1.5, v = y + 1.25; });
  // The content moves by (1.5, -1.25), so (55, 60) reappears at (56.5, 58.75), under two pixels
  // from the start on both axes.
  const float a[2] = {55, 60};
  float b[2] = {55, 60};
  ASSERT_TRUE(RefinePointThroughHomography(image1, image2, CtbMatrix33::Identity(), a, b, 5));
  EXPECT_NEAR(b[0], 56.5, 0.1);
  EXPECT_NEAR(b[1], 58.75, 0.1);
}

TEST(HomographyRefinement, FailsWithoutTouchingThePrediction) {
  const CtbColorImage colour = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbGrayImage grey = RenderGray(WaveTexture(), kSize, kSize, Identity);
  CtbImageT<CtbRGBA> rgba(kSize, kSize, true);
  CtbImageT<CtbGrayT<float>> floats(kSize, kSize, true);
  struct Case {
    const char* what;
    // References to the base class let one table mix pixel types; the images must outlive the
    // table.
    const CtbImage& image1;
    const CtbImage& image2;
    CtbMatrix33 h;
    float a[2];
    int radius;
  };
  const Case cases[] = {
      {"RGBA images", rgba, rgba, CtbMatrix33::Identity(), {50, 50}, 5},
      {"float images", floats, floats, CtbMatrix33::Identity(), {50, 50}, 5},
      {"mixed types", colour, grey, CtbMatrix33::Identity(), {50, 50}, 5},
      {"A mapped to infinity", colour, colour, CtbMatrix33(1, 0, 0, 0, 1, 0, 0, 0, 0), {50, 50}, 5},
      {"template off the first image", colour, colour, CtbMatrix33::Identity(), {3, 50}, 5},
      {"negative radius", colour, colour, CtbMatrix33::Identity(), {50, 50}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Differs from every case's a and is exact in float, so any write to b shows up in the exact
    // comparisons.
    float b[2] = {51.5f, 49.5f};
    EXPECT_FALSE(RefinePointThroughHomography(c.image1, c.image2, c.h, c.a, b, c.radius));
    EXPECT_EQ(b[0], 51.5f);
    EXPECT_EQ(b[1], 49.5f);
  }
}

TEST(HomographyRefinement, ScalePointMapScalesEveryPoint) {
  PointMap points = {{3, {10, -4}}, {7, {0.5, 2}}};
  ScalePointMap(points, 0.5);
  // Checked before the lookups, because operator[] would insert a missing key.
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(points[3], CtbVect2<double>(5, -2));
  EXPECT_EQ(points[7], CtbVect2<double>(0.25, 1));
  PointMap empty;
  ScalePointMap(empty, 0.5);
  EXPECT_TRUE(empty.empty());
}
