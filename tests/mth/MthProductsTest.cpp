// Products, determinant and inverse of the matrix library against hand-computed small cases.
#include <gtest/gtest.h>

#include <vector>

#include "mth/mth.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Rows = std::vector<std::vector<double>>;

// Reads through mthMatCoeff with logical indexes, so a plain record and a flagged one that mean
// the same matrix give equal Rows. The values are copied out; the record still has to be freed by
// its owner.
Rows Logical(mthMat M) {
  Rows rows(mthMatRows(M), std::vector<double>(mthMatCols(M)));
  for (int i = 0; i < mthMatRows(M); ++i)
    for (int j = 0; j < mthMatCols(M); ++j) rows[i][j] = *mthMatCoeff(M, i, j);
  return rows;
}

// ASSERT_EQ leaves only this helper, not the calling test. The size checks come first because the
// loops index want with got's bounds.
void ExpectNear(const Rows& got, const Rows& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size());
    for (std::size_t j = 0; j < got[i].size(); ++j) EXPECT_NEAR(got[i][j], want[i][j], tolerance) << i << "," << j;
  }
}

std::vector<double> Values(mthVect v) { return std::vector<double>(v.values, v.values + v.dim); }

// The same logical matrix stored plainly or as a flagged transpose, in an array the record owns.
mthMat Make(const Rows& rows, bool flagged) {
  // The column count is taken from the first row, so rows must hold at least one row and all rows
  // must be equally long.
  const int r = static_cast<int>(rows.size());
  const int c = static_cast<int>(rows[0].size());
  // For a flagged record the stored dimensions are swapped: kA, logically 2 x 3, is allocated 3 x
  // 2 and reads as 2 x 3 once the flag is set.
  mthMat M = flagged ? mthMatAlloc(c, r, 0) : mthMatAlloc(r, c, 0);
  // The flag must be set before the fill, since mthMatCoeff uses it to turn logical indexes into a
  // storage position.
  M.transposed = flagged;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) *mthMatCoeff(M, i, j) = rows[i][j];
  return M;
}

const Rows kA = {{1, 2, 3}, {4, 5, 6}};          // 2 x 3
const Rows kB = {{1, -1}, {0, 2}, {3, 1}};       // 3 x 2
// First row: 1x1 + 2x0 + 3x3 = 10 and 1x(-1) + 2x2 + 3x1 = 6.
const Rows kAB = {{10, 6}, {22, 12}};            // by hand
// Dot products of kA's rows: 1 + 4 + 9 = 14, 4 + 10 + 18 = 32, 16 + 25 + 36 = 77.
const Rows kAAt = {{14, 32}, {32, 77}};

}  // namespace

// The parameters are the storage flags of the left operand, the right operand and the result, in
// that order.
class MthFlagCombination : public testing::TestWithParam<std::tuple<bool, bool, bool>> {};

TEST_P(MthFlagCombination, ProductIsTheSameWhicheverWayTheOperandsAreStored) {
  auto [flagA, flagB, flagC] = GetParam();
  mthMat A = Make(kA, flagA);
  mthMat B = Make(kB, flagB);
  // The -7 filling shows that the product overwrites its result: adding to it would give 3 instead
  // of 10 in the first element.
  mthMat C = Make({{-7, -7}, {-7, -7}}, flagC);
  EXPECT_EQ(mthMatMultRef(A, B, &C), 1);
  // Exact comparison works because small integers and their products are represented exactly in a
  // double.
  EXPECT_EQ(Logical(C), kAB);

  mthMat P = mthMatMult(A, B);
  EXPECT_EQ(Logical(P), kAB);
  // The allocating form returns plain storage whatever the flags of its operands.
  EXPECT_EQ(P.transposed, 0);

  double v[3] = {1, -2, 0.5};
  // 1 - 4 + 1.5 = -1.5 and 4 - 10 + 3 = -3. The wrapper only borrows the stack array, so just the
  // result is freed below.
  mthVect Av = mthMatVectMult(A, mthVectWrapArray(v, 3));
  EXPECT_EQ(Values(Av), (std::vector<double>{-1.5, -3}));
  double w[2] = {1, -1};
  mthVect wA = mthVectMatMult(mthVectWrapArray(w, 2), A);  // A^T w
  EXPECT_EQ(Values(wA), (std::vector<double>{-3, -3, -3}));

  // Twice the dot products of kA's columns: 2 (1 + 16) = 34, 2 (2 + 20) = 44, 2 (9 + 36) = 90.
  mthMat AtA = mthAlphaMtM(A, 2.0);
  EXPECT_EQ(Logical(AtA), (Rows{{34, 44, 54}, {44, 58, 72}, {54, 72, 90}}));

  for (mthMat* M : {&A, &B, &C, &P, &AtA}) mthMatFree(M);
  mthVectFree(&Av);
  mthVectFree(&wA);
}

// Two values for each of three flags make 2 x 2 x 2 = 8 runs.
INSTANTIATE_TEST_SUITE_P(AllStorages, MthFlagCombination,
                         testing::Combine(testing::Bool(), testing::Bool(), testing::Bool()));

