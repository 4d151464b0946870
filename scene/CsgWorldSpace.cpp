#include "scene/CsgWorldSpace.h"

#include <cmath>

CsgWorldSpace::CsgWorldSpace()
    : points_{&origin_, &xAxisPoint_, &yAxisPoint_, &zAxisPoint_, &scalePointA_, &scalePointB_} {
  SetName(CtbString("3D World Space"));
  SetFlag(kFlagDeletedWithProject, true);
  SetFlag(kFlagWriteMaterialAndMesh, false);
  hideable_ = true;
  visible_ = false;
}

bool CsgWorldSpace::HasValidReferences() const {
  const int references[] = {originLocatorId,     firstAxisLocatorId, secondAxisLocatorId, firstAxisKind,
                            secondAxisKind,      distanceLocatorIdA, distanceLocatorIdB};
  for (int reference : references) {
    if (reference == -1) return false;
  }
  return firstAxisLocatorId != secondAxisLocatorId && distanceLocatorIdA != distanceLocatorIdB &&
         firstAxisKind != secondAxisKind && originLocatorId != firstAxisLocatorId &&
         originLocatorId != secondAxisLocatorId;
}

bool CsgWorldSpace::UsesReference(int id) const {
  return id == originLocatorId || id == firstAxisLocatorId || id == secondAxisLocatorId ||
         id == distanceLocatorIdA || id == distanceLocatorIdB;
}

void CsgWorldSpace::SetScale(double scale) {
  if (scale > 0) scale_ = scale;
}

double CsgWorldSpace::GetScaleLength() const {
  const CtbVect3<double> d = scalePointB_ - scalePointA_;
  return std::sqrt(d.Dot(d));
}

int CsgWorldSpace::Reset() {
  transform_.Reset();
  lock1_ = nullptr;
  lock2_ = nullptr;
  hotPoint_ = nullptr;
  originLocatorId = firstAxisLocatorId = secondAxisLocatorId = -1;
  firstAxisKind = secondAxisKind = -1;
  distanceLocatorIdA = distanceLocatorIdB = -1;
  return -1;
}
