#pragma once
// Shared by the matrix library's sources only: the LAPACK and BLAS entry points and the common
// error lines.
//
// The Fortran routines take every argument by reference and matrices in column order. gfortran
// appends the length of every character argument as a hidden trailing argument; passing it keeps
// the calls well-defined whatever the compiler does with the callee's frame.
#include <cstddef>
#include <cstdio>

#include "mth/mth.h"

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t jobzLength, std::size_t uploLength);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork,
             int* info);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* beta, double* c, const int* ldc,
            std::size_t uploLength, std::size_t transLength);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, std::size_t transLength);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc, std::size_t transaLength,
            std::size_t transbLength);
}

inline void mthReportMatNil(const char* function) {
  std::fprintf(stderr, "%s : matrix is MTH_MAT_NIL\n", function);
}

inline void mthReportVectNil(const char* function) {
  std::fprintf(stderr, "%s : vector is MTH_VECT_NIL\n", function);
}

// Number of stored doubles, in 64-bit arithmetic (dimensions are positive when this is called).
inline std::size_t mthMatCount(const mthMat& m) {
  return static_cast<std::size_t>(m.nrows) * static_cast<std::size_t>(m.ncols);
}

// Leading dimension of the stored array seen in column order: its row length, at least 1.
inline int mthLeadingDimension(const mthMat& m) { return m.ncols > 1 ? m.ncols : 1; }

// Fills the upper triangle of the n x n column-order array c with alpha M^T M (BLAS DSYRK), where
// M is the logical matrix of the record (n its logical column count).
void mthSyrkUpper(const mthMat& M, double alpha, double* c, int n);
