#pragma once
// The geometric core of rendering, and the render driver built on it.
//
// A warper answers, for one shot of the mosaic, where an output pixel of the panorama falls in the
// shot's image (output to source, never the reverse), whether the shot is worth visiting for a region
// of the output, and how one source sample enters the output: the shot is sampled bilinearly and the
// weighted sample is added into per-channel float accumulators, which the driver normalises at the
// end. The plane warper serves the plane projection and the cube faces, the sphere warper the sphere
// and the cylinder.
//
// The driver (RenderShots, AccumulateShot) walks the output in square blocks of 20 pixels. A block
// whose four corners fall inside a shot is warped without per-pixel projection: a homography through
// the four corners (plane) or bilinear interpolation of them (sphere, cylinder) replaces the camera
// model, so lens distortion and curvature are followed only every 20 output pixels. Other blocks are
// mapped pixel by pixel. Weights fade to zero at a shot's border, so overlapping shots blend.
//
// Choices beyond the plain one-thread walk described above:
//  - A stripe of the region (below) is warped on all cores (CtbThreadPool) in chunks of eight columns
//    of blocks: one piece of work probes a chunk for every shot, then one piece warps a chunk for every
//    shot in the shots' order and normalises it, so that a render makes a few rounds of the pool per
//    stripe rather than a few per shot. Within a chunk, strips of four columns of blocks are walked row
//    by row across their blocks, so that the accumulators and the source image are read along their
//    rows. Every pixel is mapped exactly as the block-by-block walk maps it and receives its samples
//    in the same order, so the image equals the one-thread, block-by-block image bit for bit. Progress
//    reports and cancellation questions are recorded per shot and column of blocks and replayed on the
//    calling thread in the order the one-thread, shot-by-shot render makes them (a stripe's while the
//    next stripe is warped); a stop answered there ends the work at once. The images of the shots
//    warped together are held together, in passes of consecutive shots of at most 256 MB of images.
//  - Probing maps each corner of the block grid once for the four blocks sharing it, and a block's
//    centre only when none of its corners lies in the shot (otherwise it decides nothing).
//  - A pixel mapped on its own whose point lies well outside the image before its lens distortion is
//    added, or outside once moved by the least the distortion moves it, is known to lie outside after
//    it: the distortion is not computed for it.
//  - A row of the region that lands left to right on one row of an 8-bit output is normalised in
//    pieces, each channel's quotients taken four at a time (the same quotients, held and truncated).
//  - The sphere's and the cylinder's output directions are made from the sines and cosines of each
//    column's longitude and each row's colatitude, taken once per shot (CqlOutputDirections).
//  - An 8-bit colour shot of layer mode 0 without mask or pair equalization, into three 8-bit
//    channels, adds its samples through a path of its own (the same sums, the row's buffers at hand).
//  - The accumulators are kept from one render to the next (CqlWarperAccumulators.h) and handed over
//    uncleared: a block is cleared when a shot first reaches it, and a block that none reached is
//    written empty. The normalisation's questions (one for each column of the region, as before) are
//    shared out over the region's bands of rows in order.
//  - A large region is accumulated in stripes of whole rows of blocks, each in the same planes (at
//    most 32 MB of sums, whatever the output's size), and each stripe is normalised before the next
//    is begun: every shot is visited once per stripe, as for a tile of the region's width, so each
//    pixel receives the same samples in the same order as in one pass. The questions of a shot's
//    visit and of the end of warping come once per stripe; the normalisation's stay one per column
//    of the region. The directions of the output pixels are taken once for all shots and stripes.
//  - A block whose probes all miss the shot is still mapped pixel by pixel when the box of its source
//    corners meets the image: otherwise a corner of a shot that pokes into a block between its probes
//    would be lost from the output.
//  - A shot's images are acquired when probing shows that some block of the region touches the shot,
//    before its blocks are warped, rather than at the first contributing pixel.
//  - A crop that does not start at the output's origin turns and mirrors the output within the crop.
//  - A shot whose image cannot be had fails the render rather than leaving a silent hole.
//  - The per-pixel loops call no virtual function and allocate nothing: the virtual operations below
//    are the public face of the same code that the loops use directly.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbComputationProgress_Itf.h"
#include "core/CtbVect2.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"
#include "image/CtbImageFloat.h"
#include "stitch/CtbComputationImage_Itf.h"

class CtbMosaic;
class CtbIndexTableMap;
class CqlRenderingData;

using CtbGreyImage = CtbImageT<CtbGrayT<unsigned char>>;

