#pragma once
// The polygon mesh: it owns every vertex, edge, face and texture coordinate of one mesh and keeps them
// in four collections in the order they were added (indices are positions in that order).
//
// Taking a vertex, edge or face out of its collection, asking whether one is there and finding its
// position take constant time (see MeshElementList); the collections as a whole are read through
// Vertices(), Edges() and Faces().
//
// Topology lives in the records themselves; the mesh lists the elements and owns their lifetime. A
// record belongs to at most one mesh. New elements enter through the mesh creator, CopyFrom or AddUV.
//
// Visit protocol: vertices, edges and faces carry a visit mark and texture coordinates a stamp, all
// compared with the mesh's visit stamp. A pass that must visit each element once advances the stamp,
// marks what it visits and skips what already carries the stamp. New records carry -1, and so does a
// new mesh's stamp, so a pass advances it before its first marking. ResetMarks puts every mark and the
// stamp back to 0.
#include <cstdint>

#include "core/CtbCollection.h"
#include "geometry/CtbVect3.h"
#include "mesh/MeshElementList.h"

class CtbEdge;
class CtbFace;
class CtbHalfEdge;
class CtbUV;
class CtbVertex;

class CtbTopoMesh {
 public:
  CtbTopoMesh() = default;
  virtual ~CtbTopoMesh();
  CtbTopoMesh(const CtbTopoMesh&) = delete;
  CtbTopoMesh& operator=(const CtbTopoMesh&) = delete;

  // Frees every face, edge (with its half-edges), vertex and texture coordinate of the collections,
  // which keep the dangling pointers until ClearLists.
  void DeleteElements();
  // Empties the four collections without freeing anything.
  void ClearLists();

  void AddVertex(CtbVertex* v) { vertexList_.Append(v); }
  void AddEdge(CtbEdge* e) { edgeList_.Append(e); }
  void AddFace(CtbFace* f) { faceList_.Append(f); }
  void AddUV(CtbUV* uv) { uvs_.Append(uv); }

  // The element at the index, null when out of range. -1 answers null at once; any other index is
  // left in the collection's cursor.
  CtbVertex* GetVertex(int index);
  CtbEdge* GetEdge(int index);
  CtbFace* GetFace(int index);
  int GetVertexCount() const { return vertexList_.Count(); }
  int GetEdgeCount() const { return edgeList_.Count(); }
  int GetFaceCount() const { return faceList_.Count(); }
  int GetUVCount() const { return uvs_.Count(); }
  // Position of the element, -1 when absent.
  int IndexOfVertex(CtbVertex* v);
  int IndexOfEdge(CtbEdge* e);
  int IndexOfFace(CtbFace* f);
  // Whether the element is in its collection; the pointer is not read, so it may be one released.
  bool HasVertex(const CtbVertex* v) const { return vertexList_.Contains(v); }
  bool HasEdge(const CtbEdge* e) const { return edgeList_.Contains(e); }
  bool HasFace(const CtbFace* f) const { return faceList_.Contains(f); }
  // The last element of the collection (the one added last unless it was removed), null when empty.
  CtbVertex* LastVertex() const { return vertexList_.Last(); }
  CtbEdge* LastEdge() const { return edgeList_.Last(); }
  CtbFace* LastFace() const { return faceList_.Last(); }
  // Takes the element out of its collection (it is not freed); false when absent.
  bool RemoveVertexFromList(CtbVertex* v);
  bool RemoveEdgeFromList(CtbEdge* e);
  bool RemoveFaceFromList(CtbFace* f);
  // The place a face holds in its collection, and a face moved into the place another face left:
  // together they put a replacement face where the one it replaces stood. A place stays good until
  // the collection is next read whole (Faces(), GetFace, IndexOfFace) or LastFace is asked; an
  // unusable one moves nothing.
  int FacePlace(const CtbFace* f) const { return faceList_.PlaceOf(f); }
  void MoveFaceToPlace(CtbFace* f, int place) { faceList_.MoveToPlace(f, place); }

  // The first edge joining a and b, in the order of a's half-edge list.
  CtbEdge* FindEdge(CtbVertex* a, CtbVertex* b);

