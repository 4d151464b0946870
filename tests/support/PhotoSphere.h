#pragma once
// A world made of a real photograph: the photo is wrapped once around the sphere at infinity, its
// width over the full turn of longitude and its height from the zenith to the nadir (an
// equirectangular map), and views of it are sampled bicubically from the photo's pixels. Where the
// procedural world of SyntheticScene.h has sharp blocks everywhere, a photograph brings what real
// panoramas have: soft, out-of-focus stretches, smooth gradients, fine texture in places only, and
// its own JPEG traces.
//
// Directions, cameras and views follow SyntheticScene.h (y down, z forward; SceneCamera). Longitude
// 0 (straight ahead, +z) is the middle column of the photo and grows to the right (+x); the top row
// is the zenith (−y). Longitude wraps around; latitude is clamped at the poles.
//
// Bicubic sampling: the cubic convolution kernel with a = −0.5 (Catmull-Rom) over the 4 x 4 texels
// around the sampled point, one sample at the centre of each view pixel. The photo is first reduced
// by a whole factor (the mean of each block) when it has at least twice the texels a full turn of
// the views needs, so that small views do not alias its fine grain.
//
// Like the procedural world, nothing here calls the geometry code under test; only the image
// library's loader reads the photo. Lives in the always-optimised scene library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

// A wallpaper photograph that the installed packages provide (mate-backgrounds), or "" when none of
// the known ones is there. The first of the list that exists is taken.
std::string FindWallpaperPhoto(const std::vector<std::string>& names);

class PhotoSphere {
 public:
  // The photo of `path` around the sphere; `texelsAround` is the most texels a full turn needs
  // (2 pi times the views' focal length in pixels): a photo at least twice as wide is reduced by the
  // whole factor that keeps it at least that wide. Null when the file cannot be read.
  static std::unique_ptr<PhotoSphere> Load(const std::string& path, int texelsAround);

  // A colour view of the photo, sampled bicubically (channels rounded and clamped to 0..255). The
  // camera's tone is not applied.
  std::unique_ptr<CtbImageT<CtbColor>> RenderColour(const SceneCamera& camera) const;

  // The photo's texels around and from pole to pole, after any reduction.
  int TexelsAround() const { return width_; }
  int TexelsDown() const { return height_; }

 private:
  PhotoSphere(int width, int height) : width_(width), height_(height), texels_(size_t(width) * height * 3) {}

  // The bicubic sample of the three channels at a unit direction.
  void Sample(const double direction[3], double out[3]) const;

  int width_, height_;
  std::vector<float> texels_;  // red, green, blue of each texel, row by row
};

}  // namespace testsupport
