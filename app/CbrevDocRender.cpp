// The document's rendering: the render parameters of an output height, previews and final renders
// of the selected stitch, and the movie export of a rendered panorama.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/CbrevDoc.h"
#include "database/CtbDatabase.h"
#include "database/CtbQuiltorRenderParams.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/Rotations.h"
#include "image/CtbImage.h"
#include "publish/QtvrPanoramaExport.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosKernel.h"

namespace {

// Above this tilt of the reference view (radians) a panorama's output is widened.
constexpr double kTiltLimit = 0.15;

CtbMatrix33 OrientationMatrix(int code) { return CmosKernel::GetOrientationMatrix(code); }

// A shot's view-up code in the family of OrientationMatrix: the two quarter turns exchanged.
int ShotOrientationCode(const CtbShot& shot) {
  const int code = shot.GetViewUp();
  return code == 1 ? 2 : code == 2 ? 1 : code;
}

CtbMatrix33 FirstRotation(const CtbShot& shot) { return shot.GetCamera().GetFirstRotation(); }

// The rotation half-way from X towards Y: X turned by half of each Euler angle of Y^T X, taken back.
CtbMatrix33 HalfWay(const CtbMatrix33& x, const CtbMatrix33& y) {
  const CtbVect3<double> angles = MatrixToEulerZYX(y.Transpose() * x);
  const CtbMatrix33 half = EulerToMatrixZYX(angles.x / 2, angles.y / 2, angles.z / 2);
  return x * half.Transpose();
}

}  // namespace

int CbrevDoc::PanoramaOrientationCode(bool rotateOn, bool flipOn) {
  if (rotateOn && flipOn) return 2;
  if (rotateOn) return 1;
  if (flipOn) return 3;
  return 0;
}

int CbrevDoc::RendererCode(int type) {
  switch (type) {
    case kDocument: return 5;
    case kSphere: return 7;
    default: return 8;
  }
}

