#pragma once
// Comparisons shared by the geometry tests.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"

namespace geometrytest {

inline ::testing::AssertionResult MatricesNear(const CtbMatrix33& a, const CtbMatrix33& b, double tol) {
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorsNear(const CtbVect3<double>& a, const CtbVect3<double>& b, double tol) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

// A rotation about a unit axis by an angle, built by Rodrigues' formula: an independent reference
// for the rotation code under test.
inline CtbMatrix33 RodriguesRotation(CtbVect3<double> axis, double angle) {
  axis = axis * (1.0 / std::sqrt(axis.Dot(axis)));
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return CtbMatrix33(t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                     t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

}  // namespace geometrytest
