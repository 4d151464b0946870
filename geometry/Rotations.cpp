/*
 * Builds a 3x3 rotation from three parameters, reads the parameters back from a matrix and
 * differentiates the matrix by them, with a numeric code choosing the form. For the Euler forms
 * one table of axis orders drives both the product and its derivatives, since a derivative is the
 * same product with one factor swapped. Reading back has a separate function per order, because
 * the elements that isolate an angle differ from order to order. The rotation-vector form goes
 * through a quaternion in both directions. No state is kept between calls.
 */
#include "geometry/Rotations.h"

#include <cmath>

#include "geometry/CtbQuaternion.h"

namespace {

const double kPi = 3.141592653589793;
// Pi less 1e-10, so that an angle a rounding error short of pi is still treated as pi:
// AlternativeZYX then turns it into about 0 instead of about 2 pi.
const double kPiLessThreshold = 3.141592653489793;

enum Axis { kX = 0, kY = 1, kZ = 2 };

// The elementary rotation about an axis by an angle, or its derivative by the angle.
CtbMatrix33 Elementary(int axis, double a, bool derivative) {
  const double c = std::cos(a), s = std::sin(a);
  // The constant 1 on the rotation axis differentiates to 0, so this matrix is singular and not
  // itself a rotation.
  if (derivative) {
    switch (axis) {
      case kX: return CtbMatrix33(0, 0, 0, 0, -s, -c, 0, c, -s);
      case kY: return CtbMatrix33(-s, 0, c, 0, 0, 0, -c, 0, -s);
      default: return CtbMatrix33(-s, -c, 0, c, -s, 0, 0, 0, 0);
    }
  }
  switch (axis) {
    case kX: return CtbMatrix33(1, 0, 0, 0, c, -s, 0, s, c);
    case kY: return CtbMatrix33(c, 0, s, 0, 1, 0, -s, 0, c);
    default: return CtbMatrix33(c, -s, 0, s, c, 0, 0, 0, 1);
  }
}

// The axes of each Euler code, from the leftmost factor of the product to the rightmost.
struct EulerOrder {
  int axes[3];
};
// Indexed directly by rotation code, so the rows must stay in the order of the RotationCode
// values.
const EulerOrder kOrders[7] = {
    {{0, 0, 0}},     // code 0 is the rotation vector, not a product
    {{kZ, kY, kX}}, {{kY, kZ, kX}}, {{kZ, kX, kY}},
    {{kX, kZ, kY}}, {{kY, kX, kZ}}, {{kX, kY, kZ}},
};

// The product of the three elementary rotations of an order; the factor about `differentiated` (an
// axis, or -1 for none) is replaced by its derivative.
CtbMatrix33 EulerProduct(const EulerOrder& order, const CtbVect3<double>& angles, int differentiated) {
  // The loop relies on a default-constructed matrix being the identity. Angles are picked by axis,
  // not by position in the product: code 2 has axes Y, Z, X and gives Ry(angles.y) Rz(angles.z)
  // Rx(angles.x), so callers pass (x, y, z) for every order.
  CtbMatrix33 r;
  for (int axis : order.axes) r = r * Elementary(axis, angles[axis], axis == differentiated);
  return r;
}

// Derivatives of the quaternion-built matrix by the rotation vector's components, by the chain rule
// through q = (h(t) v, cos(t / 2)), h(t) = sin(t / 2) / t, t = |v|.
void RotationVectorDerivatives(const CtbVect3<double>& v, std::array<double, 27>& out) {
  const double t2 = v.Dot(v);
  const double t = std::sqrt(t2);
  // The vector must not be zero, because t divides here and again in dh and dt.
  const double h = std::sin(t / 2) / t;
  const double dh = (t * std::cos(t / 2) / 2 - std::sin(t / 2)) / t2;  // dh/dt
  const double x = h * v.x, y = h * v.y, z = h * v.z, w = std::cos(t / 2);
  // d(element)/d(x, y, z, w), element-major.
  const double dm[9][4] = {
      {0, -4 * y, -4 * z, 0},          {2 * y, 2 * x, -2 * w, -2 * z}, {2 * z, 2 * w, 2 * x, 2 * y},
      {2 * y, 2 * x, 2 * w, 2 * z},    {-4 * x, 0, -4 * z, 0},         {-2 * w, 2 * z, 2 * y, -2 * x},
      {2 * z, -2 * w, 2 * x, -2 * y},  {2 * w, 2 * z, 2 * y, 2 * x},   {-4 * x, -4 * y, 0, 0},
  };
  // dq[c][k]: quaternion component c by vector component k.
  double dq[4][3];
  // The component k acts on q directly through h v and indirectly through t, whose derivative is
  // v[k] / t. For v = (pi, 0, 0), q is (1, 0, 0, 0) and dq[3][0] is -1/2, so element (2, 1) by x
  // is 2 * 1 * (-1/2) = -1, which matches the derivative of sin at pi.
  for (int k = 0; k < 3; ++k) {
    const double dt = v[k] / t;
    for (int c = 0; c < 3; ++c) dq[c][k] = (c == k ? h : 0.0) + v[c] * dh * dt;
    dq[3][k] = -std::sin(t / 2) / 2 * dt;
  }
  for (int e = 0; e < 9; ++e)
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int c = 0; c < 4; ++c) sum += dm[e][c] * dq[c][k];
      out[3 * e + k] = sum;
    }
}

