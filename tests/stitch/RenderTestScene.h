#pragma once
// A stitching computation over the test fakes and a ring of views of the synthetic world, placed in a
// mosaic with their true cameras, for the render tests; and the output directions of each projection,
// computed here from the projection's definition rather than by the warpers.
#include <cmath>
#include <memory>
#include <vector>

#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace rendertest {

class Computation : public CqlStitchingComputationManual,
                    public testsupport::RecordingProgress,
                    public testsupport::FakeImageSource {
public:
  explicit Computation(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
};

const double kPi = 3.14159265358979323846;

// A world whose texels are a few view pixels wide, so that resampling twice stays close to it.
inline const testsupport::SyntheticWorld& World() {
  static const testsupport::SyntheticWorld world(7, 512);
  return world;
}

// The world's colour at a direction, as the views record it.
inline CtbColor WorldColour(const double d[3]) {
  const auto byte = [&](int channel) { return (unsigned char)std::lround(25 + 205 * World().Value(d, channel)); };
  return CtbColor(byte(1), byte(0), byte(2));
}

struct Scene {
  std::vector<testsupport::SceneCamera> views;
  CtbMosaic mosaic;

  // Adds a colour view under `id` to the mosaic and its image to the computation's supplier.
  void Add(int id, const testsupport::SceneCamera& view, Computation& computation) {
    views.push_back(view);
    computation.SetShotImage(id, World().RenderColour(view));
    mosaic.AddShot(view.width, view.height, id, 0, 1, nullptr, 1.0f, 1, testsupport::CameraParametersOf(view));
  }
  // 2 when some view shows the direction within its pixel centres ([0, w - 1] x [0, h - 1]), 0 when
  // no view shows it even within its outer pixel edges ([0, w) x [0, h)), 1 in between: the renderer
  // may take a source point on the last half pixel or leave it.
  int Coverage(const double d[3]) const {
    int coverage = 0;
    for (const auto& view : views) {
      CtbVect2<double> p;
      if (!view.PixelOfDirection(d, p) || p.x < 0 || p.y < 0 || p.x >= view.width || p.y >= view.height) continue;
      if (p.x <= view.width - 1 && p.y <= view.height - 1) return 2;
      coverage = 1;
    }
    return coverage;
  }
};

// Six views around the horizon and one up and one down, width x height (400 x 300 unless given)
// with a focal length of 0.825 widths; with `distortion`, the view at pan 60 has a little of it.
inline void AddRing(Scene& scene, Computation& computation, int width = 400, int height = 300,
                    bool distortion = true) {
  int id = 10;
  const double focal = 0.825 * width;
  for (int pan = 0; pan < 360; pan += 60) {
    testsupport::SceneCamera view;
    view.WithSize(width, height).WithTurn(pan, pan % 120 == 0 ? 5 : -5, 0);
    view.focal = focal;
    view.k = distortion && pan == 60 ? -0.04 : 0.0;
    scene.Add(id++, view, computation);
  }
  for (double tilt : {70.0, -70.0}) {
    testsupport::SceneCamera view;
    view.WithSize(width, height).WithTurn(30, tilt, 0);
    view.focal = focal;
    scene.Add(id++, view, computation);
  }
}

// Unit world direction of output pixel (x, y) of each projection, for an output camera without
// rotation (cube faces take their face turn, plane outputs their camera).
inline void SphereDirection(double x, double y, int W, int H, double d[3]) {
  const double theta = (2.0 * x / W - 1) * kPi, phi = y / H * kPi;
  d[0] = std::sin(phi) * std::sin(theta);
  d[1] = -std::cos(phi);
  d[2] = std::sin(phi) * std::cos(theta);
}
inline void CylinderDirection(double x, double y, int W, int H, double d[3]) {
  const double theta = (2.0 * x / W - 1) * kPi;
  const double v[3] = {std::sin(theta), 2 * kPi * (y - H / 2.0) / W, std::cos(theta)};
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) d[i] = v[i] / n;
}
// A pinhole output whose world-to-camera turn is r.
inline void PlaneDirection(double x, double y, const CtbCameraParameters& camera, const CtbMatrix33& r, double d[3]) {
  const double v[3] = {(x - camera.principalX) / camera.focal, (y - camera.principalY) / (camera.focal * camera.aspect),
                       1};
  for (int i = 0; i < 3; ++i) d[i] = r.m[i] * v[0] + r.m[3 + i] * v[1] + r.m[6 + i] * v[2];
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) d[i] /= n;
}

}  // namespace rendertest
