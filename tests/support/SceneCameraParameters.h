#pragma once
// The system's camera record of a synthetic view, so that engine tests can place shots exactly where
// the scene put them. Only the fields are copied: focal, aspect, distortion, principal point and the
// world-to-camera rotation (the scene's cameras share the centre 0). Positions agree: integer pixel
// positions are pixel centres in both, with the origin at the top-left pixel.
#include "geometry/CtbCameraParameters.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

inline CtbCameraParameters CameraParametersOf(const SceneCamera& view) {
  CtbCameraParameters camera;
  camera.focal = view.focal;
  camera.aspect = view.aspect;
  camera.distortion = view.k;
  camera.principalX = view.cx;
  camera.principalY = view.cy;
  view.Rotation().CopyTo(camera.rotation);
  return camera;
}

}  // namespace testsupport
