/*
 * Builds test photographs with known cameras by resampling real pictures. One path goes through
 * PhotoWorld: Load lays photos side by side in longitude, Sample turns a direction into a colour,
 * Render calls Sample for each pixel of a camera, and MakePhotoRow draws jittered cameras and
 * gains from a seed and passes the renders to Photograph. The other path, CutTripodViews,
 * resamples a single picture straight into level or tilted views without a PhotoWorld. Both can
 * add the same seeded grey texture, FineTexture. Load must have succeeded before Sample or Render
 * show anything but black.
 */
#include "tests/support/PhotoRow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbPngLoader.h"
#include "tests/support/CameraEffects.h"

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees per radian: multiplying by it turns radians into degrees, dividing turns degrees into
// radians.
constexpr double kDegrees = 180.0 / kPi;

// Between -1 and 1, a fixed function of the cell's indices and the seed.
double CellValue(int64_t i, int64_t j, uint64_t seed) {
  // A new generator for each call leaves no state between cells, so a cell has the same value
  // whichever view or pixel asks first. Different multipliers for i and j keep cell (1, 2) apart
  // from (2, 1); negative indices wrap to large unsigned values, which is well defined.
  SceneRandom random(seed * 0x9E3779B97F4A7C15ull ^ (uint64_t(i) * 0xD6E8FEB86659FD93ull) ^
                     (uint64_t(j) * 0xA0761D6478BD642Full));
  return random.Uniform(-1, 1);
}

}  // namespace

double FineTexture(double x, double y, uint64_t seed, int64_t wrap) {
  // The half shift puts each cell's value at its middle: x = 0.5 gives cell 0 alone, x = 1 gives
  // the even mean of cells 0 and 1.
  const double u = x - 0.5, v = y - 0.5;
  const double fu = std::floor(u), fv = std::floor(v);
  const double ax = u - fu, ay = v - fv;
  int64_t i0 = int64_t(fu), i1 = i0 + 1;
  const int64_t j0 = int64_t(fv), j1 = j0 + 1;
  if (wrap > 0) {
    // The second remainder is needed because % keeps the sign: with wrap = 8, index -1 becomes 7
    // and index 8 becomes 0. Rows are not wrapped, since only x goes round.
    i0 = ((i0 % wrap) + wrap) % wrap;
    i1 = ((i1 % wrap) + wrap) % wrap;
  }
  return (1 - ay) * ((1 - ax) * CellValue(i0, j0, seed) + ax * CellValue(i1, j0, seed)) +
         ay * ((1 - ax) * CellValue(i0, j1, seed) + ax * CellValue(i1, j1, seed));
}

void PhotoWorld::AddFineTexture(int cellsAround, double levels, uint64_t seed) {
  // Only stores the settings; Sample reads them at every call. Load leaves them alone, so the
  // texture may be set before or after it, and zero cells or zero levels turn it off.
  textureCells_ = cellsAround;
  textureLevels_ = levels;
  textureSeed_ = seed;
}

bool PhotoWorld::Load(const std::vector<std::string>& paths, double degreesHigh) {
  photos_.clear();
  around_ = 0;
  degreesHigh_ = degreesHigh;
  texelsPerDegree_ = 0;
  // Written as a negated comparison so that a NaN height is refused along with zero and negative
  // ones.
  if (paths.empty() || !(degreesHigh > 0)) return false;
  for (const std::string& path : paths) {
    // Once the photos fill a full turn the remaining paths are not even opened, so a missing file
    // there does not fail the load.
    if (around_ >= 360) break;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::unique_ptr<CtbImage> loaded(JPGLoader().Load(file));
    std::fclose(file);
    auto* colour = dynamic_cast<CtbImageT<CtbColor>*>(loaded.get());
    // Only a three-channel colour image passes the cast. Two pixels each way are the least Sample
    // can blend, as it reads texel i + 1 and row j + 1.
    if (!colour || colour->GetWidth() < 2 || colour->GetHeight() < 2) return false;
    // `colour` points at the object `loaded` owns, so ownership is given up here before the photo
    // takes it; otherwise it would be deleted twice.
    loaded.release();
    Photo photo;
    photo.image.reset(colour);
    photo.start = around_;
    // At 60 degrees high, a photo of 1600 x 1200 spans 80 degrees.
    photo.across = degreesHigh * colour->GetWidth() / colour->GetHeight();
    photo.across = std::min(photo.across, 360 - around_);
    around_ += photo.across;
    // The coarsest photo sets the world's detail.
    const double texels = colour->GetHeight() / degreesHigh;
    texelsPerDegree_ = texelsPerDegree_ > 0 ? std::min(texelsPerDegree_, texels) : texels;
    photos_.push_back(std::move(photo));
  }
  return true;
}

