#pragma once
// An undirected mesh edge made of two twin half-edges.
//
// The primary half-edge points to the edge's first vertex, its twin to the second. An edge belongs to
// at most two faces, one per half-edge; it is interior when both sides have a face and a boundary edge
// otherwise. The edge owns its two half-edges. Edges come from a process-wide block pool.
#include <cstddef>
#include <cstdint>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"

class CtbFace;
class CtbHalfEdge;
class CtbUV;
class CtbVertex;

class CtbEdge {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* record);

  CtbEdge() = default;
  // Makes the primary half-edge on a and its twin on b, each registered with its vertex. The edge is
  // not added to any mesh.
  CtbEdge(CtbVertex* a, CtbVertex* b);
  // Releases the half-edges if DeleteHalfEdges has not.
  ~CtbEdge();
  CtbEdge(const CtbEdge&) = delete;
  CtbEdge& operator=(const CtbEdge&) = delete;

  // Destroys the twin, then the primary half-edge. They are not removed from their vertices' lists.
  void DeleteHalfEdges();

  void GetVertices(CtbVertex*& first, CtbVertex*& second) const;
  // The second vertex when v is the first, else the first (also when v is on neither end).
  CtbVertex* GetOtherVertex(const CtbVertex* v) const;
  void GetFaces(CtbFace*& first, CtbFace*& second) const;
  // The twin's face when f is the primary's face, else the primary's face.
  CtbFace* GetOtherFace(const CtbFace* f) const;
  // The primary when it points to v (or lies on f), else the twin; not checked.
  CtbHalfEdge* GetHalfEdgeTo(const CtbVertex* v) const;
  CtbHalfEdge* GetHalfEdgeOnFace(const CtbFace* f) const;
  bool IsBoundary() const;
  // Two faces: the normalised sum of their normals ((0, 0, 0) when they cancel); one face: its normal;
  // none: (0, 0, 0).
  void ComputeNormal(CtbVect3<double>& out) const;
  void GetMidpoint(CtbVect3<double>& out) const;
  // Marks the edge sharp when the angle between its two faces' normals is at least the threshold (in
  // degrees), smooth otherwise; a boundary edge keeps its flag.
  void UpdateSharpFromAngle(double thresholdDegrees);
  // The same with the two faces' unit normals already at hand (in either order).
  void UpdateSharpFromNormals(const CtbVect3<double>& n1, const CtbVect3<double>& n2, double thresholdDegrees);

  // Inserts a vertex M at t * first + (1 - t) * second (t outside [0, 1] or not a number counts as
  // 0.5): this edge then joins the first vertex and M, and the returned new edge joins M and the
  // second vertex. The faces on both sides gain the corner M, with texture coordinates interpolated
  // with the same weight; the new records are appended to uvs. M and the new edge are not added to
  // any mesh collection.
  CtbEdge* Split(float t, CtbCollection<CtbUV*>* uvs);
  // The same with a vertex of the caller's (null splits at the middle); the new corners get the mean
  // of their neighbouring texture coordinates whatever m's position.
  CtbEdge* SplitAtVertex(CtbVertex* m, CtbCollection<CtbUV*>* uvs);

  CtbHalfEdge* halfEdge = nullptr;
  // Visit mark and running number of the mesh's traversals; -1 when new.
  int32_t mark = -1;
  uint8_t flagA = 0;
  uint8_t flagB = 0;
  // Set on a crease that smooth corner normals do not cross.
  uint8_t sharp = 0;

 private:
  CtbEdge* SplitWith(CtbVertex* m, double weight, CtbCollection<CtbUV*>* uvs);
};

// Checked forms: null when an argument is null or the edge has no half-edge to (or on) the argument.
CtbHalfEdge* HalfEdgeOfEdgeTo(const CtbEdge* e, const CtbVertex* v);
CtbHalfEdge* HalfEdgeOfEdgeOnFace(const CtbFace* f, const CtbEdge* e);
bool IsBoundaryEdge(const CtbEdge* e);
