// Edge bevel: every selected interior edge is replaced by a band of faces. On each side of the
// selection a new edge is cut at the width from it, the edges leaving the selected vertices are split
// at the same distance, the faces round each selected vertex are merged and cut again through the
// split points, and the new edges parallel to the old ones are the next level's selection. Later
// levels use a smaller width, so that several levels round the edge off step by step.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshElementList.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The width searches start from this value.
constexpr double kNoLimit = 99999.0;
// A face's own measures are only used up to this share, so that the bevel stays inside the face.
constexpr double kFaceShare = 0.99;
// Two offset directions this close are averaged, otherwise added (a mitre).
constexpr double kMitreDot = 0.75;
// Above this, a corner of the face counts as convex.
constexpr double kConvexTolerance = 0.00005;

double Distance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

CtbVect3<double> MidpointOf(const CtbEdge* e) {
  CtbVect3<double> m;
  e->GetMidpoint(m);
  return m;
}

// The offset of a corner from two unit in-face perpendiculars: averaged when they nearly agree,
// otherwise added.
CtbVect3<double> CornerOffset(const CtbVect3<double>& v, const CtbVect3<double>& a, const CtbVect3<double>& b,
                              double w, bool atLeast) {
  const double dot = a.Dot(b);
  const bool close = atLeast ? dot >= kMitreDot : dot > kMitreDot;
  return close ? v + (a + b) * (w * 0.5) : v + (a + b) * w;
}

}  // namespace

int CtbTopoMeshEditor::BevelEdges(CtbCollection<CtbEdge*> edges, double t, int levels) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (edges.Count() == 0 || levels <= 0 || !(t > 0 && t < 1)) return kMeshEditBadArgument;
  return BevelEdgesLevel(edges, levels, levels, t);
}

int CtbTopoMeshEditor::BevelFaceEdges(CtbCollection<CtbFace*> faces, double t) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbEdge*> all;
  WalkCollection(faces, [&](CtbFace* f) {
    if (f == nullptr) return;
    for (CtbHalfEdge* h : LoopOf(f)) {
      Mark(h->edge);
      all.push_back(h->edge);
    }
  });
  CtbCollection<CtbEdge*> collected;
  for (CtbEdge* e : all) {
    if (!IsMarked(e)) continue;
    Unmark(e);
    collected.Append(e);
  }
  BevelEdges(collected, t, 1);
  return kMeshEditDone;
}

