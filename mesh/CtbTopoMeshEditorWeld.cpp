// Welding: sewing open parts of a mesh together at boundary vertices.
//
// A vertex weld moves every half-edge of the removed vertex onto the kept one; then, on each side of
// the seam, two boundary edges that now join the same pair of vertices become one edge whose two
// halves are the sides that carry faces. The open halves and the dropped edge are released at once.
#include <cstddef>
#include <utility>
#include <vector>

#include "mesh/ClosestCornerPair.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// Turning round v from h (pointing to v) across faces, the first half-edge pointing to v without a
// face; h itself when the turn closes without one (or null for a null h).
CtbHalfEdge* BoundaryHalfEdgeFrom(CtbHalfEdge* h, int limit) {
  if (h == nullptr) return nullptr;
  CtbHalfEdge* current = h;
  for (int steps = 0; current->face != nullptr && steps <= limit; ++steps) {
    CtbHalfEdge* following = TwinHalfEdge(NextHalfEdge(current));
    if (following == nullptr || following == h) break;
    current = following;
  }
  return current;
}

// Turning the other way from e (pointing to v): the first half-edge pointing to v whose twin has no
// face.
CtbHalfEdge* OpenTwinHalfEdgeFrom(CtbHalfEdge* e, int limit) {
  if (e == nullptr) return nullptr;
  CtbHalfEdge* current = e;
  for (int steps = 0; current->twin->face != nullptr && steps <= limit; ++steps) {
    CtbHalfEdge* before = current->twin->previous;
    if (before == nullptr || before == e) break;
    current = before;
  }
  return current;
}

bool IsOnBoundary(CtbVertex* v) {
  if (v->halfEdge == nullptr) return false;
  const CtbHalfEdge* found = BoundaryHalfEdgeFrom(v->halfEdge, v->halfEdges.Count());
  return found->face == nullptr;
}

// Joins the two boundary edges of open (no face, pointing to the seam vertex) and keeps (its twin has
// no face): keeps and open's twin become the two halves of one edge, open's edge or keeps' edge as
// the caller says; the other edge, open and keeps' twin are released.
void MergeSeam(CtbTopoMesh* mesh, CtbHalfEdge* open, CtbHalfEdge* keeps, bool survivorIsOpenEdge) {
  CtbHalfEdge* openTwin = open->twin;
  CtbHalfEdge* keepsTwin = keeps->twin;
  CtbEdge* survivor = survivorIsOpenEdge ? open->edge : keeps->edge;
  CtbEdge* gone = survivorIsOpenEdge ? keeps->edge : open->edge;
  mesh->RemoveEdgeFromList(gone);
  keepsTwin->vertex->RemoveHalfEdge(keepsTwin);
  open->vertex->RemoveHalfEdge(open);
  keeps->twin = openTwin;
  openTwin->twin = keeps;
  keeps->edge = survivor;
  openTwin->edge = survivor;
  survivor->halfEdge = survivorIsOpenEdge ? openTwin : keeps;
  // The dropped edge no longer owns its half-edges: detach them before releasing it.
  gone->halfEdge = nullptr;
  delete keepsTwin;
  delete open;
  delete gone;
}

}  // namespace