void PhotoWorld::Sample(const double direction[3], double rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (photos_.empty()) return;
  double longitude = std::atan2(direction[0], direction[2]) * kDegrees;
  // fmod keeps the sign, hence the correction below: with 240 degrees of photos, longitude -30
  // becomes 210.
  longitude = std::fmod(longitude, around_);
  if (longitude < 0) longitude += around_;
  // Rounding can leave a unit vector's component slightly beyond 1, for which asin would give NaN.
  const double latitude = std::asin(std::clamp(direction[1], -1.0, 1.0)) * kDegrees;
  // The photo that holds the longitude (the last one whose start lies at or before it).
  size_t k = photos_.size() - 1;
  while (k > 0 && photos_[k].start > longitude) --k;
  const Photo& photo = photos_[k];
  const CtbImageT<CtbColor>& image = *photo.image;
  const int w = image.GetWidth(), h = image.GetHeight();
  const double u = (longitude - photo.start) / photo.across * w - 0.5;
  // Latitude grows with the row, so positive y looks down the photo, and latitude 0 falls on its
  // middle.
  const double v = (latitude / degreesHigh_ + 0.5) * h - 0.5;
  const double cu = std::clamp(u, 0.0, double(w - 1)), cv = std::clamp(v, 0.0, double(h - 1));
  // Stopping at w - 2 keeps i + 1 inside the row. At the last texel cu = w - 1, so i = w - 2 and
  // ax = 1, which gives that texel alone.
  const int i = std::min(int(cu), w - 2), j = std::min(int(cv), h - 2);
  const double ax = cu - i, ay = cv - j;
  const CtbColor* top = image.Row(j);
  const CtbColor* bottom = image.Row(j + 1);
  auto mix = [&](auto channel) {
    return (1 - ay) * ((1 - ax) * channel(top[i]) + ax * channel(top[i + 1])) +
           ay * ((1 - ax) * channel(bottom[i]) + ax * channel(bottom[i + 1]));
  };
  rgb[0] = mix([](const CtbColor& c) { return double(c.red); });
  rgb[1] = mix([](const CtbColor& c) { return double(c.green); });
  rgb[2] = mix([](const CtbColor& c) { return double(c.blue); });
  if (textureCells_ > 0 && textureLevels_ != 0) {
    // Over the full turn, whatever the photos span, so that a row all round meets itself.
    double around = std::fmod(std::atan2(direction[0], direction[2]) * kDegrees, 360.0);
    if (around < 0) around += 360;
    const double cell = 360.0 / textureCells_;
    // Both coordinates are in cells: 3600 cells make each 0.1 degrees wide. Passing the cell count
    // as the wrap blends the last column into the first where the turn closes.
    const double t = textureLevels_ * FineTexture(around / cell, (latitude + 90) / cell, textureSeed_, textureCells_);
    for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(rgb[c] + t, 0.0, 255.0);
  }
}

std::unique_ptr<CtbImageT<CtbColor>> PhotoWorld::Render(const SceneCamera& camera, double gain) const {
  auto image = std::make_unique<CtbImageT<CtbColor>>(camera.width, camera.height);
  const SceneMatrix toWorld = camera.Rotation().Transpose();
  // Samples per pixel along each axis: enough that no texel of the photos is skipped.
  const double pixelsPerDegree = camera.focal / kDegrees;
  // The 0.25 tolerates slightly finer texels: 1.2 texels per pixel still take one sample, 1.3 take
  // two along each axis. The bounds hold it between 1 and 3, also for a world without photos,
  // whose density is 0.
  const int n = std::clamp(int(std::ceil(texelsPerDegree_ / pixelsPerDegree - 0.25)), 1, 3);
  for (int y = 0; y < camera.height; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < camera.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          double d[3], rgb[3];
          // Whole coordinates are pixel middles, and the samples spread evenly about them: offset
          // 0 for n = 1, -0.25 and +0.25 for n = 2.
          camera.DirectionOfPixel(x + (sx + 0.5) / n - 0.5, y + (sy + 0.5) / n - 0.5, d, &toWorld);
          Sample(d, rgb);
          for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
        }
      // Natural vignetting: cos^4 of the angle between the pixel's ray and the axis.
      const double dx = (x - camera.cx) / camera.focal, dy = (y - camera.cy) / (camera.focal * camera.aspect);
      // dx and dy are tangents of the angle off the axis, so this is the squared cosine without
      // trigonometry. At the side of a 50 degree view, tan 25 = 0.466 gives 0.821, and squared
      // again leaves 67% of the light.
      const double cos2 = 1 / (1 + dx * dx + dy * dy);
      const double light = gain * cos2 * cos2 / (n * n);
      auto level = [&](double v) { return uint8_t(std::clamp<long>(std::lround(v * light), 0, 255)); };
      row[x] = CtbColor(level(sum[0]), level(sum[1]), level(sum[2]));
    }
  }
  return image;
}

