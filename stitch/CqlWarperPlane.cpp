/*
 * Maps a flat output into a shot, by single points and by whole blocks. Points go through a
 * projection built from the request and both cameras; blocks go through a homography solved from
 * their corners, which the warp kernel applies while adding to the accumulators. The output's
 * orientation enters through the output camera alone, so the rotation handed around is the
 * identity.
 */
#include "stitch/CqlWarperPlane.h"

#include "geometry/CameraGeometry.h"
#include "geometry/CtbImageLMSHomog.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlWarpKernels.h"

bool CqlWarperPlane::GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                                         int& height) {
  return CqlWarper::GetNativeOutputSize(mosaic, request, width, height);
}

CtbMatrix33 CqlWarperPlane::GetOutputRotation(CtbMatrix33& rotation, const CqlRenderingData&) {
  rotation = CtbMatrix33::Identity();
  return rotation;
}

// Counts the vertices left when the region is clipped to z >= 0. This tells front from behind
// only; a shot that passes may still miss the region.
bool CqlWarperPlane::IntersectsRegion(double, double, const CtbDisto1Camera& output, const CtbDisto1Camera& shot,
                                      int x0, int y0, int x1, int y1) {
  const CtbMatrix33 h = HomographyBetweenCameras(output, shot);
  const double cx[4] = {double(x0), double(x1), double(x1), double(x0)};
  const double cy[4] = {double(y0), double(y0), double(y1), double(y1)};
  double z[4];
  // The third row of the homography gives the homogeneous divisor, whose sign tells the side a
  // corner lies on.
  for (int i = 0; i < 4; ++i) z[i] = h.m[6] * cx[i] + h.m[7] * cy[i] + h.m[8];
  int kept = 0;
  for (int i = 0; i < 4; ++i) {
    const double a = z[i], b = z[(i + 1) % 4];
    if (a >= 0) ++kept;
    // A corner at exactly 0 is counted above, so it is no crossing here. Depths 1, -1, -1, -1 give
    // one corner and two crossings, 3 in all; 0, -1, -1, -1 give 1, a mere touch, and the shot is
    // skipped.
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) ++kept;
  }
  return kept >= 2;
}

bool CqlWarperPlane::MapOutputToSource(double a, double b, const CtbDisto1Camera& shot, const CtbDisto1Camera& output,
                                       const CqlRenderingData& request, const CtbMatrix33&,
                                       CtbVect2<double>& source) {
  const CqlProjection projection = MakeProjection(request, output, shot);
  double sx = 0, sy = 0;
  // On failure the caller's source keeps its old value.
  if (!projection.Map(a, b, sx, sy)) return false;
  source = CtbVect2<double>(sx, sy);
  return true;
}

bool CqlWarperPlane::WarpBlock(const CtbVect2<double> outputCorners[4], const CtbVect2<double>[4],
                               const CtbVect2<double> deformedCorners[4], const CtbImage* image,
                               const CtbImage* overlay, const CqlAccumulators& target,
                               const CtbIndexTableMap* equalization, float equalizationFactor, int outputChannels,
                               int outputBits, int blockX, int blockY, int x0, int y0, int x1, int y1, int layerMode,
                               const CtbGreyImage* mask) {
  if (image == nullptr) return true;
  const cqlwarp::ShotSource source =
      cqlwarp::SourceOf(image, overlay, equalization, equalizationFactor, outputChannels, outputBits, layerMode, mask);
  cqlwarp::DirectProgress progress(*this);
  CtbImageLMSHomog solver;
  CtbMatrix33 h;
  // Corners on a line have no homography: the block adds nothing but its pixels are still counted.
  if (!cqlwarp::BlockHomography(solver, outputCorners, deformedCorners, h)) h = CtbMatrix33(0, 0, -1, 0, 0, -1, 0, 0, 1);
  cqlwarp::WarpBlockByHomography(source, h, blockX, blockY, x0, y0, x1, y1, target, progress);
  return true;
}

CqlProjection CqlWarperPlane::MakeProjection(const CqlRenderingData& request, const CtbDisto1Camera& output,
                                             const CtbDisto1Camera& shot) {
  CqlProjection p;
  p.kind = CqlProjection::kPlane;
  p.outputWidth = request.width;
  p.outputHeight = request.height;
  FillPlaneOutput(p, output);
  FillShotCamera(p, shot);
  return p;
}
