#pragma once
// The views of the benchmarks' rows of synthetic photos: a 60-degree field across, each view `step`
// degrees further round than the one before, tilted and rolled a little in turn, with slight barrel
// distortion. The automatic stitch's whole runs photograph them; the render's covered row places
// them with their true cameras.
#include <cmath>

#include "tests/support/SyntheticScene.h"

namespace benchrow {

constexpr double kPi = 3.14159265358979323846;

// The focal length (pixels) of a 60-degree field across `width` pixels.
inline double Focal(int width) { return (width / 2.0) / std::tan(30 * kPi / 180); }

// The world the views see: as many texels around as the focal length's full circle.
inline testsupport::SyntheticWorld World(double focal) { return testsupport::SyntheticWorld(9, int(2 * kPi * focal)); }

// View `i` of the row.
inline testsupport::SceneCamera View(int i, int width, int height, double step, double focal) {
  testsupport::SceneCamera view;
  view.WithSize(width, height).WithTurn(step * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7);
  view.focal = focal;
  view.k = -0.02;
  return view;
}

}  // namespace benchrow
