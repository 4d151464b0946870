#pragma once
// The transform of a scene node: eight 3-vectors composed into one 4x4 matrix in a fixed order, with
// the composed matrix cached until a component changes.
//
// With T the translation, S the scale, R the rotation, A the rotation axis, p and q the rotate- and
// scale-pivot vectors (each the negated pivot point), c and k the rotate- and scale-pivot
// compensations, Tr a translation, Sc a scale and Rot(v) = Rz(v.z) Ry(v.y) Rx(v.x), the matrix is
//
//   M = Tr(T) Tr(c) Tr(-p) Rot(R) Rot(A) Tr(p) Tr(k) Tr(-q) Sc(S) Tr(q)
//
// in column-vector notation (the rightmost factor acts first): the node scales about its scale pivot,
// turns about its rotate pivot and is then translated. Moving a pivot never moves the node: the pivot
// setters adjust the matching compensation so that M stays as it was. Angles are radians.
#include <iosfwd>

#include "database/CtbProperty.h"
#include "geometry/CtbVect3.h"
#include "scene/CtbMatrix44.h"

class CtbArchive;

class CsgTransformProperty : public CtbProperty {
 public:
  explicit CsgTransformProperty(const CtbString& name = CtbString());
  CsgTransformProperty(const CsgTransformProperty&) = default;
  CsgTransformProperty& operator=(const CsgTransformProperty&) = default;
  ~CsgTransformProperty() override = default;

  // Translation and rotation.
  void SetTranslation(const CtbVect3<double>& t);
  void Translate(const CtbVect3<double>& delta);
  const CtbVect3<double>& GetTranslation() const { return translation_; }
  void SetRotation(const CtbVect3<double>& radians);
  const CtbVect3<double>& GetRotation() const { return rotation_; }
  // Turns by the increment after the current rotation, keeping the angles as close as whole turns
  // allow to rotation + increment.
  void RotateBy(const CtbVect3<double>& radians);
  void SetRotationAxis(const CtbVect3<double>& radians);
  CtbVect3<double> GetRotationAxis() const { return rotationAxis_; }
  // Turns the rotation axes by v while leaving Rot(R) Rot(A), hence the matrix, unchanged.
  void RotateAxisBy(const CtbVect3<double>& radians);

  // Scale; both keep the rotate pivot at the same point of the node's own space.
  void SetScale(const CtbVect3<double>& s);
  void ScaleBy(const CtbVect3<double>& factors);
  const CtbVect3<double>& GetScale() const { return scale_; }

  // Pivots as points; the matrix is unchanged by either setter.
  void SetRotatePivot(const CtbVect3<double>& point);
  CtbVect3<double> GetRotatePivot() const;
  void SetScalePivot(const CtbVect3<double>& point);
  CtbVect3<double> GetScalePivot() const { return -scalePivotVector_; }
  void SetRotatePivotCompensation(const CtbVect3<double>& v);
  CtbVect3<double> GetRotatePivotCompensation() const { return rotatePivotCompensation_; }
  // Keeps the rotate pivot point, as SetScale does.
  void SetScalePivotCompensation(const CtbVect3<double>& v);
  CtbVect3<double> GetScalePivotCompensation() const { return scalePivotCompensation_; }
  // The stored (negated) pivot vectors, as they enter the composition.
  const CtbVect3<double>& GetRotatePivotVector() const { return rotatePivotVector_; }
  const CtbVect3<double>& GetScalePivotVector() const { return scalePivotVector_; }

  // The composed matrix (recomposed only after a change), its inverse, and the scale part
  // Tr(k) Tr(-q) Sc(S) Tr(q).
  CtbMatrix44 GetMatrix();
  CtbMatrix44 GetInverseMatrix();
  CtbMatrix44 GetScalePartMatrix() const;

  CtbVect4 TransformVector4(const CtbVect4& v);
  CtbVect3<double> TransformPoint(const CtbVect3<double>& p);
  CtbVect3<double> TransformDirection(const CtbVect3<double>& d);
  CtbVect4 InverseTransformVector4(const CtbVect4& v);
  CtbVect3<double> InverseTransformPoint(const CtbVect3<double>& p);
  CtbVect3<double> InverseTransformDirection(const CtbVect3<double>& d);

  // Every component back to its default.
  void Reset();
  // From a 3x4 [M | t] given row by row: translation t, scale the column lengths of M, rotation the
  // angles of M with its columns normalised (the identity when a column has no length); the rotation
  // axis, pivots and compensations become zero.
  void SetFromMatrix(double m00, double m01, double m02, double t0, double m10, double m11, double m12,
                     double t1, double m20, double m21, double m22, double t2);

  // Copies every member, the cached matrix and its dirty flag included.
  void CopyTransform(const CsgTransformProperty& other);
  // The eight vectors compared exactly; the cache takes no part.
  bool IsEqual(const CsgTransformProperty& other) const;
  bool operator==(const CsgTransformProperty& other) const { return IsEqual(other); }
  bool operator!=(const CsgTransformProperty& other) const { return !IsEqual(other); }

  bool IsDirty() const { return dirty_; }

 private:
  CtbMatrix44 ComposeMatrix() const;
  // Rot(R) Rot(A) as a 3x3 product.
  CtbMatrix44 RotationPartMatrix() const;

  CtbVect3<double> translation_;
  CtbVect3<double> scale_{1, 1, 1};
  CtbVect3<double> rotation_;
  CtbVect3<double> rotationAxis_;
  CtbVect3<double> rotatePivotVector_;
  CtbVect3<double> scalePivotVector_;
  CtbVect3<double> rotatePivotCompensation_;
  CtbVect3<double> scalePivotCompensation_;
  bool dirty_ = true;
  CtbMatrix44 cache_;
};

// Binary transfer of a transform: 24 little-endian doubles, each group x, y, z, in the order
// translation, rotation, scale, rotate pivot point, rotation axis, scale pivot point, rotate pivot
// compensation, scale pivot compensation. Reading applies them through the setters in that order
// (the pivots come back as points), then stores the rotate pivot compensation once more as read, so
// that a written transform reads back with the same matrix. A short archive throws before anything
// is applied.
CtbArchive& operator<<(CtbArchive& archive, const CsgTransformProperty& transform);
CtbArchive& operator>>(CtbArchive& archive, CsgTransformProperty& transform);
