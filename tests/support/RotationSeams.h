#pragma once
// Seam errors of a stitch of synthetic views measured on the turns alone: for two overlapping
// views a and b, every pixel of a grid over a whose true direction b also shows is carried into b
// twice through b's true lens, once by the solved turn from a to b (R_b R_a^T of the stitch's
// cameras) and once by the true one; the pair's seam error is the mean distance between the two
// landings, in b's pixels. The solved focal length, distortion and principal point play no part:
// the measure says how well the stitch turned each view against its neighbours, which is what a
// visible seam of a panorama rendered from the true lens comes from. TransferSeamErrors measures
// the seam of a panorama rendered from the stitch's own cameras, lens and all.
//
// Neighbours: views that each show at least `minShared` of the other's grid.
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

struct PairSeam {
  int32_t from = 0, to = 0;  // shot ids: the grid lies on `from`, the distances are in `to`'s pixels
  double mean = 0;           // pixels
  int points = 0;
};

// The fraction of a grid of `step` pixels over view a that view b also shows.
inline double SharedGridFraction(const SceneCamera& a, const SceneCamera& b, int step = 16) {
  int shown = 0, all = 0;
  const SceneMatrix toWorld = a.Rotation().Transpose();
  for (int y = step / 2; y < a.height; y += step)
    for (int x = step / 2; x < a.width; x += step) {
      double direction[3];
      a.DirectionOfPixel(x, y, direction, &toWorld);
      CtbVect2<double> p;
      ++all;
      if (b.PixelOfDirection(direction, p) && b.Contains(p)) ++shown;
    }
  return all ? double(shown) / all : 0;
}

// The mean seam of every ordered pair (a, b) of stitched neighbours; `views` are shots 1, 2, ... in
// order. landingsOf(a, b) gives, for a pixel (x, y) of a, where b truly shows its direction and where
// the stitch puts it (false when a pixel does not count).
template <class Landings>
std::vector<PairSeam> NeighbourSeams(const CtbMosaic& mosaic, const std::vector<SceneCamera>& views, double minShared,
                                     int step, const Landings& landingsOf) {
  std::vector<PairSeam> seams;
  const int n = int(views.size());
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      if (a == b || !mosaic.IsStitched(a) || !mosaic.IsStitched(b)) continue;
      const SceneCamera& va = views[size_t(a - 1)];
      const SceneCamera& vb = views[size_t(b - 1)];
      if (SharedGridFraction(va, vb) < minShared || SharedGridFraction(vb, va) < minShared) continue;
      const auto land = landingsOf(a, b);
      PairSeam seam{a, b, 0, 0};
      double sum = 0;
      for (int y = step / 2; y < va.height; y += step)
        for (int x = step / 2; x < va.width; x += step) {
          CtbVect2<double> there, found;
          if (!land(x, y, there, found)) continue;
          sum += std::hypot(found.x - there.x, found.y - there.y);
          ++seam.points;
        }
      if (seam.points == 0) continue;
      seam.mean = sum / seam.points;
      seams.push_back(seam);
    }
  return seams;
}

// The seam error of every ordered pair of stitched neighbours; `views` are shots 1, 2, ... in order.
inline std::vector<PairSeam> RotationSeamErrors(const CtbMosaic& mosaic, const std::vector<SceneCamera>& views,
                                                double minShared = 0.1, int step = 8) {
  auto matrix = [](const CtbMatrix33& m) {
    SceneMatrix s;
    for (int k = 0; k < 9; ++k) s.m[k] = m.m[k];
    return s;
  };
  return NeighbourSeams(mosaic, views, minShared, step, [&](int a, int b) {
    const SceneCamera& va = views[size_t(a - 1)];
    const SceneCamera& vb = views[size_t(b - 1)];
    const SceneMatrix solved = matrix(mosaic.GetCamera(b).rotation) * matrix(mosaic.GetCamera(a).rotation).Transpose();
    const SceneMatrix truth = vb.Rotation() * va.Rotation().Transpose();
    // The two lenses looking straight ahead: camera rays in, pixels out.
    SceneCamera lensA = va, lensB = vb;
    lensA.WithTurn(0, 0, 0);
    lensB.WithTurn(0, 0, 0);
    return [=, &vb](int x, int y, CtbVect2<double>& there, CtbVect2<double>& found) {
      double ray[3], turned[3];
      lensA.DirectionOfPixel(x, y, ray);
      truth.Apply(ray, turned);
      if (!lensB.PixelOfDirection(turned, there) || !vb.Contains(there)) return false;
      solved.Apply(ray, turned);
      return lensB.PixelOfDirection(turned, found);
    };
  });
}

// The seam a panorama rendered from the stitch's own cameras shows: for every ordered pair of
// stitched neighbours, the mean distance, in b's pixels, between where the solved cameras (lens and
// turn) carry a grid of a's pixels into b and where b truly shows the same direction. A lens centre,
// focal length or distortion the stitch got wrong plays its part only as far as it shows.
inline std::vector<PairSeam> TransferSeamErrors(const CtbMosaic& mosaic, const std::vector<SceneCamera>& views,
                                                double minShared = 0.1, int step = 8) {
  return NeighbourSeams(mosaic, views, minShared, step, [&](int a, int b) {
    const SceneCamera& va = views[size_t(a - 1)];
    const SceneCamera& vb = views[size_t(b - 1)];
    const CtbDisto1Camera ca = mosaic.GetCamera(a).GetCamera(), cb = mosaic.GetCamera(b).GetCamera();
    const SceneMatrix toWorld = va.Rotation().Transpose();
    return [=, &va, &vb](int x, int y, CtbVect2<double>& there, CtbVect2<double>& found) {
      double direction[3];
      va.DirectionOfPixel(x, y, direction, &toWorld);
      if (!vb.PixelOfDirection(direction, there) || !vb.Contains(there)) return false;
      found = cb.Project(CtbDisto1Camera::PixelToWorldRay(ca, CtbVect2<double>(x, y)));
      return true;
    };
  });
}

}  // namespace testsupport
