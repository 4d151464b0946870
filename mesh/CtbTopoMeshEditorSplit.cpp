// Edge splits (the bookkeeping around an edge's own split) and face splits along a new edge or a
// chain of new edges between two corners.
#include <cmath>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// Either face may be null, as on an edge with a face on one side, so they are tested separately.
void RefreshCornerUVs(CtbFace* f1, CtbFace* f2) {
  if (f1 != nullptr) f1->UpdateCornerUVs();
  if (f2 != nullptr) f2->UpdateCornerUVs();
}

// The last half-edge of the face's loop pointing to v.
CtbHalfEdge* LastCornerHalfEdge(const std::vector<CtbHalfEdge*>& loop, const CtbVertex* v) {
  CtbHalfEdge* found = nullptr;
  // The walk goes on past a first match, so a loop that passes v twice gives its later corner.
  // Null means v is no corner of the loop.
  for (CtbHalfEdge* h : loop) {
    if (h->vertex == v) found = h;
  }
  return found;
}

// Projection of a point onto the coordinate plane most facing the normal: ties go to z, then y.
struct PlaneProjection {
  explicit PlaneProjection(const CtbVect3<double>& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // A later test overrides an earlier one, which settles the ties: (1, 1, 0) sets axis 0, then
    // 1, and stays there, while (1, 1, 1) ends at 2.
    if (ax >= ay && ax >= az) axis = 0;
    if (ay >= ax && ay >= az) axis = 1;
    if (az >= ax && az >= ay) axis = 2;
  }
  // (a, b) of the point.
  void operator()(const CtbVertex* v, double& a, double& b) const {
    if (axis == 0) {
      a = v->z;
      b = v->y;
    } else if (axis == 1) {
      a = v->x;
      b = v->z;
    } else {
      a = v->x;
      b = v->y;
    }
  }
  int axis = 2;
};

}  // namespace

int CtbTopoMeshEditor::SplitEdge(CtbEdge* edge, float t) {
  if (mesh_ != nullptr) SplitEdgeInto(edge, t, mesh_->EdgeStore(), mesh_->VertexStore());
  return kMeshEditDone;
}

bool CtbTopoMeshEditor::SplitEdgeInto(CtbEdge* edge, float t, CtbCollection<CtbEdge*>& edges,
                                      CtbCollection<CtbVertex*>& vertices) {
  if (mesh_ == nullptr || edge == nullptr || edge->halfEdge == nullptr) return false;
  CtbFace *f1, *f2;
  edge->GetFaces(f1, f2);
  CtbEdge* piece = edge->Split(t, &mesh_->UVs());
  if (piece == nullptr) return false;
  // The vertex made by the split is the one the shortened edge and its new piece share.
  CtbVertex* n = CommonVertexOfEdges(piece, edge);
  piece->sharp = edge->sharp;
  RefreshCornerUVs(f1, f2);
  // SubdivideFaces marks the mesh's last vertex and last edge right after this call, so the new
  // elements have to go to the end of the lists.
  vertices.Append(n);
  edges.Append(piece);
  // The piece takes the edge's flag when it went to the mesh's own list.
  if (mesh_->HasEdge(piece)) mesh_->SetEdgeFlagAOf(piece, edge->flagA);
  return true;
}

// Cuts one edge at several given vertices, each cut falling on the piece the previous cut made.
// The vertices must therefore come in order along the edge, running away from the part that stays
// as edge.
bool CtbTopoMeshEditor::SplitEdgeAtVertices(CtbEdge* edge, CtbCollection<CtbVertex*>& at,
                                            CtbCollection<CtbEdge*>& edges, CtbCollection<CtbVertex*>& vertices) {
  if (mesh_ == nullptr || edge == nullptr || edge->halfEdge == nullptr) return false;
  CtbFace *f1, *f2;
  edge->GetFaces(f1, f2);
  CtbEdge* current = edge;
  bool refused = false;
  WalkCollection(at, [&](CtbVertex* v) {
    // The callback cannot end the walk, so after a refusal the remaining calls return at once.
    // Cuts made before it stay, with their pieces already in the lists.
    if (refused) return;
    CtbEdge* piece = v == nullptr ? nullptr : current->SplitAtVertex(v, &mesh_->UVs());
    if (piece == nullptr) {
      refused = true;
      return;
    }
    piece->sharp = edge->sharp;
    vertices.Append(v);
    edges.Append(piece);
    current = piece;
  });
  if (refused) return false;
  RefreshCornerUVs(f1, f2);
  return true;
}