  // Refills the texture-coordinate collection with the records the half-edges hold under their
  // current key, once each, by vertex, then half-edge. Records of the collection that no half-edge
  // holds any more are freed; those held only under other keys stay, after the others.
  bool RebuildUVList();
  // Replaces this mesh's contents by a copy of the source's. Faces are rebuilt from their edge loops
  // from their first half-edges, so they keep their first corner and corner order. Flag A is copied,
  // flag B and the visit marks are not; texture coordinates under other keys than the current one are
  // not carried over. The source's texture-coordinate collection is rebuilt on the way.
  void CopyFrom(CtbTopoMesh& source);
  // Every visit mark and stamp of the elements, and the mesh's stamp, become 0.
  void ResetMarks();
  // Appends every face whose material list holds the id, in face order.
  void CollectFacesWithMaterial(int id, CtbCollection<CtbFace*>& out);

  // Deletion (CtbTopoMeshDeletion.cpp). Each deletion marks the element it is asked to delete with the
  // current visit stamp and refuses an element that already carries it, so the deletions it causes do
  // not come back to it; callers advance the stamp before a top-level deletion. Released records are
  // gone: pointers to them held elsewhere are invalid afterwards.
  //
  // The face, its edges left without any face, and its corners left without any face (unless they
  // carry the stamp); false for a null or empty face, a marked one, or one not in this mesh.
  bool DeleteFace(CtbFace* face);
  // DeleteFace without the corner clean-up: every vertex stays.
  bool DeleteFaceKeepVertices(CtbFace* face);
  // Takes the face out and releases it; its edges stay, also those left without faces. No stamp test.
  bool DetachFace(CtbFace* face);
  // The edge with the faces on both sides, every edge those faces leave without a face, and the end
  // vertices left without edges (unless they carry the stamp).
  bool DeleteEdge(CtbEdge* edge);
  // The faces around the vertex, then the vertex.
  bool DeleteVertex(CtbVertex* vertex);
  // Index forms, without a stamp test of their own; false for -1 and out of range.
  bool DeleteFaceAt(int index);
  bool DeleteEdgeAt(int index);
  bool DeleteVertexAt(int index);

