// Records of the matrix library: element access, allocation, conversions, display, transposition.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mth/mth.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Everything a function writes to a stream, through a memory stream.
template <typename Print>
std::string Printed(Print print) {
  // open_memstream allocates the buffer itself and updates both variables when the stream is
  // flushed or closed.
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  print(stream);
  // Closing must come before the buffer is read, since pointer and size are final only then. The
  // caller owns the buffer, so it is copied into the string and then freed.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The logical matrix of a record, row by row.
std::vector<std::vector<double>> Logical(mthMat M) {
  // The sizes are the logical ones, so a record stored 2 x 3 with its flag set gives three rows of
  // two.
  std::vector<std::vector<double>> rows(mthMatRows(M), std::vector<double>(mthMatCols(M)));
  for (int i = 0; i < mthMatRows(M); ++i)
    for (int j = 0; j < mthMatCols(M); ++j) rows[i][j] = *mthMatCoeff(M, i, j);
  return rows;
}

using Rows = std::vector<std::vector<double>>;

}  // namespace

TEST(MthMatCoeff, FlaggedRecordIsReadAsTheTranspose) {
  double v[6] = {1, 2, 3, 4, 5, 6};  // stored 2 x 3, meaning the 3 x 2 transpose
  mthMat M = {2, 3, 1, v};
  // Logical (2,1) is stored row 1, column 2, at 1 x 3 + 2 = 5.
  EXPECT_EQ(mthMatCoeff(M, 2, 1), &v[5]);
  EXPECT_EQ(mthMatCoeff(M, 1, 0), &v[1]);
  // The 77 form counts rows and columns from 1, so its (1,1) is the other's (0,0).
  EXPECT_EQ(mthMatCoeff77(M, 1, 1), mthMatCoeff(M, 0, 0));
  EXPECT_EQ(mthMatCoeff77(M, 3, 2), &v[5]);

  CaptureStderr();
  // Column 2 exists in the stored 2 x 3 array but not in the logical 3 x 2 matrix; bounds are
  // checked against the logical shape.
  EXPECT_EQ(mthMatCoeff(M, 1, 2), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "mthMatCoeff: element (1,2) out of bounds (dimensions = 3x2)\n");
  CaptureStderr();
  EXPECT_EQ(mthMatCoeff77(M, 0, 1), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "mthMatCoeff77: element (0,1) out of bounds (dimensions = 3x2)\n");
}

TEST(MthMatCoeff, NilRecordsAndVectorBoundsAreReported) {
  CaptureStderr();
  // The lookups return a null pointer on failure, so a caller must test the result before
  // dereferencing it.
  EXPECT_EQ(mthMatCoeff(MTH_MAT_NIL, 0, 0), nullptr);
  EXPECT_EQ(mthMatCoeff77(MTH_MAT_NIL, 1, 1), nullptr);
  EXPECT_EQ(mthVectCoeff(MTH_VECT_NIL, 0), nullptr);
  EXPECT_EQ(mthVectCoeff77(MTH_VECT_NIL, 1), nullptr);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatCoeff : matrix is MTH_MAT_NIL\n"
            "mthMatCoeff77 : matrix is MTH_MAT_NIL\n"
            "mthVectCoeff : vector is MTH_VECT_NIL\n"
            "mthVectCoeff77 : vector is MTH_VECT_NIL\n");

  double values[3] = {7, 8, 9};
  mthVect v = mthVectWrapArray(values, 3);
  EXPECT_EQ(mthVectCoeff(v, 2), &values[2]);
  EXPECT_EQ(mthVectCoeff77(v, 1), &values[0]);
  CaptureStderr();
  // Index 3 is one past the end when counting from 0, and 0 is one before the start when counting
  // from 1.
  EXPECT_EQ(mthVectCoeff(v, 3), nullptr);
  EXPECT_EQ(mthVectCoeff77(v, 0), nullptr);
  EXPECT_EQ(GetCapturedStderr(),
            "mthVectCoeff: element (3) out of bound (dimension = 3)\n"
            "mthVectCoeff77: element (0) out of bound (dimension = 3)\n");
}

