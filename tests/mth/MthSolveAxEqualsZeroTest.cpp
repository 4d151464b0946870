// The homogeneous least-squares solvers against null spaces known by construction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mth/mth.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Expects v = s * want for s = +1 or -1 (eigenvectors come with either sign).
void ExpectParallel(const mthVect& v, const std::vector<double>& want, double tolerance) {
  ASSERT_EQ(static_cast<std::size_t>(v.dim), want.size());
  double sign = 0.0;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::fabs(want[i]) > 0.1) sign = v.values[i] * want[i] > 0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(v.values[i], sign * want[i], tolerance) << i;
}

}  // namespace

TEST(MthSolveAxEqualsZero, NullVectorAndConditioningOfSmallCases) {
  struct Case {
    std::vector<double> rows;  // row order
    int nrows, ncols;
    int symmetric;
    std::vector<double> x;
    double quality;
  };
  const Case cases[] = {
      // Smallest eigenvalue of A^T A is 0, the next 1.
      {{1, 0, 0, 0, 1, 0}, 2, 3, 0, {0, 0, 1}, kInfinity},
      // Three equal eigenvalues: the last one's eigenvector wins, and the ratio is 1.
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 3, 0, {0, 0, 1}, 1.0},
      // A^T A = diag(1, 4, 9).
      {{1, 0, 0, 0, 2, 0, 0, 0, 3}, 3, 3, 0, {1, 0, 0}, 4.0},
      // Taken as symmetric: eigenvalues -2, 3, 5; the smallest magnitude is -2 and the next smallest 3.
      {{3, 0, 0, 0, -2, 0, 0, 0, 5}, 3, 3, 1, {0, 1, 0}, 1.5},
      // One unknown: no second eigenvalue.
      {{2, 3}, 2, 1, 0, {1}, kInfinity},
  };
  for (const Case& c : cases) {
    std::vector<double> values = c.rows;
    mthMat A = mthMatWrapCArray(values.data(), c.nrows, c.ncols);
    mthVect x = mthVectorAllocZero(c.ncols);
    CaptureStderr();
    double quality = mthSolveAxEqualsZero(A, &x, c.symmetric);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(quality, c.quality);
    ExpectParallel(x, c.x, 1e-12);
    mthVectFree(&x);
  }
}

TEST(MthSolveAxEqualsZero, RecoversAKnownNullDirectionFromAFlaggedRecord) {
  // Rows orthogonal to n = (1, 2, 3) / sqrt(14), stored in column order.
  const double rows[4][3] = {{2, -1, 0}, {3, 0, -1}, {0, 3, -2}, {1, 1, -1}};
  double columnOrder[12];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) columnOrder[j * 4 + i] = rows[i][j];
  mthMat A = mthMatWrapFArray(columnOrder, 3, 4);
  mthVect x = mthVectorAllocZero(3);
  double quality = mthSolveAxEqualsZero(A, &x, 0);
  const double s = std::sqrt(14.0);
  ExpectParallel(x, {1 / s, 2 / s, 3 / s}, 1e-12);
  EXPECT_GT(quality, 1e10);
  mthVectFree(&x);
}

TEST(MthSolveAxEqualsZero, BadSizesGiveMinusOneWithTheirLine) {
  double values[6] = {1, 0, 0, 0, 1, 0};
  mthMat A = mthMatWrapCArray(values, 2, 3);
  mthVect x2 = mthVectorAllocZero(2);
  mthVect x3 = mthVectorAllocZero(3);
  CaptureStderr();
  EXPECT_EQ(mthSolveAxEqualsZero(A, &x2, 0), -1);
  EXPECT_EQ(mthSolveAxEqualsZero(A, &x3, 1), -1);
  EXPECT_EQ(GetCapturedStderr(),
            "mthSolveAxEqualsZero: bad sizes \n"
            "mthSolveAxEqualsZero: bad sizes for symmetric matrix\n");
  mthVectFree(&x2);
  mthVectFree(&x3);
}

TEST(MthSolveAxEqualsZeroNormalized, NormalisesOnlyTheMarkedComponents) {
  // The exact solution (0.6, 0.8 | 2) has its marked part (0.6, 0.8) of unit length and a free
  // part 2. Rows orthogonal to it, so A x = 0 exactly.
  const double rows[4][3] = {{0.8, -0.6, 0}, {2, 0, -0.6}, {0, 2, -0.8}, {1, 1, -0.7}};
  double values[12];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) values[i * 3 + j] = rows[i][j];
  mthMat A = mthMatWrapCArray(values, 4, 3);
  double marks[3] = {1, 1, 0};
  mthVect x = mthVectWrapArray(marks, 3);
  CaptureStderr();
  EXPECT_EQ(mthSolveAxEqualsZeroNormalized(A, &x), 0);
  EXPECT_EQ(GetCapturedStderr(), "");
  ExpectParallel(x, {0.6, 0.8, 2.0}, 1e-12);

  // The free component first: the marks decide the split, not the positions.
  double swapped[12];
  for (int i = 0; i < 4; ++i) {
    swapped[i * 3 + 0] = rows[i][2];
    swapped[i * 3 + 1] = rows[i][0];
    swapped[i * 3 + 2] = rows[i][1];
  }
  double marks2[3] = {0, 5, 5};
  mthVect y = mthVectWrapArray(marks2, 3);
  EXPECT_EQ(mthSolveAxEqualsZeroNormalized(mthMatWrapCArray(swapped, 4, 3), &y), 0);
  ExpectParallel(y, {2.0, 0.6, 0.8}, 1e-12);
}

TEST(MthSolveAxEqualsZeroNormalized, DegenerateMarksAreReported) {
  double values[6] = {1, 0, 0, 0, 1, 0};
  mthMat A = mthMatWrapCArray(values, 2, 3);
  double none[3] = {0, 0, 0};
  mthVect x = mthVectWrapArray(none, 3);
  CaptureStderr();
  EXPECT_EQ(mthSolveAxEqualsZeroNormalized(A, &x), -1);
  EXPECT_EQ(GetCapturedStderr(),
            "mthSolveAxEqualsZeroNormalized: normalization subvector should have nonzero dimension\n");

  double all[3] = {1, 1, 1};
  mthVect y = mthVectWrapArray(all, 3);
  CaptureStderr();
  EXPECT_EQ(mthSolveAxEqualsZeroNormalized(A, &y), 0);
  EXPECT_EQ(GetCapturedStderr(), "WARNING: mthSolveAxEqualsZeroNormalized calling mthSolveAxEqualsZero\n");
  ExpectParallel(y, {0, 0, 1}, 1e-12);

  double marks[2] = {1, 0};
  mthVect wrong = mthVectWrapArray(marks, 2);
  CaptureStderr();
  EXPECT_EQ(mthSolveAxEqualsZeroNormalized(A, &wrong), -1);
  EXPECT_EQ(GetCapturedStderr(), "mthSolveAxEqualsZeroNormalized: bad sizes \n");
}
