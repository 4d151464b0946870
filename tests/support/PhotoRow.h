#pragma once
// Rows of photographs of a real scene, as a hand-held camera on automatic exposure takes them: real
// photographs laid side by side round the viewer are the world (PhotoWorld), and each view of the row
// is turned a step further than the one before, with a little random jitter in pan, tilt and roll;
// each photo has an exposure of its own, the lens's natural vignetting (the light falls off as the
// fourth power of the cosine of the angle off the axis), sensor noise, and a JPEG file.
//
// The scene's arithmetic is that of SyntheticScene.h (SceneCamera: the views' pinhole cameras and
// their rotations); nothing here calls the geometry code under test. The renders live in
// PhotoRow.cpp, compiled optimised like the synthetic world's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

// Debian's wallpapers (package mate-backgrounds): real photographs with texture at every scale.
inline const char* const kWallpaperFolder = "/usr/share/backgrounds/mate/nature";
// Those of them with texture over the whole picture (grass, leaves, drops, wood), for worlds. (The
// overcast sky of Storm.jpg holds almost no corners at the scoring's scale; it is left out, and
// OvercastWallpapers below starts with it.)
inline std::vector<std::string> TexturedWallpapers() {
  const std::string folder = kWallpaperFolder;
  return {folder + "/Dune.jpg",   folder + "/GreenMeadow.jpg", folder + "/RainDrops.jpg",
          folder + "/Blinds.jpg", folder + "/Wood.jpg",        folder + "/Garden.jpg",
          folder + "/LadyBird.jpg"};
}
// A world that starts with the overcast sky of Storm.jpg (75 degrees of longitude: a dark sky over
// a road) and goes on with textured photographs: the first views of a row that starts early lie
// wholly or mostly over the sky.
inline std::vector<std::string> OvercastWallpapers() {
  const std::string folder = kWallpaperFolder;
  return {folder + "/Storm.jpg", folder + "/Dune.jpg",   folder + "/Blinds.jpg",
          folder + "/Wood.jpg",  folder + "/Garden.jpg", folder + "/LadyBird.jpg"};
}

// Photographs laid side by side round the viewer, along the horizon: each is scaled to span
// `degreesHigh` of latitude (centred on the horizon) and keeps its aspect, so it spans
// degreesHigh x width / height of longitude; the first starts at longitude 0 (the direction a
// camera of pan 0 looks) and the next follows eastward. Past the last photo, or past a full turn,
// the first comes again. Above and below the photos the nearest row of them continues.
class PhotoWorld {
public:
  // False when a photo could not be read (or none was given).
  bool Load(const std::vector<std::string>& paths, double degreesHigh);

  // The longitude the photos span together, in degrees (at most a full turn).
  double DegreesAround() const { return around_; }
  // Texels of the photos per degree of latitude.
  double TexelsPerDegree() const { return texelsPerDegree_; }

  // Adds to the photos a grey texture of the ground's own, fixed in the world: a grid of
  // `cellsAround` cells over the full turn of longitude (the same spacing in latitude), each cell's
  // value drawn from the seed between -levels and +levels, blended bilinearly between the cells'
  // middles. Grass, gravel or high-sensitivity noise hold such detail down to a camera's pixel,
  // which photographs taken from farther away (as the wallpapers) do not.
  void AddFineTexture(int cellsAround, double levels, uint64_t seed = 1);

  // The colour (0 to 255 per channel, red, green, blue) seen in a unit world direction.
  void Sample(const double direction[3], double rgb[3]) const;

  // A colour view of the world through `camera`, the light multiplied by `gain` and by the fourth
  // power of the cosine of each pixel's angle off the camera's axis. Views of fewer pixels per degree
  // than the photos' texels average several samples per pixel.
  std::unique_ptr<CtbImageT<CtbColor>> Render(const SceneCamera& camera, double gain) const;

private:
  struct Photo {
    std::unique_ptr<CtbImageT<CtbColor>> image;
    double start = 0;  // longitude of its left edge, degrees
    double across = 0; // degrees of longitude it spans
  };
  std::vector<Photo> photos_;
  int textureCells_ = 0;
  double textureLevels_ = 0;
  uint64_t textureSeed_ = 0;
  double around_ = 0;
  double degreesHigh_ = 0;
  double texelsPerDegree_ = 0;
};