TEST(MthMatAlloc, BadDimensionsGiveNilWithTheirLine) {
  CaptureStderr();
  // A flag of 1 is asked for, but a refused allocation gives a fully cleared record with flag 0.
  mthMat M = mthMatAlloc(0, 3, 1);
  // The zeroing form reports under the name mthMatAlloc, so both failures show the same prefix.
  mthMat N = mthMatAllocZero(2, -1);
  mthVect v = mthVectorAlloc(0, 1);
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatAlloc: bad dimensions 0x3\n"
            "mthMatAlloc: bad dimensions 2x-1\n"
            "mthVectorAlloc: bad dimension (0)\n");
  EXPECT_TRUE(mthMatIsNil(M) && M.nrows == 0 && M.ncols == 0 && M.transposed == 0);
  EXPECT_TRUE(mthMatIsNil(N));
  EXPECT_TRUE(mthVectIsNil(v) && v.dim == 0);

  CaptureStderr();
  // Two lines are expected: the allocation refuses the zero dimension, then the copying function
  // reports the nil record it got.
  mthMat copy = mthMatFromCArray(nullptr, 0, 2);
  EXPECT_EQ(GetCapturedStderr(), "mthMatAlloc: bad dimensions 0x2\nmthMatFromCArray : matrix is MTH_MAT_NIL\n");
  EXPECT_TRUE(mthMatIsNil(copy));
}

