#pragma once
// A corner described as the wedge that meets at it: the apex, the directions of its two edges,
// their bisector and the opening angle between them, derived from a square window of an 8-bit grey
// image around a detected corner.
//
// The basic analysis reads only the window's border: walking it once, the two strongest intensity
// steps along the walk are where the wedge's edges leave the window. Two optional steps improve the
// apex: a discrete descent on a two-region cost (the intensity variances inside and outside the
// wedge), and a least-squares fit of a blurred-wedge intensity model, the ideal wedge convolved with
// a separable kernel K(t) = (s / 4)(1 + s |t|) e^(-s |t|), over every pixel of the window.
//
// Angles are image directions, atan2(dy, dx) with y downwards, in [0, 2 pi). The first edge lies at
// orientation - opening / 2 from the apex and the second at orientation + opening / 2.
//
// The fit's residual function reaches the record being fitted through one process-wide reference,
// so only one refinement may run at a time.
#include <cstdint>

#include "core/CtbVect2.h"
#include "image/CtbImage.h"

// A line a X + b Y + c = 0.
struct WedgeLine {
  double a = 0;
  double b = 0;
  double c = 0;
};

struct WedgeCorner {
  using GreyImage = CtbImageT<CtbGrayT<unsigned char>>;

  // The largest value of a single-precision float: the cost of a split with an empty side, and
  // every residual of a model whose apex has left the window.
  static constexpr double kEmptySideCost = 3.4028234663852886e38;

  const GreyImage* image = nullptr;  // last fitted on; not owned
  uint8_t r = 0;                     // window half-size, 1 to 127
  // The window: columns x0 to x1 and rows y0 to y1, 2r + 1 pixels each way.
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t x1 = 0;
  uint16_t y1 = 0;
  double x = 0;  // the apex
  double y = 0;
  CtbVect2<double> firstEdgePoint;   // where the edges leave the window
  CtbVect2<double> secondEdgePoint;
  CtbVect2<double> bisectorPoint;    // 10 pixels from the apex along the bisector
  WedgeLine firstEdgeLine;           // through the apex and the edge point
  WedgeLine secondEdgeLine;
  double orientation = 0;  // direction of the bisector, [0, 2 pi)
  double opening = 0;      // angle between the edges, [0, pi]
  // Intensity variance inside plus outside the wedge; -1.0 until a cost is computed.
  double cost = 0;
  double insideLevel = 0;   // mean intensities; -1.0 when a side is empty
  double outsideLevel = 0;
  double blur = 0;          // the kernel's s after a least-squares fit
  uint8_t failed = 0;       // 1 when the last fit could not start
  int imageWidth = 0;
  int imageHeight = 0;

  // Mode 0 border analysis; 1 then discrete descent of the apex; 2 then least-squares refinement;
  // 3 descent and refinement. Other modes act as 0. When the window of half-size r around (x, y)
  // does not fit inside the image (or r is not 1 to 127) only `failed` changes.
  void Fit(const GreyImage& image, double x, double y, int r, int mode);

  // The edge points, angles, lines and bisector point from the two strongest steps on the border.
  void AnalyseBorder();
  // The two-region cost and mean levels with the apex moved to (px, py), the edge points kept.
  void RegionCost(double px, double py, double& cost, double& insideLevel, double& outsideLevel) const;
  // Moves the apex to (px, py) when that point is in the window and lowers the cost.
  bool TryApex(int px, int py);
  // Moves the (integer) apex downhill one neighbour at a time until no neighbour lowers the cost,
  // then updates the derived data.
  void DescendApex();
  // Least-squares fit of the blurred-wedge model: apex, orientation, opening, blur and both levels.
  void Refine();
  // Edge points and lines from the apex, orientation and opening.
  void PlaceEdgePoints();
  // Opening and orientation from the apex and the edge points (which may change places).
  void UpdateEdgeAngles();
  void UpdateEdgeLines();
  void UpdateBisectorPoint();
};

// The share of a unit step that the blurred wedge {(u', w') : |w'| <= u' t} puts at (u, w), where u
// runs along the bisector from the apex and w across it; t = tan(opening / 2) and s is the kernel's
// blur. Evaluated exactly, as a sum of integrals of polynomials times exponentials. A negative t
// stands for the opening beyond pi and gives the wedge turned back on itself, so that an opening
// and orientation of (2 pi - opening, orientation + pi) describe the same model.
double BlurredWedge(double u, double w, double t, double s);

// The residual function of the least-squares refinement: for the record that WedgeCorner::Refine is
// fitting, column by column across its window and row by row within a column, model minus image
// intensity for the parameters x, y, orientation, opening, blur, inside level, outside level. Every
// residual is kEmptySideCost when the apex lies outside the window, or when no refinement is running.
int WedgeResidual(int m, int n, const double* parameters, double* residuals);
