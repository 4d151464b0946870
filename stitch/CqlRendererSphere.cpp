/*
 * Hands sphere requests to the sphere warper and returns its answer; other projections get false.
 */
#include "stitch/CqlRendererSphere.h"

#include "stitch/CqlRenderingData.h"

bool CqlRendererSphere::Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  if (request.projection != CqlRenderingData::kSphere) return false;
  return CqlWarperSphere::RenderShots(mosaic, request, counter);
}
