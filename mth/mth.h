#pragma once
// The matrix library: dense matrices and vectors of doubles as small records passed by value, with
// their numerics delegated to LAPACK and BLAS.
//
// A matrix record stores nrows x ncols doubles in row order. Its `transposed` flag makes the record
// mean the transpose of what is stored, so a transpose costs nothing and a column-major (Fortran)
// array of an m x n matrix is simply the record {n, m, 1, array}. Every dimension check and every
// operation works on the logical matrix, the one the record means.
//
// Errors print one line on the standard error stream, beginning with the name of the function, and
// return a failure value: a null element pointer, a nil record, 0 from the functions that return a
// success flag, -1 from the solvers, 0.0 from the determinant. Nothing is thrown.
//
// A function that makes a new record allocates its values; release them with mthMatFree or
// mthVectFree. Wrapped records borrow the caller's array and must not be freed by the library.
#include <cstdio>

struct mthMat {
  int nrows;       // stored rows
  int ncols;       // stored columns: the row length of `values`
  int transposed;  // non-zero: the record means the transpose of the stored matrix
  double* values;  // nrows x ncols doubles in row order; null for a nil record
};

struct mthVect {
  int dim;
  double* values;  // dim doubles; null for a nil record
};

inline constexpr mthMat MTH_MAT_NIL = {0, 0, 0, nullptr};
inline constexpr mthVect MTH_VECT_NIL = {0, nullptr};

// ---- mthMatrix: records, element access, allocation, display

// Logical dimensions (those of the matrix the record means).
inline int mthMatRows(const mthMat& m) { return m.transposed ? m.ncols : m.nrows; }
inline int mthMatCols(const mthMat& m) { return m.transposed ? m.nrows : m.ncols; }
inline bool mthMatIsNil(const mthMat& m) { return m.values == nullptr; }
inline bool mthVectIsNil(const mthVect& v) { return v.values == nullptr; }

// Pointer to logical element (i, j), counted from 0; null when nil or out of bounds.
double* mthMatCoeff(mthMat M, int i, int j);
// The same with indices counted from 1.
double* mthMatCoeff77(mthMat M, int i, int j);

mthMat mthMatAlloc(int nrows, int ncols, int zero);
mthMat mthMatAllocZero(int nrows, int ncols);
// Copies of nrows x ncols doubles; the F form reads the array as the transpose (column order of an
// ncols x nrows matrix).
mthMat mthMatFromCArray(const double* array, int nrows, int ncols);
mthMat mthMatFromFArray(const double* array, int nrows, int ncols);
mthMat mthMatWrapCArray(double* array, int nrows, int ncols);
mthMat mthMatWrapFArray(double* array, int nrows, int ncols);
// Frees the values and makes the record nil; returns 0.
int mthMatFree(mthMat* M);

// Writes "Dimensions: RxC (transposed=F)" and each logical row, every element printed with
// `format` (a printf format taking one double).
void mthMatFormatFprintf(FILE* stream, const char* format, mthMat M);
void mthMatFprintf(FILE* stream, mthMat M);
void mthMatDisplay(mthMat M);

// ---- mthVector

// Pointer to element i, counted from 0 (the 77 form counts from 1); null when nil or out of bounds.
double* mthVectCoeff(mthVect v, int i);
double* mthVectCoeff77(mthVect v, int i);

mthVect mthVectorAlloc(int dim, int zero);
mthVect mthVectorAllocZero(int dim);
// A new vector of dim elements taken from the further arguments, which must be doubles.
mthVect mthVectFromList(int dim, ...);
mthVect mthVectFromArray(const double* array, int dim);
mthVect mthVectWrapArray(double* array, int dim);
void mthVectFree(mthVect* v);
// A new dim x count matrix whose column j is vectors[j]; nil when the dimensions differ.
mthMat mthVectToMatCol(const mthVect* vectors, int count);

void mthVectFprintf(FILE* stream, mthVect v);
void mthVectDisplay(mthVect v);

// ---- mthMatVect: matrix-vector products. The Ref forms write into *result and return 1, or 0.

// result = M v
int mthMatVectMultRef(mthMat M, mthVect v, mthVect* result);
mthVect mthMatVectMult(mthMat M, mthVect v);
// result = M^T v, that is result_j = sum_i v_i M_ij
int mthVectMatMultRef(mthVect v, mthMat M, mthVect* result);
mthVect mthVectMatMult(mthVect v, mthMat M);

// ---- mthMatMult: products, determinant, inverse

// C = A B. C may carry the transposed flag; the product is then stored so that C means A B.
int mthMatMultRef(mthMat A, mthMat B, mthMat* C);
mthMat mthMatMult(mthMat A, mthMat B);
double mthMatDeterminant(mthMat M);
int mthMatInverseRef(mthMat M, mthMat* R);
mthMat mthMatInverse(mthMat M);
mthMat mthMatAdjoint(mthMat M);

// ---- mthAlphaMtM: R = alpha M^T M (n x n, n the logical column count of M)

int mthAlphaMtMRef(mthMat M, double alpha, mthMat* R);
mthMat mthAlphaMtM(mthMat M, double alpha);

// ---- mthMatTrp: transposition

// A copy of M's values with the flag toggled: the transpose without moving data.
mthMat mthMatTranspose(mthMat M);
void mthMatTransposeFlag(mthMat* M);
// The transpose with the data moved: stored dimensions exchanged, M's flag kept.
mthMat mthMatForceTranspose(mthMat M);
// Rewrites *M in place so that it means the same matrix with the flag clear (Cify) or set
// (Fortranify). Returns 1, or 0 when the temporary copy cannot be made.
int mthMatCify(mthMat* M);
int mthMatFortranify(mthMat* M);

// ---- mthLSAX0: the homogeneous least-squares problem A x = 0

// The unit vector x (x->dim = logical columns of A) minimising |A x|: the eigenvector of the
// smallest eigenvalue of A^T A (of A itself when `symmetric` is set, A then n x n). Returns how well
// that solution is determined, |second smallest eigenvalue / smallest| (large is good), or -1.
double mthSolveAxEqualsZero(mthMat A, mthVect* x, int symmetric);
// The same problem where only the components of x marked non-zero on entry are normalised and the
// others are free. Returns 0, or -1.
int mthSolveAxEqualsZeroNormalized(mthMat A, mthVect* x);
