/*
 * Hands cylinder requests to the sphere warper and returns its answer; other projections get
 * false.
 */
#include "stitch/CqlRendererCylinder.h"

#include "stitch/CqlRenderingData.h"

bool CqlRendererCylinder::Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  if (request.projection != CqlRenderingData::kCylinder) return false;
  return CqlWarperSphere::RenderShots(mosaic, request, counter);
}
