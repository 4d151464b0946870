#pragma once
// Harris corner detection: R = det(S) - 0.04 trace(S)^2 of the smoothed structure tensor S of
// Deriche-filtered derivatives (alpha 1), non-maximum suppression within a radius, and a search
// for the radius that yields about as many corners as the caller asked for.
//
// Where ours departs from the textbook detector:
//   - The response is computed in 512 x 512 tiles placed every 490 pixels; each tile contributes
//     only its inner part, 11 pixels in from its edges, so the recursive filters' edge effects never
//     reach the response and the working images stay small. The 11-pixel border of the image has no
//     response (0.0), and images smaller than 22 pixels either way have none at all.
//   - Suppression uses a window of 2r columns (one more to the right than to the left) by 2r + 1
//     rows, and equal responses do not suppress each other.
//   - The radius is searched by proportional steps from a density guess, then by interpolation
//     between the two radii that bracket the target, remembering the count of every radius tried.
//
// Corner ids come from a counter owned by the caller, taken in raster order, so that the ids of
// one run stay unique across images.
#include <memory>
#include <vector>

#include "geometry/CornerMap.h"
#include "geometry/DericheGreyFilter.h"
#include "image/CtbImage.h"

using HarrisGreyImage8 = CtbImageT<CtbGrayT<unsigned char>>;
using HarrisGreyImage16 = CtbImageT<CtbGrayT<unsigned short>>;
using HarrisResponseImage = CtbImageT<CtbGrayT<float>>;

// Work memory of the detector that a caller may keep from one image to the next (the response of the
// whole image, its tiles' work images and the filters' lanes), so that a run of detections on images
// of about one size neither allocates nor faults in fresh pages for them; one detection at a time.
// The detections that take one find the same corners as those that do not.
class HarrisTileCrops;
struct HarrisWorkspace {
  HarrisWorkspace();
  ~HarrisWorkspace();
  HarrisWorkspace(const HarrisWorkspace&) = delete;
  HarrisWorkspace& operator=(const HarrisWorkspace&) = delete;

  GreyFloatWork response;
  GreyFloatWork tiles;
  GreyFloatWork lanes;
  std::unique_ptr<HarrisTileCrops> crops;  // the tiles of 8-bit grey images
};

// Two sets of corners at two densities: `points` near targetCount corners and `finePoints` near
// fineTargetCount, the second search starting from the first one's radius with minCount and
// maxCount scaled by fineTargetCount / targetCount. Sub-pixel positions unless integerPositions.
void DetectHarrisCornerSets(const CtbImage& image, int targetCount, int fineTargetCount, int tolerancePercent,
                            int minCount, int maxCount, CornerMap& points, CornerMap& finePoints, int& nextId,
                            bool integerPositions, HarrisWorkspace* work = nullptr);

// Corners near targetCount in number; a negative tolerancePercent skips the radius search and uses
// `radius` as given. The radius used is left in `radius`. The response threshold is 0.0 when
// zeroThreshold, else 1.0.
void DetectHarrisCorners(const CtbImage& image, int targetCount, int tolerancePercent, int minCount,
                         int maxCount, int& radius, CornerMap& corners, int& nextId, bool integerPositions,
                         bool zeroThreshold, HarrisWorkspace* work = nullptr);

// The w x h rectangle at (x, y) as a new 8-bit grey image (from 8-bit grey, colour and RGBA
// sources) or 16-bit grey image (from 16-bit grey, 48-bit colour and 64-bit RGBA); null for a float
// source.
CtbImage* CropAsGrey(const CtbImage& image, int x, int y, int width, int height);

// The Harris response of one tile into `response`, which has the tile's size.
void ComputeHarrisResponse(const HarrisGreyImage8& tile, HarrisResponseImage& response);
void ComputeHarrisResponse(const HarrisGreyImage16& tile, HarrisResponseImage& response);

// The response of a whole image, computed tile by tile; 0.0 within 11 pixels of every edge. Null
// only when the image cannot be had.
HarrisResponseImage* ComputeHarrisResponseImage(const CtbImage& image);

// The number of maxima that CollectHarrisMaxima finds above `threshold` for each radius in turn,
// counted as the radius search counts them: by one detector, each count using what those before it
// learnt of the response.
std::vector<int> CountHarrisMaximaInTurn(const HarrisResponseImage& response, double threshold,
                                         const std::vector<int>& radii);

// Leaves in `radius` the suppression radius whose corner count comes nearest the target (see the
// .cpp for the search); true when that count is within tolerance of it.
bool FindSuppressionRadius(const HarrisResponseImage& response, int targetCount, int tolerancePercent,
                           int minCount, int maxCount, int& radius, bool zeroThreshold);

// Stores the local maxima above `threshold` within `radius` under consecutive ids from `nextId`
// (raster order), when `corners` is not null, and advances `nextId` by their number in any case.
void CollectHarrisMaxima(const HarrisResponseImage& response, CornerMap* corners, double threshold, int radius,
                         int& nextId, bool integerPositions);
