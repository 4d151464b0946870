// Cylindrical pair refinement: the relative pan, tilt and roll of two shots, refined by direct
// (photometric) registration of their images projected onto a cylinder.
//
// On a cylinder about the vertical axis a pan is a plain horizontal shift, and for small angles a
// tilt is a vertical shift and a roll a turn about the image centre, so a registration with two
// shifts and an angle finds all three. It runs coarse to fine: first on images smoothed strongly and
// reduced by the full pyramid's factor, then on less smoothed reduced images, then on those at full
// size.
//
// The angles are those of the turn that carries shot a's camera axes onto shot b's:
// R_b = EulerToMatrixZYX(tilt, pan, roll) R_a. The image registration works in (column, row) order
// and turns about the image's top-left pixel; the conversions below carry the angles to and from
// that form, shifts measured at the cylinder's centre, so a roll does not leak into pan and tilt.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CtbThreadPool.h"
#include "geometry/CtbImageRegistration.h"
#include "stitch/CqlStitchingComputationAuto.h"

namespace {

using ColourImage = CtbImageT<CtbColor>;

// Smoothing of the strongly and the lightly smoothed images (recursive filter parameter).
constexpr float kCoarseSmoothing = 0.25f;
constexpr float kFineSmoothing = 0.5f;
// The mean of the last registration's per-pixel residuals (three channels summed) must stay below
// this for the angles to be taken.
constexpr double kAcceptedResidual = 20.0;
// Reduction factors beyond this would leave no pixel of any image.
constexpr int kLargestReductionLevel = 30;

// The image reduced by `factor` through the image library's shrink, over the factor x factor blocks
// it holds whole (each pixel weighed about its block's middle, rounded).
std::unique_ptr<ColourImage> ReduceByBlocks(const ColourImage& image, int factor) {
  const int w = image.GetWidth() / factor, h = image.GetHeight() / factor;
  if (w <= 0 || h <= 0) return std::make_unique<ColourImage>(0, 0);
  std::unique_ptr<ColourImage> reduced(image.ResampleRegion(0, 0, w * factor, h * factor, w, h));
  if (!reduced || reduced->GetWidth() != w || reduced->GetHeight() != h) return nullptr;
  return reduced;
}

// Shift and angle of the image registration: B(column, row) = Rot A + t with
// Rot = {cos a, sin a; -sin a, cos a}, turning about the top-left pixel.
struct RegistrationStart {
  double tx = 0, ty = 0, alpha = 0;
};

// The registration form of (pan, tilt, roll) for a cylinder of `pixelsPerRadian` whose optical
// centre is (cx, cy).
RegistrationStart ToRegistration(double pan, double tilt, double roll, double pixelsPerRadian, double cx,
                                 double cy) {
  RegistrationStart r;
  r.alpha = -roll;
  const double c = std::cos(r.alpha), s = std::sin(r.alpha);
  // Shift at the centre, then the turn moved from the centre to the top-left pixel.
  r.tx = pan * pixelsPerRadian + cx - (c * cx + s * cy);
  r.ty = -tilt * pixelsPerRadian + cy - (-s * cx + c * cy);
  return r;
}

void FromRegistration(const RegistrationStart& r, double pixelsPerRadian, double cx, double cy, double& pan,
                      double& tilt, double& roll) {
  const double c = std::cos(r.alpha), s = std::sin(r.alpha);
  const double shiftX = r.tx - cx + (c * cx + s * cy);
  const double shiftY = r.ty - cy + (-s * cx + c * cy);
  pan = shiftX / pixelsPerRadian;
  tilt = -shiftY / pixelsPerRadian;
  roll = -r.alpha;
}

// Registers `a` onto `b` with all three parameters free. False when the images leave too few
// samples; `result` then keeps the start.
bool Register(const ColourImage& a, const ColourImage& b, RegistrationStart start, RegistrationStart& result,
              double& residual) {
  CtbImageRegistration registration(a, b);
  const bool ran = registration.Register(start.tx, true, start.ty, true, start.alpha, true);
  result = {registration.GetTx(), registration.GetTy(), registration.GetAlpha()};
  residual = registration.GetAverageResidual();
  return ran;
}

}  // namespace

