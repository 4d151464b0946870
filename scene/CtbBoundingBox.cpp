#include "scene/CtbBoundingBox.h"

#include <algorithm>
#include <cmath>

void CtbBoundingBox::Clear() {
  centre = CtbVect3<double>();
  size = CtbVect3<double>();
}

void CtbBoundingBox::Copy(const CtbBoundingBox& other) { *this = other; }

bool CtbBoundingBox::IsEmpty() const { return size.x == 0 && size.y == 0 && size.z == 0; }

CtbVect3<double> CtbBoundingBox::Low() const { return centre - size * 0.5; }

CtbVect3<double> CtbBoundingBox::High() const { return centre + size * 0.5; }

void CtbBoundingBox::SetFromLowHigh(const CtbVect3<double>& low, const CtbVect3<double>& high) {
  for (int axis = 0; axis < 3; ++axis) {
    centre[axis] = (low[axis] + high[axis]) / 2;
    size[axis] = high[axis] - low[axis];
  }
}

void CtbBoundingBox::Extend(const CtbBoundingBox& other) {
  if (IsEmpty()) {
    *this = other;
    return;
  }
  if (other.IsEmpty()) return;
  CtbVect3<double> low = Low(), high = High();
  const CtbVect3<double> otherLow = other.Low(), otherHigh = other.High();
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = std::min(low[axis], otherLow[axis]);
    high[axis] = std::max(high[axis], otherHigh[axis]);
  }
  SetFromLowHigh(low, high);
}

void CtbBoundingBox::ExtendPoint(const CtbVect3<double>& p) {
  CtbVect3<double> low = Low(), high = High();
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = std::min(low[axis], p[axis]);
    high[axis] = std::max(high[axis], p[axis]);
  }
  SetFromLowHigh(low, high);
}

CtbBoundingBox CtbBoundingBox::Union(const CtbBoundingBox& other) const {
  CtbBoundingBox result(*this);
  result.Extend(other);
  return result;
}

void CtbBoundingBox::ScaleSize(double f) { size *= f; }

CtbBoundingBox CtbBoundingBox::Transform(const CtbMatrix44& matrix) const {
  // The search starts from the first corner, so boxes anywhere in space map correctly.
  const CtbVect3<double> half = size * 0.5;
  CtbVect3<double> low, high;
  for (int corner = 0; corner < 8; ++corner) {
    const CtbVect3<double> offset((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                  (corner & 4) ? half.z : -half.z);
    const CtbVect3<double> p = matrix.TransformPoint(centre + offset);
    if (corner == 0) {
      low = high = p;
      continue;
    }
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  CtbBoundingBox result;
  for (int axis = 0; axis < 3; ++axis) {
    result.centre[axis] = (low[axis] + high[axis]) / 2;
    result.size[axis] = std::fabs(high[axis] - low[axis]);
  }
  return result;
}
