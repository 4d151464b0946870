#pragma once
// One directed side of a mesh edge: the record that links faces, edges and vertices.
//
// A half-edge points to the vertex at its end when its face loop is followed through next, so the next
// half-edge starts where this one ends. On an open (boundary) side face, next and previous are null.
// Constructing a half-edge with a vertex registers it in that vertex's half-edge list (and as the
// vertex's recorded half-edge when it has none); removing it from the vertex is the vertex's own
// operation and must happen before the half-edge is destroyed.
//
// Texture coordinates are kept per integer key; every writer uses key 0, so in practice a half-edge
// holds the texture coordinate of its face's corner at its vertex. The records are not owned; the
// record under key 0 is kept in the half-edge itself, those under other keys in a table made on demand.
#include <cstddef>
#include <map>
#include <memory>

#include "geometry/CtbVect3.h"

class CtbEdge;
class CtbFace;
class CtbUV;
class CtbVertex;

class CtbHalfEdge {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* record);

  CtbHalfEdge() = default;
  explicit CtbHalfEdge(CtbVertex* v);
  CtbHalfEdge(CtbEdge* e, CtbVertex* v);
  // Clears every link and the texture-coordinate table; the vertex's list is left alone.
  ~CtbHalfEdge();
  CtbHalfEdge(const CtbHalfEdge&) = delete;
  CtbHalfEdge& operator=(const CtbHalfEdge&) = delete;

  // The record under the current key, or under the given key; null when there is none.
  CtbUV* GetUVRecord() const;
  CtbUV* FindUVRecord(int key) const;
  // Stores the record under the key, replacing an earlier one.
  void SetUVRecord(int key, CtbUV* uv);
  // The value of the record under the current (or given) key; false, out untouched, without one.
  bool GetUV(CtbVect3<double>& out) const;
  bool GetUVAt(int key, CtbVect3<double>& out) const;
  // Stores other's record under its current key here under key 0; nothing when other has none.
  void CopyUVFrom(const CtbHalfEdge* other);
  // Calls visit(key, record) for every record held, in ascending key order.
  template <class Visit>
  void ForEachUVRecord(Visit visit) const {
    auto other = otherUVs_ != nullptr ? otherUVs_->begin() : std::map<int, CtbUV*>::const_iterator();
    const auto otherEnd = otherUVs_ != nullptr ? otherUVs_->end() : other;
    for (; other != otherEnd && other->first < 0; ++other) visit(other->first, other->second);
    if (hasKeyZero_) visit(0, uvKeyZero_);
    for (; other != otherEnd; ++other) visit(other->first, other->second);
  }

  // Key used by the accessors that take none.
  int currentKey = 0;
  CtbHalfEdge* next = nullptr;
  CtbHalfEdge* previous = nullptr;
  CtbHalfEdge* twin = nullptr;
  CtbFace* face = nullptr;
  CtbEdge* edge = nullptr;
  CtbVertex* vertex = nullptr;

 private:
  void RegisterWith(CtbVertex* v);

  bool hasKeyZero_ = false;
  CtbUV* uvKeyZero_ = nullptr;
  std::unique_ptr<std::map<int, CtbUV*>> otherUVs_;
};

// Null-tolerant links: null for a null argument.
CtbHalfEdge* NextHalfEdge(const CtbHalfEdge* h);
CtbHalfEdge* PreviousHalfEdge(const CtbHalfEdge* h);
CtbHalfEdge* TwinHalfEdge(const CtbHalfEdge* h);
