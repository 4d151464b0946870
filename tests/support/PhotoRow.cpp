#include "tests/support/PhotoRow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/io/CtbJpegLoader.h"
#include "tests/support/CameraEffects.h"

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kPi;

}  // namespace

bool PhotoWorld::Load(const std::vector<std::string>& paths, double degreesHigh) {
  photos_.clear();
  around_ = 0;
  degreesHigh_ = degreesHigh;
  texelsPerDegree_ = 0;
  if (paths.empty() || !(degreesHigh > 0)) return false;
  for (const std::string& path : paths) {
    if (around_ >= 360) break;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::unique_ptr<CtbImage> loaded(JPGLoader().Load(file));
    std::fclose(file);
    auto* colour = dynamic_cast<CtbImageT<CtbColor>*>(loaded.get());
    if (!colour || colour->GetWidth() < 2 || colour->GetHeight() < 2) return false;
    loaded.release();
    Photo photo;
    photo.image.reset(colour);
    photo.start = around_;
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
  longitude = std::fmod(longitude, around_);
  if (longitude < 0) longitude += around_;
  const double latitude = std::asin(std::clamp(direction[1], -1.0, 1.0)) * kDegrees;
  // The photo that holds the longitude (the last one whose start lies at or before it).
  size_t k = photos_.size() - 1;
  while (k > 0 && photos_[k].start > longitude) --k;
  const Photo& photo = photos_[k];
  const CtbImageT<CtbColor>& image = *photo.image;
  const int w = image.GetWidth(), h = image.GetHeight();
  const double u = (longitude - photo.start) / photo.across * w - 0.5;
  const double v = (latitude / degreesHigh_ + 0.5) * h - 0.5;
  const double cu = std::clamp(u, 0.0, double(w - 1)), cv = std::clamp(v, 0.0, double(h - 1));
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
}

std::unique_ptr<CtbImageT<CtbColor>> PhotoWorld::Render(const SceneCamera& camera, double gain) const {
  auto image = std::make_unique<CtbImageT<CtbColor>>(camera.width, camera.height);
  const SceneMatrix toWorld = camera.Rotation().Transpose();
  // Samples per pixel along each axis: enough that no texel of the photos is skipped.
  const double pixelsPerDegree = camera.focal / kDegrees;
  const int n = std::clamp(int(std::ceil(texelsPerDegree_ / pixelsPerDegree - 0.25)), 1, 3);
  for (int y = 0; y < camera.height; ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < camera.width; ++x) {
      double sum[3] = {0, 0, 0};
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          double d[3], rgb[3];
          camera.DirectionOfPixel(x + (sx + 0.5) / n - 0.5, y + (sy + 0.5) / n - 0.5, d, &toWorld);
          Sample(d, rgb);
          for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
        }
      // Natural vignetting: cos^4 of the angle between the pixel's ray and the axis.
      const double dx = (x - camera.cx) / camera.focal, dy = (y - camera.cy) / (camera.focal * camera.aspect);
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
    effects.seed = settings.seed * 1000 + uint64_t(k);
    effects.jpegQuality = settings.jpegQuality;
    row.photos[size_t(k)] = Photograph(world.Render(row.views[size_t(k)], row.gains[size_t(k)]), effects);
  }
  return row;
}

double SharedFraction(const SceneCamera& a, const SceneCamera& b, int step) {
  const SceneMatrix toWorld = a.Rotation().Transpose();
  int all = 0, shared = 0;
  for (int y = step / 2; y < a.height; y += step)
    for (int x = step / 2; x < a.width; x += step) {
      double d[3];
      a.DirectionOfPixel(x, y, d, &toWorld);
      CtbVect2<double> p;
      ++all;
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
  std::unique_ptr<CtbImage> loaded(JPGLoader().Load(file));
  std::fclose(file);
  if (!loaded || loaded->IsEmpty()) return views;
  const CtbImageT<CtbColor> source(*loaded);
  const double sourceFocal = source.GetWidth() / 2.0 / std::tan(settings.sourceFieldDegrees / 2 / kDegrees);
  const double cxs = source.GetWidth() / 2.0, cys = source.GetHeight() / 2.0;
  const double focal = TripodViewFocal(settings);
  const double cx = settings.width / 2.0, cy = settings.height / 2.0;
  const double step = settings.fieldDegrees * (1 - settings.overlap);
  // The outermost views' far edges must stay within the photograph.
  const double reach = step * (settings.count - 1) / 2 + settings.fieldDegrees / 2;
  if (!(reach < settings.sourceFieldDegrees / 2)) return views;
  for (int k = 0; k < settings.count; ++k) {
    const double yaw = (k - (settings.count - 1) / 2.0) * step / kDegrees;
    const double c = std::cos(yaw), s = std::sin(yaw);
    auto view = std::make_unique<CtbImageT<CtbColor>>(settings.width, settings.height, true);
    for (int v = 0; v < settings.height; ++v) {
      CtbColor* row = view->Row(v);
      for (int u = 0; u < settings.width; ++u) {
        // The pixel's ray turned by the yaw into the photograph's axes.
        const double x = (u + 0.5 - cx) / focal, y = (v + 0.5 - cy) / focal;
        const double dx = c * x + s, dz = -s * x + c;
        row[u] = source.GetPixelBilinear(cxs + sourceFocal * dx / dz - 0.5, cys + sourceFocal * y / dz - 0.5);
      }
    }
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace testsupport
