#pragma once
// The output of a rendered panorama sized and turned for the shots a stitch placed: the part of a
// sphere, or of a cylinder as high as the shots reach, that they cover, or a plane seen from the
// middle shot that holds them all. The stitch tool renders with it, and the whole-run benchmark
// renders the same panorama.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CtbMosaic.h"

namespace testsupport {

namespace coveredarea {

constexpr double kPi = 3.14159265358979323846;
// The longest side of a rendered panorama.
constexpr int kLargestRenderSide = 12000;

// The world directions of points along the border of every placed shot.
inline std::vector<CtbVect3<double>> BorderDirections(const CtbMosaic& mosaic) {
  std::vector<CtbVect3<double>> directions;
  for (const auto& [id, shot] : mosaic) {
    if (shot.group == 0) continue;
    const CtbDisto1Camera camera = shot.camera.GetCamera();
    const double w = shot.width, h = shot.height;
    for (int k = 0; k <= 16; ++k) {
      const double t = k / 16.0;
      for (const CtbVect2<double>& p : {CtbVect2<double>(t * w, 0), CtbVect2<double>(t * w, h),
                                        CtbVect2<double>(0, t * h), CtbVect2<double>(w, t * h)})
        directions.push_back(CtbDisto1Camera::PixelToWorldRay(camera, p));
    }
  }
  return directions;
}

// The world directions of a grid of points over every placed shot, its border included.
inline std::vector<CtbVect3<double>> CoveredDirections(const CtbMosaic& mosaic) {
  constexpr int kSteps = 16;
  std::vector<CtbVect3<double>> directions;
  for (const auto& [id, shot] : mosaic) {
    if (shot.group == 0) continue;
    const CtbDisto1Camera camera = shot.camera.GetCamera();
    for (int j = 0; j <= kSteps; ++j)
      for (int i = 0; i <= kSteps; ++i)
        directions.push_back(CtbDisto1Camera::PixelToWorldRay(
            camera, CtbVect2<double>(shot.width * double(i) / kSteps, shot.height * double(j) / kSteps)));
  }
  return directions;
}

// Whether a placed shot sees the world direction (within a small margin of its frame).
inline bool SomeShotSees(const CtbMosaic& mosaic, const CtbVect3<double>& direction) {
  for (const auto& [id, shot] : mosaic) {
    if (shot.group == 0) continue;
    const CtbCameraParameters& c = shot.camera;
    const CtbVect3<double> v = c.rotation.MultVect(direction);
    if (!(v.z > 1e-9)) continue;
    const double x = c.focal * v.x / v.z + c.principalX, y = c.focal * v.y / v.z + c.principalY;
    const double mx = 0.05 * shot.width, my = 0.05 * shot.height;
    if (x >= -mx && x <= shot.width + mx && y >= -my && y <= shot.height + my) return true;
  }
  return false;
}

// The part of a full sphere or cylinder that the placed shots cover: the output is turned about the
// vertical so that the longitudes the shots span sit in the middle, and only the rectangle holding
// them is rendered (a full turn keeps the whole width; a shot that sees a pole takes the latitudes
// up to it).
inline void CropToCoveredArea(const CtbMosaic& mosaic, int projection, CqlRenderingData& request) {
  const std::vector<CtbVect3<double>> directions = CoveredDirections(mosaic);
  std::vector<double> longitudes;
  for (const auto& d : directions) longitudes.push_back(std::atan2(d.x, d.z));
  std::sort(longitudes.begin(), longitudes.end());
  double gap = longitudes.front() + 2 * kPi - longitudes.back(), start = longitudes.front();
  for (size_t k = 0; k + 1 < longitudes.size(); ++k)
    if (longitudes[k + 1] - longitudes[k] > gap) {
      gap = longitudes[k + 1] - longitudes[k];
      start = longitudes[k + 1];
    }
  // Up is -y in the world as in the output.
  const bool north = projection == CqlRenderingData::kSphere && SomeShotSees(mosaic, CtbVect3<double>(0, -1, 0));
  const bool south = projection == CqlRenderingData::kSphere && SomeShotSees(mosaic, CtbVect3<double>(0, 1, 0));
  const bool pole = north || south;
  // Below about two grid steps of a shot the gap is no gap: the shots go all the way round.
  const bool fullTurn = pole || gap < 10 * kPi / 180;
  const double middle = fullTurn ? 0.0 : start + (2 * kPi - gap) / 2;
  const double c = std::cos(middle), s = std::sin(middle);
  CtbMatrix33 turn;
  const double rows[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  std::copy(rows, rows + 9, turn.m);
  request.camera.rotation = turn;

  const double w = request.width, h = request.height;
  double x0 = w, x1 = 0, y0 = h, y1 = 0;
  for (const auto& world : directions) {
    const CtbVect3<double> d = turn.MultVect(world);
    const double across = std::hypot(d.x, d.z);
    const double x = (std::atan2(d.x, d.z) / kPi + 1) / 2 * w;
    const double y = projection == CqlRenderingData::kSphere
                         ? std::acos(std::clamp(-d.y / std::hypot(across, d.y), -1.0, 1.0)) / kPi * h
                         : (0.5 + (across > 1e-12 ? d.y / across : 0.0) * w / (2 * kPi * h)) * h;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  if (fullTurn) {
    x0 = 0;
    x1 = w;
  }
  if (north) y0 = 0;
  if (south) y1 = h;
  // A pixel's margin all round, within the output.
  const int left = std::clamp(int(std::floor(x0)) - 1, 0, request.width - 1);
  const int top = std::clamp(int(std::floor(y0)) - 1, 0, request.height - 1);
  const int right = std::clamp(int(std::ceil(x1)) + 1, left + 1, request.width);
  const int bottom = std::clamp(int(std::ceil(y1)) + 1, top + 1, request.height);
  request.cropFlag = true;
  request.cropX = left;
  request.cropY = top;
  request.cropWidth = right - left;
  request.cropHeight = bottom - top;
}

}  // namespace coveredarea

// Sets the output size and camera of the request for the placed shots: the part of a sphere, or of a
// cylinder as high as the shots reach, that they cover, or a plane seen from the middle shot that
// holds them all.
inline bool SetUpCoveredRender(const CtbMosaic& mosaic, double focal, int projection, CqlRenderingData& request) {
  using namespace coveredarea;
  const std::vector<CtbVect3<double>> directions = BorderDirections(mosaic);
  if (directions.empty()) return false;
  request.projection = projection;
  request.channels = 3;
  request.bitsPerChannel = 8;
  request.deformationOff = 1;
  const double scale = std::min(1.0, kLargestRenderSide / (2 * kPi * focal));
  if (projection == CqlRenderingData::kSphere || projection == CqlRenderingData::kCylinder) {
    request.width = std::max(2, int(2 * kPi * focal * scale) / 2 * 2);
    request.height = request.width / 2;
    if (projection == CqlRenderingData::kCylinder) {
      double reach = 0;
      for (const auto& d : directions)
        reach = std::max(reach, std::abs(d.y) / std::max(1e-9, std::hypot(d.x, d.z)));
      reach = std::min(reach, std::tan(70 * kPi / 180));
      request.height = std::max(2, int(2 * reach * request.width / (2 * kPi)));
    }
    request.camera = CtbCameraParameters(request.width / 2.0, request.height / 2.0, request.width / 2.0, 0,
                                         CtbMatrix33());
    CropToCoveredArea(mosaic, projection, request);
    return true;
  }
  // Plane: the view of the placed shot in the middle of the id order, at the stitch's focal length.
  std::vector<int32_t> placed;
  for (const auto& [id, shot] : mosaic)
    if (shot.group != 0) placed.push_back(id);
  const CtbCameraParameters& middle = mosaic.GetCamera(placed[placed.size() / 2]);
  const CtbMatrix33& r = middle.rotation;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& d : directions) {
    const CtbVect3<double> c = r.MultVect(d);
    if (!(c.z > 1e-6)) continue;
    x0 = std::min(x0, c.x / c.z);
    x1 = std::max(x1, c.x / c.z);
    y0 = std::min(y0, c.y / c.z);
    y1 = std::max(y1, c.y / c.z);
  }
  if (!(x1 > x0 && y1 > y0)) return false;
  double f = middle.focal;
  const double longest = std::max(x1 - x0, y1 - y0) * f;
  if (longest > kLargestRenderSide) f *= kLargestRenderSide / longest;
  request.width = std::max(2, int((x1 - x0) * f));
  request.height = std::max(2, int((y1 - y0) * f));
  request.camera = CtbCameraParameters(-x0 * f, -y0 * f, f, 0, r);
  return true;
}

}  // namespace testsupport
