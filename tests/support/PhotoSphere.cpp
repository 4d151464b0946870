/*
 * Turns photographs into whole-sphere worlds that a camera can view in any direction. PhotoSphere
 * stretches one photo over the full turn and both poles, while PhotoTiles stacks equal bands of
 * latitude, each tiled round with several photos. Each Load shrinks its photos by whole-number
 * block means and returns null on failure; each Sample blends 4 x 4 of the stored texels, and
 * RenderColour runs Sample through the shared RenderBySampling. The remaining functions supply
 * inputs: a wallpaper lookup, a ready set of bands and the cameras of a three-row turn.
 */
#include "tests/support/PhotoSphere.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "image/CtbPixelConversion.h"
#include "image/io/CtbImageLoaderRegistry.h"

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The four weights of the cubic convolution kernel (a = -0.5) for a point a fraction t past the
// second of four texels.
void CubicWeights(double t, double w[4]) {
  // The weights sum to 1 for every t: t = 0 gives 0, 1, 0, 0, and t = 0.5 gives -0.0625, 0.5625,
  // 0.5625, -0.0625. The negative outer ones let a result overshoot the 0 to 255 range near sharp
  // edges.
  const double t2 = t * t, t3 = t2 * t;
  w[0] = -0.5 * t3 + t2 - 0.5 * t;
  w[1] = 1.5 * t3 - 2.5 * t2 + 1;
  w[2] = -1.5 * t3 + 2 * t2 + 0.5 * t;
  w[3] = 0.5 * t3 - 0.5 * t2;
}

// The mean colour of the `factor` x `factor` block of `photo` whose top-left pixel is
// (x factor, y factor).
void BlockMean(const CtbImageT<CtbColor>& photo, int factor, int x, int y, double mean[3]) {
  double sum[3] = {0, 0, 0};
  for (int v = 0; v < factor; ++v) {
    // The block must lie wholly inside the photo. The callers ensure it by dividing the photo's
    // size by the factor and dropping the remainder at the right and bottom.
    const CtbColor* row = photo.Row(y * factor + v) + x * factor;
    for (int u = 0; u < factor; ++u) {
      sum[0] += row[u].red;
      sum[1] += row[u].green;
      sum[2] += row[u].blue;
    }
  }
  const double blockArea = double(factor) * factor;
  for (int c = 0; c < 3; ++c) mean[c] = sum[c] / blockArea;
}

// The bicubic sum of the 4 x 4 texels at `columns` x `rows` of an image of red, green, blue texels,
// `rowTexels` to a row, weighted by `wu` across and `wv` down.
template <typename Texel>
void SumBicubic(const Texel* texels, size_t rowTexels, const int columns[4], const int rows[4], const double wu[4],
                const double wv[4], double out[3]) {
  // Indices are used as given, so the caller must already have wrapped or clamped them. The
  // template serves both the float texels of PhotoSphere and the byte texels of PhotoTiles.
  out[0] = out[1] = out[2] = 0;
  for (int j = 0; j < 4; ++j) {
    const Texel* row = texels + size_t(rows[j]) * rowTexels * 3;
    for (int i = 0; i < 4; ++i) {
      const double w = wv[j] * wu[i];
      const Texel* texel = row + size_t(columns[i]) * 3;
      out[0] += w * texel[0];
      out[1] += w * texel[1];
      out[2] += w * texel[2];
    }
  }
}

// The view of `camera`, each pixel the colour `sample` gives in its direction, rounded to bytes.
template <typename SampleFn>
std::unique_ptr<CtbImageT<CtbColor>> RenderBySampling(const SceneCamera& camera, SampleFn sample) {
  auto image = std::make_unique<CtbImageT<CtbColor>>(camera.width, camera.height);
  // A rotation's transpose is its inverse, so this leads from the camera's axes back to the
  // world's; one matrix serves all pixels.
  const SceneMatrix toWorld = camera.Rotation().Transpose();
  // The clamp catches the bicubic overshoot, which would otherwise wrap round when cast to a byte.
  auto level = [](double value) { return uint8_t(std::clamp<long>(std::lround(value), 0, 255)); };
  for (int y = 0; y < camera.height; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < camera.width; ++x) {
      double d[3], rgb[3];
      // One sample per pixel with no averaging, so it is the reduction in Load, through
      // texelsAround, that keeps a view from skipping over finer texels.
      camera.DirectionOfPixel(x, y, d, &toWorld);
      sample(d, rgb);
      row[x] = CtbColor(level(rgb[0]), level(rgb[1]), level(rgb[2]));
    }
  }
  return image;
}

}  // namespace

std::string FindWallpaperPhoto(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::filesystem::path path = std::filesystem::path("/usr/share/backgrounds/mate") / name;
    // The overload with an error code returns false instead of throwing for a path that cannot be
    // examined, so the search moves on. The order of the names is the order of preference, and an
    // empty string means none was found.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) return path.string();
  }
  return "";
}

