#include "scene/CsgTransformProperty.h"

#include <cmath>

#include "geometry/CtbMatrix33.h"
#include "geometry/CtbQuaternion.h"
#include "geometry/Rotations.h"
#include "scene/CtbArchive.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Angles past this count as a half turn when the second Euler solution is formed.
constexpr double kHalfTurnLimit = 3.141592653489793;
// Below this, the cosine of the y angle leaves x and z inseparable.
constexpr double kGimbalLimit = 1e-10;

CtbMatrix33 Rot(const CtbVect3<double>& v) { return EulerToMatrixZYX(v.x, v.y, v.z); }

CtbMatrix44 FromLinear(const CtbMatrix33& r) {
  CtbMatrix44 out;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out.m[4 * col + row] = r(row, col);
  }
  return out;
}

// x * y in column-vector notation: y acts first.
CtbMatrix44 Product(const CtbMatrix44& x, const CtbMatrix44& y) {
  CtbMatrix44 out;
  CtbMatrix44::Multiply(out, y, x);
  return out;
}

CtbVect3<double> Times(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  return CtbVect3<double>(a.x * b.x, a.y * b.y, a.z * b.z);
}

// The angle moved by whole turns to lie within half a turn of the target.
double NearestTurn(double angle, double target) {
  return angle + kTwoPi * std::floor((target - angle + kPi) / kTwoPi);
}

double OffsetHalfTurn(double angle) { return angle > kHalfTurnLimit ? angle - kPi : angle + kPi; }

double Distance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

}  // namespace

CsgTransformProperty::CsgTransformProperty(const CtbString& name) : CtbProperty(name) {}

void CsgTransformProperty::SetTranslation(const CtbVect3<double>& t) {
  dirty_ = true;
  translation_ = t;
}

void CsgTransformProperty::Translate(const CtbVect3<double>& delta) {
  dirty_ = true;
  translation_ = translation_ + delta;
}

void CsgTransformProperty::SetRotation(const CtbVect3<double>& radians) {
  dirty_ = true;
  rotation_ = radians;
}

void CsgTransformProperty::RotateBy(const CtbVect3<double>& d) {
  dirty_ = true;
  const CtbQuaternion q = QuaternionProduct(QuaternionFromMatrix(Rot(d)), QuaternionFromMatrix(Rot(rotation_)));
  const CtbMatrix33 m = QuaternionToMatrix(q);

  CtbVect3<double> first;
  CtbVect3<double> second;
  bool twoSolutions = false;
  const double cy = std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0));
  if (cy > kGimbalLimit) {
    first = CtbVect3<double>(std::atan2(m(2, 1), m(2, 2)), std::atan2(-m(2, 0), cy), std::atan2(m(1, 0), m(0, 0)));
    second = CtbVect3<double>(OffsetHalfTurn(first.x), (first.y >= -kHalfTurnLimit ? kPi : -kPi) - first.y,
                              OffsetHalfTurn(first.z));
    twoSolutions = true;
  } else {
    first = CtbVect3<double>(std::atan2(-m(1, 2), m(1, 1)), std::atan2(-m(2, 0), cy), 0.0);
  }

  const CtbVect3<double> target = rotation_ + d;
  auto toTarget = [&target](CtbVect3<double>& a) {
    a.x = NearestTurn(a.x, target.x);
    a.y = NearestTurn(a.y, target.y);
    a.z = NearestTurn(a.z, target.z);
  };
  toTarget(first);
  rotation_ = first;
  if (twoSolutions) {
    toTarget(second);
    if (Distance(second, target) < Distance(first, target)) rotation_ = second;
  }
}

void CsgTransformProperty::SetRotationAxis(const CtbVect3<double>& radians) {
  dirty_ = true;
  rotationAxis_ = radians;
}

void CsgTransformProperty::RotateAxisBy(const CtbVect3<double>& v) {
  dirty_ = true;
  const CtbMatrix33 turn = Rot(v);
  const CtbMatrix33 newRotation = Rot(rotation_) * turn.Inverse();
  const CtbMatrix33 newAxis = turn * Rot(rotationAxis_);
  rotation_ = MatrixToEulerZYX(newRotation);
  rotationAxis_ = MatrixToEulerZYX(newAxis);
}

void CsgTransformProperty::SetScale(const CtbVect3<double>& s) {
  const CtbVect3<double> pivot = GetRotatePivot();
  dirty_ = true;
  scale_ = s;
  SetRotatePivot(pivot);
}

