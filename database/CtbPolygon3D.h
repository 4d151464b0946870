#pragma once
// A polygon of directions from the panorama's centre. It is drawn either into a shot's image, through
// the shot's camera, or into a cylindrical panorama, where each edge becomes 100 points along the
// straight segment between its ends taken onto the cylinder.
#include "core/CtbVect2.h"
#include "database/CtbContour.h"
#include "geometry/CtbVect3.h"

class CtbCameraParameters;

class CtbPolygon3D : public CtbContourT<CtbVect3<double>> {
 public:
  // Projection codes of RasterizeInto.
  static constexpr int kCylinder = 2;
  static constexpr int kSphere = 4;

  CtbPolygon3D() : CtbContourT(kType3D) {}
  CtbPolygon3D(const CtbPolygon3D&) = default;
  CtbPolygon3D& operator=(const CtbPolygon3D&) = default;
  ~CtbPolygon3D() override = default;

  // Projects every node through the camera and draws the resulting 2D polygon with fill value 1;
  // nothing without a camera.
  void Rasterize(CtbImage* image, bool wrap, const CtbDisto1Camera* camera) override;
  bool Contains(double, double) const override { return false; }

  // Draws the polygon with its fill value into a cylindrical panorama of W x H pixels whose top-left
  // corner sits at (xOffset, yOffset) of the panorama (yOffset -1: no offset). Only the cylinder
  // draws; directions straight up or down have no place on a cylinder and are skipped.
  void RasterizeInto(CtbImage* image, int projection, int panoramaWidth, int panoramaHeight, int yOffset,
                     int xOffset, const CtbCameraParameters* parameters);

  // The panorama pixel of a direction scaled so that x^2 + z^2 = 1.
  static CtbVect2<double> SphericalToImage(double x, double y, double z, int panoramaWidth, int panoramaHeight);
};
