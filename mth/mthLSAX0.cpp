// The homogeneous least-squares problem A x = 0 with |x| = 1.
//
// The minimiser is the eigenvector of A^T A for its smallest eigenvalue (LAPACK DSYEV). The ratio of
// the next eigenvalue to that one says how well the direction is determined: a second eigenvalue
// near the first means a near-degenerate null space.
//
// The normalised variant splits x into a part x1 held to unit length and a free part x2: for a given
// x1 the best x2 is a linear least-squares solution, so x1 is found as the null vector of A1
// projected onto the complement of A2's columns, and x2 follows from it.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "mth/mthPrivate.h"

namespace {

constexpr int kWorkPerUnknown = 10;  // DSYEV work array size per unknown, well above its minimum 3n - 1

struct EigenBuffers {
  double* eigenvalues = nullptr;
  double* eigenvectors = nullptr;
  double* work = nullptr;
  ~EigenBuffers() {
    std::free(eigenvalues);
    std::free(eigenvectors);
    std::free(work);
  }
};

double* AllocateDoubles(std::size_t count) { return static_cast<double*>(std::malloc(count * sizeof(double))); }

}  // namespace

double mthSolveAxEqualsZero(mthMat A, mthVect* x, int symmetric) {
  const int n = x->dim;
  if (mthMatCols(A) != n) {
    std::fprintf(stderr, "mthSolveAxEqualsZero: bad sizes \n");
    return -1;
  }
  if (mthMatIsNil(A)) {
    mthReportMatNil("mthSolveAxEqualsZero");
    return -1;
  }
  if (mthVectIsNil(*x)) {
    mthReportVectNil("mthSolveAxEqualsZero");
    return -1;
  }
  const std::size_t count = static_cast<std::size_t>(n);
  EigenBuffers buffers;
  buffers.eigenvalues = AllocateDoubles(count);
  if (buffers.eigenvalues == nullptr) {
    std::fprintf(stderr, "mthSolveAxEqualsZero: eigenvalues is NULL (maybe memory allocation failed)\n");
    return -1;
  }
  buffers.eigenvectors = AllocateDoubles(count * count);
  if (buffers.eigenvectors == nullptr) {
    std::fprintf(stderr, "mthSolveAxEqualsZero: eigenvectors is NULL (maybe memory allocation failed)\n");
    return -1;
  }
  double* s = buffers.eigenvectors;
  if (symmetric) {
    if (mthMatRows(A) != n) {
      std::fprintf(stderr, "mthSolveAxEqualsZero: bad sizes for symmetric matrix\n");
      return -1;
    }
    std::memcpy(s, A.values, count * count * sizeof(double));
  } else {
    mthSyrkUpper(A, 1.0, s, n);
  }
  const int lwork = kWorkPerUnknown * n;
  buffers.work = AllocateDoubles(static_cast<std::size_t>(lwork));
  if (buffers.work == nullptr) {
    std::fprintf(stderr, "mthSolveAxEqualsZero: work is NULL (maybe memory allocation failed)\n");
    return -1;
  }
  const char jobz = 'V';
  const char uplo = 'U';
  int info = 0;
  dsyev_(&jobz, &uplo, &n, s, &n, buffers.eigenvalues, buffers.work, &lwork, &info, 1, 1);
  if (info < 0) {
    std::fprintf(stderr, "mthSolveAxEqualsZero: argument %d incorrect in dsyev_\n", -info);
    return -1;
  }
  if (info > 0) {
    std::fprintf(stderr,
                 "mthSolveAxEqualsZero: the algorithm failed to converge; %d off-diagonal elements of an "
                 "intermediate tridiagonal form did not converge to zero.\n",
                 info);
    return -1;
  }

  // The last of equal smallest magnitudes wins.
  const double* lambda = buffers.eigenvalues;
  int smallest = 0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(lambda[i]) <= std::fabs(lambda[smallest])) smallest = i;
  const double lambda1 = std::fabs(lambda[smallest]);
  double lambda2 = std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i)
    if (i != smallest && lambda[i] < lambda2) lambda2 = lambda[i];

  std::memcpy(x->values, s + static_cast<std::size_t>(smallest) * count, count * sizeof(double));

  if (lambda1 != 0.0) return std::fabs(lambda2 / lambda1);
  return lambda2 != 0.0 ? std::numeric_limits<double>::infinity() : 1.0;
}

