// Vector records: element access, allocation, conversion to a matrix and display.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "mth/mthPrivate.h"

double* mthVectCoeff(mthVect v, int i) {
  if (mthVectIsNil(v)) {
    mthReportVectNil("mthVectCoeff");
    return nullptr;
  }
  if (i < 0 || i >= v.dim) {
    std::fprintf(stderr, "mthVectCoeff: element (%d) out of bound (dimension = %d)\n", i, v.dim);
    return nullptr;
  }
  return v.values + i;
}

double* mthVectCoeff77(mthVect v, int i) {
  if (mthVectIsNil(v)) {
    mthReportVectNil("mthVectCoeff77");
    return nullptr;
  }
  if (i < 1 || i > v.dim) {
    std::fprintf(stderr, "mthVectCoeff77: element (%d) out of bound (dimension = %d)\n", i, v.dim);
    return nullptr;
  }
  return v.values + (i - 1);
}

mthVect mthVectorAlloc(int dim, int zero) {
  if (dim <= 0) {
    std::fprintf(stderr, "mthVectorAlloc: bad dimension (%d)\n", dim);
    return MTH_VECT_NIL;
  }
  mthVect local = {dim, nullptr};
  std::size_t count = static_cast<std::size_t>(dim);
  local.values = static_cast<double*>(zero ? std::calloc(count, sizeof(double))
                                           : std::malloc(count * sizeof(double)));
  if (local.values == nullptr) {
    std::fprintf(stderr, "mthVectorAlloc: local.values is NULL (maybe memory allocation failed)\n");
    return MTH_VECT_NIL;
  }
  return local;
}

mthVect mthVectorAllocZero(int dim) { return mthVectorAlloc(dim, 1); }

mthVect mthVectFromList(int dim, ...) {
  mthVect v = mthVectorAllocZero(dim);
  if (mthVectIsNil(v)) {
    mthReportVectNil("mthVectFromList");
    return MTH_VECT_NIL;
  }
  va_list args;
  va_start(args, dim);
  for (int i = 0; i < dim; ++i) v.values[i] = va_arg(args, double);
  va_end(args);
  return v;
}

mthVect mthVectFromArray(const double* array, int dim) {
  mthVect v = mthVectorAlloc(dim, 0);
  if (mthVectIsNil(v)) {
    mthReportVectNil("mthVectFromArray");
    return MTH_VECT_NIL;
  }
  std::memcpy(v.values, array, static_cast<std::size_t>(dim) * sizeof(double));
  return v;
}

mthVect mthVectWrapArray(double* array, int dim) { return {dim, array}; }

void mthVectFree(mthVect* v) {
  std::free(v->values);
  *v = MTH_VECT_NIL;
}

mthMat mthVectToMatCol(const mthVect* vectors, int count) {
  int dim = count > 0 ? vectors[0].dim : 0;
  for (int j = 0; j < count; ++j) {
    if (vectors[j].dim != dim || mthVectIsNil(vectors[j])) return MTH_MAT_NIL;
  }
  mthMat M = mthMatAllocZero(dim, count);
  if (mthMatIsNil(M)) {
    mthReportMatNil("mthVectToMatCol");
    return MTH_MAT_NIL;
  }
  for (int j = 0; j < count; ++j)
    for (int i = 0; i < dim; ++i) M.values[static_cast<std::size_t>(i) * count + j] = vectors[j].values[i];
  return M;
}

void mthVectFprintf(FILE* stream, mthVect v) {
  if (v.dim <= 0) {
    std::fprintf(stderr, "mthVectFprintf: bad dimensions (%d)\n", v.dim);
    return;
  }
  if (mthVectIsNil(v)) {
    mthReportVectNil("mthVectFprintf");
    return;
  }
  std::fprintf(stream, "Dimension: %d\n", v.dim);
  for (int i = 0; i < v.dim; ++i) std::fprintf(stream, "%g ", v.values[i]);
  std::fprintf(stream, "\n");
}

void mthVectDisplay(mthVect v) { mthVectFprintf(stdout, v); }