// A row as the camera takes it.
struct PhotoRowSettings {
  int count = 8;
  int width = 1280;
  int height = 960;
  double fieldDegrees = 50;   // across the width
  double stepDegrees = 30;    // between the pans of two neighbours
  double jitterDegrees = 1.5; // uniform, in each of pan, tilt and roll of every view
  double gainLow = 0.75;      // each photo's exposure, uniform between the two
  double gainHigh = 1.25;
  double noise = 2;           // standard deviation of the sensor noise, levels
  int jpegQuality = 85;       // 0: no JPEG round trip
  uint64_t seed = 1;          // the jitter, the exposures, the noise and where the row starts
};

struct PhotoRow {
  double focal = 0;
  // The true cameras (principal point at (width / 2, height / 2), as the stitch assumes) and the
  // photos, view k being shot k + 1 of a stitch.
  std::vector<SceneCamera> views;
  std::vector<double> gains;
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> photos;  // null where the JPEG round trip failed
};

// The row of `settings` in `world`: it starts at a pan drawn from the seed, anywhere in the world's
// longitude that leaves room for the whole row.
PhotoRow MakePhotoRow(const PhotoWorld& world, const PhotoRowSettings& settings);

// Views cut from one photograph as a camera turning on its tripod sees them: the photograph is taken
// as the view of a wide lens (`sourceFieldDegrees` across its width), or laid round the camera as a
// cylinder of as many degrees, and each cut view is a pinhole view of `fieldDegrees` across its own
// width, centred on the photograph and turned about the vertical axis, neighbours
// `fieldDegrees` x (1 - overlap) apart, resampled bilinearly. A camera held by hand also tilts and
// rolls each view a little: view k is tilted by pitchDegrees[k] (positive up) and rolled about its
// axis by rollDegrees[k] (the scene then seen turned anticlockwise), before it is turned; views past
// the ends of the lists are level.
struct TripodViewSettings {
  int count = 3;
  int width = 640;
  int height = 480;
  double fieldDegrees = 40;
  double overlap = 0.3;
  double sourceFieldDegrees = 100;
  // A grey texture of the scene's own at the scale of the views' pixels, fixed on the photograph
  // (it turns with the scene, not with the views): cells one view pixel wide (at the middle of a
  // view), each between -textureLevels and +textureLevels, blended bilinearly. 0: the photograph
  // alone, whose detail at these sizes is much coarser than a pixel.
  double textureLevels = 0;
  // Octaves of that texture: the k-th (from 0) of cells 2^k view pixels wide and half the levels of
  // the one before, so that the texture still holds detail when the stitch reduces the views.
  int textureOctaves = 1;
  // The photograph laid round the camera as a cylinder (its width over sourceFieldDegrees of turn,
  // its pixels square at the cylinder) rather than seen through a wide lens. A cylinder of 360
  // degrees closes round the camera: views may go round it and across the photograph's ends.
  bool cylinder = false;
  std::vector<double> pitchDegrees;
  std::vector<double> rollDegrees;
};

// The focal length (pixels) of the settings' views.
double TripodViewFocal(const TripodViewSettings& settings);
// The views, left to right; empty when the photograph cannot be read or the views would reach past it.
std::vector<std::unique_ptr<CtbImageT<CtbColor>>> CutTripodViews(const std::string& photo,
                                                                 const TripodViewSettings& settings);

// The value at (x, y) of a texture of cells a unit wide, each cell's value a fixed function of its
// indices (x taken modulo `wrap` cells when wrap > 0) between -1 and 1, blended bilinearly between
// the cells' middles.
double FineTexture(double x, double y, uint64_t seed, int64_t wrap = 0);

// The fraction of view a's pixels (over a grid of `step` pixels) that view b also shows.
double SharedFraction(const SceneCamera& a, const SceneCamera& b, int step = 8);

}  // namespace testsupport
