#pragma once
// Coarse-to-fine registration of two overlapping images, the grading of a lens angle by how well it
// lets a pair register, and the corner-mask check with which a candidate homography between two
// images is accepted or rejected.
//
// RegisterPair refines a rough homography H from the first image into the second down a pair of
// grey pyramids: at each level the points of the first image are matched into the second by
// correlation through H, a homography is fitted to the matches by least median of squares and
// carried to the next finer level; at full resolution the result is graded by the mean
// correlation of the points under it.
//
// Where ours departs from a textbook coarse-to-fine scheme:
//   - modes 1 and 2 match and fit twice per level, the second time with a narrow search around
//     the first fit's prediction; mode 2 stops after the coarsest level and only scales H to full
//     resolution; mode 0 matches once (at the first level) and refits the same correspondences at
//     every level;
//   - a failed fit is not a failure: its identity homography is carried on, and the correlation
//     checks decide;
//   - the progress sink is asked between steps, but its answers do not stop a registration.
#include <span>
#include <vector>

#include "core/CtbComputationProgress_Itf.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/ImageMatching.h"
#include "geometry/PointMap.h"
#include "image/CtbImage.h"
#include "image/CtbPyramid.h"

// Decides after each matching whether the registration may go on; `user` is the caller's value.
using CtbMatchAcceptance = bool (*)(const CtbMatchStatistics& statistics, double user);

class CtbImageAlgoMCM : public virtual CtbComputationProgress_Itf {
 public:
  // The answer of a registration that failed.
  static constexpr double kRegistrationFailed = -2.0;

  // Refines H (from `first` into `second`) over levels levelCount - 1 down to 0. On entry H and
  // both maps are in pixels of level levelCount - 1; H leaves in pixels of level 0, and so does
  // the second map when `keepMatches` (it then holds the last matches that survived the fit;
  // otherwise it is left alone). A second map with 4 or more points skips the first matching.
  // `params` (or null for {5, 5, 0.7}) holds the search radius in level-0 pixels for the first
  // level. Returns the mean correlation score (0 to 1) of the final H at level 0, or -2 when a
  // matching scored below the minimum, `accept` refused one, or 6 or fewer points could be scored.
  // Pyramids with fewer levels than asked for fail at once.
  double RegisterPair(CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second, const PointMap& a, PointMap& b,
                      const CtbCorrelationParameters* params, CtbMatchAcceptance accept, double user, int mode,
                      bool keepMatches, int levelCount);

  // How well a lens angle straightens a pair of shots of the same size: both are remapped from a
  // sine lens of that angle into rectilinear pictures about 400 pixels long, and the points of Q
  // are registered into P twice through H (from Q into P, full size) on a stand-alone object.
  // Returns (inliers - rejected) / (RMS residual + 1) of the last fit, larger for a better angle,
  // or -1 when this object's progress sink asks to stop.
  double RegisterLensPair(const CtbImageT<CtbGrayT<unsigned char>>& p, const CtbImageT<CtbGrayT<unsigned char>>& q,
                          const CtbMatrix33& h, double lensAngle, const PointMap& points);
  // The working size of RegisterLensPair for a W x H image: the longer side about 400 pixels.
  static void LensWorkingSize(int width, int height, int& workingWidth, int& workingHeight);

  // Statistics of the last fit of the last registration: 0, 0 and 1000.0 until one was made.
  int inlierCount = 0;
  int rejectedCount = 0;
  double rmsResidual = 1000.0;

  // The parameters of the first matching at level l of c: the caller's (radius brought from
  // level-0 pixels to level l, radius and half window at least 5) at the first level, else
  // {5, 5, 0.7}.
  static CtbCorrelationParameters LevelParameters(const CtbCorrelationParameters* params, int l, int c);

 private:
  // Matches a into b through H at level l; false when the matching does not pass.
  bool MatchAtLevel(const CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second, int l, const PointMap& a,
                    PointMap& b, const CtbCorrelationParameters& params, CtbMatchAcceptance accept, double user);
  // Fits a homography to the pairs of a and b (classifying at level 0) into H and the statistics.
  void FitLevel(CtbMatrix33& h, const PointMap& a, PointMap& b, int sampleCount, int threshold, bool classify);
  // The mean correlation score of H over the points of a at level 0; -2 for 6 or fewer points.
  static double ScoreAtFullResolution(const CtbMatrix33& h, CtbPyramid& first, CtbPyramid& second,
                                      const PointMap& a);
};

// A registration component on its own: its progress sink always lets the work go on.
class CtbImageAlgoMCM_Impl : public CtbImageAlgoMCM, public CtbComputationProgressNone {};

// The squared transfer error, in square pixels, from which a match is an outlier when fitting at a
// level of the given size: 9, grown in proportion to the area beyond 800 x 600 pixels.
int RegistrationFitThreshold(int width, int height);

// Scales a homography between images `factor` times smaller to one between the full-size images
// (h13 and h23 multiplied, h31 and h32 divided by the factor).
void ScaleHomographyUp(CtbMatrix33& h, double factor);

// Finds the corners of a grey image (suppression radius 5, every positive response, ids from 0)
// into `points` and sets to 255 the 11 x 11 square of `mask` centred on each; squares are clipped
// to the mask.
void MarkHarrisCorners(const CtbImage& image, PointMap& points, CtbImageT<CtbGrayT<unsigned char>>& mask);

// Maps every point through H, truncates the position toward zero and counts the points that land
// inside the mask (`inside`) and, of those, the ones on a non-zero mask pixel (`marked`).
void CountMarkedProjections(const PointMap& points, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                            const CtbMatrix33& h, int& inside, int& marked);
// The same count over points held in an array, for callers that check many homographies against
// one point set.
void CountMarkedProjections(std::span<const CtbVect2<double>> points, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                            const CtbMatrix33& h, int& inside, int& marked);
// Whether, with the counts above over the points (x[k], y[k]), k < n, at least `fewestMarked` land on
// a marked pixel and no more than twice as many land inside the mask as on a marked pixel. The
// points are mapped a block at a time, and the count stops as soon as the rest cannot change the
// answer.
bool ProjectionsMostlyMarked(const double* x, const double* y, int n, const CtbImageT<CtbGrayT<unsigned char>>& mask,
                             const CtbMatrix33& h, int fewestMarked);

// The marked (non-zero) pixels of a mask, one byte each (1 marked, 0 not), row after row, and one
// unmarked byte past the last pixel: the form in which a mask that many homographies are checked
// against is read. A mask of 2^31 pixels or more is refused (std::length_error).
class MarkedPixels {
 public:
  explicit MarkedPixels(const CtbImageT<CtbGrayT<unsigned char>>& mask);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixel (x, y) at x + y * Width(); Width() * Height() is the unmarked byte past them.
  const unsigned char* Bytes() const { return bytes_.data(); }

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> bytes_;
};

// ProjectionsMostlyMarked over the marked pixels of a mask; the same answer.
bool ProjectionsMostlyMarked(const double* x, const double* y, int n, const MarkedPixels& mask, const CtbMatrix33& h,
                             int fewestMarked);
