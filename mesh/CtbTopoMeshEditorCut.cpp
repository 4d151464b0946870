// Cutting the mesh open along a chain of interior edges (from boundary to boundary, or a closed loop
// inside the surface), and cutting an edge-connected set of faces free of its surroundings.
//
// Each side of the chain is walked as a sequence of chain half-edges. Going back along that sequence,
// every chain vertex gets a new vertex on that side, set back from the chain by the offset distance:
// along the sum of its spokes on that side, or between the in-face perpendiculars of the two chain
// edges where it has none. Consecutive new vertices are joined by paths through the faces, which are
// merged around each chain vertex first. Finally the chain vertices go, with the thin faces between
// the chain and the new paths.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The distance searches start from this value; a chain without spokes keeps it.
constexpr double kNoSpoke = 99999.0;
// The fraction with which a set of faces is cut free.
constexpr double kCutAroundFraction = 0.1;

// What a turn round a vertex met: the faces, and the far ends of the edges crossed.
struct Turn {
  std::vector<CtbFace*> faces;
  std::vector<CtbVertex*> vertices;
};

// Turning forwards round the vertex c points to, from c's face on, until the edge stop is crossed or
// the mesh boundary is reached. The far end of every edge crossed but stop is collected.
Turn TurnForward(CtbHalfEdge* c, const CtbEdge* stop, int limit) {
  Turn turn;
  CtbHalfEdge* current = c;
  for (int steps = 0; steps < limit; ++steps) {
    CtbHalfEdge* g = current->next;
    if (g == nullptr) break;
    turn.faces.push_back(g->face);
    if (g->edge != stop) turn.vertices.push_back(g->vertex);
    current = g->twin;
    if (current->edge == stop || current->next == nullptr || current == c) break;
  }
  return turn;
}

// Turning backwards round the vertex c starts at, from c's face on, the same way.
Turn TurnBackward(CtbHalfEdge* c, const CtbEdge* stop, int limit) {
  Turn turn;
  CtbHalfEdge* current = c;
  for (int steps = 0; steps < limit; ++steps) {
    CtbHalfEdge* g = current->previous;
    if (g == nullptr) break;
    turn.faces.push_back(g->face);
    if (g->edge != stop) turn.vertices.push_back(g->twin->vertex);
    current = g->twin;
    if (current->edge == stop || current->next == nullptr || current == c) break;
  }
  return turn;
}

// The boundary edge where a forward (backward) turn from c ends; null when the turn closes.
CtbEdge* BoundaryEdgeAhead(CtbHalfEdge* c, bool forward, int limit) {
  CtbHalfEdge* current = c;
  for (int steps = 0; steps < limit; ++steps) {
    CtbHalfEdge* g = forward ? current->next : current->previous;
    if (g == nullptr) return nullptr;
    if (g->twin->face == nullptr) return g->edge;
    current = g->twin;
    if (current == c) return nullptr;
  }
  return nullptr;
}

// Faces of different materials would not merge, and the cut merges the faces round a chain vertex
// before it splits them again. For one step of the cut (the merges round one vertex, or round both
// ends of a single edge, and the splits and joins that follow) the faces take the first one's
// materials; afterwards each face made out of one of them gets that one's materials back. That face
// is found by a half-edge of the old face's outline away from the step's centres: the step neither
// splits such an edge nor merges across it, so it stays on the outline of what the old face became.
class MaterialKeeper {
 public:
  MaterialKeeper(const CtbTopoMesh* mesh, const std::vector<CtbFace*>& faces,
                 std::initializer_list<const CtbVertex*> centres)
      : mesh_(mesh) {
    if (faces.size() < 2) return;
    const CtbFace* head = faces.front();
    bool differ = false;
    for (const CtbFace* f : faces) differ = differ || !FacesShareMaterial(f, head);
    if (!differ) return;
    active_ = true;
    PointerTable<bool> listed;
    for (CtbFace* f : faces) listed.Put(f, true);
    const auto atCentre = [&centres](const CtbVertex* v) {
      for (const CtbVertex* c : centres) {
        if (v == c) return true;
      }
      return false;
    };
    PointerTable<bool> kept;
    for (CtbFace* f : faces) {
      if (kept.Contains(f)) continue;
      kept.Put(f, true);
      for (CtbHalfEdge* h : LoopOf(f)) {
        if (atCentre(h->vertex) || atCentre(h->twin->vertex)) continue;
        if (h->twin->face != nullptr && listed.Contains(h->twin->face)) continue;
        witnesses_.push_back({h->edge, h->twin->vertex, h->vertex, f->GetMaterialIds()});
        break;
      }
    }
    const CtbCollection<int> common = head->GetMaterialIds();
    for (CtbFace* f : faces) f->SetMaterialIds(common);
  }

