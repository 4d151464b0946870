#pragma once
// An axis-aligned box held as its centre and its full size on each axis.
//
// A box whose three sizes are all exactly 0 counts as empty; a cleared box (all six values 0) is empty.
// A single point is therefore an empty box centred on it, which is how a box is started from the first
// of a set of points before the others are added with ExtendPoint.
#include "geometry/CtbVect3.h"
#include "scene/CtbMatrix44.h"

class CtbBoundingBox {
 public:
  CtbVect3<double> centre;
  CtbVect3<double> size;

  CtbBoundingBox() = default;
  CtbBoundingBox(double cx, double cy, double cz, double sx, double sy, double sz)
      : centre(cx, cy, cz), size(sx, sy, sz) {}

  void Clear();
  void Copy(const CtbBoundingBox& other);
  bool IsEmpty() const;

  // Union in place: an empty box becomes the other; an empty other changes nothing.
  void Extend(const CtbBoundingBox& other);
  // Grows to contain the point. There is no emptiness test: the centre of an empty box counts as a
  // point of it.
  void ExtendPoint(const CtbVect3<double>& p);
  // A copy of this box extended by the other.
  CtbBoundingBox Union(const CtbBoundingBox& other) const;
  // Multiplies the sizes by f; the centre stays.
  void ScaleSize(double f);
  // The box around the eight transformed corners. An empty box maps to an empty box at the
  // transformed centre.
  CtbBoundingBox Transform(const CtbMatrix44& matrix) const;

  CtbVect3<double> Low() const;
  CtbVect3<double> High() const;

 private:
  void SetFromLowHigh(const CtbVect3<double>& low, const CtbVect3<double>& high);
};
