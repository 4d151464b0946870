#pragma once
// The one object through which the rest of the system drives the stitching engine. It joins, by
// inheritance, what a stitching job needs: the four renderers with their two warpers, the sharpening
// filterers, and the pyramid registration. It declares the progress sink and the shot-image source
// and implements neither: the class that finally inherits it supplies both, so the engine never sees
// the project, the image cache or the user interface. Every base derives virtually from the two
// interfaces, so a complete object holds one sink and one source.
//
// This part is the frame: dispatching render requests by projection, rendering followed by
// sharpening (whole or in tiles), the sharpening levels and the pyramid level count.
//
// Tiled renders size their grid from the render region as the driver aligns it (a crop that starts
// off the 20-pixel grid begins its region on the grid to its left), so the tiles always cover the
// whole crop; an area without pixels renders no tile and leaves the work counter as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbImageAlgoMCM.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/CtbVect3.h"
#include "image/CtbImageFilterer.h"
#include "stitch/CqlRendererCube.h"
#include "stitch/CqlRendererCylinder.h"
#include "stitch/CqlRendererPlane.h"
#include "stitch/CqlRendererSphere.h"
#include "stitch/CtbMosaic.h"
#include "stitch/StitchPointMaps.h"
#include "stitch/StitchStatus.h"

class CqlKeptShotPyramids;
class CqlShotCorrespondences;
struct HarrisWorkspace;

