/*
 * Stores the links of one directed edge side and the texture records of its corner, looked up by
 * key. Construction enters the half-edge in its vertex's list, and lookups without a key go
 * through currentKey to FindUVRecord.
 */
#include "mesh/CtbHalfEdge.h"

#include "mesh/CtbRecordPool.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"

void* CtbHalfEdge::operator new(std::size_t) { return CtbRecordPool<CtbHalfEdge>::Allocate(); }

void CtbHalfEdge::operator delete(void* record) { CtbRecordPool<CtbHalfEdge>::Release(record); }

CtbHalfEdge::CtbHalfEdge(CtbVertex* v) : vertex(v) { RegisterWith(v); }

CtbHalfEdge::CtbHalfEdge(CtbEdge* e, CtbVertex* v) : edge(e), vertex(v) { RegisterWith(v); }

void CtbHalfEdge::RegisterWith(CtbVertex* v) {
  if (v == nullptr) return;
  v->halfEdges.Append(this);
  if (v->halfEdge == nullptr) v->halfEdge = this;
}

// Neither the twin, the loop neighbours nor the vertex is told, so whatever still points here must
// be unlinked beforehand.
CtbHalfEdge::~CtbHalfEdge() {
  face = nullptr;
  vertex = nullptr;
  edge = nullptr;
  previous = nullptr;
  next = nullptr;
  twin = nullptr;
  hasKeyZero_ = false;
  uvKeyZero_ = nullptr;
  otherUVs_.reset();
}

CtbUV* CtbHalfEdge::GetUVRecord() const { return FindUVRecord(currentKey); }

CtbUV* CtbHalfEdge::FindUVRecord(int key) const {
  if (key == 0) return uvKeyZero_;
  if (otherUVs_ == nullptr) return nullptr;
  const auto found = otherUVs_->find(key);
  return found == otherUVs_->end() ? nullptr : found->second;
}

void CtbHalfEdge::SetUVRecord(int key, CtbUV* uv) {
  if (key == 0) {
    // Tells a null stored under key 0 from nothing stored; ForEachUVRecord visits the former.
    hasKeyZero_ = true;
    uvKeyZero_ = uv;
    return;
  }
  if (otherUVs_ == nullptr) otherUVs_ = std::make_unique<std::map<int, CtbUV*>>();
  (*otherUVs_)[key] = uv;
}

bool CtbHalfEdge::GetUV(CtbVect3<double>& out) const { return GetUVAt(currentKey, out); }

bool CtbHalfEdge::GetUVAt(int key, CtbVect3<double>& out) const {
  const CtbUV* uv = FindUVRecord(key);
  if (uv == nullptr) return false;
  out = uv->Value();
  return true;
}

void CtbHalfEdge::CopyUVFrom(const CtbHalfEdge* other) {
  if (other == nullptr) return;
  CtbUV* uv = other->GetUVRecord();
  // Both half-edges then share one record, so a change to its value shows at both. A missing
  // source record leaves the present one in place.
  if (uv != nullptr) SetUVRecord(0, uv);
}

CtbHalfEdge* NextHalfEdge(const CtbHalfEdge* h) { return h == nullptr ? nullptr : h->next; }

CtbHalfEdge* PreviousHalfEdge(const CtbHalfEdge* h) { return h == nullptr ? nullptr : h->previous; }

CtbHalfEdge* TwinHalfEdge(const CtbHalfEdge* h) { return h == nullptr ? nullptr : h->twin; }
