/*
 * Fits a camera that only turned between two shots from two point pairs, in two ways. The fitter
 * class solves a sample into a working camera, which Transform then uses to carry points across,
 * and keeps it as the result only when asked. The second class does the same for one sample at a
 * time, with the reference's share worked out in its constructor and each side's in FirstSide and
 * SecondSide, so that Propose only combines them. The two must build their cameras with the same
 * arithmetic, or their answers drift apart.
 */
#include "geometry/CtbImageLMSCam.h"

#include <cfloat>

#include "geometry/CameraGeometry.h"

CtbImageLMSCam::CtbImageLMSCam() { sampleSize = 2; }

CtbImageLMSCam::CtbImageLMSCam(int sampleCount_, int threshold_, const CtbDisto1Camera& reference)
    : CtbImageLMSGeneric<CtbDisto1Camera>(sampleCount_, threshold_, 2),
      result_(reference),
      working_(reference),
      reference_(reference) {
  sampleSize = 2;
}

bool CtbImageLMSCam::Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const {
  const CtbDisto1Camera& camera = useResult ? result_ : working_;
  const CtbVect3<double> ray = CtbDisto1Camera::PixelToCameraRay(camera, in);
  out = camera.ProjectFromCamera(Affine34Linear(camera.GetExtrinsic()).MultVect(ray));
  return true;
}

bool CtbImageLMSCam::Solve(std::span<const CtbVect2<double>> first, std::span<const CtbVect2<double>> second,
                           bool final) {
  // Only the first two points of each span are read; with fewer, the working camera stays as it
  // was.
  if (first.size() < 2 || second.size() < 2) return false;
  const CtbVect3<double> a0 = CtbDisto1Camera::PixelToCameraRay(reference_, first[0]);
  const CtbVect3<double> a1 = CtbDisto1Camera::PixelToCameraRay(reference_, first[1]);
  const CtbMatrix33 rotation = RotationFromTwoPixels(reference_, second[0], second[1], a0, a1);
  const Matrix23 k = reference_.GetIntrinsicRows();
  // The aspect is the ratio of the two focal entries: k[0] = 1000 and k[4] = 1100 give 1.1.
  working_ = CtbDisto1Camera(MakeAffine34(rotation, CtbVect3<double>(0, 0, 0)), CtbVect2<double>(k[2], k[5]), k[0],
                             k[4] / k[0], reference_.GetDistortion());
  if (final) result_ = working_;
  return true;
}

namespace {

CtbMatrix33 IntrinsicMatrix(const Matrix23& k) { return CtbMatrix33(k[0], k[1], k[2], k[3], k[4], k[5], 0, 0, 1); }

}  // namespace

TwoPairTurnFitter::TwoPairTurnFitter(const CtbDisto1Camera& reference) : reference_(reference) {
  // As Solve makes its working camera.
  const Matrix23 k = reference_.GetIntrinsicRows();
  principal_ = CtbVect2<double>(k[2], k[5]);
  focal_ = k[0];
  aspect_ = k[4] / k[0];
  distortion_ = reference_.GetDistortion();
  shape_ = CtbDisto1Camera(MakeAffine34(CtbMatrix33(), CtbVect3<double>(0, 0, 0)), principal_, focal_, aspect_,
                           distortion_);
  // As HomographyBetweenCameras takes the reference apart.
  referenceTurn_ = Affine34Linear(reference_.GetInverseExtrinsic());
  // Read back from shape_, not reference_, since rebuilding from focal length and aspect can round
  // differently.
  fittedIntrinsic_ = IntrinsicMatrix(shape_.GetIntrinsicRows());
  referenceInverse_ = IntrinsicMatrix(reference_.GetIntrinsicRows()).Inverse();
}

TwoPairTurnFitter::Side TwoPairTurnFitter::FirstSide(const CtbVect2<double>& p0, const CtbVect2<double>& p1) const {
  Side side;
  side.points[0] = p0;
  side.points[1] = p1;
  side.rays[0] = CtbDisto1Camera::PixelToCameraRay(shape_, p0);
  side.rays[1] = CtbDisto1Camera::PixelToCameraRay(shape_, p1);
  // Transposing an orthonormal frame inverts it, so Propose gets the rotation from a single
  // product.
  side.frame = FrameFromTwoVectors(CtbDisto1Camera::PixelToCameraRay(reference_, p0),
                                   CtbDisto1Camera::PixelToCameraRay(reference_, p1))
                   .Transpose();
  return side;
}

TwoPairTurnFitter::Side TwoPairTurnFitter::SecondSide(const CtbVect2<double>& q0, const CtbVect2<double>& q1) const {
  Side side;
  side.points[0] = q0;
  side.points[1] = q1;
  // The rays stay unfilled: Propose compares with this side in pixels, so the sides cannot be
  // swapped.
  side.frame = FrameFromTwoVectors(CtbDisto1Camera::PixelToCameraRay(reference_, q0),
                                   CtbDisto1Camera::PixelToCameraRay(reference_, q1));
  return side;
}

bool TwoPairTurnFitter::Propose(const Side& first, const Side& second, CtbMatrix33& h) const {
  // Solve: the rotation from the two pairs of rays, and the camera it makes.
  const CtbMatrix33 rotation = second.frame * first.frame;
  const CtbDisto1Camera fitted(MakeAffine34(rotation, CtbVect3<double>(0, 0, 0)), principal_, focal_, aspect_,
                               distortion_);
  // The score of the one sample: the larger squared transfer error of the two pairs, which must be
  // below the largest double for the fit to hold.
  const CtbMatrix33 turn = Affine34Linear(fitted.GetExtrinsic());
  for (int k = 0; k < 2; ++k) {
    const CtbVect2<double> mapped = fitted.ProjectFromCamera(turn.MultVect(first.rays[k]));
    const double dx = mapped.x - second.points[k].x, dy = mapped.y - second.points[k].y;
    // Written as a negated test so that a NaN error fails as an infinite one does; h is then left
    // untouched.
    if (!(dx * dx + dy * dy < DBL_MAX)) return false;
  }
  const CtbMatrix33 r2 = Affine34Linear(fitted.GetInverseExtrinsic()).Transpose();
  // Read from the right: reference pixel to ray, out of the reference's rotation, into the fitted
  // camera's, then to its pixel. Regrouping the products could change the last bits.
  h = ((fittedIntrinsic_ * r2) * referenceTurn_) * referenceInverse_;
  return true;
}
