// Face extrusion: one face, or a connected block of faces, pulled out of the surface, the gap closed by
// one four-sided face per rim edge (the rim edge, the two risers from its ends to their copies, the
// moved edge). Rims, risers and moved edges are made sharp: the extrusion's corners are creases.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The texture coordinate of e's half-edge pointing to v goes to copy's half-edge pointing to v's copy.
void CarryCornerUV(const CtbEdge* e, const CtbVertex* v, const CtbEdge* copy, const CtbVertex* vCopy) {
  CtbUV* uv = e->GetHalfEdgeTo(v)->GetUVRecord();
  if (uv != nullptr) copy->GetHalfEdgeTo(vCopy)->SetUVRecord(0, uv);
}

bool IsZero(const CtbVect3<double>& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

int CtbTopoMeshEditor::ExtrudeFace(CtbFace* face, const CtbVect3<double>& offset) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (face == nullptr || face->firstHalfEdge == nullptr) return kMeshEditBadArrangement;
  if (NormalOf(face).Dot(offset) == 0) return kMeshEditOffsetInFacePlane;

  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  CtbCollection<CtbEdge*> rim;
  face->CollectEdges(rim);
  const int n = corners.Count();

  std::unordered_map<const CtbVertex*, CtbVertex*> copyOf;
  std::unordered_map<const CtbVertex*, CtbEdge*> riserOf;
  for (CtbVertex* v : corners) {
    CtbVertex* moved = MakeVertex(v->x + offset.x, v->y + offset.y, v->z + offset.z);
    CtbEdge* riser = new CtbEdge(v, moved);
    riser->sharp = 1;
    mesh_->AddEdge(riser);
    copyOf[v] = moved;
    riserOf[v] = riser;
  }

  const CtbCollection<int> materials = face->GetMaterialIds();
  const uint8_t flag = face->flagA;
  SetFaceFlag(face, 0);
  mesh_->DetachFace(face);

  CtbCollection<CtbEdge*> top;
  for (int i = 0; i < n; ++i) {
    CtbEdge* e = rim.GetAt(i);
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    e->sharp = 1;
    CtbEdge* moved = new CtbEdge(copyOf[a], copyOf[b]);
    moved->sharp = 1;
    CarryCornerUV(e, a, moved, copyOf[a]);
    CarryCornerUV(e, b, moved, copyOf[b]);
    mesh_->AddEdge(moved);
    top.Append(moved);
    // Edge i ends at corner i and starts at corner i - 1.
    CtbCollection<CtbEdge*> side;
    side.Append(e);
    side.Append(riserOf[corners.GetAt(i)]);
    side.Append(moved);
    side.Append(riserOf[corners.GetAt((i + n - 1) % n)]);
    MakeFaceFromEdges(side);
  }

  CtbFace* lid = MakeFaceFromEdges(top);
  if (lid != nullptr) {
    lid->UpdateCornerUVs();
    for (int id : materials) lid->AddMaterial(id);
    SetFaceFlag(lid, flag);
  }
  return kMeshEditDone;
}

