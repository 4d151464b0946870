// The wizard kernel's writers of patterns: crop borders as mask contours of the shots, and the
// capture settings of a panoramic head as a project file to shoot and stitch by.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/kernel/CqlkQuiltorKernel.h"
#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbDatabaseHandlers.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "mosaic/CshotKernel.h"
#include "project/CtbProjectReader.h"
#include "project/CtbProjectWriter.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180;
// The name every crop contour begins with.
constexpr const char* kCropPrefix = "_cropborder";
// The stitch of a capture pattern sees this much more than one shot.
constexpr double kPatternViewWidening = 1.1;

bool IsCropContourName(const CtbString& name) { return name.ToStdString().rfind(kCropPrefix, 0) == 0; }

// The four corners of a border, in the node order from which LoadGroup reads its width back: the
// top from the third node's y, the left from the second node's x, the right and the bottom from the
// first node.
std::vector<CtbVect2<double>> BorderNodes(const std::string& side, double width, double height, double border) {
  if (side == "top") return {{0, 0}, {width, 0}, {width, border}, {0, border}};
  if (side == "left") return {{0, 0}, {border, 0}, {border, height}, {0, height}};
  if (side == "right") return {{width - border, 0}, {width, 0}, {width, height}, {width - border, height}};
  return {{0, height - border}, {width, height - border}, {width, height}, {0, height}};
}

// The roll of a shot taken with the camera turned: none, 90 degrees clockwise, 90 degrees
// counter-clockwise, 180 degrees.
double OrientationRoll(int orientation) {
  switch (orientation) {
    case 1: return 90 * kDegree;
    case 2: return -90 * kDegree;
    case 3: return 180 * kDegree;
    default: return 0;
  }
}

// How often one shot of a template may pass over a number whose file does not open.
constexpr int kMostSkippedNumbers = 5;

// A file name whose last run of digits is a number that counts: the text before and after it, the
// number and its width (kept with leading zeros).
struct NumberedName {
  std::string before, after;
  long number = 0;
  size_t width = 0;
  bool valid = false;

  explicit NumberedName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t end = path.size();
    while (end > nameStart && !std::isdigit(static_cast<unsigned char>(path[end - 1]))) --end;
    size_t begin = end;
    while (begin > nameStart && std::isdigit(static_cast<unsigned char>(path[begin - 1]))) --begin;
    if (begin == end || end - begin > 9) return;
    before = path.substr(0, begin);
    after = path.substr(end);
    width = end - begin;
    number = std::stol(path.substr(begin, width));
    valid = true;
  }
  std::string Name(long n) const {
    std::string digits = std::to_string(n);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return before + digits + after;
  }
};

// The shots of a template are plain shots; their photographs are bound afterwards.
class PlainShots : public CtbCreateShotHandler {
 public:
  CtbShot* CreateShot() override { return new CtbShot(); }
};

bool OpensForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int CqlkQuiltorKernel::CreateShotContour(int shotId, int frame, CtbPolygon2D* polygon) {
  if (!m_shotKernel) {
    delete polygon;
    return -1;
  }
  return m_shotKernel->PostCreateContour(shotId, frame, polygon);
}

int CqlkQuiltorKernel::RemoveShotContours(int shotId, int frame, const std::set<int>& contourIds) {
  return m_shotKernel ? m_shotKernel->PostRemoveContours(shotId, frame, contourIds) : -1;
}

void CqlkQuiltorKernel::WriteCropBorders() {
  CtbDatabase* database = GetDatabase();
  if (!database || !m_shotKernel) return;
  std::vector<int> targets;
  if (m_appliedCrop.everyShot) {
    for (CtbMapIterator<CtbShot*> it = database->GetShotIterator(); !it.IsDone(); it.Next()) targets.push_back(it.GetKey());
  } else {
    CtbDequeIterator<int> selection = database->GetSelection(kElementKindShot);
    if (!selection.IsDone()) targets.push_back(selection.Current());
  }
  const CropBorders& crop = m_appliedCrop;
  const int32_t same = crop.top;
  const std::pair<const char*, int32_t> borders[] = {{"top", crop.top},
                                                     {"left", crop.sameBorder ? same : crop.left},
                                                     {"right", crop.sameBorder ? same : crop.right},
                                                     {"bottom", crop.sameBorder ? same : crop.bottom}};
  BeginActionGroup(CtbString());
  for (int shotId : targets) {
    CtbShot* shot = database->GetShot(shotId);
    if (!shot) continue;
    if (!shot->HasMask()) shot->CreateMask();
    if (auto* mask = dynamic_cast<CtbMaskContour*>(shot->GetMask())) {
      std::set<int> earlier;
      for (const auto& [id, contour] : mask->GetContours(0))
        if (contour && IsCropContourName(contour->GetName())) earlier.insert(id);
      if (!earlier.empty()) RemoveShotContours(shotId, 0, earlier);
    }
    for (const auto& [side, width] : borders) {
      if (width == 0) continue;
      auto* polygon = new CtbPolygon2D();
      polygon->SetName(CtbString(std::string(kCropPrefix) + "-" + std::to_string(shotId) + "-" + side));
      for (const CtbVect2<double>& node : BorderNodes(side, shot->GetWidth(), shot->GetHeight(), width))
        polygon->AppendNode(node);
      CreateShotContour(shotId, 0, polygon);
    }
  }
  EndActionGroup();
}

