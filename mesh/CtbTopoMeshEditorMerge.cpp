// Merging neighbouring faces into one and joining two edges through a vertex into one edge.
#include <cmath>
#include <deque>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/LoopWalk.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The angle from which an edge between two merged-over faces counts as a crease.
constexpr double kCreaseDegrees = 45.0;

}  // namespace

// A face's normal is a pass over its loop. Merging leaves every face it does not merge as it was, so a
// normal stays good while its face lives: each is taken once, not once per merge beside it, or a large
// face would cost its outline's length at every merge round it.
struct CtbTopoMeshEditor::FaceNormals {
  explicit FaceNormals(std::size_t expected) : known(expected) {}

  CtbVect3<double> Of(const CtbFace* f) {
    // A normal not yet taken reads as not-a-number; one that is not a number is taken again, alike.
    const double absent = std::numeric_limits<double>::quiet_NaN();
    CtbVect3<double> n = known.Get(f, CtbVect3<double>(absent, absent, absent));
    if (std::isnan(n.x)) {
      n = NormalOf(f);
      known.Put(f, n);
    }
    return n;
  }
  // A face released: its record may come back as another face.
  void Forget(const CtbFace* f) { known.Erase(f); }

  RecordTable<CtbFace, CtbVect3<double>> known;
};

int CtbTopoMeshEditor::MergeTwoFaces(CtbFace* first, CtbFace* second) {
  FaceNormals normals(0);
  return MergeTwoFacesWith(first, second, normals);
}

int CtbTopoMeshEditor::MergeTwoFacesWith(CtbFace* first, CtbFace* second, FaceNormals& normals) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->firstHalfEdge == nullptr ||
      second->firstHalfEdge == nullptr) {
    return kMeshEditBadArrangement;
  }
  if (!FacesShareEdge(first, second)) return kMeshEditNotConnected;
  if (!FacesShareMaterial(first, second)) return kMeshEditMaterialsDiffer;
  // A face sharing every edge with the other (or with itself) leaves no outline to merge into.
  if (first == second) return kMeshEditBadArrangement;

  const std::vector<CtbHalfEdge*> loop = LoopOf(first);
  const auto onSecond = [second](const CtbHalfEdge* h) { return h->twin->face == second; };
  std::size_t start = 0;
  while (start < loop.size() && onSecond(loop[start])) ++start;
  if (start == loop.size()) return kMeshEditBadArrangement;

  std::vector<CtbHalfEdge*> run;
  for (std::size_t k = 0; k < loop.size(); ++k) {
    CtbHalfEdge* h = loop[(start + k) % loop.size()];
    if (onSecond(h)) run.push_back(h);
  }
  for (std::size_t k = 0; k + 1 < run.size(); ++k) {
    if (run[k]->next != run[k + 1]) return kMeshEditBadArrangement;
  }
  CtbHalfEdge* s = run.front();
  CtbHalfEdge* t = run.back();

  CtbCollection<CtbEdge*> merged;
  for (CtbHalfEdge* h = t->next; h != s; h = h->next) merged.Append(h->edge);
  for (CtbHalfEdge* h = s->twin->next; h != t->twin; h = h->next) merged.Append(h->edge);

  const CtbCollection<int> materials = first->GetMaterialIds();
  const uint8_t flag = first->flagA != 0 && second->flagA != 0 ? 1 : 0;

  mesh_->DetachFace(first);
  mesh_->DetachFace(second);
  normals.Forget(first);
  normals.Forget(second);
  std::vector<CtbEdge*> runEdges;
  for (CtbHalfEdge* h : run) {
    Mark(h->edge);
    if (h != t) Mark(h->vertex);
    runEdges.push_back(h->edge);
  }
  for (CtbEdge* e : runEdges) mesh_->DeleteEdge(e);

  CtbFace* face = MakeFaceFromEdges(merged);
  if (face != nullptr) {
    face->UpdateCornerUVs();
    SetFaceFlag(face, flag);
    for (int id : materials) face->AddMaterial(id);
  }
  // Runs of the outline lie on one neighbour: its normal is read once per run.
  const CtbFace* lastFace = nullptr;
  CtbVect3<double> lastNormal;
  const auto normalOf = [&](const CtbFace* f) {
    if (f != lastFace) {
      lastNormal = normals.Of(f);
      lastFace = f;
    }
    return lastNormal;
  };
  const CtbVect3<double> own = face != nullptr ? normals.Of(face) : CtbVect3<double>();
  for (CtbEdge* e : merged) {
    CtbFace *a, *b;
    e->GetFaces(a, b);
    if (a == nullptr || b == nullptr) continue;
    e->UpdateSharpFromNormals(a == face ? own : normalOf(a), b == face ? own : normalOf(b), kCreaseDegrees);
  }
  return kMeshEditDone;
}

