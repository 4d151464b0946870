#pragma once
// The search for the focal length and radial distortion shared by every shot of a mosaic. Each trial
// sets the values on every shot, re-solves all rotations and scores how well the cameras explain the
// correspondences (the per-shot alignment residuals). The search is a Levenberg-Marquardt
// minimisation with forward differences; when that gives no plausible lens, a coarse grid and then a
// fine grid around the best trial. It ends by refusing a lens shorter than 10 mm on a 24 mm frame.
//
// Both searches score a trial by what a user would measure at the seams: each correspondence's
// reprojection error in pixels (how far its two pixels must move for their rays to meet), summed per
// shot and taken in pixels of a shot of the working area, with the computation's penalty for a focal
// length beyond its bounds. That measure favours no lens. The gaps between the rays, angles, shrink
// as the lens grows for the same error in pixels, and pulled every search towards the longest lens
// the bounds allow (views narrower than about 20 degrees ran off to the bound); those gaps times each
// trial's own focal length shrink as the lens shortens, a pixel off the middle of the picture
// spanning a smaller angle the wider the view, and pulled rows with mismatched points wide. The grid's
// score is the sum of the per-shot residuals the minimiser takes.
//
// With the lens centre searched as well, a fitted lens is refined once more with the principal point
// shared by every shot of the first shot's size (shots of another size keep theirs): the point
// starts where the first shot has it and moves only when the shots tell it. The refinement is kept
// when it leaves at most half of the fitted lens's residuals (the sum of their squares) and stays
// within a plausible distance of the image's middle: where the shots cannot tell the point, moving
// it gains a hair. When those shots did not share one point (a shot placed since the last
// adjustment starts with it in the middle), the one that fits best is given to all of them within
// that distance, whatever it gains. Otherwise the principal points and the fitted lens are put back. Too few stitched shots to tell
// it (fewer than the parameters and two more) leave it where it is.
//
// A trial whose camera solve fails scores a fixed large residual on every shot, so that it can never
// look like the best fit, whatever the trial values are. The grid searches take a trial as their best
// only when its solve succeeded, and a search that fell back to its starting values reports failure.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbVect2.h"
#include "geometry/CtbVect3.h"
#include "stitch/CqlShotCorrespondences.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/StitchPointMaps.h"
#include "stitch/StitchStatus.h"

class CtbMatrix33;
class CtbMosaic;

// A shot's lens as the search scores its pixels: d = (pixel - principal point) / (fx, fy), and the
// ray along (s d, 1) with s = 1 + k |d|^2.
struct LensSearchLens {
  double cx = 0, cy = 0, fx = 1, fy = 1, k = 0;
};

// The reprojection error in pixels of one correspondence, to the first order: how far its two pixels
// must move, together, for their rays to meet, each pixel's move weighed alike. Pixel `a` of the
// first shot with its unit ray `u` in that camera's axes, pixel `b` of the second with `v` in its
// own; `turn` carries the second camera's axes into the first's.
double ReprojectionError(const LensSearchLens& lensA, const CtbVect2<double>& a, const CtbVect3<double>& u,
                         const LensSearchLens& lensB, const CtbVect2<double>& b, const CtbVect3<double>& v,
                         const CtbMatrix33& turn);

// What that error takes of one point under its shot's lens, whichever correspondence it is in: how
// the point of its ray's plane moves with the pixel (2 x 2, row major), and how far each column of
// that move runs along its unit ray. A shot's points meet several correspondences, and every term
// costs divisions.
struct LensPointTerms {
  double plane[4];
  double along[2];
};
// The widest vectors, in doubles, that the two functions below can use on this processor: 4, 2 or 1.
int LensSearchWidestLanes();
// The terms of `count` points with their unit rays.
void LensPointTermsInLanes(const LensSearchLens& lens, const CtbVect2<double>* pixels, const CtbVect3<double>* rays,
                           size_t count, LensPointTerms* terms, int lanes = LensSearchWidestLanes());
// ReprojectionError of `count` correspondences, point firstPoints[i] of the first shot with
// secondPoints[i] of the second, from their rays and terms. Both of these work `lanes` points at a
// time in the processor's vectors (at most LensSearchWidestLanes()): the same operations in the same
// order on each, so the same errors bit for bit at every width.
void ReprojectionErrorsInLanes(const CtbVect3<double>* raysA, const LensPointTerms* termsA, const uint32_t* firstPoints,
                               const CtbVect3<double>* raysB, const LensPointTerms* termsB,
                               const uint32_t* secondPoints, size_t count, const CtbMatrix33& turn, double* errors,
                               int lanes = LensSearchWidestLanes());

class CqlLensSearch {
public:
  // Residual of every shot when a trial's camera solve fails.
  static constexpr double kFailedSolveResidual = 1e12;

