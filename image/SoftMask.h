#pragma once
// Soft masks: a shot's 8-bit contour mask feathered outside its traced outline. Every mask pixel
// that is still 0 receives 255 times a Gaussian of its distance to the nearest contour segment, so
// the mask falls off smoothly instead of ending in a hard edge.
//
// Distances come from a vector distance transform: exact vectors to the nearest segment point are
// marked in a 5-pixel band along every segment, then propagated by a two-pass sequential Euclidean
// distance transform (each pass sweeps rows from neighbour rows, then left to right and right to
// left). Propagation runs only over the contours' bounding box widened by 3 sigma + 1 pixels, beyond
// which the Gaussian is practically 0 anyway; the distance image keeps its value outside that box.
//
// The module also draws polylines with a Gaussian brush (maximum compositing) and offers the line
// rasteriser and point-to-segment projection that the marking uses.
#include <cstdint>
#include <vector>

#include "core/CtbVect2.h"
#include "image/CtbImage.h"
#include "image/CtbImageFloat.h"

// A contour: integer points in drawing order, consecutive points joined by segments. The last point
// is not joined back to the first; a closed outline repeats its first point at its end.
using MaskContour = std::vector<CtbVect2<int32_t>>;
using MaskContourList = std::vector<MaskContour>;

// Feathers the mask in place; non-zero pixels are left as they are.
void BuildSoftMask(CtbImageT<CtbGrayT<unsigned char>>& mask, double sigma, const MaskContourList& contours);
void BuildSoftMask(CtbImageT<CtbGrayT<unsigned char>>& mask, double sigma, const MaskContour& contour);

// Writes the distance to the nearest segment into `distance` inside the contours' widened bounding
// box, clamped to the reference image's size. Pixels that no marked vector reaches get the largest
// float.
void ComputeContourDistanceMap(const CtbImage& reference, CtbImageFloat& distance, double sigma,
                               const MaskContourList& contours);
void ComputeContourDistanceMap(const CtbImage& reference, CtbImageFloat& distance, double sigma,
                               const MaskContour& contour);

// Marks, around every pixel of the segment AB within `halfWidth` pixels, the exact absolute vector
// components to the segment where they are shorter than the ones already held.
void MarkSegmentBand(CtbImageFloat& xVectors, CtbImageFloat& yVectors, int ax, int ay, int bx, int by,
                     int halfWidth);
// Propagates the vectors over the whole pair of images (one forward and one backward pass).
void SequentialDistanceTransform(CtbImageFloat& xVectors, CtbImageFloat& yVectors);
// Mask pixels of value 0 become the truncation of 255 times GaussianWeight(distance, sigma).
void ApplyGaussianFalloff(CtbImageT<CtbGrayT<unsigned char>>& mask, const CtbImageFloat& distance, double sigma);

// exp(-d^2 / (2 sigma^2)).
double GaussianWeight(double d, double sigma);
// Appends the pixels of the segment from (x0, y0) to (x1, y1), both ends included (Bresenham).
void RasterizeLine(int x0, int y0, int x1, int y1, std::vector<CtbVect2<int32_t>>& points);
// The point of segment AB nearest to P; A when the segment has no length.
CtbVect2<double> ProjectPointOnSegment(const CtbVect2<double>& a, const CtbVect2<double>& b,
                                       const CtbVect2<double>& p);
// Draws the polyline into the image with a Gaussian brush of radius 3 sigma, keeping the larger of
// the brush value and the pixel. A sigma that is not positive draws nothing.
void StampGaussianBrush(CtbImageT<CtbGrayT<unsigned char>>& image, double sigma, const MaskContour& contour);