  // Whether the faces differed, and took the first one's materials for the step.
  bool Active() const { return active_; }

  // Gives every face made out of a listed one that one's materials.
  void Restore() const {
    for (const Witness& w : witnesses_) {
      if (!mesh_->HasEdge(w.edge)) continue;
      CtbHalfEdge* h = w.edge->GetHalfEdgeTo(w.head);
      if (h == nullptr || h->twin->vertex != w.tail || h->face == nullptr) continue;
      h->face->SetMaterialIds(w.materials);
    }
  }

 private:
  struct Witness {
    CtbEdge* edge;
    const CtbVertex* tail;
    const CtbVertex* head;
    CtbCollection<int> materials;
  };
  const CtbTopoMesh* mesh_;
  bool active_ = false;
  std::vector<Witness> witnesses_;
};

// The listed edges at one vertex: the first two, and how many there are.
struct ListedAt {
  CtbEdge* first = nullptr;
  CtbEdge* second = nullptr;
  int count = 0;
};

// The listed edges at each of their vertices, each edge once, in a table by vertex record.
class ListedEdgesAt {
 public:
  explicit ListedEdgesAt(const std::vector<CtbEdge*>& chain) : at_(2 * chain.size()) {
    RecordTable<CtbEdge, bool> seen(chain.size());
    for (CtbEdge* e : chain) {
      if (seen.Contains(e)) continue;
      seen.Put(e, true);
      CtbVertex* a = e->halfEdge->vertex;
      CtbVertex* b = e->halfEdge->twin->vertex;
      Add(a, e);
      if (b != a) Add(b, e);
      ++distinct_;
    }
  }
  ListedAt Get(const CtbVertex* v) const { return at_.Get(v); }
  // The vertices in the order their first listed edge came.
  const std::vector<CtbVertex*>& Vertices() const { return vertices_; }
  std::size_t DistinctEdges() const { return distinct_; }

 private:
  void Add(CtbVertex* v, CtbEdge* e) {
    ListedAt listed = at_.Get(v);
    if (listed.count == 0) {
      vertices_.push_back(v);
      listed.first = e;
    } else if (listed.count == 1) {
      listed.second = e;
    }
    ++listed.count;
    at_.Put(v, listed);
  }

  RecordTable<CtbVertex, ListedAt> at_;
  std::vector<CtbVertex*> vertices_;
  std::size_t distinct_ = 0;
};

// No vertex holds more than two listed edges; the ends are the vertices holding one.
bool IsChainsAndLoops(const ListedEdgesAt& at, int& ends) {
  ends = 0;
  for (const CtbVertex* v : at.Vertices()) {
    const int count = at.Get(v).count;
    if (count > 2) return false;
    if (count == 1) ++ends;
  }
  return true;
}

