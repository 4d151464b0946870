#pragma once
// Overlap geometry of two shots that share a projection centre: the homography between their
// pixels, the area of their common view, and the planar polygon routines behind them.
//
// The overlap is measured on the viewing sphere rather than in either image plane, so that shots
// turned far apart (even behind each other) are handled alike: A's view is the intersection of the
// four half-spaces bounded by the planes through the centre and its sides, B's outline (its corner
// rays) is clipped against them, and what is left is projected into A's image plane for its area.
// That is exact for pinhole views, whose sides are great circles.
// Lens distortion is not part of any of it.
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbMatrix33.h"

using PlanePoint = CtbVect2<double>;

// K_B R_B R_A^T K_A^-1: maps pixels of A onto pixels of B.
CtbMatrix33 PairHomography(const CtbCameraParameters& a, const CtbCameraParameters& b);

// With `testOnly`, whether the two images overlap at all (`area` is left alone). Otherwise writes
// the overlap's area in A's image plane (A's focal length as unit scale, that is pixels of A for a
// square-pixel camera) and answers whether it is positive. Sizes are (width, height).
bool ComputePairOverlap(const CtbCameraParameters& a, const PlanePoint& sizeA, const CtbCameraParameters& b,
                        const PlanePoint& sizeB, bool testOnly, double& area);

// Points on the sphere are (longitude, latitude) pairs as PanTiltFromDirection gives them.
// Moves every point whose longitude (x) lies more than pi from the reference's by a full turn
// towards it.
void UnwrapLongitudes(const PlanePoint& reference, PlanePoint* points, int count);

// The part of a polygon inside a convex quadrilateral (either orientation), as a polygon in `out`;
// answers its number of points. A degenerate quadrilateral keeps nothing.
int ClipToConvexQuad(const PlanePoint quad[4], const PlanePoint* polygon, int count, std::vector<PlanePoint>& out);

// |shoelace sum| / 2.
double PolygonArea(const PlanePoint* points, int count);

// Even-odd rule. An edge counts when the point's y lies in [lower end, upper end) of the edge and the
// point lies left of where the edge crosses that height, so a point level with a vertex is counted
// once.
bool PointInPolygon(const PlanePoint& point, const PlanePoint* polygon, int count);

// Area of the polygon's part inside [0, width] x [0, height].
double ClipAreaToRectangle(double width, double height, const PlanePoint* polygon, int count);

inline PlanePoint ScalePoint(const PlanePoint& p, double factor) { return PlanePoint(factor * p.x, factor * p.y); }