int CtbTopoMeshEditor::BevelEdgesLevel(CtbCollection<CtbEdge*> edges, int remaining, int total, double t) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (remaining <= 0) return kMeshEditDone;
  std::vector<CtbEdge*> selected;
  bool usable = true;
  WalkCollection(edges, [&](CtbEdge* e) {
    usable = usable && e != nullptr && e->halfEdge != nullptr;
    selected.push_back(e);
  });
  if (!usable || selected.empty()) return kMeshEditBadArrangement;

  // 1. The selection: interior edges only.
  for (CtbEdge* e : selected) Mark(e);
  for (CtbEdge* e : selected) {
    if (e->halfEdge->face == nullptr || e->halfEdge->twin->face == nullptr) {
      for (CtbEdge* x : selected) Unmark(x);
      return kMeshEditBoundaryEdge;
    }
  }

  // 2. Selected vertices.
  std::vector<CtbVertex*> vertices;
  RecordTable<CtbVertex, bool> selectedVertex(2 * selected.size());
  for (CtbEdge* e : selected) {
    for (CtbVertex* v : {e->halfEdge->vertex, e->halfEdge->twin->vertex}) {
      if (IsMarked(v)) continue;
      Mark(v);
      vertices.push_back(v);
      selectedVertex.Put(v, true);
    }
  }
  // Marks can be stale on vertices outside the selection; selection tests go through this table.
  const auto isSelectedVertex = [&selectedVertex](const CtbVertex* v) { return selectedVertex.Contains(v); };

  // 3. Fully selected faces.
  std::vector<CtbFace*> full;
  RecordTable<CtbFace, bool> fullFace(selected.size());
  for (CtbEdge* e : selected) {
    for (CtbHalfEdge* h : {e->halfEdge, e->halfEdge->twin}) {
      CtbFace* f = h->face;
      if (f == nullptr || IsMarked(f)) continue;
      bool all = true;
      for (CtbHalfEdge* g : LoopOf(f)) all = all && IsMarked(g->edge);
      if (!all) continue;
      Mark(f);
      full.push_back(f);
      fullFace.Put(f, true);
    }
  }
  const auto isFull = [&fullFace](const CtbFace* f) { return f != nullptr && fullFace.Contains(f); };

  // 4. Spokes and their limit.
  double a = kNoLimit;
  std::vector<CtbEdge*> spokes;
  for (CtbVertex* v : vertices) {
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    for (CtbEdge* e : around) {
      if (IsMarked(e)) continue;
      Mark(e);
      spokes.push_back(e);
      double length = LengthOf(e);
      if (isSelectedVertex(e->GetOtherVertex(v))) length *= 0.5;
      if (length < a) a = length;
    }
  }
  // 5. Face limit.
  double b = a;
  for (CtbFace* f : full) {
    CtbVect3<double> c;
    f->GetCentroid(c);
    for (CtbHalfEdge* h : LoopOf(f)) {
      b = std::min(b, kFaceShare * Distance(c, MidpointOf(h->edge)));
      b = std::min(b, kFaceShare * LengthOf(h->next->edge));
      b = std::min(b, kFaceShare * LengthOf(h->edge));
    }
  }
  // 6. Edge limit and the shortest selected edge.
  double shortest = kNoLimit;
  CtbEdge* s = selected[0];
  for (CtbEdge* e : selected) {
    const double half = LengthOf(e) * 0.5;
    if (half < shortest) {
      shortest = half;
      s = e;
    }
  }
  if (a == kNoLimit) a = shortest;
  a = std::min(a, b);

  // 7. Width.
  double w;
  if (total == 1) {
    w = a * t;
  } else if (remaining == total) {
    w = a * t * std::pow(2.0, total - 1) / (std::pow(2.0, total) - 1);
  } else {
    CtbHalfEdge* h = s->halfEdge;
    const CtbVect3<double> v = h->vertex->Position();
    const CtbVect3<double> o = Unit(h->next->vertex->Position() - v);
    const CtbVect3<double> q = Unit(h->twin->previous->twin->vertex->Position() - v);
    const CtbVect3<double> diff = o * a - q * a;
    w = a / (std::sqrt(diff.Dot(diff)) * 0.5 / a + 1);
  }

  // 8. Spoke splits, each new vertex at the width from its selected end.
  for (CtbEdge* e : spokes) {
    Unmark(e);
    const double length = LengthOf(e);
    const double u = length > 0 ? w / length : 0.5;
    CtbVertex *f, *sv;
    e->GetVertices(f, sv);
    const bool firstSelected = isSelectedVertex(f);
    const bool secondSelected = isSelectedVertex(sv);
    if (firstSelected && secondSelected) {
      SplitEdge(e, static_cast<float>(u));
      SplitEdge(e, static_cast<float>(1 - u / (1 - u)));
    } else if (firstSelected) {
      SplitEdge(e, static_cast<float>(1 - u));
    } else {
      SplitEdge(e, static_cast<float>(u));
    }
  }

  // 9. Edges inside a fully selected region leave the selection.
  for (CtbFace* f : full) {
    for (CtbHalfEdge* h : LoopOf(f)) {
      if (isFull(h->twin->face)) Unmark(h->edge);
    }
  }
  std::vector<CtbEdge*> bevelled;
  RecordTable<CtbEdge, bool> bevelledEdge(selected.size());
  for (CtbEdge* e : selected) {
    if (!IsMarked(e)) continue;
    bevelled.push_back(e);
    bevelledEdge.Put(e, true);
  }
  const auto isBevelled = [&bevelledEdge](const CtbEdge* e) { return bevelledEdge.Contains(e); };

  // 10. One start per side of the selection.
  const int limit = 4 * mesh_->GetEdgeCount() + 16;
  std::vector<CtbHalfEdge*> starts;
  std::vector<CtbHalfEdge*> recorded;
  PointerTable<bool> recordedHalfEdge;
  const auto isRecorded = [&recordedHalfEdge](const CtbHalfEdge* h) { return recordedHalfEdge.Contains(h); };
  const auto walkSide = [&](CtbHalfEdge* start) {
    CtbHalfEdge* h = start;
    for (int steps = 0; steps < limit; ++steps) {
      recorded.push_back(h);
      recordedHalfEdge.Put(h, true);
      CtbHalfEdge* g = h->next;
      if (g == nullptr) break;
      if (isBevelled(g->edge)) {
        h = g;
      } else if (g->twin->face != nullptr) {
        h = g->twin;
      } else {
        // The mesh boundary: turn round the same vertex the other way.
        for (int turns = 0; h->twin->previous != nullptr && turns < limit; ++turns) h = h->twin->previous;
      }
      if (h == start) break;
    }
  };
  // Further starts are looked for among the recorded half-edges in the order they were recorded, the
  // earliest first. One that does not start a walk never will (its twin only gets recorded, the rest
  // does not change), so the search goes on from where it last stopped.
  std::size_t searched = 0;
  for (CtbEdge* e : bevelled) {
    CtbHalfEdge* side = isFull(e->halfEdge->face) ? e->halfEdge->twin : e->halfEdge;
    if (isRecorded(side)) continue;
    starts.push_back(side);
    walkSide(side);
    for (; searched < recorded.size(); ++searched) {
      CtbHalfEdge* twin = recorded[searched]->twin;
      if (isRecorded(twin) || !isBevelled(twin->edge) || twin->face == nullptr || isFull(twin->face)) continue;
      starts.push_back(twin);
      walkSide(twin);
    }
  }

  // 11. Offset paths along every side.
  std::vector<std::pair<CtbEdge*, CtbEdge*>> boundaryPairs;
  for (CtbHalfEdge* start : starts) {
    CtbHalfEdge* h = start;
    CtbVertex* enter = nullptr;
    bool startFaceSeen = false;
    for (int steps = 0; steps < limit; ++steps) {
      CtbFace* face = h->face;
      std::vector<CtbHalfEdge*> run;
      CtbHalfEdge* g = h->next;
      for (int k = 0; g != nullptr && isBevelled(g->edge) && k < limit; ++k) {
        run.push_back(g);
        g = g->next;
      }
      if (g == nullptr) break;
      CtbVertex* c = g->vertex;
      const bool holdsStart = h == start || std::find(run.begin(), run.end(), start) != run.end();
      if (enter != nullptr) BuildOffsetPath(face, enter, h, run, g, w);
      const bool done = holdsStart && startFaceSeen;
      if (holdsStart) startFaceSeen = true;
      if (done) break;

      CtbHalfEdge* across = g->twin;
      if (across->face != nullptr) {
        h = across;
        enter = c;
        continue;
      }
      // The spoke piece is on the boundary: go round e the other way to the boundary edge there.
      CtbHalfEdge* x = run.empty() ? h : run.back();
      for (int turns = 0; x->twin->previous != nullptr && turns < limit; ++turns) x = x->twin->previous;
      boundaryPairs.emplace_back(g->edge, x->edge);
      if (x->face == nullptr) break;
      h = x;
      enter = x->twin->vertex;
    }
  }

  // 12. Fully selected faces get an inner copy of their outline.
  for (CtbFace* f : full) InsetFace(f, w);

  // The next level's candidates: the new edge parallel to each selected edge on both sides.
  std::vector<CtbEdge*> candidates;
  for (CtbEdge* e : selected) {
    for (CtbHalfEdge* h : {e->halfEdge, e->halfEdge->twin}) {
      if (h->next != nullptr && h->next->next != nullptr) candidates.push_back(h->next->next->edge);
    }
  }

  // 13. Corners.
  const auto splitEnds = [this](CtbVertex* v) {
    std::vector<CtbVertex*> ends;
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    for (CtbEdge* e : around) {
      if (!IsMarked(e)) ends.push_back(e->GetOtherVertex(v));
    }
    return ends;
  };
  std::vector<std::pair<CtbVertex*, CtbVertex*>> notedPairs;
  for (CtbVertex* v : vertices) {
    int selectedAtV = 0;
    CtbCollection<CtbEdge*> around;
    v->CollectEdgesAround(around);
    for (CtbEdge* e : around) selectedAtV += IsMarked(e) ? 1 : 0;
    if (selectedAtV <= 2) continue;
    const std::vector<CtbVertex*> ends = splitEnds(v);
    for (std::size_t i = 0; i < ends.size(); ++i) notedPairs.emplace_back(ends[i], ends[(i + 1) % ends.size()]);
  }
  // The merges read marked outline vertices as an outline touching itself, and the faces round one
  // selected vertex hold the next ones: all selected vertices are unmarked before the first merge.
  for (CtbVertex* v : vertices) Unmark(v);
  for (CtbVertex* v : vertices) {
    if (!mesh_->HasVertex(v)) continue;
    const std::vector<CtbVertex*> ends = splitEnds(v);
    CtbCollection<CtbFace*> around;
    v->CollectFacesAround(around);
    if (MergeFaces(&around) == kMeshEditMaterialsDiffer) {
      for (CtbFace* f : around) {
        for (int id : f->GetMaterialIds()) f->RemoveMaterial(id);
      }
      MergeFaces(&around);
    }
    for (std::size_t i = 0; i < ends.size() && ends.size() > 1; ++i) ConnectVertices(ends[i], ends[(i + 1) % ends.size()]);
  }

  // 14. The new selection, flagged.
  CtbCollection<CtbEdge*> taken;
  RecordTable<CtbEdge, bool> isTaken(candidates.size() + notedPairs.size());
  const auto take = [&](CtbEdge* e) {
    if (e == nullptr || !mesh_->HasEdge(e) || e->halfEdge == nullptr || isTaken.Contains(e)) return;
    isTaken.Put(e, true);
    taken.Append(e);
  };
  for (CtbEdge* e : candidates) take(e);
  for (const auto& [p, q] : notedPairs) {
    if (mesh_->HasVertex(p) && mesh_->HasVertex(q)) take(mesh_->FindEdge(p, q));
  }
  mesh_->ClearFlagsA();
  for (CtbEdge* e : taken) {
    if (mesh_->HasEdge(e)) mesh_->SetEdgeFlagAOf(e, 1);
  }
  for (const auto& [first, second] : boundaryPairs) {
    if (!mesh_->HasEdge(first) || !mesh_->HasEdge(second)) continue;
    CtbVertex* shared = CommonVertexOfEdges(first, second);
    if (shared == nullptr || !mesh_->HasVertex(shared)) continue;
    Mark(shared);
    CtbCollection<CtbFace*> around;
    shared->CollectFaces(around);
    for (CtbFace* f : around) Mark(f);
    mesh_->DeleteVertex(shared);
  }
  // Whatever of the selection survives does not keep the working marks.
  for (CtbFace* f : full) {
    if (mesh_->HasFace(f)) Unmark(f);
  }
  for (CtbEdge* e : selected) {
    if (mesh_->HasEdge(e)) Unmark(e);
  }
  for (CtbVertex* v : vertices) {
    if (mesh_->HasVertex(v)) Unmark(v);
  }

  // 15. The next level.
  BevelEdgesLevel(taken, remaining - 1, total, t);
  return kMeshEditDone;
}

