#pragma once
// A smooth, photo-like colour texture for the registration and matching tests, and images drawn
// from it through a known geometric map.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "image/CtbImage.h"

namespace geometrytest {

// Per channel a sum of plane waves of wavelengths between 12 and 40 pixels, with random
// directions and phases from a fixed seed, so every run sees the same image.
class WaveTexture {
 public:
  explicit WaveTexture(unsigned seed = 2024) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& channel : m_waves)
      for (Wave& w : channel) {
        const double angle = 2 * M_PI * unit(random);
        const double frequency = 2 * M_PI / (12 + 28 * unit(random));
        w = {frequency * std::cos(angle), frequency * std::sin(angle), 2 * M_PI * unit(random),
             12 + 18 * unit(random)};
      }
  }
  double Value(double x, double y, int channel) const {
    double v = 128;
    for (const Wave& w : m_waves[channel]) v += w.amplitude * std::sin(w.kx * x + w.ky * y + w.phase);
    return v;
  }

 private:
  struct Wave {
    double kx, ky, phase, amplitude;
  };
  Wave m_waves[3][4];
};

inline uint8_t ToByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A w x h colour image whose pixel (x, y) is the texture at map(x, y) (map fills u, v).
template <class Map>
CtbImageT<CtbColor> RenderColor(const WaveTexture& texture, int w, int h, Map map) {
  CtbImageT<CtbColor> image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u, v;
      map(x, y, u, v);
      image.Row(y)[x] = CtbColor(ToByte(texture.Value(u, v, 0)), ToByte(texture.Value(u, v, 1)),
                                 ToByte(texture.Value(u, v, 2)));
    }
  return image;
}

// The same with the texture's green channel as grey.
template <class Map>
CtbImageT<CtbGrayT<unsigned char>> RenderGray(const WaveTexture& texture, int w, int h, Map map) {
  CtbImageT<CtbGrayT<unsigned char>> image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u, v;
      map(x, y, u, v);
      image.Row(y)[x] = ToByte(texture.Value(u, v, 1));
    }
  return image;
}

inline void Identity(int x, int y, double& u, double& v) { u = x, v = y; }

}  // namespace geometrytest
