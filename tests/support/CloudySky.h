#pragma once
// A plain sky with soft clouds at infinity, as a camera sees it: little but the clouds' faint
// shading to tell one part from another, and sensor noise on top. The rows of such a sky are the
// hard case for the checks that tell whether two photographs show the same scene: the noise is of
// the same size as the scene's own spread.
//
// The clouds are layers of smooth value noise over longitude and latitude (largest features of
// about `featureDegrees`, halving four times), which lighten a blue that brightens towards the
// horizon. The noise is added to the three channels alike (a grey noise of `noise` levels of
// standard deviation), from the scene's own generator, so that a seed gives the same photo every
// time. The scene's arithmetic and cameras are SyntheticScene.h's.
#include <cstdint>
#include <memory>

#include "image/CtbImage.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

class CloudySky {
 public:
  // `cloudLevels`: how far (in levels) the thickest cloud lightens the blue; `roughness`: the weight
  // of each layer against the one twice as large (the larger, the more fine detail at the edges).
  explicit CloudySky(uint32_t seed = 1, double cloudLevels = 40, double featureDegrees = 8, double roughness = 0.55)
      : seed_(seed), cloudLevels_(cloudLevels), featureDegrees_(featureDegrees), roughness_(roughness) {}

  // The colour (0 to 255 per channel, red, green, blue) seen in a unit world direction.
  void Sample(const double direction[3], double rgb[3]) const;

  // A colour view through `camera` with grey sensor noise of `noise` levels (seeded by `noiseSeed`).
  std::unique_ptr<CtbImageT<CtbColor>> Render(const SceneCamera& camera, double noise, uint64_t noiseSeed) const;

 private:
  // Smooth value noise of one layer at (u, v) in cells, 0 to 1.
  double Layer(double u, double v, uint32_t layer) const;

  uint32_t seed_;
  double cloudLevels_;
  double featureDegrees_;
  double roughness_;
};

}  // namespace testsupport
