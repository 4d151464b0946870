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
#include "geometry/CtbImageAlgoMCM.h"
#include "image/CtbImageFilterer.h"
#include "stitch/CqlRendererCube.h"
#include "stitch/CqlRendererCylinder.h"
#include "stitch/CqlRendererPlane.h"
#include "stitch/CqlRendererSphere.h"
#include "stitch/StitchPointMaps.h"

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