int CtbTopoMeshEditor::ConnectVertices(CtbVertex* p, CtbVertex* q) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (p == nullptr || q == nullptr) return kMeshEditBadArrangement;
  if (p == q) return kMeshEditSameVertex;
  if (mesh_->FindEdge(p, q) != nullptr) return kMeshEditAlreadyJoined;
  CtbFace* face = CommonFaceOfVertices(p, q);
  if (face == nullptr) return kMeshEditNoCommonFace;
  SplitFace(face, p, q, mesh_->FaceStore(), mesh_->EdgeStore());
  return kMeshEditDone;
}

int CtbTopoMeshEditor::ConnectVerticesThrough(CtbVertex* p, CtbVertex* q, CtbCollection<CtbVect3<double>>& points) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (p == nullptr || q == nullptr) return kMeshEditBadArrangement;
  if (p == q) return kMeshEditSameVertex;
  // Without points the chain is one plain edge, so the rules of ConnectVertices apply, including
  // its refusal of a pair already joined. With points such a pair is allowed, as the chain runs
  // beside the old edge.
  if (points.Count() == 0) return ConnectVertices(p, q);
  CtbFace* face = CommonFaceOfVertices(p, q);
  if (face == nullptr) return kMeshEditNoCommonFace;
  SplitFaceThroughPoints(face, p, q, points, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore());
  return kMeshEditDone;
}

// Cuts the loop into the run from p to q, which stays with face, and the run from q back to p,
// which goes to a new face; one new edge closes both. In a square A, B, C, D with p = A and q = C,
// face keeps AB and BC, and the new face gets CD and DA.
bool CtbTopoMeshEditor::SplitFace(CtbFace* face, CtbVertex* p, CtbVertex* q, CtbCollection<CtbFace*>& faces,
                                  CtbCollection<CtbEdge*>& edges) {
  if (mesh_ == nullptr || face == nullptr || p == nullptr || q == nullptr || p == q) return false;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  if (loop.size() < 4) return false;
  const uint8_t flag = face->flagA;
  CtbHalfEdge* hp = LastCornerHalfEdge(loop, p);
  CtbHalfEdge* hq = LastCornerHalfEdge(loop, q);
  if (hp == nullptr || hq == nullptr) return false;

  CtbCollection<CtbEdge*> keep;
  for (CtbHalfEdge* h = hp->next;; h = h->next) {
    keep.Append(h->edge);
    if (h == hq) break;
  }
  std::vector<CtbHalfEdge*> splitSide;
  for (CtbHalfEdge* h = hq->next;; h = h->next) {
    splitSide.push_back(h);
    if (h == hp) break;
  }
  // Neighbouring corners have an edge already: either side would be a loop of two edges.
  if (keep.Count() < 2 || splitSide.size() < 2) return false;
  CtbCollection<CtbEdge*> split;
  for (CtbHalfEdge* h : splitSide) {
    split.Append(h->edge);
    h->face = nullptr;
  }

  CtbEdge* e = new CtbEdge(p, q);
  edges.Append(e);
  // hp went with the split side and hq stayed, so each run lacks one corner. The new half-edge to
  // p restores it for face, the one to q for the new face, both with the old corner's texture
  // coordinates.
  e->GetHalfEdgeTo(p)->CopyUVFrom(hp);
  e->GetHalfEdgeTo(q)->CopyUVFrom(hq);
  keep.Append(e);
  split.Append(e);

  face->SetEdgeLoop(keep);
  CtbFace* made = new CtbFace(split);
  for (int id : face->GetMaterialIds()) made->AddMaterial(id);
  faces.Append(made);
  SetFaceFlag(made, flag);
  SetFaceFlag(face, flag);
  made->UpdateCornerUVs();
  face->UpdateCornerUVs();
  return true;
}