class CqlStitchingComputationBasic : public virtual CtbComputationProgress_Itf,
                                     public virtual CtbComputationImage_Itf,
                                     public CtbImageAlgoMCM,
                                     public CtbImageFilterer<CtbColor>,
                                     public CtbImageFilterer<CtbColor16>,
                                     public CtbImageFilterer<CtbRGBA>,
                                     public CtbImageFilterer<CtbRGBA16>,
                                     public CqlRendererPlane,
                                     public CqlRendererCube,
                                     public CqlRendererSphere,
                                     public CqlRendererCylinder {
public:
  // The shot area, 640 x 480 pixels, that the engine's limits in pixels are set for: the size the
  // reduced stitch works at.
  static constexpr double kWorkingArea = 640.0 * 480.0;
  // How many times the side of a width x height shot exceeds that of a shot of the working area: the
  // factor that keeps a limit in pixels standing for the same angle of view, or the same share of
  // the picture, on a larger shot. Never below 1: a shot of the working area or smaller keeps the
  // limits as they are set.
  static double WorkingSizeScale(int width, int height);

  // Focal lengths, in pixels of a shot of the working area, above and below which camera solving adds
  // a penalty: on a larger shot both grow with its WorkingSizeScale, and so does the penalty's unit.
  double maxFocal = 6000.0;
  double minFocal = 10.0;
  // What the alignment residuals add for a shot of width x height whose focal length lies outside
  // those bounds (0 within them).
  double FocalPenalty(double focal, int width, int height) const;

  ~CqlStitchingComputationBasic() override = default;

  // Called by the stitching of a whole mosaic after each progress report, with the same count.
  virtual void OnShotsStitched(int count);

  // The renderer of the request's projection prepares the marker deformation, unless the request
  // turns deformation off (then true at once). False for an unknown projection.
  bool PrepareDeformationByProjection(const CtbMosaic& mosaic, CqlRenderingData& request,
                                      const CqlMarkerLists& markers);
  // The native output size through the warper of the request's projection; false, sizes untouched,
  // for an unknown projection.
  bool GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                           int& height) override;
  // Renders through the renderer of the request's projection, then sharpens unless the request is
  // one tile. With a work counter only the work is counted.
  bool RenderAndFilter(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter);
  // Renders the output tile by tile (tile sides brought to multiples of 20), then sharpens the whole
  // output once. With a work counter and `sample`, a large output is predicted from every (K+1)-th
  // tile and the count scaled up; the count is kept in 64 bits and given back up to the largest int.
  bool RenderInTiles(const CtbMosaic& mosaic, CqlRenderingData& request, int tileWidth, int tileHeight,
                     int* counter, bool sample);
  // Sharpens the output image in place by the request's level (0 nothing, 1 to 3); with a counter
  // only counts the work. False for another level or an image that is not 8/16-bit colour.
  bool ApplySharpen(CqlRenderingData& request, int* counter);
  // Levels of the registration pyramid of a width x height shot, 1 to 6.
  static int ComputePyramidLevelCount(int width, int height);

  // --- Placing, registering and stitching shots ---
  //
  // Overlapping shots are registered against each other on grey pyramids (coarse corners at the
  // top level, fine corners at full resolution); the matched positions go into the match map under
  // the corners' ids, the two shots are linked and their groups joined. A shot that cannot be
  // registered can still be placed from its current camera on a grid of points. None of these
  // throws: running out of memory answers failure, with every shot image given back.

  // Overlap fraction (overlap area / the shot's own area) by shot id.
  using ShotOverlaps = std::map<int32_t, double>;

  // Lists (emptied first) every other shot that covers at least `minimumFraction` of the shot's
  // area, with its fraction; `overlapCount` counts every shot that overlaps it at all. Answers the
  // listed shot with the largest overlap (an earlier id wins unless a later one exceeds the best
  // whole-pixel area), or -1.
  int32_t FindOverlappingShots(const CtbMosaic& mosaic, int32_t shot, double minimumFraction,
                               ShotOverlaps& overlaps, int& overlapCount) const;
  // The area, in pixels of A, of the part of A's image that B's image covers; 0 when they do not
  // overlap. Sizes are (width, height).
  static double ComputeOverlapArea(const CtbCameraParameters& cameraA, const std::pair<double, double>& sizeA,
                                   const CtbCameraParameters& cameraB, const std::pair<double, double>& sizeB);
  // Detects the corners of a shot's grey image (converted to 8-bit grey when it is not) into its
  // coarse set (positions at the top level of a `levelCount` pyramid) and its fine set (full
  // resolution), each only when it is empty. Ids are taken from `nextId` (0 when null) and, for the
  // fine set, from `nextFineId` when given; both advance past the ids used. When the reduced image
  // yields fewer than 200 corners, the coarse set is the fine set scaled to the top level under the
  // same ids. False when the image cannot be reduced.
  // `work`, when given, is the corner detection's work memory (kept by the caller from shot to shot).
  bool PrepareShotFeatures(const CtbImage& grey, int32_t shot, int levelCount, ShotPointMap& coarse,
                           ShotPointMap& fine, int* nextId, int* nextFineId, HarrisWorkspace* work = nullptr);
  // Registers shot A into shot B from their current cameras: coarse points from A's top level
  // down, then the fine points at full resolution. On success B's matched positions go into
  // matches[B] under A's point ids and the two are linked. With `checkOnly` only a thinned coarse
  // registration is run and its score judged (nothing recorded). `radiusDivisor` sets the search
  // radius to max(A's width, height) / divisor; `relaxed` lowers the coarse match count needed.
  bool RegisterShotPair(CtbMosaic& mosaic, int32_t a, int32_t b, CtbPyramid& pyramidA, CtbPyramid& pyramidB,
                        double overlapFractionB, int mode, bool checkOnly, int radiusDivisor,
                        const ShotPointMap& coarseA, const ShotPointMap& fineA, MatchMap& matches, bool relaxed);
  // Links a shot to every shot that covers 10 % of it and is not yet linked with it, from the
  // current cameras alone: a 21 x 21 grid of new points (ids from `nextId`, which advances by 441)
  // goes into `points`, and their images in each partner into matches[partner]. Status 0, 2 (no
  // stitched shot, or the shot is absent), 3 (no overlap) or 4 (no overlap of 10 %).
  StitchStatus PlaceShot(CtbMosaic& mosaic, int32_t shot, ShotPointMap& points, MatchMap& matches, int* nextId);
  // Puts the shot and the partners into one group: that of the last grouped partner, or a new one;
  // every group met is renamed into it.
  void JoinGroups(CtbMosaic& mosaic, const std::set<int32_t>& partners, int32_t shot);
  // Registers a shot with the shots that cover 15 % of it and links it to those that register; with
  // `solve`, the shot's camera is then solved and, given all project points, every camera re-solved.
  // The first shot stitched with `solve` becomes the reference. `checkOnly` only tells whether the
  // shot would register. Status 0, 2, 3, 4 or 6; a failure leaves every camera as it was.
  StitchStatus StitchShot(CtbMosaic& mosaic, int32_t shot, bool checkOnly, bool solve, const ShotPointMap& coarse,
                          const ShotPointMap& fine, MatchMap& matches, const MatchMap* allPoints, bool relaxed);
  // Registers a shot with each of `partners` (each with its share of the shot in `overlaps`) from the
  // current cameras, and links those that register: their matched positions go into
  // matches[partner] under the shot's point ids. With `retryWider`, a pair that does not register
  // is tried once more with a ten times larger search radius. The results are taken in the order
  // given, the progress asked after each (and, with `firstBeforeAsking`, only after the first is
  // taken). Turns no camera; answers the partners that registered.
  std::set<int32_t> RegisterWithPartners(CtbMosaic& mosaic, int32_t shot, const std::vector<int32_t>& partners,
                                         const ShotOverlaps& overlaps, bool firstBeforeAsking, bool retryWider,
                                         const ShotPointMap& coarse, const ShotPointMap& fine, MatchMap& matches,
                                         bool relaxed);
  // Ordered pairs (a, b) of shots with a linked to b: each link counts twice.
  static int CountLinkedPairs(const CtbMosaic& mosaic);
  // Stitches every shot, placing those that cannot be registered. With `workCount`, only adds the
  // number of unlinked overlapping pairs to it and answers 0. Otherwise 0 done, 1 stopped through
  // the progress sink, 2 failed (a placement failed, or a whole pass could neither stitch nor place
  // any shot). `placed` receives the grid points of placed shots.
  int StitchAll(CtbMosaic& mosaic, const MatchMap& coarse, const MatchMap& fine, MatchMap& placed,
                MatchMap& matches, int* workCount);
  // Takes a stitched shot out: every link of it goes, it returns to group 0, and its former group
  // splits into its connected parts (the part of the smallest id keeps the number). False for an
  // absent or unstitched shot.
  bool UnstitchShot(CtbMosaic& mosaic, int32_t shot);

  // --- Camera solving and global adjustment ---
  //
  // Every camera of a stitch shares one centre, so solving means finding rotations (a rotation maps
  // world directions into the camera's axes) and, for the whole stitch, one focal length and one
  // radial distortion term. Pair rotations come from matched rays by the closed-form quaternion
  // fit of absolute orientation; several estimates of one rotation are averaged as sign-aligned quaternions.

  // Focal lengths (pixels) or distortion terms by shot id.
  using FocalMap = std::map<int32_t, double>;
  using DistortionMap = std::map<int32_t, double>;
  using RayList = std::vector<CtbVect3<double>>;

  // The rotation R with second[k] ~ R first[k] for unit rays. False, R untouched, for lists of
  // different lengths, fewer than two pairs, first rays all parallel, or a failed solve.
  static bool SolveRotationFromRays(const RayList& first, const RayList& second, CtbMatrix33& rotation);
  // Replaces the shot's rotation by the weighted mean of what its linked neighbours sharing 4 or
  // more points with `points` imply. False, nothing changed, when no neighbour shares that many.
  bool SolveCameraFromMatches(CtbMosaic& mosaic, int32_t shot, const ShotPointMap& points,
                              const MatchMap& matches);
  // Re-solves the rotations of one connected group (ids ascending) relative to its first shot, whose
  // rotation becomes `reference`. False, nothing written, when the solution collapses.
  bool SolveGroupRotations(CtbMosaic& mosaic, const std::vector<int32_t>& shots, const CtbMatrix33& reference,
                           const MatchMap& matches);
  // Re-solves every group, then turns each unstitched shot so that it keeps its apparent place next
  // to its nearest stitched (or already re-anchored) shot under the lens it had before. True when
  // every group was accepted.
  bool SolveAllRotations(CtbMosaic& mosaic, const FocalMap& previousFocals,
                         const DistortionMap& previousDistortions, const MatchMap& matches);
  // What solving every group's rotations depends on besides the mosaic's current rotations: each
  // group's turns relative to its first shot, which SolveAllRotations then puts after that shot's
  // rotation. They depend on the lens of every shot alone, so that the turns of several lenses can be
  // solved at once, each over correspondences of its own. `cameras` are the correspondences' shots'
  // (by position) with the lens in question; groups as the mosaic has them.
  struct GroupTurns {
    int group = 0;
    bool accepted = false;
    bool outOfMemory = false;  // the solve ran out of memory
    std::vector<CtbMatrix33> turns;
  };
  struct LensTurns {
    std::vector<GroupTurns> groups;  // ascending group number, group 0 left out
  };
  // SolveAllRotations, ApplyFocalDistortion and ComputeAlignmentResiduals over correspondences gathered
  // once from this mosaic's shots and links, for callers that solve many times. With `presolved`, the
  // groups' turns are taken from it (solved for the lens the call sets) instead of being solved.
  bool SolveAllRotations(CtbMosaic& mosaic, const FocalMap& previousFocals,
                         const DistortionMap& previousDistortions, CqlShotCorrespondences& correspondences,
                         const LensTurns* presolved = nullptr);
  bool ApplyFocalDistortion(CtbMosaic& mosaic, const FocalMap& focals, const DistortionMap& distortions,
                            CqlShotCorrespondences& correspondences, const LensTurns* presolved = nullptr);
  double ComputeAlignmentResiduals(const CtbMosaic& mosaic, std::vector<double>& residuals,
                                   CqlShotCorrespondences& correspondences) const;
  // The same for the given cameras of the correspondences' shots (by position) instead of the mosaic's.
  double ComputeAlignmentResiduals(const std::vector<CtbCameraParameters>& cameras, std::vector<double>& residuals,
                                   CqlShotCorrespondences& correspondences) const;
  // The groups' turns for the lens of `cameras`; solved.groups[k].outOfMemory ends the list where the
  // solve ran out of memory.
  static void SolveLensTurns(const CtbMosaic& mosaic, const std::vector<CtbCameraParameters>& cameras,
                             CqlShotCorrespondences& correspondences, LensTurns& solved);
  // Sets the given focal lengths and distortions and re-solves; on failure they are put back.
  bool ApplyFocalDistortion(CtbMosaic& mosaic, const FocalMap& focals, const DistortionMap& distortions,
                            const MatchMap& matches);
  // 7 when a focal length is below a 10 mm lens on a 24 mm frame (nothing changed), else 0 when
  // ApplyFocalDistortion succeeds, 2 when it fails.
  StitchStatus CheckFocal(CtbMosaic& mosaic, const FocalMap& focals, const DistortionMap& distortions,
                          const MatchMap& matches);
  // CheckFocal with one focal length and/or one distortion for every shot; 0 untouched when neither
  // is set or the mosaic is empty.
  StitchStatus SetCommonFocalDistortion(CtbMosaic& mosaic, bool setFocal, double focal, bool setDistortion,
                                        double distortion, const MatchMap& matches);
  // Per shot (ascending id), the summed gaps between the world rays of the correspondences of its
  // linked pairs, plus a penalty for a focal length outside [minFocal, maxFocal] (scaled to the
  // shot's size). Answers the root of the sum of their squares.
  double ComputeAlignmentResiduals(const CtbMosaic& mosaic, std::vector<double>& residuals,
                                   const MatchMap& matches) const;
  // Searches one common focal length and/or distortion minimising the residuals: 0 fitted, 2 no fit
  // (or neither flag set; every camera is then as it was), 7 the focal length was raised to the
  // 10 mm equivalent. Sets `adjusted` on 0; when it is set on entry the grid search skips its coarse
  // phase. The points of `heldOnly` (a placement's, made from the cameras alone) hold their shots in
  // every trial's rotations but are not scored: they would tell the search the lens they were made
  // with.
  StitchStatus AdjustMosaic(CtbMosaic& mosaic, bool searchFocal, bool searchDistortion, const MatchMap& matches,
                            bool& adjusted, const PointIdSet* heldOnly = nullptr);
  // The lens correction value in [0, 1.57) under which shot b registers best onto shot a, scored at
  // `pointsOfB` (b's corners; detected here when empty). -1.0 when stopped, or when a shot or its
  // image is missing or the two images differ in size.
  double CalibrateDistortionPair(CtbMosaic& mosaic, int32_t a, int32_t b, const ShotPointMap& pointsOfB);

  // --- Exposure equalisation ---

  // Measures a tone function from the shot towards each neighbour that covers 15 % of it and
  // stores the set as the shot's pair equalizations. `sampleStep` -1 samples the smallest overlap
  // at about 160 x 160 points. False when the shot is absent, an overlay of mode 2 or 3, its image
  // cannot be had, or the progress sink stopped the measurement (the old tables then stay).
  bool EqualizeShot(CtbMosaic& mosaic, int32_t shot, int sampleStep, int xMargin, int yMargin);

  // --- Render buffers ---

  // Frees the accumulation buffers that the renders keep from one render to the next (every warper
  // of the computation shares one set).
  void ReleaseRenderBuffers() override;
  // Bytes of those buffers now held.
  int64_t GetRenderBufferSize();

