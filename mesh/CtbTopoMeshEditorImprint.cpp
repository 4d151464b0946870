// Imprinting a polygon into a face (or across several faces) and extruding it.
//
// In one face the polygon is joined to the face's outline by two bridges from two neighbouring
// corners to two polygon points, chosen as the nearest visible corner-point pairs: the face is first
// cut along a path from one bridge corner through one half of the polygon to the other, then the
// other half closes the polygon into a face of its own.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/MeshQueries.h"
#include "mesh/TopoMeshEditorInternal.h"

using namespace mesh_editor;

namespace {

// The searches only take pairs within this distance.
constexpr double kSearchReach = 99999.0;

double Distance(const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> d = a - b;
  return std::sqrt(d.Dot(d));
}

// The segment from corner c (of the loop's half-edge `own`) to p passes no other edge of the loop
// anywhere but at c.
bool Visible(const std::vector<CtbHalfEdge*>& loop, const CtbHalfEdge* own, const CtbVect3<double>& p) {
  const CtbVect3<double> c = own->vertex->Position();
  for (const CtbHalfEdge* h : loop) {
    if (h == own) continue;
    const CtbVect3<double> a = h->twin->vertex->Position();
    const CtbVect3<double> b = h->vertex->Position();
    CtbVect3<double> at;
    if (SegmentsMeet(&a, &b, &c, &p, &at) && !(at == c)) return false;
  }
  return true;
}

// Distance from p to the segment a-b.
double DistanceToSegment(const CtbVect3<double>& p, const CtbVect3<double>& a, const CtbVect3<double>& b) {
  const CtbVect3<double> ab = b - a;
  const double length2 = ab.Dot(ab);
  if (length2 == 0) return Distance(p, a);
  const double t = (p - a).Dot(ab) / length2;
  if (t <= 0) return Distance(p, a);
  if (t >= 1) return Distance(p, b);
  return Distance(p, a + ab * t);
}

// Of the faces at a that also have b as a corner, the one whose polygon holds the point (when one
// does), else the first.
CtbFace* FaceOfBoth(CtbVertex* a, CtbVertex* b, const CtbVect3<double>* inside) {
  CtbCollection<CtbFace*> around;
  a->CollectFacesAround(around);
  CtbFace* first = nullptr;
  for (CtbFace* f : around) {
    if (FindCornerHalfEdge(f, b) == nullptr) continue;
    if (first == nullptr) first = f;
    if (inside != nullptr && CtbFace::ContainsPoint(inside, f)) return f;
  }
  return first;
}

}  // namespace

int CtbTopoMeshEditor::ImprintPolygonInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face) {
  CtbFace* polygon = nullptr;
  return ImprintInFace(points, face, &polygon);
}

