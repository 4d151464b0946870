// The scaled product alpha M^T M through BLAS DSYRK, which fills one triangle of the symmetric result.
#include "mth/mthPrivate.h"

void mthSyrkUpper(const mthMat& M, double alpha, double* c, int n) {
  // The stored array in column order is M^T (flag clear) or M (flag set); DSYRK forms A A^T or A^T A.
  const char uplo = 'U';
  const char trans = M.transposed ? 'T' : 'N';
  const int k = mthMatRows(M);
  const int lda = mthLeadingDimension(M);
  const int ldc = n > 1 ? n : 1;
  const double zero = 0.0;
  dsyrk_(&uplo, &trans, &n, &k, &alpha, M.values, &lda, &zero, c, &ldc, 1, 1);
}

int mthAlphaMtMRef(mthMat M, double alpha, mthMat* R) {
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatMultRef");
    return 0;
  }
  const int n = mthMatCols(M);
  if (R->nrows != n || R->ncols != n) {
    std::fprintf(stderr, "mthMatMultRef: result is of dimensions %dx%d instead of %dx%d\n", mthMatRows(*R),
                 mthMatCols(*R), n, n);
    return 0;
  }
  if (mthMatIsNil(*R)) {
    mthReportMatNil("mthMatMultRef");
    return 0;
  }
  double* c = R->values;
  mthSyrkUpper(M, alpha, c, n);
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j)
    for (std::size_t i = 0; i < j; ++i) c[j + i * n] = c[i + j * n];
  return 1;
}

mthMat mthAlphaMtM(mthMat M, double alpha) {
  const int n = mthMatCols(M);
  mthMat R = mthMatAllocZero(n, n);
  if (mthMatIsNil(R)) {
    mthReportMatNil("mthAlphaMtM");
    return MTH_MAT_NIL;
  }
  if (!mthAlphaMtMRef(M, alpha, &R)) mthMatFree(&R);
  return R;
}
