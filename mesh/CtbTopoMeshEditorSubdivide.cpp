// Subdivision (every edge of a face set split at its middle, every face replaced by quads round its
// centre, one per corner it had) and triangulation (a fan from the first corner, or round a vertex).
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

  for (CtbEdge* e : mesh_->Edges()) e->mark = mesh_->visitStamp;
  for (CtbVertex* v : mesh_->Vertices()) v->mark = mesh_->visitStamp;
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
  std::unordered_map<const CtbVertex*, CtbUV*> cornerUV;
  for (CtbHalfEdge* h : loop) {
    CtbUV* uv = h->GetUVRecord();
    if (uv != nullptr) uvSum = uvSum + uv->Value();
    cornerUV[h->vertex] = uv;
  }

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