// Every listed edge is reached from the first across shared vertices (no vertex holds more than two).
bool IsOneRun(const std::vector<CtbEdge*>& chain, const ListedEdgesAt& at) {
  RecordTable<CtbEdge, bool> reached(chain.size());
  reached.Put(chain.front(), true);
  std::size_t reachedCount = 1;
  std::vector<CtbEdge*> pending = {chain.front()};
  while (!pending.empty()) {
    CtbEdge* e = pending.back();
    pending.pop_back();
    for (CtbVertex* v : {e->halfEdge->vertex, e->halfEdge->twin->vertex}) {
      const ListedAt listed = at.Get(v);
      for (CtbEdge* f : {listed.first, listed.second}) {
        if (f == nullptr || reached.Contains(f)) continue;
        reached.Put(f, true);
        ++reachedCount;
        pending.push_back(f);
      }
    }
  }
  return reachedCount == at.DistinctEdges();
}

}  // namespace

// A new vertex on e at distance p from its end v.
CtbVertex* CtbTopoMeshEditor::SplitEdgeAtDistance(CtbEdge* e, const CtbVertex* v, double p) {
  if (e == nullptr || e->halfEdge == nullptr) return nullptr;
  const double length = LengthOf(e);
  const double t = length > 0 ? p / length : 0.5;
  SplitEdge(e, static_cast<float>(e->halfEdge->vertex == v ? 1 - t : t));
  return mesh_->LastVertex();
}