bool CqlkQuiltorKernel::WriteCapturePattern(const CtbString& path) const {
  const CaptureSettings& capture = m_appliedCapture;
  const int width = int(capture.imageWidth), height = int(capture.imageHeight);
  if (width < 1 || height < 1 || !(capture.focal > 0)) return false;

  CtbDatabase pattern(false);
  // The film back of a 35 mm camera held level or upright, its height from the image's aspect.
  auto* device = new CtbCameraDevice();
  const double filmWidth = width >= height ? 36.0 : 24.0;
  device->SetFilmback(2, filmWidth, filmWidth * height / width);
  device->SetFov(1, 2 * std::atan(filmWidth / (2 * capture.focal)) / kDegree);
  device->SetDistortion(1, capture.distortion);
  device->SetImageSize(width, height);
  const int deviceId = pattern.AddCameraDevice(device, false);
  const double focalPixels = capture.focal * width / filmWidth;

  auto* stitch = new CtbStitch();
  stitch->focal = focalPixels;
  stitch->distortion = capture.distortion;
  pattern.AddStitch(stitch, false);

  const double turn = capture.direction == 1 ? -1.0 : 1.0;
  const double roll = OrientationRoll(capture.orientation);
  int number = 0;
  for (int row = 0; row < std::min<int>(capture.rowCount, kRows); ++row) {
    const int count = capture.imagesPerRow[row];
    for (int i = 0; i < count; ++i) {
      auto* shot = new CtbShot();
      char name[32];
      std::snprintf(name, sizeof(name), "image_%03d", ++number);
      // The file is not there yet: the shot keeps its name all the same.
      shot->SetImageFile(CtbString(name), 0);
      shot->SetImageSize(width, height);
      shot->CreateFrames();
      shot->SetLevelCount(1);
      CtbCamera& camera = shot->GetCamera();
      camera.SetCameraDeviceId(deviceId);
      const double yaw = turn * 360.0 / count * i * kDegree;
      const CtbMatrix33 rotation = EulerToMatrixZYX(capture.tiltPerRow[row] * kDegree, yaw, roll);
      shot->ForEachCameraFrame([&](int frame) {
        camera.SetFocal(focalPixels, frame);
        camera.SetAspect(1.0, frame);
        camera.SetPrincipalPoint(width * 0.5, height * 0.5, frame);
        camera.SetDistortion(capture.distortion, frame);
        camera.SetRotation(rotation, frame);
      });
      shot->SetGroup(1);
      const int id = pattern.AddShot(shot, false);
      shot->id = id;
      stitch->members[id] = shot;
    }
  }
  // The stitch looks along the first shot with a view 1.1 times as wide.
  const double halfView = std::atan(width / (2 * focalPixels)) * kPatternViewWidening;
  stitch->panoramaCamera.focal = width / (2 * std::tan(std::min(halfView, 89 * kDegree)));
  stitch->panoramaCamera.principalX = width * 0.5;
  stitch->panoramaCamera.principalY = height * 0.5;
  if (!stitch->members.empty()) stitch->panoramaCamera.rotation = stitch->members.begin()->second->GetCamera().GetFirstRotation();
  return CtbProjectWriter::SaveProjectFile(pattern, path, CtbProjectWriter::kJpeg, CtbProjectWriter::kPhotos, true);
}

bool CqlkQuiltorKernel::ExportProject(const CtbString& templatePath, const CtbString& firstImage,
                                      const CtbString& outputPath) {
  auto fail = [](int message) {
    Inform(CtbMessageServer::GetInstance().GetMessage(message));
    return false;
  };
  CtbDatabase project(false);
  PlainShots shots;
  project.SetCreateShotHandler(&shots);
  if (!CtbProjectReader::LoadProjectFile(project, templatePath, -1, nullptr)) return fail(kTemplateErrorMessage);
  const NumberedName images(firstImage.ToStdString());
  if (!images.valid) return fail(kTemplateImagesMessage);
  long number = images.number;
  for (CtbMapIterator<CtbShot*> it = project.GetShotIterator(); !it.IsDone(); it.Next()) {
    int skipped = 0;
    while (!OpensForReading(images.Name(number)) && skipped < kMostSkippedNumbers) {
      ++number;
      ++skipped;
    }
    const std::string file = images.Name(number);
    if (!OpensForReading(file)) return fail(kTemplateImagesMessage);
    CtbShot& shot = *it.Current();
    const int width = shot.GetWidth(), height = shot.GetHeight();
    shot.SetImageFile(CtbPath::MakeAbsolute(CtbString(file)), 0);
    // The template decides the size the shot is worked at, whatever the photograph's own.
    if (width > 0 && height > 0) shot.SetImageSize(width, height);
    ++number;
  }
  if (!CtbProjectWriter::SaveProjectFile(project, outputPath, CtbProjectWriter::kJpeg, CtbProjectWriter::kEverything,
                                         true))
    return fail(kTemplateErrorMessage);
  return true;
}

bool CqlkQuiltorKernel::ExportCurrentProject(const CtbString& templatePath, const CtbString& firstImage) {
  CtbDatabase* database = GetDatabase();
  if (!database || database->GetName().IsEmpty()) {
    Inform(CtbMessageServer::GetInstance().GetMessage(kTemplateErrorMessage));
    return false;
  }
  return ExportProject(templatePath, firstImage, database->GetName());
}
