// Stitches photographs automatically, as the mosaic kernel will: the images are loaded, handed to the
// automatic stitching computation through its image interface, and the cameras it solved are printed;
// optionally the panorama is rendered and saved.
//
//   autostitch_tool --focal PIXELS [--sequential] [--render OUT.jpg --projection sphere|cylinder|plane]
//                   IMAGE...
//
// --focal is the starting focal length in pixels of the photos (999999 for overlapping scans of one
// flat page, rendered with --projection plane); --sequential stitches the photos as one row taken in
// order (the one-row panorama of the wizard). Output, one line per photo in input order, then the
// run's result:
//   shot <i> <file> placed <0|1> yaw <deg> pitch <deg> roll <deg> focal <px> k1 <value> group <g>
//   rotation <r00> <r01> <r02> <r10> <r11> <r12> <r20> <r21> <r22>
//   result <code> seconds <wall time from the first load to the solved cameras>
// and with --render:
//   render <width> <height> seconds <s>
// The sphere and the cylinder are rendered over the area the placed photos cover (the output turned
// about the vertical to centre them), not the whole turn.
// i counts from 0 and is the shot's id in the stitch. The rotation turns world directions into the
// camera's axes (x right, y down, z forward); yaw, pitch and roll are the camera's turn in the world
// (camera to world = Ry(yaw) Rx(pitch) Rz(roll)): yaw to the right, pitch raising the view, roll
// turning the picture clockwise. A photo that was not placed prints zeros and the identity. k1 is the
// camera model's radial distortion term. Result codes: 1 stopped, 2 no photos, 8 done with the ring
// of a full turn closed, 9 done without.
// Exit status: 0 the stitch ran (whatever it placed), 1 the render failed, 2 an image could not be
// loaded, 3 bad arguments.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/Rotations.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationAuto.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The longest side of a rendered panorama.
constexpr int kLargestRenderSide = 12000;

