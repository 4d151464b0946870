// Bands of faces between chains of edges: fans from a vertex, strips of quads between two chains, and
// lofts that resample two chains by arc length and join the samples.
#include <cmath>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

namespace {

// An edge of a chain runs from its SecondOf end to its FirstOf end, and FirstOf of edge i must be
// SecondOf of edge i + 1: the fans and bridges reuse the spoke or rung made at one edge as the
// start of the next face.
CtbVertex* FirstOf(const CtbEdge* e) { return e->halfEdge->vertex; }
CtbVertex* SecondOf(const CtbEdge* e) { return e->halfEdge->twin->vertex; }

// Three edges are the least that a fan or bridge takes, open chains included. Both ends are read
// through halfEdge, so one edge without it refuses the whole chain before the mesh is changed.
bool UsableChain(const CtbCollection<CtbEdge*>& chain) {
  if (chain.Count() < 3) return false;
  for (const CtbEdge* e : chain) {
    if (e == nullptr || e->halfEdge == nullptr) return false;
  }
  return true;
}

}  // namespace

// Each chain edge gives one triangle: the spoke to its SecondOf end, the edge itself, and the
// spoke to its FirstOf end. Four edges need four spokes when closed and five when open.
bool CtbTopoMeshCreator::FanFaces(CtbVertex* apex, CtbCollection<CtbEdge*>& chain, bool closed, bool checked) {
  if (apex == nullptr || !UsableChain(chain)) return false;
  const int n = chain.Count();
  CtbEdge* first = new CtbEdge(apex, SecondOf(chain.GetAt(0)));
  // In a closed fan this spoke is also the last one, and the loop adds it on its final step;
  // adding it here too would enter it twice.
  if (!closed) mesh_->AddEdge(first);
  CtbEdge* previous = first;
  chain.Rewind();
  for (int i = 0; i < n; ++i, chain.Next()) {
    CtbEdge* ringEdge = chain.GetAt(i);
    CtbEdge* spoke = closed && i == n - 1 ? first : new CtbEdge(apex, FirstOf(ringEdge));
    mesh_->AddEdge(spoke);
    if (checked) {
      MakeTriangleFromEdges(previous, ringEdge, spoke);
    } else {
      mesh_->AddFace(new CtbFace(previous, ringEdge, spoke));
    }
    previous = spoke;
  }
  return true;
}

bool CtbTopoMeshCreator::MakeFan(CtbVertex* apex, CtbCollection<CtbEdge*>& ring) {
  return FanFaces(apex, ring, true, false);
}

bool CtbTopoMeshCreator::MakeOpenFan(CtbVertex* apex, CtbCollection<CtbEdge*>& chain) {
  return FanFaces(apex, chain, false, true);
}

// Each quad walks a's edge along the chain and b's edge against it. A ring passed once as a and
// once as b thus has its edges walked in opposite directions by its two bands. Edges are paired by
// index, so both rings must start at matching places.
bool CtbTopoMeshCreator::BridgeEdgeRings(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b) {
  if (!UsableChain(a) || !UsableChain(b) || a.Count() != b.Count()) return false;
  const int n = a.Count();
  CtbEdge* first = new CtbEdge(SecondOf(b.GetAt(0)), SecondOf(a.GetAt(0)));
  CtbEdge* previous = first;
  a.Rewind();
  b.Rewind();
  for (int i = 0; i < n; ++i, a.Next(), b.Next()) {
    CtbEdge* rung = i == n - 1 ? first : new CtbEdge(FirstOf(b.GetAt(i)), FirstOf(a.GetAt(i)));
    mesh_->AddEdge(rung);
    CtbCollection<CtbEdge*> loop;
    loop.Append(previous);
    loop.Append(a.GetAt(i));
    loop.Append(rung);
    loop.Append(b.GetAt(i));
    mesh_->AddFace(new CtbFace(loop));
    previous = rung;
  }
  return true;
}

// Unlike the ring version, n edges need n + 1 rungs here, so the starting rung is added at once
// and the last rung is an edge of its own.
bool CtbTopoMeshCreator::BridgeEdgeChains(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b) {
  if (!UsableChain(a) || !UsableChain(b) || a.Count() != b.Count()) return false;
  const int n = a.Count();
  CtbEdge* previous = new CtbEdge(SecondOf(b.GetAt(0)), SecondOf(a.GetAt(0)));
  mesh_->AddEdge(previous);
  a.Rewind();
  b.Rewind();
  for (int i = 0; i < n; ++i, a.Next(), b.Next()) {
    CtbEdge* rung = new CtbEdge(FirstOf(b.GetAt(i)), FirstOf(a.GetAt(i)));
    mesh_->AddEdge(rung);
    CtbCollection<CtbEdge*> loop;
    loop.Append(previous);
    loop.Append(a.GetAt(i));
    loop.Append(rung);
    loop.Append(b.GetAt(i));
    MakeFaceFromEdges(loop);
    previous = rung;
  }
  return true;
}