TEST(MthMatAlloc, ZeroedRecordsAndCopiesFromArrays) {
  mthMat Z = mthMatAllocZero(2, 3);
  EXPECT_EQ(Logical(Z), (Rows{{0, 0, 0}, {0, 0, 0}}));
  // Freeing takes the record's address so that it can also reset it: afterwards it is nil with
  // zero dimensions.
  EXPECT_EQ(mthMatFree(&Z), 0);
  EXPECT_TRUE(mthMatIsNil(Z) && Z.nrows == 0);

  double array[6] = {1, 2, 3, 4, 5, 6};
  mthMat C = mthMatFromCArray(array, 2, 3);
  // The dimensions given are those of the stored array, two runs of three. Each run is a logical
  // column, so row 0 reads 1 and 4.
  mthMat F = mthMatFromFArray(array, 2, 3);  // a column-order 3 x 2 matrix
  array[0] = 100;                            // copies do not follow the array
  EXPECT_EQ(Logical(C), (Rows{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(Logical(F), (Rows{{1, 4}, {2, 5}, {3, 6}}));
  // A wrapped record shares the caller's array: it sees the 100 written above, and it must not be
  // passed to mthMatFree, as the array is on the stack.
  mthMat W = mthMatWrapFArray(array, 2, 3);
  EXPECT_EQ(W.values, array);
  EXPECT_EQ(Logical(W), (Rows{{100, 4}, {2, 5}, {3, 6}}));
  mthMatFree(&C);
  mthMatFree(&F);
}

TEST(MthVector, FromListArrayAndColumns) {
  mthVect a = mthVectFromList(3, 1.0, 2.5, -3.0);
  double array[3] = {4, 5, 6};
  mthVect b = mthVectFromArray(array, 3);
  ASSERT_FALSE(mthVectIsNil(a));
  EXPECT_EQ(std::vector<double>(a.values, a.values + 3), (std::vector<double>{1.0, 2.5, -3.0}));
  EXPECT_NE(b.values, array);

  mthVect columns[2] = {a, b};
  // The matrix gets its own storage: a is used again after M is freed, and both vectors are still
  // freed separately below.
  mthMat M = mthVectToMatCol(columns, 2);
  EXPECT_EQ(Logical(M), (Rows{{1, 4}, {2.5, 5}, {-3, 6}}));
  mthMatFree(&M);

  mthVect shortOne = mthVectFromList(2, 1.0, 2.0);
  // Lengths 3 and 2 cannot form columns of one matrix. The result is nil without a printed line,
  // so the caller has to check the record.
  mthVect mixed[2] = {a, shortOne};
  CaptureStderr();
  M = mthVectToMatCol(mixed, 2);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(mthMatIsNil(M));

  mthVectFree(&a);
  mthVectFree(&b);
  mthVectFree(&shortOne);
  EXPECT_TRUE(mthVectIsNil(a) && a.dim == 0);
}

TEST(MthDisplay, PrintsLogicalRowsAndFlag) {
  double array[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Printed([&](FILE* f) { mthMatFprintf(f, mthMatWrapFArray(array, 2, 3)); }),
            "Dimensions: 3x2 (transposed=1)\n1 4 \n2 5 \n3 6 \n");
  // The format is applied to each coefficient with nothing added between them; the trailing spaces
  // in the default output belong to its own format.
  EXPECT_EQ(Printed([&](FILE* f) { mthMatFormatFprintf(f, "[%.1f]", mthMatWrapCArray(array, 1, 2)); }),
            "Dimensions: 1x2 (transposed=0)\n[1.0][2.0]\n");
  EXPECT_EQ(Printed([&](FILE* f) { mthVectFprintf(f, mthVectWrapArray(array, 3)); }), "Dimension: 3\n1 2 3 \n");

  CaptureStderr();
  std::string out = Printed([&](FILE* f) {
    mthMatFprintf(f, MTH_MAT_NIL);
    // Non-zero dimensions get past the size check, so the missing values are reported instead. In
    // all four calls nothing reaches the stream, not even the dimension line.
    mthMatFprintf(f, {2, 2, 0, nullptr});
    mthVectFprintf(f, MTH_VECT_NIL);
    mthVectFprintf(f, {2, nullptr});
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(GetCapturedStderr(),
            "mthMatDisplay: bad dimensions (0x0)\n"
            "mthMatFormatFprintf : matrix is MTH_MAT_NIL\n"
            "mthVectFprintf: bad dimensions (0)\n"
            "mthVectFprintf : vector is MTH_VECT_NIL\n");
}

TEST(MthTranspose, EveryFormKeepsOrTransposesTheLogicalMatrix) {
  double array[6] = {1, 2, 3, 4, 5, 6};
  const Rows matrix = {{1, 2, 3}, {4, 5, 6}};
  const Rows transpose = {{1, 4}, {2, 5}, {3, 6}};

  mthMat M = mthMatFromCArray(array, 2, 3);
  // Only the flag differs from M: the stored shape stays 2 x 3. The values are a separate copy, as
  // M and T are both rearranged and freed later.
  mthMat T = mthMatTranspose(M);
  EXPECT_EQ(Logical(T), transpose);
  EXPECT_EQ(T.nrows, 2);
  EXPECT_EQ(T.transposed, 1);

  // Here the data itself is rearranged, giving a plain 3 x 2 record.
  mthMat F = mthMatForceTranspose(M);
  EXPECT_EQ(Logical(F), transpose);
  EXPECT_EQ(F.nrows, 3);
  EXPECT_EQ(F.transposed, 0);
  mthMat FT = mthMatForceTranspose(T);  // flag kept, data moved: the transpose of the transpose
  EXPECT_EQ(Logical(FT), matrix);
  EXPECT_EQ(FT.transposed, 1);

  // Toggling the flag transposes F a second time without touching its values, which brings back
  // the original matrix.
  mthMatTransposeFlag(&F);
  EXPECT_EQ(Logical(F), matrix);

  // Clears the flag by reordering the values in storage, 1 2 3 4 5 6 to 1 4 2 5 3 6, and swapping
  // the stored dimensions. The logical matrix does not change.
  EXPECT_EQ(mthMatCify(&T), 1);
  EXPECT_EQ(T.transposed, 0);
  EXPECT_EQ(T.nrows, 3);
  EXPECT_EQ(std::vector<double>(T.values, T.values + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(Logical(T), transpose);
  EXPECT_EQ(mthMatCify(&T), 1);  // nothing to do
  EXPECT_EQ(Logical(T), transpose);

  // The opposite conversion: M was plain and becomes flagged. Its values end up in the same order
  // as T's, but the flag makes them read as the 2 x 3 matrix.
  EXPECT_EQ(mthMatFortranify(&M), 1);
  EXPECT_EQ(M.transposed, 1);
  EXPECT_EQ(std::vector<double>(M.values, M.values + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(Logical(M), matrix);

  CaptureStderr();
  // The flag is set so that there is a conversion to do and the call is not the nothing-to-do case
  // above.
  mthMat nil = {2, 2, 1, nullptr};
  EXPECT_EQ(mthMatCify(&nil), 0);
  EXPECT_EQ(GetCapturedStderr(), "mthMatCify : matrix is MTH_MAT_NIL\n");

  for (mthMat* R : {&M, &T, &F, &FT}) mthMatFree(R);
}
