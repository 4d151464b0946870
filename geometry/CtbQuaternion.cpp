/*
 * Converts rotations between quaternions, matrices, axis and angle, and rotation vectors, and
 * combines, scales, reads and writes them. The functions keep no state. QuaternionToAxisAngle is
 * the shared step behind the rotation vector and the power, so both take on its choice of the
 * shorter rotation.
 */
#include "geometry/CtbQuaternion.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace {

// Vectors this short (or this nearly parallel) are treated as having no direction.
const double kTinyLength = 1e-10;
// Above this w, the angle is taken from asin of the vector part, which keeps small angles accurate.
const double kSmallAngleW = 0.7;

double Length(const CtbVect3<double>& v) { return std::sqrt(v.Dot(v)); }

}  // namespace

// Dividing by the axis length gives the vector part the length |sin(angle / 2)| for any non-zero
// axis: (0, 0, 2) with angle pi gives s = 0.5 and z = 1.
CtbQuaternion QuaternionFromAxisAngle(const CtbVect3<double>& axis, double angle) {
  const double s = std::sin(angle / 2) / Length(axis);
  return CtbQuaternion(s * axis.x, s * axis.y, s * axis.z, std::cos(angle / 2));
}

CtbQuaternion QuaternionFromRotationVector(const CtbVect3<double>& v) {
  const double theta = Length(v);
  // The test avoids 0 / 0. The factor used at zero has no effect, as it multiplies zero
  // components.
  const double h = theta != 0 ? std::sin(theta / 2) / theta : 1.0;
  return CtbQuaternion(h * v.x, h * v.y, h * v.z, std::cos(theta / 2));
}

CtbMatrix33 QuaternionToMatrix(const CtbQuaternion& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  return CtbMatrix33(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),
                     2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                     2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y));
}

CtbQuaternion QuaternionFromMatrix(const CtbMatrix33& m) {
  const double m00 = m(0, 0), m01 = m(0, 1), m02 = m(0, 2);
  const double m10 = m(1, 0), m11 = m(1, 1), m12 = m(1, 2);
  const double m20 = m(2, 0), m21 = m(2, 1), m22 = m(2, 2);
  CtbQuaternion q;
  const double trace = m00 + m11 + m22;
  // For a rotation matrix trace + 1 is 4w², so s exceeds 1 here; the identity gives s = 2 and w =
  // 1. Otherwise w² is at most 1/4, the largest of x, y and z is at least 1/2 in size, and its
  // branch again divides by an s of 1 or more.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1);
    q.w = s / 2;
    q.x = (m21 - m12) * 0.5 / s;
    q.y = (m02 - m20) * 0.5 / s;
    q.z = (m10 - m01) * 0.5 / s;
    return q;
  }
  const double largest = m11 > m00 ? m11 : m00;
  if (m22 > largest) {
    const double s = std::sqrt(m22 - m00 - m11 + 1);
    q.z = s / 2;
    q.x = (m20 + m02) * 0.5 / s;
    q.y = (m21 + m12) * 0.5 / s;
    q.w = (m10 - m01) * 0.5 / s;
  } else if (m11 > m00) {
    const double s = std::sqrt(m11 - m00 - m22 + 1);
    q.y = s / 2;
    q.x = (m10 + m01) * 0.5 / s;
    q.z = (m21 + m12) * 0.5 / s;
    q.w = (m02 - m20) * 0.5 / s;
  } else {
    const double s = std::sqrt(m00 - m11 - m22 + 1);
    q.x = s / 2;
    q.y = (m10 + m01) * 0.5 / s;
    q.z = (m20 + m02) * 0.5 / s;
    q.w = (m21 - m12) * 0.5 / s;
  }
  return q;
}

