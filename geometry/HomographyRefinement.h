#pragma once
// Refinement of a corresponding point through a homography. Given a homography H from a first
// image onto a second and a pair of points, A in the first image and a predicted B in the second,
// H is adjusted so that it carries A exactly onto B; the second image is resampled around B into
// the frame of the first image, and A's neighbourhood is block-matched inside that patch. Matching
// in the first image's frame keeps the template and the patch alike even where H rotates or
// scales.
//
// The offset found in the patch lies in the first image's frame; it is carried back into the
// second image through the adjusted homography (B = H'(A + offset)) rather than added to B
// unchanged, which would be right only where H is locally a pure translation.
#include "geometry/CtbMatrix33.h"
#include "geometry/PointMap.h"
#include "image/CtbImage.h"

// pointB holds the prediction on entry and the refined point on success. Both images 8-bit colour
// or both 8-bit grey; the template reaches `radius` pixels from A on every side. False, with
// pointB unchanged, for other pixel types, a homography that cannot map A (or the refined point),
// or a failed match.
bool RefinePointThroughHomography(const CtbImage& image1, const CtbImage& image2, const CtbMatrix33& h,
                                  const float* pointA, float* pointB, int radius);

// Multiplies x and y of every point by the factor.
void ScalePointMap(PointMap& points, double factor);
