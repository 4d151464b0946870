/*
 * Hands plane requests to the plane warper and returns its answer; other projections get false.
 */
#include "stitch/CqlRendererPlane.h"

#include "stitch/CqlRenderingData.h"

bool CqlRendererPlane::Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  if (request.projection != CqlRenderingData::kPlane) return false;
  return CqlWarperPlane::RenderShots(mosaic, request, counter);
}
