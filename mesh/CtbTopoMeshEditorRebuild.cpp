// Whole-mesh rebuilds: every face turned inside out, and a copy of another mesh appended.
//
// Both make new vertices, texture coordinates, edges and faces through the editor's factories and
// translate old elements to new ones through maps. Flags and visit marks are not carried over.
#include <set>
#include <unordered_map>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

int CtbTopoMeshEditor::FlipAllFaces() {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  const CtbCollection<CtbVertex*> oldVertices(mesh_->Vertices());
  const CtbCollection<CtbEdge*> oldEdges(mesh_->Edges());
  const CtbCollection<CtbFace*> oldFaces(mesh_->Faces());
  const CtbCollection<CtbUV*> oldUVs(mesh_->UVs());
  mesh_->ClearLists();

  std::unordered_map<const CtbVertex*, CtbVertex*> vertexMap;
  for (CtbVertex* v : oldVertices) {
    if (v != nullptr) vertexMap[v] = MakeVertex(v->x, v->y, v->z);
  }
  std::unordered_map<const CtbUV*, CtbUV*> uvMap;
  for (CtbUV* uv : oldUVs) {
    if (uv == nullptr || uvMap.count(uv) != 0) continue;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap[uv] = copy;
  }
  // Records that half-edges hold but the out-of-date list misses are carried too, and released with
  // the old mesh.
  std::set<CtbUV*> unlisted;
  const auto mapUV = [&](CtbUV* uv) -> CtbUV* {
    if (uv == nullptr) return nullptr;
    const auto found = uvMap.find(uv);
    if (found != uvMap.end()) return found->second;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap[uv] = copy;
    unlisted.insert(uv);
    return copy;
  };

  std::unordered_map<const CtbEdge*, CtbEdge*> edgeMap;
  for (CtbEdge* e : oldEdges) {
    if (e == nullptr || e->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbEdge* copy = new CtbEdge(vertexMap[a], vertexMap[b]);
    copy->sharp = e->sharp;
    mesh_->AddEdge(copy);
    edgeMap[e] = copy;
  }

  for (CtbFace* f : oldFaces) {
    if (f == nullptr) continue;
    const std::vector<CtbHalfEdge*> oldLoop = LoopOf(f);
    CtbCollection<CtbEdge*> reversed;
    for (auto h = oldLoop.rbegin(); h != oldLoop.rend(); ++h) reversed.Append(edgeMap[(*h)->edge]);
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
  for (CtbUV* uv : oldUVs) {
    if (uv != nullptr) unlisted.insert(uv);
  }
  for (CtbUV* uv : unlisted) delete uv;
  return kMeshEditDone;
}

int CtbTopoMeshEditor::AppendMesh(CtbTopoMesh* source) {
  if (mesh_ == nullptr || source == nullptr) return kMeshEditNoMesh;
  const CtbCollection<CtbVertex*> vertices(source->Vertices());
  const CtbCollection<CtbEdge*> edges(source->Edges());
  const CtbCollection<CtbFace*> faces(source->Faces());

  std::unordered_map<const CtbVertex*, CtbVertex*> vertexMap;
  for (CtbVertex* v : vertices) {
    if (v != nullptr) vertexMap[v] = MakeVertex(v->x, v->y, v->z);
  }
  source->RebuildUVList();
  const CtbCollection<CtbUV*> uvs(source->UVs());
  std::unordered_map<const CtbUV*, CtbUV*> uvMap;
  for (CtbUV* uv : uvs) {
    if (uv == nullptr || uvMap.count(uv) != 0) continue;
    CtbUV* copy = new CtbUV(uv->Value());
    mesh_->AddUV(copy);
    uvMap[uv] = copy;
  }
  const auto carryUV = [&uvMap](const CtbHalfEdge* from, CtbHalfEdge* to) {
    const auto found = uvMap.find(from->GetUVRecord());
    if (found != uvMap.end()) to->SetUVRecord(0, found->second);
  };

  std::unordered_map<const CtbEdge*, CtbEdge*> edgeMap;
  for (CtbEdge* e : edges) {
    if (e == nullptr || e->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    const auto copyOfA = vertexMap.find(a);
    const auto copyOfB = vertexMap.find(b);
    if (copyOfA == vertexMap.end() || copyOfB == vertexMap.end()) continue;
    CtbEdge* copy = new CtbEdge(copyOfA->second, copyOfB->second);
    copy->sharp = e->sharp;
    carryUV(e->halfEdge, copy->halfEdge);
    carryUV(e->halfEdge->twin, copy->halfEdge->twin);
    mesh_->AddEdge(copy);
    edgeMap[e] = copy;
  }

  for (CtbFace* f : faces) {
    if (f == nullptr) continue;
    CtbCollection<CtbEdge*> loop;
    bool complete = true;
    for (CtbHalfEdge* h : LoopOf(f)) {
      const auto found = edgeMap.find(h->edge);
      if (found == edgeMap.end()) {
        complete = false;
        break;
      }
      loop.Append(found->second);
    }
    if (!complete) continue;
    CtbFace* copy = MakeFaceFromEdges(loop);
    if (copy == nullptr) continue;
    copy->UpdateCornerUVs();
    for (int id : f->GetMaterialIds()) copy->AddMaterial(id);
  }
  return kMeshEditDone;
}
