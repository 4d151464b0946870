// Matrix records: element access, allocation and display.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mth/mthPrivate.h"

namespace {

// Element (i, j) of the logical matrix, indices already checked.
double* LogicalElement(const mthMat& M, int i, int j) {
  std::size_t row = static_cast<std::size_t>(M.transposed ? j : i);
  std::size_t col = static_cast<std::size_t>(M.transposed ? i : j);
  return M.values + row * static_cast<std::size_t>(M.ncols) + col;
}

bool InBounds(const mthMat& M, int i, int j) {
  return i >= 0 && i < mthMatRows(M) && j >= 0 && j < mthMatCols(M);
}

}  // namespace

double* mthMatCoeff(mthMat M, int i, int j) {
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatCoeff");
    return nullptr;
  }
  if (!InBounds(M, i, j)) {
    std::fprintf(stderr, "mthMatCoeff: element (%d,%d) out of bounds (dimensions = %dx%d)\n", i, j,
                 mthMatRows(M), mthMatCols(M));
    return nullptr;
  }
  return LogicalElement(M, i, j);
}

double* mthMatCoeff77(mthMat M, int i, int j) {
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatCoeff77");
    return nullptr;
  }
  if (!InBounds(M, i - 1, j - 1)) {
    std::fprintf(stderr, "mthMatCoeff77: element (%d,%d) out of bounds (dimensions = %dx%d)\n", i, j,
                 mthMatRows(M), mthMatCols(M));
    return nullptr;
  }
  return LogicalElement(M, i - 1, j - 1);
}

mthMat mthMatAlloc(int nrows, int ncols, int zero) {
  if (nrows <= 0 || ncols <= 0) {
    std::fprintf(stderr, "mthMatAlloc: bad dimensions %dx%d\n", nrows, ncols);
    return MTH_MAT_NIL;
  }
  mthMat local = {nrows, ncols, 0, nullptr};
  std::size_t count = mthMatCount(local);
  // calloc checks count x size for overflow; malloc needs the check done here.
  if (zero)
    local.values = static_cast<double*>(std::calloc(count, sizeof(double)));
  else if (count <= SIZE_MAX / sizeof(double))
    local.values = static_cast<double*>(std::malloc(count * sizeof(double)));
  if (local.values == nullptr) {
    std::fprintf(stderr, "mthMatAlloc: local.values is NULL (maybe memory allocation failed)\n");
    return MTH_MAT_NIL;
  }
  return local;
}

mthMat mthMatAllocZero(int nrows, int ncols) { return mthMatAlloc(nrows, ncols, 1); }

mthMat mthMatFromCArray(const double* array, int nrows, int ncols) {
  mthMat M = mthMatAlloc(nrows, ncols, 0);
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatFromCArray");
    return MTH_MAT_NIL;
  }
  std::memcpy(M.values, array, mthMatCount(M) * sizeof(double));
  return M;
}

mthMat mthMatFromFArray(const double* array, int nrows, int ncols) {
  mthMat M = mthMatAlloc(nrows, ncols, 0);
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatFromFArray");
    return MTH_MAT_NIL;
  }
  std::memcpy(M.values, array, mthMatCount(M) * sizeof(double));
  M.transposed = 1;
  return M;
}

mthMat mthMatWrapCArray(double* array, int nrows, int ncols) { return {nrows, ncols, 0, array}; }

mthMat mthMatWrapFArray(double* array, int nrows, int ncols) { return {nrows, ncols, 1, array}; }

int mthMatFree(mthMat* M) {
  std::free(M->values);
  *M = MTH_MAT_NIL;
  return 0;
}

void mthMatFormatFprintf(FILE* stream, const char* format, mthMat M) {
  int rows = mthMatRows(M);
  int cols = mthMatCols(M);
  if (rows <= 0 || cols <= 0) {
    std::fprintf(stderr, "mthMatDisplay: bad dimensions (%dx%d)\n", rows, cols);
    return;
  }
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatFormatFprintf");
    return;
  }
  std::fprintf(stream, "Dimensions: %dx%d (transposed=%d)\n", rows, cols, M.transposed);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) std::fprintf(stream, format, *LogicalElement(M, i, j));
    std::fprintf(stream, "\n");
  }
}

void mthMatFprintf(FILE* stream, mthMat M) { mthMatFormatFprintf(stream, "%g ", M); }

void mthMatDisplay(mthMat M) { mthMatFprintf(stdout, M); }
