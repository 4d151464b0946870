#pragma once
// The warper of the sphere and the cylinder: the output spans a full turn of longitude from its left
// edge to its right edge; rows run over latitude (sphere) or height on a cylinder whose circumference
// is the output width. A block whose corners fall inside a shot is warped by bilinear interpolation
// of its four source corners.
#include "stitch/CqlWarper.h"

class CqlWarperSphere : public CqlWarper {
public:
  bool GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                           int& height) override;
  // The transpose of the output camera's rotation.
  CtbMatrix33 GetOutputRotation(CtbMatrix33& rotation, const CqlRenderingData& request) override;
  // Always true: every shot may reach any region of a full turn.
  bool IntersectsRegion(double imageWidth, double imageHeight, const CtbDisto1Camera& output,
                        const CtbDisto1Camera& shot, int x0, int y0, int x1, int y1) override;
  // False for a projection other than the sphere or the cylinder, which has no direction.
  bool MapOutputToSource(double a, double b, const CtbDisto1Camera& shot, const CtbDisto1Camera& output,
                         const CqlRenderingData& request, const CtbMatrix33& rotation,
                         CtbVect2<double>& source) override;
  bool WarpBlock(const CtbVect2<double> outputCorners[4], const CtbVect2<double> sourceCorners[4],
                 const CtbVect2<double> deformedCorners[4], const CtbImage* image, const CtbImage* overlay,
                 const CqlAccumulators& target, const CtbIndexTableMap* equalization, float equalizationFactor,
                 int outputChannels, int outputBits, int blockX, int blockY, int x0, int y0, int x1, int y1,
                 int layerMode, const CtbGreyImage* mask) override;

protected:
  CqlProjection MakeProjection(const CqlRenderingData& request, const CtbDisto1Camera& output,
                               const CtbDisto1Camera& shot) override;
};