int CtbTopoMeshEditor::MergeFaces(CtbCollection<CtbFace*>* faces) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (faces == nullptr) return kMeshEditBadArrangement;
  bool usable = true;
  WalkCollection(*faces, [&usable](CtbFace* f) { usable = usable && f != nullptr && f->firstHalfEdge != nullptr; });
  if (!usable) return kMeshEditBadArrangement;
  if (!FacesConnected(*faces)) return kMeshEditNotConnected;

  CtbFace* head = faces->GetAt(0);
  bool sameMaterial = true;
  WalkCollection(*faces, [&](CtbFace* f) {
    if (!sameMaterial) return;
    Mark(f);
    sameMaterial = FacesShareMaterial(f, head);
  });
  if (!sameMaterial) {
    UnmarkFaces(*faces);
    return kMeshEditMaterialsDiffer;
  }

  std::vector<CtbVertex*> outline;
  std::vector<CtbFace*> working;
  RecordTable<CtbFace, bool> listed(static_cast<std::size_t>(faces->Count()));
  bool lonely = false;
  WalkCollection(*faces, [&](CtbFace* f) {
    if (lonely) return;
    if (listed.Contains(f)) return;
    listed.Put(f, true);
    bool hasNeighbour = false;
    ForEachHalfEdge(f, [&](CtbHalfEdge* h) {
      if (h->twin->face != nullptr && IsMarked(h->twin->face)) {
        hasNeighbour = true;
      } else {
        outline.push_back(h->vertex);
      }
    });
    lonely = !hasNeighbour;
    working.push_back(f);
  });
  if (lonely) {
    UnmarkFaces(*faces);
    return kMeshEditNotConnected;
  }

  bool touches = false;
  for (CtbVertex* v : outline) {
    if (IsMarked(v)) touches = true;
    Mark(v);
  }
  for (CtbVertex* v : outline) Unmark(v);
  if (touches) {
    UnmarkFaces(*faces);
    return kMeshEditOutlineTouchesItself;
  }

  // The faces still to merge, in order: merging takes the first and a neighbour from anywhere in the
  // queue and puts their merged face at its end. An entry counts while its face's ticket is the one
  // it carries, so taking a face out of the middle costs nothing (and a released face whose address
  // comes back for a new face is not mistaken for it).
  //
  // Each merge rebuilds the merged face, a pass over its whole outline, so the neighbour taken is the
  // one made of the fewest original faces: the set then merges in pairs of about equal size, rounds of
  // doubling size, instead of one growing face taking in the others one at a time.
  std::deque<std::pair<CtbFace*, long>> queue;
  RecordTable<CtbFace, long> ticket(working.size());
  RecordTable<CtbFace, long> weight(working.size());
  long tickets = 0;
  std::size_t waiting = 0;
  const auto enqueue = [&](CtbFace* f, long faceWeight) {
    ticket.Put(f, ++tickets);
    weight.Put(f, faceWeight);
    queue.emplace_back(f, tickets);
    ++waiting;
  };
  const auto weightOf = [&weight](const CtbFace* f) { return weight.Get(f, 1L); };
  const auto waits = [&](const std::pair<CtbFace*, long>& entry) { return ticket.Get(entry.first, 0L) == entry.second; };
  const auto leave = [&](const CtbFace* f) {
    if (ticket.Erase(f)) --waiting;
  };
  // A handful of faces (as a cut or a chamfer merges round each vertex) merges sooner pair by pair
  // than through the compact copy, whose tables cost more than the few merges they would save.
  constexpr std::size_t kAtOnceFrom = 5;
  if (working.size() >= kAtOnceFrom && MergeFacesAtOnce(working)) return kMeshEditDone;
  for (CtbFace* f : working) enqueue(f, 1);
  FaceNormals normals(working.size());
  while (waiting >= 2) {
    while (!waits(queue.front())) queue.pop_front();
    CtbFace* g = queue.front().first;
    queue.pop_front();
    leave(g);
    CtbCollection<CtbFace*> around;
    g->CollectNeighbourFaces(around);
    CtbFace* h = nullptr;
    long lightest = 0;
    for (CtbFace* candidate : around) {
      if (candidate == g || !IsMarked(candidate)) continue;
      const long w = weightOf(candidate);
      if (h == nullptr || w <= lightest) {
        h = candidate;
        lightest = w;
      }
    }
    if (h == nullptr) {
      Unmark(g);
      continue;
    }
    leave(h);
    const long mergedWeight = weightOf(g) + lightest;
    const int facesBefore = mesh_->GetFaceCount();
    if (MergeTwoFacesWith(g, h, normals) != kMeshEditDone || mesh_->GetFaceCount() != facesBefore - 1) {
      // A pair that would not merge stays as it was, out of the set.
      if (mesh_->GetFaceCount() == facesBefore) {
        Unmark(g);
        Unmark(h);
      }
      continue;
    }
    CtbFace* made = mesh_->LastFace();
    Mark(made);
    enqueue(made, mergedWeight);
  }
  for (const auto& entry : queue) {
    if (waits(entry)) Unmark(entry.first);
  }
  return kMeshEditDone;
}