// The alternative ZYX solution (x + pi, pi - y, z + pi), each angle brought back towards the range.
CtbVect3<double> AlternativeZYX(const CtbVect3<double>& a) {
  // Both triples give the same matrix: the shifts negate the sine and cosine of x and z and the
  // cosine of y, and each element of Rz Ry Rx contains an even number of those factors.
  CtbVect3<double> b;
  b.x = a.x > kPiLessThreshold ? a.x - kPi : a.x + kPi;
  b.z = a.z > kPiLessThreshold ? a.z - kPi : a.z + kPi;
  b.y = a.y >= -kPiLessThreshold ? kPi - a.y : -kPi - a.y;
  return b;
}

double AbsoluteSum(const CtbVect3<double>& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

}  // namespace

CtbMatrix33 EulerToMatrixZYX(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationZYX], CtbVect3<double>(x, y, z), -1);
}
CtbMatrix33 EulerToMatrixYZX(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationYZX], CtbVect3<double>(x, y, z), -1);
}
CtbMatrix33 EulerToMatrixZXY(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationZXY], CtbVect3<double>(x, y, z), -1);
}
CtbMatrix33 EulerToMatrixXZY(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationXZY], CtbVect3<double>(x, y, z), -1);
}
CtbMatrix33 EulerToMatrixYXZ(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationYXZ], CtbVect3<double>(x, y, z), -1);
}
CtbMatrix33 EulerToMatrixXYZ(double x, double y, double z) {
  return EulerProduct(kOrders[kRotationXYZ], CtbVect3<double>(x, y, z), -1);
}

CtbVect3<double> MatrixToEulerZYX(const CtbMatrix33& m) {
  // Here s is |cos y|, the length left in the first column once its z component -sin y is removed.
  // At a quarter turn the usual elements for x and z vanish, so z is fixed at 0 and x is read from
  // the middle row. For x = 0.2, y = pi/2, z = 0.5 the result is x = 0.2 - 0.5 = -0.3.
  const double s = std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(std::atan2(-m(1, 2), m(1, 1)), std::atan2(-m(2, 0), s), 0);
  const CtbVect3<double> a(std::atan2(m(2, 1), m(2, 2)), std::atan2(-m(2, 0), s),
                           std::atan2(m(1, 0), m(0, 0)));
  // For a = (-3, 0.1, -3) the alternative is about (0.14, 3.04, 0.14); its sum 3.32 is below 6.1,
  // so it is returned. A tie keeps a.
  const CtbVect3<double> b = AlternativeZYX(a);
  return AbsoluteSum(a) > AbsoluteSum(b) ? b : a;
}

CtbVect3<double> MatrixToEulerYZX(const CtbMatrix33& m) {
  // The same scheme serves the other orders: s is the absolute cosine of the middle angle, here z,
  // and cancels out of both outer atan2 ratios. Because s is not negative, the middle angle stays
  // within a quarter turn either way.
  const double s = std::sqrt(m(1, 1) * m(1, 1) + m(1, 2) * m(1, 2));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(0, std::atan2(m(0, 2), m(2, 2)), std::atan2(m(1, 0), s));
  return CtbVect3<double>(std::atan2(-m(1, 2), m(1, 1)), std::atan2(-m(2, 0), m(0, 0)),
                          std::atan2(m(1, 0), s));
}

CtbVect3<double> MatrixToEulerZXY(const CtbMatrix33& m) {
  const double s = std::sqrt(m(0, 1) * m(0, 1) + m(1, 1) * m(1, 1));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(std::atan2(m(2, 1), s), 0, std::atan2(m(1, 0), m(0, 0)));
  return CtbVect3<double>(std::atan2(m(2, 1), s), std::atan2(-m(2, 0), m(2, 2)),
                          std::atan2(-m(0, 1), m(1, 1)));
}

