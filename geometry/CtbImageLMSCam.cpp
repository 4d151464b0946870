#include "geometry/CtbImageLMSCam.h"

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
  if (first.size() < 2 || second.size() < 2) return false;
  const CtbVect3<double> a0 = CtbDisto1Camera::PixelToCameraRay(reference_, first[0]);
  const CtbVect3<double> a1 = CtbDisto1Camera::PixelToCameraRay(reference_, first[1]);
  const CtbMatrix33 rotation = RotationFromTwoPixels(reference_, second[0], second[1], a0, a1);
  const Matrix23 k = reference_.GetIntrinsicRows();
  working_ = CtbDisto1Camera(MakeAffine34(rotation, CtbVect3<double>(0, 0, 0)), CtbVect2<double>(k[2], k[5]), k[0],
                             k[4] / k[0], reference_.GetDistortion());
  if (final) result_ = working_;
  return true;
}