int CtbTopoMeshEditor::ExtrudePolygonInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face, double height) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (face == nullptr || face->firstHalfEdge == nullptr) return kMeshEditBadArrangement;
  const std::vector<CtbHalfEdge*> before = LoopOf(face);
  std::vector<std::pair<CtbVect3<double>, CtbVect3<double>>> outline;
  for (CtbHalfEdge* h : before) outline.emplace_back(h->twin->vertex->Position(), h->vertex->Position());
  std::vector<CtbVertex*> outlineEnds;
  for (CtbHalfEdge* h : before) outlineEnds.push_back(h->vertex);

  CtbFace* polygon = nullptr;
  const int status = ImprintInFace(points, face, &polygon);
  if (status != kMeshEditDone) return status;
  if (polygon != nullptr) ExtrudeFace(polygon, NormalOf(polygon) * height);

  // Polygon points that lie on the face's former outline: their vertices are joined to the ends of
  // that outline edge and the face between is removed.
  std::map<std::size_t, std::vector<CtbVect3<double>>> onEdge;
  WalkCollection(points, [&](const CtbVect3<double>& p) {
    double best = kSearchReach;
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const double d = DistanceToSegment(p, outline[i].first, outline[i].second);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    if (best == 0) onEdge[nearest].push_back(p);
  });
  for (const auto& [index, at] : onEdge) {
    CtbVertex* end = outlineEnds[index];
    CtbVertex* start = outlineEnds[(index + outlineEnds.size() - 1) % outlineEnds.size()];
    CtbEdge* edge = mesh_->FindEdge(start, end);
    CtbHalfEdge* h = edge != nullptr ? edge->GetHalfEdgeTo(end) : nullptr;
    if (h == nullptr || h->face == nullptr) continue;
    std::vector<CtbVertex*> group;
    for (CtbHalfEdge* g : LoopOf(h->face)) {
      for (const CtbVect3<double>& p : at) {
        if (g->vertex->Position() == p) group.push_back(g->vertex);
      }
    }
    if (group.empty()) continue;
    const auto nearestTo = [&group](const CtbVertex* v) {
      CtbVertex* found = nullptr;
      double best = kSearchReach;
      for (CtbVertex* w : group) {
        const double d = Distance(w->Position(), v->Position());
        if (d < best) {
          best = d;
          found = w;
        }
      }
      return found;
    };
    CtbFace* doomed = h->face;
    ConnectVertices(end, nearestTo(end));
    ConnectVertices(start, nearestTo(start));
    if (mesh_->HasFace(doomed)) {
      Mark(doomed);
      mesh_->DeleteFace(doomed);
    }
  }
  return kMeshEditDone;
}

