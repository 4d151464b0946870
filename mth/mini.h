#pragma once
// Small support of the least-squares driver: dot products, gradients, layout conversion, the
// default progress printer, covariance from a triangular factor, and seeded random numbers.

// sum of a[i] b[i]
double miniDot(const double* a, const double* b, int count);
// out[j] = 2 sum_i fvec[i] fjac[j * ld + i]: the gradient of the sum of squares for a column-order
// Jacobian with leading dimension ld.
void miniGradient(int m, int n, const double* fvec, const double* fjac, int ld, double* out);
// Converts a rows x cols matrix between row order (in) and column order (out), or the reverse when
// read the other way; in may equal out.
void miniTranspose(const double* in, double* out, int rows, int cols);
// Prints the parameters and the sum of squares on the standard output; with a column-order Jacobian
// (leading dimension m) also the gradient.
int miniDefaultMonitor(int m, int n, const double* x, const double* fvec, const double* fjac);
// out (n x n) = (R^T R)^-1 sumsq / (m - n) for an upper-triangular n x n R in row order.
// Returns 1, or 0 when the temporary arrays cannot be allocated.
int miniCovarianceFromR(int n, const double* R, int m, double sumsq, double* out);

// Random numbers over the run-time generator (mth/CrtRandom.h).
// Mode 1 makes miniSeedRandom seed with 42 on every call, for repeatable runs; any other mode seeds
// once with the process id.
void miniSetRandomMode(int mode);
void miniSeedRandom();
// a + u (b - a), u uniform on [0, 1] in steps of 1/32767.
double miniUniformRandom(double a, double b);
// An approximately normal value from the sum of 48 uniforms.
double miniGaussianRandom(double mean, double sigma);

// The covariance of a least-squares solution from the pivoted QR factor of its Jacobian, J P = Q R:
// out = P (R^T R)^-1 P^T sumsq / (m - n) in the order of the parameters. R is upper-triangular,
// n x n in row order; ipvt holds the permutation 1-based (column k of J P is column ipvt[k] - 1 of
// J), or is null for none. No test for a zero on R's diagonal. Returns 1, or 0 when the temporary
// arrays cannot be allocated.
int miniCovarianceFromPivotedR(int n, const double* R, const int* ipvt, int m, double sumsq, double* out);
