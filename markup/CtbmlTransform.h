/*
 * Groups the components of one transform in eight separately typed slots. A caller creates a
 * component through the transform and sets its values on the returned object; the getters find it
 * again later. The transform has no values of its own, so whether it is written depends on its
 * components alone. It stores them without combining them into a matrix.
 */
#pragma once
// CtbmlTransform: the "XF" element, the transform of a scene object or a ruler: up to eight
// transform components, each held once. No attributes; left out of the file when every component it
// holds is default (or when it holds none).
#include <string>

#include "markup/CtbmlTransformComponents.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;

class CtbmlTransform : public CxmlElement {
 public:
  static const std::string kTag;

  CtbmlTransform();
  ~CtbmlTransform() override;

  // The new component starts at its default values, so creating it does not yet make the transform
  // worth writing; setting a differing value does.
  CtbmlTranslation* CreateTranslation() { return m_translation.Create(*this); }
  // Test the pointer before use, as IsDefault does: a transform need not hold each component. This
  // applies to the other component getters as well.
  CtbmlTranslation* GetTranslation() { return m_translation.Get(); }
  const CtbmlTranslation* GetTranslation() const { return m_translation.Get(); }
  CtbmlRotation* CreateRotation() { return m_rotation.Create(*this); }
  CtbmlRotation* GetRotation() { return m_rotation.Get(); }
  const CtbmlRotation* GetRotation() const { return m_rotation.Get(); }
  // Scaling starts at 1 on each axis, unlike the other components, which start at 0.
  CtbmlScaling* CreateScaling() { return m_scaling.Create(*this); }
  CtbmlScaling* GetScaling() { return m_scaling.Get(); }
  const CtbmlScaling* GetScaling() const { return m_scaling.Get(); }
  CtbmlRotationPivot* CreateRotationPivot() { return m_rotationPivot.Create(*this); }
  CtbmlRotationPivot* GetRotationPivot() { return m_rotationPivot.Get(); }
  const CtbmlRotationPivot* GetRotationPivot() const { return m_rotationPivot.Get(); }
  CtbmlRotationCompensation* CreateRotationCompensation() {
    return m_rotationCompensation.Create(*this);
  }
  CtbmlRotationCompensation* GetRotationCompensation() { return m_rotationCompensation.Get(); }
  const CtbmlRotationCompensation* GetRotationCompensation() const {
    return m_rotationCompensation.Get();
  }
  CtbmlRotationAxis* CreateRotationAxis() { return m_rotationAxis.Create(*this); }
  CtbmlRotationAxis* GetRotationAxis() { return m_rotationAxis.Get(); }
  const CtbmlRotationAxis* GetRotationAxis() const { return m_rotationAxis.Get(); }
  CtbmlScalingPivot* CreateScalingPivot() { return m_scalingPivot.Create(*this); }
  CtbmlScalingPivot* GetScalingPivot() { return m_scalingPivot.Get(); }
  const CtbmlScalingPivot* GetScalingPivot() const { return m_scalingPivot.Get(); }
  CtbmlScalingCompensation* CreateScalingCompensation() {
    return m_scalingCompensation.Create(*this);
  }
  CtbmlScalingCompensation* GetScalingCompensation() { return m_scalingCompensation.Get(); }
  const CtbmlScalingCompensation* GetScalingCompensation() const {
    return m_scalingCompensation.Get();
  }

  // True when each held component is default, and so also when none is held.
  bool IsDefault() const override;
  // Writes nothing, since the values are attributes of the component elements.
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // A slot added here must also be added to the list in IsDefault, or its values will not keep the
  // transform in the file. An empty slot and a component at its defaults count the same there.
  CxmlChildSlot<CtbmlTranslation> m_translation;
  CxmlChildSlot<CtbmlRotation> m_rotation;
  CxmlChildSlot<CtbmlScaling> m_scaling;
  CxmlChildSlot<CtbmlRotationPivot> m_rotationPivot;
  CxmlChildSlot<CtbmlRotationCompensation> m_rotationCompensation;
  CxmlChildSlot<CtbmlRotationAxis> m_rotationAxis;
  CxmlChildSlot<CtbmlScalingPivot> m_scalingPivot;
  CxmlChildSlot<CtbmlScalingCompensation> m_scalingCompensation;
};
