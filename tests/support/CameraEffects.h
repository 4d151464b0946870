#pragma once
// What a real camera adds to a synthetic view (SyntheticScene.h): the exposure its automatic
// exposure chose for the photo (a gain on the linear light), the lens's vignetting (the light falls
// off toward the corners), sensor noise, and the JPEG file it writes. Applied in that order, as in a
// camera: gain and vignetting on the light, noise on the sensor's levels, then the file.
//
// Vignetting: a pixel at distance r from the image centre keeps 1 - vignetting (r / R)^2 of its light,
// R the half diagonal, so the corners keep 1 - vignetting. Noise: Gaussian, `noise` levels of standard
// deviation, from the scene's own generator, so that a seed gives the same photo every time.
//
// Header only; it uses the image library's JPEG saver and loader through a temporary file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "image/CtbImage.h"
#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

struct CameraEffects {
  double gain = 1;        // exposure: the light is multiplied by it
  double vignetting = 0;  // the light lost in the corners, 0 to 1
  double noise = 0;       // standard deviation of the sensor noise, in levels
  uint64_t seed = 1;      // of the noise
  int jpegQuality = 0;    // the JPEG file's quality, 1 to 100; 0 no file
};

// The photo a camera with `effects` takes of a colour view; null when the JPEG round trip failed.
inline std::unique_ptr<CtbImageT<CtbColor>> Photograph(std::unique_ptr<CtbImageT<CtbColor>> view,
                                                       const CameraEffects& effects) {
  if (!view) return view;
  const int w = view->GetWidth(), h = view->GetHeight();
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double halfDiagonal2 = cx * cx + cy * cy;
  SceneRandom random(effects.seed);
  // A standard normal value (Box-Muller).
  auto normal = [&random]() {
    const double u = 1 - random.Uniform(), v = random.Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
  };
  for (int y = 0; y < h; ++y) {
    CtbColor* row = view->Row(y);
    for (int x = 0; x < w; ++x) {
      const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / halfDiagonal2;
      const double light = effects.gain * (1 - effects.vignetting * r2);
      auto level = [&](uint8_t v) {
        double out = v * light;
        if (effects.noise > 0) out += effects.noise * normal();
        return uint8_t(std::clamp<long>(std::lround(out), 0, 255));
      };
      const uint8_t red = level(row[x].red), green = level(row[x].green), blue = level(row[x].blue);
      row[x] = CtbColor(red, green, blue);
    }
  }
  if (effects.jpegQuality <= 0) return view;
  std::string path = (std::filesystem::temp_directory_path() / "velquin-photo-XXXXXX").string();
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) return nullptr;
  close(descriptor);
  std::unique_ptr<CtbImage> loaded;
  if (CtbJPGSaver(effects.jpegQuality).Save(view.get(), path)) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      loaded.reset(JPGLoader().Load(file));
      std::fclose(file);
    }
  }
  std::remove(path.c_str());
  auto* colour = dynamic_cast<CtbImageT<CtbColor>*>(loaded.get());
  if (!colour) return nullptr;
  loaded.release();
  return std::unique_ptr<CtbImageT<CtbColor>>(colour);
}

}  // namespace testsupport