int CtbTopoMeshEditor::ExtrudeFaces(CtbCollection<CtbFace*>* faces, const CtbVect3<double>* direction,
                                    double distance) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (faces == nullptr) return kMeshEditBadArrangement;
  bool usable = true;
  WalkCollection(*faces, [&usable](CtbFace* f) { usable = usable && f != nullptr && f->firstHalfEdge != nullptr; });
  if (!usable) return kMeshEditBadArrangement;
  if (!FacesConnected(*faces)) return kMeshEditNotConnected;

  const CtbVect3<double> along = direction != nullptr ? *direction : CtbVect3<double>();
  const bool alongNormals = IsZero(along);
  bool inPlane = false;
  WalkCollection(*faces, [&](CtbFace* f) {
    if (inPlane) return;
    if (!alongNormals && NormalOf(f).Dot(along) == 0) {
      inPlane = true;
      return;
    }
    Mark(f);
  });
  if (inPlane) {
    UnmarkFaces(*faces);
    return kMeshEditOffsetInFacePlane;
  }

  // The selection's faces once each, in list order: a face taken is tagged one past the mark for the
  // pass, then all get the mark back.
  std::vector<CtbFace*> selected;
  for (CtbFace* f : *faces) {
    if (!IsMarked(f)) continue;
    f->mark = mesh_->visitStamp + 2;
    selected.push_back(f);
  }
  for (CtbFace* f : selected) Mark(f);

  std::vector<CtbVertex*> uniqueVertices;
  std::vector<CtbEdge*> uniqueEdges;
  std::vector<CtbHalfEdge*> outline;
  for (CtbFace* f : selected) {
    for (CtbHalfEdge* h : LoopOf(f)) {
      if (!IsMarked(h->vertex)) {
        Mark(h->vertex);
        uniqueVertices.push_back(h->vertex);
      }
    }
    for (CtbHalfEdge* h : LoopOf(f)) {
      CtbEdge* e = h->edge;
      if (IsMarked(e)) continue;
      Mark(e);
      e->sharp = 1;
      uniqueEdges.push_back(e);
      CtbHalfEdge* across = h->twin;
      // h lies on a selected face; the side away from the selection is the outline side.
      if (across->face == nullptr || !IsMarked(across->face)) outline.push_back(across);
    }
  }

  std::unordered_map<const CtbVertex*, CtbVertex*> copyOf;
  for (CtbVertex* v : uniqueVertices) {
    CtbVect3<double> step = along * distance;
    if (alongNormals) {
      CtbCollection<CtbFace*> around;
      v->CollectFaces(around);
      CtbVect3<double> sum;
      for (CtbFace* f : around) {
        if (IsMarked(f)) sum = sum + NormalOf(f);
      }
      const double length = std::sqrt(sum.Dot(sum));
      step = length > 0 ? sum * (distance / length) : CtbVect3<double>();
    }
    copyOf[v] = MakeVertex(v->x + step.x, v->y + step.y, v->z + step.z);
  }

  std::unordered_map<const CtbEdge*, CtbEdge*> copyOfEdge;
  for (CtbEdge* e : uniqueEdges) {
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbEdge* moved = new CtbEdge(copyOf[a], copyOf[b]);
    moved->sharp = 1;
    CarryCornerUV(e, a, moved, copyOf[a]);
    CarryCornerUV(e, b, moved, copyOf[b]);
    mesh_->AddEdge(moved);
    copyOfEdge[e] = moved;
  }

  for (CtbFace* f : selected) {
    CtbCollection<CtbEdge*> loop;
    for (CtbHalfEdge* h : LoopOf(f)) loop.Append(copyOfEdge[h->edge]);
    CtbFace* moved = MakeFaceFromEdges(loop);
    if (moved != nullptr) {
      moved->UpdateCornerUVs();
      for (int id : f->GetMaterialIds()) moved->AddMaterial(id);
      SetFaceFlag(moved, f->flagA);
    }
    SetFaceFlag(f, 0);
    mesh_->DetachFace(f);
  }

  std::unordered_map<const CtbVertex*, CtbEdge*> riserOf;
  for (CtbHalfEdge* h : outline) {
    CtbVertex *a, *b;
    h->edge->GetVertices(a, b);
    for (CtbVertex* v : {a, b}) {
      if (!IsMarked(v)) continue;
      Unmark(v);
      CtbEdge* riser = new CtbEdge(v, copyOf[v]);
      riser->sharp = 1;
      mesh_->AddEdge(riser);
      riserOf[v] = riser;
    }
    Unmark(h->edge);
  }

  // The inner edges go, and with their last edges the vertices inside the selection.
  for (CtbEdge* e : uniqueEdges) {
    if (!IsMarked(e)) continue;
    CtbHalfEdge* h = e->halfEdge;
    h->vertex->RemoveHalfEdge(h);
    h->twin->vertex->RemoveHalfEdge(h->twin);
    mesh_->DeleteEdge(e);
  }

  for (CtbHalfEdge* h : outline) {
    CtbVertex* to = h->vertex;
    CtbVertex* from = h->twin->vertex;
    CtbCollection<CtbEdge*> side;
    side.Append(h->edge);
    side.Append(riserOf[from]);
    side.Append(copyOfEdge[h->edge]);
    side.Append(riserOf[to]);
    MakeFaceFromEdges(side);
  }
  return kMeshEditDone;
}