  // `heldOnly`: points of the matches that hold shots together without telling anything of the lens
  // (CqlShotCorrespondences); they solve the rotations of every trial and are not scored.
  void Init(CqlStitchingComputationBasic* computation, CtbMosaic* mosaic, const MatchMap* matches,
            const PointIdSet* heldOnly = nullptr);
  // 0 fitted and applied; 2 no acceptable lens (the starting values applied again); 7 the fitted
  // focal length was below the 10 mm equivalent and was raised to it. `fineOnly` skips the coarse
  // grid.
  StitchStatus Run(bool fineOnly);
  // Puts the lens on every shot and solves the rotations through it, as a trial does; false when the
  // solve failed.
  bool ApplyLens(double focal, double distortion);
  // Minimises the residuals from the given lens; true when the result is plausible (the cameras are
  // then solved with it).
  bool Minimize(double focal, double distortion);
  // Grid search from the given lens; true when a plausible best trial was found and applied.
  bool GridSearch(double focal, double distortion, bool fineOnly);
  // Refines the fitted lens together with the shared principal point (see above); true when the
  // principal point moved. Either way the cameras are left solved.
  bool RefinePrincipalPoint();
  // The residual function of both searches (m residuals, one per shot; n = 1 or 2 parameters: the
  // focal length when searched, then the distortion when searched). It works on the search that
  // Run declared current on this thread.
  static int Evaluate(int m, int n, const double* parameters, double* residuals);
  // The same for several parameter vectors, with the results that evaluating them one after another
  // gives (the cameras left as the last one leaves them). Each trial's rotations are what its lens
  // alone gives, put after the rotations the trial before it left: the lens parts are solved at once
  // over all cores, the rotations put in place one trial after another, and the residuals scored at
  // once again.
  static int EvaluateMany(int m, int n, int count, const double* const* parameters, double* const* residuals);
  // Puts every camera back as the first `kept` trials of the last EvaluateMany left them (0: as they
  // were before it), as though its later trials had never been evaluated.
  static int RewindMany(int kept);

  // Relative parameter tolerance of the minimiser; negative for its default.
  double tolerance = -1.0;
  // Residual evaluations of the minimiser; negative for its default, 200 (n + 1), which is the only
  // limit the driver offers.
  int evaluationLimit = -1;
  bool searchFocal = false;
  bool searchDistortion = false;
  bool searchPrincipalPoint = false;
  // The minimiser's difference columns evaluated at once (EvaluateMany); false evaluates them one
  // after another, which gives the same cameras.
  bool columnsAtOnce = true;
  // With the columns at once, for searches of at most this many parameters: each step the minimiser
  // tries is evaluated together with the columns at its point, which it asks for next when it takes
  // the step (one round of trials per step instead of two; the columns of a step it turns down are
  // dropped). The same cameras either way. Init sets it to one less than the pool's threads, so that
  // a round's trials still run side by side: with fewer threads the extra round costs less than the
  // columns evaluated in vain.
  int stepsWithColumnsUpTo = 0;

private:
  // Sets the trial lens on every shot (searched values only), solves, and fills one residual per
  // shot. False when the solve failed (the residuals then hold the failure value).
  bool Trial(double focal, double distortion, std::vector<double>& residuals);
  // The minimiser over Evaluate and, as the flags ask, EvaluateMany and RewindMany.
  bool Solve(int m, int n, double* x, double* residuals);
  // Notes every shot's camera as camerasAfterTrial_[index].
  void NoteCameras(size_t index);
  // Sets the trial lens and solves (with the groups' turns of `presolved` when given); false when the
  // solve failed.
  bool ApplyTrial(double focal, double distortion, const CqlStitchingComputationBasic::LensTurns* presolved);
  void EvaluatePoints(int m, int n, int count, const double* const* parameters, double* const* residuals);
  // A trial principal point (in half image sizes from the corner) on one shot's camera, when the shot
  // has the size whose centre is searched.
  void PutPrincipalPoint(int32_t id, CtbCameraParameters& camera, double x, double y) const;
  // The trial values of a parameter vector.
  void Unpack(const double* parameters, double& focal, double& distortion) const;
  int ParameterCount() const {
    return (searchFocal ? 1 : 0) + (searchDistortion ? 1 : 0) + (centreSearched_ ? 2 : 0);
  }
  // Puts the principal point (in halves of the image's width and height, from its top left corner:
  // 1 is the middle) on every shot of the first shot's size.
  void SetPrincipalPoint(double x, double y);
  bool Plausible(double focal, double distortion, double startFocal) const;
  // Per shot (by position), the reprojection errors of its correspondences in pixels of a shot of
  // the working area, summed, with the computation's penalty for a focal length beyond its bounds.
  void Residuals(const std::vector<CtbCameraParameters>& cameras, CqlShotCorrespondences& correspondences,
                 std::vector<double>& residuals) const;
  // Whether a fitted focal length lies within the bounds of a plausible lens (for the first shot's size).
  bool FocalWithinBounds(double focal) const;
  // The correspondences of the mosaic's linked pairs, gathered at the first trial of a run.
  CqlShotCorrespondences& Correspondences();

  CqlStitchingComputationBasic* computation_ = nullptr;
  CtbMosaic* mosaic_ = nullptr;
  const MatchMap* matches_ = nullptr;
  const PointIdSet* heldOnly_ = nullptr;
  std::unique_ptr<CqlShotCorrespondences> correspondences_;
  // Copies of them with rays of their own, one per trial evaluated at once.
  std::vector<std::unique_ptr<CqlShotCorrespondences>> trialCorrespondences_;
  // Every shot's camera (in the mosaic's order) before the last EvaluateMany and after each of its
  // trials, for RewindMany.
  std::vector<std::vector<CtbCameraParameters>> camerasAfterTrial_;
  // The lens of the first shot when the search began.
  double startFocal_ = 0;
  double startDistortion_ = 0;
  // The first shot's WorkingSizeScale: the factor on the lens bounds, which are set in pixels of a
  // shot of the working area.
  double focalScale_ = 1;
  // While the principal point is refined: the parameter vector ends with it, and the size of the
  // shots that share it.
  bool centreSearched_ = false;
  int centreWidth_ = 0;
  int centreHeight_ = 0;
};
