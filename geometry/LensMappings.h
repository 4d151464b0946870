#pragma once
// Radial lens mappings and the searches that calibrate them from lines of points.
//
// Points are measured from the image centre in units of half the image diagonal. Three radial
// mappings move a point along its ray from the centre:
//   - SineToTangent (angle theta): a lens whose image radius grows like sin(phi) / sin(theta) for a
//     ray at angle phi is turned into a rectilinear one, where it grows like tan(phi) / tan(theta);
//     TangentToSine is its inverse. Both keep the radius 1 (the ray at theta) in place.
//   - ApplyRadialPolynomial (k): r' = k0 r + k1 r^3 + k2 r^5 + k3 r^7.
// The calibration traces points that should lie on straight lines and picks, by exhaustive search
// over a fixed grid, the angle or the polynomial that makes them straightest. Straightness is
// measured by the mean triangle area over every triple of points of a line, so it needs no line
// fit. The grids are stepped by repeated addition of 0.01, which fixes the number of candidates
// (145 angles; 90 x 100 x 100 x 100 polynomial combinations, of which only those that keep the
// radius 1 in place are scored).
//
// A point at the centre (r = 0) stays at the centre under every mapping; the ratio r' / r that moves
// the other points is not taken there.
#include <array>
#include <vector>

#include "geometry/CtbLensPoint.h"

using LensPointList = std::vector<CtbLensPoint>;
using LensLineSet = std::vector<LensPointList>;
// k0, k1, k2, k3: the coefficients of r, r^3, r^5 and r^7.
using RadialPolynomial = std::array<double, 4>;

// Below this angle the angle mappings leave points as they are (all six fields).
inline constexpr double kSmallestLensAngle = 0.0001;

// The point (made with powers) moved to radius tan(asin(r sin theta)) / tan(theta); the result has
// no powers. Points beyond the circle that the lens can image (r sin theta > 1) become not-a-number.
CtbLensPoint SineToTangent(const CtbLensPoint& point, double theta);
// The point (made with powers) moved to radius sin(atan(r tan theta)) / sin(theta), without powers.
CtbLensPoint TangentToSine(const CtbLensPoint& point, double theta);
// The point moved to radius k0 r + k1 r^3 + k2 r^5 + k3 r^7 from its stored powers, without powers.
CtbLensPoint ApplyRadialPolynomial(const CtbLensPoint& point, const RadialPolynomial& k);

// Twice the area of the triangle abc; zero when the points are collinear.
double TriangleDefect(const CtbLensPoint& a, const CtbLensPoint& b, const CtbLensPoint& c);
// Mean TriangleDefect over every triple of the list taken in list order; 0 below three points.
double MeanTriangleDefect(const LensPointList& points);
// Sum of MeanTriangleDefect over the lines; 0 for no lines.
double TotalStraightnessDefect(const LensLineSet& lines);

// The lens angle in [0, 1.44] for which SineToTangent makes the lines straightest, for an image of
// width x height pixels. The points must carry their powers.
double SearchFisheyeAngle(const LensLineSet& lines, int width, int height);
// The polynomial, with k0 + k1 + k2 + k3 = 1, that makes the lines straightest. The points must
// carry their powers.
RadialPolynomial SearchRadialPolynomial(const LensLineSet& lines);
// Squared distance between two polynomials, integrated over the radii 0 to 0.99 in steps of 0.01.
double PolynomialDistance(const RadialPolynomial& a, const RadialPolynomial& b);
// A polynomial practically equal to k (PolynomialDistance below 1e-5) with a smaller r^7 term, or k
// itself when the grid holds none.
RadialPolynomial SimplifyRadialPolynomial(const RadialPolynomial& k);
