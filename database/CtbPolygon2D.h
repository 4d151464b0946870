#pragma once
// A polygon in image pixels (x to the right, y downwards); the last node joins the first.
//
// Rasterising is a scan conversion with an edge table: each row between the polygon's lowest and
// highest truncated y is filled between pairs of edge crossings, from the first crossing's column up
// to but not including the second's. Rows and columns outside the image are skipped, and the rows
// above the image are passed over in one step, so a polygon far outside the image costs nothing.
#include "core/CtbRect.h"
#include "core/CtbVect2.h"
#include "database/CtbContour.h"

class CtbPolygon2D : public CtbContourT<CtbVect2<double>> {
 public:
  CtbPolygon2D() : CtbContourT(kType2D) {}
  CtbPolygon2D(const CtbPolygon2D&) = default;
  CtbPolygon2D& operator=(const CtbPolygon2D&) = default;
  ~CtbPolygon2D() override = default;

  // Grey 8 and 16-bit images only; any other image is left untouched. The camera is not used.
  void Rasterize(CtbImage* image, bool wrap, const CtbDisto1Camera* camera = nullptr) override;
  // Rasterises the polygon into an image of its bounding rectangle and reads the point's pixel.
  bool Contains(double x, double y) const override;
  // The least and greatest truncated coordinates of the nodes, owned by the caller; null without nodes.
  CtbRect* GetBoundingRect() const;
};