CtbVect3<double> MatrixToEulerXZY(const CtbMatrix33& m) {
  const double s = std::sqrt(m(1, 1) * m(1, 1) + m(2, 1) * m(2, 1));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(0, std::atan2(-m(2, 0), m(2, 2)), std::atan2(-m(0, 1), s));
  return CtbVect3<double>(std::atan2(m(2, 1), m(1, 1)), std::atan2(m(0, 2), m(0, 0)),
                          std::atan2(-m(0, 1), s));
}

CtbVect3<double> MatrixToEulerYXZ(const CtbMatrix33& m) {
  const double s = std::sqrt(m(1, 0) * m(1, 0) + m(1, 1) * m(1, 1));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(std::atan2(-m(1, 2), s), 0, -std::atan2(m(0, 1), m(0, 0)));
  return CtbVect3<double>(std::atan2(-m(1, 2), s), std::atan2(m(0, 2), m(2, 2)),
                          std::atan2(m(1, 0), m(1, 1)));
}

CtbVect3<double> MatrixToEulerXYZ(const CtbMatrix33& m) {
  const double s = std::sqrt(m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1));
  if (std::fabs(s) <= kGimbalThreshold)
    return CtbVect3<double>(std::atan2(m(2, 1), m(1, 1)), std::atan2(m(0, 2), s), 0);
  return CtbVect3<double>(std::atan2(-m(1, 2), m(2, 2)), std::atan2(m(0, 2), s),
                          std::atan2(-m(0, 1), m(0, 0)));
}

CtbVect3<double> MatrixTransposeToEulerXYZ(const CtbMatrix33& m) {
  // Each m(i, j) here stands for element (j, i) of the product, so the formulas are those of
  // MatrixToEulerXYZ with the indices swapped.
  return CtbVect3<double>(std::atan2(-m(2, 1), m(2, 2)),
                          std::atan2(m(2, 0), std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0))),
                          std::atan2(-m(1, 0), m(0, 0)));
}

CtbVect3<double> MatrixTransposeToEulerYXZ(const CtbMatrix33& m) {
  // The middle angle comes from asin alone, so m(2, 1) must lie in [-1, 1]; a value beyond that
  // makes x NaN.
  return CtbVect3<double>(-std::asin(m(2, 1)), std::atan2(m(2, 0), m(2, 2)), std::atan2(m(0, 1), m(1, 1)));
}

CtbVect3<double> MatrixTransposeToEulerZYX(const CtbMatrix33& m) {
  // Unlike MatrixToEulerZYX this does not weigh the alternative solution, so the two can return
  // different triples for the same rotation.
  return CtbVect3<double>(std::atan2(m(1, 2), m(2, 2)),
                          std::atan2(-m(0, 2), std::sqrt(m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1))),
                          std::atan2(m(0, 1), m(0, 0)));
}

// The code is unsigned, so the single upper bound is enough to keep the index inside kOrders.
void RotationToMatrix(unsigned code, const CtbVect3<double>& angles, CtbMatrix33& out) {
  if (code == kRotationVector)
    out = QuaternionToMatrix(QuaternionFromRotationVector(angles));
  else if (code <= kRotationXYZ)
    out = EulerProduct(kOrders[code], angles, -1);
}

void MatrixToRotation(unsigned code, const CtbMatrix33& m, CtbVect3<double>& out) {
  switch (code) {
    case kRotationVector: out = QuaternionToRotationVector(QuaternionFromMatrix(m)); break;
    case kRotationZYX: out = MatrixToEulerZYX(m); break;
    case kRotationYZX: out = MatrixToEulerYZX(m); break;
    case kRotationZXY: out = MatrixToEulerZXY(m); break;
    case kRotationXZY: out = MatrixToEulerXZY(m); break;
    case kRotationYXZ: out = MatrixToEulerYXZ(m); break;
    case kRotationXYZ: out = MatrixToEulerXYZ(m); break;
    default: break;
  }
}

void RotationDerivatives(unsigned code, const CtbVect3<double>& angles, std::array<double, 27>& out) {
  if (code == kRotationVector) {
    RotationVectorDerivatives(angles, out);
    return;
  }
  if (code > kRotationXYZ) return;
  // Each angle occurs in exactly one factor, so the product rule leaves a single term per
  // parameter. This works because k is both the parameter index and the Axis value: 0, 1, 2 for x,
  // y, z.
  for (int k = 0; k < 3; ++k) {
    const CtbMatrix33 d = EulerProduct(kOrders[code], angles, k);
    // Element (1, 2) has e = 5, so its derivative by x goes to out[15].
    for (int e = 0; e < 9; ++e) out[3 * e + k] = d.m[e];
  }
}