bool ParseDouble(const char* text, double& value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

// The automatic stitch over images held in memory; it never stops on its own.
class ToolComputation final : public CqlStitchingComputationAuto {
public:
  explicit ToolComputation(std::vector<std::unique_ptr<CtbImage>>& images) : images_(images) {}

  bool ContinueProcess() override { return true; }
  void AddProgress(int) override {}
  void BeginPhase(int) override {}
  bool UpdatePercent() override { return false; }
  CtbImage* AcquireShotImage(int shot, int) override {
    return shot >= 0 && size_t(shot) < images_.size() ? images_[size_t(shot)].get() : nullptr;
  }
  void AcquireShotOverlay(int, CtbImage*& overlay) override { overlay = nullptr; }
  int QueryShotImage(int, int, int) override { return 0; }
  void ReleaseShotImage(CtbImage*) override {}
  CtbImage* AcquireShotMask(int, int) override { return nullptr; }
  void ReleaseShotMask(CtbImage*) override {}

private:
  std::vector<std::unique_ptr<CtbImage>>& images_;
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The world directions of points along the border of every placed shot.
std::vector<CtbVect3<double>> BorderDirections(const CtbMosaic& mosaic) {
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
std::vector<CtbVect3<double>> CoveredDirections(const CtbMosaic& mosaic) {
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
bool SomeShotSees(const CtbMosaic& mosaic, const CtbVect3<double>& direction) {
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
void CropToCoveredArea(const CtbMosaic& mosaic, int projection, CqlRenderingData& request) {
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

// Sets the output size and camera of the request for the placed shots: the part of a sphere, or of a
// cylinder as high as the shots reach, that they cover, or a plane seen from the middle shot that
// holds them all.
bool SetUpRender(const CtbMosaic& mosaic, double focal, int projection, CqlRenderingData& request) {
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

void PrintShot(int i, const char* file, const CtbMosaic& mosaic, double focal, double distortion) {
  const bool placed = mosaic.HasShot(i) && mosaic.IsStitched(i);
  CtbMatrix33 rotation;
  double f = focal, k1 = distortion;
  int group = 0;
  if (placed) {
    const CtbCameraParameters& camera = mosaic.GetCamera(i);
    rotation = camera.rotation;
    f = camera.focal;
    k1 = camera.distortion;
    group = mosaic.GetGroup(i);
  }
  // Camera to world is the transpose: Ry(yaw) Rx(pitch) Rz(roll).
  const CtbVect3<double> angles = MatrixToEulerYXZ(rotation.Transpose());
  const double yaw = placed ? angles.y * 180 / kPi : 0;
  const double pitch = placed ? angles.x * 180 / kPi : 0;
  const double roll = placed ? angles.z * 180 / kPi : 0;
  std::printf("shot %d %s placed %d yaw %.6f pitch %.6f roll %.6f focal %.6f k1 %.9g group %d\n", i, file,
              placed ? 1 : 0, yaw, pitch, roll, f, k1, group);
  std::printf("rotation");
  for (double e : rotation.m) std::printf(" %.12g", e);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  double focal = 0;
  bool focalGiven = false, sequential = false;
  std::string renderPath, projectionName = "sphere";
  std::vector<const char*> files;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--focal" && k + 1 < argc) {
      focalGiven = ParseDouble(argv[++k], focal) && focal > 0;
      if (!focalGiven) break;
    } else if (a == "--render" && k + 1 < argc) {
      renderPath = argv[++k];
    } else if (a == "--projection" && k + 1 < argc) {
      projectionName = argv[++k];
    } else if (a == "--sequential") {
      sequential = true;
    } else if (a.size() > 1 && a[0] == '-') {
      focalGiven = false;
      break;
    } else {
      files.push_back(argv[k]);
    }
  }
  const std::map<std::string, int> projections{{"sphere", CqlRenderingData::kSphere},
                                               {"cylinder", CqlRenderingData::kCylinder},
                                               {"plane", CqlRenderingData::kPlane}};
  if (!focalGiven || files.empty() || !projections.count(projectionName)) {
    std::fprintf(stderr,
                 "usage: autostitch_tool --focal PIXELS [--sequential] [--render OUT.jpg --projection "
                 "sphere|cylinder|plane] IMAGE...\n");
    return 3;
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<CtbImage>> images(files.size());
  CtbThreadPool::Instance().Run(int(files.size()), [&](int k) {
    CtbImageLoaderRegistry registry;
    images[size_t(k)].reset(registry.Load(files[size_t(k)]));
  });
  for (size_t k = 0; k < files.size(); ++k) {
    if (!images[k] || images[k]->IsEmpty()) {
      std::fprintf(stderr, "autostitch_tool: cannot load %s\n", files[k]);
      return 2;
    }
  }

  ToolComputation computation(images);
  CqlShotOrientationMap shots;
  for (size_t k = 0; k < files.size(); ++k) shots[int32_t(k)] = 0;
  CtbMosaic mosaic;
  MatchMap coarse, fine;
  double distortion = 0;
  // The engine writes the status texts of failing steps to standard output; they would break the
  // lines this tool prints there, so they are collected and passed on to standard error.
  std::ostringstream notes;
  std::streambuf* const out = std::cout.rdbuf(notes.rdbuf());
  const int result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, sequential, focal, distortion);
  const double seconds = Seconds(start);
  std::cout.rdbuf(out);
  if (!notes.str().empty()) std::fprintf(stderr, "autostitch_tool: stitching notes: %s\n", notes.str().c_str());

  for (size_t k = 0; k < files.size(); ++k) PrintShot(int(k), files[k], mosaic, focal, distortion);
  std::printf("result %d seconds %.3f\n", result, seconds);
  std::fflush(stdout);

  if (renderPath.empty()) return 0;
  const auto renderStart = std::chrono::steady_clock::now();
  CqlRenderingData request;
  if (!SetUpRender(mosaic, focal, projections.at(projectionName), request)) {
    std::fprintf(stderr, "autostitch_tool: nothing was placed to render\n");
    return 1;
  }
  request.CreateOutputImage(true);
  if (!request.outputImage || !computation.RenderAndFilter(mosaic, request, nullptr)) {
    std::fprintf(stderr, "autostitch_tool: the render failed\n");
    return 1;
  }
  CtbJPGSaver saver;
  if (!saver.Save(request.outputImage, renderPath)) {
    std::fprintf(stderr, "autostitch_tool: cannot save %s\n", renderPath.c_str());
    return 1;
  }
  std::printf("render %d %d seconds %.3f\n", request.outputImage->GetWidth(), request.outputImage->GetHeight(),
              Seconds(renderStart));
  return 0;
}
