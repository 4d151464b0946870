// Whole-mesh rebuilds: every face turned inside out, and a copy of another mesh appended.
//
// Both make new vertices, texture coordinates, edges and faces through the editor's factories and
// translate old elements to new ones through tables by record number. Flags and visit marks are not
// carried over.
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/MeshElementList.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

int CtbTopoMeshEditor::FlipAllFaces() {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  const CtbCollection<CtbVertex*> oldVertices(mesh_->Vertices());
  const CtbCollection<CtbEdge*> oldEdges(mesh_->Edges());
  const CtbCollection<CtbFace*> oldFaces(mesh_->Faces());
  const CtbCollection<CtbUV*> oldUVs(mesh_->UVs());
  mesh_->ClearLists();

  RecordTable<CtbVertex, CtbVertex*> vertexMap(static_cast<std::size_t>(oldVertices.Count()));
  for (CtbVertex* v : oldVertices) {
    if (v != nullptr) vertexMap.Put(v, MakeVertex(v->x, v->y, v->z));
  }
  RecordTable<CtbUV, CtbUV*> uvMap(static_cast<std::size_t>(oldUVs.Count()));
  for (CtbUV* uv : oldUVs) {
    if (uv == nullptr || uvMap.Contains(uv)) continue;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap.Put(uv, copy);
  }
  // Records that half-edges hold but the out-of-date list misses are carried too, and released with
  // the old mesh.
  std::vector<CtbUV*> unlisted;
  const auto mapUV = [&](CtbUV* uv) -> CtbUV* {
    if (uv == nullptr) return nullptr;
    if (CtbUV* found = uvMap.Get(uv)) return found;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap.Put(uv, copy);
    unlisted.push_back(uv);
    return copy;
  };

  RecordTable<CtbEdge, CtbEdge*> edgeMap(static_cast<std::size_t>(oldEdges.Count()));
  for (CtbEdge* e : oldEdges) {
    if (e == nullptr || e->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbEdge* copy = new CtbEdge(vertexMap.Get(a), vertexMap.Get(b));
    copy->sharp = e->sharp;
    mesh_->AddEdge(copy);
    edgeMap.Put(e, copy);
  }

  for (CtbFace* f : oldFaces) {
    if (f == nullptr) continue;
    const std::vector<CtbHalfEdge*> oldLoop = LoopOf(f);
    CtbCollection<CtbEdge*> reversed;
    for (auto h = oldLoop.rbegin(); h != oldLoop.rend(); ++h) reversed.Append(edgeMap.Get((*h)->edge));
    CtbFace* flipped = MakeFaceFromEdges(reversed);
    if (flipped == nullptr) continue;
    // The new loop runs backwards; its half-edge two places before the first points to the corner the
    // old first half-edge points to.
    CtbHalfEdge* g = flipped->firstHalfEdge->previous->previous;
    for (CtbHalfEdge* h : oldLoop) {
      if (CtbUV* uv = mapUV(h->GetUVRecord())) g->SetUVRecord(0, uv);
      g = g->previous;
    }
    flipped->UpdateCornerUVs();
    for (int id : f->GetMaterialIds()) flipped->AddMaterial(id);
  }

  for (CtbFace* f : oldFaces) {
    if (f != nullptr) ReleaseFace(f);
  }
  for (CtbEdge* e : oldEdges) {
    if (e == nullptr) continue;
    e->DeleteHalfEdges();
    delete e;
  }
  for (CtbVertex* v : oldVertices) {
    if (v != nullptr) ReleaseVertex(v);
  }
  // Each old record once: the list may hold one twice, and those found only on half-edges are not in it.
  // The records are on their way out, so their stamps tell the first sight of each from the others,
  // without a table as large as the mesh; they are released in the order first seen.
  for (CtbUV* uv : oldUVs) unlisted.push_back(uv);
  for (CtbUV* uv : unlisted) {
    if (uv != nullptr) uv->SetStamp(0);
  }
  std::vector<CtbUV*> released;
  for (CtbUV* uv : unlisted) {
    if (uv == nullptr || uv->GetStamp() != 0) continue;
    uv->SetStamp(1);
    released.push_back(uv);
  }
  for (CtbUV* uv : released) delete uv;
  return kMeshEditDone;
}

int CtbTopoMeshEditor::AppendMesh(CtbTopoMesh* source) {
  if (mesh_ == nullptr || source == nullptr) return kMeshEditNoMesh;
  const CtbCollection<CtbVertex*> vertices(source->Vertices());
  const CtbCollection<CtbEdge*> edges(source->Edges());
  const CtbCollection<CtbFace*> faces(source->Faces());

  RecordTable<CtbVertex, CtbVertex*> vertexMap(static_cast<std::size_t>(vertices.Count()));
  for (CtbVertex* v : vertices) {
    if (v != nullptr) vertexMap.Put(v, MakeVertex(v->x, v->y, v->z));
  }
  source->RebuildUVList();
  const CtbCollection<CtbUV*> uvs(source->UVs());
  RecordTable<CtbUV, CtbUV*> uvMap(static_cast<std::size_t>(uvs.Count()));
  for (CtbUV* uv : uvs) {
    if (uv == nullptr || uvMap.Contains(uv)) continue;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap.Put(uv, copy);
  }
  const auto carryUV = [&uvMap](const CtbHalfEdge* from, CtbHalfEdge* to) {
    if (CtbUV* found = uvMap.Get(from->GetUVRecord())) to->SetUVRecord(0, found);
  };

  RecordTable<CtbEdge, CtbEdge*> edgeMap(static_cast<std::size_t>(edges.Count()));
  for (CtbEdge* e : edges) {
    if (e == nullptr || e->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbVertex* copyOfA = vertexMap.Get(a);
    CtbVertex* copyOfB = vertexMap.Get(b);
    if (copyOfA == nullptr || copyOfB == nullptr) continue;
    CtbEdge* copy = new CtbEdge(copyOfA, copyOfB);
    copy->sharp = e->sharp;
    carryUV(e->halfEdge, copy->halfEdge);
    carryUV(e->halfEdge->twin, copy->halfEdge->twin);
    mesh_->AddEdge(copy);
    edgeMap.Put(e, copy);
  }

  for (CtbFace* f : faces) {
    if (f == nullptr) continue;
    CtbCollection<CtbEdge*> loop;
    bool complete = true;
    for (CtbHalfEdge* h : LoopOf(f)) {
      CtbEdge* found = edgeMap.Get(h->edge);
      if (found == nullptr) {
        complete = false;
        break;
      }
      loop.Append(found);
    }
    if (!complete) continue;
    CtbFace* copy = MakeFaceFromEdges(loop);
    if (copy == nullptr) continue;
    copy->UpdateCornerUVs();
    for (int id : f->GetMaterialIds()) copy->AddMaterial(id);
  }
  return kMeshEditDone;
}
