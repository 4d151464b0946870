// Deleting faces, edges and vertices of a mesh while its half-edge structure stays consistent.
//
// Every record released here is gone at once, so each step first gathers what it will touch (loops,
// edges, vertices) and then changes the mesh, never reading a record after a nested deletion may have
// released it. A vertex is only released once no edge uses it: a vertex whose faces are gone but that
// still has an edge without faces (as a ruler's end has) stays with that edge.
#include <algorithm>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

namespace {

void OpenLoop(const std::vector<CtbHalfEdge*>& loop) {
  for (CtbHalfEdge* h : loop) {
    h->face = nullptr;
    h->next = nullptr;
    h->previous = nullptr;
  }
}

// The list without its repeats, each element where it first stood. Loops are short, and an element
// comes twice only in a loop that runs along both sides of an edge or through a vertex twice, so a
// sorted copy answers "seen before" without a node per element.
template <class T>
void KeepFirstOccurrences(std::vector<T*>& list) {
  if (list.size() < 2) return;
  std::vector<T*> sorted(list);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return;
  std::vector<T*> kept;
  std::vector<T*> seen;
  for (T* element : list) {
    if (std::find(seen.begin(), seen.end(), element) != seen.end()) continue;
    const auto range = std::equal_range(sorted.begin(), sorted.end(), element);
    if (range.second - range.first > 1) seen.push_back(element);
    kept.push_back(element);
  }
  list.swap(kept);
}

// The edges of an opened loop that have no face on either side any more, each once, in loop order.
std::vector<CtbEdge*> BareEdgesOf(const std::vector<CtbHalfEdge*>& loop) {
  std::vector<CtbEdge*> bare;
  for (CtbHalfEdge* h : loop) {
    if (h->twin != nullptr && h->twin->face == nullptr) bare.push_back(h->edge);
  }
  KeepFirstOccurrences(bare);
  return bare;
}

void ReleaseFace(CtbFace* face) {
  face->FreeStorage();
  delete face;
}

}  // namespace

void CtbTopoMesh::DeleteEdgeWithoutFaces(CtbEdge* edge) {
  RemoveEdgeFromList(edge);
  CtbHalfEdge* h = edge->halfEdge;
  if (h != nullptr) {
    if (h->vertex != nullptr) h->vertex->RemoveHalfEdge(h);
    if (h->twin != nullptr && h->twin->vertex != nullptr) h->twin->vertex->RemoveHalfEdge(h->twin);
  }
  edge->DeleteHalfEdges();
  delete edge;
}

void CtbTopoMesh::ReleaseVertexIfBare(CtbVertex* vertex, bool needsNoEdge) {
  if (vertex == nullptr || vertex->mark == visitStamp) return;
  if (needsNoEdge && vertex->halfEdges.Count() > 0) return;
  if (!RemoveVertexFromList(vertex)) return;
  vertex->FreeStorage();
  delete vertex;
}

bool CtbTopoMesh::DeleteFaceSteps(CtbFace* face, bool testStamp, bool removeCorners) {
  if (face == nullptr || face->firstHalfEdge == nullptr) return false;
  if (testStamp && face->mark == visitStamp) return false;
  // A face of another mesh is refused before anything changes.
  if (!HasFace(face)) return false;
  face->mark = visitStamp;

  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  std::vector<CtbVertex*> corners;
  corners.reserve(loop.size());
  for (CtbHalfEdge* h : loop) corners.push_back(h->vertex);
  OpenLoop(loop);
  for (CtbEdge* edge : BareEdgesOf(loop)) DeleteEdgeWithoutFaces(edge);
  faceList_.Remove(face);
  if (removeCorners) {
    KeepFirstOccurrences(corners);
    for (CtbVertex* v : corners) ReleaseVertexIfBare(v, true);
  }
  ReleaseFace(face);
  return true;
}

bool CtbTopoMesh::DeleteFace(CtbFace* face) { return DeleteFaceSteps(face, true, true); }

bool CtbTopoMesh::DeleteFaceKeepVertices(CtbFace* face) { return DeleteFaceSteps(face, true, false); }

