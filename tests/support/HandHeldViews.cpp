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
    // Level views draw their pitch and roll all the same, so that a level twin of a hand-held set
    // has its noise.
    const double pitch = sign() * random.Uniform(0.5, 1.5);
    const double roll = sign() * random.Uniform(0.5, 2.0);
    settings.pitchDegrees.push_back(drift + (c.level ? 0 : pitch));
    settings.rollDegrees.push_back(c.level ? 0 : roll);
  }
}

// The settings of row r's views.
TripodViewSettings RowSettings(const HandHeldViews& c, int r) {
  TripodViewSettings settings;
  settings.count = c.count;
  settings.width = c.width;
  settings.height = c.height;
  settings.fieldDegrees = c.fieldDegrees;
  settings.overlap = c.ring ? 1 - 360 / (c.count * c.fieldDegrees) : c.overlap;
  settings.sourceFieldDegrees = c.ring ? 360 : 170;
  settings.cylinder = true;
  settings.textureLevels = 6;
  settings.textureOctaves = 3;
  HoldByHand(c, c.seed * 31 + uint64_t(r), settings);
  const double rowStep = 2 * std::atan(c.height / 2.0 / TripodViewFocal(settings)) * 180 / kPi * 0.65;
  for (double& pitch : settings.pitchDegrees) pitch += (0.5 * (c.rows - 1) - r) * rowStep;
  return settings;
}

}  // namespace

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> MakeHandHeldViews(const HandHeldViews& c) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  const std::string scene = std::string(c.scene).find('/') != std::string::npos
                                ? std::string(c.scene)
                                : std::string(kWallpaperFolder) + "/" + c.scene;
  for (int r = 0; r < c.rows; ++r) {
    std::vector<std::unique_ptr<CtbImageT<CtbColor>>> row = CutTripodViews(scene, RowSettings(c, r));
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

std::vector<HandHeldTurn> HandHeldViewTurns(const HandHeldViews& c) {
  std::vector<HandHeldTurn> turns;
  for (int r = 0; r < c.rows; ++r) {
    const TripodViewSettings settings = RowSettings(c, r);
    const double step = settings.fieldDegrees * (1 - settings.overlap);
    for (int k = 0; k < c.count; ++k)
      turns.push_back({(k - (c.count - 1) / 2.0) * step, settings.pitchDegrees[size_t(k)],
                       settings.rollDegrees[size_t(k)]});
  }
  return turns;
}

}  // namespace testsupport
