/*
 * Answers who touches whom in the mesh by comparing element pointers, and where segments, edges
 * and faces meet by computing with vertex positions. The yes-or-no adjacency tests either reuse
 * the search for a common element or intersect the lists collected from both sides. The search for
 * a face over a corner loop runs in two stages: corners are turned into edges, then neighbouring
 * edges are compared by their faces. The geometric tests hand back a point through an out
 * parameter that is written just before success, so a failed call leaves it untouched.
 */
#include "mesh/MeshQueries.h"

#include <cmath>
#include <cstdlib>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbHalfPlane.h"
#include "mesh/CtbVertex.h"

namespace {

// Below this a component of the segments' cross product does not fix the crossing parameter.
constexpr double kSegmentEpsilon = 1e-10;

// Whether a hit at parameter 0 or 1, on the very end of a segment, counts.
enum class SegmentEnds { kExcluded, kIncluded };

// Solves P0 + t*d1 = Q0 + s*d2 for t, then gets s from t. For P (0,0,0)-(4,0,0) and Q
// (1,-1,0)-(1,1,0), n.z is 8, t is 2/8 = 0.25, s is 0.5 and out is (1,0,0).
bool SegmentsIntersect(const CtbVect3<double>& p0, const CtbVect3<double>& p1, const CtbVect3<double>& q0,
                       const CtbVect3<double>& q1, SegmentEnds ends, CtbVect3<double>* out) {
  const CtbVect3<double> d1 = p1 - p0;
  const CtbVect3<double> d2 = q1 - q0;
  const CtbVect3<double> n = d1.Cross(d2);
  // A zero cross product means parallel segments or one of no length. Past this test d2 has a
  // non-zero component, which the division for s needs.
  if (n.x == 0 && n.y == 0 && n.z == 0) return false;

  // The parameter along P0P1, solved in the coordinate plane the cross product is largest across.
  double t;
  // The divisor below equals n.z, so z is tried first and the other planes serve when it is too
  // small to divide by.
  if (std::fabs(n.z) >= kSegmentEpsilon) {
    t = ((q0.x - p0.x) * d2.y + (p0.y - q0.y) * d2.x) / (d1.x * d2.y - d1.y * d2.x);
  } else if (std::fabs(n.y) >= kSegmentEpsilon) {
    t = ((q0.x - p0.x) * d2.z + (p0.z - q0.z) * d2.x) / (d1.x * d2.z - d1.z * d2.x);
  } else {
    t = ((p0.z - q0.z) * d2.y + (q0.y - p0.y) * d2.z) / (d1.y * d2.z - d1.z * d2.y);
  }
  // The parameter along Q0Q1 from its first non-zero component.
  const int axis = d2.x != 0 ? 0 : (d2.y != 0 ? 1 : 2);
  // One axis is enough because the segments are taken as coplanar; the other axes are not
  // compared.
  const double s = (d1[axis] * t + p0[axis] - q0[axis]) / d2[axis];

  const bool inside = ends == SegmentEnds::kExcluded ? (t > 0 && t < 1 && s > 0 && s < 1)
                                                     : (t >= 0 && t <= 1 && s >= 0 && s <= 1);
  if (!inside) return false;
  *out = p0 + d1 * t;
  return true;
}

}  // namespace

std::vector<CtbHalfEdge*> LoopOf(const CtbFace* face) {
  std::vector<CtbHalfEdge*> loop;
  if (face == nullptr || face->firstHalfEdge == nullptr) return loop;
  CtbHalfEdge* h = face->firstHalfEdge;
  do {
    loop.push_back(h);
    h = h->next;
  } while (h != nullptr && h != face->firstHalfEdge);
  return loop;
}

double LengthOf(const CtbEdge* e) {
  CtbVertex *a, *b;
  e->GetVertices(a, b);
  const CtbVect3<double> d = a->Position() - b->Position();
  return std::sqrt(d.Dot(d));
}

CtbVect3<double> Unit(const CtbVect3<double>& v) {
  const double length = std::sqrt(v.Dot(v));
  return length > 0 ? v * (1.0 / length) : v;
}

