// Matrix products (BLAS DGEMM), determinant and inverse (LAPACK DGETRF, DGETRI).
#include <cstdlib>
#include <cstring>

#include "mth/mthPrivate.h"

namespace {

// BLAS sees a record's stored array as the column-order matrix S^T. These give the transpose option
// under which that array acts as the record's logical matrix, or as the logical matrix's transpose.
char OptionForLogical(const mthMat& M) { return M.transposed ? 'N' : 'T'; }
char OptionForTranspose(const mthMat& M) { return M.transposed ? 'T' : 'N'; }

}  // namespace

int mthMatMultRef(mthMat A, mthMat B, mthMat* C) {
  if (mthMatCols(A) != mthMatRows(B)) {
    std::fprintf(stderr, "%s: matrices have incompatible dimensions for multiplication\n", "mthMatMultRef");
    return 0;
  }
  if (mthMatIsNil(A) || mthMatIsNil(B)) {
    mthReportMatNil("mthMatMultRef");
    return 0;
  }
  const int m = mthMatRows(A);
  const int n = mthMatCols(B);
  const int k = mthMatCols(A);
  if (mthMatRows(*C) != m || mthMatCols(*C) != n) {
    std::fprintf(stderr, "mthMatMultRef: result is of dimensions %dx%d instead of %dx%d\n", mthMatRows(*C),
                 mthMatCols(*C), m, n);
    return 0;
  }
  if (mthMatIsNil(*C)) {
    mthReportMatNil("mthMatMultRef");
    return 0;
  }
  const double one = 1.0;
  const double zero = 0.0;
  const int lda = mthLeadingDimension(A);
  const int ldb = mthLeadingDimension(B);
  const int ldc = mthLeadingDimension(*C);
  if (C->transposed) {
    // C's stored array, read in column order, is C itself: compute A B directly.
    const char opA = OptionForLogical(A);
    const char opB = OptionForLogical(B);
    dgemm_(&opA, &opB, &m, &n, &k, &one, A.values, &lda, B.values, &ldb, &zero, C->values, &ldc, 1, 1);
  } else {
    // C stored in row order is C^T in column order: compute B^T A^T.
    const char opB = OptionForTranspose(B);
    const char opA = OptionForTranspose(A);
    dgemm_(&opB, &opA, &n, &m, &k, &one, B.values, &ldb, A.values, &lda, &zero, C->values, &ldc, 1, 1);
  }
  return 1;
}

mthMat mthMatMult(mthMat A, mthMat B) {
  mthMat C = mthMatAllocZero(mthMatRows(A), mthMatCols(B));
  if (mthMatIsNil(C)) {
    mthReportMatNil("mthMatMult");
    return MTH_MAT_NIL;
  }
  if (!mthMatMultRef(A, B, &C)) mthMatFree(&C);
  return C;
}

double mthMatDeterminant(mthMat M) {
  if (mthMatRows(M) != mthMatCols(M)) {
    std::fprintf(stderr, "%s : matrix is not square\n", "mthMatDeterminant");
    return 0.0;
  }
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthMatDeterminant");
    return 0.0;
  }
  const int n = M.nrows;
  int* ipiv = static_cast<int*>(std::malloc(static_cast<std::size_t>(n) * sizeof(int)));
  if (ipiv == nullptr) {
    std::fprintf(stderr, "mthMatDeterminant: ipiv is NULL (maybe memory allocation failed)\n");
    return 0.0;
  }
  double* a = static_cast<double*>(std::malloc(mthMatCount(M) * sizeof(double)));
  if (a == nullptr) {
    std::fprintf(stderr, "mthMatDeterminant: a is NULL (maybe memory allocation failed)\n");
    std::free(ipiv);
    return 0.0;
  }
  std::memcpy(a, M.values, mthMatCount(M) * sizeof(double));
  // The determinant of the stored array equals that of its transpose, so the flag does not matter.
  // A singular matrix leaves a zero on U's diagonal, which gives 0 below: the status adds nothing.
  int info = 0;
  dgetrf_(&n, &n, a, &n, ipiv, &info);
  double determinant = 1.0;
  for (int i = 0; i < n; ++i) {
    determinant *= a[static_cast<std::size_t>(i) * n + i];
    if (ipiv[i] != i + 1) determinant = -determinant;
  }
  std::free(a);
  std::free(ipiv);
  return determinant;
}

namespace {

// Reports a LAPACK status of the inversion; true when it is success.
bool InversionSucceeded(int info, const char* routine) {
  if (info < 0) {
    std::fprintf(stderr, "mthMatInverse: %d argument illegal in %s\n", -info, routine);
    return false;
  }
  if (info > 0) {
    std::fprintf(stderr,
                 "mthMatInverse: The matrix is singular. Cannot invert matrices which are not of full rank\n");
    return false;
  }
  return true;
}

}  // namespace

int mthMatInverseRef(mthMat M, mthMat* R) {
  const int n = mthMatRows(M);
  if (n != mthMatCols(M)) {
    std::fprintf(stderr, "%s : matrix is not square\n", "mthMatInverseRef");
    return 0;
  }
  if (R->nrows != n || R->ncols != n) {
    std::fprintf(stderr, "mthMatInverseRef: result is of dimensions %dx%d instead of %dx%d\n", mthMatRows(*R),
                 mthMatCols(*R), n, n);
    return 0;
  }
  if (mthMatIsNil(*R) || mthMatIsNil(M)) {
    mthReportMatNil("mthMatInverseRef");
    return 0;
  }
  int* ipiv = static_cast<int*>(std::malloc(static_cast<std::size_t>(n) * sizeof(int)));
  if (ipiv == nullptr) {
    std::fprintf(stderr, "mthMatInverseRef: ipiv is NULL (maybe memory allocation failed)\n");
    return 0;
  }
  std::memcpy(R->values, M.values, mthMatCount(M) * sizeof(double));
  int info = 0;
  dgetrf_(&n, &n, R->values, &n, ipiv, &info);
  if (!InversionSucceeded(info, "dgetrf")) {
    std::free(ipiv);
    return 0;
  }
  const int lwork = 100 * n;
  double* work = static_cast<double*>(std::malloc(static_cast<std::size_t>(lwork) * sizeof(double)));
  if (work == nullptr) {
    std::fprintf(stderr, "mthMatInverseRef: work is NULL (maybe memory allocation failed)\n");
    std::free(ipiv);
    return 0;
  }
  dgetri_(&n, R->values, &n, ipiv, work, &lwork, &info);
  std::free(work);
  std::free(ipiv);
  if (!InversionSucceeded(info, "dgetri")) return 0;
  // The inverse of the stored matrix, read with the same flag, is the inverse of M.
  R->transposed = M.transposed;
  return 1;
}

mthMat mthMatInverse(mthMat M) {
  mthMat R = mthMatAllocZero(mthMatRows(M), mthMatCols(M));
  if (mthMatIsNil(R)) {
    mthReportMatNil("mthMatInverse");
    return MTH_MAT_NIL;
  }
  if (!mthMatInverseRef(M, &R)) mthMatFree(&R);
  return R;
}

mthMat mthMatAdjoint(mthMat) {
  std::fprintf(stderr, "mthMatAdjoint: not yet implemented, are you volunteer ?\n");
  return MTH_MAT_NIL;
}
