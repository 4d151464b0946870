// Subdivision (every edge of a face set split at its middle, every face replaced by quads round its
// centre, one per corner it had) and triangulation (a fan from the first corner, or round a vertex).
#include <algorithm>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The texture coordinate of a face's corner at each of its vertices: the record of the last corner
// at the vertex, in loop order; null for a vertex that is no corner. A sorted list, as faces are small.
class CornerUVTable {
 public:
  explicit CornerUVTable(const std::vector<CtbHalfEdge*>& loop) {
    entries_.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k) entries_.push_back({loop[k]->vertex, k});
    std::sort(entries_.begin(), entries_.end());
    // Of the corners at one vertex, the last in loop order stays.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (k + 1 < entries_.size() && entries_[k + 1].first == entries_[k].first) continue;
      entries_[kept++] = entries_[k];
    }
    entries_.resize(kept);
    uvs_.reserve(kept);
    for (const auto& [vertex, k] : entries_) uvs_.push_back(loop[k]->GetUVRecord());
  }
  CtbUV* Get(const CtbVertex* v) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), v,
                                        [](const Entry& entry, const CtbVertex* key) { return entry.first < key; });
    if (found == entries_.end() || found->first != v) return nullptr;
    return uvs_[static_cast<std::size_t>(found - entries_.begin())];
  }

 private:
  using Entry = std::pair<const CtbVertex*, std::size_t>;
  std::vector<Entry> entries_;
  std::vector<CtbUV*> uvs_;
};

}  // namespace

// The mark of an edge already split by the running subdivision, of its new piece and of the midpoint.
const int SplitMark = -3;

bool CtbTopoMeshEditor::RemoveFaceAndLooseEdges(CtbFace* face) {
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
    mesh_->RemoveEdgeFromList(e);
    ReleaseEdge(e);
  }
  mesh_->RemoveFaceFromList(face);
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
      if (!SplitEdgeInto(e, 0.5f, mesh_->EdgeStore(), mesh_->VertexStore())) continue;
      mesh_->LastEdge()->mark = SplitMark;
      mesh_->LastVertex()->mark = SplitMark;
    }
  }

  for (CtbFace* face : faces) SplitFaceAtCentre(face);

  // Every edge and vertex of the mesh takes the stamp. The lists are walked as they stand: the gaps
  // the removals above left are for the next reader of a whole list to close, so this pass costs one
  // write per element and no renumbering of the elements after the first gap.
  for (CtbEdge* e : mesh_->EdgeStore()) {
    if (e != nullptr) e->mark = mesh_->visitStamp;
  }
  for (CtbVertex* v : mesh_->VertexStore()) {
    if (v != nullptr) v->mark = mesh_->visitStamp;
  }
  return kMeshEditDone;
}

bool CtbTopoMeshEditor::SplitFaceAtCentre(CtbFace* face) {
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
  for (CtbHalfEdge* h : loop) {
    CtbUV* uv = h->GetUVRecord();
    if (uv != nullptr) uvSum = uvSum + uv->Value();
  }
  const CornerUVTable cornerUV(loop);

  if (!RemoveFaceAndLooseEdges(face)) return false;
  for (CtbVertex* v : corners) {
    if (v->halfEdge == nullptr) mesh_->RemoveVertexFromList(v);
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
    CtbUV* uvD = cornerUV.Get(d);
    CtbUV* uvE = cornerUV.Get(e);
    CtbUV* uvF = cornerUV.Get(f);
    if (uvD != nullptr && uvE != nullptr && uvF != nullptr) {
      CtbCollection<CtbUV*> uvs;
      uvs.Append(uvD);
      uvs.Append(uvE);
      uvs.Append(uvF);
      uvs.Append(centreUV);
      quadFace = creator.MakeFaceWithUVs(quad, uvs);
      if (quadFace != nullptr) {
        quadFace->UpdateCornerUVs();
        centreUVUsed = true;
      }
    } else {
      quadFace = creator.MakeFace(quad);
    }
    if (quadFace != nullptr) {
      for (int id : materials) quadFace->AddMaterial(id);
      mesh_->SetFaceFlagAOf(quadFace, flag);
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
  const CornerUVTable cornerUV(loop);
  std::vector<CtbEdge*> e;
  for (CtbHalfEdge* h : loop) {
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
    if (CtbUV* uv = cornerUV.Get(c)) d->GetHalfEdgeTo(c)->SetUVRecord(0, uv);
    if (CtbUV* uv = cornerUV.Get(a)) d->GetHalfEdgeTo(a)->SetUVRecord(0, uv);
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
