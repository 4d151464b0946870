#include "mth/mini.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mth/CrtRandom.h"

double miniDot(const double* a, const double* b, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += a[i] * b[i];
  return sum;
}

void miniGradient(int m, int n, const double* fvec, const double* fjac, int ld, double* out) {
  for (int j = 0; j < n; ++j) {
    double sum = 0.0;
    for (int i = 0; i < m; ++i) sum += fvec[i] * fjac[static_cast<std::size_t>(j) * ld + i];
    out[j] = 2.0 * sum;
  }
}

void miniTranspose(const double* in, double* out, int rows, int cols) {
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  const double* source = in;
  double* copy = nullptr;
  if (in == out) {
    copy = static_cast<double*>(std::malloc(count * sizeof(double)));
    if (copy == nullptr) return;
    std::memcpy(copy, in, count * sizeof(double));
    source = copy;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i)
    for (std::size_t j = 0; j < static_cast<std::size_t>(cols); ++j) out[j * rows + i] = source[i * cols + j];
  std::free(copy);
}

int miniDefaultMonitor(int m, int n, const double* x, const double* fvec, const double* fjac) {
  if (fjac == nullptr) {
    std::printf("Solution: ");
    for (int j = 0; j < n; ++j) std::printf("%g ", x[j]);
  } else {
    std::printf("*Solution: ");
    for (int j = 0; j < n; ++j) std::printf("%12.5e ", x[j]);
    std::printf("\n Gradient: ");
    double* gradient = static_cast<double*>(std::malloc(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(double)));
    if (gradient != nullptr) {
      miniGradient(m, n, fvec, fjac, m, gradient);
      for (int j = 0; j < n; ++j) std::printf("%12.5e ", gradient[j]);
      std::free(gradient);
    }
  }
  std::printf("\n Sumsq: %g\n", miniDot(fvec, fvec, m));
  return 0;
}

int miniCovarianceFromPivotedR(int n, const double* R, const int* ipvt, int m, double sumsq, double* out) {
  const std::size_t size = static_cast<std::size_t>(n > 0 ? n : 1);
  double* inverse = static_cast<double*>(std::calloc(size * size, sizeof(double)));
  double* product = static_cast<double*>(std::calloc(size * size, sizeof(double)));
  if (inverse == nullptr || product == nullptr) {
    std::free(inverse);
    std::free(product);
    return 0;
  }
  const std::size_t count = static_cast<std::size_t>(n);
  auto r = [&](std::size_t i, std::size_t j) { return R[i * count + j]; };
  auto u = [&](std::size_t i, std::size_t j) -> double& { return inverse[i * count + j]; };

  // U = R^-1, upper-triangular, by back-substitution one column at a time.
  for (std::size_t j = 0; j < count; ++j) {
    u(j, j) = 1.0 / r(j, j);
    for (std::size_t i = j; i-- > 0;) {
      double sum = 0.0;
      for (std::size_t k = i + 1; k <= j; ++k) sum += r(i, k) * u(k, j);
      u(i, j) = -sum / r(i, i);
    }
  }
  // (R^T R)^-1 = U U^T.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < count; ++j) {
      double sum = 0.0;
      for (std::size_t k = (i > j ? i : j); k < count; ++k) sum += u(i, k) * u(j, k);
      product[i * count + j] = sum;
    }
  const double scale = sumsq / static_cast<double>(m - n);
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t l = 0; l < count; ++l) {
      std::size_t row = ipvt ? static_cast<std::size_t>(ipvt[k] - 1) : k;
      std::size_t col = ipvt ? static_cast<std::size_t>(ipvt[l] - 1) : l;
      out[row * count + col] = product[k * count + l] * scale;
    }
  std::free(inverse);
  std::free(product);
  return 1;
}

int miniCovarianceFromR(int n, const double* R, int m, double sumsq, double* out) {
  return miniCovarianceFromPivotedR(n, R, nullptr, m, sumsq, out);
}

namespace {

int randomMode = 0;
bool seededWithProcessId = false;

// One step of the generator as a fraction of [0, 1]; 1/32767 exactly as a double constant.
constexpr double kUnitStep = 1.0 / 32767.0;
constexpr int kGaussianTerms = 48;  // 48 uniforms: mean 24, variance 4

}  // namespace

void miniSetRandomMode(int mode) { randomMode = mode; }

void miniSeedRandom() {
  if (randomMode == 1) {
    CrtSrand(42);
  } else if (!seededWithProcessId) {
    CrtSrand(static_cast<unsigned int>(getpid()));
    seededWithProcessId = true;
  }
}

double miniUniformRandom(double a, double b) { return a + CrtRand() * kUnitStep * (b - a); }

double miniGaussianRandom(double mean, double sigma) {
  double sum = 0.0;
  for (int i = 0; i < kGaussianTerms; ++i) sum += CrtRand() * kUnitStep;
  return mean + sigma * (sum - 24.0) * 0.5;
}
