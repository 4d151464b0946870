// Matrix-vector products through BLAS DGEMV.
//
// The stored row-order array of an r x c record is, to BLAS, the column-order c x r matrix S^T. The
// logical matrix is S (flag clear) or S^T (flag set), so M v is DGEMV with 'T' or 'N' on that array,
// and M^T v the other way round.
#include "mth/mthPrivate.h"

namespace {

// result = op(stored array) x, where op is chosen by `transposeArray` ('T' or 'N').
void StoredArrayTimes(const mthMat& M, char transposeArray, const double* x, double* y) {
  const int m = M.ncols;
  const int n = M.nrows;
  const int lda = mthLeadingDimension(M);
  const double one = 1.0;
  const double zero = 0.0;
  const int step = 1;
  dgemv_(&transposeArray, &m, &n, &one, M.values, &lda, x, &step, &zero, y, &step, 1);
}

// The products need real arrays behind all three records; a nil one is refused with its line.
bool RecordsPresent(const char* function, const mthMat& M, const mthVect& v, const mthVect* result) {
  if (mthMatIsNil(M)) {
    mthReportMatNil(function);
    return false;
  }
  if (mthVectIsNil(v) || result == nullptr || mthVectIsNil(*result)) {
    mthReportVectNil(function);
    return false;
  }
  return true;
}

}  // namespace

int mthMatVectMultRef(mthMat M, mthVect v, mthVect* result) {
  if (mthMatCols(M) != v.dim) {
    std::fprintf(stderr, "mthMatVectMultRef: incompatible dimensions, ncols(M)=%d != dim(v)=%d\n",
                 mthMatCols(M), v.dim);
    return 0;
  }
  if (result != nullptr && mthMatRows(M) != result->dim) {
    std::fprintf(stderr, "mthMatVectMultRef: incompatible dimensions, nrows(M)=%d != dim(result)=%d\n",
                 mthMatRows(M), result->dim);
    return 0;
  }
  if (!RecordsPresent("mthMatVectMultRef", M, v, result)) return 0;
  StoredArrayTimes(M, M.transposed ? 'N' : 'T', v.values, result->values);
  return 1;
}

mthVect mthMatVectMult(mthMat M, mthVect v) {
  mthVect result = mthVectorAllocZero(mthMatRows(M));
  if (mthVectIsNil(result)) {
    mthReportVectNil("mthMatVectMult");
    return MTH_VECT_NIL;
  }
  if (!mthMatVectMultRef(M, v, &result)) mthVectFree(&result);
  return result;
}

int mthVectMatMultRef(mthVect v, mthMat M, mthVect* result) {
  if (mthMatRows(M) != v.dim) {
    std::fprintf(stderr, "mthMatVectMultRef: incompatible dimensions, nrows(M)=%d != dim(v)=%d\n",
                 mthMatRows(M), v.dim);
    return 0;
  }
  if (result != nullptr && mthMatCols(M) != result->dim) {
    std::fprintf(stderr, "mthMatVectMultRef: incompatible dimensions, ncols(M)=%d != dim(result)=%d\n",
                 mthMatCols(M), result->dim);
    return 0;
  }
  if (!RecordsPresent("mthVectMatMultRef", M, v, result)) return 0;
  StoredArrayTimes(M, M.transposed ? 'T' : 'N', v.values, result->values);
  return 1;
}

mthVect mthVectMatMult(mthVect v, mthMat M) {
  mthVect result = mthVectorAllocZero(mthMatCols(M));
  if (mthVectIsNil(result)) {
    mthReportVectNil("mthVectMatMult");
    return MTH_VECT_NIL;
  }
  if (!mthVectMatMultRef(v, M, &result)) mthVectFree(&result);
  return result;
}
