#pragma once
// Scenes for the automatic stitch: views of the synthetic world with known cameras, handed to the
// computation through the fake image source, and a computation that records its callbacks, each with
// the number of progress questions asked before it, so tests see what was reported after a stop.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/CtbMatrix33.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/SyntheticScene.h"

namespace autostitchtest {

using testsupport::SceneCamera;
using testsupport::SyntheticWorld;

// What the computation reported, in order.
struct Event {
  enum Kind { kPrepared, kPlaced, kAdjusted, kAskedForceClose } kind;
  int32_t shot = -1;    // prepared and placed
  bool final = false;   // adjusted
  int questions = 0;    // progress questions asked before the event
  int cameras = 0;      // adjusted: cameras handed over
  CtbCameraParameters camera;  // placed: the shot's camera
};

class RecordingAutoStitch : public CqlStitchingComputationAuto,
                            public testsupport::RecordingProgress,
                            public testsupport::FakeImageSource {
public:
  explicit RecordingAutoStitch(int stopAtQuestion = -1) : testsupport::RecordingProgress(stopAtQuestion) {}

  void OnShotPrepared(int32_t shot) override { events.push_back({Event::kPrepared, shot, false, questions, 0, {}}); }
  void OnShotPlaced(int32_t shot, const CtbCameraParameters& camera) override {
    events.push_back({Event::kPlaced, shot, false, questions, 0, camera});
  }
  void OnCamerasAdjusted(const CqlCameraMap& cameras, bool final) override {
    events.push_back({Event::kAdjusted, -1, final, questions, int(cameras.size()), {}});
  }
  bool AskForceClose() override {
    events.push_back({Event::kAskedForceClose, -1, false, questions, 0, {}});
    return forceCloseAnswer;
  }
  int Count(Event::Kind kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }

  std::vector<Event> events;
  bool forceCloseAnswer = false;
};

// A set of views of one world (and perhaps a stranger from another) with the truth of each.
struct Scene {
  std::vector<SceneCamera> views;
  std::vector<int> worldOf;  // 0 the main world, 1 the stranger's
  double focal = 0;
  int width = 0, height = 0;

  // A view of the scene's size and focal, its principal point at (W / 2, H / 2) as the stitch puts it.
  SceneCamera View(double pan, double tilt, double roll) const {
    SceneCamera c;
    c.WithSize(width, height);
    c.cx = width / 2.0;
    c.cy = height / 2.0;
    c.focal = focal;
    c.WithTurn(pan, tilt, roll);
    return c;
  }
  void Add(const SceneCamera& view, int world = 0) {
    views.push_back(view);
    worldOf.push_back(world);
  }

  // Colour views of the scene; ids 1, 2, ... in view order.
  void Load(testsupport::FakeImageSource& source, uint32_t seed = 5) const {
    const SyntheticWorld world(seed, kTexelsAround), stranger(seed + 1000, kTexelsAround);
    for (size_t k = 0; k < views.size(); ++k)
      source.SetShotImage(int(k) + 1, (worldOf[k] ? stranger : world).RenderColour(views[k]));
  }
  CqlShotOrientationMap Shots() const {
    CqlShotOrientationMap shots;
    for (size_t k = 0; k < views.size(); ++k) shots[int(k) + 1] = 0;
    return shots;
  }

  // About one texel a pixel at the views' focal length.
  static constexpr int kTexelsAround = 2400;
};

// Horizontal field of about 60 degrees on 480 x 360 views.
inline Scene SmallScene() {
  Scene s;
  s.width = 480;
  s.height = 360;
  s.focal = 240 / std::tan(30 * 3.14159265358979323846 / 180);
  return s;
}

// A full turn of ten views, 36 degrees apart, each slightly tilted and rolled.
inline Scene RingScene() {
  Scene s = SmallScene();
  for (int k = 0; k < 10; ++k) s.Add(s.View(36.0 * k, k % 2 ? 2.0 : -1.5, k % 3 == 0 ? 1.0 : -0.5));
  return s;
}

// Three rows of three views.
inline Scene GridScene() {
  Scene s = SmallScene();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) s.Add(s.View(-36.0 + 36.0 * column, 28.0 - 28.0 * row, 0.5 * (column - 1)));
  return s;
}

// The angle (degrees) between the turn from shot a to shot b in the mosaic and in the scene.
inline double RelativeTurnError(const CtbMosaic& mosaic, const Scene& scene, int32_t a, int32_t b) {
  const CtbMatrix33 found = mosaic.GetCamera(b).rotation * mosaic.GetCamera(a).rotation.Transpose();
  const CtbMatrix33 truth =
      testsupport::RelativeRotation(scene.views[size_t(a - 1)], scene.views[size_t(b - 1)]);
  return testsupport::RotationGapDegrees(found, truth);
}

}  // namespace autostitchtest
