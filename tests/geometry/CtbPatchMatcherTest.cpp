/*
 * Checks the patch matcher and the steps beneath it on synthetic images. The helpers render the
 * same texture shifted, rotated, scaled or changed in brightness, so the position, angle and scale
 * that a match must return are known beforehand. A match takes a point in the reference and a
 * predicted point in the target, and overwrites the prediction with the result; the rotation and
 * scale search updates its angle and scale arguments in the same way. The later tests call the
 * correlation score, the affine resampling, the recursive Gaussian and the Laplacian directly and
 * compare them with values worked out by hand or from the exact formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/CtbPatchMatcher.h"
#include "tests/geometry/WaveTexture.h"

using namespace geometrytest;

namespace {

constexpr int kSize = 120;

// The texture translated: target pixel q shows the reference's content at q - shift.
CtbColorImage ShiftedColor(double dx, double dy, double gain = 1.0, double offset = 0.0) {
  // Built with the same default arguments as the reference's texture. The two images must show the
  // same content, or there would be no true match to find.
  const WaveTexture texture;
  CtbColorImage image(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      image.Row(y)[x] = CtbColor(ToByte(gain * texture.Value(x - dx, y - dy, 0) + offset),
                                 ToByte(gain * texture.Value(x - dx, y - dy, 1) + offset),
                                 ToByte(gain * texture.Value(x - dx, y - dy, 2) + offset));
  return image;
}

CtbGrayImage ShiftedGray(double dx, double dy) {
  // A zero shift gives the grey reference itself, so the tests use this helper for both images.
  return RenderGray(WaveTexture(), kSize, kSize, [=](int x, int y, double& u, double& v) { u = x - dx, v = y - dy; });
}

// Target q shows the reference at p + s R(t) (q - p - d): the template rotated by t and scaled by
// s about p (as the matcher resamples it) matches the target at p + d.
CtbColorImage RotatedScaledColor(double px, double py, double t, double s, double dx, double dy) {
  // With t = 0 and s = 0.95, the target pixel 10 to the right of p + d shows the reference 9.5 to
  // the right of p, so the content appears enlarged in the target while the template shrinks to
  // fit it.
  return RenderColor(WaveTexture(), kSize, kSize, [=](int x, int y, double& u, double& v) {
    const double qx = x - px - dx, qy = y - py - dy;
    u = px + s * (std::cos(t) * qx - std::sin(t) * qy);
    v = py + s * (std::sin(t) * qx + std::cos(t) * qy);
  });
}

// k is the number of divisions of a pixel, and so sets the finest step of the result. The template
// reaches 5 pixels to each side of the point, and extent is how far the search goes from the
// prediction in each direction. The leading 0 leaves the matcher enabled; a 1 there turns it off.
CtbPatchMatcher MatcherWith(int k, bool filter, int extent = 10, double minimumScore = 1.0) {
  return CtbPatchMatcher(0, k, 5, 5, 5, 5, extent, extent, extent, extent, filter, 0.017, 7, 0.01, 5, 4, 4,
                         minimumScore);
}

}  // namespace

TEST(PatchMatcher, BlockMatchFindsAKnownShiftToAFractionOfAPixel) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  struct Case {
    double dx, dy;
    bool filter;
    double gain, offset;  // brightness change of the target
  };
  // Each shift stays below the search extent of 10, because the prediction starts at the unshifted
  // point. The brightness change is tried only with the filter on, since plain pixel values would
  // differ even at the true match.
  const Case cases[] = {
      {3.25, -2.5, false, 1, 0}, {-6.625, 4.375, false, 1, 0}, {3.25, -2.5, true, 1, 0},
      {-4.5, 7.125, true, 1, 0}, {2.75, 1.5, true, 0.8, 30},  // the Laplacian ignores the brightness change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy << (c.filter ? " filtered" : " plain"));
    const CtbColorImage target = ShiftedColor(c.dx, c.dy, c.gain, c.offset);
    CtbPatchMatcher matcher = MatcherWith(8, c.filter);
    const float a[2] = {60.4f, 55.7f};
    float b[2] = {60.4f, 55.7f};  // predicted where it was
    ASSERT_TRUE(matcher.MatchBlock(reference, target, a, b));
    // With 8 divisions the result lies on a grid of 1/8 = 0.125 pixel, so 0.13 allows an error of
    // one step.
    EXPECT_NEAR(b[0], a[0] + c.dx, 0.13);
    EXPECT_NEAR(b[1], a[1] + c.dy, 0.13);
  }
}

TEST(PatchMatcher, GreyImagesMatchToo) {
  const CtbGrayImage reference = ShiftedGray(0, 0);
  const CtbGrayImage target = ShiftedGray(-3.5, 2.25);
  for (bool filter : {false, true}) {
    CtbPatchMatcher matcher = MatcherWith(8, filter);
    const float a[2] = {50, 64};
    // The prediction is off by 5.5 columns and 6.25 rows from the true (46.5, 66.25), so it is the
    // search that has to find the point.
    float b[2] = {52, 60};
    ASSERT_TRUE(matcher.MatchBlock(reference, target, a, b));
    EXPECT_NEAR(b[0], 46.5, 0.13);
    EXPECT_NEAR(b[1], 66.25, 0.13);
  }
}

TEST(PatchMatcher, WithOneDivisionTheMatchIsOnWholePixels) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbColorImage target = ShiftedColor(4, -3);
  CtbPatchMatcher matcher = MatcherWith(1, false);
  const float a[2] = {60.25f, 50.5f};
  float b[2] = {60, 50};
  ASSERT_TRUE(matcher.MatchBlock(reference, target, a, b));
  // The result is the reference point plus a whole shift: 60.25 + 4 and 50.5 - 3. The fraction
  // comes from a, not from the prediction (60, 50), so rounding the result to whole pixels would
  // be wrong.
  EXPECT_FLOAT_EQ(b[0], 64.25f);
  EXPECT_FLOAT_EQ(b[1], 47.5f);
}

TEST(PatchMatcher, TemplateMustFitTheReferenceWithItsFilterMargin) {
  const CtbColorImage image = RenderColor(WaveTexture(), kSize, kSize, Identity);
  struct Case {
    float x, y;
    bool filter;
    bool fits;
  };
  // Unfiltered, the template needs 5 pixels on each side, and the filter needs 8 more. Hence x =
  // 13 is the first that fits (13 - 5 - 8 = 0) and 105 the last (105 + 5 + 8 = 118). Column 119
  // exists but may not be reached, so 106 fails, as does 114 without the filter. The coordinate is
  // not rounded up: 12.9 fails. NaN and 1e20 must be refused although they cannot be turned into a
  // pixel index.
  const Case cases[] = {
      {13, 60, true, true},   {12.9f, 60, true, false}, {60, 13, true, true},  {60, 12, true, false},
      {5, 60, false, true},   {4, 60, false, false},    {105, 60, true, true}, {106, 60, true, false},
      {113, 60, false, true}, {114, 60, false, false},  {NAN, 60, false, false}, {1e20f, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << (c.filter ? " filtered" : " plain"));
    CtbPatchMatcher matcher = MatcherWith(4, c.filter);
    const float a[2] = {c.x, c.y};
    float b[2] = {60, 60};
    EXPECT_EQ(matcher.MatchBlock(image, image, a, b), c.fits);
  }
}

TEST(PatchMatcher, PredictionNearTheTargetBorderIsClampedNotRejected) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbColorImage target = ShiftedColor(40, 0);
  CtbPatchMatcher matcher = MatcherWith(8, true);
  const float a[2] = {60, 60};
  // The true match (100, 60) lies 20 pixels from the right border; the search box around the
  // prediction reaches past the border and is clamped.
  float b[2] = {109, 60};
  ASSERT_TRUE(matcher.MatchBlock(reference, target, a, b));
  EXPECT_NEAR(b[0], 100, 0.13);
  EXPECT_NEAR(b[1], 60, 0.13);

  // A target so narrow that the clamped box is narrower than the template fails.
  float inNarrow[2] = {13, 60};
  const CtbColorImage narrow = RenderColor(WaveTexture(), 26, 120, Identity);
  EXPECT_FALSE(matcher.MatchBlock(reference, narrow, a, inNarrow));
}

TEST(PatchMatcher, DisabledMatcherSucceedsWithoutMovingThePoint) {
  const CtbColorImage image = RenderColor(WaveTexture(), kSize, kSize, Identity);
  CtbPatchMatcher matcher(1, 8, 5, 5, 5, 5, 10, 10, 10, 10, true, 0.017, 7, 0.01, 5, 4, 4, 0.9);
  // A template at (1, 1) would stick out of the image, so success here shows that a disabled
  // matcher returns before it checks the fit.
  const float a[2] = {1, 1};
  float b[2] = {7.5f, 8.5f};
  EXPECT_TRUE(matcher.MatchBlock(image, image, a, b));
  EXPECT_EQ(b[0], 7.5f);
  EXPECT_EQ(b[1], 8.5f);
}

TEST(PatchMatcher, ImagesOfOtherOrMixedPixelTypesFail) {
  const CtbColorImage colour = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbGrayImage grey = ShiftedGray(0, 0);
  CtbImageT<CtbRGBA> rgba(kSize, kSize, true);
  CtbPatchMatcher matcher;
  const float a[2] = {60, 60};
  float b[2] = {60, 60};
  EXPECT_FALSE(matcher.MatchBlock(colour, grey, a, b));
  EXPECT_FALSE(matcher.MatchBlock(rgba, rgba, a, b));
  double angle = 0, scale = 1;
  EXPECT_FALSE(matcher.MatchWithRotationScale(grey, colour, a, b, true, angle, true, scale, nullptr));
  // A refused match leaves the prediction as it was, so the caller can go on using it.
  EXPECT_EQ(b[0], 60);
  EXPECT_EQ(b[1], 60);
}

TEST(PatchMatcher, TracksAPointUnderAKnownRotationAndScale) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  struct Case {
    bool angles, scales;
    double t, s;
  };
  // The last two rows free only one of angle and scale; the other is held at its start value,
  // which is then also the true one.
  const Case cases[] = {{true, true, 0.05, 1.03}, {true, true, -0.08, 0.97}, {true, false, 0.09, 1.0},
                        {false, true, 0.0, 0.95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rotation " << c.t << ", scale " << c.s);
    const float a[2] = {60, 58};
    // The content is turned and scaled about the tracked point and then moved by (3, -2), so the
    // true position is (63, 56) whatever the angle and scale.
    const CtbColorImage target = RotatedScaledColor(a[0], a[1], c.t, c.s, 3, -2);
    // Three levels of steps (0.017, 0.0024, 0.00035 rad; 0.01, 0.002, 0.0004) are plenty here.
    CtbPatchMatcher matcher(0, 8, 5, 5, 5, 5, 10, 10, 10, 10, true, 0.017, 7, 0.01, 5, 2, 2, 1.0);

    // The unrotated template alone matches worse than the search does.
    float plain[2] = {60, 58};
    double angle0 = 0, scale0 = 1;
    float plainScore = 0;
    // With both flags false the template is used at angle 0 and scale 1 as passed in. The sizes
    // are the same as in the search below, so the two scores can be compared.
    ASSERT_TRUE(matcher.MatchWithRotationScale(reference, target, a, plain, false, angle0, false, scale0, 8, 8, 8, 8,
                                               8, 10, 10, 10, 10, true, &plainScore));

    float b[2] = {60, 58};
    double angle = 0, scale = 1;
    float score = 0;
    ASSERT_TRUE(matcher.MatchWithRotationScale(reference, target, a, b, c.angles, angle, c.scales, scale, 8, 8, 8, 8,
                                               8, 10, 10, 10, 10, true, &score));
    EXPECT_NEAR(angle, c.t, 0.01);
    EXPECT_NEAR(scale, c.s, 0.01);
    EXPECT_NEAR(b[0], a[0] + 3, 0.2);
    EXPECT_NEAR(b[1], a[1] - 2, 0.2);
    // The search must beat the unrotated template and not merely equal it. Otherwise a search that
    // never left its start would pass for small angles.
    EXPECT_GT(score, plainScore);
    EXPECT_GT(score, 0.98f);
  }
}

TEST(PatchMatcher, TemplateCacheBelongsToOnePointAndEmptiesPastFiveHundred) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbColorImage target = RotatedScaledColor(60, 60, 0.05, 1.03, 0, 0);
  // Three levels of 96 candidates each: two searches fill the cache past 500.
  CtbPatchMatcher matcher(0, 4, 5, 5, 5, 5, 10, 10, 10, 10, true, 0.017, 7, 0.01, 5, 2, 2, 1.0);
  const float p1[2] = {60, 60};
  float b[2] = {60, 60};
  double angle = 0, scale = 1;
  ASSERT_TRUE(matcher.MatchWithRotationScale(reference, target, p1, b, true, angle, true, scale, nullptr));
  const size_t afterSearch = matcher.GetCachedTemplateCount();
  EXPECT_GT(afterSearch, 100u);

  // A second search from another start adds its own candidates without emptying the cache...
  angle = 0.4;
  scale = 1;
  float b2[2] = {60, 60};
  ASSERT_TRUE(matcher.MatchWithRotationScale(reference, target, p1, b2, true, angle, true, scale, nullptr));
  ASSERT_GT(matcher.GetCachedTemplateCount(), 500u);
  // ...and the next call, finding more than 500, starts from an empty cache.
  angle = 0;
  scale = 1;
  float b3[2] = {60, 60};
  ASSERT_TRUE(matcher.MatchWithRotationScale(reference, target, p1, b3, false, angle, false, scale, nullptr));
  // A count of 1 proves both that the cache was emptied and that the call stored the one template
  // it needed, at angle 0 and scale 1.
  EXPECT_EQ(matcher.GetCachedTemplateCount(), 1u);

  // Another point must get its own (0, 1) template, not the first point's.
  const CtbColorImage shifted = ShiftedColor(3, 2);
  const float p2[2] = {40.5f, 75.25f};
  float b4[2] = {40, 75};
  // At this moment the cache holds exactly the angle and scale asked for, but cut around p1.
  // Reusing it would look for the content near (60, 60) instead of that near (40.5, 75.25), and
  // the match would miss (43.5, 77.25).
  ASSERT_TRUE(matcher.MatchWithRotationScale(reference, shifted, p2, b4, false, angle, false, scale, nullptr));
  EXPECT_NEAR(b4[0], 43.5, 0.2);
  EXPECT_NEAR(b4[1], 77.25, 0.2);
}

TEST(PatchMatcher, MatchPatchRunsTheSearchOnlyWhenAsked) {
  const CtbColorImage reference = RenderColor(WaveTexture(), kSize, kSize, Identity);
  const CtbColorImage target = RotatedScaledColor(60, 60, 0.06, 1.0, 1, 1);
  const float a[2] = {60, 60};
  float b[2] = {60, 60};
  double angle = 0, scale = 1;
  // -5 lies outside the range of scores, whose lowest value is the -1 for failure, so an unwritten
  // score can be told from a computed one.
  float score = -5;
  ASSERT_TRUE(MatchPatch(reference, target, a, b, true, angle, false, scale, 0, 8, 5, 5, 5, 5, 10, 10, 10, 10, true,
                         0.017, 7, 0.01, 5, 4, 4, 1.0, &score));
  EXPECT_NEAR(angle, 0.06, 0.01);
  EXPECT_GT(score, 0.98f);

  float plain[2] = {60, 60};
  double untouchedAngle = 0.3;
  float untouchedScore = -5;
  // With neither angle nor scale asked for, only the block match runs. It moves the point but must
  // leave the angle and the score alone.
  ASSERT_TRUE(MatchPatch(reference, target, a, plain, false, untouchedAngle, false, scale, 0, 8, 5, 5, 5, 5, 10, 10,
                         10, 10, true, 0.017, 7, 0.01, 5, 4, 4, 1.0, &untouchedScore));
  EXPECT_EQ(untouchedAngle, 0.3);
  EXPECT_EQ(untouchedScore, -5);
  // The tolerance is wider than after a search because the template stays unrotated: 0.06 rad
  // displaces its edge, 5 pixels out, by 0.3 pixel.
  EXPECT_NEAR(plain[0], 61, 0.5);
  EXPECT_NEAR(plain[1], 61, 0.5);
}

TEST(PatchMatchingSteps, CorrelationScoreIsOneForEqualWindowsAndZeroForInvertedOnes) {
  const CtbColorImage image = RenderColor(WaveTexture(), 40, 40, Identity);
  CtbColorImage inverted(40, 40);
  CtbColorImage flat(40, 40, true);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const CtbColor p = image.Row(y)[x];
      inverted.Row(y)[x] = CtbColor(255 - p.red, 255 - p.green, 255 - p.blue);
    }
  const float p[2] = {20.4f, 19.6f};
  // The three results fit (r + 1) / 2 for a correlation r: 1 for equal windows, 0 for inverted
  // ones (r = -1) and 0.5 for no correlation. Failure is -1, outside that range, so it cannot be
  // taken for a bad match.
  EXPECT_NEAR(PatchCorrelationScore(image, p, image, p, 5, 5, 5, 5), 1.0f, 1e-4);
  EXPECT_NEAR(PatchCorrelationScore(image, p, inverted, p, 5, 5, 5, 5), 0.0f, 1e-4);
  EXPECT_NEAR(PatchCorrelationScore(image, p, flat, p, 5, 5, 5, 5), 0.5f, 1e-4);
  const float edge[2] = {4.4f, 20};   // rounds to 4: the window reaches column -1
  const float inside[2] = {4.5f, 20};  // rounds to 5
  EXPECT_EQ(PatchCorrelationScore(image, edge, image, p, 5, 5, 5, 5), -1.0f);
  // The two windows show different content, so no exact score is expected. A value of at least 0
  // only shows that the window was accepted.
  EXPECT_GE(PatchCorrelationScore(image, inside, image, p, 5, 5, 5, 5), 0.0f);
  const CtbGrayImage grey = ShiftedGray(0, 0);
  EXPECT_EQ(PatchCorrelationScore(image, p, grey, p, 5, 5, 5, 5), -1.0f);
  EXPECT_NEAR(PatchCorrelationScore(grey, p, grey, p, 5, 5, 5, 5), 1.0f, 1e-4);
}

TEST(PatchMatchingSteps, ResamplePatchSamplesTheReferenceThroughTheAffineMap) {
  const CtbColorImage image = RenderColor(WaveTexture(), 40, 30, Identity);
  // A shift by (2, 3) only: pixel (i, j) is the reference at (x0 + i + 2, y0 + j + 3).
  const double shift[6] = {1, 0, 2, 0, 1, 3};
  // The caller owns the returned image, hence the unique_ptr.
  std::unique_ptr<CtbImage> patch(ResamplePatch(image, 30, 20, 10, 8, shift));
  ASSERT_TRUE(patch);
  ASSERT_EQ(patch->GetPixelType(), kPixelColor);
  const auto& p = static_cast<const CtbColorImage&>(*patch);
  // Pixel (0, 0) reads column 30 + 0 + 2 = 32 and row 20 + 0 + 3 = 23. A whole shift needs no
  // blending, so the pixels must be equal exactly.
  EXPECT_EQ(p.Row(0)[0], image.Row(23)[32]);
  EXPECT_EQ(p.Row(5)[6], image.Row(28)[38]);
  EXPECT_EQ(p.Row(6)[0], CtbColor(0, 0, 0));  // row 29, the last: not strictly inside
  EXPECT_EQ(p.Row(0)[8], CtbColor(0, 0, 0));  // column 40, outside

  const CtbGrayImage grey = ShiftedGray(0, 0);
  const double half[6] = {1, 0, 0.5, 0, 1, 0};
  std::unique_ptr<CtbImage> greyPatch(ResamplePatch(grey, 10, 10, 4, 4, half));
  ASSERT_TRUE(greyPatch);
  const auto& g = static_cast<const CtbGrayImage&>(*greyPatch);
  // Sampling halfway between two columns gives their mean, with the fraction dropped: 101 and 104
  // would give 102, not 103.
  EXPECT_EQ(int(g.Row(0)[0]), (int(grey.Row(10)[10]) + int(grey.Row(10)[11])) / 2);  // truncated mean

  CtbImageT<CtbRGBA> rgba(10, 10, true);
  EXPECT_EQ(ResamplePatch(rgba, 0, 0, 4, 4, half), nullptr);
}

TEST(PatchMatchingSteps, RecursiveGaussianFollowsTheGaussianAndItsDerivatives) {
  const double sigma = 2.0;
  const int n = 81, centre = 40;
  struct Case {
    int order;
    double (*exact)(double x, double s);
  };
  // The functions take sigma as an argument because a lambda that captures it could not be stored
  // in a plain function pointer. Their signs matter too: order 1 must be positive left of the
  // centre and negative right of it.
  const Case cases[] = {
      {0, [](double x, double s) { return std::exp(-x * x / (2 * s * s)) / (s * std::sqrt(2 * M_PI)); }},
      {1, [](double x, double s) { return -x / (s * s) * std::exp(-x * x / (2 * s * s)) / (s * std::sqrt(2 * M_PI)); }},
      {2, [](double x, double s) {
         return (x * x / (s * s) - 1) / (s * s) * std::exp(-x * x / (2 * s * s)) / (s * std::sqrt(2 * M_PI));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    RecursiveGaussianCoefficients coefficients;
    ASSERT_TRUE(GaussianRecursiveCoefficients(c.order, sigma, coefficients));
    std::vector<float> line(n, 0.0f);
    // The response to a single 1 is the filter's kernel itself, so the line can be compared with
    // the formula point by point. The ends are 40 pixels away, or 20 sigma, where the Gaussian has
    // practically vanished.
    line[centre] = 1;
    // Input and output are the same array, so the filter must also work in place.
    ApplyRecursiveFilter(line.data(), line.data(), n, 1, coefficients);
    // The tolerance is 1 % of the curve's largest magnitude, which orders 0 and 2 reach at x = 0
    // and order 1 at x = sigma, being zero at the centre. For order 0 and sigma 2 the peak is
    // about 0.1995, so about 0.002 is allowed.
    const double peak = std::fabs(c.exact(c.order == 1 ? sigma : 0, sigma));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(line[i], c.exact(i - centre, sigma), 0.01 * peak) << "at " << i - centre;
  }
  RecursiveGaussianCoefficients unused;
  // Orders above 2 and a sigma of 0 are refused through the return value.
  EXPECT_FALSE(GaussianRecursiveCoefficients(3, sigma, unused));
  EXPECT_FALSE(GaussianRecursiveCoefficients(0, 0.0, unused));
}

TEST(PatchMatchingSteps, LaplacianOfGaussianMeasuresTheCurvature) {
  // A bowl 0.25 ((x - 20)^2 + (y - 20)^2), whose Laplacian is 1 everywhere, and a ramp, whose
  // Laplacian is 0. The recursive filters' fit leaves a response of about 0.15 % of the pixel
  // value on flat ground, well inside the tolerance here.
  CtbGrayImage bowl(40, 40), ramp(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The largest value is 0.25 * (400 + 400) = 200 in the corner (0, 0), and the ramp ends at 3
      // * 39 + 2 * 39 = 195, so both fit a byte without wrapping or clipping, which would add
      // false curvature.
      bowl.Row(y)[x] = uint8_t(std::lround(0.25 * ((x - 20) * (x - 20) + (y - 20) * (y - 20))));
      ramp.Row(y)[x] = uint8_t(3 * x + 2 * y);
    }
  // The window starts at (12, 12) and is 17 wide and high, so it ends at 28. This keeps it at
  // least 11 pixels, more than 5 sigma, from the image border. Smoothing a parabola only adds a
  // constant, so the expected Laplacian stays 1.
  const ChannelWindow<float> curved = LaplacianOfGaussianGray(bowl, 12, 12, 17, 17, 2.0);
  const ChannelWindow<float> flat = LaplacianOfGaussianGray(ramp, 12, 12, 17, 17, 2.0);
  for (int y = 12; y <= 28; ++y)
    for (int x = 12; x <= 28; ++x) {
      // At takes image coordinates, not offsets from the window's corner.
      EXPECT_NEAR(curved.At(0, x, y), 1.0f, 0.1f) << x << ", " << y;
      // The limit is 0.3 % of the pixel value, twice the response described above: 0.18 at (12,
      // 12), where the ramp is 60, and 0.42 at (28, 28), where it is 140.
      EXPECT_NEAR(flat.At(0, x, y), 0.0f, 0.003f * (3 * x + 2 * y)) << x << ", " << y;
    }
}
