// The lens search's forms four at a time, built for AVX (the build gives this unit alone -mavx) and
// called only where the processor has it.
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include "stitch/LensSearchLanes.h"

#if defined(__AVX__)

namespace {
// Handed to LensLanes as its Sqrt; a V of four doubles has the 32-byte layout the intrinsic takes
// and returns.
struct SqrtOfFours {
  LaneTypes<4>::V operator()(LaneTypes<4>::V v) const { return _mm256_sqrt_pd(v); }
};
using FourLanes = LensLanes<4, SqrtOfFours>;
}  // namespace

bool LensLanesOfFourBuilt() { return true; }

// The count need not be a multiple of four: with 6 points the second round loads items 4, 5, 5, 5
// and stores only the first two. A count of zero writes nothing and still answers true.
bool LensPointTermsInFours(double cx, double cy, double fx, double fy, double k, const double* pixels,
                           const double* rays, size_t count, double* terms) {
  FourLanes::Terms(cx, cy, fx, fy, k, pixels, rays, count, terms);
  return true;
}

// Gathers rays and terms at the listed points, so the terms of each listed point must be computed
// beforehand.
bool ReprojectionErrorsInFours(const double* raysA, const double* termsA, const uint32_t* firstPoints,
                               const double* raysB, const double* termsB, const uint32_t* secondPoints, size_t count,
                               const double turn[9], double opposite, double unexplainedPixels, double* errors) {
  FourLanes::Errors(raysA, termsA, firstPoints, raysB, termsB, secondPoints, count, turn, opposite, unexplainedPixels,
                    errors);
  return true;
}

#else

bool LensLanesOfFourBuilt() { return false; }

// A false answer leaves `terms` untouched, so its contents are no result.
bool LensPointTermsInFours(double, double, double, double, double, const double*, const double*, size_t, double*) {
  return false;
}

bool ReprojectionErrorsInFours(const double*, const double*, const uint32_t*, const double*, const double*,
                               const uint32_t*, size_t, const double[9], double, double, double*) {
  return false;
}

#endif