void CsgTransformProperty::ScaleBy(const CtbVect3<double>& factors) {
  const CtbVect3<double> pivot = GetRotatePivot();
  dirty_ = true;
  scale_ = Times(scale_, factors);
  SetRotatePivot(pivot);
}

void CsgTransformProperty::SetRotatePivot(const CtbVect3<double>& point) {
  dirty_ = true;
  const CtbVect3<double> moved = GetScalePartMatrix().TransformPoint(point);
  const CtbMatrix44 turn = RotationPartMatrix();
  // Both the old and the new rotation part are a translation after the same turn, so the
  // compensation that keeps the matrix is the difference of their translations.
  const CtbVect3<double> oldShift =
      rotatePivotCompensation_ - rotatePivotVector_ + turn.TransformDirection(rotatePivotVector_);
  const CtbVect3<double> newShift = moved - turn.TransformDirection(moved);
  rotatePivotCompensation_ = oldShift - newShift;
  rotatePivotVector_ = -moved;
}

CtbVect3<double> CsgTransformProperty::GetRotatePivot() const {
  return GetScalePartMatrix().Inverse().TransformPoint(-rotatePivotVector_);
}

void CsgTransformProperty::SetScalePivot(const CtbVect3<double>& point) {
  dirty_ = true;
  const CtbVect3<double> rotatePivot = GetRotatePivot();
  const CtbVect3<double> oldShift = scalePivotCompensation_ - scalePivotVector_ + Times(scale_, scalePivotVector_);
  const CtbVect3<double> newShift = point - Times(scale_, point);
  scalePivotCompensation_ = oldShift - newShift;
  scalePivotVector_ = -point;
  SetRotatePivot(rotatePivot);
}

void CsgTransformProperty::SetRotatePivotCompensation(const CtbVect3<double>& v) {
  dirty_ = true;
  rotatePivotCompensation_ = v;
}

void CsgTransformProperty::SetScalePivotCompensation(const CtbVect3<double>& v) {
  const CtbVect3<double> pivot = GetRotatePivot();
  dirty_ = true;
  scalePivotCompensation_ = v;
  SetRotatePivot(pivot);
}

CtbMatrix44 CsgTransformProperty::RotationPartMatrix() const {
  return FromLinear(Rot(rotation_) * Rot(rotationAxis_));
}

CtbMatrix44 CsgTransformProperty::GetScalePartMatrix() const {
  // Tr(k) Tr(-q) Sc(S) Tr(q): x -> S (x + q) - q + k.
  CtbMatrix44 out;
  out.m[0] = scale_.x;
  out.m[5] = scale_.y;
  out.m[10] = scale_.z;
  const CtbVect3<double> shift = Times(scale_, scalePivotVector_) - scalePivotVector_ + scalePivotCompensation_;
  out.m[12] = shift.x;
  out.m[13] = shift.y;
  out.m[14] = shift.z;
  return out;
}

CtbMatrix44 CsgTransformProperty::ComposeMatrix() const {
  // Tr(T) Tr(c) Tr(-p) [Rot(R) Rot(A)] Tr(p) [scale part].
  const CtbMatrix44 turn = RotationPartMatrix();
  CtbMatrix44 afterTurn;
  const CtbVect3<double> before = rotatePivotVector_;
  afterTurn.m[12] = before.x;
  afterTurn.m[13] = before.y;
  afterTurn.m[14] = before.z;
  CtbMatrix44 outer;
  const CtbVect3<double> after = translation_ + rotatePivotCompensation_ - rotatePivotVector_;
  outer.m[12] = after.x;
  outer.m[13] = after.y;
  outer.m[14] = after.z;
  return Product(outer, Product(turn, Product(afterTurn, GetScalePartMatrix())));
}

CtbMatrix44 CsgTransformProperty::GetMatrix() {
  if (dirty_) {
    cache_ = ComposeMatrix();
    dirty_ = false;
  }
  return cache_;
}

CtbMatrix44 CsgTransformProperty::GetInverseMatrix() { return GetMatrix().Inverse(); }

CtbVect4 CsgTransformProperty::TransformVector4(const CtbVect4& v) { return GetMatrix().TransformVector(v); }

CtbVect3<double> CsgTransformProperty::TransformPoint(const CtbVect3<double>& p) {
  return GetMatrix().TransformPoint(p);
}

CtbVect3<double> CsgTransformProperty::TransformDirection(const CtbVect3<double>& d) {
  return GetMatrix().TransformDirection(d);
}

CtbVect4 CsgTransformProperty::InverseTransformVector4(const CtbVect4& v) {
  return GetInverseMatrix().TransformVector(v);
}