int CtbTopoMeshEditor::ImprintInFace(CtbCollection<CtbVect3<double>>& points, CtbFace* face, CtbFace** polygon) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  if (face == nullptr || face->firstHalfEdge == nullptr) return kMeshEditBadArrangement;
  if (points.Count() == 0) return kMeshEditBadArgument;
  const std::vector<CtbHalfEdge*> loop = LoopOf(face);

  // The polygon with its crossings of the face's outline, each right after the start of its segment.
  std::vector<CtbVect3<double>> given;
  WalkCollection(points, [&given](const CtbVect3<double>& p) { given.push_back(p); });
  std::vector<CtbVect3<double>> poly;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const CtbVect3<double>& from = given[i];
    const CtbVect3<double>& to = given[(i + 1) % given.size()];
    poly.push_back(from);
    for (CtbHalfEdge* h : loop) {
      const CtbVect3<double> a = h->twin->vertex->Position();
      const CtbVect3<double> b = h->vertex->Position();
      CtbVect3<double> at;
      if (SegmentsCross(&a, &b, &from, &to, &at)) poly.push_back(at);
    }
    if (to == given[0]) break;
  }

  // Anchor: the nearest visible pair of a polygon point and a face corner.
  double best = kSearchReach;
  CtbHalfEdge* anchor = nullptr;
  std::size_t anchorPoint = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    for (CtbHalfEdge* h : loop) {
      const double d = Distance(h->vertex->Position(), poly[i]);
      if (d < best && Visible(loop, h, poly[i])) {
        best = d;
        anchor = h;
        anchorPoint = i;
      }
    }
  }
  if (anchor == nullptr || poly.size() < 2) return kMeshEditBadArrangement;

  // The second bridge from the corner before or after the anchor, whichever reaches nearer.
  const auto nearestVisible = [&](CtbHalfEdge* corner, double& distance) {
    distance = kSearchReach;
    std::size_t found = poly.size();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      if (i == anchorPoint) continue;
      const double d = Distance(corner->vertex->Position(), poly[i]);
      if (d < distance && Visible(loop, corner, poly[i])) {
        distance = d;
        found = i;
      }
    }
    return found;
  };
  double dB, dA;
  const std::size_t pointB = nearestVisible(anchor->previous, dB);
  const std::size_t pointA = nearestVisible(anchor->next, dA);
  CtbHalfEdge *n, *m;
  std::size_t pn, pm;
  if (dB < dA) {
    n = anchor->previous;
    pn = pointB;
    m = anchor;
    pm = anchorPoint;
  } else {
    n = anchor;
    pn = anchorPoint;
    m = anchor->next;
    pm = pointA;
  }
  if (pn >= poly.size() || pm >= poly.size()) return kMeshEditBadArrangement;

  // Only now the caller's list takes the rewritten polygon.
  points.Clear();
  for (const CtbVect3<double>& p : poly) points.Append(p);

  CtbCollection<CtbVect3<double>> firstHalf, secondHalf;
  for (std::size_t i = pm;; i = (i + 1) % poly.size()) {
    firstHalf.Append(poly[i]);
    if (i == pn) break;
  }
  for (std::size_t i = (pn + 1) % poly.size(); i != pm; i = (i + 1) % poly.size()) secondHalf.Append(poly[i]);

  CtbVertex* cornerN = n->vertex;
  CtbVertex* cornerM = m->vertex;
  SplitFaceThroughPoints(face, cornerM, cornerN, firstHalf, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore());
  CtbEdge* bridgeBase = mesh_->FindEdge(cornerN, cornerM);
  CtbHalfEdge* toM = bridgeBase != nullptr ? HalfEdgeOfEdgeTo(bridgeBase, cornerM) : nullptr;
  if (toM == nullptr || toM->next == nullptr || toM->previous == nullptr || toM->previous->previous == nullptr) {
    return kMeshEditDone;
  }
  CtbVertex* atM = toM->next->vertex;
  CtbVertex* atN = toM->previous->previous->vertex;
  CtbHalfEdge* afterBridge = toM->next->next;

  // The closing path runs through the face that holds the polygon's other half.
  const CtbVect3<double> firstOfSecond = secondHalf.Count() > 0 ? secondHalf.GetAt(0) : CtbVect3<double>();
  CtbFace* closed = FaceOfBoth(atN, atM, secondHalf.Count() > 0 ? &firstOfSecond : nullptr);
  if (closed != nullptr && atN != atM) {
    if (secondHalf.Count() > 0) {
      SplitFaceThroughPoints(closed, atN, atM, secondHalf, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore());
    } else if (mesh_->FindEdge(atN, atM) == nullptr) {
      SplitFace(closed, atN, atM, mesh_->FaceStore(), mesh_->EdgeStore());
    }
  }
  // The polygon's face: the side of the first polygon edge that has neither bridge corner.
  if (afterBridge != nullptr) {
    for (CtbFace* f : {afterBridge->face, afterBridge->twin->face}) {
      if (f != nullptr && FindCornerHalfEdge(f, cornerM) == nullptr && FindCornerHalfEdge(f, cornerN) == nullptr) {
        *polygon = f;
      }
    }
  }
  return kMeshEditDone;
}

int CtbTopoMeshEditor::ImprintPolygon(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces) {
  return ImprintAcross(points, faces, false, 0.0);
}

int CtbTopoMeshEditor::ExtrudePolygon(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces,
                                      double height) {
  return ImprintAcross(points, faces, true, height);
}