// The accumulation set of one render, addressed by the region-relative output pixel: one float
// image per output channel (red, green, blue, alpha; a grey output has one), the sum of weights, and
// the layer state of each pixel (0 nothing yet, 1 normal content, 2 priority content, 3 background
// content). The images are at least of the region's size.
struct CqlAccumulators {
  CtbImageFloat* channels[4] = {nullptr, nullptr, nullptr, nullptr};
  int channelCount = 0;
  CtbImageFloat* weights = nullptr;
  CtbGreyImage* layers = nullptr;
  // Null when every pixel of the images is cleared. Otherwise one flag per 20-pixel block of the
  // region (row by row, `blockColumns` to a row, blocks counted from the region's origin): a block's
  // pixels hold sums of this render only once its flag is set, which the driver does, clearing the
  // block, when a shot first reaches it; a block still unflagged at the end received nothing.
  unsigned char* blockFlags = nullptr;
  int blockColumns = 0;
  // The region's size, with block flags.
  int width = 0, height = 0;
};

class CqlAccumulatorStore;
// An empty store of accumulation buffers (CqlWarperAccumulators.h).
std::shared_ptr<CqlAccumulatorStore> MakeAccumulatorStore();

// The map from output positions to the source pixels of one shot, flattened from the two cameras
// so that it can run per pixel without virtual calls.
struct CqlProjection {
  enum Kind { kPlane, kSphere, kCylinder, kNone };
  Kind kind = kNone;
  double outputWidth = 0, outputHeight = 0;
  // Plane: the output camera's back-projection (principal point, focal lengths, distortion) and its
  // camera-to-world turn.
  double outPrincipalX = 0, outPrincipalY = 0, outFocalX = 1, outFocalY = 1, outDistortion = 0;
  CtbMatrix33 outToWorld;
  // Sphere and cylinder: the output rotation applied to the direction of an output position.
  CtbMatrix33 outputRotation;
  // The shot camera: world-to-camera turn, intrinsic rows, distortion.
  CtbMatrix33 shotRotation;
  double shotIntrinsic[6] = {1, 0, 0, 0, 1, 0};
  double shotDistortion = 0;

  // The source point of the normalised output position (a = column / W, b = row / H); false when the
  // direction lies behind the shot camera (or, for kNone, always).
  bool Map(double a, double b, double& sx, double& sy) const;
  // Map for a caller that keeps only points inside a w x h image: kNoPoint when Map fails, kOutside
  // when the point lies outside [0, w) x [0, h), kInside with the point as Map gives it. A point that
  // lies well outside the image even before its distortion is added (which moves it along the ray from
  // the principal point, and not back by more than the distortion allows) is answered kOutside
  // without computing the distortion.
  enum Placement { kNoPoint, kOutside, kInside };
  Placement MapWithin(double a, double b, double w, double h, double& sx, double& sy) const;
  // The same for a world direction (as Direction gives it) rather than an output position.
  Placement PlaceWithin(const CtbVect3<double>& d, double w, double h, double& sx, double& sy) const;
  // The world direction seen at an output position (not normalised for the sphere and cylinder).
  CtbVect3<double> Direction(double a, double b) const;
  // The projection of a world direction into the shot; false when it lies behind the camera.
  bool Project(const CtbVect3<double>& d, double& sx, double& sy) const;
};

// The directions of the output pixels of a rectangle of the region, from the sines and cosines of
// their longitudes (one per column) and colatitudes (one per row), taken once: the same directions as
// CqlProjection::Direction gives at (column / W, row / H), without trigonometry per pixel. Any
// projection's may be asked; only the sphere and the cylinder keep tables.
class CqlOutputDirections {
public:
  // Columns [x0, x1] and rows [y0, y1] of an output of W x H pixels, the last column and row included.
  CqlOutputDirections(const CqlProjection& projection, int x0, int y0, int x1, int y1, double W, double H);
  CtbVect3<double> At(int x, int y) const;

private:
  const CqlProjection& projection_;
  int x0_, y0_;
  double W_, H_;
  std::vector<double> sinTheta_, cosTheta_, sinPhi_, cosPhi_;
};

// Raised inside a render when the progress sink asks to stop; the driver catches it.
struct CqlRenderStop {};

class CqlWarper : public virtual CtbComputationImage_Itf, public virtual CtbComputationProgress_Itf {
public:
  // Output pixels are warped in square blocks of this side; tiles and crops align to it.
  static constexpr int kBlockSize = 20;

  CqlWarper() = default;
  ~CqlWarper() override = default;
  // A warper keeps its render buffers: it is never copied.
  CqlWarper(const CqlWarper&) = delete;
  CqlWarper& operator=(const CqlWarper&) = delete;