// Merging pair by pair walks the outlines of both faces of every pair, several times each, and in a
// large set the faces of the later rounds have long outlines whose records lie all over the mesh. Where
// the outcome of those merges is sure beforehand, it is made at once:
// - Every face of the set has the same material list and either all or none have flag A set, so
//   every merged face gets the list and flag the last one gets; the texture coordinates, flags and
//   crease marks that each merge gives its outline are given again, by the same rule, by every later
//   merge whose outline holds the same element, so the last merge's are the ones that stay.
// - The merges themselves are played on a compact copy of the set's loops (sides of edges numbered
//   two to an edge, links and faces as numbers, merged faces found through a union-find), in the
//   order, with the choice of partner and the merged loop's start, that the pair-by-pair form takes.
//   Any merge that would not go through as a plain join of two faces along one run of edges (a run
//   that is not contiguous, an inner vertex of the run that has other edges and would stay, a loop
//   that the face factory would refuse or that would run back along an edge, a partner outside the
//   set that is marked), and any set that would end in more than one face, leaves the mesh untouched
//   for the pair-by-pair form.
// - Then each face of the set is taken out, the edges inside the set are deleted with the vertices
//   inside it, and the last merge's face is made over the outline with the last merge's start.
bool CtbTopoMeshEditor::MergeFacesAtOnce(const std::vector<CtbFace*>& working) {
  const std::size_t n = working.size();
  if (n < 2) return false;
  CtbFace* head = working.front();
  // A copy: the head face is released before the merged face takes its materials.
  const CtbCollection<int> materials = head->GetMaterialIds();
  const bool flagged = head->flagA != 0;
  RecordTable<CtbFace, int> faceIndex(n);
  for (std::size_t i = 0; i < n; ++i) {
    CtbFace* f = working[i];
    if ((f->flagA != 0) != flagged) return false;
    const CtbCollection<int>& ids = f->MaterialIds();
    if (ids.Count() != materials.Count()) return false;
    for (int k = 0; k < ids.Count(); ++k) {
      if (ids.GetAt(k) != materials.GetAt(k)) return false;
    }
    faceIndex.Put(f, static_cast<int>(i));
  }

  // Sides 2k and 2k + 1 are edge k's primary half-edge and its twin. A side's face is the number of
  // its face in the set, or -1 with the face outside the set (or none) in `outside`.
  std::vector<CtbEdge*> edges;
  std::vector<int> next, previous, faceOfSide, vertexOfSide;
  std::vector<CtbFace*> outside;
  std::vector<int> degree;
  RecordTable<CtbEdge, int> edgeSlot(2 * n);
  RecordTable<CtbVertex, int> vertexIndex(n);
  const auto vertexNumber = [&](CtbVertex* v) {
    int k = vertexIndex.Get(v, -1);
    if (k < 0) {
      k = static_cast<int>(degree.size());
      vertexIndex.Put(v, k);
      degree.push_back(v->halfEdges.Count());
    }
    return k;
  };
  const auto sideOf = [&](CtbHalfEdge* h) {
    CtbEdge* e = h->edge;
    int k = edgeSlot.Get(e, -1);
    if (k < 0) {
      k = static_cast<int>(edges.size());
      edgeSlot.Put(e, k);
      edges.push_back(e);
      for (CtbHalfEdge* side : {e->halfEdge, e->halfEdge->twin}) {
        next.push_back(-1);
        previous.push_back(-1);
        faceOfSide.push_back(-1);
        outside.push_back(side->face);
        vertexOfSide.push_back(vertexNumber(side->vertex));
      }
    }
    return 2 * k + (h == e->halfEdge ? 0 : 1);
  };
  std::vector<int> first(n), length(n);
  std::vector<int> loop;
  for (std::size_t i = 0; i < n; ++i) {
    CtbFace* f = working[i];
    loop.clear();
    CtbHalfEdge* h = f->firstHalfEdge;
    do {
      if (h->edge == nullptr || h->twin == nullptr || h->twin->face == f) return false;
      const int x = sideOf(h);
      if (faceOfSide[static_cast<std::size_t>(x)] >= 0 || vertexOfSide[static_cast<std::size_t>(x)] ==
                                                               vertexOfSide[static_cast<std::size_t>(x ^ 1)]) {
        return false;
      }
      faceOfSide[static_cast<std::size_t>(x)] = static_cast<int>(i);
      loop.push_back(x);
      h = h->next;
      if (h == nullptr) return false;
    } while (h != f->firstHalfEdge);
    const std::size_t count = loop.size();
    for (std::size_t k = 0; k < count; ++k) {
      const int x = loop[k];
      const int y = loop[(k + 1) % count];
      next[static_cast<std::size_t>(x)] = y;
      previous[static_cast<std::size_t>(y)] = x;
      // Two edges in a row between the same two vertices leave the face factory a choice of sides.
      if (vertexOfSide[static_cast<std::size_t>(x ^ 1)] == vertexOfSide[static_cast<std::size_t>(y)]) return false;
    }
    first[i] = loop.front();
    length[i] = static_cast<int>(count);
  }

  // The merges, played on the numbers. Faces of the set keep their numbers, merged faces take the
  // next ones.
  std::vector<int> parent(n), weight(n, 1);
  std::vector<char> waiting(n, 1);
  std::deque<int> queue;
  for (std::size_t i = 0; i < n; ++i) {
    parent[i] = static_cast<int>(i);
    queue.push_back(static_cast<int>(i));
  }
  std::size_t waitingCount = n;
  const auto find = [&parent](int f) {
    while (parent[static_cast<std::size_t>(f)] != f) {
      const int up = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(f)])];
      parent[static_cast<std::size_t>(f)] = up;
      f = up;
    }
    return f;
  };
  // The face on a side now: a face of the set as its number, -1 for any other.
  const auto setFaceOf = [&](int x) {
    const int f = faceOfSide[static_cast<std::size_t>(x)];
    return f < 0 ? -1 : find(f);
  };
  std::vector<char> deleted(edges.size(), 0);
  std::vector<int> run;
  while (waitingCount >= 2) {
    while (!waiting[static_cast<std::size_t>(queue.front())]) queue.pop_front();
    const int g = queue.front();
    queue.pop_front();
    waiting[static_cast<std::size_t>(g)] = 0;
    --waitingCount;

    // The partner: the last of the lightest marked neighbours, in loop order.
    int h = -1;
    int lightest = 0;
    const int start = first[static_cast<std::size_t>(g)];
    int x = start;
    do {
      const int across = x ^ 1;
      const int f = setFaceOf(across);
      if (f >= 0) {
        if (f != g && (h < 0 || weight[static_cast<std::size_t>(f)] <= lightest)) {
          h = f;
          lightest = weight[static_cast<std::size_t>(f)];
        }
      } else if (outside[static_cast<std::size_t>(across)] != nullptr && IsMarked(outside[static_cast<std::size_t>(across)])) {
        return false;
      }
      x = next[static_cast<std::size_t>(x)];
    } while (x != start);
    if (h < 0) return false;
    if (waiting[static_cast<std::size_t>(h)]) {
      waiting[static_cast<std::size_t>(h)] = 0;
      --waitingCount;
    }

    // The shared run in g's loop, from the first side not on h.
    x = start;
    while (setFaceOf(x ^ 1) == h) {
      x = next[static_cast<std::size_t>(x)];
      if (x == start) return false;
    }
    const int outStart = x;
    run.clear();
    do {
      if (setFaceOf(x ^ 1) == h) {
        if (!run.empty() && next[static_cast<std::size_t>(run.back())] != x) return false;
        run.push_back(x);
      }
      x = next[static_cast<std::size_t>(x)];
    } while (x != outStart);
    const int s = run.front();
    const int t = run.back();
    for (int r : run) {
      --degree[static_cast<std::size_t>(vertexOfSide[static_cast<std::size_t>(r)])];
      --degree[static_cast<std::size_t>(vertexOfSide[static_cast<std::size_t>(r ^ 1)])];
      deleted[static_cast<std::size_t>(r >> 1)] = 1;
    }
    for (int r : run) {
      if (r != t && degree[static_cast<std::size_t>(vertexOfSide[static_cast<std::size_t>(r)])] != 0) return false;
    }
    const int a = previous[static_cast<std::size_t>(s)];
    const int b = next[static_cast<std::size_t>(s ^ 1)];
    const int c = previous[static_cast<std::size_t>(t ^ 1)];
    const int d = next[static_cast<std::size_t>(t)];
    if (b == (t ^ 1)) return false;
    if (vertexOfSide[static_cast<std::size_t>(a ^ 1)] == vertexOfSide[static_cast<std::size_t>(b)] ||
        vertexOfSide[static_cast<std::size_t>(c ^ 1)] == vertexOfSide[static_cast<std::size_t>(d)]) {
      return false;
    }
    const int mergedLength = length[static_cast<std::size_t>(g)] + length[static_cast<std::size_t>(h)] -
                             2 * static_cast<int>(run.size());
    if (mergedLength < 3) return false;
    next[static_cast<std::size_t>(a)] = b;
    previous[static_cast<std::size_t>(b)] = a;
    next[static_cast<std::size_t>(c)] = d;
    previous[static_cast<std::size_t>(d)] = c;

    // The face factory refuses a loop every edge of which has the same one face on its other side.
    const auto sameOtherFace = [&](int p, int q) {
      const int fp = setFaceOf(p ^ 1);
      const int fq = setFaceOf(q ^ 1);
      if (fp >= 0 || fq >= 0) return fp == fq && fp != g && fp != h;
      const CtbFace* op = outside[static_cast<std::size_t>(p ^ 1)];
      return op != nullptr && op == outside[static_cast<std::size_t>(q ^ 1)];
    };
    bool refused = true;
    for (int p = d, q = next[static_cast<std::size_t>(d)]; q != d; p = q, q = next[static_cast<std::size_t>(q)]) {
      if (!sameOtherFace(p, q)) {
        refused = false;
        break;
      }
    }
    if (refused) return false;

    const int merged = static_cast<int>(parent.size());
    parent.push_back(merged);
    parent[static_cast<std::size_t>(g)] = merged;
    parent[static_cast<std::size_t>(h)] = merged;
    weight.push_back(weight[static_cast<std::size_t>(g)] + lightest);
    first.push_back(d);
    length.push_back(mergedLength);
    waiting.push_back(1);
    queue.push_back(merged);
    ++waitingCount;
  }
  int last = -1;
  for (int f : queue) {
    if (waiting[static_cast<std::size_t>(f)]) last = f;
  }

  // The last merge's loop, from its start.
  CtbCollection<CtbEdge*> outline;
  const int start = first[static_cast<std::size_t>(last)];
  for (int x = start;;) {
    outline.Append(edges[static_cast<std::size_t>(x >> 1)]);
    x = next[static_cast<std::size_t>(x)];
    if (x == start) break;
  }

  for (CtbFace* f : working) mesh_->DetachFace(f);
  std::vector<CtbEdge*> inner;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (!deleted[k]) continue;
    CtbEdge* e = edges[k];
    Mark(e);
    // Vertices inside the set go with their last edge.
    for (CtbHalfEdge* side : {e->halfEdge, e->halfEdge->twin}) {
      if (degree[static_cast<std::size_t>(vertexOfSide[2 * k + (side == e->halfEdge ? 0 : 1)])] == 0) Mark(side->vertex);
    }
    inner.push_back(e);
  }
  for (CtbEdge* e : inner) mesh_->DeleteEdge(e);

  CtbFace* face = MakeFaceFromEdges(outline);
  if (face == nullptr) return true;
  face->UpdateCornerUVs();
  SetFaceFlag(face, flagged ? 1 : 0);
  for (int id : materials) face->AddMaterial(id);
  const CtbVect3<double> own = NormalOf(face);
  const CtbFace* lastFace = nullptr;
  CtbVect3<double> lastNormal;
  const auto normalOf = [&](const CtbFace* f) {
    if (f == face) return own;
    if (f != lastFace) {
      lastNormal = NormalOf(f);
      lastFace = f;
    }
    return lastNormal;
  };
  for (CtbEdge* e : outline) {
    CtbFace *p, *q;
    e->GetFaces(p, q);
    if (p == nullptr || q == nullptr) continue;
    e->UpdateSharpFromNormals(normalOf(p), normalOf(q), kCreaseDegrees);
  }
  Unmark(face);
  return true;
}

