/*
 * Locates a point of the first image in the second to a fraction of a pixel, by matching in the
 * first image's frame. RefinePointThroughHomography shifts the homography onto the prediction,
 * picks the colour or grey matcher by pixel type and passes both to RefineIn. RefineIn resamples
 * the second image into a square patch, starts the matcher at its centre and returns how far the
 * match moved. Resampling and the final mapping must use the same adjusted homography, because the
 * offset is measured in the frame it defines.
 */
#include "geometry/HomographyRefinement.h"

#include <cmath>
#include <memory>

#include "core/CtbVect2.h"
#include "geometry/CameraGeometry.h"
#include "geometry/PatchMatching.h"

namespace {

// The patch reaches this far beyond the template on every side: room for the search.
constexpr int kPatchBorder = 15;
constexpr int kSubPixelDivisions = 32;
// Neither extent may exceed kPatchBorder, or a shifted template would reach past the patch: at
// radius 7 the patch extends 22 pixels from its centre, and a shift of 10 needs 17.
constexpr int kColorSearchExtent = 10;
constexpr int kGraySearchExtent = 2;

// The (2R + 1) x (2R + 1) patch whose pixel (j + R, i + R) is image2 at H'(A + (j, i)).
template <class P>
std::unique_ptr<CtbImageT<P>> ResampleThroughHomography(const CtbImageT<P>& image2, const CtbMatrix33& h,
                                                         const float* pointA, int R) {
  auto patch = std::make_unique<CtbImageT<P>>(2 * R + 1, 2 * R + 1, true);
  if (patch->IsEmpty()) return nullptr;
  // A point that H' cannot map keeps the position mapped before it.
  CtbVect2<double> mapped(0, 0);
  for (int i = -R; i <= R; ++i) {
    P* row = patch->Row(i + R);
    for (int j = -R; j <= R; ++j) {
      ApplyHomography(h, CtbVect2<double>(double(pointA[0]) + j, double(pointA[1]) + i), mapped);
      row[j + R] = image2.GetPixelBilinear(mapped.x, mapped.y);
    }
  }
  return patch;
}

template <class P, class Match>
bool RefineIn(const CtbImageT<P>& image1, const CtbImageT<P>& image2, const CtbMatrix33& h, const float* pointA,
              int radius, int extent, float* offset, Match match) {
  // Radius 7 gives R = 22: a 45 x 45 patch with A at pixel (22, 22).
  const int R = radius + kPatchBorder;
  const std::unique_ptr<CtbImageT<P>> patch = ResampleThroughHomography(image2, h, pointA, R);
  if (!patch) return false;
  BlockMatchSettings settings;
  settings.subPixelDivisions = kSubPixelDivisions;
  settings.halfTop = settings.halfBottom = settings.halfRight = settings.halfLeft = radius;
  settings.extentTop = settings.extentBottom = settings.extentRight = settings.extentLeft = extent;
  settings.filter = false;
  float inPatch[2] = {float(R), float(R)};
  if (!match(image1, *patch, pointA, inPatch, settings)) return false;
  // The patch was sampled at A plus whole steps, so its centre stands for A with its fraction; a
  // match at 23.5 with R = 22 means an offset of 1.5.
  offset[0] = inPatch[0] - float(R);
  offset[1] = inPatch[1] - float(R);
  return true;
}

}  // namespace

bool RefinePointThroughHomography(const CtbImage& image1, const CtbImage& image2, const CtbMatrix33& h,
                                  const float* pointA, float* pointB, int radius) {
  if (radius < 0 || !std::isfinite(pointA[0]) || !std::isfinite(pointA[1])) return false;
  const double ax = pointA[0], ay = pointA[1];
  const double w = h.m[6] * ax + h.m[7] * ay + h.m[8];
  if (w == 0 || std::isnan(w)) return false;

  // H' = H with the third row added to the first two in the amounts that move H(A) onto B.
  CtbMatrix33 adjusted = h;
  // Adding dx times the third row raises the numerator by dx * w and leaves w alone, so every
  // mapped x moves by exactly dx: if H(A).x is 100 and B.x is 103, dx is 3.
  const double dx = pointB[0] - (h.m[0] * ax + h.m[1] * ay + h.m[2]) / w;
  const double dy = pointB[1] - (h.m[3] * ax + h.m[4] * ay + h.m[5]) / w;
  for (int k = 0; k < 3; ++k) {
    adjusted.m[k] += dx * h.m[6 + k];
    adjusted.m[3 + k] += dy * h.m[6 + k];
  }

  float offset[2];
  bool matched = false;
  if (image1.GetPixelType() == kPixelColor && image2.GetPixelType() == kPixelColor) {
    matched = RefineIn(static_cast<const CtbColorImage&>(image1), static_cast<const CtbColorImage&>(image2), adjusted,
                       pointA, radius, kColorSearchExtent, offset,
                       [](const CtbColorImage& a, const CtbColorImage& b, const float* pa, float* pb,
                          const BlockMatchSettings& s) { return MatchBlockColor(a, b, pa, pb, s); });
  } else if (image1.GetPixelType() == kPixelGray8 && image2.GetPixelType() == kPixelGray8) {
    matched = RefineIn(static_cast<const CtbGrayImage&>(image1), static_cast<const CtbGrayImage&>(image2), adjusted,
                       pointA, radius, kGraySearchExtent, offset,
                       [](const CtbGrayImage& a, const CtbGrayImage& b, const float* pa, float* pb,
                          const BlockMatchSettings& s) { return MatchBlockGray(a, b, pa, pb, s); });
  }
  // The offset is set only after a successful match, so it must not be read before this test;
  // mixed pixel types also end here.
  if (!matched) return false;

  CtbVect2<double> refined;
  if (!ApplyHomography(adjusted, CtbVect2<double>(ax + offset[0], ay + offset[1]), refined)) return false;
  if (!std::isfinite(refined.x) || !std::isfinite(refined.y)) return false;
  pointB[0] = float(refined.x);
  pointB[1] = float(refined.y);
  return true;
}

void ScalePointMap(PointMap& points, double factor) {
  for (auto& [id, point] : points) {
    point.x *= factor;
    point.y *= factor;
  }
}