namespace {

// The columns of A (logical) listed in `columns`, in that order, as a new m x columns.size() matrix.
mthMat SelectColumns(const mthMat& A, const std::vector<int>& columns) {
  const int m = mthMatRows(A);
  mthMat S = mthMatAlloc(m, static_cast<int>(columns.size()), 0);
  if (mthMatIsNil(S)) return S;
  for (int i = 0; i < m; ++i)
    for (std::size_t k = 0; k < columns.size(); ++k) *mthMatCoeff(S, i, static_cast<int>(k)) = *mthMatCoeff(A, i, columns[k]);
  return S;
}

// Owns the temporary records of one solve, so that every return path releases them.
struct Temporaries {
  std::vector<mthMat> matrices;
  std::vector<mthVect> vectors;
  mthMat Keep(mthMat M) {
    matrices.push_back(M);
    return M;
  }
  ~Temporaries() {
    for (mthMat& M : matrices) mthMatFree(&M);
    for (mthVect& v : vectors) mthVectFree(&v);
  }
};

}  // namespace

int mthSolveAxEqualsZeroNormalized(mthMat A, mthVect* x) {
  std::vector<int> normalised;
  std::vector<int> free;
  for (int i = 0; i < x->dim && !mthVectIsNil(*x); ++i) (x->values[i] != 0.0 ? normalised : free).push_back(i);
  if (x->dim <= 0 || normalised.empty()) {
    std::fprintf(stderr,
                 "mthSolveAxEqualsZeroNormalized: normalization subvector should have nonzero dimension\n");
    return -1;
  }
  if (free.empty()) {
    std::fprintf(stderr, "WARNING: mthSolveAxEqualsZeroNormalized calling mthSolveAxEqualsZero\n");
    return mthSolveAxEqualsZero(A, x, 0) < 0 ? -1 : 0;
  }
  if (mthMatIsNil(A) || mthMatCols(A) != x->dim) {
    std::fprintf(stderr, "mthSolveAxEqualsZeroNormalized: bad sizes \n");
    return -1;
  }

  Temporaries t;
  mthMat A1 = t.Keep(SelectColumns(A, normalised));
  mthMat A2 = t.Keep(SelectColumns(A, free));
  if (mthMatIsNil(A1) || mthMatIsNil(A2)) return -1;

  // P = (-(A2^T A2))^-1 A2^T, so that x2 = P A1 x1 is the best free part for a given x1.
  mthMat negatedNormal = t.Keep(mthAlphaMtM(A2, -1.0));
  if (mthMatIsNil(negatedNormal)) return -1;
  mthMat inverse = t.Keep(mthMatInverse(negatedNormal));
  if (mthMatIsNil(inverse)) return -1;
  mthMat A2t = t.Keep(mthMatTranspose(A2));
  if (mthMatIsNil(A2t)) return -1;
  mthMat P = t.Keep(mthMatMult(inverse, A2t));
  if (mthMatIsNil(P)) return -1;

  // Q = I + A2 P projects onto the complement of A2's columns.
  mthMat Q = t.Keep(mthMatMult(A2, P));
  if (mthMatIsNil(Q)) return -1;
  for (int i = 0; i < mthMatRows(Q); ++i) *mthMatCoeff(Q, i, i) += 1.0;

  // B = (Q A1)^T A1, symmetric; x1 is its null vector.
  mthMat QA1 = t.Keep(mthMatMult(Q, A1));
  if (mthMatIsNil(QA1)) return -1;
  mthMatTransposeFlag(&QA1);
  mthMat B = t.Keep(mthMatMult(QA1, A1));
  if (mthMatIsNil(B)) return -1;
  mthVect x1 = t.vectors.emplace_back(mthVectorAllocZero(static_cast<int>(normalised.size())));
  if (mthVectIsNil(x1)) return -1;
  if (mthSolveAxEqualsZero(B, &x1, 1) < 0) return -1;

  mthVect A1x1 = t.vectors.emplace_back(mthMatVectMult(A1, x1));
  if (mthVectIsNil(A1x1)) return -1;
  mthVect x2 = t.vectors.emplace_back(mthMatVectMult(P, A1x1));
  if (mthVectIsNil(x2)) return -1;

  for (std::size_t k = 0; k < normalised.size(); ++k) x->values[normalised[k]] = x1.values[k];
  for (std::size_t k = 0; k < free.size(); ++k) x->values[free[k]] = x2.values[k];
  return 0;
}