int CtbTopoMeshEditor::JoinEdges(CtbEdge* first, CtbEdge* second) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (first == nullptr || second == nullptr || first->halfEdge == nullptr || second->halfEdge == nullptr ||
      first == second) {
    return kMeshEditBadArrangement;
  }
  if (!EdgesShareVertex(first, second)) return kMeshEditNotContiguous;

  CtbFace *a0, *a1, *b0, *b1;
  first->GetFaces(a0, a1);
  second->GetFaces(b0, b1);
  if ((a0 == nullptr && a1 == nullptr) || (a0 == b0 && a1 != b1) || (a0 == b1 && b0 != a1) ||
      (b0 == a1 && a0 != b1) || (a1 == b1 && a0 != b0)) {
    return kMeshEditBadArrangement;
  }
  const bool interior = !IsBoundaryEdge(first);
  CtbHalfEdge* p = interior || first->halfEdge->face != nullptr ? first->halfEdge : first->halfEdge->twin;
  // p and p's next must be the two edges: the first edge's side then the second's, or the other way.
  if (p->next == nullptr || p->next->edge != second) {
    p = p->previous;
    if (p == nullptr || p->edge != second) return kMeshEditBadArrangement;
  }
  if (interior && (p->twin->face == nullptr || p->next->twin->next != p->twin)) return kMeshEditBadArrangement;
  CtbVertex* v = p->vertex;
  CtbVertex* s = p->twin->vertex;
  CtbVertex* f = p->next->vertex;
  if (s == f) return kMeshEditBadArrangement;

  CtbFace* ownFace = p->face;
  CtbFace* otherFace = interior ? p->twin->face : nullptr;
  CtbCollection<CtbEdge*> ownLoop;
  for (CtbHalfEdge* h = p->next->next; h != p; h = h->next) ownLoop.Append(h->edge);
  CtbCollection<CtbEdge*> otherLoop;
  if (interior) {
    for (CtbHalfEdge* h = p->twin->next; h != p->next->twin; h = h->next) otherLoop.Append(h->edge);
  }

  const uint8_t sharp = first->sharp != 0 || second->sharp != 0 ? 1 : 0;
  CtbUV* uvAtF = p->next->GetUVRecord();
  CtbUV* uvAtS = p->twin->GetUVRecord();
  f->RemoveHalfEdge(p->next);
  s->RemoveHalfEdge(p->twin);
  Mark(first);
  Mark(second);

  // The rebuilt faces take the places of the faces they replace.
  mesh_editor::JoinSide other{&otherLoop, -1, {}};
  if (otherFace != nullptr) other = mesh_editor::DetachJoinSide(*mesh_, otherFace, &otherLoop);
  const mesh_editor::JoinSide own = mesh_editor::DetachJoinSide(*mesh_, ownFace, &ownLoop);

  Mark(v);
  Unmark(f);
  Unmark(s);
  mesh_->DeleteEdge(first);
  mesh_->DeleteEdge(second);

  mesh_editor::AddJoinedEdgeAndFaces(*this, *mesh_, f, s, uvAtF, uvAtS, sharp, own, interior ? &other : nullptr);
  return kMeshEditDone;
}

namespace mesh_editor {

CtbEdge* AddJoinedEdgeAndFaces(CtbTopoMeshEditor& editor, CtbTopoMesh& mesh, CtbVertex* f, CtbVertex* s,
                               CtbUV* uvAtF, CtbUV* uvAtS, uint8_t sharp, const JoinSide& own,
                               const JoinSide* other) {
  CtbEdge* joined = new CtbEdge(f, s);
  if (uvAtF != nullptr) joined->GetHalfEdgeTo(f)->SetUVRecord(0, uvAtF);
  if (uvAtS != nullptr) joined->GetHalfEdgeTo(s)->SetUVRecord(0, uvAtS);
  mesh.AddEdge(joined);
  joined->sharp = sharp;
  for (const JoinSide* side : {&own, other}) {
    if (side == nullptr) continue;
    side->loop->Append(joined);
    if (CtbFace* made = editor.MakeFaceFromEdges(*side->loop)) {
      mesh.MoveFaceToPlace(made, side->place);
      made->UpdateCornerUVs();
      for (int id : side->materials) made->AddMaterial(id);
    }
  }
  return joined;
}

}  // namespace mesh_editor
