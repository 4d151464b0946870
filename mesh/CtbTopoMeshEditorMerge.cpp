// Merging neighbouring faces into one and joining two edges through a vertex into one edge.
#include <cmath>
#include <deque>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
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
    for (CtbHalfEdge* h : LoopOf(f)) {
      if (h->twin->face != nullptr && IsMarked(h->twin->face)) {
        hasNeighbour = true;
      } else {
        outline.push_back(h->vertex);
      }
    }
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