int CtbTopoMeshEditor::WeldVertices(CtbVertex* keep, CtbVertex* remove, const CtbVect3<double>* position) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (keep == nullptr || remove == nullptr) return kMeshEditBadArrangement;
  if (keep == remove) return kMeshEditSameVertex;
  if (VerticesShareFace(keep, remove)) return kMeshEditShareFace;
  // An edge between the two, even one without faces, would become a loop on the kept vertex.
  if (FindEdge(keep, remove) != nullptr) return kMeshEditAlreadyJoined;
  if (!IsOnBoundary(keep) || !IsOnBoundary(remove)) return kMeshEditBadArgument;

  CtbHalfEdge* formerReference = remove->halfEdge;
  for (CtbHalfEdge* h : remove->halfEdges) {
    h->vertex = keep;
    keep->halfEdges.Append(h);
  }
  if (position != nullptr) {
    keep->x = position->x;
    keep->y = position->y;
    keep->z = position->z;
  }
  const int limit = keep->halfEdges.Count();

  // Keep's side of the seam.
  CtbHalfEdge* c = BoundaryHalfEdgeFrom(keep->halfEdge, limit);
  CtbHalfEdge* e = OpenTwinHalfEdgeFrom(formerReference, limit);
  if (c->face == nullptr && e->twin->face == nullptr && c->edge != e->edge && c->twin->vertex == e->twin->vertex) {
    MergeSeam(mesh_, c, e, true);
  }
  // Remove's side, the mirror.
  CtbHalfEdge* g = BoundaryHalfEdgeFrom(formerReference, limit);
  CtbHalfEdge* h = OpenTwinHalfEdgeFrom(keep->halfEdge, limit);
  if (g != nullptr && h != nullptr && g->face == nullptr && h->twin->face == nullptr && g->edge != h->edge &&
      g->twin->vertex == h->twin->vertex) {
    MergeSeam(mesh_, g, h, false);
  }

  mesh_->RemoveVertexFromList(remove);
  ReleaseVertex(remove);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::WeldEdges(CtbEdge* first, CtbEdge* second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->halfEdge == nullptr || second->halfEdge == nullptr ||
      first == second) {
    return kMeshEditBadArrangement;
  }
  if (EdgesShareFace(first, second)) return kMeshEditShareFace;
  if (!IsBoundaryEdge(first) && !IsBoundaryEdge(second)) return kMeshEditNoBoundaryEdge;

  const auto sideWithFace = [](CtbEdge* e) { return e->halfEdge->face != nullptr ? e->halfEdge : e->halfEdge->twin; };
  CtbHalfEdge* q = sideWithFace(first);
  CtbHalfEdge* p = sideWithFace(second);
  CtbVertex* r = q->vertex;
  CtbVertex* s = q->twin->vertex;
  CtbVertex* u = p->vertex;
  CtbVertex* w = p->twin->vertex;
  // Ends that already coincide need no weld, so only ends still apart are tested for an edge between
  // them (any vertex has an edge "to itself" in the sense of FindEdge).
  if ((r != w && mesh_->FindEdge(r, w) != nullptr) || (s != u && mesh_->FindEdge(s, u) != nullptr)) {
    return kMeshEditAlreadyJoined;
  }

  const auto midpoint = [](const CtbVertex* a, const CtbVertex* b) {
    return CtbVect3<double>((a->x + b->x) * 0.5, (a->y + b->y) * 0.5, (a->z + b->z) * 0.5);
  };
  if (r != w) {
    const CtbVect3<double> middle = midpoint(r, w);
    if (WeldVertices(r, w, &middle) == kMeshEditDone) {
      // w is gone; an end that was w is r now.
      if (s == w) s = r;
      if (u == w) u = r;
    }
  }
  if (s == u) return kMeshEditDone;
  const CtbVect3<double> middle = midpoint(s, u);
  WeldVertices(s, u, &middle);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::WeldFaces(CtbFace* first, CtbFace* second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->firstHalfEdge == nullptr ||
      second->firstHalfEdge == nullptr || first == second) {
    return kMeshEditBadArrangement;
  }
  if (FacesShareEdge(first, second)) return kMeshEditAlreadyJoined;
  if (NormalOf(first).Dot(NormalOf(second)) >= 0) return kMeshEditFacesNotOpposed;
  const std::vector<CtbHalfEdge*> loopA = LoopOf(first);
  const std::vector<CtbHalfEdge*> loopB = LoopOf(second);
  if (loopA.size() != loopB.size()) return kMeshEditCornerCountsDiffer;

  // A face with no open edge has nothing to weld to: it is deleted, which is the whole operation.
  for (CtbFace* face : {second, first}) {
    if (!IsInteriorFace(face)) continue;
    Mark(face);
    mesh_->DeleteFace(face);
    return kMeshEditDone;
  }

  // The walk round both faces starts at their closest corners (at their first ones when none is close).
  const auto positions = [](const std::vector<CtbHalfEdge*>& loop) {
    std::vector<CtbVect3<double>> points;
    points.reserve(loop.size());
    for (const CtbHalfEdge* h : loop) points.push_back(h->vertex->Position());
    return points;
  };
  const CornerPair closest = ClosestCornerPair(positions(loopA), positions(loopB));
  CtbHalfEdge* bestA = closest.first >= 0 ? loopA[static_cast<std::size_t>(closest.first)] : loopA.front();
  CtbHalfEdge* bestB = closest.first >= 0 ? loopB[static_cast<std::size_t>(closest.second)] : loopB.front();

  // The corner pairs, and the rim edges open on their outer side on both faces.
  std::vector<std::pair<CtbVertex*, CtbVertex*>> pairs;
  std::vector<CtbEdge*> openRims;
  CtbHalfEdge* a = bestA;
  CtbHalfEdge* b = bestB;
  for (std::size_t step = 0; step < loopA.size(); ++step) {
    pairs.emplace_back(a->vertex, b->vertex);
    if (a->twin->face == nullptr && b->next->twin->face == nullptr) {
      openRims.push_back(a->edge);
      openRims.push_back(b->next->edge);
    }
    a = a->next;
    b = b->previous;
  }

  mesh_->DetachFace(first);
  mesh_->DetachFace(second);
  // The rims open on both faces have no face left at all. They go before the welds, so that the seams
  // the welds close are found among edges that still border a face.
  for (CtbEdge* e : openRims) {
    mesh_->RemoveEdgeFromList(e);
    ReleaseEdge(e);
  }

  // A vertex welded away is met again as the vertex it was welded into. The table goes by address:
  // its keys are released vertices.
  PointerTable<CtbVertex*> weldedInto;
  const auto current = [&weldedInto](CtbVertex* v) {
    for (CtbVertex* into = weldedInto.Get(v); into != nullptr; into = weldedInto.Get(v)) v = into;
    return v;
  };
  for (auto [keep, remove] : pairs) {
    keep = current(keep);
    remove = current(remove);
    if (keep == remove) continue;
    const CtbVect3<double> middle((keep->x + remove->x) * 0.5, (keep->y + remove->y) * 0.5,
                                  (keep->z + remove->z) * 0.5);
    // A corner left with no edge at all (its rims are gone) simply joins the other at the middle.
    if (keep->halfEdge == nullptr) std::swap(keep, remove);
    if (remove->halfEdge == nullptr) {
      keep->x = middle.x;
      keep->y = middle.y;
      keep->z = middle.z;
      mesh_->RemoveVertexFromList(remove);
      ReleaseVertex(remove);
      weldedInto.Put(remove, keep);
      continue;
    }
    if (WeldVertices(keep, remove, &middle) == kMeshEditDone) weldedInto.Put(remove, keep);
  }
  return kMeshEditDone;
}
