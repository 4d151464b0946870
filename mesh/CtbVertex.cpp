#include "mesh/CtbVertex.h"

#include <cmath>
#include <utility>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/MeshElementList.h"

void* CtbVertex::operator new(std::size_t) { return CtbRecordPool<CtbVertex>::Allocate(); }

void CtbVertex::operator delete(void* record) { CtbRecordPool<CtbVertex>::Release(record); }

int PoolRecordNumber(const CtbVertex* record) { return CtbRecordPool<CtbVertex>::RecordNumber(record); }

CtbVertex::~CtbVertex() { FreeStorage(); }

void CtbVertex::FreeStorage() {
  delete normal_;
  normal_ = nullptr;
  halfEdge = nullptr;
  CtbCollection<CtbHalfEdge*> released(std::move(halfEdges));
}

void CtbVertex::RemoveHalfEdge(CtbHalfEdge* h) {
  halfEdges.Remove(h);
  if (halfEdge == h) {
    halfEdges.Rewind();
    halfEdge = halfEdges.Count() > 0 ? halfEdges.GetAt(0) : nullptr;
  }
}

void CtbVertex::CollectEdges(CtbCollection<CtbEdge*>& out) {
  for (halfEdges.Rewind(); halfEdges.IsValid(); halfEdges.Next()) {
    CtbEdge* edge = (*halfEdges.Current())->edge;
    if (edge != nullptr) out.Append(edge);
  }
}

void CtbVertex::CollectFaces(CtbCollection<CtbFace*>& out) {
  for (halfEdges.Rewind(); halfEdges.IsValid(); halfEdges.Next()) {
    CtbFace* face = (*halfEdges.Current())->face;
    if (face != nullptr) out.Append(face);
  }
}

void CtbVertex::CollectFaces(CtbCollection<const CtbFace*>& out) {
  for (halfEdges.Rewind(); halfEdges.IsValid(); halfEdges.Next()) {
    const CtbFace* face = (*halfEdges.Current())->face;
    if (face != nullptr) out.Append(face);
  }
}

namespace {

// Calls visit(h) for the half-edges pointing to v in rotation order (see CollectEdgesAround).
template <class Visit>
void VisitAround(const CtbVertex* v, Visit visit) {
  CtbHalfEdge* const first = v->halfEdge;
  if (first == nullptr) return;
  // Bounds every walk, so a vertex whose fans are not consistently linked cannot loop forever.
  const int limit = v->halfEdges.Count() + 1;

  // Forward: from h pointing here, the next half-edge pointing here is the twin of h's next. A fan
  // that closes is listed from the recorded half-edge.
  const auto forward = [&](bool emit) {
    CtbHalfEdge* h = first;
    for (int steps = 0; steps < limit; ++steps) {
      if (emit) visit(h);
      CtbHalfEdge* following = TwinHalfEdge(NextHalfEdge(h));
      if (following == nullptr) return false;
      if (following == first) return true;
      h = following;
    }
    return false;
  };
  if (forward(false)) {
    forward(true);
    return;
  }

  // The fan is open: turn backwards to the half-edge on its first open side, then list the fan
  // forwards from there. The first step is taken before the test, so a recorded half-edge on the open
  // side itself still leads round the fan.
  CtbHalfEdge* s = first;
  for (int steps = 0;; ++steps) {
    CtbHalfEdge* before = PreviousHalfEdge(TwinHalfEdge(s));
    if (before == nullptr) {
      if (s == first) {
        // Nothing behind the recorded half-edge: the forward list stands.
        forward(true);
        return;
      }
      break;
    }
    s = before;
    if (s->face == nullptr || s->twin->face == nullptr || s == first || steps >= limit) break;
  }
  for (int steps = 0; s != nullptr && steps < limit; ++steps) {
    visit(s);
    s = TwinHalfEdge(NextHalfEdge(s));
  }
}

}  // namespace

void CtbVertex::CollectEdgesAround(CtbCollection<CtbEdge*>& out) const {
  out.Clear();
  VisitAround(this, [&out](CtbHalfEdge* h) {
    if (h->edge != nullptr) out.Append(h->edge);
  });
}

void CtbVertex::CollectFacesAround(CtbCollection<CtbFace*>& out) const {
  out.Clear();
  VisitAround(this, [&out](CtbHalfEdge* h) {
    if (h->face != nullptr) out.Append(h->face);
  });
}

bool CtbVertex::AnyEdgeAround(bool (*test)(const CtbEdge* e)) const {
  bool found = false;
  VisitAround(this, [&](CtbHalfEdge* h) { found = found || (h->edge != nullptr && test(h->edge)); });
  return found;
}

void CtbVertex::CollectHalfEdgesAround(CtbCollection<CtbHalfEdge*>& out) const {
  if (halfEdge == nullptr) return;
  const int limit = halfEdges.Count() + 1;
  CtbHalfEdge* h = halfEdge;
  for (int steps = 0; h != nullptr && steps < limit; ++steps) {
    out.Append(h);
    h = TwinHalfEdge(NextHalfEdge(h));
    if (h == halfEdge) break;
  }
}

void CtbVertex::ComputeNormal(CtbVect3<double>& out) {
  CtbCollection<CtbFace*> faces;
  CollectFaces(faces);
  CtbVect3<double> sum;
  for (CtbFace* face : faces) {
    CtbVect3<double> n;
    face->ComputeNormal(n);
    sum = sum + n;
  }
  const double length = std::sqrt(sum.Dot(sum));
  out = length > 0 ? sum / length : CtbVect3<double>();
}

void CtbVertex::GetNormal(CtbVect3<double>& out) {
  if (normal_ == nullptr) {
    CtbVect3<double> n;
    ComputeNormal(n);
    normal_ = new CtbVect3<double>(n);
  }
  out = *normal_;
}

void CtbVertex::SetCachedNormal(const CtbVect3<double>& normal) {
  if (normal_ == nullptr) {
    normal_ = new CtbVect3<double>(normal);
  } else {
    *normal_ = normal;
  }
}

void CtbVertex::ComputeCornerNormal(CtbVect3<double>& out, const CtbFace* face) const {
  out = CtbVect3<double>();
  CtbHalfEdge* h0 = FindCornerHalfEdge(face, this);
  if (h0 == nullptr) return;
  const auto addNormalOf = [&out](const CtbFace* f) {
    CtbVect3<double> n;
    f->ComputeNormal(n);
    out = out + n;
  };
  const int limit = halfEdges.Count() + 1;

  // Forward across the edges leaving this vertex on each face, until the fan closes, opens or meets
  // a sharp edge.
  CtbHalfEdge* h = h0;
  for (int steps = 0; h != nullptr && h->face != nullptr && steps < limit; ++steps) {
    addNormalOf(h->face);
    CtbHalfEdge* leaving = h->next;
    if (leaving == nullptr) break;
    h = leaving->twin;
    if (h == nullptr || h->edge->sharp) break;
    if (h == h0) return;  // the fan closed: every face counted once
  }

  // Backward across the edge each half-edge arrives by.
  if (h0->edge->sharp) return;
  h = h0;
  for (int steps = 0; steps < limit; ++steps) {
    h = PreviousHalfEdge(TwinHalfEdge(h));
    if (h == nullptr || h->face == nullptr || h == h0) return;
    addNormalOf(h->face);
    if (h->edge->sharp) return;
  }
}
