// Selection flags of a mesh's faces, edges and vertices, and the lists of flagged elements.
//
// Flag A and flag B follow one rule: flagging a face flags its edges and corners, flagging an edge its
// ends; clearing them keeps an edge flagged while the face across it is flagged, and a vertex while
// another edge around it is flagged, so a selection never loses the parts its other members hold.
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbVertex.h"

namespace {

uint8_t& VertexFlag(CtbVertex* v, bool flagB) { return flagB ? v->flagB : v->flagA; }
uint8_t& EdgeFlag(CtbEdge* e, bool flagB) { return flagB ? e->flagB : e->flagA; }
uint8_t& FaceFlag(CtbFace* f, bool flagB) { return flagB ? f->flagB : f->flagA; }

bool AnyEdgeAroundFlagged(const CtbVertex* v, bool flagB) {
  CtbCollection<CtbEdge*> around;
  v->CollectEdgesAround(around);
  for (CtbEdge* e : around) {
    if (EdgeFlag(e, flagB) != 0) return true;
  }
  return false;
}

void SetFaceFlag(CtbFace* face, uint8_t value, bool flagB) {
  if (face == nullptr) return;
  FaceFlag(face, flagB) = value;
  CtbCollection<CtbEdge*> edges;
  face->CollectEdges(edges);
  for (CtbEdge* e : edges) {
    if (value != 0) {
      EdgeFlag(e, flagB) = 1;
    } else {
      CtbFace* across = e->GetOtherFace(face);
      if (across == nullptr || FaceFlag(across, flagB) == 0) EdgeFlag(e, flagB) = 0;
    }
  }
  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  for (CtbVertex* v : corners) {
    VertexFlag(v, flagB) = value != 0 ? value : (AnyEdgeAroundFlagged(v, flagB) ? 1 : 0);
  }
}

void SetEdgeFlag(CtbEdge* edge, uint8_t value, bool flagB) {
  if (edge == nullptr || edge->halfEdge == nullptr) return;
  EdgeFlag(edge, flagB) = value;
  CtbVertex *a, *b;
  edge->GetVertices(a, b);
  for (CtbVertex* v : {a, b}) {
    VertexFlag(v, flagB) = value != 0 ? value : (AnyEdgeAroundFlagged(v, flagB) ? 1 : 0);
  }
}

uint8_t Toggle(uint8_t& flag) {
  flag = flag == 0 ? 1 : 0;
  return flag;
}

}  // namespace

void CtbTopoMesh::SetFaceFlagA(int index, uint8_t value) { SetFaceFlag(GetFace(index), value, false); }

void CtbTopoMesh::SetEdgeFlagA(int index, uint8_t value) { SetEdgeFlag(GetEdge(index), value, false); }

void CtbTopoMesh::SetVertexFlagA(int index, uint8_t value) {
  if (CtbVertex* v = GetVertex(index)) v->flagA = value;
}

void CtbTopoMesh::SetFaceFlagB(int index, uint8_t value) { SetFaceFlag(GetFace(index), value, true); }

void CtbTopoMesh::SetEdgeFlagB(int index, uint8_t value) { SetEdgeFlag(GetEdge(index), value, true); }

void CtbTopoMesh::SetVertexFlagB(int index, uint8_t value) {
  if (CtbVertex* v = GetVertex(index)) v->flagB = value;
}

uint8_t CtbTopoMesh::ToggleFaceFlagA(int index) {
  CtbFace* f = GetFace(index);
  return f == nullptr ? 0 : Toggle(f->flagA);
}

uint8_t CtbTopoMesh::ToggleEdgeFlagA(int index) {
  CtbEdge* e = GetEdge(index);
  return e == nullptr ? 0 : Toggle(e->flagA);
}

uint8_t CtbTopoMesh::ToggleVertexFlagA(int index) {
  CtbVertex* v = GetVertex(index);
  return v == nullptr ? 0 : Toggle(v->flagA);
}

void CtbTopoMesh::ClearFlagsA() {
  for (CtbFace* f : faces_) f->flagA = 0;
  for (CtbEdge* e : edges_) e->flagA = 0;
  for (CtbVertex* v : vertices_) v->flagA = 0;
}

void CtbTopoMesh::CollectFlaggedFaces(CtbCollection<CtbFace*>& out) {
  for (CtbFace* f : faces_) {
    if (f->flagA != 0) out.Append(f);
  }
}

void CtbTopoMesh::CollectFlaggedEdges(CtbCollection<CtbEdge*>& out) {
  for (CtbEdge* e : edges_) {
    if (e->flagA != 0) out.Append(e);
  }
}

void CtbTopoMesh::CollectFlaggedVertices(CtbCollection<CtbVertex*>& out) {
  for (CtbVertex* v : vertices_) {
    if (v->flagA != 0) out.Append(v);
  }
}

void CtbTopoMesh::CollectFlaggedVertexIndices(CtbCollection<int>& out) {
  int index = 0;
  for (CtbVertex* v : vertices_) {
    if (v->flagA != 0) out.Append(index);
    ++index;
  }
}
