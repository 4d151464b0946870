#pragma once
// The one place where new topology enters a mesh: it joins vertices by edges, closes edges into face
// loops and appends the new vertices, edges and faces to its mesh.
//
// Corner convention: a face made on the vertex loop P0 ... P(n-1) has one half-edge per corner; the
// half-edge of corner k lies on the edge joining P(k-1) and Pk and points to Pk. So a face with the
// consecutive corners a, b occupies the side of the edge (a, b) that points to b, its b-side. A side
// holds one face: a face whose side of an edge is taken is refused (null) unless the mesh allows
// parallel edges, and so is a loop that runs round an existing face from its other side's point of view
// (EdgeLoopFindBreak). Nothing done before a refusal is undone: vertices and edges appended on the way
// stay in the mesh without a face, where later faces may use them.
//
// A vertex without half-edges is not yet in the mesh; it is appended when the first edge is built at
// it. Vertices made with MakeVertex are appended at once and must not be handed to the face operations
// before an edge has been built at them.
#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbTopoMesh;
class CtbUV;
class CtbVertex;

class CtbTopoMeshCreator {
 public:
  explicit CtbTopoMeshCreator(CtbTopoMesh* mesh) : mesh_(mesh) {}
  virtual ~CtbTopoMeshCreator() = default;

  // The edge a face with consecutive corners a, b can use: the first edge joining them when its b-side
  // is free, else a new edge (a, b); null when the side is taken and the mesh allows no parallel edge.
  CtbEdge* GetEdgeForFace(CtbVertex* a, CtbVertex* b);
  // A face on the closed vertex loop, or null when refused. Loops of fewer than three corners, a null
  // corner, or a corner repeated next to itself are refused before anything changes.
  CtbFace* MakeFace(CtbCollection<CtbVertex*>& loop);
  // MakeFace, then uvs[k] becomes the texture coordinate of corner k (by pointer). Refused before
  // anything changes when there are fewer records than corners.
  CtbFace* MakeFaceWithUVs(CtbCollection<CtbVertex*>& loop, CtbCollection<CtbUV*>& uvs);
  CtbFace* MakeTriangle(CtbVertex* a, CtbVertex* b, CtbVertex* c);
  // MakeTriangle with a new texture-coordinate record per corner, appended to the mesh's
  // texture-coordinate collection (the mesh owns them).
  CtbFace* MakeTriangleWithUVs(CtbVertex* a, const CtbVect3<double>& ta, CtbVertex* b,
                               const CtbVect3<double>& tb, CtbVertex* c, const CtbVect3<double>& tc);
  // Faces on edges already in the mesh that form a loop; null when the loop runs round an existing
  // face or does not close.
  CtbFace* MakeTriangleFromEdges(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2);
  CtbFace* MakeFaceFromEdges(CtbCollection<CtbEdge*>& loop);
  // A new vertex appended to the mesh at once.
  CtbVertex* MakeVertex(double x, double y, double z);

  CtbTopoMesh* Mesh() const { return mesh_; }

 private:
  // Builds and appends the face on a loop that has passed the checks; null (nothing appended) when
  // the edges do not close into a loop or one of them comes twice.
  CtbFace* AppendFace(CtbCollection<CtbEdge*>& loop);

  CtbTopoMesh* const mesh_;
};
