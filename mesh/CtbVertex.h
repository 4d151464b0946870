#pragma once
// A mesh vertex: its position, the half-edges that point to it, flags, and a cached normal.
//
// The recorded half-edge is one of the half-edges pointing to the vertex; it is null until the first
// one is constructed, and a vertex without one is not yet part of a mesh. Vertices come from a
// process-wide block pool; their owner calls FreeStorage before releasing them.
#include <cstddef>
#include <cstdint>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbHalfEdge;

class CtbVertex {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* record);

  CtbVertex() = default;
  CtbVertex(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  ~CtbVertex();
  CtbVertex(const CtbVertex&) = delete;
  CtbVertex& operator=(const CtbVertex&) = delete;

  CtbVect3<double> Position() const { return CtbVect3<double>(x, y, z); }

  // Frees the cached normal and the half-edge list's storage; the recorded half-edge is dropped. The
  // vertex may not be used in a mesh afterwards.
  void FreeStorage();
  // Takes the half-edge out of the list; when it was the recorded one, the first remaining half-edge
  // (or none) is recorded instead.
  void RemoveHalfEdge(CtbHalfEdge* h);

  // The edges (faces) of the half-edges of the list, in list order; open sides add no face, so a face
  // may come once per half-edge of it at the vertex.
  void CollectEdges(CtbCollection<CtbEdge*>& out);
  void CollectFaces(CtbCollection<CtbFace*>& out);
  void CollectFaces(CtbCollection<const CtbFace*>& out);
  // The edges (faces) around the vertex in rotation order; at a vertex on an open side the list runs
  // from one open side of the fan to the other.
  void CollectEdgesAround(CtbCollection<CtbEdge*>& out) const;
  void CollectFacesAround(CtbCollection<CtbFace*>& out) const;
  // Whether the test holds for one of the edges CollectEdgesAround lists (no list is made).
  bool AnyEdgeAround(bool (*test)(const CtbEdge* e)) const;
  // The recorded half-edge and those met turning forwards from it, up to the start or an open side.
  void CollectHalfEdgesAround(CtbCollection<CtbHalfEdge*>& out) const;

  // The normalised sum of the unit normals of the faces of the list; (0, 0, 0) without faces or when
  // they cancel.
  void ComputeNormal(CtbVect3<double>& out);
  // ComputeNormal, computed on first use and kept (nothing refreshes it when the mesh changes).
  void GetNormal(CtbVect3<double>& out);
  bool HasCachedNormal() const { return normal_ != nullptr; }
  void SetCachedNormal(const CtbVect3<double>& normal);
  // The sum (not normalised) of the unit normals of the faces around this corner of the face, turning
  // both ways until an open side or a sharp edge; the face's own normal always counts once.
  void ComputeCornerNormal(CtbVect3<double>& out, const CtbFace* face) const;

  double x = 0;
  double y = 0;
  double z = 0;
  CtbHalfEdge* halfEdge = nullptr;
  // Visit mark compared with the mesh's visit stamp; -1 when new.
  int32_t mark = -1;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  // Every half-edge pointing to this vertex, in the order they were constructed.
  CtbCollection<CtbHalfEdge*> halfEdges;

 private:
  CtbVect3<double>* normal_ = nullptr;
};
