#pragma once
// Photos of a scene taken by hand: a row (or rows one above the other) cut from a wallpaper laid round
// the camera as a cylinder of 170 degrees, each view with a small tilt and roll of its own, a grey
// texture fixed to the scene at the views' own pixel scale, sensor noise. No camera held without a
// tripod is level.
#include <cstdint>
#include <memory>
#include <vector>

#include "image/CtbImage.h"

namespace testsupport {

struct HandHeldViews {
  const char* scene = "Dune.jpg";  // a wallpaper of kWallpaperFolder, or a path (one with a '/')
  int width = 3000, height = 2000;
  int count = 5;               // views a row
  int rows = 1;                // rows of a mosaic, the top one first; neighbouring rows overlap by a third
  double overlap = 0.35;       // of neighbours in a row
  double driftDegrees = 0;     // the pitch wanders by as much from a row's first view to its last
  uint64_t seed = 1;           // the views' pitch, roll and noise
  double fieldDegrees = 40;    // across a view's width
  bool level = false;          // every view level, as on a tripod (the drift still applies)
  // The scene laid round a full turn and the row going round it, its last view overlapping its
  // first: `overlap` is then the one that spreads the views evenly round the turn.
  bool ring = false;
};

// Where a view looks, in degrees: turned by `yaw` about the vertical (positive to the right), tilted
// by `pitch` (positive up) and rolled by `roll` about its axis (the scene then seen turned
// anticlockwise). Camera to scene: the roll first, then the tilt, then the turn.
struct HandHeldTurn {
  double yaw = 0, pitch = 0, roll = 0;
};

// The true turns of the views MakeHandHeldViews makes, in its order.
std::vector<HandHeldTurn> HandHeldViewTurns(const HandHeldViews& settings);

// The views, view 1 first (the rows of a mosaic top first, each left to right); empty when the
// wallpaper cannot be read or the views would reach past it. Each view has a pitch of 0.5 to 1.5
// degrees and a roll of 0.5 to 2 degrees, each of either sign, the pitch on the row's drift.
std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeHandHeldViews(const HandHeldViews& settings);

}  // namespace testsupport