bool CbrevDoc::ComputeRenderParams(int height, int mode, bool reorient, CtbQuiltorRenderParams& out, int& width,
                                   int& outHeight) {
  CtbDatabase* database = m_kernel->GetDatabase();
  CtbStitch* stitch = m_kernel->GetSelectedStitch();
  CtbMapIterator<CtbShot*> shots = database->GetShotIterator();
  // A height that is not positive makes no render: it is refused as a quality out of range would be.
  if (!stitch || shots.IsDone() || stitch->GetShotCount() == 0 || height <= 0) return false;
  const CtbShot* projectFirst = shots.Current();
  const int w = projectFirst->GetWidth(), h = projectFirst->GetHeight();
  CtbMapIterator<CtbShot*> members = stitch->GetShotIterator();
  CtbShot* first = members.Current();
  CtbCameraParameters camera;
  if (!first->GetCamera().GetParameters(camera, CtbCamera::kFirstFrame)) return false;
  if (!(camera.focal > 0) || w <= 0 || h <= 0) return false;

  double s = (mode != 0 ? 2.0 : 0.8) * height;
  double t = s;
  const bool grid = projectType == kMosaic || projectType == kDocument;
  if (grid && gridRows > 0) t = gridColumns * s / gridRows;
  const double shorter = std::min(w, h), longer = std::max(w, h);
  double f = camera.focal * shorter / longer / longer * s * (1 / 1.1);
  if (grid && gridRows > 0) f /= gridRows;
  camera.focal = f;

  const int code = PanoramaOrientationCode(rotate, flip);
  const CtbMatrix33 panorama = OrientationMatrix(code);
  const int count = stitch->GetShotCount();
  if (!reorient && count % 3 != 2) {
    if (count == 1) referenceRotation = panorama * OrientationMatrix(ShotOrientationCode(*first)) * FirstRotation(*first);
  } else {
    referenceRotation = panorama * OrientationMatrix(ShotOrientationCode(*first)) * FirstRotation(*first);
    bool layout = true;
    if (projectType == kPanorama) {
      if (reorient && !closed) {
        // The view faces the middle of the panorama.
        CtbMatrix33 middle;
        if (m_kernel->ReprojectMosaic(stitch, middle)) referenceRotation = panorama * middle;
      }
    } else if (projectType == kSphere) {
      layout = false;
    } else {
      CtbShot* a = database->GetShot(firstCentreShot);
      CtbShot* b = database->GetShot(secondCentreShot);
      if (a && b && stitch->ContainsShot(a) && stitch->ContainsShot(b)) {
        const CtbMatrix33 x = OrientationMatrix(ShotOrientationCode(*a)) * FirstRotation(*a);
        if (a == b) {
          referenceRotation = panorama * x;
        } else {
          const CtbMatrix33 y = OrientationMatrix(ShotOrientationCode(*b)) * FirstRotation(*b);
          referenceRotation = panorama * HalfWay(x, y);
        }
      }
    }
    if (layout) m_kernel->CmosKernel::ComputeMosaicLayout(stitch, referenceRotation, code);
  }

  if (projectType == kPanorama) {
    const CtbVect3<double> angles = MatrixToEulerZYX(referenceRotation);
    double tilt = rotate ? angles.y : angles.x;
    // A view turned more than a quarter turn round the vertical can come out of the decomposition
    // with the angle about X near a half turn (and the one about Y past a quarter turn), which is
    // the same view with no tilt at all: the tilt is taken within a quarter turn of level, else a
    // panorama whose middle faces backwards would be rendered twenty times too large.
    constexpr double kHalfTurn = 3.141592653589793;
    if (tilt > kHalfTurn / 2) tilt -= kHalfTurn;
    if (tilt < -kHalfTurn / 2) tilt += kHalfTurn;
    if (std::abs(tilt) > kTiltLimit) {
      const double g = std::abs(tilt) * (1 / kTiltLimit);
      f /= g;
      s *= g;
      t *= g;
    }
  }
  camera.focal = f;
  // The output looks along the reference view.
  camera.rotation = referenceRotation;

  // The output camera and the two sizes go to the project's render record, which the mosaic kernel
  // renders from.
  CmosKernel& mosaic = *m_kernel;
  mosaic.SetStitchCamera(int(t), int(s), camera);
  out.referenceWidth = int32_t(t);
  out.referenceHeight = int32_t(s);
  out.referenceFocal = f;

  // The projection follows from the renderer, and the width from the projection's aspect.
  out.outputFormat = RendererCode(projectType);
  mosaic.SetPanoramaTypeFromFormat(out, false);
  t = mosaic.GetPanoramaAspect(out, false) * s;

  // The size of the panorama at the photographs' own resolution, measured on `params` set up for
  // the size reached so far.
  auto measureNative = [&](CtbQuiltorRenderParams& params, int& nativeWidth, int& nativeHeight) {
    params.width = int(t);
    params.height = int(s);
    params.camera = camera;
    params.camera.principalX = t / 2;
    params.camera.principalY = s / 2;
    return mosaic.ComputeStitchWarp(stitch, params, nativeWidth, nativeHeight);
  };
  if (mode == 2) {
    // The final size is the one at which the panorama keeps the photographs' own resolution.
    int nativeWidth = 0, nativeHeight = 0;
    if (measureNative(out, nativeWidth, nativeHeight)) {
      t = GetOutputScale() * nativeWidth;
      s = GetOutputScale() * nativeHeight;
    }
  } else if (mode == 1) {
    // A render for the screen or the web is never larger than the photographs' own resolution
    // (the print's size at 100%): beyond it, it would only enlarge them. High definition's height,
    // times the rows of a mosaic, passes it for photographs smaller than that height.
    CtbQuiltorRenderParams native = out;
    int nativeWidth = 0, nativeHeight = 0;
    if (measureNative(native, nativeWidth, nativeHeight) && nativeWidth > 0 && nativeHeight > 0 &&
        nativeHeight < int(s)) {
      t = nativeWidth;
      s = nativeHeight;
    }
  }
  width = int(t);
  outHeight = int(s);
  return width > 0 && outHeight > 0;
}

bool CbrevDoc::ExportMovie(const CtbImageT<CtbColor>& image, const CtbString& path, int panStart, int panEnd) {
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  CqtPrefsKernel& movieSettings = *m_kernel;
  return ExportPanoramaMovie(movieSettings, image, path, panStart, panEnd, jpegQuality);
}

int CbrevDoc::MoviePanLimit(int width, int margin) {
  const int whole = (width + margin) / 2;
  if (whole == 0) return -180;
  return int(double(-(width / 2)) / whole * 180);
}

bool CbrevDoc::ExportMovieOnBand(const CtbImageT<CtbColor>& image, const CtbString& path) {
  const int margin = movieMargin;
  if (margin <= 0) return ExportMovie(image, path, -180, 180);
  const int width = image.GetWidth(), height = image.GetHeight();
  CtbImageT<CtbColor> band(width + margin, height, true);
  const int shift = margin / 2;
  for (int y = 0; y < height; ++y) {
    std::memset(band.Row(y), 0, sizeof(CtbColor) * size_t(band.GetWidth()));
    std::memcpy(band.Row(y) + shift, image.Row(y), sizeof(CtbColor) * size_t(width));
  }
  const int limit = MoviePanLimit(width, margin);
  return ExportMovie(band, path, limit, -limit);
}

