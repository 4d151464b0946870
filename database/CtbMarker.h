#pragma once
// A point marked on one image of a shot, in image pixels, with the two values the project file keeps
// beside it ("cs" and "re"). Markers have no name or id: the marker database files them under keys.
#include "core/CtbVect2.h"
#include "database/CtbElement.h"

class CtbMarker : public CtbVect2<double>, public CtbElement {
 public:
  CtbMarker() = default;
  CtbMarker(double x_, double y_, double cs_ = 0.0, double re_ = 0.0) : CtbVect2<double>(x_, y_), cs(cs_), re(re_) {}
  CtbMarker(const CtbMarker&) = default;
  CtbMarker& operator=(const CtbMarker&) = default;
  ~CtbMarker() override = default;

  bool operator==(const CtbMarker& other) const {
    return x == other.x && y == other.y && cs == other.cs && re == other.re;
  }

  double cs = 0.0;  // saved as "cs"
  double re = 0.0;  // saved as "re"; the shot kernel averages it for display
};