// The path of one face of a side: from the split vertex the side entered by, along the run of
// selected edges at the width from them, to the split vertex it leaves by.
void CtbTopoMeshEditor::BuildOffsetPath(CtbFace* face, CtbVertex* enter, CtbHalfEdge* h,
                                        const std::vector<CtbHalfEdge*>& run, CtbHalfEdge* leave, double w) {
  const CtbVect3<double> m = NormalOf(face);
  const auto inFace = [&m](const CtbVect3<double>& d) { return Unit(m.Cross(d)); };
  CtbVertex* av = h->vertex;
  CtbVertex* ev = run.empty() ? av : run.back()->vertex;
  CtbVertex* cv = leave->vertex;
  const CtbVect3<double> sp = enter->Position();
  const CtbVect3<double> ap = av->Position();
  const CtbVect3<double> ep = ev->Position();
  const CtbVect3<double> cp = cv->Position();

  std::vector<CtbVect3<double>> points;
  std::vector<CtbVertex*> madeFor;
  // The start, when its corner is not convex.
  const CtbVect3<double> qp = (run.empty() ? cv : run.front()->vertex)->Position();
  const CtbVect3<double> o1 = inFace(ap - sp);
  const CtbVect3<double> n1 = inFace(qp - ap);
  if (o1.Dot(Unit(qp - ap)) <= kConvexTolerance) {
    points.push_back(CornerOffset(ap, n1, o1, w, true));
    madeFor.push_back(av);
  }
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    CtbVertex* v = run[i]->vertex;
    const CtbVect3<double> in = inFace(v->Position() - run[i]->twin->vertex->Position());
    const CtbVect3<double> out = inFace(run[i + 1]->vertex->Position() - v->Position());
    points.push_back(CornerOffset(v->Position(), in, out, w, false));
    madeFor.push_back(v);
  }
  // The end, when its corner is not convex.
  const CtbVect3<double> pp = (run.empty() ? enter : run.back()->twin->vertex)->Position();
  const CtbVect3<double> o2 = inFace(cp - ep);
  const CtbVect3<double> n2 = inFace(ep - pp);
  if (o2.Dot(Unit(pp - cp)) <= kConvexTolerance) {
    points.push_back(CornerOffset(ep, o2, n2, w, true));
    madeFor.push_back(ev);
  }

  if (points.empty()) {
    if (mesh_->FindEdge(enter, cv) == nullptr) SplitFace(face, enter, cv, mesh_->FaceStore(), mesh_->EdgeStore());
    return;
  }
  CtbCollection<CtbVect3<double>> path;
  for (const auto& p : points) path.Append(p);
  const int before = mesh_->GetVertexCount();
  SplitFaceThroughPoints(face, enter, cv, path, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore());
  if (mesh_->GetVertexCount() != before + static_cast<int>(points.size())) return;
  for (std::size_t i = 0; i < points.size(); ++i) {
    ConnectVertices(mesh_->Vertices().GetAt(before + static_cast<int>(i)), madeFor[i]);
  }
}

