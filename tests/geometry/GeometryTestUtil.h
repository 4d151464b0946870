/*
 * Compares element by element within an absolute tolerance and returns an AssertionResult, so a
 * failing EXPECT_TRUE prints the first mismatch.
 */
#pragma once
// Comparisons shared by the geometry tests.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "tests/support/SyntheticCamera.h"

namespace geometrytest {

inline ::testing::AssertionResult MatricesNear(const CtbMatrix33& a, const CtbMatrix33& b, double tol) {
  // Negating <= makes a NaN difference fail, which a plain > tol would let through.
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorsNear(const CtbVect3<double>& a, const CtbVect3<double>& b, double tol) {
  // The bound holds per component, so passing vectors may lie up to sqrt(3) * tol apart.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

using testsupport::RodriguesRotation;

}  // namespace geometrytest