TEST(MthMatMult, IncompatibleOperandsAndResultsAreRefused) {
  mthMat A = Make(kA, false);
  CaptureStderr();
  // A 2 x 3 matrix cannot multiply another 2 x 3 one, as 3 columns meet 2 rows. The failure comes
  // back as a nil record, which needs no freeing.
  mthMat bad = mthMatMult(A, A);
  EXPECT_EQ(GetCapturedStderr(), "mthMatMultRef: matrices have incompatible dimensions for multiplication\n");
  EXPECT_TRUE(mthMatIsNil(bad));

  // At is a copy of the record that shares A's values; only its own flag is toggled. It must
  // therefore stay out of the list freed at the end, or the array would be freed twice.
  mthMat At = A;
  mthMatTransposeFlag(&At);
  mthMat AAt = mthMatMult(A, At);
  EXPECT_EQ(Logical(AAt), kAAt);

  mthMat wrong = mthMatAllocZero(2, 3);
  CaptureStderr();
  EXPECT_EQ(mthMatMultRef(A, At, &wrong), 0);
  // Nil operands are reported before the result's dimensions are looked at, so this call prints
  // one line although wrong is still in use.
  EXPECT_EQ(mthMatMultRef(MTH_MAT_NIL, MTH_MAT_NIL, &wrong), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatMultRef: result is of dimensions 2x3 instead of 2x2\n"
            "mthMatMultRef : matrix is MTH_MAT_NIL\n");
  for (mthMat* M : {&A, &AAt, &wrong}) mthMatFree(M);
}

TEST(MthMatVect, DimensionMismatchesPrintTheirLine) {
  // The record is stored 3 x 2, yet the expected lines speak of 2 rows and 3 columns: the checks
  // use logical dimensions.
  mthMat A = Make(kA, true);
  double v[2] = {1, 2};
  CaptureStderr();
  mthVect r1 = mthMatVectMult(A, mthVectWrapArray(v, 2));
  mthVect r2 = mthVectMatMult(mthVectWrapArray(v, 1), A);
  // One element is too short for both products below, which need 2 and 3, while their operands do
  // fit. This reaches the check on the result.
  mthVect small = mthVectWrapArray(v, 1);
  double u[3] = {1, 1, 1};
  EXPECT_EQ(mthMatVectMultRef(A, mthVectWrapArray(u, 3), &small), 0);
  EXPECT_EQ(mthVectMatMultRef(mthVectWrapArray(v, 2), A, &small), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatVectMultRef: incompatible dimensions, ncols(M)=3 != dim(v)=2\n"
            "mthMatVectMultRef: incompatible dimensions, nrows(M)=2 != dim(v)=1\n"
            "mthMatVectMultRef: incompatible dimensions, nrows(M)=2 != dim(result)=1\n"
            "mthMatVectMultRef: incompatible dimensions, ncols(M)=3 != dim(result)=1\n");
  EXPECT_TRUE(mthVectIsNil(r1));
  EXPECT_TRUE(mthVectIsNil(r2));
  mthMatFree(&A);
}

TEST(MthAlphaMtM, ResultOfTheWrongSizeIsRefused) {
  mthMat A = Make(kA, false);
  // A^T A of a 2 x 3 matrix is 3 x 3; 2 x 2 would be the size of A A^T.
  mthMat R = mthMatAllocZero(2, 2);
  CaptureStderr();
  EXPECT_EQ(mthAlphaMtMRef(A, 1.0, &R), 0);
  EXPECT_EQ(mthAlphaMtMRef(MTH_MAT_NIL, 1.0, &R), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatMultRef: result is of dimensions 2x2 instead of 3x3\n"
            "mthMatMultRef : matrix is MTH_MAT_NIL\n");
  mthMatFree(&A);
  mthMatFree(&R);
}

struct DeterminantCase {
  Rows matrix;
  double determinant;
};

class MthDeterminant : public testing::TestWithParam<DeterminantCase> {};

TEST_P(MthDeterminant, MatchesTheHandComputedValue) {
  // Both storages hold the same logical matrix, so one expected value serves for both.
  for (bool flagged : {false, true}) {
    mthMat M = Make(GetParam().matrix, flagged);
    EXPECT_NEAR(mthMatDeterminant(M), GetParam().determinant, 1e-12);
    mthMatFree(&M);
  }
}

