/*
 * Checks CtbImageRegistration against images whose correct answer is known by construction.
 * MakePair renders one texture twice, the second time through a chosen shift and rotation, and
 * Register has to find those parameters again from the start values and free flags it is given.
 * Register also fixes the sample region and the set of free parameters, so the calls to
 * GetSampleCount, BuildTransform and ComputeResiduals come after it. Further tests pin down the
 * region arithmetic, the state after a refused run, single residuals computed by hand and the text
 * that is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "geometry/CtbImageRegistration.h"
#include "tests/geometry/WaveTexture.h"

namespace {

using ColorImage = CtbImageT<CtbColor>;

using geometrytest::WaveTexture;

// The map receives a pixel (x, y) and sets the texture coordinates (u, v) shown there, so it runs
// from the image back to the texture.
template <class Map>
ColorImage Render(const WaveTexture& texture, int w, int h, Map map) {
  return geometrytest::RenderColor(texture, w, h, map);
}

// A, and B such that pixel (c, r) of A lies at (cos a c + sin a r + tx, -sin a c + cos a r + ty)
// in B: B(x, y) is the texture at the inverse of that transform.
struct ImagePair {
  ColorImage a, b;
};
// Both images sample the same texture directly, so B carries no blur from resampling A. With alpha
// 0 and tx 1.5, column 10 of B shows u = 10 - 1.5 = 8.5, which means that the content of A has
// moved right by 1.5.
ImagePair MakePair(int w, int h, double tx, double ty, double alpha) {
  const WaveTexture texture(2024);
  const double c = std::cos(alpha), s = std::sin(alpha);
  ColorImage a = Render(texture, w, h, [](int x, int y, double& u, double& v) { u = x, v = y; });
  ColorImage b = Render(texture, w, h, [&](int x, int y, double& u, double& v) {
    const double dx = x - tx, dy = y - ty;
    u = c * dx - s * dy;
    v = s * dx + c * dy;
  });
  return {std::move(a), std::move(b)};
}

ColorImage Flat(int w, int h) { return ColorImage(w, h, true); }

}  // namespace

TEST(ImageRegistration, RecoversAKnownShiftAndRotationOfATexturedImage) {
  struct Case {
    double tx, ty, alpha;
  };
  // The last two rows isolate a pure shift and a pure rotation. The rotation is about pixel (0,
  // 0), so 0.03 rad alone already moves the far corner (159, 119) by about 3.5 columns and -4.8
  // rows, all of which the fit must bridge from a start of zero.
  const Case cases[] = {{1.5, -1.0, 0.02}, {-2.0, 0.7, -0.015}, {0.4, 0.3, 0.0}, {0.0, 0.0, 0.03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tx << ", " << c.ty << ", " << c.alpha);
    const ImagePair pair = MakePair(160, 120, c.tx, c.ty, c.alpha);
    CtbImageRegistration registration(pair.a, pair.b);
    ASSERT_TRUE(registration.Register(0, true, 0, true, 0, true));
    EXPECT_NEAR(registration.GetTx(), c.tx, 0.05);
    EXPECT_NEAR(registration.GetTy(), c.ty, 0.05);
    // An error of 0.001 rad shifts the far end of a 160 pixel row by 0.16 pixel.
    EXPECT_NEAR(registration.GetAlpha(), c.alpha, 0.001);
    // Only the rounding of the pixels to bytes is left: well under the acceptance level of 20.
    EXPECT_LT(registration.GetAverageResidual(), 3.0);
  }
}

TEST(ImageRegistration, ParametersNotFreeStayAtTheirStartAndContributeNothing) {
  const ImagePair pair = MakePair(160, 120, 0.0, 1.25, 0.0);
  CtbImageRegistration registration(pair.a, pair.b);
  // Tx is given as 5 but not free: the transform must not move by it, or the fit of Ty fails.
  ASSERT_TRUE(registration.Register(5.0, false, 0.0, true, 0.0, false));
  EXPECT_NEAR(registration.GetTy(), 1.25, 0.05);
  EXPECT_EQ(registration.GetTx(), 5.0);
  EXPECT_EQ(registration.GetAlpha(), 0.0);
  const double ty = 2.0;
  // The array holds the free parameters only, packed without gaps. With Ty alone free, one double
  // is enough and element 0 is Ty, not Tx. The fixed Tx of 5 must not show up in m[2].
  const CtbMatrix33 t = registration.BuildTransform(&ty);
  EXPECT_EQ(t.m[2], 0.0);
  EXPECT_EQ(t.m[5], 2.0);
  EXPECT_EQ(t.m[0], 1.0);
  EXPECT_EQ(t.m[1], 0.0);
}

TEST(ImageRegistration, IdenticalImagesConvergeToZeroWithZeroResidual) {
  const ImagePair pair = MakePair(100, 80, 0, 0, 0);
  // The same image serves as A and B, so not even byte rounding differs between them. That is why
  // the limits can be far tighter than for a rendered pair.
  CtbImageRegistration registration(pair.a, pair.a);
  ASSERT_TRUE(registration.Register(0, true, 0, true, 0, true));
  EXPECT_NEAR(registration.GetTx(), 0.0, 1e-6);
  EXPECT_NEAR(registration.GetTy(), 0.0, 1e-6);
  EXPECT_NEAR(registration.GetAlpha(), 0.0, 1e-8);
  EXPECT_NEAR(registration.GetAverageResidual(), 0.0, 1e-9);
}

TEST(ImageRegistration, RegionLeavesATenthFreeAndWhatTheStartTranslationMovesOut) {
  struct Case {
    int w, h;
    double tx, ty;
    bool runs;
    int x0, x1, y0, y1, samples;
  };
  // The bounds are half open and start at a tenth and nine tenths of the size, rounded down: 14
  // gives 1 to 12, so 11 x 11 = 121 samples. A positive start lowers the upper bound (90 - 30 =
  // 60), a negative one raises the lower bound (10 + 30 = 40), and of 20.7 only 20 counts (72 - 20
  // = 52). 121 samples are enough, 100 are not. The last three rows have no usable region; the
  // huge and NaN starts must be refused although they have no int equivalent.
  const Case cases[] = {
      {100, 80, 0, 0, true, 10, 90, 8, 72, 5120},
      {100, 80, 30, 0, true, 10, 60, 8, 72, 3200},
      {100, 80, -30, 0, true, 40, 90, 8, 72, 3200},
      {100, 80, 0, 20.7, true, 10, 90, 8, 52, 3520},
      {14, 14, 0, 0, true, 1, 12, 1, 12, 121},
      {13, 13, 0, 0, false, 1, 11, 1, 11, 100},
      {100, 80, 90, 72, false, 0, 0, 0, 0, 0},
      {100, 80, -1e300, 0, false, 0, 0, 0, 0, 0},
      {100, 80, NAN, 0, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " from " << c.tx << ", " << c.ty);
    const ColorImage image = Flat(c.w, c.h);
    CtbImageRegistration registration(image, image);
    EXPECT_EQ(registration.Register(c.tx, true, c.ty, true, 0, true), c.runs);
    // The bounds are compared only after a successful run. The sample count is also compared for
    // the refused 13 x 13 image, so it has to be set before the refusal.
    if (c.runs) {
      EXPECT_EQ(registration.GetX0(), c.x0);
      EXPECT_EQ(registration.GetX1(), c.x1);
      EXPECT_EQ(registration.GetY0(), c.y0);
      EXPECT_EQ(registration.GetY1(), c.y1);
    }
    if (c.samples > 0) {
      EXPECT_EQ(registration.GetSampleCount(), c.samples);
    }
  }
}

TEST(ImageRegistration, AFailedRegistrationKeepsTheStartValues) {
  const ColorImage image = Flat(100, 80);
  CtbImageRegistration registration(image, image);
  // The start moves the whole region out of B: 90 - 90 leaves no columns and 72 - 72 no rows.
  EXPECT_FALSE(registration.Register(90, true, 72, true, 0.25, true));
  EXPECT_EQ(registration.GetTx(), 90);
  EXPECT_EQ(registration.GetTy(), 72);
  EXPECT_EQ(registration.GetAlpha(), 0.25);
  EXPECT_EQ(registration.GetAverageResidual(), 0);
}

TEST(ImageRegistration, ResidualIsTheChannelSumOfAbsoluteDifferencesAndZeroOutsideB) {
  ColorImage a(20, 20, true), b(20, 20, true);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      a.Row(y)[x] = CtbColor(100, 50, 10);
      // Red reaches 10 * 19 = 190 and so fits a byte. It is linear in x and constant in y, which
      // makes interpolated values exact and easy to work out by hand.
      b.Row(y)[x] = CtbColor(uint8_t(10 * x), 0, 0);
    }
  CtbImageRegistration registration(a, b);
  // Runs on the 16 x 16 region (columns and rows 2 to 17); the fit itself is not examined.
  ASSERT_TRUE(registration.Register(0, true, 0, true, 0, true));
  // Register has to come first, as it sets the sample count that sizes this buffer. Samples are
  // stored row by row from the region's corner, so entry i below 16 is column i + 2 of row 2.
  std::vector<double> residuals(static_cast<size_t>(registration.GetSampleCount()));
  // Shifted by 0.5 column: B's red is 10 c + 5 between columns, so the residual is
  // |100 - (10 c + 5)| + 50 + 10. Past the last column (c + 0.5 > 19) it is 0.
  const double shift[3] = {0.5, 0.0, 0.0};
  registration.ComputeResiduals(registration.BuildTransform(shift), residuals.data());
  EXPECT_DOUBLE_EQ(residuals[0], std::fabs(100 - 25.0) + 60);         // row 2, column 2
  EXPECT_DOUBLE_EQ(residuals[8], std::fabs(100 - 105.0) + 60);        // column 10
  EXPECT_DOUBLE_EQ(residuals[15], std::fabs(100 - 175.0) + 60);       // column 17
  const double farShift[3] = {2.5, 0.0, 0.0};
  registration.ComputeResiduals(registration.BuildTransform(farShift), residuals.data());
  EXPECT_DOUBLE_EQ(residuals[14], std::fabs(100 - 185.0) + 60);  // column 16 maps to 18.5, within B
  EXPECT_DOUBLE_EQ(residuals[15], 0.0);  // column 17 maps to 19.5, outside B
}

TEST(ImageRegistration, StaysSilentAtTraceLevelMinusOneAndTracesOnlyWhenAsked) {
  const ImagePair pair = MakePair(60, 50, 0.5, 0, 0);
  ::testing::internal::CaptureStdout();
  {
    // The enclosing block destroys the object before the captured text is read, so output from its
    // destructor would be noticed too.
    CtbImageRegistration registration(pair.a, pair.b);
    ASSERT_TRUE(registration.Register(0, true, 0, true, 0, true));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  std::ostringstream trace;
  // The stream is declared before this object and therefore outlives it, which keeps the pointer
  // given to SetTrace valid.
  CtbImageRegistration traced(pair.a, pair.b);
  traced.SetTrace(&trace);
  ASSERT_TRUE(traced.Register(0, true, 0, true, 0, true));
  EXPECT_NE(trace.str().find("oneRes["), std::string::npos);
  EXPECT_NE(trace.str().find("oneRes = "), std::string::npos);
  EXPECT_NE(trace.str().find("Tx = "), std::string::npos);
  EXPECT_NE(trace.str().find("Alpha = "), std::string::npos);
}

TEST(ImageRegistration, PrintAverageResidualWritesTheRootMeanSquare) {
  const double residuals[4] = {3, 4, 3, 4};  // sqrt((9 + 16 + 9 + 16) / 4) = 3.5355...
  ::testing::internal::CaptureStdout();
  // The mean is taken over the 4 residuals, and the 3 does not enter the divisor: 50 / 4 = 12.5,
  // whose root prints as 3.53553 with six significant digits.
  PrintAverageResidual(4, 3, nullptr, residuals, nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Average residual: 3.53553\n");
}
