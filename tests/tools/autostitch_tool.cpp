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
#include <memory>
#include <string>
#include <vector>

#include "core/CtbThreadPool.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/Rotations.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/StitchStatus.h"
#include "tests/support/CoveredAreaRender.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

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
  // The status texts of the steps that failed are passed on to standard error.
  std::string notes;
  int result = 0;
  {
    StitchTrace trace;
    result = computation.AutoStitch(mosaic, shots, coarse, fine, {}, sequential, focal, distortion);
    notes = trace.Text();
  }
  const double seconds = Seconds(start);
  if (!notes.empty()) std::fprintf(stderr, "autostitch_tool: stitching notes: %s\n", notes.c_str());

  for (size_t k = 0; k < files.size(); ++k) PrintShot(int(k), files[k], mosaic, focal, distortion);
  std::printf("result %d seconds %.3f\n", result, seconds);
  std::fflush(stdout);

  if (renderPath.empty()) return 0;
  const auto renderStart = std::chrono::steady_clock::now();
  CqlRenderingData request;
  if (!testsupport::SetUpCoveredRender(mosaic, focal, projections.at(projectionName), request)) {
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