// The polygon across several faces: walking it point by point, each segment that leaves a face is cut
// where it crosses the face's outline (through the faces between, when the two faces do not meet),
// and the points met inside one face are cut into it along with the crossings before and after.
int CtbTopoMeshEditor::ImprintAcross(CtbCollection<CtbVect3<double>>& points, CtbCollection<CtbFace*>& faces,
                                     bool extrude, double height) {
  if (mesh_ == nullptr) return kMeshEditNoMesh;
  std::vector<CtbVect3<double>> p;
  WalkCollection(points, [&p](const CtbVect3<double>& x) { p.push_back(x); });
  std::vector<CtbFace*> listed;
  WalkCollection(faces, [&listed](CtbFace* f) { listed.push_back(f); });
  if (p.empty()) return kMeshEditBadArgument;

  // 1. Each point's face: the first listed face holding it; the extrusion counts every one.
  std::vector<CtbFace*> owner(p.size(), nullptr);
  std::size_t found = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (CtbFace* f : listed) {
      if (f == nullptr || f->firstHalfEdge == nullptr || !CtbFace::ContainsPoint(&p[i], f)) continue;
      if (owner[i] == nullptr) owner[i] = f;
      ++found;
      if (!extrude) break;
    }
  }
  if (found != p.size() || std::find(owner.begin(), owner.end(), nullptr) != owner.end()) return kMeshEditBadArgument;

  // 2. One face holds them all.
  if (std::all_of(owner.begin(), owner.end(), [&owner](CtbFace* f) { return f == owner[0]; })) {
    return extrude ? ExtrudePolygonInFace(points, owner[0], height) : ImprintPolygonInFace(points, owner[0]);
  }

  // 3. The walk starts with a segment that leaves a face.
  const std::size_t n = p.size();
  std::size_t start = 0;
  if (owner[n - 1] == owner[0]) {
    for (start = 1; start < n && owner[start] == owner[start - 1]; ++start) {
    }
  }
  const int limit = 4 * mesh_->GetEdgeCount() + 16;

  // 4. The walk.
  std::vector<CtbVertex*> path;
  std::vector<CtbVect3<double>> pending;
  CtbVertex* firstCrossing = nullptr;
  CtbVertex* g = nullptr;
  // Cuts the face along a path from `from` through the pending points to `to`; the points' faces
  // follow the part the cut made.
  const auto cutThroughPending = [&](CtbFace* face, CtbVertex* from, CtbVertex* to) {
    CtbCollection<CtbVect3<double>> through;
    for (const auto& x : pending) through.Append(x);
    const int before = mesh_->GetVertexCount();
    if (face == nullptr || from == nullptr || to == nullptr || from == to) return;
    if (!SplitFaceThroughPoints(face, from, to, through, mesh_->FaceStore(), mesh_->EdgeStore(), mesh_->VertexStore())) return;
    for (int i = before; i < mesh_->GetVertexCount(); ++i) path.push_back(mesh_->Vertices().GetAt(i));
    CtbFace* made = mesh_->LastFace();
    for (std::size_t i = 0; i < n; ++i) {
      if (owner[i] == face && CtbFace::ContainsPoint(&p[i], made)) owner[i] = made;
    }
  };
  // The parameter that puts a split of the edge at x, measured from the end r points to.
  const auto splitAt = [this](CtbHalfEdge* r, const CtbVect3<double>& x) {
    CtbEdge* edge = r->edge;
    CtbVertex *first, *second;
    edge->GetVertices(first, second);
    const double length = std::sqrt((first->Position() - second->Position()).Dot(first->Position() - second->Position()));
    const CtbVect3<double> d = r->vertex->Position() - x;
    const double t = length > 0 ? std::sqrt(d.Dot(d)) / length : 0.5;
    SplitEdge(edge, static_cast<float>(edge->halfEdge == r ? 1 - t : t));
    return mesh_->LastVertex();
  };

  CtbFace* current = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t ci = (start + k) % n;
    const std::size_t fi = (ci + n - 1) % n;
    CtbFace* q = owner[fi];
    CtbFace* pFace = owner[ci];
    current = pFace;
    if (pFace == q) {
      pending.push_back(p[ci]);
      continue;
    }
    // Where the segment leaves q.
    CtbVertex* hit = nullptr;
    CtbHalfEdge* crossed = nullptr;
    CtbVect3<double> crossing;
    for (CtbHalfEdge* r : LoopOf(q)) {
      CtbVect3<double> x;
      if (!CrossEdgeOnSurface(r->vertex, r->twin->vertex, &p[fi], &p[ci], &x)) continue;
      if (x == r->vertex->Position()) {
        hit = r->vertex;
      } else if (x == r->twin->vertex->Position()) {
        hit = r->twin->vertex;
      } else {
        crossed = r;
        crossing = x;
      }
    }
    CtbFace* beyond = crossed != nullptr ? crossed->twin->face : nullptr;
    CtbVertex* vertex = hit;
    if (vertex == nullptr && crossed != nullptr) vertex = splitAt(crossed, crossing);
    if (vertex == nullptr) continue;
    if (firstCrossing == nullptr) firstCrossing = vertex;
    if (g != nullptr) cutThroughPending(q, g, vertex);
    path.push_back(vertex);
    g = vertex;
    pending.clear();
    pending.push_back(p[ci]);

    // Faces between q and the next point's face: a vertex on every edge crossed on the way.
    if (!FacesShareEdge(pFace, q) && beyond != nullptr) {
      CtbFace* between = beyond;
      for (int steps = 0; between != nullptr && between != pFace && steps < limit; ++steps) {
        CtbVertex* last = path.back();
        const CtbVect3<double> from = last->Position();
        CtbHalfEdge* next = nullptr;
        CtbVect3<double> at;
        for (CtbHalfEdge* r : LoopOf(between)) {
          const CtbVect3<double> a = r->twin->vertex->Position();
          const CtbVect3<double> b = r->vertex->Position();
          CtbVect3<double> x;
          if (SegmentsCross(&a, &b, &from, &p[ci], &x)) {
            next = r;
            at = x;
          }
        }
        if (next == nullptr) break;
        CtbFace* following = next->twin->face;
        CtbVertex* made = splitAt(next, at);
        ConnectVertices(last, made);
        path.push_back(made);
        g = made;
        between = following;
      }
    }
  }

  // 5. Close the polygon in the face it ends in.
  if (current != nullptr) cutThroughPending(owner[(start + n - 1) % n], g, firstCrossing);

  // 6. Path edges and the faces inside them.
  std::vector<CtbEdge*> pathEdges;
  std::vector<CtbFace*> inside;
  for (std::size_t i = 0; i < path.size() && path.size() > 1; ++i) {
    CtbVertex* from = path[(i + path.size() - 1) % path.size()];
    CtbVertex* to = path[i];
    CtbEdge* e = mesh_->FindEdge(from, to);
    if (e == nullptr || IsMarked(e)) continue;
    Mark(e);
    pathEdges.push_back(e);
    CtbHalfEdge* h = HalfEdgeOfEdgeTo(e, to);
    if (h != nullptr && h->face != nullptr) inside.push_back(h->face);
  }
  if (!extrude) {
    for (CtbEdge* e : pathEdges) Unmark(e);
    return kMeshEditDone;
  }

  // 8. The inside grows across every edge that is not on the path.
  std::vector<CtbFace*> region;
  for (CtbFace* f : inside) {
    if (IsMarked(f)) continue;
    Mark(f);
    region.push_back(f);
  }
  for (std::size_t i = 0; i < region.size(); ++i) {
    for (CtbHalfEdge* h : LoopOf(region[i])) {
      CtbFace* other = h->twin->face;
      if (IsMarked(h->edge) || other == nullptr || IsMarked(other)) continue;
      Mark(other);
      region.push_back(other);
    }
  }
  for (CtbEdge* e : pathEdges) Unmark(e);
  CtbCollection<CtbFace*> set;
  CtbVect3<double> normal;
  for (CtbFace* f : region) {
    Unmark(f);
    set.Append(f);
    normal = normal + NormalOf(f);
  }
  const double length = std::sqrt(normal.Dot(normal));
  if (length > 0) normal = normal * (1.0 / length);
  const CtbVect3<double> offset = normal * height;
  if (set.Count() > 0) ExtrudeFaces(&set, &offset, 1.0);
  return kMeshEditDone;
}
