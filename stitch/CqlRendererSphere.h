#pragma once
// The sphere renderer: longitude across, latitude down, a full turn.
#include "stitch/CqlRenderer.h"
#include "stitch/CqlWarperSphere.h"

class CqlRendererSphere : public CqlRenderer, public virtual CqlWarperSphere {
public:
  bool Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) override;
};