std::unique_ptr<CtbImageT<CtbColor>> CqlStitchingComputationAuto::WarpToCylinder(int32_t shot) {
  // Without a run's focal length there is no cylinder to project onto.
  if (focal == nullptr || distortion == nullptr || !(*focal > 0) || !std::isfinite(*focal)) return nullptr;

  CtbImage* image = AcquireShotImage(shot, 0);
  if (image == nullptr) return nullptr;
  std::unique_ptr<ColourImage> source;
  try {
    source = std::make_unique<ColourImage>(*image);
  } catch (...) {
    ReleaseShotImage(image);
    throw;
  }
  ReleaseShotImage(image);
  if (source->IsEmpty()) return nullptr;

  const int w = source->GetWidth(), h = source->GetHeight();
  const int m = std::max(w, h);
  const double focalLength = w * *focal / m;
  const double fov = 2 * std::atan((w / 2) / focalLength);
  const CtbDisto1Camera camera(CtbVect3<double>(0, 0, 0), CtbMatrix33::Identity(), focalLength, 1.0, w / 2, h / 2,
                               *distortion);

  auto output = std::make_unique<ColourImage>(w, h, true);
  if (output->GetWidth() != w || output->GetHeight() != h) return nullptr;
  // Rows are independent: each writes only its own pixels.
  CtbThreadPool::Instance().Run(h, [&](int r) {
    CtbColor* out = output->Row(r);
    const double y = h * (double(r) / h - 0.5) * fov / w;
    for (int i = 0; i < w; ++i) {
      const double theta = ((double(i) / w) * 2 - 1) * fov * 0.5;
      const CtbVect2<double> p = camera.Project(CtbVect3<double>(std::sin(theta), y, std::cos(theta)));
      if (p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) out[i] = source->GetPixelBilinear(p.x, p.y);
    }
  });
  return output;
}

void CqlStitchingComputationAuto::RefinePairOnCylinders(int32_t a, int32_t b, double& pan, double& tilt,
                                                        double& roll) {
  // The coarse stages reduce by the run's full pyramid, which a run chooses from its first shot.
  if (levelCountA < 0) return;
  std::unique_ptr<ColourImage> warpedA = WarpToCylinder(a);
  std::unique_ptr<ColourImage> warpedB = WarpToCylinder(b);
  if (!warpedA || !warpedB) return;

  const int m = std::max(warpedA->GetWidth(), warpedA->GetHeight());
  const double fov = 2 * std::atan((m * 0.5) / *focal);
  const double pixelsPerRadian = m / fov;
  const double cx = warpedA->GetWidth() / 2.0, cy = warpedA->GetHeight() / 2.0;

  const int factor = 1 << std::min(levelCountA, kLargestReductionLevel);

  const auto smoothed = [this](const ColourImage& image, float alpha) {
    return std::unique_ptr<ColourImage>(CtbImageFilterer<CtbColor>::Blur(image, alpha));
  };
  std::unique_ptr<ColourImage> coarseA, coarseB, fineA, fineB, reducedFineA, reducedFineB;
  {
    const std::unique_ptr<ColourImage> smoothA = smoothed(*warpedA, kCoarseSmoothing);
    const std::unique_ptr<ColourImage> smoothB = smoothed(*warpedB, kCoarseSmoothing);
    if (!smoothA || !smoothB) return;
    coarseA = ReduceByBlocks(*smoothA, factor);
    coarseB = ReduceByBlocks(*smoothB, factor);
  }
  fineA = smoothed(*warpedA, kFineSmoothing);
  fineB = smoothed(*warpedB, kFineSmoothing);
  warpedA.reset();
  warpedB.reset();
  if (!coarseA || !coarseB || !fineA || !fineB) return;
  reducedFineA = ReduceByBlocks(*fineA, factor);
  reducedFineB = ReduceByBlocks(*fineB, factor);
  if (!reducedFineA || !reducedFineB) return;

  const RegistrationStart start = ToRegistration(pan, tilt, roll, pixelsPerRadian, cx, cy);
  RegistrationStart current{start.tx / factor, start.ty / factor, start.alpha};
  double residual = 0;
  Register(*coarseA, *coarseB, current, current, residual);
  Register(*reducedFineA, *reducedFineB, current, current, residual);
  current.tx *= factor;
  current.ty *= factor;
  const bool ran = Register(*fineA, *fineB, current, current, residual);

  if (!ran || !(residual < kAcceptedResidual)) return;
  if (!std::isfinite(current.tx) || !std::isfinite(current.ty) || !std::isfinite(current.alpha)) return;
  FromRegistration(current, pixelsPerRadian, cx, cy, pan, tilt, roll);
}
