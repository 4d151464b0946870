#include "mesh/CtbTopoMeshCreator.h"

#include <algorithm>
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

namespace {

// Loops up to this many edges are checked for a repeated edge pair by pair.
constexpr int kPairwiseRepeatCheck = 16;

// A loop the creator can build a face on: three corners or more, none null, none next to itself.
bool IsUsableLoop(const CtbCollection<CtbVertex*>& loop) {
  const int n = loop.Count();
  if (n < 3) return false;
  for (int k = 0; k < n; ++k) {
    CtbVertex* corner = loop.GetAt(k);
    if (corner == nullptr || corner == loop.GetAt((k + 1) % n)) return false;
  }
  return true;
}

}  // namespace

CtbEdge* CtbTopoMeshCreator::GetEdgeForFace(CtbVertex* a, CtbVertex* b) {
  const bool aIsNew = a->halfEdge == nullptr;
  const bool bIsNew = b->halfEdge == nullptr;
  if (aIsNew) mesh_->AddVertex(a);
  if (bIsNew && b != a) mesh_->AddVertex(b);
  if (!aIsNew && !bIsNew) {
    CtbEdge* found = mesh_->FindEdge(a, b);
    if (found != nullptr) {
      if (found->GetHalfEdgeTo(b)->face == nullptr) return found;
      if (mesh_->duplicateEdges == 0) return nullptr;
    }
  }
  CtbEdge* edge = new CtbEdge(a, b);
  mesh_->AddEdge(edge);
  return edge;
}

CtbFace* CtbTopoMeshCreator::MakeFace(CtbCollection<CtbVertex*>& loop) {
  if (!IsUsableLoop(loop)) return nullptr;
  const int n = loop.Count();
  CtbCollection<CtbEdge*> edges;
  loop.Rewind();
  for (int k = 1; k <= n; ++k, loop.Next()) {
    CtbEdge* edge = GetEdgeForFace(loop.GetAt(k - 1), loop.GetAt(k % n));
    if (edge == nullptr) return nullptr;
    edges.Append(edge);
  }
  if (EdgeLoopFindBreak(edges) != nullptr) return nullptr;
  return AppendFace(edges);
}

CtbFace* CtbTopoMeshCreator::MakeFaceWithUVs(CtbCollection<CtbVertex*>& loop, CtbCollection<CtbUV*>& uvs) {
  if (uvs.Count() < loop.Count()) return nullptr;
  CtbFace* face = MakeFace(loop);
  if (face == nullptr) return nullptr;
  // Corner 0 is the half-edge before the first one.
  CtbHalfEdge* h = face->firstHalfEdge->previous;
  for (int k = 0; k < loop.Count(); ++k, h = h->next) h->SetUVRecord(0, uvs.GetAt(k));
  face->UpdateCornerUVs();
  return face;
}

CtbFace* CtbTopoMeshCreator::MakeTriangle(CtbVertex* a, CtbVertex* b, CtbVertex* c) {
  if (a == nullptr || b == nullptr || c == nullptr || a == b || b == c || c == a) return nullptr;
  CtbEdge* ab = GetEdgeForFace(a, b);
  CtbEdge* bc = GetEdgeForFace(b, c);
  CtbEdge* ca = GetEdgeForFace(c, a);
  if (ab == nullptr || bc == nullptr || ca == nullptr) return nullptr;
  CtbCollection<CtbVertex*> corners;
  corners.Append(a);
  corners.Append(b);
  corners.Append(c);
  if (FindFaceOfVertexLoop(corners) != nullptr) return nullptr;
  CtbCollection<CtbEdge*> edges;
  edges.Append(ab);
  edges.Append(bc);
  edges.Append(ca);
  return AppendFace(edges);
}

CtbFace* CtbTopoMeshCreator::MakeTriangleWithUVs(CtbVertex* a, const CtbVect3<double>& ta, CtbVertex* b,
                                                 const CtbVect3<double>& tb, CtbVertex* c,
                                                 const CtbVect3<double>& tc) {
  CtbFace* face = MakeTriangle(a, b, c);
  if (face == nullptr) return nullptr;
  CtbHalfEdge* h = face->firstHalfEdge;
  do {
    const CtbVect3<double>& uv = h->vertex == a ? ta : (h->vertex == b ? tb : tc);
    // The mesh owns the record from the start, so it is freed with the mesh even when the
    // texture-coordinate collection is never rebuilt.
    CtbUV* record = new CtbUV(uv);
    mesh_->AddUV(record);
    h->SetUVRecord(0, record);
    h = h->next;
  } while (h != face->firstHalfEdge);
  face->UpdateCornerUVs();
  return face;
}

CtbFace* CtbTopoMeshCreator::MakeTriangleFromEdges(CtbEdge* e0, CtbEdge* e1, CtbEdge* e2) {
  CtbCollection<CtbEdge*> edges;
  edges.Append(e0);
  edges.Append(e1);
  edges.Append(e2);
  return MakeFaceFromEdges(edges);
}

CtbFace* CtbTopoMeshCreator::MakeFaceFromEdges(CtbCollection<CtbEdge*>& loop) {
  for (CtbEdge* edge : loop) {
    if (edge == nullptr || edge->halfEdge == nullptr) return nullptr;
  }
  if (EdgeLoopFindBreak(loop) != nullptr) return nullptr;
  return AppendFace(loop);
}

CtbVertex* CtbTopoMeshCreator::MakeVertex(double x, double y, double z) {
  CtbVertex* vertex = new CtbVertex(x, y, z);
  mesh_->AddVertex(vertex);
  return vertex;
}

CtbFace* CtbTopoMeshCreator::AppendFace(CtbCollection<CtbEdge*>& loop) {
  // An edge taken twice would be linked to itself. A short loop compares its edges pairwise; a long
  // one finds repeats in a sorted copy, so a face of many corners costs no pass per corner.
  const int n = loop.Count();
  if (n <= kPairwiseRepeatCheck) {
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        if (loop.GetAt(i) == loop.GetAt(j)) return nullptr;
      }
    }
  } else {
    std::vector<CtbEdge*> sorted(loop.begin(), loop.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return nullptr;
  }
  CtbFace* face = new CtbFace(loop);
  if (face->firstHalfEdge == nullptr) {
    face->FreeStorage();
    delete face;
    return nullptr;
  }
  mesh_->AddFace(face);
  return face;
}