int CtbTopoMeshEditor::CutAroundFaces(CtbCollection<CtbFace*>& faces) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  bool usable = true;
  WalkCollection(faces, [&usable](CtbFace* f) { usable = usable && f != nullptr && f->firstHalfEdge != nullptr; });
  if (!usable) return kMeshEditBadArrangement;
  if (!FacesConnected(faces)) return kMeshEditNotConnected;

  WalkCollection(faces, [this](CtbFace* f) { Mark(f); });
  CtbCollection<CtbEdge*> border;
  bool open = false;
  WalkCollection(faces, [&](CtbFace* f) {
    if (open) return;
    CtbCollection<CtbEdge*> edges;
    f->CollectEdges(edges);
    for (CtbEdge* e : edges) {
      CtbFace *f1, *f2;
      e->GetFaces(f1, f2);
      if (f1 == nullptr || f2 == nullptr) {
        open = true;
        return;
      }
      if (IsMarked(f1) != IsMarked(f2)) border.Append(e);
    }
  });
  UnmarkFaces(faces);
  if (open) return kMeshEditBadArgument;
  CutAlongEdges(border, kCutAroundFraction);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::CutAlongEdges(CtbCollection<CtbEdge*>& edges, double fraction) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbEdge*> chain;
  bool usable = true;
  WalkCollection(edges, [&](CtbEdge* e) {
    usable = usable && e != nullptr && e->halfEdge != nullptr;
    chain.push_back(e);
  });
  if (!usable) return kMeshEditBadArrangement;
  if (chain.empty()) return kMeshEditBadArgument;

  // Sides: every listed edge must be interior.
  std::vector<CtbVertex*> ends;
  bool open = false;
  for (CtbEdge* e : chain) {
    if (open) break;
    Mark(e);
    if (e->halfEdge->face == nullptr || e->halfEdge->twin->face == nullptr) {
      open = true;
      break;
    }
    ends.push_back(e->halfEdge->vertex);
    ends.push_back(e->halfEdge->twin->vertex);
  }
  const auto unmarkChain = [&] {
    for (CtbEdge* e : chain) Unmark(e);
  };
  if (open) {
    unmarkChain();
    return kMeshEditBoundaryEdge;
  }

  // Shape: no vertex has more than two listed edges, so the list is open chains and closed loops; an
  // open chain (two ends) must be the whole list. Separate closed loops are taken, the first one cut.
  int chainEnds = 0;
  const ListedEdgesAt listedAt(chain);
  if (!IsChainsAndLoops(listedAt, chainEnds) || (chainEnds != 0 && chainEnds != 2) ||
      (chainEnds == 2 && !IsOneRun(chain, listedAt))) {
    unmarkChain();
    return kMeshEditBadArgument;
  }

  // Boundary: an open chain touches it at its two ends only, a closed loop nowhere.
  std::vector<CtbVertex*> chainVertices;
  for (CtbVertex* v : ends) {
    if (IsMarked(v)) continue;
    Mark(v);
    chainVertices.push_back(v);
  }
  int onBoundary = 0;
  for (CtbVertex* v : chainVertices) onBoundary += IsBoundaryVertex(v) ? 1 : 0;
  if (onBoundary != chainEnds) {
    unmarkChain();
    for (CtbVertex* v : chainVertices) Unmark(v);
    return kMeshEditBoundaryEdge;
  }

  // Offset distance: the fraction of the shortest spoke.
  double offset = kNoSpoke;
  std::vector<CtbEdge*> spokes;
  for (CtbVertex* v : chainVertices) {
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    for (CtbEdge* e : around) {
      if (IsMarked(e)) continue;
      Mark(e);
      spokes.push_back(e);
      const double length = LengthOf(e);
      if (length < offset) offset = length;
    }
  }
  for (CtbEdge* e : spokes) Unmark(e);
  if (offset == kNoSpoke) offset = LengthOf(chain[0]);
  offset *= fraction;

  // Side walks, taken before anything changes.
  const int limit = 4 * mesh_->GetEdgeCount() + 8;
  std::vector<CtbHalfEdge*> seeds = {chain[0]->halfEdge};
  if (chainEnds == 0) seeds.push_back(chain[0]->halfEdge->twin);
  std::vector<std::vector<CtbHalfEdge*>> walks;
  for (CtbHalfEdge* s : seeds) {
    std::vector<CtbHalfEdge*> walk = {s};
    CtbHalfEdge* h = s;
    for (int steps = 0; steps < limit; ++steps) {
      CtbHalfEdge* g = h->next;
      if (g == nullptr) break;
      if (IsMarked(g->edge)) {
        if (g == s) break;
        walk.push_back(g);
        h = g;
        continue;
      }
      if (g->twin->face != nullptr) {
        h = g->twin;
        continue;
      }
      // The mesh boundary: turn round the same vertex the other way.
      for (int turns = 0; h->twin->previous != nullptr && turns < limit; ++turns) h = h->twin->previous;
    }
    walks.push_back(walk);
  }
  // From here on the chain vertices are known by their list: a merge round one of them must not read
  // its mark as an outline that touches itself. The deletion marks them again.
  for (CtbVertex* v : chainVertices) Unmark(v);

  std::vector<CtbVertex*> doomed;
  for (const std::vector<CtbHalfEdge*>& d : walks) {
    if (d.size() == 2) {
      CutSingleEdge(d, offset, doomed);
    } else {
      CutSide(d, offset, limit, doomed);
    }
  }

  // Delete the chain vertices with everything round them.
  std::vector<CtbVertex*> unique;
  RecordTable<CtbVertex, bool> isDoomed(doomed.size());
  for (CtbVertex* v : doomed) {
    if (isDoomed.Contains(v)) continue;
    isDoomed.Put(v, true);
    unique.push_back(v);
  }
  for (CtbVertex* v : unique) {
    Mark(v);
    CtbCollection<CtbFace*> around;
    v->CollectFaces(around);
    for (CtbFace* f : around) Mark(f);
  }
  for (CtbVertex* v : unique) {
    // A vertex an earlier deletion left without edges is gone already.
    if (mesh_->HasVertex(v)) mesh_->DeleteVertex(v);
  }
  // Listed edges and chain vertices that no walk reached (a second loop) keep nothing of the cut.
  for (CtbEdge* e : chain) {
    if (mesh_->HasEdge(e)) Unmark(e);
  }
  for (CtbVertex* v : chainVertices) {
    if (mesh_->HasVertex(v)) Unmark(v);
  }
  return kMeshEditDone;
}