CtbVertex* CommonVertexOfEdges(const CtbEdge* e, const CtbEdge* f) {
  if (e == nullptr || f == nullptr) return nullptr;
  CtbVertex *e1, *e2, *f1, *f2;
  e->GetVertices(e1, e2);
  f->GetVertices(f1, f2);
  if (e1 == f1 || e1 == f2) return e1;
  if (e2 == f1 || e2 == f2) return e2;
  return nullptr;
}

CtbEdge* CommonEdgeOfFaces(const CtbFace* a, const CtbFace* b) {
  CtbHalfEdge* const first = a->firstHalfEdge;
  if (first == nullptr || b->firstHalfEdge == nullptr) return nullptr;
  // A face shares each of its edges with itself.
  if (a == b) return first->edge;
  // Two loops share an edge where a half-edge of one has its twin in the other: one pass over a's
  // loop, not one over b's per edge of a.
  for (CtbHalfEdge* h = first; h != nullptr;) {
    if (h->twin != nullptr && h->twin->face == b) return h->edge;
    h = h->next;
    if (h == first) break;
  }
  return nullptr;
}

CtbFace* CommonFaceOfVertices(CtbVertex* a, CtbVertex* b) {
  CtbCollection<CtbFace*> aroundA, atB;
  a->CollectFacesAround(aroundA);
  b->CollectFaces(atB);
  for (aroundA.Rewind(); aroundA.IsValid(); aroundA.Next()) {
    CtbFace* face = *aroundA.Current();
    if (atB.IndexOf(face) >= 0) return face;
  }
  return nullptr;
}

bool VerticesShareFace(CtbVertex* a, CtbVertex* b) {
  CtbCollection<CtbFace*> atA, atB;
  a->CollectFaces(atA);
  b->CollectFaces(atB);
  for (CtbFace* face : atA) {
    if (atB.IndexOf(face) >= 0) return true;
  }
  return false;
}

bool EdgesShareFace(const CtbEdge* e, const CtbEdge* f) {
  CtbFace *e1, *e2, *f1, *f2;
  e->GetFaces(e1, e2);
  f->GetFaces(f1, f2);
  // The null test matters because a missing face on both edges would otherwise compare equal and
  // pass for a shared one.
  if (e1 != nullptr && (e1 == f1 || e1 == f2)) return true;
  return e2 != nullptr && (e2 == f1 || e2 == f2);
}

bool FacesShareEdge(const CtbFace* a, const CtbFace* b) { return CommonEdgeOfFaces(a, b) != nullptr; }

bool EdgesShareVertex(const CtbEdge* e, const CtbEdge* f) { return CommonVertexOfEdges(e, f) != nullptr; }

bool FacesShareMaterial(const CtbFace* a, const CtbFace* b) {
  if (a->HasNoMaterial() && b->HasNoMaterial()) return true;
  for (int id : b->MaterialIds()) {
    if (a->HasMaterial(id)) return true;
  }
  return false;
}

bool IsBoundaryVertex(CtbVertex* v) {
  CtbCollection<CtbEdge*> edges;
  v->CollectEdges(edges);
  for (CtbEdge* edge : edges) {
    if (IsBoundaryEdge(edge)) return true;
  }
  return false;
}

bool IsBoundaryFace(const CtbFace* f) {
  CtbCollection<CtbEdge*> edges;
  f->CollectEdges(edges);
  for (CtbEdge* edge : edges) {
    if (IsBoundaryEdge(edge)) return true;
  }
  return false;
}

// A face that yields no edges counts as interior, since no boundary edge is found on it.
bool IsInteriorFace(const CtbFace* f) { return !IsBoundaryFace(f); }

CtbEdge* FindEdge(CtbVertex* a, CtbVertex* b) {
  // Walks a's list in place: copying it first made every search cost an allocation and a copy of
  // the whole list, which at the hub of a large fan dominated building the fan.
  for (CtbHalfEdge* h : a->halfEdges) {
    CtbEdge* edge = h->edge;
    if (edge == nullptr) continue;
    CtbVertex *first, *second;
    edge->GetVertices(first, second);
    if (first == b || second == b) return edge;
  }
  return nullptr;
}

