/*
 * Decides whether a transform has anything to write by asking the components it holds.
 */
#include "markup/CtbmlTransform.h"

#include "markup/CxmlFormatter.h"

const std::string CtbmlTransform::kTag = "XF";

CtbmlTransform::CtbmlTransform() : CxmlElement(kTag) {}
CtbmlTransform::~CtbmlTransform() = default;

bool CtbmlTransform::IsDefault() const {
  // Every component slot has to be listed: with one missing, a transform whose only changed
  // component sat in that slot would count as default and be dropped.
  const CxmlElement* held[] = {m_translation.Get(),
                               m_rotation.Get(),
                               m_scaling.Get(),
                               m_rotationPivot.Get(),
                               m_rotationCompensation.Get(),
                               m_rotationAxis.Get(),
                               m_scalingPivot.Get(),
                               m_scalingCompensation.Get()};
  for (const CxmlElement* component : held)
    if (component && !component->IsDefault()) return false;
  return true;
}

void CtbmlTransform::WriteAttributes(CxmlFormatter&) const {}
