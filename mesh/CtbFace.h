#pragma once
// A mesh face: the entry into its loop of half-edges, flags, its material ids and the texture
// coordinates of its corners.
//
// Following next from the first half-edge visits the corners in the order the face was made, and the
// normal (Newell's method along that order) points to the side from which they run counter-clockwise.
// A face built on the vertex loop P0 ... P(n-1) (edge Ek joining Pk and P(k+1)) has its first
// half-edge on E0, pointing to P1. Faces come from a process-wide block pool; their owner calls
// FreeStorage before releasing them.
#include <cstddef>
#include <cstdint>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbHalfEdge;
class CtbVertex;

class CtbFace {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* record);

  // An empty face without a loop.
  CtbFace() = default;
  // Links the face into the closed edge loop: each edge shares a vertex with the next, the last with
  // the first. With fewer than three edges, or edges that do not share a vertex in turn, the face stays
  // empty (no first half-edge) and no half-edge is touched.
  explicit CtbFace(CtbCollection<CtbEdge*>& loop);
  CtbFace(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2);
  ~CtbFace();
  CtbFace(const CtbFace&) = delete;
  CtbFace& operator=(const CtbFace&) = delete;

  // Relink an existing face (its collections are kept).
  void SetEdgeLoop(CtbCollection<CtbEdge*>& loop);
  void SetTriangle(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2);
  // Drops the loop and frees the collections' storage before the face goes back to its pool.
  void FreeStorage();

  // Newell's normal of the loop, of unit length unless all three sums are exactly 0.
  void ComputeNormal(CtbVect3<double>& out) const;
  // The mean of the loop's corner positions; (0, 0, 0) for an empty face.
  void GetCentroid(CtbVect3<double>& out) const;
  // Triangles from their centroid; other faces cut into triangles by the tesselator (0 when it
  // cannot).
  double ComputeArea() const;

  // Loop order from the first half-edge; appended to out.
  void CollectVertices(CtbCollection<CtbVertex*>& out) const;
  void CollectEdges(CtbCollection<CtbEdge*>& out) const;
  void CollectHalfEdges(CtbCollection<CtbHalfEdge*>& out) const;
  // The face across each edge of the loop, where there is one.
  void CollectNeighbourFaces(CtbCollection<CtbFace*>& out) const;
  // For each edge with a face across it, the vertex the twin's next points to.
  void CollectOppositeVertices(CtbCollection<CtbVertex*>& out) const;

  // Rebuilds the corner texture coordinates: one entry per corner that has one, in loop order.
  void UpdateCornerUVs();
  const CtbCollection<CtbVect3<double>>& CornerUVs() const { return cornerUVs_; }

  void AddMaterial(int id);
  void SetMaterial(int id);
  void SetMaterialIds(const CtbCollection<int>& ids);
  bool RemoveMaterial(int id);
  bool HasMaterial(int id);
  bool HasMaterial(int id) const;
  bool HasNoMaterial() const;
  CtbCollection<int> GetMaterialIds() const;
  // The material ids as held, without a copy (valid while the face keeps them).
  const CtbCollection<int>& MaterialIds() const { return materialIds_; }

  // Whether p, projected with the face onto the coordinate plane its normal is closest to, lies
  // strictly inside the face's polygon (points on an edge or corner are outside).
  static bool ContainsPoint(const CtbVect3<double>* p, const CtbFace* f);

  CtbHalfEdge* firstHalfEdge = nullptr;
  // Visit mark compared with the mesh's visit stamp; -1 when new.
  int32_t mark = -1;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  // Corners of the loop: the number of edges the face was built from, kept up to date by edge splits.
  int32_t vertexCount = 0;

 private:
  void Link(CtbCollection<CtbEdge*>& loop);

  CtbCollection<int> materialIds_;
  CtbCollection<CtbVect3<double>> cornerUVs_;
};

// The first half-edge of the face's loop, from its first half-edge, that points to the vertex; null
// when there is none.
CtbHalfEdge* FindCornerHalfEdge(const CtbFace* face, const CtbVertex* vertex);