bool CtbTopoMeshEditor::SplitFaceThroughPoints(CtbFace* face, CtbVertex* p, CtbVertex* q,
                                               CtbCollection<CtbVect3<double>> points,
                                               CtbCollection<CtbFace*>& faces, CtbCollection<CtbEdge*>& edges,
                                               CtbCollection<CtbVertex*>& vertices) {
  if (mesh_ == nullptr || face == nullptr || p == nullptr || q == nullptr || p == q) return false;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  const uint8_t flag = face->flagA;
  CtbHalfEdge* hp = LastCornerHalfEdge(loop, p);
  CtbHalfEdge* hq = LastCornerHalfEdge(loop, q);
  if (hp == nullptr || hq == nullptr) return false;

  CtbCollection<CtbEdge*> keep;
  for (CtbHalfEdge* h = hp->next;; h = h->next) {
    keep.Append(h->edge);
    if (h == hq || h->next == hp) break;
  }
  std::vector<CtbHalfEdge*> splitSide;
  for (CtbHalfEdge* h = hq->next;; h = h->next) {
    splitSide.push_back(h);
    if (h == hp || h->next == hq) break;
  }

  // Texture coordinates inside the face are interpolated over the plane of its first corners.
  const PlaneProjection project(NormalOf(face));
  double p0a, p0b, p1a, p1b, p2a = 0, p2b = 0;
  project(loop[0]->vertex, p0a, p0b);
  project(loop[1]->vertex, p1a, p1b);
  CtbUV* uv0 = loop[0]->GetUVRecord();
  CtbUV* uv1 = loop[1]->GetUVRecord();
  CtbUV* uv2 = nullptr;
  bool haveTriangle = false;
  // Looks for the first corner off the line through corners 0 and 1. With (0,0), (1,0), (2,0),
  // (2,1) the cross product is 0 for the third and -1 for the fourth, which is taken. If there is
  // none, the split goes ahead without interpolation.
  for (std::size_t k = 2; k < loop.size() && !haveTriangle; ++k) {
    project(loop[k]->vertex, p2a, p2b);
    if ((p0a - p1a) * (p2b - p1b) - (p0b - p1b) * (p2a - p1a) != 0) {
      haveTriangle = true;
      uv2 = loop[k]->GetUVRecord();
    }
  }
  const bool interpolate = haveTriangle && uv0 != nullptr && uv1 != nullptr && uv2 != nullptr;

  // The closing edge is not counted, so a sum of 2 stands for a triangle, the smallest loop.
  // Neighbouring corners with one point pass: 1 + 1 = 2.
  if (keep.Count() + points.Count() < 2 || splitSide.size() + points.Count() < 2) return false;
  // Only now, with every check behind, the split side leaves the face.
  for (CtbHalfEdge* h : splitSide) h->face = nullptr;

  std::vector<CtbEdge*> chain;
  std::vector<CtbHalfEdge*> toDo;
  CtbHalfEdge* start = nullptr;
  CtbVertex* cur = p;
  WalkCollection(points, [&](const CtbVect3<double>& x) {
    CtbVertex* n = new CtbVertex(x.x, x.y, x.z);
    vertices.Append(n);
    CtbEdge* e = new CtbEdge(cur, n);
    edges.Append(e);
    chain.push_back(e);
    for (CtbHalfEdge* h : {e->halfEdge, e->halfEdge->twin}) {
      if (h->vertex == p) {
        start = h;
      } else {
        toDo.push_back(h);
      }
    }
    cur = n;
  });
  CtbEdge* closing = new CtbEdge(cur, q);
  chain.push_back(closing);
  edges.Append(closing);
  CtbHalfEdge* closingToQ = closing->GetHalfEdgeTo(q);
  toDo.push_back(closingToQ->twin);

  if (interpolate) {
    const double e1a = p1a - p0a, e1b = p1b - p0b;
    const double e2a = p2a - p1a, e2b = p2b - p1b;
    const CtbVect3<double> t0 = uv0->Value(), t1 = uv1->Value(), t2 = uv2->Value();
    for (CtbHalfEdge* h : toDo) {
      double pa, pb;
      project(h->vertex, pa, pb);
      const double da = pa - p0a, db = pb - p0b;
      // Solves d = s * e1 + t * e2 for the point's offset d from corner 0. The divisor is the
      // cross product found nonzero above, so e1a and e1b cannot both be 0 and s has a divisor
      // too. For corners (0,0), (4,0), (4,4) and the point (2,1), t = -4 / -16 = 0.25 and s = 2 /
      // 4 = 0.5.
      const double t = (da * e1b - e1a * db) / (e1b * e2a - e1a * e2b);
      const double s = e1a != 0 ? (da - e2a * t) / e1a : (db - e2b * t) / e1b;
      CtbUV* uv = new CtbUV();
      uv->SetValue(t0.x + s * (t1.x - t0.x) + t * (t2.x - t1.x), t0.y + s * (t1.y - t0.y) + t * (t2.y - t1.y), 1);
      mesh_->AddUV(uv);
      h->SetUVRecord(0, uv);
    }
  }
  if (start != nullptr) start->CopyUVFrom(hp);
  closingToQ->CopyUVFrom(hq);

  CtbCollection<CtbEdge*> split;
  for (CtbHalfEdge* h : splitSide) split.Append(h->edge);
  // The split side ends at p, so the chain follows from p to q; the kept side ends at q and takes
  // the chain backwards. This keeps both edge lists in loop order.
  for (CtbEdge* e : chain) split.Append(e);
  for (auto e = chain.rbegin(); e != chain.rend(); ++e) keep.Append(*e);

  face->SetEdgeLoop(keep);
  CtbFace* made = new CtbFace(split);
  for (int id : face->GetMaterialIds()) made->AddMaterial(id);
  faces.Append(made);
  SetFaceFlag(made, flag);
  SetFaceFlag(face, flag);
  // Both faces' corner lists follow their new loops, like those of every other split.
  made->UpdateCornerUVs();
  face->UpdateCornerUVs();
  return true;
}