bool CtbTopoMesh::DetachFace(CtbFace* face) {
  if (face == nullptr || face->firstHalfEdge == nullptr) return false;
  OpenLoop(LoopOf(face));
  RemoveFaceFromList(face);
  ReleaseFace(face);
  return true;
}

bool CtbTopoMesh::DeleteEdge(CtbEdge* edge) {
  if (edge == nullptr || edge->halfEdge == nullptr || edge->mark == visitStamp) return false;
  edge->mark = visitStamp;
  RemoveEdgeFromList(edge);

  CtbFace *first, *second;
  edge->GetFaces(first, second);
  for (CtbFace* face : {first, second}) {
    if (face == nullptr || (face == second && second == first)) continue;
    RemoveFaceFromList(face);
    const std::vector<CtbHalfEdge*> loop = LoopOf(face);
    OpenLoop(loop);
    for (CtbEdge* bare : BareEdgesOf(loop)) {
      if (bare != edge) DeleteEdge(bare);
    }
    ReleaseFace(face);
  }

  CtbVertex *a, *b;
  edge->GetVertices(a, b);
  a->RemoveHalfEdge(edge->halfEdge);
  b->RemoveHalfEdge(edge->halfEdge->twin);
  ReleaseVertexIfBare(a, true);
  if (b != a) ReleaseVertexIfBare(b, true);
  edge->DeleteHalfEdges();
  delete edge;
  return true;
}

bool CtbTopoMesh::DeleteVertex(CtbVertex* vertex) {
  if (vertex == nullptr || vertex->mark == visitStamp) return false;
  vertex->mark = visitStamp;
  if (vertex->halfEdge != nullptr) {
    CtbCollection<CtbFace*> around;
    vertex->CollectFaces(around);
    std::vector<CtbFace*> faces(around.begin(), around.end());
    KeepFirstOccurrences(faces);
    for (CtbFace* face : faces) DeleteFace(face);
    // Whatever still ends here (edges without faces, faces that refused as already marked) goes with
    // the vertex, so nothing is left pointing to it.
    while (vertex->halfEdge != nullptr) {
      CtbEdge* edge = vertex->halfEdge->edge;
      CtbFace *first, *second;
      edge->GetFaces(first, second);
      if (first != nullptr) DetachFace(first);
      if (second != nullptr && second != first) DetachFace(second);
      DeleteEdgeWithoutFaces(edge);
    }
  }
  if (RemoveVertexFromList(vertex)) {
    vertex->FreeStorage();
    delete vertex;
  }
  return true;
}

bool CtbTopoMesh::DeleteFaceAt(int index) {
  if (index < 0 || index >= GetFaceCount()) return false;
  CtbFace* face = GetFace(index);
  if (face == nullptr) return false;
  return DeleteFaceSteps(face, false, false);
}

bool CtbTopoMesh::DeleteEdgeAt(int index) {
  if (index < 0 || index >= GetEdgeCount()) return false;
  CtbEdge* edge = GetEdge(index);
  if (edge == nullptr) return true;
  if (edge->halfEdge == nullptr) {
    RemoveEdgeFromList(edge);
    delete edge;
    return true;
  }
  CtbFace *first, *second;
  edge->GetFaces(first, second);
  if (first == nullptr && second == nullptr) {
    DeleteEdgeWithoutFaces(edge);
    return true;
  }
  // The second face's deletion takes the edge with it once the edge has lost its last face.
  if (first != nullptr) DeleteFace(first);
  if (second != nullptr && second != first) DeleteFace(second);
  return true;
}

bool CtbTopoMesh::DeleteVertexAt(int index) {
  if (index < 0 || index >= GetVertexCount()) return false;
  CtbVertex* vertex = GetVertex(index);
  if (vertex == nullptr) return false;
  vertex->mark = visitStamp;
  while (vertex->halfEdge != nullptr) {
    CtbEdge* edge = vertex->halfEdge->edge;
    // An edge already carrying the stamp would refuse; the vertex's edges must all go.
    if (edge->mark == visitStamp) edge->mark = visitStamp - 1;
    DeleteEdge(edge);
  }
  RemoveVertexFromList(vertex);
  vertex->FreeStorage();
  delete vertex;
  return true;
}
