// Subdivision (every edge of a face set split at its middle, every face replaced by quads round its
// centre, one per corner it had) and triangulation (a fan from the first corner, or round a vertex).
//
// Subdividing a whole mesh removes and re-adds a face (and some edges and vertices) per face. Taking
// each out of the mesh's lists at once would cost a pass over the list each, so a subdivision defers
// those removals and compacts the lists once at its end: the lists then read exactly as if every
// removal had been made when it happened.
#include <unordered_map>
#include <vector>

#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

// The mark of an edge already split by the running subdivision, of its new piece and of the midpoint.
const int SplitMark = -3;

namespace {

// From this many faces on, a subdivision defers its list removals; fewer faces remove at once, which
// costs less than indexing the lists.
constexpr int kDeferredRemovalsFrom = 64;

// Occurrences of elements in one of the mesh's lists while removals wait.
template <class T>
class DeferredList {
 public:
  explicit DeferredList(CtbCollection<T*>& list) : list_(list), seen_(list.Count()) {
    for (T* element : list) ++present_[element];
  }
  // The elements appended since the last call are now present.
  void NoteAppends() {
    for (int k = seen_; k < list_.Count(); ++k) ++present_[list_.GetAt(k)];
    seen_ = list_.Count();
  }
  // Removes the element's first occurrence, as the list's own removal would: false when absent.
  bool Remove(T* element) {
    NoteAppends();
    auto found = present_.find(element);
    if (found == present_.end() || found->second == 0) return false;
    --found->second;
    ++removed_[element];
    return true;
  }
  // Drops, for each removal, the first occurrence still listed. Removed entries always precede any
  // later append of the same address, so this is the order the immediate removals would have left.
  void Apply() {
    if (removed_.empty()) return;
    std::vector<T*> kept;
    kept.reserve(static_cast<std::size_t>(list_.Count()));
    for (T* element : list_) {
      auto found = removed_.find(element);
      if (found != removed_.end() && found->second > 0) {
        --found->second;
        continue;
      }
      kept.push_back(element);
    }
    list_.Clear();
    list_.Reserve(static_cast<int>(kept.size()));
    for (T* element : kept) list_.Append(element);
    removed_.clear();
    present_.clear();
    for (T* element : list_) ++present_[element];
    seen_ = list_.Count();
  }

 private:
  CtbCollection<T*>& list_;
  int seen_;
  std::unordered_map<const T*, int> present_;
  std::unordered_map<const T*, int> removed_;
};

}  // namespace

struct CtbTopoMeshEditor::DeferredRemovals {
  explicit DeferredRemovals(CtbTopoMesh* mesh)
      : vertices(mesh->Vertices()), edges(mesh->Edges()), faces(mesh->Faces()) {}
  // Also when an exception leaves early: the lists must not keep entries of released records.
  ~DeferredRemovals() { Apply(); }
  void NoteAppends() {
    vertices.NoteAppends();
    edges.NoteAppends();
    faces.NoteAppends();
  }
  void Apply() {
    vertices.Apply();
    edges.Apply();
    faces.Apply();
  }
  DeferredList<CtbVertex> vertices;
  DeferredList<CtbEdge> edges;
  DeferredList<CtbFace> faces;
};

bool CtbTopoMeshEditor::RemoveFaceAndLooseEdges(CtbFace* face, DeferredRemovals* removals) {
  if (face == nullptr || face->firstHalfEdge == nullptr) return false;
  if (face->mark == mesh_->visitStamp) return false;
  face->mark = mesh_->visitStamp;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  for (CtbHalfEdge* h : loop) {
    h->face = nullptr;
    h->next = nullptr;
    h->previous = nullptr;
  }
  for (CtbHalfEdge* h : loop) {
    if (h->twin->face != nullptr) continue;
    CtbEdge* e = h->edge;
    if (removals != nullptr) {
      removals->edges.Remove(e);
    } else {
      mesh_->RemoveEdgeFromList(e);
    }
    ReleaseEdge(e);
  }
  if (removals != nullptr) {
    removals->faces.Remove(face);
  } else {
    mesh_->RemoveFaceFromList(face);
  }
  ReleaseFace(face);
  return true;
}

