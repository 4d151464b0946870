#pragma once
// The cylinder renderer: a full turn across, height on a cylinder whose circumference is the output width.
#include "stitch/CqlRenderer.h"
#include "stitch/CqlWarperSphere.h"

class CqlRendererCylinder : public CqlRenderer, public virtual CqlWarperSphere {
public:
  bool Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) override;
};
