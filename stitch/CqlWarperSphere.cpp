/*
 * Maps a sphere or cylinder output into a shot, by single points and by whole blocks. Points go
 * through a projection that turns output directions by the transposed camera rotation; blocks are
 * interpolated from source corners worked out beforehand, so no projection is evaluated in
 * WarpBlock.
 */
#include "stitch/CqlWarperSphere.h"

#include "stitch/CqlRenderingData.h"
#include "stitch/CqlWarpKernels.h"

bool CqlWarperSphere::GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                                          int& height) {
  return CqlWarper::GetNativeOutputSize(mosaic, request, width, height);
}

CtbMatrix33 CqlWarperSphere::GetOutputRotation(CtbMatrix33& rotation, const CqlRenderingData& request) {
  // For a rotation matrix the transpose is the inverse. MakeProjection derives the same matrix,
  // and the two must stay in step.
  rotation = request.camera.rotation.Transpose();
  return rotation;
}

bool CqlWarperSphere::IntersectsRegion(double, double, const CtbDisto1Camera&, const CtbDisto1Camera&, int, int,
                                       int, int) {
  return true;
}

bool CqlWarperSphere::MapOutputToSource(double a, double b, const CtbDisto1Camera& shot,
                                        const CtbDisto1Camera& output, const CqlRenderingData& request,
                                        const CtbMatrix33& rotation, CtbVect2<double>& source) {
  CqlProjection projection = MakeProjection(request, output, shot);
  // The caller's rotation replaces the one MakeProjection took from the request, so a point
  // follows the matrix passed in even if the two differ.
  projection.outputRotation = rotation;
  double sx = 0, sy = 0;
  if (!projection.Map(a, b, sx, sy)) return false;
  source = CtbVect2<double>(sx, sy);
  return true;
}

// Bilinear weights need no equation solved, so corners on a line are no special case here, unlike
// in the plane warper. Midway through a block with corners (10, 10), (30, 10), (30, 50) and (10,
// 50), the source point is their mean, (20, 30).
bool CqlWarperSphere::WarpBlock(const CtbVect2<double>[4], const CtbVect2<double>[4],
                                const CtbVect2<double> deformedCorners[4], const CtbImage* image,
                                const CtbImage* overlay, const CqlAccumulators& target,
                                const CtbIndexTableMap* equalization, float equalizationFactor, int outputChannels,
                                int outputBits, int blockX, int blockY, int x0, int y0, int x1, int y1,
                                int layerMode, const CtbGreyImage* mask) {
  // Without an image the block adds nothing, and that counts as success.
  if (image == nullptr) return true;
  const cqlwarp::ShotSource s =
      cqlwarp::SourceOf(image, overlay, equalization, equalizationFactor, outputChannels, outputBits, layerMode, mask);
  cqlwarp::DirectProgress progress(*this);
  cqlwarp::WarpBlockBilinear(s, deformedCorners, blockX, blockY, x0, y0, x1, y1, target, progress);
  return true;
}

CqlProjection CqlWarperSphere::MakeProjection(const CqlRenderingData& request, const CtbDisto1Camera&,
                                              const CtbDisto1Camera& shot) {
  CqlProjection p;
  // Any other projection becomes kNone, which makes MapOutputToSource return false instead of
  // treating the output as a cylinder.
  p.kind = request.projection == CqlRenderingData::kSphere     ? CqlProjection::kSphere
           : request.projection == CqlRenderingData::kCylinder ? CqlProjection::kCylinder
                                                               : CqlProjection::kNone;
  p.outputWidth = request.width;
  p.outputHeight = request.height;
  p.outputRotation = request.camera.rotation.Transpose();
  FillShotCamera(p, shot);
  return p;
}
