#pragma once
// Views of the synthetic world placed in a mosaic for the placement, stitching and equalisation
// tests: each view's image goes to the computation's image supplier and its camera (the true one, or
// a perturbed one) into the mosaic. Overlaps are measured here from the scene's own cameras, pixel
// by pixel, so that the engine's overlap geometry is judged against something it did not compute.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/CtbMatrix33.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "stitch/StitchPointMaps.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SceneCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace stitchtest {

class Computation : public CqlStitchingComputationManual,
                    public testsupport::RecordingProgress,
                    public testsupport::FakeImageSource {
public:
  explicit Computation(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}
  // Every link added through OnShotsStitched.
  void OnShotsStitched(int count) override {
    stitchedReports.push_back(count);
  }
  std::vector<int> stitchedReports;
};

inline const testsupport::SyntheticWorld& World() {
  static const testsupport::SyntheticWorld world(3, 4096);
  return world;
}

// A 640 x 480 view with a 700-pixel focal length, turned by pan and tilt (degrees).
inline testsupport::SceneCamera View(double pan, double tilt = 0, int width = 640, int height = 480) {
  testsupport::SceneCamera view;
  view.WithSize(width, height).WithTurn(pan, tilt, 0);
  return view;
}

enum class Content { kNone, kGrey, kColour };

// Adds a view under `id`: its camera (or `camera` when given) into the mosaic with group `group`,
// its image to the supplier.
inline void AddView(CtbMosaic& mosaic, Computation& computation, int32_t id, const testsupport::SceneCamera& view,
                    Content content, int group = 0, const CtbCameraParameters* camera = nullptr,
                    float equalizationFactor = 1.0f) {
  mosaic.AddShot(view.width, view.height, id, 0, group, nullptr, equalizationFactor,
                 CqlStitchingComputationBasic::ComputePyramidLevelCount(view.width, view.height),
                 camera ? *camera : testsupport::CameraParametersOf(view));
  if (content == Content::kGrey) computation.SetShotImage(id, World().RenderGrey(view));
  if (content == Content::kColour) computation.SetShotImage(id, World().RenderColour(view));
}

// The share of a's pixels (sampled every `step` pixels) whose direction b sees inside its image.
inline double OverlapShare(const testsupport::SceneCamera& a, const testsupport::SceneCamera& b, int step = 2) {
  long inside = 0, all = 0;
  for (int y = step / 2; y < a.height; y += step) {
    for (int x = step / 2; x < a.width; x += step) {
      double d[3];
      a.DirectionOfPixel(x, y, d);
      CtbVect2<double> p;
      ++all;
      if (b.PixelOfDirection(d, p) && p.x >= -0.5 && p.y >= -0.5 && p.x < b.width - 0.5 && p.y < b.height - 0.5)
        ++inside;
    }
  }
  return double(inside) / double(all);
}

// The pan at which a second view of the same size, turned from `a` about the vertical axis, covers
// `share` of a.
inline double PanForShare(const testsupport::SceneCamera& a, double share) {
  double lo = 0, hi = 90;  // covering all, covering nothing (for views narrower than 90 degrees)
  for (int i = 0; i < 30; ++i) {
    const double mid = 0.5 * (lo + hi);
    testsupport::SceneCamera b = a;
    b.WithTurn(a.pan + mid, a.tilt, a.roll);
    if (OverlapShare(a, b, 4) > share) lo = mid;
    else hi = mid;
  }
  return 0.5 * (lo + hi);
}

// A rotation by `degrees` about a unit axis (Rodrigues), in the scene's own arithmetic.
inline testsupport::SceneMatrix AxisRotation(double ax, double ay, double az, double degrees) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= n;
  ay /= n;
  az /= n;
  const double t = testsupport::DegreesToRadians(degrees), c = std::cos(t), s = std::sin(t), v = 1 - c;
  return {{c + ax * ax * v, ax * ay * v - az * s, ax * az * v + ay * s, ay * ax * v + az * s, c + ay * ay * v,
           ay * az * v - ax * s, az * ax * v - ay * s, az * ay * v + ax * s, c + az * az * v}};
}

// The view's true camera with its rotation turned by `degrees` about the camera-frame axis given.
inline CtbCameraParameters PerturbedCamera(const testsupport::SceneCamera& view, double ax, double ay, double az,
                                           double degrees) {
  CtbCameraParameters camera = testsupport::CameraParametersOf(view);
  (AxisRotation(ax, ay, az, degrees) * view.Rotation()).CopyTo(camera.rotation);
  return camera;
}

// Every shot's points for solving: fine points, registered partner points and placed points.
inline MatchMap AllCorrespondences(const MatchMap& fine, const MatchMap& matches, const MatchMap& placed) {
  MatchMap all;
  for (const MatchMap* source : {&fine, &matches, &placed})
    for (const auto& [shot, points] : *source)
      for (const auto& [id, p] : points) all[shot][id] = p;
  return all;
}

}  // namespace stitchtest