CtbAxisAngle QuaternionToAxisAngle(const CtbQuaternion& quaternion) {
  CtbQuaternion q = quaternion;
  // q and -q are the same rotation; the one with w >= 0 keeps the angle within pi.
  if (q.w < 0) q = CtbQuaternion(-q.x, -q.y, -q.z, -q.w);
  const CtbVect3<double> v(q.x, q.y, q.z);
  const double l = Length(v);
  CtbAxisAngle result;
  // For a unit quaternion l is above 0.71 in this branch, so the division needs no zero test.
  if (q.w < kSmallAngleW) {
    result.axis = v / l;
    result.angle = 2 * std::acos(q.w);
  } else if (l != 0) {
    result.axis = v / l;
    result.angle = 2 * std::asin(l);
  } else {
    // No rotation has no axis of its own; a unit one is supplied so that QuaternionPower can
    // divide by its length.
    result.axis = CtbVect3<double>(1, 0, 0);
    result.angle = 0;
  }
  return result;
}

CtbVect3<double> QuaternionToRotationVector(const CtbQuaternion& q) {
  const CtbAxisAngle aa = QuaternionToAxisAngle(q);
  return aa.axis * aa.angle;
}

CtbQuaternion QuaternionProduct(const CtbQuaternion& p, const CtbQuaternion& q) {
  return CtbQuaternion(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                       p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
                       p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x,
                       p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

// Because of the sign change in QuaternionToAxisAngle, t = 1 returns -q when w is negative.
CtbQuaternion QuaternionPower(const CtbQuaternion& q, double t) {
  const CtbAxisAngle aa = QuaternionToAxisAngle(q);
  return QuaternionFromAxisAngle(aa.axis, t * aa.angle);
}

double QuaternionDot(const CtbQuaternion& p, const CtbQuaternion& q) {
  return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
}

void QuaternionWrite(std::ostream& out, const CtbQuaternion& q) {
  out << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w;
}

CtbQuaternion QuaternionRead(std::istream& in) {
  // After a failed extraction the components that follow keep their identity values, so the caller
  // must test the stream.
  CtbQuaternion q;
  in >> q.x >> q.y >> q.z >> q.w;
  return q;
}

int LargestComponentIndex(const CtbVect3<double>& v) {
  return (v.x > v.y) ? (v.x > v.z ? 0 : 2) : (v.y > v.z ? 1 : 2);
}

CtbQuaternion QuaternionFromTwoVectors(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const double p = Length(a) * Length(b);
  if (std::fabs(p) <= kTinyLength) return CtbQuaternion();
  double c = a.Dot(b) / p;
  const CtbVect3<double> n = a.Cross(b);
  const double m = n.Dot(n);
  // The parallel test is made on the cross product relative to |a| |b|: compared raw, two short
  // perpendicular vectors would pass for opposite ones and get a half-turn.
  if (m > kTinyLength * p * p) {
    // Rounding can push the cosine slightly past 1, where acos gives NaN.
    c = std::clamp(c, -1.0, 1.0);
    const double phi = std::acos(c);
    double s = std::sin(phi / 2);
    // m is the squared length of n, so this scales the axis to unit length unless it already has
    // it. For (1, 0, 0) and (0, 2, 0), m is 4 and z becomes 0.707 / 2 * 2 = 0.707.
    if (std::fabs(m - 1) > kTinyLength) s /= std::sqrt(m);
    return CtbQuaternion(s * n.x, s * n.y, s * n.z, std::cos(phi / 2));
  }
  if (c > 0) return CtbQuaternion();
  // Opposite directions: a half-turn about an axis perpendicular to a, built from a's two largest
  // components so that it cannot vanish.
  const int i = LargestComponentIndex(CtbVect3<double>(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)));
  // j is simply the next index, cyclically. a[i] is not zero, so neither is r, and its dot product
  // with a cancels: (0, 0, 3) gives (-3, 0, 0), then (-1, 0, 0).
  const int j = (i + 1) % 3;
  CtbVect3<double> r(0.0);
  r[j] = -a[i];
  r[i] = a[j];
  r = r / Length(r);
  return CtbQuaternion(r.x, r.y, r.z, 0);
}