// A single edge from boundary to boundary: the faces at each end are merged, both boundary edges at
// each end are split at the offset, and the new vertices are joined across on each side.
void CtbTopoMeshEditor::CutSingleEdge(const std::vector<CtbHalfEdge*>& d, double offset,
                                      std::vector<CtbVertex*>& doomed) {
  CtbVertex* v0 = d[0]->vertex;
  CtbVertex* v1 = d[1]->vertex;
  doomed.push_back(v0);
  doomed.push_back(v1);
  CtbCollection<CtbEdge*> around0, around1;
  v0->CollectEdgesAround(around0);
  v1->CollectEdgesAround(around1);
  if (around0.Count() == 0 || around1.Count() == 0) return;
  CtbEdge* e0f = around0.GetAt(0);
  CtbEdge* e0l = around0.GetAt(around0.Count() - 1);
  CtbEdge* e1f = around1.GetAt(0);
  CtbEdge* e1l = around1.GetAt(around1.Count() - 1);
  std::vector<CtbFace*> touched;
  for (CtbVertex* v : {v0, v1}) {
    CtbCollection<CtbFace*> faces;
    v->CollectFacesAround(faces);
    for (CtbFace* f : faces) touched.push_back(f);
  }
  // Each side of the edge becomes one face, which keeps the materials of the face beside the edge on
  // that side. It is found by the boundary edge a turn round the edge's end on that side comes to:
  // the piece of it away from the end borders the side's face.
  struct Side {
    CtbVertex* far;
    CtbEdge* boundary;
    CtbCollection<int> materials;
  };
  std::vector<Side> sides;
  const int limit = 4 * mesh_->GetEdgeCount() + 8;
  for (CtbHalfEdge* c : {d[0], d[1]}) {
    CtbEdge* b = c->face != nullptr ? BoundaryEdgeAhead(c, true, limit) : nullptr;
    if (b != nullptr) sides.push_back({b->GetOtherVertex(c->vertex), b, c->face->GetMaterialIds()});
  }
  const MaterialKeeper keeper(mesh_, touched, {v0, v1});
  if (!keeper.Active()) sides.clear();
  for (CtbVertex* v : {v0, v1}) {
    CtbCollection<CtbFace*> faces;
    v->CollectFacesAround(faces);
    MergeFaces(&faces);
  }
  CtbVertex* na = SplitEdgeAtDistance(e0f, v0, offset);
  CtbVertex* nb = SplitEdgeAtDistance(e0l, v0, offset);
  CtbVertex* nc = SplitEdgeAtDistance(e1l, v1, offset);
  CtbVertex* nd = SplitEdgeAtDistance(e1f, v1, offset);
  ConnectVertices(na, nc);
  ConnectVertices(nb, nd);
  keeper.Restore();
  for (const Side& side : sides) {
    CtbVertex* split = side.boundary == e0f ? na : side.boundary == e0l ? nb : side.boundary == e1l ? nc
                     : side.boundary == e1f ? nd : nullptr;
    CtbEdge* piece = split != nullptr ? mesh_->FindEdge(side.far, split) : nullptr;
    if (piece == nullptr) continue;
    CtbFace *f1, *f2;
    piece->GetFaces(f1, f2);
    if (CtbFace* face = f1 != nullptr ? f1 : f2) face->SetMaterialIds(side.materials);
  }
}

