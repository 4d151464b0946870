// Straightening a chain of edges between the same two faces into one edge, and cutting vertices off
// the mesh (chamfer).
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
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

  if (work.size() > 1 && JoinChainAtOnce(work)) return kMeshEditDone;
  // Chains the joins may stop part-way along are joined pair by pair, stopping where they do.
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

// Joining pair by pair rebuilds both faces at every join, which costs the faces' outlines once per
// edge. Where every join is sure to be made (a simple path whose inner vertices have no other edge,
// between the same two different faces all along, faces that keep at least three edges, no other
// marked edge at the path's ends that a join could take for a chain edge) the result is known
// beforehand and is made once:
// - The order of the joins is played on the path's positions alone: the front of the working list
//   is joined with its neighbour ahead along its own face (the face of its primary half-edge, or of
//   its twin where that has none), or with the one behind where there is none ahead, and the joined
//   edge goes to the back, its own face the front's. The last join's own face and its direction along
//   the path give the joined edge's direction (its primary half-edge runs along that face) and the
//   faces' first half-edges (each face's loop starts after the joined edge).
// - Each half-edge of the joined edge keeps the texture coordinate record of the chain half-edge on
//   its side pointing to the same end; the joined edge is sharp when any chain edge was.
bool CtbTopoMeshEditor::JoinChainAtOnce(const std::vector<CtbEdge*>& chain) {
  const std::size_t k = chain.size();
  // Each vertex's listed edges (places in the chain), at most two.
  struct Listed {
    int first = -1;
    int second = -1;
  };
  RecordTable<CtbEdge, bool> listedEdge(k);
  RecordTable<CtbVertex, Listed> at(2 * k);
  std::vector<CtbVertex*> vertices;
  for (std::size_t i = 0; i < k; ++i) {
    CtbEdge* e = chain[i];
    if (listedEdge.Contains(e)) return false;
    listedEdge.Put(e, true);
    CtbVertex* a = e->halfEdge->vertex;
    CtbVertex* b = e->halfEdge->twin->vertex;
    if (a == b) return false;
    for (CtbVertex* v : {a, b}) {
      Listed listed = at.Get(v, Listed{});
      if (listed.first < 0) {
        listed.first = static_cast<int>(i);
        vertices.push_back(v);
      } else if (listed.second < 0) {
        listed.second = static_cast<int>(i);
      } else {
        return false;
      }
      at.Put(v, listed);
    }
  }
  CtbVertex* start = nullptr;
  int ends = 0;
  for (CtbVertex* v : vertices) {
    if (at.Get(v, Listed{}).second >= 0) continue;
    ++ends;
    if (start == nullptr) start = v;
  }
  if (ends != 2) return false;

  // The path X0 .. Xk and its edges; g[i] runs along edge i from X(i - 1) to Xi (g[0] unused).
  std::vector<CtbVertex*> path = {start};
  std::vector<CtbHalfEdge*> g = {nullptr};
  std::vector<int> placeOnPath(k, 0);
  int from = -1;
  for (std::size_t step = 0; step < k; ++step) {
    const Listed listed = at.Get(path.back(), Listed{});
    const int next = listed.first != from ? listed.first : listed.second;
    if (next < 0) return false;
    CtbEdge* e = chain[static_cast<std::size_t>(next)];
    CtbVertex* other = e->GetOtherVertex(path.back());
    g.push_back(e->GetHalfEdgeTo(other));
    placeOnPath[static_cast<std::size_t>(next)] = static_cast<int>(step) + 1;
    path.push_back(other);
    from = next;
  }
  if (path.back() == path.front()) return false;
  for (std::size_t i = 1; i < k; ++i) {
    if (path[i]->halfEdges.Count() != 2) return false;
  }
  CtbFace* faceA = g[1]->face;
  CtbFace* faceB = g[1]->twin->face;
  if (faceA == faceB) return false;
  for (std::size_t i = 1; i <= k; ++i) {
    if (g[i] == nullptr || g[i]->face != faceA || g[i]->twin->face != faceB) return false;
  }
  for (CtbVertex* end : {path.front(), path.back()}) {
    for (CtbHalfEdge* h : end->halfEdges) {
      if (!listedEdge.Contains(h->edge) && IsMarked(h->edge)) return false;
    }
  }
  for (CtbFace* face : {faceA, faceB}) {
    if (face == nullptr) continue;
    int kept = 0;
    for (CtbHalfEdge* h : LoopOf(face)) {
      if (listedEdge.Contains(h->edge)) continue;
      if (h->twin->face == face) return false;
      ++kept;
    }
    if (kept < 2) return false;
  }

  // The joins' order, on the path's positions. A segment runs from position lo to hi; face A runs
  // along the path forwards, face B backwards.
  std::vector<int> lo, hi;
  std::vector<bool> ownA, alive;
  std::vector<int> startingAt(k + 1, -1), endingAt(k + 1, -1);
  std::vector<int> queue;
  for (std::size_t i = 0; i < k; ++i) {
    const int place = placeOnPath[i];
    CtbEdge* e = chain[i];
    const bool primaryAlongA = e->halfEdge == g[static_cast<std::size_t>(place)];
    const bool primaryHasFace = e->halfEdge->face != nullptr;
    lo.push_back(place - 1);
    hi.push_back(place);
    ownA.push_back(primaryAlongA == primaryHasFace);
    alive.push_back(true);
    startingAt[static_cast<std::size_t>(place - 1)] = static_cast<int>(i);
    endingAt[static_cast<std::size_t>(place)] = static_cast<int>(i);
    queue.push_back(static_cast<int>(i));
  }
  std::size_t head = 0;
  bool lastOwnA = ownA[0];
  for (std::size_t left = k; left > 1; --left) {
    while (!alive[static_cast<std::size_t>(queue[head])]) ++head;
    const std::size_t e = static_cast<std::size_t>(queue[head++]);
    const int ahead = ownA[e] ? startingAt[static_cast<std::size_t>(hi[e])] : endingAt[static_cast<std::size_t>(lo[e])];
    const int behind = ownA[e] ? endingAt[static_cast<std::size_t>(lo[e])] : startingAt[static_cast<std::size_t>(hi[e])];
    const int dIndex = ahead >= 0 ? ahead : behind;
    if (dIndex < 0) return false;
    const std::size_t d = static_cast<std::size_t>(dIndex);
    const int joinedLo = std::min(lo[e], lo[d]);
    const int joinedHi = std::max(hi[e], hi[d]);
    alive[e] = false;
    alive[d] = false;
    const int joined = static_cast<int>(lo.size());
    lo.push_back(joinedLo);
    hi.push_back(joinedHi);
    ownA.push_back(ownA[e]);
    alive.push_back(true);
    startingAt[static_cast<std::size_t>(joinedLo)] = joined;
    endingAt[static_cast<std::size_t>(joinedHi)] = joined;
    queue.push_back(joined);
    lastOwnA = ownA[e];
  }

  // The last join: its own face, the ends in that face's order (s then f), the chain half-edges that
  // keep their texture coordinates on the joined edge.
  CtbFace* ownFace = lastOwnA ? faceA : faceB;
  CtbFace* otherFace = lastOwnA ? faceB : faceA;
  CtbVertex* f = lastOwnA ? path.back() : path.front();
  CtbVertex* s = lastOwnA ? path.front() : path.back();
  CtbHalfEdge* towardsF = lastOwnA ? g[k] : g[1]->twin;
  CtbHalfEdge* towardsS = lastOwnA ? g[1]->twin : g[k];
  CtbCollection<CtbEdge*> ownLoop;
  for (CtbHalfEdge* h = towardsF->next; !listedEdge.Contains(h->edge); h = h->next) ownLoop.Append(h->edge);
  CtbCollection<CtbEdge*> otherLoop;
  if (otherFace != nullptr) {
    for (CtbHalfEdge* h = towardsS->next; !listedEdge.Contains(h->edge); h = h->next) otherLoop.Append(h->edge);
  }
  uint8_t sharp = 0;
  for (CtbEdge* e : chain) sharp = sharp != 0 || e->sharp != 0 ? 1 : 0;
  CtbUV* uvAtF = towardsF->GetUVRecord();
  CtbUV* uvAtS = towardsS->GetUVRecord();
  f->RemoveHalfEdge(towardsF);
  s->RemoveHalfEdge(towardsS);

  mesh_editor::JoinSide other{&otherLoop, -1, {}};
  if (otherFace != nullptr) other = mesh_editor::DetachJoinSide(*mesh_, otherFace, &otherLoop);
  const mesh_editor::JoinSide own = mesh_editor::DetachJoinSide(*mesh_, ownFace, &ownLoop);

  for (std::size_t i = 1; i < k; ++i) Mark(path[i]);
  Unmark(f);
  Unmark(s);
  for (CtbEdge* e : chain) mesh_->DeleteEdge(e);

  Unmark(mesh_editor::AddJoinedEdgeAndFaces(*this, *mesh_, f, s, uvAtF, uvAtS, sharp, own,
                                             otherFace != nullptr ? &other : nullptr));
  return true;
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
