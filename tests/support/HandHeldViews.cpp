#include "tests/support/HandHeldViews.h"

#include <cmath>
#include <string>
#include <utility>

#include "tests/support/CameraEffects.h"
#include "tests/support/PhotoRow.h"

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

void HoldByHand(const HandHeldViews& c, uint64_t seed, TripodViewSettings& settings) {
  SceneRandom random(seed);
  auto sign = [&random] { return random.Uniform() < 0.5 ? -1.0 : 1.0; };
  for (int k = 0; k < c.count; ++k) {
    const double drift = c.count > 1 ? c.driftDegrees * (double(k) / (c.count - 1) - 0.5) : 0;
    settings.pitchDegrees.push_back(drift + sign() * random.Uniform(0.5, 1.5));
    settings.rollDegrees.push_back(sign() * random.Uniform(0.5, 2.0));
  }
}

}  // namespace

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeHandHeldViews(const HandHeldViews& c) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  for (int r = 0; r < c.rows; ++r) {
    TripodViewSettings settings;
    settings.count = c.count;
    settings.width = c.width;
    settings.height = c.height;
    settings.fieldDegrees = c.fieldDegrees;
    settings.overlap = c.overlap;
    settings.sourceFieldDegrees = 170;
    settings.cylinder = true;
    settings.textureLevels = 6;
    settings.textureOctaves = 3;
    HoldByHand(c, c.seed * 31 + uint64_t(r), settings);
    const double rowStep = 2 * std::atan(c.height / 2.0 / TripodViewFocal(settings)) * 180 / kPi * 0.65;
    for (double& pitch : settings.pitchDegrees) pitch += (0.5 * (c.rows - 1) - r) * rowStep;
    std::vector<std::unique_ptr<CtbImageT<CtbColor>>> row =
        CutTripodViews(std::string(kWallpaperFolder) + "/" + c.scene, settings);
    if (int(row.size()) != c.count) return {};
    for (size_t k = 0; k < row.size(); ++k) {
      CameraEffects effects;
      effects.noise = 3;
      effects.seed = c.seed * 1000 + uint64_t(r) * 100 + k;
      effects.jpegQuality = 0;
      views.push_back(Photograph(std::move(row[k]), effects));
    }
  }
  return views;
}

}  // namespace testsupport
