// Splitting an edge: a vertex is inserted, the edge is shortened to end there and a new edge continues
// to the old far end; the faces on both sides gain the new corner.
//
// Names: V1, V2 the edge's first and second vertices; H1 its primary half-edge (pointing to V1) and
// H2 its twin (pointing to V2); F1, F2 their faces (either may be null); M the new vertex and N the new
// edge (M, V2) with half-edges a (pointing to M, on F1's side) and b (pointing to V2, on F2's side).
// Afterwards F1's loop reads ... V2, M, V1 ... and F2's loop ... V1, M, V2 ... .
#include <cmath>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

namespace {

CtbVect3<double> UVOrZero(const CtbHalfEdge* h) {
  CtbVect3<double> uv;
  if (h != nullptr) h->GetUV(uv);
  return uv;
}

// (1 - weight) * atSecond + weight * atFirst, per component.
CtbVect3<double> Blend(const CtbVect3<double>& atSecond, const CtbVect3<double>& atFirst, double weight) {
  return atSecond * (1 - weight) + atFirst * weight;
}

}  // namespace

CtbEdge* CtbEdge::Split(float t, CtbCollection<CtbUV*>* uvs) {
  double weight = t;
  if (!(weight >= 0 && weight <= 1)) weight = 0.5;
  CtbVertex *first, *second;
  GetVertices(first, second);
  CtbVertex* m = new CtbVertex((1 - weight) * second->x + weight * first->x,
                               (1 - weight) * second->y + weight * first->y,
                               (1 - weight) * second->z + weight * first->z);
  try {
    return SplitWith(m, weight, uvs);
  } catch (...) {
    m->FreeStorage();
    delete m;
    throw;
  }
}

CtbEdge* CtbEdge::SplitAtVertex(CtbVertex* m, CtbCollection<CtbUV*>* uvs) {
  if (m == nullptr) return Split(0.5f, uvs);
  return SplitWith(m, 0.5, uvs);
}

CtbEdge* CtbEdge::SplitWith(CtbVertex* m, double weight, CtbCollection<CtbUV*>* uvs) {
  CtbHalfEdge* h1 = halfEdge;
  CtbHalfEdge* h2 = h1->twin;
  CtbVertex* v2 = h2->vertex;
  CtbFace* f1 = h1->face;
  CtbFace* f2 = h2->face;
  CtbHalfEdge* p = h1->previous;
  CtbHalfEdge* q = h2->next;

  CtbEdge* n = new CtbEdge(m, v2);
  n->sharp = sharp;
  CtbHalfEdge* a = n->halfEdge;
  CtbHalfEdge* b = a->twin;
  a->face = f1;
  b->face = f2;

  if (f2 != nullptr) {
    h2->next = b;
    b->previous = h2;
    b->next = q;
    if (q != nullptr) q->previous = b;
    ++f2->vertexCount;
  }
  if (f1 != nullptr) {
    h1->previous = a;
    a->next = h1;
    a->previous = p;
    if (p != nullptr) p->next = a;
    ++f1->vertexCount;
  }

  v2->RemoveHalfEdge(h2);
  m->halfEdges.Append(h2);
  h2->vertex = m;

  // b now holds V2's corner on F2, which H2 held before.
  CtbUV* cornerOfSecond = h2->GetUVRecord();
  if (cornerOfSecond != nullptr) b->SetUVRecord(0, cornerOfSecond);
  if (h2->previous != nullptr) {
    CtbUV* uv = new CtbUV(Blend(UVOrZero(b), UVOrZero(h2->previous), weight));
    h2->SetUVRecord(0, uv);
    if (uvs != nullptr) uvs->Append(uv);
  }
  if (a->previous != nullptr) {
    CtbUV* uv = new CtbUV(Blend(UVOrZero(a->previous), UVOrZero(h1), weight));
    a->SetUVRecord(0, uv);
    if (uvs != nullptr) uvs->Append(uv);
  }
  return n;
}