// The fourth case expands along its first row: (50 - 48) - 2 (40 - 42) + 3 (32 - 35) = 2 + 4 - 9 =
// -3. The last becomes the identity after exchanging its outer rows, hence -1.
INSTANTIATE_TEST_SUITE_P(
    SmallCases, MthDeterminant,
    testing::Values(DeterminantCase{{{0, 1}, {1, 0}}, -1},                        // one row exchange
                    DeterminantCase{{{3}}, 3},
                    DeterminantCase{{{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6},        // 2 (6 - 2) + (1 - 3)
                    DeterminantCase{{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, -3},
                    DeterminantCase{{{1, 2}, {2, 4}}, 0},                         // singular
                    DeterminantCase{{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, -1}));

TEST(MthMatDeterminant, NonSquareMatrixGivesZeroWithItsLine) {
  mthMat A = Make(kA, false);
  CaptureStderr();
  // A singular matrix also gives 0, so only the printed line tells the two apart.
  EXPECT_EQ(mthMatDeterminant(A), 0.0);
  EXPECT_EQ(GetCapturedStderr(), "mthMatDeterminant : matrix is not square\n");
  mthMatFree(&A);
}

TEST(MthMatInverse, InvertsWhicheverWayTheMatrixIsStored) {
  struct Case {
    Rows matrix;
    Rows inverse;
  };
  const Case cases[] = {
      {{{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}},  // (1/10) {6, -7; -2, 4}
      {{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}, {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}},  // det 1, by cofactors
  };
  for (const Case& c : cases) {
    for (bool flagged : {false, true}) {
      mthMat M = Make(c.matrix, flagged);
      mthMat R = mthMatInverse(M);
      // Stops the test on a nil result before its coefficients are read.
      ASSERT_FALSE(mthMatIsNil(R));
      // The inverse keeps the storage flag of its input, unlike mthMatMult, whose result is plain.
      EXPECT_EQ(R.transposed, flagged);
      ExpectNear(Logical(R), c.inverse, 1e-13);
      mthMatFree(&M);
      mthMatFree(&R);
    }
  }
}

TEST(MthMatInverse, SingularMatrixPrintsTheSingularLineOnce) {
  // The second row is twice the first, so the determinant is 1x4 - 2x2 = 0.
  mthMat S = Make({{1, 2}, {2, 4}}, false);
  CaptureStderr();
  mthMat R = mthMatInverse(S);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatInverse: The matrix is singular. Cannot invert matrices which are not of full rank\n");
  EXPECT_TRUE(mthMatIsNil(R));
  mthMatFree(&S);
}

TEST(MthMatInverse, ChecksComeInTheirOrder) {
  mthMat A = Make(kA, false);
  mthMat Q = Make({{1, 0}, {0, 1}}, false);
  mthMat R3 = mthMatAllocZero(3, 3);
  // The dimensions match Q's, so the size check has nothing to refuse and the null values pointer
  // is what gets reported.
  mthMat nil2 = {2, 2, 0, nullptr};
  CaptureStderr();
  // A is not square, and that line alone is printed; the result record plays no part yet.
  EXPECT_EQ(mthMatInverseRef(A, &R3), 0);
  EXPECT_EQ(mthMatInverseRef(Q, &R3), 0);
  EXPECT_EQ(mthMatInverseRef(Q, &nil2), 0);
  mthMat adjoint = mthMatAdjoint(Q);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatInverseRef : matrix is not square\n"
            "mthMatInverseRef: result is of dimensions 3x3 instead of 2x2\n"
            "mthMatInverseRef : matrix is MTH_MAT_NIL\n"
            "mthMatAdjoint: not yet implemented, are you volunteer ?\n");
  EXPECT_TRUE(mthMatIsNil(adjoint));
  for (mthMat* X : {&A, &Q, &R3}) mthMatFree(X);
}

TEST(MthNilOperands, RecordsWithoutValuesAreRefusedNotRead) {
  // Unlike MTH_MAT_NIL with its zero dimensions, this record has a plausible size, so the null
  // pointer itself must be noticed.
  const mthMat noValues = {2, 2, 0, nullptr};
  double v[2] = {1, 2};
  mthVect result = mthVectorAllocZero(2);
  mthMat square = mthMatAllocZero(2, 2);
  CaptureStderr();
  EXPECT_EQ(mthMatVectMultRef(noValues, mthVectWrapArray(v, 2), &result), 0);
  // The one call here that succeeds: it returns 1 and adds no line to the captured text.
  EXPECT_EQ(mthVectMatMultRef(mthVectWrapArray(v, 2), square, &result), 1);
  EXPECT_EQ(mthMatVectMultRef(square, mthVectWrapArray(nullptr, 2), &result), 0);
  EXPECT_EQ(mthMatDeterminant(noValues), 0.0);
  EXPECT_EQ(mthMatInverseRef(noValues, &square), 0);
  mthVect x = mthVectorAllocZero(2);
  // Failure is -1 here, where the product and inverse functions return 0.
  EXPECT_EQ(mthSolveAxEqualsZero(noValues, &x, 0), -1);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatVectMultRef : matrix is MTH_MAT_NIL\n"
            "mthMatVectMultRef : vector is MTH_VECT_NIL\n"
            "mthMatDeterminant : matrix is MTH_MAT_NIL\n"
            "mthMatInverseRef : matrix is MTH_MAT_NIL\n"
            "mthSolveAxEqualsZero : matrix is MTH_MAT_NIL\n");
  mthVectFree(&x);
  mthVectFree(&result);
  mthMatFree(&square);
}
