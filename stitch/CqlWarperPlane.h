#pragma once
// The warper of plane outputs (the plane projection and each cube face): an output pixel is a ray of
// the output camera, and a block whose corners fall inside a shot is warped through the homography of
// its four corners.
#include "stitch/CqlWarper.h"

class CqlWarperPlane : public CqlWarper {
public:
  bool GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                           int& height) override;
  // The identity: the plane's orientation lives in the output camera.
  CtbMatrix33 GetOutputRotation(CtbMatrix33& rotation, const CqlRenderingData& request) override;
  // The region's corners mapped into the shot by the homography between the cameras: the shot is
  // visited when at least two of the corners and edge crossings lie on the front side.
  bool IntersectsRegion(double imageWidth, double imageHeight, const CtbDisto1Camera& output,
                        const CtbDisto1Camera& shot, int x0, int y0, int x1, int y1) override;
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
