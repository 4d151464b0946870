#pragma once
// Shared by the editor's source files only: the visit-mark helpers and small loop utilities.
#include <vector>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

template <class T>
bool CtbTopoMeshEditor::IsMarked(const T* element) const {
  return element->mark == mesh_->visitStamp + 1;
}

template <class T>
void CtbTopoMeshEditor::Mark(T* element) const {
  element->mark = mesh_->visitStamp + 1;
}

template <class T>
void CtbTopoMeshEditor::Unmark(T* element) const {
  element->mark = mesh_->visitStamp;
}

namespace mesh_editor {

// The unit normal of the face, or (0, 0, 0).
inline CtbVect3<double> NormalOf(const CtbFace* face) {
  CtbVect3<double> n;
  face->ComputeNormal(n);
  return n;
}

// Walks a caller's collection with its own cursor, from 0 to its end, where the cursor stays.
template <class T, class Visit>
void WalkCollection(CtbCollection<T>& list, Visit visit) {
  for (list.Rewind(); list.IsValid(); list.Next()) visit(*list.Current());
}

// Releases a vertex that has left every list.
inline void ReleaseVertex(CtbVertex* v) {
  v->FreeStorage();
  delete v;
}

inline void ReleaseFace(CtbFace* f) {
  f->FreeStorage();
  delete f;
}

// Takes the edge's half-edges off their vertices and releases the edge with them.
inline void ReleaseEdge(CtbEdge* e) {
  CtbHalfEdge* h = e->halfEdge;
  if (h != nullptr) {
    if (h->vertex != nullptr) h->vertex->RemoveHalfEdge(h);
    if (h->twin != nullptr && h->twin->vertex != nullptr) h->twin->vertex->RemoveHalfEdge(h->twin);
  }
  e->DeleteHalfEdges();
  delete e;
}

}  // namespace mesh_editor
