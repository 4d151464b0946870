#include "tests/support/CloudySky.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

double Smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double CloudySky::Layer(double u, double v, uint32_t layer) const {
  const double fu = std::floor(u), fv = std::floor(v);
  const int64_t i = int64_t(fu), j = int64_t(fv);
  const auto corner = [this, layer](int64_t a, int64_t b) {
    uint32_t h = SyntheticWorld::Mix(seed_ * 0x9E3779B9u + layer);
    h = SyntheticWorld::Mix(h ^ uint32_t(a));
    h = SyntheticWorld::Mix(h ^ uint32_t(b) * 0x85EBCA6Bu);
    return double(h >> 8) * (1.0 / 16777216.0);
  };
  const double tu = Smooth(u - fu), tv = Smooth(v - fv);
  const double top = corner(i, j) + (corner(i + 1, j) - corner(i, j)) * tu;
  const double bottom = corner(i, j + 1) + (corner(i + 1, j + 1) - corner(i, j + 1)) * tu;
  return top + (bottom - top) * tv;
}

void CloudySky::Sample(const double direction[3], double rgb[3]) const {
  const double longitude = std::atan2(direction[0], direction[2]) * kDegrees;
  // Up is towards negative y.
  const double latitude = std::asin(std::clamp(-direction[1], -1.0, 1.0)) * kDegrees;
  double density = 0, weight = 0, amplitude = 1, cell = featureDegrees_;
  for (uint32_t layer = 0; layer < 5; ++layer) {
    density += amplitude * Layer(longitude / cell, latitude / cell, layer);
    weight += amplitude;
    amplitude *= roughness_;
    cell *= 0.5;
  }
  density /= weight;
  // Thin where the layers sum to less than the middle, thickest where they peak.
  const double cloud = Smooth(std::clamp((density - 0.45) / 0.3, 0.0, 1.0));
  const double horizon = std::clamp(1 - std::fabs(latitude) / 45, 0.0, 1.0);
  const double blue[3] = {95 + 40 * horizon, 135 + 30 * horizon, 190 + 20 * horizon};
  for (int c = 0; c < 3; ++c) rgb[c] = blue[c] + cloud * cloudLevels_ * (c == 2 ? 0.5 : 1.0);
}

std::unique_ptr<CtbImageT<CtbColor>> CloudySky::Render(const SceneCamera& camera, double noise,
                                                       uint64_t noiseSeed) const {
  auto image = std::make_unique<CtbImageT<CtbColor>>(camera.width, camera.height);
  const SceneMatrix toWorld = camera.Rotation().Transpose();
  SceneRandom random(noiseSeed);
  for (int y = 0; y < camera.height; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < camera.width; ++x) {
      double d[3], rgb[3];
      camera.DirectionOfPixel(x, y, d, &toWorld);
      Sample(d, rgb);
      double n = 0;
      if (noise > 0) {
        const double a = 1 - random.Uniform(), b = random.Uniform();
        n = noise * std::sqrt(-2 * std::log(a)) * std::cos(2 * 3.14159265358979323846 * b);
      }
      const auto level = [n](double v) { return uint8_t(std::clamp<long>(std::lround(v + n), 0, 255)); };
      row[x] = CtbColor(level(rgb[0]), level(rgb[1]), level(rgb[2]));
    }
  }
  return image;
}

}  // namespace testsupport