protected:
  CqlAccumulatorStore& GetAccumulatorStore() override;
  // While on (one run of the automatic stitch, in which the shot images do not change), the full
  // pyramids that StitchShot builds are kept through the cache (their grey levels, which the matching
  // reads as they are) for the shots placed after; off lets every one of them go.
  // Whether registrations must be borne out by nearly the whole of their fine fit (m_wholeFits).
  void RequireWholeFits(bool require) { m_wholeFits = require; }
  void KeepShotPyramids(bool keep);
  // While pyramids are kept: builds the full pyramids of the given shots (shot, level count) that are
  // not kept yet, over all cores, and keeps them, when they fit in half of what the cache's budget
  // leaves free (otherwise each is built when first needed, as without this call). The images are
  // acquired and given back on the calling thread. The kept pyramids are those StitchShot would build.
  void BuildShotPyramidsAhead(const std::vector<std::pair<int32_t, int>>& shots);
  // While pyramids are kept: keeps `pyramid`, built elsewhere from the shot's image as
  // BuildShotPyramidsAhead builds it, as the shot's full pyramid of `levelCount` levels, when it fits
  // in half of what the cache's budget leaves free; false (the pyramid dropped) otherwise.
  bool KeepShotPyramidAhead(int32_t shot, int levelCount, std::unique_ptr<CtbPyramid> pyramid);