int CtbTopoMeshEditor::SubdivideFaces(bool flaggedOnly) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  ++mesh_->visitStamp;
  CtbCollection<CtbFace*> faces;
  if (flaggedOnly) {
    mesh_->CollectFlaggedFaces(faces);
  } else {
    faces = mesh_->Faces();
  }

  for (CtbFace* face : faces) {
    CtbCollection<CtbEdge*> loop;
    face->CollectEdges(loop);
    for (CtbEdge* e : loop) {
      if (e->mark == SplitMark) continue;
      e->mark = SplitMark;
      if (!SplitEdgeInto(e, 0.5f, mesh_->Edges(), mesh_->Vertices())) continue;
      mesh_->Edges().GetAt(mesh_->GetEdgeCount() - 1)->mark = SplitMark;
      mesh_->Vertices().GetAt(mesh_->GetVertexCount() - 1)->mark = SplitMark;
    }
  }

  if (faces.Count() >= kDeferredRemovalsFrom) {
    DeferredRemovals removals(mesh_);
    for (CtbFace* face : faces) SplitFaceAtCentreIn(face, &removals);
  } else {
    for (CtbFace* face : faces) SplitFaceAtCentreIn(face, nullptr);
  }

  for (CtbEdge* e : mesh_->Edges()) e->mark = mesh_->visitStamp;
  for (CtbVertex* v : mesh_->Vertices()) v->mark = mesh_->visitStamp;
  return kMeshEditDone;
}

bool CtbTopoMeshEditor::SplitFaceAtCentre(CtbFace* face) { return SplitFaceAtCentreIn(face, nullptr); }

bool CtbTopoMeshEditor::SplitFaceAtCentreIn(CtbFace* face, DeferredRemovals* removals) {
  if (mesh_ == nullptr || face == nullptr || face->firstHalfEdge == nullptr) return false;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  std::vector<CtbVertex*> corners;
  for (CtbHalfEdge* h : loop) corners.push_back(h->vertex);
  const int n = static_cast<int>(corners.size());

  CtbVect3<double> centroid;
  face->GetCentroid(centroid);
  const CtbCollection<int> materials = face->GetMaterialIds();
  const uint8_t flag = face->flagA;

  CtbVect3<double> uvSum;
  std::unordered_map<const CtbVertex*, CtbUV*> cornerUV;
  for (CtbHalfEdge* h : loop) {
    CtbUV* uv = h->GetUVRecord();
    if (uv != nullptr) uvSum = uvSum + uv->Value();
    cornerUV[h->vertex] = uv;
  }

  if (!RemoveFaceAndLooseEdges(face, removals)) return false;
  for (CtbVertex* v : corners) {
    if (v->halfEdge != nullptr) continue;
    if (removals != nullptr) {
      removals->vertices.Remove(v);
    } else {
      mesh_->RemoveVertexFromList(v);
    }
  }

  CtbVertex* centre = new CtbVertex(centroid.x, centroid.y, centroid.z);
  CtbUV* centreUV = new CtbUV(uvSum * (1.0 / n));
  bool centreUVUsed = false;
  CtbTopoMeshCreator creator(mesh_);
  int i = corners[0]->mark != SplitMark ? 1 : 0;
  const int first = i;
  for (int made = 0; made < n; ++made) {
    CtbVertex* d = corners[i % n];
    CtbVertex* e = corners[(i + 1) % n];
    CtbVertex* f = corners[(i + 2) % n];
    CtbCollection<CtbVertex*> quad;
    quad.Append(d);
    quad.Append(e);
    quad.Append(f);
    quad.Append(centre);
    CtbFace* quadFace = nullptr;
    if (cornerUV[d] != nullptr && cornerUV[e] != nullptr && cornerUV[f] != nullptr) {
      CtbCollection<CtbUV*> uvs;
      uvs.Append(cornerUV[d]);
      uvs.Append(cornerUV[e]);
      uvs.Append(cornerUV[f]);
      uvs.Append(centreUV);
      quadFace = creator.MakeFaceWithUVs(quad, uvs);
      if (quadFace != nullptr) {
        quadFace->UpdateCornerUVs();
        centreUVUsed = true;
      }
    } else {
      quadFace = creator.MakeFace(quad);
    }
    if (removals != nullptr) removals->NoteAppends();
    if (quadFace != nullptr) {
      for (int id : materials) quadFace->AddMaterial(id);
      mesh_->SetFaceFlagA(mesh_->GetFaceCount() - 1, flag);
    }
    i = (i + 2) % n;
    if (i == first % n) break;
  }

  // The centre's texture coordinate joins the mesh that owns them once a quad holds it; a centre no
  // quad took is released.
  if (centreUVUsed) {
    mesh_->AddUV(centreUV);
  } else {
    delete centreUV;
  }
  if (centre->halfEdge == nullptr) ReleaseVertex(centre);
  return true;
}