CtbHalfEdge* FindHalfEdgeToVertex(const CtbFace* f, const CtbVertex* v) { return FindCornerHalfEdge(f, v); }

void CollectEdgesAroundVertex(const CtbVertex* v, CtbCollection<CtbEdge*>& out) {
  CtbHalfEdge* start = v->halfEdge;
  if (start == nullptr) return;
  // Bounds the walk in case it enters a cycle that misses start. With four half-edges in the list
  // the limit is 5, and a closed turn of four returns before reaching it.
  const int limit = v->halfEdges.Count() + 1;
  CtbHalfEdge* h = start;
  for (int steps = 0; h != nullptr && steps < limit; ++steps) {
    out.Append(h->edge);
    h = PreviousHalfEdge(TwinHalfEdge(h));
    if (h == start) return;
  }
}

CtbVect3<double> GetFaceCornerUV(const CtbFace* f, const CtbVertex* v) {
  CtbVect3<double> uv;
  const CtbHalfEdge* h = FindCornerHalfEdge(f, v);
  if (h != nullptr) h->GetUV(uv);
  return uv;
}

CtbFace* EdgeLoopFindBreak(CtbCollection<CtbEdge*>& edges) {
  edges.Rewind();
  CtbFace* result = nullptr;
  for (int i = 1; i < edges.Count(); ++i) {
    CtbFace *a0, *a1, *b0, *b1;
    edges.GetAt(i - 1)->GetFaces(a0, a1);
    edges.GetAt(i)->GetFaces(b0, b1);
    // An edge with faces on both sides has no free side, so one such edge rejects the whole list.
    if (a0 != nullptr && a1 != nullptr) return nullptr;
    if (b0 != nullptr && b1 != nullptr) return nullptr;
    CtbFace* shared;
    // Each edge has at most one face by now, so a match passes the same face on from pair to pair,
    // and the last with the first needs no test. Edges with faces (F, null) and (F, null) match on
    // b0 and give F.
    if (b0 == a0 || b0 == a1) {
      shared = b0;
    } else if (b1 == a0 || b1 == a1) {
      shared = b1;
    } else {
      return nullptr;
    }
    if (shared == nullptr) return nullptr;
    result = shared;
  }
  return result;
}

CtbFace* FindFaceOfVertexLoop(CtbCollection<CtbVertex*>& corners) {
  const int n = corners.Count();
  CtbCollection<CtbEdge*> edges;
  for (int k = 0; k < n; ++k) {
    // The modulo closes the loop: three corners give the pairs 0-1, 1-2 and 2-0.
    CtbEdge* edge = FindEdge(corners.GetAt(k), corners.GetAt((k + 1) % n));
    if (edge == nullptr) return nullptr;
    edges.Append(edge);
  }
  return EdgeLoopFindBreak(edges);
}

bool SegmentsCross(const CtbVect3<double>* p0, const CtbVect3<double>* p1, const CtbVect3<double>* q0,
                   const CtbVect3<double>* q1, CtbVect3<double>* out) {
  return SegmentsIntersect(*p0, *p1, *q0, *q1, SegmentEnds::kExcluded, out);
}

bool SegmentsMeet(const CtbVect3<double>* p0, const CtbVect3<double>* p1, const CtbVect3<double>* q0,
                  const CtbVect3<double>* q1, CtbVect3<double>* out) {
  return SegmentsIntersect(*p0, *p1, *q0, *q1, SegmentEnds::kIncluded, out);
}

