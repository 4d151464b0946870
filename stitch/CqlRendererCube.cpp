#include "stitch/CqlRendererCube.h"

#include "stitch/CqlRenderingData.h"

namespace {

// The turn of each cube face (2 front, 3 right, 4 back, 5 left, 6 up, 7 down); any other value is
// the front.
CtbMatrix33 FaceTurn(int face) {
  switch (face) {
    case 3: return CtbMatrix33(0, 0, -1, 0, 1, 0, 1, 0, 0);
    case 4: return CtbMatrix33(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    case 5: return CtbMatrix33(0, 0, 1, 0, 1, 0, -1, 0, 0);
    case 6: return CtbMatrix33(1, 0, 0, 0, 0, 1, 0, -1, 0);
    case 7: return CtbMatrix33(1, 0, 0, 0, 0, -1, 0, 1, 0);
    default: return CtbMatrix33::Identity();
  }
}

}  // namespace

bool CqlRendererCube::Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) {
  if (request.projection != CqlRenderingData::kCube) return false;
  const CtbMatrix33 rotation = request.camera.rotation;
  const double focal = request.camera.focal;
  request.camera.rotation = FaceTurn(request.cubeFace) * rotation;
  request.camera.focal = request.width / 2;
  const bool rendered = CqlWarperPlane::RenderShots(mosaic, request, counter);
  request.camera.rotation = rotation;
  request.camera.focal = focal;
  return rendered;
}