// One side of a chain, walked backwards: a new vertex per chain vertex, joined into a path.
void CtbTopoMeshEditor::CutSide(const std::vector<CtbHalfEdge*>& d, double offset, int limit,
                                std::vector<CtbVertex*>& doomed) {
  CtbVertex* a = d[0]->vertex;
  CtbHalfEdge* k = d[0];
  // The new vertices of this side so far, by address: merges on the way may release one, and a vertex
  // made after that is not one of them.
  PointerTable<bool> made;
  const auto mergeAll = [this](const std::vector<CtbFace*>& faces) {
    if (faces.size() < 2) return false;
    CtbCollection<CtbFace*> list;
    for (CtbFace* f : faces) list.Append(f);
    return MergeFaces(&list) == kMeshEditDone;
  };
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    CtbHalfEdge* c = *it;
    CtbVertex* v = c->vertex;
    CtbVertex* u = c->twin->vertex;
    doomed.push_back(v);
    if (IsBoundaryVertex(v)) {
      // The end of an open chain: the boundary edge on this side takes the new vertex.
      CtbEdge* b = BoundaryEdgeAhead(c, true, limit);
      const Turn turn = TurnForward(c, b, limit);
      const MaterialKeeper keeper(mesh_, turn.faces, {v});
      mergeAll(turn.faces);
      CtbVertex* n = SplitEdgeAtDistance(b, v, offset);
      if (n != nullptr) {
        made.Put(n, true);
        ConnectVertices(n, u);
        for (CtbVertex* w : turn.vertices) ConnectVertices(n, w);
      }
      keeper.Restore();
      a = n;
      k = c;
      continue;
    }

    CtbEdge* towardsA = a != nullptr ? mesh_->FindEdge(v, a) : nullptr;
    const Turn turn = TurnForward(c, towardsA, limit);
    // The direction sums the spokes only: the new vertex this side's first path ended at is joined to
    // the walk's first chain vertex by then, and would pull that vertex's offset askew.
    CtbVect3<double> sum;
    for (CtbVertex* w : turn.vertices) {
      if (!made.Contains(w)) sum = sum + (w->Position() - v->Position());
    }
    CtbVect3<double> at;
    if (!(sum == CtbVect3<double>())) {
      at = v->Position() + Unit(sum) * offset;
    } else {
      // No spoke on this side: halfway between the in-face perpendiculars of the two chain edges.
      const CtbVect3<double> n = NormalOf(c->face);
      const CtbVect3<double> d1 = v->Position() - u->Position();
      const CtbVect3<double> d2 = k != nullptr ? k->vertex->Position() - v->Position() : d1;
      at = v->Position() + (Unit(n.Cross(d1)) * offset + Unit(n.Cross(d2)) * offset) * 0.5;
    }

    CtbVertex* n = nullptr;
    const MaterialKeeper keeper(mesh_, a != nullptr ? turn.faces : std::vector<CtbFace*>(), {v});
    if (a != nullptr) {
      CtbCollection<CtbVect3<double>> points;
      points.Append(at);
      const int before = mesh_->GetVertexCount();
      if (mergeAll(turn.faces)) {
        SplitFaceThroughPoints(mesh_->LastFace(), u, a, points, mesh_->FaceStore(),
                               mesh_->EdgeStore(), mesh_->VertexStore());
      } else {
        ConnectVerticesThrough(u, a, points);
      }
      if (mesh_->GetVertexCount() > before) n = mesh_->LastVertex();
    }
    if (n != nullptr) {
      made.Put(n, true);
      for (CtbVertex* w : turn.vertices) ConnectVertices(n, w);
      ConnectVertices(n, v);
    }
    keeper.Restore();

    if (IsBoundaryVertex(u)) {
      // The start of an open chain: its boundary edge on this side, then the path starts afresh.
      doomed.push_back(u);
      CtbEdge* b = BoundaryEdgeAhead(c, false, limit);
      const Turn back = TurnBackward(c, b, limit);
      const MaterialKeeper backKeeper(mesh_, back.faces, {u});
      mergeAll(back.faces);
      CtbVertex* nu = SplitEdgeAtDistance(b, u, offset);
      if (nu != nullptr) {
        made.Put(nu, true);
        if (n != nullptr) ConnectVertices(nu, n);
        for (CtbVertex* w : back.vertices) ConnectVertices(nu, w);
      }
      backKeeper.Restore();
      a = nullptr;
      k = nullptr;
      continue;
    }
    a = n;
    k = c;
  }
}
