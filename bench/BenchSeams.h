#pragma once
// Seam errors of a stitch of synthetic views whose true cameras are known: over a grid of each
// view's pixels that a neighbour also shows, the distance between where the solved cameras put the
// pixel in the neighbour and where it truly is, in pixels. Neighbours: views that show a tenth or
// more of each other's pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/SyntheticScene.h"

namespace benchseams {

// The fraction of a grid over view a's pixels that view b also shows.
inline double SharedFraction(const testsupport::SceneCamera& a, const testsupport::SceneCamera& b) {
  int shown = 0, all = 0;
  for (int y = 8; y < a.height; y += 16)
    for (int x = 8; x < a.width; x += 16) {
      double direction[3];
      a.DirectionOfPixel(x, y, direction);
      CtbVect2<double> p;
      ++all;
      if (b.PixelOfDirection(direction, p) && b.Contains(p)) ++shown;
    }
  return all ? double(shown) / all : 0;
}

// The largest seam error of a stitch and the pair (shot ids, from a to b) where it lies.
struct WorstSeam {
  double error = 0;
  int32_t from = 0, to = 0;
};

// Views are shots 1, 2, ... in order. Pairs of which a shot was not stitched are left out.
inline WorstSeam LargestSeamError(const CtbMosaic& mosaic, const std::vector<testsupport::SceneCamera>& views) {
  WorstSeam worst;
  const int n = int(views.size());
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      if (a == b || !mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const testsupport::SceneCamera& va = views[size_t(a - 1)];
      const testsupport::SceneCamera& vb = views[size_t(b - 1)];
      if (SharedFraction(va, vb) < 0.1 || SharedFraction(vb, va) < 0.1) continue;
      const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
      for (int y = 8; y < va.height; y += 16)
        for (int x = 8; x < va.width; x += 16) {
          double direction[3];
          va.DirectionOfPixel(x, y, direction);
          CtbVect2<double> truth;
          if (!vb.PixelOfDirection(direction, truth) || !vb.Contains(truth)) continue;
          const CtbVect2<double> found = cb.Project(CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y)));
          const double error = std::hypot(found.x - truth.x, found.y - truth.y);
          if (error > worst.error) worst = {error, a, b};
        }
    }
  return worst;
}

}  // namespace benchseams
