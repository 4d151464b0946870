#pragma once
// Matching points between two overlapping grey images by normalised cross-correlation, given a
// homography H that already maps the first image (A) roughly onto the second (B).
//
// For each point of A, the (2n+1)^2 window around it is compared with the windows of B, warped
// back into A's geometry through H, at every whole-pixel displacement within the search radius R;
// the displacement with the highest correlation above a minimum wins and its position is mapped
// into B. Where the search areas of a call overlap much, B is warped lazily into one cache per call,
// each pixel at most once, so that they share the work; otherwise each search warps its own area
// into a small image. Either way nothing of B is warped that no search reads.
//
// Also here: the correlation score of a homography at one point, with which pair registration
// grades its final result. Both work on grey values; colour images are converted or read as luma.
//
// Where ours departs: each image is read in its own size (a B of another size than A is matched,
// not read past its end), and any multi-channel image is converted to grey of its own depth.
#include <cstdint>

#include "core/CtbVect2.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/PointMap.h"
#include "image/CtbImage.h"

struct CtbCorrelationParameters {
  int32_t searchRadius;  // R: displacements from -R to R pixels in each direction
  int32_t halfWindow;    // n: windows of (2n+1) x (2n+1) pixels
  float minimumScore;    // a match needs a strictly higher correlation
};

struct CtbMatchStatistics {
  int32_t matched = 0;
  int32_t belowThreshold = 0;
  int32_t outside = 0;     // too near A's border, mapped away from B, or H reverses orientation there
  float meanScore = 0.0f;  // over the matched points; 0 when none matched
};

using CtbFloatImage = CtbImageT<CtbGrayT<float>>;
using CtbByteImage = CtbImageT<CtbGrayT<unsigned char>>;

// Cache values: not warped yet, and H(u, v) outside B.
inline constexpr float kWarpNotComputed = -10.0f;
inline constexpr float kWarpOutside = -20.0f;

// CorrelatePoint's answers.
enum CorrelationOutcome : int {
  kCorrelationMatched = 0,
  kCorrelationBelowThreshold = 1,
  kCorrelationOutside = 2,
};

// Matches every point of `pointsA` into B and writes the matched positions in B, under the same
// ids, into `matchesB` (emptied first). 8-bit and 16-bit colour (and RGBA) images are converted to
// grey of the same depth for the duration of the call. Null or empty images match nothing: every
// point counts as outside.
void MatchPointsByCorrelation(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                              CtbImage* imageA, CtbImage* imageB, const CtbCorrelationParameters& params,
                              PointMap& matchesB);
// The same on float images; the work behind the function above.
void MatchPointsInFloatImages(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                              const CtbFloatImage& imageA, const CtbFloatImage& imageB,
                              const CtbCorrelationParameters& params, PointMap& matchesB);
// The same on 8-bit grey images, read as they are: each byte is the float the copy above would hold,
// so the matches and scores are those of the float copies, without making them.
void MatchPointsInGreyImages(CtbMatchStatistics& result, const PointMap& pointsA, const CtbMatrix33& h,
                             const CtbByteImage& imageA, const CtbByteImage& imageB,
                             const CtbCorrelationParameters& params, PointMap& matchesB);

// The same with H the homography from a camera of the given camera's intrinsics and distortion,
// without rotation, to the given camera.
void MatchPointsByCorrelationFromCamera(CtbMatchStatistics& result, const PointMap& pointsA,
                                        const CtbDisto1Camera& camera, CtbImage* imageA, CtbImage* imageB,
                                        const CtbCorrelationParameters& params, PointMap& matchesB);
void MatchPointsInFloatImagesFromCamera(CtbMatchStatistics& result, const PointMap& pointsA,
                                        const CtbDisto1Camera& camera, const CtbFloatImage& imageA,
                                        const CtbFloatImage& imageB, const CtbCorrelationParameters& params,
                                        PointMap& matchesB);

// Searches the best displacement of one point. `cache` is the warp cache of the call (A's size
// enlarged by R on every side); `position` receives the matched position in B and `score` the best
// correlation (the minimum score when nothing exceeded it).
int CorrelatePoint(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbFloatImage& imageA,
                   const CtbFloatImage& imageB, CtbVect2<double>& position, CtbFloatImage& cache,
                   const CtbCorrelationParameters& params, double& score);

// Whether a search scores in full only the candidates that may hold its best correlation (on by
// default): the outcome, position and score are the same either way, only the time differs. Off,
// every candidate is scored in full (for tests that compare the two, and for measurements).
void SetCorrelationScreening(bool screened);

// Warps B into the cache over columns firstColumn..lastColumn and rows firstRow..lastRow of A's
// geometry (inclusive), cache pixel (u + border, v + border), skipping pixels already warped.
// Positions that map outside B, or onto its last row or column, get kWarpOutside. Pixels outside
// the cache are left alone.
void FillWarpCache(CtbFloatImage& cache, const CtbFloatImage& imageB, int firstColumn, int firstRow,
                   int lastColumn, int lastRow, const CtbMatrix33& h, int border);

// Refines, to a fraction of a pixel, the displacement t (in A's pixels) that makes the window of
// A around the point (its (2n+1)^2 whole pixels around the rounded position) look like B at
// H(u + t), allowing a gain and an offset of the grey values: a Gauss-Newton fit, B sampled by
// cubic convolution. Starts from `displacement` and leaves the result there; false, with the
// displacement untouched, when the window or the samples it needs leave an image, the window is
// flat, or the fit moves more than a pixel from where it started.
bool RefineDisplacement(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbFloatImage& imageA,
                        const CtbFloatImage& imageB, int halfWindow, CtbVect2<double>& displacement);
// The same on 8-bit grey images (the result of their float copies).
bool RefineDisplacement(const CtbVect2<double>& point, const CtbMatrix33& h, const CtbByteImage& imageA,
                        const CtbByteImage& imageB, int halfWindow, CtbVect2<double>& displacement);

// Whether H keeps the orientation of the unit triangle at the point (mapped area strictly positive).
bool PreservesOrientationAt(const CtbVect2<double>& point, const CtbMatrix33& h);

// (1 + c) / 2 for the correlation c of the (2r+1)^2 samples of A around the point (rounded
// positions) and those of B at their rounded images under H; 0 when any sample lies outside an
// image. Flat neighbourhoods have their variance floored, so they score 0.5.
double CorrelationScoreAtPoint(const CtbMatrix33& h, CtbImage* imageA, CtbImage* imageB, const CtbVect2<double>& point,
                               int r);

// The grey value of a pixel: one channel as it is, three channels (8 or 16 bits) as the luma
// 0.299 R + 0.587 G + 0.114 B. False outside the image; other layouts leave *value untouched.
bool GetPixelAsDouble(CtbImage* image, int x, int y, double* value);

// Mean and population variance (mean of squares minus squared mean) of a range of doubles.
void ComputeMeanAndVariance(const double* first, const double* last, double* mean, double* variance);