// An inner copy of the face's outline at the width, each inner corner joined to its outer corner.
void CtbTopoMeshEditor::InsetFace(CtbFace* face, double w) {
  if (face == nullptr || !mesh_->HasFace(face)) return;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);
  const std::size_t k = loop.size();
  if (k < 3) return;
  std::vector<CtbVertex*> corners;
  for (CtbHalfEdge* h : loop) corners.push_back(h->vertex);
  const CtbVect3<double> m = NormalOf(face);
  CtbVect3<double> centre;
  face->GetCentroid(centre);
  const auto inFace = [&m](const CtbVect3<double>& d) { return Unit(m.Cross(d)); };

  std::vector<CtbVect3<double>> inner;
  if (k == 3) {
    // One angle for all three corners: at the first corner, between the edge back and the centre.
    const CtbVect3<double> c0 = corners[0]->Position();
    const CtbVect3<double> back = Unit(corners[2]->Position() - c0);
    const CtbVect3<double> toCentre = Unit(centre - c0);
    const double alpha = std::acos(std::clamp(back.Dot(toCentre), -1.0, 1.0));
    for (CtbVertex* c : corners) {
      const double reach = Distance(c->Position(), centre);
      double d = std::sin(alpha) > 0 ? w / std::sin(alpha) : reach;
      if (d >= reach) d = kFaceShare * reach;
      inner.push_back(c->Position() + Unit(centre - c->Position()) * d);
    }
  } else {
    for (std::size_t i = 0; i < k; ++i) {
      const CtbVect3<double> c = corners[i]->Position();
      const CtbVect3<double> prev = corners[(i + k - 1) % k]->Position();
      const CtbVect3<double> next = corners[(i + 1) % k]->Position();
      const CtbVect3<double> n = inFace(c - prev);
      const CtbVect3<double> o = inFace(next - c);
      if (o.Dot(n) >= kMitreDot) {
        inner.push_back(c + (o + n) * (w * 0.5));
      } else {
        const CtbVect3<double> dir = Unit(n * w + o * w);
        const CtbVect3<double> cross = dir.Cross(Unit(next - c));
        const double s = std::sqrt(cross.Dot(cross));
        inner.push_back(c + dir * (s > 0 ? w / s : w));
      }
    }
  }
  for (CtbVertex* c : corners) Unmark(c);

  // c1 -> P1 -> P0 -> c0 first, then each further corner through its point to the previous new
  // vertex, and the first and last new vertices joined.
  CtbCollection<CtbVect3<double>> first;
  first.Append(inner[1]);
  first.Append(inner[0]);
  const int base = mesh_->GetVertexCount();
  SplitFaceThroughPoints(face, corners[1], corners[0], first, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore());
  if (mesh_->GetVertexCount() != base + 2) return;
  CtbVertex* p0 = mesh_->Vertices().GetAt(base + 1);
  CtbVertex* previous = mesh_->Vertices().GetAt(base);
  for (std::size_t i = 2; i < k; ++i) {
    CtbCollection<CtbVect3<double>> through;
    through.Append(inner[i]);
    const int before = mesh_->GetVertexCount();
    ConnectVerticesThrough(corners[i], previous, through);
    if (mesh_->GetVertexCount() != before + 1) return;
    previous = mesh_->Vertices().GetAt(before);
  }
  ConnectVertices(p0, previous);
}