bool CtbTopoMeshEditor::TriangulateFace(CtbFace* face, CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& edges) {
  if (face == nullptr || face->firstHalfEdge == nullptr) return false;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  const int n = static_cast<int>(loop.size());
  if (n < 4) return false;
  std::unordered_map<const CtbVertex*, CtbUV*> cornerUV;
  std::vector<CtbEdge*> e;
  for (CtbHalfEdge* h : loop) {
    cornerUV[h->vertex] = h->GetUVRecord();
    e.push_back(h->edge);
    h->face = nullptr;
  }

  CtbEdge* prev = e[0];
  for (int b = 1; b < n; ++b) {
    CtbEdge* item = e[b];
    CtbVertex* v = CommonVertexOfEdges(prev, item);
    CtbVertex* a = prev->GetOtherVertex(v);
    CtbVertex* c = item->GetOtherVertex(v);
    // Each side of the diagonal carries the face's texture coordinate at the corner it points to.
    CtbEdge* d = new CtbEdge(c, a);
    if (CtbUV* uv = cornerUV[c]) d->GetHalfEdgeTo(c)->SetUVRecord(0, uv);
    if (CtbUV* uv = cornerUV[a]) d->GetHalfEdgeTo(a)->SetUVRecord(0, uv);
    edges.Append(d);
    CtbFace* triangle = new CtbFace(prev, item, d);
    faces.Append(triangle);
    triangle->UpdateCornerUVs();
    prev = d;
    if (b + 2 == n - 1) {
      face->SetTriangle(prev, e[b + 1], e[n - 1]);
      break;
    }
  }
  face->UpdateCornerUVs();
  return true;
}

bool CtbTopoMeshEditor::TriangulateFaceAround(CtbFace* face, CtbVertex* centre, CtbCollection<CtbFace*>& faces,
                                              CtbCollection<CtbEdge*>& edges) {
  if (face == nullptr || face->firstHalfEdge == nullptr || centre == nullptr) return false;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  const int n = static_cast<int>(loop.size());
  if (n < 3) return false;
  std::vector<CtbEdge*> e;
  for (CtbHalfEdge* h : loop) {
    e.push_back(h->edge);
    h->face = nullptr;
  }

  CtbEdge* first = nullptr;
  CtbEdge* prev = nullptr;
  for (int b = 0; b + 1 < n; ++b) {
    CtbVertex* v = CommonVertexOfEdges(e[b], e[b + 1]);
    CtbVertex* a = e[b]->GetOtherVertex(v);
    if (b == 0) {
      first = new CtbEdge(centre, a);
      // The first triangle's corner at a is the face's corner there, held by the last edge's side.
      first->GetHalfEdgeTo(a)->CopyUVFrom(loop[n - 1]);
      edges.Append(first);
      prev = first;
    }
    CtbEdge* spoke = new CtbEdge(v, centre);
    spoke->GetHalfEdgeTo(v)->CopyUVFrom(loop[b]);
    edges.Append(spoke);
    CtbFace* triangle = new CtbFace(prev, e[b], spoke);
    faces.Append(triangle);
    triangle->UpdateCornerUVs();
    prev = spoke;
  }
  face->SetTriangle(prev, e[n - 1], first);
  face->UpdateCornerUVs();
  return true;
}
