#include "mesh/CtbEdge.h"

#include <algorithm>
#include <cmath>

#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbRecordPool.h"
#include "mesh/MeshElementList.h"
#include "mesh/CtbVertex.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

void* CtbEdge::operator new(std::size_t) { return CtbRecordPool<CtbEdge>::Allocate(); }

void CtbEdge::operator delete(void* record) { CtbRecordPool<CtbEdge>::Release(record); }

int PoolRecordNumber(const CtbEdge* record) { return CtbRecordPool<CtbEdge>::RecordNumber(record); }

CtbEdge::CtbEdge(CtbVertex* a, CtbVertex* b) {
  CtbHalfEdge* primary = new CtbHalfEdge(this, a);
  CtbHalfEdge* second = nullptr;
  try {
    second = new CtbHalfEdge(this, b);
  } catch (...) {
    if (a != nullptr) a->RemoveHalfEdge(primary);
    delete primary;
    throw;
  }
  primary->twin = second;
  second->twin = primary;
  halfEdge = primary;
}

CtbEdge::~CtbEdge() { DeleteHalfEdges(); }

void CtbEdge::DeleteHalfEdges() {
  if (halfEdge == nullptr) return;
  delete halfEdge->twin;
  halfEdge->twin = nullptr;
  delete halfEdge;
  halfEdge = nullptr;
}

void CtbEdge::GetVertices(CtbVertex*& first, CtbVertex*& second) const {
  first = halfEdge->vertex;
  second = halfEdge->twin->vertex;
}

CtbVertex* CtbEdge::GetOtherVertex(const CtbVertex* v) const {
  CtbVertex *first, *second;
  GetVertices(first, second);
  return v == first ? second : first;
}

void CtbEdge::GetFaces(CtbFace*& first, CtbFace*& second) const {
  first = halfEdge->face;
  second = halfEdge->twin->face;
}

CtbFace* CtbEdge::GetOtherFace(const CtbFace* f) const {
  return halfEdge->face == f ? halfEdge->twin->face : halfEdge->face;
}

CtbHalfEdge* CtbEdge::GetHalfEdgeTo(const CtbVertex* v) const {
  return halfEdge->vertex == v ? halfEdge : halfEdge->twin;
}

CtbHalfEdge* CtbEdge::GetHalfEdgeOnFace(const CtbFace* f) const {
  return halfEdge->face == f ? halfEdge : halfEdge->twin;
}

bool CtbEdge::IsBoundary() const { return halfEdge->face == nullptr || halfEdge->twin->face == nullptr; }

void CtbEdge::ComputeNormal(CtbVect3<double>& out) const {
  CtbFace *first, *second;
  GetFaces(first, second);
  out = CtbVect3<double>();
  if (first == nullptr && second == nullptr) return;
  if (first == nullptr || second == nullptr) {
    (first != nullptr ? first : second)->ComputeNormal(out);
    return;
  }
  CtbVect3<double> n1, n2;
  first->ComputeNormal(n1);
  second->ComputeNormal(n2);
  const CtbVect3<double> sum = n1 + n2;
  const double length = std::sqrt(sum.Dot(sum));
  if (length > 0) out = sum / length;
}

void CtbEdge::GetMidpoint(CtbVect3<double>& out) const {
  CtbVertex *first, *second;
  GetVertices(first, second);
  out = CtbVect3<double>((first->x + second->x) * 0.5, (first->y + second->y) * 0.5,
                         (first->z + second->z) * 0.5);
}

void CtbEdge::UpdateSharpFromAngle(double thresholdDegrees) {
  CtbFace *first, *second;
  GetFaces(first, second);
  if (first == nullptr || second == nullptr) return;
  CtbVect3<double> n1, n2;
  first->ComputeNormal(n1);
  second->ComputeNormal(n2);
  UpdateSharpFromNormals(n1, n2, thresholdDegrees);
}

void CtbEdge::UpdateSharpFromNormals(const CtbVect3<double>& n1, const CtbVect3<double>& n2,
                                     double thresholdDegrees) {
  // Rounding can take the dot product of two unit normals a hair beyond +-1, where acos has no value.
  const double d = std::clamp(n1.Dot(n2), -1.0, 1.0);
  const double angle = std::acos(d) * kDegreesPerRadian;
  sharp = angle >= thresholdDegrees ? 1 : 0;
}

CtbHalfEdge* HalfEdgeOfEdgeTo(const CtbEdge* e, const CtbVertex* v) {
  if (e == nullptr || v == nullptr || e->halfEdge == nullptr) return nullptr;
  if (e->halfEdge->vertex == v) return e->halfEdge;
  if (e->halfEdge->twin != nullptr && e->halfEdge->twin->vertex == v) return e->halfEdge->twin;
  return nullptr;
}

CtbHalfEdge* HalfEdgeOfEdgeOnFace(const CtbFace* f, const CtbEdge* e) {
  if (e == nullptr || f == nullptr || e->halfEdge == nullptr) return nullptr;
  if (e->halfEdge->face == f) return e->halfEdge;
  if (e->halfEdge->twin != nullptr && e->halfEdge->twin->face == f) return e->halfEdge->twin;
  return nullptr;
}

bool IsBoundaryEdge(const CtbEdge* e) { return e->IsBoundary(); }