  // Selection flags (CtbTopoMeshFlags.cpp). A face's flag carries to its edges and corners, an edge's to
  // its ends; clearing keeps the flag of an edge or vertex that another flagged neighbour still holds.
  // Setters ignore -1 and indices out of range.
  void SetFaceFlagA(int index, uint8_t value);
  void SetEdgeFlagA(int index, uint8_t value);
  // The same for an element given by pointer (nothing for null).
  void SetFaceFlagAOf(CtbFace* face, uint8_t value);
  void SetEdgeFlagAOf(CtbEdge* edge, uint8_t value);
  void SetVertexFlagA(int index, uint8_t value);
  void SetFaceFlagB(int index, uint8_t value);
  void SetEdgeFlagB(int index, uint8_t value);
  void SetVertexFlagB(int index, uint8_t value);
  // Invert the one element's flag A (0 becomes 1, anything else 0); the new value, 0 out of range.
  uint8_t ToggleFaceFlagA(int index);
  uint8_t ToggleEdgeFlagA(int index);
  uint8_t ToggleVertexFlagA(int index);
  void ClearFlagsA();
  // Append, in the mesh's order, the elements whose flag A is set.
  void CollectFlaggedFaces(CtbCollection<CtbFace*>& out);
  void CollectFlaggedEdges(CtbCollection<CtbEdge*>& out);
  void CollectFlaggedVertices(CtbCollection<CtbVertex*>& out);
  void CollectFlaggedVertexIndices(CtbCollection<int>& out);
  // Append each element once, in the mesh's order, whatever the order of the input (these advance
  // the visit stamp): the edges with a flagged face on either side, the vertices of the flagged faces
  // or edges (or their indices), and the vertices or edges of the given faces or edges.
  void CollectEdgesOfFlaggedFaces(CtbCollection<CtbEdge*>& out);
  void CollectVerticesOfFlaggedFaces(CtbCollection<CtbVertex*>& out);
  void CollectVertexIndicesOfFlaggedFaces(CtbCollection<int>& out);
  void CollectVerticesOfFlaggedEdges(CtbCollection<CtbVertex*>& out);
  void CollectVertexIndicesOfFlaggedEdges(CtbCollection<int>& out);
  void CollectVerticesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbVertex*>& out);
  void CollectEdgesOfFaces(const CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& out);
  void CollectVerticesOfEdges(const CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& out);
  // Flagged faces with at least one neighbour face that is not flagged.
  void CollectSelectionBorderFaces(CtbCollection<CtbFace*>& out);
  // The normalised sum of the unit normals of the flagged faces, of the faces beside the flagged
  // edges, or of the faces around the flagged vertices (once per flagged vertex); (0, 0, 0) when
  // there are none or they cancel. Each answers the number of normals summed.
  int AverageNormalOfFlaggedFaces(CtbVect3<double>& out);
  int AverageNormalOfFlaggedEdges(CtbVect3<double>& out);
  int AverageNormalOfFlaggedVertices(CtbVect3<double>& out);
  // The sum of the face areas, computed once and kept in cachedArea (edits do not refresh it).
  double GetTotalArea();
  // Flag the neighbours of the selection's border faces, or clear the border faces; faces only.
  void GrowFaceSelection();
  void ShrinkFaceSelection();

  // Regions of faces around a seed (CtbTopoMeshRegions.cpp); each advances the visit stamp.
  // The faces reached from the seed whose unit normals n satisfy n . seed > 1 - tolerance, eroded
  // where a face keeps fewer than a third of its neighbours and dilated where more than half are in;
  // the region is appended once per dilation pass.
  void SelectSmoothRegion(CtbFace* seed, double tolerance, CtbCollection<CtbFace*>& out);
  // The output becomes the seed, then the seed again with every face reached from it whose corners all
  // lie within the radius of a disc holding percent of the mesh's area, around the seed's centroid;
  // with a non-zero angle (degrees), only when all of those face within that cone of the seed.
  void SelectDiscRegion(CtbFace* seed, int percent, double angleDegrees, CtbCollection<CtbFace*>& out);
  // Every face whose unit normal n satisfies n . face > 1 - tolerance, in the mesh's order.
  void CollectFacesFacingLike(CtbFace* face, double tolerance, CtbCollection<CtbFace*>& out);

  CtbCollection<CtbVertex*>& Vertices() { return vertexList_.Dense(); }
  CtbCollection<CtbEdge*>& Edges() { return edgeList_.Dense(); }
  CtbCollection<CtbFace*>& Faces() { return faceList_.Dense(); }
  CtbCollection<CtbUV*>& UVs() { return uvs_; }
  const CtbCollection<CtbVertex*>& Vertices() const { return vertexList_.Dense(); }
  const CtbCollection<CtbEdge*>& Edges() const { return edgeList_.Dense(); }
  const CtbCollection<CtbFace*>& Faces() const { return faceList_.Dense(); }
  const CtbCollection<CtbUV*>& UVs() const { return uvs_; }
  // The same collections without closing the gaps removals left: for handing to code that only
  // appends to them (an editor's output lists), which then costs no pass over the whole list.
  CtbCollection<CtbVertex*>& VertexStore() { return vertexList_.Store(); }
  CtbCollection<CtbEdge*>& EdgeStore() { return edgeList_.Store(); }
  CtbCollection<CtbFace*>& FaceStore() { return faceList_.Store(); }

  // The first half-edge of the first face after a copy (null without faces); the mesh itself never
  // reads it.
  CtbHalfEdge* entryHalfEdge = nullptr;
  int32_t visitStamp = -1;
  // Total area once computed; 0 means not computed.
  double cachedArea = 0;
  // When set, a face whose side of an existing edge is taken gets a parallel edge instead of being
  // refused by the mesh creator.
  uint8_t duplicateEdges = 0;

 private:
  void ReleaseDroppedUVs(const CtbCollection<CtbUV*>& before);
  bool DeleteFaceSteps(CtbFace* face, bool testStamp, bool removeCorners);
  void DeleteEdgeWithoutFaces(CtbEdge* edge);
  void ReleaseVertexIfBare(CtbVertex* vertex, bool needsNoEdge);

  MeshElementList<CtbVertex> vertexList_;
  MeshElementList<CtbEdge> edgeList_;
  MeshElementList<CtbFace> faceList_;
  CtbCollection<CtbUV*> uvs_;
};
