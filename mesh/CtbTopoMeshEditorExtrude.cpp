// Face extrusion: one face, or a connected block of faces, pulled out of the surface, the gap closed by
// one four-sided face per rim edge (the rim edge, the two risers from its ends to their copies, the
// moved edge). Rims, risers and moved edges are made sharp: the extrusion's corners are creases.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/MeshElementList.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The texture coordinate of e's half-edge pointing to v goes to copy's half-edge pointing to v's copy.
void CarryCornerUV(const CtbEdge* e, const CtbVertex* v, const CtbEdge* copy, const CtbVertex* vCopy) {
  CtbUV* uv = e->GetHalfEdgeTo(v)->GetUVRecord();
  if (uv != nullptr) copy->GetHalfEdgeTo(vCopy)->SetUVRecord(0, uv);
}

bool IsZero(const CtbVect3<double>& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// For each place of the loop, the last place holding the same vertex (its own place unless the loop
// passes the vertex again later).
std::vector<int> LastPlaceOfEachCorner(const CtbCollection<CtbVertex*>& corners) {
  const int n = corners.Count();
  std::vector<int> last(static_cast<std::size_t>(n));
  std::vector<std::pair<const CtbVertex*, int>> byVertex;
  byVertex.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) byVertex.emplace_back(corners.GetAt(i), i);
  std::sort(byVertex.begin(), byVertex.end());
  for (std::size_t k = 0; k < byVertex.size();) {
    std::size_t end = k + 1;
    while (end < byVertex.size() && byVertex[end].first == byVertex[k].first) ++end;
    for (std::size_t j = k; j < end; ++j) last[static_cast<std::size_t>(byVertex[j].second)] = byVertex[end - 1].second;
    k = end;
  }
  return last;
}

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
  const std::vector<int> last = LastPlaceOfEachCorner(corners);

  // A copy and a riser per corner; a corner the loop passes twice uses those of its last pass.
  std::vector<CtbVertex*> copies(static_cast<std::size_t>(n));
  std::vector<CtbEdge*> risers(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    CtbVertex* v = corners.GetAt(i);
    CtbVertex* moved = MakeVertex(v->x + offset.x, v->y + offset.y, v->z + offset.z);
    CtbEdge* riser = new CtbEdge(v, moved);
    riser->sharp = 1;
    mesh_->AddEdge(riser);
    copies[static_cast<std::size_t>(i)] = moved;
    risers[static_cast<std::size_t>(i)] = riser;
  }
  const auto copyAt = [&](int i) { return copies[static_cast<std::size_t>(last[static_cast<std::size_t>(i)])]; };
  const auto riserAt = [&](int i) { return risers[static_cast<std::size_t>(last[static_cast<std::size_t>(i)])]; };

  const CtbCollection<int> materials = face->GetMaterialIds();
  const uint8_t flag = face->flagA;
  SetFaceFlag(face, 0);
  mesh_->DetachFace(face);

  CtbCollection<CtbEdge*> top;
  top.Reserve(n);
  CtbCollection<CtbEdge*> side;
  side.Reserve(4);
  for (int i = 0; i < n; ++i) {
    CtbEdge* e = rim.GetAt(i);
    // Edge i ends at corner i and starts at corner i - 1.
    const int before = (i + n - 1) % n;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    e->sharp = 1;
    CtbVertex* aCopy = copyAt(a == corners.GetAt(i) ? i : before);
    CtbVertex* bCopy = copyAt(a == corners.GetAt(i) ? before : i);
    CtbEdge* moved = new CtbEdge(aCopy, bCopy);
    moved->sharp = 1;
    CarryCornerUV(e, a, moved, aCopy);
    CarryCornerUV(e, b, moved, bCopy);
    mesh_->AddEdge(moved);
    top.Append(moved);
    side.Clear();
    side.Append(e);
    side.Append(riserAt(i));
    side.Append(moved);
    side.Append(riserAt(before));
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

  RecordTable<CtbVertex, CtbVertex*> copyOf(uniqueVertices.size());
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
    copyOf.Put(v, MakeVertex(v->x + step.x, v->y + step.y, v->z + step.z));
  }

  RecordTable<CtbEdge, CtbEdge*> copyOfEdge(uniqueEdges.size());
  for (CtbEdge* e : uniqueEdges) {
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbEdge* moved = new CtbEdge(copyOf.Get(a), copyOf.Get(b));
    moved->sharp = 1;
    CarryCornerUV(e, a, moved, copyOf.Get(a));
    CarryCornerUV(e, b, moved, copyOf.Get(b));
    mesh_->AddEdge(moved);
    copyOfEdge.Put(e, moved);
  }

  for (CtbFace* f : selected) {
    CtbCollection<CtbEdge*> loop;
    for (CtbHalfEdge* h : LoopOf(f)) loop.Append(copyOfEdge.Get(h->edge));
    CtbFace* moved = MakeFaceFromEdges(loop);
    if (moved != nullptr) {
      moved->UpdateCornerUVs();
      for (int id : f->GetMaterialIds()) moved->AddMaterial(id);
      SetFaceFlag(moved, f->flagA);
    }
    SetFaceFlag(f, 0);
    mesh_->DetachFace(f);
  }

  RecordTable<CtbVertex, CtbEdge*> riserOf(outline.size());
  for (CtbHalfEdge* h : outline) {
    CtbVertex *a, *b;
    h->edge->GetVertices(a, b);
    for (CtbVertex* v : {a, b}) {
      if (!IsMarked(v)) continue;
      Unmark(v);
      CtbEdge* riser = new CtbEdge(v, copyOf.Get(v));
      riser->sharp = 1;
      mesh_->AddEdge(riser);
      riserOf.Put(v, riser);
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
    side.Append(riserOf.Get(from));
    side.Append(copyOfEdge.Get(h->edge));
    side.Append(riserOf.Get(to));
    MakeFaceFromEdges(side);
  }
  return kMeshEditDone;
}