private:
  // RegisterShotPair's registration on a registration object of the caller's (which is asked for
  // progress), leaving the mosaic alone: on success B's matched positions of A's fine points, in id
  // order, go into `positions` (none with `checkOnly`).
  static bool RegisterShotPairWith(CtbImageAlgoMCM& registration, const CtbMosaic& mosaic, int32_t a, int32_t b,
                                   CtbPyramid& pyramidA, CtbPyramid& pyramidB, double overlapFractionB, int mode,
                                   bool checkOnly, int radiusDivisor, const ShotPointMap& coarseA,
                                   const ShotPointMap& fineA, bool relaxed, bool wholeFits,
                                   std::vector<std::pair<int32_t, CtbVect2<double>>>& positions);
  // Whether StitchShot's registrations must be borne out by nearly the whole of their fine fit: one
  // whose last fit rejected more than one match for every five it kept, or whose kept matches
  // refine fewer than four in five, fails (a displacement that a repeating pattern bears out only in
  // part). The automatic stitch asks for it, its shots being placed from pairs' proposals alone; a
  // stitch from cameras the user gave keeps every registration that matched (the fit of a
  // homography rejects more across a strongly distorted lens).
  bool m_wholeFits = false;
  // The renderer of a projection code, or null.
  CqlRenderer* RendererFor(int projection);

  std::shared_ptr<CqlAccumulatorStore> m_renderBuffers = MakeAccumulatorStore();
  std::shared_ptr<CqlKeptShotPyramids> m_keptPyramids;
};

// The computation the kernels inherit beside the automatic one; the two share one basic computation.
class CqlStitchingComputationManual : public virtual CqlStitchingComputationBasic {
public:
  ~CqlStitchingComputationManual() override = default;
};
