#pragma once
// The camera model behind every projection between an image and the world: a pinhole camera with a
// rigid placement [R | t] (t = -R C for the projection centre C), an upper-triangular intrinsic
// matrix K and one radial distortion coefficient k.
//
// Distortion acts on normalised coordinates about the centre (0, 0): an ideal point u and the point
// d that the image shows satisfy u = d (1 + k |d|^2). Back-projection evaluates that directly;
// projection inverts it by solving the cubic k rho^3 + rho - r = 0 for the distorted radius in closed
// form (Cardano), so both directions cost the same and neither iterates.
//
// Callers reach the camera through a small tower of interfaces so that warpers, renderers and solvers
// can project without knowing the concrete model:
//   CtbPlanarCameraInterface   centre, world projection and back-projection, built on
//                              the inverse extrinsic and the camera-frame projections;
//   CtbLinearCameraInterface   camera-frame projections for a camera without distortion;
//   CtbDisto1Interface         the distortion side (undistort, distort, centre, coefficient);
//   CtbDisto1CameraInterface   camera-frame projections that remove or apply the distortion.
#include <optional>

#include "core/CtbVect2.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "geometry/SmallMatrices.h"

class CtbCentralCameraInterface {
 public:
  virtual ~CtbCentralCameraInterface() = default;
};

class CtbPlanarCameraInterface : public CtbCentralCameraInterface {
 public:
  // Column 3 of the inverse extrinsic: the projection centre in world coordinates.
  virtual CtbVect3<double> GetCentre() const;
  // The world-frame direction through an image point, not normalised: the camera-frame ray turned by
  // the linear part of the inverse extrinsic.
  virtual CtbVect3<double> BackProject(const CtbVect2<double>& pixel) const;
  // The image point of a world direction (or of a point already taken relative to the centre); the
  // translation is not applied.
  virtual CtbVect2<double> Project(const CtbVect3<double>& direction) const;

  virtual Affine34 GetInverseExtrinsic() const = 0;
  virtual CtbVect3<double> BackProjectToCamera(const CtbVect2<double>& pixel) const = 0;
  virtual CtbVect2<double> ProjectFromCamera(const CtbVect3<double>& v) const = 0;
};

class CtbLinearCameraInterface : public CtbPlanarCameraInterface {
 public:
  // K^-1 (x, y, 1).
  CtbVect3<double> BackProjectToCamera(const CtbVect2<double>& pixel) const override;
  // K applied to (x/z, y/z, 1).
  CtbVect2<double> ProjectFromCamera(const CtbVect3<double>& v) const override;

  // The first two rows of K: {K00, K01, K02; K10, K11, K12}.
  virtual Matrix23 GetIntrinsicRows() const = 0;
};

class CtbCamWarpInterface {
 public:
  virtual ~CtbCamWarpInterface() = default;
};

class CtbDisto1Interface : public CtbCamWarpInterface {
 public:
  // Distorted normalised point to ideal normalised point.
  virtual CtbVect2<double> Undistort(const CtbVect2<double>& d) const = 0;
  // Ideal normalised point to distorted normalised point.
  virtual CtbVect2<double> Distort(const CtbVect2<double>& u) const = 0;
  virtual CtbVect2<double> GetDistortionCentre() const = 0;
  virtual double GetDistortion() const = 0;
};

class CtbDisto1CameraInterface : public CtbLinearCameraInterface, public CtbDisto1Interface {
 public:
  // Pixel to normalised coordinates through the inverse of K's 2x2 block, then undistorted; z = 1.
  CtbVect3<double> BackProjectToCamera(const CtbVect2<double>& pixel) const override;
  // Normalised coordinates distorted, then mapped by K.
  CtbVect2<double> ProjectFromCamera(const CtbVect3<double>& v) const override;
  // Always (0, 0): distortion is centred on the principal point.
  CtbVect2<double> GetDistortionCentre() const override;
};

// The ideal point of a distorted normalised point: d (1 + k |d|^2). Unchanged at the origin or for k 0.
CtbVect2<double> UndistortPoint(double k, double x, double y);
// The distorted point whose UndistortPoint is (x, y), by Cardano's formula.
CtbVect2<double> DistortPoint(double k, double x, double y);

class CtbDisto1Camera : public CtbDisto1CameraInterface {
 public:
  // Extrinsic [I | 0], intrinsic rows {1, 0, 0; 0, 1, 0}, no distortion.
  CtbDisto1Camera();
  CtbDisto1Camera(const CtbVect3<double>& centre, const CtbMatrix33& rotation, double focal, double aspect,
                  double cx, double cy, double k);
  CtbDisto1Camera(const Affine34& extrinsic, const CtbVect2<double>& principal, double focal, double aspect,
                  double k);

  // [A^-1 | -A^-1 t] of the extrinsic [A | t], by cofactors; [R^T | C] for a rigid camera.
  Affine34 GetInverseExtrinsic() const override;
  Matrix23 GetIntrinsicRows() const override { return intrinsic_; }
  CtbVect2<double> Undistort(const CtbVect2<double>& d) const override;
  CtbVect2<double> Distort(const CtbVect2<double>& u) const override;
  double GetDistortion() const override { return distortion_; }

  const Affine34& GetExtrinsic() const { return extrinsic_; }

  // Replaces the parts that are given and keeps the others. A rotation alone keeps the centre, a
  // centre alone keeps the orientation; a new focal, aspect or principal point rebuilds the intrinsic
  // rows as {f, 0, cx; 0, f a, cy}, dropping any skew.
  void SetParameters(const std::optional<CtbVect3<double>>& centre, const std::optional<CtbMatrix33>& rotation,
                     std::optional<double> focal, std::optional<double> aspect,
                     const std::optional<CtbVect2<double>>& principal, std::optional<double> distortion);

  // The camera of a 3x4 projection matrix [M | p]: the rotation from M's rows (third row as the
  // viewing axis, second row fixing the vertical), the centre -M^-1 p, focal, aspect and principal
  // point from M R^T scaled to a unit corner. Skew is dropped and the camera has no distortion.
  static CtbDisto1Camera FromProjectionMatrix(const Affine34& p);

  // Unit rays through a pixel, with the distortion removed to first order (skew taken as 0).
  static CtbVect3<double> PixelToCameraRay(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel);
  static CtbVect3<double> PixelToWorldRay(const CtbDisto1Camera& camera, const CtbVect2<double>& pixel);

 private:
  Affine34 extrinsic_;
  Matrix23 intrinsic_;
  double distortion_;
};

// The parameters of P = K [R | t] with K = {au, -au cot(theta), u0; 0, av / sin(theta), v0; 0, 0, 1},
// for a P whose left block has a third row of unit length.
struct ProjectionDecomposition {
  Affine34 extrinsic{};
  double alphaU = 0;
  double aspect = 0;  // alphaV / alphaU
  double theta = 0;   // angle between the image axes
  CtbVect2<double> principal;
};
ProjectionDecomposition DecomposeProjectionMatrix(const Affine34& p);