bool CrossEdgeOnSurface(CtbVertex* a, CtbVertex* b, const CtbVect3<double>* c, const CtbVect3<double>* d,
                        CtbVect3<double>* out) {
  CtbVect3<double> na, nb;
  a->ComputeNormal(na);
  b->ComputeNormal(nb);
  const CtbVect3<double> pa = a->Position();
  const CtbVect3<double> pb = b->Position();
  const CtbVect3<double> m = Unit(na + nb);
  // g lies along the surface, square to the edge. For A (0,0,0), B (2,0,0) and normals along +z it
  // is (0,-1,0), so the plane is y = 0. Ends at the same position give a zero g, and the return
  // below then also keeps length from being a zero divisor.
  const CtbVect3<double> g = Unit(m.Cross(pa - pb));
  // Without a surface direction across the edge (opposed normals, or none) there is no side to cross to.
  if (g == CtbVect3<double>()) return false;

  const CtbHalfPlane plane(pa, g, *c);
  if (plane.GetSide(d) == CtbHalfPlane::kNegative) return false;
  CtbVect3<double> x;
  plane.IntersectLine(&x, c, d);

  const CtbVect3<double> along = pb - pa;
  const double length = std::sqrt(along.Dot(along));
  const CtbVect3<double> u = along / length;
  const CtbVect3<double> toX = x - pa;
  const double distance = std::sqrt(toX.Dot(toX));
  // The signed distance of x from A along the edge. With length 2, a v of 0.5 lies on the edge,
  // while -0.1 or 2.1 is beyond an end; both ends count as on it.
  const double v = distance > 0 ? distance * Unit(toX).Dot(u) : 0;
  if (v < 0 || v > length) return false;
  *out = pa + u * v;
  return true;
}

// Counts how often the face's outline crosses the line through p on either side of it, in a
// coordinate plane. The distance of p from the face's own plane is not tested, and a point on the
// outline counts as outside.
bool CtbFace::ContainsPoint(const CtbVect3<double>* p, const CtbFace* f) {
  CtbVect3<double> n;
  f->ComputeNormal(n);
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // The two axes kept after dropping the one the normal is largest along.
  int uAxis = 0, vAxis = 1;
  if (ax > ay && ax > az) {
    uAxis = 1;
    vAxis = 2;
  } else if (ay > ax && ay > az) {
    uAxis = 0;
    vAxis = 2;
  }

  CtbCollection<CtbVertex*> corners;
  f->CollectVertices(corners);
  const int count = corners.Count();
  if (count == 0) return false;
  // Shifts the corners so that p becomes the origin; the crossing tests then compare with zero.
  const auto project = [&](const CtbVertex* corner, double& u, double& v) {
    const CtbVect3<double> position = corner->Position();
    u = position[uAxis] - (*p)[uAxis];
    v = position[vAxis] - (*p)[vAxis];
  };

  int rightCrossings = 0, leftCrossings = 0;
  double qu, qv;
  // Starting from the last corner makes the first pass handle the side that closes the loop.
  project(corners.GetAt(count - 1), qu, qv);
  for (int k = 0; k < count; ++k) {
    double cu, cv;
    project(corners.GetAt(k), cu, cv);
    if (cu == 0 && cv == 0) return false;
    // The right count puts a corner at v = 0 with those below, the left count with those above, so
    // an outline passing through such a corner is counted once. Going from v = -1 to 0 to 2, the
    // right count sees the second side and the left count the first.
    const bool rightStraddle = (cv > 0) != (qv > 0);
    const bool leftStraddle = (cv < 0) != (qv < 0);
    if ((rightStraddle || leftStraddle) && qv - cv != 0) {
      // Where the side meets v = 0: from (1,-1) to (3,1) this is (-3 - 1) / -2 = 2, a crossing on
      // the right.
      const double x = (cu * qv - qu * cv) / (qv - cv);
      if (rightStraddle && x > 0) ++rightCrossings;
      if (leftStraddle && x < 0) ++leftCrossings;
    }
    qu = cu;
    qv = cv;
  }
  // The counts differ in parity when p lies on a side, as x = 0 adds to neither. With p midway
  // along the left side of a square there is one crossing on the right and none on the left.
  if ((rightCrossings % 2) != (leftCrossings % 2)) return false;
  return rightCrossings % 2 == 1;
}