std::unique_ptr<PhotoSphere> PhotoSphere::Load(const std::string& path, int texelsAround) {
  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> loaded(registry.Load(path.c_str()));
  if (!loaded || loaded->GetWidth() < 4 || loaded->GetHeight() < 4) return nullptr;
  CtbImageT<CtbColor> photo(loaded->GetWidth(), loaded->GetHeight());
  ConvertPixels(*loaded, photo);
  // The decoded original is released before the float texels are built, so that the two are not
  // held together.
  loaded.reset();
  // Rounding down keeps at least the texels asked for: a width of 8000 with 3000 wanted gives
  // factor 2 and 4000 texels. Zero or less asks for no reduction.
  const int factor = texelsAround > 0 ? std::max(1, photo.GetWidth() / texelsAround) : 1;
  const int width = photo.GetWidth() / factor, height = photo.GetHeight() / factor;
  std::unique_ptr<PhotoSphere> world(new PhotoSphere(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double mean[3];
      BlockMean(photo, factor, x, y, mean);
      float* texel = &world->texels_[(size_t(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) texel[c] = float(mean[c]);
    }
  return world;
}

void PhotoSphere::Sample(const double direction[3], double out[3]) const {
  const double longitude = std::atan2(direction[0], direction[2]);
  const double latitude = std::asin(std::clamp(direction[1], -1.0, 1.0));  // + downward
  // Texel centres at whole positions: texel i covers [i - 0.5, i + 0.5).
  const double u = (longitude + kPi) / (2 * kPi) * width_ - 0.5;
  const double v = (latitude + kPi / 2) / kPi * height_ - 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  double wu[4], wv[4];
  CubicWeights(u - fu, wu);
  CubicWeights(v - fv, wv);
  int columns[4], rows[4];
  for (int k = 0; k < 4; ++k) {
    // Columns wrap, so the photo's left and right ends blend into each other; at the left edge fu
    // = -1 gives first column -2, which becomes width_ - 2. Rows are clamped and repeat the edge
    // row at the poles.
    columns[k] = ((int(fu) - 1 + k) % width_ + width_) % width_;
    rows[k] = std::clamp(int(fv) - 1 + k, 0, height_ - 1);
  }
  SumBicubic(texels_.data(), size_t(width_), columns, rows, wu, wv, out);
}

std::unique_ptr<CtbImageT<CtbColor>> PhotoSphere::RenderColour(const SceneCamera& camera) const {
  return RenderBySampling(camera, [this](const double d[3], double rgb[3]) { Sample(d, rgb); });
}

std::unique_ptr<PhotoTiles> PhotoTiles::Load(const std::vector<PhotoBand>& bands, int texelsAround) {
  if (bands.empty()) return nullptr;
  std::unique_ptr<PhotoTiles> world(new PhotoTiles());
  const double bandDegrees = 180.0 / double(bands.size());
  // The texels a degree of the views needs.
  const double needed = texelsAround > 0 ? texelsAround / 360.0 : 0;
  CtbImageLoaderRegistry registry;
  for (const PhotoBand& given : bands) {
    if (given.photos.empty()) return nullptr;
    Band& band = world->bands_.emplace_back();
    band.start = given.startDegrees;
    double around = 0;
    // Goes through the band's photos again from the first until the turn is full, so a short list
    // repeats. One unreadable photo makes the whole load return null.
    for (size_t k = 0; around < 360; k = (k + 1) % given.photos.size()) {
      std::unique_ptr<CtbImage> loaded(registry.Load(given.photos[k].c_str()));
      if (!loaded || loaded->GetWidth() < 4 || loaded->GetHeight() < 4) return nullptr;
      CtbImageT<CtbColor> photo(loaded->GetWidth(), loaded->GetHeight());
      ConvertPixels(*loaded, photo);
      loaded.reset();
      const double photoTexelsPerDegree = photo.GetHeight() / bandDegrees;
      // In a 60 degree band a photo 1200 high has 20 texels per degree; 3600 texels around need
      // 10, so the factor is 2.
      const int factor = needed > 0 ? std::max(1, int(photoTexelsPerDegree / needed)) : 1;
      Tile& tile = band.tiles.emplace_back();
      tile.width = photo.GetWidth() / factor;
      tile.height = photo.GetHeight() / factor;
      // Taken from the reduced height, so that the tile's rows fill the band exactly even when the
      // reduction dropped some pixels.
      tile.texelsPerDegree = tile.height / bandDegrees;
      tile.start = around;
      // The last tile gets only what is left of the turn. Its density stays the same, so it is
      // cropped rather than squeezed: after four tiles of 80 degrees, the fifth shows 40.
      tile.across = std::min(tile.width / tile.texelsPerDegree, 360 - around);
      around += tile.across;
      tile.texels.resize(size_t(tile.width) * tile.height * 3);
      for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
          double mean[3];
          BlockMean(photo, factor, x, y, mean);
          uint8_t* texel = &tile.texels[(size_t(y) * tile.width + x) * 3];
          for (int c = 0; c < 3; ++c) texel[c] = uint8_t(std::lround(mean[c]));
        }
    }
  }
  return world;
}

void PhotoTiles::Sample(const double direction[3], double out[3]) const {
  const double longitude = std::atan2(direction[0], direction[2]) * 180 / kPi;
  const double latitude = std::asin(std::clamp(direction[1], -1.0, 1.0)) * 180 / kPi;  // + downward
  const double bandDegrees = 180.0 / double(bands_.size());
  // Band 0 is the topmost, as latitude grows downward. Straight down, latitude 90 would give an
  // index one past the end, so it is held to the last band.
  const size_t b = std::min(bands_.size() - 1, size_t(std::max(0.0, (latitude + 90) / bandDegrees)));
  const Band& band = bands_[b];
  // Measured from the band's own start: longitude -10 in a band starting at 30 gives -40, which
  // becomes 320.
  double east = std::fmod(longitude - band.start, 360.0);
  if (east < 0) east += 360;
  size_t k = band.tiles.size() - 1;
  while (k > 0 && band.tiles[k].start > east) --k;
  const Tile& tile = band.tiles[k];
  // Texel centres at whole positions, within the tile's own texels (and the part of it shown).
  const int shown = std::max(1, std::min(tile.width, int(std::ceil(tile.across * tile.texelsPerDegree))));
  const double u = (east - tile.start) * tile.texelsPerDegree - 0.5;
  const double v = (latitude + 90 - double(b) * bandDegrees) * tile.texelsPerDegree - 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  double wu[4], wv[4];
  CubicWeights(u - fu, wu);
  CubicWeights(v - fv, wv);
  int columns[4], rows[4];
  for (int i = 0; i < 4; ++i) {
    // Clamping to the shown columns keeps the blend within one photo, so neighbouring tiles meet
    // at a sharp join and the cropped part never leaks in.
    columns[i] = std::clamp(int(fu) - 1 + i, 0, shown - 1);
    rows[i] = std::clamp(int(fv) - 1 + i, 0, tile.height - 1);
  }
  SumBicubic(tile.texels.data(), size_t(tile.width), columns, rows, wu, wv, out);
}

std::unique_ptr<CtbImageT<CtbColor>> PhotoTiles::RenderColour(const SceneCamera& camera) const {
  return RenderBySampling(camera, [this](const double d[3], double rgb[3]) { Sample(d, rgb); });
}

std::vector<PhotoBand> ManyPhotographsInBands() {
  const std::string folder = "/usr/share/backgrounds/mate/nature/";
  auto band = [&](double start, const std::vector<std::string>& names) {
    PhotoBand b;
    b.startDegrees = start;
    for (const std::string& name : names) b.photos.push_back(folder + name);
    return b;
  };
  // Three bands of 60 degrees, from the top down. Their different starts keep the bands' first
  // joins from standing at one longitude.
  return {band(0, {"Garden.jpg", "Wood.jpg", "Aqua.jpg", "LadyBird.jpg"}),
          band(30, {"Dune.jpg", "GreenMeadow.jpg", "Storm.jpg", "RainDrops.jpg"}),
          band(60, {"YellowFlower.jpg", "TwoWings.jpg", "Blinds.jpg", "FreshFlower.jpg"})};
}

std::vector<SceneCamera> ThreeRowTurnViews(int width, double fieldDegrees, double tiltDegrees, double jitterDegrees,
                                           uint64_t seed) {
  const double focal = (width / 2.0) / std::tan(fieldDegrees / 2 * kPi / 180);
  // Each view draws pan, tilt and roll in that order, so a seed fixes all 24 cameras, and a
  // changed order would give other ones.
  SceneRandom random(seed * 0x9E3779B97F4A7C15ull + 29);
  std::vector<SceneCamera> views;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 8; ++column) {
      const double j = jitterDegrees;
      const double pan = 45.0 * column + random.Uniform(-j, j);
      // The rows run from +tiltDegrees through 0 to -tiltDegrees, each with eight pans 45 degrees
      // apart, so view 8 x row + column is the one at that place.
      const double tilt = tiltDegrees * (1 - row) + random.Uniform(-j, j);
      const double roll = random.Uniform(-j, j);
      SceneCamera view;
      view.WithSize(width, width * 3 / 4).WithTurn(pan, tilt, roll);
      view.focal = focal;
      views.push_back(view);
    }
  return views;
}

}  // namespace testsupport
