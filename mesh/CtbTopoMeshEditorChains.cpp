// Straightening a chain of edges between the same two faces into one edge, and cutting vertices off
// the mesh (chamfer).
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The half-edge of a chain edge that has a face, the primary one when both have.
CtbHalfEdge* SideOf(const CtbEdge* e) {
  CtbHalfEdge* h = e->halfEdge;
  return h->face != nullptr ? h : h->twin;
}

bool InMeshEdges(CtbTopoMesh* mesh, CtbEdge* e) { return mesh->HasEdge(e); }

}  // namespace

int CtbTopoMeshEditor::JoinEdgeChain(CtbCollection<CtbEdge*>& chain) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  bool usable = true;
  WalkCollection(chain, [&usable](CtbEdge* e) { usable = usable && e != nullptr && e->halfEdge != nullptr; });
  if (!usable) return kMeshEditBadArrangement;
  // One edge has nothing to join with; no edge neither.
  if (chain.Count() == 0) return kMeshEditNotContiguous;

  WalkCollection(chain, [this](CtbEdge* e) { Mark(e); });
  CtbEdge* last = chain.GetAt(chain.Count() - 1);
  CtbFace* f1 = last->halfEdge->face;
  CtbFace* f2 = last->halfEdge->twin->face;

  std::vector<CtbEdge*> work;
  int refusal = kMeshEditDone;
  WalkCollection(chain, [&](CtbEdge* e) {
    if (refusal != kMeshEditDone) return;
    CtbHalfEdge* h = SideOf(e);
    if ((h->face == f2 && h->twin->face != f1) || (h->face == f1 && h->twin->face != f2)) {
      refusal = kMeshEditBadArrangement;
      return;
    }
    const bool nextMarked = h->next != nullptr && IsMarked(h->next->edge);
    const bool previousMarked = h->previous != nullptr && IsMarked(h->previous->edge);
    if (!nextMarked && !previousMarked) {
      refusal = kMeshEditNotContiguous;
      return;
    }
    work.push_back(e);
  });
  if (refusal != kMeshEditDone) {
    UnmarkEdges(chain);
    return refusal;
  }

  while (work.size() > 1) {
    CtbEdge* e = work.front();
    CtbHalfEdge* h = SideOf(e);
    CtbEdge* d = h->next != nullptr && IsMarked(h->next->edge) ? h->next->edge : h->previous->edge;
    std::vector<CtbEdge*> rest;
    for (CtbEdge* other : work) {
      if (other != e && other != d) rest.push_back(other);
    }
    if (JoinEdges(e, d) != kMeshEditDone) {
      // A join that does not happen leaves the chain as far as it got: nothing new to go on with.
      Unmark(e);
      Unmark(d);
      for (CtbEdge* other : rest) Unmark(other);
      return kMeshEditDone;
    }
    CtbEdge* joined = mesh_->LastEdge();
    Mark(joined);
    rest.push_back(joined);
    work.swap(rest);
  }
  Unmark(work.front());
  return kMeshEditDone;
}

int CtbTopoMeshEditor::ChamferVertices(CtbCollection<CtbVertex*> vertices, double t) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbVertex*> listed;
  WalkCollection(vertices, [&listed](CtbVertex* v) {
    if (v != nullptr && v->halfEdge != nullptr) listed.push_back(v);
  });
  RecordTable<CtbVertex, bool> isListed(listed.size());
  for (CtbVertex* v : listed) isListed.Put(v, true);
  for (CtbVertex* v : listed) Mark(v);

  std::vector<CtbEdge*> spokes;
  for (CtbVertex* v : listed) {
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    for (CtbEdge* e : around) {
      if (IsMarked(e)) continue;
      Mark(e);
      spokes.push_back(e);
    }
  }

  // Each new vertex lies at t times the spoke's length from its listed end.
  for (CtbEdge* spoke : spokes) {
    Unmark(spoke);
    CtbVertex *f, *s;
    spoke->GetVertices(f, s);
    const bool firstListed = isListed.Contains(f);
    const bool secondListed = isListed.Contains(s);
    if (!firstListed) {
      SplitEdge(spoke, static_cast<float>(t));
    } else if (secondListed) {
      SplitEdge(spoke, static_cast<float>(t));
      SplitEdge(spoke, static_cast<float>(1 - t / (1 - t)));
    } else {
      SplitEdge(spoke, static_cast<float>(1 - t));
    }
  }

  // The listed vertices are known by the set from here on. A boundary vertex lies on the outline of
  // the pieces merged round it, where a mark would read as the outline touching itself.
  for (CtbVertex* v : listed) Unmark(v);

  std::vector<std::pair<CtbEdge*, CtbEdge*>> boundaryPairs;
  for (CtbVertex* v : listed) {
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    if (around.Count() == 0) continue;
    std::vector<CtbEdge*> pieces(around.begin(), around.end());
    std::vector<CtbVertex*> ends;
    for (CtbEdge* e : pieces) ends.push_back(e->GetOtherVertex(v));
    // Round the vertex backwards: N(0)-N(last), N(last)-N(last-1), ..., N(1)-N(0). Where two new
    // vertices share no face (the open side of a boundary vertex), the two pieces are joined later.
    CtbVertex* w = ends.front();
    CtbEdge* a = pieces.front();
    for (int i = static_cast<int>(ends.size()) - 1; i >= 0; --i) {
      if (ConnectVertices(w, ends[static_cast<std::size_t>(i)]) == kMeshEditNoCommonFace) {
        boundaryPairs.emplace_back(a, pieces[static_cast<std::size_t>(i)]);
      }
      w = ends[static_cast<std::size_t>(i)];
      a = pieces[static_cast<std::size_t>(i)];
    }
    CtbCollection<CtbFace*> corner;
    v->CollectFacesAround(corner);
    MergeFaces(&corner);
  }

  for (const auto& [first, second] : boundaryPairs) {
    if (InMeshEdges(mesh_, first) && InMeshEdges(mesh_, second)) JoinEdges(first, second);
  }

  return kMeshEditDone;
}
