#pragma once
// The plane renderer: the request's output camera looks at a plane.
#include "stitch/CqlRenderer.h"
#include "stitch/CqlWarperPlane.h"

class CqlRendererPlane : public CqlRenderer, public virtual CqlWarperPlane {
public:
  bool Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) override;
};