PhotoRow MakePhotoRow(const PhotoWorld& world, const PhotoRowSettings& settings) {
  PhotoRow row;
  row.focal = (settings.width / 2.0) / std::tan(settings.fieldDegrees / 2 / kDegrees);
  // The order of draws from this generator is part of the result: start, then pan, tilt, roll and
  // gain for each view. Adding or moving a draw changes the row every seed gives.
  SceneRandom random(settings.seed * 0x9E3779B97F4A7C15ull + 17);
  // The row's first pan: anywhere the whole row (and the views' half widths) stays on the photos.
  const double span = settings.stepDegrees * (settings.count - 1) + settings.fieldDegrees + 4 * settings.jitterDegrees;
  const double room = std::max(0.0, world.DegreesAround() - span);
  const double first = settings.fieldDegrees / 2 + 2 * settings.jitterDegrees + random.Uniform(0, room);
  for (int k = 0; k < settings.count; ++k) {
    const double j = settings.jitterDegrees;
    SceneCamera view;
    view.WithSize(settings.width, settings.height);
    view.cx = settings.width / 2.0;
    view.cy = settings.height / 2.0;
    view.focal = row.focal;
    const double pan = first + settings.stepDegrees * k + random.Uniform(-j, j);
    const double tilt = random.Uniform(-j, j), roll = random.Uniform(-j, j);
    view.WithTurn(pan, tilt, roll);
    row.views.push_back(view);
    row.gains.push_back(random.Uniform(settings.gainLow, settings.gainHigh));
  }
  row.photos.resize(size_t(settings.count));
  for (int k = 0; k < settings.count; ++k) {
    CameraEffects effects;
    effects.noise = settings.noise;
    // Gives each photo noise of its own: seed 1 uses 1000, 1001 and on, and seed 2 starts at 2000.
    effects.seed = settings.seed * 1000 + uint64_t(k);
    effects.jpegQuality = settings.jpegQuality;
    row.photos[size_t(k)] = Photograph(world.Render(row.views[size_t(k)], row.gains[size_t(k)]), effects);
  }
  return row;
}

double SharedFraction(const SceneCamera& a, const SceneCamera& b, int step) {
  const SceneMatrix toWorld = a.Rotation().Transpose();
  int all = 0, shared = 0;
  // Starting at half a step puts each sample in the middle of its block: 4, 12, 20 for a step of
  // 8. The step must be at least 1, or the loops would not advance.
  for (int y = step / 2; y < a.height; y += step)
    for (int x = step / 2; x < a.width; x += step) {
      double d[3];
      a.DirectionOfPixel(x, y, d, &toWorld);
      CtbVect2<double> p;
      ++all;
      // p is looked at only if the projection succeeded. The count is over a's pixels, so swapping
      // the cameras can change the result.
      shared += b.PixelOfDirection(d, p) && b.Contains(p);
    }
  return all > 0 ? double(shared) / all : 0;
}

double TripodViewFocal(const TripodViewSettings& settings) {
  return (settings.width / 2.0) / std::tan(settings.fieldDegrees / 2 / kDegrees);
}

