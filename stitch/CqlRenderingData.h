#pragma once
// Everything one render needs besides the mosaic: the projection and size of the output, the output
// camera, the crop and tile of the output, the output image with its optional coverage mask, and the
// per-shot deformation maps that the renderers prepare and the warpers read. The project's render
// request derives from it and adds its output settings.
//
// The record owns its maps and its block allocator, and with it every deformation mesh (a mesh and
// its vertices are carved from the allocator's blocks and go with them); it owns the mask image
// always and the output image when it made it. Output images are made cleared, so that no pixel a
// render leaves alone can show whatever memory held before.
#include <cstdint>
#include <map>
#include <mutex>

#include "core/CtbSimpleMemManager.h"
#include "core/CtbVect2.h"
#include "geometry/CtbCameraParameters.h"

class CtbImage;
class CtbDelaunayTriangulation;

class CqlRenderingData {
public:
  // Projection codes.
  static constexpr int kPlane = 1;
  static constexpr int kCylinder = 2;
  static constexpr int kCube = 3;
  static constexpr int kSphere = 4;
  // The deformation meshes' allocator takes blocks of this size.
  static constexpr size_t kMeshBlockBytes = 8388608;

  using PointMap2 = std::map<int, CtbVect2<double>>;

  CqlRenderingData();
  // Renders into an image made elsewhere, which the record does not own.
  explicit CqlRenderingData(CtbImage* outputImage);
  virtual ~CqlRenderingData();
  CqlRenderingData(const CqlRenderingData&) = delete;
  CqlRenderingData& operator=(const CqlRenderingData&) = delete;

  // Clears the targets, displacements and meshes (not the observations), the border counter and the
  // images, and sets the settings back to their reset values. The camera and the crop and tile
  // rectangles keep their values.
  virtual void Reset();
  // Makes a cleared output image of the record's channels and bits at the output size (the crop size
  // with the crop flag; width and height exchanged for the orientations that transpose), and with
  // `withMask` a cleared grey mask of the same size and depth. Nothing happens for a zero size; a
  // channel and bit combination without a pixel type makes no output image.
  virtual void CreateOutputImage(bool withMask);
  // Deletes the output image when the record owns it; the pointer is dropped in any case.
  virtual void ReleaseOutputImage();
  virtual void ReleaseMaskImage();

  // The mesh of a shot, or null.
  CtbDelaunayTriangulation* GetMesh(int shot) const;
  // Serialises lookups in the deformation meshes, whose queries write visit marks into them.
  std::mutex& GetMeshLock() const { return m_meshLock; }

  // Set when CreateOutputImage made the output image.
  bool ownsOutputImage = false;
  // Observed marker positions: group id -> (shot id -> point in the shot's image).
  std::map<int, PointMap2> observations;
  // Marker targets: shot id -> (group id -> point).
  std::map<int, PointMap2> targets;
  // One deformation mesh per shot, carved from memManager.
  std::map<int, CtbDelaunayTriangulation*> meshes;
  // Displacement per mesh vertex: shot id -> (vertex id -> (dx, dy)).
  std::map<int, PointMap2> displacements;
  // Running count of the border displacements written since the last Reset.
  int borderCounter = 0;
  CtbImage* outputImage = nullptr;
  // Coverage: 255 (65535 for 16 bits) where a shot contributed, 0 elsewhere.
  CtbImage* maskImage = nullptr;
  int projection = 0;
  // Cube face 2 to 7: front, right, back, left, up, down.
  int cubeFace = 0;
  // 0 warps 20-pixel blocks by interpolation, 1 maps every pixel.
  int blockMode = 0;
  // 0 to 8: how the output is turned and mirrored into the image.
  int orientation = 0;
  // 1: no deformation mesh is prepared or applied.
  int deformationOff = 0;
  // 0 none, 1 to 3 sharpening after the render.
  int sharpenLevel = 0;
  mutable CtbSimpleMemManager memManager{kMeshBlockBytes};
  CtbCameraParameters camera;
  // The size and focal of the image the output camera's focal was chosen for; kept for the kernels,
  // not read by the renderers.
  int32_t referenceWidth = 0;
  int32_t referenceHeight = 0;
  double referenceFocal = 0;
  int width = 0;
  int height = 0;
  int channels = 3;
  int bitsPerChannel = 8;
  // With the crop flag only the crop rectangle of the (unturned) output is rendered.
  bool cropFlag = false;
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  // With the tile flag only one tile of the render region is rendered (relative to its origin).
  bool tileFlag = false;
  int tileX = 0, tileY = 0, tileWidth = 0, tileHeight = 0;
  // A further rectangle for the kernels; the renderers do not read it.
  bool auxiliaryFlag = false;
  int auxiliaryX = 0, auxiliaryY = 0, auxiliaryWidth = 0, auxiliaryHeight = 0;

private:
  mutable std::mutex m_meshLock;
};
