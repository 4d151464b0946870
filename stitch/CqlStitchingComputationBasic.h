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
#include <vector>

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
  // Focal lengths (pixels) above and below which camera solving adds a penalty.
  double maxFocal = 6000.0;
  double minFocal = 10.0;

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
  // tile and the count scaled up.
  bool RenderInTiles(const CtbMosaic& mosaic, CqlRenderingData& request, int tileWidth, int tileHeight,
                     int* counter, bool sample);
  // Sharpens the output image in place by the request's level (0 nothing, 1 to 3); with a counter
  // only counts the work. False for another level or an image that is not 8/16-bit colour.
  bool ApplySharpen(CqlRenderingData& request, int* counter);
  // Levels of the registration pyramid of a width x height shot, 1 to 6.
  static int ComputePyramidLevelCount(int width, int height);

  // --- Placing, registering and stitching shots ---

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
  // linked pairs, plus a penalty for a focal length outside [minFocal, maxFocal]. Answers the root of
  // the sum of their squares.
  double ComputeAlignmentResiduals(const CtbMosaic& mosaic, std::vector<double>& residuals,
                                   const MatchMap& matches) const;
  // Searches one common focal length and/or distortion minimising the residuals: 0 fitted, 2 no fit
  // (or neither flag set), 7 the focal length was raised to the 10 mm equivalent. Sets `adjusted`
  // on 0; when it is set on entry the grid search skips its coarse phase.
  StitchStatus AdjustMosaic(CtbMosaic& mosaic, bool searchFocal, bool searchDistortion, const MatchMap& matches,
                            bool& adjusted);
  // The lens correction value in [0, 1.57) under which shot b registers best onto shot a, scored at
  // `pointsOfB` (b's corners; detected here when empty). -1.0 when stopped.
  double CalibrateDistortionPair(CtbMosaic& mosaic, int32_t a, int32_t b, const ShotPointMap& pointsOfB);

  // --- Exposure equalisation ---

private:
  // The renderer of a projection code, or null.
  CqlRenderer* RendererFor(int projection);
};

// The computation the kernels inherit beside the automatic one; the two share one basic computation.
class CqlStitchingComputationManual : public virtual CqlStitchingComputationBasic {
public:
  ~CqlStitchingComputationManual() override = default;
};