  // The output size at which one output pixel at the middle of the panorama covers about one source
  // pixel of the shot nearest the middle; false when no shot sees the middle.
  virtual bool GetNativeOutputSize(const CtbMosaic& mosaic, const CqlRenderingData& request, int& width,
                                   int& height);
  // Moves a source point by the shot's deformation mesh; false, point unchanged, when the shot has no
  // mesh, the point no triangle with displacements, or the moved point leaves the image.
  virtual bool ApplyDeformation(double& x, double& y, int width, int height, const CqlRenderingData& request,
                                int shot);
  // Adds one weighted sample of the shot (or of its overlay) at source (x, y) to output pixel
  // (dx, dy) of the accumulation set, by the shot's layer mode.
  virtual void AccumulateSample(double x, double y, int dx, int dy, const CtbImage* image, const CtbImage* overlay,
                                const CqlAccumulators& target, const CtbIndexTableMap* equalization,
                                float equalizationFactor, int outputChannels, int outputBits, float weight,
                                int layerMode);
  // The turn applied to output directions (the identity for the plane).
  virtual CtbMatrix33 GetOutputRotation(CtbMatrix33& rotation, const CqlRenderingData& request) = 0;
  // False when the shot can be skipped for the output region [x0, x1) x [y0, y1).
  virtual bool IntersectsRegion(double imageWidth, double imageHeight, const CtbDisto1Camera& output,
                                const CtbDisto1Camera& shot, int x0, int y0, int x1, int y1) = 0;
  // The source point of normalised output position (a, b); false when there is none in this shot.
  virtual bool MapOutputToSource(double a, double b, const CtbDisto1Camera& shot, const CtbDisto1Camera& output,
                                 const CqlRenderingData& request, const CtbMatrix33& rotation,
                                 CtbVect2<double>& source) = 0;
  // Warps the block at (blockX, blockY), whose corners (output, as mapped, and after deformation)
  // all fall inside the shot, reporting each pixel to the progress sink. Throws CqlRenderStop when
  // the sink asks to stop.
  virtual bool WarpBlock(const CtbVect2<double> outputCorners[4], const CtbVect2<double> sourceCorners[4],
                         const CtbVect2<double> deformedCorners[4], const CtbImage* image, const CtbImage* overlay,
                         const CqlAccumulators& target, const CtbIndexTableMap* equalization,
                         float equalizationFactor, int outputChannels, int outputBits, int blockX, int blockY,
                         int x0, int y0, int x1, int y1, int layerMode, const CtbGreyImage* mask) = 0;

  // Renders the mosaic into the request's output image (and mask). With a counter nothing is
  // rendered: the number of output pixels the render would process is added to it.
  bool RenderShots(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter);
  // Warps one shot into the accumulation set over [x0, x1) x [y0, y1); false when a stop or a
  // failure passed through it.
  bool AccumulateShot(int shot, const CtbMosaic& mosaic, CqlRenderingData& request, const CqlAccumulators& target,
                      int x0, int y0, int y1, int x1, int* counter);

  // The render region of a request, in the unturned output frame.
  struct Region {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  static Region ComputeRegion(const CqlRenderingData& request);
  // The part of a sphere's or a cylinder's output (a full turn across, whatever the shots cover)
  // that the shots' images reach: the box of their borders' directions, widened by a block and laid
  // on the block grid, within the output. The whole output when a shot crosses its left and right
  // edges or surrounds a pole. False for another projection, or an output without pixels.
  bool ComputeCoveredRegion(const CtbMosaic& mosaic, const CqlRenderingData& request, Region& covered);

  // Frees the accumulation buffers kept for the next render (at once, or when the render using
  // them ends).
  virtual void ReleaseRenderBuffers();
  // Bytes of the accumulation buffers kept between renders.
  int64_t GetRenderBufferSize();

protected:
  // Where the accumulation buffers are kept between renders; a class joining several warpers
  // gives them one store.
  virtual CqlAccumulatorStore& GetAccumulatorStore();
  // The flattened output-to-source map of this warper for one shot.
  virtual CqlProjection MakeProjection(const CqlRenderingData& request, const CtbDisto1Camera& output,
                                       const CtbDisto1Camera& shot) = 0;

private:
  // AccumulateShot with the directions of the region's pixels given (null: taken for this call).
  bool AccumulateShotWith(int shot, const CtbMosaic& mosaic, CqlRenderingData& request, const CqlAccumulators& target,
                          int x0, int y0, int y1, int x1, int* counter, const CqlOutputDirections* directions);

  // The warper's own store, used unless a derived class gives another.
  std::shared_ptr<CqlAccumulatorStore> m_accumulatorStore = MakeAccumulatorStore();
};

// Shared by the two warpers: the flattened map of a plane output, and the parts of the shot camera.
void FillShotCamera(CqlProjection& projection, const CtbDisto1Camera& shot);
void FillPlaneOutput(CqlProjection& projection, const CtbDisto1Camera& output);