bool CtbTopoMeshCreator::BridgeVertexChains(CtbCollection<CtbVertex*>& p, CtbCollection<CtbVertex*>& q) {
  const int n = p.Count();
  if (n < 3 || q.Count() != n) return false;
  // Everything is tested before the first vertex is added, so a refusal leaves the mesh as it was
  // and LoftEdgeChains can delete its samples.
  for (int i = 0; i < n; ++i) {
    if (p.GetAt(i) == nullptr || q.GetAt(i) == nullptr) return false;
  }
  mesh_->AddVertex(p.GetAt(0));
  mesh_->AddVertex(q.GetAt(0));
  CtbEdge* rung = new CtbEdge(q.GetAt(0), p.GetAt(0));
  mesh_->AddEdge(rung);
  for (int i = 1; i < n; ++i) {
    mesh_->AddVertex(p.GetAt(i));
    mesh_->AddVertex(q.GetAt(i));
    CtbEdge* railP = new CtbEdge(p.GetAt(i - 1), p.GetAt(i));
    // Built backwards to follow the loop, which runs p[i - 1], p[i], q[i], q[i - 1].
    CtbEdge* railQ = new CtbEdge(q.GetAt(i), q.GetAt(i - 1));
    CtbEdge* next = new CtbEdge(p.GetAt(i), q.GetAt(i));
    mesh_->AddEdge(railP);
    mesh_->AddEdge(railQ);
    mesh_->AddEdge(next);
    CtbCollection<CtbEdge*> loop;
    loop.Append(rung);
    loop.Append(railP);
    loop.Append(next);
    loop.Append(railQ);
    mesh_->AddFace(new CtbFace(loop));
    rung = next;
  }
  p.SetCursor(n);
  q.SetCursor(n);
  return true;
}

// Returns a new vertex that is not in the mesh, so the caller owns it. The length must be the sum
// over the whole chain. With two edges of length 4 and t = 0.75 the target is 6, the second edge
// ends at 8, and remaining is (8 - 6) / 4 = 0.5, measured back from the edge's end.
CtbVertex* CtbTopoMeshCreator::PointOnEdgeChain(CtbCollection<CtbEdge*>& chain, double length, double t,
                                                double& remaining) {
  remaining = 0;
  // Written as a negated range so that a NaN is refused as well.
  if (!(t >= 0 && t <= 1)) return nullptr;
  const int n = chain.Count();
  int segment = -1;
  double total = 0;
  double totalAtSegment = 0;
  for (int i = 0; i < n; ++i) {
    const CtbEdge* e = chain.GetAt(i);
    if (e == nullptr || e->halfEdge == nullptr) return nullptr;
    const double l = LengthOf(e);
    total += l;
    // Edges without length are passed over, since the segment's length is divided by below; a
    // chain of nothing else yields null.
    if (l == 0) continue;
    if (t == 1) {
      segment = i;
      totalAtSegment = total;
    } else if (total > t * length) {
      segment = i;
      totalAtSegment = total;
      break;
    }
  }
  if (segment < 0) return nullptr;
  const CtbEdge* e = chain.GetAt(segment);
  // Oriented along the chain: its end is the vertex shared with the next edge (with the previous one,
  // the start, for the last edge).
  CtbVertex* end;
  if (segment + 1 < n) {
    end = CommonVertexOfEdges(e, chain.GetAt(segment + 1));
  } else if (segment > 0) {
    CtbVertex* shared = CommonVertexOfEdges(e, chain.GetAt(segment - 1));
    end = e->GetOtherVertex(shared);
  } else {
    end = FirstOf(e);
  }
  if (end == nullptr) end = FirstOf(e);
  CtbVertex* start = e->GetOtherVertex(end);
  const double segmentLength = LengthOf(e);
  remaining = (totalAtSegment - t * length) / segmentLength;
  const CtbVect3<double> at = end->Position() + (start->Position() - end->Position()) * remaining;
  return new CtbVertex(at.x, at.y, at.z);
}

bool CtbTopoMeshCreator::LoftEdgeChains(CtbCollection<CtbEdge*>& a, CtbCollection<CtbEdge*>& b, int samples) {
  // Fewer than two steps give fewer than three samples, which no bridge takes: refused up front.
  if (!UsableChain(a) || !UsableChain(b) || samples < 2) return false;
  double lengthA = 0, lengthB = 0;
  for (const CtbEdge* e : a) lengthA += LengthOf(e);
  for (const CtbEdge* e : b) lengthB += LengthOf(e);
  CtbCollection<CtbVertex*> p, q;
  for (int k = 0; k <= samples; ++k) {
    // The last step gives exactly 1, which selects the last edge that has length instead of
    // relying on the running total to exceed the full length.
    const double t = static_cast<double>(k) / samples;
    double ahead;
    p.Append(PointOnEdgeChain(a, lengthA, t, ahead));
    q.Append(PointOnEdgeChain(b, lengthB, t, ahead));
  }
  if (!BridgeVertexChains(p, q)) {
    // Samples no bridge took belong to nobody.
    for (CtbCollection<CtbVertex*>* list : {&p, &q}) {
      for (CtbVertex* v : *list) {
        if (v == nullptr) continue;
        v->FreeStorage();
        delete v;
      }
    }
  }
  return true;
}