CtbVect3<double> CsgTransformProperty::InverseTransformPoint(const CtbVect3<double>& p) {
  return GetInverseMatrix().TransformPoint(p);
}

CtbVect3<double> CsgTransformProperty::InverseTransformDirection(const CtbVect3<double>& d) {
  return GetInverseMatrix().TransformDirection(d);
}

void CsgTransformProperty::Reset() {
  translation_ = CtbVect3<double>();
  scale_ = CtbVect3<double>(1, 1, 1);
  rotation_ = CtbVect3<double>();
  rotationAxis_ = CtbVect3<double>();
  rotatePivotVector_ = CtbVect3<double>();
  scalePivotVector_ = CtbVect3<double>();
  rotatePivotCompensation_ = CtbVect3<double>();
  scalePivotCompensation_ = CtbVect3<double>();
  dirty_ = true;
}

void CsgTransformProperty::SetFromMatrix(double m00, double m01, double m02, double t0, double m10, double m11,
                                         double m12, double t1, double m20, double m21, double m22, double t2) {
  Reset();
  translation_ = CtbVect3<double>(t0, t1, t2);
  const CtbVect3<double> c0(m00, m10, m20);
  const CtbVect3<double> c1(m01, m11, m21);
  const CtbVect3<double> c2(m02, m12, m22);
  scale_ = CtbVect3<double>(std::sqrt(c0.Dot(c0)), std::sqrt(c1.Dot(c1)), std::sqrt(c2.Dot(c2)));
  CtbMatrix33 turn;
  if (scale_.x != 0 && scale_.y != 0 && scale_.z != 0) {
    turn = CtbMatrix33::FromColumns(c0 / scale_.x, c1 / scale_.y, c2 / scale_.z);
  }
  rotation_ = MatrixToEulerZYX(turn);
}

void CsgTransformProperty::CopyTransform(const CsgTransformProperty& other) {
  translation_ = other.translation_;
  scale_ = other.scale_;
  rotation_ = other.rotation_;
  rotationAxis_ = other.rotationAxis_;
  rotatePivotVector_ = other.rotatePivotVector_;
  scalePivotVector_ = other.scalePivotVector_;
  rotatePivotCompensation_ = other.rotatePivotCompensation_;
  scalePivotCompensation_ = other.scalePivotCompensation_;
  dirty_ = other.dirty_;
  cache_ = other.cache_;
}

bool CsgTransformProperty::IsEqual(const CsgTransformProperty& other) const {
  return translation_ == other.translation_ && rotation_ == other.rotation_ && scale_ == other.scale_ &&
         rotatePivotVector_ == other.rotatePivotVector_ && rotationAxis_ == other.rotationAxis_ &&
         scalePivotVector_ == other.scalePivotVector_ &&
         rotatePivotCompensation_ == other.rotatePivotCompensation_ &&
         scalePivotCompensation_ == other.scalePivotCompensation_;
}

namespace {

void Store(CtbArchive& archive, const CtbVect3<double>& v) { archive << v.x << v.y << v.z; }

CtbVect3<double> Load(CtbArchive& archive) {
  CtbVect3<double> v;
  archive >> v.x >> v.y >> v.z;
  return v;
}

}  // namespace

CtbArchive& operator<<(CtbArchive& archive, const CsgTransformProperty& t) {
  Store(archive, t.GetTranslation());
  Store(archive, t.GetRotation());
  Store(archive, t.GetScale());
  Store(archive, t.GetRotatePivot());
  Store(archive, t.GetRotationAxis());
  Store(archive, t.GetScalePivot());
  Store(archive, t.GetRotatePivotCompensation());
  Store(archive, t.GetScalePivotCompensation());
  return archive;
}

CtbArchive& operator>>(CtbArchive& archive, CsgTransformProperty& t) {
  // Every group is read before any is applied, so a short archive leaves the transform as it was.
  CtbVect3<double> groups[8];
  for (CtbVect3<double>& group : groups) group = Load(archive);
  t.SetTranslation(groups[0]);
  t.SetRotation(groups[1]);
  t.SetScale(groups[2]);
  t.SetRotatePivot(groups[3]);
  t.SetRotationAxis(groups[4]);
  t.SetScalePivot(groups[5]);
  t.SetRotatePivotCompensation(groups[6]);
  t.SetScalePivotCompensation(groups[7]);
  // Keeping the rotate pivot through the scale-pivot compensation recomputes the rotate-pivot
  // compensation; the stored one is the one that reproduces the written matrix.
  t.SetRotatePivotCompensation(groups[6]);
  return archive;
}
