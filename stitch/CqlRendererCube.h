#pragma once
// The cube-face renderer: the request's face turns the output camera onto that face, whose focal
// length makes it a 90-degree view; the camera is restored after the render, whatever its result.
#include "stitch/CqlRenderer.h"
#include "stitch/CqlWarperPlane.h"

class CqlRendererCube : public CqlRenderer, public virtual CqlWarperPlane {
public:
  bool Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) override;
};