namespace {

// Divides the selected stitch's shots and focal by the working scale K for a render and gives them
// back, exactly as they were, when it goes out of scope, whichever way the render ends. The recorded
// sizes are integers: dividing and multiplying them again would lose a few pixels at every render
// (3000 -> 678 -> 2996), and the focal lengths and principal points a few bits, so the values
// before the render are kept and put back rather than computed again.
class WorkingScaleCameras {
 public:
  WorkingScaleCameras(CtbStitch& stitch, double k) : stitch_(stitch) {
    if (k == 1.0 || !(k > 0)) return;
    Apply(1 / k);
  }
  ~WorkingScaleCameras() { Restore(); }
  WorkingScaleCameras(const WorkingScaleCameras&) = delete;
  WorkingScaleCameras& operator=(const WorkingScaleCameras&) = delete;

 private:
  struct FrameLens {
    int frame;
    double focal;
    double x, y;
  };
  struct Kept {
    CtbShot* shot;
    int width, height;
    std::vector<FrameLens> frames;
  };

  void Apply(double factor) {
    stitchFocal_ = stitch_.focal;
    for (CtbMapIterator<CtbShot*> it = stitch_.GetShotIterator(); !it.IsDone(); it.Next()) {
      CtbShot& shot = *it.Current();
      CtbCamera& camera = shot.GetCamera();
      Kept kept{&shot, shot.GetWidth(), shot.GetHeight(), {}};
      const double focal = camera.GetFirstFocal() * factor;
      const CtbVect2<double> point = camera.GetFirstPrincipalPoint();
      shot.ForEachCameraFrame([&](int frame) {
        FrameLens lens{frame, 0.0, 0.0, 0.0};
        if (camera.GetFocal(lens.focal, frame) && camera.GetPrincipalPoint(lens.x, lens.y, frame))
          kept.frames.push_back(lens);
        camera.SetFocal(focal, frame);
        camera.SetPrincipalPoint(point.x * factor, point.y * factor, frame);
      });
      shot.SetImageSize(int(shot.GetWidth() * factor), int(shot.GetHeight() * factor));
      kept_.push_back(std::move(kept));
    }
    stitch_.focal *= factor;
    applied_ = true;
  }
  void Restore() {
    if (!applied_) return;
    for (const Kept& kept : kept_) {
      CtbCamera& camera = kept.shot->GetCamera();
      for (const FrameLens& lens : kept.frames) {
        camera.SetFocal(lens.focal, lens.frame);
        camera.SetPrincipalPoint(lens.x, lens.y, lens.frame);
      }
      kept.shot->SetImageSize(kept.width, kept.height);
    }
    stitch_.focal = stitchFocal_;
  }

  CtbStitch& stitch_;
  bool applied_ = false;
  double stitchFocal_ = 0.0;
  std::vector<Kept> kept_;
};

}  // namespace

bool CbrevDoc::RenderPreview(int height, int mode, bool reorient) {
  CtbStitch* stitch = m_kernel->GetSelectedStitch();
  if (!stitch || stitch->GetShotCount() == 0) return false;
  // Restored on every way out, so a second render never divides the cameras twice, and the shots
  // keep their exact sizes however many previews are rendered.
  WorkingScaleCameras scaled(*stitch, m_kernel->GetImageWorkingScale());

  CtbQuiltorRenderParams request;
  int w = 0, h = 0;
  if (!ComputeRenderParams(height, mode, reorient, request, w, h)) return false;

  CmosKernel& mosaic = *m_kernel;
  mosaic.SetStitchRenderOption(0);
  mosaic.SetPreviewFlag(mode != 0);
  if (mode == 2) {
    // A print is made whole: of the full turn only the part the photographs cover is rendered, and
    // it is scaled down, not cut, where it would pass what an image or a JPEG can hold.
    mosaic.PrepareCoveredRender(RendererCode(projectType), w, kLargestPrintSide);
    printScaleDown = mosaic.GetRenderScaleDown();
  } else {
    mosaic.PrepareRender(RendererCode(projectType), w, mode == 0);
  }
  if (!mosaic.IsRendering()) return false;

  // The progress of the render runs over the tiles the render area will take.
  CtbProgressKernel& progress = *m_kernel;
  progress.SetWaitForFirstPhase(false);
  progress.SetCapAt99(true);
  progress.Reset();
  progress.RestartClock();
  std::vector<int> work;
  mosaic.ApplyRenderArea(work);
  progress.StartPhases(std::vector<int32_t>(work.begin(), work.end()), true);

  // The rendered image and its coverage mask reach the pages through the image-rendered notice.
  mosaic.RenderAndSave(true, true);
  return mosaic.IsRendering();
}
