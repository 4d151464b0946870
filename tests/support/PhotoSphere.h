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

// A world of many photographs: the sphere cut into bands of latitude of equal height, from the
// zenith to the nadir, each band a row of photographs laid side by side eastward around the turn.
// Each photo is scaled to its band's height and keeps its aspect; past a band's last photo its first
// comes again, and the photo that reaches the band's start again is cut there. Where two photos
// meet the picture changes at once, as from one object to another; and where a band's photos are
// soft (a sky, a blurred background), the views that look there have little to match, as real
// panoramas have. Sampled bicubically from each photo's own texels (clamped at its edges), the
// photos first reduced by the whole factor that keeps at least the texels a turn of the views needs,
// as PhotoSphere does.
struct PhotoBand {
  std::vector<std::string> photos;  // paths, west to east
  double startDegrees = 0;          // longitude of the first photo's west edge
};

class PhotoTiles {
 public:
  // `bands` from the zenith down; `texelsAround` as for PhotoSphere::Load. Null when a photo cannot
  // be read or a band has none.
  static std::unique_ptr<PhotoTiles> Load(const std::vector<PhotoBand>& bands, int texelsAround);

  // A colour view of the world, sampled bicubically (channels rounded and clamped to 0..255).
  std::unique_ptr<CtbImageT<CtbColor>> RenderColour(const SceneCamera& camera) const;

 private:
  struct Tile {
    double start = 0;            // longitude of its west edge, degrees from the band's start
    double across = 0;           // degrees of longitude shown (less than the photo's where it is cut)
    double texelsPerDegree = 0;  // of the photo after any reduction
    int width = 0, height = 0;   // texels
    std::vector<uint8_t> texels;  // red, green, blue of each texel, row by row (a turn of views of
                                  // 2048 pixels takes the photos at full size)
  };
  struct Band {
    double start = 0;  // longitude of the first tile's west edge, degrees
    std::vector<Tile> tiles;
  };
  PhotoTiles() = default;

  void Sample(const double direction[3], double out[3]) const;

  std::vector<Band> bands_;
};

// Twelve of the wallpapers in three bands, each band starting a little further east: a column of
// soft photos in two bands (the smooth water of Aqua.jpg above, the overcast sky and road of
// Storm.jpg at the horizon), textured ones elsewhere.
std::vector<PhotoBand> ManyPhotographsInBands();

// The views of a three-row full turn as a hand-held camera on a panoramic head takes them: rows
// tilted up by `tiltDegrees`, level and down by as much, 8 views a row every 45 degrees of pan
// (shots 1 to 8 the top row, west to east, then the level row and the lower one), each view
// width x 3/4 width with `fieldDegrees` across, its pan, tilt and roll each off by a uniform
// jitter of at most `jitterDegrees` drawn from `seed`. The lens centre lies at the middle of the
// image, (W - 1) / 2 and (H - 1) / 2.
std::vector<SceneCamera> ThreeRowTurnViews(int width, double fieldDegrees, double tiltDegrees, double jitterDegrees,
                                           uint64_t seed);

}  // namespace testsupport
