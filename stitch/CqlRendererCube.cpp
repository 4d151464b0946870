/*
 * Turns the request's camera onto one cube face, lets the plane warper render it, then puts the
 * camera back.
 */
#include "stitch/CqlRendererCube.h"

#include "geometry/CtbCubeFaces.h"
#include "stitch/CqlRenderingData.h"

bool CqlRendererCube::Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  if (request.projection != CqlRenderingData::kCube) return false;
  const CtbMatrix33 rotation = request.camera.rotation;
  const double focal = request.camera.focal;
  request.camera.rotation = cube_faces::FaceRotation(request.cubeFace) * rotation;
  // A 90-degree view needs half its width as focal: width 1000 gives 500.
  request.camera.focal = request.width / 2;
  const bool rendered = CqlWarperPlane::RenderShots(mosaic, request, counter);
  request.camera.rotation = rotation;
  request.camera.focal = focal;
  return rendered;
}
