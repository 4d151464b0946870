/*
 * Renders views of a procedural sphere whose texture is computed on demand and never stored. For
 * every pixel, Render asks the camera for a world direction, Value turns that into a place on the
 * texel grid and blends four texels, and Level and Tone make it a recorded level. Texels depend
 * only on seed, indices and channel, so all views of one world agree.
 */
#include "tests/support/SyntheticScene.h"

namespace testsupport {

double SyntheticWorld::Value(const double direction[3], int channel) const {
  const double longitude = std::atan2(direction[0], direction[2]);
  // Rounding can push a unit vector's component just past 1, where asin would give NaN.
  const double latitude = std::asin(std::clamp(direction[1], -1.0, 1.0));
  const double scale = around_ / (2 * 3.14159265358979323846);
  const double u = longitude * scale, v = latitude * scale;
  const double fu = std::floor(u), fv = std::floor(v);
  const int64_t i = int64_t(fu), j = int64_t(fv);
  const double ax = u - fu, ay = v - fv;
  return (1 - ay) * ((1 - ax) * Texel(i, j, channel) + ax * Texel(i + 1, j, channel)) +
         ay * ((1 - ax) * Texel(i, j + 1, channel) + ax * Texel(i + 1, j + 1, channel));
}

std::unique_ptr<CtbImageT<CtbGrayT<unsigned char>>> SyntheticWorld::RenderGrey(const SceneCamera& camera) const {
  return Render<CtbGrayT<unsigned char>>(
      camera, [this, &camera](const double* d) { return camera.Tone(Level(Value(d, 0))); });
}

std::unique_ptr<CtbImageT<CtbColor>> SyntheticWorld::RenderColour(const SceneCamera& camera) const {
  return Render<CtbColor>(camera, [this, &camera](const double* d) {
    return CtbColor(camera.Tone(Level(Value(d, 1))), camera.Tone(Level(Value(d, 0))),
                    camera.Tone(Level(Value(d, 2))));
  });
}

template <class P, class PixelOf>
std::unique_ptr<CtbImageT<P>> SyntheticWorld::Render(const SceneCamera& camera, PixelOf pixelOf) const {
  auto image = std::make_unique<CtbImageT<P>>(camera.width, camera.height);
  const SceneMatrix toWorld = camera.Rotation().Transpose();
  for (int y = 0; y < camera.height; ++y) {
    P* row = image->Row(y);
    for (int x = 0; x < camera.width; ++x) {
      double d[3];
      camera.DirectionOfPixel(x, y, d, &toWorld);
      row[x] = pixelOf(d);
    }
  }
  return image;
}

// Each step is reversible, so different inputs give different outputs; 0 stays 0.
uint32_t SyntheticWorld::Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double SyntheticWorld::Hash(int64_t a, int64_t b, uint32_t layer) const {
  uint32_t h = Mix(seed_ * 0x9E3779B9u + layer);
  h = Mix(h ^ uint32_t(a));
  h = Mix(h ^ uint32_t(b) * 0x85EBCA6Bu);
  // The top 24 bits over 2^24 keep the result below 1.
  return double(h >> 8) * (1.0 / 16777216.0);
}

double SyntheticWorld::Texel(int64_t i, int64_t j, int channel) const {
  // Longitude wraps around the full turn.
  i = ((i % around_) + around_) % around_;
  // Block layers: size in texels and weight. Sizes share no factor, so the pattern never repeats
  // within a view.
  static const int kSizes[4] = {37, 16, 7, 3};
  // The weights sum to 1, so a texel stays within 0 to 1, as Level needs.
  static const double kWeights[4] = {0.35, 0.3, 0.22, 0.13};
  double v = 0;
  for (int l = 0; l < 4; ++l) {
    const int s = kSizes[l];
    const int64_t offset = 5 * l + 2;
    // Latitude indices go negative, hence FloorDiv: j = -3 with offset 2 and size 37 gives block
    // -1, where plain division would give 0 and widen that block.
    v += kWeights[l] * Hash(FloorDiv(i + offset, s), FloorDiv(j + offset, s), uint32_t(16 * channel + l));
  }
  return v;
}

}  // namespace testsupport