std::vector<std::unique_ptr<CtbImageT<CtbColor>>> CutTripodViews(const std::string& photo,
                                                                 const TripodViewSettings& settings) {
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  std::FILE* file = std::fopen(photo.c_str(), "rb");
  if (!file || settings.count < 1 || settings.width < 1 || settings.height < 1) {
    if (file) std::fclose(file);
    return views;
  }
  // The drawn and abstract wallpapers come as PNG files, the photographs as JPEG files.
  const bool png = photo.size() > 4 && photo.compare(photo.size() - 4, 4, ".png") == 0;
  std::unique_ptr<CtbImage> loaded(png ? PNGLoader().Load(file) : JPGLoader().Load(file));
  std::fclose(file);
  if (!loaded || loaded->IsEmpty()) return views;
  CtbImageT<CtbColor> source(*loaded);
  // Some drawn wallpapers are light shapes over transparency, meant to lie over the desktop's
  // colour: they are laid over a dark blue.
  if (const auto* rgba = dynamic_cast<const CtbImageT<CtbRGBA>*>(loaded.get())) {
    for (int y = 0; y < source.GetHeight(); ++y) {
      const CtbRGBA* in = rgba->Row(y);
      CtbColor* out = source.Row(y);
      for (int x = 0; x < source.GetWidth(); ++x) {
        auto over = [a = in[x].alpha](uint8_t c, int under) {
          // Adding 127 rounds the division to nearest: alpha 255 returns c exactly, alpha 0 the
          // background, and c = 200 at alpha 128 over 30 gives 115.
          return uint8_t((c * a + under * (255 - a) + 127) / 255);
        };
        out[x] = CtbColor(over(in[x].red, 30), over(in[x].green, 50), over(in[x].blue, 95));
      }
    }
  }
  const double sourceField = settings.sourceFieldDegrees / kDegrees;
  // Source pixels per unit of the tangent plane (a wide lens) or per radian of turn (a cylinder).
  const double sourceFocal =
      settings.cylinder ? source.GetWidth() / sourceField : source.GetWidth() / 2.0 / std::tan(sourceField / 2);
  const double cxs = source.GetWidth() / 2.0, cys = source.GetHeight() / 2.0;
  const double focal = TripodViewFocal(settings);
  const double cx = settings.width / 2.0, cy = settings.height / 2.0;
  const double step = settings.fieldDegrees * (1 - settings.overlap);
  // The texture's cells, in the photograph's pixels: one view pixel at the middle of a view.
  const double cell = sourceFocal / focal;
  // The outermost views' far edges must stay within the photograph.
  // A cylinder of a full turn is a ring: its views go round it, across its ends.
  const bool ring = settings.cylinder && settings.sourceFieldDegrees >= 360;
  // Three views of 40 degrees at overlap 0.3 step by 28 and reach 48 degrees, inside half of a 100
  // degree source; a fourth would reach 62 and the result is empty.
  const double reach = step * (settings.count - 1) / 2 + settings.fieldDegrees / 2;
  if (!ring && !(reach < settings.sourceFieldDegrees / 2)) return views;
  auto angle = [](const std::vector<double>& list, int k) {
    return size_t(k) < list.size() ? list[size_t(k)] / kDegrees : 0.0;
  };
  for (int k = 0; k < settings.count; ++k) {
    // Centres the row on the photograph: three views with a step of 28 turn to -28, 0 and 28
    // degrees.
    const double yaw = (k - (settings.count - 1) / 2.0) * step / kDegrees;
    const double pitch = angle(settings.pitchDegrees, k), roll = angle(settings.rollDegrees, k);
    // Camera to scene: the roll about the axis, then the tilt about the horizontal axis (y points
    // down, so a view tilted up turns its axis towards -y), then the turn about the vertical axis.
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double c = std::cos(yaw), s = std::sin(yaw);
    auto view = std::make_unique<CtbImageT<CtbColor>>(settings.width, settings.height, true);
    for (int v = 0; v < settings.height; ++v) {
      CtbColor* row = view->Row(v);
      for (int u = 0; u < settings.width; ++u) {
        const double x0 = (u + 0.5 - cx) / focal, y0 = (v + 0.5 - cy) / focal;
        const double x1 = cr * x0 - sr * y0, y1 = sr * x0 + cr * y0;
        const double y2 = cp * y1 - sp, z2 = sp * y1 + cp;
        const double dx = c * x1 + s * z2, dz = -s * x1 + c * z2;
        double sx, sy;
        if (settings.cylinder) {
          // Along the cylinder the position is the angle times its radius; its height is the ray's
          // slope against its horizontal distance, times the same radius.
          sx = cxs + sourceFocal * std::atan2(dx, dz);
          if (ring && sx < 0.5) sx += source.GetWidth();
          if (ring && sx >= source.GetWidth() - 0.5) sx -= source.GetWidth();
          sy = cys + sourceFocal * y2 / std::hypot(dx, dz);
        } else {
          sx = cxs + sourceFocal * dx / dz;
          sy = cys + sourceFocal * y2 / dz;
        }
        row[u] = source.GetPixelBilinear(sx - 0.5, sy - 0.5);
        if (settings.textureLevels != 0) {
          double t = 0, levels = settings.textureLevels, size = cell;
          for (int octave = 0; octave < std::max(1, settings.textureOctaves); ++octave) {
            // Looked up at the photograph's position, not the view's, so overlapping views carry
            // the same texture. Each octave has its own seed, and as the levels halve, the sum
            // stays below twice textureLevels.
            t += levels * FineTexture(sx / size, sy / size, 1 + uint64_t(octave));
            levels /= 2;
            size *= 2;
          }
          auto add = [t](uint8_t c) { return uint8_t(std::clamp<long>(std::lround(c + t), 0, 255)); };
          row[u] = CtbColor(add(row[u].red), add(row[u].green), add(row[u].blue));
        }
      }
    }
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace testsupport
