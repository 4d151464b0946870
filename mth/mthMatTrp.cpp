// Transposition: by the flag alone, or with the data moved.
#include <cstdlib>
#include <cstring>

#include "mth/mthPrivate.h"

namespace {

// out (cols x rows, row order) = transpose of in (rows x cols, row order).
void TransposeValues(const double* in, double* out, int rows, int cols) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i)
    for (std::size_t j = 0; j < static_cast<std::size_t>(cols); ++j) out[j * rows + i] = in[i * cols + j];
}

// Moves the stored data of *M to its transpose and toggles the flag, so that M means the same
// matrix. `function` names the caller in the failure line.
int RewriteTransposed(mthMat* M, const char* function) {
  if (mthMatIsNil(*M)) {
    mthReportMatNil(function);
    return 0;
  }
  double* copy = static_cast<double*>(std::malloc(mthMatCount(*M) * sizeof(double)));
  if (copy == nullptr) {
    mthReportMatNil(function);
    return 0;
  }
  std::memcpy(copy, M->values, mthMatCount(*M) * sizeof(double));
  TransposeValues(copy, M->values, M->nrows, M->ncols);
  std::free(copy);
  *M = {M->ncols, M->nrows, !M->transposed, M->values};
  return 1;
}

}  // namespace

mthMat mthMatTranspose(mthMat M) {
  mthMat T = mthMatAlloc(M.nrows, M.ncols, 0);
  if (mthMatIsNil(T) || mthMatIsNil(M)) {
    mthMatFree(&T);
    mthReportMatNil("mthMatTranspose");
    return MTH_MAT_NIL;
  }
  std::memcpy(T.values, M.values, mthMatCount(M) * sizeof(double));
  T.transposed = !M.transposed;
  return T;
}

void mthMatTransposeFlag(mthMat* M) { M->transposed = !M->transposed; }

mthMat mthMatForceTranspose(mthMat M) {
  mthMat T = mthMatAlloc(M.ncols, M.nrows, 0);
  if (mthMatIsNil(T) || mthMatIsNil(M)) {
    mthMatFree(&T);
    mthReportMatNil("mthMatForceTranspose");
    return MTH_MAT_NIL;
  }
  TransposeValues(M.values, T.values, M.nrows, M.ncols);
  T.transposed = M.transposed;
  return T;
}

int mthMatCify(mthMat* M) {
  if (!M->transposed) return 1;
  return RewriteTransposed(M, "mthMatCify");
}

int mthMatFortranify(mthMat* M) {
  if (M->transposed) return 1;
  return RewriteTransposed(M, "mthMatFortranify");
}
