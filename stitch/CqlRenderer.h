#pragma once
// A renderer binds one projection to one warper: the plane and the cube faces render through the
// plane warper, the cylinder and the sphere through the sphere warper; a renderer declines a request
// of another projection. The base also prepares the optional marker deformation: the observed
// positions of each marker group become one target position per shot (where the group's mean
// direction falls), each shot gets a Delaunay mesh over its targets and its image border, and every
// mesh vertex a displacement that the warpers interpolate while rendering, so that marked points meet
// exactly in the output.
//
// Our choices where the two numberings of the border could disagree: a border vertex's displacement
// is stored under the mesh's own id for that vertex, measured just inside the image (0.1 pixel from
// the border), so that every border vertex of the mesh has one. A shot's displacements are rebuilt
// from scratch by each preparation; targets of groups no longer observed keep a zero displacement.
// A mesh that cannot get memory fails the preparation, leaving no meshes, rather than escaping.
#include <map>
#include <vector>

#include "core/CtbComputationProgress_Itf.h"
#include "core/CtbSimpleMemManager.h"
#include "core/CtbVect2.h"

class CtbMosaic;
class CqlRenderingData;
class CtbDelaunayTriangulation;

// One observation of a marker in a shot: the marker's group (the same physical point seen in
// several shots shares one group) and its position in the shot's image.
struct CqlMarker {
  int group = 0;
  CtbVect2<double> position;
};
// The markers of each shot, by shot id.
using CqlMarkerLists = std::map<int, std::vector<CqlMarker>>;

class CqlRenderer : public virtual CtbComputationProgress_Itf {
public:
  using PointsById = std::map<int, CtbVect2<double>>;
  // group -> (shot -> observed point)
  using Observations = std::map<int, PointsById>;
  // shot -> (group -> target point)
  using Targets = std::map<int, PointsById>;

  ~CqlRenderer() override = default;

  // False when the request's projection is not this renderer's; otherwise the render's answer.
  virtual bool Render(const CtbMosaic& mosaic, CqlRenderingData& request, int* counter) = 0;
  // Rebuilds the request's observations, targets, meshes and displacements from the marker lists.
  // False only when the meshes could not get memory (the request then holds none).
  virtual bool PrepareDeformation(const CtbMosaic& mosaic, CqlRenderingData& request,
                                  const CqlMarkerLists& markers);
  virtual void ComputeMarkerTargets(const CtbMosaic& mosaic, Targets& targets, const Observations& observations);
  // The shot's mesh over its targets and its border, from the allocator. Throws std::bad_alloc when
  // the allocator runs dry.
  virtual CtbDelaunayTriangulation* BuildDeformationMesh(const CtbMosaic& mosaic, Targets& targets, int shot,
                                                         CtbSimpleMemManager& allocator);
  virtual void ComputeDisplacements(const CtbMosaic& mosaic, CqlRenderingData& request, int shot,
                                    const CqlMarkerLists& markers);
  virtual void LoadMarkerObservations(const CqlMarkerLists& markers, Observations& observations);
};
